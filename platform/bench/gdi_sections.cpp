// Small draws on a 1024x1024 DIB section of each layout (32-bit top-down, 32-bit bottom-up,
// 24-bit bottom-up as a .bmp loads): a 16x16 FillRect into it, an opaque ExtTextOutW of the
// same rectangle without text, and a 16x16 BitBlt out of it into a 32-bit top-down section;
// beside Cairo filling the same rectangle on a 1024x1024 image surface and painting a 16x16
// piece of one such surface onto another (operator SOURCE, as SRCCOPY copies).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>

#include <win/gdi.h>

namespace {

constexpr int kSide = 1024, kPiece = 16;

enum Layout { kTopDown32 = 0, kBottomUp32 = 1, kBottomUp24 = 2 };

// A memory DC over a section of `layout`, its bits painted grey.
struct Section {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;

  explicit Section(int layout) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kSide;
    info.bmiHeader.biHeight = layout == kTopDown32 ? -kSide : kSide;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = layout == kBottomUp24 ? 24 : 32;
    dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bits) std::memset(bits, 0x80, size_t(kSide) * kSide * (layout == kBottomUp24 ? 3 : 4));
    old = SelectObject(dc, bitmap);
  }
  ~Section() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
};

// Each round draws at the next place along the diagonal, so no call finds its pixels cached.
RECT PieceAt(int i) {
  const int at = (i * 37) % (kSide - kPiece);
  return RECT{at, at, at + kPiece, at + kPiece};
}

void BM_FillRect(benchmark::State& state) {
  Section s(static_cast<int>(state.range(0)));
  HBRUSH brush = CreateSolidBrush(RGB(30, 120, 200));
  int i = 0;
  for (auto _ : state) {
    const RECT r = PieceAt(i++);
    FillRect(s.dc, &r, brush);
  }
  DeleteObject(brush);
}
BENCHMARK(BM_FillRect)->ArgName("layout")->DenseRange(kTopDown32, kBottomUp24);

void BM_ExtTextOutOpaque(benchmark::State& state) {
  Section s(static_cast<int>(state.range(0)));
  SetBkColor(s.dc, RGB(30, 120, 200));
  int i = 0;
  for (auto _ : state) {
    const RECT r = PieceAt(i++);
    ExtTextOutW(s.dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  }
}
BENCHMARK(BM_ExtTextOutOpaque)->ArgName("layout")->DenseRange(kTopDown32, kBottomUp24);

void BM_CairoFill(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 30 / 255.0, 120 / 255.0, 200 / 255.0);
  int i = 0;
  for (auto _ : state) {
    const RECT r = PieceAt(i++);
    cairo_rectangle(cr, r.left, r.top, kPiece, kPiece);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoFill);

void BM_BitBltOut(benchmark::State& state) {
  Section source(static_cast<int>(state.range(0)));
  Section target(kTopDown32);
  int i = 0;
  for (auto _ : state) {
    const RECT r = PieceAt(i++);
    BitBlt(target.dc, r.top, r.left, kPiece, kPiece, source.dc, r.left, r.top, SRCCOPY);
  }
}
BENCHMARK(BM_BitBltOut)->ArgName("layout")->DenseRange(kTopDown32, kBottomUp24);

void BM_CairoPaintPiece(benchmark::State& state) {
  cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_t* cr = cairo_create(target);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  int i = 0;
  for (auto _ : state) {
    const RECT r = PieceAt(i++);
    cairo_set_source_surface(cr, source, r.top - r.left, r.left - r.top);
    cairo_rectangle(cr, r.top, r.left, kPiece, kPiece);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(target);
  cairo_surface_destroy(source);
}
BENCHMARK(BM_CairoPaintPiece);

}  // namespace

BENCHMARK_MAIN();
