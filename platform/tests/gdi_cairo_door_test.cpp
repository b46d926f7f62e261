// The outside libraries' door: DCs over Cairo surfaces, the surfaces behind DCs and
// bitmaps, the call journal, resolutions, and rotated text.
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

#include <kx2/GdiCairo.h>
#include <kx2/Screen.h>
#include <win/gdi.h>
#include <win/kernel.h>

namespace gdi_cairo_door_test {

namespace {

// The first read, with a null buffer, only reports the size, and that size counts one terminating
// character: the string is trimmed by one, so an empty journal (size 1) yields "".
std::string Journal() {
  const size_t size = Kx2GdiJournalRead(nullptr, 0);
  std::string text(size, '\0');
  Kx2GdiJournalRead(text.data(), size);
  text.resize(size - 1);
  return text;
}

TEST(GdiCairoDoor, DcOverAnImageSurfaceDrawsIntoItsPixels) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 20, 10);
  // The DC draws straight into the caller's image surface, and Kx2GdiGetSurface hands back that
  // same surface.
  HDC dc = Kx2GdiCreateDcForSurface(image);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(Kx2GdiGetSurface(dc), image);
  RECT r{2, 2, 5, 5};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &r, red);
  // Cairo requires a flush before the pixel data is read directly, so that pending drawing reaches
  // memory.
  cairo_surface_flush(image);
  const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image));
  // The stride is in bytes; dividing by 4 gives pixels per row. Pixel (3,3) lies inside the
  // rectangle 2..5, whose right and bottom edges are exclusive.
  const int stride = cairo_image_surface_get_stride(image) / 4;
  EXPECT_EQ(pixels[3 * stride + 3], 0x00FF0000u) << "GDI writes 0 into the fourth byte";
  // Pixel (1,1) is outside the fill, so it keeps the black of the new image.
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));
  EXPECT_TRUE(Kx2GdiSetResolution(dc, 300, 300));
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
  DeleteObject(red);
  EXPECT_TRUE(DeleteDC(dc));
  cairo_surface_destroy(image);  // the DC held its own reference until deleted
}

TEST(GdiCairoDoor, RecordingSurfaceReceivesShapesTextAndBlits) {
  // A null extents pointer makes the recording surface unbounded, so the ink extents measure only
  // what was drawn.
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, nullptr);
  HDC dc = Kx2GdiCreateDcForSurface(recording);
  ASSERT_NE(dc, nullptr);
  Rectangle(dc, 10, 10, 50, 40);
  TextOutW(dc, 10, 50, u"Hi", 2);
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(mem, bitmap);
  EXPECT_TRUE(BitBlt(dc, 60, 10, 8, 8, mem, 0, 0, SRCCOPY));
  double x, y, w, h;
  // The extents must span from the rectangle's left edge (10) to the blit's right edge (60 + 8 =
  // 68), and down past the text started at y = 50.
  cairo_recording_surface_ink_extents(recording, &x, &y, &w, &h);
  EXPECT_LE(x, 10);
  EXPECT_GE(x + w, 68);
  EXPECT_GE(y + h, 55) << "the text below the rectangle";
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  DeleteDC(dc);
  cairo_surface_destroy(recording);
}

