// Kx2WritePng on a 25-megapixel map picture (white, pale boxes with borders, curved branches,
// text), beside libpng writing the same pixels at Deflate level 1 with the UP filter on every
// row, and beside libpng's defaults (level 6, adaptive filters). Each writes a file in the
// temporary folder; the bytes written are reported as a counter.
//
// The writer (imaging/PngWriter.cpp, behind Kx2WritePng, Kx2GdiWriteDcPng and the image
// codec) hands the caller's 32-bit rows straight to libpng, which swaps and strips them
// itself, at Deflate's fastest level with the UP filter on every row: pictures of tens of
// megapixels (map renders) write about as fast as libpng can, for a few percent more bytes
// than the adaptive filters, which filter every row five ways.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <kx2/ImageCodec.h>
#include <kx2/PathMap.h>

namespace {

constexpr int kWidth = 5000, kHeight = 5000;

// A map-like picture: the mostly white canvas with sparse ink that renders of large maps are.
cairo_surface_t* MapPicture() {
  static cairo_surface_t* surface = [] {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    cairo_set_line_width(cr, 1.5);
    int n = 0;
    for (int column = 0; column < 12; ++column)
      for (double y = 20; y < kHeight - 40; y += 34, ++n) {
        const double x = 30 + column * 415, w = 150 + (n * 37) % 200;
        if ((n * 7) % 5 == 0) continue;
        cairo_rectangle(cr, x, y, w, 24);
        cairo_set_source_rgb(cr, 0.9 + (n % 3) * 0.03, 0.95, 1.0 - (n % 4) * 0.04);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.45, 0.45, 0.5);
        cairo_stroke(cr);
        cairo_move_to(cr, x + 8, y + 17);
        cairo_set_source_rgb(cr, (n % 5) * 0.12, 0.1, 0.2);
        cairo_show_text(cr, ("topic " + std::to_string(n) + " call the suppliers").c_str());
        cairo_move_to(cr, x + w, y + 12);
        cairo_curve_to(cr, x + w + 30, y + 12, x + 385, y + 12 + ((n % 9) - 4) * 20, x + 415,
                       y + 12 + ((n % 9) - 4) * 20);
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_stroke(cr);
      }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
  }();
  return surface;
}

std::string OutPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

struct Png {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Png() { png_destroy_write_struct(&png, &info); }
};

// libpng alone, taking the same 32-bit rows (it swaps and strips them itself).
bool LibpngWrite(const std::string& path, int level, int filters) {
  cairo_surface_t* s = MapPicture();
  const uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
  bool ok = false;
  {
    Png w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    w.info = w.png ? png_create_info_struct(w.png) : nullptr;
    if (w.info && !setjmp(png_jmpbuf(w.png))) {
      png_init_io(w.png, file);
      png_set_IHDR(w.png, w.info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_set_compression_level(w.png, level);
      if (filters) png_set_filter(w.png, PNG_FILTER_TYPE_BASE, filters);
      png_write_info(w.png, w.info);
      png_set_bgr(w.png);
      png_set_filler(w.png, 0, PNG_FILLER_AFTER);
      for (int y = 0; y < kHeight; ++y) png_write_row(w.png, data + static_cast<size_t>(stride) * y);
      png_write_end(w.png, w.info);
      ok = true;
    }
  }
  return std::fclose(file) == 0 && ok;
}

void Report(benchmark::State& state, const std::string& path) {
  std::error_code ec;
  state.counters["bytes"] = double(std::filesystem::file_size(path, ec));
  state.counters["pixels"] = double(kWidth) * kHeight;
  std::filesystem::remove(path, ec);
}

void BM_Kx2WritePng(benchmark::State& state) {
  cairo_surface_t* s = MapPicture();
  const std::string path = OutPath("bench_png_write_kx2.png");
  const std::u16string wide = kx2::ToWindowsPath(path);
  for (auto _ : state)
    if (!Kx2WritePng(wide.c_str(), cairo_image_surface_get_data(s), kWidth, kHeight, cairo_image_surface_get_stride(s),
                     FALSE))
      state.SkipWithError("Kx2WritePng failed");
  Report(state, path);
}

void BM_LibpngLevel1Up(benchmark::State& state) {
  const std::string path = OutPath("bench_png_write_up.png");
  for (auto _ : state)
    if (!LibpngWrite(path, 1, PNG_FILTER_UP)) state.SkipWithError("libpng failed");
  Report(state, path);
}

void BM_LibpngDefaults(benchmark::State& state) {
  const std::string path = OutPath("bench_png_write_default.png");
  for (auto _ : state)
    if (!LibpngWrite(path, 6, 0)) state.SkipWithError("libpng failed");
  Report(state, path);
}

BENCHMARK(BM_Kx2WritePng)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LibpngLevel1Up)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LibpngDefaults)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
