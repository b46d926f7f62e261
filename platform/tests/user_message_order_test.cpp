// The message order and answers a skin relies on, seen as a skin sees them (a subclassed
// procedure and a WH_CBT hook): a button's pushed state through BM_SETSTATE, track sizes
// kept by DefWindowProcW, synchronous frame and background drawing, the position-change
// flags of showing, hiding, activating and destroying, and the modal dialog's opening.
#include <cstring>

#include "comctl_test_support.h"
#include "order_test_support.h"
#include "win/dialog.h"
#include "win/menu.h"
#include "win/user_ownerdraw.h"

namespace user_message_order_test {

namespace {

using ordertest::All;
using ordertest::Count;
using ordertest::kCbt;
using ordertest::Log;
using ordertest::Only;
using ordertest::OrderTest;
using ordertest::Watch;
using usertest::Pump;
using Pairs = std::vector<std::pair<HWND, UINT>>;

// ---- Buttons --------------------------------------------------------------------------

class ButtonOrder : public OrderTest {
 protected:
  // Each test starts from an empty log. The button is watched only once it exists, and the log is
  // cleared after pumping, so creation and first-paint traffic never reach a test's expectations.
  void SetUp() override {
    OrderTest::SetUp();
    parent_ = Watched(WS_POPUP | WS_VISIBLE, nullptr, RECT{100, 100, 400, 300});
    // The HMENU argument of a child window is its control id, so 7 is the low word the parent's
    // WM_COMMAND must carry after a click.
    button_ = CreateWindowExW(0, WC_BUTTONW, u"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 90, 30, parent_,
                              reinterpret_cast<HMENU>(7), nullptr, nullptr);
    Watch(button_);
    Pump();
    Log().clear();
  }
  // (45, 15) is the middle of the 90 by 30 button. It is converted to screen coordinates because
  // the mouse moves below take screen positions.
  POINT Centre() const {
    POINT pt{45, 15};
    ClientToScreen(button_, &pt);
    return pt;
  }
  // Reads back what the window itself now shows, through its own DC. Drawn gives what the control
  // would paint, so the two can be compared without waiting for WM_PAINT.
  COLORREF Shown(int x, int y) const {
    HDC dc = GetDC(button_);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(button_, dc);
    return c;
  }
  // What the button draws in its present state, into a canvas.
  COLORREF Drawn(int x, int y) const {
    // The canvas has the button's 90 by 30 size, so a point here lines up with the same point in
    // Shown.
    comctltest::Canvas canvas(90, 30);
    // WM_PRINTCLIENT with PRF_CLIENT has the control paint its client area in its present state
    // into the given DC.
    SendMessageW(button_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
    return canvas.At(x, y);
  }
  HWND parent_ = nullptr, button_ = nullptr;
};

// A press must reach the button as BM_SETSTATE sent through its procedure, where a subclassing
// skin can see it, and the pushed look must appear without a WM_PAINT.
TEST_F(ButtonOrder, AMousePressSetsTheStateThroughTheProcedureAndDrawsAtOnce) {
  // The raised look, taken before any input, is the reference for the pushed difference and for
  // the return after release.
  const COLORREF raised = Shown(1, 1);
  const POINT pt = Centre();
  Kx2InjectMouseMove(pt.x, pt.y);
  Kx2InjectMouseButton(VK_LBUTTON, TRUE);
  // One pump lets the queued move and press be processed before the log is read.
  Pump();
  // Only keeps just these messages, in order. WM_CTLCOLORBTN, WM_PAINT, WM_ERASEBKGND and the
  // click messages are listed so that their absence during the press is checked too.
  const std::initializer_list<UINT> kept = {WM_LBUTTONDOWN, WM_LBUTTONUP, BM_SETSTATE, WM_CAPTURECHANGED,
                                            WM_CTLCOLORBTN, WM_COMMAND,   WM_SETFOCUS, WM_KILLFOCUS,
                                            WM_PAINT,       WM_ERASEBKGND};
  // The focus and the pushed look are drawn at once, without asking the parent for its
  // brush (Windows sends WM_CTLCOLORBTN for whole paints only); nothing waits for WM_PAINT.
  EXPECT_EQ(
      Only(kept),
      (Pairs{{button_, WM_LBUTTONDOWN}, {parent_, WM_KILLFOCUS}, {button_, WM_SETFOCUS}, {button_, BM_SETSTATE}}));
  // The first BM_SETSTATE carries TRUE, the pushed state.
  EXPECT_EQ(All(BM_SETSTATE).at(0).wParam, WPARAM{TRUE});
  // The BST_PUSHED bit of BM_GETSTATE shows the state was kept, not just drawn.
  EXPECT_EQ(SendMessageW(button_, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
  // The pixel changed with no WM_PAINT logged. Matching Drawn means the drawing was done inside
  // BM_SETSTATE.
  EXPECT_NE(Shown(1, 1), raised);
  EXPECT_EQ(Shown(1, 1), Drawn(1, 1)) << "the window shows the pushed look";

  // Cleared so the next expectation holds only the release's messages.
  Log().clear();
  Kx2InjectMouseButton(VK_LBUTTON, FALSE);
  Pump();
  // Released before the capture goes, then the click.
  EXPECT_EQ(
      Only(kept),
      (Pairs{{button_, WM_LBUTTONUP}, {button_, BM_SETSTATE}, {button_, WM_CAPTURECHANGED}, {parent_, WM_COMMAND}}));
  // The release's BM_SETSTATE carries FALSE.
  EXPECT_EQ(All(BM_SETSTATE).at(0).wParam, WPARAM{FALSE});
  // The low word is the id 7 given at creation; the high word is BN_CLICKED.
  EXPECT_EQ(All(WM_COMMAND).at(0).wParam, MAKEWPARAM(7, BN_CLICKED));
  // After release the button shows the raised pixel it had at the start.
  EXPECT_EQ(Shown(1, 1), raised);
}

// Leaving and coming back while held must each go through BM_SETSTATE, as must the space bar.
TEST_F(ButtonOrder, LeavingWhilePressedAndSpaceGoThroughBmSetStateToo) {
  const POINT pt = Centre();
  Kx2InjectMouseMove(pt.x, pt.y);
  Kx2InjectMouseButton(VK_LBUTTON, TRUE);
  // 200 pixels to the right is past the 90-pixel-wide button, so the held pointer leaves it.
  Kx2InjectMouseMove(pt.x + 200, pt.y);
  Kx2InjectMouseMove(pt.x, pt.y);
  Kx2InjectMouseMove(pt.x + 200, pt.y);
  Kx2InjectMouseButton(VK_LBUTTON, FALSE);
  // One pump after all input, so the log holds the whole sequence in the order it was processed.
  Pump();
  std::vector<WPARAM> states;
  for (const auto& s : All(BM_SETSTATE)) states.push_back(s.wParam);
  // Trace: TRUE at the press, FALSE on leaving, TRUE on coming back, FALSE on leaving again. The
  // release outside, with the button already unpushed, adds no fifth entry.
  EXPECT_EQ(states, (std::vector<WPARAM>{TRUE, FALSE, TRUE, FALSE}));
  EXPECT_EQ(Count(WM_COMMAND), 0u) << "released outside: no click";

  Log().clear();
  // Sent, not posted, so the key messages are handled before SendMessageW returns and no pump is
  // needed. Key-down pushes, and key-up releases and clicks.
  SendMessageW(button_, WM_KEYDOWN, VK_SPACE, 0);
  SendMessageW(button_, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(Only({BM_SETSTATE, WM_COMMAND}),
            (Pairs{{button_, BM_SETSTATE}, {button_, BM_SETSTATE}, {parent_, WM_COMMAND}}));
}

// The counts cover the whole test, since SetUp cleared the log.
TEST_F(ButtonOrder, FocusChangesAndKeyPressesAskTheParentForNoBrush) {
  SetFocus(button_);
  SendMessageW(button_, WM_KEYDOWN, VK_SPACE, 0);
  SendMessageW(button_, WM_KEYUP, VK_SPACE, 0);
  // Focus leaving the button is one of the changes that must not ask the parent for a brush.
  SetFocus(parent_);
  EXPECT_EQ(Count(WM_CTLCOLORBTN), 0u);
  // Exactly one click, from the space key-up; setting focus clicks nothing.
  EXPECT_EQ(Count(WM_COMMAND, parent_), 1u);
}

// A skin takes WS_VISIBLE away while the control handles BM_SETSTATE, to draw the
// pushed look itself: the control draws nothing then, but keeps the state and clicks.
LRESULT CALLBACK HidingSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Every other message goes straight to ordertest::Watcher unchanged.
  if (message != BM_SETSTATE) return ordertest::Watcher(hwnd, message, wParam, lParam);
  // The style is saved first so it can be put back exactly. The control thus sees itself hidden
  // only for this one BM_SETSTATE, and the caller gets the control's own answer.
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  SetWindowLongW(hwnd, GWL_STYLE, style & ~WS_VISIBLE);
  const LRESULT r = ordertest::Watcher(hwnd, message, wParam, lParam);
  SetWindowLongW(hwnd, GWL_STYLE, style);
  return r;
}

TEST_F(ButtonOrder, ASubclasserHidingTheButtonForBmSetStateKeepsItFromDrawing) {
  // The procedure is replaced after SetUp. BM_SETSTATE still appears in the expectations, so
  // messages keep reaching the log through ordertest::Watcher.
  SetWindowLongPtrW(button_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HidingSubclass));
  // Focus is moved, and its traffic pumped and cleared, before the click, so only the click's
  // messages are compared.
  SetFocus(button_);
  Pump();
  Log().clear();
  const POINT pt = Centre();
  Kx2InjectMouseMove(pt.x, pt.y);
  Kx2InjectClick(pt.x, pt.y, VK_LBUTTON);
  Pump();
  // WM_CTLCOLORBTN is listed but must not appear: hidden during BM_SETSTATE, the control draws
  // nothing and asks for no brush. The two state changes and the click still happen.
  EXPECT_EQ(Only({BM_SETSTATE, WM_CTLCOLORBTN, WM_COMMAND}),
            (Pairs{{button_, BM_SETSTATE}, {button_, BM_SETSTATE}, {parent_, WM_COMMAND}}));
}

TEST_F(ButtonOrder, AnOwnerDrawnButtonIsAskedToDrawTheSelectionAndTheFocusAtOnce) {
  // Static so that Local's static member function, which cannot capture, can reach it. Cleared at
  // entry because a static keeps its contents between runs.
  static std::vector<UINT> actions;
  actions.clear();
  // A local struct supplies a plain function that can be stored as a window procedure.
  struct Local {
    static LRESULT CALLBACK Parent(HWND h, UINT m, WPARAM w, LPARAM l) {
      // For WM_DRAWITEM, lParam points at the DRAWITEMSTRUCT; only itemAction is kept.
      if (m == WM_DRAWITEM) actions.push_back(reinterpret_cast<const DRAWITEMSTRUCT*>(l)->itemAction);
      return ordertest::Watcher(h, m, w, l);
    }
  };
  // Created before the parent's procedure is replaced. Its first drawing is then dropped by the
  // pump and clear that follow.
  HWND drawn = CreateWindowExW(0, WC_BUTTONW, u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 150, 20, 60, 30, parent_,
                               reinterpret_cast<HMENU>(8), nullptr, nullptr);
  SetWindowLongPtrW(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Local::Parent));
  Pump();
  actions.clear();
  // Trace: focus gives ODA_FOCUS, the first TRUE gives ODA_SELECT, the repeated TRUE gives
  // nothing, and FALSE gives a second ODA_SELECT.
  SetFocus(drawn);
  SendMessageW(drawn, BM_SETSTATE, TRUE, 0);
  SendMessageW(drawn, BM_SETSTATE, TRUE, 0);  // no change: nothing drawn
  SendMessageW(drawn, BM_SETSTATE, FALSE, 0);
  EXPECT_EQ(actions, (std::vector<UINT>{ODA_FOCUS, ODA_SELECT, ODA_SELECT}));
}

// ---- Track sizes ----------------------------------------------------------------------

MINMAXINFO g_limits{};

// Only the minimum and maximum track sizes are overwritten from g_limits. The other MINMAXINFO
// fields are left as they came, and every other message goes to DefWindowProcW. Tests set g_limits
// before the window asks.
LRESULT CALLBACK LimitedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETMINMAXINFO) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMinTrackSize = g_limits.ptMinTrackSize;
    info->ptMaxTrackSize = g_limits.ptMaxTrackSize;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(OrderTest, DefWindowProcKeepsASizableWindowWithinItsTrackSizes) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &LimitedProc;
  wc.lpszClassName = u"LimitedWindow";
  RegisterClassW(&wc);
  // Limits: at least 200 by 150, at most 400 by 300.
  g_limits.ptMinTrackSize = POINT{200, 150};
  g_limits.ptMaxTrackSize = POINT{400, 300};
  struct Case {
    DWORD style;
    bool child;
    SIZE asked;
    UINT flags;
    SIZE expected;
    bool asks;  // whether WM_GETMINMAXINFO comes
  };
  // Worked cases. 50 by 40 is raised to 200 by 150, and 900 by 800 is cut to 400 by 300. 50 by 900
  // becomes 200 by 300, so each side is clamped on its own. Windows that cannot be sized keep what
  // was asked. With SWP_NOSIZE the created 300 by 250 stays and nothing is asked.
  const Case cases[] = {
      {WS_OVERLAPPEDWINDOW, false, {50, 40}, 0, {200, 150}, true},
      {WS_OVERLAPPEDWINDOW, false, {900, 800}, 0, {400, 300}, true},
      {WS_OVERLAPPED | WS_CAPTION, false, {50, 40}, 0, {200, 150}, true},  // overlapped, not thick
      {WS_POPUP | WS_THICKFRAME, false, {50, 900}, 0, {200, 300}, true},
      {WS_CHILD | WS_THICKFRAME, true, {10, 10}, 0, {200, 150}, true},
      {WS_POPUP, false, {50, 40}, 0, {50, 40}, false},  // not sizable
      {WS_CHILD, true, {50, 40}, 0, {50, 40}, false},
      {WS_OVERLAPPEDWINDOW, false, {50, 40}, SWP_NOSIZE, {300, 250}, false},  // a move only
  };
  HWND host = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 800, 700});
  for (const Case& c : cases) {
    // The class name makes LimitedProc the procedure. Each case gets a new 300 by 250 window,
    // under host when it is a child.
    HWND h = Make(c.style | WS_VISIBLE, c.child ? host : nullptr, RECT{10, 10, 310, 260}, 0, u"LimitedWindow");
    ASSERT_NE(h, nullptr);
    Watch(h);
    Log().clear();
    // SWP_NOZORDER and SWP_NOACTIVATE leave only the move and size to be handled.
    SetWindowPos(h, nullptr, 5, 5, c.asked.cx, c.asked.cy, SWP_NOZORDER | SWP_NOACTIVATE | c.flags);
    RECT r{};
    GetWindowRect(h, &r);
    // The style is printed in hex on failure to tell the cases apart.
    EXPECT_EQ(r.right - r.left, c.expected.cx) << std::hex << c.style;
    EXPECT_EQ(r.bottom - r.top, c.expected.cy) << std::hex << c.style;
    if (c.asks) {
      // WM_GETMINMAXINFO must come between the changing and changed notifications, so the limits
      // are applied while the position change is handled.
      EXPECT_EQ(Only({WM_WINDOWPOSCHANGING, WM_GETMINMAXINFO, WM_WINDOWPOSCHANGED}),
                (Pairs{{h, WM_WINDOWPOSCHANGING}, {h, WM_GETMINMAXINFO}, {h, WM_WINDOWPOSCHANGED}}));
    } else {
      EXPECT_EQ(Count(WM_GETMINMAXINFO), 0u) << std::hex << c.style;
    }
    // Destroyed each round so the next case starts from a new window.
    DestroyWindow(h);
  }
}

