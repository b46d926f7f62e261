// Show states, focus, owners and frames as a skin, a dialog and the input bridge meet them:
// what ShowWindow, WM_SYSCOMMAND, EnableWindow, SetWindowPos and AdjustWindowRectEx send
// and answer, seen through a subclassed window and a WH_CBT hook.
#include "order_test_support.h"

namespace user_window_states_test {

namespace {

using ordertest::All;
using ordertest::Count;
using ordertest::kCbt;
using ordertest::Log;
using ordertest::Only;
using ordertest::OrderTest;
using Pairs = std::vector<std::pair<HWND, UINT>>;

// Starts from a zeroed RECT, so the value returned is defined even if GetWindowRect writes nothing
// into it.
RECT WindowRect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

// EqualRect answers with a BOOL; comparing it with FALSE gives a plain bool that EXPECT_TRUE can
// take directly.
bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// GWL_STYLE comes back as a signed LONG. Casting it to DWORD lets the masks with WS_ flags and the
// comparisons against 0u below work on unsigned values.
DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)); }

// ---- Minimised, maximised, restored -------------------------------------------------------

TEST_F(OrderTest, AWindowMinimisedFromMaximisedIsRestoredMaximised) {
  // Every way back from the icon: ShowWindow and the window menu's Restore (which the
  // skin's caption button for a minimised frame sends).
  const auto restoreBySw = [](HWND h) { ShowWindow(h, SW_RESTORE); };
  // SC_RESTORE is sent straight to the window, so the frame's window procedure handles it as if
  // the menu had chosen it.
  const auto restoreBySc = [](HWND h) { SendMessageW(h, WM_SYSCOMMAND, SC_RESTORE, 0); };
  const auto showNormal = [](HWND h) { ShowWindow(h, SW_SHOWNORMAL); };
  // The unary plus turns each captureless lambda into a plain function pointer, so the braced list
  // has the single element type void(*)(HWND).
  for (void (*restore)(HWND) : {+restoreBySw, +restoreBySc, +showNormal}) {
    // Each way back gets a fresh 300 by 200 window at (30, 40). A state left behind by the
    // previous pass cannot leak into the next one.
    HWND h = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{30, 40, 330, 240});
    const RECT normal = WindowRect(h);
    ShowWindow(h, SW_SHOWMAXIMIZED);
    const RECT maximised = WindowRect(h);
    ShowWindow(h, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(h));
    // The log is cleared after the minimise, so the single WM_SIZE counted below can only come
    // from the restore call.
    Log().clear();
    restore(h);
    EXPECT_TRUE(IsZoomed(h));
    EXPECT_FALSE(IsIconic(h));
    EXPECT_TRUE(Same(WindowRect(h), maximised));
    // Exactly one WM_SIZE, and it says SIZE_MAXIMIZED. Leaving the icon returns the window to the
    // maximised state it was minimised from, not to its normal size.
    ASSERT_EQ(Count(WM_SIZE, h), 1u);
    EXPECT_EQ(All(WM_SIZE, h)[0].wParam, WPARAM{SIZE_MAXIMIZED});
    // Restored from maximised, it takes its normal place.
    Log().clear();
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(h));
    EXPECT_TRUE(Same(WindowRect(h), normal));
    ASSERT_EQ(Count(WM_SIZE, h), 1u);
    EXPECT_EQ(All(WM_SIZE, h)[0].wParam, WPARAM{SIZE_RESTORED});
    // Once restored, a minimise and restore stays normal.
    ShowWindow(h, SW_MINIMIZE);
    // The restore from maximised cleared the "come back maximised" state. This minimise and
    // restore pair therefore ends at the normal rectangle.
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(h));
    EXPECT_TRUE(Same(WindowRect(h), normal));
    DestroyWindow(h);
  }
}

