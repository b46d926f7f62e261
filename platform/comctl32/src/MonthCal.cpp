// The month calendar: one month under a title with the previous and next buttons, the
// locale's short day names, six weeks of days with the neighbours' trailing days, a
// selected day the mouse and keys move (MCN_SELCHANGE, MCN_SELECT on a click), and its six
// colours.
//
// What the locale says (day and month names, the first day of the week) and the cell sizes
// measured from it are asked once and kept until the settings change (WM_SETTINGCHANGE, as the
// system tells every top-level window and dialogs pass on to their controls) or the font
// does: painting asks the locale nothing.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "Control.h"
#include "MeasureDc.h"
#include "Dates.h"
#include "Registration.h"
#include "Text.h"

namespace comctl {

namespace {

class MonthCal {
 public:
  MonthCal(HWND hwnd, const CREATESTRUCTW&) : hwnd_(hwnd) {
    GetLocalTime(&today_);
    today_ = DateOnly(today_.wYear, today_.wMonth, today_.wDay);
    selected_ = today_;
    shownYear_ = selected_.wYear;
    shownMonth_ = selected_.wMonth;
    colours_ = {GetSysColor(COLOR_WINDOW),      GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_ACTIVECAPTION),
                GetSysColor(COLOR_CAPTIONTEXT), GetSysColor(COLOR_WINDOW),     GetSysColor(COLOR_GRAYTEXT)};
    ReadLocale();
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto painted = PaintingAnswer(hwnd_, message, wParam, [&](HDC dc) { Paint(dc); })) return *painted;
    switch (message) {
      case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        metrics_.reset();
        return 0;
      case WM_SETTINGCHANGE:  // also WM_WININICHANGE, the same message
        ReadLocale();
        InvalidateRect(hwnd_, nullptr, FALSE);
        break;
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
      case WM_GETDLGCODE:
        return 0x0001;  // DLGC_WANTARROWS
      case WM_LBUTTONDOWN:
        return Click(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      case WM_KEYDOWN:
        return Key(static_cast<UINT>(wParam));
      case MCM_GETCURSEL:
        if (!lParam) return FALSE;
        *reinterpret_cast<SYSTEMTIME*>(lParam) = selected_;
        return TRUE;
      case MCM_SETCURSEL: {
        const auto* st = reinterpret_cast<const SYSTEMTIME*>(lParam);
        if (!st || !ValidDate(*st)) return FALSE;
        selected_ = DateOnly(st->wYear, st->wMonth, st->wDay);
        shownYear_ = selected_.wYear;
        shownMonth_ = selected_.wMonth;
        InvalidateRect(hwnd_, nullptr, FALSE);
        return TRUE;
      }
      case MCM_SETCOLOR: {
        if (wParam >= colours_.size()) return -1;
        const COLORREF old = colours_[wParam];
        colours_[wParam] = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return old;
      }
      case MCM_GETCOLOR:
        return wParam < colours_.size() ? static_cast<LRESULT>(colours_[wParam]) : -1;
      case MCM_SETTODAY:
        if (lParam && ValidDate(*reinterpret_cast<const SYSTEMTIME*>(lParam)))
          today_ = *reinterpret_cast<const SYSTEMTIME*>(lParam);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
      case MCM_GETTODAY:
        if (!lParam) return FALSE;
        *reinterpret_cast<SYSTEMTIME*>(lParam) = today_;
        return TRUE;
      case MCM_GETMINREQRECT: {
        if (!lParam) return FALSE;
        const Metrics m = Measure();
        *reinterpret_cast<RECT*>(lParam) = RECT{0, 0, 7 * m.cell.cx + 4, m.title + m.cell.cy * 7 + 4};
        return TRUE;
      }
      case MCM_SETFIRSTDAYOFWEEK: {
        const LRESULT old = firstDay_;
        if (lParam >= 0 && lParam <= 6) {
          firstDay_ = static_cast<int>(lParam);
          firstDayChosen_ = true;
        }
        InvalidateRect(hwnd_, nullptr, FALSE);
        return old;
      }
      case MCM_GETFIRSTDAYOFWEEK:
        return firstDay_;
      case MCM_HITTEST: {
        auto* info = reinterpret_cast<MCHITTESTINFO*>(lParam);
        if (!info || info->cbSize < sizeof(UINT) + sizeof(POINT) + sizeof(UINT)) return -1;
        SYSTEMTIME st{};
        info->uHit = HitTest(info->pt, &st);
        if (info->cbSize >= sizeof(MCHITTESTINFO)) info->st = st;
        return info->uHit;
      }
      default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
  }

 private:
  struct Metrics {
    SIZE cell;
    int title;
    int lineHeight;                // the font's
    std::array<int, 7> nameWidth;  // of the day names, 0 Monday .. 6 Sunday
    std::array<int, 32> dayWidth;  // of the days' numbers, 1 .. 31
  };

  // What the locale says; the first day only while the application has not chosen one.
  void ReadLocale() {
    for (int d = 0; d < 7; ++d) dayNames_[d] = LocaleText(LOCALE_SABBREVDAYNAME1 + d);
    for (int m = 0; m < 12; ++m) monthNames_[m] = LocaleText(LOCALE_SMONTHNAME1 + m);
    const std::u16string first = LocaleText(LOCALE_IFIRSTDAYOFWEEK);  // 0 Monday .. 6 Sunday
    if (!firstDayChosen_ && first.size() == 1 && first[0] >= u'0' && first[0] <= u'6') firstDay_ = first[0] - u'0';
    metrics_.reset();
  }

  static std::u16string LocaleText(DWORD type) {
    char16_t text[80]{};
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text, 80) > 0 ? std::u16string(text) : std::u16string();
  }

