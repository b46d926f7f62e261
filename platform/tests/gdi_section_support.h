// Shared by the tests that draw into DIB sections: a section selected into a memory DC of
// its own, given back when it goes.
#pragma once

#include <cstdint>

#include <win/gdi.h>

namespace gditest {

// The header and colour table of a top-down section of BI_RGB pixels.
struct TopDownInfo {
  BITMAPINFOHEADER header{};
  RGBQUAD colours[256]{};

  TopDownInfo(int width, int height, int bitCount) {
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitCount);
  }
};

struct SelectedSection {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint8_t* bits = nullptr;  // null when the section was refused

  explicit SelectedSection(const BITMAPINFO* info) {
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint8_t*>(p);
    old = SelectObject(dc, bitmap);
  }
  ~SelectedSection() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  SelectedSection(const SelectedSection&) = delete;
  SelectedSection& operator=(const SelectedSection&) = delete;
};

}  // namespace gditest
