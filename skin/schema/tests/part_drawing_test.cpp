// Theme part drawing from a folder skin: backgrounds by type, frames by state, true size,
// glyphs and border fills, probed by pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <win/gdi.h>

#include "ornatex/schema/resource_file.h"
#include "ornatex/schema/schema.h"
#include "ornatex/schema/skin_class.h"
#include "ornatex/schema/skin_loader.h"
#include "ornatex/schema/skin_writer.h"

namespace part_drawing_test {

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// Returns TMPDIR, or /tmp when TMPDIR is unset or empty, so the skin folder always has a base
// path.
std::string Temp() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// A memory DC holding a w × h bitmap compatible with the screen, filled white first so that any
// pixel still white after a draw shows that the drawing did not reach it.
struct Canvas {
  Canvas(int w, int h) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    // The previously selected object is kept so the destructor can select it back before deleting
    // the bitmap, which would otherwise still be selected into the DC.
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    HBRUSH white = CreateSolidBrush(kWhite);
    FillRect(dc, &all, white);
    DeleteObject(white);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

class PartDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three 4 x 4 frames side by side: red, green, blue.
    files_.WriteBitmap("strip.bmp", 12, 4, [](int x, int) {
      return x < 4 ? RGB(255, 0, 0) : x < 8 ? RGB(0, 255, 0) : RGB(0, 0, 255);
    });
    // A single-colour 20 × 20 image, larger than the 10 × 10 rectangles it is drawn into, for the
    // true-size and part-size cases.
    files_.WriteBitmap("big.bmp", 20, 20, [](int, int) { return RGB(10, 20, 30); });
  }
  // Writes the INI, opens the folder with it and builds a schema, then returns its Button class or
  // null; the schema is held in schema_ so the returned class stays valid for the rest of the
  // test.
  CKtkSkinManagerClass* Load(const std::vector<std::u16string>& lines) {
    files_.WriteIni(lines, "skin.ini");
    EXPECT_TRUE(reader_.Open(files_.WindowsPath().c_str(), u"skin.ini"));
    schema_.reset(KtkLoadSkinSchema(reader_));
    return KtkSchemaClass(*schema_, u"Button");
  }
  CKtkSkinFolderWriter files_{Temp() + "/partskin"};
  CKtkSkinManagerResourceFile reader_;
  std::unique_ptr<CKtkSkinManagerSchema> schema_;
};

TEST_F(PartDrawing, BackgroundTypesAndStateFrames) {
  CKtkSkinManagerClass* button = Load({u"[Button]", u"ImageFile = strip.bmp", u"ImageCount = 3", u"[Button.2]",
                                       u"BgType = 2", u"ImageFile = strip.bmp"});
  ASSERT_NE(button, nullptr);
  Canvas canvas(10, 10);
  EXPECT_EQ(button->DrawThemeBackground(canvas.dc, 2, 1, RECT{0, 0, 10, 10}), 1);  // type 2: nothing
  EXPECT_EQ(canvas.At(5, 5), kWhite);
  // State s picks frame s - 1 of the three-frame strip, so 2 gives green and 3 blue; state 0, and
  // state 4 past the last frame, both give the first, red frame.
  const struct {
    int state;
    COLORREF color;
  } states[] = {
      {0, RGB(255, 0, 0)}, {1, RGB(255, 0, 0)}, {2, RGB(0, 255, 0)}, {3, RGB(0, 0, 255)}, {4, RGB(255, 0, 0)}};
  for (const auto& s : states) {
    EXPECT_EQ(button->DrawThemeBackground(canvas.dc, 1, s.state, RECT{0, 0, 10, 10}), 1);
    EXPECT_EQ(canvas.At(5, 5), s.color) << s.state;
  }
  // EDIT still yields a class though the skin has no Edit section; its draw returns 0 because it
  // has no image, while an unknown name yields null.
  CKtkSkinManagerClass* edit = KtkSchemaClass(*schema_, u"EDIT");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->DrawThemeBackground(canvas.dc, 1, 1, RECT{0, 0, 10, 10}), 0);  // no image
  EXPECT_EQ(KtkSchemaClass(*schema_, u"NoSuchClass"), nullptr);
}

