// The window tree: links, enumeration, lookups, enable state and window text.
#include <algorithm>

#include "kx2/ErrorBoundary.h"
#include "kx2/PointerArgs.h"
#include "kx2/UserCore.h"
#include "kx2/Utf.h"
#include "user/Core.h"

namespace kx2::user {
namespace {

// An exact comparison, so window-title matches are case-sensitive.
bool SameText(const std::u16string& a, LPCWSTR b) { return a == kx2::View16(b); }

// A class name given as text or atom matches the window's class.
bool ClassMatches(const Window* w, ATOM atom) { return w->cls && w->cls->atom == atom; }

// Collects handles depth first, each window before its children: children A (holding A1) and B
// give A, A1, B. A message-only window is skipped together with all its descendants. The list is
// built under TreeLock so that callbacks can later run without it.
std::vector<HWND> Snapshot(const Window* parent, bool deep) {
  std::vector<HWND> out;
  for (Window* child : parent->children) {
    if (child->messageOnly) continue;
    out.push_back(child->handle);
    if (deep) {
      auto inner = Snapshot(child, true);
      out.insert(out.end(), inner.begin(), inner.end());
    }
  }
  return out;
}

// Stops at the first callback that returns FALSE and returns FALSE itself. A handle that is no
// longer a window is passed over.
BOOL Enumerate(const std::vector<HWND>& handles, WNDENUMPROC proc, LPARAM lParam) {
  for (HWND h : handles) {
    if (!IsWindow(h)) continue;  // destroyed by an earlier callback
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

}  // namespace
}  // namespace kx2::user

using namespace kx2::user;

// A destroyed window still in the table answers FALSE, and the desktop counts as a window.
KX2_EXPORT BOOL IsWindow(HWND hWnd) {
  if (!hWnd) return FALSE;
  std::lock_guard<std::mutex> guard(TreeLock());
  Window* w = Find(hWnd);
  return w && !w->destroyed ? TRUE : FALSE;
}

// Every live window counts as Unicode here.
KX2_EXPORT BOOL IsWindowUnicode(HWND hWnd) { return IsWindow(hWnd); }

// A window is visible only if it and each ancestor up to the desktop carry WS_VISIBLE.
KX2_EXPORT BOOL IsWindowVisible(HWND hWnd) {
  std::lock_guard<std::mutex> guard(TreeLock());
  Window* w = Find(hWnd);
  return w && Visible(w) ? TRUE : FALSE;
}

// Only the window's own WS_DISABLED counts, not its ancestors'.
KX2_EXPORT BOOL IsWindowEnabled(HWND hWnd) {
  std::lock_guard<std::mutex> guard(TreeLock());
  Window* w = Find(hWnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns whether the window was disabled before the call. When the state already matches, nothing
// is sent. The desktop is refused.
KX2_EXPORT BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    bool wasDisabled;
    {
      std::lock_guard<std::mutex> guard(TreeLock());
      Window* w = Find(hWnd);
      if (!w || !w->parent) {
        SetLastErrorInvalidWindow();
        return FALSE;
      }
      wasDisabled = (w->style & WS_DISABLED) != 0;
      if (wasDisabled == !bEnable) return wasDisabled;
      if (bEnable) w->style &= ~WS_DISABLED;
    }
    // WM_CANCELMODE goes out while the window is still enabled, and WS_DISABLED is set afterwards
    // on a fresh lookup, since the handler may destroy the window. Enabling instead clears the
    // flag before WM_ENABLE is sent.
    if (!bEnable) {
      SendTo(hWnd, WM_CANCELMODE, 0, 0);
      {
        std::lock_guard<std::mutex> guard(TreeLock());
        if (Window* w = Find(hWnd)) w->style |= WS_DISABLED;
      }
      // Only a window that has the focus itself loses it; a focused child keeps it.
      if (GetFocus() == hWnd) SetFocus(nullptr);
    }
    SendTo(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    RaiseWinEvent(EVENT_OBJECT_STATECHANGE, hWnd, OBJID_WINDOW, CHILDID_SELF);
    return wasDisabled;
  });
}

// Walks up from hWnd while each window has WS_CHILD, so a popup or top-level window in the chain
// ends the search. A control in a popup owned by a frame is therefore not the frame's child, and a
// window is never its own child.
KX2_EXPORT BOOL IsChild(HWND hWndParent, HWND hWnd) {
  std::lock_guard<std::mutex> guard(TreeLock());
  Window* parent = Find(hWndParent);
  Window* w = Find(hWnd);
  if (!parent || !w) return FALSE;
  for (Window* p = w; p && (p->style & WS_CHILD); p = p->parent)
    if (p->parent == parent) return TRUE;
  return FALSE;
}

// Creates the desktop on first use.
KX2_EXPORT HWND GetDesktopWindow() {
  std::lock_guard<std::mutex> guard(TreeLock());
  return DesktopLocked()->handle;
}

// A child gives its parent and a popup gives its owner. An overlapped top-level window gives null
// even when it has an owner.
KX2_EXPORT HWND GetParent(HWND hWnd) {
  std::lock_guard<std::mutex> guard(TreeLock());
  Window* w = Find(hWnd);
  if (!w) {
    SetLastErrorInvalidWindow();
    return nullptr;
  }
  if (w->style & WS_CHILD) return w->parent ? w->parent->handle : nullptr;
  if ((w->style & WS_POPUP) && w->owner) return w->owner->handle;
  return nullptr;
}

// A null new parent means the desktop. Returns the old parent, or null on failure.
KX2_EXPORT HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
  return kx2::Guard(HWND{nullptr}, [&]() -> HWND {
    HWND old = nullptr;
    bool wasVisible = false;
    {
      std::lock_guard<std::mutex> guard(TreeLock());
      Window* w = Find(hWndChild);
      Window* desktop = DesktopLocked();
      Window* parent = hWndNewParent ? Find(hWndNewParent) : desktop;
      // The desktop itself, having no parent, cannot be moved, and neither the window nor the new
      // parent may be destroyed.
      if (!w || !parent || !w->parent || w->destroyed || parent->destroyed) {
        SetLastErrorInvalidWindow();
        return nullptr;
      }
      // Meeting the window while walking up from the new parent means the parent lies inside it.
      for (Window* p = parent; p; p = p->parent) {
        if (p == w) {  // would make a cycle
          SetLastError(ERROR_INVALID_PARAMETER);
          return nullptr;
        }
      }
      old = w->parent->handle;
      wasVisible = (w->style & WS_VISIBLE) != 0;
      // Moving a window to its current parent changes nothing, not even its z-order.
      if (w->parent == parent) return old;
      // The window keeps its place relative to its parent's client area.
      Unlink(w);
      // With no window to follow, LinkInto puts the window first in its band, at the top of that
      // band's z-order.
      LinkInto(parent, w, nullptr);
      // A window moved to the desktop loses its owner.
      if (parent == desktop) w->owner = nullptr;
    }
    // After TreeLock is released, a visible window is brought to the top through SetPos without
    // being moved, sized or activated.
    if (wasVisible) SetPos(hWndChild, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return old;
  });
}

KX2_EXPORT HWND GetAncestor(HWND hwnd, UINT gaFlags) {
  std::lock_guard<std::mutex> guard(TreeLock());
  Window* w = Find(hwnd);
  if (!w) {
    SetLastErrorInvalidWindow();
    return nullptr;
  }
  if (!w->parent) return nullptr;  // the desktop
  // GA_ROOT stops at the top-level window. GA_ROOTOWNER then follows owners until one is missing
  // or destroyed.
  switch (gaFlags) {
    case GA_PARENT:
      return w->parent->handle;
    case GA_ROOT:
      return TopLevelOf(w)->handle;
    case GA_ROOTOWNER: {
      Window* root = TopLevelOf(w);
      while (root->owner && !root->owner->destroyed) root = root->owner;
      return root->handle;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

KX2_EXPORT HWND GetWindow(HWND hWnd, UINT uCmd) {
  std::lock_guard<std::mutex> guard(TreeLock());
  Window* w = Find(hWnd);
  if (!w) {
    SetLastErrorInvalidWindow();
    return nullptr;
  }
  // Siblings are the parent's child list, with its first entry at the top of the z-order. The
  // desktop has no parent, so its sibling queries give null.
  auto siblings = [&]() -> const ChildList* { return w->parent ? &w->parent->children : nullptr; };
  switch (uCmd) {
    case GW_HWNDFIRST:
      return siblings() && !siblings()->empty() ? siblings()->front()->handle : nullptr;
    case GW_HWNDLAST:
      return siblings() && !siblings()->empty() ? siblings()->back()->handle : nullptr;
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      if (!siblings()) return nullptr;
      const auto& list = *siblings();
      auto it = std::find(list.begin(), list.end(), w);
      if (it == list.end()) return nullptr;
      if (uCmd == GW_HWNDNEXT) return it + 1 == list.end() ? nullptr : (*(it + 1))->handle;
      return it == list.begin() ? nullptr : (*(it - 1))->handle;
    }
    case GW_OWNER:
      return w->owner ? w->owner->handle : nullptr;
    case GW_CHILD:
      return w->children.empty() ? nullptr : w->children.front()->handle;
    // Only top-level windows are searched, and in z-order the first visible, enabled one owned by
    // w wins.
    case GW_ENABLEDPOPUP:
      for (Window* other : DesktopLocked()->children)
        if (other->owner == w && (other->style & WS_VISIBLE) && !(other->style & WS_DISABLED)) return other->handle;
      return nullptr;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// Null means the desktop, so the result is the first top-level window in z-order.
KX2_EXPORT HWND GetTopWindow(HWND hWnd) { return GetWindow(hWnd ? hWnd : GetDesktopWindow(), GW_CHILD); }

KX2_EXPORT HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  std::lock_guard<std::mutex> guard(TreeLock());
  Window* w = Find(hDlg);
  if (!w) {
    SetLastErrorInvalidWindow();
    return nullptr;
  }
  // Only direct children are searched, and the first one with the ID wins.
  for (Window* child : w->children)
    if (child->id == nIDDlgItem) return child->handle;
  SetLastError(1421L);  // ERROR_CONTROL_ID_NOT_FOUND
  return nullptr;
}

KX2_EXPORT int GetDlgCtrlID(HWND hWnd) {
  std::lock_guard<std::mutex> guard(TreeLock());
  Window* w = Find(hWnd);
  if (!w) {
    SetLastErrorInvalidWindow();
    return 0;
  }
  // Only child windows have a control ID, and other windows give 0.
  return (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

// Lists top-level windows only, excluding message-only ones. A null callback gives FALSE.
KX2_EXPORT BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    std::vector<HWND> handles;
    {
      std::lock_guard<std::mutex> guard(TreeLock());
      handles = Snapshot(DesktopLocked(), false);
    }
    return lpEnumFunc ? Enumerate(handles, lpEnumFunc, lParam) : FALSE;
  });
}

// A null parent means the desktop, so every window except the message-only ones, and anything
// under them, is visited.
KX2_EXPORT BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    std::vector<HWND> handles;
    {
      std::lock_guard<std::mutex> guard(TreeLock());
      Window* parent = hWndParent ? Find(hWndParent) : DesktopLocked();
      if (!parent) {
        SetLastErrorInvalidWindow();
        return FALSE;
      }
      handles = Snapshot(parent, true);
    }
    return lpEnumFunc ? Enumerate(handles, lpEnumFunc, lParam) : FALSE;
  });
}

KX2_EXPORT BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    std::vector<HWND> handles;
    {
      std::lock_guard<std::mutex> guard(TreeLock());
      // Only the top-level windows of that thread are listed, not their children.
      for (Window* w : DesktopLocked()->children)
        if (w->threadId == dwThreadId && !w->messageOnly) handles.push_back(w->handle);
    }
    return lpfn ? Enumerate(handles, lpfn, lParam) : FALSE;
  });
}

