// Region objects and clipping.
#include <cairo.h>

#include <cstring>

#include <kx2/ErrorBoundary.h>
#include <win/kernel.h>

#include "Dc.h"
#include "kx2/PointerArgs.h"

namespace kx2::gdi {
namespace {

// Wraps the rectangles in a new shared Region object and registers it, returning the handle that
// InsertObject gives.
HRGN NewRegion(Rects rects) {
  auto r = std::make_shared<Region>();
  r->rects = std::move(rects);
  return InsertObject(r);
}

// Runs `f` on the Region behind `h` inside kx2::Guard. A handle that is not a Region yields
// `failure` through BadHandle, and `f` is not called.
template <class R, class F>
R WithRegion(HRGN h, R failure, F&& f) {
  return kx2::Guard(failure, [&]() -> R {
    auto r = LookupAs<Region>(h);
    if (!r) return BadHandle(failure);
    return f(*r);
  });
}

// A logical rectangle in device units, ordered.
RECT DeviceRect(const Dc& dc, int left, int top, int right, int bottom) {
  // Both corners are mapped separately and then reordered, because a mapping that flips an axis
  // can turn top 10 and bottom 20 into device rows 90 and 80.
  const POINT a = dc.ToDevice(left, top), b = dc.ToDevice(right, bottom);
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// RegionKind gives 1 for an empty clip, 2 for a single rectangle and 3 for more.
int ClipKind(const Dc& dc) { return RegionKind(dc.ClipRects()); }

// A mirrored DC takes and gives clip regions in its mirrored device units.
Rects MirroredFor(const Dc& dc, const Rects& rects) {
  // A mirrored DC flips each rectangle about its width, so with width 100 the span 10..30 becomes
  // 70..90. The flipped pieces are OR-combined so that the result is banded and sorted again. The
  // flip is its own inverse, so the same call converts a region on the way in (ExtSelectClipRgn)
  // and on the way out (GetClipRgn).
  if (!dc.Mirrored()) return rects;
  const int width = dc.Width();
  Rects flipped;
  for (const RECT& r : rects)
    flipped = CombineRegions(flipped, RectRegion(RECT{width - r.right, r.top, width - r.left, r.bottom}), RGN_OR);
  return flipped;
}

}  // namespace
}  // namespace kx2::gdi

using namespace kx2::gdi;

KX2_EXPORT HRGN CreateRectRgn(int x1, int y1, int x2, int y2) {
  // RectRegion orders the corners and returns no rectangles for an empty one, so reversed corners
  // give the same region, and a zero-area rectangle still gets a handle to an empty region.
  return kx2::Guard(HRGN{}, [&] { return NewRegion(RectRegion(RECT{x1, y1, x2, y2})); });
}

KX2_EXPORT HRGN CreateRectRgnIndirect(const RECT* r) {
  if (kx2::RejectNotAPointer(r)) return nullptr;
  return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

KX2_EXPORT HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
  return kx2::Guard(HRGN{}, [&] { return NewRegion(RoundRectRegion(x1, y1, x2, y2, w, h)); });
}

KX2_EXPORT HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  return kx2::Guard(HRGN{}, [&] { return NewRegion(EllipseRegion(x1, y1, x2, y2)); });
}

KX2_EXPORT HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
  return kx2::Guard(HRGN{}, [&]() -> HRGN {
    // A negative count or an unknown fill mode is rejected. A count of 0 to 2 is accepted and
    // gives an empty region rather than failing.
    if (kx2::NotAPointer(pptl) || cPoint < 0 || (iMode != ALTERNATE && iMode != WINDING)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    const int counts[1] = {cPoint};
    return NewRegion(cPoint >= 3 ? PolygonRegion(pptl, counts, 1, iMode) : Rects{});
  });
}

