// The menu navigation both menu loops share, driven directly through a loop of the test's
// own that writes down what the navigation asks of it: the next selectable item, the
// mnemonic match and the owner's WM_MENUCHAR answers, the keys' walk through sub-menus
// and along a bar to the window menu, and the menu delay's open and close timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kx2/MenuNavigation.h"
#include "user_test_support.h"
#include "win/menu.h"

namespace menu_navigation_test {

namespace {

using kx2::MenuNavLevel;

// One level over a real menu; a pop-up has a window of its own for its timers.
class Level : public MenuNavLevel {
 public:
  Level(HMENU menu, HWND window) : menu_(menu), window_(window) {}
  HMENU Menu() const override { return menu_; }
  int ItemCount() override { return std::max(GetMenuItemCount(menu_), 0); }
  kx2::MenuNavItem ItemFacts(int index) override {
    kx2::MenuNavItem facts;
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
    if (index < 0 || !GetMenuItemInfoW(menu_, static_cast<UINT>(index), TRUE, &info)) return facts;
    facts.exists = true;
    facts.id = info.wID;
    facts.type = info.fType;
    facts.state = info.fState;
    facts.submenu = info.hSubMenu;
    return facts;
  }
  std::u16string ItemText(int index) override {
    char16_t text[128] = {};
    const int n = GetMenuStringW(menu_, static_cast<UINT>(index), text, 128, MF_BYPOSITION);
    return std::u16string(text, n > 0 ? static_cast<size_t>(n) : 0);
  }
  HWND TimerWindow() const override { return window_; }

 private:
  HMENU menu_;
  HWND window_;
};

struct Note {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A loop that keeps its levels, writes down the owner's notifications and answers
// WM_MENUCHAR as told; the hit under the pointer is what the test puts there.
class Loop : public kx2::MenuNavigator {
 public:
  Loop(HWND window, HMENU root, bool bar) : window_(window), root_(std::make_unique<Level>(root, window)) {
    root_->bar = bar;
  }
  ~Loop() override {
    for (auto& popup : popups_) DestroyWindow(popup->TimerWindow());
  }
  Level* RootLevel() const { return static_cast<Level*>(root_.get()); }
  MenuNavLevel* Root() const override { return root_.get(); }
  Level* WithWindowMenu(HMENU systemMenu) {
    alternate_ = std::make_unique<Level>(systemMenu, window_);
    alternate_->bar = alternate_->system = true;
    return static_cast<Level*>(alternate_.get());
  }
  int Count(UINT message) const {
    return static_cast<int>(
        std::count_if(notes.begin(), notes.end(), [&](const Note& n) { return n.message == message; }));
  }
  int OpenPopups() const { return static_cast<int>(popups_.size()); }
  void SetKeyboard(bool on) { keyboard_ = on; }
  void SetNoNotify(bool on) { noNotify_ = on; }

  std::vector<Note> notes;
  LRESULT menuCharAnswer = 0;
  UINT chosen = 0;  // the chosen item's identifier
  bool dismissed = false;
  MenuNavLevel* hitLevel = nullptr;
  int hitIndex = -1;

 protected:
  bool Notify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) override {
    notes.push_back(Note{message, wParam, lParam});
    if (answer) *answer = message == WM_MENUCHAR ? menuCharAnswer : 0;
    return true;
  }
  void Redraw(MenuNavLevel*) override {}
  MenuNavLevel* LevelAt(POINT, int* index) override {
    *index = hitIndex;
    return hitLevel;
  }
  MenuNavLevel* NewPopup(HMENU menu) override {
    HWND window =
        CreateWindowExW(0, u"JournalWindow", nullptr, WS_POPUP, 0, 0, 10, 10, window_, nullptr, nullptr, nullptr);
    popups_.push_back(std::make_unique<Level>(menu, window));
    return popups_.back().get();
  }
  void ShowSubmenu(MenuNavLevel*, MenuNavLevel*, int) override {}
  void ReleasePopup(MenuNavLevel* popup) override {
    DestroyWindow(popup->TimerWindow());
    popups_.erase(std::find_if(popups_.begin(), popups_.end(), [&](auto& p) { return p.get() == popup; }));
  }
  void Choose(HMENU menu, int position, const MenuNavLevel*) override {
    chosen = GetMenuItemID(menu, position);
    dismissed = true;
  }
  void Dismiss() override { dismissed = true; }
  bool Ending() const override { return dismissed; }
  MenuNavLevel* AlternateRoot() const override { return alternate_.get(); }
  void ExchangeRoots() override { std::swap(root_, alternate_); }

