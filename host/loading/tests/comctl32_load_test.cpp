// The common controls loaded by their file, used and unloaded, twice: the classes they
// registered go with them, so that no window class is left calling into unmapped code and the
// next load registers them afresh.
#include <gtest/gtest.h>

#include <win/commctrl.h>
#include <win/user.h>

#include "module_loading.h"

namespace comctl32_load_test {

namespace {

TEST(ComCtl32Loading, ItsClassesGoWithItAndComeBackWithTheNextLoad) {
  if (loading::RunsInParent()) return;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    loading::Module comctl("libKx2ComCtl32.so");
    ASSERT_TRUE(comctl) << GetLastError();
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetClassInfoExW(nullptr, PROGRESS_CLASSW, &info));
    HWND progress =
        CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_POPUP, 0, 0, 40, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(progress);
    EXPECT_EQ(SendMessageW(progress, PBM_SETPOS, 30, 0), 0);
    EXPECT_EQ(SendMessageW(progress, PBM_GETPOS, 0, 0), 30);
    DestroyWindow(progress);
    comctl.Free();
    EXPECT_FALSE(loading::Mapped("libKx2ComCtl32.so"));
    SetLastError(0);
    EXPECT_FALSE(GetClassInfoExW(nullptr, PROGRESS_CLASSW, &info)) << "a class of a library that is gone";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  }
}

}  // namespace

}  // namespace comctl32_load_test
