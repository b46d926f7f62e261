// Pens, brushes and the shape calls.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <kx2/ErrorBoundary.h>
#include <win/kernel.h>
#include <win/user_system.h>

#include "Shapes.h"
#include "SystemObjects.h"
#include "kx2/PointerArgs.h"

namespace kx2::gdi {
namespace {

// The dash lengths in pixels alternate on and off, starting on. An empty result means a solid
// line.
std::vector<int> DashesOf(const Pen& pen) {
  switch (pen.Kind()) {
    case PS_DASH:
      return {18, 6};
    case PS_DOT:
      return {3, 3};
    case PS_DASHDOT:
      return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
      return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE:
      return {1, 1};
    case PS_USERSTYLE: {
      std::vector<int> d;
      // A user style entry of zero counts as 1, and entries are capped at 1000.
      for (DWORD v : pen.dashes) d.push_back(static_cast<int>(std::min<DWORD>(v ? v : 1, 1000)));
      return d;
    }
    default:
      return {};
  }
}

int PenDeviceWidth(const Dc& dc) {
  const Pen& pen = *dc.state.pen;
  // A zero or tiny pen width still draws 1 device pixel.
  return std::max(1, dc.WidthToDevice(pen.width));
}

}  // namespace

void EmitPath(cairo_t* cr, const std::vector<PathPoint>& path, double offset) {
  // A shape is drawn into a mask whose place is a translation of cr's matrix. That
  // translation goes into the points instead, the matrix back to identity: under any other
  // matrix Cairo transforms every step of a stroke (half again the work of an outline),
  // and the points come out the same.
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // Strokes pass an offset of 0.5, which puts a line at integer x through the middle of pixel x
  // rather than along its edge.
  double dx = offset, dy = offset;
  if (m.xx == 1 && m.yx == 0 && m.xy == 0 && m.yy == 1) {
    dx += m.x0;
    dy += m.y0;
    cairo_identity_matrix(cr);
  }
  for (size_t i = 0; i < path.size(); ++i) {
    const PathPoint& p = path[i];
    switch (p.kind) {
      case PathPoint::kMove:
        cairo_move_to(cr, p.x + dx, p.y + dy);
        break;
      case PathPoint::kLine:
        cairo_line_to(cr, p.x + dx, p.y + dy);
        break;
      case PathPoint::kCurve:
        // A curve point uses itself and the next two points, as control, control and end. With
        // fewer than two points after it, that point is passed over.
        if (i + 2 < path.size()) {
          cairo_curve_to(cr, p.x + dx, p.y + dy, path[i + 1].x + dx, path[i + 1].y + dy, path[i + 2].x + dx,
                         path[i + 2].y + dy);
          i += 2;
        }
        break;
      case PathPoint::kClose:
        cairo_close_path(cr);
        break;
    }
  }
}

RECT PathBounds(const std::vector<PathPoint>& path, int grow) {
  // The bounds start inverted, so a path holding nothing but close points keeps l greater than r.
  double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
  for (const PathPoint& p : path) {
    if (p.kind == PathPoint::kClose) continue;
    l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
  }
  if (l > r) return RECT{0, 0, 0, 0};
  auto clamp = [](double v) { return static_cast<LONG>(std::max(-1e8, std::min(1e8, v))); };
  // The extra 1 on the right and bottom includes the pixel at the far edge. For example, x from
  // 2.5 to 10 with grow 1 gives left 1 and right 12. Values are clamped to ±1e8 so they fit LONG.
  return RECT{clamp(std::floor(l)) - grow, clamp(std::floor(t)) - grow, clamp(std::ceil(r)) + grow + 1,
              clamp(std::ceil(b)) + grow + 1};
}

void StrokeCairoPath(Dc& dc, const std::vector<PathPoint>& path) {
  const Paint paint = dc.PenPaint();
  if (paint.kind == Paint::kNone || path.empty()) return;
  const Pen& pen = *dc.state.pen;
  const int width = PenDeviceWidth(dc);
  // The ink box is grown by the pen width plus 2 pixels, to hold half the stroke and its caps.
  const RECT bounds = PathBounds(path, width + 2);
  dc.PaintShape(bounds, paint, false, [&](cairo_t* cr) {
    EmitPath(cr, path, 0.5);
    cairo_set_line_width(cr, width);
    const UINT cap = pen.style & PS_ENDCAP_MASK, join = pen.style & PS_JOIN_MASK;
    // Any cap style other than flat or square is drawn round.
    cairo_set_line_cap(cr, cap == PS_ENDCAP_FLAT     ? CAIRO_LINE_CAP_BUTT
                           : cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_ROUND);
    // Any join style other than miter or bevel is drawn round.
    cairo_set_line_join(cr, join == PS_JOIN_MITER   ? CAIRO_LINE_JOIN_MITER
                            : join == PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                                    : CAIRO_LINE_JOIN_ROUND);
    // Dashes apply only to strokes 1 device pixel wide; a wider pen strokes solid.
    const std::vector<int> dashes = width <= 1 ? DashesOf(pen) : std::vector<int>{};
    if (!dashes.empty()) {
      std::vector<double> d(dashes.begin(), dashes.end());
      cairo_set_dash(cr, d.data(), static_cast<int>(d.size()), 0);
    }
    cairo_stroke(cr);
  });
}

void FillCairoPath(Dc& dc, const std::vector<PathPoint>& path, const Paint& paint) {
  if (paint.kind == Paint::kNone || path.empty()) return;
  dc.PaintShape(PathBounds(path, 1), paint, false, [&](cairo_t* cr) {
    EmitPath(cr, path, 0);
    // ALTERNATE, like any mode other than WINDING, fills even-odd.
    cairo_set_fill_rule(cr, dc.state.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
  });
}

void StrokePoints(Dc& dc, const std::vector<POINT>& points, bool closed) {
  const Paint paint = dc.PenPaint();
  if (paint.kind == Paint::kNone || points.size() < 2) return;
  const int width = PenDeviceWidth(dc);
  // Wide pens go through a Cairo stroke; thin ones are stepped pixel by pixel below.
  if (width > 1) {
    std::vector<PathPoint> path;
    for (size_t i = 0; i < points.size(); ++i)
      path.push_back(PathPoint{double(points[i].x), double(points[i].y), i ? PathPoint::kLine : PathPoint::kMove});
    if (closed) path.push_back(PathPoint{0, 0, PathPoint::kClose});
    StrokeCairoPath(dc, path);
    return;
  }
  // One pixel wide: Bresenham's pixels, each segment without its end point, dashes
  // counted in pixels along the whole line.
  const std::vector<int> dashes = DashesOf(*dc.state.pen);
  size_t dashIndex = 0;
  int dashLeft = dashes.empty() ? 0 : dashes[0];
  std::vector<POINT> pixels;
  // A closed figure adds a segment from the last point back to the first.
  const size_t segments = closed ? points.size() : points.size() - 1;
  for (size_t i = 0; i < segments; ++i) {
    const POINT a = points[i], b = points[(i + 1) % points.size()];
    long long x = a.x, y = a.y;
    // Stepping along each segment, with a=(0,0) and b=(3,1), gives dx=3 and dy=-1. The pixels are
    // (0,0), (1,0) and (2,1), and the loop stops on reaching b without painting it. A segment
    // whose ends are the same point paints nothing.
    const long long dx = std::llabs(static_cast<long long>(b.x) - a.x), sx = a.x < b.x ? 1 : -1;
    const long long dy = -std::llabs(static_cast<long long>(b.y) - a.y), sy = a.y < b.y ? 1 : -1;
    // Since dy is negative, dx - dy is the sum of both lengths.
    if (dx - dy > 200000) continue;  // lines far longer than any surface are not walked
    long long err = dx + dy;
    while (x != b.x || y != b.y) {
      const bool on = dashes.empty() || (dashIndex % 2) == 0;
      if (on) pixels.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
      // The dash position runs on across segment joins. For example, with {3,3}, three pixels are
      // painted and three skipped.
      if (!dashes.empty() && --dashLeft <= 0) {
        dashIndex = (dashIndex + 1) % dashes.size();
        dashLeft = dashes[dashIndex];
      }
      const long long e2 = 2 * err;
      if (e2 >= dy) err += dy, x += sx;
      if (e2 <= dx) err += dx, y += sy;
    }
  }
  if (pixels.empty()) return;
  // On a bitmap, the pixels go to PaintPixels, which paints each pixel once even if it is listed
  // more than once.
  if (dc.Target()) return dc.PaintPixels(pixels, paint);
  // On an outside surface, the pixels become 1x1 squares filled together under their joint bounds.
  RECT bounds{pixels[0].x, pixels[0].y, pixels[0].x + 1, pixels[0].y + 1};
  for (const POINT& p : pixels) {
    bounds.left = std::min(bounds.left, p.x), bounds.top = std::min(bounds.top, p.y);
    bounds.right = std::max(bounds.right, p.x + 1), bounds.bottom = std::max(bounds.bottom, p.y + 1);
  }
  dc.PaintShape(bounds, paint, false, [&](cairo_t* cr) {
    for (const POINT& p : pixels) cairo_rectangle(cr, p.x, p.y, 1, 1);
    cairo_fill(cr);
  });
}

}  // namespace kx2::gdi

using namespace kx2::gdi;

// ---- Pens and brushes ----------------------------------------------------------------------

KX2_EXPORT HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
  // Styles outside PS_SOLID..PS_INSIDEFRAME fail with ERROR_INVALID_PARAMETER.
  return kx2::Guard(HPEN{}, [&]() -> HPEN {
    if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto pen = std::make_shared<Pen>();
    pen->style = static_cast<UINT>(iStyle);
    // A negative width is stored as 0, which still draws 1 device pixel.
    pen->width = cWidth < 0 ? 0 : cWidth;
    // Styled lines are one pixel wide; a wider styled pen draws solid.
    if (pen->width > 1 && iStyle >= PS_DASH && iStyle <= PS_DASHDOTDOT) pen->style = PS_SOLID;
    // The top byte of the colour is dropped.
    pen->color = color & 0xFFFFFF;
    return InsertObject(pen);
  });
}

