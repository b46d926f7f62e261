// GDI regions against pixman's, the same regions in the same run: CombineRgn AND / OR /
// DIFF of two 500-rectangle regions against pixman_region32_intersect / union / subtract;
// a region built from 500 rectangles by CombineRgn(RGN_OR) against
// pixman_region32_union_rect; PtInRegion on a region of 5,482 rectangles against
// pixman_region32_contains_point.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <vector>

#include <win/gdi.h>

namespace {

// A grid of 25 rows of 20 squares, 500 rectangles in banded form; the second grid is moved
// so that its bands and spans cut through the first's.
std::vector<RECT> Grid(int shift) {
  // Squares 24 by 20 on a 40 by 32 pitch; with shift 10 the first square spans 0 to 24 and its
  // moved twin spans 10 to 34, so every pair overlaps.
  std::vector<RECT> out;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 20; ++col) {
      const int x = col * 40 + shift, y = row * 32 + shift;
      out.push_back(RECT{x, y, x + 24, y + 20});
    }
  return out;
}

// Rectangles strewn over 1000 x 1000 pixels, overlapping, in no order.
std::vector<RECT> Strewn(int count, uint32_t seed) {
  std::vector<RECT> out;
  uint32_t s = seed;
  // This fixed-seed generator gives both builders the same rectangles on every run; dropping the
  // low 8 bits before the modulo avoids the generator's least varied bits.
  auto next = [&s](int range) {
    s = s * 1664525u + 1013904223u;
    return static_cast<int>((s >> 8) % static_cast<uint32_t>(range));
  };
  for (int i = 0; i < count; ++i) {
    // Corners fall in 0 to 959 and sides in 4 to 43, so a rectangle's right or bottom edge reaches
    // 1002 at most.
    const int x = next(960), y = next(960), w = 4 + next(40), h = 4 + next(40);
    out.push_back(RECT{x, y, x + w, y + h});
  }
  return out;
}

// Rectangles are ORed in one at a time through a reused one-rectangle region, with the result
// written back into its own source, so the build cost grows with the region.
HRGN OurRegion(const std::vector<RECT>& rects) {
  HRGN region = CreateRectRgn(0, 0, 0, 0), one = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& r : rects) {
    SetRectRgn(one, r.left, r.top, r.right, r.bottom);
    CombineRgn(region, region, one, RGN_OR);
  }
  DeleteObject(one);
  return region;
}

// Builds the same region by unioning one rectangle at a time, with width and height taken from the
// RECT edges; the caller must call pixman_region32_fini.
void PixmanRegion(pixman_region32_t* region, const std::vector<RECT>& rects) {
  pixman_region32_init(region);
  for (const RECT& r : rects)
    pixman_region32_union_rect(region, region, r.left, r.top, static_cast<unsigned>(r.right - r.left),
                               static_cast<unsigned>(r.bottom - r.top));
}

void BM_CombineRgn(benchmark::State& state) {
  // The mode is one of the GDI RGN_ constants, and the pixman benchmark maps the same constants to
  // its operations.
  const int mode = static_cast<int>(state.range(0));
  HRGN a = OurRegion(Grid(0)), b = OurRegion(Grid(10)), out = CreateRectRgn(0, 0, 0, 0);
  for (auto _ : state) benchmark::DoNotOptimize(CombineRgn(out, a, b, mode));
  // With a null buffer GetRegionData returns the size it would need; removing the header and
  // dividing by sizeof(RECT) gives the rectangle count, reported beside pixman_region32_n_rects.
  DWORD size = GetRegionData(out, 0, nullptr);
  state.counters["rects"] = static_cast<double>((size - sizeof(RGNDATAHEADER)) / sizeof(RECT));
  DeleteObject(a), DeleteObject(b), DeleteObject(out);
}
BENCHMARK(BM_CombineRgn)->ArgName("mode")->Arg(RGN_AND)->Arg(RGN_OR)->Arg(RGN_DIFF);

