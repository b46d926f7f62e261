// GDI's answers where the engine, the skin and the input bridge read them: stretching to a
// single pixel and over negative extents, measuring no text, a mirrored layout's mapping
// mode and the metric modes' extents.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <win/gdi.h>

namespace gdi_answers_test {

namespace {

// A top-down 32-bit section selected into a memory DC.
struct Surface {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* pixels = nullptr;
  int width, height;
  Surface(int w, int h) : width(w), height(h) {
    BITMAPINFO bmi{};
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels = static_cast<uint32_t*>(bits);
    std::memset(pixels, 0, size_t(w) * h * 4);
    old = SelectObject(dc, bitmap);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  uint32_t At(int x, int y) {
    GdiFlush();
    return pixels[y * width + x] & 0xFFFFFF;
  }
};

// Distinct values whose AND with any other is none of them.
constexpr uint32_t kSource[4] = {0x421000, 0x104400, 0x001042, 0x444444};

TEST(GdiAnswers, StretchingToOnePixelTakesTheFirstPixelOfEachSpan) {
  struct Case {
    int sw, sh, dw, dh;
    std::vector<uint32_t> expected;  // the destination's pixels, row by row
  } cases[] = {
      {2, 2, 1, 1, {kSource[0]}},              // both axes: the top-left pixel
      {2, 2, 1, 2, {kSource[0], kSource[2]}},  // one column: the first of each row
      {2, 2, 2, 1, {kSource[0], kSource[1]}},  // one row: the first row
  };
  for (const Case& c : cases) {
    Surface source(2, 2), target(2, 2);
    std::memcpy(source.pixels, kSource, sizeof kSource);
    ASSERT_EQ(GetStretchBltMode(target.dc), BLACKONWHITE);
    ASSERT_TRUE(StretchBlt(target.dc, 0, 0, c.dw, c.dh, source.dc, 0, 0, c.sw, c.sh, SRCCOPY));
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw; ++x)
        EXPECT_EQ(target.At(x, y), c.expected[size_t(y * c.dw + x)]) << c.dw << "x" << c.dh << " at " << x << "," << y;
  }
}

TEST(GdiAnswers, NegativeDestinationExtentCoversThePixelsBeforeItsOrigin) {
  Surface source(2, 2), target(4, 4);
  std::memcpy(source.pixels, kSource, sizeof kSource);
  // (3, 3, -2, -2) covers 1..2 on both axes, the source turned round.
  ASSERT_TRUE(StretchBlt(target.dc, 3, 3, -2, -2, source.dc, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(target.At(1, 1), kSource[3]);
  EXPECT_EQ(target.At(2, 1), kSource[2]);
  EXPECT_EQ(target.At(1, 2), kSource[1]);
  EXPECT_EQ(target.At(2, 2), kSource[0]);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(target.At(3, i), 0u) << "the origin's own column is not covered";
    EXPECT_EQ(target.At(i, 3), 0u) << "the origin's own row is not covered";
    EXPECT_EQ(target.At(0, i), 0u);
  }
}

TEST(GdiAnswers, NoCharactersMeasureNothing) {
  Surface surface(4, 4);
  SIZE size{99, 99};
  ASSERT_TRUE(GetTextExtentPoint32W(surface.dc, u"abc", 0, &size));
  EXPECT_EQ(size.cx, 0);
  EXPECT_EQ(size.cy, 0);
  ASSERT_TRUE(GetTextExtentPoint32W(surface.dc, u"a", 1, &size));
  EXPECT_GT(size.cy, 0) << "a character is as high as its font";
}

TEST(GdiAnswers, MirroredLayoutTurnsTheMappingAnisotropic) {
  Surface surface(4, 4);
  ASSERT_EQ(GetMapMode(surface.dc), MM_TEXT);
  EXPECT_EQ(SetLayout(surface.dc, LAYOUT_RTL), 0u);
  EXPECT_EQ(GetMapMode(surface.dc), MM_ANISOTROPIC);
  SIZE window{}, viewport{};
  GetWindowExtEx(surface.dc, &window);
  GetViewportExtEx(surface.dc, &viewport);
  EXPECT_EQ(window.cx, 1);
  EXPECT_EQ(viewport.cx, 1) << "the extents stay: one unit is one pixel";
}

TEST(GdiAnswers, AMirroredDcHasNoPlainTextMode) {
  Surface surface(4, 4);
  SetLayout(surface.dc, LAYOUT_RTL);
  EXPECT_EQ(SetMapMode(surface.dc, MM_TEXT), MM_ANISOTROPIC);
  EXPECT_EQ(GetMapMode(surface.dc), MM_ANISOTROPIC);
  SIZE window{}, viewport{};
  GetWindowExtEx(surface.dc, &window);
  GetViewportExtEx(surface.dc, &viewport);
  EXPECT_EQ(window.cx, 1);
  EXPECT_EQ(viewport.cx, 1);
  // Other modes are taken as asked; back in the left-to-right layout, so is MM_TEXT.
  SetMapMode(surface.dc, MM_LOMETRIC);
  EXPECT_EQ(GetMapMode(surface.dc), MM_LOMETRIC);
  SetLayout(surface.dc, 0);
  SetMapMode(surface.dc, MM_TEXT);
  EXPECT_EQ(GetMapMode(surface.dc), MM_TEXT);
}

TEST(GdiAnswers, MeasuringNoTextGivesAnEmptyRectangle) {
  Surface surface(4, 4);
  for (UINT format : {DT_CALCRECT, DT_CALCRECT | DT_SINGLELINE, DT_CALCRECT | DT_WORDBREAK}) {
    RECT r{10, 20, 110, 220};
    EXPECT_EQ(DrawTextW(surface.dc, u"", -1, &r, format), 0) << format;
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 10) << format;
    EXPECT_EQ(r.bottom, 20) << format;
    RECT ex{10, 20, 110, 220};
    WCHAR none[] = u"";
    EXPECT_EQ(DrawTextExW(surface.dc, none, 0, &ex, format, nullptr), 0) << format;
    EXPECT_EQ(ex.right, 10) << format;
    EXPECT_EQ(ex.bottom, 20) << format;
  }
}

TEST(GdiAnswers, ACompatibleBitmapOfNoSizeIsOneMonochromePixel) {
  HDC screen = GetDC(nullptr);
  for (const SIZE size : {SIZE{0, 0}, SIZE{0, 5}, SIZE{5, 0}}) {
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size.cx, size.cy);
    ASSERT_NE(bitmap, nullptr) << size.cx << "x" << size.cy;
    BITMAP info{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), int{sizeof info});
    EXPECT_EQ(info.bmWidth, 1);
    EXPECT_EQ(info.bmHeight, 1);
    EXPECT_EQ(info.bmBitsPixel, 1);
    DeleteObject(bitmap);
  }
  ReleaseDC(nullptr, screen);
}

