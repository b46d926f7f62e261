// Placing the topics of an imported map as boxes in a tree, for `vantorel render`.
#include <vantorel/render_layout.h>

#include <algorithm>

namespace vantorel::cli {
namespace {

// Heights of every visible subtree, leaves up; hidden topics count nothing. A subtree that a
// boundary encloses counts the boundary's margins too, so that neighbouring boundaries (and
// a boundary and its neighbour's topics) keep a sibling gap apart.
int64_t MeasureSubtree(MapScene& scene, int index) {
  MapTopic& t = scene.topics[static_cast<size_t>(index)];
  int64_t sum = 0;
  if (!t.folded && !t.children.empty()) {
    for (int c : t.children) sum += MeasureSubtree(scene, c);
    sum += static_cast<int64_t>(kSiblingGap) * static_cast<int64_t>(t.children.size() - 1);
  }
  t.subtreeHeight = std::max<int64_t>(t.box.height, sum) + (t.bounded ? 2 * kBoundaryMargin : 0);
  return t.subtreeHeight;
}

void Hide(MapScene& scene, int index) {
  for (int c : scene.topics[static_cast<size_t>(index)].children) {
    scene.topics[static_cast<size_t>(c)].visible = false;
    Hide(scene, c);
  }
}

void PlaceChildren(MapScene& scene, int parent, const std::vector<int>& children, int side) {
  if (children.empty()) return;
  const MapBox p = scene.topics[static_cast<size_t>(parent)].box;
  int64_t total = 0;
  for (int c : children) total += scene.topics[static_cast<size_t>(c)].subtreeHeight;
  total += static_cast<int64_t>(kSiblingGap) * static_cast<int64_t>(children.size() - 1);
  int64_t y = p.MidY() - total / 2;
  for (int c : children) {
    MapTopic& t = scene.topics[static_cast<size_t>(c)];
    t.side = side;
    t.box.y = static_cast<int32_t>(y + t.subtreeHeight / 2 - t.box.height / 2);
    t.box.x = side > 0 ? p.Right() + kLevelGap : p.x - kLevelGap - t.box.width;
    if (!t.folded) PlaceChildren(scene, c, t.children, side);
    y += t.subtreeHeight + kSiblingGap;
  }
}

MapBox Union(const MapBox& a, const MapBox& b) {
  const int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int32_t x1 = std::max(a.Right(), b.Right()), y1 = std::max(a.Bottom(), b.Bottom());
  return MapBox{x0, y0, x1 - x0, y1 - y0};
}

MapBox Grown(const MapBox& b, int32_t by) { return MapBox{b.x - by, b.y - by, b.width + 2 * by, b.height + 2 * by}; }

// A topic's box with its fold mark, when it shows one, beyond its outer edge.
MapBox WithFoldMark(const MapTopic& t) {
  if (!t.folded || t.children.empty()) return t.box;
  const int32_t reach = kFoldMarkOffset + kFoldMarkRadius;
  const MapBox mark{t.side > 0 ? t.box.Right() : t.box.x - reach, t.box.MidY() - kFoldMarkRadius, reach,
                    2 * kFoldMarkRadius};
  return Union(t.box, mark);
}

// A visible subtree with the boundaries inside it: each enclosed topic's margin around it,
// fold marks inside (a mark on the boundary's line would read as part of it).
MapBox BoundedBox(const MapScene& scene, int index) {
  const MapTopic& t = scene.topics[static_cast<size_t>(index)];
  MapBox box = WithFoldMark(t);
  if (!t.folded)
    for (int c : t.children) box = Union(box, BoundedBox(scene, c));
  return t.bounded ? Grown(box, kBoundaryMargin) : box;
}

}  // namespace

int32_t TopicKindOf(int32_t shape) {
  // The values the importers map foreign shapes to (XMind, MindManager and FreeMind alike).
  switch (shape) {
    case -1:
      return 402;  // no border: the rectangle, drawn without line
    case 0:
      return 400;  // a line under the text
    case 1:
      return 402;  // rectangle
    case 2:
      return 403;  // rounded rectangle
    case 3:
      return 404;  // octagon
    case 4:
      return 405;  // hexagon
    case 5:
      return 407;  // ellipse and circle
    case 6:
      return 406;  // diamond
    default:
      return 403;
  }
}

void LayOutScene(MapScene* scene, const MeasureTextFn& measure, const ShapeAroundTextFn& shapeAround) {
  for (MapTopic& t : scene->topics) {
    measure(t);
    const int32_t width = t.textWidth + 2 * kPadX, height = t.textHeight + 2 * kPadY;
    int32_t x = 0, y = 0;
    MapBox box;
    if (shapeAround && shapeAround(t.kind, width, height, &box, &x, &y) && box.width > 0 && box.height > 0) {
      t.box.width = box.width;
      t.box.height = box.height;
    } else {
      t.box.width = width;
      t.box.height = height;
      x = y = 0;
    }
    t.textX = x + kPadX;
    t.textY = y + kPadY;
  }
  for (size_t i = 0; i < scene->topics.size(); ++i)
    if (scene->topics[i].folded) Hide(*scene, static_cast<int>(i));
  if (scene->topics.empty()) return;
  MeasureSubtree(*scene, 0);
  MapTopic& root = scene->topics[0];
  root.box.x = -root.box.width / 2;
  root.box.y = -root.box.height / 2;
  // The root's children go to the side whose stack is lower so far, the right first.
  std::vector<int> right, left;
  int64_t rightHeight = 0, leftHeight = 0;
  if (!root.folded) {
    for (int c : root.children) {
      const int64_t h = scene->topics[static_cast<size_t>(c)].subtreeHeight + kSiblingGap;
      if (rightHeight <= leftHeight) {
        right.push_back(c);
        rightHeight += h;
      } else {
        left.push_back(c);
        leftHeight += h;
      }
    }
  }
  PlaceChildren(*scene, 0, right, 1);
  PlaceChildren(*scene, 0, left, -1);
  MapBox bounds = scene->topics[0].box;
  for (const MapTopic& t : scene->topics)
    if (t.visible) bounds = Union(bounds, t.box);
  for (MapBoundary& b : scene->boundaries) {
    bool any = false;
    for (int t : b.topics) {
      if (!scene->topics[static_cast<size_t>(t)].visible) continue;
      const MapBox box = BoundedBox(*scene, t);
      b.box = any ? Union(b.box, box) : box;
      any = true;
    }
    b.visible = any;
    if (any) bounds = Union(bounds, b.box);
  }
  scene->bounds = bounds;
}

}  // namespace vantorel::cli
