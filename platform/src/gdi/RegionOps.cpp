// Banded region arithmetic: one sweep down the bands of both regions, as they are sorted.
#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

#include <win/gdi.h>

#include "RegionOps.h"

namespace kx2::gdi {
namespace {

using Spans = std::vector<std::pair<int, int>>;

constexpr int kEnd = INT_MAX;

// Whether a piece of the plane in A only, B only or both belongs to the result.
struct Keep {
  bool a, b, both;
};

Keep KeepOf(int mode) {
  switch (mode) {
    case 1:  // RGN_AND
      return {false, false, true};
    case 2:  // RGN_OR
      return {true, true, true};
    case 3:  // RGN_XOR
      return {true, true, false};
    case 4:  // RGN_DIFF
      return {true, false, false};
    default:
      return {true, false, true};
  }
}

// One past the last rectangle of the band starting at `i`.
size_t BandEnd(const Rects& r, size_t i) {
  const LONG top = r[i].top;
  size_t j = i + 1;
  while (j < r.size() && r[j].top == top) ++j;
  return j;
}

// Appends a span of the band being built, joined to the last one when they touch.
inline void AddSpan(Rects& out, size_t bandStart, LONG left, LONG right, LONG top, LONG bottom) {
  if (out.size() > bandStart && out.back().right >= left) {
    if (right > out.back().right) out.back().right = right;
  } else {
    out.push_back(RECT{left, top, right, bottom});
  }
}

// The spans of one region alone, for the rows [top, bottom).
void CopyBand(const RECT* a, const RECT* aEnd, LONG top, LONG bottom, Rects& out) {
  const size_t at = out.size();
  out.insert(out.end(), a, aEnd);
  for (size_t i = at; i < out.size(); ++i) out[i].top = top, out[i].bottom = bottom;
}

// Spans of both taken in order of their left edges, joined while they overlap or touch.
void UnionBand(const RECT* a, const RECT* aEnd, const RECT* b, const RECT* bEnd, LONG top, LONG bottom, Rects& out) {
  out.reserve(out.size() + static_cast<size_t>((aEnd - a) + (bEnd - b)));
  LONG left, right;
  if (a->left <= b->left)
    left = a->left, right = a->right, ++a;
  else
    left = b->left, right = b->right, ++b;
  auto take = [&](const RECT& r) {
    if (r.left <= right) {
      if (r.right > right) right = r.right;
    } else {
      out.push_back(RECT{left, top, right, bottom});
      left = r.left, right = r.right;
    }
  };
  while (a != aEnd && b != bEnd) {
    if (a->left <= b->left)
      take(*a++);
    else
      take(*b++);
  }
  for (; a != aEnd; ++a) take(*a);
  for (; b != bEnd; ++b) take(*b);
  out.push_back(RECT{left, top, right, bottom});
}

// Pieces of spans that do not touch (each region's spans lie apart) never touch either.
void IntersectBand(const RECT* a, const RECT* aEnd, const RECT* b, const RECT* bEnd, LONG top, LONG bottom,
                   Rects& out) {
  while (a != aEnd && b != bEnd) {
    const LONG left = a->left > b->left ? a->left : b->left, right = a->right < b->right ? a->right : b->right;
    if (left < right) out.push_back(RECT{left, top, right, bottom});
    if (a->right < b->right)
      ++a;
    else if (b->right < a->right)
      ++b;
    else
      ++a, ++b;
  }
}

void SubtractBand(const RECT* a, const RECT* aEnd, const RECT* b, const RECT* bEnd, LONG top, LONG bottom, Rects& out) {
  for (; a != aEnd; ++a) {
    LONG left = a->left;
    while (b != bEnd && b->right <= left) ++b;
    for (const RECT* cut = b; cut != bEnd && cut->left < a->right; ++cut) {
      if (cut->left > left) out.push_back(RECT{left, top, cut->left, bottom});
      if (cut->right > left) left = cut->right;
      if (left >= a->right) break;
    }
    if (left < a->right) out.push_back(RECT{left, top, a->right, bottom});
  }
}

// Any mode: one walk over the edges of both sorted lists.
void CombineBand(const RECT* a, const RECT* aEnd, const RECT* b, const RECT* bEnd, Keep keep, LONG top, LONG bottom,
                 Rects& out, size_t bandStart) {
  int x = kEnd;
  if (a != aEnd) x = a->left;
  if (b != bEnd && b->left < x) x = b->left;
  while (a != aEnd || b != bEnd) {
    const bool inA = a != aEnd && a->left <= x, inB = b != bEnd && b->left <= x;
    const int nextA = a == aEnd ? kEnd : inA ? a->right : a->left;
    const int nextB = b == bEnd ? kEnd : inB ? b->right : b->left;
    const int next = nextA < nextB ? nextA : nextB;
    if (inA ? (inB ? keep.both : keep.a) : (inB && keep.b)) AddSpan(out, bandStart, x, next, top, bottom);
    x = next;
    if (a != aEnd && a->right <= x) ++a;
    if (b != bEnd && b->right <= x) ++b;
  }
}

// The rows [top, bottom) of the result, from the spans of A and of B there (either may be
// empty).
void ResultBand(const RECT* a, const RECT* aEnd, const RECT* b, const RECT* bEnd, int mode, Keep keep, LONG top,
                LONG bottom, Rects& out) {
  const size_t start = out.size();
  if (b == bEnd) {
    if (keep.a) CopyBand(a, aEnd, top, bottom, out);
  } else if (a == aEnd) {
    if (keep.b) CopyBand(b, bEnd, top, bottom, out);
  } else if (mode == RGN_OR) {
    UnionBand(a, aEnd, b, bEnd, top, bottom, out);
  } else if (mode == RGN_AND) {
    IntersectBand(a, aEnd, b, bEnd, top, bottom, out);
  } else if (mode == RGN_DIFF) {
    SubtractBand(a, aEnd, b, bEnd, top, bottom, out);
  } else {
    CombineBand(a, aEnd, b, bEnd, keep, top, bottom, out, start);
  }
}

// Whether the n rectangles at `bandStart` repeat the band at `lastBand` right below it.
bool RepeatsBand(const Rects& out, size_t lastBand, size_t bandStart, size_t n) {
  if (lastBand == SIZE_MAX || bandStart - lastBand != n || out[lastBand].bottom != out[bandStart].top) return false;
  for (size_t i = 0; i < n; ++i)
    if (out[lastBand + i].left != out[bandStart + i].left || out[lastBand + i].right != out[bandStart + i].right)
      return false;
  return true;
}

// Merges the band just appended (from `bandStart`) into the one before it (from
// `lastBand`) when that one ends where it starts with the same spans.
void Coalesce(Rects& out, size_t& lastBand, size_t bandStart) {
  const size_t n = out.size() - bandStart;
  if (n == 0) return;
  if (RepeatsBand(out, lastBand, bandStart, n)) {
    const LONG bottom = out[bandStart].bottom;
    for (size_t i = lastBand; i < bandStart; ++i) out[i].bottom = bottom;
    out.resize(bandStart);
    return;
  }
  lastBand = bandStart;
}

// Copies the whole bands of one region from `i` that end by `limit` (where the other
// region has nothing): they are banded already, only the first may join the band before.
// Returns the bottom of the last band copied.
LONG CopyWholeBands(const Rects& src, size_t& i, size_t& iEnd, LONG limit, Rects& out, size_t& lastBand) {
  size_t j = i;
  while (j < src.size() && src[j].bottom <= limit) ++j;
  const LONG bottom = src[j - 1].bottom;
  size_t lastStart = j - 1;
  while (lastStart > i && src[lastStart - 1].top == src[j - 1].top) --lastStart;
  const size_t start = out.size(), first = iEnd - i;
  out.insert(out.end(), src.begin() + static_cast<ptrdiff_t>(i), src.begin() + static_cast<ptrdiff_t>(j));
  size_t lastOut = start + (lastStart - i);
  if (RepeatsBand(out, lastBand, start, first)) {
    const LONG firstBottom = out[start].bottom;
    for (size_t k = lastBand; k < start; ++k) out[k].bottom = firstBottom;
    out.erase(out.begin() + static_cast<ptrdiff_t>(start), out.begin() + static_cast<ptrdiff_t>(start + first));
    lastOut = lastStart == i ? lastBand : lastOut - first;
  }
  lastBand = lastOut;
  i = j;
  if (i < src.size()) iEnd = BandEnd(src, i);
  return bottom;
}

// Appends a band, merging it into the previous band when that one ends where this starts
// with the same spans.
void AppendBand(Rects& out, size_t& lastBandStart, int top, int bottom, const Spans& spans) {
  if (spans.empty()) return;
  const size_t start = out.size();
  for (auto& s : spans) out.push_back(RECT{s.first, top, s.second, bottom});
  Coalesce(out, lastBandStart, start);
}

}  // namespace

Rects RectRegion(const RECT& r) {
  RECT n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
  if (EmptyRect(n)) return {};
  return {n};
}

void CombineRegionsInto(const Rects& a, const Rects& b, int mode, Rects& out) {
  out.clear();
  const Keep keep = KeepOf(mode);
  // A sweep down both band lists at once: each step covers the rows up to the next band
  // edge of either region, where neither region's spans change.
  size_t ia = 0, ib = 0;
  size_t aEnd = a.empty() ? 0 : BandEnd(a, 0), bEnd = b.empty() ? 0 : BandEnd(b, 0);
  LONG y = std::min(a.empty() ? LONG{kEnd} : a[0].top, b.empty() ? LONG{kEnd} : b[0].top);
  size_t lastBand = SIZE_MAX;
  while (ia < a.size() || ib < b.size()) {
    // What is left when one region has no more bands.
    if (ia == a.size() ? !keep.b : ib == b.size() && !keep.a) break;
    // Whole bands of one region above the other's next band are copied as they stand.
    if (keep.a && ia < a.size() && a[ia].top >= y && (ib == b.size() || b[ib].top >= a[ia].bottom)) {
      y = CopyWholeBands(a, ia, aEnd, ib == b.size() ? LONG{kEnd} : b[ib].top, out, lastBand);
      continue;
    }
    if (keep.b && ib < b.size() && b[ib].top >= y && (ia == a.size() || a[ia].top >= b[ib].bottom)) {
      y = CopyWholeBands(b, ib, bEnd, ia == a.size() ? LONG{kEnd} : a[ia].top, out, lastBand);
      continue;
    }
    const bool inA = ia < a.size() && a[ia].top <= y, inB = ib < b.size() && b[ib].top <= y;
    const LONG nextA = ia == a.size() ? LONG{kEnd} : inA ? a[ia].bottom : a[ia].top;
    const LONG nextB = ib == b.size() ? LONG{kEnd} : inB ? b[ib].bottom : b[ib].top;
    const LONG next = nextA < nextB ? nextA : nextB;
    if ((inA && (keep.a || (inB && keep.both))) || (inB && keep.b)) {
      const size_t start = out.size();
      ResultBand(inA ? &a[ia] : nullptr, inA ? a.data() + aEnd : nullptr, inB ? &b[ib] : nullptr,
                 inB ? b.data() + bEnd : nullptr, mode, keep, y, next, out);
      Coalesce(out, lastBand, start);
    }
    y = next;
    if (ia < a.size() && a[ia].bottom <= y) {
      ia = aEnd;
      if (ia < a.size()) aEnd = BandEnd(a, ia);
    }
    if (ib < b.size() && b[ib].bottom <= y) {
      ib = bEnd;
      if (ib < b.size()) bEnd = BandEnd(b, ib);
    }
  }
}

Rects CombineRegions(const Rects& a, const Rects& b, int mode) {
  // Two rectangles meet in one, or in nothing: the common clip of a call, answered without
  // the sweep.
  if (mode == RGN_AND && a.size() == 1 && b.size() == 1) {
    const RECT r = IntersectRects(a[0], b[0]);
    return EmptyRect(r) ? Rects{} : Rects{r};
  }
  Rects out;
  out.reserve(a.size() + b.size());
  CombineRegionsInto(a, b, mode, out);
  return out;
}

Rects RegionFromRows(int top, const std::vector<Spans>& rows) {
  Rects out;
  size_t lastBand = SIZE_MAX;
  Spans merged;
  for (size_t i = 0; i < rows.size(); ++i) {
    Spans spans = rows[i];
    std::sort(spans.begin(), spans.end());
    merged.clear();
    for (auto& s : spans) {
      if (s.second <= s.first) continue;
      if (!merged.empty() && s.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, s.second);
      else
        merged.push_back(s);
    }
    AppendBand(out, lastBand, top + static_cast<int>(i), top + static_cast<int>(i) + 1, merged);
  }
  return out;
}

Rects PolygonRegion(const POINT* points, const int* counts, int polygons, int fillMode) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  long long minY = LLONG_MAX, maxY = LLONG_MIN;
  const POINT* p = points;
  for (int k = 0; k < polygons; ++k) {
    const int n = counts[k];
    for (int i = 0; i < n; ++i) {
      const POINT& a = p[i];
      const POINT& b = p[(i + 1) % n];
      minY = std::min<long long>(minY, a.y), maxY = std::max<long long>(maxY, a.y);
      if (a.y == b.y) continue;
      if (a.y < b.y)
        edges.push_back({double(a.x), double(a.y), double(b.x), double(b.y), 1});
      else
        edges.push_back({double(b.x), double(b.y), double(a.x), double(a.y), -1});
    }
    p += n;
  }
  if (edges.empty() || maxY <= minY || maxY - minY > 65536) return {};
  std::vector<Spans> rows(static_cast<size_t>(maxY - minY));
  std::vector<std::pair<double, int>> xs;
  for (long long y = minY; y < maxY; ++y) {
    const double cy = static_cast<double>(y) + 0.5;
    xs.clear();
    for (auto& e : edges)
      if (cy >= e.y0 && cy < e.y1) xs.emplace_back(e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
    std::sort(xs.begin(), xs.end());
    int winding = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      winding += fillMode == 2 ? xs[i].second : 1;
      const bool inside = fillMode == 2 ? winding != 0 : (winding & 1) != 0;
      if (!inside) continue;
      // Pixels whose centres lie in [x_i, x_{i+1}).
      const int left = static_cast<int>(std::ceil(xs[i].first - 0.5));
      const int right = static_cast<int>(std::ceil(xs[i + 1].first - 0.5));
      if (right > left) rows[static_cast<size_t>(y - minY)].emplace_back(left, right);
    }
  }
  return RegionFromRows(static_cast<int>(minY), rows);
}

