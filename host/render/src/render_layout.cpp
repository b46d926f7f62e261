// Placing the topics of an imported map as boxes in a tree, for `vantorel render`.
#include <vantorel/render_layout.h>

#include <algorithm>

#include "layout_parts.h"

namespace vantorel::cli {
namespace layout {

MapBox Union(const MapBox& a, const MapBox& b) {
  const int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int32_t x1 = std::max(a.Right(), b.Right()), y1 = std::max(a.Bottom(), b.Bottom());
  return MapBox{x0, y0, x1 - x0, y1 - y0};
}

MapBox Grown(const MapBox& b, int32_t by) { return MapBox{b.x - by, b.y - by, b.width + 2 * by, b.height + 2 * by}; }

MapBox Shifted(const MapBox& b, int32_t dx, int32_t dy) { return MapBox{b.x + dx, b.y + dy, b.width, b.height}; }

bool Overlaps(const MapBox& a, const MapBox& b) {
  return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

Tree::Tree(MapScene& s) : scene(s), summariesOf(s.topics.size()) {
  for (size_t i = 0; i < s.summaries.size(); ++i)
    summariesOf[static_cast<size_t>(s.summaries[i].parent)].push_back(static_cast<int>(i));
}

std::vector<int> AttachedChildren(const Tree& tree, int index) {
  std::vector<int> out;
  for (int c : tree.Topic(index).children)
    if (tree.Topic(c).Attached()) out.push_back(c);
  return out;
}

bool InSubtree(const MapTopic& t) { return t.placement == Placement::kAttached || t.placement == Placement::kSummary; }

MapBox WithFoldMark(const MapTopic& t) {
  if (!t.folded || t.children.empty()) return t.box;
  const int32_t reach = kFoldMarkOffset + kFoldMarkRadius;
  const MapBox mark{t.side > 0 ? t.box.Right() : t.box.x - reach, t.box.MidY() - kFoldMarkRadius, reach,
                    2 * kFoldMarkRadius};
  return Union(t.box, mark);
}

MapBox BoundedBox(const Tree& tree, int index) {
  const MapTopic& t = tree.Topic(index);
  MapBox box = WithFoldMark(t);
  if (!t.folded) {
    for (int c : t.children)
      if (InSubtree(tree.Topic(c))) box = Union(box, BoundedBox(tree, c));
    for (int s : tree.summariesOf[static_cast<size_t>(index)])
      if (tree.scene.summaries[static_cast<size_t>(s)].visible)
        box = Union(box, tree.scene.summaries[static_cast<size_t>(s)].bracket);
  }
  return t.bounded ? Grown(box, kBoundaryMargin) : box;
}

namespace {

void Hide(MapScene& scene, int index) {
  for (int c : scene.topics[static_cast<size_t>(index)].children) {
    scene.topics[static_cast<size_t>(c)].visible = false;
    Hide(scene, c);
  }
}

int64_t Slot(const MapTopic& t) { return t.roomBefore + t.subtreeHeight + t.roomAfter; }

// A summary topic taller than the members its bracket spans: room before the first member
// and after the last, so that its subtree stays clear of the members' neighbours.
void KeepRoomForSummaries(Tree& tree, int index) {
  for (int s : tree.summariesOf[static_cast<size_t>(index)]) {
    const MapSummary& summary = tree.scene.summaries[static_cast<size_t>(s)];
    if (summary.topic < 0) continue;
    int64_t span = static_cast<int64_t>(kSiblingGap) * static_cast<int64_t>(summary.members.size() - 1);
    for (int m : summary.members) span += tree.Topic(m).subtreeHeight;
    const int64_t extra = tree.Topic(summary.topic).subtreeHeight - span;
    if (extra <= 0) continue;
    MapTopic& first = tree.Topic(summary.members.front());
    MapTopic& last = tree.Topic(summary.members.back());
    first.roomBefore = std::max(first.roomBefore, extra / 2);
    last.roomAfter = std::max(last.roomAfter, extra - extra / 2);
  }
}

void PlaceChildren(Tree& tree, int parent, const std::vector<int>& children, int side) {
  if (children.empty()) return;
  const MapBox p = tree.Topic(parent).box;
  int64_t total = 0;
  for (int c : children) total += Slot(tree.Topic(c));
  total += static_cast<int64_t>(kSiblingGap) * static_cast<int64_t>(children.size() - 1);
  int64_t y = p.MidY() - total / 2;
  for (int c : children) {
    MapTopic& t = tree.Topic(c);
    y += t.roomBefore;
    t.box.y = static_cast<int32_t>(y + t.subtreeHeight / 2 - t.box.height / 2);
    t.box.x = side > 0 ? p.Right() + kLevelGap : p.x - kLevelGap - t.box.width;
    PlaceSubtree(tree, c, side);
    y += t.subtreeHeight + t.roomAfter + kSiblingGap;
  }
}

// A summary's bracket beyond the subtrees of its members (and of the summaries it holds),
// its topic beside the bracket's tip, level with the middle of the members' places.
void PlaceSummary(Tree& tree, MapSummary& summary, int side) {
  MapBox span = BoundedBox(tree, summary.members.front());
  for (int m : summary.members) span = Union(span, BoundedBox(tree, m));
  for (const MapSummary& other : tree.scene.summaries) {
    if (&other == &summary || !other.visible || other.parent != summary.parent) continue;
    const bool inside =
        std::includes(summary.members.begin(), summary.members.end(), other.members.begin(), other.members.end());
    if (!inside) continue;
    span = Union(span, other.bracket);
    if (other.topic >= 0) span = Union(span, BoundedBox(tree, other.topic));
  }
  summary.side = side;
  summary.bracket = MapBox{side > 0 ? span.Right() + kBracketGap : span.x - kBracketGap - kBracketDepth, span.y,
                           kBracketDepth, span.height};
  summary.visible = true;
  if (summary.topic < 0) return;
  MapTopic& t = tree.Topic(summary.topic);
  const MapTopic& first = tree.Topic(summary.members.front());
  const MapTopic& last = tree.Topic(summary.members.back());
  const int64_t top = first.box.MidY() - first.subtreeHeight / 2, bottom = last.box.MidY() + last.subtreeHeight / 2;
  t.side = side;
  t.box.x = side > 0 ? summary.bracket.Right() + kBracketGap : summary.bracket.x - kBracketGap - t.box.width;
  t.box.y = static_cast<int32_t>((top + bottom) / 2 - t.box.height / 2);
  PlaceSubtree(tree, summary.topic, side);
}

// The summaries of a topic, those spanning fewer members first: a summary holding another
// goes beyond it.
void PlaceSummaries(Tree& tree, int index, int side) {
  std::vector<int> order = tree.summariesOf[static_cast<size_t>(index)];
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return tree.scene.summaries[static_cast<size_t>(a)].members.size() <
           tree.scene.summaries[static_cast<size_t>(b)].members.size();
  });
  for (int s : order) PlaceSummary(tree, tree.scene.summaries[static_cast<size_t>(s)], side);
}

// The root's children in runs that go to one side together: a summary keeps its members on
// one side.
std::vector<std::vector<int>> RootRuns(const Tree& tree, const std::vector<int>& children) {
  std::vector<std::vector<int>> runs;
  int runEnd = -1;  // the last member of the summaries the current run holds
  for (int c : children) {
    if (runs.empty() || c > runEnd) runs.emplace_back();
    runs.back().push_back(c);
    for (int s : tree.summariesOf[0]) {
      const MapSummary& summary = tree.scene.summaries[static_cast<size_t>(s)];
      if (summary.members.front() <= c && c <= summary.members.back())
        runEnd = std::max(runEnd, summary.members.back());
    }
  }
  return runs;
}

void PlaceRoot(Tree& tree) {
  MapTopic& root = tree.Topic(0);
  root.box.x = -root.box.width / 2;
  root.box.y = -root.box.height / 2;
  if (root.folded) return;
  // The root's children go to the side whose stack is lower so far, the right first.
  std::vector<int> right, left;
  int64_t rightHeight = 0, leftHeight = 0;
  for (const std::vector<int>& run : RootRuns(tree, AttachedChildren(tree, 0))) {
    int64_t h = 0;
    for (int c : run) h += Slot(tree.Topic(c)) + kSiblingGap;
    std::vector<int>& side = rightHeight <= leftHeight ? right : left;
    (rightHeight <= leftHeight ? rightHeight : leftHeight) += h;
    side.insert(side.end(), run.begin(), run.end());
  }
  PlaceChildren(tree, 0, right, 1);
  PlaceChildren(tree, 0, left, -1);
  // A summary of the root's children stands on their side.
  for (int s : tree.summariesOf[0]) {
    MapSummary& summary = tree.scene.summaries[static_cast<size_t>(s)];
    summary.side = tree.Topic(summary.members.front()).side;
  }
  std::vector<int> order = tree.summariesOf[0];
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return tree.scene.summaries[static_cast<size_t>(a)].members.size() <
           tree.scene.summaries[static_cast<size_t>(b)].members.size();
  });
  for (int s : order) {
    MapSummary& summary = tree.scene.summaries[static_cast<size_t>(s)];
    PlaceSummary(tree, summary, summary.side);
  }
}