KX2_EXPORT HPEN CreatePenIndirect(const LOGPEN* p) {
  if (kx2::RejectNotAPointer(p)) return nullptr;
  // Only the x part of lopnWidth gives the width.
  return CreatePen(static_cast<int>(p->lopnStyle), p->lopnWidth.x, p->lopnColor);
}

KX2_EXPORT HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                             const DWORD* pstyle) {
  return kx2::Guard(HPEN{}, [&]() -> HPEN {
    // The checks are: the brush must be a pointer, the width must fit an int, there may be at most
    // 16 style entries with a pointer when any are given, and a user style needs at least one
    // entry.
    if (kx2::NotAPointer(plbrush) || cWidth > 0x7FFFFFFF || cStyle > 16 || (cStyle && kx2::NotAPointer(pstyle)) ||
        ((iPenStyle & PS_STYLE_MASK) == PS_USERSTYLE && cStyle == 0)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto pen = std::make_shared<Pen>();
    pen->style = iPenStyle;
    pen->width = static_cast<int>(cWidth);
    pen->color = plbrush->lbStyle == BS_NULL ? 0 : plbrush->lbColor & 0xFFFFFF;
    // A null brush turns the pen's style into PS_NULL and keeps its other flag bits. Other brush
    // styles give only their colour.
    if (plbrush->lbStyle == BS_NULL) pen->style = (pen->style & ~PS_STYLE_MASK) | PS_NULL;
    pen->extended = true;
    // The user dash lengths are copied, so the caller's array need not outlive the call.
    pen->dashes.assign(pstyle, pstyle + cStyle);
    return InsertObject(pen);
  });
}

KX2_EXPORT HBRUSH CreateSolidBrush(COLORREF color) {
  return kx2::Guard(HBRUSH{}, [&]() -> HBRUSH {
    auto b = std::make_shared<Brush>();
    b->color = color & 0xFFFFFF;
    return InsertObject(b);
  });
}

namespace kx2::gdi {

HBRUSH CreateSystemBrush(COLORREF colour) {
  auto b = std::make_shared<Brush>();
  b->color = colour & 0xFFFFFF;
  // The brush is flagged stock.
  b->stock = true;
  return InsertObject(b);
}

}  // namespace kx2::gdi

KX2_EXPORT HBRUSH CreateHatchBrush(int iHatch, COLORREF color) {
  return kx2::Guard(HBRUSH{}, [&]() -> HBRUSH {
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto b = std::make_shared<Brush>();
    b->style = BS_HATCHED;
    b->hatch = iHatch;
    b->color = color & 0xFFFFFF;
    return InsertObject(b);
  });
}

KX2_EXPORT HBRUSH CreatePatternBrush(HBITMAP hbm) {
  return kx2::Guard(HBRUSH{}, [&]() -> HBRUSH {
    // A handle that names no bitmap fails with the bad-handle error.
    auto bitmap = LookupAs<Bitmap>(hbm);
    if (!bitmap) return BadHandle(HBRUSH{});
    // ImportDib runs on the bitmap before its rows are copied.
    bitmap->ImportDib();
    auto b = std::make_shared<Brush>();
    b->style = BS_PATTERN;
    b->patternWidth = bitmap->width;
    b->patternHeight = bitmap->height;
    b->patternMono = bitmap->bitsPixel == 1;
    b->pattern.resize(static_cast<size_t>(bitmap->width) * bitmap->height);
    // The pattern is a copy of the bitmap's 32-bit pixel rows as they are now; later drawing on
    // the bitmap does not change the brush.
    for (int y = 0; y < bitmap->height; ++y)
      std::memcpy(b->pattern.data() + static_cast<size_t>(y) * bitmap->width, bitmap->Row(y),
                  static_cast<size_t>(bitmap->width) * 4);
    b->hatch = 0;
    return InsertObject(b);
  });
}

KX2_EXPORT HBRUSH CreateDIBPatternBrushPt(const void* packed, UINT iUsage) {
  return kx2::Guard(HBRUSH{}, [&]() -> HBRUSH {
    DibFormat f;
    const auto* info = static_cast<const BITMAPINFO*>(packed);
    if (kx2::NotAPointer(info) || !ReadDibFormat(info, iUsage, &f)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto b = std::make_shared<Brush>();
    b->style = BS_DIBPATTERNPT;
    b->patternWidth = f.width;
    b->patternHeight = f.height;
    b->pattern.resize(static_cast<size_t>(f.width) * f.height);
    // The bits follow the header, masks and colour table that ReadDibFormat measured.
    const auto* bits = static_cast<const uint8_t*>(packed) + f.headerSize;
    for (int y = 0; y < f.height; ++y) {
      // Rows stored bottom-up are turned over, so pattern row 0 is always the top row.
      const int stored = f.topDown ? y : f.height - 1 - y;
      DibRowToPixels(f, bits + f.stride * stored, b->pattern.data() + static_cast<size_t>(y) * f.width, f.width);
    }
    return InsertObject(b);
  });
}

KX2_EXPORT HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (kx2::RejectNotAPointer(lb)) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(lb->lbColor);
    case BS_HATCHED:
      return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_NULL:
      // BS_NULL gives the stock null brush and creates no object.
      return GetStockObject(NULL_BRUSH);
    case BS_PATTERN:
      // For the pattern styles, lbHatch carries a bitmap handle or a pointer to a packed DIB.
      return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    case BS_DIBPATTERNPT:
      // The colour table is always read as RGB entries here.
      return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(lb->lbHatch), DIB_RGB_COLORS);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// ---- Shapes ---------------------------------------------------------------------------------

namespace {

// A logical rectangle in device units, ordered.
RECT DeviceRect(const Dc& dc, int left, int top, int right, int bottom) {
  const POINT a = dc.ToDevice(left, top), b = dc.ToDevice(right, bottom);
  // The corners are ordered after mapping, so a flipped or mirrored mapping still gives left ≤
  // right and top ≤ bottom.
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// FillRect and FrameRect also take a system colour index + 1 in place of a brush.
std::shared_ptr<Brush> BrushOrSystemColour(HBRUSH hbr) {
  const auto value = reinterpret_cast<uintptr_t>(hbr);
  // For example, a value of 6 gives a brush of GetSysColor(5). The brush is a temporary that is
  // never inserted as an object, so it is freed with the call.
  if (value >= 1 && value <= 31) {
    auto b = std::make_shared<Brush>();
    b->color = GetSysColor(static_cast<int>(value - 1)) & 0xFFFFFF;
    return b;
  }
  // Any other value must name a brush object; if none is found, the result is null.
  return LookupAs<Brush>(hbr);
}

void AddFigure(Dc& dc, const std::vector<DPoint>& points, bool closed) {
  for (size_t i = 0; i < points.size(); ++i)
    dc.path.push_back(PathPoint{points[i].x, points[i].y, i ? PathPoint::kLine : PathPoint::kMove});
  if (closed) dc.path.push_back(PathPoint{0, 0, PathPoint::kClose});
}

std::vector<DPoint> ToDevicePoints(const Dc& dc, const POINT* pts, size_t n) {
  std::vector<DPoint> out(n);
  for (size_t i = 0; i < n; ++i) {
    double x = pts[i].x, y = pts[i].y;
    // The device coordinates keep their fractions for paths.
    dc.ToDeviceF(x, y);
    out[i] = DPoint{x, y};
  }
  return out;
}

std::vector<POINT> Rounded(const std::vector<DPoint>& pts) {
  std::vector<POINT> out(pts.size());
  for (size_t i = 0; i < pts.size(); ++i)
    out[i] = POINT{static_cast<LONG>(std::lround(pts[i].x)), static_cast<LONG>(std::lround(pts[i].y))};
  return out;
}

// Ellipse outline (inscribed in r) as a path, for filling and wide pens.
std::vector<PathPoint> EllipsePath(double l, double t, double r, double b) {
  std::vector<PathPoint> path;
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  // The usual control-point factor for drawing a quarter ellipse as one cubic Bézier.
  const double k = 0.5522847498;
  // The path starts at the rightmost point and runs through the bottom first, since device y grows
  // downward.
  path.push_back({cx + rx, cy, PathPoint::kMove});
  const double q[4][6] = {{cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry},
                          {cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy},
                          {cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry},
                          {cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy}};
  for (auto& c : q) {
    // Each quarter adds three kCurve points, the triple that EmitPath reads as one curve.
    path.push_back({c[0], c[1], PathPoint::kCurve});
    path.push_back({c[2], c[3], PathPoint::kCurve});
    path.push_back({c[4], c[5], PathPoint::kCurve});
  }
  path.push_back({0, 0, PathPoint::kClose});
  return path;
}

std::vector<PathPoint> RoundRectPath(double l, double t, double r, double b, double ew, double eh) {
  // The corner ellipse is cut to the box, so a corner can be at most half the box on each side.
  ew = std::min(ew, r - l), eh = std::min(eh, b - t);
  const double rx = ew / 2, ry = eh / 2, k = 0.5522847498;
  std::vector<PathPoint> p;
  // The path is straight edges between quarter arcs, going clockwise from the end of the top-left
  // arc. A zero corner size collapses the arcs to points, leaving a plain rectangle.
  p.push_back({l + rx, t, PathPoint::kMove});
  p.push_back({r - rx, t, PathPoint::kLine});
  p.push_back({r - rx + rx * k, t, PathPoint::kCurve});
  p.push_back({r, t + ry - ry * k, PathPoint::kCurve});
  p.push_back({r, t + ry, PathPoint::kCurve});
  p.push_back({r, b - ry, PathPoint::kLine});
  p.push_back({r, b - ry + ry * k, PathPoint::kCurve});
  p.push_back({r - rx + rx * k, b, PathPoint::kCurve});
  p.push_back({r - rx, b, PathPoint::kCurve});
  p.push_back({l + rx, b, PathPoint::kLine});
  p.push_back({l + rx - rx * k, b, PathPoint::kCurve});
  p.push_back({l, b - ry + ry * k, PathPoint::kCurve});
  p.push_back({l, b - ry, PathPoint::kCurve});
  p.push_back({l, t + ry, PathPoint::kLine});
  p.push_back({l, t + ry - ry * k, PathPoint::kCurve});
  p.push_back({l + rx - rx * k, t, PathPoint::kCurve});
  p.push_back({l + rx, t, PathPoint::kCurve});
  p.push_back({0, 0, PathPoint::kClose});
  return p;
}

// Fills and outlines a closed shape given as a path over the box (device units): the fill
// covers the box less one pixel right and bottom, the pen runs inside that box.
BOOL DrawClosedShape(Dc& dc, RECT box,
                     const std::function<std::vector<PathPoint>(double, double, double, double)>& make) {
  if (dc.pathOpen) {
    // Inside a path bracket the full box is added, without the one-pixel cut the drawn shape gets
    // below. Nothing is painted.
    auto p = make(box.left, box.top, box.right, box.bottom);
    dc.path.insert(dc.path.end(), p.begin(), p.end());
    return TRUE;
  }
  // The scope covers the whole DC, since both the fill and the stroke may touch anything in the
  // box.
  Dc::DrawScope scope(dc);
  const Paint pen = dc.PenPaint();
  const int width = pen.kind == Paint::kNone ? 0 : PenDeviceWidth(dc);
  if (dc.state.pen->Kind() == PS_INSIDEFRAME && width > 1) {
    // The whole pen stays inside the box.
    const int inset = width / 2;
    box.left += inset, box.top += inset, box.right -= inset, box.bottom -= inset;
  }
  // The brush fills first and the pen strokes over it, both following the same path. A null brush
  // or pen skips its part.
  FillCairoPath(dc, make(box.left, box.top, box.right - 1, box.bottom - 1), dc.BrushPaint(dc.state.brush.get()));
  if (pen.kind != Paint::kNone) StrokeCairoPath(dc, make(box.left, box.top, box.right - 1, box.bottom - 1));
  return TRUE;
}

}  // namespace

KX2_EXPORT int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  return WithDc(hDC, 0, [&](Dc& dc) -> int {
    if (kx2::RejectNotAPointer(lprc)) return 0;
    auto brush = BrushOrSystemColour(hbr);
    if (!brush) return BadHandle(0);
    const RECT r = DeviceRect(dc, lprc->left, lprc->top, lprc->right, lprc->bottom);
    // FillRect ignores the DC's ROP2 mode and copies the brush; the mode is put back afterwards.
    const int rop = dc.state.rop2;
    dc.state.rop2 = R2_COPYPEN;
    const Paint paint = dc.BrushPaint(brush.get());
    // On a DIB section, a plain fill goes straight into the bits. Otherwise, the scope copies in
    // only the rectangle being filled.
    if (!dc.FillSectionBits(r, paint)) {
      Dc::DrawScope scope(dc, r);
      dc.FillDeviceRect(r, paint);
    }
    dc.state.rop2 = rop;
    return 1;
  });
}

KX2_EXPORT int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  return WithDc(hDC, 0, [&](Dc& dc) -> int {
    if (kx2::RejectNotAPointer(lprc)) return 0;
    auto brush = BrushOrSystemColour(hbr);
    if (!brush) return BadHandle(0);
    const RECT r = DeviceRect(dc, lprc->left, lprc->top, lprc->right, lprc->bottom);
    // An empty rectangle draws nothing and still reports success.
    if (EmptyRect(r)) return 1;
    Dc::DrawScope scope(dc);
    const Paint paint = dc.BrushPaint(brush.get());
    const int rop = dc.state.rop2;
    dc.state.rop2 = R2_COPYPEN;
    // The frame is one device pixel wide whatever the mapping. The top and bottom rows span the
    // full width, and the side columns leave out the corner rows already painted. For example, a
    // rectangle of 0,0,4,3 paints row 0, row 2, and pixels (0,1) and (3,1).
    dc.FillDeviceRect(RECT{r.left, r.top, r.right, r.top + 1}, paint);
    dc.FillDeviceRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, paint);
    dc.FillDeviceRect(RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, paint);
    dc.FillDeviceRect(RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, paint);
    dc.state.rop2 = rop;
    return 1;
  });
}