// A window that is already visible is minimised, and the first position change it is asked to
// allow is examined.
TEST_F(OrderTest, MinimisingSaysShowWindowAndNoCopyBitsAndIsIconSized) {
  HWND h = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ShowWindow(h, SW_MINIMIZE);
  const auto changing = All(WM_WINDOWPOSCHANGING, h);
  ASSERT_FALSE(changing.empty());
  // The check masks with the expected set, so other flags may also be present. On failure the
  // whole flag word is printed in hex.
  const UINT expected = SWP_SHOWWINDOW | SWP_NOCOPYBITS | SWP_FRAMECHANGED | SWP_STATECHANGED | SWP_NOACTIVATE;
  EXPECT_EQ(changing[0].swpFlags & expected, expected) << std::hex << changing[0].swpFlags;
  // The window was visible before the minimise, so no WM_SHOWWINDOW is expected.
  EXPECT_EQ(Count(WM_SHOWWINDOW, h), 0u) << "shown already";
  const RECT r = WindowRect(h);
  // The icon's window rectangle is exactly SM_CXMINIMIZED by SM_CYMINIMIZED.
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMINIMIZED));
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMINIMIZED));
}

TEST_F(OrderTest, AWindowMadeMinimisedOrMaximisedWithoutWsVisibleStaysHidden) {
  // The WH_CBT hook is installed only around the two creations. Its calls are logged under kCbt
  // plus the hook code, which is how HCBT_ACTIVATE is counted below.
  HookCbt();
  HWND minimised = Make(WS_OVERLAPPEDWINDOW | WS_MINIMIZE);
  HWND maximised = Make(WS_OVERLAPPEDWINDOW | WS_MAXIMIZE);
  Unhook();
  ASSERT_NE(minimised, nullptr);
  ASSERT_NE(maximised, nullptr);
  EXPECT_FALSE(IsWindowVisible(minimised));
  EXPECT_FALSE(IsWindowVisible(maximised));
  // Neither window has WS_VISIBLE, yet each is made in its given state: one iconic at icon size,
  // one zoomed.
  EXPECT_TRUE(IsIconic(minimised));
  EXPECT_TRUE(IsZoomed(maximised));
  const RECT r = WindowRect(minimised);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMINIMIZED));
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMINIMIZED));
  EXPECT_EQ(Count(kCbt + HCBT_ACTIVATE), 0u) << "a hidden window is not activated";
  EXPECT_NE(GetActiveWindow(), minimised);
  EXPECT_NE(GetActiveWindow(), maximised);
  // Shown later, it shows in the state it was made with.
  ShowWindow(maximised, SW_SHOW);
  // SW_SHOW changes only visibility, so the window keeps the maximised state it was created with.
  EXPECT_TRUE(IsWindowVisible(maximised));
  EXPECT_TRUE(IsZoomed(maximised));
}

TEST_F(OrderTest, SetWindowLongKeepsTheMinimisedBit) {
  HWND h = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ShowWindow(h, SW_MINIMIZE);
  const DWORD before = Style(h);
  ASSERT_NE(before & WS_MINIMIZE, 0u);
  // SetWindowLongW returns the style as it was before the call. The attempt to clear WS_MINIMIZE
  // is answered but does not take effect.
  EXPECT_EQ(static_cast<DWORD>(SetWindowLongW(h, GWL_STYLE, static_cast<LONG>(before & ~WS_MINIMIZE))), before);
  EXPECT_NE(Style(h) & WS_MINIMIZE, 0u);
  EXPECT_TRUE(IsIconic(h));
  // The other bits change as asked.
  SetWindowLongW(h, GWL_STYLE, static_cast<LONG>((before & ~WS_MINIMIZE) | WS_TABSTOP));
  // The same call, now also adding WS_TABSTOP, changes that bit even though WS_MINIMIZE stays set.
  EXPECT_NE(Style(h) & WS_TABSTOP, 0u);
}

