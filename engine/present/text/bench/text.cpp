// The text layer against its peers, on the test fonts (FONTCONFIG_FILE=testing/fonts.conf):
// MeasureText of a 10,000-unit mixed Latin and CJK text through the calligraphy beside
// HarfBuzz's hb_font_get_glyph_h_advances over the same characters, faces and size (and
// FreeType's FT_Get_Advance summed over them); DrawText of a
// 200-character line beside cairo_show_glyphs of the same glyphs.
#include <benchmark/benchmark.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#if KX2_BENCH_HARFBUZZ
#include <hb.h>
#endif

#include <memory>
#include <string>
#include <vector>

#include <luminar/Luminar.h>

#include <plastrum/present/text/Calligraphy.h>
#include <plastrum/present/text/CharClass.h>
#include <plastrum/present/text/FontConfig.h>
#include <plastrum/present/text/Typography.h>

namespace {

using namespace Present::Text;

// Google Benchmark timings of the engine's text measuring and drawing beside the same work done
// directly with FreeType, HarfBuzz and cairo. Stage builds the engine side: a top-down 32-bit DIB
// in a memory DC, a native render bound to it, a calligraphy at 96 dpi, and a text object with a
// Latin face in slot 0 and a CJK face in slot 1. The direct baselines open the font files
// themselves and pick a face per character from SlotOfClass(GetTextCharClass). A baseline whose
// font files are missing skips with an error. Every benchmark reports one item per character
// handled.
constexpr int kPixels = 16;       // 12 points at 96 dpi
constexpr int kHostSize = -1200;  // the same in host units
const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The piece holds no surrogate pairs, so cutting the text at any length never splits a character.
// For example, 10000 units are the piece repeated and then trimmed.
std::u16string MixedText(size_t units) {
  const std::u16string piece = u"Mind maps grow \u6F22\u5B57\u306E\u30C6\u30B9\u30C8 and branch out \u8FD0\u884C ";
  std::u16string text;
  while (text.size() < units) text += piece;
  text.resize(units);
  return text;
}

// A DC over a bitmap, a render on it and a calligraphy over the render.
struct Stage {
  explicit Stage(int width) {
    // The font configuration must be loaded before the text object can resolve its face names.
    InitFontConfiguration();
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height gives a top-down DIB of 64 rows.
    info.bmiHeader.biHeight = -64;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The old bitmap is kept so that it can be selected back before the DIB is deleted.
    old = SelectObject(dc, bitmap);
    NativeRender render = GetNativeRender();
    NativeCreateRenderDC(render, dc);
    calligraphy = Present::NewCalligraphy(ContextCalligraphySettings(render, 96, 96, 0, 0));
    TextFormat f{};
    f.weight = 400;
    const std::u16string sans = u"DejaVu Sans", hei = u"WenQuanYi Micro Hei";
    // std::copy writes no terminator, so the names rely on `f{}` having zeroed the slots.
    std::copy(sans.begin(), sans.end(), f.slots[0].faceName);
    std::copy(hei.begin(), hei.end(), f.slots[1].faceName);
    f.slots[0].size = f.slots[1].size = kHostSize;
    f.slots[0].widthPercent = f.slots[1].widthPercent = 100;
    font = Present::GetPresentTypography()->NewTextObject(&f);
    record = CalligraphyText{font, 0, 720, 0, 0, 0, 0, 0x10000000};
  }
  // Teardown runs in reverse order: the text object and calligraphy first, then the original
  // bitmap is restored before the DIB and DC are deleted.
  ~Stage() {
    Present::GetPresentTypography()->FreeTextObject(font);
    Present::FreeCalligraphy(calligraphy);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  IPresentCalligraphy* calligraphy;
  TextObject* font;
  CalligraphyText record;
};

void MeasureTextMixed(benchmark::State& state) {
  Stage stage(256);
  const std::u16string text = MixedText(10000);
  // One cumulative width per character, allocated once outside the timed loop.
  std::vector<int32_t> cumulative(text.size());
  for (auto _ : state) {
    SIZE extent{};
    stage.calligraphy->MeasureText(&stage.record, text.c_str(), static_cast<int>(text.size()), cumulative.data(),
                                   &extent, 0);
    benchmark::DoNotOptimize(extent);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(MeasureTextMixed)->Unit(benchmark::kMicrosecond);

void FreeTypeAdvancesMixed(benchmark::State& state) {
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face sans, hei;
  if (FT_New_Face(library, kSans, 0, &sans) || FT_New_Face(library, kHei, 0, &hei)) {
    state.SkipWithError("the test fonts are not installed");
    return;
  }
  FT_Set_Pixel_Sizes(sans, 0, kPixels);
  FT_Set_Pixel_Sizes(hei, 0, kPixels);
  const std::u16string text = MixedText(10000);
  for (auto _ : state) {
    FT_Fixed sum = 0;
    for (char16_t c : text) {
      // A nonzero slot means the CJK face, matching how Stage assigns slot 1.
      FT_Face face = SlotOfClass(GetTextCharClass(c)) ? hei : sans;
      FT_Fixed advance = 0;
      // With FT_LOAD_DEFAULT the advance comes back scaled to the pixel size in 16.16 fixed point.
      // Only the sum matters, so the units are left as they are.
      FT_Get_Advance(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT, &advance);
      sum += advance;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  FT_Done_Face(sans);
  FT_Done_Face(hei);
  FT_Done_FreeType(library);
}
BENCHMARK(FreeTypeAdvancesMixed)->Unit(benchmark::kMicrosecond);

#if KX2_BENCH_HARFBUZZ
// One HarfBuzz font of a font file at the measuring size.
hb_font_t* HarfBuzzFont(const char* path) {
  // The blob and face are released at once because the font holds its own references to them.
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(path);
  if (!blob) return nullptr;
  hb_face_t* face = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  hb_font_t* font = hb_font_create(face);
  hb_face_destroy(face);
  // HarfBuzz scales in 26.6 units here, so 16 pixels become a scale of 1024.
  hb_font_set_scale(font, kPixels * 64, kPixels * 64);
  return font;
}

void HarfBuzzAdvancesMixed(benchmark::State& state) {
  hb_font_t* sans = HarfBuzzFont(kSans);
  hb_font_t* hei = HarfBuzzFont(kHei);
  if (!sans || !hei) {
    if (sans) hb_font_destroy(sans);
    if (hei) hb_font_destroy(hei);
    state.SkipWithError("the test fonts are not installed");
    return;
  }
  const std::u16string text = MixedText(10000);
  std::vector<hb_codepoint_t> glyphs(text.size());
  std::vector<hb_position_t> advances(text.size());
  for (auto _ : state) {
    // Each run of one face's characters: its glyphs, then their advances in one call.
    int64_t sum = 0;
    for (size_t start = 0; start < text.size();) {
      // Runs break wherever the face choice changes. The glyph buffer is refilled from index 0 for
      // each run, so it never needs more than the text's length.
      const bool cjk = SlotOfClass(GetTextCharClass(text[start])) != 0;
      hb_font_t* font = cjk ? hei : sans;
      size_t end = start;
      for (; end < text.size() && (SlotOfClass(GetTextCharClass(text[end])) != 0) == cjk; ++end)
        hb_font_get_nominal_glyph(font, text[end], &glyphs[end - start]);
      const unsigned count = static_cast<unsigned>(end - start);
      // The strides give each element's size because the arrays are packed.
      hb_font_get_glyph_h_advances(font, count, glyphs.data(), sizeof(hb_codepoint_t), advances.data(),
                                   sizeof(hb_position_t));
      for (unsigned i = 0; i < count; ++i) sum += advances[i];
      start = end;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  hb_font_destroy(sans);
  hb_font_destroy(hei);
}
BENCHMARK(HarfBuzzAdvancesMixed)->Unit(benchmark::kMicrosecond);
#endif

const std::u16string& LatinLine() {
  // Built once on first use and exactly 200 units long, which matches the counts the drawing
  // benchmarks pass and report.
  static const std::u16string line = [] {
    std::u16string s;
    const std::u16string words = u"The quick brown fox jumps over the lazy dog while the map grows. ";
    while (s.size() < 200) s += words;
    s.resize(200);
    return s;
  }();
  return line;
}

void DrawTextLine(benchmark::State& state) {
  Stage stage(2048);
  const std::u16string& line = LatinLine();
  // The null arguments leave the engine to place the glyphs itself.
  for (auto _ : state) stage.calligraphy->DrawText(&stage.record, line.c_str(), 200, nullptr, nullptr);
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(DrawTextLine)->Unit(benchmark::kMicrosecond);

void CairoShowGlyphsLine(benchmark::State& state) {
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  if (FT_New_Face(library, kSans, 0, &face)) {
    state.SkipWithError("the test fonts are not installed");
    return;
  }
  // The surface is 2048 wide like the engine's stage, so both draw the whole line onto the same
  // area.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2048, 64);
  cairo_t* cr = cairo_create(surface);
  cairo_font_face_t* cface = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_set_font_face(cr, cface);
  cairo_set_font_size(cr, kPixels);
  // The FreeType face gets the same pixel size so that the precomputed advances match what cairo
  // draws.
  FT_Set_Pixel_Sizes(face, 0, kPixels);
  std::vector<cairo_glyph_t> glyphs;
  double x = 0;
  // Glyph indices and positions are computed once, outside the timed loop, so the loop times only
  // the drawing; the baseline sits at y 20.
  for (char16_t c : LatinLine()) {
    const FT_UInt g = FT_Get_Char_Index(face, c);
    glyphs.push_back(cairo_glyph_t{g, x, 20});
    FT_Fixed advance = 0;
    FT_Get_Advance(face, g, FT_LOAD_DEFAULT, &advance);
    // 16.16 fixed point divided by 65536 gives pixels, for example 655360 becomes 10.0.
    x += advance / 65536.0;
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (auto _ : state) {
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    // Flushing makes cairo finish the drawing inside each timed iteration.
    cairo_surface_flush(surface);
  }
  state.SetItemsProcessed(state.iterations() * 200);
  // The cairo context and font face go before the FreeType face they were made from.
  cairo_destroy(cr);
  cairo_font_face_destroy(cface);
  cairo_surface_destroy(surface);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(CairoShowGlyphsLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