TEST(GdiAnswers, RasterOperationsWithoutASourceRunOverTheFourthByteToo) {
  const struct {
    DWORD rop;
    uint32_t before, after;
  } cases[] = {
      {WHITENESS, 0x11223344, 0xFFFFFFFF}, {BLACKNESS, 0x11223344, 0x00000000}, {DSTINVERT, 0x11223344, 0xEEDDCCBB},
      {PATINVERT, 0x11223344, 0x11DDCCBB},  // a white brush: the colour inverts, the fourth byte stays
      {PATCOPY, 0x11223344, 0x00FFFFFF},
  };
  for (const auto& c : cases) {
    Surface surface(2, 1);
    surface.pixels[0] = surface.pixels[1] = c.before;
    HGDIOBJ old = SelectObject(surface.dc, GetStockObject(WHITE_BRUSH));
    ASSERT_TRUE(PatBlt(surface.dc, 0, 0, 1, 1, c.rop)) << std::hex << c.rop;
    SelectObject(surface.dc, old);
    GdiFlush();
    EXPECT_EQ(surface.pixels[0], c.after) << std::hex << c.rop;
    EXPECT_EQ(surface.pixels[1], c.before) << "outside the rectangle";
  }
}

// Bits set into a bitmap (as a packed DIB is made one): scan lines count from the bottom of
// a bottom-up source, and what the bitmap cannot take answers 0 lines.
TEST(GdiAnswers, SettingBitsPlacesScanLinesAndRefusesUnreadableSources) {
  BITMAPINFO target{};
  target.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  auto* pixels = static_cast<uint32_t*>(bits);
  std::memset(pixels, 0, 4 * 4 * 4);

  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } source{};
  source.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  const uint32_t row[4] = {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF};
  auto* info = reinterpret_cast<BITMAPINFO*>(&source);
  EXPECT_EQ(SetDIBits(nullptr, bitmap, 1, 1, row, info, DIB_RGB_COLORS), 1);
  GdiFlush();
  for (int y = 0; y < 4; ++y)
    EXPECT_EQ(pixels[y * 4] & 0xFFFFFF, y == 2 ? 0x0000FFu : 0u)
        << "scan 1 of 4 is the second row from the bottom, " << y;

  const struct {
    const char* what;
    WORD bitCount;
    DWORD compression, coloursUsed;
  } refused[] = {
      {"run-length 8-bit source", 8, BI_RLE8, 0},
      {"run-length 4-bit source", 4, BI_RLE4, 0},
      {"more colours than 8 bits index", 8, BI_RGB, 257},
      {"more colours than 4 bits index", 4, BI_RGB, 17},
  };
  const uint8_t packed[64] = {};
  for (const auto& c : refused) {
    source.header =
        BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 4, 1, c.bitCount, c.compression, 0, 0, 0, c.coloursUsed, 0};
    EXPECT_EQ(SetDIBits(nullptr, bitmap, 0, 4, packed, info, DIB_RGB_COLORS), 0) << c.what;
  }
  GdiFlush();
  EXPECT_EQ(pixels[2 * 4] & 0xFFFFFF, 0x0000FFu) << "a refused source leaves the bitmap as it was";
  DeleteObject(bitmap);
}

