// The demo skin's look: one slate-blue palette, the role each (class, part, state) plays in
// it (a face, hot, pressed, disabled, checked ...), the glyph drawn on it (tick, dot, arrows,
// plus and minus, grips) and the pixels of one frame. demo_skin.cpp writes the files.
#pragma once

#include <string>
#include <string_view>

#include <win/types.h>

namespace ornatex::demo {

inline constexpr COLORREF kKey = RGB(255, 0, 255);

// The palette's fixed inks: borders and glyphs. Faces take their colours from PartFill.
inline constexpr COLORREF kInk = RGB(31, 53, 80);
inline constexpr COLORREF kInkDisabled = RGB(158, 166, 179);
inline constexpr COLORREF kInkOnAccent = RGB(255, 255, 255);
inline constexpr COLORREF kBorder = RGB(128, 142, 164);
inline constexpr COLORREF kBorderHot = RGB(58, 120, 196);
inline constexpr COLORREF kBorderPressed = RGB(38, 86, 150);
inline constexpr COLORREF kBorderDisabled = RGB(194, 200, 210);
inline constexpr COLORREF kBorderAccent = RGB(30, 84, 156);

enum class Shape { kBox, kCircle, kVLine, kHLine, kBare };
enum class Glyph {
  kNone,
  kTick,
  kDot,
  kMixed,
  kCross,
  kUp,
  kDown,
  kLeft,
  kRight,
  kPlus,
  kMinus,
  kGrip,
  kBullet,
  kClose,
  kMaximize,
  kMinimize,
  kRestore,
  kHelp
};

// How one frame looks: its outline, face, border and glyph.
struct Look {
  Shape shape = Shape::kBox;
  COLORREF fill = 0;
  COLORREF border = kBorder;
  Glyph glyph = Glyph::kNone;
  COLORREF ink = kInk;
};

// The frame of a part in a state (class names in any case); `fill` is the part's colour,
// unique across the skin.
Look PartLook(std::u16string_view className, int part, int state, COLORREF fill);
// The palette colour a part's face takes in a state, before it is made unique.
COLORREF PartFace(std::u16string_view className, int part, int state);
// The caption buttons' faces: 1 normal, 2 hot, 3 pressed, 4 disabled, 5-8 the same inactive.
COLORREF CaptionButtonFace(int part, int state);
// A frame's pixel at (x, y) of w x h; the key outside its shape.
COLORREF FramePixel(const Look& look, int w, int h, int x, int y);

std::u16string Upper(std::u16string_view s);

}  // namespace ornatex::demo
