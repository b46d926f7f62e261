// A window's scroll bars and the scroll bar control as a skin watches them: a window's bars
// start at 0..100 and come in pairs, showing a bar is no style change the window hears of,
// and a control disabled or enabled as a whole is told with WM_ENABLE.
#include "order_test_support.h"

namespace user_scrollbar_order_test {

namespace {

using ordertest::All;
using ordertest::Count;
using ordertest::Log;
using ordertest::OrderTest;
using ordertest::Watch;

TEST_F(OrderTest, AWindowsBarsStartAtAHundredAndComeInPairs) {
  // Each case names a style and an optional bar to set, and says whether both bars should exist
  // afterwards.
  struct Case {
    const char* what;
    DWORD style;
    int setBar;  // -1: none set
    bool exist;
  };
  const Case cases[] = {
      {"vertical style", WS_POPUP | WS_VSCROLL, -1, true},
      {"horizontal style", WS_POPUP | WS_HSCROLL, -1, true},
      {"no style", WS_POPUP, -1, false},
      {"no style, one bar set", WS_POPUP, SB_VERT, true},
  };
  for (const Case& c : cases) {
    HWND h = Make(c.style);
    if (c.setBar >= 0) {
      // Only SIF_POS is set, to 0, so the range read below is still the starting one.
      SCROLLINFO set{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
      SetScrollInfo(h, c.setBar, &set, FALSE);
    }
    for (int bar : {SB_HORZ, SB_VERT}) {
      // Min and max start at -1, so a call that fills nothing in would fail the 0 and 100 checks.
      SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, -1, -1, 0, 0, 0};
      // The error is cleared so the ERROR_NO_SCROLLBARS check sees what this call set.
      SetLastError(0);
      EXPECT_EQ(GetScrollInfo(h, bar, &si) != FALSE, c.exist) << c.what << " bar " << bar;
      if (c.exist) {
        EXPECT_EQ(si.nMin, 0) << c.what << " bar " << bar;
        EXPECT_EQ(si.nMax, 100) << c.what << " bar " << bar;
      } else {
        EXPECT_EQ(GetLastError(), DWORD{ERROR_NO_SCROLLBARS}) << c.what;
      }
    }
    DestroyWindow(h);
  }
}

TEST_F(OrderTest, ShowingOrHidingABarIsNoStyleChangeTheWindowHears) {
  HWND h = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 200, 50, 0, 0};
  // A range of 0..200 with a page of 50 leaves room to scroll, so the vertical bar shows.
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  ShowScrollBar(h, SB_HORZ, TRUE);
  EXPECT_NE(GetWindowLongW(h, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), 0);
  ShowScrollBar(h, SB_BOTH, FALSE);
  // Hiding both bars clears both style bits. As with showing, no WM_STYLECHANGING or
  // WM_STYLECHANGED is sent.
  EXPECT_EQ(GetWindowLongW(h, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), 0);
  EXPECT_EQ(Count(WM_STYLECHANGING) + Count(WM_STYLECHANGED), 0u);
  EXPECT_GE(Count(WM_NCCALCSIZE, h), 1u) << "the frame is worked out again";
}

TEST_F(OrderTest, AScrollBarControlDisabledAsAWholeIsADisabledWindow) {
  HWND parent = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 300, 200});
  HWND bar = CreateWindowExW(0, u"ScrollBar", u"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 10, 200, 16, parent, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  SCROLLINFO range{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 100, 10, 0, 0};
  // A range of 0..100 with a page of 10 leaves room to scroll, so the control starts out enabled.
  SetScrollInfo(bar, SB_CTL, &range, FALSE);
  Watch(bar);
  Log().clear();
  struct Step {
    const char* what;
    std::function<void()> act;
    bool enabled;
  };
  const Step steps[] = {
      {"ESB_DISABLE_BOTH", [&] { EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH); }, false},
      {"ESB_ENABLE_BOTH", [&] { EnableScrollBar(bar, SB_CTL, ESB_ENABLE_BOTH); }, true},
      {"SIF_DISABLENOSCROLL, nothing to scroll",
       [&] {
         // The range 0..9 fits within a page of 10, so nothing can scroll, and SIF_DISABLENOSCROLL
         // disables the whole control.
         SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 10, 0, 0};
         SetScrollInfo(bar, SB_CTL, &si, TRUE);
       },
       false},
      {"SIF_DISABLENOSCROLL, a range again",
       [&] {
         // SIF_PAGE is not in the mask, so the page stays 10. The range 0..100 then leaves room to
         // scroll, and the control is enabled again.
         SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_DISABLENOSCROLL, 0, 100, 0, 0, 0};
         SetScrollInfo(bar, SB_CTL, &si, TRUE);
       },
       true},
  };
  for (const Step& s : steps) {
    // The log is cleared for each step, so exactly one WM_ENABLE must come from that step, with a
    // wParam matching the new state.
    Log().clear();
    s.act();
    EXPECT_EQ(IsWindowEnabled(bar) != FALSE, s.enabled) << s.what;
    const auto told = All(WM_ENABLE, bar);
    ASSERT_EQ(told.size(), 1u) << s.what << ": the control hears of it";
    EXPECT_EQ(told[0].wParam != 0, s.enabled) << s.what;
  }
  DestroyWindow(bar);
}

}  // namespace

}  // namespace user_scrollbar_order_test
