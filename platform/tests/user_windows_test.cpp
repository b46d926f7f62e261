// Windows: message order of creation, destruction, placement and activation; the tree,
// slots, subclassing and stale handles.
#include <algorithm>
#include <array>

#include "kx2/Module.h"
#include "user_test_support.h"
#include "win/psapi.h"

namespace user_windows_test {

namespace {

using usertest::Journal;
using usertest::MessagesOf;
using usertest::Pairs;
using usertest::WindowTest;

using UserWindows = WindowTest;

// Takes the list by value and erases every entry that appears in `dropped`, keeping the others in
// order; for example {A, B, A, C} without {A} gives {B, C}.
std::vector<UINT> Without(std::vector<UINT> messages, std::initializer_list<UINT> dropped) {
  messages.erase(std::remove_if(messages.begin(), messages.end(),
                                [&](UINT m) { return std::find(dropped.begin(), dropped.end(), m) != dropped.end(); }),
                 messages.end());
  return messages;
}

// A visible top-level window is created, and the full list of messages it receives is compared
// with the expected order.
TEST_F(UserWindows, CreationSendsWin32sOrderForTopLevelAndChild) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_NE(top, nullptr);
  // The top-level window is activated and focused during creation. WM_WINDOWPOSCHANGING arrives
  // twice before the activation messages, and WM_WINDOWPOSCHANGED comes last, after the paint
  // messages.
  EXPECT_EQ(MessagesOf(top),
            (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                               WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE,
                               WM_SETFOCUS, WM_NCPAINT, WM_ERASEBKGND, WM_WINDOWPOSCHANGED}));
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(GetFocus(), top);
  // The journal is cleared so that the pairs checked next cover only the child's creation.
  Journal().clear();
  // The last argument, 42, becomes the child's control ID, as GetDlgCtrlID and GetDlgItem confirm
  // below.
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, RECT{5, 6, 55, 46}, 0, u"JournalWindow", 42);
  ASSERT_NE(child, nullptr);
  // A child is not activated. Its parent hears WM_PARENTNOTIFY after the child's WM_MOVE and
  // before its WM_SHOWWINDOW.
  EXPECT_EQ(Pairs(), (std::vector<std::pair<HWND, UINT>>{{child, WM_NCCREATE},
                                                         {child, WM_NCCALCSIZE},
                                                         {child, WM_CREATE},
                                                         {child, WM_SIZE},
                                                         {child, WM_MOVE},
                                                         {top, WM_PARENTNOTIFY},
                                                         {child, WM_SHOWWINDOW},
                                                         {child, WM_WINDOWPOSCHANGING},
                                                         {child, WM_WINDOWPOSCHANGED}}));
  // Entry 5 is the parent's WM_PARENTNOTIFY. Its wParam carries WM_CREATE in the low word and the
  // child ID 42 in the high word.
  EXPECT_EQ(Journal()[5].wParam, MAKEWPARAM(WM_CREATE, 42));
  EXPECT_EQ(GetDlgCtrlID(child), 42);
  EXPECT_EQ(GetDlgItem(top, 42), child);
  // The creation text came through WM_NCCREATE into DefWindowProcW.
  WCHAR text[16];
  // GetWindowTextW returns the five characters of "title", not counting the terminator.
  EXPECT_EQ(GetWindowTextW(child, text, 16), 5);
  EXPECT_EQ(std::u16string(text), u"title");
}

