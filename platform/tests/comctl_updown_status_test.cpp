// The up-down control (range either way round, the owner's veto, its buddy, auto-repeat on
// the test clock) and the status bar (parts, texts, its place and height).
#include "comctl_test_support.h"
#include "user_test_support.h"

namespace comctl_updown_status_test {

using comctltest::Canvas;

namespace {

// Pairs of (notification code or scroll message, value). For UDN_DELTAPOS the value is iDelta cast
// to WPARAM, so a step of -1 appears as all ones.
std::vector<std::pair<UINT, WPARAM>> heard;
bool refuse = false;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto* nm = reinterpret_cast<const NMUPDOWN*>(lParam);
    if (nm->hdr.code == UDN_DELTAPOS) {
      heard.emplace_back(UDN_DELTAPOS, static_cast<WPARAM>(nm->iDelta));
      // A nonzero reply vetoes the step, and the position is left as it was.
      return refuse;
    }
    return 0;
  }
  if (message == WM_VSCROLL || message == WM_HSCROLL) heard.emplace_back(message, wParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class ComCtlBars : public usertest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &OwnerProc;
    wc.lpszClassName = u"BarOwner";
    RegisterClassW(&wc);
    heard.clear();
    refuse = false;
    // Every control the tests make is a child of this 400x300 owner, so its OwnerProc hears their
    // notifications and scroll messages.
    parent_ = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 400, 300}, 0, u"BarOwner");
  }
  HWND parent_ = nullptr;
};

TEST_F(ComCtlBars, UpDownMessagesAndTheirAnswers) {
  HWND spin = Make(WS_CHILD | WS_VISIBLE, parent_, RECT{0, 0, 16, 30}, 0, UPDOWN_CLASSW, 4);
  ASSERT_NE(spin, nullptr);
  int low = 0, high = 0;
  // UDM_GETRANGE32 stores the lower end through wParam and the upper end through lParam.
  SendMessageW(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(low, 100) << "the default range runs from 100 down to 0";
  EXPECT_EQ(high, 0);
  // The 32-bit range goes beyond 16 bits. UDM_SETPOS32 answers the previous position, 0, and
  // clamps 80000 to 70000.
  SendMessageW(spin, UDM_SETRANGE32, -5, 70000);
  EXPECT_EQ(SendMessageW(spin, UDM_SETPOS32, 0, 80000), 0);
  BOOL error = FALSE;
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 70000);
  EXPECT_TRUE(error) << "no buddy to read the position from";
  // UDM_SETRANGE packs the upper end in the low word and the lower end in the high word: upper 10,
  // lower 20. The position 70000 then clamps into that range, to 20.
  SendMessageW(spin, UDM_SETRANGE, 0, MAKELONG(10, 20));
  EXPECT_EQ(SendMessageW(spin, UDM_GETRANGE, 0, 0), MAKELONG(10, 20));
  EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 20) << "clamped into the new range";
  // Only bases 10 and 16 are accepted. 7 is refused with 0 and leaves base 10, which is why
  // setting 16 then answers 10.
  EXPECT_EQ(SendMessageW(spin, UDM_SETBASE, 7, 0), 0);
  EXPECT_EQ(SendMessageW(spin, UDM_SETBASE, 16, 0), 10);
  UDACCEL accel[4]{};
  // wParam is the capacity of the array; the answer is the number of default steps, 3.
  EXPECT_EQ(SendMessageW(spin, UDM_GETACCEL, 4, reinterpret_cast<LPARAM>(accel)), 3);
  EXPECT_EQ(accel[1].nInc, 5u);

  // The up arrow goes toward the upper end: down here, as upper (10) is below lower (20).
  heard.clear();
  // y=3 is in the top half of the 30-pixel control, so this is the up arrow. The owner hears delta
  // -1 first, then the new position 19 in the high word of SB_THUMBPOSITION and SB_ENDSCROLL.
  SendMessageW(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 3));
  SendMessageW(spin, WM_LBUTTONUP, 0, MAKELPARAM(8, 3));
  EXPECT_EQ(heard, (std::vector<std::pair<UINT, WPARAM>>{{UDN_DELTAPOS, static_cast<WPARAM>(-1)},
                                                         {WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 19)},
                                                         {WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 19)}}));
  refuse = true;
  heard.clear();
  // y=25 is the down arrow. With the veto in place the position stays at 19.
  SendMessageW(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 25));
  SendMessageW(spin, WM_LBUTTONUP, 0, MAKELPARAM(8, 25));
  EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 19) << "the owner refused";
}

