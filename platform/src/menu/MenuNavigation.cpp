// The navigation of a running menu, shared by the system's menu loop and the skin's:
// moving the selection with the mouse and the keys, mnemonics, opening and closing
// sub-menus (at once or on the menu delay), and choosing an item.
#include "kx2/MenuNavigation.h"

#include <cwctype>
#include <vector>

#include "kx2/Assert.h"
#include "win/menu.h"
#include "win/user.h"

namespace kx2 {
namespace {

// Both the typed character and the item text go through this before they are compared, so
// mnemonics match without regard to case, one UTF-16 unit at a time; a unit towlower has no
// mapping for comes back unchanged.
char16_t Lower(char16_t c) { return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c))); }

// The character after the item text's "&" (a doubled "&&" is a plain ampersand); 0 when
// it has none.
char16_t Mnemonic(const std::u16string& text, bool* hasAmpersand) {
  *hasAmpersand = false;
  // The loop stops one unit early so text[i + 1] always exists, and a trailing lone "&" names
  // nothing. Example: in "Save && &Exit" the pair at 5 and 6 is skipped by ++i plus the loop's
  // step, then the "&" at 8 yields 'e'.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    *hasAmpersand = true;
    return Lower(text[i + 1]);
  }
  return 0;
}

// Carries a menu handle in the WPARAM of WM_INITMENUPOPUP and WM_UNINITMENUPOPUP.
WPARAM HandleParam(HMENU menu) { return reinterpret_cast<WPARAM>(menu); }

}  // namespace

bool MenuNavItem::Separator() const { return (type & MFT_SEPARATOR) != 0; }
bool MenuNavItem::Enabled() const { return (state & MFS_GRAYED) == 0; }
bool MenuNavItem::MdiButton() const { return id == SC_MINIMIZE || id == SC_CLOSE || id == SC_RESTORE; }

MenuNavLevel::~MenuNavLevel() = default;
MenuNavigator::~MenuNavigator() = default;

// ---- Walking the items -------------------------------------------------------------------

bool MenuNavigator::Skipped(MenuNavLevel* m, int index) {
  // An item the walk cannot land on: a missing item, a separator, or one of the three MDI command
  // ids on a bar that is not the system menu. Disabled items are not skipped, so they can be
  // selected but not chosen.
  const MenuNavItem item = m->ItemFacts(index);
  if (!item.exists || item.Separator()) return true;
  return m->bar && !m->system && item.MdiButton();
}

// At most count steps are taken, so a level whose items are all skipped gives -1 instead of
// looping. From -1, forward lands on 0 and backward wraps to count - 1; with noWrap, running off
// either end gives -1. Example: count 4, index 3, forward: at becomes 4 and wraps to 0.
int MenuNavigator::NextItem(MenuNavLevel* m, int index, bool forward, bool noWrap) {
  const int count = m ? m->ItemCount() : 0;
  if (count <= 0) return -1;
  int at = index;
  for (int step = 0; step < count; ++step) {
    at += forward ? 1 : -1;
    if (at >= count || at < 0) {
      if (noWrap) return -1;
      at = at < 0 ? count - 1 : 0;
    }
    if (!Skipped(m, at)) return at;
  }
  return -1;
}

// The walk stops where it first arrived, so that a start outside the items or on a
// separator still ends when no item answers.
int MenuNavigator::FindMnemonic(MenuNavLevel* m, char16_t ch, int start) {
  if (!ch || !m) return -1;
  const char16_t wanted = Lower(ch);
  const int count = m->ItemCount();
  // The walk starts after start, so repeated presses cycle through matches. plain keeps the first
  // item with no "&" whose text begins with the character; it is returned only when no real
  // mnemonic matches. Example: "Open" then "&Options", 'o' from -1: plain becomes 0, but 1 is
  // returned.
  int at = start < 0 ? -1 : start, first = -1, plain = -1;
  for (int step = 0; step < count; ++step) {
    at = NextItem(m, at, true, false);
    if (at < 0 || at == first) break;
    if (first < 0) first = at;
    bool ampersand = false;
    const std::u16string text = m->ItemText(at);
    if (Mnemonic(text, &ampersand) == wanted) return at;
    if (!ampersand && plain < 0 && !text.empty() && Lower(text[0]) == wanted) plain = at;
  }
  return plain;
}

MenuNavLevel* MenuNavigator::Deepest() const {
  // Follows child links from the root down to the innermost open pop-up; null when there is no
  // root.
  MenuNavLevel* level = Root();
  while (level && level->child) level = level->child;
  return level;
}