TEST(GdiCairoDoor, JournalRecordsTextAndBlits) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(40, 20, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // Clearing before enabling means only the calls between enable and disable can appear below.
  Kx2GdiJournalClear();
  Kx2GdiJournalEnable(TRUE);
  TextOutW(dc, 1, 2, u"caf\u00e9", 4);
  BitBlt(dc, 0, 0, 4, 4, dc, 10, 10, SRCCOPY);
  Kx2GdiJournalEnable(FALSE);
  TextOutW(dc, 1, 2, u"unseen", 6);
  // The journal stores text as UTF-8, so the accented letter becomes two bytes; 00CC0020 is the
  // value of SRCCOPY.
  EXPECT_EQ(Journal(), "ExtTextOutW 1,2 \"caf\xC3\xA9\"\nBitBlt 0,0 4x4 from 10,10 4x4 rop 00CC0020\n");
  Kx2GdiJournalClear();
  EXPECT_EQ(Journal(), "");
  // A bitmap made by CreateBitmap is backed by an image surface of the bitmap's own size.
  cairo_surface_t* surface = Kx2GdiGetBitmapSurface(bitmap);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(surface), 40);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(GdiCairoDoor, RotatedTextRunsUpwards) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(60, 120, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  LOGFONTW lf{};
  lf.lfHeight = -16;
  lf.lfEscapement = 900;  // tenths of a degree, counter-clockwise
  // The zero-initialised LOGFONTW already terminates the eleven copied characters.
  std::u16string(u"DejaVu Sans").copy(lf.lfFaceName, 11);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  // With a 900 escapement, the text starts at (10, 110) and climbs toward y = 0.
  TextOutW(dc, 10, 110, u"Upwards", 7);
  // The start values lie outside every pixel that could be lit, so any lit pixel replaces them.
  int top = 120, bottom = -1, right = -1;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 60; ++x)
      if (GetPixel(dc, x, y) != 0) top = std::min(top, y), bottom = std::max(bottom, y), right = std::max(right, x);
  EXPECT_LT(top, 60) << "the text climbs from its start";
  EXPECT_LE(bottom, 111);
  // A 16-pixel line turned upright spans at most about 20 columns right of x = 10.
  EXPECT_LE(right, 10 + 20) << "a column as wide as a line";
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(GdiCairoDoor, ScreenDescriptionReadsItsVariables) {
  RECT monitors[4];
  // With no variables set, there is one monitor, 1280 pixels wide.
  EXPECT_EQ(Kx2ScreenMonitors(monitors, 4), 1);
  EXPECT_EQ(monitors[0].right, 1280);
  setenv("KX2_MONITORS", "800x600+0+0,1024x768+800+0", 1);
  setenv("KX2_SCREEN_BPP", "16", 1);
  EXPECT_EQ(Kx2ScreenMonitors(monitors, 4), 2);
  const RECT all = Kx2ScreenVirtualRect();
  // The virtual rectangle joins both monitors: 800 + 1024 = 1824 wide, and as tall as the taller
  // one, 768.
  EXPECT_EQ(all.right, 1824);
  EXPECT_EQ(all.bottom, 768);
  EXPECT_EQ(Kx2ScreenBitsPerPixel(), 16);
  unsetenv("KX2_MONITORS");
  unsetenv("KX2_SCREEN_BPP");
  // Once the variable is gone, the depth falls back to 32 bits.
  EXPECT_EQ(Kx2ScreenBitsPerPixel(), 32);
}

}  // namespace

namespace {

TEST(GdiCairoDoor, CairoDrawingOnASectionIsWrittenBackWhenDone) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = 4;  // bottom-up: not shared, copied in and out
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, section);
  // The section's bits are copied into this surface, so Cairo drawing stays there until
  // Kx2GdiSurfaceDone.
  cairo_surface_t* surface = Kx2GdiGetSurface(dc);
  ASSERT_NE(surface, nullptr);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 1);
  // In a bottom-up section, surface row 3 is stored first, at offset 0 of the bits.
  cairo_rectangle(cr, 0, 3, 4, 1);  // the bottom row: the first stored row
  cairo_fill(cr);
  cairo_destroy(cr);
  EXPECT_TRUE(Kx2GdiSurfaceDone(dc));
  // A 24-bit pixel is stored blue, green, red, so byte 0 is blue.
  EXPECT_EQ(static_cast<uint8_t*>(bits)[0], 255) << "blue, in the caller's 24-bit layout";
  EXPECT_EQ(GetPixel(dc, 0, 3), RGB(0, 0, 255));
  SelectObject(dc, old);
  DeleteObject(section);
  DeleteDC(dc);
}

}  // namespace

}  // namespace gdi_cairo_door_test