void BM_PixmanRegionOp(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  pixman_region32_t a, b, out;
  PixmanRegion(&a, Grid(0));
  PixmanRegion(&b, Grid(10));
  pixman_region32_init(&out);
  for (auto _ : state) {
    // The output region is reused across iterations, as the GDI side reuses out.
    if (mode == RGN_AND) benchmark::DoNotOptimize(pixman_region32_intersect(&out, &a, &b));
    if (mode == RGN_OR) benchmark::DoNotOptimize(pixman_region32_union(&out, &a, &b));
    if (mode == RGN_DIFF) benchmark::DoNotOptimize(pixman_region32_subtract(&out, &a, &b));
  }
  state.counters["rects"] = pixman_region32_n_rects(&out);
  pixman_region32_fini(&a), pixman_region32_fini(&b), pixman_region32_fini(&out);
}
BENCHMARK(BM_PixmanRegionOp)->ArgName("mode")->Arg(RGN_AND)->Arg(RGN_OR)->Arg(RGN_DIFF);

void BM_CombineRgnBuild500(benchmark::State& state) {
  // Seed 7 on both sides builds identical rectangle sets.
  const std::vector<RECT> rects = Strewn(500, 7);
  for (auto _ : state) {
    // Creating and deleting the region fall inside the timed loop.
    HRGN region = OurRegion(rects);
    DeleteObject(region);
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_CombineRgnBuild500)->Unit(benchmark::kMicrosecond);

void BM_PixmanUnionRectBuild500(benchmark::State& state) {
  const std::vector<RECT> rects = Strewn(500, 7);
  for (auto _ : state) {
    pixman_region32_t region;
    PixmanRegion(&region, rects);
    pixman_region32_fini(&region);
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_PixmanUnionRectBuild500)->Unit(benchmark::kMicrosecond);

// 2,741 bands of two rectangles: 5,482 rectangles, and points over all of them.
std::vector<RECT> Tall() {
  // Bands are one pixel high with a one-row gap; band 3 has y = 6 and x = 111, giving rectangles
  // 111 to 211 and 311 to 411, and the last band sits at y = 5480.
  std::vector<RECT> out;
  for (int band = 0; band < 2741; ++band) {
    const int y = band * 2, x = (band * 37) % 500;
    out.push_back(RECT{x, y, x + 100, y + 1});
    out.push_back(RECT{x + 200, y, x + 300, y + 1});
  }
  return out;
}

// x in 0 to 819 covers past the rightmost edge of 799, and y in 0 to 5481 reaches both band rows
// and gap rows; the 1024 probes are reused in a cycle by masking with 1023.
std::vector<POINT> Probes() {
  std::vector<POINT> out;
  uint32_t s = 11;
  for (int i = 0; i < 1024; ++i) {
    s = s * 1664525u + 1013904223u;
    out.push_back(POINT{static_cast<LONG>((s >> 4) % 820), static_cast<LONG>((s >> 14) % 5482)});
  }
  return out;
}

void BM_PtInRegion(benchmark::State& state) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // Each rectangle gets its own region, which is deleted after it is ORed in.
  for (const RECT& r : Tall()) {
    HRGN one = CreateRectRgnIndirect(&r);
    CombineRgn(region, region, one, RGN_OR);
    DeleteObject(one);
  }
  const std::vector<POINT> probes = Probes();
  size_t i = 0;
  for (auto _ : state) {
    const POINT& p = probes[i++ & 1023];
    benchmark::DoNotOptimize(PtInRegion(region, p.x, p.y));
  }
  DWORD size = GetRegionData(region, 0, nullptr);
  state.counters["rects"] = static_cast<double>((size - sizeof(RGNDATAHEADER)) / sizeof(RECT));
  DeleteObject(region);
}
BENCHMARK(BM_PtInRegion);

void BM_PixmanContainsPoint(benchmark::State& state) {
  std::vector<pixman_box32_t> boxes;
  for (const RECT& r : Tall()) boxes.push_back(pixman_box32_t{r.left, r.top, r.right, r.bottom});
  pixman_region32_t region;
  // Pixman takes all boxes in one call instead of unioning them one by one, so only the lookup is
  // compared with PtInRegion.
  pixman_region32_init_rects(&region, boxes.data(), static_cast<int>(boxes.size()));
  const std::vector<POINT> probes = Probes();
  size_t i = 0;
  for (auto _ : state) {
    const POINT& p = probes[i++ & 1023];
    // The null box argument means pixman returns only whether the point is inside.
    benchmark::DoNotOptimize(pixman_region32_contains_point(&region, p.x, p.y, nullptr));
  }
  state.counters["rects"] = pixman_region32_n_rects(&region);
  pixman_region32_fini(&region);
}
BENCHMARK(BM_PixmanContainsPoint);

}  // namespace

BENCHMARK_MAIN();