  // The cell and title sizes for the font and the day names, measured once.
  const Metrics& Measure() {
    if (metrics_) return *metrics_;
    const MeasureDc measure(hwnd_, font_);
    const SIZE digits = measure.Extent(u"30");
    Metrics m{};
    int widest = digits.cx;
    for (size_t d = 0; d < dayNames_.size(); ++d) {
      m.nameWidth[d] = static_cast<int>(measure.Extent(dayNames_[d]).cx);
      widest = std::max(widest, m.nameWidth[d]);
    }
    for (int day = 1; day <= 31; ++day) {
      char16_t number[2];
      m.dayWidth[static_cast<size_t>(day)] =
          static_cast<int>(measure.Extent(std::u16string(DayNumber(day, number))).cx);
    }
    const int height = std::max(static_cast<int>(digits.cy), 8) + 4;
    m.cell = SIZE{widest + 6, height};
    m.title = height + 6;
    m.lineHeight = measure.LineHeight();
    return metrics_.emplace(m);
  }

  // Day column c (0 .. 6 from the first day of the week) as 0 Monday .. 6 Sunday.
  int Column(int c) const { return (firstDay_ + c) % 7; }

  const std::u16string& DayName(int column) const { return dayNames_[static_cast<size_t>(Column(column))]; }

  // A day of the month, 1 .. 31, in digits.
  static std::u16string_view DayNumber(int day, char16_t (&digits)[2]) {
    if (day < 10) {
      digits[0] = static_cast<char16_t>(u'0' + day);
      return std::u16string_view(digits, 1);
    }
    digits[0] = static_cast<char16_t>(u'0' + day / 10);
    digits[1] = static_cast<char16_t>(u'0' + day % 10);
    return std::u16string_view(digits, 2);
  }

  // The first cell's date offset: how many days of the previous month lead the grid.
  int Lead() const {
    const int weekday = WeekdayOf(shownYear_, shownMonth_, 1);  // 0 Sunday
    const int mondayBased = (weekday + 6) % 7;
    int lead = (mondayBased - firstDay_ + 7) % 7;
    if (lead == 0) lead = 7;  // a whole week of the previous month, as the system shows
    return lead;
  }