KX2_EXPORT int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  return kx2::Guard(ERROR, [&]() -> int {
    auto dst = LookupAs<Region>(hrgnDst);
    auto a = LookupAs<Region>(hrgnSrc1);
    // With RGN_COPY the second source is never looked up, so any value is accepted there.
    auto b = iMode == RGN_COPY ? nullptr : LookupAs<Region>(hrgnSrc2);
    // The mode is checked before the handles, so a bad mode reports ERROR_INVALID_PARAMETER even
    // when the handles are also bad.
    if (iMode < RGN_AND || iMode > RGN_COPY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return ERROR;
    }
    if (!dst || !a || (iMode != RGN_COPY && !b)) return BadHandle(ERROR);
    if (iMode == RGN_COPY) {
      if (dst != a) dst->rects = a->rects;
    } else if (dst != a && dst != b) {
      CombineRegionsInto(a->rects, b->rects, iMode, dst->rects);
    } else {
      Rects result;
      result.reserve(a->rects.size() + b->rects.size());
      CombineRegionsInto(a->rects, b->rects, iMode, result);
      dst->rects.swap(result);
    }
    return RegionKind(dst->rects);
  });
}

KX2_EXPORT BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  return WithRegion(hrgn, FALSE, [&](Region& r) -> BOOL {
    r.rects = RectRegion(RECT{left, top, right, bottom});
    return TRUE;
  });
}

KX2_EXPORT int OffsetRgn(HRGN hrgn, int x, int y) {
  return WithRegion(hrgn, ERROR, [&](Region& r) -> int {
    OffsetRegion(r.rects, x, y);
    return RegionKind(r.rects);
  });
}

KX2_EXPORT BOOL PtInRegion(HRGN hrgn, int x, int y) {
  return WithRegion(hrgn, FALSE, [&](Region& r) -> BOOL { return RegionContains(r.rects, x, y); });
}

KX2_EXPORT BOOL RectInRegion(HRGN hrgn, const RECT* rect) {
  return WithRegion(hrgn, FALSE, [&](Region& r) -> BOOL {
    if (kx2::RejectNotAPointer(rect)) return FALSE;
    // RectRegion orders the rectangle's corners; an empty rectangle is replaced by an all-zero
    // RECT before testing.
    return RegionTouches(r.rects, RectRegion(*rect).empty() ? RECT{} : RectRegion(*rect).front());
  });
}

KX2_EXPORT BOOL EqualRgn(HRGN a, HRGN b) {
  // Compares the rectangle lists exactly, so two regions match only when their banded lists are
  // identical rectangle by rectangle. Unlike the others, this runs without a Guard.
  auto ra = LookupAs<Region>(a), rb = LookupAs<Region>(b);
  if (!ra || !rb) return BadHandle(FALSE);
  if (ra->rects.size() != rb->rects.size()) return FALSE;
  for (size_t i = 0; i < ra->rects.size(); ++i)
    if (std::memcmp(&ra->rects[i], &rb->rects[i], sizeof(RECT)) != 0) return FALSE;
  return TRUE;
}

KX2_EXPORT int GetRgnBox(HRGN hrgn, LPRECT lprc) {
  return WithRegion(hrgn, ERROR, [&](Region& r) -> int {
    if (kx2::RejectNotAPointer(lprc)) return ERROR;
    *lprc = RegionBox(r.rects);
    return RegionKind(r.rects);
  });
}

KX2_EXPORT DWORD GetRegionData(HRGN hrgn, DWORD nCount, RGNDATA* data) {
  return WithRegion(hrgn, DWORD{0}, [&](Region& r) -> DWORD {
    // `nCount` is a byte count: a region of 3 rectangles needs the header plus 3 RECTs. A null
    // buffer just asks for that size, and a buffer that is too small returns 0.
    const DWORD size = static_cast<DWORD>(sizeof(RGNDATAHEADER) + r.rects.size() * sizeof(RECT));
    if (!data) return size;
    if (nCount < size || kx2::RejectNotAPointer(data)) return 0;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(r.rects.size());
    data->rdh.nRgnSize = static_cast<DWORD>(r.rects.size() * sizeof(RECT));
    data->rdh.rcBound = RegionBox(r.rects);
    if (!r.rects.empty()) std::memcpy(data->Buffer, r.rects.data(), r.rects.size() * sizeof(RECT));
    return size;
  });
}