TEST_F(OrderTest, WindowMenuCommandsLeaveADisabledWindowAsItIs) {
  // Each case pairs a window menu command with the show state the window is put in before it is
  // disabled.
  struct Case {
    WPARAM command;
    int before;  // the show state it starts in
  };
  // The cases cover minimise and maximise from normal, restore from maximised and from minimised,
  // and close.
  const Case cases[] = {
      {SC_MINIMIZE, SW_SHOWNORMAL}, {SC_MAXIMIZE, SW_SHOWNORMAL}, {SC_RESTORE, SW_SHOWMAXIMIZED},
      {SC_RESTORE, SW_MINIMIZE},    {SC_CLOSE, SW_SHOWNORMAL},
  };
  for (const Case& c : cases) {
    HWND h = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // The window is put into its starting state before EnableWindow(FALSE), because the disabled
    // window is expected to refuse exactly these changes.
    ShowWindow(h, c.before);
    EnableWindow(h, FALSE);
    const DWORD style = Style(h);
    const RECT place = WindowRect(h);
    Log().clear();
    // The WM_SYSCOMMAND is answered with 0 even though nothing happens.
    EXPECT_EQ(SendMessageW(h, WM_SYSCOMMAND, c.command, 0), 0);
    // For SC_CLOSE this fails if the window was destroyed; the remaining checks would then read a
    // dead handle.
    ASSERT_TRUE(IsWindow(h)) << std::hex << c.command;
    EXPECT_EQ(Style(h), style) << std::hex << c.command;
    EXPECT_TRUE(Same(WindowRect(h), place)) << std::hex << c.command;
    // None of WM_CLOSE, WM_WINDOWPOSCHANGING or WM_SHOWWINDOW may reach the window; an empty Pairs
    // means the log holds none of them.
    EXPECT_EQ(Only({WM_CLOSE, WM_WINDOWPOSCHANGING, WM_SHOWWINDOW}), Pairs{}) << std::hex << c.command;
    DestroyWindow(h);
  }
}

// ---- Show messages ---------------------------------------------------------------------

TEST_F(OrderTest, ShowingAShownNormalWindowAgainSendsNothing) {
  // A visible overlapped window made here becomes the active window, which the next line requires
  // before the show commands are tried.
  HWND h = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_EQ(GetActiveWindow(), h);
  for (int command : {SW_SHOW, SW_SHOWNORMAL, SW_RESTORE, SW_SHOWNOACTIVATE}) {
    Log().clear();
    // ShowWindow returns whether the window was visible before the call, so TRUE is expected each
    // time.
    EXPECT_TRUE(ShowWindow(h, command)) << command;
    // An empty log shows that no show command, not even SW_RESTORE, sent anything to a window
    // already shown in its normal state.
    EXPECT_TRUE(Log().empty()) << command << ": " << Log().size() << " calls";
  }
  // The same four commands are then tried on a visible child, which likewise must receive nothing.
  HWND child = Watched(WS_CHILD | WS_VISIBLE, h, RECT{5, 5, 50, 50});
  for (int command : {SW_SHOW, SW_SHOWNORMAL, SW_RESTORE, SW_SHOWNOACTIVATE}) {
    Log().clear();
    EXPECT_TRUE(ShowWindow(child, command)) << command;
    EXPECT_TRUE(Log().empty()) << command;
  }
}

TEST_F(OrderTest, MinimisingOrRestoringAHiddenWindowSendsNoWmShowWindow) {
  struct Case {
    // 0 means made hidden in the normal state; WS_MINIMIZE or WS_MAXIMIZE means made hidden in
    // that state.
    DWORD made;  // WS_MINIMIZE: made minimised and hidden
    int command;
  };
  // The first three cases minimise a hidden normal window. The last three restore or show a window
  // that was made hidden while minimised or maximised.
  const Case cases[] = {{0, SW_SHOWMINIMIZED},     {0, SW_SHOWMINNOACTIVE},      {0, SW_MINIMIZE},
                        {WS_MINIMIZE, SW_RESTORE}, {WS_MINIMIZE, SW_SHOWNORMAL}, {WS_MAXIMIZE, SW_RESTORE}};
  for (const Case& c : cases) {
    HWND h = Watched(WS_OVERLAPPEDWINDOW | c.made);
    ASSERT_FALSE(IsWindowVisible(h));
    Log().clear();
    ShowWindow(h, c.command);
    // Each command does make the window visible; the check after it shows this happens without a
    // WM_SHOWWINDOW message.
    EXPECT_TRUE(IsWindowVisible(h)) << c.command;
    EXPECT_EQ(Count(WM_SHOWWINDOW, h), 0u) << std::hex << c.made << " " << c.command;
    DestroyWindow(h);
  }
}

