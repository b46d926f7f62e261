// Relationship curves: the box a cubic passes through, a link's bow kept near the topics it
// joins, and the picture sized from what the curves draw, probed on the painted PNG.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <kx2/Utf.h>
#include <vantorel/render_layout.h>
#include <vantorel/render_scene.h>

#include "render_probe.h"

namespace host_render_relationships_test {

namespace {

using namespace vantorel::cli;

TEST(RenderCurves, CurveBoundsHoldTheCurveNotItsControlPoints) {
  struct Case {
    MapPoint p[4];
    MapBox want;
  };
  const Case cases[] = {
      // Bowed sideways: the turn at u = 1/2 lies three quarters of the way to the controls.
      {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {0, 0, 75, 100}},
      {{{0, 0}, {-100, 0}, {-100, 100}, {0, 100}}, {-75, 0, 75, 100}},
      // Bowed upwards, as a link between topics side by side.
      {{{0, 0}, {25, -100}, {75, -100}, {100, 0}}, {0, -75, 100, 75}},
      // Straight: its ends.
      {{{0, 0}, {10, 10}, {20, 20}, {30, 30}}, {0, 0, 30, 30}},
  };
  for (const Case& c : cases) {
    const MapBox got = CurveBounds(c.p);
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
  }
}

// A root with one child and `leaves` leaves under it, all on one side; relationships from
// the first leaf to the last (far apart) and to the second (adjacent).
MapScene TallScene(int leaves) {
  MapScene scene;
  auto add = [&](int parent, int level, const std::string& text) {
    MapTopic t;
    t.text = kx2::Utf8ToUtf16(text);
    t.path = text;
    t.level = level;
    t.parent = parent;
    t.size = 1000;
    scene.topics.push_back(t);
    const int index = int(scene.topics.size()) - 1;
    if (parent >= 0) scene.topics[size_t(parent)].children.push_back(index);
    return index;
  };
  const int root = add(-1, 0, "root");
  const int branch = add(root, 1, "branch");
  int first = -1, second = -1, last = -1;
  for (int i = 0; i < leaves; ++i) {
    last = add(branch, 2, "leaf " + std::to_string(i));
    if (i == 0) first = last;
    if (i == 1) second = last;
  }
  for (const int to : {last, second}) {
    MapRelationship r;
    r.from = first;
    r.to = to;
    r.color = 0xFFFF0000u;
    r.endArrow = 1;
    scene.relationships.push_back(r);
  }
  return scene;
}

MapBox TopicsBox(const MapScene& scene) {
  MapBox box = scene.topics[0].box;
  for (const MapTopic& t : scene.topics) {
    const int32_t x0 = std::min(box.x, t.box.x), y0 = std::min(box.y, t.box.y);
    box = MapBox{x0, y0, std::max(box.Right(), t.box.Right()) - x0, std::max(box.Bottom(), t.box.Bottom()) - y0};
  }
  return box;
}

TEST(RenderCurves, ALinkBowsNearItsTopicsAndThePictureEndsWhereItsCurveDoes) {
  MapScene scene = TallScene(40);
  MeasureAndLayOut(&scene);
  const MapBox topics = TopicsBox(scene);
  const MapRelationship& far = scene.relationships[0];
  const MapRelationship& near = scene.relationships[1];
  const MapBox farCurve = CurveBounds(far.curve);
  // The leaves hang on the right: both links bow out to the right of them.
  ASSERT_GT(farCurve.Right(), topics.Right());
  EXPECT_LE(far.curve[1].x - topics.Right(), topics.width / 4) << "the bow is bounded by the tree's width";
  const int32_t apart = near.curve[3].y - near.curve[0].y;
  EXPECT_LE(near.curve[1].x - std::max(near.curve[0].x, near.curve[3].x), apart)
      << "the bow is bounded by the distance between the ends";

  const std::filesystem::path png =
      std::filesystem::temp_directory_path() / ("render_curves_" + std::to_string(getpid()) + ".png");
  PaintRequest request;
  request.png = png.string();
  Painted painted;
  std::string error;
  ASSERT_EQ(PaintScene(scene, request, &painted, &error), 0) << error;
  ASSERT_EQ(painted.relationshipsDrawn.size(), 2u);
  render_probe::Picture picture(png.string());
  std::filesystem::remove(png);
  ASSERT_TRUE(picture.ok());

  // The picture holds the topics and the curve with its line, and little more: its right
  // edge is the curve's (a few line widths for the arrowhead) plus the margin, not its
  // control points'.
  const double scale = painted.map.scale * kEmuPerHost;
  const double curveRight = farCurve.Right() * scale, topicsLeft = topics.x * scale;
  EXPECT_GE(picture.width(), (curveRight - topicsLeft) + 2 * kMarginPixels);
  EXPECT_LE(picture.width(), (curveRight - topicsLeft) + 2 * kMarginPixels + 6 * far.width * scale + 4);
  // The curve is drawn at its turn, level with the middle of its ends.
  const int turnX = int(painted.map.X(farCurve.Right())) - 1;
  const int turnY = int(painted.map.Y((far.curve[0].y + far.curve[3].y) / 2.0));
  EXPECT_TRUE(picture.Near(turnX, turnY, 2, 0xFF0000, 60)) << turnX << "," << turnY;
}

}  // namespace

}  // namespace host_render_relationships_test
