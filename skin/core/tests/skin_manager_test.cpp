// The manager's data side: loading and removing a skin, what the skin covers, its classes
// and images.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>
#include <string>

#include <kx2test/ChildProcess.h>
#include <win/errors.h>
#include <win/user_system.h>
#include <win/uxtheme.h>

#include "ornatex/core/skin_manager.h"
#include "ornatex/schema/schema.h"
#include "ornatex/schema/skin_class.h"
#include "skin_folder.h"

namespace skin_manager_test {

namespace {

// The manager's state persists from one test to the next, so TearDown removes the skin and the
// filters and restores the apply options that a test may have narrowed.
class SkinManagerData : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = KtkSkinManager();
    ASSERT_NE(manager_, nullptr);
    // The skin file the tests load as skin.ini, with one metric and one class section whose image
    // is the bitmap below.
    skin_.Write({u"[SysMetrics]", u"CaptionBarHeight = 30", u"[Button]", u"ImageFile = strip.bmp"});
    // A 12 by 4 bitmap, whose size the image lookups report back.
    skin_.WriteBitmap("strip.bmp", 12, 4, RGB(0, 128, 0));
  }
  void TearDown() override {
    manager_->RemoveSkin();
    manager_->RemoveColorFilters();
    manager_->m_applyOptions = KTK_APPLY_ALL;
  }
  CKtkSkinManager* manager_ = nullptr;
  ornatex_test::SkinFolder skin_{"managerskin"};
};

TEST_F(SkinManagerData, LoadingMakesTheSkinCurrentAndEnablesIt) {
  ASSERT_TRUE(manager_->LoadSkin(skin_.Path().c_str(), u"skin.ini"));
  EXPECT_TRUE(manager_->m_enabled);
  CKtkSkinManagerSchema* schema = manager_->GetSchema();
  ASSERT_NE(schema, nullptr);
  // The loaded schema points back at the manager that owns it.
  EXPECT_EQ(schema->m_pManager, manager_);
  EXPECT_EQ(schema->m_metrics->m_cyCaption, 31);  // metrics were refreshed: the skin's plus 1

  // Class names are matched without regard to case; an unknown name gives null rather than a
  // default class.
  CKtkSkinManagerClass* button = manager_->GetSkinClass(nullptr, u"button");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(manager_->GetSkinClass(nullptr, u"BUTTON"), button);  // one class per upper-case name
  EXPECT_EQ(manager_->GetSkinClass(nullptr, u"NoSuchClass"), nullptr);
  const SIZE size = schema->GetImageSize(button, u"strip.bmp");
  EXPECT_EQ(size.cx, 12);
  EXPECT_EQ(size.cy, 4);
  // An image the skin lacks gives a 0 by 0 size instead of a failure.
  const SIZE none = schema->GetImageSize(button, u"missing.bmp");
  EXPECT_EQ(none.cx, 0);
  EXPECT_EQ(none.cy, 0);

  manager_->RemoveSkin();
  // Removing the skin disables it but keeps the schema object.
  EXPECT_FALSE(manager_->m_enabled);
  EXPECT_EQ(manager_->GetSchema(), schema);  // kept for a later load to replace
}

TEST_F(SkinManagerData, AFailingPackageKeepsTheCurrentSkin) {
  ASSERT_TRUE(manager_->LoadSkin(skin_.Path().c_str(), u"skin.ini"));
  CKtkSkinManagerSchema* schema = manager_->GetSchema();
  // Neither an unopenable package nor a missing INI replaces anything: the schema pointer is the
  // same and the skin stays enabled.
  EXPECT_FALSE(manager_->LoadSkin(u"Z:\\no\\such\\package", u"skin.ini"));
  EXPECT_FALSE(manager_->LoadSkin(skin_.Path().c_str(), u"absent.ini"));  // no INI, and no container either
  EXPECT_EQ(manager_->GetSchema(), schema);
  EXPECT_TRUE(manager_->m_enabled);
  // The kept skin still loads its images through its own reader.
  CKtkSkinManagerClass* button = manager_->GetSkinClass(nullptr, u"Button");
  EXPECT_EQ(schema->GetImageSize(button, u"strip.bmp").cx, 12);
}

// "line reason (name)" for each report, as compact expectations.
std::vector<std::string> Reports(const CKtkSkinManager& manager) {
  std::vector<std::string> out;
  for (const KtkSkinLoadError& e : manager.GetLoadErrors())
    out.push_back(std::to_string(e.line) + " " + e.reason + (e.name.empty() ? "" : " (" + e.name + ")"));
  return out;
}