TEST_F(OrderTest, ARestoredWindowTakesTheTrackSizesItAsksForThen) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &LimitedProc;
  wc.lpszClassName = u"LimitedWindow";
  RegisterClassW(&wc);
  // Limits loose enough that the maximise is not held back.
  g_limits.ptMinTrackSize = POINT{100, 100};
  g_limits.ptMaxTrackSize = POINT{2000, 2000};
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{10, 10, 310, 260}, 0, u"LimitedWindow");
  ShowWindow(h, SW_SHOWMAXIMIZED);
  // The minimum grows while maximised. The restore must ask again and raise the 300 by 250
  // restored size to 500 by 400.
  g_limits.ptMinTrackSize = POINT{500, 400};  // grown while maximised
  ShowWindow(h, SW_RESTORE);
  RECT r{};
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 500);
  EXPECT_EQ(r.bottom - r.top, 400);
}

// ---- Painting ---------------------------------------------------------------------------

TEST_F(OrderTest, RedrawWindowWithEraseNowDrawsFrameAndBackgroundBeforeItReturns) {
  struct Case {
    UINT flags;
    Pairs before;  // what came before RedrawWindow returned (h: the window, c: its child)
    size_t paints;
  };
  // WS_BORDER gives the window and its child a frame, so WM_NCPAINT has something to draw.
  HWND h = Watched(WS_POPUP | WS_BORDER | WS_VISIBLE, nullptr, RECT{10, 10, 210, 160});
  HWND c = Watched(WS_CHILD | WS_BORDER | WS_VISIBLE, h, RECT{10, 10, 60, 60});
  const UINT all = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME;
  // Trace: RDW_ERASENOW sends the frame and background, whichever of the two are invalid, before
  // return. Without it nothing comes before return. RDW_ALLCHILDREN does the child after the
  // parent, and RDW_UPDATENOW adds the WM_PAINT.
  const Case cases[] = {
      {all | RDW_ERASENOW, {{h, WM_NCPAINT}, {h, WM_ERASEBKGND}}, 0},
      {RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW, {{h, WM_ERASEBKGND}}, 0},
      {RDW_INVALIDATE | RDW_FRAME | RDW_ERASENOW, {{h, WM_NCPAINT}}, 0},
      {all, {}, 0},
      {all | RDW_ALLCHILDREN | RDW_ERASENOW,
       {{h, WM_NCPAINT}, {h, WM_ERASEBKGND}, {c, WM_NCPAINT}, {c, WM_ERASEBKGND}},
       0},
      // Erased first; the paint then erases nothing a second time.
      {all | RDW_ERASENOW | RDW_UPDATENOW, {{h, WM_NCPAINT}, {h, WM_ERASEBKGND}, {h, WM_PAINT}}, 1},
  };
  for (const Case& k : cases) {
    Log().clear();
    // Only is read before any pump, so it holds just what was sent inside RedrawWindow.
    RedrawWindow(h, nullptr, nullptr, k.flags);
    EXPECT_EQ(Only({WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}), k.before) << std::hex << k.flags;
    // After pumping, the counts cover both parts. The frame and background are each drawn once
    // when invalidated and never a second time, even when the paint follows an early erase.
    Pump();
    EXPECT_EQ(Count(WM_ERASEBKGND, h), k.flags & RDW_ERASE ? 1u : 0u) << std::hex << k.flags;
    EXPECT_EQ(Count(WM_NCPAINT, h), k.flags & RDW_FRAME ? 1u : 0u) << std::hex << k.flags;
  }
}