// The title's lines and, under them, the labels' box; the shape is sized around both.
void SizeTopic(MapTopic& t, const ShapeAroundTextFn& shapeAround) {
  const bool labelled = !t.labels.Empty();
  if (labelled) {
    t.labels.box.width = t.labels.textWidth + 2 * kCaptionPadX;
    t.labels.box.height = t.labels.textHeight + 2 * kCaptionPadY;
    t.labels.textX = kCaptionPadX;
    t.labels.textY = kCaptionPadY;
  }
  const int32_t contentWidth = labelled ? std::max(t.textWidth, t.labels.box.width) : t.textWidth;
  const int32_t contentHeight = labelled ? t.textHeight + kLabelGap + t.labels.box.height : t.textHeight;
  const int32_t width = contentWidth + 2 * kPadX, height = contentHeight + 2 * kPadY;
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
  t.textX = x + kPadX + (contentWidth - t.textWidth) / 2;
  t.textY = y + kPadY;
  if (labelled) {
    t.labels.box.x = x + kPadX + (contentWidth - t.labels.box.width) / 2;
    t.labels.box.y = t.textY + t.textHeight + kLabelGap;
  }
}

}  // namespace

int64_t MeasureSubtree(Tree& tree, int index) {
  MapTopic& t = tree.Topic(index);
  int64_t sum = 0;
  if (!t.folded) {
    const std::vector<int> attached = AttachedChildren(tree, index);
    for (int c : t.children) {
      tree.Topic(c).roomBefore = tree.Topic(c).roomAfter = 0;
      MeasureSubtree(tree, c);
    }
    KeepRoomForSummaries(tree, index);
    for (int c : attached) sum += Slot(tree.Topic(c));
    if (!attached.empty()) sum += static_cast<int64_t>(kSiblingGap) * static_cast<int64_t>(attached.size() - 1);
  }
  // A subtree that a boundary encloses counts the boundary's margins too, so that
  // neighbouring boundaries (and a boundary and its neighbour's topics) keep a sibling gap apart.
  t.subtreeHeight = std::max<int64_t>(t.box.height, sum) + (t.bounded ? 2 * kBoundaryMargin : 0);
  return t.subtreeHeight;
}

