// Monitor lookups over the screen description.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "kx2/Screen.h"
#include "win/user.h"
#include "win/user_monitor.h"

namespace paint_monitors_test {

namespace {

// Five pixels inside the primary's top-left corner must hit a monitor even with
// MONITOR_DEFAULTTONULL. That monitor's width and flags must match the primary.
TEST(PaintMonitors, LookupsFallBackAsAsked) {
  const RECT primary = Kx2ScreenPrimaryRect();
  HMONITOR inside = MonitorFromPoint(POINT{primary.left + 5, primary.top + 5}, MONITOR_DEFAULTTONULL);
  ASSERT_TRUE(inside);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetMonitorInfoW(inside, &info));
  EXPECT_EQ(info.rcMonitor.right - info.rcMonitor.left, primary.right - primary.left);
  EXPECT_EQ(info.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
  // Far off every monitor: DEFAULTTONULL gives null, while NEAREST and PRIMARY both give the
  // monitor found above.
  const POINT far{-100000, -100000};
  EXPECT_EQ(MonitorFromPoint(far, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromPoint(far, MONITOR_DEFAULTTONEAREST), inside);
  EXPECT_EQ(MonitorFromPoint(far, MONITOR_DEFAULTTOPRIMARY), inside);
  // The rectangle extends 5 pixels past the primary's right edge and 10 inside it, and must still
  // resolve to a monitor.
  const RECT straddling{primary.right - 10, primary.top, primary.right + 5, primary.top + 10};
  EXPECT_TRUE(MonitorFromRect(&straddling, MONITOR_DEFAULTTONULL));
  MONITORINFO tooSmall{};
  // A cbSize of 4 is smaller than MONITORINFO, so the call fails instead of filling the structure.
  tooSmall.cbSize = 4;
  EXPECT_FALSE(GetMonitorInfoW(inside, &tooSmall));
  EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(uintptr_t{999}), &info));
}

// Sets KX2_MONITORS for the life of the object (the screen is read when used).
class Monitors {
 public:
  // Keeps any previous value so the destructor can restore it. Without one, the destructor removes
  // the variable. Copying is deleted so only one object restores the variable.
  explicit Monitors(const char* value) {
    if (const char* old = std::getenv("KX2_MONITORS")) old_ = old;
    setenv("KX2_MONITORS", value, 1);
  }
  ~Monitors() {
    if (old_)
      setenv("KX2_MONITORS", old_->c_str(), 1);
    else
      unsetenv("KX2_MONITORS");
  }
  Monitors(const Monitors&) = delete;
  Monitors& operator=(const Monitors&) = delete;

 private:
  std::optional<std::string> old_;
};

// Passes every message to DefWindowProcW, so maximising and restoring use the default behaviour.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST(PaintMonitors, TheLargestTrackingSizeCoversTheWholeDesktop) {
  // The maximum tracking size refers to the whole desktop (the virtual screen), not the
  // primary monitor alone; a monitor below and wider than the primary makes both larger.
  const Monitors two("800x600+0+0,1024x768+0+600");
  ASSERT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1024);
  ASSERT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1368);
  EXPECT_GE(GetSystemMetrics(SM_CXMAXTRACK), 1024);
  EXPECT_GE(GetSystemMetrics(SM_CYMAXTRACK), 1368);
  // The maximised size follows the primary alone: 800 plus a sizing frame on each side.
  EXPECT_EQ(GetSystemMetrics(SM_CXMAXIMIZED), 800 + 2 * GetSystemMetrics(SM_CXFRAME)) << "the primary monitor's";
}

TEST(PaintMonitors, MaximisedWindowsFillTheirMonitorOrTheirParent) {
  // The second monitor covers x 800..1440 and y 100..580. A maximised window is expected to be
  // that monitor's rectangle grown by the frame on every side.
  const Monitors two("800x600+0+0,640x480+800+100");
  WNDCLASSW wc{};
  wc.lpfnWndProc = &PlainProc;
  wc.lpszClassName = u"MonitorTestWindow";
  RegisterClassW(&wc);
  const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
  struct Case {
    const char* what;
    RECT start;
    RECT maximised;
  };
  // "mostly on the second" starts at x 700..1000, with 100 pixels on the primary and 200 on the
  // second, so it maximises onto the second.
  const Case cases[] = {
      {"primary", {100, 100, 300, 200}, {-fx, -fy, 800 + fx, 600 + fy}},
      {"second monitor", {900, 150, 1100, 300}, {800 - fx, 100 - fy, 1440 + fx, 580 + fy}},
      {"mostly on the second", {700, 150, 1000, 300}, {800 - fx, 100 - fy, 1440 + fx, 580 + fy}},
  };
  for (const Case& c : cases) {
    HWND w =
        CreateWindowExW(0, u"MonitorTestWindow", u"w", WS_OVERLAPPEDWINDOW, c.start.left, c.start.top,
                        c.start.right - c.start.left, c.start.bottom - c.start.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    ShowWindow(w, SW_SHOWMAXIMIZED);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, c.maximised.left) << c.what;
    EXPECT_EQ(r.top, c.maximised.top) << c.what;
    EXPECT_EQ(r.right, c.maximised.right) << c.what;
    EXPECT_EQ(r.bottom, c.maximised.bottom) << c.what;
    // Restoring must return to the window's starting position.
    ShowWindow(w, SW_RESTORE);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, c.start.left) << c.what << " restored";
    DestroyWindow(w);
  }
  // A child fills its parent's client area, its frame outside it.
  HWND parent = CreateWindowExW(0, u"MonitorTestWindow", u"p", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"MonitorTestWindow", u"c", WS_CHILD | WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 100,
                               80, parent, nullptr, nullptr, nullptr);
  ShowWindow(child, SW_SHOWMAXIMIZED);
  RECT r;
  GetWindowRect(child, &r);
  // Converts the child's screen rectangle into the parent's client coordinates. The frameless
  // popup's client area is 300 x 200, so the maximised child spans -frame..300 + frame.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, -fx);
  EXPECT_EQ(r.top, -fy);
  EXPECT_EQ(r.right, 300 + fx);
  EXPECT_EQ(r.bottom, 200 + fy);
  DestroyWindow(parent);
}

}  // namespace

}  // namespace paint_monitors_test
