// The property store: class codes, the inheritance chain, typed getters, and the loader's
// lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <win/user_system.h>

#include "ornatex/core/skin_manager.h"
#include "ornatex/schema/color_filter.h"
#include "ornatex/schema/resource_file.h"
#include "ornatex/schema/schema.h"
#include "ornatex/schema/skin_loader.h"

namespace schema_test {

namespace {

// Stores one int record with a single value at (class, part, state, id); SetProperty returns the
// record to fill.
void Int(CKtkSkinManagerSchema& schema, int c, int p, int s, int id, LONG value) {
  schema.SetProperty(c, p, s, id).SetValues(KTK_PT_INT, &value, 1);
}

// Any result other than S_OK gives -1, so the cases below use -1 to mean "nothing found".
int Found(const CKtkSkinManagerSchema& schema, int c, int p, int s, int id) {
  int value = -1;
  return schema.GetIntValue(c, p, s, id, &value) == S_OK ? value : -1;
}

TEST(SkinSchema, ClassCodes) {
  const struct {
    const char16_t* name;
    int code;
  } cases[] = {{u"Globals", 1},    {u"GLOBALS", 1}, {u"window", 6},  {u"Button", 7}, {u"MenuBand", 30},
               {u"ScrollBar", 21}, {u"", 0},        {u"Buttons", 0}, {u"Butto", 0},  {u"#32770", 0}};
  // Lookup ignores case but needs the whole name: "Buttons", "Butto" and "#32770" give 0, as do
  // the empty name and null.
  for (const auto& c : cases) EXPECT_EQ(CKtkSkinManagerSchema::ClassCodeOf(c.name), c.code);
  EXPECT_EQ(CKtkSkinManagerSchema::ClassCodeOf(nullptr), 0);
  // The key puts the state at bit 26, the part at bit 20, the class at bit 14 and the identifier
  // below: (7, 1, 2, 3001) gives 134217728 + 1048576 + 114688 + 3001 = 135383993.
  EXPECT_EQ(CKtkSkinManagerSchema::PropertyKey(7, 1, 2, 3001), 2u * (1u << 26) + (1u << 20) + 7u * (1u << 14) + 3001u);
}

TEST(SkinSchema, InheritanceChain) {
  constexpr int kButton = 7, kEdit = 22, kId = 2401;
  CKtkSkinManagerSchema schema;
  Int(schema, kButton, 0, 0, kId, 100);  // class-wide
  Int(schema, kButton, 0, 3, kId, 103);  // any part, state 3
  Int(schema, kButton, 2, 0, kId, 120);  // part 2
  Int(schema, kButton, 2, 5, kId, 125);  // part 2, state 5
  Int(schema, kButton, 4, 1, kId, 141);  // part 4, state 1 only
  Int(schema, KTK_CLASS_GLOBALS, 0, 0, 3000, 7);
  // The cases fix the lookup order (class, part, state), (class, part, 0), (class, 0, state),
  // (class, 0, 0), then GLOBALS; for part 2 state 3 there is no own record, so (2, 0) = 120 wins
  // over (0, 3) = 103.
  const struct {
    int c, part, state, id, value;
  } cases[] = {
      {kButton, 0, 0, kId, 100}, {kButton, 1, 1, kId, 100},  // (class, 0, 0) serves every part and state
      {kButton, 1, 3, kId, 103},                             // (class, 0, s) wins over (class, 0, 0)
      {kButton, 2, 5, kId, 125}, {kButton, 2, 3, kId, 120},  // the part's own record before state 3's
      {kButton, 2, 0, kId, 120}, {kButton, 4, 2, kId, 100},  // another state of part 4 is never used
      {kButton, 3, 1, kId, 100},                             // nor another part's
      {kButton, 0, 3, kId, 103}, {kEdit, 2, 5, kId, -1},     // another class: nothing
      {kEdit, 9, 9, 3000, 7},    {kButton, 0, 0, 3000, 7},   // GLOBALS serves every class
  };
  for (const auto& c : cases)
    EXPECT_EQ(Found(schema, c.c, c.part, c.state, c.id), c.value) << c.c << " " << c.part << " " << c.state;
}

// One filter on the process's manager while in scope.
class FilterScope {
 public:
  // The filter goes onto the process-wide manager, and the destructor removes every filter there,
  // not only this one.
  explicit FilterScope(std::unique_ptr<CKtkSkinManagerColorFilter> filter) {
    KtkSkinManager()->AddColorFilter(std::move(filter));
  }
  ~FilterScope() { KtkSkinManager()->RemoveColorFilters(); }
};

struct Swap : CKtkSkinManagerColorFilter {
  // Exchanges red and blue, so a filtered colour is easy to tell from the stored one.
  void ApplyColorFilter(COLORREF& c) override { c = RGB(GetBValue(c), GetGValue(c), GetRValue(c)); }
};

TEST(SkinSchema, TypedGettersTellAbsenceFromAnotherType) {
  CKtkSkinManagerResourceFile reader;  // of the process's manager, whose filters apply
  CKtkSkinManagerSchema schema(&reader);
  Int(schema, 7, 0, 0, 3801, 5);
  const LONG color = static_cast<LONG>(RGB(1, 2, 3));
  schema.SetProperty(7, 0, 0, 3802).SetValues(KTK_PT_COLOR, &color, 1);
  COLORREF out = 0xABCDEF;
  // Identifier 3801 holds an int, so asking for a colour is a type mismatch, E_INVALIDARG, unlike
  // E_FAIL for the absent 3818.
  EXPECT_EQ(schema.GetColorValue(7, 0, 0, 3801, &out), E_INVALIDARG);
  EXPECT_EQ(out, 0xABCDEFu);  // untouched
  EXPECT_EQ(schema.GetColorValue(7, 0, 0, 3818, &out), E_FAIL);
  {
    FilterScope swap(std::make_unique<Swap>());
    // Part 1 state 1 falls back to the class-wide colour, which Swap turns from RGB(1, 2, 3) into
    // RGB(3, 2, 1).
    EXPECT_EQ(schema.GetColorValue(7, 1, 1, 3802, &out), S_OK);
    EXPECT_EQ(out, RGB(3, 2, 1));  // through the colour filters
  }
  LOGFONTW font{};
  // A colour record is refused as a font and as an int alike.
  EXPECT_EQ(schema.GetFontValue(7, 0, 0, 3802, &font), E_INVALIDARG);
  int value = 0;
  EXPECT_EQ(schema.GetIntValue(7, 0, 0, 3802, &value), E_INVALIDARG);
}

TEST(SkinLoader, LinesBecomeKeysAndTypedRecords) {
  CKtkSkinManagerSchema schema;
  CKtkSkinPropertyLoader loader(schema);
  const std::vector<std::u16string> lines = {
      u"; a skin",                                    // 1
      u"[Button]",                                    // 2
      u"ImageFile = Blue\\Button.bmp",                // 3
      u"SizingMargins = 4, 5, 6, 7",                  // 4
      u"[button.1(3)]",                               // 5
      u"BorderColor = 10, 20, 30",                    // 6
      u"Transparent = TRUE",                          // 7
      u"TextShadowOffset = -1, 2",                    // 8
      u"2401 = 3",                                    // 9
      u"5000:2 = -17",                                // 10
      u"[SysMetrics]",                                // 11
      u"CaptionFont = DejaVu Sans, 9, bold, italic",  // 12
      u"BtnFace = 1, 2, 3",                           // 13
      u"[Nothing]",                                   // 14: unknown class
      u"ImageCount = 2",                              // 15: no section current
      u"[Button.64]",                                 // 16: part out of range
      u"[Button.1(2)",                                // 17: no closing bracket
      u"[Edit]",                                      // 18
      u"BorderColor = 10, 20",                        // 19: two numbers
      u"BorderColor = 10, 20, 256",                   // 20: out of range
      u"Transparent = maybe",                         // 21
      u"NoSuchName = 1",                              // 22
      u"16384:2 = 1",                                 // 23: identifier out of range
      u"200:7 = 1",                                   // 24: no such type
      u"ImageCount = 2x",                             // 25
      u"just words",                                  // 26
      u"   ",                                         // 27
      u"BgType = 2",                                  // 28
  };
  for (const auto& line : lines) loader.LoadLine(line);
  std::vector<int> refused;
  for (const auto& e : loader.Errors()) refused.push_back(e.line);
  EXPECT_EQ(refused, (std::vector<int>{14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26}));

  // ImageFile under [Button] is stored as a string under identifier 3001 of class 7, part 0, state
  // 0.
  const auto* file = schema.FindProperty(7, 0, 0, 3001);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->m_type, KTK_PT_STRING);
  EXPECT_EQ(std::u16string(file->m_string), u"Blue\\Button.bmp");
  const auto* margins = schema.FindProperty(7, 0, 0, 3601);
  ASSERT_NE(margins, nullptr);
  EXPECT_EQ(margins->m_type, KTK_PT_RECT);
  EXPECT_EQ(margins->m_values[3], 7);
  COLORREF border = 0;
  EXPECT_EQ(schema.GetColorValue(7, 1, 3, 3801, &border), S_OK);
  EXPECT_EQ(border, RGB(10, 20, 30));
  EXPECT_EQ(schema.GetColorValue(7, 1, 2, 3801, &border), E_FAIL);  // state 3's record only
  // Transparent = TRUE is read without regard to case and stored as 1 under 2201; TextShadowOffset
  // keeps its negative first value under 3402.
  EXPECT_EQ(schema.FindProperty(7, 1, 3, 2201)->m_values[0], 1);
  EXPECT_EQ(schema.FindProperty(7, 1, 3, 3402)->m_values[0], -1);
  int value = 0;
  EXPECT_EQ(schema.GetIntValue(7, 1, 3, 2401, &value), S_OK);
  EXPECT_EQ(value, 3);
  // "5000:2 = -17" gives the identifier and type by number; a type 2 record reads through
  // GetIntValue.
  EXPECT_EQ(schema.GetIntValue(7, 1, 3, 5000, &value), S_OK);
  EXPECT_EQ(value, -17);
  LOGFONTW font{};
  EXPECT_EQ(schema.GetFontValue(3, 0, 0, 801, &font), S_OK);
  EXPECT_EQ(std::u16string(font.lfFaceName), u"DejaVu Sans");
  // A size of 9 becomes -12, the negative height LOGFONT uses for character height, matching 9 ×
  // 96 / 72 = 12.
  EXPECT_EQ(font.lfHeight, -12);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_EQ(font.lfItalic, 1);
  // BgType under [Edit] becomes an enum record of class 22 under identifier 4001.
  EXPECT_EQ(schema.FindProperty(22, 0, 0, 4001)->m_type, KTK_PT_ENUM);
  // Ten records: 3001 and 3601 on Button; 3801, 2201, 3402, 2401 and 5000 on Button part 1 state
  // 3; the font and BtnFace on SysMetrics; BgType on Edit.
  EXPECT_EQ(schema.PropertyCount(), 10u);
}

}  // namespace

