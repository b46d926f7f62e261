// The month calendar (selection, hit tests, colours) and the date-time picker (its date or
// none, the calendar dropped by the button and by Alt+Down, a picked day coming back).
#include "comctl_test_support.h"
#include "kx2/GdiCairo.h"
#include "kx2test/TempFiles.h"
#include "user_test_support.h"

namespace comctl_datetime_test {

using comctltest::Canvas;

namespace {

// WM_NOTIFY codes the owner receives, in order of arrival; SetUp empties it before each test.
std::vector<UINT> codes;

// Records each notification's code and answers 0. All other messages go to the default procedure.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    codes.push_back(reinterpret_cast<const NMHDR*>(lParam)->code);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Fills only year, month and day. Every other field is zero, so the control must work out the
// weekday itself.
SYSTEMTIME Day(int y, int m, int d) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  return st;
}

class ComCtlDates : public usertest::WindowTest {
 protected:
  // Registers the owner class before creating the 400 by 300 popup parent that receives the
  // controls' notifications.
  void SetUp() override {
    WindowTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &OwnerProc;
    wc.lpszClassName = u"DateOwner";
    RegisterClassW(&wc);
    codes.clear();
    parent_ = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 400, 300}, 0, u"DateOwner");
  }
  HWND parent_ = nullptr;
};

