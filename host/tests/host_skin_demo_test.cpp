// vantorel skin-demo run as a program: the plain picture shows the classic look, the skinned
// one the demo skin's colours at the same controls (folder and module forms alike), the open
// menu shows the skin's popup parts, and a failure writes nothing.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <kx2test/TempFiles.h>
#include <kx2test/VantorelRun.h>
#include <ornatex/menu/popup_menu.h>
#include <ornatex/schema/demo_skin.h>
#include <win/user.h>

namespace host_skin_demo_test {

namespace {

// Control ids of the demo dialog.
enum : int { kPush = 102, kCheck = 104, kListView = 116, kTreeView = 117, kToolbar = 124 };

// A picture vantorel wrote and the boxes it printed ("dialog", "popup", "control ID").
struct Demo {
  // The run's output is read as words: "control ID left top right bottom" fills boxes, "dialog" or
  // "popup" followed by four numbers fills that rectangle, and any other word has the rest of its
  // line skipped. For example, "exit 0" is read as the word "exit", and its "0" is skipped.
  Demo(const std::string& folder, const std::string& args) {
    out = kx2test::RunVantorelIn(folder, "skin-demo -o demo.png " + args);
    std::istringstream lines(out);
    std::string kind;
    while (lines >> kind) {
      RECT r{};
      int id = 0;
      if (kind == "control" && lines >> id >> r.left >> r.top >> r.right >> r.bottom) {
        boxes[id] = r;
      } else if ((kind == "dialog" || kind == "popup") && lines >> r.left >> r.top >> r.right >> r.bottom) {
        (kind == "dialog" ? dialog : popup) = r;
      } else {
        // Skipping to the newline keeps the numbers of an unrecognised line from being taken as
        // the next word.
        lines.ignore(1 << 16, '\n');
      }
    }
    // The picture is loaded only if the run wrote it; otherwise surface stays null and Ok() is
    // false.
    const std::string png = folder + "/demo.png";
    if (std::filesystem::exists(png)) surface = cairo_image_surface_create_from_png(png.c_str());
    // cairo returns an error surface rather than null when a PNG cannot be read, so the status
    // check is what turns a bad file into null.
    if (surface && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      surface = nullptr;
    }
  }
  // The Demo owns the surface it loaded and frees it here, once.
  ~Demo() {
    if (surface) cairo_surface_destroy(surface);
  }
  // A demo counts as good only when a picture was read and the run's text reports "exit 0".
  bool Ok() const { return surface && out.find("exit 0") != std::string::npos; }
  // Reads one ARGB32 pixel: row y starts y * stride bytes in and each pixel is 4 bytes, with alpha
  // in the top byte. It assumes Ok() and that x and y lie within the image.
  uint32_t Argb(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
  }
  // Drops alpha and repacks the channels with RGB so a pixel compares directly with GetSysColor
  // and the demo skin's colours. cairo stores premultiplied colour, so this matches only for
  // opaque pixels.
  COLORREF At(int x, int y) const {
    const uint32_t p = Argb(x, y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  int Width() const { return cairo_image_surface_get_width(surface); }
  // The pixels of colour `c` in a box.
  int Count(RECT r, COLORREF c) const {
    // The box is half-open: right and bottom are outside it, as in a RECT.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == c;
    return n;
  }
  // The dark pixels in a box.
  int Dark(RECT r) const {
    // Dark means all three channels are below 0x80; for example RGB(0x7F, 0, 0) counts and
    // RGB(0x80, 0, 0) does not.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const COLORREF c = At(x, y);
        n += GetRValue(c) < 0x80 && GetGValue(c) < 0x80 && GetBValue(c) < 0x80;
      }
    return n;
  }
  std::string out;
  std::map<int, RECT> boxes;
  // Both stay all zero unless printed, so IsRectEmpty on popup shows that no menu was open.
  RECT dialog{}, popup{};
  cairo_surface_t* surface = nullptr;
};

// Integer halving; for example top 10 and bottom 25 give 17.
int MidY(const RECT& r) { return (r.top + r.bottom) / 2; }

class SkinDemo : public ::testing::Test {
 protected:
  // skin-make runs once for the whole suite and writes the demo-skin folder (with demo.ini) and
  // the demo.skin module into one shared folder, which every test reads. The folder is deleted in
  // TearDownTestSuite.
  static void SetUpTestSuite() {
    folder_ = new kx2test::TempFolder("vantorel-skin-demo");
    skinMade_ = kx2test::RunVantorelIn(folder_->path.string(), "skin-make demo-skin --module demo.skin");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // Each test stops here with skin-make's own output if it failed, rather than failing later on
  // pixel colours.
  void SetUp() override { ASSERT_NE(skinMade_.find("exit 0"), std::string::npos) << skinMade_; }
  static std::string Folder() { return folder_->path.string(); }
  static kx2test::TempFolder* folder_;
  static std::string skinMade_;
};
kx2test::TempFolder* SkinDemo::folder_ = nullptr;
std::string SkinDemo::skinMade_;

TEST_F(SkinDemo, PlainPictureShowsTheClassicLook) {
  // With no skin arguments, the picture is drawn in the classic system colours.
  Demo demo(Folder(), "");
  ASSERT_TRUE(demo.Ok()) << demo.out;
  // The demo dialog prints 27 control boxes; fewer means a control was not reported.
  ASSERT_EQ(demo.boxes.size(), 27u) << demo.out;
  // Opaque alpha at the top-left pixel: the classic frame keeps its corner.
  EXPECT_EQ(demo.Argb(0, 0) >> 24, 0xFFu) << "square corners";
  EXPECT_EQ(demo.At(demo.Width() / 2, 8), GetSysColor(COLOR_ACTIVECAPTION));
  const RECT push = demo.boxes[kPush];
  EXPECT_EQ(demo.At(push.left + 5, MidY(push)), GetSysColor(COLOR_BTNFACE));
  // The checked box's mark: dark pixels inside its white square.
  const RECT check = demo.boxes[kCheck];
  // A 9 by 9 square starting 2 pixels into the check box, around its middle row; for example, MidY
  // 50 gives rows 45 to 53. Its top-left pixel must be the window colour and its inside must hold
  // the mark.
  const RECT inside{check.left + 2, MidY(check) - 5, check.left + 11, MidY(check) + 4};
  EXPECT_EQ(demo.At(inside.left, inside.top), GetSysColor(COLOR_WINDOW));
  EXPECT_GE(demo.Dark(inside), 6);
  EXPECT_EQ(demo.At(demo.boxes[kListView].right - 5, demo.boxes[kListView].bottom - 5), GetSysColor(COLOR_WINDOW));
}

// The same expectations must hold whether the skin comes from the folder with its INI or from the
// module.
TEST_F(SkinDemo, SkinnedPictureShowsTheSkinInBothForms) {
  const struct {
    const char* form;
    std::string args;
  } forms[] = {{"folder", "--skin demo-skin --ini demo.ini"}, {"module", "--skin demo.skin"}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.form);
    Demo demo(Folder(), form.args);
    ASSERT_TRUE(demo.Ok()) << demo.out;
    const int width = demo.Width();
    // Alpha 0 at both top corners shows that the skin's rounded caption cut them away.
    EXPECT_EQ(demo.Argb(0, 0) >> 24, 0u) << "the rounded caption corner is cut away";
    EXPECT_EQ(demo.Argb(width - 1, 0) >> 24, 0u);
    EXPECT_EQ(demo.At(width / 3, 8), KtkDemoSkinCaptionColor(TRUE));
    const RECT push = demo.boxes[kPush], check = demo.boxes[kCheck], toolbar = demo.boxes[kToolbar];
    EXPECT_EQ(demo.At(push.left + 5, MidY(push)), KtkDemoSkinPartColor(u"BUTTON", 1, 1));
    // A skin that loads cleanly prints no "vantorel: " problem lines.
    EXPECT_EQ(demo.out.find("vantorel: "), std::string::npos) << "the demo skin loads without a report";
    // The checked box: the accent's face around a white tick.
    EXPECT_GE(demo.Count(check, KtkDemoSkinPartColor(u"BUTTON", 3, 5)), 40) << "checked";
    EXPECT_GE(demo.Count(RECT{check.left, check.top, check.left + 14, check.bottom}, RGB(255, 255, 255)), 6)
        << "the tick";
    EXPECT_EQ(demo.At(toolbar.left + 3, MidY(toolbar)), KtkDemoSkinPartColor(u"TOOLBAR", 1, 1));
    for (int view : {kListView, kTreeView}) {
      const RECT r = demo.boxes[view];
      EXPECT_EQ(demo.At(r.right - 5, r.bottom - 5), KtkDemoSkinSysColor(COLOR_WINDOW)) << view;
    }
    // Every control that draws the skin's parts shows them in the state it is in.
    const struct {
      int id;
      const char16_t* skinClass;
      int part, state;
      const char* what;
    } parts[] = {
        {1, u"BUTTON", 1, 5, "default button"},
        {105, u"BUTTON", 3, 9, "three-state box, mixed"},
        {106, u"BUTTON", 2, 5, "radio button, chosen"},
        {107, u"BUTTON", 4, 1, "group box"},
        {110, u"COMBOBOX", 1, 1, "drop-down combo box's button"},
        {111, u"COMBOBOX", 1, 1, "drop-down list's button"},
        {110, u"COMBOBOX", 0, 1, "drop-down combo box's frame"},
        {111, u"COMBOBOX", 0, 1, "drop-down list's frame"},
        {122, u"COMBOBOX", 0, 1, "date picker's frame"},
        {112, u"SCROLLBAR", 1, 9, "horizontal bar's left arrow"},
        {112, u"SCROLLBAR", 4, 1, "horizontal bar's track"},
        {113, u"SCROLLBAR", 1, 1, "vertical bar's up arrow"},
        {113, u"SCROLLBAR", 1, 5, "vertical bar's down arrow"},
        {113, u"SCROLLBAR", 9, 1, "vertical thumb's gripper"},
        {114, u"TAB", 9, 1, "tab pane"},
        {114, u"TAB", 6, 3, "selected tab"},
        {115, u"HEADER", 1, 1, "header items"},
        {118, u"TRACKBAR", 1, 1, "trackbar's channel"},
        {119, u"PROGRESS", 1, 1, "progress bar"},
        {119, u"PROGRESS", 3, 1, "progress chunks"},
        {121, u"SPIN", 1, 1, "spin's up arrow"},
        {121, u"SPIN", 2, 1, "spin's down arrow"},
        {kToolbar, u"TOOLBAR", 1, 5, "checked toolbar button"},
        {kToolbar, u"TOOLBAR", 3, 1, "split toolbar button"},
        {kToolbar, u"TOOLBAR", 4, 1, "split button's drop part"},
    };
    // Each control must show at least 40 pixels of its part's colour in the listed state. One id
    // can appear more than once for different parts, such as 110's button and frame.
    for (const auto& p : parts)
      EXPECT_GE(demo.Count(demo.boxes[p.id], KtkDemoSkinPartColor(p.skinClass, p.part, p.state)), 40) << p.what;
  }
}

TEST_F(SkinDemo, HoverShowsTheHotState) {
  // 102 is kPush. With the pointer over it, its face takes state 2 where the unhovered test
  // expects state 1.
  Demo demo(Folder(), "--skin demo-skin --ini demo.ini --hover 102");
  ASSERT_TRUE(demo.Ok()) << demo.out;
  const RECT push = demo.boxes[kPush];
  EXPECT_EQ(demo.At(push.left + 5, MidY(push)), KtkDemoSkinPartColor(u"BUTTON", 1, 2));
}

TEST_F(SkinDemo, OpenMenuShowsTheSkinsMenuParts) {
  const struct {
    const char* form;
    std::string args;
  } forms[] = {{"folder", "--skin demo-skin --menu 0"}, {"module", "--skin demo.skin --menu 0"}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.form);
    Demo demo(Folder(), form.args);
    ASSERT_TRUE(demo.Ok()) << demo.out;
    const RECT p = demo.popup;
    ASSERT_FALSE(IsRectEmpty(&p)) << demo.out;
    // The picture is expected to extend past the dialog's right edge, since the popup is drawn
    // outside it.
    EXPECT_GT(demo.Width(), demo.dialog.right) << "a screen capture";
    // One pixel in from the popup's corner lies on its border; 12 pixels from the right and 8 rows
    // down lies on the first item.
    EXPECT_EQ(demo.At(p.left + 1, p.top + 1), KtkDemoSkinPartColor(u"MENU", KTK_MENU_POPUPBORDERS, 1));
    EXPECT_EQ(demo.At(p.right - 12, p.top + 8), KtkDemoSkinPartColor(u"MENU", KTK_MENU_POPUPITEM, 2))
        << "the first item highlighted";
    // The separator between Save and Exit: a line across the item column in the colour of
    // the popup's own border, not an empty gap.
    const COLORREF line = demo.At(p.left, MidY(p));
    EXPECT_NE(line, demo.At(p.left + 1, MidY(p)));
    int longest = 0;
    // Rows 4 pixels in from the top and bottom are scanned for the longest run of the border
    // colour from 40 pixels in to 8 short of the right. For a popup from 0 to 200, the span is 152
    // and at least 148 must match.
    for (int y = p.top + 4; y < p.bottom - 4; ++y)
      longest = std::max(longest, demo.Count(RECT{p.left + 40, y, p.right - 8, y + 1}, line));
    EXPECT_GE(longest, (p.right - 8) - (p.left + 40) - 4) << "the separator's line";
  }
  // Without a skin, the same menu uses the system highlight for the first item and the menu colour
  // lower down.
  Demo plain(Folder(), "--menu 0");
  ASSERT_TRUE(plain.Ok()) << plain.out;
  const RECT p = plain.popup;
  ASSERT_FALSE(IsRectEmpty(&p)) << plain.out;
  EXPECT_EQ(plain.At(p.right - 12, p.top + 8), GetSysColor(COLOR_HIGHLIGHT)) << "the classic popup's selection";
  EXPECT_EQ(plain.At(p.right - 12, p.bottom - 6), GetSysColor(COLOR_MENU));
}

TEST_F(SkinDemo, FailuresWriteNothing) {
  const struct {
    std::string args;
    const char* exit;
  } cases[] = {
      {"--skin no-such-skin", "exit 1"},  // the package cannot be loaded
      {"--menu 3", "exit 1"},             // the bar has three menus
      {"--hover 999", "exit 1"},          // no such control
      {"--ini demo.ini", "exit 2"},       // an INI without a package
      {"--menu", "exit 2"},
  };
  // demo.png is removed before each run, so a picture left by an earlier test cannot hide one
  // written by a failing run. Exit 1 marks a failure while running; exit 2 marks a wrong command
  // line.
  for (const auto& c : cases) {
    std::filesystem::remove(Folder() + "/demo.png");
    Demo demo(Folder(), c.args);
    EXPECT_NE(demo.out.find(c.exit), std::string::npos) << c.args << ": " << demo.out;
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/demo.png")) << c.args;
  }
}

TEST_F(SkinDemo, TheSkinsProblemsGoToStandardErrorByLine) {
  const std::string broken = Folder() + "/broken-skin";
  std::filesystem::create_directories(broken);
  std::ofstream(broken + "/skin.ini") << "[Button]\nImageFile = gone.bmp\nImageCount = 2147483647\nwhat\n";
  Demo loaded(Folder(), "--skin broken-skin --ini skin.ini");
  EXPECT_TRUE(loaded.Ok()) << loaded.out;  // loaded: the picture is written
  EXPECT_NE(loaded.out.find("broken-skin:2: a missing image (gone.bmp)"), std::string::npos) << loaded.out;
  // An out-of-range value is held to 1000 and reported; it does not stop the load.
  EXPECT_NE(loaded.out.find("broken-skin:3: a value above its range, held to its most (2147483647 -> 1000)"),
            std::string::npos)
      << loaded.out;
  EXPECT_NE(loaded.out.find("broken-skin:4: neither a section nor a key = value line"), std::string::npos)
      << loaded.out;

  // The demo skin's INI cut before its parts: colours alone draw no button or caption. It
  // loads (its colours are valid), with a word.
  std::ifstream whole(Folder() + "/demo-skin/demo.ini", std::ios::binary);
  ASSERT_TRUE(whole) << "skin-make demo-skin";
  // Up to 700 bytes are read; gcount gives how many actually came, so a shorter file is not padded
  // with zero bytes in cut.ini.
  std::string cut(700, '\0');
  whole.read(cut.data(), static_cast<std::streamsize>(cut.size()));
  std::ofstream(broken + "/cut.ini", std::ios::binary) << cut.substr(0, static_cast<size_t>(whole.gcount()));
  Demo drawsNothing(Folder(), "--skin broken-skin --ini cut.ini");
  EXPECT_NE(drawsNothing.out.find("broken-skin: no part with an image or a border fill: a skin that draws nothing"),
            std::string::npos)
      << drawsNothing.out;
  EXPECT_TRUE(drawsNothing.Ok()) << drawsNothing.out;

  // Text with no section of a known class is refused as not a skin: the run exits 1 and, with the
  // old picture removed first, writes nothing.
  std::ofstream(broken + "/noise.ini") << "just some text\n[Settings]\nName = x\n";
  std::filesystem::remove(Folder() + "/demo.png");
  Demo refused(Folder(), "--skin broken-skin --ini noise.ini");
  EXPECT_NE(refused.out.find("broken-skin: no section of a known class: not a skin"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("exit 1"), std::string::npos) << refused.out;
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/demo.png"));
}

}  // namespace

}  // namespace host_skin_demo_test