TEST_F(ComCtlBars, UpDownRepeatsOnTheClockAndFillsItsBuddy) {
  HWND buddy = Make(WS_CHILD | WS_VISIBLE, parent_, RECT{10, 10, 110, 32}, 0, u"JournalWindow");
  HWND spin =
      Make(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, parent_, RECT{0, 0, 16, 10}, 0, UPDOWN_CLASSW, 4);
  SendMessageW(spin, UDM_SETRANGE32, 0, 5000);
  SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
  RECT b, s;
  GetWindowRect(buddy, &b);
  GetWindowRect(spin, &s);
  EXPECT_EQ(b.right, s.left) << "the spin sits against the buddy's right side";
  EXPECT_EQ(s.right, 110);
  EXPECT_EQ(s.bottom - s.top, 22);

  // With UDS_SETBUDDYINT, setting the position writes it into the buddy's caption.
  SendMessageW(spin, UDM_SETPOS32, 0, 998);
  char16_t text[32];
  GetWindowTextW(buddy, text, 32);
  EXPECT_EQ(std::u16string(text), u"998");
  // y=2 is the up arrow. The range 0..5000 runs the usual way, so the press adds one to the
  // position right away.
  SendMessageW(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 2));
  GetWindowTextW(buddy, text, 32);
  EXPECT_EQ(std::u16string(text), u"999") << "one step at once";
  // At 499 ms nothing repeats, and at 500 ms the first repeat comes. A further 100 ms brings one
  // more step, from 1000 to 1001.
  Kx2ClockAdvance(499);
  usertest::Pump();
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 999);
  Kx2ClockAdvance(1);
  usertest::Pump();
  GetWindowTextW(buddy, text, 32);
  EXPECT_EQ(std::u16string(text), u"1,000") << "again after the first delay, with thousands grouped";
  Kx2ClockAdvance(100);
  usertest::Pump();
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 1001);
  // Releasing stops the repeat, so a full second later the position is unchanged.
  SendMessageW(spin, WM_LBUTTONUP, 0, MAKELPARAM(8, 2));
  Kx2ClockAdvance(1000);
  usertest::Pump();
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 1001) << "released: no more steps";

  // A typed number becomes the position; other text is an error.
  SetWindowTextW(buddy, u"1,234");
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 1234);
  SetWindowTextW(buddy, u"abc");
  BOOL error = FALSE;
  SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
  EXPECT_TRUE(error);
}