TEST_F(UserWindows, RefusedCreationLeavesNoWindow) {
  WNDCLASSW wc{};
  // The class procedure logs every message and answers WM_CREATE with -1, which makes creation
  // fail. Everything else goes to DefWindowProcW.
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    usertest::JournalProc(h, m, w, l);
    return m == WM_CREATE ? -1 : DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = u"RefusesCreate";
  RegisterClassW(&wc);
  // The live window count is taken before the refused creation, so the check after it shows that
  // no window was left behind.
  const UINT before = Kx2LiveWindowCount();
  EXPECT_EQ(Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 10, 10}, 0, u"RefusesCreate"), nullptr);
  EXPECT_EQ(Kx2LiveWindowCount(), before);
  ASSERT_GE(Journal().size(), 2u);
  // The failed window still gets WM_DESTROY and then WM_NCDESTROY, and these are the last two
  // messages logged.
  EXPECT_EQ(Journal()[Journal().size() - 2].message, static_cast<UINT>(WM_DESTROY));
  EXPECT_EQ(Journal().back().message, static_cast<UINT>(WM_NCDESTROY));
  EXPECT_EQ(Make(WS_POPUP, nullptr, RECT{0, 0, 10, 10}, 0, u"NoSuchClass"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // Creating a WS_CHILD window with no parent fails.
  EXPECT_EQ(Make(WS_CHILD, nullptr), nullptr);  // a child needs a parent
}

TEST_F(UserWindows, DestructionGoesDownWithDestroyAndUpWithNcDestroy) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Make(WS_CHILD | WS_VISIBLE, top);
  HWND grandchild = Make(WS_CHILD | WS_VISIBLE, child);
  // The popup is owned by `top`, not its child, so destroying `top` must also destroy it.
  HWND owned = Make(WS_POPUP, top);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
  SetFocus(grandchild);
  Journal().clear();
  ASSERT_TRUE(DestroyWindow(top));
  // Only WM_DESTROY and WM_NCDESTROY are kept from the log, to check the order of the ends alone.
  std::vector<std::pair<HWND, UINT>> ends;
  for (auto& [h, m] : Pairs())
    if (m == WM_DESTROY || m == WM_NCDESTROY) ends.emplace_back(h, m);
  // The owned window is destroyed first and completely. Then WM_DESTROY goes down from `top`
  // through the child to the grandchild, and WM_NCDESTROY comes back up from the grandchild to
  // `top`.
  EXPECT_EQ(ends, (std::vector<std::pair<HWND, UINT>>{{owned, WM_DESTROY},
                                                      {owned, WM_NCDESTROY},
                                                      {top, WM_DESTROY},
                                                      {child, WM_DESTROY},
                                                      {grandchild, WM_DESTROY},
                                                      {grandchild, WM_NCDESTROY},
                                                      {child, WM_NCDESTROY},
                                                      {top, WM_NCDESTROY}}));
  // Hidden, deactivated and unfocused before the destroy messages.
  auto topMessages = MessagesOf(top);
  // The first four messages `top` receives are the hide (a position change) and its deactivation,
  // all before its WM_DESTROY.
  EXPECT_EQ(std::vector<UINT>(topMessages.begin(), topMessages.begin() + 4),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_NCACTIVATE, WM_ACTIVATE}));
  // The grandchild held the focus, so the first thing it hears is WM_KILLFOCUS.
  EXPECT_EQ(MessagesOf(grandchild).front(), static_cast<UINT>(WM_KILLFOCUS));
  for (HWND h : {top, child, grandchild, owned}) EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(UserWindows, SetWindowPosReportsChangesAndDefWindowProcTurnsThemIntoMoveAndSize) {
  HWND top = Make(WS_POPUP | WS_VISIBLE);
  Journal().clear();
  // The popup is moved to (30, 40) and resized to 300 by 200 at once; SWP_NOZORDER and
  // SWP_NOACTIVATE keep the check to the move and size.
  ASSERT_TRUE(SetWindowPos(top, nullptr, 30, 40, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE));
  // WM_MOVE and WM_SIZE follow WM_WINDOWPOSCHANGED. The client area is recalculated and repainted
  // in between.
  EXPECT_EQ(MessagesOf(top), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_NCPAINT, WM_ERASEBKGND,
                                                WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
  // The last message is the WM_SIZE, which carries the new size 300 by 200.
  EXPECT_EQ(Journal().back().lParam, MAKELPARAM(300, 200));
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 30);
  // The bottom is the top 40 plus the height 200.
  EXPECT_EQ(r.bottom, 240);

  // A move alone: no size; nothing at all changes: no WM_WINDOWPOSCHANGED.
  Journal().clear();
  // A one-pixel move with SWP_NOSIZE: no frame recalculation, no paint and no WM_SIZE.
  SetWindowPos(top, nullptr, 31, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(MessagesOf(top), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}));
  Journal().clear();
  // Every change is suppressed, so only WM_WINDOWPOSCHANGING is sent.
  SetWindowPos(top, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(MessagesOf(top), (std::vector<UINT>{WM_WINDOWPOSCHANGING}));
  // SWP_FRAMECHANGED asks for WM_NCCALCSIZE even without a size change.
  Journal().clear();
  SetWindowPos(top, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // WM_SIZE is dropped before comparing, so the check holds whether or not one is sent here.
  EXPECT_EQ(Without(MessagesOf(top), {WM_SIZE}),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_NCPAINT, WM_ERASEBKGND, WM_WINDOWPOSCHANGED}));
}