TEST_F(PartDrawing, TrueSizeLargerThanTheRectangleOverflowsRightAndBottom) {
  CKtkSkinManagerClass* button = Load({u"[Button]", u"ImageFile = big.bmp", u"SizingType = 0"});
  Canvas canvas(40, 40);
  // SizingType 0 draws the image at its own 20 × 20 size from the rectangle's top-left corner, so
  // it covers (10, 10) to (29, 29) although the rectangle ends at 20.
  EXPECT_EQ(button->DrawThemeBackground(canvas.dc, 1, 1, RECT{10, 10, 20, 20}), 1);
  EXPECT_EQ(canvas.At(9, 15), kWhite);  // nothing left of the rectangle
  EXPECT_EQ(canvas.At(15, 9), kWhite);  // nor above it
  EXPECT_EQ(canvas.At(10, 10), RGB(10, 20, 30));
  EXPECT_EQ(canvas.At(29, 29), RGB(10, 20, 30));  // 20 x 20 from the corner
  EXPECT_EQ(canvas.At(30, 30), kWhite);
}

TEST_F(PartDrawing, GlyphWithoutSizeChosenFilesAnswersZeroAfterTheBackground) {
  CKtkSkinManagerClass* button =
      Load({u"[Button]", u"ImageFile = strip.bmp", u"ImageCount = 3", u"GlyphType = 1", u"ImageSelectType = 1"});
  Canvas canvas(10, 10);
  EXPECT_EQ(button->DrawThemeBackground(canvas.dc, 1, 2, RECT{0, 0, 10, 10}), 1);
  EXPECT_EQ(canvas.At(5, 5), RGB(0, 255, 0));  // the background was drawn
  // The glyph settings ask for size-chosen files, but the skin names none, so DrawGlyph answers 0
  // even though the background was drawn.
  EXPECT_EQ(button->DrawGlyph(canvas.dc, 1, 2, RECT{0, 0, 10, 10}), 0);
}

TEST_F(PartDrawing, BorderFillPaintsFourStripsAndTheFill) {
  CKtkSkinManagerClass* button =
      Load({u"[Button]", u"BgType = 1", u"BorderSize = 2", u"BorderColor = 255, 0, 0", u"FillColor = 0, 0, 255",
            u"[Button.3]", u"BgType = 1", u"BorderColor = 0, 255, 0", u"BorderOnly = true", u"FillColor = 0, 0, 255"});
  Canvas canvas(12, 12);
  // BorderSize 2 on (1, 1)-(11, 11) gives border strips at x or y equal to 1, 2, 9 or 10; each
  // probed point lies in one of them, (3, 3) is the first fill pixel, and (0, 0) is outside the
  // rectangle.
  EXPECT_EQ(button->DrawThemeBackground(canvas.dc, 1, 1, RECT{1, 1, 11, 11}), 1);
  for (POINT p : {POINT{1, 1}, POINT{10, 10}, POINT{1, 6}, POINT{10, 6}, POINT{6, 2}, POINT{6, 9}})
    EXPECT_EQ(canvas.At(p.x, p.y), RGB(255, 0, 0)) << p.x << "," << p.y;
  EXPECT_EQ(canvas.At(3, 3), RGB(0, 0, 255));
  EXPECT_EQ(canvas.At(0, 0), kWhite);
  Canvas borderOnly(12, 12);
  // Part 3 has no BorderSize of its own; its green border reaches the corner while the inside
  // stays white, so BorderOnly paints no fill.
  EXPECT_EQ(button->DrawThemeBackground(borderOnly.dc, 3, 1, RECT{0, 0, 12, 12}), 1);
  EXPECT_EQ(borderOnly.At(0, 0), RGB(0, 255, 0));
  EXPECT_EQ(borderOnly.At(6, 6), kWhite);
}

}  // namespace

