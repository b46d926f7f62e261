// Shared by the tests that draw into DIB sections: a section selected into a memory DC of
// its own, given back when it goes.
#pragma once

#include <cstdint>

#include <win/gdi.h>

namespace gditest {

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
