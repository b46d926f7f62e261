// An integer or NULL where an exported window-system entry takes a text or a record is
// never a crash: Windows' documented answer where it has one (a resource id or an atom
// below 0x10000, a NULL that means "none"), else the entry's failure value with
// ERROR_INVALID_PARAMETER. One table over the entries the modules call.
#include <functional>
#include <string>
#include <vector>

#include "comctl_test_support.h"
#include "order_test_support.h"
#include "win/commctrl.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/gdi_text.h"
#include "win/menu.h"
#include "win/user_draw.h"
#include "win/user_keyboard.h"
#include "win/user_monitor.h"
#include "win/user_system.h"
#include "win/userres.h"

namespace user_bad_pointer_test {

namespace {

// What a caller may pass where a pointer goes without it being one: a small integer (an
// atom's or a resource id's range) and one that names no memory.
constexpr uintptr_t kIntegers[] = {0x1234, 0xdeadbeef};
// Holds the integer currently handed out as a bad pointer. Tests step it through kIntegers and set
// it back to the first value when they finish.
uintptr_t g_integer = kIntegers[0];

// Reads g_integer at the moment of the call, so lambdas that call Int() use the value current when
// the case runs.
template <class T = void>
T* Int() {
  return reinterpret_cast<T*>(g_integer);
}
// Gives the same integer as a message's lParam, for messages whose lParam is a text or a record.
LPARAM IntParam() { return static_cast<LPARAM>(g_integer); }

constexpr DWORD kAnyError = 0xFFFFFFFF;   // the entry's own code, whichever it is
constexpr DWORD kUnchanged = 0xFFFFFFFE;  // the last error is left as it was

// Describes one call and what it must produce. what labels failures, and call returns the entry's
// result widened to LONG_PTR. answer is the expected result, and error is the expected last error
// or one of the two markers above. Unless a case says otherwise, it defaults to
// ERROR_INVALID_PARAMETER.
struct Case {
  const char* what;
  std::function<LONG_PTR()> call;
  LONG_PTR answer;
  DWORD error = ERROR_INVALID_PARAMETER;
};

class BadPointer : public usertest::WindowTest {
 protected:
  // The window has WS_VSCROLL so the SB_VERT scroll calls have a bar, and the title "Kept" is
  // checked after a bad WM_SETTEXT. The menu has item 10 for the by-command menu cases, and the
  // image list and window DC serve the remaining entries.
  void SetUp() override {
    WindowTest::SetUp();
    window_ = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL, nullptr, RECT{10, 10, 210, 160});
    SetWindowTextW(window_, u"Kept");
    menu_ = CreatePopupMenu();
    AppendMenuW(menu_, MF_STRING, 10, u"One");
    images_ = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    dc_ = GetDC(window_);
  }
  // Each object is released in reverse order of creation. The DC goes back before the base class
  // destroys the window.
  void TearDown() override {
    ReleaseDC(window_, dc_);
    ImageList_Destroy(images_);
    DestroyMenu(menu_);
    WindowTest::TearDown();
  }

