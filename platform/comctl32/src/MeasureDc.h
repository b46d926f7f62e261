// Measuring a control's text outside painting: a memory DC of the screen with the control's
// font selected for as long as the measuring takes. It measures as the window's DC would
// (same resolution, same mapping) without working out what of the window shows, which made
// every item rectangle a control answered cost more than painting the item.
#pragma once

#include <string>

#include "Text.h"
#include "win/commctrl.h"

namespace comctl {

class MeasureDc {
 public:
  MeasureDc(HWND, HFONT font) : dc_(CreateCompatibleDC(nullptr)), old_(SelectObject(dc_, FontOr(font))) {}
  ~MeasureDc() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  MeasureDc(const MeasureDc&) = delete;
  MeasureDc& operator=(const MeasureDc&) = delete;

  HDC Dc() const { return dc_; }

  // The text's extent; an empty text is not measured and stays 0 by 0.
  SIZE Extent(const std::u16string& text) const {
    SIZE size{0, 0};
    if (!text.empty()) GetTextExtentPoint32W(dc_, text.data(), static_cast<int>(text.size()), &size);
    return size;
  }

  // The font's cell height (tmHeight).
  int LineHeight() const { return Metrics().tmHeight; }
  // The font's average character width (tmAveCharWidth).
  int AverageWidth() const { return Metrics().tmAveCharWidth; }

 private:
  TEXTMETRICW Metrics() const {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    return tm;
  }

  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace comctl
