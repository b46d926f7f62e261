// The skinned menu loop's run: making and freeing it, attaching and starting, the three
// ways in (a popup tracked at a point, the menu keys, a click on the bar), the modal
// message loop with its filter, and ending with the command.
#include "ornatex/menu/menu_loop.h"

#include <algorithm>
#include <new>

#include <kx2/Assert.h>
#include <kx2/Module.h>
#include <win/menu.h>
#include <win/module.h>
#include <win/user.h>
#include <win/user_ncmetrics.h>

#include "ornatex/core/menu_sound.h"
#include "ornatex/core/skin_manager.h"
#include "ornatex/core/skin_metrics.h"
#include "ornatex/core/skin_object.h"
#include "ornatex/menu/popup_menu.h"
#include "ornatex/schema/schema.h"

namespace {

// A press is left in the queue while it is filtered, so that after the run ends a click outside
// every menu still reaches the window under the pointer; every other message is removed before it
// is filtered.
bool IsPress(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_NCLBUTTONDOWN ||
         message == WM_NCRBUTTONDOWN;
}

// The menus hit-test against this live screen position rather than the message's own point. If
// GetCursorPos fails, the result is (0,0).
POINT Cursor() {
  POINT pt{};
  ::GetCursorPos(&pt);
  return pt;
}

// USER32's GetMenuInfo, looked up by name (absent on the oldest systems).
BOOL MenuStyle(HMENU menu, DWORD* style) {
  using GetMenuInfoProc = BOOL (*)(HMENU, MENUINFO*);
  HMODULE user32 = ::GetModuleHandleW(u"USER32");
  auto proc = user32 ? kx2::ProcAs<GetMenuInfoProc>(::GetProcAddress(user32, "GetMenuInfo")) : nullptr;
  // When USER32 does not export GetMenuInfo, the caller treats the menu as having no style bits,
  // so MNS_NOTIFYBYPOS is never seen.
  if (!proc) return FALSE;
  MENUINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIM_STYLE;
  if (!proc(menu, &info)) return FALSE;
  *style = info.dwStyle;
  return TRUE;
}

}  // namespace

// ---- Making and freeing --------------------------------------------------------------------

CKtkSkinMenuLoop::CKtkSkinMenuLoop(HWND owner) : m_hOwner(owner) {
  // When the query fails, showDelay_ keeps its default value.
  UINT delay = 0;
  if (::SystemParametersInfoW(SPI_GETMENUSHOWDELAY, 0, &delay, 0)) showDelay_ = delay;
  // The schema is the owner's skin object's schema, else the manager's current one. There is none
  // when the manager was never made or is disabled.
  CKtkSkinManager* manager = KtkSkinManagerIfMade();
  if (manager && manager->m_enabled) {
    CKtkSkinObject* object = owner ? manager->Lookup(owner) : nullptr;
    m_pSchema = object ? object->GetSchema() : nullptr;
    if (!m_pSchema) m_pSchema = manager->GetSchema();
  }
  // Either a reference on the schema, released in the destructor, or metrics of the loop's own is
  // held, so GetMetrics always has a source.
  if (m_pSchema) {
    m_pSchema->InternalAddRef();
  } else {
    m_ownMetrics = std::make_unique<CKtkSkinManagerMetrics>(nullptr);
    m_ownMetrics->RefreshMetrics();
  }
}

// Retired popups are released first, then the fonts GetMenuFont made lazily, then the schema
// reference taken in the constructor.
CKtkSkinMenuLoop::~CKtkSkinMenuLoop() {
  ReleaseRetired();
  if (m_hBoldFont) ::DeleteObject(m_hBoldFont);
  if (m_hOwnFont) ::DeleteObject(m_hOwnFont);
  if (m_pSchema) m_pSchema->InternalRelease();
}