// ---- The selection -------------------------------------------------------------------------

void MenuNavigator::NotifySelect(MenuNavLevel* m) {
  if (noNotify_ || !m) return;
  // With no selection, or with an item that is gone, WM_MENUSELECT goes out with both parameters
  // zero. Otherwise the low word is the item's position for a pop-up and its id for a command. The
  // flags are cut to 16 bits because they share the WPARAM with that value.
  const MenuNavItem item = m->selected >= 0 ? m->ItemFacts(m->selected) : MenuNavItem{};
  if (!item.exists) {
    Notify(WM_MENUSELECT, 0, 0);
    return;
  }
  const bool popup = item.submenu != nullptr;
  UINT flags = (item.state | item.type) & 0xFFFF;
  if (popup) flags |= MF_POPUP;
  if (!keyboard_) flags |= MF_MOUSESELECT;
  if (m->system) flags |= MF_SYSMENU | (hiliteSystemMenu_ ? MF_HILITE : 0);
  const UINT low = popup ? static_cast<UINT>(m->selected) : item.id;
  Notify(WM_MENUSELECT, MAKEWPARAM(low & 0xFFFF, flags & 0xFFFF), reinterpret_cast<LPARAM>(m->Menu()));
}

// The pointer came back to a pop-up its parent was about to close: it stays.
void MenuNavigator::ReturnToOpenedItem(MenuNavLevel* m) {
  // Expects a parent (Select checks for one). Both of the parent's timers are killed so the
  // pending close cannot fire, and the parent's highlight returns to the item whose pop-up is
  // open.
  MenuNavLevel* parent = m->parent;
  KillCloseTimer(parent);
  KillOpenTimer(parent);
  if (parent->selected != parent->opened) {
    parent->selected = parent->opened;
    Redraw(parent);
    NotifySelect(parent);
  }
  m->closePending = false;
}

void MenuNavigator::Select(MenuNavLevel* m, int index) {
  if (!m || m->selected == index) return;
  // The open delay belonged to the old item and must not open it. An open pop-up under the old
  // item closes at once on a bar; in a pop-up it closes only after the delay, so the pointer can
  // cross the neighbouring items on its way into it.
  KillOpenTimer(m);
  if (m->closePending && m->parent) ReturnToOpenedItem(m);
  if (m->selected >= 0 && m->child) {
    if (m->bar)
      CloseSubmenus(m);
    else
      StartCloseTimer(m);
  }
  m->selected = index;
  Redraw(m);
  NotifySelect(m);
}

// ---- The menu delay ------------------------------------------------------------------------

void MenuNavigator::KillOpenTimer(MenuNavLevel* m) {
  if (!m->openTimer) return;
  // The id is cleared even without a window, so no stale timer is kept in the level's state.
  if (HWND window = m->TimerWindow()) KillTimer(window, m->openTimer);
  m->openTimer = 0;
}

void MenuNavigator::KillCloseTimer(MenuNavLevel* m) {
  if (!m->closeTimer) return;
  if (HWND window = m->TimerWindow()) KillTimer(window, m->closeTimer);
  m->closeTimer = 0;
}

bool MenuNavigator::StartCloseTimer(MenuNavLevel* m) {
  if (!m->child) return false;
  // An already pending close counts as success. Marking the child closePending lets a later Select
  // on that child cancel the close through ReturnToOpenedItem.
  if (m->closeTimer) return true;
  HWND window = m->TimerWindow();
  if (!window || !SetTimer(window, kMenuCloseTimer, showDelay_, nullptr)) return false;
  m->closeTimer = kMenuCloseTimer;
  m->child->closePending = true;
  return true;
}

bool MenuNavigator::StartOpenTimer(MenuNavLevel* m) {
  if (m->selected < 0) return false;
  // Success also when the selected item's pop-up is already open, so MouseMove does not clear that
  // pop-up's selection.
  if (m->openTimer || (m->child && m->opened == m->selected)) return true;
  HWND window = m->TimerWindow();
  if (!window || !SetTimer(window, kMenuOpenTimer, showDelay_, nullptr)) return false;
  m->openTimer = kMenuOpenTimer;
  return true;
}

// ---- Sub-menus -----------------------------------------------------------------------------