TEST_F(OrderTest, AHiddenWindowIsAskedForItsTrackSizesBeforeItIsMaximisedButNotMinimised) {
  // Each pair gives a show command and how many WM_GETMINMAXINFO messages a hidden window receives
  // for it: one before maximising, none before minimising.
  const std::pair<int, size_t> cases[] = {{SW_SHOWMAXIMIZED, 1}, {SW_MINIMIZE, 0}};
  for (const auto& [command, asked] : cases) {
    HWND h = Watched(WS_OVERLAPPEDWINDOW);
    ShowWindow(h, command);
    EXPECT_EQ(Count(WM_GETMINMAXINFO, h), asked) << command;
    // Which state is checked depends on the command: iconic after SW_MINIMIZE, zoomed after
    // SW_SHOWMAXIMIZED.
    EXPECT_TRUE(command == SW_MINIMIZE ? IsIconic(h) : IsZoomed(h)) << command;
    DestroyWindow(h);
  }
  // A shown window is asked where it goes.
  HWND shown = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // For a visible window only a lower bound is checked, since it may be asked more than once.
  ShowWindow(shown, SW_SHOWMAXIMIZED);
  EXPECT_GE(Count(WM_GETMINMAXINFO, shown), 1u);
}

// Overrides the maximised position with (5, 6) and the maximised size with 320 by 240, and returns
// 0 for the handled message. Every other message goes to DefWindowProcW.
LRESULT CALLBACK SmallMaximumProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETMINMAXINFO) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMaxPosition = POINT{5, 6};
    info->ptMaxSize = POINT{320, 240};
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(OrderTest, AFrameThatStartsMaximisedTakesTheMaximumItGives) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &SmallMaximumProc;
  wc.lpszClassName = u"SmallMaximum";
  // The class is registered with a null instance, which is also what UnregisterClassW receives at
  // the end.
  RegisterClassW(&wc);
  HWND h = Make(WS_OVERLAPPEDWINDOW, nullptr, RECT{10, 20, 210, 170}, 0, u"SmallMaximum");
  ShowWindow(h, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(h));
  // The maximum given is position (5, 6) and size 320 by 240, so the window rectangle runs from
  // (5, 6) to (5 + 320, 6 + 240) = (325, 246).
  EXPECT_TRUE(Same(WindowRect(h), RECT{5, 6, 325, 246}));
  DestroyWindow(h);
  UnregisterClassW(u"SmallMaximum", nullptr);
}

// ---- Focus and activation ----------------------------------------------------------------

