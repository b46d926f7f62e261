// The application frame's messages: the room its menu bar takes, the hit test, hot
// tracking on the bar, the menu commands and the caption's context menu.
#include "ornatex/menu/application_frame.h"

#include <algorithm>

#include <win/menu.h>
#include <win/user.h>

#include "ornatex/core/skin_manager.h"
#include "ornatex/menu/menu_loop.h"
#include "ornatex/menu/popup_menu.h"
#include "ornatex/schema/schema.h"

// WM_NCCALCSIZE is routed here so the menu bar's rows come out of the proposed client area, and
// WM_CONTEXTMENU so the caption's context menu is the skinned system menu.
IMPLEMENT_DYNCREATE(CKtkSkinObjectApplicationFrame, CKtkSkinObjectFrame)

BEGIN_MESSAGE_MAP(CKtkSkinObjectApplicationFrame, CKtkSkinObjectFrame)
ON_MESSAGE(WM_NCCALCSIZE, OnMenuNcCalcSize)
ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMessage)
END_MESSAGE_MAP()

CKtkSkinObjectApplicationFrame::CKtkSkinObjectApplicationFrame() : m_pMenuBar(new CKtkSkinPopupMenu) {
  // One popup object serves as the frame's menu bar for its whole life; it holds the window's
  // menu, or the system menu when CreateMenuLoop finds no menu bar.
  m_pMenuBar->bar = TRUE;
}

// The frame drops only its own reference; a loop that attached the bar took one of its own through
// Attach.
CKtkSkinObjectApplicationFrame::~CKtkSkinObjectApplicationFrame() { m_pMenuBar->InternalRelease(); }

BOOL CKtkSkinObjectApplicationFrame::IsMenuSkinning() const {
  return IsFrameSkinning() && (m_pManager->m_applyOptions & KTK_APPLY_MENUS);
}

// A child window never gets a bar here, and a menu with no items counts as no bar, so
// ForgetMenuBar runs for it.
BOOL CKtkSkinObjectApplicationFrame::HasMenuBar() const {
  if (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD) return FALSE;
  HMENU menu = ::GetMenu(m_hWnd);
  return menu && ::GetMenuItemCount(menu) > 0;
}

// An empty m_rcMenuBar is what DrawFrame, HitTest and HandleNcMouseMove test to leave the bar out.
void CKtkSkinObjectApplicationFrame::ForgetMenuBar() {
  m_pMenuBar->m_items.clear();
  m_pMenuBar->m_hMenu = nullptr;
  m_pMenuBar->selected = -1;
  m_rcMenuBar = RECT{};
}

