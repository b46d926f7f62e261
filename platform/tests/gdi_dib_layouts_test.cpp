// Drawing on DIB sections of every row order and depth: a fill, an opaque text rectangle and
// blits in and out land in the caller's bits where the layout puts them (a bottom-up
// section stores its bottom row first, 24-bit rows hold blue, green, red padded to four
// bytes), and pixels the caller wrote between calls are neither lost nor painted over.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <win/gdi.h>

namespace gdi_dib_layouts_test {

namespace {

constexpr int kWidth = 9, kHeight = 7;

// A section of one layout selected into a memory DC, read and written in the caller's bits.
struct Section {
  int bitCount;
  bool topDown;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint8_t* bits = nullptr;
  size_t stride = 0;

  Section(int bpp, bool down) : bitCount(bpp), topDown(down) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = down ? -kHeight : kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bpp);
    dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint8_t*>(p);
    stride = (static_cast<size_t>(kWidth) * bpp + 31) / 32 * 4;
    old = SelectObject(dc, bitmap);
  }
  ~Section() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;

  uint8_t* At(int x, int y) const {
    const int stored = topDown ? y : kHeight - 1 - y;
    return bits + static_cast<size_t>(stored) * stride + static_cast<size_t>(x) * (bitCount / 8);
  }
  COLORREF Read(int x, int y) const {
    const uint8_t* p = At(x, y);
    return RGB(p[2], p[1], p[0]);
  }
  void Write(int x, int y, COLORREF c) const {
    uint8_t* p = At(x, y);
    p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
  }
  void Paint(COLORREF c) const {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) Write(x, y, c);
  }
};

std::string Name(const Section& s, int x, int y) {
  return std::to_string(s.bitCount) + (s.topDown ? " top-down" : " bottom-up") + " at " + std::to_string(x) + "," +
         std::to_string(y);
}

// Every pixel is `inside` within r and `outside` elsewhere.
void ExpectArea(const Section& s, const RECT& r, COLORREF inside, COLORREF outside) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      ASSERT_EQ(s.Read(x, y), in ? inside : outside) << Name(s, x, y);
    }
}

constexpr COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(200, 10, 20), kGreen = RGB(10, 180, 30),
                   kBlue = RGB(20, 40, 220), kYellow = RGB(240, 230, 5);

struct Layout {
  int bitCount;
  bool topDown;
};
constexpr Layout kLayouts[] = {{32, true}, {32, false}, {24, true}, {24, false}};

}  // namespace

TEST(GdiDibLayouts, FillAndOpaqueTextRectangleLandInTheCallersBits) {
  for (const Layout& l : kLayouts) {
    Section s(l.bitCount, l.topDown);
    ASSERT_NE(s.bits, nullptr);
    s.Paint(kWhite);
    const RECT fill{2, 1, 5, 3};
    HBRUSH red = CreateSolidBrush(kRed);
    ASSERT_TRUE(FillRect(s.dc, &fill, red));
    DeleteObject(red);
    ExpectArea(s, fill, kRed, kWhite);

    // The caller paints the section over between calls: the next call draws on what it wrote.
    s.Paint(kGreen);
    const RECT opaque{3, 4, 8, 7};
    SetBkColor(s.dc, kYellow);
    ASSERT_TRUE(ExtTextOutW(s.dc, 0, 0, ETO_OPAQUE, &opaque, nullptr, 0, nullptr));
    ExpectArea(s, opaque, kYellow, kGreen);
  }
}

TEST(GdiDibLayouts, BlitsReadAndWriteOnlyTheirRectangles) {
  for (const Layout& l : kLayouts) {
    Section s(l.bitCount, l.topDown);
    Section canvas(32, true);
    ASSERT_NE(s.bits, nullptr);
    s.Paint(kWhite);
    canvas.Paint(kBlue);
    // Into the section: a 3x2 blue block.
    ASSERT_TRUE(BitBlt(s.dc, 5, 4, 3, 2, canvas.dc, 0, 0, SRCCOPY));
    ExpectArea(s, RECT{5, 4, 8, 6}, kBlue, kWhite);

    // Out of it, doubled: the caller's pixel written just before arrives as a 2x2 block.
    s.Write(1, 2, kRed);
    ASSERT_TRUE(StretchBlt(canvas.dc, 0, 0, 4, 4, s.dc, 1, 2, 2, 2, SRCCOPY));
    EXPECT_EQ(canvas.Read(0, 0), kRed) << Name(s, 1, 2);
    EXPECT_EQ(canvas.Read(1, 1), kRed) << Name(s, 1, 2);
    EXPECT_EQ(canvas.Read(2, 0), kWhite) << Name(s, 2, 2);
    EXPECT_EQ(canvas.Read(4, 0), kBlue) << "beyond the destination";

    // Mirrored by a negative source width, two pixels next to x = 3 (which two is the flip's
    // own rule): the caller writes all three just before, and both arrive.
    for (const int x : {1, 2, 3}) s.Write(x, 5, kGreen);
    ASSERT_TRUE(StretchBlt(canvas.dc, 0, 0, 2, 1, s.dc, 3, 5, -2, 1, SRCCOPY));
    EXPECT_EQ(canvas.Read(0, 0), kGreen) << Name(s, 3, 5);
    EXPECT_EQ(canvas.Read(1, 0), kGreen) << Name(s, 3, 5);

    // A blit within the section keeps what the caller wrote elsewhere.
    s.Write(0, 6, kGreen);
    ASSERT_TRUE(BitBlt(s.dc, 0, 0, 2, 2, s.dc, 5, 4, SRCCOPY));
    EXPECT_EQ(s.Read(0, 0), kBlue) << Name(s, 0, 0);
    EXPECT_EQ(s.Read(1, 1), kBlue) << Name(s, 1, 1);
    EXPECT_EQ(s.Read(2, 0), kWhite) << Name(s, 2, 0);
    EXPECT_EQ(s.Read(0, 6), kGreen) << Name(s, 0, 6);
    EXPECT_EQ(s.Read(1, 2), kRed) << Name(s, 1, 2);
  }
}

}  // namespace gdi_dib_layouts_test