TEST_F(OrderTest, DisablingAWindowTakesTheFocusOnlyFromItself) {
  // The focus is put on a child, and then the child's top-level parent is disabled.
  HWND top = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Watched(WS_CHILD | WS_VISIBLE, top, RECT{5, 5, 50, 50});
  SetFocus(child);
  Log().clear();
  EnableWindow(top, FALSE);
  // Disabling the parent leaves the focus on the child and sends no focus messages.
  EXPECT_EQ(GetFocus(), child);
  EXPECT_EQ(Only({WM_KILLFOCUS, WM_SETFOCUS}), Pairs{});
  // The window is enabled again before it is given the focus, because a disabled window refuses
  // the focus.
  EnableWindow(top, TRUE);
  SetFocus(top);
  Log().clear();
  EnableWindow(top, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  // When the disabled window holds the focus itself, it loses it to nobody. It gets WM_CANCELMODE,
  // then WM_KILLFOCUS, then WM_ENABLE, in that order.
  EXPECT_EQ(Only({WM_CANCELMODE, WM_KILLFOCUS, WM_ENABLE}),
            (Pairs{{top, WM_CANCELMODE}, {top, WM_KILLFOCUS}, {top, WM_ENABLE}}));
}

TEST_F(OrderTest, HidingAChildLeavesTheFocusWithADescendant) {
  HWND top = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Watched(WS_CHILD | WS_VISIBLE, top, RECT{5, 5, 150, 100});
  HWND inner = Watched(WS_CHILD | WS_VISIBLE, child, RECT{5, 5, 100, 60});
  HWND grandchild = Watched(WS_CHILD | WS_VISIBLE, inner, RECT{5, 5, 50, 30});
  // The first pass focuses the direct child of the window being hidden; the second focuses a
  // grandchild one level further down.
  for (HWND focused : {inner, grandchild}) {
    // The child is shown again at the start of each pass, because the previous pass hid it.
    ShowWindow(child, SW_SHOW);
    SetFocus(focused);
    Log().clear();
    ShowWindow(child, SW_HIDE);
    // Hiding an ancestor of the focused window neither moves the focus nor sends WM_KILLFOCUS or
    // WM_SETFOCUS.
    EXPECT_EQ(GetFocus(), focused);
    EXPECT_EQ(Only({WM_KILLFOCUS, WM_SETFOCUS}), Pairs{});
  }
  // The hidden window itself hands the focus to its parent.
  ShowWindow(child, SW_SHOW);
  // Here the window being hidden holds the focus itself.
  SetFocus(child);
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(GetFocus(), top);
}

TEST_F(OrderTest, AMinimisedActiveWindowStaysActiveWithoutTheFocus) {
  // Alone, nothing takes the activation from it.
  HWND h = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // A focused child lets the test see that minimising takes the focus away from inside the frame.
  HWND child = Watched(WS_CHILD | WS_VISIBLE, h, RECT{5, 5, 50, 50});
  SetFocus(child);
  Log().clear();
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), nullptr);
  // Only the child hears WM_KILLFOCUS. The frame gets no WM_ACTIVATE, because it stays the active
  // window.
  EXPECT_EQ(Only({WM_KILLFOCUS, WM_ACTIVATE}), (Pairs{{child, WM_KILLFOCUS}}));
  // Restored, it takes the focus back.
  ShowWindow(h, SW_RESTORE);
  // After the restore the focus goes to the frame itself, not to the child that held it before the
  // minimise.
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), h);

  // SW_SHOWMINIMIZED keeps it active beside another window; SW_MINIMIZE hands it on.
  HWND other = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Creating `other` made it active, so h is activated again before the minimise is tried.
  SetActiveWindow(h);
  ShowWindow(h, SW_SHOWMINIMIZED);
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), nullptr);
  ShowWindow(h, SW_RESTORE);
  // Restoring first makes SW_MINIMIZE start from the normal state. This time the activation, and
  // with it the focus, pass to `other`.
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(GetFocus(), other);
}

// The child that FocusesAChildOnActivateProc focuses each time its frame becomes active. The test
// assigns it once the child exists.
HWND focusOnActivate = nullptr;

