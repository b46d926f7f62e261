// The demo skin's look: the colour and glyph each class, part and state gets from one palette.
#include "demo_skin_art.h"

#include <algorithm>
#include <cmath>

namespace ornatex::demo {
namespace {

// What a state asks of a face.
enum class Role { kNormal, kHot, kPressed, kDisabled };

// Four colours for one surface, one per Role; Of picks the colour of the role, and any role other
// than hot, pressed or disabled gives the normal one.
struct Faces {
  COLORREF normal, hot, pressed, disabled;
  COLORREF Of(Role r) const {
    switch (r) {
      case Role::kHot:
        return hot;
      case Role::kPressed:
        return pressed;
      case Role::kDisabled:
        return disabled;
      default:
        return normal;
    }
  }
};

// The palette: light slate faces, one blue accent, darker slate inks.
constexpr Faces kFace{RGB(236, 240, 246), RGB(222, 234, 250), RGB(196, 214, 238), RGB(226, 228, 232)};
// The accent faces fill chosen radio buttons and checked boxes, and their normal colour fills a
// progress bar's bar and chunk parts.
constexpr Faces kAccent{RGB(58, 122, 204), RGB(82, 144, 224), RGB(40, 98, 176), RGB(170, 186, 208)};
// Faces for what is selected or checked: list and tree items, checked tool-bar buttons and the
// menu's check-mark parts.
constexpr Faces kChosen{RGB(210, 226, 246), RGB(196, 218, 246), RGB(176, 202, 236), RGB(226, 230, 238)};
constexpr Faces kField{RGB(251, 252, 254), RGB(245, 249, 254), RGB(236, 243, 252), RGB(238, 240, 243)};
constexpr Faces kTrack{RGB(226, 230, 237), RGB(218, 226, 238), RGB(206, 216, 232), RGB(234, 236, 240)};
constexpr Faces kThumb{RGB(188, 199, 216), RGB(160, 180, 210), RGB(120, 150, 194), RGB(214, 219, 227)};
constexpr COLORREF kMenuBack = RGB(247, 248, 251), kMenuHot = RGB(207, 224, 245), kGutter = RGB(236, 239, 245);
constexpr COLORREF kMenuBar = RGB(226, 231, 241), kGroup = RGB(244, 246, 250);

// The one-pixel border of a role; the normal border for any role not listed.
COLORREF BorderOf(Role r) {
  switch (r) {
    case Role::kHot:
      return kBorderHot;
    case Role::kPressed:
      return kBorderPressed;
    case Role::kDisabled:
      return kBorderDisabled;
    default:
      return kBorder;
  }
}

// Glyphs are drawn in the dark ink, or in the disabled ink for the disabled role only.
COLORREF InkOf(Role r) { return r == Role::kDisabled ? kInkDisabled : kInk; }

// States counted in fours: normal, hot, pressed, disabled.
Role RoleOf(int state) { return static_cast<Role>((std::max(state, 1) - 1) % 4); }

// The common look: a box whose face, border and glyph ink all follow the state's role, so state 6
// (hot in its second group of four) gets the hot face and border.
Look Plain(const Faces& faces, int state, Glyph glyph = Glyph::kNone) {
  const Role r = RoleOf(state);
  return Look{Shape::kBox, faces.Of(r), BorderOf(r), glyph, InkOf(r)};
}

// States run in groups of four with the same role order: state 7 is group 1 with role pressed, so
// a radio button in state 7 is the pressed accent face with a dot.
Look ButtonLook(int part, int state) {
  const Role r = RoleOf(state);
  const int group = (std::max(state, 1) - 1) / 4;
  switch (part) {
    case 1:  // push button; 5 the default one, framed in the accent
      // Without this case state 5 would look like state 1, since both have the normal role; the
      // default button differs only in the accent border.
      if (state == 5) return Look{Shape::kBox, kFace.normal, kBorderAccent, Glyph::kNone, kInk};
      return Plain(kFace, state);
    case 2:  // radio button: 1-4 empty, 5-8 chosen (the accent with a dot)
      if (group == 0) return Look{Shape::kCircle, kField.Of(r), BorderOf(r), Glyph::kNone, kInk};
      return Look{Shape::kCircle, kAccent.Of(r), r == Role::kDisabled ? kBorderDisabled : kBorderAccent, Glyph::kDot,
                  kInkOnAccent};
    // A check box's 20 states make five groups: states 17 to 20 (group 4, and anything beyond)
    // draw the cross. Group 3, the implicit tick, always uses the disabled ink, whatever the role.
    case 3:  // check box: unchecked, checked, mixed, implicit, excluded
      switch (group) {
        case 0:
          return Look{Shape::kBox, kField.Of(r), BorderOf(r), Glyph::kNone, kInk};
        case 1:
          return Look{Shape::kBox, kAccent.Of(r), r == Role::kDisabled ? kBorderDisabled : kBorderAccent, Glyph::kTick,
                      kInkOnAccent};
        case 2:
          return Look{Shape::kBox, kField.Of(r), BorderOf(r), Glyph::kMixed, InkOf(r)};
        case 3:
          return Look{Shape::kBox, kField.Of(r), BorderOf(r), Glyph::kTick, kInkDisabled};
        default:
          return Look{Shape::kBox, kField.Of(r), BorderOf(r), Glyph::kCross, InkOf(r)};
      }
    case 4:  // group box: 1 normal, 2 disabled
      // Only state 2 uses the disabled face and border; every other state uses the group-box
      // colour with the normal border.
      return Look{Shape::kBox, state == 2 ? kFace.disabled : kGroup, state == 2 ? kBorderDisabled : kBorder};
    default:
      return Plain(kFace, state);
  }
}

Look ScrollBarLook(int part, int state) {
  // The 20 arrow states: groups 0 to 3 give the direction. States 17 to 20 are the hovered arrows
  // in the same direction order: state 19 gives (19 - 17) % 4 = 2, the left arrow, on the hot
  // face.
  if (part == 1) {  // arrows: up, down, left, right by fours, then the four hovered
    static constexpr Glyph kWays[4] = {Glyph::kUp, Glyph::kDown, Glyph::kLeft, Glyph::kRight};
    const int group = (std::max(state, 1) - 1) / 4;
    if (group >= 4) return Look{Shape::kBox, kFace.hot, kBorderHot, kWays[(state - 17) % 4], kInk};
    return Plain(kFace, state, kWays[group]);
  }
  if (part == 2 || part == 3) return Plain(kThumb, state);
  // Track parts are bare (no border), only their face follows the role.
  if (part >= 4 && part <= 7) return Look{Shape::kBare, kTrack.Of(RoleOf(state))};
  if (part == 8 || part == 9) return Look{Shape::kBare, kThumb.Of(RoleOf(state)), kBorder, Glyph::kGrip, kInk};
  return Plain(kFace, state, Glyph::kGrip);  // the size box
}

// Menu parts mostly ignore the state's role; each case picks its own meaning for the state
// numbers.
Look MenuLook(int part, int state) {
  switch (part) {
    case 7:
      return Look{Shape::kBare, kMenuBar};
    case 8:  // bar items: normal, hot, pushed, then disabled ones
      // Only hot (2) and pushed (3) get a box; state 1 and the disabled states are drawn as the
      // plain bar.
      return state == 2   ? Look{Shape::kBox, kMenuHot, kBorderHot}
             : state == 3 ? Look{Shape::kBox, kFace.pressed, kBorderPressed}
                          : Look{Shape::kBare, kMenuBar};
    case 9:
      return Look{Shape::kBare, kMenuBack};
    case 10:
      return Look{Shape::kBox, kMenuBack, kBorder};
    case 11:  // check marks and bullets, normal and disabled
      // States 1 and 2 draw the tick, 3 and 4 the bullet; even states use the disabled ink, so
      // state 4 is a disabled bullet.
      return Look{Shape::kBare, kChosen.normal, kBorder, state >= 3 ? Glyph::kBullet : Glyph::kTick,
                  state % 2 == 0 ? kInkDisabled : kInk};
    case 12:
      return Look{Shape::kBox, kChosen.Of(state == 2 ? Role::kDisabled : Role::kNormal), kBorderHot};
    case 13:
      return Look{Shape::kBare, kGutter};
    case 14:  // items: normal, hot, disabled, disabled hot
      // States 2 and 4 (hot and disabled hot) share the hot box; states 1 and 3 are the plain menu
      // background.
      return state == 2 || state == 4 ? Look{Shape::kBox, kMenuHot, kBorderHot} : Look{Shape::kBare, kMenuBack};
    case 15:
      return Look{Shape::kHLine, kMenuBack};
    case 16:
      return Look{Shape::kBare, kMenuBack, kBorder, Glyph::kRight, state == 2 ? kInkDisabled : kInk};
    case 17:
    case 18:
    case 19:
    case 20: {
      static constexpr Glyph kSystem[4] = {Glyph::kClose, Glyph::kMaximize, Glyph::kMinimize, Glyph::kRestore};
      // Parts 17 to 20 map in order to the close, maximize, minimize and restore glyphs on the
      // menu background.
      return Look{Shape::kBare, kMenuBack, kBorder, kSystem[part - 17], state == 2 ? kInkDisabled : kInk};
    }
    default:
      return Plain(kFace, state);
  }
}

Look ToolBarLook(int part, int state) {
  // Separators ignore the state: part 5 is a vertical line and part 6 a horizontal one.
  if (part == 5 || part == 6) return Look{part == 5 ? Shape::kVLine : Shape::kHLine, kFace.normal};
  // 5 and 6 are the checked button, plain and hot: the chosen face in the accent's frame.
  Look look = state >= 5 ? Look{Shape::kBox, kChosen.Of(state == 6 ? Role::kHot : Role::kNormal), kBorderAccent}
                         : Plain(kFace, state);
  // Only part 4 takes a glyph, on top of the look the state chose.
  if (part == 4) look.glyph = Glyph::kDown;  // the split button's drop part
  return look;
}

Look SpinLook(int part, int state) {
  // Parts 1 to 4 are up, down, right and left; a part outside 1 to 4 takes the nearest end's
  // arrow.
  static constexpr Glyph kWays[4] = {Glyph::kUp, Glyph::kDown, Glyph::kRight, Glyph::kLeft};
  return Plain(kFace, state, kWays[std::clamp(part, 1, 4) - 1]);
}

Look ViewLook(std::u16string_view c, int part, int state) {
  // The class name arrives in upper case from ClassLook. Expand boxes draw minus in state 2 and
  // plus otherwise.
  if (c == u"TREEVIEW" && (part == 2 || part == 4))  // the expand glyph: closed, opened
    return Look{Shape::kBox, kField.normal, kBorder, state == 2 ? Glyph::kMinus : Glyph::kPlus, kInk};
  if (c == u"TREEVIEW" && part == 3) return Look{Shape::kVLine, kField.normal};
  // Items: normal, hot, selected, disabled, selected without focus, hot selected.
  switch (state) {
    case 2:
      return Look{Shape::kBox, kField.hot, kBorderHot};
    case 3:
    case 6:
      return Look{Shape::kBox, kChosen.Of(state == 6 ? Role::kHot : Role::kNormal), kBorderAccent};
    case 4:
      return Look{Shape::kBox, kField.disabled, kBorderDisabled};
    case 5:
      return Look{Shape::kBox, kChosen.disabled, kBorder};
    default:
      return Look{Shape::kBox, kField.normal, kBorder};
  }
}

Look TabLook(int part, int state) {
  // Part 9, the pane, is a box; parts 10 and above are bare; both in the field colour.
  if (part >= 9) return Look{part == 9 ? Shape::kBox : Shape::kBare, kField.normal, kBorder};
  // Tabs: normal, hot, selected, disabled, focused (the selected one joins the pane).
  if (state == 3 || state == 5) return Look{Shape::kBox, kField.normal, kBorderAccent};
  return Plain(kFace, state);
}

Look FieldLook(std::u16string_view c, int part, int state) {
  // Drop-down buttons of a combo box are plain faces with a down arrow.
  if (c == u"COMBOBOX" && (part == 1 || part == 6 || part == 7)) return Plain(kFace, state, Glyph::kDown);
  // Fields: normal, hot, selected, disabled, focused, read-only, assisted.
  const Role r = state == 5 ? Role::kHot : state == 6 ? Role::kDisabled : RoleOf(state);
  return Look{Shape::kBox, kField.Of(r), BorderOf(r)};
}

// Dispatches on the upper-cased class; a class not named here gets the plain face with no glyph.
Look ClassLook(std::u16string_view c, int part, int state) {
  if (c == u"BUTTON") return ButtonLook(part, state);
  if (c == u"SCROLLBAR") return ScrollBarLook(part, state);
  if (c == u"MENU") return MenuLook(part, state);
  if (c == u"TOOLBAR") return ToolBarLook(part, state);
  if (c == u"SPIN") return SpinLook(part, state);
  if (c == u"TAB") return TabLook(part, state);
  if (c == u"LISTVIEW" || c == u"TREEVIEW") return ViewLook(c, part, state);
  if (c == u"EDIT" || c == u"COMBOBOX" || c == u"LISTBOX") return FieldLook(c, part, state);
  if (c == u"HEADER") return Plain(kFace, state, part == 4 ? (state == 2 ? Glyph::kDown : Glyph::kUp) : Glyph::kNone);
  if (c == u"PROGRESS") return part >= 3 ? Look{Shape::kBare, kAccent.normal} : Look{Shape::kBox, kTrack.normal};
  if (c == u"TRACKBAR") {
    if (part <= 2) return Look{Shape::kBox, kTrack.normal, kBorder};
    if (part >= 9) return Look{Shape::kBare, kBorder};
    // Thumbs: normal, hot, pressed, focused, disabled.
    const Role r = state == 4 ? Role::kHot : state == 5 ? Role::kDisabled : RoleOf(state);
    return Look{Shape::kBox, kThumb.Of(r), BorderOf(r)};
  }
  if (c == u"STATUS") return Plain(kFace, state, part == 3 ? Glyph::kGrip : Glyph::kNone);
  return Plain(kFace, state);
}

// Whether (u, v) lies within `width` of the segment (ax, ay)-(bx, by).
bool NearSegment(double u, double v, double ax, double ay, double bx, double by, double width) {
  // Projects (u, v) onto the line through the ends, clamps the projection to the segment, then
  // measures the distance to that nearest point.
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(u - (ax + t * dx), v - (ay + t * dy)) <= width;
}

// An arrow head pointing down in an n x n box, turned for the other ways.
bool ArrowAt(Glyph g, int u, int v, int n) {
  // The coordinates are turned so that every direction is drawn as the down arrow: up flips rows,
  // right swaps axes, left swaps then flips.
  if (g == Glyph::kUp) v = n - 1 - v;
  if (g == Glyph::kLeft || g == Glyph::kRight) std::swap(u, v);
  if (g == Glyph::kLeft) v = n - 1 - v;
  // A triangle of (n + 1) / 2 rows, centred vertically, widest on its first row. For n = 6: rows 1
  // to 3; the first covers u 0 to 5, the last only u 2 and 3.
  const int height = (n + 1) / 2, top = (n - height) / 2;
  const int row = v - top;
  if (row < 0 || row >= height) return false;
  const double half = (height - 1 - row) + 0.5;
  return std::fabs(u - (n - 1) / 2.0) <= half;
}

// The caption glyphs: thin shapes over the box.
bool CaptionGlyphAt(Glyph glyph, int u, int v, int n) {
  // Here n is one less than the glyph's box, so coordinates run 0 to n inclusive and shapes can
  // reach the box's last row and column.
  switch (glyph) {
    case Glyph::kClose:
      return u == v || u == n - v;
    case Glyph::kMaximize:
      // The maximize box has a doubled top edge, rows 0 and 1.
      return u == 0 || u == n || v == 0 || v == 1 || v == n;
    case Glyph::kMinimize:
      return v >= n - 1;
    case Glyph::kRestore:
      // Restore is two outlines offset by two pixels: the front one at lower left, the back one
      // showing only its top and right edges.
      return ((u == 0 || u == n - 2 || v == 2 || v == n) && u <= n - 2 && v >= 2) ||
             ((v == 0 || u == n) && u >= 2 && v <= n - 2);
    default:  // help: a hook over a dot
      return (v == 0 && u > 0 && u < n) || (u == n && v > 0 && v <= n / 2) || (v == n / 2 && u >= n / 2) ||
             (u == n / 2 && v >= n / 2 && v <= n - 2) || (u == n / 2 && v == n);
  }
}

// Whether the glyph covers (x, y) of a w x h frame.
bool GlyphAt(Glyph g, int w, int h, int x, int y) {
  if (g == Glyph::kNone) return false;
  // Marks sit in a box inset by a quarter of the shorter side (at least 2), other glyphs in the
  // middle third. A 13 x 13 check box: inset 3, box 7 x 7 starting at (3, 3); an 18-pixel caption
  // button: inset 6, box 6.
  const int side = std::min(w, h);
  const bool mark = g == Glyph::kTick || g == Glyph::kDot || g == Glyph::kMixed || g == Glyph::kCross ||
                    g == Glyph::kPlus || g == Glyph::kMinus || g == Glyph::kBullet;
  const int inset = mark ? std::max(2, side / 4) : side / 3;
  const int n = side - 2 * inset;  // the glyph's box, centred
  const int u = x - (w - n) / 2, v = y - (h - n) / 2;
  // Outside the glyph's box, or when the frame is too small for a box, nothing is covered.
  if (n <= 0 || u < 0 || v < 0 || u >= n || v >= n) return false;
  const double c = (n - 1) / 2.0, s = n - 1;
  switch (g) {
    case Glyph::kTick:
      // The tick is two strokes 0.75 wide: from the left, a little below the middle, down to the
      // bottom at 38% across, then up to the top right.
      return NearSegment(u, v, 0, 0.55 * s, 0.38 * s, 0.9 * s, 0.75) ||
             NearSegment(u, v, 0.38 * s, 0.9 * s, s, 0.1 * s, 0.75);
    case Glyph::kDot:
      return std::hypot(u - c, v - c) <= n / 3.0;
    case Glyph::kBullet:
      return std::hypot(u - c, v - c) <= n / 4.0 + 0.3;
    case Glyph::kMixed:
      return u >= 1 && v >= 1 && u < n - 1 && v < n - 1;
    case Glyph::kCross:
      return NearSegment(u, v, 0, 0, s, s, 0.7) || NearSegment(u, v, 0, s, s, 0, 0.7);
    case Glyph::kPlus:
      return std::fabs(v - c) < 0.6 || std::fabs(u - c) < 0.6;
    case Glyph::kMinus:
      return std::fabs(v - c) < 0.6;
    case Glyph::kGrip:
      // The grip dots every other column on the box's top, middle and bottom rows.
      return u % 2 == 0 && (v == 0 || v == n / 2 || v == n - 1);
    case Glyph::kUp:
    case Glyph::kDown:
    case Glyph::kLeft:
    case Glyph::kRight:
      return ArrowAt(g, u, v, n);
    default:
      return CaptionGlyphAt(g, u, v, n - 1);
  }
}

}  // namespace

// Only ASCII a to z are raised; every other character is kept.
std::u16string Upper(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& ch : out)
    if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
  return out;
}

