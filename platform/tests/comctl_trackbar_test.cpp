// The trackbar: messages and answers, ticks, the custom-draw order an owner sees, mouse and
// keys sending scroll codes, and its classic look.
#include "comctl_test_support.h"
#include "user_test_support.h"

namespace comctl_trackbar_test {

using comctltest::Canvas;

namespace {

// One record per owner message: a custom-draw notification or a scroll message. For scroll
// messages, stage and item are left zero because those messages carry no custom-draw data.
struct Seen {
  UINT message;
  WPARAM wParam;
  DWORD stage;
  DWORD_PTR item;
};
// Shared by OwnerProc and the tests and outlives each test, so SetUp empties it. Tests that check
// it part-way either clear it themselves or drain it through a helper that clears.
std::vector<Seen> seen;
// What OwnerProc answers to CDDS_PREPAINT and CDDS_ITEMPREPAINT. Tests set these to ask for item
// or post-paint notifications, and SetUp puts both back to CDRF_DODEFAULT.
DWORD prepaintReply = CDRF_DODEFAULT;
DWORD itemReply = CDRF_DODEFAULT;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto* cd = reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
    // hdr is the first member of NMCUSTOMDRAW, so reading the code is valid for any notification.
    // The rest is only read once the code is NM_CUSTOMDRAW, and other codes are answered 0 without
    // being logged.
    if (cd->hdr.code != NM_CUSTOMDRAW) return 0;
    seen.push_back(Seen{message, wParam, cd->dwDrawStage, cd->dwItemSpec});
    // Only the two prepaint stages get the configurable replies. Item post-paint and post-paint
    // are logged and answered 0.
    if (cd->dwDrawStage == CDDS_PREPAINT) return prepaintReply;
    if (cd->dwDrawStage == CDDS_ITEMPREPAINT) return itemReply;
    return 0;
  }
  // Scroll messages are logged with zero stage and item, then left to DefWindowProcW.
  if (message == WM_HSCROLL || message == WM_VSCROLL) seen.push_back(Seen{message, wParam, 0, 0});
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class ComCtlTrackbar : public usertest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &OwnerProc;
    wc.lpszClassName = u"TrackbarOwner";
    RegisterClassW(&wc);
    seen.clear();
    prepaintReply = itemReply = CDRF_DODEFAULT;
  }
  // Each call makes a fresh 300x300 owner popup of the registered class and overwrites parent_, so
  // a test can make several bars, each with its own owner. The child id 5 comes back as the
  // WM_NOTIFY wParam.
  HWND MakeBar(DWORD style, RECT r = RECT{0, 0, 200, 40}) {
    parent_ = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 300, 300}, 0, u"TrackbarOwner");
    return Make(WS_CHILD | WS_VISIBLE | style, parent_, r, 0, TRACKBAR_CLASSW, 5);
  }
  HWND parent_ = nullptr;
};

