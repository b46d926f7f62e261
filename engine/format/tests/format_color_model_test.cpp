// The colour model: HSL and CMYK conversions, scheme colours with factors, system colours
// from the fixed table, and colours made from stored words.
#include <plastrum/format/ColorModel.h>

#include <gtest/gtest.h>

#include <memory>

namespace format_color_model_test {

namespace {

using namespace Present::Type;

// Channels are held as plain ints so they compare directly with the expected numbers in EXPECT_EQ
// and print readably when a check fails.
struct Rgb {
  int r, g, b;
};

// Setting dirty to 1 makes UpdateRgb recompute R, G and B from hue, saturation and luminance; the
// helper also checks that the conversion clears dirty. For example, hue 120 at saturation 1 and
// luminance 0.5 gives {0, 255, 0}.
Rgb FromHsl(int hue, float s, float l) {
  HslColor c;
  c.hue = static_cast<int16_t>(hue), c.saturation = s, c.luminance = l, c.dirty = 1;
  c.UpdateRgb();
  EXPECT_EQ(c.dirty, 0);
  return {c.R, c.G, c.B};
}

// Hue 360 must give the same red as hue 0. Half luminance with no saturation is 127.5 of 255, and
// the case expects 128, so the result rounds up.
TEST(FormatColorModel, HslToRgbAndBack) {
  struct Case {
    int hue;
    float s, l;
    Rgb rgb;
  } cases[] = {
      {0, 1, 0.5f, {255, 0, 0}},     {120, 1, 0.5f, {0, 255, 0}}, {240, 1, 0.5f, {0, 0, 255}},
      {60, 1, 0.5f, {255, 255, 0}},  {0, 0, 1, {255, 255, 255}},  {0, 0, 0, {0, 0, 0}},
      {0, 0, 0.5f, {128, 128, 128}}, {360, 1, 0.5f, {255, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rgb rgb = FromHsl(c.hue, c.s, c.l);
    EXPECT_EQ(rgb.r, c.rgb.r) << c.hue;
    EXPECT_EQ(rgb.g, c.rgb.g) << c.hue;
    EXPECT_EQ(rgb.b, c.rgb.b) << c.hue;
  }
  // Hues fold into 0..359 whatever their size, so no channel leaves 0..255.
  HslColor folded;
  // Each hue folds by whole turns into 0..359: -800 plus three turns of 360 is 280, and 800 minus
  // two turns is 80.
  for (auto [in, out] : {std::pair{370, 10}, {-30, 330}, {800, 80}, {-800, 280}}) {
    folded.hue = static_cast<int16_t>(in);
    folded.Normalise();
    EXPECT_EQ(folded.hue, out) << in;
  }
  // Hue 800 yields the same channels as 80, so UpdateRgb folds the hue before it converts.
  const Rgb at800 = FromHsl(800, 1, 0.5f), at80 = FromHsl(80, 1, 0.5f);
  EXPECT_EQ(at800.r, at80.r);
  EXPECT_EQ(at800.g, at80.g);
  EXPECT_EQ(at800.b, at80.b);
  // Saturation 7 and luminance -3 are outside their ranges; the red channel still comes out as 0
  // and not a wrapped byte.
  const Rgb clamped = FromHsl(0, 7.0f, -3.0f);
  EXPECT_EQ(clamped.r, 0);

  // Only R is set, so the lightest and darkest channels are 255 and 0; their mean, 255 / 510,
  // gives the expected luminance of 0.5.
  HslColor red;
  red.R = 255;
  red.UpdateModel();
  EXPECT_EQ(red.hue, 0);
  EXPECT_FLOAT_EQ(red.saturation, 1.0f);
  EXPECT_FLOAT_EQ(red.luminance, 0.5f);
  HslColor blue;
  blue.B = 255;
  blue.UpdateModel();
  EXPECT_EQ(blue.hue, 240);
  // All channels are zero, so UpdateModel gives luminance 0 and leaves the earlier saturation as
  // it was.
  HslColor black;
  black.saturation = 0.25f;
  black.UpdateModel();
  EXPECT_FLOAT_EQ(black.saturation, 0.25f);  // kept: black has no saturation of its own
  EXPECT_FLOAT_EQ(black.luminance, 0.0f);
}

// C, M, Y and K are percentages. M of 50 leaves 255 × 0.5 = 127.5 for green, which the case
// expects as 128. In the last case, 150 and -5 clamp to 100 and 0, which gives pure cyan.
TEST(FormatColorModel, CmykToRgbAndBack) {
  struct Case {
    int c, m, y, k;
    Rgb rgb;
  } cases[] = {{0, 0, 0, 0, {255, 255, 255}},
               {0, 0, 0, 100, {0, 0, 0}},
               {100, 0, 0, 0, {0, 255, 255}},
               {0, 50, 0, 0, {255, 128, 255}},
               {150, -5, 0, 0, {0, 255, 255}}};
  for (const Case& c : cases) {
    CmykColor color;
    color.C = static_cast<int16_t>(c.c), color.M = static_cast<int16_t>(c.m), color.Y = static_cast<int16_t>(c.y),
    color.K = static_cast<int16_t>(c.k), color.dirty = 1;
    color.UpdateRgb();
    EXPECT_EQ(color.R, c.rgb.r) << c.c << " " << c.m;
    EXPECT_EQ(color.G, c.rgb.g) << c.c << " " << c.m;
    EXPECT_EQ(color.B, c.rgb.b) << c.c << " " << c.m;
  }
  // With every channel zero, UpdateModel puts all the darkness into K (100) and leaves C at 0.
  CmykColor black;
  black.UpdateModel();
  EXPECT_EQ(black.C, 0);
  EXPECT_EQ(black.K, 100);
  CmykColor cyan;
  cyan.G = 255, cyan.B = 255;
  cyan.UpdateModel();
  EXPECT_EQ(cyan.C, 100);
  EXPECT_EQ(cyan.M, 0);
  EXPECT_EQ(cyan.K, 0);
}

TEST(FormatColorModel, SchemeColoursResolveFromThePalette) {
  // entries owns the colours; palette holds raw pointers to them in the form that
  // ResolveFromPalette takes, and slot 4 is replaced below.
  std::unique_ptr<Color> entries[SchemeColor::kPaletteSize];
  Color* palette[SchemeColor::kPaletteSize];
  for (int i = 0; i < SchemeColor::kPaletteSize; ++i) {
    entries[i] = std::make_unique<Color>();
    // Grey 128 is a luminance of about 0.502, which the factor cases below build on.
    entries[i]->R = entries[i]->G = entries[i]->B = 128;
    palette[i] = entries[i].get();
  }
  auto hsl = std::make_unique<HslColor>();  // a palette entry of its own model is brought up to date
  hsl->hue = 240, hsl->saturation = 1, hsl->luminance = 0.5f, hsl->dirty = 1;
  // This entry is still dirty when it is resolved, so the check on accent1 below shows that
  // conversion happens before the channels are read.
  palette[4] = hsl.get();

  // Worked example for factor 0.5: 0.5 + 0.5 × 0.502 = 0.751, and 0.751 × 255 gives about 192.
  // Factor -0.5 gives 0.5 × 0.502 × 255, about 64. Factors of 1 and -1 reach 255 and 0.
  struct Case {
    uint8_t index;
    float factor;
    int grey;  // R = G = B expected
  } cases[] = {{0, 0.0f, 128}, {1, 0.5f, 192}, {2, -0.5f, 64}, {3, 1.0f, 255}, {5, -1.0f, 0}};
  for (const Case& c : cases) {
    SchemeColor s;
    s.index = c.index, s.factor = c.factor;
    ASSERT_TRUE(s.ResolveFromPalette(palette));
    // Luminance becomes t + (1 - t) L, or (1 + t) L for a negative t; single-precision
    // rounding may move the channel by one.
    EXPECT_NEAR(s.R, c.grey, 1) << c.factor;
    EXPECT_EQ(s.G, s.R);
    EXPECT_EQ(s.B, s.R);
    // Alpha is expected to be fully opaque even though the palette entries set only R, G and B.
    EXPECT_EQ(s.A, 255);
  }
  SchemeColor accent1;
  accent1.index = 4;
  ASSERT_TRUE(accent1.ResolveFromPalette(palette));
  // The HSL entry with hue 240 gives opaque pure blue.
  EXPECT_EQ(accent1.Argb(), 0xFF0000FFu);

  // An index outside the palette, or a null palette, makes ResolveFromPalette return false. R
  // still holds 7 afterwards, so a failed resolve leaves the colour's channels alone.
  SchemeColor outside;
  outside.index = 12;
  outside.R = 7;
  EXPECT_FALSE(outside.ResolveFromPalette(palette));
  EXPECT_FALSE(accent1.ResolveFromPalette(nullptr));
  EXPECT_EQ(outside.R, 7);
}

TEST(FormatColorModel, SystemColoursComeFromTheFixedTable) {
  // A system colour takes its channels from a fixed table when UpdateRgb runs, and this clears
  // dirty.
  SystemColor window(5);
  window.UpdateRgb();
  EXPECT_EQ(window.Argb(), 0xFFFFFFFFu);
  EXPECT_EQ(window.dirty, 0);
  SystemColor highlight(13);
  highlight.UpdateRgb();
  EXPECT_EQ(highlight.R, 0x33);
  EXPECT_EQ(highlight.B, 0xFF);
  uint32_t bgr;
  // Valid indices run from 0 to kSystemColorCount - 1; the count itself and negative values are
  // refused.
  EXPECT_FALSE(SystemColorValue(kSystemColorCount, &bgr));
  EXPECT_FALSE(SystemColorValue(-1, &bgr));
}

// The top byte of the second word selects the kind. In these cases 0 is RGB, 1 is CMYK, 2 is HSL,
// 4 is system and 5 is scheme; for RGB, the first word is taken as the ARGB value unchanged.
TEST(FormatColorModel, ColoursMadeFromStoredWords) {
  std::unique_ptr<Color> rgb(Present::CreateColorFromStored(0x80102030, 0x00FF0000));
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb->type, 0);
  EXPECT_EQ(rgb->Argb(), 0x80102030u);

  // 0x64 in the top byte is C = 100, with the other percentages zero. The colour comes back dirty
  // with opaque alpha, and turns cyan only after UpdateRgb.
  std::unique_ptr<Color> cmyk(Present::CreateColorFromStored(0x64000000, 0x01000000));
  ASSERT_NE(cmyk, nullptr);
  EXPECT_EQ(cmyk->type, 1);
  EXPECT_EQ(cmyk->dirty, 1);
  EXPECT_EQ(cmyk->A, 255);
  cmyk->UpdateRgb();
  EXPECT_EQ(cmyk->Argb(), 0xFF00FFFFu);

  // The low byte is luminance in percent (0x32 = 50), the next byte is saturation (0x64 = 100),
  // and the high 16 bits are a signed hue (0xFFE2 = -30). The hue stays -30 until UpdateRgb folds
  // it to 330.
  std::unique_ptr<Color> hsl(Present::CreateColorFromStored(0xFFE26432, 0x02000000));  // -30 degrees, 100 %, 50 %
  ASSERT_NE(hsl, nullptr);
  auto* h = static_cast<HslColor*>(hsl.get());
  EXPECT_EQ(h->hue, -30);
  EXPECT_FLOAT_EQ(h->saturation, 1.0f);
  EXPECT_FLOAT_EQ(h->luminance, 0.5f);
  hsl->UpdateRgb();
  EXPECT_EQ(h->hue, 330);
  EXPECT_EQ(hsl->R, 255);
  EXPECT_EQ(hsl->G, 0);

  // Index 5 gives the same opaque white here as SystemColor(5) does above.
  std::unique_ptr<Color> system(Present::CreateColorFromStored(5, 0x04000000));
  ASSERT_NE(system, nullptr);
  system->UpdateRgb();
  EXPECT_EQ(system->Argb(), 0xFFFFFFFFu);

  // The scheme index is bits 0-7, the factor bits 8-23 in hundredths.
  std::unique_ptr<Color> scheme(Present::CreateColorFromStored(0x00FFE703, 0x05000000));
  // The factor field 0xFFE7 is -25 as a signed 16-bit number, so -0.25. In the next case, 0x0002
  // gives 0.02 and the index is 5.
  ASSERT_NE(scheme, nullptr);
  auto* s = static_cast<SchemeColor*>(scheme.get());
  EXPECT_EQ(s->index, 3);
  EXPECT_FLOAT_EQ(s->factor, -0.25f);
  std::unique_ptr<Color> tinted(Present::CreateColorFromStored(0x00000205, 0x05000000));
  ASSERT_NE(tinted, nullptr);
  EXPECT_EQ(static_cast<SchemeColor*>(tinted.get())->index, 5);
  EXPECT_FLOAT_EQ(static_cast<SchemeColor*>(tinted.get())->factor, 0.02f);

  // Each of these must give null: scheme indices 12 and 255, which lie outside the palette; system
  // indices equal to the count or all ones; and kind bytes 3 and 6.
  const struct {
    uint32_t value, second;
  } refused[] = {{12, 0x05000000},         {0x0000FF, 0x05000000}, {kSystemColorCount, 0x04000000},
                 {0xFFFFFFFF, 0x04000000}, {1, 0x03000000},        {1, 0x06000000}};
  for (const auto& r : refused) EXPECT_EQ(Present::CreateColorFromStored(r.value, r.second), nullptr) << r.value;
}

}  // namespace

}  // namespace format_color_model_test