// Set by UnerasingProc from the fErase field BeginPaint filled.
bool g_paintErased = false;

LRESULT CALLBACK UnerasingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Answering 0 tells the system the background was not erased.
  if (message == WM_ERASEBKGND) return 0;
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    // fErase reports whether this paint still has the background to erase.
    g_paintErased = ps.fErase != FALSE;
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(OrderTest, AnEarlyEraseAnsweredZeroLeavesThePaintToErase) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &UnerasingProc;
  wc.lpszClassName = u"Unerasing";
  RegisterClassW(&wc);
  HWND h = Watched(WS_POPUP | WS_VISIBLE, nullptr, RECT{10, 10, 110, 110}, 0, u"Unerasing");
  g_paintErased = false;
  // ERASENOW sends the early erase, which is answered 0. UPDATENOW paints before return, so
  // g_paintErased is set when RedrawWindow comes back.
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW | RDW_UPDATENOW);
  // The erase answered 0 is not sent again. The paint is left to erase, as fErase shows.
  EXPECT_EQ(Count(WM_ERASEBKGND), 1u);
  EXPECT_TRUE(g_paintErased);
}

TEST_F(OrderTest, GetUpdateRectCountsAnInvalidFrameAndValidatesItWhenAskedToErase) {
  HWND h = Watched(WS_POPUP | WS_BORDER | WS_VISIBLE, nullptr, RECT{10, 10, 110, 110});
  // An empty rectangle invalidates no client area, so only the frame is owed.
  const RECT nothing{0, 0, 0, 0};
  RedrawWindow(h, &nothing, nullptr, RDW_INVALIDATE | RDW_FRAME);
  // Preset to a non-empty rectangle so the test can see GetUpdateRect write an empty one.
  RECT r{1, 1, 1, 1};
  // A pending frame alone makes GetUpdateRect answer nonzero while the rectangle stays empty.
  EXPECT_TRUE(GetUpdateRect(h, &r, FALSE)) << "only the frame is invalid";
  EXPECT_TRUE(IsRectEmpty(&r));
  // With bErase FALSE the frame is not drawn.
  EXPECT_EQ(Count(WM_NCPAINT), 0u);
  MSG msg;
  // PM_REMOVE takes the WM_PAINT without dispatching it. Nothing was validated, so the next peek
  // finds another one.
  ASSERT_TRUE(PeekMessageW(&msg, h, WM_PAINT, WM_PAINT, PM_REMOVE));  // taken, not dispatched
  EXPECT_TRUE(PeekMessageW(&msg, h, WM_PAINT, WM_PAINT, PM_REMOVE)) << "still owed";
  // With bErase TRUE the frame is drawn and validated. Nothing is left, so the answer is FALSE.
  EXPECT_FALSE(GetUpdateRect(h, &r, TRUE));
  // Only WM_NCPAINT: with no client area invalid, no background is erased.
  EXPECT_EQ(Only({WM_NCPAINT, WM_ERASEBKGND}), (Pairs{{h, WM_NCPAINT}}));
  EXPECT_FALSE(PeekMessageW(&msg, h, WM_PAINT, WM_PAINT, PM_REMOVE)) << "nothing left to paint";
  EXPECT_FALSE(GetUpdateRect(h, &r, FALSE));
}