TEST_F(ComCtlTrackbar, MessagesAndTheirAnswers) {
  HWND bar = MakeBar(TBS_AUTOTICKS | TBS_ENABLESELRANGE);
  ASSERT_NE(bar, nullptr);
  // The range is 0..100 with ticks every 10. That gives interior ticks at 10, 20, ..., 90 (nine of
  // them) plus the two ends, which is why the first step expects 11.
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELONG(0, 100));
  SendMessageW(bar, TBM_SETTICFREQ, 10, 0);
  struct Step {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;
  };
  // Steps run in order, and each depends on the state left by the earlier ones. Setting 150 clamps
  // to the maximum, 100. SETPAGESIZE and SETLINESIZE answer the previous sizes, 20 and 1. Adding
  // 55 gives 9+1+2 = 12 ticks, with 55 at index 5 after 10..50. Frequency 0 then leaves just the 2
  // ends, the hand-set tick included. Lowering the maximum to 50 pulls the position from 100 down
  // to 50.
  const Step steps[] = {
      {TBM_GETNUMTICS, 0, 0, 11},  // 10 .. 90 and the two ends
      {TBM_GETTIC, 0, 0, 10},
      {TBM_GETTIC, 8, 0, 90},
      {TBM_GETTIC, 9, 0, -1},
      {TBM_GETRANGEMIN, 0, 0, 0},
      {TBM_GETRANGEMAX, 0, 0, 100},
      {TBM_SETPOS, TRUE, 150, 0},
      {TBM_GETPOS, 0, 0, 100},  // clamped
      {TBM_GETPAGESIZE, 0, 0, 20},
      {TBM_SETPAGESIZE, 0, 7, 20},
      {TBM_SETLINESIZE, 0, 3, 1},
      {TBM_GETLINESIZE, 0, 0, 3},
      {TBM_SETSEL, TRUE, MAKELONG(20, 40), 0},
      {TBM_GETSELSTART, 0, 0, 20},
      {TBM_GETSELEND, 0, 0, 40},
      {TBM_CLEARSEL, TRUE, 0, 0},
      {TBM_GETSELEND, 0, 0, -1},
      {TBM_SETTIC, 0, 100, FALSE},  // an end is no tick of its own
      {TBM_SETTIC, 0, 55, TRUE},
      {TBM_GETNUMTICS, 0, 0, 12},
      {TBM_GETTIC, 5, 0, 55},
      {TBM_SETTICFREQ, 0, 0, 0},
      {TBM_GETNUMTICS, 0, 0, 2},
      {TBM_SETRANGEMAX, TRUE, 50, 0},
      {TBM_GETPOS, 0, 0, 50},
  };
  // The failure text prints the message as an offset from WM_USER, so a failing row can be found
  // in the table.
  for (const Step& s : steps)
    EXPECT_EQ(SendMessageW(bar, s.message, s.wParam, s.lParam), s.answer)
        << "message WM_USER+" << (s.message - WM_USER) << " wParam " << s.wParam;

  // The table left frequency 0 and maximum 50, so both are restored before reading the tick array.
  // It must then hold the nine interior values, 10*(n+1), with no trace of 55.
  SendMessageW(bar, TBM_SETTICFREQ, 10, 0);
  SendMessageW(bar, TBM_SETRANGEMAX, TRUE, 100);
  const auto* ticks = reinterpret_cast<const DWORD*>(SendMessageW(bar, TBM_GETPTICS, 0, 0));
  ASSERT_NE(ticks, nullptr);
  for (int n = 0; n < 9; ++n) EXPECT_EQ(ticks[n], static_cast<DWORD>(10 * (n + 1)));

  // Geometry: the channel spans the travel, the thumb sits at the position's pixel.
  RECT channel{}, thumb{};
  SendMessageW(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  SendMessageW(bar, TBM_SETPOS, TRUE, 0);
  SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  EXPECT_LT(channel.left, channel.right);
  // At position 0 the thumb straddles the channel's left end.
  EXPECT_LE(thumb.left, channel.left);
  EXPECT_GE(thumb.right, channel.left);
  const LRESULT length = SendMessageW(bar, TBM_GETTHUMBLENGTH, 0, 0);
  EXPECT_EQ(thumb.bottom - thumb.top, length);
  // The first interior tick (value 10) maps into the channel with integer division. For example, a
  // channel from 10 to 190 gives 10 + 179*10/100 = 27.
  EXPECT_EQ(SendMessageW(bar, TBM_GETTICPOS, 0, 0), channel.left + (channel.right - channel.left - 1) * 10 / 100);
  // Only nine interior ticks exist, so index 40 is out of range and answers -1.
  EXPECT_EQ(SendMessageW(bar, TBM_GETTICPOS, 40, 0), -1);
}