// Allocation failure returns null instead of throwing. The object is ended by Free, which deletes
// it.
CKtkSkinMenuLoop* CKtkSkinMenuLoop::Create(HWND owner) {
  try {
    return new CKtkSkinMenuLoop(owner);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Retired popups go first. The system-menu object Start made is unlinked from both root slots
// before its release, so neither slot is left pointing at it. A root that was only flagged as
// system is instead reset in place: its menu and items are dropped, and a bar's window handle is
// cleared so the popup destructor leaves that window alone. The reference Attach took is released
// last, just before the delete.
void CKtkSkinMenuLoop::Free() {
  ReleaseRetired();
  if (m_pSystemObject) {
    CKtkSkinPopupMenu* system = m_pSystemObject;
    m_pSystemObject = nullptr;
    if (m_pRoot == system) m_pRoot = nullptr;
    if (m_pAlternateRoot == system) m_pAlternateRoot = nullptr;
    system->InternalRelease();
  } else if (m_pRoot && m_pRoot->system) {
    m_pRoot->system = FALSE;
    m_pRoot->m_hMenu = nullptr;
    m_pRoot->m_items.clear();
    if (m_pRoot->bar) m_pRoot->m_hWnd = nullptr;
  }
  if (m_pAttached) {
    m_pAttached->m_pLoop = nullptr;
    m_pAttached->InternalRelease();
  }
  delete this;
}

// ---- What painting reads ---------------------------------------------------------------------

CKtkSkinManagerMetrics* CKtkSkinMenuLoop::GetMetrics() const {
  // The schema's metrics win whenever a schema is held.
  return m_pSchema ? m_pSchema->m_metrics.get() : m_ownMetrics.get();
}

// The font is chosen in this order: the metrics' menu font, then a font made once from the system
// non-client menu LOGFONT and cached in m_hOwnFont, then the stock DEFAULT_GUI_FONT.
HFONT CKtkSkinMenuLoop::GetMenuFont(BOOL bold) {
  CKtkSkinManagerMetrics* metrics = GetMetrics();
  HFONT font = metrics ? metrics->m_menuFont : nullptr;
  if (!font) {
    if (!m_hOwnFont) {
      NONCLIENTMETRICSW ncm{};
      ncm.cbSize = sizeof ncm;
      if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
        m_hOwnFont = ::CreateFontIndirectW(&ncm.lfMenuFont);
    }
    font = m_hOwnFont ? m_hOwnFont : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  }
  if (!bold) return font;
  // The bold font is made once, from whichever font was in use at the first bold request, and
  // cached after that.
  if (!m_hBoldFont) {
    LOGFONTW lf{};
    // GetObjectW returns the number of bytes it wrote. Anything short of a full LOGFONTW leaves
    // the bold font unmade, and the plain font is returned.
    if (::GetObjectW(font, sizeof lf, &lf) == static_cast<int>(sizeof lf)) {
      lf.lfWeight = 700;
      m_hBoldFont = ::CreateFontIndirectW(&lf);
    }
  }
  return m_hBoldFont ? m_hBoldFont : font;
}

// ---- Starting ----------------------------------------------------------------------------------

LRESULT CKtkSkinMenuLoop::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  // With the owner gone, the notification is dropped and the caller reads 0 as the answer.
  if (!m_hOwner || !::IsWindow(m_hOwner)) return 0;
  return ::SendMessageW(m_hOwner, message, wParam, lParam);
}

// A loop holds one root for its whole life: a second Attach is ignored. The reference taken here
// lasts until Free.
void CKtkSkinMenuLoop::Attach(CKtkSkinPopupMenu* root) {
  if (!root || m_pAttached) return;
  root->InternalAddRef();
  m_pAttached = m_pRoot = root;
  root->m_pLoop = this;
  // This records whether the left button is held at attach time. KeyMenu refuses to run while it
  // is set, and OnRelease ignores releases while it is clear.
  buttonDown_ = (::GetKeyState(VK_LBUTTON) & 0x8000) != 0;
  root->dropDown = FALSE;
  // This is paired with the WM_EXITMENULOOP that EndMenu sends.
  if (!noNotify_) Send(WM_ENTERMENULOOP, 0, 0);
}

// Capture goes to the owner and is recorded. RunLoop keeps looping only while GetCapture still
// returns that window, so losing capture ends the run.
BOOL CKtkSkinMenuLoop::Start(BOOL keyboard) {
  if (!m_pRoot) return FALSE;
  KX2_ASSERT(!m_bStarted);  // a run starts once: by its caller, or by the loop as it begins
  keyboard_ = keyboard;
  m_bStarted = TRUE;
  m_pRoot->reclick = m_pRoot->closePending = FALSE;
  ::SetCapture(m_hOwner);
  m_hCaptureWindow = m_hOwner;
  Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hOwner), HTCAPTION);
  // A menu bar gets the owner's system menu as its alternate root, so clicks and keys can move
  // between the bar and the caption icon through SwapRoots. If allocation fails, the run goes on
  // without it.
  if (m_pRoot->bar && !m_pRoot->system && !m_pAlternateRoot) {
    if (HMENU system = ::GetSystemMenu(m_hOwner, FALSE)) {
      ::SetMenuDefaultItem(system, SC_CLOSE, FALSE);
      auto* object = new (std::nothrow) CKtkSkinPopupMenu;
      if (object) {
        object->bar = object->system = TRUE;
        object->m_hWnd = m_hOwner;  // borrowed
        object->m_hOwner = m_hOwner;
        object->m_pLoop = this;
        object->m_hMenu = system;
        object->UpdateSystemMenuItem();
        m_pAlternateRoot = m_pSystemObject = object;
      }
    }
  }
  DWORD style = 0;
  // When this flag is set, Execute reports a choice as WM_MENUCOMMAND with the position and menu
  // instead of WM_COMMAND with the id.
  m_bNotifyByPosition = m_pRoot->m_hMenu && MenuStyle(m_pRoot->m_hMenu, &style) && (style & MNS_NOTIFYBYPOS);
  if (!noNotify_) Send(WM_INITMENU, reinterpret_cast<WPARAM>(m_pRoot->m_hMenu), 0);
  return TRUE;
}

