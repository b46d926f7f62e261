// Drawing on DIB sections of every row order and depth (1, 4 and 8 bits over a colour table,
// 16 bits as 5-5-5 and 5-6-5, 24 bits, 32 bits plain and with its own masks): a fill, an
// opaque text rectangle and blits in and out land in the caller's bits where the layout puts
// them (a bottom-up section stores its bottom row first, pixels of fewer than 8 bits fill a
// byte from its high bits, rows are padded to four bytes), pixels sharing a byte with the
// drawn ones keep their bits, and pixels the caller wrote between calls are neither lost
// nor painted over.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <win/gdi.h>

namespace gdi_dib_layouts_test {

namespace {

constexpr int kWidth = 9, kHeight = 7;

constexpr COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(200, 10, 20), kGreen = RGB(10, 180, 30),
                   kBlue = RGB(20, 40, 220), kYellow = RGB(240, 230, 5);

struct Layout {
  int bitCount;
  bool topDown;
  uint32_t masks[3];  // red, green, blue with BI_BITFIELDS; all zero for BI_RGB
};

constexpr Layout kLayouts[] = {
    {1, true, {}},
    {1, false, {}},
    {4, true, {}},
    {4, false, {}},
    {8, true, {}},
    {8, false, {}},
    {16, true, {}},
    {16, false, {}},
    {16, true, {0xF800, 0x07E0, 0x001F}},
    {16, false, {0xF800, 0x07E0, 0x001F}},
    {24, true, {}},
    {24, false, {}},
    {32, true, {}},
    {32, false, {}},
    {32, true, {0x0000FF, 0x00FF00, 0xFF0000}},
    {32, false, {0x0000FF, 0x00FF00, 0xFF0000}},
};

// The colour table of a section of 1, 4 or 8 bits: black and white, or the test's colours
// first, then greys.
uint32_t TableColour(int bitCount, int i) {
  if (bitCount == 1) return i ? kWhite : 0;
  constexpr COLORREF first[] = {kWhite, kRed, kGreen, kBlue, kYellow};
  if (i < 5) return first[i];
  const auto grey = static_cast<BYTE>(i * 255 / ((1 << bitCount) + 1));
  return RGB(grey, grey, grey);
}

// The 5-5-5 layout of 16-bit BI_RGB.
constexpr uint32_t kMasks555[3] = {0x7C00, 0x03E0, 0x001F};

int ShiftOf(uint32_t mask) {
  int s = 0;
  while (!(mask & 1)) mask >>= 1, ++s;
  return s;
}

int WidthOf(uint32_t mask) {
  int n = 0;
  for (; mask; mask &= mask - 1) ++n;
  return n;
}

// A section of one layout selected into a memory DC, read and written in the caller's bits
// as stored values: a colour table index, or the masked fields of a colour.
struct Section {
  Layout layout;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint8_t* bits = nullptr;
  size_t stride = 0;

