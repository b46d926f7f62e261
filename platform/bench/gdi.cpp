// GDI against Cairo on the same pixels: ExtTextOutW of 2,000 glyphs with advances against
// cairo_show_glyphs of the same glyphs, face and positions; a 1920x1080 SRCCOPY BitBlt
// against cairo_paint of the same surface (operator SOURCE: a copy, as SRCCOPY is); the same
// BitBlt at an unaligned offset (one pixel right and down, the source from its corner)
// against pixman_image_composite32 SRC of the same rectangle.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <pixman.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <vector>

#include <kx2/GdiCairo.h>
#include <win/gdi.h>

namespace {

// Each iteration draws this many glyphs, which is what SetItemsProcessed counts.
constexpr int kGlyphs = 2000;
constexpr int kEm = 12;
constexpr int kTextWidth = 16384, kTextHeight = 32;
// The Cairo side opens this file directly through FreeType, while GDI asks for "DejaVu Sans" by
// name and finds it through the fonts.conf set in main.
const char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The 55-character sample is repeated until the string reaches kGlyphs: 36 copies give 1980, the
// 37th gives 2035, and resize cuts that back to 2000.
std::u16string Text() {
  std::u16string s;
  const char16_t sample[] = u"The quick brown fox jumps over the lazy dog 0123456789 ";
  while (s.size() < kGlyphs) s += sample;
  s.resize(kGlyphs);
  return s;
}

// Holds one memory DC with a 32-bit bitmap and the font selected, plus per-character advances in
// dx; both text benchmarks use these so their glyphs land at the same positions.
struct TextScene {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(kTextWidth, kTextHeight, 1, 32, nullptr);
  HFONT font;
  std::u16string text = Text();
  std::vector<INT> dx;
  TextScene() {
    SelectObject(dc, bitmap);
    LOGFONTW lf{};
    // A negative height asks GDI for a 12-pixel character height rather than a cell height.
    lf.lfHeight = -kEm;
    const std::u16string face = u"DejaVu Sans";
    // copy writes no terminator; the zero-initialised LOGFONTW supplies it.
    face.copy(lf.lfFaceName, face.size());
    font = CreateFontIndirectW(&lf);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    dx.resize(text.size());
    GetCharWidthW(dc, 0, 0, dx.data());
    // Each character's advance is queried on its own, so dx[i] is the width of text[i].
    for (size_t i = 0; i < text.size(); ++i) GetCharWidthW(dc, text[i], text[i], &dx[i]);
  }
};

void BM_ExtTextOutW(benchmark::State& state) {
  TextScene scene;
  for (auto _ : state)
    ExtTextOutW(scene.dc, 0, 4, 0, nullptr, scene.text.data(), static_cast<UINT>(scene.text.size()), scene.dx.data());
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_ExtTextOutW)->Unit(benchmark::kMicrosecond);

void BM_CairoShowGlyphs(benchmark::State& state) {
  TextScene scene;  // the same advances and glyphs
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kTextWidth, kTextHeight);
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  FT_New_Face(library, kFace, 0, &face);
  // FreeType loads outlines unhinted, and the options below turn off hinted metrics and hint
  // style, so Cairo places glyphs exactly at the given x values.
  cairo_font_face_t* cface = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
  std::vector<cairo_glyph_t> glyphs(scene.text.size());
  double x = 0;
  for (size_t i = 0; i < scene.text.size(); ++i) {
    glyphs[i].index = FT_Get_Char_Index(face, scene.text[i]);
    glyphs[i].x = x;
    glyphs[i].y = 4 + 14;
    // x accumulates the GDI advances, so with advances 7 and 6 the first three glyphs sit at 0, 7
    // and 13.
    x += scene.dx[i];
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_font_face(cr, cface);
  cairo_set_font_size(cr, kEm);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (auto _ : state) {
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    // The flush ends each iteration with Cairo's pending drawing finished on the surface.
    cairo_surface_flush(surface);
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
  cairo_font_options_destroy(options);
  cairo_destroy(cr);
  cairo_font_face_destroy(cface);
  cairo_surface_destroy(surface);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_CairoShowGlyphs)->Unit(benchmark::kMicrosecond);

void BM_BitBltSrcCopy(benchmark::State& state) {
  HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
  HBITMAP a = CreateBitmap(1920, 1080, 1, 32, nullptr), b = CreateBitmap(1920, 1080, 1, 32, nullptr);
  SelectObject(src, a);
  SelectObject(dst, b);
  for (auto _ : state) BitBlt(dst, 0, 0, 1920, 1080, src, 0, 0, SRCCOPY);
  // Counts 1920 * 1080 pixels of 4 bytes per copy.
  state.SetBytesProcessed(state.iterations() * 1920 * 1080 * 4);
  DeleteDC(src);
  DeleteDC(dst);
  DeleteObject(a);
  DeleteObject(b);
}
BENCHMARK(BM_BitBltSrcCopy)->Unit(benchmark::kMicrosecond);

void BM_BitBltSrcCopyUnaligned(benchmark::State& state) {
  HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
  HBITMAP a = CreateBitmap(1920, 1080, 1, 32, nullptr), b = CreateBitmap(1920, 1080, 1, 32, nullptr);
  SelectObject(src, a);
  SelectObject(dst, b);
  // The source holds pixels of its own, as the peer's does (a bitmap never drawn on reads
  // the one page of zeros the system maps for it).
  const RECT all{0, 0, 1920, 1080};
  HBRUSH colour = CreateSolidBrush(RGB(0x56, 0x34, 0x12));
  FillRect(src, &all, colour);
  FillRect(dst, &all, colour);
  DeleteObject(colour);
  // The copy starts one pixel right and down, so 1919 by 1079 pixels still fit inside the
  // destination.
  for (auto _ : state) BitBlt(dst, 1, 1, 1919, 1079, src, 0, 0, SRCCOPY);
  state.SetBytesProcessed(state.iterations() * 1919 * 1079 * 4);
  DeleteDC(src);
  DeleteDC(dst);
  DeleteObject(a);
  DeleteObject(b);
}
BENCHMARK(BM_BitBltSrcCopyUnaligned)->Unit(benchmark::kMicrosecond);

void BM_PixmanCompositeSrcUnaligned(benchmark::State& state) {
  // The source is filled with a colour, like the GDI source filled above, so both copies read real
  // pixels.
  std::vector<uint32_t> a(1920 * 1080, 0x123456), b(1920 * 1080, 0);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, 1920, 1080, a.data(), 1920 * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, 1920, 1080, b.data(), 1920 * 4);
  // The arguments are source at (0, 0), mask at (0, 0), destination at (1, 1), size 1919 by 1079:
  // the same rectangle as the unaligned BitBlt.
  for (auto _ : state) pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 1, 1, 1919, 1079);
  state.SetBytesProcessed(state.iterations() * 1919 * 1079 * 4);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanCompositeSrcUnaligned)->Unit(benchmark::kMicrosecond);

void BM_CairoPaint(benchmark::State& state) {
  cairo_surface_t* a = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1920, 1080);
  cairo_surface_t* b = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1920, 1080);
  cairo_t* cr = cairo_create(b);
  // SOURCE replaces destination pixels instead of blending them, which matches SRCCOPY.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, a, 0, 0);
  for (auto _ : state) {
    cairo_paint(cr);
    cairo_surface_flush(b);
  }
  state.SetBytesProcessed(state.iterations() * 1920 * 1080 * 4);
  cairo_destroy(cr);
  cairo_surface_destroy(a);
  cairo_surface_destroy(b);
}
BENCHMARK(BM_CairoPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The test fonts, so that both sides draw DejaVu Sans whatever the machine has.
  setenv("FONTCONFIG_FILE", KX2_SOURCE_DIR "/testing/fonts.conf", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
