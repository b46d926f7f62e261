// What one position of a skinned menu reads of the live item, each time it is asked.
#include <win/user.h>

#include "ornatex/core/platform_version.h"
#include "ornatex/menu/popup_menu.h"

CKtkSkinPopupMenuItem::CKtkSkinPopupMenuItem(CKtkSkinPopupMenu* popup, HMENU menu, int position)
    : m_nPosition(position), m_hMenu(menu), m_pPopup(popup) {}

// A null popup, or one without both its bar and system flags set, gives FALSE; GetSubMenu and
// GetState both branch on this.
BOOL CKtkSkinPopupMenuItem::IsSystemIcon() const { return m_pPopup && m_pPopup->bar && m_pPopup->system; }

// The whole structure is zeroed before cbSize and fMask are set, so fields outside the mask read
// as zero; the item is found by position (the TRUE argument), and a null menu gives FALSE with no
// system call.
BOOL CKtkSkinPopupMenuItem::Read(UINT mask, MENUITEMINFOW* info) const {
  *info = MENUITEMINFOW{};
  info->cbSize = sizeof(MENUITEMINFOW);
  info->fMask = mask;
  return m_hMenu && ::GetMenuItemInfoW(m_hMenu, static_cast<UINT>(m_nPosition), TRUE, info);
}

HMENU CKtkSkinPopupMenuItem::GetSubMenu() const {
  // For the system icon the submenu is the popup's own menu handle rather than a child of m_hMenu
  // at this position.
  if (IsSystemIcon()) return m_pPopup->m_hMenu;
  return m_hMenu ? ::GetSubMenu(m_hMenu, m_nPosition) : nullptr;
}

UINT CKtkSkinPopupMenuItem::GetID() const {
  MENUITEMINFOW info;
  return Read(MIIM_ID, &info) ? info.wID : 0;
}

ULONG_PTR CKtkSkinPopupMenuItem::GetItemData() const {
  MENUITEMINFOW info;
  return Read(MIIM_DATA, &info) ? info.dwItemData : 0;
}

UINT CKtkSkinPopupMenuItem::GetType() const {
  MENUITEMINFOW info;
  return Read(MIIM_FTYPE, &info) ? info.fType : 0;
}

UINT CKtkSkinPopupMenuItem::GetState() const {
  if (IsSystemIcon()) return 0;
  MENUITEMINFOW info;
  return Read(MIIM_STATE, &info) ? info.fState : 0;
}

std::u16string CKtkSkinPopupMenuItem::GetText() const {
  if (!m_hMenu) return {};
  char16_t text[257] = {};
  // The buffer holds 256 characters plus the terminator, so longer labels come back cut; a failed
  // call's count of zero gives an empty string.
  const int n = ::GetMenuStringW(m_hMenu, static_cast<UINT>(m_nPosition), text, 257, MF_BYPOSITION);
  return std::u16string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

HBITMAP CKtkSkinPopupMenuItem::GetItemBitmap() const {
  if (KtkIsWindows95() || KtkIsExactlyNT4()) return nullptr;
  MENUITEMINFOW info;
  return Read(MIIM_BITMAP, &info) ? info.hbmpItem : nullptr;
}

HBITMAP CKtkSkinPopupMenuItem::GetCheckBitmap(BOOL checked) const {
  MENUITEMINFOW info;
  if (!Read(MIIM_CHECKMARKS, &info)) return nullptr;
  return checked ? info.hbmpChecked : info.hbmpUnchecked;
}

BOOL CKtkSkinPopupMenuItem::IsMdiButton() const {
  const UINT id = GetID();
  return id == SC_MINIMIZE || id == SC_CLOSE || id == SC_RESTORE;
}

RECT CKtkSkinPopupMenuItem::GetScreenRect() const {
  RECT window{};
  // Without a popup window or its rectangle, m_rect comes back still relative to the popup.
  if (!m_pPopup || !m_pPopup->m_hWnd || !::GetWindowRect(m_pPopup->m_hWnd, &window)) return m_rect;
  // Mirrored popups count x from the right edge: an item spanning 10 to 50 in a window whose right
  // is 600 maps to 550 to 590.
  if (::GetWindowLongW(m_pPopup->m_hWnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL)
    return RECT{window.right - m_rect.right, window.top + m_rect.top, window.right - m_rect.left,
                window.top + m_rect.bottom};
  RECT r = m_rect;
  ::OffsetRect(&r, window.left, window.top);
  return r;
}
