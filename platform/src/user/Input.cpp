// Injected input: events wait in the target thread's queue and become messages when that
// thread retrieves them (hit test, cursor, mouse activation, double clicks), with the key
// states they carry. Also key states, mouse tracking and the double-click time.
#include <cstdlib>
#include <cstring>

#include "kx2/Clock.h"
#include "kx2/ErrorBoundary.h"
#include "kx2/InputState.h"
#include "kx2/PointerArgs.h"
#include "kx2/UserCore.h"
#include "kx2/Utf.h"
#include "user/Core.h"
#include "user/Keyboard.h"
#include "win/registry.h"

namespace kx2::user {
namespace {

// System-wide input state shared by all threads. In `keys`, bit 0x80 means down and bit 1 is the
// toggle.
struct GlobalInput {
  std::mutex lock;
  BYTE keys[256]{};  // asynchronous states
  DWORD lastMouseThread = 0;
  HCURSOR cursorHandle = nullptr;
  int showCount = 0;
  UINT doubleClickTime = 0;  // 0: from the registry
};

// Created on first use.
GlobalInput& Input() {
  static auto* input = new GlobalInput;
  return *input;
}

// Internal event kind. TranslateInput consumes it to end mouse tracking and never turns it into a
// message.
constexpr UINT kLeaveCheck = WM_NULL;

// Yields 0 for a window that no longer exists, which Deliver treats as no target.
DWORD ThreadOfWindow(HWND hwnd) {
  std::lock_guard<std::mutex> guard(TreeLock());
  Window* w = Find(hwnd);
  return w ? w->threadId : 0;
}

// The queue lock and the `alive` check keep events out of a queue that is shutting down. Notify
// wakes a thread waiting for input.
void Deliver(DWORD thread, const InputEvent& event) {
  std::shared_ptr<ThreadQueue> queue = thread == GetCurrentThreadId() ? CurrentShared() : QueueOf(thread);
  if (!queue) return;
  std::lock_guard<std::mutex> guard(queue->lock);
  if (!queue->alive) return;
  queue->input.push_back(event);
  queue->Notify();
}

// Queues a mouse event for the thread under the cursor (or holding capture).
void InjectMouse(UINT kind, WPARAM data, POINT pt) {
  // Capture wins over the window under the point, even when the capture belongs to another thread.
  HWND capture = CaptureWindow();
  HWND target = capture ? capture : WindowFromPoint(pt);
  const DWORD thread = target ? ThreadOfWindow(target) : 0;
  InputEvent event;
  event.kind = kind;
  event.pt = pt;
  event.data = data;
  event.time = Now32();
  DWORD previousThread;
  {
    // The event carries a copy of the key states taken at injection. Translation reads that copy,
    // not the states current when the thread retrieves it.
    std::lock_guard<std::mutex> guard(Input().lock);
    std::memcpy(event.keys, Input().keys, sizeof event.keys);
    previousThread = Input().lastMouseThread;
    Input().lastMouseThread = thread;
  }
  // The thread the mouse left must still learn of it, for WM_MOUSELEAVE.
  if (previousThread && previousThread != thread) {
    // A copy of the move keeps the point, so the old thread can test whether its window is still
    // under the mouse.
    InputEvent leave = event;
    leave.kind = kLeaveCheck;
    Deliver(previousThread, leave);
  }
  // With no window under the point, the thread is 0 and the event is dropped after the leave check
  // is sent.
  if (thread) Deliver(thread, event);
}

// Tracking is cleared before posting, so each TrackMouseEvent request yields at most one leave
// message. A request for hover alone posts nothing when it ends.
void PostLeave(ThreadQueue& queue) {
  HWND tracked = queue.trackWindow;
  const DWORD flags = queue.trackFlags;
  queue.trackWindow = nullptr;
  queue.trackFlags = 0;
  if (tracked && (flags & TME_LEAVE))
    PostMessageW(tracked, (flags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
}

// Tracking ends when the mouse is no longer where it was asked to be watched.
void UpdateTracking(ThreadQueue& queue, HWND target, int hit) {
  // Records where the mouse is, so that TrackMouseEvent can tell whether it is already outside the
  // window being asked for.
  queue.mouseWindow = target;
  queue.mouseHit = hit;
  if (!queue.trackWindow) return;
  const bool nonClient = (queue.trackFlags & TME_NONCLIENT) != 0;
  // Client tracking needs HTCLIENT; non-client tracking needs any other hit. Example: tracking the
  // client area while the mouse moves onto the same window's caption makes (hit == HTCLIENT)
  // false, which equals nonClient (false), so stillThere is false and the leave message is posted.
  const bool stillThere = target == queue.trackWindow && ((hit == HTCLIENT) != nonClient);
  if (!stillThere) PostLeave(queue);
}

// Tests only the down bit of each state.
WPARAM MouseKeys(const BYTE* keys) {
  WPARAM flags = 0;
  if (keys[VK_LBUTTON] & 0x80) flags |= MK_LBUTTON;
  if (keys[VK_RBUTTON] & 0x80) flags |= MK_RBUTTON;
  if (keys[VK_MBUTTON] & 0x80) flags |= MK_MBUTTON;
  if (keys[VK_SHIFT] & 0x80) flags |= MK_SHIFT;
  if (keys[VK_CONTROL] & 0x80) flags |= MK_CONTROL;
  return flags;
}

// Only button presses count here; mouse activation and double-click detection both depend on this.
bool IsPress(UINT kind) { return kind == WM_LBUTTONDOWN || kind == WM_RBUTTONDOWN || kind == WM_MBUTTONDOWN; }

// Scan codes of the keys the system's own code asks for; others get 0.
UINT ScanCode(UINT vk) {
  static const struct {
    BYTE vk, scan;
  } table[] = {{VK_ESCAPE, 0x01}, {VK_BACK, 0x0E}, {VK_TAB, 0x0F},   {VK_RETURN, 0x1C},  {VK_CONTROL, 0x1D},
               {VK_SHIFT, 0x2A},  {VK_MENU, 0x38}, {VK_SPACE, 0x39}, {VK_CAPITAL, 0x3A}, {VK_F1, 0x3B},
               {VK_F10, 0x44},    {VK_HOME, 0x47}, {VK_UP, 0x48},    {VK_PRIOR, 0x49},   {VK_LEFT, 0x4B},
               {VK_RIGHT, 0x4D},  {VK_END, 0x4F},  {VK_DOWN, 0x50},  {VK_NEXT, 0x51},    {VK_INSERT, 0x52},
               {VK_DELETE, 0x53}};
  for (auto& e : table)
    if (e.vk == vk) return e.scan;
  // The embedded nulls are gaps that are never matched; `sizeof letters - 1` leaves out the
  // terminator.
  static const char letters[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
  for (UINT i = 0; i < sizeof letters - 1; ++i)
    if (letters[i] && static_cast<UINT>(letters[i]) == vk) return 0x10 + i;
  if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
  if (vk == '0') return 0x0B;
  return 0;
}

bool IsExtended(UINT vk) {
  return (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE || vk == VK_RCONTROL ||
         vk == VK_RMENU || vk == VK_DIVIDE || vk == VK_LWIN || vk == VK_RWIN || vk == VK_APPS;
}

// The target is the focus, or the active window when nothing has focus. Alt and Ctrl come from the
// event's snapshot, while the previous-down state comes from the thread's own key table. Example:
// Alt then F gives WM_SYSKEYDOWN for F; with Ctrl also down it gives WM_KEYDOWN.
bool TranslateKey(ThreadQueue& queue, const InputEvent& event, MSG* out) {
  HWND target = queue.focus ? queue.focus : queue.active;
  if (!target || !IsWindow(target)) return false;
  const UINT vk = static_cast<UINT>(event.data);
  const bool down = event.kind == WM_KEYDOWN;
  const bool alt = (event.keys[VK_MENU] & 0x80) != 0;
  const bool control = (event.keys[VK_CONTROL] & 0x80) != 0;
  // With Ctrl down, Alt and the keys pressed under it are ordinary keys (AltGr text); the
  // context bit still says that Alt is down.
  const bool wasDown = (queue.keys[vk] & 0x80) != 0;
  // The press of Alt that the keyboard menu took sends its own key-up, and those of the
  // keys pressed under it, as ordinary ones.
  const bool system = ((alt && !control) || vk == VK_F10 || (vk == VK_MENU && !control)) &&
                      (down || !queue.altTakenByMenu || vk == VK_F10);
  // An auto-repeated Alt press keeps the mark. A new Alt press or any Alt release clears it.
  if (vk == VK_MENU && (!down || !wasDown)) queue.altTakenByMenu = false;
  const UINT scan = event.scan ? event.scan : ScanCode(vk);
  // The lParam follows the Windows keystroke layout: a repeat count of 1 in the low word, the scan
  // code in bits 16–23, the extended flag in bit 24, context in bit 29, the previous state in bit
  // 30 and the transition in bit 31.
  LPARAM lParam = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
  if (event.scan ? event.extended : IsExtended(vk)) lParam |= 1 << 24;
  if (alt) lParam |= 1 << 29;
  // A key-up always has the previous-state bit. A key-down has it only when repeating.
  if (down ? wasDown : true) lParam |= 1 << 30;
  if (!down) lParam |= static_cast<LPARAM>(1u << 31);
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  // An input method that takes the key leaves it to TranslateMessage as VK_PROCESSKEY.
  const WPARAM key = down && event.methodTag && kx2::imm::TakesKey(target, vk, event.methodTag) ? VK_PROCESSKEY : vk;
  *out = MSG{target, message, key, lParam, event.time, event.pt};
  return true;
}

}  // namespace

// The cursor position packed as x in the low 32 bits and y in the high 32 bits, stored as one
// value. Example: x = -1, y = 2 gives 0x00000002FFFFFFFF.
constinit std::atomic<uint64_t> g_cursor{0};

// Runs on the target thread when it retrieves the event, and returns false when the event is
// consumed with no message. WM_NCHITTEST, WM_MOUSEACTIVATE and WM_SETCURSOR are sent synchronously
// and may destroy the target, hence the IsWindow checks after each.
bool TranslateInput(ThreadQueue& queue, const InputEvent& event, MSG* out) {
  if (event.kind == WM_KEYDOWN || event.kind == WM_KEYUP) return TranslateKey(queue, event, out);
  HWND capture = CaptureWindow();
  // Capture held by a window of another thread does not count as capture for this queue.
  const bool captured = capture && ThreadOfWindow(capture) == queue.threadId;
  if (event.kind == kLeaveCheck) {
    HWND under = WindowFromPoint(event.pt);
    // Tracking ends only if no capture holds the mouse here and no window of this thread lies
    // under it.
    if (!captured && (!under || ThreadOfWindow(under) != queue.threadId)) UpdateTracking(queue, nullptr, HTNOWHERE);
    return false;
  }
  // The wheel goes to the focus (or the active window), not to the window under the cursor, and
  // its lParam stays in screen coordinates.
  if (event.kind == WM_MOUSEWHEEL) {
    HWND target = queue.focus ? queue.focus : queue.active;
    if (!target) return false;
    *out = MSG{target,
               WM_MOUSEWHEEL,
               MAKEWPARAM(MouseKeys(event.keys), static_cast<WORD>(event.data)),
               MAKELPARAM(event.pt.x, event.pt.y),
               event.time,
               event.pt};
    return true;
  }
  HWND target;
  int hit = HTCLIENT;
  if (captured) {
    target = capture;
  } else {
    target = WindowFromPoint(event.pt);
    if (!target || ThreadOfWindow(target) != queue.threadId) {
      UpdateTracking(queue, nullptr, HTNOWHERE);
      return false;
    }
    for (;;) {
      // The result is cut to a short, so negative hit codes such as HTTRANSPARENT (-1) keep their
      // sign.
      hit = static_cast<int>(static_cast<short>(SendTo(target, WM_NCHITTEST, 0, MAKELPARAM(event.pt.x, event.pt.y))));
      if (hit != HTTRANSPARENT) break;
      // A transparent child lets its parent have the mouse.
      HWND parent = GetAncestor(target, GA_PARENT);
      // A transparent chain reaching the desktop drops the event.
      if (!parent || parent == GetDesktopWindow()) return false;
      target = parent;
    }
    if (!IsWindow(target)) return false;
  }
  UpdateTracking(queue, target, hit);
  const bool client = hit == HTCLIENT;
  // The non-client messages have the same order as the client ones, so an offset turns
  // WM_LBUTTONDOWN into WM_NCLBUTTONDOWN.
  UINT message = client ? event.kind : event.kind - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
  // Mouse activation happens only for an uncaptured press on an enabled top-level window that is
  // not already active. The two "eat" answers drop the click after any activation.
  if (IsPress(event.kind) && !captured) {
    HWND top = GetAncestor(target, GA_ROOT);
    if (top && top != queue.active && IsWindowEnabled(top)) {
      LRESULT answer = SendTo(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, event.kind));
      if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) Activate(top, true);
      if (!IsWindow(target)) return false;
      if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return false;
    }
  }
  if (!captured) {
    SendTo(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, event.kind));
    if (!IsWindow(target)) return false;
  }
  // Non-client presses can always double-click; client presses need CS_DBLCLKS. Example: if
  // SM_CXDOUBLECLK is 4, the second press must land within 2 pixels of the first horizontally, on
  // the same window with the same message and within the double-click time.
  if (IsPress(event.kind)) {
    bool doubleClicks = !client;
    if (client) doubleClicks = (GetClassLongW(target, GCL_STYLE) & CS_DBLCLKS) != 0;
    const ULONGLONG now = event.time;
    const LONG dx = std::abs(event.pt.x - queue.lastPressPoint.x), dy = std::abs(event.pt.y - queue.lastPressPoint.y);
    if (doubleClicks && queue.lastPressWindow == target && queue.lastPressMessage == message &&
        now - queue.lastPressTime < GetDoubleClickTime() && dx <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
        dy <= GetSystemMetrics(SM_CYDOUBLECLK) / 2) {
      // Clearing the last press makes a third click start a new pair instead of another double
      // click.
      queue.lastPressWindow = nullptr;
      // The same offset works for client and non-client messages, since both families keep DBLCLK
      // two places after DOWN.
      message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    } else {
      queue.lastPressWindow = target;
      queue.lastPressMessage = message;
      queue.lastPressTime = now;
      queue.lastPressPoint = event.pt;
    }
  }
  // A client message carries key flags and client coordinates. A non-client one carries the hit
  // code and screen coordinates.
  if (client) {
    POINT local = event.pt;
    ScreenToClient(target, &local);
    *out = MSG{target, message, MouseKeys(event.keys), MAKELPARAM(local.x, local.y), event.time, event.pt};
  } else {
    *out = MSG{target, message, static_cast<WPARAM>(hit), MAKELPARAM(event.pt.x, event.pt.y), event.time, event.pt};
  }
  // Each move inside a window tracked for hover restarts its fixed 400 ms wait.
  if (queue.trackWindow == target && (queue.trackFlags & TME_HOVER) && event.kind == WM_MOUSEMOVE)
    queue.hoverDue = Kx2ClockNow() + 400;
  return true;
}

// Hover fires once per request by clearing TME_HOVER. Tracking stays only while a leave is still
// wanted. The key flags come from the thread's key table.
void HoverTick(ThreadQueue& queue) {
  if (!queue.trackWindow || !(queue.trackFlags & TME_HOVER) || Kx2ClockNow() < queue.hoverDue) return;
  queue.trackFlags &= ~TME_HOVER;
  HWND target = queue.trackWindow;
  const bool nonClient = (queue.trackFlags & TME_NONCLIENT) != 0;
  POINT pt = CursorPos();
  if (!nonClient) ScreenToClient(target, &pt);
  PostMessageW(target, nonClient ? WM_NCMOUSEHOVER : WM_MOUSEHOVER, nonClient ? queue.mouseHit : MouseKeys(queue.keys),
               MAKELPARAM(pt.x, pt.y));
  if (!(queue.trackFlags & TME_LEAVE)) queue.trackWindow = nullptr;
}

}  // namespace kx2::user

using namespace kx2::user;

KX2_EXPORT void Kx2InjectMouseMove(LONG x, LONG y) {
  kx2::Guard([&] {
    POINT pt{x, y};
    // The stored position is updated before the move is queued.
    g_cursor.store(static_cast<uint32_t>(x) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32),
                   std::memory_order_relaxed);
    InjectMouse(WM_MOUSEMOVE, 0, pt);
  });
}