KX2_EXPORT int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  return WithDc(hdc, ERROR, [&](Dc& dc) -> int {
    if (mode < RGN_AND || mode > RGN_COPY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return ERROR;
    }
    // A null region is allowed only with RGN_COPY, and it removes the clip altogether.
    if (!hrgn) {
      if (mode != RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
      }
      dc.state.clip.reset();
      return ClipKind(dc);
    }
    auto r = LookupAs<Region>(hrgn);
    if (!r) return BadHandle(ERROR);
    // The region is given in device units and copied.
    const Rects given = MirroredFor(dc, r->rects);
    if (mode == RGN_COPY) {
      dc.state.clip = given;
    } else {
      // With no clip set, the DC's whole bounds stand in as the current clip, so AND, OR, XOR and
      // DIFF act on the visible surface.
      const Rects current = dc.state.clip ? *dc.state.clip : RectRegion(dc.Bounds());
      dc.state.clip = CombineRegions(current, given, mode);
    }
    return ClipKind(dc);
  });
}

KX2_EXPORT int SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

KX2_EXPORT int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return WithDc(hdc, ERROR, [&](Dc& dc) -> int {
    const Rects current = dc.state.clip ? *dc.state.clip : RectRegion(dc.Bounds());
    // The rectangle is in logical units and is converted to ordered device units before it narrows
    // the clip.
    dc.state.clip = CombineRegions(current, RectRegion(DeviceRect(dc, left, top, right, bottom)), RGN_AND);
    return ClipKind(dc);
  });
}

KX2_EXPORT int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return WithDc(hdc, ERROR, [&](Dc& dc) -> int {
    const Rects current = dc.state.clip ? *dc.state.clip : RectRegion(dc.Bounds());
    dc.state.clip = CombineRegions(current, RectRegion(DeviceRect(dc, left, top, right, bottom)), RGN_DIFF);
    return ClipKind(dc);
  });
}

KX2_EXPORT int OffsetClipRgn(HDC hdc, int x, int y) {
  return WithDc(hdc, ERROR, [&](Dc& dc) -> int {
    if (dc.state.clip) {
      // The logical offset becomes a device offset as the difference of two mapped points, which
      // cancels the origin. For example, with scale 2 and origin 5, (3,0) maps to 11 and (0,0) to
      // 5, giving dx 6. With no clip set, nothing moves.
      const POINT a = dc.ToDevice(0, 0), b = dc.ToDevice(x, y);
      OffsetRegion(*dc.state.clip, b.x - a.x, b.y - a.y);
    }
    return ClipKind(dc);
  });
}

KX2_EXPORT int GetClipBox(HDC hdc, LPRECT lprect) {
  return WithDc(hdc, ERROR, [&](Dc& dc) -> int {
    if (kx2::RejectNotAPointer(lprect)) return ERROR;
    const RECT box = dc.ClipBox();
    // The device clip box is mapped back to logical units and reordered, since the mapping may
    // flip an axis.
    const POINT a = dc.ToLogical(box.left, box.top), b = dc.ToLogical(box.right, box.bottom);
    *lprect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return ClipKind(dc);
  });
}

KX2_EXPORT int GetClipRgn(HDC hdc, HRGN hrgn) {
  return WithDc(hdc, -1, [&](Dc& dc) -> int {
    auto r = LookupAs<Region>(hrgn);
    if (!r) return BadHandle(-1);
    // Returns 0 when no clip is set, leaving `hrgn` unchanged, 1 after copying the clip into it,
    // and -1 for a bad handle.
    if (!dc.state.clip) return 0;
    r->rects = MirroredFor(dc, *dc.state.clip);
    return 1;
  });
}

KX2_EXPORT BOOL RectVisible(HDC hdc, const RECT* rect) {
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    if (kx2::RejectNotAPointer(rect)) return FALSE;
    const Rects r = RectRegion(DeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom));
    // A rectangle with no area is never visible.
    return !r.empty() && RegionTouches(dc.ClipRects(), r.front());
  });
}