HWND MenuNavigator::OpenSubmenu(MenuNavLevel* m) {
  if (!m || m->selected < 0 || m->selected >= m->ItemCount()) return nullptr;
  // An open child blocks a new one unless its close is pending; in that case it is closed first.
  if (m->child) {
    if (!m->closeTimer) return nullptr;
    CloseSubmenus(m);
  }
  KillOpenTimer(m);
  const int index = m->selected;
  HMENU submenu = m->ItemFacts(index).submenu;
  if (!submenu) return nullptr;
  const bool system = m->system;
  // initSent pairs the two notifications: WM_UNINITMENUPOPUP is sent here only when
  // WM_INITMENUPOPUP was sent and no pop-up opened. An opened pop-up gets its UNINIT later from
  // CloseSubmenus, through its notified flag.
  const bool initSent = !noNotify_ && Notify(WM_INITMENUPOPUP, HandleParam(submenu), MAKELPARAM(index, system ? 1 : 0));
  HWND opened = nullptr;
  // The owner's answer may have ended the run or changed the menu.
  if (!Ending() && m->selected == index && !m->child && m->ItemFacts(index).Enabled() && IsMenu(submenu) &&
      GetMenuItemCount(submenu) > 0)
    opened = OpenChild(m, index, submenu);
  if (!opened && initSent) Notify(WM_UNINITMENUPOPUP, HandleParam(submenu), system ? MF_SYSMENU << 16 : 0);
  return opened;
}

HWND MenuNavigator::OpenChild(MenuNavLevel* m, int index, HMENU submenu) {
  MenuNavLevel* popup = NewPopup(submenu);
  if (!popup) return nullptr;
  popup->system = m->system;
  popup->notified = true;
  popup->parent = m;
  m->child = popup;
  // On a bar, dropDown makes later clicks and moves along the bar open each item's pop-up.
  if (m->bar) m->dropDown = true;
  const HWND window = popup->TimerWindow();
  ShowSubmenu(m, popup, index);
  // The window is read before ShowSubmenu, and that value is what the call returns.
  if (keyboard_) Select(popup, NextItem(popup, -1, true, false));
  // The owner's answer to the selection may have closed the pop-up again.
  if (m->child == popup) {
    m->opened = index;
    if (IsWindow(window)) UpdateWindow(window);
  }
  return window;
}

void MenuNavigator::CloseSubmenus(MenuNavLevel* m) {
  if (!m) return;
  KillCloseTimer(m);
  if (MenuNavLevel* child = m->child) {
    KX2_ASSERT(child->parent == m);  // the one link OpenChild makes, both ways
    // The link is cut before the recursion, so grandchildren close first and the UNINIT
    // notifications go out innermost first.
    m->child = nullptr;
    CloseSubmenus(child);
    KillOpenTimer(child);
    if (!child->bar && child->notified && !noNotify_)
      Notify(WM_UNINITMENUPOPUP, HandleParam(child->Menu()), child->system ? MF_SYSMENU << 16 : 0);
    child->notified = false;
    child->parent = nullptr;
    ReleasePopup(child);
  }
  m->opened = -1;
  if (m->selected >= 0) NotifySelect(m);
}

bool MenuNavigator::CloseChildSelection(MenuNavLevel* m) {
  // The child stays open, but its selection is cleared and anything below it closes.
  MenuNavLevel* child = m ? m->child : nullptr;
  if (!child) return false;
  if (child->child) CloseSubmenus(child);
  Select(child, -1);
  return true;
}

// ---- The mouse -----------------------------------------------------------------------------

void MenuNavigator::Click(MenuNavLevel* m, int index, bool button) {
  // A press on the selected item marks reclick. If its pop-up is open, the pop-up's selection
  // clears; if the pop-up opens here, reclick is dropped so the release does not dismiss. When
  // opening fails after a new selection, buttonDown_ is left unset.
  if (index == m->selected) {
    if (button) m->reclick = true;
    if (m->child) {
      CloseChildSelection(m);
    } else if (button && OpenSubmenu(m)) {
      m->reclick = false;
    }
  } else {
    const bool open = button || m->dropDown;
    if (button) m->reclick = false;
    Select(m, index);
    if (index >= 0 && open && m->ItemFacts(index).submenu && !OpenSubmenu(m)) return;
  }
  if (button) buttonDown_ = true;
}