TEST(GdiAnswers, AMemoryDcAnswersForTheDisplayWhateverBitmapItHolds) {
  // A memory DC is made compatible with a device and reports that device's capabilities:
  // the display's colour depth with its first monochrome pixel, a monochrome bitmap, an
  // 8-bit section or a 32-bit one.
  HDC screen = GetDC(nullptr);
  const int indexes[] = {BITSPIXEL, PLANES, NUMCOLORS, HORZRES, VERTRES, LOGPIXELSX, TECHNOLOGY, RASTERCAPS};
  auto expectDisplay = [&](HDC dc, const char* holding) {
    for (int index : indexes)
      EXPECT_EQ(GetDeviceCaps(dc, index), GetDeviceCaps(screen, index)) << holding << " " << index;
  };
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
  HDC memory = CreateCompatibleDC(nullptr);
  expectDisplay(memory, "its first bitmap");
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, nullptr);
  HGDIOBJ first = SelectObject(memory, mono);
  expectDisplay(memory, "a monochrome bitmap");
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } eight{};
  eight.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, 8, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&eight), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  SelectObject(memory, section);
  expectDisplay(memory, "an 8-bit section");
  Surface surface(4, 4);
  expectDisplay(surface.dc, "a 32-bit section");
  SelectObject(memory, first);
  DeleteDC(memory);
  DeleteObject(section);
  DeleteObject(mono);
  ReleaseDC(nullptr, screen);
}

TEST(GdiAnswers, MetricModesMapTheDeviceSizeOntoItsPixels) {
  Surface surface(4, 4);
  HDC screen = GetDC(nullptr);
  // A memory DC is compatible with the display: it reports the display's size.
  EXPECT_EQ(GetDeviceCaps(surface.dc, HORZRES), GetDeviceCaps(screen, HORZRES));
  EXPECT_EQ(GetDeviceCaps(surface.dc, VERTSIZE), GetDeviceCaps(screen, VERTSIZE));
  ReleaseDC(nullptr, screen);
  const int mmX = GetDeviceCaps(surface.dc, HORZSIZE), mmY = GetDeviceCaps(surface.dc, VERTSIZE);
  const int pxX = GetDeviceCaps(surface.dc, HORZRES), pxY = GetDeviceCaps(surface.dc, VERTRES);
  ASSERT_GT(mmX, 0);
  // Units per millimetre times 254, so that every mode is a whole number.
  const struct {
    int mode, perMillimetreTimes254;
  } modes[] = {
      {MM_LOMETRIC, 2540}, {MM_HIMETRIC, 25400}, {MM_LOENGLISH, 1000}, {MM_HIENGLISH, 10000}, {MM_TWIPS, 14400}};
  for (const auto& m : modes) {
    SetMapMode(surface.dc, m.mode);
    SIZE window{}, viewport{};
    GetWindowExtEx(surface.dc, &window);
    GetViewportExtEx(surface.dc, &viewport);
    EXPECT_NEAR(window.cx, double(mmX) * m.perMillimetreTimes254 / 254, 0.5) << m.mode;
    EXPECT_NEAR(window.cy, double(mmY) * m.perMillimetreTimes254 / 254, 0.5) << m.mode;
    EXPECT_EQ(viewport.cx, pxX) << m.mode;
    EXPECT_EQ(viewport.cy, -pxY) << m.mode;
  }
}

}  // namespace

}  // namespace gdi_answers_test