// The popup is shown topmost without activation and without touching the owner's z-order, so
// keyboard focus stays with the owner.
void CKtkSkinMenuLoop::ShowPopup(CKtkSkinPopupMenu* popup, POINT at, SIZE size) {
  if (popup->m_hWnd)
    ::SetWindowPos(popup->m_hWnd, HWND_TOPMOST, at.x, at.y, size.cx, size.cy,
                   SWP_NOOWNERZORDER | SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

UINT_PTR CKtkSkinMenuLoop::Track(HMENU menu, UINT flags, int x, int y, HWND owner, const RECT* exclusion) {
  // Returns 0 for a missing or dead owner, an invalid or empty menu, or a loop that already has a
  // root.
  if (!owner || !::IsWindow(owner) || !menu || !::IsMenu(menu) || ::GetMenuItemCount(menu) <= 0 || m_pAttached)
    return 0;
  m_hOwner = owner;
  const bool wasDown = (::GetKeyState((flags & TPM_RIGHTBUTTON) ? VK_RBUTTON : VK_LBUTTON) & 0x8000) != 0;
  auto* popup = new (std::nothrow) CKtkSkinPopupMenu;
  if (!popup) return 0;
  popup->m_pLoop = this;
  popup->m_hOwner = owner;
  if (!popup->CreatePopupWindow(owner)) {
    popup->InternalRelease();
    return 0;
  }
  popup->m_hMenu = menu;
  popup->system = (flags & TPM_SYSTEMMENU) != 0;
  m_bReturnCommand = (flags & TPM_RETURNCMD) != 0;
  m_bRightButton = (flags & TPM_RIGHTBUTTON) != 0;
  noNotify_ = (flags & TPM_NONOTIFY) != 0;
  Attach(popup);
  Start(FALSE);
  // When the opening press is still held, its release landing outside the popup is ignored once in
  // OnRelease instead of ending the run.
  m_bIgnoreFirstButtonUp = wasDown;
  // The high word 1 in lParam marks the system menu. Setting notified makes the WM_UNINITMENUPOPUP
  // after the run go out.
  if (!noNotify_) Send(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), popup->system ? 0x10000 : 0);
  popup->notified = TRUE;

  const SIZE size = popup->Layout();
  UINT align = flags;
  // TPM_LEFTALIGN is 0, so the XOR swaps left and right alignment for a right-to-left owner unless
  // centring was asked for.
  if ((::GetWindowLongW(owner, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) && !(align & TPM_CENTERALIGN)) align ^= TPM_RIGHTALIGN;
  POINT at{x, y};
  // For x=500 and a popup 200 wide, right alignment gives 300 and centring gives 400. The vertical
  // flags work the same way on the height.
  if (align & TPM_RIGHTALIGN) {
    at.x -= size.cx;
    popup->m_bDroppedLeft = TRUE;
  } else if (align & TPM_CENTERALIGN) {
    at.x -= size.cx / 2;
  }
  if (align & TPM_BOTTOMALIGN)
    at.y -= size.cy;
  else if (align & TPM_VCENTERALIGN)
    at.y -= size.cy / 2;
  at = popup->PlaceTrackedPopup(at, size.cx, size.cy, align, exclusion);
  KtkMenuSoundPlayer().Play(KTK_MENUSOUND_POPUP);
  // A run that was ended while the owner handled the notifications above never shows its popup,
  // and RunLoop then returns at once.
  if (!m_bEnding) ShowPopup(popup, at, size);

  buttonDown_ = wasDown;
  RunLoop(0);
  // Submenus are closed and the owner is told the popup is going before its window is destroyed.
  // EndMenu may already have destroyed it, hence the IsWindow check.
  CloseSubmenus(popup);
  if (popup->notified && !noNotify_)
    Send(WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), popup->system ? MF_SYSMENU << 16 : 0);
  popup->notified = FALSE;
  if (popup->m_hWnd && ::IsWindow(popup->m_hWnd)) ::DestroyWindow(popup->m_hWnd);
  popup->InternalRelease();  // Attach's reference keeps it until Free
  ReleaseRetired();
  // With TPM_RETURNCMD, this is the wParam of the EndMenu call that ended the run; without it, 1.
  return m_bReturnCommand ? m_resultCommand : 1;
}

void CKtkSkinMenuLoop::KeyMenu(WCHAR ch) {
  if (!m_pRoot) return;
  // A held button was recorded by Attach when the run was set up.
  if (buttonDown_) {
    // No run while a button is held; the owner told the menu loop began hears it end.
    EndMenu();
    return;
  }
  // Starting here means RunLoop skips its own Start and the synthetic press that goes with it.
  Start(TRUE);
  const bool child = (::GetWindowLongW(m_hOwner, GWL_STYLE) & WS_CHILD) != 0;
  // A zero character comes from the menu key alone: it highlights an item of the root without
  // opening anything.
  if (ch == 0) {
    Select(m_pRoot, NextItem(m_pRoot, -1, TRUE, FALSE));
  } else if (ch == u' ' || (ch == u'-' && child)) {
    if (!m_pAlternateRoot && !m_pRoot->system) {
      EndMenu();
    } else {
      CloseSubmenus(m_pRoot);
      if (!m_pRoot->system) SwapRoots();
      Select(m_pRoot, 0);
      OpenSubmenu(m_pRoot);
      m_pRoot->reclick = FALSE;
    }
  } else {
    // The frame's own bar standing in for the system menu has no mnemonics of its own.
    if (!(m_pRoot->system && m_pRoot->bar)) OnChar(m_pRoot, ch);
    // OnChar may end the run and clear the root, so m_pRoot is checked again. A letter that
    // selects nothing ends the run, and RunLoop below then returns at once.
    if (m_pRoot && m_pRoot->selected < 0) EndMenu();
  }
  RunLoop(ch);
}

// ---- The modal loop ------------------------------------------------------------------------------

void CKtkSkinMenuLoop::RunLoop(LPARAM) {
  // A run already ended (a letter no item answers) has nothing to wait for: ending it
  // again would tell the owner twice.
  if (m_bEnding) return;
  KX2_ASSERT(!m_bInLoop);  // each run loops once
  m_bInLoop = TRUE;
  bool idleAllowed = true, quit = false;
  WPARAM quitCode = 0;
  // A run nobody started (a click on the bar) starts here and replays the click that began it. The
  // MSG fields are owner, message, wParam, lParam, time 0 and the current cursor position.
  if (!m_bStarted) {
    if (!Start(FALSE)) {
      EndMenu();
      return;
    }
    if (m_pRoot && m_pRoot->bar) {
      // The click that began the run was taken from the queue already: it counts as arrived.
      const MSG press{m_hOwner, WM_LBUTTONDOWN, 0, 0, 0, Cursor()};
      FilterMessage(press);
    }
  }
  // The loop leaves when EndMenu clears m_bInLoop, the root is gone, capture has moved, or the
  // owner is destroyed.
  while (m_bInLoop && m_pRoot && ::GetCapture() == m_hCaptureWindow && ::IsWindow(m_hOwner)) {
    // Popups retired by a handler are freed only here, after the handler has returned, so the code
    // that retired them can still touch them.
    ReleaseRetired();
    MSG msg{};
    // WM_ENTERIDLE goes out once per idle stretch. Timers and paints do not re-arm it, so they
    // cannot make it repeat; any other message does. Its lParam is the deepest popup's window, or
    // the owner's.
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (idleAllowed && !noNotify_) {
        CKtkSkinPopupMenu* deepest = DeepestMenu();
        Send(WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(deepest ? deepest->m_hWnd : m_hOwner));
      }
      idleAllowed = false;
      ::WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The run ends; the quit is posted again for the loop outside it.
      ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
      quit = true;
      quitCode = msg.wParam;
      break;
    }
    const bool queued = IsPress(msg.message);
    if (!queued) ::PeekMessageW(&msg, nullptr, msg.message, msg.message, PM_REMOVE);
    if (msg.message != WM_TIMER && msg.message != WM_PAINT) idleAllowed = true;
    const BOOL consumed = FilterMessage(msg);
    // A press left in the queue is never dispatched here: the window under the pointer
    // gets it once, after the run.
    if (!consumed && !queued) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    // A press a handler has not already taken is removed here if the run goes on. When the run
    // ended, it is kept for the window under the pointer.
    if (queued && m_bInLoop) RemovePress(msg);
  }
  m_bInLoop = FALSE;
  const HWND held = m_hCaptureWindow;
  m_hCaptureWindow = nullptr;
  // EndMenu runs even if the run is already ending; its guard makes a repeat call do nothing.
  // Capture is then released only if the recorded window still holds it.
  EndMenu();
  if (held && ::GetCapture() == held) ::ReleaseCapture();
  ReleaseRetired();
  if (quit) ::PostQuitMessage(static_cast<int>(quitCode));
}