  SYSTEMTIME CellDate(int cell) const {
    int y = shownYear_, m = shownMonth_, d = cell - Lead() + 1;
    if (d < 1) {
      if (--m < 1) {
        m = 12;
        --y;
      }
      d += DaysInMonth(y, m);
    } else if (d > DaysInMonth(y, m)) {
      d -= DaysInMonth(y, m);
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
    return DateOnly(y, m, d);
  }

  RECT CellRect(int cell, const Metrics& m) const {
    const int x = 2 + (cell % 7) * m.cell.cx, y = m.title + m.cell.cy * (1 + cell / 7);
    return RECT{x, y, x + m.cell.cx, y + m.cell.cy};
  }

  UINT HitTest(POINT pt, SYSTEMTIME* st) {
    const Metrics m = Measure();
    RECT client;
    GetClientRect(hwnd_, &client);
    if (!PtInRect(&client, pt)) return MCHT_NOWHERE;
    if (pt.y < m.title) {
      if (pt.x < m.title) return MCHT_TITLEBTNPREV;
      if (pt.x >= 2 + 7 * m.cell.cx - m.title) return MCHT_TITLEBTNNEXT;
      return MCHT_TITLE;
    }
    if (pt.y < m.title + m.cell.cy) return MCHT_CALENDARDAY;
    for (int cell = 0; cell < 42; ++cell) {
      const RECT r = CellRect(cell, m);
      if (PtInRect(&r, pt)) {
        *st = CellDate(cell);
        return MCHT_CALENDARDATE;
      }
    }
    return MCHT_NOWHERE;
  }

  // A dropped calendar tells the picker that dropped it (named in a property: a popup's
  // owner is the top-level window, not the picker); a plain one tells its parent.
  LRESULT Tell(UINT code, NMHDR* header) {
    const HWND picker = static_cast<HWND>(GetPropW(hwnd_, kNotifyProperty));
    if (!picker) return Notify(hwnd_, code, header);
    header->hwndFrom = hwnd_;
    header->idFrom = 0;
    header->code = code;
    return SendMessageW(picker, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(header));
  }

  void Select(const SYSTEMTIME& st, bool clicked) {
    selected_ = st;
    shownYear_ = st.wYear;
    shownMonth_ = st.wMonth;
    InvalidateRect(hwnd_, nullptr, FALSE);
    NMSELCHANGE nm{};
    nm.stSelStart = nm.stSelEnd = selected_;
    Tell(MCN_SELCHANGE, &nm.nmhdr);
    if (clicked) {
      NMSELCHANGE sel{};
      sel.stSelStart = sel.stSelEnd = selected_;
      Tell(MCN_SELECT, &sel.nmhdr);
    }
  }

  void ShowMonth(int delta) {
    int month = shownMonth_ + delta, year = shownYear_;
    while (month < 1) {
      month += 12;
      --year;
    }
    while (month > 12) {
      month -= 12;
      ++year;
    }
    shownMonth_ = month;
    shownYear_ = year;
    InvalidateRect(hwnd_, nullptr, FALSE);
  }

  LRESULT Click(POINT pt) {
    SYSTEMTIME st{};
    const UINT hit = HitTest(pt, &st);
    if (hit == MCHT_TITLEBTNPREV) ShowMonth(-1);
    if (hit == MCHT_TITLEBTNNEXT) ShowMonth(1);
    if (hit == MCHT_CALENDARDATE) Select(st, true);
    return 0;
  }

  LRESULT Key(UINT key) {
    int step = 0;
    if (key == VK_LEFT) step = -1;
    if (key == VK_RIGHT) step = 1;
    if (key == VK_UP) step = -7;
    if (key == VK_DOWN) step = 7;
    if (step) {
      const auto days = std::chrono::sys_days{Ymd(selected_)} + std::chrono::days{step};
      const std::chrono::year_month_day ymd{days};
      Select(DateOnly(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                      static_cast<int>(static_cast<unsigned>(ymd.day()))),
             false);
    }
    if (key == VK_RETURN) Select(selected_, true);
    if (key == VK_ESCAPE && GetPropW(hwnd_, kNotifyProperty))
      SendMessageW(static_cast<HWND>(GetPropW(hwnd_, kNotifyProperty)), WM_KEYDOWN, VK_ESCAPE, 0);
    return 0;
  }

  // A text measured beforehand, centred in r as DrawTextW's DT_CENTER | DT_VCENTER would put it
  // (the DC aligns text at its top left) and clipped to r; `ink` is the DC's text colour, set
  // only when it changes.
  static void Centred(HDC dc, std::u16string_view text, int width, const Metrics& m, const RECT& r, COLORREF colour,
                      COLORREF& ink) {
    if (colour != ink) ink = SetTextColor(dc, colour) == CLR_INVALID ? CLR_INVALID : colour;
    const int x = r.left + (r.right - r.left - width) / 2, y = r.top + (r.bottom - r.top - m.lineHeight) / 2;
    ExtTextOutW(dc, x, y, ETO_CLIPPED, &r, text.data(), static_cast<UINT>(text.size()), nullptr);
  }

  void Text(HDC dc, std::u16string_view text, RECT r, COLORREF colour, UINT align = DT_CENTER) {
    SetTextColor(dc, colour);
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &r, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }

  void Paint(HDC dc) {
    RECT client;
    GetClientRect(hwnd_, &client);
    FillSolid(dc, client, colours_[MCSC_BACKGROUND]);
    const Metrics& m = Measure();
    const bool todayCircle = !(GetWindowLongW(hwnd_, GWL_STYLE) & MCS_NOTODAYCIRCLE);
    HGDIOBJ oldFont = SelectObject(dc, FontOr(font_));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
    const int width = 7 * m.cell.cx;
    // Title: month and year between the two arrows.
    RECT title{2, 2, 2 + width, m.title - 2};
    FillSolid(dc, title, colours_[MCSC_TITLEBK]);
    Text(dc, monthNames_[static_cast<size_t>(shownMonth_ - 1)] + u" " + FromText(std::to_string(shownYear_).c_str()),
         title, colours_[MCSC_TITLETEXT]);
    RECT prev{title.left + 2, title.top + 2, title.left + m.title - 4, title.bottom - 2};
    RECT next{title.right - m.title + 4, title.top + 2, title.right - 2, title.bottom - 2};
    DrawFrameControl(dc, &prev, DFC_SCROLL, DFCS_SCROLLLEFT);
    DrawFrameControl(dc, &next, DFC_SCROLL, DFCS_SCROLLRIGHT);
    // The days' area, their names over a line, then six weeks.
    RECT days{2, m.title, 2 + width, m.title + m.cell.cy * 7};
    FillSolid(dc, days, colours_[MCSC_MONTHBK]);
    COLORREF textColour = CLR_INVALID;
    for (int c = 0; c < 7; ++c)
      Centred(dc, DayName(c), m.nameWidth[static_cast<size_t>(Column(c))], m,
              RECT{2 + c * m.cell.cx, m.title, 2 + (c + 1) * m.cell.cx, m.title + m.cell.cy}, colours_[MCSC_TITLEBK],
              textColour);
    FillSolid(dc, RECT{4, m.title + m.cell.cy - 1, width, m.title + m.cell.cy}, colours_[MCSC_TRAILINGTEXT]);
    for (int cell = 0; cell < 42; ++cell) {
      const SYSTEMTIME st = CellDate(cell);
      const RECT r = CellRect(cell, m);
      const bool inMonth = st.wMonth == shownMonth_;
      const bool selected = st.wYear == selected_.wYear && st.wMonth == selected_.wMonth && st.wDay == selected_.wDay;
      COLORREF ink = inMonth ? colours_[MCSC_TEXT] : colours_[MCSC_TRAILINGTEXT];
      if (selected) {
        FillSolid(dc, r, colours_[MCSC_TITLEBK]);
        ink = colours_[MCSC_MONTHBK];
      }
      char16_t digits[2];
      Centred(dc, DayNumber(st.wDay, digits), m.dayWidth[st.wDay], m, r, ink, textColour);
      if (todayCircle && st.wYear == today_.wYear && st.wMonth == today_.wMonth && st.wDay == today_.wDay) {
        HBRUSH ring = CreateSolidBrush(RGB(255, 0, 0));
        FrameRect(dc, &r, ring);
        DeleteObject(ring);
      }
    }
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
  }

  HWND hwnd_;
  SYSTEMTIME today_{};
  SYSTEMTIME selected_{};
  int shownYear_ = 2000;
  int shownMonth_ = 1;
  int firstDay_ = 0;
  bool firstDayChosen_ = false;                // by MCM_SETFIRSTDAYOFWEEK: the locale's no longer counts
  std::array<std::u16string, 7> dayNames_;     // 0 Monday .. 6 Sunday
  std::array<std::u16string, 12> monthNames_;  // 0 January
  std::optional<Metrics> metrics_;
  HFONT font_ = nullptr;
  std::array<COLORREF, 6> colours_{};
};

}  // namespace

void RegisterMonthCalClass() { RegisterControl<MonthCal>(MONTHCAL_CLASSW); }

}  // namespace comctl