TEST_F(UserWindows, ActivationMovesBetweenTopLevelWindowsInOrder) {
  HWND a = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND b = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  EXPECT_EQ(GetActiveWindow(), b);
  Journal().clear();
  // SetActiveWindow returns the window that was active before, `b`.
  EXPECT_EQ(SetActiveWindow(a), b);
  // `a` is first raised. Then `b` is deactivated (non-client first), `a` is activated, and the
  // focus moves from `b` to `a`.
  EXPECT_EQ(Pairs(), (std::vector<std::pair<HWND, UINT>>{{a, WM_WINDOWPOSCHANGING},
                                                         {a, WM_WINDOWPOSCHANGED},
                                                         {b, WM_NCACTIVATE},
                                                         {b, WM_ACTIVATE},
                                                         {a, WM_NCACTIVATE},
                                                         {a, WM_ACTIVATE},
                                                         {b, WM_KILLFOCUS},
                                                         {a, WM_SETFOCUS}}));
  // Entry 3 is b's WM_ACTIVATE. Its wParam is WA_INACTIVE and its lParam names `a`, the window
  // taking over.
  EXPECT_EQ(Journal()[3].wParam, static_cast<WPARAM>(WA_INACTIVE));
  EXPECT_EQ(Journal()[3].lParam, reinterpret_cast<LPARAM>(a));
  // Entry 5 is a's WM_ACTIVATE, with WA_ACTIVE.
  EXPECT_EQ(Journal()[5].wParam, static_cast<WPARAM>(WA_ACTIVE));
  EXPECT_EQ(GetWindow(a, GW_HWNDFIRST), a);
  EXPECT_EQ(GetForegroundWindow(), a);
}

TEST_F(UserWindows, ZOrderKeepsTopmostWindowsAboveAndEnumeratesInOrder) {
  HWND a = Make(WS_POPUP | WS_VISIBLE);
  HWND b = Make(WS_POPUP | WS_VISIBLE);
  // `c` is made last and topmost, so `b` is the window directly below it.
  HWND c = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{10, 20, 210, 170}, WS_EX_TOPMOST);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), b);
  // Raising `a` to HWND_TOP still leaves it below the topmost `c`.
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), a) << "a plain window stays below the topmost band";
  // HWND_TOPMOST moves `b` into the topmost band, directly above `c`, and sets its WS_EX_TOPMOST
  // bit.
  SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), c);
  EXPECT_TRUE(GetWindowLongW(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Sending the now topmost `b` to HWND_BOTTOM is then checked through the enumeration order
  // below.
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  std::vector<HWND> order;
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&order));
  // Gives a window's index in the enumerated order; a lower index means higher in the z-order.
  auto pos = [&](HWND h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
  EXPECT_LT(pos(c), pos(b));  // HWND_BOTTOM of the topmost band
  EXPECT_LT(pos(b), pos(a));

  // Children: first made is first (tab order); EnumChildWindows goes depth first.
  HWND c1 = Make(WS_CHILD, a), c2 = Make(WS_CHILD, a), c11 = Make(WS_CHILD, c1);
  EXPECT_EQ(GetWindow(a, GW_CHILD), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  std::vector<HWND> kids;
  EnumChildWindows(
      a,
      [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&kids));
  // EnumChildWindows reaches c1's own child c11 before c1's sibling c2.
  EXPECT_EQ(kids, (std::vector<HWND>{c1, c11, c2}));
}

TEST_F(UserWindows, TreeLinksParentsOwnersAndReparenting) {
  HWND a = Make(WS_OVERLAPPEDWINDOW);
  HWND b = Make(WS_OVERLAPPEDWINDOW);
  HWND child = Make(WS_CHILD, a, RECT{5, 5, 25, 25});
  // Given a child as its owner, the popup is owned by that child's top-level window `a`, and
  // GetParent reports `a`.
  HWND popup = Make(WS_POPUP, child);
  EXPECT_EQ(GetParent(child), a);
  EXPECT_EQ(GetParent(popup), a) << "a popup's owner is the top-level window of the window given";
  EXPECT_EQ(GetAncestor(child, GA_PARENT), a);
  EXPECT_EQ(GetAncestor(a, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetAncestor(popup, GA_ROOTOWNER), a);
  EXPECT_TRUE(IsChild(a, child));
  // SetParent returns the previous parent. After it, `child` is under `b` and no longer under `a`.
  EXPECT_EQ(SetParent(child, b), a);
  EXPECT_TRUE(IsChild(b, child));
  EXPECT_FALSE(IsChild(a, child));
  // `child` is now b's child, so making `b` a child of it would form a loop. The call fails with
  // ERROR_INVALID_PARAMETER.
  EXPECT_EQ(SetParent(b, child), nullptr) << "a window cannot move under its own child";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(child, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  EXPECT_NE(FindWindowW(u"JournalWindow", u"title"), nullptr);
  EXPECT_EQ(FindWindowExW(b, nullptr, u"JournalWindow", nullptr), child);
  EXPECT_EQ(FindWindowW(u"NeverRegistered", nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  WCHAR name[32];
  // The class name has 13 characters, and that count is returned.
  EXPECT_EQ(GetClassNameW(child, name, 32), 13);
  EXPECT_EQ(std::u16string(name), u"JournalWindow");
}

TEST_F(UserWindows, RectanglesAndPointMappingFollowTheParentChain) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{100, 50, 500, 350});
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, RECT{10, 20, 110, 80});
  HWND inner = Make(WS_CHILD | WS_VISIBLE, child, RECT{1, 2, 11, 12});
  RECT r;
  GetWindowRect(inner, &r);
  // inner's screen position is the sum of origins: 100 + 10 + 1 = 111 across and 50 + 20 + 2 = 72
  // down. These frameless popups and children have their client origin at their window origin.
  EXPECT_EQ(r.left, 111);
  EXPECT_EQ(r.top, 72);
  GetClientRect(child, &r);
  // The child is 100 by 60 (110 - 10, 80 - 20), and that is its client size.
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 60);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 110);
  EXPECT_EQ(p.y, 70);
  POINT pts[2] = {{0, 0}, {5, 5}};
  MapWindowPoints(inner, top, pts, 2);
  // The point (5, 5) in inner, moved by inner's offset (1, 2) and the child's offset (10, 20),
  // gives (16, 27) in top's client.
  EXPECT_EQ(pts[1].x, 16);
  EXPECT_EQ(pts[1].y, 27);
  // (112, 73) lies inside inner's screen rectangle, (111, 72)–(121, 82). (150, 100) lies inside
  // the child's, (110, 70)–(210, 130), but outside inner's.
  EXPECT_EQ(WindowFromPoint(POINT{112, 73}), inner);
  EXPECT_EQ(WindowFromPoint(POINT{150, 100}), child);
  EXPECT_EQ(WindowFromPoint(POINT{400, 300}), top);
  EnableWindow(inner, FALSE);
  // Once inner is disabled, the same point reports its parent.
  EXPECT_EQ(WindowFromPoint(POINT{112, 73}), child) << "a disabled child gives way to its parent";
  // ChildWindowFromPoint takes top's client coordinates. (15, 25) is inside the child's {10, 20,
  // 110, 80}, while (300, 250) hits no child and returns top itself.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{15, 25}), child);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{300, 250}), top);
}

