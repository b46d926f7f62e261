// Making the demo skin in code, so the project ships and reads no skin made elsewhere.
#include "ornatex/schema/demo_skin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <kx2/Utf.h>
#include <win/gdi.h>

#include "ornatex/schema/skin_writer.h"

#include "demo_skin_art.h"

namespace {

using ornatex::demo::kKey;
using ornatex::demo::Upper;

// The system-metric colours, by index: a blue-grey scheme, every value unlike the classic
// table's so a picture tells the skin's colour from the system's.
constexpr std::array<COLORREF, 31> kSysColors = {
    RGB(226, 230, 237),  // 0 scroll bar
    RGB(46, 62, 92),     // 1 background
    RGB(38, 92, 166),    // 2 active caption
    RGB(128, 138, 160),  // 3 inactive caption
    RGB(247, 248, 251),  // 4 menu
    RGB(251, 252, 254),  // 5 window
    RGB(28, 38, 58),     // 6 window frame
    RGB(22, 32, 52),     // 7 menu text
    RGB(31, 53, 80),     // 8 window text
    RGB(254, 254, 250),  // 9 caption text
    RGB(70, 110, 170),   // 10 active border
    RGB(150, 158, 176),  // 11 inactive border
    RGB(118, 130, 152),  // 12 application workspace
    RGB(58, 122, 203),   // 13 highlight
    RGB(255, 255, 254),  // 14 highlight text
    RGB(236, 240, 246),  // 15 button face
    RGB(128, 142, 164),  // 16 button shadow
    RGB(142, 142, 154),  // 17 grey text
    RGB(24, 40, 62),     // 18 button text
    RGB(222, 226, 236),  // 19 inactive caption text
    RGB(250, 252, 255),  // 20 button highlight
    RGB(52, 62, 84),     // 21 dark shadow
    RGB(234, 240, 249),  // 22 light
    RGB(24, 24, 40),     // 23 info text
    RGB(255, 250, 206),  // 24 info background
    RGB(186, 190, 200),  // 25 button alternate face
    RGB(20, 90, 220),    // 26 hot tracking
    RGB(90, 140, 210),   // 27 gradient active caption
    RGB(176, 184, 204),  // 28 gradient inactive caption
    RGB(207, 224, 245),  // 29 menu highlight
    RGB(226, 231, 241),  // 30 menu bar
};
constexpr const char16_t* kSysColorNames[31] = {u"Scrollbar",
                                                u"Background",
                                                u"ActiveCaption",
                                                u"InactiveCaption",
                                                u"Menu",
                                                u"Window",
                                                u"WindowFrame",
                                                u"MenuText",
                                                u"WindowText",
                                                u"CaptionText",
                                                u"ActiveBorder",
                                                u"InactiveBorder",
                                                u"AppWorkspace",
                                                u"Highlight",
                                                u"HighlightText",
                                                u"BtnFace",
                                                u"BtnShadow",
                                                u"GrayText",
                                                u"BtnText",
                                                u"InactiveCaptionText",
                                                u"BtnHighlight",
                                                u"DkShadow3d",
                                                u"Light3d",
                                                u"InfoText",
                                                u"InfoBk",
                                                u"ButtonAlternateFace",
                                                u"HotTracking",
                                                u"GradientActiveCaption",
                                                u"GradientInactiveCaption",
                                                u"MenuHilight",
                                                u"MenuBar"};

constexpr COLORREF kActiveEdge = RGB(52, 96, 160), kInactiveEdge = RGB(120, 130, 152);

// One run of parts of a class, all with the same number of states and frame size.
struct PartRun {
  const char16_t* className;  // as written in the INI file
  int firstPart, lastPart;
  int states;
  int width, height;  // of one frame
  int margin;         // sizing margin on every side
};

constexpr PartRun kParts[] = {
    {u"Button", 1, 1, 5, 24, 20, 3},      // push buttons
    {u"Button", 2, 2, 8, 13, 13, 2},      // radio buttons
    {u"Button", 3, 3, 20, 13, 13, 2},     // check boxes, mixed, implicit and excluded states
    {u"Button", 4, 5, 4, 16, 16, 3},      // group boxes, user buttons
    {u"Edit", 1, 6, 7, 16, 16, 2},        //
    {u"ComboBox", 0, 0, 4, 16, 16, 3},    // the field's frame, which combo boxes and date pickers draw
    {u"ComboBox", 1, 9, 4, 16, 16, 2},    //
    {u"ListBox", 1, 5, 4, 16, 16, 2},     //
    {u"ScrollBar", 1, 1, 20, 16, 16, 3},  // arrows, with the hover states
    {u"ScrollBar", 2, 10, 4, 16, 16, 3},  // thumbs, tracks, grippers, size box
    {u"Tab", 1, 10, 6, 24, 20, 3},        //
    {u"Header", 1, 7, 6, 24, 20, 3},      //
    {u"ListView", 1, 10, 6, 16, 16, 2},   //
    {u"TreeView", 1, 4, 6, 16, 16, 2},    //
    {u"TrackBar", 1, 10, 5, 16, 16, 3},   //
    {u"Progress", 1, 4, 4, 16, 16, 3},    //
    {u"Spin", 1, 4, 4, 16, 10, 2},        // as flat as a spin's half, so that the arrow keeps its shape
    {u"Status", 1, 3, 4, 16, 16, 2},      //
    {u"ToolBar", 1, 3, 6, 24, 22, 3},     // buttons, drop-down buttons, split buttons
    {u"ToolBar", 4, 4, 6, 14, 22, 3},     // the split button's drop part, as narrow as it is shown
    {u"ToolBar", 5, 6, 6, 24, 22, 3},     // separators
    {u"Menu", 1, 14, 4, 16, 16, 2},       //
    {u"Menu", 15, 15, 4, 16, 6, 2},       // the separator, as high as its item, so that its line is kept
    {u"Menu", 16, 20, 4, 16, 16, 2},      //
};

// The caption buttons: part, and the glyph drawn on it.
using ornatex::demo::Glyph;
constexpr std::pair<int, Glyph> kCaptionButtons[] = {
    {15, Glyph::kMinimize}, {16, Glyph::kMinimize}, {17, Glyph::kMaximize}, {18, Glyph::kClose}, {19, Glyph::kClose},
    {20, Glyph::kClose},    {21, Glyph::kRestore},  {22, Glyph::kRestore},  {23, Glyph::kHelp}};
constexpr int kCaptionButtonStates = 8;  // normal, hot, pressed, disabled; then inactive
constexpr int kCaptionButtonSide = 18;

constexpr int kCaptionWidth = 64, kCaptionHeight = 30;
constexpr int kEdgeSide = 4, kEdgeLength = 16;

COLORREF Darker(COLORREF c) { return RGB(GetRValue(c) * 3 / 5, GetGValue(c) * 3 / 5, GetBValue(c) * 3 / 5); }
COLORREF Lighter(COLORREF c) {
  return RGB(GetRValue(c) + (255 - GetRValue(c)) / 2, GetGValue(c) + (255 - GetGValue(c)) / 2,
             GetBValue(c) + (255 - GetBValue(c)) / 2);
}

// Small steps around a colour, nearest first: the palette's colour of a role made unique
// by a shift no eye sees, so that every (class, part, state) can be told by its colour.
std::vector<std::array<int, 3>> Shifts() {
  std::vector<std::array<int, 3>> out;
  for (int r = -5; r <= 5; ++r)
    for (int g = -5; g <= 5; ++g)
      for (int b = -5; b <= 5; ++b) out.push_back({r, g, b});
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return std::abs(a[0]) + std::abs(a[1]) + std::abs(a[2]) < std::abs(b[0]) + std::abs(b[1]) + std::abs(b[2]);
  });
  return out;
}

