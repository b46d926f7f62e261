// Brushes as Cairo patterns: solid, hatch tiles, linear gradients at an angle, path
// gradients as mesh fans from the centre, and image textures with their wraps.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include <kx2/ErrorBoundary.h>

#include "Hatch.h"
#include "Object.h"

using namespace luminar;

namespace {

void AddStop(cairo_pattern_t* p, double offset, DWORD argb) {
  cairo_pattern_add_color_stop_rgba(p, offset, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                                    (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

NativePointF Toward(NativePointF from, NativePointF to, double t) {
  return {float(from.x + (to.x - from.x) * t), float(from.y + (to.y - from.y) * t)};
}

// A straight-edged mesh patch: corners in the order Cairo takes them (outer edge a to c,
// inner edge back), its outer edge at blend colour `outer` and its inner edge at `inner`.
// Cairo paints such a patch as the bilinear blend of its corners, so any part of it cut
// along its own parameter lines is again such a patch.
struct Rgba {
  double r, g, b, a;
};

Rgba ToRgba(DWORD argb) {
  return {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, (argb >> 24) / 255.0};
}

Rgba Mix(const Rgba& x, const Rgba& y, double t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

struct Patch {
  double x[4], y[4];  // outer start, outer end, inner end, inner start
  Rgba outer, inner;
};

// The device window a pattern is drawn into, and how far a patch may reach on the device
// before it is cut: Cairo rasterises a mesh patch by subdividing it down to pixels over its
// whole extent, clipped or not, so a brush scaled far beyond the target would otherwise
// make one call take as long as painting an area millions of times the target's.
struct MeshBounds {
  cairo_matrix_t toDevice;  // pattern space to device space
  double left, top, right, bottom;
  double most;  // the longest device edge a patch handed to Cairo may have
  int depth;    // the most cuts one patch may take
};

void DeviceBox(const MeshBounds& m, const Patch& p, double box[4]) {
  box[0] = box[1] = INFINITY, box[2] = box[3] = -INFINITY;
  for (int i = 0; i < 4; ++i) {
    double x = p.x[i], y = p.y[i];
    cairo_matrix_transform_point(&m.toDevice, &x, &y);
    box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
  }
}

double DeviceLength(const MeshBounds& m, const Patch& p, int from, int to) {
  double dx = p.x[to] - p.x[from], dy = p.y[to] - p.y[from];
  cairo_matrix_transform_distance(&m.toDevice, &dx, &dy);
  return std::hypot(dx, dy);
}

// The part of a patch between parameters u0..u1 along its edges and v0..v1 from outer to inner.
Patch Part(const Patch& p, double u0, double u1, double v0, double v1) {
  auto at = [&](double u, double v, double* x, double* y) {
    const double ox = p.x[0] + (p.x[1] - p.x[0]) * u, oy = p.y[0] + (p.y[1] - p.y[0]) * u;
    const double ix = p.x[3] + (p.x[2] - p.x[3]) * u, iy = p.y[3] + (p.y[2] - p.y[3]) * u;
    *x = ox + (ix - ox) * v, *y = oy + (iy - oy) * v;
  };
  Patch part;
  at(u0, v0, &part.x[0], &part.y[0]);
  at(u1, v0, &part.x[1], &part.y[1]);
  at(u1, v1, &part.x[2], &part.y[2]);
  at(u0, v1, &part.x[3], &part.y[3]);
  part.outer = Mix(p.outer, p.inner, v0);
  part.inner = Mix(p.outer, p.inner, v1);
  return part;
}

void AddPatch(cairo_pattern_t* pattern, const Patch& p) {
  cairo_mesh_pattern_begin_patch(pattern);
  cairo_mesh_pattern_move_to(pattern, p.x[0], p.y[0]);
  for (int i = 1; i < 4; ++i) cairo_mesh_pattern_line_to(pattern, p.x[i], p.y[i]);
  const Rgba corner[4] = {p.outer, p.outer, p.inner, p.inner};
  for (unsigned i = 0; i < 4; ++i)
    cairo_mesh_pattern_set_corner_color_rgba(pattern, i, corner[i].r, corner[i].g, corner[i].b, corner[i].a);
  cairo_mesh_pattern_end_patch(pattern);
}

// Hands Cairo the parts of a patch that reach the device window, each cut until no edge is
// longer than the bound (or no cuts are left); parts outside the window are left out.
void AddBounded(cairo_pattern_t* pattern, const MeshBounds& m, const Patch& p, int depth, MeshWork* work) {
  double box[4];
  DeviceBox(m, p, box);
  if (box[2] < m.left || box[0] > m.right || box[3] < m.top || box[1] > m.bottom) return;
  // A patch within the bound is handed over whole, as drawn at any ordinary scale; one that is
  // cut is cut further, to a quarter of the bound, so that the parts Cairo gets reach little
  // beyond the window.
  const double most = depth > 0 ? m.most / 4 : m.most;
  const bool cutU = std::max(DeviceLength(m, p, 0, 1), DeviceLength(m, p, 3, 2)) > most;
  const bool cutV = std::max(DeviceLength(m, p, 0, 3), DeviceLength(m, p, 1, 2)) > most;
  if ((!cutU && !cutV) || depth >= m.depth) {
    AddPatch(pattern, p);
    if (work) {
      ++work->patches;
      work->largest = std::max(work->largest, std::max(box[2] - box[0], box[3] - box[1]));
      work->area += (box[2] - box[0]) * (box[3] - box[1]);
    }
    return;
  }
  const int us = cutU ? 2 : 1, vs = cutV ? 2 : 1;
  for (int u = 0; u < us; ++u)
    for (int v = 0; v < vs; ++v)
      AddBounded(pattern, m, Part(p, double(u) / us, double(u + 1) / us, double(v) / vs, double(v + 1) / vs), depth + 1,
                 work);
}

// The device window of a drawing call and the bound on its patches; false when the target
// has no bounded window (a recording, replayed later at whatever size).
bool MeshBoundsOf(cairo_t* cr, const cairo_matrix_t& transform, MeshBounds* m) {
  double x1, y1, x2, y2;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  m->left = m->top = INFINITY, m->right = m->bottom = -INFINITY;
  for (double x : {x1, x2})
    for (double y : {y1, y2}) {
      double dx = x, dy = y;
      cairo_user_to_device(cr, &dx, &dy);
      m->left = std::min(m->left, dx), m->top = std::min(m->top, dy);
      m->right = std::max(m->right, dx), m->bottom = std::max(m->bottom, dy);
    }
  constexpr double kWidest = 1 << 16;  // beyond this the target is no pixel surface
  if (!(m->right - m->left <= kWidest) || !(m->bottom - m->top <= kWidest)) return false;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  cairo_matrix_multiply(&m->toDevice, &transform, &ctm);
  // A patch may reach as far as the window's longer side (at least 64 pixels): then each
  // that Cairo paints covers at most a few times the window, and only those that reach it
  // are painted.
  m->most = std::max(64.0, std::max(m->right - m->left, m->bottom - m->top));
  m->depth = 48;
  return true;
}

PatternPtr MeshPattern(const Brush& b, cairo_t* cr, MeshWork* work) {
  PatternPtr p(cairo_pattern_create_mesh());
  MeshBounds bounds{};
  const bool bounded = cr && MeshBoundsOf(cr, b.transform, &bounds);
  for (const auto& poly : b.boundary) {
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
      const NativePointF a = poly[i], c = poly[(i + 1) % n];
      // Rings between neighbouring blend positions: 0 on the boundary, 1 at the centre.
      for (size_t s = 0; s + 1 < b.positions.size(); ++s) {
        const double t0 = b.positions[s], t1 = b.positions[s + 1];
        const NativePointF o0 = Toward(a, b.center, t0), o1 = Toward(c, b.center, t0);
        const NativePointF i1 = Toward(c, b.center, t1), i0 = Toward(a, b.center, t1);
        const Patch patch{
            {o0.x, o1.x, i1.x, i0.x}, {o0.y, o1.y, i1.y, i0.y}, ToRgba(b.colors[s]), ToRgba(b.colors[s + 1])};
        if (bounded)
          AddBounded(p.get(), bounds, patch, 0, work);
        else
          AddPatch(p.get(), patch);
      }
    }
  }
  return p;
}

// Gradient geometry beyond a million pixels is refused: Cairo rasterises mesh patches by
// recursive subdivision, whose depth grows with their size.
bool InRange(float v) { return Finite(v) && std::fabs(v) <= 1e6f; }

bool ValidBlend(const DWORD* colors, const float* positions, LONG count) {
  if (!colors || !positions || count < 2) return false;
  for (LONG i = 0; i < count; ++i)
    if (!Finite(positions[i])) return false;
  return true;
}

void StoreBlend(Brush* b, const DWORD* colors, const float* positions, LONG count) {
  std::vector<size_t> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t l, size_t r) { return positions[l] < positions[r]; });
  b->colors.clear(), b->positions.clear();
  for (size_t i : order) {
    b->colors.push_back(colors[i]);
    b->positions.push_back(std::clamp(positions[i], 0.f, 1.f));
  }
}

Brush* Filled(NativeBrush h, BrushKind kind) {
  Brush* b = As<Brush>(h, kLuminarBrush);
  return b && b->type == kind ? b : nullptr;
}

void ResetBrush(Brush* b, BrushKind kind) {
  b->type = kind;
  b->boundary.clear(), b->colors.clear(), b->positions.clear();
  b->tile.reset();
  b->wrap = 0;
  cairo_matrix_init_identity(&b->transform);
}

LONG Transform(NativeBrush h, BrushKind kind, int op, float a, float c) {
  Brush* b = Filled(h, kind);
  if (!b || !Finite(a) || !Finite(c)) return kNativeBadArgument;
  cairo_matrix_t m = b->transform;
  if (op == 0) cairo_matrix_translate(&m, a, c);
  if (op == 1) cairo_matrix_scale(&m, a, c);
  if (op == 2) cairo_matrix_rotate(&m, a * M_PI / 180);
  // The brush keeps a transform that stays invertible and within the coordinate range
  // (see InRange); anything else is refused and the old transform kept.
  cairo_matrix_t inverse = m;
  if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return kNativeBadArgument;
  for (double v : {m.xx, m.yx, m.xy, m.yy, inverse.xx, inverse.yx, inverse.xy, inverse.yy})
    if (!std::isfinite(v) || std::fabs(v) > 1e4) return kNativeBadArgument;
  if (!InRange(float(m.x0)) || !InRange(float(m.y0))) return kNativeBadArgument;
  b->transform = m;
  return kNativeOk;
}

void SetBoundary(Brush* b, std::vector<std::vector<NativePointF>> polys) {
  b->boundary = std::move(polys);
  double sx = 0, sy = 0;
  size_t n = 0;
  for (const auto& poly : b->boundary)
    for (const NativePointF& p : poly) sx += p.x, sy += p.y, ++n;
  b->center = n ? NativePointF{float(sx / n), float(sy / n)} : NativePointF{0, 0};
  b->colors = {0xFF000000, 0xFFFFFFFF};  // black boundary, white centre until a blend is set
  b->positions = {0, 1};
}

}  // namespace

namespace luminar {

PatternPtr Brush::MakePattern(cairo_t* cr) const {
  PatternPtr p;
  switch (type) {
    case BrushKind::kNone:
      return nullptr;
    case BrushKind::kSolid:
      return PatternPtr(SolidPattern(color));
    case BrushKind::kHatch:
    case BrushKind::kTexture:
      p.reset(cairo_pattern_create_for_surface(tile.get()));
      if (type == BrushKind::kHatch) {
        cairo_pattern_set_filter(p.get(), CAIRO_FILTER_NEAREST);
        cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_REPEAT);
      } else {
        cairo_pattern_set_extend(p.get(), wrap == 4 ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_REPEAT);
      }
      break;
    case BrushKind::kLinear:
      p.reset(cairo_pattern_create_linear(x0, y0, x1, y1));
      for (size_t i = 0; i < colors.size(); ++i) AddStop(p.get(), positions[i], colors[i]);
      cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_PAD);
      break;
    case BrushKind::kPath: {
      MeshWork work;
      p = MeshPattern(*this, cr, &work);
      if (work.patches)
        Journal("path pattern %d patches, largest %.0f px, area %.0f px2", work.patches, work.largest, work.area);
      break;
    }
  }
  cairo_matrix_t inverse = transform;
  if (cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS) cairo_pattern_set_matrix(p.get(), &inverse);
  return p;
}

}  // namespace luminar

