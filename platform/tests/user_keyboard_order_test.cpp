// The keyboard's messages as a skin and an input bridge see them (a subclassed procedure
// and a WH_CBT hook): F10 and Alt in and out of menu mode, the context-menu keys, F1 and
// help, letters no menu item answers, the CBT hook on system commands, the window menu's
// highlighted selection, and Ctrl+Alt chords arriving as ordinary keys.
#include <tuple>

#include "kx2/IdleHandler.h"
#include "kx2/InputState.h"
#include "order_test_support.h"
#include "win/menu.h"

namespace user_keyboard_order_test {

namespace {

using ordertest::All;
using ordertest::Count;
using ordertest::kCbt;
using ordertest::Log;
using ordertest::Only;
using ordertest::OrderTest;
using ordertest::Seen;
using usertest::Pump;
using Pairs = std::vector<std::pair<HWND, UINT>>;

constexpr LPARAM kAltBit = LPARAM{1} << 29;

class KeyboardOrder : public OrderTest {
 protected:
  void TearDown() override {
    Kx2SetIdleHandler(nullptr, nullptr);
    OrderTest::TearDown();
  }
  // A focused top-level window, with a menu bar when asked.
  HWND Focused(bool withBar) {
    HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{100, 100, 500, 400});
    if (withBar) {
      HMENU file = CreatePopupMenu();
      AppendMenuW(file, MF_STRING, 1, u"&New");
      HMENU bar = CreateMenu();
      AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
      SetMenu(h, bar);
    }
    ordertest::Watch(h);
    SetActiveWindow(h);
    SetFocus(h);
    Pump();
    Log().clear();
    return h;
  }
  static size_t KeyMenus(HWND h) {
    size_t n = 0;
    for (const Seen& s : All(WM_SYSCOMMAND, h)) n += (s.wParam & 0xFFF0) == SC_KEYMENU;
    return n;
  }
};

// Each idle turn of a menu run presses a key: F10 first, then Esc for any run after.
struct IdleKeys {
  int turns = 0;
  static BOOL Press(void* context) {
    auto* keys = static_cast<IdleKeys*>(context);
    if (keys->turns++ < 20) Kx2InjectKeyStroke(keys->turns == 1 ? VK_F10 : VK_ESCAPE);
    return keys->turns < 20;
  }
};

// Esc on each idle turn of a menu run, so that a run that should not have begun ends.
BOOL PressEscape(void* context) {
  auto* turns = static_cast<int*>(context);
  if ((*turns)++ < 10) Kx2InjectKeyStroke(VK_ESCAPE);
  return *turns < 10;
}

TEST_F(KeyboardOrder, F10InsideTheMenuLoopLeavesItAndItsReleaseStartsNoOther) {
  HWND h = Focused(true);
  IdleKeys keys;
  Kx2SetIdleHandler(&IdleKeys::Press, &keys);
  Kx2InjectKeyStroke(VK_F10);
  Pump();
  Kx2SetIdleHandler(nullptr, nullptr);
  EXPECT_EQ(KeyMenus(h), 1u);
  EXPECT_EQ(Count(WM_ENTERMENULOOP, h), 1u);
  EXPECT_EQ(Count(WM_EXITMENULOOP, h), 1u);
  EXPECT_EQ(keys.turns, 1) << "the F10 pressed in the run ended it";
}

TEST_F(KeyboardOrder, ShiftF10AndTheAppsKeyAskForTheContextMenuFromTheKeyboard) {
  HWND parent = Focused(false);
  HWND child = Make(WS_CHILD | WS_VISIBLE, parent, RECT{10, 10, 110, 60});
  ordertest::Watch(child);
  SetFocus(child);
  Pump();
  const struct {
    const char* name;
    UINT key;
    bool shift;
  } cases[] = {{"Shift+F10", VK_F10, true}, {"Apps", VK_APPS, false}};
  int turns = 0;
  Kx2SetIdleHandler(&PressEscape, &turns);
  for (const auto& c : cases) {
    Log().clear();
    if (c.shift) Kx2InjectKey(VK_SHIFT, TRUE);
    Kx2InjectKeyStroke(c.key);
    if (c.shift) Kx2InjectKey(VK_SHIFT, FALSE);
    Pump();
    // The focused child first (its default procedure hands it on), with no menu mode.
    EXPECT_EQ(Only({WM_CONTEXTMENU}), (Pairs{{child, WM_CONTEXTMENU}, {parent, WM_CONTEXTMENU}})) << c.name;
    for (const Seen& s : All(WM_CONTEXTMENU)) {
      EXPECT_EQ(s.wParam, reinterpret_cast<WPARAM>(child)) << c.name;
      EXPECT_EQ(s.lParam, LPARAM{-1}) << c.name << ": no position from the keyboard";
    }
    EXPECT_EQ(KeyMenus(parent), 0u) << c.name;
    EXPECT_EQ(Count(WM_ENTERMENULOOP), 0u) << c.name;
  }
  // The Apps key asks at its release.
  Log().clear();
  Kx2InjectKeyStroke(VK_APPS);
  Pump();
  EXPECT_EQ(Only({WM_KEYDOWN, WM_KEYUP, WM_CONTEXTMENU}),
            (Pairs{{child, WM_KEYDOWN}, {child, WM_KEYUP}, {child, WM_CONTEXTMENU}, {parent, WM_CONTEXTMENU}}));
}

HELPINFO g_help{};
int g_helps = 0;
LRESULT CALLBACK HelpParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP && lParam) {
    g_help = *reinterpret_cast<const HELPINFO*>(lParam);
    ++g_helps;
    return TRUE;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(KeyboardOrder, F1SendsKeyF1AndHelpForTheFocusedWindow) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &HelpParent;
  wc.lpszClassName = u"HelpParent";
  RegisterClassW(&wc);
  HWND parent = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{100, 100, 400, 300}, 0, u"HelpParent");
  HWND child = Make(WS_CHILD | WS_VISIBLE, parent, RECT{10, 10, 110, 60}, 0, u"JournalWindow", 42);
  ordertest::Watch(child);
  SetActiveWindow(parent);
  SetFocus(child);
  Pump();
  Log().clear();
  g_helps = 0;
  Kx2InjectMouseMove(150, 130);
  Kx2InjectKeyStroke(VK_F1);
  Pump();
  EXPECT_EQ(Only({WM_KEYDOWN, WM_KEYF1, WM_HELP, WM_KEYUP}),
            (Pairs{{child, WM_KEYDOWN}, {child, WM_KEYF1}, {child, WM_HELP}, {child, WM_KEYUP}}));
  ASSERT_EQ(g_helps, 1) << "the child's default procedure hands help to its parent";
  EXPECT_EQ(g_help.cbSize, sizeof(HELPINFO));
  EXPECT_EQ(g_help.iContextType, HELPINFO_WINDOW);
  EXPECT_EQ(g_help.iCtrlId, 42);
  EXPECT_EQ(g_help.hItemHandle, child);
  EXPECT_EQ(g_help.MousePos.x, 150);
  EXPECT_EQ(g_help.MousePos.y, 130);
  UnregisterClassW(u"HelpParent", nullptr);
}