// Other buttons are ignored. The global down state is set before injection, so the event's key
// snapshot already shows the button, and the point is read under the same lock.
KX2_EXPORT void Kx2InjectMouseButton(UINT button, BOOL down) {
  kx2::Guard([&] {
    UINT kind;
    switch (button) {
      case VK_LBUTTON:
        kind = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
      case VK_RBUTTON:
        kind = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
      case VK_MBUTTON:
        kind = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
      default:
        return;
    }
    POINT pt;
    {
      std::lock_guard<std::mutex> guard(Input().lock);
      Input().keys[button] = down ? 0x80 : 0;
      pt = CursorPos();
    }
    InjectMouse(kind, 0, pt);
  });
}

// Three separate events in order: a move, a press, then a release.
KX2_EXPORT void Kx2InjectClick(LONG x, LONG y, UINT button) {
  Kx2InjectMouseMove(x, y);
  Kx2InjectMouseButton(button, TRUE);
  Kx2InjectMouseButton(button, FALSE);
}

// Goes to the foreground window's thread, or to the calling thread when there is none. The delta
// is cut to 16 bits; for example -120 becomes 0xFF88.
KX2_EXPORT void Kx2InjectMouseWheel(int delta) {
  kx2::Guard([&] {
    InputEvent event;
    event.kind = WM_MOUSEWHEEL;
    event.data = static_cast<WPARAM>(static_cast<WORD>(static_cast<short>(delta)));
    event.time = Now32();
    {
      std::lock_guard<std::mutex> guard(Input().lock);
      event.pt = CursorPos();
      std::memcpy(event.keys, Input().keys, sizeof event.keys);
    }
    HWND foreground = ForegroundWindow();
    const DWORD thread = foreground ? ThreadOfWindow(foreground) : 0;
    Deliver(thread ? thread : GetCurrentThreadId(), event);
  });
}

