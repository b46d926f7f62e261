// Injected input: hit testing, cursor, double clicks on the test clock, key states as of
// the retrieved message, mouse tracking, capture, and a window destroyed by its own click.
#include <cstdlib>
#include <filesystem>

#include "kx2/Registry.h"
#include "user_test_support.h"
#include "win/registry.h"

namespace user_input_test {

namespace {

using usertest::Journal;
using usertest::MessagesOf;
using usertest::WindowTest;

using UserInput = WindowTest;

// Collects, in journal order, the hit-test, cursor, client and non-client mouse and
// mouse-activation messages that one window received. Keyboard, paint and focus traffic is left
// out, so a test can compare against a short exact list.
std::vector<UINT> MouseMessages(HWND hwnd) {
  std::vector<UINT> out;
  for (UINT m : MessagesOf(hwnd))
    if (m == WM_NCHITTEST || m == WM_SETCURSOR || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
        (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK) || m == WM_MOUSEACTIVATE)
      out.push_back(m);
  return out;
}

// The test expects screen point (115,125) to arrive as client (5,5), so the child's client origin
// is at screen (110,120): the parent at (100,100) plus the child's offset of (10,20).
TEST_F(UserInput, ClickOnAChildHitTestsSetsTheCursorAndArrivesInClientCoordinates) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{100, 100, 400, 300});
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, RECT{10, 20, 110, 80});
  usertest::Pump();
  // Clearing the journal after the first pump drops the creation and activation messages. Only the
  // injected move and press get counted.
  Journal().clear();
  // Both events stay queued until the pump. Each is hit-tested and asks for a cursor before its
  // own message arrives, which gives the six-message list below.
  Kx2InjectMouseMove(115, 125);
  Kx2InjectMouseButton(VK_LBUTTON, TRUE);
  usertest::Pump();
  EXPECT_EQ(MouseMessages(child),
            (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE, WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN}));
  const usertest::Entry& down = Journal().back();
  EXPECT_EQ(down.message, static_cast<UINT>(WM_LBUTTONDOWN));
  // Screen (115,125) minus the child origin (110,120) gives client (5,5).
  EXPECT_EQ(down.lParam, MAKELPARAM(5, 5));
  EXPECT_EQ(down.wParam, static_cast<WPARAM>(MK_LBUTTON));
  // The state is as of the retrieved message, the press, not as of the injection.
  EXPECT_TRUE(GetKeyState(VK_LBUTTON) < 0) << "as of the retrieved message";
  // The child asks its parent about the cursor first (DefWindowProcW).
  bool parentAsked = false;
  // Any WM_SETCURSOR journalled for the top window counts, wherever it falls in the order.
  for (auto& e : Journal()) parentAsked |= e.hwnd == top && e.message == WM_SETCURSOR;
  EXPECT_TRUE(parentAsked);

  // Up, then a second press inside the double-click time is a double click; a third is a
  // press again; one after the time has passed is a press.
  Kx2InjectMouseButton(VK_LBUTTON, FALSE);
  Kx2ClockAdvance(100);
  Kx2InjectMouseButton(VK_LBUTTON, TRUE);
  Kx2InjectMouseButton(VK_LBUTTON, FALSE);
  // The clock does not move here, yet the press after a double click is expected as a plain
  // WM_LBUTTONDOWN.
  Kx2InjectMouseButton(VK_LBUTTON, TRUE);
  Kx2InjectMouseButton(VK_LBUTTON, FALSE);
  // After a gap of exactly GetDoubleClickTime, the last press is expected as a plain down, not a
  // double click.
  Kx2ClockAdvance(GetDoubleClickTime());
  Kx2InjectMouseButton(VK_LBUTTON, TRUE);
  // The injected events are still queued here. Clearing now keeps only the messages this pump
  // dispatches.
  Journal().clear();
  usertest::Pump();
  std::vector<UINT> buttons;
  for (UINT m : MessagesOf(child))
    if (m >= WM_LBUTTONDOWN && m <= WM_LBUTTONDBLCLK) buttons.push_back(m);
  EXPECT_EQ(buttons, (std::vector<UINT>{WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP,
                                        WM_LBUTTONDOWN}));
  // The last retrieved message was a press, so the button reads down.
  EXPECT_FALSE(GetKeyState(VK_LBUTTON) >= 0);
  Kx2InjectMouseButton(VK_LBUTTON, FALSE);
  usertest::Pump();
  EXPECT_FALSE(GetKeyState(VK_LBUTTON) < 0);
}

