// TrackPopupMenuEx, TrackPopupMenu and EndMenu, and the menu runs of the frame.
#include "MenuTrack.h"

#include <vector>

#include "ClassicFrame.h"
#include "MenuBar.h"
#include "MenuLoop.h"
#include "kx2/ErrorBoundary.h"
#include "kx2/PointerArgs.h"

namespace kx2::user32 {
namespace {

// A window of the calling thread, or none.
bool OwnThreadWindow(HWND hwnd) {
  // Fails for a null handle, a destroyed window, or a window that another thread created.
  return hwnd && IsWindow(hwnd) && GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

}  // namespace

void MouseMenu(HWND hwnd) {
  // Only one frame menu run at a time: while any loop is active, including a popup tracked below,
  // a click on the bar starts nothing.
  if (!OwnThreadWindow(hwnd) || MenuLoop::Active()) return;
  MenuLoop loop(hwnd);
  if (loop.AttachMenuBar()) loop.MouseMenu();
}

void KeyMenu(HWND hwnd, WCHAR ch) {
  if (!OwnThreadWindow(hwnd) || MenuLoop::Active()) return;
  MenuLoop loop(hwnd);
  // With no menu bar, a mnemonic character beeps, while a bare menu key (ch zero) stays silent.
  if (loop.AttachMenuBar())
    loop.KeyMenu(ch);
  else if (ch)
    MessageBeep(0);
}

}  // namespace kx2::user32

using kx2::user32::MenuLoop;

KX2_EXPORT BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm) {
  // A non-null lptpm that RejectNotAPointer refuses fails at once, before the Guard runs.
  if (lptpm && kx2::RejectNotAPointer(lptpm)) return FALSE;  // NULL: no rectangle to avoid
  return kx2::Guard(FALSE, [&]() -> BOOL {
    if (!IsMenu(hMenu)) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    if (!kx2::user32::OwnThreadWindow(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // cbSize must match TPMPARAMS exactly; a larger or smaller size is refused.
    if (lptpm && lptpm->cbSize != sizeof(TPMPARAMS)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Nested tracking is allowed only when the caller asks for it with TPM_RECURSE.
    if (MenuLoop::Active() && !(uFlags & TPM_RECURSE)) {
      SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
      return FALSE;
    }
    MenuLoop loop(hwnd);
    // The loop lives only for this call; Track's UINT_PTR result is narrowed to BOOL.
    const UINT_PTR result = loop.Track(hMenu, uFlags, x, y, lptpm ? &lptpm->rcExclude : nullptr);
    return static_cast<BOOL>(result);
  });
}

KX2_EXPORT BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT*) {
  // The trailing RECT is ignored and no TPMPARAMS is passed on, so no rectangle is avoided.
  if (nReserved != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

KX2_EXPORT BOOL EndMenu() {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    // With no active loop, EndMenu still succeeds.
    if (MenuLoop* loop = MenuLoop::Active()) {
      loop->RequestEnd();
      // Wake a loop waiting for input so that it sees the request.
      PostMessageW(loop->Owner(), WM_NULL, 0, 0);
    }
    return TRUE;
  });
}

KX2_EXPORT BOOL GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    if (kx2::RejectNotAPointer(lprcItem) || !IsMenu(hMenu)) return FALSE;
    const int index = static_cast<int>(uItem);
    // Active loops are asked from the innermost outward through Outer(); the first that knows the
    // item answers.
    for (MenuLoop* loop = MenuLoop::Active(); loop; loop = loop->Outer())
      if (loop->ItemRect(hMenu, index, lprcItem)) return TRUE;
    if (!hWnd || !IsWindow(hWnd) || GetMenu(hWnd) != hMenu) return FALSE;
    // The menu bar, whether or not a menu runs.
    const kx2::user32::FrameLayout frame = kx2::user32::LayoutFrame(hWnd);
    const std::vector<RECT> items = kx2::user32::LayoutMenuBarItems(hWnd, frame.menuBar);
    // uItem above INT_MAX turns negative in the cast and fails here.
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return FALSE;
    RECT window{};
    GetWindowRect(hWnd, &window);
    *lprcItem = items[static_cast<size_t>(index)];
    // Bar items are laid out relative to the window; an item at (40,20) in a window at (100,200)
    // comes back as (140,220) on screen.
    OffsetRect(lprcItem, window.left, window.top);
    return TRUE;
  });
}
