// The window, dialog and control style names a dialog or menu statement may use, as the
// system's headers define them (a source's own #define lines come on top).
#include "Symbols.h"

namespace kx2rc {

namespace {

// One name from the system headers and its value. The tables below are constexpr arrays of these,
// grouped by the kind of window they apply to.
struct Symbol {
  const char* name;
  uint32_t value;
};

// Window styles
constexpr Symbol kWindowStyles[] = {
    {"WS_OVERLAPPED", 0x00000000},
    {"WS_POPUP", 0x80000000},
    {"WS_CHILD", 0x40000000},
    {"WS_MINIMIZE", 0x20000000},
    {"WS_VISIBLE", 0x10000000},
    {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000},
    {"WS_CLIPCHILDREN", 0x02000000},
    {"WS_MAXIMIZE", 0x01000000},
    {"WS_CAPTION", 0x00C00000},
    {"WS_BORDER", 0x00800000},
    {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000},
    {"WS_HSCROLL", 0x00100000},
    {"WS_SYSMENU", 0x00080000},
    {"WS_THICKFRAME", 0x00040000},
    {"WS_GROUP", 0x00020000},
    {"WS_TABSTOP", 0x00010000},
    {"WS_MINIMIZEBOX", 0x00020000},
    {"WS_MAXIMIZEBOX", 0x00010000},
    {"WS_OVERLAPPEDWINDOW", 0x00CF0000},
    {"WS_POPUPWINDOW", 0x80880000},
    {"WS_EX_DLGMODALFRAME", 0x00000001},
    {"WS_EX_NOPARENTNOTIFY", 0x00000004},
    {"WS_EX_TOPMOST", 0x00000008},
    {"WS_EX_ACCEPTFILES", 0x00000010},
    {"WS_EX_TRANSPARENT", 0x00000020},
    {"WS_EX_TOOLWINDOW", 0x00000080},
    {"WS_EX_WINDOWEDGE", 0x00000100},
    {"WS_EX_CLIENTEDGE", 0x00000200},
    {"WS_EX_CONTEXTHELP", 0x00000400},
    {"WS_EX_RIGHT", 0x00001000},
    {"WS_EX_RTLREADING", 0x00002000},
    {"WS_EX_LEFTSCROLLBAR", 0x00004000},
    {"WS_EX_CONTROLPARENT", 0x00010000},
    {"WS_EX_STATICEDGE", 0x00020000},
    {"WS_EX_APPWINDOW", 0x00040000},
};

// Dialog styles
constexpr Symbol kDialogStyles[] = {
    {"DS_ABSALIGN", 0x01},      {"DS_SYSMODAL", 0x02},       {"DS_3DLOOK", 0x04},    {"DS_FIXEDSYS", 0x08},
    {"DS_NOFAILCREATE", 0x10},  {"DS_LOCALEDIT", 0x20},      {"DS_SETFONT", 0x40},   {"DS_MODALFRAME", 0x80},
    {"DS_NOIDLEMSG", 0x100},    {"DS_SETFOREGROUND", 0x200}, {"DS_CONTROL", 0x400},  {"DS_CENTER", 0x800},
    {"DS_CENTERMOUSE", 0x1000}, {"DS_CONTEXTHELP", 0x2000},  {"DS_SHELLFONT", 0x48},
};

// Buttons
constexpr Symbol kButtonStyles[] = {
    {"BS_PUSHBUTTON", 0x0},  {"BS_DEFPUSHBUTTON", 0x1},   {"BS_CHECKBOX", 0x2},   {"BS_AUTOCHECKBOX", 0x3},
    {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5},          {"BS_AUTO3STATE", 0x6}, {"BS_GROUPBOX", 0x7},
    {"BS_USERBUTTON", 0x8},  {"BS_AUTORADIOBUTTON", 0x9}, {"BS_PUSHBOX", 0xA},    {"BS_OWNERDRAW", 0xB},
    {"BS_SPLITBUTTON", 0xC}, {"BS_DEFSPLITBUTTON", 0xD},  {"BS_LEFTTEXT", 0x20},  {"BS_RIGHTBUTTON", 0x20},
    {"BS_ICON", 0x40},       {"BS_BITMAP", 0x80},         {"BS_LEFT", 0x100},     {"BS_RIGHT", 0x200},
    {"BS_CENTER", 0x300},    {"BS_TOP", 0x400},           {"BS_BOTTOM", 0x800},   {"BS_VCENTER", 0xC00},
    {"BS_PUSHLIKE", 0x1000}, {"BS_MULTILINE", 0x2000},    {"BS_NOTIFY", 0x4000},  {"BS_FLAT", 0x8000},
};

// Statics
constexpr Symbol kStaticStyles[] = {
    {"SS_LEFT", 0x0},
    {"SS_CENTER", 0x1},
    {"SS_RIGHT", 0x2},
    {"SS_ICON", 0x3},
    {"SS_BLACKRECT", 0x4},
    {"SS_GRAYRECT", 0x5},
    {"SS_WHITERECT", 0x6},
    {"SS_BLACKFRAME", 0x7},
    {"SS_GRAYFRAME", 0x8},
    {"SS_WHITEFRAME", 0x9},
    {"SS_SIMPLE", 0xB},
    {"SS_LEFTNOWORDWRAP", 0xC},
    {"SS_OWNERDRAW", 0xD},
    {"SS_BITMAP", 0xE},
    {"SS_ETCHEDHORZ", 0x10},
    {"SS_ETCHEDVERT", 0x11},
    {"SS_ETCHEDFRAME", 0x12},
    {"SS_NOPREFIX", 0x80},
    {"SS_NOTIFY", 0x100},
    {"SS_CENTERIMAGE", 0x200},
    {"SS_RIGHTJUST", 0x400},
    {"SS_SUNKEN", 0x1000},
    {"SS_ENDELLIPSIS", 0x4000},
    {"SS_PATHELLIPSIS", 0x8000},
    {"SS_WORDELLIPSIS", 0xC000},
};

// Edits
constexpr Symbol kEditStyles[] = {
    {"ES_LEFT", 0x0},          {"ES_CENTER", 0x1},      {"ES_RIGHT", 0x2},        {"ES_MULTILINE", 0x4},
    {"ES_UPPERCASE", 0x8},     {"ES_LOWERCASE", 0x10},  {"ES_PASSWORD", 0x20},    {"ES_AUTOVSCROLL", 0x40},
    {"ES_AUTOHSCROLL", 0x80},  {"ES_NOHIDESEL", 0x100}, {"ES_OEMCONVERT", 0x400}, {"ES_READONLY", 0x800},
    {"ES_WANTRETURN", 0x1000}, {"ES_NUMBER", 0x2000},
};

// List boxes
constexpr Symbol kListBoxStyles[] = {
    {"LBS_NOTIFY", 0x1},
    {"LBS_SORT", 0x2},
    {"LBS_NOREDRAW", 0x4},
    {"LBS_MULTIPLESEL", 0x8},
    {"LBS_OWNERDRAWFIXED", 0x10},
    {"LBS_OWNERDRAWVARIABLE", 0x20},
    {"LBS_HASSTRINGS", 0x40},
    {"LBS_USETABSTOPS", 0x80},
    {"LBS_NOINTEGRALHEIGHT", 0x100},
    {"LBS_MULTICOLUMN", 0x200},
    {"LBS_WANTKEYBOARDINPUT", 0x400},
    {"LBS_EXTENDEDSEL", 0x800},
    {"LBS_DISABLENOSCROLL", 0x1000},
    {"LBS_NOSEL", 0x4000},
    {"LBS_STANDARD", 0x00A00003},
};

// Combo boxes
constexpr Symbol kComboBoxStyles[] = {
    {"CBS_SIMPLE", 0x1},
    {"CBS_DROPDOWN", 0x2},
    {"CBS_DROPDOWNLIST", 0x3},
    {"CBS_OWNERDRAWFIXED", 0x10},
    {"CBS_OWNERDRAWVARIABLE", 0x20},
    {"CBS_AUTOHSCROLL", 0x40},
    {"CBS_OEMCONVERT", 0x80},
    {"CBS_SORT", 0x100},
    {"CBS_HASSTRINGS", 0x200},
    {"CBS_NOINTEGRALHEIGHT", 0x400},
    {"CBS_DISABLENOSCROLL", 0x800},
    {"CBS_UPPERCASE", 0x2000},
    {"CBS_LOWERCASE", 0x4000},
};

// Scroll bars
constexpr Symbol kScrollBarStyles[] = {
    {"SBS_HORZ", 0x0},
    {"SBS_VERT", 0x1},
    {"SBS_TOPALIGN", 0x2},
    {"SBS_LEFTALIGN", 0x2},
    {"SBS_BOTTOMALIGN", 0x4},
    {"SBS_RIGHTALIGN", 0x4},
    {"SBS_SIZEBOXTOPLEFTALIGN", 0x2},
    {"SBS_SIZEBOXBOTTOMRIGHTALIGN", 0x4},
    {"SBS_SIZEBOX", 0x8},
    {"SBS_SIZEGRIP", 0x10},
};

// Dialog answers
constexpr Symbol kDialogAnswers[] = {
    {"IDOK", 1},  {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5},
    {"IDYES", 6}, {"IDNO", 7},     {"IDCLOSE", 8}, {"IDHELP", 9},  {"IDC_STATIC", 0xFFFFFFFF},
};

}  // namespace

// The map is built on the first call and returned by reference, so every caller shares it. C++11
// initializes a function-local static once, even when first calls happen concurrently.
const std::map<std::string, uint32_t>& WindowSymbols() {
  static const std::map<std::string, uint32_t> kSymbols = [] {
    std::map<std::string, uint32_t> symbols;
    auto add = [&](const auto& group) {
      // emplace keeps the first value if a name repeats. Because the map is keyed by name, equal
      // values under different names coexist; for example, WS_GROUP and WS_MINIMIZEBOX are both
      // 0x00020000.
      for (const Symbol& symbol : group) symbols.emplace(symbol.name, symbol.value);
    };
    // Composite entries are stored already combined: WS_OVERLAPPEDWINDOW 0x00CF0000 = WS_CAPTION
    // 0x00C00000 | WS_SYSMENU 0x00080000 | WS_THICKFRAME 0x00040000 | WS_MINIMIZEBOX 0x00020000 |
    // WS_MAXIMIZEBOX 0x00010000. The WS_EX_ names share this one map with the WS_ names.
    add(kWindowStyles);
    // DS_SHELLFONT 0x48 is DS_SETFONT 0x40 | DS_FIXEDSYS 0x08, so using it also sets the font bit.
    add(kDialogStyles);
    // Values 0x0 to 0xD are button types, to be used one at a time rather than combined. The
    // alignment values do combine: BS_CENTER 0x300 is BS_LEFT | BS_RIGHT, and BS_VCENTER 0xC00 is
    // BS_TOP | BS_BOTTOM.
    add(kButtonStyles);
    // SS_WORDELLIPSIS 0xC000 equals SS_ENDELLIPSIS 0x4000 | SS_PATHELLIPSIS 0x8000.
    add(kStaticStyles);
    add(kEditStyles);
    // LBS_STANDARD 0x00A00003 = WS_VSCROLL 0x00200000 | WS_BORDER 0x00800000 | LBS_SORT 0x2 |
    // LBS_NOTIFY 0x1, so it carries window style bits as well.
    add(kListBoxStyles);
    add(kComboBoxStyles);
    // Several alignment names share a value (SBS_TOPALIGN and SBS_LEFTALIGN are both 0x2); the map
    // keeps each of them under its own name.
    add(kScrollBarStyles);
    // IDC_STATIC is 0xFFFFFFFF, which is -1 as an unsigned 32-bit number.
    add(kDialogAnswers);
    return symbols;
  }();
  return kSymbols;
}

}  // namespace kx2rc
