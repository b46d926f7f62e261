// The update module and the usage-report launcher loaded, used, unloaded and loaded again:
// the update check against a closed port fails the same way on both loads, and the
// launcher counts one run per call on both loads.
#include <gtest/gtest.h>

#include <string>

#include <kx2test/TempFiles.h>
#include <win/registry.h>

#include "module_loading.h"

namespace update_load_test {

namespace {

using CheckFn = int (*)(int, int, int, int, int);
using RunFn = void(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);

// The count the launcher keeps for the product below; 0 before its first run.
DWORD RunCount() {
  HKEY key = nullptr;
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\LoadTest\\Fennic\\1.0_ENU_std", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  if (RegQueryValueExW(key, u"RunCount", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    value = 0;
  RegCloseKey(key);
  return value;
}

TEST(UpdateLoading, ChecksUnloadsAndChecksAgain) {
  if (!kx2test::InChild()) {
    // A registry of its own, so that the run count starts at nothing.
    const kx2test::TempFolder registry("update-load");
    loading::RunsInParent({{"KX2_RENEWAL_BASE", "http://127.0.0.1:" + std::to_string(loading::ClosedLoopbackPort())},
                           {"KX2_REGISTRY", registry.path.string()}});
    return;
  }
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
    auto run = launcher.Export<RunFn>("Fennic_Run");
    ASSERT_TRUE(run);
    // No such program is installed: the launcher counts the run and starts nothing.
    run(u"LoadTest", u"1.0", u"ENU", u"std", u"http://127.0.0.1:1");
    EXPECT_EQ(RunCount(), static_cast<DWORD>(round + 1));
    launcher.Free();
    renewal.Free();
    EXPECT_FALSE(loading::Mapped("libRenewal_Enu.so"));
    EXPECT_FALSE(loading::Mapped("libFennicDLL.so"));
  }
}

}  // namespace

}  // namespace update_load_test