// On any activation other than WA_INACTIVE, it sets the focus to focusOnActivate and returns 0, so
// DefWindowProcW never handles that WM_ACTIVATE.
LRESULT CALLBACK FocusesAChildOnActivateProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
    SetFocus(focusOnActivate);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(OrderTest, TheFocusAWindowSetsInItsActivationOutlivesItsRestore) {
  // A minimised window activated sets the focus to its child itself (DefWindowProc would
  // leave a minimised window without it; only a disabled window refuses the focus), and
  // restoring it keeps that focus.
  WNDCLASSW wc{};
  wc.lpfnWndProc = &FocusesAChildOnActivateProc;
  wc.lpszClassName = u"FocusesAChildOnActivate";
  RegisterClassW(&wc);
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{10, 20, 210, 170}, 0, u"FocusesAChildOnActivate");
  focusOnActivate = Make(WS_CHILD | WS_VISIBLE, h, RECT{5, 5, 50, 50});
  HWND other = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Minimising while `other` is visible hands both the activation and the focus to `other`, which
  // the next two lines require.
  ShowWindow(h, SW_MINIMIZE);
  ASSERT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(GetFocus(), other);
  // The frame is activated while it is still iconic, so the only focus it gets is the one its
  // procedure sets.
  SetActiveWindow(h);
  EXPECT_TRUE(IsIconic(h));
  EXPECT_EQ(GetFocus(), focusOnActivate) << "set while minimised";
  // The restore leaves the focus that the activation handler already placed on the child.
  ShowWindow(h, SW_RESTORE);
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), focusOnActivate) << "the restore keeps it";
  DestroyWindow(h);
  UnregisterClassW(u"FocusesAChildOnActivate", nullptr);
}

TEST_F(OrderTest, DestroyingTheActiveWindowCallsTheFocusHookOnlyForTheWindowTakingIt) {
  // With another window to activate, the hook hears of it once; alone, the focus goes
  // with the window and the hook hears nothing.
  for (bool alone : {false, true}) {
    // In the "alone" pass there is no first window, so `first` is null and the active and focused
    // windows are expected to be null as well.
    HWND first = alone ? nullptr : Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND second = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND child = Watched(WS_CHILD | WS_VISIBLE, second, RECT{5, 5, 50, 50});
    SetFocus(child);
    Log().clear();
    // The hook is installed only around the DestroyWindow call, so the HCBT_SETFOCUS entries
    // counted come only from the destruction.
    HookCbt();
    DestroyWindow(second);
    Unhook();
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(GetFocus(), first);
    std::vector<WPARAM> focusCalls;
    // For HCBT_SETFOCUS, wParam holds the window gaining the focus. This collects one handle per
    // hook call.
    for (const auto& s : All(kCbt + HCBT_SETFOCUS)) focusCalls.push_back(s.wParam);
    EXPECT_EQ(focusCalls, alone ? std::vector<WPARAM>{} : std::vector<WPARAM>{reinterpret_cast<WPARAM>(first)});
    // The child loses the focus in both passes, whether or not any window takes it.
    EXPECT_EQ(Count(WM_KILLFOCUS, child), 1u) << "the focused child still hears it leave";
    // `first` is null in the "alone" pass, so only the other pass has a window to clean up.
    if (first) DestroyWindow(first);
  }
}

// ---- Owners and z-order -------------------------------------------------------------------

TEST_F(OrderTest, APopupMadeWithTheDesktopAsParentHasNoOwner) {
  // The desktop is given as the parent of a popup. The window ends up with no owner and GetParent
  // answers null, while GA_PARENT still reports the desktop.
  HWND popup = Make(WS_POPUP, GetDesktopWindow());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), nullptr);
  EXPECT_EQ(GetParent(popup), nullptr);
  EXPECT_EQ(GetAncestor(popup, GA_PARENT), GetDesktopWindow());
}

