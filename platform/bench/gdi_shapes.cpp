// GDI outlines with a 1-pixel pen against Cairo stroking the same shapes without
// antialiasing, in the same run: 1,000 Polygon calls (a seven-point star each) against
// 1,000 cairo_stroke calls of the same points; 1,000 Ellipse calls against 1,000 strokes of
// the same ellipses.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

#include <win/gdi.h>

namespace {

constexpr int kSize = 1024, kShapes = 1000;

// Seven-point stars of about 60 pixels across, laid over the surface.
std::vector<std::vector<POINT>> Stars() {
  std::vector<std::vector<POINT>> out;
  for (int i = 0; i < kShapes; ++i) {
    // Centres run from 40 to 983 on x and from 40 to 983 on y, so a star of radius 30 stays inside
    // the surface. For example, i = 1 gives a centre of (137, 101).
    const double cx = 40 + (i * 97) % (kSize - 80), cy = 40 + (i * 61) % (kSize - 80);
    std::vector<POINT> star;
    for (int k = 0; k < 7; ++k) {
      // Each vertex is three sevenths of a turn past the one before it, so the closed outline
      // crosses itself and forms a seven-point star rather than a heptagon.
      const double a = k * 3 * 2 * M_PI / 7;
      star.push_back(POINT{static_cast<LONG>(std::lround(cx + 30 * std::cos(a))),
                           static_cast<LONG>(std::lround(cy + 30 * std::sin(a)))});
    }
    out.push_back(star);
  }
  return out;
}

std::vector<RECT> Boxes() {
  std::vector<RECT> out;
  for (int i = 0; i < kShapes; ++i) {
    const int x = 10 + (i * 97) % (kSize - 100), y = 10 + (i * 61) % (kSize - 80);
    // Boxes are 30 to 89 pixels wide and 20 to 69 pixels high, and the right and bottom edges
    // reach at most 1022, which fits in the surface. For example, i = 1 gives the box (107, 71,
    // 138, 92).
    out.push_back(RECT{x, y, x + 30 + i % 60, y + 20 + i % 50});
  }
  return out;
}

// A memory DC holding a 32-bit bitmap, a 1-pixel black pen and the null brush, so Polygon and
// Ellipse draw outlines only.
struct Scene {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(kSize, kSize, 1, 32, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  Scene() {
    SelectObject(dc, bitmap);
    SelectObject(dc, pen);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
  }
  ~Scene() {
    // The DC is deleted first, so the bitmap and pen are no longer selected into any DC when they
    // are deleted.
    DeleteDC(dc);
    DeleteObject(bitmap);
    DeleteObject(pen);
  }
};

struct CairoScene {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
  cairo_t* cr = cairo_create(surface);
  CairoScene() {
    // The settings match GDI's pen: no antialiasing, one pixel wide, black.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0, 0, 0);
  }
  ~CairoScene() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

void BM_Polygon(benchmark::State& state) {
  Scene scene;
  const auto stars = Stars();
  for (auto _ : state)
    for (const auto& star : stars) Polygon(scene.dc, star.data(), static_cast<int>(star.size()));
  // Each item is one shape, so the items count is iterations times kShapes.
  state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_Polygon)->Unit(benchmark::kMicrosecond);

void BM_CairoStrokePolygon(benchmark::State& state) {
  CairoScene scene;
  const auto stars = Stars();
  for (auto _ : state) {
    for (const auto& star : stars) {
      // Adding 0.5 moves the path onto pixel centres, so a 1-wide stroke covers one pixel instead
      // of half-covering two.
      cairo_move_to(scene.cr, star[0].x + 0.5, star[0].y + 0.5);
      for (size_t k = 1; k < star.size(); ++k) cairo_line_to(scene.cr, star[k].x + 0.5, star[k].y + 0.5);
      cairo_close_path(scene.cr);
      cairo_stroke(scene.cr);
    }
    // The flush finishes any pending drawing within the same timed round.
    cairo_surface_flush(scene.surface);
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_CairoStrokePolygon)->Unit(benchmark::kMicrosecond);

void BM_Ellipse(benchmark::State& state) {
  Scene scene;
  const auto boxes = Boxes();
  for (auto _ : state)
    for (const RECT& r : boxes) Ellipse(scene.dc, r.left, r.top, r.right, r.bottom);
  state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_Ellipse)->Unit(benchmark::kMicrosecond);

void BM_CairoStrokeEllipse(benchmark::State& state) {
  CairoScene scene;
  const auto boxes = Boxes();
  for (auto _ : state) {
    for (const RECT& r : boxes) {
      // The ellipse inscribed in the box less its last row and column, as GDI's pen runs.
      // The same four quarter curves GDI's outline is made of.
      const double rx = (r.right - 1 - r.left) / 2.0, ry = (r.bottom - 1 - r.top) / 2.0, k = 0.5522847498;
      // 0.5522847498 is the usual factor for control points when drawing an ellipse as four cubic
      // Béziers. For the box (107, 71, 138, 92): rx = 15, ry = 10, and the centre is (122.5,
      // 81.5).
      const double cx = r.left + rx + 0.5, cy = r.top + ry + 0.5;
      cairo_move_to(scene.cr, cx + rx, cy);
      cairo_curve_to(scene.cr, cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
      cairo_curve_to(scene.cr, cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
      cairo_curve_to(scene.cr, cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
      cairo_curve_to(scene.cr, cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
      cairo_close_path(scene.cr);
      cairo_stroke(scene.cr);
    }
    cairo_surface_flush(scene.surface);
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_CairoStrokeEllipse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
