// The navigation of a running menu, written once for every menu loop (the system's and the
// skin's): which item the keys and the mouse select, which item a typed character names,
// and when sub-menus open and close (at once, or on the menu delay). A loop keeps its own
// windows, messages and drawing and answers the few questions navigation asks of it.
#pragma once

#include <string>

#include "win/types.h"

namespace kx2 {

// What navigation reads of one item of a menu.
struct MenuNavItem {
  bool exists = false;
  UINT id = 0;
  UINT type = 0;
  UINT state = 0;
  HMENU submenu = nullptr;

  KX2_API bool Separator() const;
  KX2_API bool Enabled() const;
  // The buttons a maximised MDI child puts on its frame's bar.
  KX2_API bool MdiButton() const;
};

// One level of a running menu: a pop-up in a window of its own, a window's menu bar, or
// the window menu standing on the caption icon (a bar of one item).
class KX2_API MenuNavLevel {
 public:
  MenuNavLevel() = default;
  virtual ~MenuNavLevel();
  MenuNavLevel(const MenuNavLevel&) = delete;
  MenuNavLevel& operator=(const MenuNavLevel&) = delete;

  virtual HMENU Menu() const = 0;
  virtual int ItemCount() = 0;
  virtual MenuNavItem ItemFacts(int index) = 0;
  virtual std::u16string ItemText(int index) = 0;
  // The window the level's open and close timers run on (the owner for a bar).
  virtual HWND TimerWindow() const = 0;

  int selected = -1;  // -1: none
  int opened = -1;    // the item whose sub-menu is open
  bool bar = false, system = false;
  bool reclick = false;       // the selected item was pressed again (read at the release)
  bool dropDown = false;      // moving the selection on a bar opens the new item's sub-menu
  bool closePending = false;  // the parent moved away and closes this level on its close timer
  bool notified = false;      // WM_INITMENUPOPUP went out, so WM_UNINITMENUPOPUP is due
  UINT_PTR openTimer = 0, closeTimer = 0;
  MenuNavLevel* parent = nullptr;
  MenuNavLevel* child = nullptr;  // not owned: the loop owns its levels
};

constexpr UINT_PTR kMenuOpenTimer = 2764;
constexpr UINT_PTR kMenuCloseTimer = 2747;

// The selection rules of one menu run over its chain of levels (root, child, child...).
// A loop derives from it and answers the questions below; everything here runs on the
// loop's thread, inside its modal run.
class KX2_API MenuNavigator {
 public:
  MenuNavigator() = default;
  virtual ~MenuNavigator();
  MenuNavigator(const MenuNavigator&) = delete;
  MenuNavigator& operator=(const MenuNavigator&) = delete;

  // The next item that is not skipped (separators; MDI buttons on a bar that is not the
  // window menu), from index in the direction; past an end it wraps unless noWrap, where
  // it answers -1. Every item is visited at most once, so a menu of separators answers -1.
  int NextItem(MenuNavLevel* m, int index, bool forward, bool noWrap);
  // The item a typed character names after start (negative: from the first item): the
  // first whose "&" mnemonic is the character, else the first without "&" whose text
  // begins with it; -1 for none. Compared in lower case.
  int FindMnemonic(MenuNavLevel* m, char16_t ch, int start);

  void Select(MenuNavLevel* m, int index);
  void NotifySelect(MenuNavLevel* m);
  bool StartCloseTimer(MenuNavLevel* m);
  bool StartOpenTimer(MenuNavLevel* m);
  void KillOpenTimer(MenuNavLevel* m);
  void KillCloseTimer(MenuNavLevel* m);
  // The selected item's sub-menu in a new pop-up: its window, or null.
  HWND OpenSubmenu(MenuNavLevel* m);
  void CloseSubmenus(MenuNavLevel* m);
  bool CloseChildSelection(MenuNavLevel* m);

  void Click(MenuNavLevel* m, int index, bool button);
  void MouseMove(POINT pt);
  void ButtonUp(MenuNavLevel* m, int index);
  void DoubleClick(MenuNavLevel* m, int index);
  void OnKey(MenuNavLevel* m, UINT key);
  void OnChar(MenuNavLevel* m, char16_t ch);
  void SwapRoots();
  MenuNavLevel* Deepest() const;

 protected:
  // The owner's notification; false when it was not sent (the owner is gone).
  virtual bool Notify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer = nullptr) = 0;
  // The level's selection changed: draw it again.
  virtual void Redraw(MenuNavLevel* m) = 0;
  // The level and item under a screen point, deepest pop-ups first (null, -1: none).
  virtual MenuNavLevel* LevelAt(POINT pt, int* index) = 0;
  // A pop-up level showing the menu, with its window not yet shown (null when none can be
  // made), owned by the loop until ReleasePopup.
  virtual MenuNavLevel* NewPopup(HMENU menu) = 0;
  // Lays the new child out, places it against the parent's item and shows it.
  virtual void ShowSubmenu(MenuNavLevel* parent, MenuNavLevel* popup, int index) = 0;
  // The pop-up has been closed: its window goes.
  virtual void ReleasePopup(MenuNavLevel* popup) = 0;
  // An item was chosen; the run ends with its command.
  virtual void Choose(HMENU menu, int position, const MenuNavLevel* m) = 0;
  // The run ends without a command.
  virtual void Dismiss() = 0;
  // The run is ending (an answer of the owner may have ended it).
  virtual bool Ending() const = 0;
  virtual MenuNavLevel* Root() const = 0;
  virtual MenuNavLevel* AlternateRoot() const = 0;
  virtual void ExchangeRoots() = 0;

  bool keyboard_ = false;          // the keys move the selection (MF_MOUSESELECT off)
  bool buttonDown_ = false;        // a press began on a menu and its release has not come
  bool noNotify_ = false;          // TPM_NONOTIFY
  bool hiliteSystemMenu_ = false;  // the window menu's WM_MENUSELECT says MF_HILITE
  UINT showDelay_ = 400;           // the menu delay, in milliseconds
  POINT lastMouse_{INT32_MIN, INT32_MIN};

 private:
  bool Skipped(MenuNavLevel* m, int index);
  void ReturnToOpenedItem(MenuNavLevel* m);
  HWND OpenChild(MenuNavLevel* m, int index, HMENU submenu);
  void OnEnter(MenuNavLevel* m);
  void OnEscape(MenuNavLevel* m);
  void OnLeftRight(MenuNavLevel* m, bool right);
  bool ChooseByMnemonic(MenuNavLevel* m, char16_t ch);
  void OpenWindowMenu(MenuNavLevel* m);
  void AskOwnerForChar(MenuNavLevel* m, char16_t ch);
};

}  // namespace kx2