TEST_F(UserWindows, MinimiseMaximiseAndRestoreKeepTheNormalPlacement) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{10, 20, 310, 220});
  Journal().clear();
  ShowWindow(top, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(top));
  // Exactly one WM_SIZE with SIZE_MAXIMIZED is sent for the maximise.
  auto sizes = std::count_if(Journal().begin(), Journal().end(),
                             [](auto& e) { return e.message == WM_SIZE && e.wParam == SIZE_MAXIMIZED; });
  EXPECT_EQ(sizes, 1);
  RECT r;
  GetWindowRect(top, &r);
  // The maximised window pushes its sizing frame off the screen on both sides, so it is SM_CXFRAME
  // wider than the screen on each edge.
  EXPECT_EQ(r.left, -GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN) + 2 * GetSystemMetrics(SM_CXFRAME));
  ShowWindow(top, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(top));
  EXPECT_FALSE(IsZoomed(top));
  // Minimised from maximised, a restore maximises it again; the next one restores it.
  ShowWindow(top, SW_RESTORE);
  // The first restore after a minimise from maximised makes the window maximised again; the second
  // one returns it to {10, 20, 310, 220}.
  EXPECT_TRUE(IsZoomed(top));
  ShowWindow(top, SW_RESTORE);
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 220);
  EXPECT_FALSE(IsIconic(top));
  EXPECT_FALSE(IsZoomed(top));
  // ShowWindow returns the earlier visibility, which is FALSE for a fresh popup made without
  // WS_VISIBLE.
  EXPECT_FALSE(ShowWindow(Make(WS_POPUP), SW_HIDE)) << "it was not visible";
}