KX2_EXPORT BOOL InvertRect(HDC hDC, const RECT* lprc) {
  return WithDc(hDC, FALSE, [&](Dc& dc) -> BOOL {
    if (kx2::RejectNotAPointer(lprc)) return FALSE;
    Dc::DrawScope scope(dc);
    Paint p;
    p.kind = Paint::kSolid;
    const int rop = dc.state.rop2;
    // R2_NOT inverts the destination, so the paint's pixel value does not matter.
    dc.state.rop2 = R2_NOT;
    dc.FillDeviceRect(DeviceRect(dc, lprc->left, lprc->top, lprc->right, lprc->bottom), p);
    dc.state.rop2 = rop;
    return TRUE;
  });
}

KX2_EXPORT BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    const RECT box = DeviceRect(dc, left, top, right, bottom);
    return DrawClosedShape(dc, box, [](double l, double t, double r, double b) {
      return std::vector<PathPoint>{{l, t, PathPoint::kMove},
                                    {r, t, PathPoint::kLine},
                                    {r, b, PathPoint::kLine},
                                    {l, b, PathPoint::kLine},
                                    {0, 0, PathPoint::kClose}};
    });
  });
}

KX2_EXPORT BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    return DrawClosedShape(dc, DeviceRect(dc, left, top, right, bottom), EllipsePath);
  });
}