TEST_F(OrderTest, PositionChangesDrawWhatBecameInvalidBeforeTheyReportIt) {
  struct Case {
    const char* what;
    bool child;
    bool startHidden;
    RECT to;  // the new place
    UINT flags;
    bool draws;
    // Every case but the reorder keeps the default HWND_TOP.
    HWND after = HWND_TOP;
  };
  // Trace: top-level windows shown or resized, and a child resized, are drawn inside SetWindowPos.
  // A move that keeps the contents and a reorder draw nothing. A child just shown waits for its
  // paint.
  const Case cases[] = {
      {"shown", false, true, {10, 10, 110, 110}, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE, true},
      {"resized", false, false, {10, 10, 150, 130}, SWP_NOMOVE, true},
      {"moved, contents kept", false, false, {40, 30, 140, 130}, SWP_NOSIZE, false},
      {"reordered", false, false, {10, 10, 110, 110}, SWP_NOMOVE | SWP_NOSIZE, false, HWND_BOTTOM},
      // A child just shown is drawn by its next WM_PAINT.
      {"child shown", true, true, {10, 10, 60, 60}, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE, false},
      {"child resized", true, false, {10, 10, 80, 70}, SWP_NOMOVE, true},
  };
  HWND host = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{300, 300, 600, 600});
  for (const Case& c : cases) {
    // Children or popups, always with a frame; startHidden cases lack WS_VISIBLE.
    const DWORD style = (c.child ? WS_CHILD : WS_POPUP) | WS_BORDER | (c.startHidden ? 0 : WS_VISIBLE);
    HWND h = Watched(style, c.child ? host : nullptr, RECT{10, 10, 110, 110});
    // SetWindowPos takes a width and height. For example, "resized" asks for 150-10 = 140 by
    // 130-10 = 120 at the unchanged place.
    SetWindowPos(h, c.after, c.to.left, c.to.top, c.to.right - c.to.left, c.to.bottom - c.to.top,
                 c.flags | SWP_NOACTIVATE);
    const Pairs drawn{{h, WM_WINDOWPOSCHANGING}, {h, WM_NCPAINT}, {h, WM_ERASEBKGND}, {h, WM_WINDOWPOSCHANGED}};
    const Pairs kept{{h, WM_WINDOWPOSCHANGING}, {h, WM_WINDOWPOSCHANGED}};
    // Read before pumping, so drawing must fall between the changing and changed notifications to
    // count.
    EXPECT_EQ(Only({WM_WINDOWPOSCHANGING, WM_NCPAINT, WM_ERASEBKGND, WM_WINDOWPOSCHANGED}), c.draws ? drawn : kept)
        << c.what;
    Log().clear();
    // The pump shows what drawing was left for later.
    Pump();
    // The child just shown gets its frame and background after its WM_PAINT, so they are drawn
    // during that paint.
    if (c.child && c.startHidden) {
      EXPECT_EQ(Only({WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}),
                (Pairs{{h, WM_PAINT}, {h, WM_NCPAINT}, {h, WM_ERASEBKGND}}))
          << c.what;
    } else if (!c.draws) {
      // Nothing was invalidated, so pumping brings no paint.
      EXPECT_EQ(Count(WM_PAINT, h), 0u) << c.what << ": nothing to paint again";
    }
    DestroyWindow(h);
  }
}