  // The handles are copied into locals so each [=] lambda captures plain values. Only the pointer
  // argument under test is bad; every other argument is sound.
  std::vector<Case> Cases() {
    HWND h = window_;
    HMENU m = menu_;
    HIMAGELIST il = images_;
    HDC dc = dc_;
    // A real monitor handle ensures GetMonitorInfoW can fail only because of its record pointer.
    HMONITOR monitor = MonitorFromWindow(h, MONITOR_DEFAULTTOPRIMARY);
    // text and buffer take g_integer when Cases() is built. The test rebuilds the table after each
    // change to g_integer, so both follow the loop.
    const auto text = Int<const WCHAR>();
    const auto buffer = Int<WCHAR>();
    // atom is always 0x1234, whatever g_integer holds, so the atom and id cases always pass a
    // value below 0x10000.
    const auto atom = reinterpret_cast<const WCHAR*>(kIntegers[0]);  // an atom or a resource id
    return {
        // Window text and class names.
        {"DefWindowProcW WM_SETTEXT", [=] { return DefWindowProcW(h, WM_SETTEXT, 0, IntParam()); }, 0},
        {"DefWindowProcW WM_GETTEXT", [=] { return DefWindowProcW(h, WM_GETTEXT, 10, IntParam()); }, 0},
        {"SetWindowTextW", [=] { return LONG_PTR{SetWindowTextW(h, text)}; }, FALSE},
        {"GetWindowTextW", [=] { return LONG_PTR{GetWindowTextW(h, buffer, 10)}; }, 0},
        {"GetClassNameW", [=] { return LONG_PTR{GetClassNameW(h, buffer, 10)}; }, 0},
        {"GetDlgItemTextW", [=] { return LONG_PTR{GetDlgItemTextW(h, 5, buffer, 10)}; }, 0, kAnyError},
        {"GetKeyNameTextW", [=] { return LONG_PTR{GetKeyNameTextW(0x1E0000, buffer, 10)}; }, 0},
        {"RegisterWindowMessageW", [=] { return LONG_PTR{RegisterWindowMessageW(text)}; }, 0},
        // Other messages of DefWindowProcW that carry a record.
        {"DefWindowProcW WM_NCCALCSIZE", [=] { return DefWindowProcW(h, WM_NCCALCSIZE, FALSE, IntParam()); }, 0,
         kUnchanged},
        {"DefWindowProcW WM_WINDOWPOSCHANGING", [=] { return DefWindowProcW(h, WM_WINDOWPOSCHANGING, 0, IntParam()); },
         0, kUnchanged},
        {"DefWindowProcW WM_WINDOWPOSCHANGED", [=] { return DefWindowProcW(h, WM_WINDOWPOSCHANGED, 0, IntParam()); }, 0,
         kUnchanged},
        {"DefWindowProcW WM_GETMINMAXINFO", [=] { return DefWindowProcW(h, WM_GETMINMAXINFO, 0, IntParam()); }, 0,
         kUnchanged},
        // Classes and windows by name: a value below 0x10000 is an atom.
        {"GetClassInfoW atom",
         [=] {
           // The record is sound, so only the name is under test. As an atom, 0x1234 names no
           // registered class, which gives FALSE with ERROR_CLASS_DOES_NOT_EXIST.
           WNDCLASSW wc{};
           return LONG_PTR{GetClassInfoW(nullptr, atom, &wc)};
         },
         FALSE, ERROR_CLASS_DOES_NOT_EXIST},
        {"GetClassInfoW record", [=] { return LONG_PTR{GetClassInfoW(nullptr, u"JournalWindow", Int<WNDCLASSW>())}; },
         FALSE},
        {"RegisterClassW", [=] { return LONG_PTR{RegisterClassW(Int<const WNDCLASSW>())}; }, 0},
        {"UnregisterClassW atom", [=] { return LONG_PTR{UnregisterClassW(atom, nullptr)}; }, FALSE,
         ERROR_CLASS_DOES_NOT_EXIST},
        {"CreateWindowExW class atom",
         [=] {
           // An unknown class atom fails with ERROR_CANNOT_FIND_WND_CLASS rather than the
           // parameter error.
           return reinterpret_cast<LONG_PTR>(
               CreateWindowExW(0, atom, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
         },
         0, ERROR_CANNOT_FIND_WND_CLASS},
        {"CreateWindowExW title",
         [=] {
           // The class exists, so only the integer title makes the creation fail.
           return reinterpret_cast<LONG_PTR>(
               CreateWindowExW(0, u"JournalWindow", text, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
         },
         0},
        {"FindWindowW title", [=] { return reinterpret_cast<LONG_PTR>(FindWindowW(nullptr, text)); }, 0},
        {"FindWindowExW title",
         [=] { return reinterpret_cast<LONG_PTR>(FindWindowExW(nullptr, nullptr, u"JournalWindow", text)); }, 0},
        {"GetPropW atom", [=] { return reinterpret_cast<LONG_PTR>(GetPropW(h, atom)); }, 0, kUnchanged},  // none
        // Rectangles and points.
        {"GetWindowRect", [=] { return LONG_PTR{GetWindowRect(h, Int<RECT>())}; }, FALSE},
        {"GetWindowRect NULL", [=] { return LONG_PTR{GetWindowRect(h, nullptr)}; }, FALSE},
        {"GetClientRect", [=] { return LONG_PTR{GetClientRect(h, Int<RECT>())}; }, FALSE},
        {"ClientToScreen", [=] { return LONG_PTR{ClientToScreen(h, Int<POINT>())}; }, FALSE},
        {"ClientToScreen no window", [=] { return LONG_PTR{ClientToScreen(nullptr, nullptr)}; }, FALSE,
         ERROR_INVALID_WINDOW_HANDLE},  // the window is asked about first
        {"ScreenToClient", [=] { return LONG_PTR{ScreenToClient(h, Int<POINT>())}; }, FALSE},
        {"MapWindowPoints", [=] { return LONG_PTR{MapWindowPoints(h, nullptr, Int<POINT>(), 2)}; }, 0},
        {"GetCursorPos", [=] { return LONG_PTR{GetCursorPos(Int<POINT>())}; }, FALSE},
        {"AdjustWindowRectEx", [=] { return LONG_PTR{AdjustWindowRectEx(Int<RECT>(), WS_CAPTION, FALSE, 0)}; }, FALSE},
        {"InvalidateRect", [=] { return LONG_PTR{InvalidateRect(h, Int<const RECT>(), FALSE)}; }, FALSE},
        {"RedrawWindow", [=] { return LONG_PTR{RedrawWindow(h, Int<const RECT>(), nullptr, RDW_INVALIDATE)}; }, FALSE},
        {"EqualRect", [=] { return LONG_PTR{EqualRect(Int<const RECT>(), Int<const RECT>())}; }, FALSE},
        {"InflateRect", [=] { return LONG_PTR{InflateRect(Int<RECT>(), 1, 1)}; }, FALSE},
        {"OffsetRect", [=] { return LONG_PTR{OffsetRect(Int<RECT>(), 1, 1)}; }, FALSE},
        {"IntersectRect", [=] { return LONG_PTR{IntersectRect(Int<RECT>(), Int<const RECT>(), Int<const RECT>())}; },
         FALSE},
        {"IsRectEmpty", [=] { return LONG_PTR{IsRectEmpty(Int<const RECT>())}; }, TRUE},  // nothing is empty
        {"PtInRect",
         [=] {
           // The point is sound. Only the rectangle pointer is an integer, and the answer is
           // FALSE.
           return LONG_PTR{PtInRect(Int<const RECT>(), POINT{1, 1})};
         },
         FALSE},
        {"MonitorFromRect",
         [=] { return reinterpret_cast<LONG_PTR>(MonitorFromRect(Int<const RECT>(), MONITOR_DEFAULTTONULL)); }, 0},
        {"GetMonitorInfoW", [=] { return LONG_PTR{GetMonitorInfoW(monitor, Int<MONITORINFO>())}; }, FALSE},
        {"SystemParametersInfoW", [=] { return LONG_PTR{SystemParametersInfoW(SPI_GETWORKAREA, 0, Int(), 0)}; }, FALSE},
        {"MapDialogRect", [=] { return LONG_PTR{MapDialogRect(h, Int<RECT>())}; }, FALSE, kAnyError},
        // Painting and drawing.
        {"BeginPaint", [=] { return reinterpret_cast<LONG_PTR>(BeginPaint(h, Int<PAINTSTRUCT>())); }, 0},
        {"EndPaint", [=] { return LONG_PTR{EndPaint(h, Int<const PAINTSTRUCT>())}; }, TRUE, kUnchanged},  // always
        {"DrawEdge", [=] { return LONG_PTR{DrawEdge(dc, Int<RECT>(), EDGE_RAISED, BF_RECT)}; }, FALSE},
        {"DrawFocusRect", [=] { return LONG_PTR{DrawFocusRect(dc, Int<const RECT>())}; }, FALSE},
        // Messages.
        {"GetMessageW", [=] { return LONG_PTR{GetMessageW(Int<MSG>(), nullptr, 0, 0)}; }, -1},  // documented
        {"PeekMessageW", [=] { return LONG_PTR{PeekMessageW(Int<MSG>(), nullptr, 0, 0, PM_NOREMOVE)}; }, FALSE},
        {"TranslateMessage", [=] { return LONG_PTR{TranslateMessage(Int<const MSG>())}; }, FALSE},
        {"DispatchMessageW", [=] { return DispatchMessageW(Int<const MSG>()); }, 0},
        {"IsDialogMessageW", [=] { return LONG_PTR{IsDialogMessageW(h, Int<MSG>())}; }, FALSE},
        {"TrackMouseEvent", [=] { return LONG_PTR{TrackMouseEvent(Int<TRACKMOUSEEVENT>())}; }, FALSE},
        {"GetKeyboardState", [=] { return LONG_PTR{GetKeyboardState(Int<BYTE>())}; }, FALSE},
        // Scroll bars.
        {"GetScrollInfo", [=] { return LONG_PTR{GetScrollInfo(h, SB_VERT, Int<SCROLLINFO>())}; }, FALSE},
        {"SetScrollInfo", [=] { return LONG_PTR{SetScrollInfo(h, SB_VERT, Int<const SCROLLINFO>(), TRUE)}; }, 0},
        {"FlatSB_GetScrollProp", [=] { return LONG_PTR{FlatSB_GetScrollProp(h, WSB_PROP_CXVSCROLL, Int<INT>())}; },
         FALSE},
        // Menus.
        {"AppendMenuW", [=] { return LONG_PTR{AppendMenuW(m, MF_STRING, 11, text)}; }, FALSE},
        {"ModifyMenuW", [=] { return LONG_PTR{ModifyMenuW(m, 10, MF_BYCOMMAND | MF_STRING, 10, text)}; }, FALSE},
        {"GetMenuStringW", [=] { return LONG_PTR{GetMenuStringW(m, 10, buffer, 10, MF_BYCOMMAND)}; }, 0},
        {"GetMenuItemInfoW", [=] { return LONG_PTR{GetMenuItemInfoW(m, 10, FALSE, Int<MENUITEMINFOW>())}; }, FALSE},
        {"SetMenuItemInfoW", [=] { return LONG_PTR{SetMenuItemInfoW(m, 10, FALSE, Int<const MENUITEMINFOW>())}; },
         FALSE},
        {"GetMenuInfo", [=] { return LONG_PTR{GetMenuInfo(m, Int<MENUINFO>())}; }, FALSE},
        {"SetMenuInfo", [=] { return LONG_PTR{SetMenuInfo(m, Int<const MENUINFO>())}; }, FALSE},
        {"LoadMenuIndirectW", [=] { return reinterpret_cast<LONG_PTR>(LoadMenuIndirectW(Int<const void>())); }, 0},
        {"TrackPopupMenuEx", [=] { return LONG_PTR{TrackPopupMenuEx(m, TPM_RETURNCMD, 0, 0, h, Int<TPMPARAMS>())}; },
         FALSE},
        // Resources: a value below 0x10000 is an id.
        {"LoadCursorW id", [=] { return reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, atom)); }, 0, kAnyError},
        {"LoadIconW id", [=] { return reinterpret_cast<LONG_PTR>(LoadIconW(nullptr, atom)); }, 0, kAnyError},
        {"LoadBitmapW id", [=] { return reinterpret_cast<LONG_PTR>(LoadBitmapW(nullptr, atom)); }, 0, kAnyError},
        {"LoadMenuW id", [=] { return reinterpret_cast<LONG_PTR>(LoadMenuW(nullptr, atom)); }, 0, kAnyError},
        {"LoadImageW id", [=] { return reinterpret_cast<LONG_PTR>(LoadImageW(nullptr, atom, IMAGE_BITMAP, 0, 0, 0)); },
         0, kAnyError},
        {"GetIconInfo",
         [=] { return LONG_PTR{GetIconInfo(LoadIconW(nullptr, MAKEINTRESOURCEW(32512)), Int<ICONINFO>())}; }, FALSE},
        {"CreateIconIndirect", [=] { return reinterpret_cast<LONG_PTR>(CreateIconIndirect(Int<ICONINFO>())); }, 0},
        {"CreateIconFromResourceEx",
         [=] { return reinterpret_cast<LONG_PTR>(CreateIconFromResourceEx(Int<BYTE>(), 64, TRUE, 0x30000, 0, 0, 0)); },
         0},
        {"LookupIconIdFromDirectoryEx",
         [=] { return LONG_PTR{LookupIconIdFromDirectoryEx(Int<BYTE>(), TRUE, 0, 0, 0)}; }, 0},
        // Dialogs.
        {"CreateDialogIndirectParamW",
         [=] {
           // A template pointer that is an integer yields no dialog: a null handle with
           // ERROR_INVALID_PARAMETER.
           return reinterpret_cast<LONG_PTR>(
               CreateDialogIndirectParamW(nullptr, Int<const DLGTEMPLATE>(), nullptr, nullptr, 0));
         },
         0},
        {"DialogBoxIndirectParamW",
         [=] { return LONG_PTR{DialogBoxIndirectParamW(nullptr, Int<const DLGTEMPLATE>(), nullptr, nullptr, 0)}; }, -1},
        // System colours.
        {"SetSysColors", [=] { return LONG_PTR{SetSysColors(1, Int<const INT>(), Int<const COLORREF>())}; }, FALSE},
        // Common controls.
        {"InitCommonControlsEx", [=] { return LONG_PTR{InitCommonControlsEx(Int<const INITCOMMONCONTROLSEX>())}; },
         FALSE},
        {"DllGetVersion", [=] { return LONG_PTR{DllGetVersion(Int<DLLVERSIONINFO>())}; }, E_INVALIDARG, kUnchanged},
        {"ImageList_GetIconSize", [=] { return LONG_PTR{ImageList_GetIconSize(il, Int<int>(), Int<int>())}; }, FALSE},
        {"ImageList_GetImageInfo", [=] { return LONG_PTR{ImageList_GetImageInfo(il, 0, Int<IMAGEINFO>())}; }, FALSE},
        {"ImageList_DrawIndirect", [=] { return LONG_PTR{ImageList_DrawIndirect(Int<IMAGELISTDRAWPARAMS>())}; }, FALSE},
    };
  }

  // These four handles are made in SetUp, released in TearDown, and copied into each table when it
  // is built.
  HWND window_ = nullptr;
  HMENU menu_ = nullptr;
  HIMAGELIST images_ = nullptr;
  HDC dc_ = nullptr;
};

// Setting 0xBEEF first lets the checks see whether the entry touched the last error. kUnchanged
// demands that 0xBEEF is still there; for example, EndPaint must answer TRUE and leave it alone.
// kAnyError demands anything else, and every other case demands its exact code.
void Expect(const Case& c) {
  SetLastError(0xBEEF);
  const LONG_PTR answer = c.call();
  const DWORD error = GetLastError();
  // The integer is printed in hex so a failure shows which of the two values caused it.
  EXPECT_EQ(answer, c.answer) << c.what << " given " << std::hex << g_integer;
  if (c.error == kUnchanged) {
    EXPECT_EQ(error, 0xBEEFu) << c.what;
  } else if (c.error == kAnyError) {
    EXPECT_NE(error, 0xBEEFu) << c.what << ": a failure says why";
  } else {
    EXPECT_EQ(error, c.error) << c.what << " given " << std::hex << g_integer;
  }
}

// Every entry runs once with 0x1234 and once with 0xdeadbeef, so each case covers both the atom
// and id range and an integer that names no memory.
TEST_F(BadPointer, EveryEntryAnswersInsteadOfCrashing) {
  for (uintptr_t integer : kIntegers) {
    g_integer = integer;
    for (const Case& c : Cases()) Expect(c);
  }
  // Restores the starting value so later tests see the same integer this one started with.
  g_integer = kIntegers[0];
}

// The drawing entries and the rest of the window entries, each pointer argument given an
// integer (the other arguments sound). A pointer the documentation lets be NULL means "none"
// there; elsewhere NULL fails as an integer does.
class BadDrawingPointer : public BadPointer {
 protected:
  // bmi_ describes a 4x4, 32-bit BI_RGB image whose negative height makes it top-down. The DIB
  // section is selected into the memory DC so the drawing entries have a real surface, and old_
  // keeps what the DC held before. bitmap_, region_ and brush_ are the sound objects that other
  // arguments need.
  void SetUp() override {
    BadPointer::SetUp();
    bmi_.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    memory_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    section_ = CreateDIBSection(nullptr, &bmi_, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(memory_, section_);
    bitmap_ = CreateBitmap(4, 4, 1, 32, nullptr);
    region_ = CreateRectRgn(0, 0, 10, 10);
    brush_ = CreateSolidBrush(RGB(1, 2, 3));
  }
  // The DC's original object is selected back before the DC and the section are deleted, because
  // GDI cannot delete an object that is still selected into a DC.
  void TearDown() override {
    SelectObject(memory_, old_);
    DeleteDC(memory_);
    DeleteObject(section_);
    DeleteObject(bitmap_);
    DeleteObject(region_);
    DeleteObject(brush_);
    BadPointer::TearDown();
  }

  // Answers of the entries that fail for an integer and for NULL alike.
  std::vector<Case> Drawing(bool null) {
    // In every case, only the argument wrapped in bad() is under test. All the other arguments
    // point at the fixture's real data.
    HDC dc = memory_;
    HBITMAP bm = bitmap_;
    HRGN rgn = region_;
    HBRUSH brush = brush_;
    const BITMAPINFO* bmi = &bmi_;
    const uint32_t* pixels = pixels_;
    uint32_t* out = out_;
    // The argument serves only for its type. bad(rect), for example, yields a const RECT* that is
    // null when null is set and g_integer otherwise.
    const auto bad = [null]<class T>(T*) { return null ? nullptr : reinterpret_cast<T*>(g_integer); };
    // These typed nulls only carry a pointer type into bad(); none of them is ever passed as is.
    const POINT* points = nullptr;
    const RECT* rect = nullptr;
    // fine and writable are real rectangles. They go where the other rectangle argument is the one
    // under test, as in CopyRect.
    const RECT* fine = &fine_;
    RECT* writable = &writable_;
    SIZE* size = nullptr;
    POINT* point = nullptr;
    const WCHAR* text = nullptr;
    // For NULL, any error the entry sets is accepted; for an integer, the entry must report
    // ERROR_INVALID_PARAMETER.
    const DWORD err = null ? kAnyError : DWORD{ERROR_INVALID_PARAMETER};
    HWND h = window_;
    HMENU m = menu_;
    // 0 is the common failure result. GetRgnBox and GetClipBox use ERROR instead, and
    // GetGlyphIndicesW uses GDI_ERROR_DWORD.
    const LONG_PTR fail = 0;
    std::vector<Case> cases = {
        // Bitmaps and DIBs.
        {"CreateDIBSection header",
         [=] {
           // The bits out-pointer is sound, so only the header is under test.
           void* bits = nullptr;
           return reinterpret_cast<LONG_PTR>(CreateDIBSection(dc, bad(bmi), DIB_RGB_COLORS, &bits, nullptr, 0));
         },
         fail, err},
        {"CreateDIBitmap header",
         [=] { return reinterpret_cast<LONG_PTR>(CreateDIBitmap(dc, bad(&bmi->bmiHeader), CBM_INIT, pixels, bmi, 0)); },
         fail, err},
        {"SetDIBits info", [=] { return LONG_PTR{SetDIBits(dc, bm, 0, 4, pixels, bad(bmi), 0)}; }, fail, err},
        {"SetDIBits bits", [=] { return LONG_PTR{SetDIBits(dc, bm, 0, 4, bad(pixels), bmi, 0)}; }, fail, err},
        {"GetDIBits info", [=] { return LONG_PTR{GetDIBits(dc, bm, 0, 4, out, bad(const_cast<BITMAPINFO*>(bmi)), 0)}; },
         fail, err},
        {"GetBitmapDimensionEx", [=] { return LONG_PTR{GetBitmapDimensionEx(bm, bad(size))}; }, fail, err},
        // Coordinates read back.
        {"GetWindowOrgEx", [=] { return LONG_PTR{GetWindowOrgEx(dc, bad(point))}; }, fail, err},
        {"GetViewportOrgEx", [=] { return LONG_PTR{GetViewportOrgEx(dc, bad(point))}; }, fail, err},
        {"GetWindowExtEx", [=] { return LONG_PTR{GetWindowExtEx(dc, bad(size))}; }, fail, err},
        {"GetViewportExtEx", [=] { return LONG_PTR{GetViewportExtEx(dc, bad(size))}; }, fail, err},
        {"LPtoDP", [=] { return LONG_PTR{LPtoDP(dc, bad(point), 1)}; }, fail, err},
        {"DPtoLP", [=] { return LONG_PTR{DPtoLP(dc, bad(point), 1)}; }, fail, err},
        {"GetCurrentPositionEx", [=] { return LONG_PTR{GetCurrentPositionEx(dc, bad(point))}; }, fail, err},
        // Pens, brushes, shapes.
        {"CreatePenIndirect",
         [=] { return reinterpret_cast<LONG_PTR>(CreatePenIndirect(bad(static_cast<const LOGPEN*>(nullptr)))); }, fail,
         err},
        {"ExtCreatePen brush",
         [=] {
           // A geometric pen reads its LOGBRUSH, so the bad brush pointer is what makes the entry
           // fail.
           return reinterpret_cast<LONG_PTR>(
               ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 1, bad(static_cast<const LOGBRUSH*>(nullptr)), 0, nullptr));
         },
         fail, err},
        {"ExtCreatePen styles",
         [=] {
           // PS_USERSTYLE with a count of 2 makes the entry read the style array, and only that
           // array is bad.
           LOGBRUSH lb{BS_SOLID, 0, 0};
           return reinterpret_cast<LONG_PTR>(
               ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &lb, 2, bad(static_cast<const DWORD*>(nullptr))));
         },
         fail, err},
        {"CreateDIBPatternBrushPt",
         [=] { return reinterpret_cast<LONG_PTR>(CreateDIBPatternBrushPt(bad(pixels), DIB_RGB_COLORS)); }, fail, err},
        {"CreateBrushIndirect",
         [=] { return reinterpret_cast<LONG_PTR>(CreateBrushIndirect(bad(static_cast<const LOGBRUSH*>(nullptr)))); },
         fail, err},
        {"FillRect", [=] { return LONG_PTR{FillRect(dc, bad(rect), brush)}; }, fail, err},
        {"FrameRect", [=] { return LONG_PTR{FrameRect(dc, bad(rect), brush)}; }, fail, err},
        {"InvertRect", [=] { return LONG_PTR{InvertRect(dc, bad(rect))}; }, fail, err},
        {"DrawFrameControl", [=] { return LONG_PTR{DrawFrameControl(dc, bad(writable), DFC_BUTTON, DFCS_BUTTONPUSH)}; },
         fail, err},
        {"DrawEdge", [=] { return LONG_PTR{DrawEdge(dc, bad(writable), EDGE_RAISED, BF_RECT)}; }, fail, err},
        {"DrawFocusRect", [=] { return LONG_PTR{DrawFocusRect(dc, bad(rect))}; }, fail, err},
        {"Polygon", [=] { return LONG_PTR{Polygon(dc, bad(points), 3)}; }, fail, err},
        {"Polyline", [=] { return LONG_PTR{Polyline(dc, bad(points), 2)}; }, fail, err},
        {"PolyBezier", [=] { return LONG_PTR{PolyBezier(dc, bad(points), 4)}; }, fail, err},
        {"PolyPolygon points",
         [=] {
           // The count array is sound, so only the points pointer is under test.
           const INT counts[] = {3};
           return LONG_PTR{PolyPolygon(dc, bad(points), counts, 1)};
         },
         fail, err},
        {"PolyPolygon counts",
         [=] {
           // A real triangle is passed, so only the count array is under test.
           const POINT three[] = {{0, 0}, {3, 0}, {0, 3}};
           return LONG_PTR{PolyPolygon(dc, three, bad(static_cast<const INT*>(nullptr)), 1)};
         },
         fail, err},
        {"GradientFill vertices",
         [=] {
           // The mesh names vertices 0 and 1 and is sound; only the vertex array is bad.
           GRADIENT_RECT mesh{0, 1};
           return LONG_PTR{GradientFill(dc, bad(static_cast<TRIVERTEX*>(nullptr)), 2, &mesh, 1, GRADIENT_FILL_RECT_H)};
         },
         fail, err},
        {"GradientFill mesh",
         [=] {
           // The two vertices span a 4x4 rectangle, so only the mesh pointer is under test.
           TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {4, 4, 0xFF00, 0, 0, 0}};
           return LONG_PTR{GradientFill(dc, v, 2, bad(static_cast<void*>(nullptr)), 1, GRADIENT_FILL_RECT_H)};
         },
         fail, err},
        // Regions and clipping.
        {"CreateRectRgnIndirect", [=] { return reinterpret_cast<LONG_PTR>(CreateRectRgnIndirect(bad(rect))); }, fail,
         err},
        {"CreatePolygonRgn", [=] { return reinterpret_cast<LONG_PTR>(CreatePolygonRgn(bad(points), 3, ALTERNATE)); },
         fail, err},
        {"RectInRegion", [=] { return LONG_PTR{RectInRegion(rgn, bad(rect))}; }, fail, err},
        {"GetRgnBox", [=] { return LONG_PTR{GetRgnBox(rgn, bad(writable))}; }, ERROR, err},
        {"GetClipBox", [=] { return LONG_PTR{GetClipBox(dc, bad(writable))}; }, ERROR, err},
        {"RectVisible", [=] { return LONG_PTR{RectVisible(dc, bad(rect))}; }, fail, err},
        // Fonts and text.
        {"CreateFontIndirectW",
         [=] { return reinterpret_cast<LONG_PTR>(CreateFontIndirectW(bad(static_cast<const LOGFONTW*>(nullptr)))); },
         fail, err},
        {"GetTextMetricsW", [=] { return LONG_PTR{GetTextMetricsW(dc, bad(static_cast<TEXTMETRICW*>(nullptr)))}; },
         fail, err},
        {"GetCharWidth32W", [=] { return LONG_PTR{GetCharWidth32W(dc, 'a', 'b', bad(static_cast<INT*>(nullptr)))}; },
         fail, err},
        {"GetCharWidthW", [=] { return LONG_PTR{GetCharWidthW(dc, 'a', 'b', bad(static_cast<INT*>(nullptr)))}; }, fail,
         err},
        {"GetCharABCWidthsW",
         [=] { return LONG_PTR{GetCharABCWidthsW(dc, 'a', 'b', bad(static_cast<ABC*>(nullptr)))}; }, fail, err},
        {"GetGlyphIndicesW text",
         [=] { return LONG_PTR{GetGlyphIndicesW(dc, bad(text), 2, reinterpret_cast<WORD*>(out), 0)}; },
         LONG_PTR{GDI_ERROR_DWORD}, err},
        {"GetGlyphIndicesW indices",
         [=] { return LONG_PTR{GetGlyphIndicesW(dc, u"ab", 2, bad(static_cast<WORD*>(nullptr)), 0)}; },
         LONG_PTR{GDI_ERROR_DWORD}, err},
        {"AddFontResourceExW", [=] { return LONG_PTR{AddFontResourceExW(bad(text), FR_PRIVATE, nullptr)}; }, fail, err},
        {"RemoveFontResourceExW", [=] { return LONG_PTR{RemoveFontResourceExW(bad(text), FR_PRIVATE, nullptr)}; }, fail,
         err},
        {"AddFontMemResourceEx data",
         [=] {
           // The count out-pointer is sound, so only the font data pointer is under test.
           DWORD count = 0;
           return reinterpret_cast<LONG_PTR>(
               AddFontMemResourceEx(bad(static_cast<void*>(nullptr)), 64, nullptr, &count));
         },
         fail, err},
        {"AddFontMemResourceEx count",
         [=] {
           // out_ serves as 64 bytes of font data; only the count out-pointer is bad.
           return reinterpret_cast<LONG_PTR>(AddFontMemResourceEx(out, 64, nullptr, bad(static_cast<DWORD*>(nullptr))));
         },
         fail, err},
        {"ExtTextOutW text", [=] { return LONG_PTR{ExtTextOutW(dc, 0, 0, 0, nullptr, bad(text), 2, nullptr)}; }, fail,
         err},
        {"TextOutW", [=] { return LONG_PTR{TextOutW(dc, 0, 0, bad(text), 2)}; }, fail, err},
        {"TabbedTextOutW text", [=] { return LONG_PTR{TabbedTextOutW(dc, 0, 0, bad(text), 2, 0, nullptr, 0)}; }, fail,
         err},
        {"GetTabbedTextExtentW text", [=] { return LONG_PTR{GetTabbedTextExtentW(dc, bad(text), 2, 0, nullptr)}; },
         fail, err},
        {"GetTextExtentPoint32W text",
         [=] {
           // The size out-pointer is sound, so only the text pointer is under test.
           SIZE s{};
           return LONG_PTR{GetTextExtentPoint32W(dc, bad(text), 2, &s)};
         },
         fail, err},
        {"GetTextExtentPoint32W size", [=] { return LONG_PTR{GetTextExtentPoint32W(dc, u"ab", 2, bad(size))}; }, fail,
         err},
        {"GetTextExtentExPointW text",
         [=] {
           // The size out-pointer is sound, so only the text pointer is under test.
           SIZE s{};
           return LONG_PTR{GetTextExtentExPointW(dc, bad(text), 2, 100, nullptr, nullptr, &s)};
         },
         fail, err},
        {"GetTextExtentExPointW size",
         [=] { return LONG_PTR{GetTextExtentExPointW(dc, u"ab", 2, 100, nullptr, nullptr, bad(size))}; }, fail, err},
        {"DrawTextW text",
         [=] {
           // The rectangle is sound and the length -1 asks for a terminated text, so only the text
           // pointer is under test.
           RECT r{0, 0, 50, 50};
           return LONG_PTR{DrawTextW(dc, bad(text), -1, &r, 0)};
         },
         fail, err},
        {"DrawTextW rectangle", [=] { return LONG_PTR{DrawTextW(dc, u"ab", -1, bad(writable), DT_CALCRECT)}; }, fail,
         err},
        {"DrawTextExW rectangle",
         [=] {
           // DrawTextExW takes modifiable text, so the sound text is a writable array.
           WCHAR ab[] = u"ab";
           return LONG_PTR{DrawTextExW(dc, ab, -1, bad(writable), DT_CALCRECT, nullptr)};
         },
         fail, err},
        {"DrawTextExW text",
         [=] {
           // The rectangle is sound, so only the text pointer is under test.
           RECT r{0, 0, 50, 50};
           return LONG_PTR{DrawTextExW(dc, bad(static_cast<WCHAR*>(nullptr)), -1, &r, DT_CALCRECT, nullptr)};
         },
         fail, err},
        // Window entries not met above.
        {"AdjustWindowRect", [=] { return LONG_PTR{AdjustWindowRect(bad(writable), WS_CAPTION, FALSE)}; }, fail, err},
        {"SetRect", [=] { return LONG_PTR{SetRect(bad(writable), 1, 2, 3, 4)}; }, fail, err},
        {"SetRectEmpty", [=] { return LONG_PTR{SetRectEmpty(bad(writable))}; }, fail, err},
        {"CopyRect to", [=] { return LONG_PTR{CopyRect(bad(writable), fine)}; }, fail, err},
        {"CopyRect from", [=] { return LONG_PTR{CopyRect(writable, bad(rect))}; }, fail, err},
        {"GetCaretPos", [=] { return LONG_PTR{GetCaretPos(bad(point))}; }, fail, err},
        {"SetKeyboardState", [=] { return LONG_PTR{SetKeyboardState(bad(static_cast<BYTE*>(nullptr)))}; }, fail, err},
        {"RegisterClassExW", [=] { return LONG_PTR{RegisterClassExW(bad(static_cast<const WNDCLASSEXW*>(nullptr)))}; },
         fail, err},
        {"GetClassInfoExW",
         [=] { return LONG_PTR{GetClassInfoExW(nullptr, u"JournalWindow", bad(static_cast<WNDCLASSEXW*>(nullptr)))}; },
         fail, err},
        {"GetScrollRange",
         [=] {
           // The high-end pointer is sound, so only the low-end pointer is under test.
           INT high = 0;
           return LONG_PTR{GetScrollRange(h, SB_VERT, bad(static_cast<INT*>(nullptr)), &high)};
         },
         fail, err},
        {"GetUserNameW size",
         [=] {
           // The name buffer is sound, so only the size pointer is under test.
           WCHAR name[64];
           return LONG_PTR{GetUserNameW(name, bad(static_cast<DWORD*>(nullptr)))};
         },
         fail, err},
        {"GetMenuItemRect", [=] { return LONG_PTR{GetMenuItemRect(h, m, 0, bad(writable))}; }, fail, err},
        {"SetDlgItemTextW", [=] { return LONG_PTR{SetDlgItemTextW(h, 5, bad(text))}; }, fail, kAnyError},
        {"SendMessageTimeoutW result",
         [=] {
           // A NULL result pointer is allowed here: sending WM_NULL succeeds with 1 and leaves the
           // last error unchanged. Only the integer fails.
           return LONG_PTR{
               SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_NORMAL, 100, bad(static_cast<DWORD_PTR*>(nullptr)))};
         },
         null ? LONG_PTR{1} : fail, null ? kUnchanged : err},
    };
    // Drawing(true) and Drawing(false) build the same entries and differ only in the pointer that
    // bad() yields.
    return cases;
  }