KX2_EXPORT BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    // The corner size is scaled by the mapping and made positive, so flipped axes still give a
    // positive corner.
    const double ew = std::fabs(width * dc.ScaleX()), eh = std::fabs(height * dc.ScaleY());
    return DrawClosedShape(dc, DeviceRect(dc, left, top, right, bottom),
                           [&](double l, double t, double r, double b) { return RoundRectPath(l, t, r, b, ew, eh); });
  });
}

KX2_EXPORT BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    if (kx2::NotAPointer(apt) || kx2::NotAPointer(asz) || csz <= 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::vector<PathPoint> path;
    std::vector<std::vector<POINT>> outlines;
    const POINT* p = apt;
    for (int k = 0; k < csz; ++k) {
      // A polygon with fewer than two points fails the whole call before anything is drawn.
      if (asz[k] < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      const auto device = ToDevicePoints(dc, p, static_cast<size_t>(asz[k]));
      for (size_t i = 0; i < device.size(); ++i)
        path.push_back(PathPoint{device[i].x, device[i].y, i ? PathPoint::kLine : PathPoint::kMove});
      // All the polygons go into one closed path and are filled together, so overlaps follow the
      // fill mode.
      path.push_back(PathPoint{0, 0, PathPoint::kClose});
      outlines.push_back(Rounded(device));
      p += asz[k];
    }
    if (dc.pathOpen) {
      dc.path.insert(dc.path.end(), path.begin(), path.end());
      return TRUE;
    }
    Dc::DrawScope scope(dc);
    FillCairoPath(dc, path, dc.BrushPaint(dc.state.brush.get()));
    // Each outline is then stroked on its own, over the fill, using rounded device points.
    for (auto& o : outlines) StrokePoints(dc, o, true);
    return TRUE;
  });
}