COLORREF Shifted(COLORREF c, const std::array<int, 3>& by) {
  auto channel = [](int v, int d) { return static_cast<BYTE>(std::clamp(v + d, 0, 255)); };
  return RGB(channel(GetRValue(c), by[0]), channel(GetGValue(c), by[1]), channel(GetBValue(c), by[2]));
}

// Every (class, part, state) of the skin and its colour: the palette's face for its role
// (ornatex::demo::PartFace), shifted by a step or two where another part took it already;
// no colour is used twice, nor is the key, an ink or border of the palette or a
// system-metric colour.
class PartColors {
 public:
  PartColors() {
    namespace d = ornatex::demo;
    std::set<COLORREF> used(kSysColors.begin(), kSysColors.end());
    used.insert({kKey, d::kInk, d::kInkDisabled, d::kInkOnAccent, d::kBorder, d::kBorderHot, d::kBorderPressed,
                 d::kBorderDisabled, d::kBorderAccent, kActiveEdge, kInactiveEdge, Lighter(kActiveEdge),
                 Lighter(kInactiveEdge)});
    for (BOOL active : {TRUE, FALSE})
      used.insert({Lighter(KtkDemoSkinCaptionColor(active)), Darker(KtkDemoSkinCaptionColor(active))});
    const std::vector<std::array<int, 3>> shifts = Shifts();
    auto take = [&](COLORREF base) {
      for (const auto& by : shifts)
        if (const COLORREF c = Shifted(base, by); used.insert(c).second) return c;
      return base;
    };
    for (const PartRun& run : kParts)
      for (int part = run.firstPart; part <= run.lastPart; ++part)
        for (int state = 1; state <= run.states; ++state)
          colors_[Key(run.className, part, state)] = take(d::PartFace(run.className, part, state));
    for (const auto& [part, glyph] : kCaptionButtons)
      for (int state = 1; state <= kCaptionButtonStates; ++state)
        colors_[Key(u"WINDOW", part, state)] = take(d::CaptionButtonFace(part, state));
  }
  COLORREF Get(std::u16string_view className, int part, int state) const {
    const auto it = colors_.find(Key(className, part, state));
    return it == colors_.end() ? CLR_INVALID : it->second;
  }