void CKtkSkinMenuLoop::RemovePress(const MSG& msg) {
  MSG head{};
  // The head is removed only if its message, time and point all match, so a later press queued
  // behind this one is never taken.
  if (::PeekMessageW(&head, nullptr, 0, 0, PM_NOREMOVE) && head.message == msg.message && head.time == msg.time &&
      head.pt.x == msg.pt.x && head.pt.y == msg.pt.y)
    ::PeekMessageW(&head, nullptr, msg.message, msg.message, PM_REMOVE);
}

BOOL CKtkSkinMenuLoop::OnLeftPress(const MSG& msg, POINT cursor) {
  int index = -1;
  keyboard_ = FALSE;
  CKtkSkinPopupMenu* hit = HitTest(cursor, &index);
  if (!hit) {
    EndMenu();  // the press stays queued for the window under the pointer
    return TRUE;
  }
  // A click on the other bar (the system icon versus the menu bar) swaps the roots first, so the
  // click is handled on the root.
  if (hit == m_pAlternateRoot) {
    SwapRoots();
    hit = m_pRoot;
  }
  Click(hit, index, TRUE);
  RemovePress(msg);
  return TRUE;
}

BOOL CKtkSkinMenuLoop::OnRightPress(const MSG& msg, POINT cursor) {
  int index = -1;
  // When the run tracks the right button, a right press does not switch the run out of keyboard
  // mode.
  if (!m_bRightButton) keyboard_ = FALSE;
  CKtkSkinPopupMenu* hit = HitTest(cursor, &index);
  if (!hit) {
    EndMenu();
    return TRUE;
  }
  // A right press acts only in a run that tracks the right button. In any other run it is removed
  // from the queue without effect.
  if (m_bRightButton) DoubleClick(hit, index);
  RemovePress(msg);
  return TRUE;
}

