// Skin images: nine-grid splits, tiling, solid blocks, colour keys, filters, alpha and
// mirroring, probed by pixels and the GDI call journal.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <kx2/GdiCairo.h>
#include <kx2/ResourceContainer.h>
#include <kx2/PathMap.h>
#include <win/gdi.h>
#include <win/module.h>

#include "ornatex/core/skin_manager.h"
#include "ornatex/schema/color_filter.h"
#include "ornatex/schema/skin_image.h"

namespace skin_image_test {

namespace {

// Passed where DrawImage takes its colour key, to draw with no key; its top byte is set, so it
// equals no colour that RGB() builds.
constexpr COLORREF kNone = 0xFFFFFFFFu;
constexpr KTK_MARGINS kNoMargins{0, 0, 0, 0};

// A top-down 32-bit section from pixels given as 0xAARRGGBB, row by row.
HBITMAP Section(int w, int h, const std::vector<uint32_t>& px) {
  BITMAPINFO bmi{};
  // A negative height makes the rows top-down, so px[0] is the top-left pixel; read as
  // little-endian 32-bit values, 0xAARRGGBB lands in the section's blue, green, red, alpha byte
  // order.
  bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // px must hold w * h entries, because exactly px.size() pixels are copied into the section.
  std::memcpy(bits, px.data(), px.size() * 4);
  return b;
}

// Hands the image a bitmap directly, as loading would, so each test controls every pixel and the
// alpha flag.
void Give(CKtkSkinImage& image, int w, int h, const std::vector<uint32_t>& px, bool alpha = false) {
  image.m_hBitmap = Section(w, h, px);
  image.m_width = w;
  image.m_height = h;
  image.m_bAlpha = alpha;
}

// A memory DC over a white section.
struct Canvas {
  Canvas(int w, int h, uint32_t fill = 0x00FFFFFF)
      : bitmap(Section(w, h, std::vector<uint32_t>(size_t(w) * h, fill))), dc(CreateCompatibleDC(nullptr)) {
    old = SelectObject(dc, bitmap);
  }
  // The original object goes back into the DC before the DC and then the bitmap are deleted, since
  // GDI will not delete a bitmap still selected into a DC.
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  HBITMAP bitmap;
  HDC dc;
  HGDIOBJ old;
};

// The blits journalled while `draw` runs.
template <class Draw>
std::vector<std::string> Blits(Draw&& draw) {
  // Clearing first keeps calls from earlier tests out, and disabling right after draw keeps the
  // test's own probes out.
  Kx2GdiJournalClear();
  Kx2GdiJournalEnable(TRUE);
  draw();
  Kx2GdiJournalEnable(FALSE);
  // The first read, with no buffer, gives the size and the second fills the string; c_str() ends
  // the stream at the first NUL, so a trailing terminator adds no empty line.
  std::string text(Kx2GdiJournalRead(nullptr, 0), '\0');
  Kx2GdiJournalRead(text.data(), text.size());
  std::vector<std::string> out;
  std::istringstream lines(text.c_str());
  // Only copies are kept: any name containing Blt (BitBlt, StretchBlt and the like) and
  // AlphaBlend; fills and selections are dropped.
  for (std::string line; std::getline(lines, line);)
    if (line.find("Blt") != std::string::npos || line.find("AlphaBlend") != std::string::npos) out.push_back(line);
  return out;
}

// A 1 x 1 source rectangle tiled over 50 x 40 is expected as a single stretch rather than 2000
// one-pixel copies.
TEST(SkinImage, OnePixelSourceTiledIsOneStretch) {
  CKtkSkinImage image;
  Give(image, 3, 3, std::vector<uint32_t>(9, 0x00336699));
  image.m_solidBlocks.clear();  // no block: the copy itself is what is counted
  Canvas canvas(50, 40);
  auto blits = Blits([&] {
    image.DrawImage(canvas.dc, RECT{0, 0, 50, 40}, RECT{1, 1, 2, 2}, kNoMargins, kNone, KTK_SIZING_TILE, FALSE);
  });
  ASSERT_EQ(blits.size(), 1u);
  // rfind at position 0 checks that the journal line starts with this text.
  EXPECT_EQ(blits[0].rfind("StretchBlt 0,0 50x40 from 1,1 1x1", 0), 0u) << blits[0];
  EXPECT_EQ(canvas.At(49, 39), RGB(0x33, 0x66, 0x99));
}

TEST(SkinImage, TilingRepeatsTheSourceAndCropsAtTheEdges) {
  CKtkSkinImage image;
  Give(image, 2, 1, {0x00FF0000, 0x000000FF});
  Canvas canvas(5, 3);
  image.DrawImage(canvas.dc, RECT{0, 0, 5, 3}, RECT{0, 0, 2, 1}, kNoMargins, kNone, KTK_SIZING_TILE, FALSE);
  // Row 2 shows that the one-row source repeats downward; along it x 0, 2 and 4 are red and 1 and
  // 3 blue, x 4 being the first column of a third tile cut off by the 5-pixel width.
  for (int x = 0; x < 5; ++x) EXPECT_EQ(canvas.At(x, 2), x % 2 ? RGB(0, 0, 255) : RGB(255, 0, 0)) << x;
}

// The margins add up to 12 source rows, which cannot fit the 10-row destination, so the two
// margins share the 10 rows; the source has no middle, with rows y < top red and the rest blue.
TEST(SkinImage, SqueezedMarginsSplitByProportionWithTheBottomsParity) {
  const struct {
    int top, bottom;
    int firstBottomRow;  // the first destination row painted from the bottom margin
  } cases[] = {
      {6, 6, 4},  // 5 and 5, the bottom made 6: the source's bottom margin is even
      {7, 5, 5},  // 6 and 4, the bottom made 5
      {5, 7, 3},  // 4 and 6, the bottom made 7
  };
  for (const auto& c : cases) {
    CKtkSkinImage image;
    std::vector<uint32_t> px(size_t(2) * 12);
    for (int y = 0; y < 12; ++y) px[size_t(y) * 2] = px[size_t(y) * 2 + 1] = y < c.top ? 0x00FF0000 : 0x000000FF;
    Give(image, 2, 12, px);
    Canvas canvas(4, 10);
    image.DrawImage(canvas.dc, RECT{0, 0, 4, 10}, RECT{0, 0, 2, 12}, KTK_MARGINS{0, 0, c.top, c.bottom}, kNone, 0,
                    FALSE);
    // Since top + bottom = 12, red ends exactly where the source's bottom margin begins, so the
    // last red row and the first blue row locate the split; for {7, 5}, row 4 must be red and row
    // 5 blue.
    EXPECT_EQ(canvas.At(1, c.firstBottomRow - 1), RGB(255, 0, 0)) << c.top;
    EXPECT_EQ(canvas.At(1, c.firstBottomRow), RGB(0, 0, 255)) << c.top;
  }
}

TEST(SkinImage, MarginsFromASkinAreClamped) {
  CKtkSkinImage image;
  Give(image, 4, 4, std::vector<uint32_t>(16, 0x0000FF00));
  Canvas canvas(8, 8);
  // Negative margins count as none: one stretch of the whole source.
  auto blits = Blits([&] {
    // A single journalled blit, and green at the far corner, show the whole 4 x 4 source stretched
    // over all 8 x 8.
    image.DrawImage(canvas.dc, RECT{0, 0, 8, 8}, RECT{0, 0, 4, 4}, KTK_MARGINS{-3, -3, -5, -5}, kNone, 0, FALSE);
  });
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(canvas.At(7, 7), RGB(0, 255, 0));
  // Margins above the picture's size are cut to it: top and bottom then exceed the source.
  Canvas other(8, 8);
  // Margins of 100 on a 4 x 4 picture become 4 each; only the centre pixel (4, 4) is checked, and
  // it must stay white. The zero-sized draw that follows passes as long as it returns.
  image.DrawImage(other.dc, RECT{0, 0, 8, 8}, RECT{0, 0, 4, 4}, KTK_MARGINS{100, 100, 100, 100}, kNone, 0, FALSE);
  EXPECT_EQ(other.At(4, 4), RGB(255, 255, 255));
  // A zero-sized destination with margins splits nothing by zero.
  image.DrawImage(other.dc, RECT{0, 0, 0, 0}, RECT{0, 0, 4, 4}, KTK_MARGINS{1, 1, 1, 1}, kNone, 0, FALSE);
}

TEST(SkinImage, BorderOnlyLeavesTheCentre) {
  CKtkSkinImage image;
  std::vector<uint32_t> px(16, 0x00FF0000);
  // Indices 5, 6, 9 and 10 are the pixels (1,1), (2,1), (1,2) and (2,2): a blue 2 x 2 centre
  // inside a one-pixel red border that matches the margins of 1.
  px[5] = px[6] = px[9] = px[10] = 0x000000FF;
  Give(image, 4, 4, px);
  Canvas canvas(12, 12);
  // With the last argument TRUE, the corner (0, 0) and the right edge at (11, 6) are painted red
  // while the centre (6, 6) stays white; the same call with FALSE then fills the centre blue.
  image.DrawImage(canvas.dc, RECT{0, 0, 12, 12}, RECT{0, 0, 4, 4}, KTK_MARGINS{1, 1, 1, 1}, kNone, 0, TRUE);
  EXPECT_EQ(canvas.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(11, 6), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(6, 6), RGB(255, 255, 255));
  image.DrawImage(canvas.dc, RECT{0, 0, 12, 12}, RECT{0, 0, 4, 4}, KTK_MARGINS{1, 1, 1, 1}, kNone, 0, FALSE);
  EXPECT_EQ(canvas.At(6, 6), RGB(0, 0, 255));
}

TEST(SkinImage, OneColourFramesAndEdgesArePaintedAsFills) {
  CKtkSkinImage image;
  // Two frames of 6 x 4: the first mixed with a one-colour right edge, the second one colour.
  std::vector<uint32_t> px(size_t(6) * 8, 0x00123456);
  // Only x < 4 of the first frame is checkered, which leaves its columns 4 and 5 and the whole
  // second frame at 0x123456.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) px[size_t(y) * 6 + x] = (x + y) % 2 ? 0x00FF0000 : 0x0000FF00;
  Give(image, 6, 8, px);
  // The rectangles expected below read these margins as left 1, right 2, top 1, bottom 1: the
  // right-edge block spans x 4 to 6, and rows 1 to 3 between the top and bottom margins.
  image.PrepareSolidBlocks(2, FALSE, KTK_MARGINS{1, 2, 1, 1});
  bool frame = false, rightEdge = false;
  // Block rectangles are in bitmap coordinates; the test only checks that these two blocks are
  // present, not their colours or any other blocks.
  for (const auto& b : image.m_solidBlocks) {
    frame |= b.rect.left == 0 && b.rect.top == 4 && b.rect.right == 6 && b.rect.bottom == 8;
    rightEdge |= b.rect.left == 4 && b.rect.top == 1 && b.rect.right == 6 && b.rect.bottom == 3;
  }
  EXPECT_TRUE(frame);      // touches the bitmap's right and bottom edges
  EXPECT_TRUE(rightEdge);  // touches the right edge
  Canvas canvas(20, 20);
  auto blits = Blits([&] {
    image.DrawImage(canvas.dc, RECT{0, 0, 20, 20}, RECT{0, 4, 6, 8}, KTK_MARGINS{1, 2, 1, 1}, kNone, 0, FALSE);
  });
  // An empty journal means the whole frame was painted as fills; the streamed blits[0] is
  // evaluated only when the check fails, so it is read only when a blit exists.
  EXPECT_TRUE(blits.empty()) << blits[0];
  EXPECT_EQ(canvas.At(19, 19), RGB(0x12, 0x34, 0x56));
}

TEST(SkinImage, ColourKeyKeepsTheDestinationUnderTheKey) {
  CKtkSkinImage image;
  Give(image, 2, 1, {0x00FF00FF, 0x0000FF00});
  Canvas canvas(4, 2, 0x00000080);
  // The 2 x 1 source is stretched to 4 x 2. The magenta half over x 0 to 1 is keyed out, which
  // leaves the navy fill at (0, 0), and green covers x 2 to 3.
  image.DrawImage(canvas.dc, RECT{0, 0, 4, 2}, RECT{0, 0, 2, 1}, kNoMargins, RGB(255, 0, 255), 0, FALSE);
  EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 0x80));
  EXPECT_EQ(canvas.At(3, 1), RGB(0, 255, 0));
  EXPECT_EQ(image.m_lastTransparent, RGB(255, 0, 255));
}