TEST_F(UserWindows, StyleChangesAreAnnouncedAndMayBeAltered) {
  WNDCLASSW wc{};
  // The procedure logs every message. On WM_STYLECHANGING for GWL_STYLE it adds WS_TABSTOP to the
  // style about to be set.
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    usertest::JournalProc(h, m, w, l);
    if (m == WM_STYLECHANGING && w == static_cast<WPARAM>(GWL_STYLE))
      reinterpret_cast<STYLESTRUCT*>(l)->styleNew |= WS_TABSTOP;
    return DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = u"AltersStyles";
  RegisterClassW(&wc);
  HWND w = Make(WS_POPUP, nullptr, RECT{0, 0, 10, 10}, 0, u"AltersStyles");
  Journal().clear();
  // SetWindowLongW returns the old style, which had no WS_BORDER.
  const LONG old = SetWindowLongW(w, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_BORDER));
  EXPECT_EQ(static_cast<DWORD>(old) & WS_BORDER, 0u);
  EXPECT_EQ(MessagesOf(w), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  // The stored style is the one asked for plus the WS_TABSTOP that the handler added during
  // WM_STYLECHANGING.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_BORDER | WS_TABSTOP));
}

TEST_F(UserWindows, SlotsAtTheirOffsetsAndClassSlots) {
  // The class has DLGWINDOWEXTRA + 18 bytes of window slots, which the out-of-range read below
  // depends on.
  usertest::RegisterJournalClass(u"DialogLike", 0, DLGWINDOWEXTRA + 18);
  HWND w = Make(WS_POPUP, nullptr, RECT{0, 0, 10, 10}, 0, u"DialogLike");
  SetWindowLongPtrW(w, DWLP_MSGRESULT, 0x1111);
  SetWindowLongPtrW(w, DWLP_DLGPROC, 0x2222);
  SetWindowLongPtrW(w, DWLP_USER, 0x3333);
  EXPECT_EQ(GetWindowLongPtrW(w, DWLP_DLGPROC), 0x2222);
  // DWLP_USER read with the 32-bit getter gives the low half of the value stored there.
  EXPECT_EQ(GetWindowLongW(w, DWLP_USER), 0x3333) << "the low half of the same slot";
  EXPECT_EQ(GetWindowLongPtrW(w, DWLP_MSGRESULT), 0x1111);
  SetLastError(0);
  // The read starts 4 bytes before the end of the slots, at DLGWINDOWEXTRA + 14. An 8-byte value
  // would run to + 22, past the + 18 end, so the call returns 0 and sets ERROR_INVALID_INDEX.
  EXPECT_EQ(GetWindowLongPtrW(w, DLGWINDOWEXTRA + 18 - 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX)) << "8 bytes do not fit there";
  // The first set of GWLP_USERDATA returns its previous value, 0.
  EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 77), 0);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 77);
  // The window procedure is the journal class procedure that the class was registered with.
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&usertest::JournalProc));
  EXPECT_TRUE(IsWindowUnicode(w));

  ATOM atom = static_cast<ATOM>(GetClassWord(w, GCW_ATOM));
  EXPECT_NE(atom, 0);
  EXPECT_EQ(GetClassLongPtrW(w, GCW_ATOM), atom);
  // Following the Win32 convention, a system colour index plus one can stand in for a background
  // brush.
  auto brush = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
  // The class had no background brush, so the previous value returned is 0.
  EXPECT_EQ(SetClassLongPtrW(w, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush)), 0u);
  EXPECT_EQ(GetClassLongPtrW(w, GCLP_HBRBACKGROUND), reinterpret_cast<ULONG_PTR>(brush));
  SetClassLongPtrW(w, GCLP_HICONSM, 0x55);
  EXPECT_EQ(GetClassLongPtrW(w, GCLP_HICONSM), 0x55u);
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  // GetClassInfoExW reads the class itself, so it sees the brush set through the window.
  ASSERT_TRUE(GetClassInfoExW(nullptr, u"DialogLike", &info));
  EXPECT_EQ(info.hbrBackground, brush) << "a class slot changes the class for every window";
  // A class cannot be unregistered while a window of it exists; the call fails with
  // ERROR_CLASS_HAS_WINDOWS.
  EXPECT_FALSE(UnregisterClassW(u"DialogLike", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  EXPECT_TRUE(SetPropW(w, u"Prop", reinterpret_cast<HANDLE>(9)));
  // Property names match regardless of case: "Prop", "PROP" and "prop" name the same entry.
  EXPECT_EQ(GetPropW(w, u"PROP"), reinterpret_cast<HANDLE>(9));
  EXPECT_EQ(RemovePropW(w, u"prop"), reinterpret_cast<HANDLE>(9));
  EXPECT_EQ(GetPropW(w, u"Prop"), nullptr);
  DestroyWindow(w);
  // With its only window gone, the class now unregisters.
  EXPECT_TRUE(UnregisterClassW(u"DialogLike", nullptr));
}

TEST_F(UserWindows, StaleAndForeignHandlesFailWithInvalidWindowHandle) {
  HWND w = Make(WS_POPUP);
  ASSERT_TRUE(DestroyWindow(w));
  // An arbitrary handle value that this test never created.
  const HWND bogus = reinterpret_cast<HWND>(static_cast<uintptr_t>(0xDEAD0));
  // A destroyed handle and an invented one must fail alike, setting ERROR_INVALID_WINDOW_HANDLE
  // where it is checked.
  for (HWND h : {w, bogus}) {
    SetLastError(0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    SetLastError(0);
    EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PostMessageW(h, WM_USER, 0, 0));
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_FALSE(SetWindowPos(h, nullptr, 0, 0, 1, 1, 0));
    RECT r;
    EXPECT_FALSE(GetWindowRect(h, &r));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  }
  // The desktop window cannot be destroyed.
  EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));
}

