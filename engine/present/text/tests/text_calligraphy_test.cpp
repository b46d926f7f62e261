// The calligraphy on a native render over a DC: lines in host units (width, double strokes),
// rectangles between their corners, and text in host units, black on white without palette.
#include <gtest/gtest.h>

#include <luminar/Luminar.h>
#include <luminar/LuminarTesting.h>

#include <plastrum/present/designer/Designer.h>
#include <plastrum/present/shell/present_context.h>
#include <plastrum/present/text/Calligraphy.h>
#include <plastrum/present/text/Typography.h>

#include "text_layout_support.h"

namespace text_calligraphy_test {

using namespace Present::Text;
using texttest::Canvas;
using texttest::MakeFormat;

namespace {

// Draws at 96 dpi onto a 256 by 128 canvas, where 75 host units make one pixel. The live render
// count is taken after construction, so TearDown can check that freeing the calligraphy removed
// its one owned render and left no pens or brushes alive.
class CalligraphyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitFontConfiguration(), 0);
    render_ = GetNativeRender();
    ASSERT_TRUE(NativeCreateRenderDC(render_, canvas.dc()));
    calligraphy_ = Present::NewCalligraphy(ContextCalligraphySettings(render_, 96, 96, 0, 0));
    ASSERT_NE(calligraphy_, nullptr);
    renders_ = LuminarLiveHandles(kLuminarRender);
  }
  void TearDown() override {
    Present::FreeCalligraphy(calligraphy_);
    EXPECT_EQ(LuminarLiveHandles(kLuminarRender), renders_ - 1);  // the owned render went with it
    EXPECT_EQ(LuminarLiveHandles(kLuminarPen), 0);
    EXPECT_EQ(LuminarLiveHandles(kLuminarBrush), 0);
  }
  // Rows of column x with ink.
  std::pair<int, int> InkRows(int x) {
    int top = -1, bottom = -1;
    for (int y = 0; y < 128; ++y)
      if (canvas.Pixel(x, y) != 0xFFFFFF) {
        if (top < 0) top = y;
        bottom = y;
      }
    return {top, bottom};
  }

  Canvas canvas{256, 128};
  NativeRender render_ = nullptr;
  IPresentCalligraphy* calligraphy_ = nullptr;
  LONG renders_ = 0;
};

}  // namespace

TEST_F(CalligraphyTest, LinesInHostUnits) {
  // At 75 host units per pixel the line runs from x 9.6 to 192 pixels at y 48, so column 100
  // crosses it.
  const POINT a{720, 3600}, b{14400, 3600};
  ASSERT_TRUE(calligraphy_->DrawLine(&a, &b, 0xFF0000FF, 0, 0, 0, 600));
  auto [top, bottom] = InkRows(100);
  // 600 host units divided by 75 gives 8 pixels.
  EXPECT_NEAR(bottom - top + 1, 8, 1);  // 600 host units at 96 dpi
  EXPECT_NEAR((top + bottom + 1) / 2.0, 48, 1);
  EXPECT_EQ(canvas.Pixel(100, 48), 0xFF0000u);  // blue, as a GDI colour
  RECT all{0, 0, 256, 128};
  // Clears the canvas to white so the double-stroke check sees only the second drawing.
  FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ASSERT_TRUE(calligraphy_->DrawLine(&a, &b, 0xFF0000FF, 0, 0, 1, 600));
  std::tie(top, bottom) = InkRows(100);
  // Two strokes of 8 pixels, 2.664 above and below the middle line: 41.3 .. 54.7.
  EXPECT_NEAR(top, 41, 1);
  EXPECT_NEAR(bottom, 54, 1);
}