TEST_F(ComCtlBars, UpDownPositionsAnswerAnErrorUnlessTheBuddyHoldsANumberInRange) {
  // The position comes from the buddy's caption: no buddy, no UDS_SETBUDDYINT, a caption
  // that is no number or lies outside the range are errors (a nonzero high word, or a
  // nonzero BOOL), the position still answered.
  HWND buddy = Make(WS_CHILD | WS_VISIBLE, parent_, RECT{10, 10, 110, 32}, 0, u"JournalWindow");
  // Each row makes a fresh spin with range 0..1000 and position 40. Rows with a buddy reuse one
  // shared buddy and overwrite its caption. Every error row still answers 40, the position last
  // set.
  const struct {
    const char* what;
    DWORD style;
    bool withBuddy;
    const char16_t* caption;
    int position;
    bool error;
  } cases[] = {
      {"no buddy", 0, false, nullptr, 40, true},
      {"no buddy, numbers asked for", UDS_SETBUDDYINT, false, nullptr, 40, true},
      {"a buddy whose caption is not read", 0, true, u"55", 40, true},
      {"a number in range", UDS_SETBUDDYINT, true, u"55", 55, false},
      {"the lower end", UDS_SETBUDDYINT, true, u"0", 0, false},
      {"grouped thousands", UDS_SETBUDDYINT, true, u"1,000", 1000, false},
      {"no number", UDS_SETBUDDYINT, true, u"abc", 40, true},
      {"above the range", UDS_SETBUDDYINT, true, u"5000", 40, true},
      {"below the range", UDS_SETBUDDYINT, true, u"-1", 40, true},
  };
  for (const auto& c : cases) {
    HWND spin = Make(WS_CHILD | WS_VISIBLE | c.style, parent_, RECT{0, 0, 16, 30}, 0, UPDOWN_CLASSW, 4);
    SendMessageW(spin, UDM_SETRANGE32, 0, 1000);
    SendMessageW(spin, UDM_SETPOS32, 0, 40);
    if (c.withBuddy) {
      SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
      SetWindowTextW(buddy, c.caption);
    }
    const LRESULT narrow = SendMessageW(spin, UDM_GETPOS, 0, 0);
    // The low word is read as signed 16 bits, since the position is returned there.
    EXPECT_EQ(static_cast<int16_t>(LOWORD(narrow)), c.position) << c.what;
    EXPECT_EQ(HIWORD(narrow) != 0, c.error) << c.what;
    // The flag starts opposite to the expected value, so a flag the control never writes fails the
    // check.
    BOOL error = !c.error;
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), c.position) << c.what;
    EXPECT_EQ(error != FALSE, c.error) << c.what;
    // A null lParam asks for no error flag, and the position is still answered.
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), c.position) << c.what << ": no flag asked for";
  }
}

TEST_F(ComCtlBars, UpDownLooksDisabledWithAnEmptyRange) {
  HWND spin = Make(WS_CHILD | WS_VISIBLE, parent_, RECT{0, 0, 16, 30}, 0, UPDOWN_CLASSW, 4);
  Canvas normal(16, 30), empty(16, 30);
  SendMessageW(spin, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(normal.Dc()), PRF_CLIENT);
  // A range whose ends are equal gives the control nothing to step through, so it is expected to
  // draw disabled.
  SendMessageW(spin, UDM_SETRANGE32, 5, 5);
  SendMessageW(spin, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(empty.Dc()), PRF_CLIENT);
  // Edges stay black (the dark shadow); the arrows turn from text colour to the disabled look.
  auto count = [](const Canvas& c, COLORREF colour) {
    int n = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 16; ++x) n += c.At(x, y) == colour;
    return n;
  };
  EXPECT_GE(count(normal, GetSysColor(COLOR_BTNTEXT)) - count(empty, GetSysColor(COLOR_BTNTEXT)), 4)
      << "both (small) arrows lose their ink";
  EXPECT_GT(count(empty, GetSysColor(COLOR_BTNHIGHLIGHT)), count(normal, GetSysColor(COLOR_BTNHIGHLIGHT)))
      << "and show the embossed disabled look";
}