// A call to a window of the thread looks first at the window a call named last, then at the
// few found lately, then at the table. With more windows than that taking turns in a changing
// order, and the one named last and one named long ago destroyed after each round, every
// send, post and dispatch reaches the window it names, and a destroyed one's handle fails.
TEST_F(UserWindows, CallsReachTheNamedWindowAsManyTakeTurnsAndDestroyedOnesFail) {
  // Fourteen popups are made. Each round destroys two, so the rounds run over 14, 12, 10 and 8
  // windows.
  std::vector<HWND> live;
  for (int i = 0; i < 14; ++i) live.push_back(Make(WS_POPUP));
  for (int round = 0; round < 4; ++round) {
    Journal().clear();
    std::vector<std::pair<HWND, UINT>> expected;
    for (size_t i = 0; i < live.size(); ++i) {
      // A stride of 5 plus the round number shuffles the order each round; for example, round 0
      // with 14 windows visits indexes 0, 5, 10, 1 and so on.
      HWND h = live[(i * 5 + static_cast<size_t>(round)) % live.size()];
      SendMessageW(h, WM_USER, i, 0);
      ASSERT_TRUE(PostMessageW(h, WM_USER + 1, i, 0));
      expected.insert(expected.end(), {{h, WM_USER}, {h, WM_USER + 1}});
      MSG msg;
      // The message just posted is taken off the queue and dispatched at once, so the journal
      // holds each window's WM_USER and WM_USER + 1 side by side.
      ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
      ASSERT_EQ(msg.hwnd, h);
      DispatchMessageW(&msg);
    }
    std::vector<std::pair<HWND, UINT>> got;
    // Only WM_USER and WM_USER + 1 entries are compared, so any other messages the windows log do
    // not matter.
    for (const usertest::Entry& e : Journal())
      if (e.message == WM_USER || e.message == WM_USER + 1) got.emplace_back(e.hwnd, e.message);
    EXPECT_EQ(got, expected) << "round " << round;
    // The window named last in the round and the one named first are destroyed.
    const HWND gone[] = {expected.back().first, expected.front().first};
    for (HWND h : gone) {
      ASSERT_TRUE(DestroyWindow(h));
      // They are also removed from `live`, so later rounds never name them.
      live.erase(std::find(live.begin(), live.end(), h));
    }
    for (HWND h : gone) {
      SetLastError(0);
      EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 0);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
      EXPECT_FALSE(PostMessageW(h, WM_USER, 0, 0));
      SetLastError(0);
      // A message for the destroyed window is built by hand, because PostMessageW refuses that
      // handle.
      const MSG stale{h, WM_USER, 0, 0, 0, POINT{}};
      EXPECT_EQ(DispatchMessageW(&stale), 0);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    }
  }
  Journal().clear();
  // The six windows left after four rounds still receive messages.
  SendMessageW(live.front(), WM_USER, 0, 0);
  EXPECT_EQ(MessagesOf(live.front()), (std::vector<UINT>{WM_USER})) << "the windows left still answer";
}

// ---- Subclassing ------------------------------------------------------------------------
// Cooperative subclassers: one that leaves while others came after it asks them (through
// the registered message) to take its previous procedure over.