Rects RoundRectRegion(int left, int top, int right, int bottom, int width, int height) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (right - left <= 0 || bottom - top <= 0 || bottom - top > 65536) return {};
  const double rx = std::min(std::abs(width), right - left) / 2.0;
  const double ry = std::min(std::abs(height), bottom - top) / 2.0;
  std::vector<Spans> rows(static_cast<size_t>(bottom - top));
  for (int y = top; y < bottom; ++y) {
    const double cy = y + 0.5;
    double inset = 0;
    if (ry > 0 && rx > 0) {
      double dy = 0;
      if (cy < top + ry)
        dy = top + ry - cy;
      else if (cy > bottom - ry)
        dy = cy - (bottom - ry);
      if (dy > 0) {
        const double t = 1.0 - (dy * dy) / (ry * ry);
        inset = t <= 0 ? rx : rx - rx * std::sqrt(t);
      }
    }
    const int l = static_cast<int>(std::ceil(left + inset - 0.5));
    const int r = static_cast<int>(std::ceil(right - inset - 0.5));
    if (r > l) rows[static_cast<size_t>(y - top)].emplace_back(l, r);
  }
  return RegionFromRows(top, rows);
}

Rects EllipseRegion(int left, int top, int right, int bottom) {
  return RoundRectRegion(left, top, right, bottom, std::abs(right - left), std::abs(bottom - top));
}