KX2_EXPORT DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  std::lock_guard<std::mutex> guard(TreeLock());
  Window* w = Find(hWnd);
  if (!w) {
    SetLastErrorInvalidWindow();
    return 0;
  }
  if (kx2::RejectBadOptional(lpdwProcessId)) return 0;
  // Every window belongs to the current process.
  if (lpdwProcessId) *lpdwProcessId = GetCurrentProcessId();
  return w->threadId;
}

KX2_EXPORT HWND FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass, LPCWSTR lpszWindow) {
  if (lpszWindow && kx2::RejectNotAPointer(lpszWindow)) return nullptr;
  return kx2::Guard(HWND{nullptr}, [&]() -> HWND {
    ATOM atom = 0;
    // The class is turned into an atom before TreeLock is taken, and an unknown class ends the
    // search.
    if (lpszClass) {
      atom = ClassAtom(lpszClass);
      if (!atom) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return nullptr;
      }
    }
    std::lock_guard<std::mutex> guard(TreeLock());
    // HWND_MESSAGE searches the desktop's children but keeps only message-only windows. Any other
    // parent keeps only windows that are not message-only.
    Window* parent = hWndParent && hWndParent != HWND_MESSAGE ? Find(hWndParent) : DesktopLocked();
    if (!parent) {
      SetLastErrorInvalidWindow();
      return nullptr;
    }
    const bool messageOnly = hWndParent == HWND_MESSAGE;
    // Given hWndChildAfter, the windows up to and including it are skipped. If it is not among the
    // children, nothing matches.
    bool started = hWndChildAfter == nullptr;
    for (Window* w : parent->children) {
      if (!started) {
        started = w->handle == hWndChildAfter;
        continue;
      }
      if (w->messageOnly != messageOnly) continue;
      if (atom && !ClassMatches(w, atom)) continue;
      if (lpszWindow && !SameText(w->text, lpszWindow)) continue;
      return w->handle;
    }
    // A search that finds nothing clears the last error to ERROR_SUCCESS.
    SetLastError(ERROR_SUCCESS);
    return nullptr;
  });
}