TEST_F(SkinManagerData, TextWithoutASectionOfAKnownClassIsNoSkin) {
  ASSERT_TRUE(manager_->LoadSkin(skin_.Path().c_str(), u"skin.ini"));
  CKtkSkinManagerSchema* schema = manager_->GetSchema();
  std::string noise;
  // Each character is (i*7919+13) % 251 + 1, so every value lies in 1..251 and none is zero.
  for (int i = 0; i < 4000; ++i) noise += static_cast<char>((i * 7919 + 13) % 251 + 1);
  // Each text lacks a section of a known class: it is empty, holds only a comment, has an unknown
  // section, has only the Strings and Fonts sections, or is noise.
  const std::vector<std::vector<std::u16string>> texts = {
      {},
      {u"; only a comment"},
      {u"[Nothing]", u"ImageFile = strip.bmp"},
      {u"[Strings]", u"Name = x", u"[Fonts]"},
      {kx2::Utf8ToUtf16(noise)},
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    skin_.Write(texts[i], "other.ini");
    // Clearing the last error first ensures that ERROR_INVALID_DATA comes from this load.
    SetLastError(0);
    EXPECT_FALSE(manager_->LoadSkin(skin_.Path().c_str(), u"other.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    ASSERT_FALSE(manager_->GetLoadErrors().empty());
    EXPECT_EQ(Reports(*manager_).front(), "0 no section of a known class: not a skin");
    EXPECT_EQ(manager_->GetSchema(), schema);  // the current skin stays
  }
  EXPECT_FALSE(manager_->LoadSkin(u"Z:\\no\\such\\package", u"skin.ini"));
  // Each load replaces the earlier reports, so only the package's own line-0 report is left.
  EXPECT_EQ(Reports(*manager_), std::vector<std::string>{"0 the skin package cannot be opened"});
}

// Sections of known classes that give no part an image or a border fill (an INI cut before
// its parts, colours alone) draw nothing: such a skin loads, for its colours and metrics, but
// says so first.
TEST_F(SkinManagerData, ASkinThatDrawsNoPartSaysSo) {
  const std::string drawsNothing = "0 no part with an image or a border fill: a skin that draws nothing";
  const struct {
    std::vector<std::u16string> text;
    bool drawsNothing;
  } cases[] = {
      {{u"[SysMetrics]", u"CaptionBarHeight = 30", u"Highlight = 58, 122, 203"}, true},
      {{u"[Button]", u"TextColor = 1, 2, 3", u"ImageFile =", u"BgType = 0"}, true},
      {{u"[Button.1]", u"BgType = 1", u"BorderColor = 1, 2, 3"}, false},  // a border fill draws
      {{u"[SysMetrics]", u"[Window.1]", u"ImageFile = strip.bmp"}, false},
      {{u"[Tab.10]", u"3007:1 = strip.bmp"}, false},  // the body image
  };
  // Every case loads, and only the first report is checked: the metrics-only section and the
  // Button section with an empty image and BgType 0 draw nothing, while a border fill or any image
  // draws.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    skin_.Write(cases[i].text, "parts.ini");
    ASSERT_TRUE(manager_->LoadSkin(skin_.Path().c_str(), u"parts.ini"));
    const std::vector<std::string> reports = Reports(*manager_);
    EXPECT_EQ(!reports.empty() && reports.front() == drawsNothing, cases[i].drawsNothing);
  }
}

TEST_F(SkinManagerData, RefusedLinesBoundedValuesAndBadImagesAreReportedByLine) {
  skin_.WriteBitmap("sub/good.bmp", 4, 4, RGB(1, 2, 3));
  skin_.Write({u"[SysMetrics]", u"CaptionBarHeight = 2147483647", u"ScrollbarWidth = 100000",  // 1-3
               u"[Button]", u"ImageFile = strip.bmp", u"ImageCount = 2147483647",              // 4-6
               u"SizingMargins = 4, -3, 99999999999999, 2", u"ImageFile1 = missing.bmp",       // 7-8
               u"ImageFile2 = ..\\outside.bmp", u"ImageFile3 = C:\\abs.bmp",                   // 9-10
               u"ImageFile4 = garbage.bmp", u"ImageFile5 = sub\\good.bmp", u"nonsense",        // 11-13
               u"GlyphImageFile = MISSING.BMP"},                                               // 14
              "bad.ini");
  // Plain text under a bitmap name, so that the file exists but cannot be decoded.
  std::ofstream(skin_.PosixPath() + "/garbage.bmp") << "not a bitmap";
  ASSERT_TRUE(manager_->LoadSkin(skin_.Path().c_str(), u"bad.ini"));
  EXPECT_EQ(Reports(*manager_), (std::vector<std::string>{
                                    "2 a value above its range, held to its most (2147483647 -> 1000)",
                                    "3 a value above its range, held to its most (100000 -> 1000)",
                                    "6 a value above its range, held to its most (2147483647 -> 1000)",
                                    "7 a value below its range, held to its least (-3 -> 0)",
                                    "7 a value above its range, held to its most (99999999999999 -> 1000)",
                                    "13 neither a section nor a key = value line",
                                    "8 a missing image (missing.bmp)",
                                    "9 an image name that leaves the skin's folder (..\\outside.bmp)",
                                    "10 an image name that leaves the skin's folder (C:\\abs.bmp)",
                                    "11 an image that cannot be decoded (garbage.bmp)",
                                }));
  // The bounded values are the ones in use: no overflow into a window without a caption.
  CKtkSkinManagerSchema* schema = manager_->GetSchema();
  // The caption is the bound of 1000 plus the 1 that loading adds.
  EXPECT_EQ(schema->m_metrics->m_cyCaption, 1001);
  int count = 0;
  // Button's image count, read for part 0 and state 0, is the bounded 1000.
  EXPECT_EQ(schema->GetIntValue(CKtkSkinManagerSchema::ClassCodeOf(u"Button"), 0, 0, TMT_IMAGECOUNT, &count), S_OK);
  EXPECT_EQ(count, 1000);
  // A clean load reports nothing.
  ASSERT_TRUE(manager_->LoadSkin(skin_.Path().c_str(), u"skin.ini"));
  // A clean load leaves the report list empty, with no reports carried over from bad.ini.
  EXPECT_TRUE(manager_->GetLoadErrors().empty());
}

struct Halve : CKtkSkinManagerColorFilter {
  // Each channel is divided by two with integer division.
  void ApplyColorFilter(COLORREF& c) override { c = RGB(GetRValue(c) / 2, GetGValue(c) / 2, GetBValue(c) / 2); }
};
struct Invert : CKtkSkinManagerColorFilter {
  // Flips the low 24 colour bits and masks off the top byte.
  void ApplyColorFilter(COLORREF& c) override { c = (~c) & 0x00FFFFFF; }
};

TEST_F(SkinManagerData, ColourFiltersRunInTheOrderAdded) {
  manager_->AddColorFilter(std::make_unique<Halve>());
  manager_->AddColorFilter(std::make_unique<Invert>());
  COLORREF c = RGB(200, 100, 0);
  manager_->ApplyColorFilters(c);
  // RGB(200, 100, 0) halves to (100, 50, 0), and inverting gives (155, 205, 255).
  EXPECT_EQ(c, RGB(255 - 100, 255 - 50, 255));  // halved, then inverted
  manager_->RemoveColorFilters();
  EXPECT_FALSE(manager_->HasColorFilters());
}

TEST_F(SkinManagerData, WithoutTheMetricsOptionTheSystemsSizesStay) {
  // Clears only the metrics bit, so the other apply options stay in effect.
  manager_->m_applyOptions = KTK_APPLY_ALL & ~KTK_APPLY_METRICS;
  ASSERT_TRUE(manager_->LoadSkin(skin_.Path().c_str(), u"skin.ini"));
  EXPECT_EQ(manager_->GetSchema()->m_metrics->m_cyCaption, GetSystemMetrics(SM_CYCAPTION));
}

// The platform's versions, read once per process: a manager made under Windows 98 and
// common controls 5.82 (in a child process), and under this build's defaults.
TEST(SkinManagerVersions, TheManagerKeepsThePlatformsVersions) {
  // The child runs under KX2_WINVER 98 and comctl 5.82; the parent sees this build's defaults of
  // NT and 6.10.
  if (kx2test::InChild()) {
    CKtkSkinManager* manager = KtkSkinManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->m_isWindows9x);
    EXPECT_EQ(manager->m_comCtlVersion, 0x50052u);
    return;
  }
  CKtkSkinManager* manager = KtkSkinManager();
  EXPECT_FALSE(manager->m_isWindows9x);
  EXPECT_EQ(manager->m_comCtlVersion, 0x6000Au);
  auto child = kx2test::RunInChild("SkinManagerVersions.TheManagerKeepsThePlatformsVersions",
                                   {{"KX2_WINVER", "98"}, {"KX2_COMCTL_VERSION", "5.82"}});
  EXPECT_TRUE(child.Passed()) << child.output;
}

}  // namespace

}  // namespace skin_manager_test