struct Subclasser {
  // The procedure this subclasser installs.
  WNDPROC mine;
  // The procedure it forwards to. It starts null, is set by Install, and may be replaced when the
  // one below it leaves.
  WNDPROC previous = nullptr;
  // Used only by the test to list which subclassers should still appear in the chain.
  bool installed = false;
};
// A window procedure has no context argument, so SubclassProc reaches its own entry, the route and
// the message ID through these globals.
std::array<Subclasser, 3>* g_subclassers;
std::vector<int>* g_route;
UINT g_sinkRemoved;

// If the sink-removed message names this subclasser's `previous` as the one leaving, that one sits
// directly below. This one takes over the leaver's previous procedure from lParam and returns 1.
// Otherwise it records N for WM_USER and forwards down the chain.
template <int N>
LRESULT CALLBACK SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  Subclasser& self = (*g_subclassers)[N];
  if (m == g_sinkRemoved && reinterpret_cast<WNDPROC>(w) == self.previous) {
    self.previous = reinterpret_cast<WNDPROC>(l);
    return 1;
  }
  if (m == WM_USER) g_route->push_back(N);
  return CallWindowProcW(self.previous, h, m, w, l);
}

void Install(HWND h, Subclasser& s) {
  // SetWindowLongPtrW returns the procedure that was there before, which becomes the one this
  // subclasser forwards to.
  s.previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s.mine)));
  s.installed = true;
}

void Uninstall(HWND h, Subclasser& s) {
  // The message asks those installed later to unlink this one. If none answers nonzero, this one
  // is outermost and puts its previous procedure back into the window directly. For example, with
  // 2 → 1 → 0, removing 1 is answered by 2, while removing 2 is not answered.
  if (!SendMessageW(h, g_sinkRemoved, reinterpret_cast<WPARAM>(s.mine), reinterpret_cast<LPARAM>(s.previous)))
    SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s.previous));
  s.installed = false;
}

TEST_F(UserWindows, ThreeSubclassersUnwindInAnyOrder) {
  g_sinkRemoved = RegisterWindowMessageW(u"WM_HOOKMANAGER_SINKREMOVED");
  // Registered message names match regardless of case, so both spellings get the same ID.
  EXPECT_EQ(g_sinkRemoved, RegisterWindowMessageW(u"wm_hookmanager_sinkremoved"));
  // Registered messages are numbered from 0xC000 up.
  EXPECT_GE(g_sinkRemoved, 0xC000u);
  // Starting from the sorted order, next_permutation runs through all six orders in which the
  // three can leave.
  std::array<int, 3> order{0, 1, 2};
  do {
    // A fresh array for each order, so every subclasser starts with no previous procedure.
    std::array<Subclasser, 3> subclassers{{{&SubclassProc<0>}, {&SubclassProc<1>}, {&SubclassProc<2>}}};
    std::vector<int> route;
    g_subclassers = &subclassers;
    g_route = &route;
    HWND w = Make(WS_POPUP);
    for (auto& s : subclassers) Install(w, s);
    SendMessageW(w, WM_USER, 0, 0);
    // The last installed is outermost and sees the message first, so the route is 2, 1, 0.
    EXPECT_EQ(route, (std::vector<int>{2, 1, 0}));
    for (int leaving : order) {
      Uninstall(w, subclassers[leaving]);
      route.clear();
      Journal().clear();
      SendMessageW(w, WM_USER, 0, 0);
      std::vector<int> expected;
      // The expected route is the subclassers still installed, from the highest index down.
      for (int i = 2; i >= 0; --i)
        if (subclassers[i].installed) expected.push_back(i);
      EXPECT_EQ(route, expected) << "after removing " << leaving;
      // The journal was cleared after Uninstall, so the class procedure must have logged exactly
      // the one WM_USER.
      EXPECT_EQ(MessagesOf(w), (std::vector<UINT>{WM_USER})) << "the class procedure still ends the chain";
    }
    // Once all three have left, in any order, the class procedure is back in the window.
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&usertest::JournalProc));
    DestroyWindow(w);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(UserWindows, NestedSendsTooDeepFailInsteadOfOverflowing) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // Each level adds one to what its nested send returns, so the final result counts the levels
    // that ran.
    if (m == WM_USER) return 1 + SendMessageW(h, WM_USER, w + 1, 0);
    return DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = u"Recurses";
  RegisterClassW(&wc);
  HWND w = Make(WS_POPUP, nullptr, RECT{0, 0, 1, 1}, 0, u"Recurses");
  const LRESULT depth = SendMessageW(w, WM_USER, 0, 0);
  // The nesting stops somewhere between 100 and 10000 levels.
  EXPECT_GT(depth, 100);
  EXPECT_LT(depth, 10000);
  // The send that went too deep leaves ERROR_STACK_OVERFLOW as the last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_STACK_OVERFLOW));
  EXPECT_EQ(SendMessageW(w, WM_NULL, 0, 0), 0) << "the window still works";
}