namespace kx2::user {

// Keys 0 and above 0xFF are ignored. The event goes to the foreground window's thread, or to the
// caller's when there is none.
void InjectKeyEvent(UINT vk, UINT scan, bool extended, bool down, uint64_t methodTag) {
  if (vk == 0 || vk > 0xFF) return;
  InputEvent event;
  event.kind = down ? WM_KEYDOWN : WM_KEYUP;
  event.data = vk;
  event.scan = scan;
  event.extended = extended;
  event.methodTag = methodTag;
  event.time = Now32();
  {
    std::lock_guard<std::mutex> guard(Input().lock);
    BYTE* keys = Input().keys;
    auto set = [&](UINT key) {
      // The toggle flips only on an up-to-down change, so auto-repeat leaves it alone. Example:
      // pressing VK_CAPITAL twice sets bit 1 and then clears it.
      if (down && !(keys[key] & 0x80)) keys[key] ^= 1;  // toggles on each press
      keys[key] = static_cast<BYTE>((keys[key] & 1) | (down ? 0x80 : 0));
    };
    set(vk);
    // The generic modifier follows its left and right keys, and the other way round.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) set(VK_SHIFT);
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) set(VK_CONTROL);
    if (vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU);
    if (vk == VK_SHIFT) set(VK_LSHIFT);
    if (vk == VK_CONTROL) set(VK_LCONTROL);
    if (vk == VK_MENU) set(VK_LMENU);
    event.pt = CursorPos();
    std::memcpy(event.keys, keys, sizeof event.keys);
  }
  HWND foreground = ForegroundWindow();
  DWORD thread = foreground ? ThreadOfWindow(foreground) : 0;
  Deliver(thread ? thread : GetCurrentThreadId(), event);
}

}  // namespace kx2::user