TEST_F(ComCtlTrackbar, TheSelectionStaysWithinTheRange) {
  HWND bar = MakeBar(TBS_ENABLESELRANGE);
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELONG(10, 50));
  // Cases apply in sequence, each starting from the selection the previous row left. Each end is
  // clamped into 10..50 on its own, with no reordering. Start 60 becomes 50, then end -3 becomes
  // 10, leaving start 50 above end 10.
  const struct {
    UINT message;
    LPARAM lParam;
    LRESULT start, end;
  } cases[] = {
      {TBM_SETSEL, MAKELONG(0, 100), 10, 50},  // both ends beyond the range
      {TBM_SETSEL, MAKELONG(20, 30), 20, 30},  // within: kept
      {TBM_SETSELSTART, 5, 10, 30},            // below the minimum
      {TBM_SETSELEND, 70, 10, 50},             // above the maximum
      {TBM_SETSELSTART, 60, 50, 50},           // the start above the maximum
      {TBM_SETSELEND, -3, 50, 10},             // the end below the minimum
  };
  for (const auto& c : cases) {
    SendMessageW(bar, c.message, TRUE, c.lParam);
    EXPECT_EQ(SendMessageW(bar, TBM_GETSELSTART, 0, 0), c.start) << c.message << " " << c.lParam;
    EXPECT_EQ(SendMessageW(bar, TBM_GETSELEND, 0, 0), c.end) << c.message << " " << c.lParam;
  }
}

TEST_F(ComCtlTrackbar, AFixedLengthThumbDoesNotFollowTheControlsSize) {
  // Same style, heights 12 and 60: with TBS_FIXEDLENGTH the thumb length must not depend on the
  // control's height.
  const LRESULT low = SendMessageW(MakeBar(TBS_FIXEDLENGTH, RECT{0, 0, 200, 12}), TBM_GETTHUMBLENGTH, 0, 0);
  const LRESULT high = SendMessageW(MakeBar(TBS_FIXEDLENGTH, RECT{0, 0, 200, 60}), TBM_GETTHUMBLENGTH, 0, 0);
  EXPECT_EQ(low, high);
  // Without the style, a low control takes a shorter thumb.
  EXPECT_LT(SendMessageW(MakeBar(0, RECT{0, 0, 200, 12}), TBM_GETTHUMBLENGTH, 0, 0), high);
}