// ---- Windows, activation and sizes -------------------------------------------------------

TEST_F(OrderTest, MinimisingMaximisingAndRestoringSayTheStateChanged) {
  HWND h = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  struct Case {
    int command;
    bool changes;
  };
  // Trace: maximise changes the state, a second maximise does not, and restore, minimise and
  // restore again each do. SW_SHOW on a shown window sends nothing.
  const Case cases[] = {{SW_SHOWMAXIMIZED, true}, {SW_SHOWMAXIMIZED, false}, {SW_RESTORE, true},
                        {SW_MINIMIZE, true},      {SW_RESTORE, true},        {SW_SHOW, false}};
  for (const Case& c : cases) {
    Log().clear();
    ShowWindow(h, c.command);
    const auto changing = All(WM_WINDOWPOSCHANGING, h);
    if (c.command == SW_SHOW) {
      // Skips the flag checks, since there is no notification to read.
      EXPECT_TRUE(changing.empty()) << "showing a shown window sends nothing";
      continue;
    }
    ASSERT_FALSE(changing.empty()) << c.command;
    // The first WM_WINDOWPOSCHANGING has SWP_STATECHANGED exactly when the state changes.
    EXPECT_EQ((changing.front().swpFlags & SWP_STATECHANGED) != 0, c.changes) << c.command;
    const auto changed = All(WM_WINDOWPOSCHANGED, h);
    if (c.changes) {
      ASSERT_FALSE(changed.empty()) << c.command;
      // The last WM_WINDOWPOSCHANGED must carry SWP_STATECHANGED as well.
      EXPECT_NE(changed.back().swpFlags & SWP_STATECHANGED, 0u) << c.command;
    }
  }
}

TEST_F(OrderTest, ShowingHidingAndDestroyingPassTheSystemsFlags) {
  HWND first = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND second = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Watched(WS_CHILD | WS_VISIBLE, second, RECT{5, 5, 50, 50});
  // The activation's z-order change.
  SetActiveWindow(first);
  // Asserted first because front() on an empty result would be undefined.
  ASSERT_FALSE(All(WM_WINDOWPOSCHANGING, first).empty());
  // Activation sends only a z-order change: neither move nor size is cleared, and no other flag is
  // set.
  EXPECT_EQ(All(WM_WINDOWPOSCHANGING, first).front().swpFlags, UINT{SWP_NOMOVE | SWP_NOSIZE});
  // ShowWindow(SW_HIDE): a top-level window, then a child.
  Log().clear();
  // Hiding the active top-level window with ShowWindow hands activation to the other window.
  ShowWindow(first, SW_HIDE);
  EXPECT_EQ(All(WM_WINDOWPOSCHANGING, first).at(0).swpFlags, UINT{SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE});
  EXPECT_EQ(GetActiveWindow(), second) << "ShowWindow hands the activation on";
  ShowWindow(child, SW_HIDE);
  // A child's hide also carries SWP_NOACTIVATE and SWP_NOZORDER.
  EXPECT_EQ(All(WM_WINDOWPOSCHANGING, child).at(0).swpFlags,
            UINT{SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER});
  // DestroyWindow of a visible top-level window.
  Log().clear();
  // Destroying a visible top-level window hides it through a position change that activates and
  // reorders nothing, and sends no WM_SHOWWINDOW.
  DestroyWindow(second);
  EXPECT_EQ(All(WM_WINDOWPOSCHANGING, second).at(0).swpFlags,
            UINT{SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE});
  EXPECT_EQ(Count(WM_SHOWWINDOW, second), 0u);
}

