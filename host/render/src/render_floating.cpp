// Floating topics and callouts, placed apart from the tree at their stored offsets.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "layout_parts.h"

namespace vantorel::cli::layout {
namespace {

// The scales tried for the map's stored offsets, in percent: the smallest that keeps every
// floating topic clear of the tree and of each other, else the one that keeps most clear.
constexpr int32_t kScales[] = {100, 125, 150, 200, 250, 300, 400};
// How far a floating topic moves at a time along its offset while it covers something, and
// at most how often.
constexpr int32_t kStep = 600;
constexpr int kMaxSteps = 20000;

bool Apart(const MapTopic& t) { return t.placement == Placement::kFloating || t.placement == Placement::kCallout; }

struct Floater {
  int topic = -1;
  MapBox extent;  // the subtree as drawn, from the topic's centre, grown by a sibling gap
};

bool CoversAny(const MapBox& box, const std::vector<MapBox>& covered) {
  return std::any_of(covered.begin(), covered.end(), [&](const MapBox& c) { return Overlaps(box, c); });
}

// The centre an offset is measured from: the central topic's, a callout's parent's.
MapPoint AnchorOf(const Tree& tree, const MapTopic& t) {
  const MapTopic& from = tree.Topic(t.placement == Placement::kCallout && t.parent >= 0 ? t.parent : 0);
  return MapPoint{from.box.MidX(), from.box.MidY()};
}

MapPoint Scaled(const MapPoint& p, int32_t percent) {
  return MapPoint{static_cast<int32_t>(int64_t(p.x) * percent / 100),
                  static_cast<int32_t>(int64_t(p.y) * percent / 100)};
}

// A spot taken: the first of the cells around `centre`, ring by ring outwards, where the
// subtree covers nothing placed. Topics that share one spot thus fill a block around it whose
// area grows with their number, where a line of them along one direction would grow the
// picture on both sides with it. False when no ring up to the last holds a free cell.
constexpr int kMaxRings = 64;

bool ClearCellAround(const Floater& f, MapPoint centre, const std::vector<MapBox>& covered, MapPoint* found) {
  const int64_t w = std::max<int32_t>(f.extent.width, 1), h = std::max<int32_t>(f.extent.height, 1);
  for (int ring = 1; ring <= kMaxRings; ++ring) {
    // The ring's cells nearest the centre first: along its edges from their middles out.
    bool any = false;
    MapPoint best{};
    double bestDistance = 0;
    for (int i = -ring; i <= ring; ++i) {
      for (int j = -ring; j <= ring; ++j) {
        if (std::max(std::abs(i), std::abs(j)) != ring) continue;
        const int64_t x = centre.x + i * w, y = centre.y + j * h;
        if (x < INT32_MIN / 2 || x > INT32_MAX / 2 || y < INT32_MIN / 2 || y > INT32_MAX / 2) continue;
        const MapPoint cell{static_cast<int32_t>(x), static_cast<int32_t>(y)};
        const double distance = std::hypot(double(i * w), double(j * h));
        if ((any && distance >= bestDistance) || CoversAny(Shifted(f.extent, cell.x, cell.y), covered)) continue;
        any = true;
        best = cell;
        bestDistance = distance;
      }
    }
    if (any) {
      *found = best;
      return true;
    }
  }
  return false;
}

// Where the topic's centre goes at a scale, the offset's direction if it must move on (a
// callout without an offset rises above its parent, a floating topic sinks below the map),
// moved on until its subtree covers nothing placed. A topic still covered once it has moved
// three times its own size on takes the nearest free cell around its spot instead: the others
// there share it.
MapPoint ClearCentre(const Tree& tree, const Floater& f, int32_t percent, const std::vector<MapBox>& covered,
                     bool* moved) {
  const MapTopic& t = tree.Topic(f.topic);
  const MapPoint anchor = AnchorOf(tree, t);
  const MapPoint offset = Scaled(t.offset, percent);
  const MapPoint wanted{anchor.x + offset.x, anchor.y + offset.y};
  MapPoint centre = wanted;
  const double length = std::hypot(double(t.offset.x), double(t.offset.y));
  const double dx = length > 0 ? t.offset.x / length : 0;
  const double dy = length > 0 ? t.offset.y / length : (t.placement == Placement::kCallout ? -1 : 1);
  const int straightSteps = static_cast<int>(
      std::min<int64_t>(kMaxSteps, 3 * int64_t(std::max(f.extent.width, f.extent.height)) / kStep + 1));
  *moved = false;
  for (int step = 1; step <= kMaxSteps && CoversAny(Shifted(f.extent, centre.x, centre.y), covered); ++step) {
    *moved = true;
    if (step == straightSteps + 1 && ClearCellAround(f, wanted, covered, &centre)) return centre;
    centre = MapPoint{anchor.x + offset.x + static_cast<int32_t>(std::lround(dx * kStep * step)),
                      anchor.y + offset.y + static_cast<int32_t>(std::lround(dy * kStep * step))};
  }
  return centre;
}

// How many floating topics with offsets of their own would cover something at a scale.
int CoveringAt(const Tree& tree, const std::vector<Floater>& floaters, int32_t percent, std::vector<MapBox> covered) {
  int count = 0;
  for (const Floater& f : floaters) {
    const MapTopic& t = tree.Topic(f.topic);
    if (t.placement != Placement::kFloating || (t.offset.x == 0 && t.offset.y == 0)) continue;
    const MapPoint anchor = AnchorOf(tree, t), offset = Scaled(t.offset, percent);
    const MapBox box = Shifted(f.extent, anchor.x + offset.x, anchor.y + offset.y);
    count += CoversAny(box, covered) ? 1 : 0;
    covered.push_back(box);
  }
  return count;
}

}  // namespace

void PlaceFloating(Tree& tree) {
  // Each floating subtree laid out around its topic's centre at the origin; its children on
  // the side away from where it is measured from.
  std::vector<Floater> floaters;
  for (size_t i = 0; i < tree.scene.topics.size(); ++i) {
    MapTopic& t = tree.scene.topics[i];
    if (!t.visible || !Apart(t)) continue;
    t.box.x = -t.box.width / 2;
    t.box.y = -t.box.height / 2;
    PlaceSubtree(tree, static_cast<int>(i), t.offset.x < 0 ? -1 : 1);
    floaters.push_back(Floater{static_cast<int>(i), Grown(BoundedBox(tree, static_cast<int>(i)), kSiblingGap)});
  }
  if (floaters.empty()) return;
  std::vector<MapBox> covered;
  CollectCovered(tree, 0, &covered);
  int best = -1;
  for (const int32_t percent : kScales) {
    const int count = CoveringAt(tree, floaters, percent, covered);
    if (best < 0 || count < best) {
      best = count;
      tree.scene.floatingScalePercent = percent;
    }
    if (count == 0) break;
  }
  // In the map's order: a callout's parent is placed before it.
  for (const Floater& f : floaters) {
    MapTopic& t = tree.Topic(f.topic);
    const MapPoint centre = ClearCentre(tree, f, tree.scene.floatingScalePercent, covered, &t.moved);
    ShiftSubtree(tree, f.topic, centre.x, centre.y);
    covered.push_back(Shifted(f.extent, centre.x, centre.y));
  }
}

}  // namespace vantorel::cli::layout