TEST_F(ComCtlTrackbar, CustomDrawStagesComeInOneOrder) {
  HWND bar = MakeBar(TBS_AUTOTICKS);
  Canvas canvas(200, 40);
  // Asking for item and post-paint notifications should bracket the tics, the channel and the
  // thumb, in that order, each with pre- and post-item stages. Item post-paint is expected even
  // though the item reply is CDRF_DODEFAULT.
  prepaintReply = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
  itemReply = CDRF_DODEFAULT;
  // WM_PRINTCLIENT paints into the canvas DC directly, so the owner sees one full paint pass
  // without any window invalidation.
  SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  std::vector<std::pair<DWORD, DWORD_PTR>> order;
  for (const Seen& s : seen) order.emplace_back(s.stage, s.item);
  const std::vector<std::pair<DWORD, DWORD_PTR>> expected = {
      {CDDS_PREPAINT, 0},
      {CDDS_ITEMPREPAINT, TBCD_TICS},
      {CDDS_ITEMPOSTPAINT, TBCD_TICS},
      {CDDS_ITEMPREPAINT, TBCD_CHANNEL},
      {CDDS_ITEMPOSTPAINT, TBCD_CHANNEL},
      {CDDS_ITEMPREPAINT, TBCD_THUMB},
      {CDDS_ITEMPOSTPAINT, TBCD_THUMB},
      {CDDS_POSTPAINT, 0},
  };
  EXPECT_EQ(order, expected);
  EXPECT_EQ(seen.front().wParam, 5u) << "the control's id";

  // Skipping the thumb leaves the face where it would be.
  itemReply = CDRF_SKIPDEFAULT;
  seen.clear();
  SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  RECT channel{};
  SendMessageW(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  EXPECT_EQ(canvas.At(channel.left + 20, (channel.top + channel.bottom) / 2), GetSysColor(COLOR_BTNFACE));
}

TEST_F(ComCtlTrackbar, ClassicLookTicksAndFrequencyZero) {
  HWND bar = MakeBar(TBS_AUTOTICKS);
  SendMessageW(bar, TBM_SETTICFREQ, 10, 0);
  SendMessageW(bar, TBM_SETPOS, TRUE, 50);
  Canvas canvas(200, 40);
  SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  RECT channel{}, thumb{};
  SendMessageW(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  // The channel is drawn sunken: shadow on its top row, highlight on its last row inside, and the
  // face just below it.
  EXPECT_EQ(canvas.At(channel.left + 5, channel.top), GetSysColor(COLOR_BTNSHADOW)) << "the channel's sunken edge";
  EXPECT_EQ(canvas.At(channel.left + 5, channel.bottom - 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(canvas.At(channel.left + 5, channel.bottom), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(canvas.At((thumb.left + thumb.right) / 2, thumb.top + 4), GetSysColor(COLOR_BTNFACE)) << "thumb face";
  // One pixel in from the thumb's left edge is highlight, which gives the raised thumb look.
  EXPECT_EQ(canvas.At(thumb.left + 1, thumb.top + 4), GetSysColor(COLOR_BTNHIGHLIGHT)) << "raised thumb";
  // Ticks are sampled two rows below the thumb. An interior tick is one pixel wide (its right
  // neighbour is face), while the end tick at channel.left still reaches four rows further down.
  const int tickRow = thumb.bottom + 2;
  const int tick10 = static_cast<int>(SendMessageW(bar, TBM_GETTICPOS, 0, 0));
  EXPECT_EQ(canvas.At(tick10, tickRow), GetSysColor(COLOR_BTNTEXT));
  EXPECT_EQ(canvas.At(tick10 + 1, tickRow), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(canvas.At(channel.left, tickRow + 4), GetSysColor(COLOR_BTNTEXT)) << "end ticks are longer";

  SendMessageW(bar, TBM_SETTICFREQ, 0, 0);
  // The bar is redrawn onto the same canvas, so the pixel where the 10 tick stood turning back to
  // face shows the background is repainted. Only the end ticks at channel.left and channel.right-1
  // remain.
  SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  EXPECT_EQ(canvas.At(tick10, tickRow), GetSysColor(COLOR_BTNFACE)) << "frequency 0: only the end ticks";
  EXPECT_EQ(canvas.At(channel.left, tickRow), GetSysColor(COLOR_BTNTEXT));
  EXPECT_EQ(canvas.At(channel.right - 1, tickRow), GetSysColor(COLOR_BTNTEXT));
}

TEST_F(ComCtlTrackbar, MouseAndKeysSendScrollCodes) {
  HWND bar = MakeBar(0);
  RECT thumb{};
  SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  // Mid-thumb height, so presses land in the thumb's band and only the x coordinate decides
  // between paging and grabbing.
  const int y = (thumb.top + thumb.bottom) / 2;
  // Keeps only WM_HSCROLL entries as (code, position) pairs and clears the log, so each check sees
  // only what happened since the previous call.
  auto codes = [&]() {
    std::vector<std::pair<WORD, WORD>> out;
    for (const Seen& s : seen)
      if (s.message == WM_HSCROLL) out.emplace_back(LOWORD(s.wParam), HIWORD(s.wParam));
    seen.clear();
    return out;
  };
  // A press beside the thumb pages, the release ends the track.
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(180, y));
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(180, y));
  EXPECT_EQ(codes(), (std::vector<std::pair<WORD, WORD>>{{TB_PAGEDOWN, 0}, {TB_ENDTRACK, 0}}));
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 20);

  // Dragging the thumb to the far end.
  SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  const int grab = (thumb.left + thumb.right) / 2;
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grab, y));
  // x=400 is past the 200-pixel control, so dragging clamps to the maximum. Tracking reports 100,
  // and the release reports the final position and ends the track.
  SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(400, y));
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(400, y));
  EXPECT_EQ(codes(),
            (std::vector<std::pair<WORD, WORD>>{{TB_THUMBTRACK, 100}, {TB_THUMBPOSITION, 100}, {TB_ENDTRACK, 0}}));
  EXPECT_EQ(GetCapture(), nullptr);

  // Home jumps to the top, and its key-up sends the end-of-track code. Right arrow moves one line
  // (line size 1) to position 1. It gets no key-up, so no second end-of-track follows.
  SendMessageW(bar, WM_KEYDOWN, VK_HOME, 0);
  SendMessageW(bar, WM_KEYUP, VK_HOME, 0);
  SendMessageW(bar, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(codes(), (std::vector<std::pair<WORD, WORD>>{{TB_TOP, 0}, {TB_ENDTRACK, 0}, {TB_LINEDOWN, 0}}));
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 1);
}

}  // namespace

}  // namespace comctl_trackbar_test
