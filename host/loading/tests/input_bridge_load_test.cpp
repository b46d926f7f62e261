// The input-method bridge loaded, its window made for a host edit window, unloaded and
// loaded again: the unload ends the bridge window and its class, and the second load makes
// them anew.
#include <gtest/gtest.h>

#include <win/user.h>
#include <win/user_window.h>

#include "module_loading.h"

namespace input_bridge_load_test {

namespace {

using PrepareFn = HWND (*)(HWND);
using ReleaseFn = BOOL (*)(HWND);

LRESULT CALLBACK EditProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_NCCREATE ? TRUE : 0; }

// The host's edit window, of a class of the test's own.
struct EditWindow {
  EditWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &EditProc;
    wc.lpszClassName = u"LoadTestEdit";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, u"LoadTestEdit", u"", WS_POPUP, 0, 0, 200, 40, nullptr, nullptr, nullptr, nullptr);
  }
  ~EditWindow() {
    if (window) DestroyWindow(window);
    UnregisterClassW(u"LoadTestEdit", nullptr);
  }
  HWND window = nullptr;
};

TEST(InputBridgeLoading, MakesItsWindowUnloadsAndMakesItAgain) {
  if (loading::RunsInParent()) return;
  EditWindow edit;
  ASSERT_TRUE(edit.window);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    loading::Module quel("libQuel.so");
    ASSERT_TRUE(quel) << GetLastError();
    auto prepare = quel.Export<PrepareFn>("_ExpImPrepare");
    auto release = quel.Export<ReleaseFn>("_ExpImRelease");
    ASSERT_TRUE(prepare && release);
    WNDCLASSW info{};
    EXPECT_FALSE(GetClassInfoW(quel.handle(), u"_KX2IMECLASS_", &info));
    HWND bridge = prepare(edit.window);
    ASSERT_TRUE(bridge);
    EXPECT_TRUE(IsWindow(bridge));
    EXPECT_EQ(prepare(edit.window), bridge);  // made once
    release(edit.window);
    quel.Free();
    EXPECT_FALSE(IsWindow(bridge));
    EXPECT_FALSE(loading::Mapped("libQuel.so"));
  }
}

}  // namespace

}  // namespace input_bridge_load_test
