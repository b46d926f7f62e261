// The skinned popup menu object: its items, its window and the skin it is drawn from.
#include <win/menu.h>
#include <win/user.h>
#include <win/userres.h>
#include <win/uxtheme.h>

#include <kx2/Module.h>

#include "ornatex/core/platform_version.h"
#include "ornatex/core/skin_manager.h"
#include "ornatex/core/skin_metrics.h"
#include "ornatex/core/skin_object.h"
#include "ornatex/draw/buffer_dc.h"
#include "ornatex/menu/menu_loop.h"
#include "ornatex/menu/popup_menu.h"
#include "ornatex/schema/schema.h"
#include "ornatex/schema/skin_class.h"

namespace {

// This class is registered in CreatePopupWindow and used for every popup window.
constexpr LPCWSTR kPopupClass = u"KtkSkinManagerMenu";

// The schema the owner is drawn with: its skin object's, else the current one.
CKtkSkinManagerSchema* SchemaOf(HWND owner) {
  // Returns null when the manager is not made or is disabled. Callers then use zero frame borders.
  CKtkSkinManager* manager = KtkSkinManagerIfMade();
  if (!manager || !manager->m_enabled) return nullptr;
  if (CKtkSkinObject* object = owner ? manager->Lookup(owner) : nullptr)
    if (CKtkSkinManagerSchema* schema = object->GetSchema()) return schema;
  return manager->GetSchema();
}

}  // namespace

// Painting is the only message the map handles. Input reaches the menus through the loop's filter,
// not through the popup window.
BEGIN_MESSAGE_MAP(CKtkSkinPopupMenu, CWnd)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
END_MESSAGE_MAP()

CKtkSkinPopupMenu::CKtkSkinPopupMenu() = default;

CKtkSkinPopupMenu::~CKtkSkinPopupMenu() {
  // A popup window that outlived its run must not keep pointing at a freed object.
  if (!bar && m_hWnd && CWnd::FromHandlePermanent(m_hWnd) == this && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
  // Detaching happens only when this object attached the handle, so a window it merely borrowed is
  // left alone.
  if (m_hWnd && CWnd::FromHandlePermanent(m_hWnd) == this) Detach();
  m_hWnd = nullptr;
  m_items.clear();
}

// A system-menu bar shows one item, the caption icon. Any other menu uses its item count, with a
// failed count of -1 clamped to 0.
int CKtkSkinPopupMenu::CountOfMenu() const {
  if (bar && system) return m_hMenu ? 1 : 0;
  const int n = m_hMenu ? ::GetMenuItemCount(m_hMenu) : 0;
  return n > 0 ? n : 0;
}

void CKtkSkinPopupMenu::RebuildItems() {
  m_items.clear();
  const int count = CountOfMenu();
  m_items.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) m_items.push_back(std::make_unique<CKtkSkinPopupMenuItem>(this, m_hMenu, i));
}

// Items are rebuilt lazily when the count changes (say from 3 to 4) or when the first item belongs
// to a different menu handle.
int CKtkSkinPopupMenu::GetItemCount() {
  const int count = CountOfMenu();
  if (static_cast<size_t>(count) != m_items.size() || (!m_items.empty() && m_items[0]->m_hMenu != m_hMenu))
    RebuildItems();
  return count;
}

// Out-of-range indexes return null, and this check may trigger a rebuild first.
CKtkSkinPopupMenuItem* CKtkSkinPopupMenu::GetItem(int index) {
  if (index < 0 || index >= GetItemCount()) return nullptr;
  return m_items[static_cast<size_t>(index)].get();
}

