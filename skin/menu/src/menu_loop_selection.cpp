// The skinned menu loop's side of the navigation: hit tests over its popups and bars, the
// owner's notifications, and making, showing and retiring the popups of its submenus.
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include <kx2/Assert.h>
#include <win/menu.h>
#include <win/user.h>

#include "ornatex/core/menu_sound.h"
#include "ornatex/menu/menu_loop.h"
#include "ornatex/menu/popup_menu.h"
#include "ornatex/schema/schema.h"

namespace {

// Item rectangles are in screen coordinates. The first item containing the point wins; -1 when
// none does.
int ItemAt(CKtkSkinPopupMenu* menu, POINT point) {
  const int count = menu->GetItemCount();
  for (int i = 0; i < count; ++i) {
    const RECT r = menu->GetItem(i)->GetScreenRect();
    if (::PtInRect(&r, point)) return i;
  }
  return -1;
}

}  // namespace

// ---- Hit testing -------------------------------------------------------------------------------

CKtkSkinPopupMenu* CKtkSkinMenuLoop::DeepestMenu() const { return static_cast<CKtkSkinPopupMenu*>(Deepest()); }

CKtkSkinPopupMenu* CKtkSkinMenuLoop::OtherRoot(CKtkSkinPopupMenu* menu) const {
  if (menu == m_pRoot) return m_pAlternateRoot;
  if (menu == m_pAlternateRoot) return m_pRoot;
  return nullptr;
}

// Both root chains are walked through their open child menus to find the popup that owns a window.
// OnTimer relies on this.
CKtkSkinPopupMenu* CKtkSkinMenuLoop::MenuOfWindow(HWND window) const {
  if (!window) return nullptr;
  for (CKtkSkinPopupMenu* top : {m_pRoot, m_pAlternateRoot})
    for (CKtkSkinPopupMenu* menu = top; menu; menu = menu->ChildMenu())
      if (menu->m_hWnd == window) return menu;
  return nullptr;
}

CKtkSkinPopupMenu* CKtkSkinMenuLoop::HitTest(POINT point, int* index) {
  *index = -1;
  return m_pRoot ? HitMenu(point, m_pRoot, index) : nullptr;
}

// The open child is tested first, so a submenu overlapping its parent takes the click. In a popup,
// a point inside the window but on no item still hits the menu, with index -1.
CKtkSkinPopupMenu* CKtkSkinMenuLoop::HitMenu(POINT point, CKtkSkinPopupMenu* menu, int* index) {
  if (menu->child)
    if (CKtkSkinPopupMenu* inner = HitMenu(point, menu->ChildMenu(), index)) return inner;
  if (!menu->bar) {
    RECT window{};
    if (!menu->m_hWnd || !::GetWindowRect(menu->m_hWnd, &window) || !::PtInRect(&window, point)) return nullptr;
    *index = ItemAt(menu, point);
    return menu;
  }
  // A miss on a bar's own items falls through to the other root's bar, so a click on the caption
  // icon is found from the menu bar.
  if (CKtkSkinPopupMenu* own = HitBarItems(point, menu, index)) return own;
  CKtkSkinPopupMenu* other = OtherRoot(menu);
  return other ? HitBarItems(point, other, index) : nullptr;
}

// A bar's own items: the system menu's only on a caption that shows a small icon (all of a
// minimised window), the menu bar's only while the window is not minimised.
CKtkSkinPopupMenu* CKtkSkinMenuLoop::HitBarItems(POINT point, CKtkSkinPopupMenu* menu, int* index) {
  const bool minimised = ::IsIconic(m_hOwner) != FALSE;
  if (menu->system) {
    // Without a small icon the system menu is not hit anywhere.
    if (!CKtkSkinManagerSchema::GetWindowIcon(m_hOwner, TRUE)) return nullptr;
    RECT area{};
    if (minimised)
      ::GetWindowRect(m_hOwner, &area);
    else if (CKtkSkinPopupMenuItem* icon = menu->GetItem(0))
      area = icon->GetScreenRect();
    // An empty area, such as one with no item rectangle, is never hit.
    if (area.right <= area.left || !::PtInRect(&area, point)) return nullptr;
    *index = 0;
    return menu;
  }
  if (minimised) return nullptr;
  const int item = ItemAt(menu, point);
  if (item < 0) return nullptr;
  *index = item;
  return menu;
}

// ---- What navigation asks of the run ------------------------------------------------------------

kx2::MenuNavLevel* CKtkSkinMenuLoop::LevelAt(POINT point, int* index) { return HitTest(point, index); }
kx2::MenuNavLevel* CKtkSkinMenuLoop::Root() const { return m_pRoot; }
kx2::MenuNavLevel* CKtkSkinMenuLoop::AlternateRoot() const { return m_pAlternateRoot; }
// This is a bare swap of the two root pointers: nothing is closed, redrawn or notified.
void CKtkSkinMenuLoop::ExchangeRoots() { std::swap(m_pRoot, m_pAlternateRoot); }

// Returns false only when the owner is gone, which lets callers tell that apart from an owner that
// answered 0.
bool CKtkSkinMenuLoop::Notify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
  if (!m_hOwner || !::IsWindow(m_hOwner)) return false;
  const LRESULT result = Send(message, wParam, lParam);
  if (answer) *answer = result;
  return true;
}

void CKtkSkinMenuLoop::Redraw(kx2::MenuNavLevel* menu) {
  if (menu) static_cast<CKtkSkinPopupMenu*>(menu)->Invalidate();
}

// A popup whose window could not be made is released here and null is returned, so callers never
// see a windowless popup.
kx2::MenuNavLevel* CKtkSkinMenuLoop::NewPopup(HMENU menu) {
  auto* popup = new (std::nothrow) CKtkSkinPopupMenu;
  if (!popup) return nullptr;
  popup->m_pLoop = this;
  popup->m_hOwner = m_hOwner;
  if (!popup->CreatePopupWindow(m_hOwner)) {
    popup->InternalRelease();
    return nullptr;
  }
  popup->m_hMenu = menu;
  return popup;
}

void CKtkSkinMenuLoop::ShowSubmenu(kx2::MenuNavLevel* parent, kx2::MenuNavLevel* child, int index) {
  auto* menu = static_cast<CKtkSkinPopupMenu*>(parent);
  auto* popup = static_cast<CKtkSkinPopupMenu*>(child);
  CKtkSkinPopupMenuItem* item = menu->GetItem(index);
  // An invalid index anchors the submenu to an empty rectangle.
  const RECT anchor = item ? item->GetScreenRect() : RECT{};
  // The owner is repainted before the submenu is laid out and shown.
  if (m_hOwner) ::UpdateWindow(m_hOwner);
  const SIZE size = popup->Layout();
  const POINT at = popup->PlaceSubmenu(menu, anchor, size.cx, size.cy);
  KtkMenuSoundPlayer().Play(KTK_MENUSOUND_POPUP);
  ShowPopup(popup, at, size);
}

// Popups are freed through Retire, so the release is deferred to ReleaseRetired.
void CKtkSkinMenuLoop::ReleasePopup(kx2::MenuNavLevel* popup) { Retire(static_cast<CKtkSkinPopupMenu*>(popup)); }