void MenuNavigator::MouseMove(POINT pt) {
  // A repeated point is ignored. In keyboard mode, movement over no level does nothing, and
  // movement over a level hands control to the mouse.
  if (pt.x == lastMouse_.x && pt.y == lastMouse_.y) return;
  lastMouse_ = pt;
  int index = -1;
  MenuNavLevel* hit = LevelAt(pt, &index);
  if (keyboard_) {
    if (!hit) return;
    keyboard_ = false;
  }
  // With the button held, moving onto the alternate root swaps to it; without the button it only
  // clears the deepest selection.
  if (hit && hit == AlternateRoot()) {
    if (!buttonDown_)
      Select(Deepest(), -1);
    else
      SwapRoots();
    return;
  }
  if (!hit) {
    Select(Deepest(), -1);
    return;
  }
  if (hit->bar) {
    Click(hit, index, false);
    return;
  }
  Select(hit, index);
  if (index < 0) return;
  const MenuNavItem item = hit->ItemFacts(index);
  // When the open delay cannot start, the child's selection is cleared so it does not look like it
  // belongs to the new item.
  if (item.Enabled() && item.submenu && !StartOpenTimer(hit)) CloseChildSelection(hit);
}

void MenuNavigator::ButtonUp(MenuNavLevel* m, int index) {
  // Only a release on the item that is still selected, after a press, completes anything. On a bar
  // with an open drop-down, a second click on the same item dismisses. In a pop-up waiting out its
  // delay, the sub-menu opens at once.
  if (!buttonDown_ || index < 0 || index != m->selected) return;
  if (m->bar && m->child) {
    if (m->reclick) Dismiss();
    return;
  }
  if (!m->bar && m->openTimer) {
    OpenSubmenu(m);
    return;
  }
  const MenuNavItem item = m->ItemFacts(index);
  if (item.exists && item.Enabled() && !item.Separator() && !item.submenu) Choose(m->Menu(), index, m);
}

void MenuNavigator::DoubleClick(MenuNavLevel* m, int index) {
  if (index < 0) return;
  const MenuNavItem item = m->ItemFacts(index);
  if (!item.exists || !item.Enabled()) return;
  if (item.submenu) {
    // TRUE asks for the default item by position; -1 means the sub-menu has none.
    const UINT position = GetMenuDefaultItem(item.submenu, TRUE, 0);
    if (position != static_cast<UINT>(-1)) Choose(item.submenu, static_cast<int>(position), m);
  } else if (!item.Separator()) {
    Choose(m->Menu(), index, m);
  }
}

// ---- The keys ------------------------------------------------------------------------------

void MenuNavigator::OnKey(MenuNavLevel* m, UINT key) {
  if (!m || buttonDown_) return;
  HWND window = m->TimerWindow();
  // Only pop-ups with a right-to-left layout swap Left and Right; a bar keeps them.
  if (!m->bar && window && (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL)) {
    if (key == VK_LEFT)
      key = VK_RIGHT;
    else if (key == VK_RIGHT)
      key = VK_LEFT;
  }
  switch (key) {
    case VK_RETURN:
      OnEnter(m);
      return;
    case VK_MENU:
    case VK_F10:
      Dismiss();
      return;
    case VK_ESCAPE:
      OnEscape(m);
      return;
    case VK_UP:
    case VK_DOWN:
      // On a bar, Up and Down open the selected item's drop-down instead of moving.
      if (m->bar)
        OpenSubmenu(m);
      else
        Select(m, NextItem(m, m->selected, key == VK_DOWN, false));
      return;
    case VK_LEFT:
    case VK_RIGHT:
      OnLeftRight(m, key == VK_RIGHT);
      return;
    default:
      return;
  }
}

void MenuNavigator::OnEnter(MenuNavLevel* m) {
  if (m->selected < 0) return;
  const MenuNavItem item = m->ItemFacts(m->selected);
  if (!item.exists) return;
  // Enter on a disabled item ends the menu instead of doing nothing.
  if (!item.Enabled())
    Dismiss();
  else if (item.submenu)
    OpenSubmenu(m);
  else if (!item.Separator())
    Choose(m->Menu(), m->selected, m);
}

// In a pop-up opened from another level only that pop-up closes.
void MenuNavigator::OnEscape(MenuNavLevel* m) {
  if (m->bar || !m->parent) {
    Dismiss();
    return;
  }
  MenuNavLevel* parent = m->parent;
  CloseSubmenus(parent);
  parent->dropDown = false;
}

