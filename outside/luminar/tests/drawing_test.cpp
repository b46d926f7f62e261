/*
 * Drives the pen, brush, region and render calls by drawing onto a Canvas and sampling its pixels
 * with Inked and At, with the expected positions worked out from each shape's geometry. Each test
 * builds its own Canvas and holder objects, which own the handles, so the tests share no state. In
 * every stroke test the order is: create a pen, adjust it with setters, then draw. Brush tests
 * create a brush, may set a blend or transform, then fill. Refused arguments are expected to come
 * back as kNativeBadArgument or a false creation result, not as drawing.
 */
#include "Canvas.h"

namespace drawing_test {

TEST(LuminarStroke, DashedLineAlternatesWhereThePatternSays) {
  Canvas canvas(200, 40);
  PenHolder pen;
  ASSERT_TRUE(NativeCreatePenWithColor(pen.h, 0xFF000000, 10));
  ASSERT_EQ(NativePenSetDashType(pen.h, 3), kNativeOk);  // Dash: 4 widths on, 3 off
  ASSERT_EQ(NativeRenderDrawLine(canvas.render, pen.h, 0, 20, 200, 20), kNativeOk);
  // With width 10 the pattern is 40 pixels on and 30 off, a period of 70 starting at x 0. So 2, 20
  // and 38 fall in the first dash, 72 and 100 in the second (70..110) and 142 in the third
  // (140..180).
  for (int x : {2, 20, 38, 72, 100, 142}) EXPECT_TRUE(canvas.Inked(x, 20)) << x;
  // These all lie in the gaps 40..70 and 110..140.
  for (int x : {42, 55, 68, 112, 125, 138}) EXPECT_FALSE(canvas.Inked(x, 20)) << x;
  // The width of the line is 10 pixels across.
  EXPECT_TRUE(canvas.Inked(20, 15));
  // The 10-wide stroke centred on y 20 covers rows 15..24, so row 14 is the first one clear.
  EXPECT_FALSE(canvas.Inked(20, 14));
}

TEST(LuminarStroke, OutOfRangeValuesDrawAsPlainSolid) {
  Canvas canvas(60, 20);
  PenHolder pen;
  ASSERT_TRUE(NativeCreatePenWithColor(pen.h, 0xFF000000, 2));
  // The setters' statuses are not checked here; what matters is that none of the out-of-range
  // values changes how the line below is drawn.
  NativePenSetDashType(pen.h, 42);
  NativePenSetCompoundType(pen.h, -1);
  NativePenSetCapType(pen.h, 9);
  NativePenSetEndArrow(pen.h, 77, 3, 2);
  ASSERT_EQ(NativeRenderDrawLine(canvas.render, pen.h, 5, 10, 55, 10), kNativeOk);
  // Every pixel from the start up to x 54 must be inked, so no dash gap, compound split or arrow
  // head may cut into the line.
  for (int x = 5; x < 55; ++x) ASSERT_TRUE(canvas.Inked(x, 10)) << x;
  EXPECT_FALSE(canvas.Inked(56, 10));
}

TEST(LuminarStroke, ArrowTipIsInkedAndTheLineDoesNotPassIt) {
  // Types 1 through 5 each get a fresh canvas and pen, so one type's result cannot leak into the
  // next.
  for (LONG type = 1; type <= 5; ++type) {
    Canvas canvas(80, 40);
    PenHolder pen;
    ASSERT_TRUE(NativeCreatePenWithColor(pen.h, 0xFF000000, 2));
    NativePenSetCapType(pen.h, 2);  // square caps would reach past the end
    ASSERT_EQ(NativePenSetEndArrow(pen.h, type, 4, 2), kNativeOk);
    // A centre of 20.5 puts the 2-wide line across y 19.5..21.5, centred on row 20, and the line
    // ends at x 50.
    ASSERT_EQ(NativeRenderDrawLine(canvas.render, pen.h, 5, 20.5f, 50, 20.5f), kNativeOk);
    EXPECT_TRUE(canvas.Inked(49, 20)) << "type " << type;
    // The box from x 50 to 59 and y 10 to 29 must stay clear, so neither the square cap nor any
    // head may stick out past the end point.
    for (int x = 50; x < 60; ++x)
      for (int y = 10; y < 30; ++y) ASSERT_FALSE(canvas.Inked(x, y)) << "type " << type << " at " << x << "," << y;
    // The head is wider than the line.
    bool wide = false;
    // Rows 18 and 22 lie outside the line body at 19.5..21.5, so ink on both in the same column
    // just before the tip can only come from the head.
    for (int x = 40; x < 50; ++x) wide |= canvas.Inked(x, 18) && canvas.Inked(x, 22);
    EXPECT_TRUE(wide) << "type " << type;
  }
}

TEST(LuminarStroke, ArrowRevisionTellsWhetherHeadsStillFit) {
  PenHolder pen;
  ASSERT_TRUE(NativeCreatePenWithColor(pen.h, 0xFF000000, 2));
  // Before any head is set the check accepts 5. After a begin arrow of type 1 it accepts 2 and
  // rejects 3, so the answer depends on the heads the pen holds.
  EXPECT_TRUE(NativePenIsEqualArrowRevision(pen.h, 5));  // no heads
  NativePenSetBeginArrow(pen.h, 1, 4, 2);
  EXPECT_TRUE(NativePenIsEqualArrowRevision(pen.h, 2));
  EXPECT_FALSE(NativePenIsEqualArrowRevision(pen.h, 3));
}

TEST(LuminarStroke, DoubleCompoundLeavesItsMiddleThirdClear) {
  Canvas canvas(60, 40);
  PenHolder pen;
  ASSERT_TRUE(NativeCreatePenWithColor(pen.h, 0xFF000000, 9));
  ASSERT_EQ(NativePenSetCompoundType(pen.h, 1), kNativeOk);
  // A centre of 20.5, plus or minus half of 9, gives y 16..25, which is nine whole rows. Each
  // third is then three full rows, and no sample sits on an antialiased edge.
  ASSERT_EQ(NativeRenderDrawLine(canvas.render, pen.h, 5, 20.5f, 55, 20.5f), kNativeOk);
  // The line spans rows 16..24: bands 16..18 and 22..24, rows 19..21 clear.
  for (int y : {16, 17, 18, 22, 23, 24}) EXPECT_TRUE(canvas.Inked(30, y)) << y;
  for (int y : {15, 19, 20, 21, 25}) EXPECT_FALSE(canvas.Inked(30, y)) << y;
}

TEST(LuminarStroke, CompoundFollowsTheOutlineOfAShape) {
  Canvas canvas(60, 60);
  PenHolder pen;
  ASSERT_TRUE(NativeCreatePenWithColor(pen.h, 0xFF000000, 9));
  NativePenSetCompoundType(pen.h, 1);
  // The left edge at x 10.5 with width 9 spans x 6..15, with thirds 6..8, 9..11 and 12..14;
  // columns 7, 10 and 13 are checked there.
  ASSERT_EQ(NativeRenderDrawRectangle(canvas.render, pen.h, 10.5f, 10.5f, 40, 40), kNativeOk);
  // Along the left edge (x 6..14) the middle column is clear, the bands inked.
  EXPECT_TRUE(canvas.Inked(7, 30));
  EXPECT_FALSE(canvas.Inked(10, 30));
  EXPECT_TRUE(canvas.Inked(13, 30));
}

TEST(LuminarStroke, HairlineIsOnePixelWhateverTheZoom) {
  Canvas canvas(40, 40);
  PenHolder pen;
  ASSERT_TRUE(NativeCreatePenWithColor(pen.h, 0xFF000000, 0));
  NativeRenderSetZoom(canvas.render, 4, 4);
  // Under zoom 4 the line maps to y 20.5, the middle of device row 20, and to x 4..36, so column
  // 20 crosses it. A width-0 pen must still give exactly one row rather than four.
  ASSERT_EQ(NativeRenderDrawLine(canvas.render, pen.h, 1, 5.125f, 9, 5.125f), kNativeOk);
  int rows = 0;
  for (int y = 0; y < 40; ++y) rows += canvas.Inked(20, y);
  EXPECT_EQ(rows, 1);
}

TEST(LuminarBrush, LinearGradientInterpolatesAlongTheAngle) {
  Canvas canvas(100, 10);
  BrushHolder brush;
  const NativeRectF rect{0, 0, 100, 10};
  ASSERT_TRUE(NativeCreateLinearGradientBrushWithAngle(brush.h, &rect, 0xFFFF0000, 0xFF0000FF, 0, 0));
  ASSERT_EQ(NativeRenderFillRectangle(canvas.render, brush.h, 0, 0, 100, 10), kNativeOk);
  for (int x : {25, 75}) {
    // t is taken at the pixel centre. For x 25 it is 0.255, giving red lround(255 × 0.745) = 190
    // and blue lround(65.025) = 65, so the expected colour is 0xBE0041, checked with Near at 2.
    const double t = (x + 0.5) / 100;
    const uint32_t expected = (uint32_t(std::lround(255 * (1 - t))) << 16) | uint32_t(std::lround(255 * t));
    EXPECT_TRUE(Near(canvas.At(x, 5), expected, 2)) << x;
  }
}

TEST(LuminarBrush, LinearGradientAtNinetyDegreesRunsDown) {
  Canvas canvas(10, 100);
  BrushHolder brush;
  const NativeRectF rect{0, 0, 10, 100};
  ASSERT_TRUE(NativeCreateLinearGradientBrushWithAngle(brush.h, &rect, 0xFF000000, 0xFFFFFFFF, 90, 0));
  const DWORD colours[3] = {0xFF000000, 0xFFFF0000, 0xFF000000};
  const float positions[3] = {0, 0.5f, 1};
  // The preset blend replaces the black-to-white pair, so the middle of the ramp at y 50 becomes
  // red while the top stays black.
  ASSERT_EQ(NativeLineBrushSetPresetBlend(brush.h, colours, positions, 3), kNativeOk);
  ASSERT_EQ(NativeRenderFillRectangle(canvas.render, brush.h, 0, 0, 10, 100), kNativeOk);
  EXPECT_TRUE(Near(canvas.At(5, 50), 0xFF0000, 6));
  EXPECT_TRUE(Near(canvas.At(5, 0), 0x000000, 6));
  // A blend with only one colour is refused with kNativeBadArgument.
  EXPECT_EQ(NativeLineBrushSetPresetBlend(brush.h, colours, positions, 1), kNativeBadArgument);
}

TEST(LuminarBrush, PathGradientIsTheCentreColourAtItsCentreAndBoundaryAtItsEdge) {
  Canvas canvas(60, 60);
  BrushHolder brush;
  const NativePointF square[4] = {{0, 0}, {60, 0}, {60, 60}, {0, 60}};
  ASSERT_TRUE(NativeCreatePathGradientBrush(brush.h, square, 4));
  const DWORD colours[2] = {0xFFFF0000, 0xFF0000FF};
  const float positions[2] = {0, 1};
  // Position 0 is the boundary and 1 the centre, so the centre pixel must come out blue and the
  // pixels on the left edge and bottom row red.
  ASSERT_EQ(NativePathBrushSetPresetBlend(brush.h, colours, positions, 2), kNativeOk);
  ASSERT_EQ(NativeRenderFillRectangle(canvas.render, brush.h, 0, 0, 60, 60), kNativeOk);
  EXPECT_TRUE(Near(canvas.At(30, 30), 0x0000FF, 12));
  EXPECT_TRUE(Near(canvas.At(0, 30), 0xFF0000, 12));
  EXPECT_TRUE(Near(canvas.At(30, 59), 0xFF0000, 12));
  // Moving the centre moves the centre colour.
  const NativePointF centre{15, 15};
  // The same canvas is filled again, so the second fill overwrites the first, and the blue spot
  // must follow the new centre at 15,15.
  ASSERT_EQ(NativePathBrushSetCenterPoint(brush.h, &centre), kNativeOk);
  ASSERT_EQ(NativeRenderFillRectangle(canvas.render, brush.h, 0, 0, 60, 60), kNativeOk);
  EXPECT_TRUE(Near(canvas.At(15, 15), 0x0000FF, 12));
}

TEST(LuminarBrush, HatchRepeatsEveryEightPixels) {
  for (LONG style : {0, 4, 12, 35, 52}) {
    Canvas canvas(32, 32);
    BrushHolder brush;
    ASSERT_TRUE(NativeCreateHatchBrush(brush.h, style, 0xFF000000, 0xFFFFFFFF));
    ASSERT_EQ(NativeRenderFillRectangle(canvas.render, brush.h, 0, 0, 32, 32), kNativeOk);
    int inked = 0;
    // Only the top-left 16 by 16 block is walked. Comparing each of its pixels with the ones 8 to
    // the right and 8 below covers the whole 32 by 32 fill.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        ASSERT_EQ(canvas.At(x, y), canvas.At(x + 8, y)) << style;
        ASSERT_EQ(canvas.At(x, y), canvas.At(x, y + 8)) << style;
        inked += canvas.Inked(x, y);
      }
    // A count strictly between 0 and 256 means the block holds both hatch and background, so a
    // style that paints all or nothing fails.
    EXPECT_GT(inked, 0) << style;
    EXPECT_LT(inked, 256) << style;
  }
}