KX2_EXPORT BOOL Polygon(HDC hdc, const POINT* apt, int cpt) {
  const INT count = cpt;
  return PolyPolygon(hdc, apt, &count, 1);
}

KX2_EXPORT BOOL Polyline(HDC hdc, const POINT* apt, int cpt) {
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    // At least two points are needed; otherwise the call fails with ERROR_INVALID_PARAMETER.
    if (kx2::NotAPointer(apt) || cpt < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const auto device = ToDevicePoints(dc, apt, static_cast<size_t>(cpt));
    if (dc.pathOpen) {
      // Inside a path bracket the line is added as an open figure and nothing is painted.
      AddFigure(dc, device, false);
      return TRUE;
    }
    Dc::DrawScope scope(dc);
    StrokePoints(dc, Rounded(device), false);
    return TRUE;
  });
}

KX2_EXPORT BOOL PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) {
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    // The count must be one start point plus whole curves of three points each, such as 4, 7 or
    // 10.
    if (kx2::NotAPointer(apt) || cpt < 4 || (cpt - 1) % 3 != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const auto device = ToDevicePoints(dc, apt, cpt);
    std::vector<PathPoint> path{{device[0].x, device[0].y, PathPoint::kMove}};
    // Each later point is a kCurve point, so EmitPath draws them as curves three at a time.
    for (size_t i = 1; i < device.size(); ++i) path.push_back({device[i].x, device[i].y, PathPoint::kCurve});
    if (dc.pathOpen) {
      dc.path.insert(dc.path.end(), path.begin(), path.end());
      return TRUE;
    }
    Dc::DrawScope scope(dc);
    StrokeCairoPath(dc, path);
    return TRUE;
  });
}

