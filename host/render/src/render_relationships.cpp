// Relationship curves between their ends' boxes, and their titles at the curves' middles.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "layout_parts.h"

namespace vantorel::cli::layout {
namespace {

// A curve bows out, sideways or upwards, at most this share of the tree's width.
constexpr int32_t kBowShare = 4;

// How far a curve bows out: its own rule, but never further than its ends lie apart nor than
// the tree is across, so that a link between distant topics stays near the topics it joins
// rather than widening the picture by a bow of its own.
int32_t BoundedBow(int32_t wanted, MapPoint a, MapPoint d, int32_t across) {
  const double apart = std::hypot(double(d.x) - a.x, double(d.y) - a.y);
  return static_cast<int32_t>(std::min<double>({double(wanted), apart, double(std::max(across, 0))}));
}

void CurveBetween(const MapTopic& f, const MapTopic& t, const MapBox& tree, MapPoint* p) {
  if (std::abs(t.box.MidX() - f.box.MidX()) * 2 < f.box.width + t.box.width) {
    // One above the other: from their outer edges, bowed outwards.
    const int side = f.side != 0 ? f.side : 1;
    const int32_t ax = side > 0 ? f.box.Right() : f.box.x, dx = side > 0 ? t.box.Right() : t.box.x;
    const int32_t wanted = std::max<int32_t>(3000, std::abs(t.box.MidY() - f.box.MidY()) / 2);
    const int32_t bow = side * BoundedBow(wanted, {ax, f.box.MidY()}, {dx, t.box.MidY()}, tree.width / kBowShare);
    const int32_t out = side > 0 ? std::max(ax, dx) + bow : std::min(ax, dx) + bow;
    p[0] = {ax, f.box.MidY()}, p[1] = {out, f.box.MidY()}, p[2] = {out, t.box.MidY()}, p[3] = {dx, t.box.MidY()};
    return;
  }
  // From the top edge of one to the top edge of the other, bowed upwards.
  const MapPoint a{f.box.MidX(), f.box.y};
  const MapPoint d{t.box.MidX(), t.box.y};
  const int32_t bow = BoundedBow(std::max<int32_t>(3000, std::abs(d.x - a.x) / 4), a, d, tree.width / kBowShare);
  const int32_t top = std::min(a.y, d.y) - bow;
  p[0] = a, p[1] = {a.x + (d.x - a.x) / 4, top}, p[2] = {d.x - (d.x - a.x) / 4, top}, p[3] = d;
}

MapPoint PointAt(const MapPoint* p, double u) {
  const double v = 1 - u, a = v * v * v, b = 3 * v * v * u, c = 3 * v * u * u, d = u * u * u;
  return MapPoint{static_cast<int32_t>(std::lround(a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x)),
                  static_cast<int32_t>(std::lround(a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y))};
}

// The title centred on the curve's middle, or, where it would cover a topic there, on the
// nearest point of the curve's middle half where it covers none.
void PlaceTitle(const MapScene& scene, MapRelationship& r) {
  MapCaption& title = r.title;
  title.box.width = title.textWidth + 2 * kCaptionPadX;
  title.box.height = title.textHeight + 2 * kCaptionPadY;
  title.textX = kCaptionPadX;
  title.textY = kCaptionPadY;
  auto boxAt = [&](double u) {
    const MapPoint c = PointAt(r.curve, u);
    return MapBox{c.x - title.box.width / 2, c.y - title.box.height / 2, title.box.width, title.box.height};
  };
  auto clear = [&](const MapBox& box) {
    return std::none_of(scene.topics.begin(), scene.topics.end(),
                        [&](const MapTopic& t) { return t.visible && Overlaps(box, t.box); });
  };
  title.box = boxAt(0.5);
  for (int step = 1; step <= 10 && !clear(title.box); ++step)
    for (const double u : {0.5 - step * 0.025, 0.5 + step * 0.025})
      if (clear(boxAt(u))) {
        title.box = boxAt(u);
        return;
      }
}

}  // namespace

void PlaceRelationships(MapScene& scene) {
  MapBox tree;
  bool any = false;
  for (const MapTopic& t : scene.topics)
    if (t.visible) tree = any ? Union(tree, t.box) : t.box, any = true;
  for (MapRelationship& r : scene.relationships) {
    const MapTopic& f = scene.topics[static_cast<size_t>(r.from)];
    const MapTopic& t = scene.topics[static_cast<size_t>(r.to)];
    if (!f.visible || !t.visible) continue;
    CurveBetween(f, t, tree, r.curve);
    if (!r.title.Empty()) PlaceTitle(scene, r);
  }
}

}  // namespace vantorel::cli::layout

namespace vantorel::cli {

// Where the cubic's derivative is zero along one axis, the curve turns: its extremes are there
// or at its ends. The derivative is a quadratic in u, solved for roots inside (0, 1).
MapBox CurveBounds(const MapPoint* p) {
  double lo[2] = {double(std::min(p[0].x, p[3].x)), double(std::min(p[0].y, p[3].y))};
  double hi[2] = {double(std::max(p[0].x, p[3].x)), double(std::max(p[0].y, p[3].y))};
  for (int axis = 0; axis < 2; ++axis) {
    auto at = [&](int i) { return double(axis == 0 ? p[i].x : p[i].y); };
    const double a = at(1) - at(0), b = at(2) - at(1), c = at(3) - at(2);
    const double qa = a - 2 * b + c, qb = 2 * (b - a), qc = a;
    double roots[2];
    int n = 0;
    if (std::abs(qa) < 1e-9) {
      if (std::abs(qb) > 1e-9) roots[n++] = -qc / qb;
    } else if (const double disc = qb * qb - 4 * qa * qc; disc >= 0) {
      roots[n++] = (-qb + std::sqrt(disc)) / (2 * qa);
      roots[n++] = (-qb - std::sqrt(disc)) / (2 * qa);
    }
    for (int i = 0; i < n; ++i) {
      const double u = roots[i];
      if (!(u > 0 && u < 1)) continue;
      const double v = 1 - u;
      const double value = v * v * v * at(0) + 3 * v * v * u * at(1) + 3 * v * u * u * at(2) + u * u * u * at(3);
      lo[axis] = std::min(lo[axis], value);
      hi[axis] = std::max(hi[axis], value);
    }
  }
  const auto x0 = static_cast<int32_t>(std::floor(lo[0])), y0 = static_cast<int32_t>(std::floor(lo[1]));
  return MapBox{x0, y0, static_cast<int32_t>(std::ceil(hi[0])) - x0, static_cast<int32_t>(std::ceil(hi[1])) - y0};
}

}  // namespace vantorel::cli
