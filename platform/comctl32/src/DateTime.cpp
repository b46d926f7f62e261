// The date-time picker: a date shown in the locale's short or long format, an optional
// check box (DTS_SHOWNONE) that says whether there is a date, and a button (or up-down
// arrows with DTS_UPDOWN) whose click, like Alt+Down, drops a month calendar; picking a
// day there sets the date and tells the owner.
#include <algorithm>
#include <array>
#include <string>

#include "Control.h"
#include "Dates.h"
#include "Registration.h"
#include "Text.h"

namespace comctl {

namespace {

class DateTime {
 public:
  DateTime(HWND hwnd, const CREATESTRUCTW&) : hwnd_(hwnd) {
    GetLocalTime(&date_);
    // All six calendar colours start as CLR_DEFAULT, so Drop forwards only those the owner set
    // through DTM_SETMCCOLOR and leaves the rest at the calendar's own defaults.
    for (int i = 0; i < 6; ++i) mcColours_[static_cast<size_t>(i)] = CLR_DEFAULT;
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // Paint messages are answered first through the shared scaffolding, which hands Paint the DC
    // to draw into; every other message falls to the switch.
    if (const auto painted = PaintingAnswer(hwnd_, message, wParam, [&](HDC dc) { Paint(dc); })) return *painted;
    switch (message) {
      case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        return 0;
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
      case WM_GETDLGCODE:
        return 0x0001;  // DLGC_WANTARROWS
      case WM_LBUTTONDOWN:
        return Click(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      case WM_SYSKEYDOWN:
        if (wParam == VK_DOWN) {  // Alt+Down drops the calendar as the button does
          Drop();
          return 0;
        }
        break;
      // Every key press is swallowed here, not passed to DefWindowProcW: F4 drops the calendar,
      // Escape closes it, and Space toggles the check box only under DTS_SHOWNONE.
      case WM_KEYDOWN:
        if (wParam == VK_F4) Drop();
        if (wParam == VK_ESCAPE) CloseUp();
        if (wParam == VK_SPACE && (Style() & DTS_SHOWNONE)) SetChecked(!checked_);
        return 0;
      case WM_NOTIFY: {
        const auto* h = reinterpret_cast<const NMHDR*>(lParam);
        // Only a selection from this control's own popup is taken; Drop pointed the calendar at
        // this window through kNotifyProperty. Only the date fields are copied, so the time of day
        // in date_ is kept.
        if (calendar_ && h->hwndFrom == calendar_ && h->code == MCN_SELECT) {
          const SYSTEMTIME picked = reinterpret_cast<const NMSELCHANGE*>(lParam)->stSelStart;
          date_.wYear = picked.wYear;
          date_.wMonth = picked.wMonth;
          date_.wDay = picked.wDay;
          date_.wDayOfWeek = picked.wDayOfWeek;
          checked_ = true;
          Changed();
          CloseUp();
        }
        return 0;
      }
      case WM_DESTROY:
        // Unlike CloseUp, destruction sends no DTN_CLOSEUP; the message then still reaches
        // DefWindowProcW through the break.
        if (calendar_) {
          RemovePropW(calendar_, kNotifyProperty);
          DestroyWindow(calendar_);
        }
        calendar_ = nullptr;
        break;

      case DTM_GETSYSTEMTIME:
        // A null buffer gives GDT_ERROR, and an unchecked DTS_SHOWNONE control gives GDT_NONE
        // without writing the buffer.
        if (!lParam) return GDT_ERROR;
        if ((Style() & DTS_SHOWNONE) && !checked_) return GDT_NONE;
        *reinterpret_cast<SYSTEMTIME*>(lParam) = date_;
        return GDT_VALID;
      case DTM_SETSYSTEMTIME: {
        // Clearing the date is allowed only with DTS_SHOWNONE, and neither branch of
        // DTM_SETSYSTEMTIME sends DTN_DATETIMECHANGE.
        if (wParam == GDT_NONE) {
          if (!(Style() & DTS_SHOWNONE)) return FALSE;
          checked_ = false;
          InvalidateRect(hwnd_, nullptr, FALSE);
          return TRUE;
        }
        const auto* st = reinterpret_cast<const SYSTEMTIME*>(lParam);
        if (wParam != GDT_VALID || !st || !ValidDate(*st)) return FALSE;
        date_ = *st;
        // The weekday is worked out from the date, not taken from the caller's structure.
        date_.wDayOfWeek = static_cast<WORD>(WeekdayOf(st->wYear, st->wMonth, st->wDay));
        checked_ = true;
        InvalidateRect(hwnd_, nullptr, FALSE);
        return TRUE;
      }
      case DTM_SETMCCOLOR: {
        // Only indexes 0 to 5 are stored; the new colour also goes straight to a calendar that is
        // already open.
        if (wParam >= mcColours_.size()) return static_cast<LRESULT>(CLR_INVALID);
        const COLORREF old = mcColours_[wParam];
        mcColours_[wParam] = static_cast<COLORREF>(lParam);
        if (calendar_) SendMessageW(calendar_, MCM_SETCOLOR, wParam, lParam);
        return old;
      }
      case DTM_GETMCCOLOR:
        return wParam < mcColours_.size() ? static_cast<LRESULT>(mcColours_[wParam]) : -1;
      case DTM_GETMONTHCAL:
        return reinterpret_cast<LRESULT>(calendar_);
      case DTM_SETMCFONT:
        // The font is only stored; it reaches the calendar at the next drop.
        mcFont_ = reinterpret_cast<HFONT>(wParam);
        return 0;
      case DTM_GETMCFONT:
        return reinterpret_cast<LRESULT>(mcFont_);
      default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
  }

 private:
  DWORD Style() const { return StyleOf(hwnd_); }

  RECT Client() const {
    RECT r;
    GetClientRect(hwnd_, &r);
    return r;
  }
  RECT Button() const {
    const RECT r = Client();
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    return RECT{r.right - width, r.top, r.right, r.bottom};
  }
  RECT CheckBox() const {
    const RECT r = Client();
    // The box is at most 13 pixels and shrinks on short controls. A client 10 high gives side 8
    // and top 1; one 21 high gives side 13 and top 4.
    const int side = std::min(13, static_cast<int>(r.bottom - r.top) - 2);
    const int top = r.top + (r.bottom - r.top - side) / 2;
    return RECT{r.left + 2, top, r.left + 2 + side, top + side};
  }

  void Changed() {
    InvalidateRect(hwnd_, nullptr, FALSE);
    NMDATETIMECHANGE nm{};
    // The notification reports GDT_NONE only when DTS_SHOWNONE is set and the box is unchecked.
    nm.dwFlags = checked_ || !(Style() & DTS_SHOWNONE) ? GDT_VALID : GDT_NONE;
    nm.st = date_;
    Notify(hwnd_, DTN_DATETIMECHANGE, &nm.nmhdr);
  }

  void SetChecked(bool on) {
    checked_ = on;
    Changed();
  }

  LRESULT Click(POINT pt) {
    if (GetFocus() != hwnd_) SetFocus(hwnd_);
    const RECT box = CheckBox(), button = Button();
    // The check box is hit-tested before the button, so a click inside the box never reaches the
    // button.
    if ((Style() & DTS_SHOWNONE) && PtInRect(&box, pt)) {
      SetChecked(!checked_);
      return 0;
    }
    if (PtInRect(&button, pt)) {
      if (Style() & DTS_UPDOWN) {
        // The upper half steps one day forward and the lower half one day back. For a button
        // spanning 0 to 20, y=4 is above the middle of 10 and gives +1.
        StepDay(pt.y < (button.top + button.bottom) / 2 ? 1 : -1);
      } else if (calendar_) {
        CloseUp();
      } else {
        Drop();
      }
    }
    return 0;
  }

  void StepDay(int delta) {
    // Stepping goes through a chrono day count, so months and years roll over: January 31 plus one
    // is February 1, and March 1 minus one is February 28 or 29.
    const auto days = std::chrono::sys_days{Ymd(date_)} + std::chrono::days{delta};
    const std::chrono::year_month_day ymd{days};
    const SYSTEMTIME d = DateOnly(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                                  static_cast<int>(static_cast<unsigned>(ymd.day())));
    date_.wYear = d.wYear;
    date_.wMonth = d.wMonth;
    date_.wDay = d.wDay;
    date_.wDayOfWeek = d.wDayOfWeek;
    Changed();
  }

  void Drop() {
    // Nothing drops while a calendar is already open or in up-down mode.
    if (calendar_ || (Style() & DTS_UPDOWN)) return;
    NMHDR header{};
    // The owner hears DTN_DROPDOWN before the calendar exists, so DTM_GETMONTHCAL still returns
    // null at that point.
    Notify(hwnd_, DTN_DROPDOWN, &header);
    // The calendar hangs below the control, as a popup this control owns and hears from.
    RECT r;
    GetWindowRect(hwnd_, &r);
    // The size is a placeholder; the real size is set below, once the calendar reports the minimum
    // it needs.
    calendar_ = CreateWindowExW(0, MONTHCAL_CLASSW, u"", WS_POPUP | WS_BORDER, r.left, r.bottom, 10, 10, hwnd_, nullptr,
                                nullptr, nullptr);
    // If creation fails, the control stays closed and no further calendar message is sent.
    if (!calendar_) return;
    SetPropW(calendar_, kNotifyProperty, hwnd_);
    if (mcFont_) SendMessageW(calendar_, WM_SETFONT, reinterpret_cast<WPARAM>(mcFont_), FALSE);
    for (size_t i = 0; i < mcColours_.size(); ++i)
      if (mcColours_[i] != CLR_DEFAULT) SendMessageW(calendar_, MCM_SETCOLOR, i, mcColours_[i]);
    SendMessageW(calendar_, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&date_));
    RECT need{};
    SendMessageW(calendar_, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
    SetWindowPos(calendar_, nullptr, r.left, r.bottom, need.right + 2, need.bottom + 2,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The repaint shows the button as pushed while the calendar is open.
    InvalidateRect(hwnd_, nullptr, FALSE);
  }

  void CloseUp() {
    if (!calendar_) return;
    const HWND closing = calendar_;
    // calendar_ is cleared before destroying and notifying, so any CloseUp reached meanwhile
    // returns at once and paints see no calendar.
    calendar_ = nullptr;
    RemovePropW(closing, kNotifyProperty);
    DestroyWindow(closing);
    InvalidateRect(hwnd_, nullptr, FALSE);
    NMHDR header{};
    Notify(hwnd_, DTN_CLOSEUP, &header);
  }

  std::u16string DateText() const {
    // The long format is used only when all DTS_LONGDATEFORMAT bits are set and DTS_UPDOWN is not;
    // otherwise the short format is used.
    const DWORD flags = (Style() & DTS_LONGDATEFORMAT) == DTS_LONGDATEFORMAT && !(Style() & DTS_UPDOWN)
                            ? DATE_LONGDATE
                            : DATE_SHORTDATE;
    char16_t text[128]{};
    // A formatting failure yields an empty string, so nothing is drawn.
    if (GetDateFormatW(LOCALE_USER_DEFAULT, flags, &date_, nullptr, text, 128) <= 0) return {};
    return text;
  }

  void Paint(HDC dc) {
    RECT client = Client();
    FillRect(dc, &client, GetSysColorBrush(IsWindowEnabled(hwnd_) ? COLOR_WINDOW : COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(dc, FontOr(font_));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    RECT text{client.left + 2, client.top, Button().left - 2, client.bottom};
    if (Style() & DTS_SHOWNONE) {
      RECT box = CheckBox();
      DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (checked_ ? DFCS_CHECKED : 0));
      text.left = box.right + 4;
    }
    const std::u16string shown = DateText();
    // The date is greyed when the control is disabled or its check box is cleared.
    const bool active = checked_ || !(Style() & DTS_SHOWNONE);
    SetTextColor(dc, GetSysColor(active && IsWindowEnabled(hwnd_) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, shown.data(), static_cast<int>(shown.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    RECT button = Button();
    if (Style() & DTS_UPDOWN) {
      const int middle = (button.top + button.bottom) / 2;
      RECT up{button.left, button.top, button.right, middle}, down{button.left, middle, button.right, button.bottom};
      DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP);
      DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN);
    } else {
      DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (calendar_ ? DFCS_PUSHED : 0));
    }
    // The DC's background mode and font are put back as they were found.
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
  }

  HWND hwnd_;
  SYSTEMTIME date_{};
  // The date counts as present until the box is cleared or GDT_NONE is set.
  bool checked_ = true;
  HFONT font_ = nullptr;
  HFONT mcFont_ = nullptr;
  HWND calendar_ = nullptr;
  std::array<COLORREF, 6> mcColours_{};
};

}  // namespace

void RegisterDateTimeClass() { RegisterControl<DateTime>(DATETIMEPICK_CLASSW); }

}  // namespace comctl