TEST_F(OrderTest, OwnedWindowsStayAboveTheirOwnerAndShareItsTopmostBit) {
  HWND owner = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND owned = Watched(WS_POPUP | WS_VISIBLE, owner, RECT{40, 40, 90, 90});
  HWND other = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Newer windows start above older ones: `other`, then `owned`, then `owner`.
  ASSERT_EQ(GetWindow(other, GW_HWNDNEXT), owned);
  ASSERT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
  // Raising the owner to HWND_TOP also lifts its owned popup, which stays directly above it.
  // SWP_NOACTIVATE keeps the activation out of the picture.
  SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(owned, GW_HWNDPREV), nullptr) << "the owned window on top";
  EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
  EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), other);

  HWND topmost = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 20, 20}, WS_EX_TOPMOST);
  // The owned popup is created without WS_VISIBLE, yet it picks up WS_EX_TOPMOST from its topmost
  // owner.
  HWND ownedByTopmost = Make(WS_POPUP, topmost, RECT{0, 0, 10, 10});
  EXPECT_NE(GetWindowLongW(ownedByTopmost, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

TEST_F(OrderTest, SetWindowPosAfterAWindowThatIsNoSiblingDoesNothingAndSucceeds) {
  HWND first = Watched(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 200, 200});
  HWND second = Watched(WS_POPUP | WS_VISIBLE, nullptr, RECT{300, 0, 500, 200});
  HWND child = Watched(WS_CHILD | WS_VISIBLE, first, RECT{5, 5, 50, 50});
  HWND cousin = Watched(WS_CHILD | WS_VISIBLE, second, RECT{5, 5, 50, 50});
  struct Case {
    HWND hwnd;
    HWND after;
  };
  // Each case places a window after one that is not its sibling: a child after a child of another
  // parent, a child after a top-level window, a top-level window after the desktop, and a
  // top-level window after a child.
  const Case cases[] = {{child, cousin}, {child, second}, {first, GetDesktopWindow()}, {first, cousin}};
  for (const Case& c : cases) {
    const RECT before = WindowRect(c.hwnd);
    const HWND above = GetWindow(c.hwnd, GW_HWNDPREV);
    Log().clear();
    // A position and size are given without SWP_NOMOVE or SWP_NOSIZE. The call still reports
    // success while nothing moves, resizes or changes its z-order.
    EXPECT_TRUE(SetWindowPos(c.hwnd, c.after, 7, 9, 33, 44, SWP_NOACTIVATE));
    EXPECT_TRUE(Same(WindowRect(c.hwnd), before));
    EXPECT_EQ(GetWindow(c.hwnd, GW_HWNDPREV), above);
    // An empty result means neither WM_WINDOWPOSCHANGING nor WM_WINDOWPOSCHANGED was sent.
    EXPECT_EQ(Only({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}), Pairs{});
  }
}

// ---- Frames --------------------------------------------------------------------------------

TEST(UserFrames, AdjustWindowRectExTakesWindowsFrameWidths) {
  const int border = GetSystemMetrics(SM_CXBORDER), fixed = GetSystemMetrics(SM_CXFIXEDFRAME),
            sizing = GetSystemMetrics(SM_CXSIZEFRAME), edge = GetSystemMetrics(SM_CXEDGE),
            caption = GetSystemMetrics(SM_CYCAPTION);
  // The table's expectations are built with the fixed frame width, so the test stops at once if
  // that width is not 3.
  ASSERT_EQ(fixed, 3);
  struct Case {
    DWORD style, exStyle;
    int side;  // left, right and bottom
    int top;
  };
  // For example, WS_POPUP | WS_CAPTION with a fixed frame of 3 turns the client rectangle {0, 0,
  // 100, 50} into {-3, -(3 + caption), 103, 53}.
  const Case cases[] = {
      {WS_POPUP | WS_CAPTION, 0, fixed, fixed + caption},
      {WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, sizing, sizing + caption},
      {WS_OVERLAPPED, 0, 0, 0},  // no caption without WS_CAPTION
      {WS_OVERLAPPED | WS_BORDER, 0, border, border},
      {WS_POPUP | WS_DLGFRAME, 0, fixed, fixed},
      // A sizing frame without a border line is one pixel narrower.
      {WS_POPUP | WS_THICKFRAME, 0, sizing - border, sizing - border},
      // The static edge's one pixel takes the place of the raised outer edge.
      {WS_POPUP, WS_EX_STATICEDGE, border, border},
      {WS_POPUP | WS_BORDER, WS_EX_STATICEDGE, 2 * border, 2 * border},
      {WS_POPUP | WS_CAPTION, WS_EX_STATICEDGE, 2 * border, 2 * border + caption},
      {WS_POPUP | WS_CAPTION, WS_EX_CLIENTEDGE, fixed + edge, fixed + edge + caption},
  };
  for (const Case& c : cases) {
    // A fresh client rectangle is used for every case, because AdjustWindowRectEx enlarges the
    // RECT in place.
    RECT r{0, 0, 100, 50};
    ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, FALSE, c.exStyle));
    EXPECT_EQ(r.left, -c.side) << std::hex << c.style << " " << c.exStyle;
    EXPECT_EQ(r.right, 100 + c.side) << std::hex << c.style << " " << c.exStyle;
    EXPECT_EQ(r.bottom, 50 + c.side) << std::hex << c.style << " " << c.exStyle;
    // The top differs from the other sides, because only the top gains the caption height.
    EXPECT_EQ(r.top, -c.top) << std::hex << c.style << " " << c.exStyle;
  }
}