void PlaceSubtree(Tree& tree, int index, int side) {
  MapTopic& t = tree.Topic(index);
  t.side = side;
  if (t.folded) return;
  PlaceChildren(tree, index, AttachedChildren(tree, index), side);
  PlaceSummaries(tree, index, side);
}

void ShiftSubtree(Tree& tree, int index, int32_t dx, int32_t dy) {
  MapTopic& t = tree.Topic(index);
  t.box = Shifted(t.box, dx, dy);
  for (int s : tree.summariesOf[static_cast<size_t>(index)]) {
    MapSummary& summary = tree.scene.summaries[static_cast<size_t>(s)];
    summary.bracket = Shifted(summary.bracket, dx, dy);
  }
  for (int c : t.children)
    if (InSubtree(tree.Topic(c))) ShiftSubtree(tree, c, dx, dy);
}

void CollectCovered(const Tree& tree, int index, std::vector<MapBox>* out) {
  const MapTopic& t = tree.Topic(index);
  if (!t.visible) return;
  out->push_back(t.bounded ? BoundedBox(tree, index) : WithFoldMark(t));
  if (t.folded) return;
  for (int c : t.children) {
    const MapTopic& child = tree.Topic(c);
    if (!InSubtree(child)) continue;
    if (child.Attached()) {
      // The branch lies in the box between the parent's side and the child's.
      const int32_t from = child.side > 0 ? t.box.Right() : t.box.x;
      const int32_t to = child.side > 0 ? child.box.x : child.box.Right();
      out->push_back(MapBox{std::min(from, to), std::min(t.box.MidY(), child.box.MidY()), std::abs(to - from),
                            std::abs(child.box.MidY() - t.box.MidY()) + 1});
    }
    CollectCovered(tree, c, out);
  }
  for (int s : tree.summariesOf[static_cast<size_t>(index)])
    if (tree.scene.summaries[static_cast<size_t>(s)].visible)
      out->push_back(tree.scene.summaries[static_cast<size_t>(s)].bracket);
}

}  // namespace layout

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