TEST_F(UserWindows, DefWindowProcLiesInTheUser32ImageAndKeepsText) {
  HMODULE user32 = GetModuleHandleW(u"USER32.DLL");
  ASSERT_NE(user32, nullptr);
  // DefWindowProcW's address falls inside the USER32 image, while SendMessageW's does not.
  EXPECT_EQ(Kx2ModuleFromAddress(reinterpret_cast<const void*>(&DefWindowProcW)), user32);
  EXPECT_NE(Kx2ModuleFromAddress(reinterpret_cast<const void*>(&SendMessageW)), user32);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(user32, "DefWindowProcW")),
            reinterpret_cast<void*>(&DefWindowProcW));
  // The platform's own exports are found through the system library's name too.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(user32, "SetWinEventHook")),
            reinterpret_cast<void*>(&SetWinEventHook));
  // comctl32 is found, but ntdll is not.
  EXPECT_NE(GetModuleHandleW(u"comctl32.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"ntdll.dll"), nullptr);

  HWND w = Make(WS_POPUP);
  EXPECT_TRUE(SetWindowTextW(w, u"Renamed"));
  // The text length is the 7 characters of "Renamed".
  EXPECT_EQ(GetWindowTextLengthW(w), 7);
  WCHAR text[4];
  // A 4-character buffer takes 3 characters plus the terminator, and 3 is returned.
  EXPECT_EQ(GetWindowTextW(w, text, 4), 3);
  EXPECT_EQ(std::u16string(text), u"Ren");
  RECT r;
  GetWindowRect(w, &r);
  // The window has no frame, so a point one pixel inside its corner is client area. A point past
  // its right edge hits nothing.
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(r.left + 1, r.top + 1)), HTCLIENT);
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(r.right + 5, r.top)), HTNOWHERE);
  // WM_CLOSE handled by the default procedure destroys the window.
  SendMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(w));
}

}  // namespace

namespace {

// What the skinning framework's system-code test needs: the process's module list and the
// image range of each module, with USER32 and COMCTL32 as libraries of their own.
bool StrictlyInside(const MODULEINFO& info, const void* address) {
  // Both ends are excluded: with base 0x1000 and size 0x100, the addresses 0x1001 to 0x10FF count
  // as inside, but 0x1000 and 0x1100 do not.
  auto a = reinterpret_cast<uintptr_t>(address), base = reinterpret_cast<uintptr_t>(info.lpBaseOfDll);
  return a > base && a < base + info.SizeOfImage;
}

TEST(UserModules, ModuleListAndImageRangesTellSystemProceduresApart) {
  // Both libraries are loaded here, before the module list is taken.
  HMODULE user32 = GetModuleHandleW(u"user32.dll"), comctl32 = GetModuleHandleW(u"comctl32.dll");  // loads them
  DWORD needed = 0;
  // With no buffer, the call only reports in `needed` how many bytes the list takes.
  ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), nullptr, 0, &needed));
  // The byte count divided by the handle size gives the number of modules.
  std::vector<HMODULE> modules(needed / sizeof(HMODULE));
  ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), modules.data(), needed, &needed));
  EXPECT_EQ(modules.front(), GetModuleHandleW(nullptr)) << "the program comes first";
  EXPECT_NE(std::find(modules.begin(), modules.end(), user32), modules.end());
  EXPECT_NE(std::find(modules.begin(), modules.end(), comctl32), modules.end());
  MODULEINFO info{};
  ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), user32, &info, sizeof info));
  EXPECT_TRUE(StrictlyInside(info, reinterpret_cast<const void*>(&DefWindowProcW)));
  EXPECT_FALSE(StrictlyInside(info, reinterpret_cast<const void*>(&SendMessageW)));
  ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), comctl32, &info, sizeof info));
  EXPECT_FALSE(StrictlyInside(info, reinterpret_cast<const void*>(&DefWindowProcW)));
  // A buffer size of 8 is too small for MODULEINFO, so the call fails.
  EXPECT_FALSE(GetModuleInformation(GetCurrentProcess(), user32, &info, 8));
  // The address of a local variable is not a module handle, so the query fails.
  EXPECT_FALSE(GetModuleInformation(GetCurrentProcess(), reinterpret_cast<HMODULE>(&info), &info, sizeof info));
}

}  // namespace

}  // namespace user_windows_test