// Screen to window coordinates, which m_rcMenuBar and the item rectangles use; in a right-to-left
// window x counts from the right edge, so with the window's left at 100 and right at 500, screen x
// 480 gives 20.
POINT CKtkSkinObjectApplicationFrame::ToMenuPoint(int x, int y) const {
  RECT box{};
  ::GetWindowRect(m_hWnd, &box);
  if (::GetWindowLongW(m_hWnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) return POINT{box.right - x, y - box.top};
  return POINT{x - box.left, y - box.top};
}

LRESULT CKtkSkinObjectApplicationFrame::OnMenuNcCalcSize(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = OnNcCalcSizeMessage(wParam, lParam);
  // With wParam set, rgrc[0] is the proposed client rectangle; otherwise lParam is the rectangle
  // itself.
  RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
  // Without a skinned frame the system's calculation made the room of its own bar.
  if (!r || !IsMenuSkinning() || HasFlatScrollBars() || !HasMenuBar()) {
    ForgetMenuBar();
    return result;
  }
  // The bar starts at the borders' top-left, as wide as the proposed client, with no height;
  // LayoutMenuBar sets its bottom from the rows it needs.
  m_rcMenuBar = RECT{m_rcBorders.left, m_rcBorders.top, m_rcBorders.left + (r->right - r->left), m_rcBorders.top};
  LayoutMenuBar();
  // A short window gives its client no less than nothing: the top stops at the bottom.
  r->top = std::min(r->top + (m_rcMenuBar.bottom - m_rcMenuBar.top), r->bottom);
  return result;
}

// Lays the bar out again within the current m_rcMenuBar width without changing the client area,
// which only WM_NCCALCSIZE does.
void CKtkSkinObjectApplicationFrame::UpdateMenuBar() {
  if (!IsMenuSkinning()) return;
  if (HasMenuBar())
    LayoutMenuBar();
  else
    ForgetMenuBar();
}

void CKtkSkinObjectApplicationFrame::DrawFrame(HDC dc) {
  // While painting is suppressed neither the bar nor the frame is drawn.
  if (m_nPaintSuppression > 0) return;
  if (IsMenuSkinning() && !::IsRectEmpty(&m_rcMenuBar)) DrawMenuBar(dc);
  CKtkSkinObjectFrame::DrawFrame(dc);
}

int CKtkSkinObjectApplicationFrame::HitTest(int x, int y) {
  if (IsMenuSkinning() && !::IsRectEmpty(&m_rcMenuBar)) {
    const POINT p = ToMenuPoint(x, y);
    RECT box{};
    ::GetWindowRect(m_hWnd, &box);
    const RECT inside{m_rcBorders.left, m_rcBorders.top, box.right - box.left - m_rcBorders.right,
                      box.bottom - box.top - m_rcBorders.bottom};
    RECT bar{};
    // The bar is first clipped to the area inside the borders, and its top pixel row is left to
    // the frame's own hit test.
    if (::IntersectRect(&bar, &inside, &m_rcMenuBar)) {
      bar.top += 1;
      if (::PtInRect(&bar, p)) return HTMENU;
    }
  }
  return CKtkSkinObjectFrame::HitTest(x, y);
}

BOOL CKtkSkinObjectApplicationFrame::HandleNcMouseMove(int x, int y) {
  if (CKtkSkinObjectFrame::HandleNcMouseMove(x, y)) return TRUE;
  if (!IsMenuSkinning() || ::IsRectEmpty(&m_rcMenuBar)) return FALSE;
  int item = -1;
  // A position of -1, -1 clears the hot item.
  if (x != -1 || y != -1) {
    item = MenuBarItemFromPoint(ToMenuPoint(x, y));
    if (HitTest(x, y) != HTMENU) item = -1;
  }
  // Nothing is redrawn when the hot item is unchanged; the move still counts as handled while an
  // item is hot.
  if (item == m_pMenuBar->selected) return item >= 0;
  m_pMenuBar->selected = item;
  RedrawMenuBar();
  // The hot timer runs only while some bar item is hot.
  if (item >= 0)
    ::SetTimer(m_hWnd, KTK_FRAME_HOT_TIMER, 50, &KtkFrameTimer);
  else
    ::KillTimer(m_hWnd, KTK_FRAME_HOT_TIMER);
  return TRUE;
}

BOOL CKtkSkinObjectApplicationFrame::HandleSysCommand(UINT command, LPARAM lParam) {
  if (!IsMenuSkinning()) return CKtkSkinObjectFrame::HandleSysCommand(command, lParam);
  // The low four bits of a system command are masked off before it is compared.
  switch (command & 0xFFF0) {
    case SC_DEFAULT:
      return TRUE;
    case SC_MOUSEMENU:
      // When no loop can be made the command is still reported as handled, so the system's own
      // menu loop never runs for a mouse click; the keyboard case instead falls back to the base
      // handler.
      if (CKtkSkinMenuLoop* loop = CreateMenuLoop()) {
        loop->RunLoop(lParam);
        loop->Free();
      }
      return TRUE;
    case SC_KEYMENU: {
      CKtkSkinMenuLoop* loop = CreateMenuLoop();
      if (!loop) return CKtkSkinObjectFrame::HandleSysCommand(command, lParam);
      loop->KeyMenu(static_cast<WCHAR>(lParam));
      loop->Free();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

LRESULT CKtkSkinObjectApplicationFrame::OnContextMenuMessage(WPARAM wParam, LPARAM lParam) {
  const auto window = reinterpret_cast<HWND>(wParam);
  // Only messages for this window, or with no window given, are taken here.
  if (!IsMenuSkinning() || (window && window != m_hWnd)) return Default();
  // The frame's own hit test decides, so skinned caption parts are matched as the frame itself
  // reports them.
  const LRESULT hit = ::SendMessageW(m_hWnd, WM_NCHITTEST, 0, lParam);
  switch (hit) {
    case HTCAPTION:
    case HTSYSMENU:
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTCLOSE: {
      HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
      if (!menu) return Default();
      UINT item = SC_MAXIMIZE;
      // The default item is Close from the icon, Restore for a minimised or maximised window, and
      // Maximize otherwise.
      if (hit == HTSYSMENU)
        item = SC_CLOSE;
      else if (::IsIconic(m_hWnd) || ::IsZoomed(m_hWnd))
        item = SC_RESTORE;
      ::SetMenuDefaultItem(menu, item, FALSE);
      // The coordinates are sign-extended, since a screen point left of or above the primary
      // monitor is negative.
      const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      return static_cast<LRESULT>(TrackSystemMenu(menu, TPM_SYSTEMMENU | TPM_RIGHTBUTTON, x, y, m_hWnd, nullptr));
    }
    case HTMENU:
      // Over the bar the message is answered without default processing, so no system menu appears
      // there.
      return HTMENU;
    default:
      return Default();
  }
}

CKtkSkinMenuLoop* CKtkSkinObjectApplicationFrame::CreateMenuLoop() {
  // A window with no menu bar still runs the system menu from the caption icon; the bar object
  // takes the system menu and its single icon item.
  if (!m_pMenuBar->m_hMenu) {
    HMENU system = ::GetSystemMenu(m_hWnd, FALSE);
    if (!system) return nullptr;
    ::SetMenuDefaultItem(system, SC_CLOSE, FALSE);
    m_pMenuBar->system = TRUE;
    m_pMenuBar->m_hMenu = system;
    m_pMenuBar->m_hWnd = m_pMenuBar->m_hOwner = m_hWnd;
    m_pMenuBar->UpdateSystemMenuItem();
  }
  CKtkSkinMenuLoop* loop = CKtkSkinMenuLoop::Create(m_hWnd);
  if (!loop) return nullptr;
  // The hot item is no selection: the run starts from none, as the system's does.
  m_pMenuBar->selected = -1;
  ::KillTimer(m_hWnd, KTK_FRAME_HOT_TIMER);
  // The caller owns the returned loop and must Free it after the run.
  loop->Attach(m_pMenuBar);
  return loop;
}

UINT_PTR CKtkSkinObjectApplicationFrame::TrackSystemMenu(HMENU menu, UINT flags, int x, int y, HWND owner,
                                                         const RECT* exclusion) {
  // A loop is made for each tracked menu and freed before the result is returned.
  CKtkSkinMenuLoop* loop = CKtkSkinMenuLoop::Create(owner);
  if (!loop) return 0;
  const UINT_PTR result = loop->Track(menu, flags, x, y, owner, exclusion);
  loop->Free();
  return result;
}