  // Where NULL means "none" or asks for a size, and only an integer fails.
  std::vector<Case> Optional() {
    // The cases built below fail only for an integer. The separate NULL test shows that NULL
    // succeeds for a selection of these entries.
    HDC dc = memory_;
    HBITMAP bm = bitmap_;
    HRGN rgn = region_;
    HWND h = window_;
    const BITMAPINFO* info = &bmi_;
    // point and size are read when the table is built, once per value of g_integer.
    const auto point = Int<POINT>();
    const auto size = Int<SIZE>();
    return {
        {"SetWindowOrgEx", [=] { return LONG_PTR{SetWindowOrgEx(dc, 0, 0, point)}; }, FALSE},
        {"OffsetWindowOrgEx", [=] { return LONG_PTR{OffsetWindowOrgEx(dc, 0, 0, point)}; }, FALSE},
        {"SetViewportOrgEx", [=] { return LONG_PTR{SetViewportOrgEx(dc, 0, 0, point)}; }, FALSE},
        {"OffsetViewportOrgEx", [=] { return LONG_PTR{OffsetViewportOrgEx(dc, 0, 0, point)}; }, FALSE},
        {"SetWindowExtEx", [=] { return LONG_PTR{SetWindowExtEx(dc, 1, 1, size)}; }, FALSE},
        {"SetViewportExtEx", [=] { return LONG_PTR{SetViewportExtEx(dc, 1, 1, size)}; }, FALSE},
        {"SetBrushOrgEx", [=] { return LONG_PTR{SetBrushOrgEx(dc, 0, 0, point)}; }, FALSE},
        {"MoveToEx", [=] { return LONG_PTR{MoveToEx(dc, 0, 0, point)}; }, FALSE},
        {"CreateBitmap bits", [=] { return reinterpret_cast<LONG_PTR>(CreateBitmap(4, 4, 1, 32, Int())); }, 0},
        {"CreateDIBSection bits",
         [=] {
           // The bits out-pointer is an integer while the header is sound, and the answer is a
           // null handle.
           return reinterpret_cast<LONG_PTR>(CreateDIBSection(dc, info, DIB_RGB_COLORS, Int<void*>(), nullptr, 0));
         },
         0},
        {"CreateDIBitmap bits",
         [=] { return reinterpret_cast<LONG_PTR>(CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, Int(), info, 0)); }, 0},
        {"CreateDIBitmap info",
         [=] {
           // The initial bits pointer is sound; only the BITMAPINFO used to read those bits is an
           // integer.
           return reinterpret_cast<LONG_PTR>(
               CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, info, Int<BITMAPINFO>(), 0));
         },
         0},
        {"GetDIBits bits",
         [=] {
           // A copy of bmi_ goes in so the entry may write the header without changing the
           // fixture's description.
           BITMAPINFO copy = *info;
           return LONG_PTR{GetDIBits(dc, bm, 0, 4, Int(), &copy, 0)};
         },
         0},
        {"GetBitmapBits", [=] { return LONG_PTR{GetBitmapBits(bm, 64, Int())}; }, 0},
        {"GetObjectW", [=] { return LONG_PTR{GetObjectW(bm, sizeof(BITMAP), Int())}; }, 0},
        {"GetRegionData", [=] { return LONG_PTR{GetRegionData(rgn, 256, Int<RGNDATA>())}; }, 0},
        {"GetFontData", [=] { return LONG_PTR{GetFontData(dc, 0, 0, Int(), 16)}; }, LONG_PTR{GDI_ERROR_DWORD}},
        {"GetOutlineTextMetricsW", [=] { return LONG_PTR{GetOutlineTextMetricsW(dc, 512, Int<OUTLINETEXTMETRICW>())}; },
         0},
        {"GetKerningPairsW", [=] { return LONG_PTR{GetKerningPairsW(dc, 16, Int<KERNINGPAIR>())}; }, 0},
        {"GetTextFaceW", [=] { return LONG_PTR{GetTextFaceW(dc, 32, Int<WCHAR>())}; }, 0},
        {"GetTextExtentExPointW fit",
         [=] {
           // Only the fit count out-pointer is an integer; the widths are not asked for and the
           // size is sound.
           SIZE s{};
           return LONG_PTR{GetTextExtentExPointW(dc, u"ab", 2, 100, Int<INT>(), nullptr, &s)};
         },
         FALSE},
        {"GetTextExtentExPointW widths",
         [=] {
           // Only the widths out-pointer is an integer; the fit count is not asked for.
           SIZE s{};
           return LONG_PTR{GetTextExtentExPointW(dc, u"ab", 2, 100, nullptr, Int<INT>(), &s)};
         },
         FALSE},
        {"ExtTextOutW opaque rectangle",
         [=] { return LONG_PTR{ExtTextOutW(dc, 0, 0, ETO_OPAQUE, Int<const RECT>(), u"ab", 2, nullptr)}; }, FALSE},
        {"ExtTextOutW widths", [=] { return LONG_PTR{ExtTextOutW(dc, 0, 0, 0, nullptr, u"ab", 2, Int<const INT>())}; },
         FALSE},
        {"TabbedTextOutW stops", [=] { return LONG_PTR{TabbedTextOutW(dc, 0, 0, u"a\tb", 3, 1, Int<const INT>(), 0)}; },
         0},
        {"GetTabbedTextExtentW stops",
         [=] { return LONG_PTR{GetTabbedTextExtentW(dc, u"a\tb", 3, 1, Int<const INT>())}; }, 0},
        {"DrawTextExW margins",
         [=] {
           // Text and rectangle are sound; only the margins record is an integer.
           WCHAR ab[] = u"ab";
           RECT r{0, 0, 50, 50};
           return LONG_PTR{DrawTextExW(dc, ab, -1, &r, DT_CALCRECT, Int<DRAWTEXTPARAMS>())};
         },
         0},
        {"Escape input", [=] { return LONG_PTR{Escape(dc, QUERYESCSUPPORT, 4, Int<const char>(), nullptr)}; }, 0},
        {"EnumFontFamiliesExW", [=] { return LONG_PTR{EnumFontFamiliesExW(dc, Int<LOGFONTW>(), nullptr, 0, 0)}; }, 0},
        {"DrawStateW text",
         [=] { return LONG_PTR{DrawStateW(dc, nullptr, nullptr, IntParam(), 0, 0, 0, 0, 0, DST_TEXT)}; }, FALSE},
        {"GrayStringW text", [=] { return LONG_PTR{GrayStringW(dc, nullptr, nullptr, IntParam(), 2, 0, 0, 0, 0)}; },
         FALSE},
        {"UnionRect",
         [=] {
           // The output and one input are sound; the first source rectangle is the integer.
           RECT out{}, one{1, 2, 3, 4};
           return LONG_PTR{UnionRect(&out, Int<const RECT>(), &one)};
         },
         FALSE},
        {"SubtractRect",
         [=] {
           // Here the rectangle being subtracted is the integer.
           RECT out{}, one{1, 2, 3, 4};
           return LONG_PTR{SubtractRect(&out, &one, Int<const RECT>())};
         },
         FALSE},
        // Names that are neither an atom nor a text.
        {"GetClassInfoW name",
         [=] {
           // With 0x1234 the name falls in the atom range, and with 0xdeadbeef it does not.
           // kAnyError accepts whichever code the entry sets.
           WNDCLASSW wc{};
           return LONG_PTR{GetClassInfoW(nullptr, Int<const WCHAR>(), &wc)};
         },
         FALSE, kAnyError},
        {"UnregisterClassW name", [=] { return LONG_PTR{UnregisterClassW(Int<const WCHAR>(), nullptr)}; }, FALSE,
         kAnyError},
        {"CreateWindowExW class name",
         [=] {
           // The class name is the integer under test, and the title is a sound empty text.
           return reinterpret_cast<LONG_PTR>(
               CreateWindowExW(0, Int<const WCHAR>(), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
         },
         0, kAnyError},
        {"FindWindowW class name", [=] { return reinterpret_cast<LONG_PTR>(FindWindowW(Int<const WCHAR>(), nullptr)); },
         0, kAnyError},
        {"SetPropW name",
         [=] { return LONG_PTR{SetPropW(h, reinterpret_cast<const WCHAR*>(uintptr_t{0xdeadbeef}), h)}; }, FALSE},
        {"RemovePropW name", [=] { return reinterpret_cast<LONG_PTR>(RemovePropW(h, Int<const WCHAR>())); }, 0,
         kUnchanged},  // none
        {"LoadMenuW name", [=] { return reinterpret_cast<LONG_PTR>(LoadMenuW(nullptr, Int<const WCHAR>())); }, 0,
         kAnyError},
        {"LoadCursorW name", [=] { return reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, Int<const WCHAR>())); }, 0,
         kAnyError},
        {"CreateDialogParamW name",
         [=] {
           // The template name is an integer while the instance is NULL, so no dialog is created.
           return reinterpret_cast<LONG_PTR>(CreateDialogParamW(nullptr, Int<const WCHAR>(), nullptr, nullptr, 0));
         },
         0, kAnyError},
        {"DialogBoxParamW name",
         [=] { return LONG_PTR{DialogBoxParamW(nullptr, Int<const WCHAR>(), nullptr, nullptr, 0)}; }, -1, kAnyError},
        {"ValidateRect", [=] { return LONG_PTR{ValidateRect(h, Int<const RECT>())}; }, FALSE},
        {"GetUpdateRect", [=] { return LONG_PTR{GetUpdateRect(h, Int<RECT>(), FALSE)}; }, FALSE},
        {"GetWindowThreadProcessId", [=] { return LONG_PTR{GetWindowThreadProcessId(h, Int<DWORD>())}; }, 0},
        {"GetDlgItemInt", [=] { return LONG_PTR{GetDlgItemInt(h, 5, Int<BOOL>(), FALSE)}; }, 0, kAnyError},
        {"GetKeyboardLayoutList", [=] { return LONG_PTR{GetKeyboardLayoutList(4, Int<HKL>())}; }, 0},
        {"RealGetWindowClassW", [=] { return LONG_PTR{RealGetWindowClassW(h, Int<WCHAR>(), 10)}; }, 0},
        {"InternalGetWindowText", [=] { return LONG_PTR{InternalGetWindowText(h, Int<WCHAR>(), 10)}; }, 0},
        {"GetUserNameW buffer",
         [=] {
           // The size is a sound 64, so only the buffer pointer is under test.
           DWORD n = 64;
           return LONG_PTR{GetUserNameW(Int<WCHAR>(), &n)};
         },
         FALSE},
    };
  }

  // SetUp fills in the header; the tests use it as the description of the 4x4 images.
  BITMAPINFO bmi_{};
  // Holds the 4x4 image's 16 pixels at 32 bits each.
  uint32_t pixels_[16] = {};
  // Large enough for a 4x4 read-back, for two glyph indices, and for the 64 bytes of font data.
  uint32_t out_[64] = {};
  // A sound source rectangle for CopyRect when its destination is under test.
  RECT fine_{1, 2, 3, 4};
  // A sound, writable 40x40 rectangle for the entries that fill one in or change it.
  RECT writable_{0, 0, 40, 40};
  HDC memory_ = nullptr;
  HBITMAP section_ = nullptr, bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  HRGN region_ = nullptr;
  HBRUSH brush_ = nullptr;
};

