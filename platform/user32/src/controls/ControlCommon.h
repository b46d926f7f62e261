// What the standard controls share besides their life as windows (ControlScaffold.h): the
// brush the parent answers to WM_CTLCOLOR*, the control's font, WM_COMMAND to the parent,
// the window text and disabled text.
#pragma once

#include <string>

#include "kx2/ControlScaffold.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/user_controls.h"
#include "win/user_draw.h"

namespace kx2::user32 {

// The brush `parent` answers for the control (the default window procedure's when it
// answers 0 or there is none); the DC comes back with the colours the parent set. A reply
// of 1 to 31 stands for a system colour index plus one, as class brushes do. A combo box's
// list and edit ask their box, which passes the question on as itself.
inline HBRUSH ParentBrush(HWND control, UINT ctlColorMessage, HDC dc, HWND parent) {
  const auto wParam = reinterpret_cast<WPARAM>(dc);
  const auto lParam = reinterpret_cast<LPARAM>(control);
  const LRESULT reply = parent ? SendMessageW(parent, ctlColorMessage, wParam, lParam) : 0;
  if (reply >= 1 && reply <= 31) return GetSysColorBrush(static_cast<int>(reply) - 1);
  return reinterpret_cast<HBRUSH>(reply ? reply : DefWindowProcW(control, ctlColorMessage, wParam, lParam));
}

inline HBRUSH ParentBrush(HWND control, UINT ctlColorMessage, HDC dc) {
  return ParentBrush(control, ctlColorMessage, dc, GetParent(control));
}

// The hollow brush paints nothing: a parent answering it keeps its own background.
inline bool IsHollow(HBRUSH brush) {
  if (!brush || brush == static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))) return true;
  LOGBRUSH lb{};
  return GetObjectW(brush, sizeof(lb), &lb) == sizeof(lb) && lb.lbStyle == BS_NULL;
}

inline void FillBackground(HDC dc, const RECT& r, HBRUSH brush) {
  if (!IsHollow(brush) && r.right > r.left && r.bottom > r.top) FillRect(dc, &r, brush);
}

// The font a control draws with: the one WM_SETFONT gave, else the system font.
inline HFONT FontOrSystem(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

// Selects a font for the life of the object.
class SelectedFont {
 public:
  SelectedFont(HDC dc, HFONT font) : dc_(dc), old_(SelectObject(dc, FontOrSystem(font))) {}
  ~SelectedFont() { SelectObject(dc_, old_); }
  SelectedFont(const SelectedFont&) = delete;
  SelectedFont& operator=(const SelectedFont&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// WM_COMMAND to `target` with the control's id and the code.
inline void NotifyCommand(HWND target, HWND control, int code) {
  if (target)
    SendMessageW(target, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), static_cast<WORD>(code)),
                 reinterpret_cast<LPARAM>(control));
}

inline void NotifyParent(HWND control, WORD code) { NotifyCommand(GetParent(control), control, code); }

// The window's UI state (UISF_HIDEFOCUS, UISF_HIDEACCEL).
inline UINT UiState(HWND hwnd) { return static_cast<UINT>(SendMessageW(hwnd, WM_QUERYUISTATE, 0, 0)); }

// The window text, whole.
inline std::u16string TextOf(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  text.resize(length > 0 ? static_cast<size_t>(GetWindowTextW(hwnd, text.data(), length + 1)) : 0);
  return text;
}

// Text drawn as disabled controls draw it: embossed, a highlight copy under the shadow.
inline void DrawDisabledText(HDC dc, const std::u16string& text, RECT r, UINT format) {
  const COLORREF old = GetTextColor(dc);
  RECT lit = r;
  OffsetRect(&lit, 1, 1);
  SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &lit, format);
  SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  SetTextColor(dc, old);
}

}  // namespace kx2::user32
