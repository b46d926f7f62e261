// The "ScrollBar" control: its SBM_ messages behind SetScrollInfo and friends, tracking by
// mouse with auto-repeat on the test clock and thumb drags (WM_VSCROLL to the parent with
// the control in lParam), keys, size boxes, and probes of its classic look.
#include <cairo.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "comctl_test_support.h"
#include "kx2/Compositor.h"
#include "kx2/IdleHandler.h"
#include "user_test_support.h"

namespace user_scrollbar_test {

using comctltest::Canvas;

namespace {

// One message the owner received, with its parameters as sent; tests read the request code from
// the low word of wParam and the sending control from lParam.
struct Heard {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Shared by OwnerProc and every test, in arrival order, so back() is the latest message; SetUp
// clears it before the owner is made.
std::vector<Heard> heard;
// When non-null, OwnerProc answers WM_CTLCOLORSCROLLBAR with this brush; when null the query goes
// on to DefWindowProcW. A test that sets it must reset it before deleting the brush.
HBRUSH trackBrush = nullptr;

// Records scroll requests, system commands and colour queries for the tests to inspect, and
// answers each of them itself except the colour query when no brush is set.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_VSCROLL:
    case WM_HSCROLL:
      heard.push_back(Heard{message, wParam, lParam});
      return 0;
    case WM_SYSCOMMAND:
      heard.push_back(Heard{message, wParam, lParam});
      return 0;  // no sizing loop here
    case WM_CTLCOLORSCROLLBAR:
      heard.push_back(Heard{message, wParam, lParam});
      // Returning a brush here is how the parent chooses the track's fill; the recorded entry
      // still lets a test check that the control asked.
      if (trackBrush) return reinterpret_cast<LRESULT>(trackBrush);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Steps run one per idle turn of the tracking loop; the handler goes when they are done.
struct Script {
  // Run is called once per idle turn, so step n runs on the (n+1)th turn of whatever loop is
  // pumping, here the control's tracking loop.
  std::vector<std::function<void()>> steps;
  size_t next = 0;
  static BOOL Run(void* context) {
    auto* s = static_cast<Script*>(context);
    // Each call runs at most one step. With four steps, the fourth call runs the last one and
    // returns FALSE, which drops the handler; with no steps the first call returns FALSE at once.
    if (s->next < s->steps.size()) s->steps[s->next++]();
    return s->next < s->steps.size();
  }
  // Registers this object as the context, so the Script must outlive the pumping; it lives on the
  // test's stack, and TearDown clears the handler.
  void Start() { Kx2SetIdleHandler(&Script::Run, this); }
};

class ScrollBarTest : public usertest::WindowTest {
 protected:
  // The owner class is registered on every SetUp. The shared globals are cleared before the owner
  // is made, so nothing from an earlier test leaks in. The owner is a frameless popup at screen
  // (100,100), so screen positions are client positions plus 100.
  void SetUp() override {
    WindowTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &OwnerProc;
    wc.lpszClassName = u"ScrollOwner";
    RegisterClassW(&wc);
    heard.clear();
    trackBrush = nullptr;
    owner_ = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{100, 100, 500, 400}, 0, u"ScrollOwner");
  }
  void TearDown() override {
    // Clearing the idle handler before the base teardown keeps a finished test's Script, whose
    // stack is gone, from being called by a later pump.
    Kx2SetIdleHandler(nullptr, nullptr);
    WindowTest::TearDown();
  }
  HWND Bar(DWORD style, RECT r) {
    // The rectangle is in owner client coordinates and becomes x, y, width and height; every bar
    // gets child id 3.
    return CreateWindowExW(0, WC_SCROLLBARW, u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, owner_, reinterpret_cast<HMENU>(3), nullptr, nullptr);
  }
  // Keeps only the request code in the low word, so a drag's position in the high word is dropped;
  // the result is empty when nothing of that message arrived.
  static std::vector<WORD> Requests(UINT message = WM_VSCROLL) {
    std::vector<WORD> out;
    for (const Heard& h : heard)
      if (h.message == message) out.push_back(LOWORD(h.wParam));
    return out;
  }
  // A press at a client point of the control, its loop run inside Pump.
  static void PressAt(HWND bar, POINT pt) {
    // Injection takes screen coordinates. The press starts the control's tracking loop once Pump
    // delivers it, and Script steps then run inside that loop.
    ClientToScreen(bar, &pt);
    Kx2InjectMouseMove(pt.x, pt.y);
    Kx2InjectMouseButton(VK_LBUTTON, TRUE);
  }
  HWND owner_ = nullptr;
};

TEST_F(ScrollBarTest, ScrollInformationThroughTheControl) {
  HWND bar = Bar(SBS_VERT, RECT{0, 0, 16, 200});
  ASSERT_NE(bar, nullptr);
  int low = -1, high = -1;
  EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &low, &high));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 100) << "a new bar runs from 0 to 100";
  // Range 10..60 with a page of 20 allows positions up to 60 - 20 + 1 = 41, so the asked-for 55 is
  // stopped at 41, which SetScrollInfo returns.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 10, 60, 20, 55, 0};
  EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 41) << "the position stops where the page ends the range";
  // SBM_SETPOS answers the old position, 41, and the new 5 is raised to the range's low end, 10.
  EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, 5, FALSE), 41);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
  // With range 0..30 the highest position is 30 - 20 + 1 = 11, so 10 stays and the old 10 is
  // answered.
  EXPECT_EQ(SendMessageW(bar, SBM_SETRANGE, 0, 30), 10) << "answers the old position";
  SCROLLINFO got{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got));
  EXPECT_EQ(got.nMax, 30);
  EXPECT_EQ(got.nPage, 20u);
  EXPECT_EQ(got.nTrackPos, got.nPos) << "no drag: the track position is the position";
  // The range 0..5 holds six positions, so the page of 20 becomes 6 and the position falls to 0.
  SendMessageW(bar, SBM_SETRANGE, 0, 5);
  ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got));
  EXPECT_EQ(got.nPage, 6u) << "the page shrinks to the range";
  EXPECT_EQ(got.nPos, 0);
  EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH));
  // The second call changes no state, so it reports FALSE even though the arrows are disabled.
  EXPECT_FALSE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH)) << "nothing changed";
  // A cbSize of 12 is not sizeof(SCROLLINFO), so the message rejects the record and answers 0.
  SCROLLINFO bad{12, SIF_POS, 0, 0, 0, 1, 0};
  EXPECT_EQ(SendMessageW(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&bad)), 0);
  EXPECT_EQ(SendMessageW(bar, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

// A control of its own that mimics a scroll bar through the position and range messages
// alone, recording what it is sent.
std::vector<Heard> mimicHeard;
// Answers fixed values so the test can tell which answers come back through the scroll functions:
// 17 as the old position from SBM_SETPOS, 42 from SBM_GETPOS, and 5..77 written through the two
// pointers of SBM_GETRANGE.
LRESULT CALLBACK MimicProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case SBM_SETPOS:
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
      mimicHeard.push_back(Heard{message, wParam, lParam});
      return message == SBM_SETPOS ? 17 : 0;
    case SBM_GETPOS:
      return 42;
    case SBM_GETRANGE:
      *reinterpret_cast<int*>(wParam) = 5;
      *reinterpret_cast<int*>(lParam) = 77;
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

TEST_F(ScrollBarTest, TheBarFunctionsAskAControlThatMimicsAScrollBarByItsMessages) {
  // SB_CTL on a window that is no system scroll bar sends it SBM_GETPOS, SBM_GETRANGE,
  // SBM_SETPOS and SBM_SETRANGE; the position functions answer what it answers.
  WNDCLASSW wc{};
  wc.lpfnWndProc = &MimicProc;
  wc.lpszClassName = u"MimicBar";
  RegisterClassW(&wc);
  HWND mimic = Make(WS_CHILD | WS_VISIBLE, owner_, RECT{0, 0, 16, 100}, 0, u"MimicBar");
  // Cleared after creation, so only the messages caused by the calls below are counted.
  mimicHeard.clear();
  EXPECT_EQ(GetScrollPos(mimic, SB_CTL), 42);
  int low = 0, high = 0;
  EXPECT_TRUE(GetScrollRange(mimic, SB_CTL, &low, &high));
  EXPECT_EQ(low, 5);
  EXPECT_EQ(high, 77);
  // SetScrollPos passes on the control's own answer, 17, rather than anything it tracks itself.
  EXPECT_EQ(SetScrollPos(mimic, SB_CTL, 30, TRUE), 17);
  // Redraw FALSE sends SBM_SETRANGE; the next call, with redraw TRUE, sends SBM_SETRANGEREDRAW,
  // which is why exactly three messages are expected.
  EXPECT_TRUE(SetScrollRange(mimic, SB_CTL, 2, 60, FALSE));
  EXPECT_TRUE(SetScrollRange(mimic, SB_CTL, 3, 61, TRUE));
  ASSERT_EQ(mimicHeard.size(), 3u);
  EXPECT_EQ(mimicHeard[0].message, static_cast<UINT>(SBM_SETPOS));
  EXPECT_EQ(mimicHeard[0].wParam, 30u);
  EXPECT_EQ(mimicHeard[0].lParam, TRUE);
  EXPECT_EQ(mimicHeard[1].message, static_cast<UINT>(SBM_SETRANGE));
  EXPECT_EQ(mimicHeard[1].wParam, 2u);
  EXPECT_EQ(mimicHeard[1].lParam, 60);
  EXPECT_EQ(mimicHeard[2].message, static_cast<UINT>(SBM_SETRANGEREDRAW));
  // A window answering none of them: the position is 0.
  HWND plain = Make(WS_CHILD | WS_VISIBLE, owner_, RECT{20, 0, 36, 100});
  // DefWindowProcW answers SBM_GETPOS with 0, and GetScrollPos reports that.
  EXPECT_EQ(GetScrollPos(plain, SB_CTL), 0);
}

TEST_F(ScrollBarTest, ArrowRepeatsOnTheClockAndEndsOnRelease) {
  HWND bar = Bar(SBS_VERT, RECT{0, 0, 16, 200});
  // The arrow is taken as square, so clicking half its size above the bar's bottom (200) lands in
  // the middle of the down arrow.
  const int arrow = GetSystemMetrics(SM_CXVSCROLL);
  int atOnce = -1, beforeDelay = -1, afterDelay = -1, afterRepeat = -1;
  auto lineDowns = [] {
    int n = 0;
    for (WORD r : Requests()) n += r == SB_LINEDOWN;
    return n;
  };
  Script script;
  script.steps = {
      [&] {
        // Step 1 runs on the first idle turn after the press: the first SB_LINEDOWN has been sent
        // already; the clock then moves to one millisecond short of the repeat delay.
        atOnce = lineDowns();
        Kx2ClockAdvance(399);
      },
      [&] {
        beforeDelay = lineDowns();
        // The last millisecond reaches the delay (399 + 1 = 400), so the next turn should see a
        // second request.
        Kx2ClockAdvance(1);
      },
      [&] {
        afterDelay = lineDowns();
        // One repeat interval of 50 ms on, a third request is due.
        Kx2ClockAdvance(50);
      },
      [&] {
        afterRepeat = lineDowns();
        // Releasing the button ends the tracking loop; Pump returns only after that, so the
        // expectations below see the whole exchange.
        Kx2InjectMouseButton(VK_LBUTTON, FALSE);
      },
  };
  script.Start();
  PressAt(bar, POINT{8, 200 - arrow / 2});
  usertest::Pump();
  EXPECT_EQ(atOnce, 1) << "at once";
  EXPECT_EQ(beforeDelay, 1);
  EXPECT_EQ(afterDelay, 2) << "again after 4/5 of the double-click time";
  EXPECT_EQ(afterRepeat, 3) << "then every tenth of it";
  ASSERT_FALSE(Requests().empty());
  EXPECT_EQ(Requests().back(), SB_ENDSCROLL);
  for (const Heard& h : heard) {
    if (h.message == WM_VSCROLL) {
      EXPECT_EQ(reinterpret_cast<HWND>(h.lParam), bar) << "lParam is the control";
    }
  }
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScrollBarTest, ThumbDragTracksWithoutTheOwnerAndLands) {
  HWND bar = Bar(SBS_HORZ, RECT{0, 0, 300, 16});
  // Range 0..99 with a page of 10 puts the thumb at the left end, just past the left arrow, where
  // the press at arrow + 3 lands.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(bar, SB_CTL, &si, TRUE);
  const int arrow = GetSystemMetrics(SM_CXHSCROLL);
  const POINT thumb{arrow + 3, 8};
  int trackDuring = -1;
  COLORREF thumbFace = 0;
  Script script;
  script.steps = {
      [&] {
        // Step 1 drags to the middle of the 300-pixel bar; step 2 then reads the state on the next
        // idle turn.
        POINT to{150, 8};
        ClientToScreen(bar, &to);
        Kx2InjectMouseMove(to.x, to.y);
      },
      [&] {
        SCROLLINFO now{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(bar, SB_CTL, &now);
        // nTrackPos follows the drag even though the owner never sets the position; the middle of
        // the track gives a value roughly halfway through 0..90, so the check allows 40 to 60.
        trackDuring = now.nTrackPos;
        Canvas canvas(300, 16);
        // Painting during the drag shows the thumb at the mouse, not at the stored position 0.
        SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
        thumbFace = canvas.At(150, 8);
        Kx2InjectMouseButton(VK_LBUTTON, FALSE);
      },
  };
  script.Start();
  PressAt(bar, thumb);
  usertest::Pump();
  const auto requests = Requests(WM_HSCROLL);
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[0], SB_THUMBTRACK);
  // The drag opens with SB_THUMBTRACK, and on release sends SB_THUMBPOSITION and then
  // SB_ENDSCROLL, so at least three requests arrive.
  EXPECT_EQ(requests[requests.size() - 2], SB_THUMBPOSITION);
  EXPECT_EQ(requests.back(), SB_ENDSCROLL);
  EXPECT_GT(trackDuring, 40);
  EXPECT_LT(trackDuring, 60);
  EXPECT_EQ(thumbFace, GetSysColor(COLOR_3DFACE)) << "the thumb under the mouse though the owner kept the position";
  // OwnerProc only records the requests, so the stored position is still 0 after the drop.
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0) << "the owner decides the position";
}

TEST_F(ScrollBarTest, KeysSendRequestsAndEndScroll) {
  // WS_TABSTOP with SetFocus lets the bar take keys; the messages are sent directly, so no key
  // queue is involved.
  HWND bar = Bar(SBS_VERT | WS_TABSTOP, RECT{0, 0, 16, 200});
  SetFocus(bar);
  const struct {
    UINT key;
    WORD request;
  } table[] = {{VK_DOWN, SB_LINEDOWN}, {VK_LEFT, SB_LINEUP}, {VK_NEXT, SB_PAGEDOWN},
               {VK_PRIOR, SB_PAGEUP},  {VK_HOME, SB_TOP},    {VK_END, SB_BOTTOM}};
  for (const auto& row : table) {
    // Cleared per row, so each key must produce exactly its request from WM_KEYDOWN and
    // SB_ENDSCROLL from WM_KEYUP.
    heard.clear();
    SendMessageW(bar, WM_KEYDOWN, row.key, 0);
    SendMessageW(bar, WM_KEYUP, row.key, 0);
    EXPECT_EQ(Requests(), (std::vector<WORD>{row.request, SB_ENDSCROLL})) << "key " << row.key;
  }
}

TEST_F(ScrollBarTest, ClassicLookAndTheParentsBrush) {
  HWND bar = Bar(SBS_HORZ, RECT{0, 0, 200, 16});
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  // Position 0 with a page of 10 keeps the thumb at the left end, so x = 150 shows bare track.
  SetScrollInfo(bar, SB_CTL, &si, FALSE);
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  trackBrush = green;
  Canvas canvas(200, 16);
  SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  EXPECT_EQ(canvas.At(150, 8), RGB(0, 160, 0)) << "the track in the parent's brush";
  // (1,1) lies on the left arrow's outer raised edge.
  EXPECT_EQ(canvas.At(1, 1), GetSysColor(COLOR_3DHILIGHT)) << "a raised arrow";
  auto glyphInk = [](const Canvas& c) {
    int n = 0;
    // The box from 3 to 12 lies inside the left arrow, where its glyph is drawn in button-text
    // colour.
    for (int x = 3; x < 13; ++x)
      for (int y = 3; y < 13; ++y) n += c.At(x, y) == GetSysColor(COLOR_BTNTEXT);
    return n;
  };
  EXPECT_GT(glyphInk(canvas), 4) << "the arrow's glyph";
  // x = 24 is just past the left arrow, where the thumb starts at position 0.
  EXPECT_EQ(canvas.At(24, 8), GetSysColor(COLOR_3DFACE)) << "the thumb at the start";
  bool asked = false;
  for (const Heard& h : heard) asked |= h.message == WM_CTLCOLORSCROLLBAR && reinterpret_cast<HWND>(h.lParam) == bar;
  EXPECT_TRUE(asked);

  // Arrows disabled: greyed, and no thumb.
  EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH);
  // With both arrows disabled the glyphs lose their button-text ink and the thumb is gone, so x =
  // 24 shows the track brush.
  Canvas off(200, 16);
  SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(off.Dc()), PRF_CLIENT);
  EXPECT_EQ(glyphInk(off), 0);
  EXPECT_EQ(off.At(24, 8), RGB(0, 160, 0));
  // The brush is reset and the bar destroyed before the brush is deleted, so no later paint can
  // use a deleted handle.
  trackBrush = nullptr;
  DestroyWindow(bar);
  DeleteObject(green);
}