namespace {

TEST_F(PartDrawing, PartSizesByKind) {
  CKtkSkinManagerClass* button =
      Load({u"[Button]", u"ImageFile = strip.bmp", u"ImageCount = 3", u"[Button.2]", u"ImageFile = strip.bmp",
            u"ImageCount = 3", u"UniformSizing = true", u"[Button.3]", u"ImageFile = big.bmp", u"ImageCount = 1",
            u"SizingType = 0", u"[Button.4]", u"BgType = 1"});
  const RECT rect{0, 0, 30, 10};
  SIZE size{-1, -1};
  // Kind 1 answers the frame's own size, the 12-pixel strip split into three 4 × 4 frames; kind 2
  // answers the size the part is drawn at in the rectangle.
  ASSERT_TRUE(button->GetPartSize(1, 1, &rect, 1, &size));
  EXPECT_EQ(size.cx, 4);
  EXPECT_EQ(size.cy, 4);
  ASSERT_TRUE(button->GetPartSize(1, 1, &rect, 2, &size));
  EXPECT_EQ(size.cx, 30);  // stretched: the rectangle's size
  // Without a rectangle a stretched part has nothing to take its size from, so the width is 0
  // while the call still succeeds.
  ASSERT_TRUE(button->GetPartSize(1, 1, nullptr, 2, &size));
  EXPECT_EQ(size.cx, 0);
  // The 4 × 4 frame scaled to the rectangle's height of 10 keeps its shape, so its width becomes
  // 10.
  ASSERT_TRUE(button->GetPartSize(2, 1, &rect, 2, &size));
  EXPECT_EQ(size.cx, 10);  // uniform: the width follows the height
  ASSERT_TRUE(button->GetPartSize(3, 1, &rect, 2, &size));
  EXPECT_EQ(size.cx, 20);  // true size: the frame
  size = SIZE{-1, -1};
  // A failing call leaves the output untouched, which the -1 sentinel set just before shows.
  EXPECT_FALSE(button->GetPartSize(4, 1, &rect, 1, &size));  // a border fill has no image
  EXPECT_EQ(size.cx, -1);
}

// Counts pixels exactly equal to the colour over w × h; blended edge pixels do not match, so the
// thresholds below are kept low.
int Count(const Canvas& canvas, int w, int h, COLORREF color) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) n += canvas.At(x, y) == color;
  return n;
}

TEST_F(PartDrawing, TextInThePartsColourWithItsShadow) {
  CKtkSkinManagerClass* button = Load({u"[Button]", u"TextColor = 200, 0, 0", u"TextShadowType = 1",
                                       u"TextShadowOffset = 2, 2", u"TextShadowColor = 0, 0, 200"});
  Canvas canvas(60, 24);
  // A bold 16-pixel face makes the two letters large enough to leave more than the threshold
  // counts of both the text and the shadow colour.
  HFONT font = CreateFontW(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
  HGDIOBJ old = SelectObject(canvas.dc, font);
  EXPECT_TRUE(button->DrawText(canvas.dc, 1, 1, u"Wm", 0, RECT{0, 0, 60, 24}));
  SelectObject(canvas.dc, old);
  DeleteObject(font);
  EXPECT_GT(Count(canvas, 60, 24, RGB(200, 0, 0)), 10);
  EXPECT_GT(Count(canvas, 60, 24, RGB(0, 0, 200)), 5);
  // A new DC starts in OPAQUE mode, so this checks that DrawText leaves the background mode as it
  // found it.
  EXPECT_EQ(GetBkMode(canvas.dc), OPAQUE);  // put back
}

}  // namespace

}  // namespace part_drawing_test
