// The demo skin's images read back from the files it wrote: its states tell themselves apart
// (a tick in the checked box, a dot in the chosen radio button, arrows on the scroll bar,
// spin and split parts; hot, pressed and disabled faces unlike the normal one), its colours
// are one palette, and it loads without a single report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include <kx2/PathMap.h>
#include <kx2test/TempFiles.h>
#include <win/gdi.h>

#include "ornatex/core/skin_manager.h"
#include "ornatex/image/bitmap_routines.h"
#include "ornatex/schema/demo_skin.h"

namespace demo_skin_test {

namespace {

// A strip the demo skin wrote, read through the skin's own bitmap loader.
class Strip {
 public:
  Strip(const std::string& file, int frameWidth) : frameWidth_(frameWidth) {
    BOOL alpha = FALSE;
    bitmap_ = LoadBitmapFromFile(kx2::ToWindowsPath(file).c_str(), &alpha);
    dc_ = CreateCompatibleDC(nullptr);
    if (bitmap_) old_ = SelectObject(dc_, bitmap_);
  }
  ~Strip() {
    if (bitmap_) SelectObject(dc_, old_);
    DeleteDC(dc_);
    if (bitmap_) DeleteObject(bitmap_);
  }
  bool Ok() const { return bitmap_ != nullptr; }
  // The pixel (x, y) of frame `state` (1-based).
  COLORREF At(int state, int x, int y) const { return GetPixel(dc_, (state - 1) * frameWidth_ + x, y); }
  // Pixels of the frame's inside (one pixel in from every side) that are not `colour`.
  int Other(int state, int w, int h, COLORREF colour) const {
    int n = 0;
    for (int y = 1; y < h - 1; ++y)
      for (int x = 1; x < w - 1; ++x) n += At(state, x, y) != colour;
    return n;
  }

