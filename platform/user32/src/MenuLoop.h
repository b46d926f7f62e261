// The system's menu loop: one modal run of menu selection on the UI thread, from a click
// on the menu bar, a menu key or a tracked pop-up until a command is chosen or the menu is
// dismissed. It holds the capture, filters the thread's messages, moves the selection with
// the mouse and the keys, opens and closes sub-menus on the menu delay of the platform
// clock, and sends the owner its notifications in this order: WM_ENTERMENULOOP,
// WM_INITMENU, then WM_INITMENUPOPUP / WM_MENUSELECT / WM_MENUCHAR / WM_ENTERIDLE /
// WM_UNINITMENUPOPUP as the run goes, WM_MENUSELECT (0xFFFF, 0) and WM_EXITMENULOOP at the
// end, and last the command (WM_COMMAND posted, WM_MENUCOMMAND or WM_SYSCOMMAND sent).
#pragma once

#include <memory>
#include <vector>

#include "MenuItems.h"
#include "MenuPopupDraw.h"
#include "kx2/MenuNavigation.h"

namespace kx2::user32 {

class MenuLoop;

using kx2::kMenuCloseTimer;
using kx2::kMenuOpenTimer;

// One level of a running menu: a pop-up in a "#32768" window, the owner's menu bar, or
// the owner's window menu standing on its caption icon (a bar of one item).
struct MenuLevel : kx2::MenuNavLevel {
  MenuLevel(MenuLoop* loop, HWND owner) : loop(loop), owner(owner) {}
  ~MenuLevel() override;

  MenuLoop* loop;
  HWND owner;
  HMENU menu = nullptr;
  HWND hwnd = nullptr;  // the pop-up's window; the owner for a bar
  PopupLayout layout;   // pop-ups
  bool droppedLeft = false;

  int Count() const;
  MenuItemFacts Item(int index) const;
  // Item rectangles on the screen.
  std::vector<RECT> ScreenItems() const;
  int ItemAt(POINT screen) const;

  HMENU Menu() const override { return menu; }
  int ItemCount() override { return Count(); }
  kx2::MenuNavItem ItemFacts(int index) override;
  std::u16string ItemText(int index) override { return Item(index).text; }
  HWND TimerWindow() const override { return hwnd; }
};

class MenuLoop : public kx2::MenuNavigator {
 public:
  explicit MenuLoop(HWND owner);
  ~MenuLoop() override;

  // A pop-up at a point (TrackPopupMenuEx): the command with TPM_RETURNCMD, else 1; 0
  // when it could not be shown.
  UINT_PTR Track(HMENU menu, UINT flags, int x, int y, const RECT* exclude);
  // The menu bar's run, or the window menu's where there is no bar: false when the window
  // has neither.
  bool AttachMenuBar();
  // SC_KEYMENU: ch is the character typed with Alt, 0 for Alt or F10 alone.
  void KeyMenu(WCHAR ch);
  // SC_MOUSEMENU: the press at the cursor is taken as the run's first message.
  void MouseMenu();
  // EndMenu from the owner's handlers: the run ends at its next turn.
  void RequestEnd() { endRequested_ = true; }
  HWND CaptureWindow() const { return captureWindow_; }
  // The screen rectangle of an item of a menu this run shows.
  bool ItemRect(HMENU menu, int index, RECT* out) const;

  // The run on this thread, innermost first.
  static MenuLoop* Active();
  MenuLoop* Outer() const { return outer_; }

  // Used by the levels.
  HWND Owner() const { return owner_; }

 private:
  struct Hit {
    MenuLevel* level = nullptr;
    int index = -1;
  };

  static MenuLevel* Of(kx2::MenuNavLevel* level) { return static_cast<MenuLevel*>(level); }

  void Attach(std::unique_ptr<MenuLevel> root);
  void Start(bool keyboard);
  void RunLoop(bool mousePress);
  bool FilterMessage(const MSG& msg, bool queued);
  bool OnLeftButtonDown(const MSG& msg, bool queued, POINT cursor);
  bool OnRightButtonDown(const MSG& msg, bool queued, POINT cursor);
  bool OnButtonUp(POINT cursor);
  bool OnKeyDown(const MSG& msg);
  bool OnTimer(const MSG& msg);
  void RemovePress(const MSG& msg, bool queued);
  void EndMenu(UINT message = 0, WPARAM wParam = 0, LPARAM lParam = 0);

  Hit HitTest(POINT pt) const;
  Hit HitLevel(POINT pt, MenuLevel* level) const;
  Hit HitItems(POINT pt, MenuLevel* level) const;
  MenuLevel* Other(const MenuLevel* level) const;
  MenuLevel* LevelOfWindow(HWND hwnd) const;

  void Execute(HMENU menu, int position, bool system);
  bool ShowPopup(MenuLevel* popup, POINT at);
  std::unique_ptr<MenuLevel> MakeSystemBar(HMENU systemMenu);
  bool Send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result = nullptr);

  // What navigation asks of the run.
  bool Notify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) override;
  void Redraw(kx2::MenuNavLevel* m) override;
  kx2::MenuNavLevel* LevelAt(POINT pt, int* index) override;
  kx2::MenuNavLevel* NewPopup(HMENU menu) override;
  void ShowSubmenu(kx2::MenuNavLevel* parent, kx2::MenuNavLevel* popup, int index) override;
  void ReleasePopup(kx2::MenuNavLevel* popup) override;
  void Choose(HMENU menu, int position, const kx2::MenuNavLevel* m) override;
  void Dismiss() override { EndMenu(); }
  bool Ending() const override { return ending_ || endRequested_; }
  kx2::MenuNavLevel* Root() const override { return root_.get(); }
  kx2::MenuNavLevel* AlternateRoot() const override { return alternate_.get(); }
  void ExchangeRoots() override { std::swap(root_, alternate_); }

  HWND owner_;
  MenuLoop* outer_;
  std::unique_ptr<MenuLevel> root_, alternate_;
  // The pop-ups open now; those closed while a message is handled, freed at the next turn
  // so that no handler up the stack holds a freed level.
  std::vector<std::unique_ptr<MenuLevel>> popups_, retired_;
  bool inLoop_ = false, ending_ = false, started_ = false;
  bool notifyByPosition_ = false, rightButton_ = false, returnCommand_ = false;
  bool ignoreFirstUp_ = false, endRequested_ = false;
  HWND captureWindow_ = nullptr;
  WPARAM resultCommand_ = 0;
};

}  // namespace kx2::user32