LUMINAR_API BOOL NativeCreateSolidColorBrush(NativeBrush brush, DWORD argb) {
  Brush* b = As<Brush>(brush, kLuminarBrush);
  if (!b) return FALSE;
  ResetBrush(b, BrushKind::kSolid);
  b->color = argb;
  return TRUE;
}

LUMINAR_API BOOL NativeCreateHatchBrush(NativeBrush brush, LONG style, DWORD fore, DWORD back) {
  return kx2::Guard(FALSE, [&] {
    Brush* b = As<Brush>(brush, kLuminarBrush);
    if (!b) return false;
    SurfacePtr tile = NewImageSurface(8, 8);
    if (!tile) return false;
    uint8_t* data = cairo_image_surface_get_data(tile.get());
    const int stride = cairo_image_surface_get_stride(tile.get());
    auto premultiplied = [](DWORD argb) {
      const uint32_t a = argb >> 24;
      auto ch = [&](int shift) { return (((argb >> shift) & 0xFF) * a + 127) / 255; };
      return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
    };
    for (int y = 0; y < 8; ++y) {
      const uint8_t row = luminar::HatchRow(style, y);
      uint32_t* out = reinterpret_cast<uint32_t*>(data + y * stride);
      for (int x = 0; x < 8; ++x) out[x] = premultiplied((row & (0x80 >> x)) ? fore : back);
    }
    cairo_surface_mark_dirty(tile.get());
    ResetBrush(b, BrushKind::kHatch);
    b->tile = std::move(tile);
    return true;
  });
}

