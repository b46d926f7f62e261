// Window painting against Cairo alone, in one run:
//  - a full repaint of a 1024 x 768 window with 50 children, each filling its client area in
//    WM_PAINT, against filling the same 51 rectangles with Cairo on one surface;
//  - writing the window's capture as PNG against libpng writing the same pixels at level 1
//    with the fixed Up filter (and, for scale, cairo_surface_write_to_png of a copy).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kx2/Compositor.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kColumns = 10, kRows = 5;

LRESULT CALLBACK FillProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))));
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The children's rectangles in the parent's client area, with a margin between them.
std::vector<RECT> ChildRects() {
  std::vector<RECT> rects;
  const int w = kWidth / kColumns, h = kHeight / kRows;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      rects.push_back(RECT{column * w + 4, row * h + 4, (column + 1) * w - 4, (row + 1) * h - 4});
  return rects;
}

struct Scene {
  HWND top = nullptr;
  Scene() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &FillProc;
    wc.lpszClassName = u"BenchPaintFill";
    // The return value is not checked, so a second Scene in the same process goes straight on to
    // CreateWindowExW with the class name alone.
    RegisterClassW(&wc);
    // WS_CLIPCHILDREN keeps the parent's fill out of the children's rectangles, so each pixel is
    // filled by one window only.
    top = CreateWindowExW(0, u"BenchPaintFill", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kWidth, kHeight,
                          nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(top, GWLP_USERDATA, COLOR_WINDOW);
    int i = 0;
    for (const RECT& r : ChildRects()) {
      HWND child = CreateWindowExW(0, u"BenchPaintFill", u"", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, top, nullptr, nullptr, nullptr);
      // Children alternate by creation order, starting with COLOR_HIGHLIGHT: the same even/odd
      // split that BM_CairoFill51 uses for its two colours.
      SetWindowLongPtrW(child, GWLP_USERDATA, (i++ % 2) ? COLOR_3DFACE : COLOR_HIGHLIGHT);
    }
    // RDW_UPDATENOW paints before returning, so a capture taken right after construction sees
    // filled windows.
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
  // Only the parent is destroyed here; the 50 children go with it as its child windows.
  ~Scene() { DestroyWindow(top); }
};

std::string TempPng(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  // Falls back to /tmp when TMPDIR is unset or empty, and appends the process id so parallel runs
  // write different files; for pid 1234, TempPng("bench_capture") gives
  // /tmp/bench_capture1234.png.
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + std::to_string(getpid()) + ".png";
}

void BM_WindowRepaint(benchmark::State& state) {
  Scene scene;
  // Each iteration invalidates the parent and all children and paints them synchronously, so the
  // time covers 51 WM_PAINT fills.
  for (auto _ : state) RedrawWindow(scene.top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // One item is one window painted: the parent plus 50 children.
  state.SetItemsProcessed(state.iterations() * 51);
}
BENCHMARK(BM_WindowRepaint)->Unit(benchmark::kMicrosecond);

void BM_CairoFill51(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  const std::vector<RECT> rects = ChildRects();
  for (auto _ : state) {
    // The full-surface white fill stands for the parent's paint, so each iteration makes 51 fills,
    // as the window repaint does.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, kWidth, kHeight);
    cairo_fill(cr);
    int i = 0;
    for (const RECT& r : rects) {
      if (i++ % 2)
        cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
      else
        cairo_set_source_rgb(cr, 0, 0, 0.5);
      cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
      cairo_fill(cr);
    }
    // Flushing makes Cairo finish its drawing into the image before the next iteration starts.
    cairo_surface_flush(surface);
  }
  state.SetItemsProcessed(state.iterations() * 51);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoFill51)->Unit(benchmark::kMicrosecond);

void BM_CapturePng(benchmark::State& state) {
  Scene scene;
  // The capture is taken once, outside the loop, so only the PNG encoding and the file write are
  // timed.
  cairo_surface_t* capture = Kx2CaptureWindow(scene.top);
  const std::string path = TempPng("bench_capture");
  // Each byte of the path becomes one char16_t.
  const std::u16string wide(path.begin(), path.end());
  // The same file is overwritten on each iteration; the result is not checked.
  for (auto _ : state) Kx2WriteCapturePng(capture, wide.c_str());
  cairo_surface_destroy(capture);
  unlink(path.c_str());
}
BENCHMARK(BM_CapturePng)->Unit(benchmark::kMillisecond);

// libpng straight from the capture's rows: level 1, the Up filter, BGRX read as RGB.
bool WriteWithLibpng(cairo_surface_t* surface, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  // With null error callbacks, libpng reports an error by longjmp to png_jmpbuf, which makes
  // setjmp answer non-zero and leaves ok false.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, file);
    // The header's size comes from kWidth and kHeight, not from the surface, so the surface passed
    // in must be 1024 x 768.
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    // A single filter for every row spares libpng from trying each filter on each row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    // Cairo's RGB24 pixel is a 32-bit word stored B, G, R, X on a little-endian host. Dropping the
    // trailing filler byte and swapping to BGR order turns each pixel into the three RGB bytes the
    // header declares.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_bgr(png);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows are addressed through the stride, which Cairo may make wider than 4 bytes times the
    // width.
    for (int y = 0; y < kHeight; ++y) png_write_row(png, data + static_cast<size_t>(y) * stride);
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return ok;
}

void BM_LibpngLevel1(benchmark::State& state) {
  Scene scene;
  cairo_surface_t* capture = Kx2CaptureWindow(scene.top);
  // WriteWithLibpng reads the capture's pixels directly, so pending Cairo drawing is flushed
  // first.
  cairo_surface_flush(capture);
  const std::string path = TempPng("bench_libpng");
  for (auto _ : state)
    if (!WriteWithLibpng(capture, path)) state.SkipWithError("libpng failed");
  cairo_surface_destroy(capture);
  unlink(path.c_str());
}
BENCHMARK(BM_LibpngLevel1)->Unit(benchmark::kMillisecond);

void BM_CairoWriteToPng(benchmark::State& state) {
  Scene scene;
  cairo_surface_t* capture = Kx2CaptureWindow(scene.top);
  // A same-sized copy Cairo owns, with the same pixels.
  cairo_surface_t* copy = cairo_image_surface_create(cairo_image_surface_get_format(capture), kWidth, kHeight);
  cairo_t* cr = cairo_create(copy);
  // CAIRO_OPERATOR_SOURCE replaces the copy's pixels with the capture's instead of blending them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, capture, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  const std::string path = TempPng("bench_cairo");
  // Cairo's encoder runs with its own default settings; the result is not checked.
  for (auto _ : state) cairo_surface_write_to_png(copy, path.c_str());
  cairo_surface_destroy(copy);
  cairo_surface_destroy(capture);
  unlink(path.c_str());
}
BENCHMARK(BM_CairoWriteToPng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