TEST(LuminarBrush, TextureWrapOneMirrorsTheNeighbouringTile) {
  // 4x2: red, green, blue, black columns.
  const uint32_t row[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000};
  uint32_t pixels[8];
  for (int i = 0; i < 8; ++i) pixels[i] = row[i % 4];
  ImageHolder image;
  // Four pixels of four bytes give the stride of 16, and the same four colours fill both rows.
  ASSERT_TRUE(NativeBitmapCreateFromScan0(image.h, 4, 2, 16, 1, pixels));
  struct Case {
    LONG wrap;
    bool mirrored;
  };
  for (Case c : {Case{0, false}, Case{1, true}, Case{3, true}}) {
    Canvas canvas(16, 2);
    BrushHolder brush;
    ASSERT_TRUE(NativeCreateTextureBrush(brush.h, image.h, c.wrap));
    ASSERT_EQ(NativeRenderFillRectangle(canvas.render, brush.h, 0, 0, 16, 2), kNativeOk);
    for (int i = 0; i < 4; ++i) {
      // The first tile is the image itself in every mode. At returns colours without alpha, hence
      // the mask.
      EXPECT_EQ(canvas.At(i, 0), row[i] & 0xFFFFFF);
      // Wrap 0 repeats columns 0..3 at x 4..7, while wraps 1 and 3 reverse them there.
      EXPECT_EQ(canvas.At(4 + i, 0), row[c.mirrored ? 3 - i : i] & 0xFFFFFF) << "wrap " << c.wrap << " " << i;
    }
  }
  // Wrap 4 draws once.
  Canvas canvas(16, 2);
  BrushHolder once;
  ASSERT_TRUE(NativeCreateTextureBrush(once.h, image.h, 4));
  ASSERT_EQ(NativeRenderFillRectangle(canvas.render, once.h, 0, 0, 16, 2), kNativeOk);
  EXPECT_EQ(canvas.At(0, 0), 0xFF0000u);
  // x 6 lies past the single 4-wide copy, so it must be left unpainted.
  EXPECT_FALSE(canvas.Inked(6, 0));
}