TEST_F(ScrollBarTest, SizeBoxSizesItsParentAndAlignsItself) {
  // A size grip aligned bottom-right shrinks to one scroll-bar width and moves into the corner of
  // the given rectangle, so its bottom is the owner's top 100 plus 300.
  HWND grip = Bar(SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN, RECT{0, 0, 400, 300});
  RECT r{};
  GetWindowRect(grip, &r);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(r.bottom, 100 + 300) << "in the bottom-right corner";
  // A size box takes no keys, unlike a bar, which wants arrows.
  EXPECT_EQ(SendMessageW(grip, WM_GETDLGCODE, 0, 0), 0);
  // The press goes as a direct message rather than through injection; the grip asks its parent to
  // size itself through WM_SYSCOMMAND, which OwnerProc records and does not act on.
  SendMessageW(grip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back().message, static_cast<UINT>(WM_SYSCOMMAND));
  EXPECT_EQ(heard.back().wParam, static_cast<WPARAM>(SC_SIZE | 8));
  Canvas canvas(r.right - r.left, r.bottom - r.top);
  SendMessageW(grip, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  int shadow = 0;
  for (int x = 0; x < r.right - r.left; ++x)
    for (int y = 0; y < r.bottom - r.top; ++y) shadow += canvas.At(x, y) == GetSysColor(COLOR_3DSHADOW);
  EXPECT_GT(shadow, 4) << "the grip's lines";

  // A horizontal bar aligned to the bottom keeps its bottom edge at 100 of the rectangle and takes
  // the standard height.
  HWND bottom = Bar(SBS_HORZ | SBS_BOTTOMALIGN, RECT{0, 0, 200, 100});
  GetWindowRect(bottom, &r);
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYHSCROLL));
  EXPECT_EQ(r.bottom, 100 + 100);
}

