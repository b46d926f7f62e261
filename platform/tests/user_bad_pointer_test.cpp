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
#include "win/menu.h"
#include "win/user_draw.h"
#include "win/user_keyboard.h"
#include "win/user_monitor.h"
#include "win/user_system.h"
#include "win/userres.h"

namespace user_bad_pointer_test {

namespace {

// What a caller may pass where a pointer goes without it being one.
template <class T = void>
T* Int() {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(0x1234));
}
LPARAM IntParam() { return static_cast<LPARAM>(0x1234); }

constexpr DWORD kAnyError = 0xFFFFFFFF;   // the entry's own code, whichever it is
constexpr DWORD kUnchanged = 0xFFFFFFFE;  // the last error is left as it was

struct Case {
  const char* what;
  std::function<LONG_PTR()> call;
  LONG_PTR answer;
  DWORD error = ERROR_INVALID_PARAMETER;
};

class BadPointer : public usertest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window_ = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL, nullptr, RECT{10, 10, 210, 160});
    SetWindowTextW(window_, u"Kept");
    menu_ = CreatePopupMenu();
    AppendMenuW(menu_, MF_STRING, 10, u"One");
    images_ = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    dc_ = GetDC(window_);
  }
  void TearDown() override {
    ReleaseDC(window_, dc_);
    ImageList_Destroy(images_);
    DestroyMenu(menu_);
    WindowTest::TearDown();
  }

  std::vector<Case> Cases() {
    HWND h = window_;
    HMENU m = menu_;
    HIMAGELIST il = images_;
    HDC dc = dc_;
    HMONITOR monitor = MonitorFromWindow(h, MONITOR_DEFAULTTOPRIMARY);
    const auto text = Int<const WCHAR>();
    const auto buffer = Int<WCHAR>();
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
           WNDCLASSW wc{};
           return LONG_PTR{GetClassInfoW(nullptr, text, &wc)};
         },
         FALSE, ERROR_CLASS_DOES_NOT_EXIST},
        {"GetClassInfoW record", [=] { return LONG_PTR{GetClassInfoW(nullptr, u"JournalWindow", Int<WNDCLASSW>())}; },
         FALSE},
        {"RegisterClassW", [=] { return LONG_PTR{RegisterClassW(Int<const WNDCLASSW>())}; }, 0},
        {"UnregisterClassW atom", [=] { return LONG_PTR{UnregisterClassW(text, nullptr)}; }, FALSE,
         ERROR_CLASS_DOES_NOT_EXIST},
        {"CreateWindowExW class atom",
         [=] {
           return reinterpret_cast<LONG_PTR>(
               CreateWindowExW(0, text, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
         },
         0, ERROR_CANNOT_FIND_WND_CLASS},
        {"CreateWindowExW title",
         [=] {
           return reinterpret_cast<LONG_PTR>(
               CreateWindowExW(0, u"JournalWindow", text, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
         },
         0},
        {"FindWindowW title", [=] { return reinterpret_cast<LONG_PTR>(FindWindowW(nullptr, text)); }, 0},
        {"FindWindowExW title",
         [=] { return reinterpret_cast<LONG_PTR>(FindWindowExW(nullptr, nullptr, u"JournalWindow", text)); }, 0},
        {"GetPropW atom", [=] { return reinterpret_cast<LONG_PTR>(GetPropW(h, text)); }, 0, kUnchanged},  // none
        // Rectangles and points.
        {"GetWindowRect", [=] { return LONG_PTR{GetWindowRect(h, Int<RECT>())}; }, FALSE},
        {"GetWindowRect NULL", [=] { return LONG_PTR{GetWindowRect(h, nullptr)}; }, FALSE},
        {"GetClientRect", [=] { return LONG_PTR{GetClientRect(h, Int<RECT>())}; }, FALSE},
        {"ClientToScreen", [=] { return LONG_PTR{ClientToScreen(h, Int<POINT>())}; }, FALSE},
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
        {"LoadCursorW id", [=] { return reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, text)); }, 0, kAnyError},
        {"LoadIconW id", [=] { return reinterpret_cast<LONG_PTR>(LoadIconW(nullptr, text)); }, 0, kAnyError},
        {"LoadBitmapW id", [=] { return reinterpret_cast<LONG_PTR>(LoadBitmapW(nullptr, text)); }, 0, kAnyError},
        {"LoadMenuW id", [=] { return reinterpret_cast<LONG_PTR>(LoadMenuW(nullptr, text)); }, 0, kAnyError},
        {"LoadImageW id", [=] { return reinterpret_cast<LONG_PTR>(LoadImageW(nullptr, text, IMAGE_BITMAP, 0, 0, 0)); },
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

  HWND window_ = nullptr;
  HMENU menu_ = nullptr;
  HIMAGELIST images_ = nullptr;
  HDC dc_ = nullptr;
};

TEST_F(BadPointer, EveryEntryAnswersInsteadOfCrashing) {
  for (const Case& c : Cases()) {
    SetLastError(0xBEEF);
    const LONG_PTR answer = c.call();
    const DWORD error = GetLastError();
    EXPECT_EQ(answer, c.answer) << c.what;
    if (c.error == kUnchanged) {
      EXPECT_EQ(error, 0xBEEFu) << c.what;
    } else if (c.error == kAnyError) {
      EXPECT_NE(error, 0xBEEFu) << c.what << ": a failure says why";
    } else {
      EXPECT_EQ(error, c.error) << c.what;
    }
  }
}

TEST_F(BadPointer, AnIntegerForTheTextKeepsTheTextAndNullClearsIt) {
  EXPECT_EQ(DefWindowProcW(window_, WM_SETTEXT, 0, IntParam()), 0);
  WCHAR text[16] = {};
  GetWindowTextW(window_, text, 16);
  EXPECT_EQ(std::u16string(text), u"Kept");
  // NULL is the empty text.
  EXPECT_EQ(DefWindowProcW(window_, WM_SETTEXT, 0, 0), TRUE);
  EXPECT_EQ(GetWindowTextLengthW(window_), 0);
}

}  // namespace

}  // namespace user_bad_pointer_test