BOOL CKtkSkinMenuLoop::OnDoubleClickMessage(POINT cursor) {
  int index = -1;
  CKtkSkinPopupMenu* hit = HitTest(cursor, &index);
  if (!hit)
    EndMenu();
  else
    DoubleClick(hit, index);
  return TRUE;
}

// A right release in a run that does not take the right button only drops its queued twin.
BOOL CKtkSkinMenuLoop::OnRightRelease() {
  MSG head{};
  if (buttonDown_ && ::PeekMessageW(&head, nullptr, 0, 0, PM_NOREMOVE) &&
      (head.message == WM_RBUTTONUP || head.message == WM_NCRBUTTONUP))
    ::PeekMessageW(&head, nullptr, head.message, head.message, PM_REMOVE);
  return TRUE;
}

BOOL CKtkSkinMenuLoop::OnRelease(POINT cursor) {
  // A release with no press recorded, such as in a run started by keyboard, is ignored.
  if (!buttonDown_) return TRUE;
  int index = -1;
  CKtkSkinPopupMenu* hit = HitTest(cursor, &index);
  if (!hit) {
    // Only a popup run armed by Track forgives one release outside every menu; a bar run ends on
    // it.
    if (m_pRoot && !m_pRoot->bar && m_bIgnoreFirstButtonUp)
      m_bIgnoreFirstButtonUp = FALSE;
    else
      EndMenu();
  } else {
    m_bIgnoreFirstButtonUp = FALSE;
    ButtonUp(hit, index);
  }
  buttonDown_ = FALSE;
  return TRUE;
}