 private:
  int frameWidth_;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

int Distance(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
         std::abs(GetBValue(a) - GetBValue(b));
}

class DemoSkin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new kx2test::TempFolder("demo-skin");
    std::string failure;
    written_ = KtkWriteDemoSkin(folder_->path.string(), &failure);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(written_); }
  static std::string File(const std::string& name) { return folder_->path.string() + "/" + name; }
  static kx2test::TempFolder* folder_;
  static bool written_;
};
kx2test::TempFolder* DemoSkin::folder_ = nullptr;
bool DemoSkin::written_ = false;

TEST_F(DemoSkin, CheckedAndUncheckedBoxesDifferInsideTheBox) {
  Strip boxes(File("Parts/Button3.bmp"), 13);
  ASSERT_TRUE(boxes.Ok());
  for (int state = 1; state <= 4; ++state) {
    SCOPED_TRACE(state);
    const COLORREF unchecked = KtkDemoSkinPartColor(u"BUTTON", 3, state);
    const COLORREF checked = KtkDemoSkinPartColor(u"BUTTON", 3, state + 4);
    EXPECT_EQ(boxes.Other(state, 13, 13, unchecked), 0) << "an empty box";
    EXPECT_GE(boxes.Other(state + 4, 13, 13, checked), 8) << "a tick";
    EXPECT_GE(boxes.Other(state + 8, 13, 13, KtkDemoSkinPartColor(u"BUTTON", 3, state + 8)), 9) << "the mixed mark";
    EXPECT_GT(Distance(unchecked, checked), 100) << "the checked box takes the accent";
  }
  // The tick is white on the accent, and not a filled square: the box's middle is ticked,
  // its top-left inner corner is not.
  EXPECT_EQ(boxes.At(5, 3, 3), KtkDemoSkinPartColor(u"BUTTON", 3, 5));
}

TEST_F(DemoSkin, AChosenRadioButtonShowsADot) {
  Strip radios(File("Parts/Button2.bmp"), 13);
  ASSERT_TRUE(radios.Ok());
  EXPECT_EQ(radios.At(1, 6, 6), KtkDemoSkinPartColor(u"BUTTON", 2, 1));
  EXPECT_EQ(radios.At(5, 6, 6), RGB(255, 255, 255));  // the dot
  EXPECT_EQ(radios.At(5, 6, 2), KtkDemoSkinPartColor(u"BUTTON", 2, 5));
  EXPECT_EQ(radios.At(1, 0, 0), RGB(255, 0, 255)) << "round: the corners are keyed out";
}

TEST_F(DemoSkin, ArrowsShowOnScrollBarsSpinsAndSplitParts) {
  const struct {
    const char* file;
    int width, height, state;
    const char16_t* skinClass;
    int part;
  } arrows[] = {
      {"Parts/ScrollBar1.bmp", 16, 16, 1, u"SCROLLBAR", 1}, {"Parts/ScrollBar1.bmp", 16, 16, 13, u"SCROLLBAR", 1},
      {"Parts/Spin1.bmp", 16, 10, 1, u"SPIN", 1},           {"Parts/Spin2.bmp", 16, 10, 1, u"SPIN", 2},
      {"Parts/ToolBar4.bmp", 14, 22, 1, u"TOOLBAR", 4},     {"Parts/ComboBox1.bmp", 16, 16, 1, u"COMBOBOX", 1},
  };
  for (const auto& a : arrows) {
    SCOPED_TRACE(std::string(a.file) + " state " + std::to_string(a.state));
    Strip strip(File(a.file), a.width);
    ASSERT_TRUE(strip.Ok());
    EXPECT_GE(strip.Other(a.state, a.width, a.height, KtkDemoSkinPartColor(a.skinClass, a.part, a.state)), 4);
  }
  // Up and down arrows point their own ways: the up arrow is wide at the bottom.
  Strip bar(File("Parts/ScrollBar1.bmp"), 16);
  const COLORREF up = KtkDemoSkinPartColor(u"SCROLLBAR", 1, 1), down = KtkDemoSkinPartColor(u"SCROLLBAR", 1, 5);
  int upTop = 0, upBottom = 0, downTop = 0, downBottom = 0;
  for (int x = 0; x < 16; ++x) {
    upTop += bar.At(1, x, 6) != up;
    upBottom += bar.At(1, x, 8) != up;
    downTop += bar.At(5, x, 6) != down;
    downBottom += bar.At(5, x, 8) != down;
  }
  EXPECT_GT(upBottom, upTop);
  EXPECT_GT(downTop, downBottom);
}

TEST_F(DemoSkin, HotPressedAndDisabledDifferFromNormal) {
  for (const char16_t* skinClass : {u"BUTTON", u"TOOLBAR", u"SCROLLBAR", u"SPIN", u"COMBOBOX"}) {
    SCOPED_TRACE(std::string(skinClass, skinClass + 4));
    const COLORREF normal = KtkDemoSkinPartColor(skinClass, 1, 1);
    for (int state : {2, 3, 4}) EXPECT_GT(Distance(normal, KtkDemoSkinPartColor(skinClass, 1, state)), 8) << state;
  }
  // A disabled arrow's ink is grey, not the normal one.
  Strip bar(File("Parts/ScrollBar1.bmp"), 16);
  EXPECT_NE(bar.At(1, 7, 8), bar.At(4, 7, 8));
}

TEST_F(DemoSkin, OnePaletteEveryStateItsOwnColour) {
  std::set<COLORREF> all;
  int parts = 0;
  for (const char16_t* skinClass : {u"BUTTON", u"EDIT", u"TAB", u"TOOLBAR", u"MENU", u"HEADER"})
    for (int part = 1; part <= 9; ++part)
      for (int state = 1; state <= 8; ++state)
        if (const COLORREF c = KtkDemoSkinPartColor(skinClass, part, state); c != CLR_INVALID) {
          all.insert(c);
          ++parts;
          // Light faces or the one accent blue: never a hue of its own.
          const bool light = GetRValue(c) > 160 && GetGValue(c) > 170 && GetBValue(c) > 190;
          const bool accent = GetBValue(c) > GetRValue(c) + 60;
          EXPECT_TRUE(light || accent) << std::hex << c;
        }
  EXPECT_EQ(all.size(), static_cast<size_t>(parts));
}

TEST_F(DemoSkin, LoadsWithoutAReport) {
  CKtkSkinManager* manager = KtkSkinManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(manager->LoadSkin(kx2::ToWindowsPath(folder_->path.string()).c_str(), kKtkDemoSkinIni));
  EXPECT_TRUE(manager->GetLoadErrors().empty())
      << manager->GetLoadErrors().front().line << " " << manager->GetLoadErrors().front().reason;
  manager->RemoveSkin();
}

}  // namespace

}  // namespace demo_skin_test