COLORREF PartFace(std::u16string_view className, int part, int state) {
  // The palette's face before any shift; demo_skin.cpp shifts it to make each part's colour
  // unique.
  return ClassLook(Upper(className), part, state).fill;
}

Look PartLook(std::u16string_view className, int part, int state, COLORREF fill) {
  // The class's look with the caller's fill, so the drawn face is the unique colour while border,
  // glyph and ink stay the palette's.
  Look look = ClassLook(Upper(className), part, state);
  look.fill = fill;
  return look;
}

COLORREF CaptionButtonFace(int part, int state) {
  // Parts 18 to 20 are close buttons, red when hot or pressed. States 1 to 4 are active, 5 to 8
  // inactive: state 6 on a close part is hot, the bright red, whether active or not.
  const bool close = part >= 18 && part <= 20;
  const bool active = state <= 4;
  switch ((std::max(state, 1) - 1) % 4) {
    case 1:
      return close ? RGB(214, 72, 64) : active ? RGB(96, 146, 214) : RGB(164, 174, 194);
    case 2:
      return close ? RGB(170, 44, 38) : active ? RGB(28, 72, 134) : RGB(118, 128, 150);
    case 3:
      return active ? RGB(92, 124, 164) : RGB(152, 158, 170);
    default:
      return active ? RGB(60, 114, 186) : RGB(140, 150, 170);
  }
}