// Searches the top-level windows that are not message-only.
KX2_EXPORT HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
  if (lpWindowName && kx2::RejectNotAPointer(lpWindowName)) return nullptr;
  return FindWindowExW(nullptr, nullptr, lpClassName, lpWindowName);
}

KX2_EXPORT int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
  if (kx2::RejectNotAPointer(lpClassName)) return 0;
  return kx2::Guard(0, [&]() -> int {
    std::u16string name;
    {
      std::lock_guard<std::mutex> guard(TreeLock());
      Window* w = Find(hWnd);
      if (!w) {
        if (lpClassName && nMaxCount > 0) lpClassName[0] = 0;
        SetLastErrorInvalidWindow();
        return 0;
      }
      // The desktop has no class record and reports "#32769".
      name = w->cls ? w->cls->name : std::u16string(u"#32769");
    }
    if (!lpClassName || nMaxCount <= 0) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    // Copies at most nMaxCount-1 characters and then terminates. "Button" into a 4-character
    // buffer gives "But" and returns 3.
    const size_t n = std::min(name.size(), static_cast<size_t>(nMaxCount - 1));
    std::copy_n(name.data(), n, lpClassName);
    lpClassName[n] = 0;
    return static_cast<int>(n);
  });
}

KX2_EXPORT int RealGetWindowClassW(HWND hwnd, LPWSTR ptszClassName, UINT cchClassNameMax) {
  // Clamps the UINT count so that a large one does not turn negative as an int.
  return GetClassNameW(hwnd, ptszClassName, static_cast<int>(std::min<UINT>(cchClassNameMax, 0x7FFFFFFF)));
}