BOOL CKtkSkinMenuLoop::OnKeyDown(const MSG& msg) {
  // While a button is held, keys are swallowed, and for Tab and other keys no WM_CHAR is
  // generated.
  if (buttonDown_) return TRUE;
  keyboard_ = TRUE;
  switch (msg.wParam) {
    case VK_CANCEL:
    case VK_RETURN:
    case VK_MENU:
    case VK_ESCAPE:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_F1:
    case VK_F10:
      OnKey(Deepest(), static_cast<UINT>(msg.wParam));
      return TRUE;
    case VK_TAB:
      // Tab ends the run only on a menu bar with no submenu open; otherwise it falls through to
      // translation like any other key.
      if (m_pRoot && m_pRoot->bar && !m_pRoot->child) {
        EndMenu();
        return TRUE;
      }
      break;
    default:
      break;
  }
  ::TranslateMessage(&msg);
  return TRUE;
}

BOOL CKtkSkinMenuLoop::OnTimer(const MSG& msg) {
  // Only timers on windows of the open menu chains are examined; any others are dispatched
  // normally.
  CKtkSkinPopupMenu* menu = MenuOfWindow(msg.hwnd);
  if (!menu) return FALSE;
  const bool ours = msg.wParam == KTK_MENU_OPEN_TIMER || msg.wParam == KTK_MENU_CLOSE_TIMER;
  // The owner's own timers go on while its menu bar runs.
  if (!ours) return menu->bar ? FALSE : TRUE;
  // An open or close timer acts only when the menu still records that timer as pending.
  if (msg.wParam == KTK_MENU_OPEN_TIMER && menu->openTimer == KTK_MENU_OPEN_TIMER) {
    menu->reclick = FALSE;
    OpenSubmenu(menu);
  } else if (msg.wParam == KTK_MENU_CLOSE_TIMER && menu->closeTimer == KTK_MENU_CLOSE_TIMER) {
    menu->reclick = FALSE;
    CloseSubmenus(menu);
  } else {
    ::KillTimer(msg.hwnd, msg.wParam);  // left over from a popup that has gone
  }
  return TRUE;
}

// TRUE means the message was handled here. FALSE makes RunLoop translate and dispatch it, unless
// it is a press still in the queue.
BOOL CKtkSkinMenuLoop::FilterMessage(const MSG& msg) {
  const POINT cursor = Cursor();
  switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      MouseMove(cursor);
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      return OnLeftPress(msg, cursor);
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      return OnRightPress(msg, cursor);
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
      return OnDoubleClickMessage(cursor);
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
      // Right releases count as releases only when the run tracks the right button.
      return m_bRightButton ? OnRelease(cursor) : OnRightRelease();
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
      return OnRelease(cursor);
    // Key releases are eaten so they never reach the owner during the run.
    case WM_SYSKEYUP:
      return TRUE;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return OnKeyDown(msg);
    case WM_KEYUP:
      ::TranslateMessage(&msg);
      return TRUE;
    case WM_CHAR:
    case WM_SYSCHAR:
      OnChar(Deepest(), static_cast<WCHAR>(msg.wParam));
      return TRUE;
    case WM_TIMER:
      return OnTimer(msg);
    default:
      return FALSE;
  }
}