void MenuNavigator::OnLeftRight(MenuNavLevel* m, bool right) {
  // Climbs from m toward the root. Right on a pop-up opens the selected item's sub-menu if it can,
  // and Left closes an open child. Otherwise reopen remembers that a pop-up was open on the way,
  // so the next bar item opens its own. A held button stops the climb.
  bool reopen = false;
  MenuNavLevel* level = m;
  for (;;) {
    if (right && !level->bar && !level->child && OpenSubmenu(level)) return;
    if (!right && !level->bar && level->child) {
      CloseSubmenus(level);
      return;
    }
    if (level->child || level->dropDown) reopen = true;
    if (!level->parent) break;
    if (buttonDown_) return;
    level = level->parent;
  }
  if (!level->bar) return;
  MenuNavLevel* target = level;
  // On the bar the move does not wrap. Past either end it moves to the alternate root, when there
  // is one, and wraps there.
  int next = NextItem(target, target->selected, right, true);
  if (next < 0) {
    if (!AlternateRoot()) return;
    SwapRoots();
    target = Root();
    next = NextItem(target, target->selected, right, false);
    if (next < 0) return;
  }
  if (target->child) CloseSubmenus(target);
  Select(target, next);
  if (reopen) OpenSubmenu(target);
}

void MenuNavigator::OnChar(MenuNavLevel* m, char16_t ch) {
  if (!m) return;
  // The order matters: a mnemonic wins, then space on a bar, then the owner is asked.
  if (ChooseByMnemonic(m, ch)) return;
  if (ch == u' ' && m->bar) {
    OpenWindowMenu(m);
    return;
  }
  AskOwnerForChar(m, ch);
}

// Every item the character names, in walking order from the first found: the first
// enabled one is selected, and chosen when it is the only one.
bool MenuNavigator::ChooseByMnemonic(MenuNavLevel* m, char16_t ch) {
  // Example: "&Copy", "&Cut" (disabled), "&Close", 'c' from -1. This gives found 0 and enabled {0,
  // 2}, and the walk stops back at 0. Item 0 is selected but not chosen, since two answer. guard
  // bounds the walk by the item count.
  const int found = FindMnemonic(m, ch, m->selected);
  if (found < 0) return false;
  std::vector<int> enabled;
  int at = found;
  for (int guard = 0; guard < m->ItemCount(); ++guard) {
    if (m->ItemFacts(at).Enabled()) enabled.push_back(at);
    at = FindMnemonic(m, ch, at);
    if (at < 0 || at == found) break;
  }
  if (enabled.empty()) {
    Dismiss();
    return true;
  }
  Select(m, enabled.front());
  if (enabled.size() == 1) OnKey(m, VK_RETURN);
  return true;
}

// Space on a bar opens the window menu.
void MenuNavigator::OpenWindowMenu(MenuNavLevel* m) {
  if (m->system) {
    Select(m, 0);
    OpenSubmenu(m);
    return;
  }
  if (!AlternateRoot()) return;
  SwapRoots();
  Select(Root(), 0);
  OpenSubmenu(Root());
}

void MenuNavigator::AskOwnerForChar(MenuNavLevel* m, char16_t ch) {
  // Without a notification, answer stays 0, which reads as MNC_IGNORE. Ending() is checked because
  // the owner's answer may have ended the run. LOWORD is unsigned, so only the upper bound needs a
  // check.
  LRESULT answer = 0;
  if (!noNotify_) {
    const WPARAM flags = (m->system ? MF_SYSMENU : 0) | (m->bar ? 0 : MF_POPUP);
    Notify(WM_MENUCHAR, MAKEWPARAM(ch, flags), reinterpret_cast<LPARAM>(m->Menu()), &answer);
  }
  if (Ending()) return;
  const int index = LOWORD(answer);
  switch (HIWORD(answer)) {
    case MNC_IGNORE:
      MessageBeep(0);
      if (m->bar) Dismiss();
      return;
    case MNC_CLOSE:
      Dismiss();
      return;
    case MNC_EXECUTE:
    case MNC_SELECT:
      if (index >= m->ItemCount()) return;
      Select(m, index);
      if (HIWORD(answer) == MNC_EXECUTE) OnKey(m, VK_RETURN);
      return;
    default:
      return;
  }
}

void MenuNavigator::SwapRoots() {
  MenuNavLevel* root = Root();
  if (!root || !root->bar || !AlternateRoot()) return;
  // Clearing the old root's selection closes its drop-down. dropDown carries over, so a bar that
  // was opening pop-ups keeps doing so after the swap.
  Select(root, -1);
  const bool dropDown = root->dropDown;
  ExchangeRoots();
  Root()->dropDown = dropDown;
}

}  // namespace kx2