// Copies the stored text directly, without sending WM_GETTEXT to the window.
KX2_EXPORT int InternalGetWindowText(HWND hWnd, LPWSTR pString, int cchMaxCount) {
  return kx2::Guard(0, [&]() -> int {
    std::lock_guard<std::mutex> guard(TreeLock());
    Window* w = Find(hWnd);
    if (!w) {
      SetLastErrorInvalidWindow();
      return 0;
    }
    if (cchMaxCount <= 0 || kx2::RejectNotAPointer(pString)) return 0;
    const size_t n = std::min(w->text.size(), static_cast<size_t>(cchMaxCount - 1));
    std::copy_n(w->text.data(), n, pString);
    pString[n] = 0;
    return static_cast<int>(n);
  });
}

KX2_EXPORT int Kx2WindowTextLength(HWND hWnd) {
  std::lock_guard<std::mutex> guard(TreeLock());
  Window* w = Find(hWnd);
  if (!w) {
    SetLastErrorInvalidWindow();
    return 0;
  }
  // Returns the stored length without sending any message.
  return static_cast<int>(w->text.size());
}

KX2_EXPORT BOOL Kx2WindowKeepText(HWND hWnd, LPCWSTR text) {
  if (text && kx2::RejectNotAPointer(text)) return FALSE;  // NULL is the empty text
  return kx2::Guard(FALSE, [&]() -> BOOL {
    {
      std::lock_guard<std::mutex> guard(TreeLock());
      Window* w = Find(hWnd);
      if (!w) {
        SetLastErrorInvalidWindow();
        return FALSE;
      }
      w->text = text ? std::u16string(kx2::View16(text)) : std::u16string();
    }
    // The name-change event is raised only after TreeLock is released.
    RaiseWinEvent(EVENT_OBJECT_NAMECHANGE, hWnd, OBJID_WINDOW, CHILDID_SELF);
    return TRUE;
  });
}

KX2_EXPORT int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  if (kx2::RejectNotAPointer(lpString)) return 0;
  // The buffer is emptied first, so each failure below leaves an empty string.
  if (lpString && nMaxCount > 0) lpString[0] = 0;
  if (!IsWindow(hWnd)) {
    SetLastErrorInvalidWindow();
    return 0;
  }
  if (!lpString || nMaxCount <= 0) return 0;
  // The text is whatever the window's WM_GETTEXT handling writes, and the count it returns is the
  // result.
  return static_cast<int>(
      SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

KX2_EXPORT int GetWindowTextLengthW(HWND hWnd) {
  if (!IsWindow(hWnd)) {
    SetLastErrorInvalidWindow();
    return 0;
  }
  // The length comes from the window's WM_GETTEXTLENGTH handling, not from the stored text.
  return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

KX2_EXPORT BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  if (!IsWindow(hWnd)) {
    SetLastErrorInvalidWindow();
    return FALSE;
  }
  // The result is whatever the WM_SETTEXT handling returns, with nonzero meaning success.
  return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}