TEST_F(OrderTest, WmShowWindowComesUnlessAHiddenWindowIsMaximisedOrMinimised) {
  struct Case {
    bool visible;
    int command;
    int sent;  // -1: none, else its wParam
  };
  // Trace: a hidden window maximised or minimised gets no WM_SHOWWINDOW. SW_SHOW and SW_SHOWNORMAL
  // send wParam 1, hiding a visible window sends 0, and maximising or minimising a visible one
  // sends none.
  const Case cases[] = {
      {false, SW_SHOWMAXIMIZED, -1}, {false, SW_MINIMIZE, -1}, {false, SW_SHOWMINIMIZED, -1}, {false, SW_SHOW, 1},
      {false, SW_SHOWNORMAL, 1},     {true, SW_HIDE, 0},       {true, SW_SHOWMAXIMIZED, -1},  {true, SW_MINIMIZE, -1},
  };
  for (const Case& c : cases) {
    HWND h = Watched(WS_OVERLAPPEDWINDOW | (c.visible ? WS_VISIBLE : 0));
    ShowWindow(h, c.command);
    const auto shown = All(WM_SHOWWINDOW, h);
    if (c.sent < 0) {
      EXPECT_TRUE(shown.empty()) << c.command;
    } else {
      ASSERT_EQ(shown.size(), 1u) << c.command;
      EXPECT_EQ(shown[0].wParam, static_cast<WPARAM>(c.sent)) << c.command;
    }
    // Every command but SW_HIDE leaves the window visible, the minimised ones included.
    EXPECT_EQ(IsWindowVisible(h) != FALSE, c.command != SW_HIDE) << c.command;
    DestroyWindow(h);
  }
}

TEST_F(OrderTest, HidingBySetWindowPosKeepsActivationAndFocus) {
  HWND other = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND h = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // The last window created holds activation and focus; other exists so they would have somewhere
  // to go.
  ASSERT_EQ(GetActiveWindow(), h);
  ASSERT_EQ(GetFocus(), h);
  // Unlike ShowWindow(SW_HIDE) above, hiding through SetWindowPos passes on neither activation nor
  // focus.
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), h);
  // None of these activation, focus or show messages may appear.
  EXPECT_EQ(Only({WM_ACTIVATE, WM_NCACTIVATE, WM_KILLFOCUS, WM_SETFOCUS, WM_SHOWWINDOW}), Pairs{});
  (void)other;
}

TEST_F(OrderTest, AHiddenOverlappedWindowHearsOfItsSizeWhenFirstShown) {
  struct Case {
    DWORD style;
    bool atCreation;
  };
  HWND host = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 300, 300});
  // Only a hidden overlapped window is missing WM_SIZE and WM_MOVE at creation. Visible overlapped
  // windows, popups and children all get them.
  const Case cases[] = {
      {WS_OVERLAPPEDWINDOW, false}, {WS_OVERLAPPEDWINDOW | WS_VISIBLE, true}, {WS_POPUP, true}, {WS_CHILD, true}};
  for (const Case& c : cases) {
    // usertest::Journal is a separate record from Log. MessagesOf reads one window's messages from
    // it in order.
    usertest::Journal().clear();
    HWND h = Make(c.style, (c.style & WS_CHILD) ? host : nullptr, RECT{10, 20, 110, 120});
    const auto made = usertest::MessagesOf(h);
    const bool sized = std::find(made.begin(), made.end(), WM_SIZE) != made.end();
    const bool moved = std::find(made.begin(), made.end(), WM_MOVE) != made.end();
    EXPECT_EQ(sized, c.atCreation) << std::hex << c.style;
    EXPECT_EQ(moved, c.atCreation) << std::hex << c.style;
    if (!c.atCreation) {
      usertest::Journal().clear();
      ShowWindow(h, SW_SHOW);
      const auto shown = usertest::MessagesOf(h);
      ASSERT_GE(shown.size(), 3u);
      // On the first show, WM_SIZE then WM_MOVE come last, right after WM_WINDOWPOSCHANGED.
      EXPECT_EQ(std::vector<UINT>(shown.end() - 3, shown.end()),
                (std::vector<UINT>{WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}));
      usertest::Journal().clear();
      ShowWindow(h, SW_HIDE);
      ShowWindow(h, SW_SHOW);
      const auto again = usertest::MessagesOf(h);
      // A second show after hiding sends no WM_SIZE.
      EXPECT_EQ(std::count(again.begin(), again.end(), WM_SIZE), 0) << "only the first show";
    }
    DestroyWindow(h);
  }
}

TEST_F(OrderTest, ShowingAChildWithoutNoActivateSendsWmChildActivate) {
  HWND host = Watched(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 300, 300});
  struct Case {
    UINT flags;
    bool activates;
  };
  const Case cases[] = {{SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE, true},
                        {SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE, false}};
  for (const Case& c : cases) {
    // Each child starts hidden, without WS_VISIBLE, so the SWP_SHOWWINDOW really shows it.
    HWND child = Watched(WS_CHILD, host, RECT{10, 10, 60, 60});
    SetWindowPos(child, nullptr, 0, 0, 0, 0, c.flags | SWP_NOZORDER);
    const Pairs activated{{child, WM_WINDOWPOSCHANGING}, {child, WM_CHILDACTIVATE}, {child, WM_WINDOWPOSCHANGED}};
    const Pairs quiet{{child, WM_WINDOWPOSCHANGING}, {child, WM_WINDOWPOSCHANGED}};
    // Without SWP_NOACTIVATE, WM_CHILDACTIVATE comes between the changing and changed
    // notifications.
    EXPECT_EQ(Only({WM_WINDOWPOSCHANGING, WM_CHILDACTIVATE, WM_WINDOWPOSCHANGED}), c.activates ? activated : quiet);
    // The flags reach WM_WINDOWPOSCHANGING exactly as passed, with nothing added.
    EXPECT_EQ(All(WM_WINDOWPOSCHANGING, child).at(0).swpFlags, c.flags | SWP_NOZORDER) << "flags as given";
    // Either way the top-level activation stays with host.
    EXPECT_EQ(GetActiveWindow(), host);
    DestroyWindow(child);
  }
}