TEST_F(ComCtlBars, StatusBarPartsTextsPlaceAndHeight) {
  // Created 10x10 at the origin, yet the status bar places itself along the parent's bottom at the
  // parent's full width.
  HWND bar = Make(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, parent_, RECT{0, 0, 10, 10}, 0, STATUSCLASSNAMEW, 8);
  ASSERT_NE(bar, nullptr);
  RECT r;
  GetWindowRect(bar, &r);
  EXPECT_EQ(r.bottom, 300) << "along the parent's bottom";
  EXPECT_EQ(r.right - r.left, 400);
  const int height = r.bottom - r.top;
  EXPECT_GT(height, 12);

  // These are the right edges of three parts; -1 makes the last part run to the bar's right end.
  const int rights[] = {100, 250, -1};
  EXPECT_TRUE(SendMessageW(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights)));
  // A request for zero parts is refused.
  EXPECT_FALSE(SendMessageW(bar, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(rights)));
  int got[4]{};
  // wParam is the array capacity. The answer is the part count, 3, and the edges are copied out.
  EXPECT_EQ(SendMessageW(bar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(got)), 3);
  EXPECT_EQ(got[1], 250);
  // The drawing type SBT_POPOUT travels in wParam beside the part index. Part 3 does not exist, so
  // setting its text fails.
  EXPECT_TRUE(SendMessageW(bar, SB_SETTEXTW, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>(u"Ready")));
  EXPECT_FALSE(SendMessageW(bar, SB_SETTEXTW, 3, reinterpret_cast<LPARAM>(u"none")));
  // The low word is the text length, 5, and the high word is the drawing type.
  EXPECT_EQ(SendMessageW(bar, SB_GETTEXTLENGTHW, 1, 0), MAKELONG(5, SBT_POPOUT));
  char16_t text[6];
  SendMessageW(bar, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(text), u"Ready");
  char narrow[6];
  // The narrow query converts the text and answers its length in the low word.
  EXPECT_EQ(LOWORD(SendMessageW(bar, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(narrow))), 5);
  EXPECT_EQ(std::string(narrow), "Ready");
  RECT part{};
  ASSERT_TRUE(SendMessageW(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part)));
  // Part 1 starts two pixels after part 0's right edge, 100, and ends at its own edge, 250.
  EXPECT_EQ(part.left, 102);
  EXPECT_EQ(part.right, 250);
  ASSERT_TRUE(SendMessageW(bar, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&part)));
  // The -1 part stops short of the grip, whose width is SM_CXVSCROLL.
  EXPECT_EQ(part.right, 400 - GetSystemMetrics(SM_CXVSCROLL)) << "the last part stops at the grip";
  EXPECT_FALSE(SendMessageW(bar, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&part)));

  Canvas canvas(400, height);
  SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  // The top edge of part 0 is shadow (sunken), while the popped-out part 1 shows highlight there.
  EXPECT_EQ(canvas.At(50, 2), GetSysColor(COLOR_BTNSHADOW)) << "a sunken part";
  EXPECT_EQ(canvas.At(150, 2), GetSysColor(COLOR_BTNHIGHLIGHT)) << "a popped-out part";

  // A larger font: the height follows once the metrics are said to have changed.
  LOGFONTW lf{};
  lf.lfHeight = -30;
  HFONT big = CreateFontIndirectW(&lf);
  // WM_SETFONT alone keeps the height. Only WM_WININICHANGE makes the bar measure the font again
  // and grow, still along the parent's bottom.
  SendMessageW(bar, WM_SETFONT, reinterpret_cast<WPARAM>(big), FALSE);
  GetWindowRect(bar, &r);
  EXPECT_EQ(r.bottom - r.top, height);
  SendMessageW(bar, WM_WININICHANGE, 0, 0);
  GetWindowRect(bar, &r);
  EXPECT_GT(r.bottom - r.top, height + 10);
  EXPECT_EQ(r.bottom, 300);
  // The bar is destroyed before the font it was given is deleted.
  DestroyWindow(bar);
  DeleteObject(big);

  // The parent growing: the bar follows when told.
  HWND again = Make(WS_CHILD | WS_VISIBLE, parent_, RECT{0, 0, 10, 10}, 0, STATUSCLASSNAMEW, 8);
  SetWindowPos(parent_, nullptr, 0, 0, 500, 350, SWP_NOZORDER | SWP_NOMOVE);
  // The new bar only moves to the parent's new bottom and width once it gets WM_SIZE.
  SendMessageW(again, WM_SIZE, 0, 0);
  GetWindowRect(again, &r);
  EXPECT_EQ(r.bottom, 350);
  EXPECT_EQ(r.right, 500);
}

}  // namespace

}  // namespace comctl_updown_status_test