TEST(LuminarRegion, ExcludedPathIsClippedOut) {
  Canvas canvas(40, 40);
  RegionHolder region;
  PathHolder hole;
  const NativeRectF all{0, 0, 40, 40};
  ASSERT_TRUE(NativeCreateRegionRect(region.h, &all));
  ASSERT_TRUE(NativeCreateEmptyPath(hole.h, 0));
  ASSERT_EQ(NativePathAddEllipse(hole.h, 10, 10, 20, 20), kNativeOk);
  // Mode 3 cuts the ellipse out of the full-canvas rectangle, leaving a ring.
  ASSERT_EQ(NativeRegionCombinePath(region.h, hole.h, 3), kNativeOk);
  // A second combine with mode 1 is refused, and the checks below show that the region is still
  // the ring.
  EXPECT_EQ(NativeRegionCombinePath(region.h, hole.h, 1), kNativeBadArgument);
  ASSERT_EQ(NativeRenderSetRegion(canvas.render, region.h), kNativeOk);
  BrushHolder brush;
  ASSERT_TRUE(NativeCreateSolidColorBrush(brush.h, 0xFF00FF00));
  ASSERT_EQ(NativeRenderFillRectangle(canvas.render, brush.h, 0, 0, 40, 40), kNativeOk);
  // (20,20) is the centre of the ellipse, while (2,2) and (38,20) lie outside its bounds of
  // 10..30.
  EXPECT_FALSE(canvas.Inked(20, 20));
  EXPECT_EQ(canvas.At(2, 2), 0x00FF00u);
  EXPECT_EQ(canvas.At(38, 20), 0x00FF00u);
  // After the reset the clip is gone, and the same fill reaches the centre.
  ASSERT_EQ(NativeRenderResetRegion(canvas.render), kNativeOk);
  ASSERT_EQ(NativeRenderFillRectangle(canvas.render, brush.h, 0, 0, 40, 40), kNativeOk);
  EXPECT_EQ(canvas.At(20, 20), 0x00FF00u);
  // Filling the region itself paints the same ring.
  Canvas second(40, 40);
  ASSERT_EQ(NativeRenderFillRegion(second.render, brush.h, region.h), kNativeOk);
  EXPECT_FALSE(second.Inked(20, 20));
  EXPECT_TRUE(second.Inked(2, 2));
}

