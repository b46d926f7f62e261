// What the edit, list box and combo box procedures share beyond every standard control's
// helpers (ControlCommon.h): solid fills, items' focus rectangles, a DC for measuring in
// the control's font, texts copied out within the caller's size, the keyboard's state.
#pragma once

#include <algorithm>
#include <string>

#include "ControlCommon.h"
#include "win/gdi.h"
#include "win/user.h"

namespace kx2::user32::textctl {

inline void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// An item's focus rectangle, its dots set in black and white whatever colours the item
// was drawn in, so that it looks the same on a chosen item as on any other. The DC keeps
// those colours.
inline void DrawItemFocusRect(HDC dc, const RECT& r) {
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  DrawFocusRect(dc, &r);
}

// A screen-compatible DC with the control's font, for measuring outside painting.
class MeasureDc {
 public:
  explicit MeasureDc(HFONT font) : dc_(CreateCompatibleDC(nullptr)), font_(dc_, font) {}
  ~MeasureDc() { DeleteDC(dc_); }
  MeasureDc(const MeasureDc&) = delete;
  MeasureDc& operator=(const MeasureDc&) = delete;
  HDC Dc() const { return dc_; }

 private:
  HDC dc_;
  SelectedFont font_;
};

// Copies at most capacity - 1 units and a terminator; answers the units copied.
inline int CopyOut(const std::u16string& text, LPWSTR buffer, size_t capacity) {
  if (!buffer || capacity == 0) return 0;
  const size_t n = std::min(text.size(), capacity - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

inline std::u16string FromText(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

inline bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace kx2::user32::textctl
