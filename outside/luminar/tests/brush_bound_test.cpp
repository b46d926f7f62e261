// A path-gradient brush scaled far beyond the target: the mesh Luminar hands Cairo covers no
// more than a small multiple of the target's area, whatever the scale, and still paints the
// colour of the brush where the target sees it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Canvas.h"

namespace brush_bound_test {

namespace {

constexpr int kSide = 64;

// What the journal says of the path patterns made by the calls since it was cleared.
struct MeshWork {
  int patterns = 0;
  double largest = 0;
  double most = 0;  // the largest sum of patch areas one pattern asked for
};

MeshWork ReadMeshWork() {
  std::vector<char> text(1 << 20);
  LuminarJournalRead(text.data(), text.size());
  MeshWork work;
  for (const char* line = text.data(); (line = std::strstr(line, "path pattern ")); ++line) {
    int patches = 0;
    double largest = 0, area = 0;
    if (std::sscanf(line, "path pattern %d patches, largest %lf px, area %lf px2", &patches, &largest, &area) != 3)
      continue;
    ++work.patterns;
    work.largest = std::max(work.largest, largest);
    work.most = std::max(work.most, area);
  }
  return work;
}

struct Case {
  const char* name;
  NativePointF boundary[4];
  float scaleX, scaleY;
};

// The fuzz input that found the slow stroke (fuzz/corpus/stroke/path-gradient-scaled): a
// square of 200 pixels round the origin, scaled by -6438 in both directions, so the target
// sees the middle of a mesh some 1.3 million pixels wide; its three strokes took 41 s in
// Cairo. Beside it the same square stretched in one direction only, and one whose corner
// sits at the target's corner, so that the target sees the mesh's edge.
constexpr Case kCases[] = {
    {"FuzzInput", {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}, -6438, -6438},
    {"StretchedOneWay", {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}, -6438, 1},
    {"EdgeOfTheMesh", {{0, 0}, {120, 0}, {120, 120}, {0, 120}}, -6438, -6438},
};

class ScaledPathBrush : public ::testing::TestWithParam<Case> {};

TEST_P(ScaledPathBrush, HandsCairoAMeshNoLargerThanAFewTargets) {
  const Case& c = GetParam();
  Canvas canvas(kSide, kSide, true);
  const NativeRender render = canvas.render;
  NativeBrush brush = GetNativeBrush();
  ASSERT_TRUE(NativeCreatePathGradientBrush(brush, c.boundary, 4));
  // Under the brush's own cap on a transform (1e4), so accepted.
  ASSERT_EQ(NativePathBrushScale(brush, c.scaleX, c.scaleY), 0);
  const DWORD colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};  // boundary red, centre blue
  const float positions[3] = {0, 0.5f, 1};
  ASSERT_EQ(NativePathBrushSetPresetBlend(brush, colours, positions, 3), 0);
  NativePen pen = GetNativePen();
  ASSERT_TRUE(NativeCreatePen(pen, brush, 2));

  // The fuzz target's calls: the boundary stroked open and closed and filled, then the
  // target's square outlined as an ellipse and filled.
  LuminarJournalClear();
  LuminarJournalEnable(TRUE);
  EXPECT_EQ(NativeRenderDrawLines(render, pen, c.boundary, 4), 0);
  EXPECT_EQ(NativeRenderDrawPolygon(render, pen, c.boundary, 4), 0);
  EXPECT_EQ(NativeRenderFillPolygon(render, brush, c.boundary, 4, 0), 0);
  EXPECT_EQ(NativeRenderDrawEllipse(render, pen, 0, 0, kSide, kSide), 0);
  EXPECT_EQ(NativeRenderFillRectangle(render, brush, 0, 0, kSide, kSide), 0);
  LuminarJournalEnable(FALSE);

  const MeshWork work = ReadMeshWork();
  EXPECT_EQ(work.patterns, 5) << "one path pattern for each call";
  // No patch reaches further than twice the target's side, and no call asks for more than
  // sixty-four targets' worth of patch boxes (unbounded: one patch alone covered some
  // 10^11 square pixels).
  EXPECT_LE(work.largest, 2.0 * kSide);
  EXPECT_LE(work.most, 64.0 * kSide * kSide);
  // Where the target sees the brush's centre, it paints the last blend colour, blue.
  if (c.boundary[0].x < 0 && c.scaleY != 1) {
    EXPECT_TRUE(Near(canvas.At(32, 32), 0x0000FF, 8)) << std::hex << canvas.At(32, 32);
  }
  ReleaseNativePen(pen);
  ReleaseNativeBrush(brush);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledPathBrush, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace brush_bound_test