TEST_F(UserInput, NonClientHitsGiveNonClientMessagesAndPressesActivate) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    usertest::JournalProc(h, m, w, l);
    // Every point answers HTCAPTION, so each mouse message this window gets is a non-client one.
    if (m == WM_NCHITTEST) return HTCAPTION;
    return DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = u"AllCaption";
  RegisterClassW(&wc);
  HWND other = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{600, 600, 700, 700});
  HWND w = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100}, 0, u"AllCaption");
  // Another window is made active first, so the click must be the thing that activates w.
  SetActiveWindow(other);
  usertest::Pump();
  Journal().clear();
  Kx2InjectClick(50, 60, VK_LBUTTON);
  usertest::Pump();
  EXPECT_EQ(GetActiveWindow(), w);
  std::vector<UINT> seen = MouseMessages(w);
  // Asserting at least four entries keeps the three-element slice below in range.
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(std::vector<UINT>(seen.begin(), seen.begin() + 3),
            (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR, WM_NCMOUSEMOVE}));
  auto press = std::find_if(Journal().begin(), Journal().end(), [](auto& e) { return e.message == WM_NCLBUTTONDOWN; });
  ASSERT_NE(press, Journal().end());
  EXPECT_EQ(press->wParam, static_cast<WPARAM>(HTCAPTION));
  // Non-client messages carry screen coordinates, so lParam is the injected point itself.
  EXPECT_EQ(press->lParam, MAKELPARAM(50, 60)) << "screen coordinates";
  auto activate = std::find_if(Journal().begin(), Journal().end(),
                               [&](auto& e) { return e.message == WM_ACTIVATE && e.hwnd == w; });
  ASSERT_NE(activate, Journal().end());
  EXPECT_EQ(LOWORD(activate->wParam), static_cast<WORD>(WA_CLICKACTIVE));
  // Activation is journalled before the non-client press.
  EXPECT_LT(activate - Journal().begin(), press - Journal().begin());
}

TEST_F(UserInput, CaptureTakesEveryMouseMessageWithoutHitTesting) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100});
  HWND b = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{200, 0, 300, 100});
  // SetCapture answers the previous capture window, and there is none yet.
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  usertest::Pump();
  Journal().clear();
  // The point (250,50) lies over b, yet only a is expected to hear of it.
  Kx2InjectMouseMove(250, 50);
  usertest::Pump();
  EXPECT_EQ(MouseMessages(a), (std::vector<UINT>{WM_MOUSEMOVE}));
  // With a at the screen origin, client coordinates equal screen ones. The point lies outside a's
  // own 100-pixel width and is still not clamped.
  EXPECT_EQ(Journal().back().lParam, MAKELPARAM(250, 50));
  EXPECT_TRUE(MouseMessages(b).empty());
  Journal().clear();
  EXPECT_TRUE(ReleaseCapture());
  // ReleaseCapture sends WM_CAPTURECHANGED to a during the call itself, with no pump needed, and
  // nothing else.
  EXPECT_EQ(MessagesOf(a), (std::vector<UINT>{WM_CAPTURECHANGED}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(UserInput, TrackMouseEventReportsLeavingOnceForClientAndNonClient) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100});
  Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{200, 0, 300, 100});
  // The pointer is put over a first, so tracking can be armed while it is inside.
  Kx2InjectMouseMove(50, 50);
  usertest::Pump();
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, a, HOVER_DEFAULT};
  ASSERT_TRUE(TrackMouseEvent(&tme));
  // TME_QUERY fills the structure with the tracking now in force.
  TRACKMOUSEEVENT query{sizeof query, TME_QUERY, nullptr, 0};
  TrackMouseEvent(&query);
  EXPECT_EQ(query.hwndTrack, a);
  Journal().clear();
  // The moves go within a, onto b, back onto a, then off every window. Only one WM_MOUSELEAVE is
  // expected, because a fired leave is not re-armed by returning.
  Kx2InjectMouseMove(60, 50);
  Kx2InjectMouseMove(250, 50);
  Kx2InjectMouseMove(50, 50);
  Kx2InjectMouseMove(500, 500);  // over no window at all
  usertest::Pump();
  auto leaves = MessagesOf(a);
  EXPECT_EQ(std::count(leaves.begin(), leaves.end(), static_cast<UINT>(WM_MOUSELEAVE)), 1);
  // Asked for while the mouse is elsewhere: the message comes at once.
  tme.dwFlags = TME_LEAVE | TME_NONCLIENT;
  Journal().clear();
  ASSERT_TRUE(TrackMouseEvent(&tme));
  usertest::Pump();
  EXPECT_EQ(MessagesOf(a), (std::vector<UINT>{WM_NCMOUSELEAVE}));
}