// Bars at either end, in the middle, disabled, and a size grip, painted through WM_PAINT;
// the capture is written for a person.
TEST_F(ScrollBarTest, GalleryForAPerson) {
  // The one record is reused: the top bar at position 0, the middle and disabled bars at 40, and
  // the vertical bar asks for 99, which a page of 20 limits to 80.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 0, 0};
  HWND top = Bar(SBS_HORZ, RECT{10, 10, 300, 26});
  SetScrollInfo(top, SB_CTL, &si, FALSE);
  si.nPos = 40;
  HWND middle = Bar(SBS_HORZ, RECT{10, 40, 300, 56});
  SetScrollInfo(middle, SB_CTL, &si, FALSE);
  HWND disabled = Bar(SBS_HORZ, RECT{10, 70, 300, 86});
  SetScrollInfo(disabled, SB_CTL, &si, FALSE);
  EnableScrollBar(disabled, SB_CTL, ESB_DISABLE_BOTH);
  si.nPos = 99;
  HWND vertical = Bar(SBS_VERT, RECT{320, 10, 336, 200});
  SetScrollInfo(vertical, SB_CTL, &si, FALSE);
  Bar(SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN, RECT{0, 0, 400, 300});
  // UpdateWindow followed by Pump gets every bar painted before the capture is taken.
  UpdateWindow(owner_);
  usertest::Pump();
  cairo_surface_t* capture = Kx2CaptureWindow(owner_);
  ASSERT_NE(capture, nullptr);
  // The PNG is written only when the output directory is set; the path's bytes are widened one by
  // one to UTF-16.
  if (const char* dir = std::getenv("KX2_TEST_OUTPUT")) {
    const std::string path = std::string(dir) + "/user_scrollbars.png";
    Kx2WriteCapturePng(capture, std::u16string(path.begin(), path.end()).c_str());
  }
  cairo_surface_destroy(capture);
}

}  // namespace

}  // namespace user_scrollbar_test