TEST_F(OrderTest, DestroyingAVisibleFocusedChildHidesItAndTakesTheFocusBackFirst) {
  HWND top = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Watched(WS_CHILD | WS_VISIBLE, top, RECT{5, 5, 50, 50});
  SetFocus(child);
  Log().clear();
  // The hook is on only for the destruction. Its HCBT_DESTROYWND notice is logged as kCbt plus the
  // code, so it can be ordered with the real messages.
  HookCbt();
  DestroyWindow(child);
  Unhook();
  // The focus stays inside the top-level window: the input context does not move.
  EXPECT_EQ(Only({kCbt + HCBT_DESTROYWND, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_KILLFOCUS,
                  WM_IME_SETCONTEXT, WM_SETFOCUS, WM_DESTROY, WM_NCDESTROY}),
            (Pairs{{child, kCbt + HCBT_DESTROYWND},
                   {child, WM_SHOWWINDOW},
                   {child, WM_WINDOWPOSCHANGING},
                   {child, WM_WINDOWPOSCHANGED},
                   {child, WM_KILLFOCUS},
                   {top, WM_SETFOCUS},
                   {child, WM_DESTROY},
                   {child, WM_NCDESTROY}}));
  // WM_SHOWWINDOW carries FALSE, a hide.
  EXPECT_EQ(All(WM_SHOWWINDOW, child).at(0).wParam, WPARAM{FALSE});
  EXPECT_EQ(GetFocus(), top);
}

// ---- Dialogs ------------------------------------------------------------------------------

std::vector<BYTE> DialogBytes(DWORD style) {
  // A DLGTEMPLATE with a font and one default push button (IDOK), field by field.
  std::vector<BYTE> out;
  // Little-endian: low byte first, so 0x0102 is stored as 02 01.
  auto word = [&](WORD w) {
    out.push_back(static_cast<BYTE>(w & 0xFF));
    out.push_back(static_cast<BYTE>(w >> 8));
  };
  // Low word first, matching word.
  auto dword = [&](DWORD d) {
    word(static_cast<WORD>(d & 0xFFFF));
    word(static_cast<WORD>(d >> 16));
  };
  // UTF-16 code units, then a terminating zero.
  auto text = [&](const char16_t* s) {
    for (; *s; ++s) word(static_cast<WORD>(*s));
    word(0);
  };
  // DS_SETFONT makes the point size and face name follow the title.
  dword(style | DS_SETFONT);
  dword(0);
  // The number of items: one.
  word(1);
  // x, y, width and height in dialog units.
  word(10), word(10), word(120), word(60);
  // No menu and the default dialog class.
  word(0), word(0);
  text(u"Order");
  // Font point size 8, followed by the face name.
  word(8);
  text(u"MS Shell Dlg");
  while (out.size() % 4) out.push_back(0);
  // Item style, then extended style 0.
  dword(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
  dword(0);
  // Item x, y, width and height in dialog units.
  word(10), word(30), word(50), word(14);
  word(IDOK);
  // 0xFFFF marks the class that follows as an ordinal rather than a name.
  word(0xFFFF), word(0x0080);  // Button
  text(u"OK");
  // No creation data.
  word(0);
  return out;
}

// Answers TRUE only to WM_INITDIALOG, so the dialog manager gives the first control the focus.
// Every other message answers FALSE for default handling.
INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Ends the first window of class #32770 with 5 only once it is visible, so the opening sequence
// runs to completion first. Always returns TRUE.
BOOL EndWhenShown(void*) {
  HWND dlg = FindWindowW(u"#32770", nullptr);
  if (dlg && IsWindowVisible(dlg)) EndDialog(dlg, 5);
  return TRUE;
}

TEST_F(OrderTest, AModalDialogDisablesItsOwnerFirstAndIsActivatedBeforeItShows) {
  HWND owner = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // The owner holds the focus, so its WM_KILLFOCUS is visible when the dialog opens.
  ASSERT_EQ(GetFocus(), owner);
  HookCbt(u"#32770");
  Kx2SetIdleHandler(&EndWhenShown, nullptr);
  const std::vector<BYTE> bytes = DialogBytes(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  // Returns only after EndWhenShown calls EndDialog. The result is the 5 given there.
  const INT_PTR result =
      DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), owner, &PlainDialog, 0);
  // Cleared right after return so later tests run without the handler or the hook.
  Kx2SetIdleHandler(nullptr, nullptr);
  Unhook();
  EXPECT_EQ(result, 5);
  HWND dlg = nullptr;
  // The first creation notice is the dialog's. Its button is created after it, as a child.
  for (const auto& s : Log())
    if (s.message == kCbt + HCBT_CREATEWND && !dlg) dlg = s.hwnd;
  ASSERT_NE(dlg, nullptr);
  // The dialog's own messages up to its first WM_WINDOWPOSCHANGED, and the owner's loss.
  Pairs seen;
  // Keeps the owner's three losses and the listed dialog messages. It stops at the dialog's first
  // WM_WINDOWPOSCHANGED, so later painting stays out.
  for (const auto& s : Log()) {
    const bool ownerLoss =
        s.hwnd == owner && (s.message == WM_CANCELMODE || s.message == WM_KILLFOCUS || s.message == WM_ENABLE);
    const UINT ofDialog[] = {kCbt + HCBT_CREATEWND, WM_SETFONT,     WM_INITDIALOG,        WM_SHOWWINDOW,
                             kCbt + HCBT_ACTIVATE,  WM_ACTIVATE,    WM_WINDOWPOSCHANGING, WM_NCPAINT,
                             WM_ERASEBKGND,         WM_CTLCOLORDLG, WM_WINDOWPOSCHANGED};
    const bool dialogs =
        s.hwnd == dlg && std::find(std::begin(ofDialog), std::end(ofDialog), s.message) != std::end(ofDialog);
    if (ownerLoss || dialogs) seen.emplace_back(s.hwnd, s.message);
    if (s.hwnd == dlg && s.message == WM_WINDOWPOSCHANGED) break;
  }
  // The owner loses its mode, its focus and its enabled state before the dialog is created.
  EXPECT_EQ(seen, (Pairs{{owner, WM_CANCELMODE},
                         {owner, WM_KILLFOCUS},
                         {owner, WM_ENABLE},
                         {dlg, kCbt + HCBT_CREATEWND},
                         {dlg, WM_SETFONT},
                         {dlg, WM_INITDIALOG},
                         // WM_INITDIALOG answered TRUE: the first control's focus activates
                         // the dialog before it is shown.
                         {dlg, kCbt + HCBT_ACTIVATE},
                         {dlg, WM_WINDOWPOSCHANGING},
                         {dlg, WM_ACTIVATE},
                         {dlg, WM_SHOWWINDOW},
                         {dlg, WM_WINDOWPOSCHANGING},
                         {dlg, WM_NCPAINT},
                         {dlg, WM_ERASEBKGND},
                         {dlg, WM_CTLCOLORDLG},
                         {dlg, WM_WINDOWPOSCHANGED}}));
  const auto changing = All(WM_WINDOWPOSCHANGING, dlg);
  ASSERT_GE(changing.size(), 2u);
  // The first position change is the activation's z-order, with no other flag.
  EXPECT_EQ(changing[0].swpFlags, UINT{SWP_NOMOVE | SWP_NOSIZE}) << "the activation's z-order";
  // The second position change is the show, and it carries SWP_NOACTIVATE.
  EXPECT_EQ(changing[1].swpFlags & (SWP_SHOWWINDOW | SWP_NOACTIVATE), UINT{SWP_SHOWWINDOW | SWP_NOACTIVATE})
      << "the show step activates nothing";
  // After the dialog ends, the owner is enabled again.
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(OrderTest, AnEndedDialogHasNoDefaultButton) {
  const std::vector<BYTE> bytes = DialogBytes(WS_POPUP | WS_CAPTION);
  // Modeless and ownerless: EndDialog does not run a modal loop here.
  HWND dlg =
      CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), nullptr, &PlainDialog, 0);
  ASSERT_NE(dlg, nullptr);
  // The BS_DEFPUSHBUTTON makes IDOK the default, reported with DC_HASDEFID in the high word.
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  EndDialog(dlg, 0);
  // The window still answers after EndDialog, but with no default id. It is destroyed explicitly
  // below.
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), 0);
  DestroyWindow(dlg);
}