TEST_F(OrderTest, TheDefaultNonClientSizeIsWhatAdjustWindowRectExAdds) {
  const struct {
    DWORD style, exStyle;
  } cases[] = {
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, 0},
      {WS_OVERLAPPEDWINDOW, 0},
      {WS_POPUP | WS_THICKFRAME, 0},
      {WS_POPUP | WS_BORDER, WS_EX_STATICEDGE},
      {WS_POPUP | WS_CAPTION, WS_EX_STATICEDGE | WS_EX_CLIENTEDGE},
      {WS_POPUP | WS_DLGFRAME, WS_EX_DLGMODALFRAME},
  };
  for (const auto& c : cases) {
    HWND h = Make(c.style, nullptr, RECT{20, 30, 220, 180}, c.exStyle);
    ASSERT_NE(h, nullptr);
    RECT client{};
    GetClientRect(h, &client);
    // With a count of two, MapWindowPoints treats the RECT as its top-left and bottom-right
    // POINTs. A null destination means screen coordinates.
    MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // The adjustment uses the style and extended style the window actually has, not the ones asked
    // for, because creation can add bits such as WS_EX_WINDOWEDGE.
    AdjustWindowRectEx(&client, Style(h), FALSE, static_cast<DWORD>(GetWindowLongW(h, GWL_EXSTYLE)));
    // The client rectangle in screen coordinates, grown by AdjustWindowRectEx, must be exactly the
    // window rectangle.
    EXPECT_TRUE(Same(client, WindowRect(h))) << std::hex << c.style << " " << c.exStyle;
    DestroyWindow(h);
  }
}

TEST_F(OrderTest, FramesThatHaveAnOuterEdgeAreMadeWithTheWindowEdgeStyle) {
  const struct {
    DWORD style, exStyle;
    bool edge;
  } cases[] = {
      {WS_POPUP | WS_CAPTION, 0, true},
      {WS_POPUP | WS_THICKFRAME, 0, true},
      {WS_POPUP | WS_DLGFRAME, 0, true},
      {WS_POPUP, WS_EX_DLGMODALFRAME, true},
      {WS_POPUP | WS_BORDER, 0, false},
      {WS_POPUP | WS_BORDER, WS_EX_WINDOWEDGE, false},
      {WS_CHILD | WS_BORDER, WS_EX_WINDOWEDGE, false},
  };
  // The host is only there to parent the WS_CHILD case, because a child cannot be made without a
  // parent.
  HWND host = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 300, 300});
  for (const auto& c : cases) {
    HWND h = Make(c.style, (c.style & WS_CHILD) ? host : nullptr, RECT{0, 0, 100, 100}, c.exStyle);
    ASSERT_NE(h, nullptr);
    // Caption, thick, dialog and modal frames gain WS_EX_WINDOWEDGE. A border-only window lacks it
    // even when it was requested.
    EXPECT_EQ((GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_WINDOWEDGE) != 0, c.edge) << std::hex << c.style;
    DestroyWindow(h);
  }
}

}  // namespace

}  // namespace user_window_states_test