TEST_F(CalligraphyTest, RectanglesRunBetweenTheirCornersWhicheverComesFirst) {
  // In pixels the corners are (192, 96) and (96, 48). The probes sit inside at x 100 and just
  // outside to the left at 90, to the right at 196 and above at 44.
  const RECT backwards{14400, 7200, 7200, 3600};  // x1 < x0 and y1 < y0
  ASSERT_TRUE(calligraphy_->FillRectangle(&backwards, 0xFF00FF00, 0));
  EXPECT_EQ(canvas.Pixel(100, 60), 0x00FF00u);
  EXPECT_EQ(canvas.Pixel(90, 60), 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixel(196, 60), 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixel(100, 44), 0xFFFFFFu);
  // From 9.6 to 48 pixels on both axes, so pixel (30, 30) lies inside the marked rectangle.
  const RECT marked{720, 720, 3600, 3600};
  ASSERT_TRUE(calligraphy_->DrawRectangle(&marked));
  const COLORREF inside = canvas.Pixel(30, 30);
  EXPECT_NE(inside, 0xFFFFFFu);  // a quarter of 0x2486F6 over white
  EXPECT_GT(inside & 0xFF, 0xC0u);
  // A null rectangle still reports TRUE.
  EXPECT_EQ(calligraphy_->FillRectangle(nullptr, 0, 0), TRUE);
}

TEST_F(CalligraphyTest, TextWithoutPaletteIsBlackOnWhite) {
  // The text object comes from the typography and is freed at the end of the test, so no pooled
  // use is left behind.
  TextObject* font = Present::GetPresentTypography()->NewTextObject(
      std::make_unique<TextFormat>(MakeFormat(u"DejaVu Sans", u"WenQuanYi Micro Hei", -1500)).get());
  ASSERT_NE(font, nullptr);
  CalligraphyText record{font, 720, 720, 0, 0x000000FF, 0, 0, 0x10000000};  // blue text asked for
  const std::u16string text = u"Hello";
  ASSERT_TRUE(calligraphy_->DrawText(&record, text.c_str(), 5, nullptr, nullptr));
  EXPECT_GT(canvas.CountColour(0x000000), 10);
  // No pixel comes near the requested blue, which as a COLORREF is 0xFF0000.
  EXPECT_EQ(canvas.CountColour(0xFF0000, 60), 0);
  EXPECT_GT(canvas.Ink(10, 5, 100, 40), 50);  // at 720 host units: 9.6 pixels in
  // Columns 0 to 8 stay empty because the text starts 9.6 pixels in.
  EXPECT_EQ(canvas.Ink(0, 0, 9, 128), 0);

  SIZE extent{};
  std::vector<int32_t> cumulative(5);
  // Each entry of `cumulative` holds the advance up to the end of that character, so the last one
  // equals the whole extent.
  ASSERT_TRUE(calligraphy_->MeasureText(&record, text.c_str(), 5, cumulative.data(), &extent, 0));
  EXPECT_EQ(extent.cx, cumulative[4]);
  // Between 40 and 120 pixels at 75 host units per pixel.
  EXPECT_GT(extent.cx, 40 * 75);  // host units: more than 40 pixels
  EXPECT_LT(extent.cx, 120 * 75);
  TextOutlineMetrics m{};
  m.size = sizeof m;
  EXPECT_TRUE(calligraphy_->GetOutlineMetrics(&record, 0, &m));
  EXPECT_GT(m.ascent, 900);  // host units
  CalligraphyText none = record;
  none.font = nullptr;
  // Without a text object, DrawText fails instead of drawing.
  EXPECT_FALSE(calligraphy_->DrawText(&none, text.c_str(), 5, nullptr, nullptr));
  EXPECT_TRUE(Present::GetPresentTypography()->FreeTextObject(font));
  canvas.Save("text_calligraphy.png");
}