 private:
  HWND window_;
  std::unique_ptr<MenuNavLevel> root_, alternate_;
  std::vector<std::unique_ptr<Level>> popups_;
};

class MenuNavigationTest : public usertest::WindowTest {
 protected:
  void TearDown() override {
    for (HMENU m : menus_)
      if (IsMenu(m)) DestroyMenu(m);
    WindowTest::TearDown();
  }
  // One item a character: '-' a separator, 'x' disabled, 'X' the MDI close button, '>'
  // a sub-menu of two items; any other letter an item "&<letter>" whose id is its
  // position + 1.
  HMENU Items(const char* layout) {
    HMENU m = CreatePopupMenu();
    for (int i = 0; layout[i]; ++i) {
      const UINT id = static_cast<UINT>(i + 1);
      const char16_t text[] = {u'&', static_cast<char16_t>(layout[i]), 0};
      switch (layout[i]) {
        case '-':
          AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
          break;
        case 'x':
          AppendMenuW(m, MF_STRING | MF_GRAYED, id, u"&x");
          break;
        case 'X':
          AppendMenuW(m, MF_STRING, SC_CLOSE, u"Close");
          break;
        case '>': {
          HMENU sub = CreatePopupMenu();
          AppendMenuW(sub, MF_STRING, 10 * id + 1, u"&Inner");
          AppendMenuW(sub, MF_STRING, 10 * id + 2, u"&Other");
          AppendMenuW(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&More");
          break;
        }
        default:
          AppendMenuW(m, MF_STRING, id, text);
          break;
      }
    }
    menus_.push_back(m);
    return m;
  }
  HMENU Texts(std::initializer_list<const char16_t*> texts) {
    HMENU m = CreatePopupMenu();
    UINT id = 1;
    for (const char16_t* t : texts) AppendMenuW(m, MF_STRING, id++, t);
    menus_.push_back(m);
    return m;
  }
  HWND Window() { return Make(WS_OVERLAPPEDWINDOW); }

  std::vector<HMENU> menus_;
};

TEST_F(MenuNavigationTest, NextItemSkipsSeparatorsAndABarsMdiButtons) {
  const struct {
    const char* layout;
    bool bar, system;
    int from;
    bool forward, noWrap;
    int expected;
  } cases[] = {
      {"a-b", false, false, -1, true, false, 0},  // from outside: the first item
      {"a-b", false, false, 0, true, false, 2},
      {"a-b", false, false, 2, true, false, 0},  // wraps
      {"a-b", false, false, 2, true, true, -1},
      {"a-b", false, false, -1, false, false, 2},  // backward from outside: the last
      {"a-b", false, false, 0, false, true, -1},
      {"axb", false, false, 0, true, false, 1},  // disabled items are selectable
      {"---", false, false, -1, true, false, -1},
      {"---", false, false, 7, false, false, -1},
      {"", false, false, -1, true, false, -1},
      {"aX", true, false, 0, true, false, 0},  // a bar skips the MDI button
      {"aX", false, false, 0, true, false, 1},
      {"aX", true, true, 0, true, false, 1},  // the window menu does not
  };
  HWND w = Window();
  for (const auto& c : cases) {
    Loop loop(w, Items(c.layout), c.bar);
    loop.RootLevel()->system = c.system;
    EXPECT_EQ(loop.NextItem(loop.RootLevel(), c.from, c.forward, c.noWrap), c.expected)
        << c.layout << " from " << c.from << (c.forward ? " forward" : " backward");
  }
}

TEST_F(MenuNavigationTest, MnemonicMatch) {
  const struct {
    std::initializer_list<const char16_t*> texts;
    char16_t ch;
    int start, expected;
  } cases[] = {
      {{u"&first", u"&fine", u"&go"}, u'F', -1, 0},  // case does not matter
      {{u"&first", u"&fine", u"&go"}, u'f', 0, 1},
      {{u"&first", u"&fine", u"&go"}, u'f', 1, 0},  // wraps
      {{u"&first", u"&fine", u"&go"}, u'x', -1, -1},
      {{u"&first", u"&fine", u"&go"}, 0, -1, -1},
      {{u"Alpha", u"&beta"}, u'a', -1, 0},   // a first letter where there is no "&"
      {{u"Apple", u"b&at"}, u'a', -1, 1},    // an "&" comes before a first letter
      {{u"&&plain", u"pear"}, u'p', -1, 1},  // "&&" is a plain ampersand
      {{u"x&&&y", u"y"}, u'y', -1, 0},       // "&&" then "&y"
      {{u"&Save\tCtrl+S", u"&Quit"}, u'q', 0, 1},
  };
  HWND w = Window();
  for (const auto& c : cases) {
    Loop loop(w, Texts(c.texts), false);
    EXPECT_EQ(loop.FindMnemonic(loop.RootLevel(), c.ch, c.start), c.expected)
        << static_cast<char>(c.ch) << " from " << c.start;
  }
  Loop separators(w, Items("---"), false);
  EXPECT_EQ(separators.FindMnemonic(separators.RootLevel(), u'q', 1), -1) << "ends on a menu of separators";
}

// A typed character: the mnemonic's items, else the owner's WM_MENUCHAR answer.
TEST_F(MenuNavigationTest, TypedCharactersAndMenuCharAnswers) {
  const struct {
    const char* layout;
    bool bar;
    int selected;
    char16_t ch;
    LRESULT answer;
    int selectedAfter;
    UINT chosen;
    bool dismissed, asked;
  } cases[] = {
      {"ffg", false, -1, u'f', 0, 0, 0, false, false},  // two matches: the first, not chosen
      {"ffg", false, 0, u'f', 0, 1, 0, false, false},   // then the next
      {"ffg", false, -1, u'g', 0, 2, 3, true, false},   // one match: chosen
      {"xf", false, -1, u'x', 0, -1, 0, true, false},   // every match disabled: the run ends
      {"x-", false, -1, u'x', 0, -1, 0, true, false},
      {"ab", false, -1, u'z', MAKELRESULT(1, MNC_EXECUTE), 1, 2, true, true},
      {"ab", false, -1, u'z', MAKELRESULT(9, MNC_EXECUTE), -1, 0, false, true},  // outside the menu
      {"ab", false, -1, u'z', MAKELRESULT(0, MNC_CLOSE), -1, 0, true, true},
      {"abc", false, -1, u'z', MAKELRESULT(2, MNC_SELECT), 2, 0, false, true},
      {"ab", false, -1, u'z', MAKELRESULT(0, MNC_IGNORE), -1, 0, false, true},  // a pop-up stays
      {"ab", true, -1, u'z', MAKELRESULT(0, MNC_IGNORE), -1, 0, true, true},    // a bar ends
      {"---", false, 1, u'q', MAKELRESULT(0, MNC_SELECT + 1), 1, 0, false, true},
  };
  HWND w = Window();
  for (const auto& c : cases) {
    HMENU menu = Items(c.layout);
    Loop loop(w, menu, c.bar);
    loop.RootLevel()->selected = c.selected;
    loop.menuCharAnswer = c.answer;
    loop.OnChar(loop.RootLevel(), c.ch);
    const std::string label = std::string(c.layout) + " " + static_cast<char>(c.ch);
    EXPECT_EQ(loop.RootLevel()->selected, c.selectedAfter) << label;
    EXPECT_EQ(loop.chosen, c.chosen) << label;
    EXPECT_EQ(loop.dismissed, c.dismissed) << label;
    ASSERT_EQ(loop.Count(WM_MENUCHAR), c.asked ? 1 : 0) << label;
    if (!c.asked) continue;
    const Note asked =
        *std::find_if(loop.notes.begin(), loop.notes.end(), [](const Note& n) { return n.message == WM_MENUCHAR; });
    EXPECT_EQ(asked.wParam, MAKEWPARAM(c.ch, c.bar ? 0 : MF_POPUP)) << label;
    EXPECT_EQ(asked.lParam, reinterpret_cast<LPARAM>(menu)) << label;
  }
  Loop quiet(w, Items("ab"), false);
  quiet.SetNoNotify(true);
  quiet.OnChar(quiet.RootLevel(), u'z');
  EXPECT_TRUE(quiet.notes.empty()) << "TPM_NONOTIFY asks nothing";
}

TEST_F(MenuNavigationTest, KeysWalkSubmenus) {
  HWND w = Window();
  HMENU menu = Items("a>");
  HMENU sub = GetSubMenu(menu, 1);
  Loop loop(w, menu, false);
  loop.SetKeyboard(true);
  Level* root = loop.RootLevel();
  loop.OnKey(root, VK_DOWN);
  loop.OnKey(root, VK_DOWN);
  EXPECT_EQ(root->selected, 1);
  loop.OnKey(root, VK_RIGHT);
  ASSERT_NE(root->child, nullptr);
  EXPECT_EQ(root->opened, 1);
  EXPECT_EQ(root->child->selected, 0) << "the keys select a new pop-up's first item";
  EXPECT_EQ(root->child->Menu(), sub);
  loop.OnKey(loop.Deepest(), VK_LEFT);
  EXPECT_EQ(root->child, nullptr);
  EXPECT_EQ(root->opened, -1);
  loop.OnKey(root, VK_RIGHT);
  loop.OnKey(loop.Deepest(), VK_ESCAPE);
  EXPECT_EQ(root->child, nullptr) << "Esc closes the sub-menu only";
  EXPECT_FALSE(loop.dismissed);
  loop.OnKey(root, VK_RIGHT);
  loop.OnKey(loop.Deepest(), VK_DOWN);
  loop.OnKey(loop.Deepest(), VK_RETURN);
  EXPECT_EQ(loop.chosen, 22u);
  EXPECT_EQ(loop.Count(WM_INITMENUPOPUP), 3);
  int uninit = 0;
  for (const Note& n : loop.notes)
    uninit += n.message == WM_UNINITMENUPOPUP && n.wParam == reinterpret_cast<WPARAM>(sub);
  EXPECT_EQ(uninit, 2) << "the third is still open";
  loop.CloseSubmenus(root);
  EXPECT_EQ(loop.OpenPopups(), 0);
  loop.dismissed = false;
  loop.OnKey(root, VK_ESCAPE);
  EXPECT_TRUE(loop.dismissed) << "Esc in the root ends the run";
}

// Right past the bar's last item reaches the window menu, and Right again wraps to the
// bar's first item; an open menu is opened again on the new item.
TEST_F(MenuNavigationTest, ArrowsAlongABarReachTheWindowMenuAndWrap) {
  HWND w = Window();
  HMENU bar = Items(">>");
  Loop loop(w, bar, true);
  loop.SetKeyboard(true);
  // The window menu stands on the caption icon: one item whose sub-menu is the menu.
  Level* windowMenu = loop.WithWindowMenu(Items(">"));
  MenuNavLevel* barLevel = loop.RootLevel();
  loop.Select(barLevel, 0);
  loop.OnKey(barLevel, VK_DOWN);
  ASSERT_NE(barLevel->child, nullptr);
  loop.OnKey(loop.Deepest(), VK_RIGHT);
  EXPECT_EQ(barLevel->selected, 1);
  ASSERT_NE(barLevel->child, nullptr) << "the next item's menu opens in its place";
  EXPECT_EQ(barLevel->child->Menu(), GetSubMenu(bar, 1));
  loop.OnKey(loop.Deepest(), VK_RIGHT);
  EXPECT_EQ(loop.Root(), windowMenu);
  EXPECT_EQ(barLevel->selected, -1);
  EXPECT_EQ(barLevel->child, nullptr);
  EXPECT_EQ(windowMenu->selected, 0);
  EXPECT_NE(windowMenu->child, nullptr);
  loop.OnKey(loop.Deepest(), VK_RIGHT);
  EXPECT_EQ(loop.Root(), barLevel);
  EXPECT_EQ(barLevel->selected, 0);
  EXPECT_EQ(loop.OpenPopups(), 1);

  // Space on a bar opens the window menu.
  loop.OnChar(loop.Root(), u' ');
  EXPECT_EQ(loop.Root(), windowMenu);
  EXPECT_NE(windowMenu->child, nullptr);
  EXPECT_EQ(loop.OpenPopups(), 1);
  EXPECT_EQ(loop.Count(WM_MENUCHAR), 0);
}

// The pointer opens a sub-menu on the open timer and closes it on the close timer; coming
// back into the sub-menu meanwhile keeps it.
TEST_F(MenuNavigationTest, ThePointerOpensAndClosesOnTheMenuDelay) {
  HWND w = Window();
  HMENU menu = Items("a>");
  Loop loop(w, menu, false);
  Level* root = loop.RootLevel();
  loop.hitLevel = root;
  loop.hitIndex = 1;
  loop.MouseMove(POINT{10, 10});
  EXPECT_EQ(root->selected, 1);
  EXPECT_EQ(root->openTimer, kx2::kMenuOpenTimer);
  EXPECT_EQ(loop.OpenPopups(), 0) << "not before the delay";
  loop.OpenSubmenu(root);  // the open timer fired
  ASSERT_NE(root->child, nullptr);
  EXPECT_EQ(root->openTimer, 0u);
  EXPECT_EQ(root->child->selected, -1) << "the mouse selects nothing in a new pop-up";

  loop.hitIndex = 0;
  loop.MouseMove(POINT{10, 20});
  EXPECT_EQ(root->selected, 0);
  EXPECT_EQ(root->closeTimer, kx2::kMenuCloseTimer);
  EXPECT_TRUE(root->child->closePending);
  loop.hitLevel = root->child;
  loop.MouseMove(POINT{30, 20});
  EXPECT_EQ(root->selected, 1) << "back on the item whose menu is open";
  EXPECT_EQ(root->closeTimer, 0u);
  ASSERT_NE(root->child, nullptr);
  EXPECT_FALSE(root->child->closePending);

  loop.hitLevel = root;
  loop.MouseMove(POINT{10, 30});
  loop.CloseSubmenus(root);  // the close timer fired
  EXPECT_EQ(root->child, nullptr);
  EXPECT_EQ(loop.OpenPopups(), 0);

  // Nothing under the pointer clears the deepest selection; the same point is no move.
  loop.hitLevel = nullptr;
  loop.MouseMove(POINT{99, 99});
  EXPECT_EQ(root->selected, -1);
  const size_t notes = loop.notes.size();
  loop.MouseMove(POINT{99, 99});
  EXPECT_EQ(loop.notes.size(), notes);
}

TEST_F(MenuNavigationTest, SelectionNotifiesTheOwner) {
  HWND w = Window();
  HMENU menu = Items("a>x");
  Loop loop(w, menu, false);
  Level* root = loop.RootLevel();
  const struct {
    int index;
    bool keyboard;
    WORD low, flags, absent;
  } cases[] = {
      {0, false, 1, MF_MOUSESELECT, MF_POPUP},
      {1, false, 1, MF_POPUP | MF_MOUSESELECT, 0},  // a sub-menu: its position
      {2, true, 3, MF_GRAYED, MF_MOUSESELECT},
  };
  for (const auto& c : cases) {
    loop.notes.clear();
    loop.SetKeyboard(c.keyboard);
    loop.Select(root, c.index);
    ASSERT_EQ(loop.notes.size(), 1u) << c.index;
    EXPECT_EQ(loop.notes[0].message, static_cast<UINT>(WM_MENUSELECT));
    EXPECT_EQ(LOWORD(loop.notes[0].wParam), c.low) << c.index;
    EXPECT_EQ(HIWORD(loop.notes[0].wParam) & c.flags, c.flags) << c.index;
    EXPECT_EQ(HIWORD(loop.notes[0].wParam) & c.absent, 0) << c.index;
    EXPECT_EQ(loop.notes[0].lParam, reinterpret_cast<LPARAM>(menu)) << c.index;
  }
  loop.notes.clear();
  loop.Select(root, -1);
  ASSERT_EQ(loop.notes.size(), 1u);
  EXPECT_EQ(loop.notes[0].wParam, 0u) << "no item: 0 in both words";
  EXPECT_EQ(loop.notes[0].lParam, 0);
  loop.notes.clear();
  loop.Select(root, -1);
  EXPECT_TRUE(loop.notes.empty()) << "no change, no notification";
}

}  // namespace

}  // namespace menu_navigation_test