// No scan code is given, so translation falls back to ScanCode and IsExtended.
KX2_EXPORT void Kx2InjectKey(UINT vk, BOOL down) {
  kx2::Guard([&] { kx2::user::InjectKeyEvent(vk, 0, false, down != FALSE, 0); });
}

// The given scan code and extended flag take the place of the built-in ones.
KX2_EXPORT void Kx2InjectKeyScan(UINT vk, UINT scan, BOOL extended, BOOL down) {
  kx2::Guard([&] { kx2::user::InjectKeyEvent(vk, scan, extended != FALSE, down != FALSE, 0); });
}

// The press and release are two events, injected in that order.
KX2_EXPORT void Kx2InjectKeyStroke(UINT vk) {
  Kx2InjectKey(vk, TRUE);
  Kx2InjectKey(vk, FALSE);
}

// Changes only the calling thread's key table, not the asynchronous state.
KX2_EXPORT void Kx2SetThreadKeyState(UINT vk, BYTE state) {
  if (vk <= 0xFF) Current().keys[vk] = state;
}

KX2_EXPORT void Kx2SetMessageTime(LONG time) { Current().messageTime = time; }

// Marks Alt as taken only while the thread's own state shows it down. TranslateKey then sends
// Alt's key-up, and those of keys pressed under it, as ordinary key messages.
KX2_EXPORT void Kx2MenuTookAlt() {
  kx2::Guard([&] {
    ThreadQueue& queue = Current();
    queue.altTakenByMenu = (queue.keys[VK_MENU] & 0x80) != 0;
  });
}