TEST_F(KeyboardOrder, AnAltLetterNoItemAnswersAsksTheOwnerWithMenuCharAndLeavesOrdinaryKeyUps) {
  for (const bool withBar : {true, false}) {
    HWND h = Focused(withBar);
    Kx2InjectKey(VK_MENU, TRUE);
    Kx2InjectKeyStroke('Q');
    Kx2InjectKey(VK_MENU, FALSE);
    Pump();
    const std::vector<Seen> asked = All(WM_MENUCHAR, h);
    ASSERT_EQ(asked.size(), 1u) << (withBar ? "menu bar" : "window menu only");
    const HMENU menu = withBar ? GetMenu(h) : GetSystemMenu(h, FALSE);
    EXPECT_EQ(asked[0].wParam, MAKEWPARAM('q', withBar ? 0 : MF_SYSMENU)) << withBar;
    EXPECT_EQ(asked[0].lParam, reinterpret_cast<LPARAM>(menu)) << withBar;
    EXPECT_EQ(Count(WM_EXITMENULOOP, h), 1u) << "the answer 0 ends the run at once";
    // The Alt press the menu took sends its key-ups as ordinary ones; the letter's still
    // says that Alt is down.
    std::vector<std::tuple<UINT, WPARAM, bool>> keys;
    for (const Seen& s : Log())
      if (s.hwnd == h &&
          (s.message == WM_KEYDOWN || s.message == WM_KEYUP || s.message == WM_SYSKEYDOWN || s.message == WM_SYSKEYUP))
        keys.emplace_back(s.message, s.wParam, (s.lParam & kAltBit) != 0);
    const std::vector<std::tuple<UINT, WPARAM, bool>> expected = {
        {WM_SYSKEYDOWN, VK_MENU, true}, {WM_SYSKEYDOWN, 'Q', true}, {WM_KEYUP, 'Q', true}, {WM_KEYUP, VK_MENU, false}};
    EXPECT_EQ(keys, expected) << (withBar ? "menu bar" : "window menu only");
    DestroyWindow(h);
  }
}