std::u16string CKtkSkinPopupMenu::GetItemText(int index) {
  if (!m_hMenu) return {};
  char16_t text[257] = {};
  // The buffer holds 256 characters plus the terminator, so longer text is cut there. A failure
  // gives an empty string.
  const int n = ::GetMenuStringW(m_hMenu, static_cast<UINT>(index), text, 257, MF_BYPOSITION);
  return std::u16string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

// The single item is rebuilt from the current menu, and its rectangle comes from the owner's frame
// borders under its schema, which are zero when there is no schema.
void CKtkSkinPopupMenu::UpdateSystemMenuItem() {
  RebuildItems();
  if (m_items.empty()) return;
  RECT borders{};
  if (CKtkSkinManagerSchema* schema = SchemaOf(m_hOwner)) {
    const auto style = static_cast<DWORD>(::GetWindowLongW(m_hOwner, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLongW(m_hOwner, GWL_EXSTYLE));
    borders = schema->GetFrameBorders(style, exStyle);
  }
  m_items[0]->m_rect = RECT{borders.left, borders.left, borders.top, borders.top};
}

CKtkSkinManagerClass* CKtkSkinPopupMenu::GetSkinClass() {
  CKtkSkinManager* manager = KtkSkinManagerIfMade();
  if (!manager || !manager->m_enabled) return nullptr;
  CKtkSkinObject* object = m_hOwner ? manager->Lookup(m_hOwner) : nullptr;
  // Returns null when the manager is not made or is disabled. The owner's skin object, if any,
  // picks the "MENU" class.
  return manager->GetSkinClass(object, u"MENU");
}

// The popup counts as themed only when the skin gives the popup background a nonzero border size
// and no item is owner-drawn.
BOOL CKtkSkinPopupMenu::IsThemed() {
  CKtkSkinManagerClass* menuClass = GetSkinClass();
  if (!menuClass || menuClass->GetInt(KTK_MENU_POPUPBACKGROUND, 0, TMT_BORDERSIZE, 0) == 0) return FALSE;
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i)
    if (m_items[static_cast<size_t>(i)]->IsOwnerDrawn()) return FALSE;
  return TRUE;
}

BOOL CKtkSkinPopupMenu::CreatePopupWindow(HWND owner) {
  // CS_DBLCLKS lets the loop see double clicks on items. A drop shadow is added only on XP or
  // later when the system setting is on.
  UINT style = CS_DBLCLKS | CS_SAVEBITS;
  BOOL shadow = FALSE;
  if (KtkIsXPOrLater() && ::SystemParametersInfoW(SPI_GETDROPSHADOW, 0, &shadow, 0) && shadow) style |= CS_DROPSHADOW;
  WNDCLASSW wc{};
  wc.style = style;
  wc.lpfnWndProc = &::DefWindowProcW;
  wc.hInstance = Kx2ThisModule();
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kPopupClass;
  if (!AfxRegisterClass(&wc)) return FALSE;
  DWORD exStyle = WS_EX_TOOLWINDOW;
  // An owner laid out right-to-left, or with WS_EX_RIGHT, gets a right-to-left popup. The 100x100
  // size is replaced when ShowPopup places the window.
  if (owner && (::GetWindowLongW(owner, GWL_EXSTYLE) & (WS_EX_LAYOUTRTL | WS_EX_RIGHT))) exStyle |= WS_EX_LAYOUTRTL;
  HWND window = ::CreateWindowExW(exStyle, kPopupClass, nullptr, WS_POPUP, 0, 0, 100, 100, owner, nullptr,
                                  Kx2ThisModule(), nullptr);
  if (!window) return FALSE;
  // Subclassing routes WM_PAINT through the message map. If it fails, the window is destroyed, so
  // no unowned window is left behind.
  if (!SubclassWindow(window)) {
    ::DestroyWindow(window);
    return FALSE;
  }
  return TRUE;
}

void CKtkSkinPopupMenu::Invalidate() {
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  // A bar lives in the owner's non-client area, so it repaints through WM_NCPAINT. A popup
  // invalidates its client area without erasing.
  if (bar)
    ::SendMessageW(m_hWnd, WM_NCPAINT, 1, 0);
  else
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// A popup without a loop has no metrics and falls back to the stock GUI font.
CKtkSkinManagerMetrics* CKtkSkinPopupMenu::GetMetrics() const { return m_pLoop ? m_pLoop->GetMetrics() : nullptr; }

HFONT CKtkSkinPopupMenu::GetMenuFont(BOOL bold) const {
  return m_pLoop ? m_pLoop->GetMenuFont(bold) : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

LRESULT CKtkSkinPopupMenu::OnPaintMessage(WPARAM, LPARAM) {
  PAINTSTRUCT ps{};
  // BeginPaint and EndPaint are always paired, so even a popup with no loop gets its window
  // validated.
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (dc && m_pLoop) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    CKtkBufferDC buffer(dc, client);
    // Drawing goes through the buffer, falling back to the window DC when the buffer has no DC of
    // its own.
    Paint(buffer.GetSafeHdc() ? buffer.GetSafeHdc() : dc, client);
  }
  ::EndPaint(m_hWnd, &ps);
  return 0;
}

kx2::MenuNavItem CKtkSkinPopupMenu::ItemFacts(int index) {
  kx2::MenuNavItem facts;
  CKtkSkinPopupMenuItem* item = GetItem(index);
  // For a missing item, exists stays false and the other facts keep their defaults.
  if (!item) return facts;
  facts.exists = true;
  facts.id = item->GetID();
  facts.type = item->GetType();
  facts.state = item->GetState();
  facts.submenu = item->GetSubMenu();
  return facts;
}