// Clears global keys, capture, the calling thread's key and tracking state, and pending input on
// every queue. Other threads' key tables and tracking stay as they are.
KX2_EXPORT void Kx2ResetInput() {
  kx2::Guard([&] {
    {
      std::lock_guard<std::mutex> guard(Input().lock);
      std::memset(Input().keys, 0, sizeof Input().keys);
      Input().lastMouseThread = 0;
    }
    SetCaptureWindow(nullptr);
    ThreadQueue& queue = Current();
    std::memset(queue.keys, 0, sizeof queue.keys);
    queue.altTakenByMenu = false;
    queue.trackWindow = nullptr;
    queue.trackFlags = 0;
    queue.lastPressWindow = nullptr;
    queue.mouseWindow = nullptr;
    for (auto& q : AllQueues()) {
      std::lock_guard<std::mutex> guard(q->lock);
      q->input.clear();
    }
  });
}

KX2_EXPORT BOOL GetCursorPos(LPPOINT lpPoint) {
  if (kx2::RejectNotAPointer(lpPoint)) return FALSE;
  if (!lpPoint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpPoint = CursorPos();
  return TRUE;
}

// Moving the cursor injects a real move, so windows under it get WM_MOUSEMOVE. The result is
// always TRUE.
KX2_EXPORT BOOL SetCursorPos(int X, int Y) {
  Kx2InjectMouseMove(X, Y);
  return TRUE;
}

// Only records the handle, one per process; nothing else reads it in this code.
KX2_EXPORT HCURSOR SetCursor(HCURSOR hCursor) {
  std::lock_guard<std::mutex> guard(Input().lock);
  HCURSOR old = Input().cursorHandle;
  Input().cursorHandle = hCursor;
  return old;
}

KX2_EXPORT HCURSOR GetCursor() {
  std::lock_guard<std::mutex> guard(Input().lock);
  return Input().cursorHandle;
}

// Returns the counter after the change.
KX2_EXPORT int ShowCursor(BOOL bShow) {
  std::lock_guard<std::mutex> guard(Input().lock);
  return Input().showCount += bShow ? 1 : -1;
}

// TME_QUERY reports the current tracking with a fixed hover time of 400. TME_CANCEL clears only
// the flags given, and tracking ends when neither leave nor hover remains. One window is tracked
// per thread, so a new request replaces the old one.
KX2_EXPORT BOOL TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) {
  if (kx2::RejectNotAPointer(lpEventTrack)) return FALSE;
  return kx2::Guard(FALSE, [&]() -> BOOL {
    if (!lpEventTrack || lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    ThreadQueue& queue = Current();
    TRACKMOUSEEVENT& t = *lpEventTrack;
    if (t.dwFlags & TME_QUERY) {
      t.hwndTrack = queue.trackWindow;
      t.dwFlags = queue.trackWindow ? queue.trackFlags : 0;
      t.dwHoverTime = 400;
      return TRUE;
    }
    if (!OwnWindow(t.hwndTrack)) {
      SetLastErrorInvalidWindow();
      return FALSE;
    }
    if (t.dwFlags & TME_CANCEL) {
      if (queue.trackWindow == t.hwndTrack) {
        queue.trackFlags &= ~(t.dwFlags & (TME_LEAVE | TME_HOVER));
        if (!(queue.trackFlags & (TME_LEAVE | TME_HOVER))) queue.trackWindow = nullptr;
      }
      return TRUE;
    }
    const bool nonClient = (t.dwFlags & TME_NONCLIENT) != 0;
    // The mouse is not where tracking was asked for: the leave message comes at once.
    if (queue.mouseWindow != t.hwndTrack || ((queue.mouseHit == HTCLIENT) == nonClient)) {
      if (t.dwFlags & TME_LEAVE) PostMessageW(t.hwndTrack, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
      return TRUE;
    }
    queue.trackWindow = t.hwndTrack;
    queue.trackFlags = t.dwFlags & (TME_LEAVE | TME_HOVER | TME_NONCLIENT);
    // HOVER_DEFAULT stands for the fixed 400.
    queue.hoverDue = Kx2ClockNow() + (t.dwHoverTime == HOVER_DEFAULT ? 400 : t.dwHoverTime);
    return TRUE;
  });
}

// A down key sets the sign bit along with the rest of the high byte, so the result is negative;
// the toggle is bit 0. Example: down and toggled gives 0xFF81.
KX2_EXPORT SHORT GetKeyState(int nVirtKey) {
  if (nVirtKey < 0 || nVirtKey > 0xFF) return 0;
  const BYTE state = Current().keys[nVirtKey];
  return static_cast<SHORT>(((state & 0x80) ? 0xFF80 : 0) | (state & 1));
}

// Reports only the down bit, without the toggle.
KX2_EXPORT SHORT GetAsyncKeyState(int vKey) {
  if (vKey < 0 || vKey > 0xFF) return 0;
  std::lock_guard<std::mutex> guard(Input().lock);
  return static_cast<SHORT>((Input().keys[vKey] & 0x80) ? 0x8000 : 0);
}

KX2_EXPORT BOOL GetKeyboardState(PBYTE lpKeyState) {
  if (kx2::RejectNotAPointer(lpKeyState)) return FALSE;
  if (!lpKeyState) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Copies the whole 256-entry table of the calling thread.
  std::memcpy(lpKeyState, Current().keys, 256);
  return TRUE;
}

KX2_EXPORT BOOL SetKeyboardState(PBYTE lpKeyState) {
  if (kx2::RejectNotAPointer(lpKeyState)) return FALSE;
  // Replaces the calling thread's whole table with 256 bytes from the caller.
  std::memcpy(Current().keys, lpKeyState, 256);
  return TRUE;
}

// A value set through SetDoubleClickTime wins. Otherwise the registry is read on every call, and
// only a number from 1 to 5000 is accepted; anything else gives 500.
KX2_EXPORT UINT GetDoubleClickTime() {
  return kx2::Guard(500u, [&]() -> UINT {
    {
      std::lock_guard<std::mutex> guard(Input().lock);
      if (Input().doubleClickTime) return Input().doubleClickTime;
    }
    HKEY key = nullptr;
    UINT value = 500;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Mouse", 0, KEY_READ, &key) == ERROR_SUCCESS) {
      WCHAR text[32] = {};
      // The size is one character short of the buffer, so the last character stays zero and the
      // text stays terminated.
      DWORD type = 0, size = sizeof text - sizeof(WCHAR);
      if (RegQueryValueExW(key, u"DoubleClickSpeed", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) ==
              ERROR_SUCCESS &&
          type == REG_SZ) {
        const std::string digits = kx2::Utf16ToUtf8(kx2::View16(text));
        char* end = nullptr;
        const unsigned long parsed = std::strtoul(digits.c_str(), &end, 10);
        if (end != digits.c_str() && parsed > 0 && parsed <= 5000) value = static_cast<UINT>(parsed);
      }
      RegCloseKey(key);
    }
    return value;
  });
}

KX2_EXPORT BOOL SetDoubleClickTime(UINT uInterval) {
  std::lock_guard<std::mutex> guard(Input().lock);
  // Zero stores 500, so the registry is not read again afterwards. Larger values are capped at
  // 5000.
  Input().doubleClickTime = uInterval ? std::min(uInterval, 5000u) : 500;
  return TRUE;
}
