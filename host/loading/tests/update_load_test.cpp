// The update module and the usage-report launcher loaded, used, unloaded and loaded again:
// the update check against a closed port fails the same way on both loads.
#include <gtest/gtest.h>

#include <string>

#include "module_loading.h"

namespace {

using CheckFn = int (*)(int, int, int, int, int);

TEST(UpdateLoading, ChecksUnloadsAndChecksAgain) {
  if (loading::RunsInParent(
          {{"KX2_RENEWAL_BASE", "http://127.0.0.1:" + std::to_string(loading::ClosedLoopbackPort())}}))
    return;
  int firstResult = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    loading::Module renewal("libRenewal_Enu.so");
    ASSERT_TRUE(renewal) << GetLastError();
    auto check = renewal.Export<CheckFn>("CheckOnlineUpdate");
    ASSERT_TRUE(check);
    const int result = check(1, 0, 0, 0, 0);
    if (round == 0) firstResult = result;
    EXPECT_EQ(result, firstResult);
    loading::Module launcher("libFennicDLL.so");
    ASSERT_TRUE(launcher) << GetLastError();
    EXPECT_TRUE(launcher.Export<void (*)()>("Fennic_Run"));
    launcher.Free();
    renewal.Free();
    EXPECT_FALSE(loading::Mapped("libRenewal_Enu.so"));
    EXPECT_FALSE(loading::Mapped("libFennicDLL.so"));
  }
}

}  // namespace