void OffsetRegion(Rects& r, int dx, int dy) {
  for (auto& rect : r) rect.left += dx, rect.right += dx, rect.top += dy, rect.bottom += dy;
}

RECT RegionBox(const Rects& r) {
  if (r.empty()) return RECT{0, 0, 0, 0};
  RECT box = r.front();
  for (auto& rect : r) {
    box.left = std::min(box.left, rect.left);
    box.right = std::max(box.right, rect.right);
    box.bottom = std::max(box.bottom, rect.bottom);
  }
  return box;
}

bool RegionContains(const Rects& r, int x, int y) {
  // The band holding row y by bisection (bands lie in order and bottoms grow with them),
  // then the span by bisection within the band.
  const auto band = std::partition_point(r.begin(), r.end(), [y](const RECT& rect) { return rect.bottom <= y; });
  if (band == r.end() || band->top > y) return false;
  const LONG top = band->top;
  const auto span =
      std::partition_point(band, r.end(), [x, top](const RECT& rect) { return rect.top == top && rect.right <= x; });
  return span != r.end() && span->top == top && span->left <= x;
}

bool RegionTouches(const Rects& r, const RECT& rect) {
  for (auto& x : r)
    if (!EmptyRect(IntersectRects(x, rect))) return true;
  return false;
}

int RegionKind(const Rects& r) { return r.empty() ? 1 : r.size() == 1 ? 2 : 3; }

}  // namespace kx2::gdi