// The shape decides the key and border pixels first; any pixel left falls through to the glyph
// test and then the fill.
COLORREF FramePixel(const Look& look, int w, int h, int x, int y) {
  const bool edgeX = x == 0 || x == w - 1, edgeY = y == 0 || y == h - 1;
  switch (look.shape) {
    case Shape::kCircle: {
      // For a 13 x 13 radio button the centre is (6, 6) and r is 6.5: the corner (0, 0) lies 8.5
      // away and is keyed, while (0, 6) at distance 6 falls in the border band between 5.2 and
      // 6.3.
      const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, r = std::min(w, h) / 2.0;
      const double d = std::hypot(x - cx, y - cy);
      if (d > r - 0.2) return kKey;
      if (d > r - 1.3) return look.border;
      break;
    }
    case Shape::kBox:
      // Keyed corner pixels become transparent through the magenta key, which rounds the box by
      // one pixel.
      if (edgeX && edgeY) return kKey;  // rounded by the corner pixels
      if (edgeX || edgeY) return look.border;
      break;
    case Shape::kVLine:
      // Lines use the palette's normal border colour, not the look's border.
      if (x == w / 2) return kBorder;
      break;
    case Shape::kHLine:
      if (y == h / 2) return kBorder;
      break;
    case Shape::kBare:
      break;
  }
  // Bare and line shapes can still carry a glyph, as the menu's submenu arrow on its bare
  // background does.
  return GlyphAt(look.glyph, w, h, x, y) ? look.ink : look.fill;
}

}  // namespace ornatex::demo