namespace {

struct Darken : CKtkSkinManagerColorFilter {
  // Halves each channel by integer division: 200, 100, 50 becomes 100, 50, 25, and 192 becomes 96.
  void ApplyColorFilter(COLORREF& c) override { c = RGB(GetRValue(c) / 2, GetGValue(c) / 2, GetBValue(c) / 2); }
};

TEST(SkinMetrics, OverASkinTheSkinsValuesElseDefaultsAndTheSystems) {
  CKtkSkinManagerResourceFile reader;
  CKtkSkinManagerSchema schema(&reader);
  CKtkSkinPropertyLoader loader(schema);
  for (const char16_t* line : {u"[SysMetrics]", u"SmCaptionBarHeight = 20", u"ScrollbarWidth = 0",
                               u"ScrollbarHeight = 21", u"Window = 200, 100, 50", u"MenuFont = DejaVu Sans, 12"})
    loader.LoadLine(line);
  // The reference is taken before ReloadMetrics and read after it, so the test relies on the
  // reload refilling this same metrics object.
  CKtkSkinManagerMetrics& metrics = *schema.m_metrics;
  {
    FilterScope darken(std::make_unique<Darken>());
    // The filter exists only during the reload, so the colours are stored already filtered and
    // keep those values once it is removed.
    schema.ReloadMetrics();
  }
  // The stored caption heights are one more than their source: the system value here, and 20 + 1 =
  // 21 for the small caption.
  EXPECT_EQ(metrics.m_cyCaption, GetSystemMetrics(SM_CYCAPTION) + 1);  // none in the skin
  EXPECT_EQ(metrics.m_cySmallCaption, 21);
  EXPECT_EQ(metrics.m_cxVScroll, GetSystemMetrics(SM_CXVSCROLL));  // 0 does not count
  EXPECT_EQ(metrics.m_cyHScroll, 21);
  EXPECT_EQ(metrics.GetColor(5), RGB(100, 50, 25));  // the skin's, through the filter
  EXPECT_EQ(metrics.GetColor(15), RGB(96, 96, 96));  // the default table's 192, filtered
  EXPECT_EQ(metrics.GetColor(1), RGB(29, 55, 82));
  // The shadow colour is the metrics colour at index 16, and the size box below uses index 15.
  EXPECT_EQ(metrics.m_shadow, metrics.GetColor(16));
  // Every colour index, including those taken from the defaults, gets a brush.
  for (int i = 0; i < KTK_METRIC_COLORS; ++i) EXPECT_NE(metrics.GetBrush(i), nullptr) << i;
  EXPECT_NE(metrics.m_dialogBrush, nullptr);
  EXPECT_NE(metrics.m_menuFont, nullptr);
  EXPECT_EQ(schema.GetSizeBoxColor(), metrics.GetColor(15));
  // A finished reload leaves the refreshing flag cleared.
  EXPECT_FALSE(metrics.m_refreshing);
}

}  // namespace

}  // namespace schema_test