KX2_EXPORT BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  // A bad optional pointer fails before the DC is even looked up.
  if (kx2::RejectBadOptional(lppt)) return FALSE;
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    if (lppt) *lppt = dc.state.position;
    // The position is kept in logical units.
    dc.state.position = POINT{x, y};
    if (dc.pathOpen) {
      double dx = x, dy = y;
      dc.ToDeviceF(dx, dy);
      // Inside a path bracket, a move in device units starts the next figure.
      dc.path.push_back(PathPoint{dx, dy, PathPoint::kMove});
    }
    return TRUE;
  });
}

KX2_EXPORT BOOL LineTo(HDC hdc, int x, int y) {
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    const POINT from = dc.state.position;
    // The position moves to the end point even when the line is only added to a path.
    dc.state.position = POINT{x, y};
    const POINT pts[2] = {from, POINT{x, y}};
    const auto device = ToDevicePoints(dc, pts, 2);
    if (dc.pathOpen) {
      // A path that is empty or just closed gets a move to the old position first; otherwise the
      // line carries on from the last point.
      if (dc.path.empty() || dc.path.back().kind == PathPoint::kClose)
        dc.path.push_back(PathPoint{device[0].x, device[0].y, PathPoint::kMove});
      dc.path.push_back(PathPoint{device[1].x, device[1].y, PathPoint::kLine});
      return TRUE;
    }
    Dc::DrawScope scope(dc);
    // A two-point stroke; a 1-pixel pen leaves out the end pixel, which the next LineTo from that
    // point paints.
    StrokePoints(dc, Rounded(device), false);
    return TRUE;
  });
}

KX2_EXPORT BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    if (kx2::RejectNotAPointer(lppt)) return FALSE;
    *lppt = dc.state.position;
    return TRUE;
  });
}