KX2_EXPORT BOOL PtVisible(HDC hdc, int x, int y) {
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    const POINT p = dc.ToDevice(x, y);
    return RegionContains(dc.ClipRects(), p.x, p.y);
  });
}

namespace {

// An empty list paints nothing and still succeeds. The raster op is forced to R2_COPYPEN while
// filling and then restored. All rectangles go into one cairo path and are filled in a single
// call.
BOOL PaintRects(Dc& dc, const Rects& rects, const Paint& paint) {
  if (rects.empty()) return TRUE;
  Dc::DrawScope scope(dc);
  const RECT box = RegionBox(rects);
  const int rop = dc.state.rop2;
  dc.state.rop2 = R2_COPYPEN;
  dc.PaintShape(box, paint, false, [&](cairo_t* cr) {
    for (const RECT& r : rects) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
  });
  dc.state.rop2 = rop;
  return TRUE;
}

// The region's rectangles in device units (regions are given in logical units when
// filled or framed; only the origin moves them).
Rects DeviceRegion(const Dc& dc, const Rects& rects) {
  // Only the origin mapping is applied here, as a shift of each rectangle; no scale is applied.
  Rects out = rects;
  const POINT o = dc.ToDevice(0, 0);
  OffsetRegion(out, o.x, o.y);
  return out;
}

}  // namespace

KX2_EXPORT BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    auto r = LookupAs<Region>(hrgn);
    auto b = LookupAs<Brush>(hbr);
    if (!r || !b) return BadHandle(FALSE);
    return PaintRects(dc, DeviceRegion(dc, r->rects), dc.BrushPaint(b.get()));
  });
}

KX2_EXPORT BOOL PaintRgn(HDC hdc, HRGN hrgn) {
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    auto r = LookupAs<Region>(hrgn);
    if (!r) return BadHandle(FALSE);
    return PaintRects(dc, DeviceRegion(dc, r->rects), dc.BrushPaint(dc.state.brush.get()));
  });
}

KX2_EXPORT BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    auto r = LookupAs<Region>(hrgn);
    auto b = LookupAs<Brush>(hbr);
    if (!r || !b) return BadHandle(FALSE);
    // A zero or negative frame width or height fails without painting.
    if (w <= 0 || h <= 0) return FALSE;
    // The frame is the region less the region shrunk by w and h: the parts of the region
    // that its copies moved by w or h on either side do not all cover.
    Rects inner = r->rects;
    // `inner` keeps the points whose copies shifted by w or h in all four directions still lie in
    // the region. For a span 0..10 with w = 2, the shifts give 2..12 and -2..8, so inner is 2..8
    // and the frame is 0..2 plus 8..10.
    const int offsets[4][2] = {{w, 0}, {-w, 0}, {0, h}, {0, -h}};
    for (auto& o : offsets) {
      Rects moved = r->rects;
      OffsetRegion(moved, o[0], o[1]);
      inner = CombineRegions(inner, moved, RGN_AND);
    }
    return PaintRects(dc, DeviceRegion(dc, CombineRegions(r->rects, inner, RGN_DIFF)), dc.BrushPaint(b.get()));
  });
}

KX2_EXPORT BOOL InvertRgn(HDC hdc, HRGN hrgn) {
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    auto r = LookupAs<Region>(hrgn);
    if (!r) return BadHandle(FALSE);
    const int rop = dc.state.rop2;
    Paint p;
    p.kind = Paint::kSolid;
    // Inversion uses a solid paint under R2_NOT. The previous raster op is restored afterwards,
    // and an empty region still returns TRUE.
    dc.state.rop2 = R2_NOT;
    const Rects rects = DeviceRegion(dc, r->rects);
    if (!rects.empty()) {
      Dc::DrawScope scope(dc);
      dc.PaintShape(RegionBox(rects), p, false, [&](cairo_t* cr) {
        for (const RECT& x : rects) cairo_rectangle(cr, x.left, x.top, x.right - x.left, x.bottom - x.top);
        cairo_fill(cr);
      });
    }
    dc.state.rop2 = rop;
    return TRUE;
  });
}