 private:
  static std::u16string Key(std::u16string_view className, int part, int state) {
    return Upper(className) + u"." + kx2::Utf8ToUtf16(std::to_string(part)) + u"." +
           kx2::Utf8ToUtf16(std::to_string(state));
  }
  std::map<std::u16string, COLORREF> colors_;
};

const PartColors& Colors() {
  static const PartColors colors;
  return colors;
}

std::u16string Number(int n) { return kx2::Utf8ToUtf16(std::to_string(n)); }
std::u16string ColorText(COLORREF c) {
  return Number(GetRValue(c)) + u", " + Number(GetGValue(c)) + u", " + Number(GetBValue(c));
}
uint32_t Argb(COLORREF c, uint8_t alpha = 255) {
  return (uint32_t{alpha} << 24) | (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

// A strip of frames side by side, each the part's look in its state (demo_skin_art.h).
COLORREF StripPixel(const PartRun& run, int part, int x, int y) {
  const int state = 1 + x / run.width;
  const ornatex::demo::Look look =
      ornatex::demo::PartLook(run.className, part, state, Colors().Get(run.className, part, state));
  return ornatex::demo::FramePixel(look, run.width, run.height, x % run.width, y);
}

// A caption button's frame: its face in a darker frame, the glyph white (grey when disabled)
// within the middle third.
COLORREF CaptionButtonPixel(int part, Glyph glyph, int x, int y) {
  const int s = kCaptionButtonSide;
  const int state = 1 + y / s;
  const COLORREF fill = Colors().Get(u"WINDOW", part, state);
  const bool disabled = (state - 1) % 4 == 3;
  const ornatex::demo::Look look{ornatex::demo::Shape::kBox, fill, Darker(fill), glyph,
                                 disabled ? RGB(200, 206, 216) : ornatex::demo::kInkOnAccent};
  return ornatex::demo::FramePixel(look, s, s, x, y % s);
}

// The caption: two frames of kCaptionWidth x kCaptionHeight stacked, active first; the top
// corners cut round (alpha 0), a lighter first row, a darker last row.
uint32_t CaptionPixel(int x, int y) {
  const bool active = y < kCaptionHeight;
  const int fy = y % kCaptionHeight;
  const int r = kKtkDemoSkinCornerRadius;
  const int cx = x < r ? r : (x >= kCaptionWidth - r ? kCaptionWidth - 1 - r : x);
  if (fy < r && cx != x) {
    const double dx = (x < r ? r - x : x - (kCaptionWidth - 1 - r)) - 0.5, dy = r - fy - 0.5;
    if (dx * dx + dy * dy > r * r) return 0;
  }
  const COLORREF body = KtkDemoSkinCaptionColor(active);
  if (fy == 0) return Argb(Lighter(body));
  if (fy == kCaptionHeight - 1) return Argb(Darker(body));
  return Argb(body);
}

// A side edge: two frames (active, inactive) stacked, kEdgeSide wide, a lighter line on
// the column that meets the client area.
uint32_t SideEdgePixel(int innerColumn, int x, int y) {
  const COLORREF edge = KtkDemoSkinEdgeColor(y < kEdgeLength);
  return Argb(x == innerColumn ? Lighter(edge) : edge);
}

struct Writer {
  CKtkSkinFolderWriter files;
  std::string* failure;
  bool ok = true;
  void Check(bool written, const std::string& name) {
    if (!written && ok) {
      ok = false;
      if (failure) *failure = files.Folder() + "/" + name + ": cannot be written";
    }
  }
};

void Section(std::vector<std::u16string>& ini, const std::u16string& header,
             std::initializer_list<std::u16string> lines) {
  ini.push_back(u"");
  ini.push_back(header);
  ini.insert(ini.end(), lines);
}

}  // namespace

COLORREF KtkDemoSkinPartColor(std::u16string_view className, int part, int state) {
  return Colors().Get(className, part, state);
}

COLORREF KtkDemoSkinCaptionColor(BOOL active) { return active ? kSysColors[2] : kSysColors[3]; }

COLORREF KtkDemoSkinEdgeColor(BOOL active) { return active ? kActiveEdge : kInactiveEdge; }

COLORREF KtkDemoSkinSysColor(int index) {
  return index >= 0 && index < static_cast<int>(kSysColors.size()) ? kSysColors[static_cast<size_t>(index)]
                                                                   : CLR_INVALID;
}

bool KtkWriteDemoSkin(const std::string& folder, std::string* failure) {
  Writer w{CKtkSkinFolderWriter(folder), failure};
  std::vector<std::u16string> ini = {u"; The demo skin, generated by kx2's own code."};

  std::vector<std::u16string> metrics = {u"CaptionBarHeight = 24", u"SmCaptionBarHeight = 18",
                                         u"CaptionFont = DejaVu Sans, 9, bold",
                                         u"SmallCaptionFont = DejaVu Sans, 8, bold", u"MenuFont = DejaVu Sans, 9"};
  for (size_t i = 0; i < kSysColors.size(); ++i)
    metrics.push_back(std::u16string(kSysColorNames[i]) + u" = " + ColorText(kSysColors[i]));
  ini.push_back(u"");
  ini.push_back(u"[SysMetrics]");
  ini.insert(ini.end(), metrics.begin(), metrics.end());

  // The frame: every "WINDOW" image has its frames stacked.
  Section(ini, u"[Window]", {u"ImageLayout = 2"});
  w.Check(w.files.WritePng("Window/Caption.png", kCaptionWidth, 2 * kCaptionHeight, CaptionPixel),
          "Window/Caption.png");
  for (int part : {1, 2, 3, 5})
    Section(ini, u"[Window." + Number(part) + u"]",
            {u"ImageFile = Window\\Caption.png", u"ImageCount = 2",
             u"SizingMargins = 10, " + Number(kKtkDemoSkinCornerRadius + 1) + u", 10, 0"});
  w.Check(w.files.WritePng("Window/FrameLeft.png", kEdgeSide, 2 * kEdgeLength,
                           [](int x, int y) { return SideEdgePixel(kEdgeSide - 1, x, y); }),
          "Window/FrameLeft.png");
  w.Check(w.files.WritePng("Window/FrameRight.png", kEdgeSide, 2 * kEdgeLength,
                           [](int x, int y) { return SideEdgePixel(0, x, y); }),
          "Window/FrameRight.png");
  // The bottom's frames are stacked too: each kEdgeLength wide and kEdgeSide high.
  w.Check(w.files.WritePng("Window/FrameBottom.png", kEdgeLength, 2 * kEdgeSide,
                           [](int x, int y) {
                             const COLORREF edge = KtkDemoSkinEdgeColor(y < kEdgeSide);
                             return Argb(y % kEdgeSide == 0 ? Lighter(edge) : edge);
                           }),
          "Window/FrameBottom.png");
  const std::pair<int, const char16_t*> edges[] = {{7, u"FrameLeft"},  {8, u"FrameRight"},  {9, u"FrameBottom"},
                                                   {10, u"FrameLeft"}, {11, u"FrameRight"}, {12, u"FrameBottom"}};
  for (const auto& [part, file] : edges)
    Section(ini, u"[Window." + Number(part) + u"]",
            {u"ImageFile = Window\\" + std::u16string(file) + u".png", u"ImageCount = 2"});

  for (const auto& [part, glyph] : kCaptionButtons) {
    const std::string file = "Window/Button" + std::to_string(part) + ".bmp";
    const Glyph g = glyph;
    const int p = part;
    w.Check(w.files.WriteBitmap(file, kCaptionButtonSide, kCaptionButtonSide * kCaptionButtonStates,
                                [p, g](int x, int y) { return CaptionButtonPixel(p, g, x, y); }),
            file);
    Section(ini, u"[Window." + Number(part) + u"]",
            {u"ImageFile = Window\\Button" + Number(part) + u".bmp", u"ImageCount = " + Number(kCaptionButtonStates),
             u"Transparent = true", u"TransparentColor = 255, 0, 255", u"SizingMargins = 3, 3, 3, 3"});
  }

  // The controls' parts and the menu's.
  for (const PartRun& run : kParts) {
    const std::u16string name(run.className);
    for (int part = run.firstPart; part <= run.lastPart; ++part) {
      const std::string file = "Parts/" + kx2::Utf16ToUtf8(name) + std::to_string(part) + ".bmp";
      const PartRun* r = &run;
      w.Check(w.files.WriteBitmap(file, run.width * run.states, run.height,
                                  [r, part](int x, int y) { return StripPixel(*r, part, x, y); }),
              file);
      const std::u16string margin = Number(run.margin);
      Section(ini, u"[" + name + u"." + Number(part) + u"]",
              {u"ImageFile = Parts\\" + name + Number(part) + u".bmp", u"ImageCount = " + Number(run.states),
               u"ImageLayout = 1", u"Transparent = true", u"TransparentColor = 255, 0, 255",
               u"SizingMargins = " + margin + u", " + margin + u", " + margin + u", " + margin});
    }
  }
  // A border on the popup's background marks the menu as drawn from the skin.
  Section(ini, u"[Menu.9]", {u"BorderSize = 1"});
  for (const char16_t* name : {u"Button", u"Tab", u"Header", u"ToolBar", u"Menu"})
    Section(ini, u"[" + std::u16string(name) + u"]", {u"TextColor = " + ColorText(kSysColors[18])});

  w.Check(w.files.WriteIni(ini, "demo.ini"), "demo.ini");
  w.Check(
      w.files.WriteIni({u"; The demo skin's colour schemes.", u"[File.Demo]", u"ColorSchemes = Demo"}, "themes.ini"),
      "themes.ini");
  return w.ok;
}
