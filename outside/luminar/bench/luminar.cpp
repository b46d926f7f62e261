// Luminar against its peers in one run: our blur against pixman's separable Gaussian
// convolution, against a plain separable Gaussian of the same radius (sigma radius / 2,
// taps to 3 sigma, 16-bit fixed-point weights, edges clamped) written here and, with
// -DKX2_BENCH_PEERS=ON, against libvips' gaussblur of the same sigma, mask and image; and our
// dashed stroke against Cairo's own dash and stroke.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>
#ifdef KX2_HAVE_VIPS
#include <vips/vips.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "luminar/Luminar.h"

namespace {

constexpr int kSide = 1024;
constexpr float kRadius = 8;

std::vector<uint32_t> Picture() {
  std::vector<uint32_t> px(size_t(kSide) * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) px[size_t(y) * kSide + size_t(x)] = 0xFF000000u | uint32_t(x * 37 ^ y * 91);
  return px;
}

void LuminarBlur(benchmark::State& state) {
  std::vector<uint32_t> px = Picture();
  NativeImage source = GetNativeImage(), target = GetNativeImage();
  NativeBitmapCreateFromScan0(source, kSide, kSide, kSide * 4, 0, px.data());
  NativeBitmapCreateFromScan0(target, kSide, kSide, 0, 1, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(NativeImageEffectGaussianBlur(source, target, kRadius, kSide, kSide));
  ReleaseNativeImage(source);
  ReleaseNativeImage(target);
}
BENCHMARK(LuminarBlur)->Unit(benchmark::kMillisecond);

void PixmanBlur(benchmark::State& state) {
  std::vector<uint32_t> px = Picture(), out(px.size());
  const double scale = kRadius / 2 * M_SQRT2;
  int n = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &n, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale), PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE,
      PIXMAN_KERNEL_GAUSSIAN, PIXMAN_KERNEL_GAUSSIAN, 0, 0);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, px.data(), kSide * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, out.data(), kSide * 4);
  pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
  for (auto _ : state) pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
  free(params);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}
BENCHMARK(PixmanBlur)->Unit(benchmark::kMillisecond);

// One pass of the plain separable Gaussian: each of the four channels of every pixel along
// a line (`step` apart, `count` long), lines `pitch` apart, clamped at the ends.
void GaussianPass(const uint32_t* in, uint32_t* out, const std::vector<uint32_t>& weights, int count, int step,
                  int lines, int pitch) {
  const int half = int(weights.size() / 2);
  for (int line = 0; line < lines; ++line) {
    const uint32_t* src = in + size_t(line) * size_t(pitch);
    uint32_t* dst = out + size_t(line) * size_t(pitch);
    for (int i = 0; i < count; ++i) {
      uint32_t sum[4] = {0x8000, 0x8000, 0x8000, 0x8000};
      for (int k = -half; k <= half; ++k) {
        const uint32_t p = src[size_t(std::clamp(i + k, 0, count - 1)) * size_t(step)];
        const uint32_t w = weights[size_t(k + half)];
        for (int c = 0; c < 4; ++c) sum[c] += ((p >> (8 * c)) & 0xFF) * w;
      }
      uint32_t pixel = 0;  // rounded weights may sum past one: keep each channel in its byte
      for (int c = 0; c < 4; ++c) pixel |= std::min(sum[c] >> 16, 255u) << (8 * c);
      dst[size_t(i) * size_t(step)] = pixel;
    }
  }
}

void PlainSeparableBlur(benchmark::State& state) {
  std::vector<uint32_t> px = Picture(), across(px.size()), out(px.size());
  const double sigma = kRadius / 2;
  const int half = std::max(1, int(std::ceil(3 * sigma)));
  std::vector<double> taps;
  double total = 0;
  for (int i = -half; i <= half; ++i) total += taps.emplace_back(std::exp(-i * i / (2 * sigma * sigma)));
  std::vector<uint32_t> weights;
  for (double t : taps) weights.push_back(uint32_t(std::lround(t / total * 65536)));
  for (auto _ : state) {
    GaussianPass(px.data(), across.data(), weights, kSide, 1, kSide, kSide);
    GaussianPass(across.data(), out.data(), weights, kSide, kSide, kSide, 1);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(PlainSeparableBlur)->Unit(benchmark::kMillisecond);

#ifdef KX2_HAVE_VIPS
// One thread, as ours and the other peers run, no cache of earlier results (the same blur
// asked again would come from it), and the mask out to 3 sigma like the plain peer's
// (gaussblur's default stops where the curve falls to 0.2).
void VipsGaussBlur(benchmark::State& state) {
  if (VIPS_INIT("bench_luminar") != 0) {
    state.SkipWithError("libvips did not start");
    return;
  }
  vips_concurrency_set(1);
  vips_cache_set_max(0);
  std::vector<uint32_t> px = Picture();
  VipsImage* in = vips_image_new_from_memory(px.data(), px.size() * 4, kSide, kSide, 4, VIPS_FORMAT_UCHAR);
  const double sigma = kRadius / 2;
  for (auto _ : state) {
    VipsImage* out = nullptr;
    size_t size = 0;
    void* pixels = nullptr;
    if (vips_gaussblur(in, &out, sigma, "min_ampl", std::exp(-4.5), nullptr) != 0 ||
        !(pixels = vips_image_write_to_memory(out, &size))) {
      state.SkipWithError(vips_error_buffer());
      if (out) g_object_unref(out);
      break;
    }
    benchmark::DoNotOptimize(pixels);
    g_free(pixels);
    g_object_unref(out);
  }
  g_object_unref(in);
}
// libvips computes on a worker thread: its CPU time is the process's.
BENCHMARK(VipsGaussBlur)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
#endif

std::vector<NativePointF> Polyline() {
  std::vector<NativePointF> pts(10000);
  for (size_t i = 0; i < pts.size(); ++i)
    pts[i] = {float(20 + (i * 7) % 980), float(20 + 490 + 480 * std::sin(double(i) * 0.37))};
  return pts;
}

void LuminarDashedStroke(benchmark::State& state) {
  const std::vector<NativePointF> pts = Polyline();
  NativeImage canvas = GetNativeImage();
  NativeBitmapCreateFromScan0(canvas, kSide, kSide, 0, 1, nullptr);
  NativeRender render = GetNativeRender();
  NativeCreateRenderImage(render, canvas);
  NativeRenderSetSmoothingMode(render, 1);
  NativePen pen = GetNativePen();
  NativeCreatePenWithColor(pen, 0xFF000000, 3);
  NativePenSetDashType(pen, 3);
  for (auto _ : state) benchmark::DoNotOptimize(NativeRenderDrawLines(render, pen, pts.data(), LONG(pts.size())));
  ReleaseNativePen(pen);
  ReleaseNativeRender(render);
  ReleaseNativeImage(canvas);
}
BENCHMARK(LuminarDashedStroke)->Unit(benchmark::kMillisecond);

void CairoDashedStroke(benchmark::State& state) {
  const std::vector<NativePointF> pts = Polyline();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
  cairo_t* cr = cairo_create(s);
  const double dashes[2] = {12, 9};  // the same Dash pattern: 4 and 3 widths of 3
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_move_to(cr, pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
    cairo_stroke(cr);
    cairo_surface_flush(s);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}
BENCHMARK(CairoDashedStroke)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