TEST_F(UserInput, KeyStatesFollowTheRetrievedMessage) {
  HWND w = Make(WS_POPUP | WS_VISIBLE);
  SetFocus(w);
  usertest::Pump();
  Kx2InjectKey(VK_CONTROL, TRUE);
  Kx2InjectKey('S', TRUE);
  // GetAsyncKeyState follows the injection immediately, while GetKeyState waits for the message to
  // be retrieved.
  EXPECT_TRUE(GetAsyncKeyState(VK_CONTROL) < 0);
  EXPECT_FALSE(GetKeyState(VK_CONTROL) < 0) << "not retrieved yet";
  MSG msg;
  // Retrieving the Ctrl press updates Ctrl only. 'S' stays up until its own message is removed.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_CONTROL));
  EXPECT_TRUE(GetKeyState(VK_CONTROL) < 0);
  EXPECT_FALSE(GetKeyState('S') < 0);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(GetKeyState('S') < 0);
  EXPECT_EQ(msg.hwnd, w);
  Kx2InjectKey('S', FALSE);
  Kx2InjectKey(VK_CONTROL, FALSE);
  Kx2InjectKey(VK_MENU, TRUE);
  Kx2InjectKey(VK_F4, TRUE);
  usertest::Pump();
  EXPECT_FALSE(IsWindow(w)) << "Alt+F4 reached DefWindowProcW as a system key and closed the window";
  // The releases are injected and pumped after the window is gone, so no key is left down for
  // later tests.
  Kx2InjectKey(VK_F4, FALSE);
  Kx2InjectKey(VK_MENU, FALSE);
  usertest::Pump();
}

TEST_F(UserInput, WindowDestroyedByItsOwnButtonDownIsNeverTouchedAgain) {
  WNDCLASSW wc{};
  // CS_DBLCLKS would turn the second press into a double click, but the window is destroyed by the
  // first press.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_LBUTTONDOWN) {
      DestroyWindow(h);
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = u"SelfDestructs";
  RegisterClassW(&wc);
  HWND top = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100});
  // The child covers screen (10,10) to (50,50) under a top window at the origin, so (20,20) hits
  // it.
  HWND victim = Make(WS_CHILD | WS_VISIBLE, top, RECT{10, 10, 50, 50}, 0, u"SelfDestructs");
  // Capture and mouse tracking both name the victim, so its destruction has both to clear.
  SetCapture(victim);
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, victim, HOVER_DEFAULT};
  Kx2InjectMouseMove(20, 20);
  usertest::Pump();
  TrackMouseEvent(&tme);
  Kx2InjectMouseButton(VK_LBUTTON, TRUE);
  Kx2InjectMouseButton(VK_LBUTTON, FALSE);
  // This press is queued for a window that its first press destroys. The test passes if nothing is
  // delivered to the destroyed handle.
  Kx2InjectMouseButton(VK_LBUTTON, TRUE);
  usertest::Pump();
  EXPECT_FALSE(IsWindow(victim));
  // Destroying the capturing window leaves no capture.
  EXPECT_EQ(GetCapture(), nullptr);
  // Releasing the button and pumping leaves the button up for later tests.
  Kx2InjectMouseButton(VK_LBUTTON, FALSE);
  usertest::Pump();
}

TEST(UserDoubleClickTime, ComesFromTheUsersMouseSettings) {
  // mkdtemp rewrites the XXXXXX in place, so pattern then holds the new directory's path.
  char pattern[] = "/tmp/kx2-user-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const char* previous = getenv("KX2_REGISTRY");
  // The string is copied because the pointer returned by getenv may not survive the setenv that
  // follows.
  const std::string saved = previous ? previous : "";
  setenv("KX2_REGISTRY", pattern, 1);
  Kx2RegistryReset();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Mouse", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const char16_t speed[] = u"350";
  // The byte count includes the terminator: four char16_t, eight bytes.
  RegSetValueExW(key, u"DoubleClickSpeed", 0, REG_SZ, reinterpret_cast<const BYTE*>(speed), sizeof speed);
  EXPECT_EQ(GetDoubleClickTime(), 350u);
  RegDeleteValueW(key, u"DoubleClickSpeed");
  // With the value deleted, 500 ms is expected.
  EXPECT_EQ(GetDoubleClickTime(), 500u);
  RegCloseKey(key);
  Kx2RegistryReset();
  // The variable is put back as it was, or removed if it was unset, before the directory is
  // deleted.
  if (previous)
    setenv("KX2_REGISTRY", saved.c_str(), 1);
  else
    unsetenv("KX2_REGISTRY");
  std::filesystem::remove_all(pattern);
}

}  // namespace

}  // namespace user_input_test