struct Invert : CKtkSkinManagerColorFilter {
  // Complements red, green and blue and keeps the top byte zero: black becomes white and magenta
  // becomes green.
  void ApplyColorFilter(COLORREF& c) override { c = (~c) & 0x00FFFFFF; }
};

TEST(SkinImage, ColourFiltersApplyOnceAndSpareTheKey) {
  CKtkSkinManager* manager = KtkSkinManager();
  // The manager is process-wide, so this filter stays in force for later tests until
  // RemoveColorFilters at the end.
  manager->AddColorFilter(std::make_unique<Invert>());
  CKtkSkinImage image;
  image.m_pManager = manager;
  Give(image, 2, 1, {0x00FF00FF, 0x00000000});
  Canvas canvas(2, 1, 0x00808080);
  image.DrawImage(canvas.dc, RECT{0, 0, 2, 1}, RECT{0, 0, 2, 1}, kNoMargins, RGB(255, 0, 255), 0, FALSE);
  // Had the filter reached the key colour, magenta would have turned green and been painted over
  // the grey.
  EXPECT_EQ(canvas.At(0, 0), RGB(0x80, 0x80, 0x80));  // the key stayed the key
  EXPECT_EQ(canvas.At(1, 0), RGB(255, 255, 255));
  EXPECT_TRUE(image.m_bColorFiltered);
  // The second draw has no key; an image filtered a second time would turn the white pixel back to
  // black.
  image.DrawImage(canvas.dc, RECT{0, 0, 2, 1}, RECT{0, 0, 2, 1}, kNoMargins, kNone, 0, FALSE);
  EXPECT_EQ(canvas.At(1, 0), RGB(255, 255, 255));  // not inverted twice
  manager->RemoveColorFilters();
}