LUMINAR_API BOOL NativeCreateLinearGradientBrushWithAngle(NativeBrush brush, const NativeRectF* rect, DWORD argb1,
                                                          DWORD argb2, float degrees, LONG scalable) {
  return kx2::Guard(FALSE, [&] {
    Brush* b = As<Brush>(brush, kLuminarBrush);
    if (!b || !rect || !Finite(rect->x) || !Finite(rect->y) || !Finite(rect->width) || !Finite(rect->height) ||
        !Finite(degrees))
      return false;
    // The gradient runs along the angle; its ends are the rectangle's corners that project
    // furthest back and forward on that direction, so the whole rectangle spans 0..1.
    const double a = degrees * M_PI / 180, dx = std::cos(a), dy = std::sin(a);
    double lo = INFINITY, hi = -INFINITY;
    for (int c = 0; c < 4; ++c) {
      const double x = rect->x + (c & 1 ? rect->width : 0), y = rect->y + (c & 2 ? rect->height : 0);
      const double t = x * dx + y * dy;
      lo = std::min(lo, t), hi = std::max(hi, t);
    }
    if (hi - lo < 1e-6) hi = lo + 1e-6;
    ResetBrush(b, BrushKind::kLinear);
    b->x0 = dx * lo, b->y0 = dy * lo, b->x1 = dx * hi, b->y1 = dy * hi;
    b->colors = {argb1, argb2};
    b->positions = {0, 1};
    return true;
  });
}

