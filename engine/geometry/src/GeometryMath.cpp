// Angle folding, rotation and rectangle arithmetic shared by the shape builders.
#include "plastrum/geometry/GeometryMath.h"

#include <algorithm>
#include <cmath>

namespace Present::Geometry {

// Adds or subtracts one turn only: -30 gives 330 and 400 gives 40, but 800 gives 440; 0 and 360
// come back unchanged.
float FoldDegreesOnce(float degrees) {
  if (degrees < 0) return degrees + 360.0f;
  if (degrees > 360) return degrees - 360.0f;
  return degrees;
}

// Rotates point in place about centre with the matrix [c -s; s c] applied to its offset, so (1,0)
// about the origin at 90 degrees lands near (0,1); a zero angle returns before any sine is taken,
// leaving the point unchanged. Uses the radian functions, not the degree tables.
void RotatePoint(const PointF& centre, PointF& point, float degrees) {
  if (degrees == 0) return;
  const float r = FoldDegreesOnce(degrees) * kRadiansPerDegree;
  const float s = SinRadians(r);
  const float c = CosRadians(r);
  const float dx = point.x - centre.x;
  const float dy = point.y - centre.y;
  point.x = c * dx - s * dy + centre.x;
  point.y = c * dy + s * dx + centre.y;
}

// centre + cos·(p1 - centre) + sin·(p2 - centre): 0 degrees gives p1 and 90 gives p2, and p1 and
// p2 need not be perpendicular to centre.
void EllipsePointAtAngle(const PointF& centre, const PointF& p1, const PointF& p2, float degrees, PointF& out) {
  const float r = FoldDegreesOnce(degrees) * kRadiansPerDegree;
  const float c = CosRadians(r);
  const float s = SinRadians(r);
  out.x = centre.x + c * (p1.x - centre.x) + s * (p2.x - centre.x);
  out.y = centre.y + c * (p1.y - centre.y) + s * (p2.y - centre.y);
}

// Half-open: the left and top edges are inside, the right and bottom edges outside, so a rectangle
// of zero width or height contains no point.
bool PointInRect(const PointF& p, const RectF& r) {
  return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

namespace {

// Leaves rect untouched when it returns false. Width must reach kRectEpsilon but height must
// exceed it, so a result exactly kRectEpsilon tall counts as empty.
bool StoreIfNotEmpty(RectF& rect, float left, float top, float right, float bottom) {
  // Written as negated comparisons so that NaN edges count as empty too.
  if (!(right - left >= kRectEpsilon) || !(bottom - top > kRectEpsilon)) return false;
  rect = RectF{left, top, right - left, bottom - top};
  return true;
}

}  // namespace

// Overlap of the two: (0,0,10,10) with (5,5,10,10) gives edges 5,5,10,10, stored as (5,5,5,5);
// disjoint rectangles return false and keep rect.
bool IntersectRect(RectF& rect, const RectF& other) {
  return StoreIfNotEmpty(rect, std::max(rect.x, other.x), std::max(rect.y, other.y),
                         std::min(rect.x + rect.width, other.x + other.width),
                         std::min(rect.y + rect.height, other.y + other.height));
}

// Bounding box of both; it fails only when that box is itself empty, as when both inputs are
// degenerate or an edge is NaN.
bool UnionRect(RectF& rect, const RectF& other) {
  return StoreIfNotEmpty(rect, std::min(rect.x, other.x), std::min(rect.y, other.y),
                         std::max(rect.x + rect.width, other.x + other.width),
                         std::max(rect.y + rect.height, other.y + other.height));
}

// Each side moves out by dx or dy, so the size grows by twice each; negative values shrink it.
void InflateRect(RectF& rect, float dx, float dy) {
  rect.x -= dx;
  rect.y -= dy;
  rect.width += 2 * dx;
  rect.height += 2 * dy;
}

// t = 0 gives a, t = 1 gives b, 0.5 the midpoint; t outside 0..1 extrapolates.
void LerpPoint(PointF& out, const PointF& a, const PointF& b, float t) {
  // The two-term form is exact at both ends, which a + t(b - a) is not at t = 1.
  out.x = a.x * (1.0f - t) + b.x * t;
  out.y = a.y * (1.0f - t) + b.y * t;
}

// Walks from b toward a by d, with the fraction d / length capped at limit: a = (10,0), b = (0,0),
// d = 4 gives t = 0.4 and (4,0), while limit 0.5 stops any larger d at the midpoint. Zero distance
// or zero length yields b.
void PointAlongSegment(float d, float limit, const PointF& a, const PointF& b, PointF& out) {
  const float length = std::hypot(a.x - b.x, a.y - b.y);
  if (d == 0 || length == 0) {
    out = b;
    return;
  }
  const float t = std::min(d / length, limit);
  LerpPoint(out, b, a, t);
}

// True when the cross product of p1 - p0 and p2 - p0 is positive; for collinear points the result
// falls back to whether p1 lies to the right of p0 in x.
bool SideOfLine(const PointF& p0, const PointF& p1, const PointF& p2) {
  const float cross = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
  if (cross > 0) return true;
  if (cross < 0) return false;
  return p1.x != p0.x && p1.x > p0.x;
}

bool SegmentsIntersect(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float& outX,
                       float& outY) {
  // Bounding-box rejection in float before the exact test.
  if (std::max(x1, x2) < std::min(x3, x4) || std::max(x3, x4) < std::min(x1, x2)) return false;
  if (std::max(y1, y2) < std::min(y3, y4) || std::max(y3, y4) < std::min(y1, y2)) return false;

  // a = P1 - P2, b = P3 - P4, c = P2 - P3 in double; the crossing is P2 + (d / f)·a, and both
  // segments are hit only when d / f and e / f lie in 0..1.
  const double ax = double(x1) - x2, ay = double(y1) - y2;
  const double bx = double(x3) - x4, by = double(y3) - y4;
  const double cx = double(x2) - x3, cy = double(y2) - y3;
  const double f = ay * bx - by * ax;
  const double d = cx * by - cy * bx;
  const double e = cy * ax - ay * cx;
  // Those ranges are checked without dividing, by comparing d and e against f with f's sign; when
  // f is 0 the else branch passes only if d and e are exactly 0. Example: (0,0)-(2,2) with
  // (0,2)-(2,0) gives f = 8 and d = e = 4, so the point is (2,2) + 0.5·(-2,-2) = (1,1).
  if (f > 0) {
    if (!(d >= 0 && d <= f && e >= 0 && e <= f)) return false;
  } else {
    if (!(d <= 0 && d >= f && e <= 0 && e >= f)) return false;
  }
  constexpr double kTolerance = 1e-10;
  // A near-zero f would blow up d / f, so the point is then taken as an end of the second segment:
  // P3 when e is also within tolerance, otherwise P4.
  if (std::fabs(f) > kTolerance) {
    outX = static_cast<float>(x2 + (d / f) * ax);
    outY = static_cast<float>(y2 + (d / f) * ay);
  } else if (std::fabs(e) <= kTolerance) {
    outX = x3;
    outY = y3;
  } else {
    outX = x4;
    outY = y4;
  }
  return true;
}

// Crossing of the infinite lines through a1-a2 and b1-b2, with t measured along a from a1: a =
// (0,0)-(2,0) and b = (1,-1)-(1,1) give det = 4, t = 0.5 and (1,0). Exactly parallel lines return
// false with out set to a2.
bool LineIntersection(const PointF& a1, const PointF& a2, const PointF& b1, const PointF& b2, PointF& out) {
  const double dax = double(a2.x) - a1.x, day = double(a2.y) - a1.y;
  const double dbx = double(b2.x) - b1.x, dby = double(b2.y) - b1.y;
  const double det = dax * dby - day * dbx;
  if (det == 0) {
    out = a2;
    return false;
  }
  const double t = ((double(b1.x) - a1.x) * dby - (double(b1.y) - a1.y) * dbx) / det;
  out.x = static_cast<float>(a1.x + t * dax);
  out.y = static_cast<float>(a1.y + t * day);
  return true;
}

// Shifts both ends by distance along the unit normal (-dy, dx) / length of a to b, negated when
// side is false; the outputs come in the order b, then a. Axis-aligned segments skip hypot, and a
// zero-length one has dx == 0 and so moves along +x.
void OffsetSegment(const PointF& a, const PointF& b, float distance, bool side, PointF& movedB, PointF& movedA) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float d = side ? distance : -distance;
  float nx, ny;
  if (dx == 0) {
    // Vertical or zero length: N = (-D.y, 0) / |D.y| without the division.
    nx = dy > 0 ? -1.0f : 1.0f;
    ny = 0;
  } else if (dy == 0) {
    nx = 0;
    ny = dx > 0 ? 1.0f : -1.0f;
  } else {
    const float length = std::hypot(dx, dy);
    nx = -dy / length;
    ny = dx / length;
  }
  movedB = PointF{b.x + d * nx, b.y + d * ny};
  movedA = PointF{a.x + d * nx, a.y + d * ny};
}

namespace {

float Distance(const PointF& a, const PointF& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The offset point at corner `at`: the incoming offset line (through `prevOut`,
// parallel to at - prev) met with the corner's bisector.
PointF OffsetCorner(const PointF& prev, const PointF& at, const PointF& next, const PointF& prevOut) {
  const float incoming = Distance(at, prev);
  // along is a second point on the incoming offset line, which runs through prevOut parallel to
  // the incoming edge.
  const PointF along{prevOut.x + (at.x - prev.x), prevOut.y + (at.y - prev.y)};
  if (incoming == 0) return prevOut;  // a repeated point keeps the previous offset
  const float ratio = Distance(next, at) / incoming;
  // ratio stretches prev - at to the length of next - at; two equal-length vectors along the edges
  // sum along the corner's bisector, on which this point lies as seen from at.
  const PointF bisector{next.x + ratio * (prev.x - at.x), next.y + ratio * (prev.y - at.y)};
  PointF out;
  // On a straight run the bisector point equals at, so det is 0 and out falls back to along, which
  // is the offset point there.
  LineIntersection(prevOut, along, at, bisector, out);
  return out;
}

}  // namespace

// Needs n >= 3 and room for n points in out; returns 1 on success and 0 otherwise, not a point
// count. The turn of the first three points, XORed with side, picks the normal, and each corner is
// built from the one before it.
int OffsetPolyline(const PointF* p, int n, float distance, int side, PointF* out) {
  if (n < 3 || p == nullptr || out == nullptr) return 0;
  const bool turn = SideOfLine(p[0], p[1], p[2]);
  const bool flag = turn != (side != 0);
  PointF movedFirst, movedSecond;
  // Offsetting from p[1] to p[0] gives the moved p[0] as movedB.
  OffsetSegment(p[1], p[0], distance, flag, movedFirst, movedSecond);
  out[0] = movedFirst;
  for (int i = 1; i < n - 1; ++i) out[i] = OffsetCorner(p[i - 1], p[i], p[i + 1], out[i - 1]);
  // Exact equality of the ends marks a closed outline: its corner at p[0] is rebuilt with p[1] as
  // the next point and written to both ends, replacing the open-end value in out[0].
  if (p[n - 1] == p[0]) {
    const PointF closing = OffsetCorner(p[n - 2], p[n - 1], p[1], out[n - 2]);
    out[0] = closing;
    out[n - 1] = closing;
  } else {
    PointF movedPrev, movedLast;
    // The last segment is also taken from its later to its earlier point, so it moves to the same
    // side as the first.
    OffsetSegment(p[n - 1], p[n - 2], distance, flag, movedPrev, movedLast);
    out[n - 1] = movedLast;
  }
  return 1;
}

// Pads stops so they run from 0 to 1, repeating the end colours: {0.2, 0.8} becomes {0, 0.2, 0.8,
// 1} and 4 is returned. When the ends are already 0 and 1, the outputs are not written and count
// comes back, so the caller keeps the inputs. Output room must be count + 2.
int NormalizeGradientStops(const float* positions, const uint32_t* colours, int count, float* positionsOut,
                           uint32_t* coloursOut) {
  if (count <= 0) return count;
  const bool addFirst = positions[0] != 0.0f;
  const bool addLast = positions[count - 1] != 1.0f;
  if (!addFirst && !addLast) return count;
  int k = 0;
  if (addFirst) {
    positionsOut[k] = 0.0f;
    coloursOut[k++] = colours[0];
  }
  for (int i = 0; i < count; ++i, ++k) {
    positionsOut[k] = positions[i];
    coloursOut[k] = colours[i];
  }
  if (addLast) {
    positionsOut[k] = 1.0f;
    coloursOut[k++] = colours[count - 1];
  }
  return k;
}

// Mirrors the stops: order reversed and each position p becomes 1 - p, so {0, 0.3, 1} becomes {0,
// 0.7, 1} with the colours reversed; the middle stop of an odd count is written twice with the
// same value.
void ReverseGradientStops(const float* positions, const uint32_t* colours, float* positionsOut, uint32_t* coloursOut,
                          int count) {
  // Reading both ends before writing lets the output be the input itself.
  for (int lo = 0, hi = count - 1; lo <= hi; ++lo, --hi) {
    const float pLo = positions[lo], pHi = positions[hi];
    const uint32_t cLo = colours[lo], cHi = colours[hi];
    positionsOut[lo] = 1.0f - pHi;
    coloursOut[lo] = cHi;
    positionsOut[hi] = 1.0f - pLo;
    coloursOut[hi] = cLo;
  }
}

}  // namespace Present::Geometry