void LayOutScene(MapScene* scene, const MeasureTextFn& measure, const ShapeAroundTextFn& shapeAround,
                 const MeasureCaptionFn& measureCaption) {
  for (size_t i = 0; i < scene->topics.size(); ++i)
    if (scene->topics[i].folded) layout::Hide(*scene, static_cast<int>(i));
  // Only what is shown is measured: a map folded down to a few topics costs those few.
  for (MapTopic& t : scene->topics) {
    if (!measureCaption) t.labels.text.clear();
    if (!t.visible) continue;
    measure(t);
    if (!t.labels.Empty() && measureCaption) measureCaption(t.labels);
    layout::SizeTopic(t, shapeAround);
  }
  for (MapRelationship& r : scene->relationships) {
    if (!r.title.Empty() && measureCaption) measureCaption(r.title);
    if (!measureCaption) r.title.text.clear();
  }
  if (scene->topics.empty()) return;
  layout::Tree tree(*scene);
  layout::MeasureSubtree(tree, 0);
  layout::PlaceRoot(tree);
  layout::PlaceFloating(tree);
  layout::PlaceRelationships(*scene);
  MapBox bounds = scene->topics[0].box;
  for (const MapTopic& t : scene->topics)
    if (t.visible) bounds = layout::Union(bounds, t.box);
  for (const MapSummary& s : scene->summaries)
    if (s.visible) bounds = layout::Union(bounds, s.bracket);
  for (MapBoundary& b : scene->boundaries) {
    bool any = false;
    for (int t : b.topics) {
      if (!scene->topics[static_cast<size_t>(t)].visible) continue;
      const MapBox box = layout::BoundedBox(tree, t);
      b.box = any ? layout::Union(b.box, box) : box;
      any = true;
    }
    b.visible = any;
    if (any) bounds = layout::Union(bounds, b.box);
  }
  scene->bounds = bounds;
}

}  // namespace vantorel::cli