TEST(SkinImage, AlphaImageFollowsTheDcsOrientationAndComesBack) {
  CKtkSkinImage image;
  Give(image, 3, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, true);
  Canvas plain(3, 1), mirrored(3, 1), again(3, 1);
  // A right-to-left DC mirrors x, and the image records that it flipped itself for it.
  SetLayout(mirrored.dc, LAYOUT_RTL);
  image.DrawImage(mirrored.dc, RECT{0, 0, 3, 1}, RECT{0, 0, 3, 1}, kNoMargins, kNone, 0, FALSE);
  EXPECT_TRUE(image.m_bMirrored);
  image.DrawImage(again.dc, RECT{0, 0, 3, 1}, RECT{0, 0, 3, 1}, kNoMargins, kNone, 0, FALSE);
  EXPECT_FALSE(image.m_bMirrored);
  EXPECT_EQ(again.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(again.At(2, 0), RGB(0, 0, 255));
  CKtkSkinImage fresh;
  Give(fresh, 3, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, true);
  fresh.DrawImage(plain.dc, RECT{0, 0, 3, 1}, RECT{0, 0, 3, 1}, kNoMargins, kNone, 0, FALSE);
  // The image that was once drawn mirrored must paint the same as one never mirrored, so the flip
  // was undone for the plain DC.
  for (int x = 0; x < 3; ++x) EXPECT_EQ(again.At(x, 0), plain.At(x, 0)) << x;
}

TEST(SkinImage, LoadsAlphaResourcesPremultiplied) {
  // Builds a packed DIB: a 40-byte header with width 2, height 1, one plane and 32 bits per pixel,
  // the other header fields zero, then the same pixel twice in little-endian byte order.
  auto dib = [](uint32_t pixel) {
    std::vector<uint8_t> v(40, 0);
    const uint32_t fields[] = {40, 2, 1};
    std::memcpy(v.data(), fields, 12);
    v[12] = 1;
    v[14] = 32;
    for (int i = 0; i < 2; ++i)
      for (int b = 0; b < 4; ++b) v.push_back(static_cast<uint8_t>(pixel >> (8 * b)));
    return v;
  };
  kx2::rsrc::ContainerWriter writer;
  // Resource type 2 is the standard bitmap type. HALF has alpha 0x80 and OPAQUE has alpha 0xFF,
  // both over the colour FF 80 40.
  writer.Add(uint16_t{2}, std::u16string(u"HALF"), 0, dib(0x80FF8040));
  writer.Add(uint16_t{2}, std::u16string(u"OPAQUE"), 0, dib(0xFFFF8040));
  const char* tmp = std::getenv("TMPDIR");
  // Falls back to /tmp when TMPDIR is unset or empty.
  const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/skinimages.rsrc";
  const auto bytes = writer.Build();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  // Loaded as a data file only, for its resources; ToWindowsPath turns the POSIX path into one
  // that LoadLibraryExW takes.
  HMODULE module = LoadLibraryExW(kx2::ToWindowsPath(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  CKtkSkinImage half, opaque, missing;
  ASSERT_TRUE(half.LoadFromResource(module, u"HALF"));
  EXPECT_TRUE(half.m_bAlpha);
  EXPECT_EQ(half.GetExtent().cx, 2);
  Canvas probe(2, 1, 0);
  // The image's bitmap is selected into a spare DC so GetPixel can read it, and the canvas's own
  // bitmap is put back right after.
  SelectObject(probe.dc, half.m_hBitmap);
  // Premultiplied by alpha 0x80: 0xFF becomes 0x80, 0x80 becomes 0x40 and 0x40 becomes 0x20.
  EXPECT_EQ(GetPixel(probe.dc, 0, 0), RGB(0x80, 0x40, 0x20));  // premultiplied
  SelectObject(probe.dc, probe.bitmap);
  ASSERT_TRUE(opaque.LoadFromResource(module, u"OPAQUE"));
  // When every pixel is opaque, the image loads without the alpha flag.
  EXPECT_FALSE(opaque.m_bAlpha);
  EXPECT_FALSE(missing.LoadFromResource(module, u"NONE"));
  // A failed load leaves the image with zero width.
  EXPECT_EQ(missing.GetExtent().cx, 0);
  FreeLibrary(module);
}

}  // namespace

}  // namespace skin_image_test
