// The demo skin: made entirely by this code (no skin made elsewhere is read or shipped), for
// `vantorel skin-make` and for tests that need a whole skin. One slate-blue palette: light
// faces that turn blue when hot and darker when pressed, greyed when disabled, the accent
// blue for what is checked, chosen or the default. It holds
//   - the "WINDOW" caption and frame edges as PNG with alpha, the caption's top corners
//     rounded (transparent), active and inactive frames stacked;
//   - the caption buttons as BMP strips keyed with magenta, one frame per state with a
//     white glyph (close, maximize, minimize, restore, help) in the middle third;
//   - a BMP strip for every part of the classes the demo dialog shows ("BUTTON", "EDIT",
//     "COMBOBOX", "LISTBOX", "SCROLLBAR", "TAB", "HEADER", "LISTVIEW", "TREEVIEW",
//     "TRACKBAR", "PROGRESS", "SPIN", "STATUS", "TOOLBAR") and "MENU": each state a face in
//     a one-pixel border of its state with magenta corner pixels (radio buttons round), and
//     the glyphs that tell the state: the tick of a checked box, the mixed box's square, the
//     dot of a chosen radio button, the arrows of scroll bars, spins, drop-down and split
//     parts, the tree's plus and minus, grips, the menu's tick, bullet and submenu arrow;
//   - the 31 system-metric colours, caption heights and fonts under "SysMetrics".
// Its INI file is "demo.ini"; "themes.ini" names it, so its module package (made by
// KtkPackSkinFolder) opens with an empty INI name.
#pragma once

#include <string>
#include <string_view>

#include <win/types.h>

#include "ornatex/export.h"

inline constexpr char16_t kKtkDemoSkinIni[] = u"demo.ini";

// Writes the demo skin into the folder (made when missing). False with `failure` naming
// the file that could not be written.
ORNATEX_API bool KtkWriteDemoSkin(const std::string& folder, std::string* failure);

// The colours the demo skin paints with, for those who probe its pictures:
// a part's colour in a state fills its frame inside the one-pixel border, around its glyph
// (which keeps to the middle of the frame); each is the palette's colour for the state,
// shifted by a step no eye sees so that no two (class, part, state) share one. CLR_INVALID
// for a part or state the skin does not have. Class names in any case.
ORNATEX_API COLORREF KtkDemoSkinPartColor(std::u16string_view className, int part, int state);
// The caption's body colour and the frame edges' colour, active or inactive.
ORNATEX_API COLORREF KtkDemoSkinCaptionColor(BOOL active);
ORNATEX_API COLORREF KtkDemoSkinEdgeColor(BOOL active);
// The system-metric colour of an index 0 to 30 (CLR_INVALID outside).
ORNATEX_API COLORREF KtkDemoSkinSysColor(int index);
// The radius of the caption's rounded top corners, in image pixels (kept unscaled).
inline constexpr int kKtkDemoSkinCornerRadius = 7;
