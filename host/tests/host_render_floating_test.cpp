// Floating topics that share one spot are spread around it: none covers another, and the
// map grows with their number, not with its square.
#include <gtest/gtest.h>

#include <vantorel/render_layout.h>

namespace host_render_floating_test {
namespace {

using namespace vantorel::cli;

// A central topic and `count` floating topics all stored at one offset from it.
MapScene SharedSpot(int count) {
  MapScene scene;
  MapTopic root;
  root.text = u"Trip";
  scene.topics.push_back(root);
  for (int i = 0; i < count; ++i) {
    MapTopic t;
    t.text = u"Note";
    t.parent = 0;
    t.level = 1;
    t.placement = Placement::kFloating;
    t.offset = MapPoint{20000, 15000};
    scene.topics[0].children.push_back(static_cast<int>(scene.topics.size()));
    scene.topics.push_back(t);
  }
  return scene;
}

void LayOut(MapScene* scene) {
  LayOutScene(scene, [](MapTopic& t) {
    t.lines = {t.text};
    t.lineWidths = {3000};
    t.lineHeight = 1200;
    t.textWidth = 3000;
    t.textHeight = 1200;
  });
}

bool Overlap(const MapBox& a, const MapBox& b) {
  return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

TEST(RenderFloating, TopicsSharingASpotSpreadAroundIt) {
  double areas[2] = {};
  const int counts[2] = {100, 400};
  for (int k = 0; k < 2; ++k) {
    MapScene scene = SharedSpot(counts[k]);
    LayOut(&scene);
    for (size_t i = 1; i < scene.topics.size(); ++i)
      for (size_t j = i + 1; j < scene.topics.size(); ++j)
        ASSERT_FALSE(Overlap(scene.topics[i].box, scene.topics[j].box)) << i << " and " << j;
    areas[k] = double(scene.bounds.width) * scene.bounds.height;
  }
  // Four times the topics: about four times the area (a line of them along their offset's
  // direction made it sixteen times).
  EXPECT_LT(areas[1] / areas[0], 6.0) << areas[0] << " then " << areas[1];
}

}  // namespace
}  // namespace host_render_floating_test
