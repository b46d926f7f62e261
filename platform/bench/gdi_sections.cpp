// Small draws on a 1024x1024 DIB section of each layout (32-bit top-down, 32-bit bottom-up,
// 24-bit bottom-up as a .bmp loads, then 24-bit top-down, 16-bit, and 8, 4 and 1 bit over a
// grey palette, bottom-up): a 16x16 FillRect into it, an opaque ExtTextOutW of the same
// rectangle without text, a 16x16 BitBlt out of it into a 32-bit top-down section and one
// into it from such a section; beside Cairo filling the same rectangle on a 1024x1024 image
// surface and painting a 16x16 piece of one such surface onto another (operator SOURCE, as
// SRCCOPY copies).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <cstring>

#include <win/gdi.h>

namespace {

constexpr int kSide = 1024, kPiece = 16;

enum Layout {
  kTopDown32 = 0,
  kBottomUp32,
  kBottomUp24,
  kTopDown24,
  kBottomUp16,
  kBottomUp8,
  kBottomUp4,
  kBottomUp1,
  kLayouts
};

struct LayoutShape {
  int bits;
  bool topDown;
};
constexpr LayoutShape kShapes[kLayouts] = {{32, true},  {32, false}, {24, false}, {24, true},
                                           {16, false}, {8, false},  {4, false},  {1, false}};

// A memory DC over a section of `layout`, its bits painted with one byte (a grey, or the
// palette's middle entries).
struct Section {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;

  explicit Section(int layout) {
    const LayoutShape shape = kShapes[layout];
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[256];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = kSide;
    info.header.biHeight = shape.topDown ? -kSide : kSide;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(shape.bits);
    if (shape.bits <= 8) {
      const int count = 1 << shape.bits;
      for (int i = 0; i < count; ++i) {
        const auto grey = static_cast<BYTE>(i * 255 / (count - 1));
        info.colours[i] = RGBQUAD{grey, grey, grey, 0};
      }
    }
    dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    const size_t stride = (size_t(kSide) * size_t(shape.bits) + 31) / 32 * 4;
    if (bits) std::memset(bits, 0x80, stride * kSide);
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
BENCHMARK(BM_FillRect)->ArgName("layout")->DenseRange(kTopDown32, kLayouts - 1);

void BM_ExtTextOutOpaque(benchmark::State& state) {
  Section s(static_cast<int>(state.range(0)));
  SetBkColor(s.dc, RGB(30, 120, 200));
  // The first call realises the DC's font, once for the process: not a round's cost.
  const RECT first = PieceAt(0);
  ExtTextOutW(s.dc, 0, 0, ETO_OPAQUE, &first, nullptr, 0, nullptr);
  int i = 0;
  for (auto _ : state) {
    const RECT r = PieceAt(i++);
    ExtTextOutW(s.dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  }
}
BENCHMARK(BM_ExtTextOutOpaque)->ArgName("layout")->DenseRange(kTopDown32, kLayouts - 1);

// The peer's surfaces painted grey once, as the sections' bits are: every page is in
// memory before the rounds, so that no round pays for a page's first touch.
void TouchAll(cairo_t* cr) {
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_paint(cr);
}

void BM_CairoFill(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_t* cr = cairo_create(surface);
  TouchAll(cr);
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
BENCHMARK(BM_BitBltOut)->ArgName("layout")->DenseRange(kTopDown32, kLayouts - 1);

// A blit into a section brings many colours, which a palette's section must each match.
void BM_BitBltIn(benchmark::State& state) {
  Section source(kTopDown32);
  DIBSECTION made{};
  if (GetObjectW(source.bitmap, sizeof made, &made) == sizeof made)
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        static_cast<uint32_t*>(made.dsBm.bmBits)[size_t(y) * kSide + size_t(x)] =
            uint32_t(x * 7 % 256) << 16 | uint32_t(y * 3 % 256) << 8 | uint32_t((x + y) % 256);
  Section target(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    const RECT r = PieceAt(i++);
    BitBlt(target.dc, r.top, r.left, kPiece, kPiece, source.dc, r.left, r.top, SRCCOPY);
  }
}
BENCHMARK(BM_BitBltIn)->ArgName("layout")->DenseRange(kTopDown32, kLayouts - 1);

void BM_CairoPaintPiece(benchmark::State& state) {
  cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_t* source_cr = cairo_create(source);
  TouchAll(source_cr);
  cairo_destroy(source_cr);
  cairo_t* cr = cairo_create(target);
  TouchAll(cr);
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