// Both tables run for each integer. NULL runs only through Drawing, because NULL succeeds for the
// Optional entries; NullWhereTheDocumentationAllowsItIsNone checks a selection of them.
TEST_F(BadDrawingPointer, EveryEntryFailsForAnIntegerOrANull) {
  for (uintptr_t integer : kIntegers) {
    g_integer = integer;
    for (const Case& c : Drawing(false)) Expect(c);
    for (const Case& c : Optional()) Expect(c);
  }
  // Drawing(true) ignores g_integer. Resetting it leaves the value other tests expect.
  g_integer = kIntegers[0];
  for (const Case& c : Drawing(true)) Expect(c);
}

// The recorded case: neither the DC nor the rectangle is read before the DC is known.
TEST_F(BadDrawingPointer, DrawTextExWWithNoDcAndNoRectangleAnswersZero) {
  // The same integer serves both as the DC handle and as the rectangle pointer, and the text is
  // NULL.
  const auto far = reinterpret_cast<void*>(uintptr_t{0xdeadbeef});
  EXPECT_EQ(DrawTextExW(static_cast<HDC>(far), nullptr, -1, static_cast<RECT*>(far), DT_CALCRECT, nullptr), 0);
}

// Where NULL means "none" or asks for a size, the entry succeeds.
TEST_F(BadDrawingPointer, NullWhereTheDocumentationAllowsItIsNone) {
  HDC dc = memory_;
  EXPECT_TRUE(SetWindowOrgEx(dc, 0, 0, nullptr));
  EXPECT_TRUE(SetViewportExtEx(dc, 1, 1, nullptr));
  EXPECT_TRUE(SetBrushOrgEx(dc, 0, 0, nullptr));
  EXPECT_TRUE(MoveToEx(dc, 0, 0, nullptr));
  // A NULL buffer with size 0 makes GetObjectW report how many bytes a BITMAP takes.
  EXPECT_EQ(GetObjectW(bitmap_, 0, nullptr), int{sizeof(BITMAP)});
  // The region holds one rectangle, so its data is bigger than the header alone.
  EXPECT_GT(GetRegionData(region_, 0, nullptr), DWORD{sizeof(RGNDATAHEADER)});
  EXPECT_GT(GetOutlineTextMetricsW(dc, 0, nullptr), 0u);
  EXPECT_GT(GetTextFaceW(dc, 0, nullptr), 1);  // the name's length with its terminator
  EXPECT_NE(GetWindowThreadProcessId(window_, nullptr), 0u);
  RECT r{0, 0, 10, 10};
  // A NULL rectangle validates the whole client area.
  EXPECT_TRUE(ValidateRect(window_, nullptr));
  SIZE s{};
  INT fit = 0;
  // Both characters fit within 100 logical units, so fit comes back as 2, while NULL for the
  // widths means they are not reported.
  EXPECT_TRUE(GetTextExtentExPointW(dc, u"ab", 2, 100, &fit, nullptr, &s));
  EXPECT_EQ(fit, 2);
  // ETO_OPAQUE with no text and a count of 0 only fills r with the background, and it succeeds.
  EXPECT_TRUE(ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr));
}

TEST_F(BadPointer, AnIntegerForTheTextKeepsTheTextAndNullClearsIt) {
  // An integer for the text fails with 0 and leaves the title "Kept" in place.
  EXPECT_EQ(DefWindowProcW(window_, WM_SETTEXT, 0, IntParam()), 0);
  WCHAR text[16] = {};
  GetWindowTextW(window_, text, 16);
  EXPECT_EQ(std::u16string(text), u"Kept");
  // NULL is the empty text.
  EXPECT_EQ(DefWindowProcW(window_, WM_SETTEXT, 0, 0), TRUE);
  // After WM_SETTEXT with NULL, the title is empty.
  EXPECT_EQ(GetWindowTextLengthW(window_), 0);
}

}  // namespace

}  // namespace user_bad_pointer_test
