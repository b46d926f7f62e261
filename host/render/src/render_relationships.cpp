// Relationship curves between their ends' boxes, and their titles at the curves' middles.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "layout_parts.h"

namespace vantorel::cli::layout {
namespace {

void CurveBetween(const MapTopic& f, const MapTopic& t, MapPoint* p) {
  if (std::abs(t.box.MidX() - f.box.MidX()) * 2 < f.box.width + t.box.width) {
    // One above the other: from their outer edges, bowed outwards.
    const int side = f.side != 0 ? f.side : 1;
    const int32_t ax = side > 0 ? f.box.Right() : f.box.x, dx = side > 0 ? t.box.Right() : t.box.x;
    const int32_t bow = side * std::max<int32_t>(3000, std::abs(t.box.MidY() - f.box.MidY()) / 2);
    const int32_t out = side > 0 ? std::max(ax, dx) + bow : std::min(ax, dx) + bow;
    p[0] = {ax, f.box.MidY()}, p[1] = {out, f.box.MidY()}, p[2] = {out, t.box.MidY()}, p[3] = {dx, t.box.MidY()};
    return;
  }
  // From the top edge of one to the top edge of the other, bowed upwards.
  const MapPoint a{f.box.MidX(), f.box.y};
  const MapPoint d{t.box.MidX(), t.box.y};
  const int32_t bow = std::max<int32_t>(3000, std::abs(d.x - a.x) / 4);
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
  for (MapRelationship& r : scene.relationships) {
    const MapTopic& f = scene.topics[static_cast<size_t>(r.from)];
    const MapTopic& t = scene.topics[static_cast<size_t>(r.to)];
    if (!f.visible || !t.visible) continue;
    CurveBetween(f, t, r.curve);
    if (!r.title.Empty()) PlaceTitle(scene, r);
  }
}

}  // namespace vantorel::cli::layout