  explicit Section(const Layout& l) : layout(l) {
    struct {
      BITMAPINFOHEADER header;
      uint32_t extra[256];  // the masks or the colour table
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = kWidth;
    info.header.biHeight = l.topDown ? -kHeight : kHeight;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(l.bitCount);
    if (l.masks[0]) {
      info.header.biCompression = BI_BITFIELDS;
      std::memcpy(info.extra, l.masks, sizeof l.masks);
    }
    if (l.bitCount <= 8) {
      for (int i = 0; i < (1 << l.bitCount); ++i) {
        const COLORREF c = TableColour(l.bitCount, i);
        info.extra[i] = uint32_t{GetRValue(c)} << 16 | uint32_t{GetGValue(c)} << 8 | GetBValue(c);
      }
    }
    dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint8_t*>(p);
    stride = (static_cast<size_t>(kWidth) * l.bitCount + 31) / 32 * 4;
    old = SelectObject(dc, bitmap);
  }
  ~Section() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;

  const uint32_t* Masks() const {
    static constexpr uint32_t k24[3] = {0xFF0000, 0xFF00, 0xFF};
    if (layout.masks[0]) return layout.masks;
    return layout.bitCount == 16 ? kMasks555 : k24;
  }

  // What the section stores for a colour: the nearest table entry, or the colour's top bits
  // in each field.
  uint32_t Stored(COLORREF c) const {
    if (layout.bitCount <= 8) {
      int best = 0;
      long bestDistance = -1;
      for (int i = 0; i < (1 << layout.bitCount); ++i) {
        const COLORREF t = TableColour(layout.bitCount, i);
        const long dr = long(GetRValue(t)) - GetRValue(c), dg = long(GetGValue(t)) - GetGValue(c),
                   db = long(GetBValue(t)) - GetBValue(c);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = i;
      }
      return static_cast<uint32_t>(best);
    }
    const uint32_t channel[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
      const uint32_t mask = Masks()[i];
      v |= (channel[i] >> (8 - WidthOf(mask))) << ShiftOf(mask);
    }
    return v;
  }

  uint8_t* RowOf(int y) const { return bits + static_cast<size_t>(layout.topDown ? y : kHeight - 1 - y) * stride; }

  uint32_t Read(int x, int y) const {
    const uint8_t* row = RowOf(y);
    const int b = layout.bitCount;
    if (b < 8) {
      const int at = x * b;
      return (row[at / 8] >> (8 - b - at % 8)) & ((1u << b) - 1);
    }
    uint32_t v = 0;
    for (int i = 0; i < b / 8; ++i) v |= uint32_t{row[x * (b / 8) + i]} << (8 * i);
    return b == 32 && !layout.masks[0] ? v & 0xFFFFFF : v;  // the fourth byte holds no colour
  }
  void Write(int x, int y, uint32_t v) const {
    uint8_t* row = RowOf(y);
    const int b = layout.bitCount;
    if (b < 8) {
      const int at = x * b, shift = 8 - b - at % 8;
      row[at / 8] = static_cast<uint8_t>((row[at / 8] & ~(((1u << b) - 1) << shift)) | v << shift);
      return;
    }
    for (int i = 0; i < b / 8; ++i) row[x * (b / 8) + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void Paint(COLORREF c) const {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) Write(x, y, Stored(c));
  }
};

std::string Name(const Section& s, int x, int y) {
  return std::to_string(s.layout.bitCount) + (s.layout.masks[0] ? " masked" : "") +
         (s.layout.topDown ? " top-down" : " bottom-up") + " at " + std::to_string(x) + "," + std::to_string(y);
}

// Every pixel holds `inside` within r and `outside` elsewhere.
void ExpectArea(const Section& s, const RECT& r, COLORREF inside, COLORREF outside) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      ASSERT_EQ(s.Read(x, y), s.Stored(in ? inside : outside)) << Name(s, x, y);
    }
}

// A pixel of a 32-bit top-down canvas as the section would store it.
uint32_t CanvasAs(const Section& canvas, const Section& s, int x, int y) {
  const uint32_t v = canvas.Read(x, y);
  return s.Stored(RGB(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF));
}

constexpr Layout kCanvas{32, true, {}};

}  // namespace

TEST(GdiDibLayouts, FillAndOpaqueTextRectangleLandInTheCallersBits) {
  for (const Layout& l : kLayouts) {
    Section s(l);
    ASSERT_NE(s.bits, nullptr);
    s.Paint(kWhite);
    const RECT fill{2, 1, 5, 3};
    HBRUSH red = CreateSolidBrush(kRed);
    ASSERT_TRUE(FillRect(s.dc, &fill, red));
    ExpectArea(s, fill, kRed, kWhite);

    // The caller paints the section over between calls: the next call draws on what it wrote.
    s.Paint(kGreen);
    const RECT opaque{3, 4, 8, 7};
    SetBkColor(s.dc, kYellow);
    ASSERT_TRUE(ExtTextOutW(s.dc, 0, 0, ETO_OPAQUE, &opaque, nullptr, 0, nullptr));
    ExpectArea(s, opaque, kYellow, kGreen);

    // Under a clip, a fill of the whole section lands only inside the clip.
    s.Paint(kWhite);
    HRGN left = CreateRectRgn(1, 2, 4, 6);
    SelectClipRgn(s.dc, left);
    DeleteObject(left);
    const RECT all{0, 0, kWidth, kHeight};
    ASSERT_TRUE(FillRect(s.dc, &all, red));
    SelectClipRgn(s.dc, nullptr);
    ExpectArea(s, RECT{1, 2, 4, 6}, kRed, kWhite);
    DeleteObject(red);
  }
}

TEST(GdiDibLayouts, BlitsReadAndWriteOnlyTheirRectangles) {
  for (const Layout& l : kLayouts) {
    Section s(l);
    Section canvas(kCanvas);
    ASSERT_NE(s.bits, nullptr);
    s.Paint(kWhite);
    canvas.Paint(kBlue);
    // Into the section: a 3x2 blue block.
    ASSERT_TRUE(BitBlt(s.dc, 5, 4, 3, 2, canvas.dc, 0, 0, SRCCOPY));
    ExpectArea(s, RECT{5, 4, 8, 6}, kBlue, kWhite);

    // Out of it, doubled: the caller's pixel written just before arrives as a 2x2 block.
    s.Write(1, 2, s.Stored(kRed));
    ASSERT_TRUE(StretchBlt(canvas.dc, 0, 0, 4, 4, s.dc, 1, 2, 2, 2, SRCCOPY));
    EXPECT_EQ(CanvasAs(canvas, s, 0, 0), s.Stored(kRed)) << Name(s, 1, 2);
    EXPECT_EQ(CanvasAs(canvas, s, 1, 1), s.Stored(kRed)) << Name(s, 1, 2);
    EXPECT_EQ(CanvasAs(canvas, s, 2, 0), s.Stored(kWhite)) << Name(s, 2, 2);
    EXPECT_EQ(canvas.Read(4, 0), canvas.Stored(kBlue)) << "beyond the destination";

    // Mirrored by a negative source width, two pixels next to x = 3 (which two is the flip's
    // own rule): the caller writes all three just before, and both arrive.
    for (const int x : {1, 2, 3}) s.Write(x, 5, s.Stored(kGreen));
    ASSERT_TRUE(StretchBlt(canvas.dc, 0, 0, 2, 1, s.dc, 3, 5, -2, 1, SRCCOPY));
    EXPECT_EQ(CanvasAs(canvas, s, 0, 0), s.Stored(kGreen)) << Name(s, 3, 5);
    EXPECT_EQ(CanvasAs(canvas, s, 1, 0), s.Stored(kGreen)) << Name(s, 3, 5);

    // A blit within the section keeps what the caller wrote elsewhere.
    s.Write(0, 6, s.Stored(kGreen));
    ASSERT_TRUE(BitBlt(s.dc, 0, 0, 2, 2, s.dc, 5, 4, SRCCOPY));
    EXPECT_EQ(s.Read(0, 0), s.Stored(kBlue)) << Name(s, 0, 0);
    EXPECT_EQ(s.Read(1, 1), s.Stored(kBlue)) << Name(s, 1, 1);
    EXPECT_EQ(s.Read(2, 0), s.Stored(kWhite)) << Name(s, 2, 0);
    EXPECT_EQ(s.Read(0, 6), s.Stored(kGreen)) << Name(s, 0, 6);
    EXPECT_EQ(s.Read(1, 2), s.Stored(kRed)) << Name(s, 1, 2);
  }
}

// A table with one colour twice: pixels beside a small drawing keep the index the caller
// wrote, not the first entry of their colour.
TEST(GdiDibLayouts, NeighboursKeepTheirIndexInATableWithRepeatedColours) {
  for (const int bitCount : {1, 4, 8}) {
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[256];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = kWidth;
    info.header.biHeight = kHeight;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bitCount);
    const int last = (1 << bitCount) - 1;
    info.colours[last] = RGBQUAD{0, 0, 0, 0};  // every entry black: index `last` repeats index 0
    HDC dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, nullptr, 0);
    ASSERT_NE(p, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const size_t stride = (static_cast<size_t>(kWidth) * bitCount + 31) / 32 * 4;
    auto* bits = static_cast<uint8_t*>(p);
    std::memset(bits, 0xFF, stride * kHeight);  // every pixel index `last`
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    const RECT one{3, 2, 4, 3};
    ASSERT_TRUE(FillRect(dc, &one, black));
    DeleteObject(black);
    // Row 2 from the top is stored row kHeight - 3; pixel 3's bits are now index 0.
    const uint8_t* row = bits + static_cast<size_t>(kHeight - 3) * stride;
    const int at = 3 * bitCount;
    EXPECT_EQ((row[at / 8] >> (8 - bitCount - at % 8)) & last, 0) << bitCount << " bits";
    for (int x = 0; x < kWidth; ++x) {
      if (x == 3) continue;
      const int bit = x * bitCount;
      EXPECT_EQ((row[bit / 8] >> (8 - bitCount - bit % 8)) & last, last) << bitCount << " bits at " << x;
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
}

}  // namespace gdi_dib_layouts_test