TEST_F(CalligraphyTest, PaletteColoursTextAndTheBackgroundFillsTheRectangle) {
  BYTE palette[144] = {};
  palette[12 * 3 + 6] = 0xFF;  // entry 3: opaque red
  palette[12 * 3 + 7] = 0xFF;
  calligraphy_->SetPalette(palette);
  TextObject* font = Present::GetPresentTypography()->NewTextObject(
      std::make_unique<TextFormat>(MakeFormat(u"DejaVu Sans", u"WenQuanYi Micro Hei", -1500, 700)).get());
  // The colour field 3 selects the palette entry set above, so the text is drawn in red, 0x0000FF
  // as a COLORREF.
  CalligraphyText record{font, 720, 720, 0, 3, 0x05000000, 0x00FFFF00, 0};  // scheme 3; yellow background
  // In pixels the box spans x 4.8 to 120 and y 4.8 to 48, so pixel (110, 40) is background and not
  // text.
  const RECT box{360, 360, 9000, 3600};
  ASSERT_TRUE(calligraphy_->DrawText(&record, u"Mm", 2, nullptr, &box));
  EXPECT_GT(canvas.CountColour(0x0000FF), 20);  // red text
  EXPECT_EQ(canvas.Pixel(110, 40), 0x00FFFFu);  // yellow background inside the box
  Present::GetPresentTypography()->FreeTextObject(font);
}

// The designer makes a calligraphy only for one of its contexts that has a device, and each one it
// makes adds one live render. FreeCalligraphy ignores null and pointers it did not make, and frees
// its own, which returns the render count to where it was.
TEST(DesignerCalligraphy, MadeForTheDesignersContextsAndFreedOnlyByIt) {
  ASSERT_EQ(InitFontConfiguration(), 0);
  Canvas canvas(128, 64);
  Presentation designer;
  IPresentContext* context = designer.NewContext();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(designer.NewContextCalligraphy(context), nullptr);  // no device yet
  context->SetDevice(canvas.dc());
  const LONG renders = LuminarLiveHandles(kLuminarRender);
  IUnknown* made = designer.NewContextCalligraphy(context);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(LuminarLiveHandles(kLuminarRender), renders + 1);
  auto* calligraphy = static_cast<IPresentCalligraphy*>(made);
  const RECT box{720, 720, 2160, 2160};
  calligraphy->FillRectangle(&box, 0xFF00FF00, 0);
  EXPECT_EQ(canvas.Pixel(15, 15), 0x00FF00u);
  designer.FreeCalligraphy(nullptr);
  designer.FreeCalligraphy(reinterpret_cast<IUnknown*>(&canvas));  // not one of its own: ignored
  designer.FreeCalligraphy(made);
  EXPECT_EQ(LuminarLiveHandles(kLuminarRender), renders);
  EXPECT_EQ(designer.NewContextCalligraphy(nullptr), nullptr);
  designer.FreeContext(context);
}

TEST(CalligraphySettings, ResolutionsOfAPaintRecordAndOfAContext) {
  // 96.4 rounds to 96, and the origins 10.9 and -3.7 truncate toward zero to 10 and -3.
  const CalligraphySettings plain = PaintCalligraphySettings(nullptr, 96.4f, 120.0f, true, 2.0f, 3.0f, 10.9f, -3.7f);
  EXPECT_EQ(plain.textResolutionX, 96);
  EXPECT_FLOAT_EQ(plain.textScaleY, 120.0f);
  EXPECT_EQ(plain.originX, 10);
  EXPECT_EQ(plain.originY, -3);
  EXPECT_FALSE(plain.ownsRender);
  // The text resolution is the record's resolution times the zoom, 96 times 1.5 giving 144 and 96
  // times 2.5 giving 240, while the drawing resolution is not zoomed.
  const CalligraphySettings zoomed = PaintCalligraphySettings(nullptr, 96.0f, 96.0f, false, 1.5f, 2.5f, 0, 0);
  EXPECT_EQ(zoomed.textResolutionX, 144);
  EXPECT_EQ(zoomed.textResolutionY, 240);
  EXPECT_EQ(zoomed.drawingResolutionX, 96);  // drawing stays at the record's resolution
  // A context's settings always own their render, and 192.6 rounds to 193 for both text and
  // drawing, while the drawing scale keeps the unrounded value.
  const CalligraphySettings context = ContextCalligraphySettings(nullptr, 192.6f, 96.0f, 1.0f, 2.0f);
  EXPECT_TRUE(context.ownsRender);
  EXPECT_EQ(context.textResolutionX, 193);
  EXPECT_EQ(context.drawingResolutionX, 193);
  EXPECT_FLOAT_EQ(context.drawingScaleX, 192.6f);
}

}  // namespace text_calligraphy_test