LUMINAR_API BOOL NativeCreatePathGradientBrush(NativeBrush brush, const NativePointF* points, LONG count) {
  return kx2::Guard(FALSE, [&] {
    Brush* b = As<Brush>(brush, kLuminarBrush);
    if (!b || !points || count < 2) return false;
    for (LONG i = 0; i < count; ++i)
      if (!InRange(points[i].x) || !InRange(points[i].y)) return false;
    ResetBrush(b, BrushKind::kPath);
    SetBoundary(b, {std::vector<NativePointF>(points, points + count)});
    return true;
  });
}

LUMINAR_API BOOL NativeCreatePathGradientBrushFromPath(NativeBrush brush, NativePath path) {
  return kx2::Guard(FALSE, [&] {
    Brush* b = As<Brush>(brush, kLuminarBrush);
    Path* p = As<Path>(path, kLuminarPath);
    if (!b || !p || !p->filled) return false;
    auto polys = p->data.Flatten();
    if (polys.empty()) return false;
    for (const auto& poly : polys)
      for (const NativePointF& pt : poly)
        if (!InRange(pt.x) || !InRange(pt.y)) return false;
    ResetBrush(b, BrushKind::kPath);
    SetBoundary(b, std::move(polys));
    return true;
  });
}

LUMINAR_API BOOL NativeCreateTextureBrush(NativeBrush brush, NativeImage image, LONG wrap) {
  return kx2::Guard(FALSE, [&] {
    Brush* b = As<Brush>(brush, kLuminarBrush);
    Image* img = As<Image>(image, kLuminarImage);
    if (!b || !img || !img->type) return false;
    const int w = img->width, h = img->height;
    if (w <= 0 || h <= 0) return false;
    if (wrap < 0 || wrap > 4) wrap = 0;
    // Flipped wraps tile a picture of the image beside its mirror images.
    const int tw = (wrap == 1 || wrap == 3) ? 2 * w : w, th = (wrap == 2 || wrap == 3) ? 2 * h : h;
    SurfacePtr tile = NewImageSurface(tw, th);
    if (!tile) return false;
    ContextPtr cr(cairo_create(tile.get()));
    for (int fy = 0; fy < th / h; ++fy)
      for (int fx = 0; fx < tw / w; ++fx) {
        cairo_save(cr.get());
        cairo_translate(cr.get(), fx ? 2.0 * w : 0, fy ? 2.0 * h : 0);
        cairo_scale(cr.get(), fx ? -1 : 1, fy ? -1 : 1);
        cairo_set_source_surface(cr.get(), img->surface.get(), 0, 0);
        cairo_rectangle(cr.get(), 0, 0, w, h);
        cairo_fill(cr.get());
        cairo_restore(cr.get());
      }
    cr.reset();
    ResetBrush(b, BrushKind::kTexture);
    b->tile = std::move(tile);
    b->wrap = wrap;
    return true;
  });
}