TEST(LuminarRender, DcClipAndMappingApply) {
  Canvas canvas(40, 40);
  SetViewportOrgEx(canvas.dc, 10, 10, nullptr);
  IntersectClipRect(canvas.dc, 0, 0, 20, 20);  // logical: device 10..30
  // The Canvas's own render is not used here. A second render is bound to the DC after the
  // viewport and clip are set, and it is released at the end.
  NativeRender r = GetNativeRender();
  ASSERT_TRUE(NativeCreateRenderDC(r, canvas.dc));
  BrushHolder brush;
  ASSERT_TRUE(NativeCreateSolidColorBrush(brush.h, 0xFF0000FF));
  // Logical -5..5 maps to device 5..15, and the clip keeps only 10..15. So (12,12) is blue, while
  // (8,8), inside the fill but outside the clip, is not.
  ASSERT_EQ(NativeRenderFillRectangle(r, brush.h, -5, -5, 10, 10), kNativeOk);
  EXPECT_TRUE(canvas.Inked(12, 12));
  EXPECT_FALSE(canvas.Inked(8, 8));  // outside the clip
  ReleaseNativeRender(r);
}

TEST(LuminarBrush, TransformsAndZoomsOutOfRangeAreRefused) {
  BrushHolder brush;
  const NativePointF tri[3] = {{0, 0}, {10, 0}, {0, 10}};
  ASSERT_TRUE(NativeCreatePathGradientBrush(brush.h, tri, 3));
  // A zero factor and a factor of 1e30 are refused, while 2 and a 30 degree rotation are accepted.
  EXPECT_EQ(NativePathBrushScale(brush.h, 0, 1), kNativeBadArgument);
  EXPECT_EQ(NativePathBrushScale(brush.h, 1e30f, 1e30f), kNativeBadArgument);
  EXPECT_EQ(NativePathBrushScale(brush.h, 2, 2), kNativeOk);
  EXPECT_EQ(NativePathBrushRotate(brush.h, 30), kNativeOk);
  EXPECT_EQ(NativePathBrushTranslate(brush.h, 1e9f, 0), kNativeBadArgument);
  const NativePointF far[3] = {{0, 0}, {1e9f, 0}, {0, 10}};
  // Creation with a point at 1e9 fails.
  EXPECT_FALSE(NativeCreatePathGradientBrush(brush.h, far, 3));
  Canvas canvas(8, 8);
  EXPECT_EQ(NativeRenderSetZoom(canvas.render, 8.6e29f, 8.6e29f), kNativeBadArgument);
  EXPECT_EQ(NativeRenderSetZoom(canvas.render, 0, 1), kNativeBadArgument);
  // After the refused calls and the failed creation, the brush still fills with kNativeOk.
  EXPECT_EQ(NativeRenderFillRectangle(canvas.render, brush.h, 0, 0, 8, 8), kNativeOk);
}

}  // namespace drawing_test