LRESULT CALLBACK RefuseSysCommands(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_SYSCOMMAND) return 1;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(KeyboardOrder, DefWindowProcAsksTheCbtHookBeforeASystemCommand) {
  HWND h = Focused(false);
  HookCbt();
  SendMessageW(h, WM_SYSCOMMAND, SC_MINIMIZE, MAKELPARAM(5, 6));
  Unhook();
  const std::vector<Seen> calls = All(kCbt + HCBT_SYSCOMMAND);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].wParam, WPARAM{SC_MINIMIZE});
  EXPECT_EQ(calls[0].lParam, MAKELPARAM(5, 6));
  EXPECT_EQ(Only({kCbt + HCBT_SYSCOMMAND, kCbt + HCBT_MINMAX}),
            (Pairs{{reinterpret_cast<HWND>(SC_MINIMIZE), kCbt + HCBT_SYSCOMMAND}, {h, kCbt + HCBT_MINMAX}}));
  EXPECT_TRUE(IsIconic(h));

  // A hook answering 1 keeps the command from being carried out.
  ShowWindow(h, SW_RESTORE);
  HHOOK refusing = SetWindowsHookExW(WH_CBT, &RefuseSysCommands, nullptr, GetCurrentThreadId());
  SendMessageW(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  UnhookWindowsHookEx(refusing);
  EXPECT_FALSE(IsIconic(h));
}

TEST_F(KeyboardOrder, TheWindowMenusSelectionIsReportedHighlighted) {
  HWND h = Focused(false);
  int turns = 0;
  Kx2SetIdleHandler(&PressEscape, &turns);
  Kx2InjectKey(VK_MENU, TRUE);
  Kx2InjectKeyStroke(VK_SPACE);
  Kx2InjectKey(VK_MENU, FALSE);
  Pump();
  Kx2SetIdleHandler(nullptr, nullptr);
  size_t system = 0;
  for (const Seen& s : All(WM_MENUSELECT, h)) {
    if (!(HIWORD(s.wParam) & MF_SYSMENU) || HIWORD(s.wParam) == 0xFFFF) continue;
    ++system;
    EXPECT_EQ(HIWORD(s.wParam) & MF_HILITE, MF_HILITE) << std::hex << s.wParam;
  }
  EXPECT_GT(system, 0u);
}

// Ctrl+Alt is AltGr: Alt and the keys under it are ordinary keys that say Alt is down, and
// letting go of Alt opens no menu.
TEST_F(KeyboardOrder, CtrlAltKeysArriveAsOrdinaryKeysWithTheAltBit) {
  HWND h = Focused(true);
  Kx2InjectKey(VK_CONTROL, TRUE);
  Kx2InjectKey(VK_MENU, TRUE);
  Kx2InjectKeyStroke('Q');
  Kx2InjectKey(VK_MENU, FALSE);
  Kx2InjectKey(VK_CONTROL, FALSE);
  Pump();
  struct Key {
    UINT message;
    WPARAM key;
    bool alt;
    bool operator==(const Key&) const = default;
  };
  std::vector<Key> keys;
  for (const Seen& s : Log())
    if (s.hwnd == h && s.message >= WM_KEYDOWN && s.message <= WM_SYSKEYUP && s.message != WM_CHAR &&
        s.message != WM_SYSCHAR && s.message != WM_DEADCHAR && s.message != WM_SYSDEADCHAR)
      keys.push_back(Key{s.message, s.wParam, (s.lParam & kAltBit) != 0});
  const std::vector<Key> expected = {
      {WM_KEYDOWN, VK_CONTROL, false}, {WM_KEYDOWN, VK_MENU, true}, {WM_KEYDOWN, 'Q', true},
      {WM_KEYUP, 'Q', true},           {WM_KEYUP, VK_MENU, false},  {WM_KEYUP, VK_CONTROL, false},
  };
  ASSERT_EQ(keys.size(), expected.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].message, expected[i].message) << i;
    EXPECT_EQ(keys[i].key, expected[i].key) << i;
    EXPECT_EQ(keys[i].alt, expected[i].alt) << i;
  }
  EXPECT_EQ(KeyMenus(h), 0u);
  EXPECT_EQ(Count(WM_ENTERMENULOOP, h), 0u);
}

}  // namespace

}  // namespace user_keyboard_order_test