// ---- Controls -----------------------------------------------------------------------------

TEST_F(OrderTest, AnEditControlsDefaultLimitIsThirtyThousand) {
  // Windows answers 30,000 for a new edit control, single- or multi-line, whatever older
  // documentation says (32,767).
  HWND host = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 300, 300});
  // Checked for both the single-line and the multi-line style.
  for (DWORD style : {DWORD{0}, DWORD{ES_MULTILINE}}) {
    HWND edit =
        CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 40, host, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 30000) << std::hex << style;
    DestroyWindow(edit);
  }
}

TEST_F(OrderTest, ComboSelectionOutOfRangeAnswersErrorAndClears) {
  HWND host = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 300, 300});
  HWND combo = CreateWindowExW(0, WC_COMBOBOXW, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 120, host,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  // Three items, so the valid indexes are 0 to 2.
  for (const char16_t* s : {u"a", u"b", u"c"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  struct Case {
    int index;
    LRESULT answer;
    LRESULT after;
  };
  // Trace: 1 selects 1. 3 is one past the end, so it answers CB_ERR and clears the selection
  // instead of keeping 1. 2 and 0 select. 99 and -1 answer CB_ERR and clear.
  const Case cases[] = {{1, 1, 1}, {3, CB_ERR, CB_ERR}, {2, 2, 2}, {99, CB_ERR, CB_ERR},
                        {0, 0, 0}, {-1, CB_ERR, CB_ERR}};
  for (const Case& c : cases) {
    // -1 is passed as an all-ones WPARAM.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(c.index), 0), c.answer) << c.index;
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), c.after) << c.index;
  }
  // Preset to "x" so the test can see GetWindowTextW write an empty string.
  WCHAR text[8] = {u'x', 0};
  GetWindowTextW(combo, text, 8);
  // The last case, -1, left nothing selected, so the combo shows no text.
  EXPECT_EQ(std::u16string(text), u"") << "nothing chosen shows nothing";
  DestroyWindow(combo);
}

BOOL EndMenuWhenOpen(void*) {
  // Presses Escape once a window of class #32768 exists. Always returns TRUE.
  if (FindWindowW(u"#32768", nullptr)) Kx2InjectKeyStroke(VK_ESCAPE);
  return TRUE;
}

TEST_F(OrderTest, TrackPopupMenuSaysSoInItsMenuLoopMessages) {
  HWND h = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 10, u"One");
  Kx2SetIdleHandler(&EndMenuWhenOpen, nullptr);
  // With TPM_RETURNCMD the chosen command is returned instead of sent. Escape chooses nothing, and
  // the result is not used.
  TrackPopupMenu(menu, TPM_RETURNCMD, 50, 50, 0, h, nullptr);
  Kx2SetIdleHandler(nullptr, nullptr);
  DestroyMenu(menu);
  // Asserted as exactly one each so indexing [0] below is valid.
  ASSERT_EQ(Count(WM_ENTERMENULOOP, h), 1u);
  ASSERT_EQ(Count(WM_EXITMENULOOP, h), 1u);
  // wParam TRUE on both loop messages marks a loop started by TrackPopupMenu.
  EXPECT_EQ(All(WM_ENTERMENULOOP, h)[0].wParam, WPARAM{TRUE});
  EXPECT_EQ(All(WM_EXITMENULOOP, h)[0].wParam, WPARAM{TRUE});
}

}  // namespace

}  // namespace user_message_order_test