// ---- Ending ------------------------------------------------------------------------------------

void CKtkSkinMenuLoop::EndMenu(UINT message, WPARAM wParam, LPARAM lParam) {
  // Only the first call acts: it sets the result and sends the exit notifications, so each run
  // reports at most one command.
  if (m_bEnding) return;
  m_bEnding = TRUE;
  m_bInLoop = FALSE;
  buttonDown_ = FALSE;
  if (m_pRoot) {
    CloseSubmenus(m_pRoot);
    m_pRoot->selected = -1;
    m_pRoot->Invalidate();
  }
  if (m_hCaptureWindow && ::GetCapture() == m_hCaptureWindow) ::ReleaseCapture();
  if (m_hOwner && ::IsWindow(m_hOwner)) {
    // Only a popup root's window is destroyed. A bar root's window belongs to the owner.
    if (m_pRoot && !m_pRoot->bar) {
      CloseSubmenus(m_pRoot);
      if (m_pRoot->m_hWnd && ::IsWindow(m_pRoot->m_hWnd)) ::DestroyWindow(m_pRoot->m_hWnd);
    }
    if (!noNotify_) {
      // A WM_MENUSELECT with flags 0xFFFF and no menu tells the owner the menu has closed.
      Send(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
      Send(WM_EXITMENULOOP, 0, 0);
    }
    m_resultCommand = wParam;
  }
  if (!message) return;
  KtkMenuSoundPlayer().Play(KTK_MENUSOUND_COMMAND);
  // With TPM_RETURNCMD the command is not sent at all; Track returns it instead.
  if (m_bReturnCommand || !m_hOwner || !::IsWindow(m_hOwner)) return;
  // WM_COMMAND is posted, so the owner acts on it only after the run has unwound. Other commands
  // are sent synchronously.
  if (message == WM_COMMAND) {
    ::PostMessageW(m_hOwner, message, wParam, lParam);
    return;
  }
  Send(message, wParam, lParam);
  // After a system command, the whole frame is repainted through WM_NCPAINT with wParam 1.
  if (message == WM_SYSCOMMAND && ::IsWindow(m_hOwner)) Send(WM_NCPAINT, 1, 0);
}

void CKtkSkinMenuLoop::Execute(HMENU menu, int position) {
  // A missing menu or a position outside 0..count-1 ends nothing and sends nothing.
  if (!menu || position < 0 || position >= ::GetMenuItemCount(menu)) return;
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID;
  const UINT id = ::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info) ? info.wID : 0;
  // The system menu sends its full id as WM_SYSCOMMAND. A notify-by-position menu sends, for a
  // choice at position 2, wParam 2 and the menu handle. Any other menu sends WM_COMMAND with the
  // id's low word.
  if (m_pRoot && m_pRoot->system)
    EndMenu(WM_SYSCOMMAND, id, 0);
  else if (m_bNotifyByPosition)
    EndMenu(WM_MENUCOMMAND, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(menu));
  else
    EndMenu(WM_COMMAND, LOWORD(id), 0);
}

// The popup is unlinked and its window destroyed now, but its release waits for ReleaseRetired, so
// callers up the stack can still read it.
void CKtkSkinMenuLoop::Retire(CKtkSkinPopupMenu* popup) {
  if (!popup) return;
  popup->parent = nullptr;
  if (popup->m_hWnd && !popup->bar && ::IsWindow(popup->m_hWnd)) ::DestroyWindow(popup->m_hWnd);
  m_retired.push_back(popup);
}

void CKtkSkinMenuLoop::ReleaseRetired() {
  // The list is swapped out first, so a release that retires more popups appends to a fresh list
  // rather than the one being walked.
  std::vector<CKtkSkinPopupMenu*> retired;
  retired.swap(m_retired);
  for (CKtkSkinPopupMenu* popup : retired) popup->InternalRelease();
}
