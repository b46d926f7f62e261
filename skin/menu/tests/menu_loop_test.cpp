// The skinned menu loop on tracked popups, driven through the idle handler on the test
// clock: notifications in order, the tracking flags, clicks and presses outside, the first
// release of a press that opened the menu, submenus on the menu delay, and a quit posted
// during a run. The navigation rules themselves (mnemonics, WM_MENUCHAR answers, the
// keys' walk) are the platform's, tested in platform/tests/menu_navigation_test.cpp.
#include <gtest/gtest.h>

#include <vector>

#include <win/menu.h>
#include <win/user.h>

#include "menu_test_support.h"
#include "ornatex/menu/menu_loop.h"
#include "ornatex/menu/popup_menu.h"

namespace menu_loop_test {

namespace {

using namespace menutest;

class SkinMenuLoop : public MenuTest {
 protected:
  // Each call makes its own loop for the owner, runs one Track to the end and frees the loop, so
  // every run starts fresh; a failed Create gives 0, which no test below treats as a success.
  static UINT_PTR Track(HMENU menu, UINT flags, HWND owner, int x = 150, int y = 150) {
    CKtkSkinMenuLoop* loop = CKtkSkinMenuLoop::Create(owner);
    if (!loop) return 0;
    const UINT_PTR result = loop->Track(menu, flags, x, y, owner, nullptr);
    loop->Free();
    return result;
  }
  // The shown popup of a menu, or null.
  static CKtkSkinPopupMenu* Shown(HMENU menu) {
    // Walks every top-level window of the popup class, passing each found window as the one to
    // search after, until FindWindowExW returns null.
    for (HWND h = FindWindowW(u"KtkSkinManagerMenu", nullptr); h;
         h = FindWindowExW(nullptr, h, u"KtkSkinManagerMenu", nullptr)) {
      // FromHandlePermanent yields only an object already attached to the handle, and the cast
      // drops any that is not a skinned popup.
      auto* popup = dynamic_cast<CKtkSkinPopupMenu*>(CWnd::FromHandlePermanent(h));
      // Both the menu and the visibility must match, so a hidden popup left over for the same menu
      // is passed by.
      if (popup && popup->m_hMenu == menu && IsWindowVisible(h)) return popup;
    }
    return nullptr;
  }
  // Returns the screen centre of an item for injected clicks, e.g. an item at {100, 50, 200, 70}
  // gives {150, 60}; with no shown popup the expectation fails and {-1, -1} comes back.
  static POINT Centre(HMENU menu, int index) {
    CKtkSkinPopupMenu* popup = Shown(menu);
    EXPECT_NE(popup, nullptr);
    if (!popup || !popup->GetItem(index)) return POINT{-1, -1};
    const RECT r = popup->GetItem(index)->GetScreenRect();
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(SkinMenuLoop, TrackedPopupSendsItsNotificationsInOrder) {
  HWND w = Owner();
  HMENU menu = Popup({{1, u"&New"}, {2, u"&Open"}, {0, nullptr}, {3, u"&Save"}});
  Script script;
  script.steps = {[] { Key(VK_DOWN); }, [] { Key(VK_DOWN); }, [] { Key(VK_RETURN); }};
  script.Start(w);
  // Down, Down reaches Open (id 2), since the first Down selects New; without TPM_RETURNCMD the
  // result is 1 and the id travels in a posted WM_COMMAND.
  EXPECT_EQ(Track(menu, 0, w), 1u);
  EXPECT_FALSE(script.bailed);
  EXPECT_EQ(Popups(), 0) << "the popup went with the run";
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_GT(Count(w, WM_ENTERIDLE), 0);
  // The idle handler is cleared before pumping, so the pump delivers only what the run posted and
  // no further script step is injected.
  Kx2SetIdleHandler(nullptr, nullptr);
  Pump();
  // A WM_MENUSELECT with 0xFFFF flags and no menu is the standard notice that the menus have
  // closed.
  const std::vector<Note> expected = {
      {w, WM_ENTERMENULOOP, 0, 0},
      {w, WM_INITMENU, W(menu), 0},
      {w, WM_INITMENUPOPUP, W(menu), 0},
      {w, WM_MENUSELECT, MAKEWPARAM(1, 0), L(menu)},
      {w, WM_MENUSELECT, MAKEWPARAM(2, 0), L(menu)},
      {w, WM_MENUSELECT, MAKEWPARAM(2, 0), L(menu)},  // the run closes its menus
      {w, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0},
      {w, WM_EXITMENULOOP, 0, 0},
      {w, WM_UNINITMENUPOPUP, W(menu), 0},
      {w, WM_COMMAND, 2, 0},  // posted, so last
  };
  EXPECT_EQ(Notes(w), expected);
}

TEST_F(SkinMenuLoop, ReturnCommandAndNoNotifyFlags) {
  HWND w = Owner();
  HMENU menu = Popup({{7, u"&Seven"}, {8, u"&Eight"}});
  // Up from no selection goes to the last item, Eight, so every case chooses 8; TPM_RETURNCMD
  // turns that into the result instead of a posted command, and TPM_NONOTIFY silences the other
  // notifications.
  const struct {
    UINT flags;
    UINT_PTR result;
    bool notified, posted;
  } cases[] = {
      {0, 1, true, true},
      {TPM_RETURNCMD, 8, true, false},
      {TPM_RETURNCMD | TPM_NONOTIFY, 8, false, false},
      {TPM_NONOTIFY, 1, false, true},
  };
  for (const auto& c : cases) {
    // Cleared per case so each row counts only its own run's notes.
    Record().notes.clear();
    Script script;
    script.steps = {[] { Key(VK_UP); }, [] { Key(VK_RETURN); }};
    script.Start(w);
    EXPECT_EQ(Track(menu, c.flags, w), c.result) << c.flags;
    Kx2SetIdleHandler(nullptr, nullptr);
    Pump();
    int menuNotes = 0;
    // WM_COMMAND is left out, so the posted command alone never makes a case count as notified.
    for (const Note& n : Notes(w, true)) menuNotes += n.message != WM_COMMAND;
    EXPECT_EQ(menuNotes > 0, c.notified) << c.flags;
    EXPECT_EQ(Count(w, WM_COMMAND), c.posted ? 1 : 0) << c.flags;
  }
}

TEST_F(SkinMenuLoop, ClicksChooseAndAPressOutsideReachesTheWindowOnce) {
  HWND w = Owner();
  HMENU menu = Popup({{1, u"&One"}, {2, u"&Two"}});
  Script script;
  script.steps = {[&] {
    const POINT two = Centre(menu, 1);
    Kx2InjectClick(two.x, two.y, VK_LBUTTON);
  }};
  script.Start(w);
  EXPECT_EQ(Track(menu, TPM_RETURNCMD, w), 2u);

  // Presses in the owner's client, away from the popup.
  int presses = 0, releases = 0;
  Record().onMessage = [&](HWND hwnd, UINT message, WPARAM, LPARAM) {
    presses += hwnd == w && message == WM_LBUTTONDOWN;
    releases += hwnd == w && message == WM_LBUTTONUP;
  };
  Script outside;
  outside.steps = {[] { Kx2InjectClick(400, 350, VK_LBUTTON); }};
  outside.Start(w);
  Record().notes.clear();
  // The press outside ends the run with nothing chosen; the notes were cleared first, so the count
  // below covers this run only.
  EXPECT_EQ(Track(menu, TPM_RETURNCMD, w), 0u);
  Kx2SetIdleHandler(nullptr, nullptr);
  Pump();
  // The press and its release each reach the owner exactly once: the run neither swallows the
  // press nor delivers it a second time.
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(Count(w, WM_EXITMENULOOP), 1);
}

TEST_F(SkinMenuLoop, ARightPressOnADisabledItemKeepsARightButtonRunGoing) {
  HWND w = Owner();
  HMENU disabled = Popup({{5, u"&Off"}, {6, u"&On"}});
  EnableMenuItem(disabled, 5, MF_BYCOMMAND | MF_GRAYED);
  // A right click on the grayed item, an idle turn with nothing, then Esc; had the click ended the
  // run, next would stop short of the steps' end.
  Script right;
  right.steps = {
      [&] {
        const POINT off = Centre(disabled, 0);
        Kx2InjectClick(off.x, off.y, VK_RBUTTON);
      },
      [] {},
      [] { Key(VK_ESCAPE); },
  };
  right.Start(w);
  EXPECT_EQ(Track(disabled, TPM_RETURNCMD | TPM_RIGHTBUTTON, w), 0u);
  EXPECT_EQ(right.next, right.steps.size()) << "the run went on to the Esc";
  EXPECT_FALSE(right.bailed);
  // The same on an enabled item chooses it.
  Script chosen;
  chosen.steps = {[&] {
    const POINT on = Centre(disabled, 1);
    Kx2InjectClick(on.x, on.y, VK_RBUTTON);
  }};
  chosen.Start(w);
  // With TPM_RIGHTBUTTON, a right click on the enabled item chooses it, giving id 6.
  EXPECT_EQ(Track(disabled, TPM_RETURNCMD | TPM_RIGHTBUTTON, w), 6u);
}

TEST_F(SkinMenuLoop, APopupOpenedWithTheButtonDownIgnoresTheFirstReleaseOutside) {
  HWND w = Owner();
  HMENU menu = Popup({{1, u"&One"}});
  // With the button down, the press at (420, 360) precedes the run as the press that opened the
  // menu would; without it, the release has no press at all; in both rounds the release must be
  // ignored.
  for (const bool down : {true, false}) {
    // Clears the button state from the previous round so each round starts with the button up.
    Kx2ResetInput();
    Kx2InjectMouseMove(420, 360);
    Pump();
    if (down) {
      Kx2InjectMouseButton(VK_LBUTTON, TRUE);
      Pump();  // the press that opens the menu
    }
    Script script;
    script.steps = {[] { Kx2InjectMouseButton(VK_LBUTTON, FALSE); }, [] {}, [] { Key(VK_ESCAPE); }};
    script.Start(w);
    EXPECT_EQ(Track(menu, TPM_RETURNCMD, w), 0u);
    EXPECT_EQ(script.next, script.steps.size()) << "the release outside did not end the run " << down;
    Kx2SetIdleHandler(nullptr, nullptr);
  }
  // A press inside the popup, then a release outside: that release ends the run.
  Kx2ResetInput();
  Script pressed;
  pressed.steps = {[&] {
                     const POINT one = Centre(menu, 0);
                     Kx2InjectMouseMove(one.x, one.y);
                     Kx2InjectMouseButton(VK_LBUTTON, TRUE);
                   },
                   [] {
                     Kx2InjectMouseMove(450, 380);
                     Kx2InjectMouseButton(VK_LBUTTON, FALSE);
                   },
                   [] {}, [] { Key(VK_ESCAPE); }};
  pressed.Start(w);
  EXPECT_EQ(Track(menu, TPM_RETURNCMD, w), 0u);
  // next is 2 because the run ended at the release in the second step, so the empty step and the
  // Esc never ran.
  EXPECT_EQ(pressed.next, 2u) << "ended at the release";
}

TEST_F(SkinMenuLoop, AQuitDuringARunEndsItAndStaysQueued) {
  HWND w = Owner();
  HMENU menu = Popup({{1, u"&One"}});
  Script script;
  script.steps = {[] { PostQuitMessage(7); }};
  script.Start(w);
  EXPECT_EQ(Track(menu, TPM_RETURNCMD, w), 0u);
  Kx2SetIdleHandler(nullptr, nullptr);
  MSG msg{};
  // ASSERT, since wParam means nothing unless the quit is still queued; 7 is the code given to
  // PostQuitMessage in the script.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(Count(w, WM_EXITMENULOOP), 1);
  EXPECT_EQ(Popups(), 0);
}

TEST_F(SkinMenuLoop, SubmenusOpenAndCloseOnTheMenuDelay) {
  // On a manual clock only Kx2ClockAdvance moves time, so the test can check one tick before and
  // at the delay.
  Kx2ClockSetManual(TRUE, 1000000);
  HWND w = Owner();
  HMENU sub = Popup({{10, u"&Inner"}});
  HMENU menu = Popup({{1, u"&Plain"}});
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&More");
  // -1 marks a step that never ran.
  int before = -1, after = -1, stillOpen = -1, closed = -1;
  Script script;
  script.steps = {
      [&] {
        const POINT more = Centre(menu, 1);
        Kx2InjectMouseMove(more.x, more.y);
      },
      [&] {
        Kx2ClockAdvance(399);
        before = Popups();
      },
      [&] { Kx2ClockAdvance(1); },
      [&] {
        after = Popups();
        const POINT plain = Centre(menu, 0);
        Kx2InjectMouseMove(plain.x, plain.y);
      },
      [&] {
        Kx2ClockAdvance(399);
        stillOpen = Popups();
      },
      [&] { Kx2ClockAdvance(1); },
      [&] {
        closed = Popups();
        Key(VK_ESCAPE);
      },
  };
  script.Start(w);
  Track(menu, TPM_RETURNCMD, w);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 2);
  EXPECT_EQ(stillOpen, 2);
  EXPECT_EQ(closed, 1);
  int inits = 0, uninits = 0;
  for (const Note& n : Notes(w)) {
    // The low word of lParam is the submenu's position, 1, because More was appended after Plain.
    inits += n.message == WM_INITMENUPOPUP && n.wParam == W(sub) && n.lParam == MAKELPARAM(1, 0);
    uninits += n.message == WM_UNINITMENUPOPUP && n.wParam == W(sub);
  }
  // Exactly one of each: hovering Plain closes the submenu once, and lingering on More does not
  // reopen it.
  EXPECT_EQ(inits, 1);
  EXPECT_EQ(uninits, 1);
}

TEST_F(SkinMenuLoop, NotifyByPositionSendsMenuCommand) {
  HWND w = Owner();
  HMENU menu = Popup({{5, u"&A"}, {6, u"&B"}});
  MENUINFO info{sizeof(MENUINFO), MIM_STYLE, MNS_NOTIFYBYPOS, 0, nullptr, 0, 0};
  ASSERT_TRUE(SetMenuInfo(menu, &info));
  Script script;
  // The mnemonic chooses &B, which is at position 1 and has id 6.
  script.steps = {[] { Kx2InjectKeyStroke('B'); }};
  script.Start(w);
  Track(menu, 0, w);
  Kx2SetIdleHandler(nullptr, nullptr);
  Pump();
  int byPosition = 0;
  // With MNS_NOTIFYBYPOS, wParam carries the position, 1, not the id, 6, and lParam carries the
  // menu.
  for (const Note& n : Notes(w)) byPosition += n == Note{w, WM_MENUCOMMAND, 1, L(menu)};
  EXPECT_EQ(byPosition, 1);
  EXPECT_EQ(Count(w, WM_COMMAND), 0);
}

}  // namespace

}  // namespace menu_loop_test