TEST_F(ComCtlDates, MonthCalendarSelectsHitsAndColours) {
  HWND cal = Make(WS_CHILD | WS_VISIBLE, parent_, RECT{0, 0, 250, 200}, 0, MONTHCAL_CLASSW, 6);
  ASSERT_NE(cal, nullptr);
  SYSTEMTIME st = Day(2024, 2, 29);
  // 2024 is a leap year, so 29 February is accepted; the same date in 2023 does not exist and is
  // refused.
  EXPECT_TRUE(SendMessageW(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&st)));
  SYSTEMTIME bad = Day(2023, 2, 29);
  EXPECT_FALSE(SendMessageW(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&bad)));
  SYSTEMTIME got{};
  ASSERT_TRUE(SendMessageW(cal, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(got.wDay, 29);
  // The day of week comes back filled in, although Day left it zero.
  EXPECT_EQ(got.wDayOfWeek, 4) << "a Thursday";
  // MCM_SETCOLOR returns the previous colour. For the title background that is the active caption
  // system colour until it is changed.
  EXPECT_EQ(SendMessageW(cal, MCM_SETCOLOR, MCSC_TITLEBK, RGB(10, 120, 30)),
            static_cast<LRESULT>(GetSysColor(COLOR_ACTIVECAPTION)));
  // 9 is not one of the calendar's colour indexes, so the call answers -1.
  EXPECT_EQ(SendMessageW(cal, MCM_SETCOLOR, 9, 0), -1);
  RECT need{};
  // The minimum rectangle bounds the grid scan below and places the title's centre.
  ASSERT_TRUE(SendMessageW(cal, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need)));
  EXPECT_GT(need.right, 70);

  // Hits: the title, its buttons, the day names, a date.
  MCHITTESTINFO info{};
  info.cbSize = sizeof(info);
  // The middle of the top row is title text; a point near the left edge of that row is the
  // previous-month button.
  info.pt = POINT{need.right / 2, 5};
  EXPECT_EQ(static_cast<UINT>(SendMessageW(cal, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info))),
            static_cast<UINT>(MCHT_TITLE));
  info.pt = POINT{4, 5};
  EXPECT_EQ(static_cast<UINT>(SendMessageW(cal, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info))),
            static_cast<UINT>(MCHT_TITLEBTNPREV));
  // Find the 15th by scanning the grid.
  POINT fifteenth{-1, -1};
  // Steps through the grid 3 pixels at a time until a point hits 15 February. The inner break ends
  // the row and the outer condition ends the scan.
  for (int y = 0; y < need.bottom && fifteenth.x < 0; y += 3)
    for (int x = 2; x < need.right; x += 3) {
      info.pt = POINT{x, y};
      if (SendMessageW(cal, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)) == MCHT_CALENDARDATE &&
          info.st.wMonth == 2 && info.st.wDay == 15) {
        fifteenth = info.pt;
        break;
      }
    }
  ASSERT_GE(fifteenth.x, 0);
  // Clicking the day selects it and notifies MCN_SELCHANGE and then MCN_SELECT.
  SendMessageW(cal, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fifteenth.x, fifteenth.y));
  EXPECT_EQ(codes, (std::vector<UINT>{MCN_SELCHANGE, MCN_SELECT}));
  // The Down arrow moves the selection one week, from the 15th to the 22nd.
  SendMessageW(cal, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(cal, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.wDay, 22);

  Canvas canvas(250, 200);
  SendMessageW(cal, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  // The point to the right of the title's centre, near the top, must show the title background set
  // above.
  EXPECT_EQ(canvas.At(need.right / 2 + 40, 3), RGB(10, 120, 30)) << "the title in its colour";
}

TEST_F(ComCtlDates, PickerGivesItsDateOrNoneAndDropsItsCalendar) {
  // DTS_SHOWNONE lets the picker hold "no date", which GDT_NONE sets below.
  HWND dtp = Make(WS_CHILD | WS_VISIBLE | DTS_SHOWNONE, parent_, RECT{10, 10, 160, 32}, 0, DATETIMEPICK_CLASSW, 7);
  ASSERT_NE(dtp, nullptr);
  SYSTEMTIME st = Day(2025, 6, 14);
  EXPECT_TRUE(SendMessageW(dtp, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)));
  SYSTEMTIME got{};
  EXPECT_EQ(SendMessageW(dtp, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), GDT_VALID);
  // Packs the date as yyyymmdd: 2025*10000 + 6*100 + 14 = 20250614.
  EXPECT_EQ(got.wYear * 10000 + got.wMonth * 100 + got.wDay, 20250614);
  EXPECT_TRUE(SendMessageW(dtp, DTM_SETSYSTEMTIME, GDT_NONE, 0));
  EXPECT_EQ(SendMessageW(dtp, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), GDT_NONE);
  // With no SYSTEMTIME to fill, the answer is GDT_ERROR.
  EXPECT_EQ(SendMessageW(dtp, DTM_GETSYSTEMTIME, 0, 0), GDT_ERROR);
  SYSTEMTIME bad = Day(2025, 13, 1);
  EXPECT_FALSE(SendMessageW(dtp, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&bad)));
  // The first colour set for the calendar returns CLR_DEFAULT. The picker keeps RGB(1, 2, 3) and
  // applies it to the calendar it drops.
  EXPECT_EQ(SendMessageW(dtp, DTM_SETMCCOLOR, MCSC_MONTHBK, RGB(1, 2, 3)), static_cast<LRESULT>(CLR_DEFAULT));

  // The button drops the calendar, showing the date; a picked day comes back.
  EXPECT_EQ(SendMessageW(dtp, DTM_GETMONTHCAL, 0, 0), 0);
  // x = 145 in the 150-wide field lies on the drop button at the right.
  SendMessageW(dtp, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(145, 10));
  const HWND cal = reinterpret_cast<HWND>(SendMessageW(dtp, DTM_GETMONTHCAL, 0, 0));
  ASSERT_NE(cal, nullptr);
  EXPECT_TRUE(IsWindowVisible(cal));
  EXPECT_EQ(SendMessageW(cal, MCM_GETCOLOR, MCSC_MONTHBK, 0), static_cast<LRESULT>(RGB(1, 2, 3)));
  SYSTEMTIME shown{};
  SendMessageW(cal, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&shown));
  EXPECT_EQ(shown.wDay, 14);
  // Right moves the selection from the 14th to the 15th, and Return picks it. The calendar closes
  // and the picker notifies DTN_DROPDOWN, DTN_DATETIMECHANGE and DTN_CLOSEUP.
  SendMessageW(cal, WM_KEYDOWN, VK_RIGHT, 0);
  SendMessageW(cal, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(SendMessageW(dtp, DTM_GETMONTHCAL, 0, 0), 0) << "closed after the pick";
  EXPECT_EQ(SendMessageW(dtp, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), GDT_VALID);
  EXPECT_EQ(got.wDay, 15);
  EXPECT_EQ(codes, (std::vector<UINT>{DTN_DROPDOWN, DTN_DATETIMECHANGE, DTN_CLOSEUP}));

  // Alt+Down drops it too.
  SendMessageW(dtp, WM_SYSKEYDOWN, VK_DOWN, 0);
  EXPECT_NE(SendMessageW(dtp, DTM_GETMONTHCAL, 0, 0), 0);
  // Escape closes the dropped calendar.
  SendMessageW(dtp, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(SendMessageW(dtp, DTM_GETMONTHCAL, 0, 0), 0);

  // Painted into a given DC: white field, the drop button at the right.
  Canvas canvas(150, 22, RGB(0, 0, 255));
  SendMessageW(dtp, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  EXPECT_EQ(canvas.At(100, 2), GetSysColor(COLOR_WINDOW));
  // The arrow is checked at the middle of the drop button, half a scroll-bar width in from the
  // right edge and at half the 22-pixel height.
  EXPECT_EQ(canvas.At(150 - GetSystemMetrics(SM_CXVSCROLL) / 2, 11), GetSysColor(COLOR_BTNTEXT)) << "the arrow";
}

// The texts a paint of the calendar draws, as the GDI journal records them.
std::string PaintedTexts(HWND cal) {
  // The blue canvas only receives the paint; the texts come from the GDI journal.
  Canvas canvas(250, 200, RGB(0, 0, 255));
  Kx2GdiJournalClear();
  // The journal records only while enabled, so just this one WM_PRINTCLIENT is captured.
  Kx2GdiJournalEnable(TRUE);
  SendMessageW(cal, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  Kx2GdiJournalEnable(FALSE);
  // A first read with no buffer gives the length that sizes the string; the second read fills it.
  std::string text(Kx2GdiJournalRead(nullptr, 0), '\0');
  Kx2GdiJournalRead(text.data(), text.size());
  return text;
}

// Day and month names and the first day of the week come from the user's locale, and a
// changed locale shows once the settings change is told (WM_SETTINGCHANGE "intl"); a first
// day the application chose stays.
TEST_F(ComCtlDates, MonthCalendarFollowsTheLocaleWhenTheSettingsChange) {
  // The scoped environment restores KX2_LCID when the test ends.
  kx2test::ScopedEnvironment locale;
  locale.Set("KX2_LCID", "0x0409");
  HWND cal = Make(WS_CHILD | WS_VISIBLE, parent_, RECT{0, 0, 250, 200}, 0, MONTHCAL_CLASSW, 6);
  ASSERT_NE(cal, nullptr);
  SYSTEMTIME march = Day(2024, 3, 12);
  ASSERT_TRUE(SendMessageW(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&march)));
  // The calendar counts first days from 0 for Monday, so 6 is Sunday.
  EXPECT_EQ(SendMessageW(cal, MCM_GETFIRSTDAYOFWEEK, 0, 0), 6) << "Sunday first in the United States";
  std::string painted = PaintedTexts(cal);
  EXPECT_NE(painted.find("\"March 2024\""), std::string::npos) << painted;
  EXPECT_NE(painted.find("\"Sun\""), std::string::npos) << painted;
  EXPECT_EQ(painted, PaintedTexts(cal)) << "a second paint draws the same";

  locale.Set("KX2_LCID", "0x0407");
  // The calendar re-reads the locale when it is sent WM_SETTINGCHANGE with the section "intl"; the
  // new day names and first day are checked next.
  SendMessageW(cal, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(u"intl"));
  painted = PaintedTexts(cal);
  EXPECT_NE(painted.find("\"M\xC3\xA4rz 2024\""), std::string::npos) << painted;
  EXPECT_NE(painted.find("\"So"), std::string::npos) << "Sonntag, however abbreviated: " << painted;
  EXPECT_EQ(painted.find("\"Sun\""), std::string::npos) << painted;
  EXPECT_EQ(SendMessageW(cal, MCM_GETFIRSTDAYOFWEEK, 0, 0), 0) << "Monday first in Germany";

  // Setting the first day explicitly returns 0 here. The choice of 2 then survives the locale
  // switching back and the next "intl" change.
  EXPECT_EQ(SendMessageW(cal, MCM_SETFIRSTDAYOFWEEK, 0, 2), 0);
  locale.Set("KX2_LCID", "0x0409");
  SendMessageW(cal, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(u"intl"));
  EXPECT_EQ(SendMessageW(cal, MCM_GETFIRSTDAYOFWEEK, 0, 0), 2) << "the application's choice stays";
  // The month name still follows the locale, back to English, while the first day stays as the
  // application set it.
  EXPECT_NE(PaintedTexts(cal).find("\"March 2024\""), std::string::npos);
}

}  // namespace

}  // namespace comctl_datetime_test