LUMINAR_API LONG NativeLineBrushSetPresetBlend(NativeBrush brush, const DWORD* colors, const float* positions,
                                               LONG count) {
  return kx2::Guard(LONG{kNativeOutOfMemory}, [&]() -> LONG {
    Brush* b = Filled(brush, BrushKind::kLinear);
    if (!b || !ValidBlend(colors, positions, count)) return kNativeBadArgument;
    StoreBlend(b, colors, positions, count);
    return kNativeOk;
  });
}

LUMINAR_API LONG NativePathBrushSetPresetBlend(NativeBrush brush, const DWORD* colors, const float* positions,
                                               LONG count) {
  return kx2::Guard(LONG{kNativeOutOfMemory}, [&]() -> LONG {
    Brush* b = Filled(brush, BrushKind::kPath);
    if (!b || !ValidBlend(colors, positions, count)) return kNativeBadArgument;
    StoreBlend(b, colors, positions, count);
    return kNativeOk;
  });
}

LUMINAR_API LONG NativePathBrushSetCenterPoint(NativeBrush brush, const NativePointF* point) {
  Brush* b = Filled(brush, BrushKind::kPath);
  if (!b || !point || !InRange(point->x) || !InRange(point->y)) return kNativeBadArgument;
  b->center = *point;
  return kNativeOk;
}

LUMINAR_API LONG NativeLineBrushTranslate(NativeBrush h, float dx, float dy) {
  return Transform(h, BrushKind::kLinear, 0, dx, dy);
}
LUMINAR_API LONG NativeLineBrushScale(NativeBrush h, float sx, float sy) {
  return Transform(h, BrushKind::kLinear, 1, sx, sy);
}
LUMINAR_API LONG NativeLineBrushRotate(NativeBrush h, float degrees) {
  return Transform(h, BrushKind::kLinear, 2, degrees, 0);
}
LUMINAR_API LONG NativePathBrushTranslate(NativeBrush h, float dx, float dy) {
  return Transform(h, BrushKind::kPath, 0, dx, dy);
}
LUMINAR_API LONG NativePathBrushScale(NativeBrush h, float sx, float sy) {
  return Transform(h, BrushKind::kPath, 1, sx, sy);
}
LUMINAR_API LONG NativePathBrushRotate(NativeBrush h, float degrees) {
  return Transform(h, BrushKind::kPath, 2, degrees, 0);
}
LUMINAR_API LONG NativeTextureBrushTranslate(NativeBrush h, float dx, float dy) {
  return Transform(h, BrushKind::kTexture, 0, dx, dy);
}
LUMINAR_API LONG NativeTextureBrushScale(NativeBrush h, float sx, float sy) {
  return Transform(h, BrushKind::kTexture, 1, sx, sy);
}
LUMINAR_API LONG NativeTextureBrushRotate(NativeBrush h, float degrees) {
  return Transform(h, BrushKind::kTexture, 2, degrees, 0);
}
