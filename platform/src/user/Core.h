// Private: the window core's objects and the calls its areas share. See README.md.
//
// Locking: one tree lock guards the handle table and every window's fields (links,
// rectangles, styles, slots, text); each thread queue has its own lock for what other
// threads hand it. The tree lock may be taken before a queue lock, never after, and
// neither is held while a window procedure, hook or callback runs.
#pragma once

#include <time.h>

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/ClockManual.h"
#include "kx2/Clock.h"
#include "kx2/IdleHandler.h"
#include "kx2/ThreadSlot.h"
#include "user/Classes.h"
#include "user/PostedQueue.h"
#include "win/user.h"

typedef struct _cairo_surface cairo_surface_t;

namespace kx2::user {

struct ThreadQueue;
struct Window;

// A window's own (non-client) scroll bar: what SetScrollInfo set and which arrows are off.
struct ScrollBarState {
  bool set = false;
  int min = 0, max = 100;  // a new bar's range, as Windows starts it
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT disabled = 0;  // ESB_ flags
};

// A window's children in z-order, top first. Destroying a parent releases its children
// from the top, each leaving the list as it goes: the list keeps its live part after an
// offset, so that taking the first entry (or putting one in front) moves nothing, where a
// plain vector moved every sibling behind it once per child.
class ChildList {
 public:
  using iterator = std::vector<Window*>::iterator;
  using const_iterator = std::vector<Window*>::const_iterator;

  iterator begin() { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
  const_iterator end() const { return items_.end(); }
  auto rbegin() { return std::make_reverse_iterator(end()); }
  auto rend() { return std::make_reverse_iterator(begin()); }
  auto rbegin() const { return std::make_reverse_iterator(end()); }
  auto rend() const { return std::make_reverse_iterator(begin()); }
  size_t size() const { return items_.size() - head_; }
  bool empty() const { return items_.size() == head_; }
  Window* front() const { return items_[head_]; }
  Window* back() const { return items_.back(); }
  void clear() {
    items_.clear();
    head_ = 0;
  }
  iterator insert(const_iterator at, Window* window) {
    if (at == begin() && head_ > 0) {
      items_[--head_] = window;
      return begin();
    }
    return items_.insert(at, window);
  }
  iterator erase(const_iterator at) {
    if (at != begin()) return items_.erase(at);
    ++head_;
    // The dead part is dropped once it outweighs the live one: linear overall.
    if (head_ == items_.size()) {
      clear();
    } else if (head_ > 16 && head_ * 2 > items_.size()) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    return begin();
  }
  iterator erase(const_iterator first, const_iterator last) {
    if (first == last) return items_.begin() + (first - items_.cbegin());
    const auto offset = first - items_.cbegin();
    items_.erase(first, last);
    if (empty()) clear();
    return items_.begin() + offset;
  }

 private:
  std::vector<Window*> items_;
  size_t head_ = 0;  // items_[0, head_) are gone
};

// A window's update region (client coordinates): one rectangle held in place, or a GDI
// region once it takes more than one. Most windows only ever owe one rectangle (their client
// area, when shown), so making, painting and destroying them, thousands of children at a
// time, calls no region into being and frees none. Painting.cpp keeps the two forms apart:
// `complex` is never a region of one rectangle or none.
struct UpdateArea {
  RECT box{};              // what is owed while `complex` is null (empty: nothing)
  HRGN complex = nullptr;  // more than one rectangle
};

// One window. Links are raw pointers, valid while both windows are in the tree (a window
// leaves it, under the tree lock, when it is destroyed); the handle table owns the object,
// and whoever calls into a window that may be destroyed meanwhile keeps a shared_ptr (the
// window hands out its own, so that gathering a parent's children looks nothing up).
//
// What a call and a destruction read, and what the destructor frees, come first: destroying
// a parent visits every child twice (WM_DESTROY down, WM_NCDESTROY up), and with these
// together each visit reads a few cache lines of a record instead of all of them, which for
// thousands of children is the difference between staying in the core's cache and not.
// Placement, scrolling and the like follow.
struct Window : std::enable_shared_from_this<Window> {
  HWND handle = nullptr;
  std::atomic<WNDPROC> proc{nullptr};
  // Set, under the tree lock, before the window leaves the table. Beside `proc`: a call to
  // the window reads both.
  std::atomic<bool> destroyed{false};
  bool destroying = false;
  bool messageOnly = false;  // made with HWND_MESSAGE: never enumerated or hit
  bool creating = true;      // until CreateWindowExW returns it
  bool needSize = false;     // a hidden overlapped window: WM_SIZE and WM_MOVE come at its first show
  bool everOwner = false;    // some window was given this one as its owner (Release clears them)
  // Painting (Painting.cpp), under the tree lock.
  bool eraseDue = false;         // WM_ERASEBKGND before the next paint
  bool frameDue = false;         // WM_NCPAINT before the next paint
  bool eraseUnanswered = false;  // an early WM_ERASEBKGND answered 0: the paint erases (fErase)
  bool internalPaint = false;
  DWORD threadId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  Window* parent = nullptr;  // the desktop for top-level windows; null for the desktop
  Window* owner = nullptr;
  ChildList children;  // z-order, top first
  WindowClass* cls = nullptr;
  std::weak_ptr<ThreadQueue> queue;
  UpdateArea update;           // what the next WM_PAINT draws
  HRGN shape = nullptr;        // SetWindowRgn, window coordinates; null: the rectangle
  HMENU menu = nullptr;        // a top-level window's menu bar (destroyed with the window)
  HMENU systemMenu = nullptr;  // its own copy of the window menu, made on first request
  std::vector<BYTE> extra;
  std::u16string text;
  std::vector<std::pair<std::u16string, HANDLE>> props;
  std::shared_ptr<cairo_surface_t> backing;  // top-level windows: the pixels of it and its children

  // Read by placement, painting and the slots, not by a call or a destruction.
  RECT window{};                  // in the parent's client coordinates (the screen for top-level windows)
  RECT client{};                  // likewise
  RECT normal{};                  // the restored placement while minimised or maximised
  bool restoreMaximized = false;  // minimised from maximised: a restore maximises it again
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  ScrollBarState scrollBars[2];  // SB_HORZ, SB_VERT
};

// ---- Handle table (WindowTable.cpp) -------------------------------------------------------
std::mutex& TreeLock();
// Caller holds the tree lock. null for a stale or foreign handle.
Window* Find(HWND hwnd);
// Find's window shared, in one look at the table; caller holds the tree lock.
std::shared_ptr<Window> FindShared(HWND hwnd);
// Takes the tree lock; null with ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<Window> Get(HWND hwnd);
// A window in the tree, shared; caller holds the tree lock.
std::shared_ptr<Window> Share(Window* window);
Window* DesktopLocked();
HWND AddToTable(const std::shared_ptr<Window>& window);
void RemoveFromTable(Window* window);
// Handles of every window (for enumeration and thread exit); caller holds the tree lock.
std::vector<HWND> AllHandles();
UINT LiveCount();

// Screen offset of a window's client area; caller holds the tree lock.
POINT ClientOrigin(const Window* window);
RECT ScreenRect(const Window* window);
bool Visible(const Window* window);  // it and every ancestor have WS_VISIBLE
bool IsTopLevel(const Window* window);
Window* TopLevelOf(Window* window);
void Unlink(Window* window);  // out of its parent's list
// Into the parent's list: after `after` (null: top; (Window*)1: bottom); topmost windows
// stay above the others among top-level windows.
void LinkInto(Window* parent, Window* window, Window* after);

// ---- Thread queues (Queue.cpp) ----------------------------------------------------------
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;
  bool notifyOnly = false;  // SendNotifyMessageW: nobody waits
  std::shared_ptr<ThreadQueue> sender;
};

struct InputEvent {
  UINT kind = 0;  // WM_MOUSEMOVE, WM_LBUTTONDOWN ... or WM_KEYDOWN / WM_KEYUP
  POINT pt{};
  WPARAM data = 0;  // the key, or the wheel delta
  UINT scan = 0;    // keys: the scan code (0: the key's own) and extended flag
  bool extended = false;
  uint64_t methodTag = 0;  // keys: the scripted input-method action it carries
  DWORD time = 0;
  BYTE keys[256]{};  // key states after the event
};

struct WinEventHook;
struct WinEventCall {
  std::shared_ptr<WinEventHook> hook;
  DWORD event = 0;
  HWND hwnd = nullptr;
  LONG object = 0;
  LONG child = 0;
  DWORD thread = 0;
  DWORD time = 0;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  ULONGLONG due = 0;
  TIMERPROC proc = nullptr;
};

struct Hook;

struct ThreadQueue {
  DWORD threadId = 0;
  std::mutex lock;
  std::condition_variable wake;
  // Guarded by lock: what other threads hand this one. Posts arrive in `posted`; the owning
  // thread moves them all to `taken` at once when it looks (see `taken`).
  PostedQueue posted;
  // Windows of this thread another thread destroyed: their messages in `taken`, which only
  // this thread touches, go when it next looks under the lock.
  std::vector<HWND> purges;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::deque<WinEventCall> events;
  std::deque<InputEvent> input;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  bool alive = true;
  std::atomic<bool> hasWork{false};     // set whenever something arrives; the blocked thread's wake-up
  std::atomic<bool> paintMaybe{false};  // some window of the thread may need WM_PAINT
  // `posted` has had messages since the owner last took them: it looks at this instead of
  // taking the lock to find out. Set (once, not by every post) and cleared under lock.
  std::atomic<bool> postsWaiting{false};
  bool othersPosted = false;  // of those, some came from other threads (under lock)
  int waiters = 0;            // threads blocked on `wake` (under lock)
  // Set by the first Notify since the thread last began to wait (under lock): until the woken
  // thread runs, `waiters` still counts it, and a fast poster would otherwise wake it again
  // with every message, a futex call each.
  bool notified = false;

  // The owning thread's alone.
  // What every call to a window of this thread reads first, on one line: a copy of the
  // cache's entry found last (see OwnWindow; the entry holds the window, and the copy is
  // cleared or replaced whenever that entry changes), and the procedures on the stack.
  alignas(64) HWND lastHandle = nullptr;
  Window* lastWindow = nullptr;
  int depth = 0;  // procedures running on the stack
  // Set under lock with whatever is handed to this thread but a post (a sent message, a
  // WinEvent call ...) and with a purge for `taken`; cleared under lock by the owner once it
  // found neither: while it is clear, the next message is the oldest of `taken`, read
  // without the lock.
  std::atomic<bool> attention{false};
  // Posted messages the owning thread moved out of `posted` in one go, all older than those
  // still there; it alone reads or changes them, so a stream of posts from another thread
  // costs the two threads one meeting at the lock per batch instead of one per message.
  PostedQueue taken;
  // The last messages gathered into `taken` came from another thread, which is likely to post
  // more: before blocking, the owner looks for them for a moment (see AwaitPosts).
  bool spinForPosts = false;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND activating = nullptr;  // the window Activate is bringing to the top (no second activation)
  BYTE keys[256]{};
  // The Alt press held now opened the keyboard menu: until it is released, key-ups are
  // ordinary ones.
  bool altTakenByMenu = false;
  LONG messageTime = 0;
  DWORD messagePos = 0;
  int servingSends = 0;  // procedures running for another thread's send
  Kx2IdleHandler idle = nullptr;
  void* idleContext = nullptr;
  // Mouse tracking (TrackMouseEvent) and the last press for double clicks.
  HWND trackWindow = nullptr;
  DWORD trackFlags = 0;
  ULONGLONG hoverDue = 0;
  HWND mouseWindow = nullptr;
  int mouseHit = 0;
  HWND lastPressWindow = nullptr;
  UINT lastPressMessage = 0;
  ULONGLONG lastPressTime = 0;
  POINT lastPressPoint{};
  std::vector<std::shared_ptr<Hook>> hooks;  // this thread's CBT hooks, newest first
  // The last few windows of this thread a call named (see OwnWindow).
  struct CachedWindow {
    HWND handle = nullptr;
    std::shared_ptr<Window> window;
  };
  CachedWindow cache[8];
  size_t cacheNext = 0;
  size_t cacheLast = 0;  // the entry found last
  // The window of another thread this one posted to last, and that thread's queue: a
  // stream of posts to one window looks it up once. The window's destroyed flag, set
  // before it leaves the table, says when the entry no longer holds. Cleared when this
  // thread ends (two threads posting to each other would otherwise keep both queues).
  struct PostTarget {
    HWND handle = nullptr;
    std::shared_ptr<Window> window;
    std::shared_ptr<ThreadQueue> queue;
  };
  PostTarget lastTarget;

  // After adding something, with lock held.
  void Notify() {
    attention.store(true, std::memory_order_release);
    if (MustWake()) wake.notify_all();
  }
  // After adding a posted message, with lock held: the owner finds it in `posted` when it
  // runs out of `taken`, with no need to look under the lock before then. True when the
  // caller is to wake the owner (wake.notify_all()) once it has let go of the lock: woken
  // under it, the owner would only wake to wait for the lock, and the poster to hand it over.
  [[nodiscard]] bool NotifyPost() {
    if (!postsWaiting.load(std::memory_order_relaxed)) postsWaiting.store(true, std::memory_order_release);
    return MustWake();
  }
  bool MustWake() {
    hasWork.store(true, std::memory_order_relaxed);
    if (!waiters || notified) return false;
    notified = true;
    return true;
  }
  // Counts the calling thread as blocked on `wake` for one wait; the lock is held.
  void BeginWait() {
    ++waiters;
    notified = false;
  }
  void EndWait() { --waiters; }
  void Wake();  // from outside, without the lock: something may have changed
};

// The calling thread's queue, made on first use. Every message call reads it, so the
// common case is inline; the pointer (t_currentQueue) is one load from the thread pointer,
// kept in a library of its own (kx2/ThreadSlot.h).
ThreadQueue& MakeCurrent();
inline ThreadQueue& Current() {
  ThreadQueue* queue = t_currentQueue;
  return queue ? *queue : MakeCurrent();
}
std::shared_ptr<ThreadQueue> CurrentShared();
// Another thread's queue; null when it has none (or has ended).
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId);
std::vector<std::shared_ptr<ThreadQueue>> AllQueues();

// ---- Procedures and messages (Dispatch.cpp, Messages.cpp) ---------------------------------
constexpr int kMaxDepth = 256;
// Counts one procedure running on the stack. Leaving puts back the count it found rather
// than reading the count again to decrement it: every call and return would otherwise
// wait for the store of the one before it to be read back, a chain through memory that
// outweighed the rest of a send (a call nested in a call nested in a send is six links).
struct DepthScope {
  DepthScope(ThreadQueue& q, int found) : queue(q), outer(found) { queue.depth = found + 1; }
  ~DepthScope() { queue.depth = outer; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;
  ThreadQueue& queue;
  const int outer;
};
// Calls a procedure on this thread, counting the depth; 0 with ERROR_STACK_OVERFLOW when
// too deep.
inline LRESULT CallProc(ThreadQueue& queue, WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const int depth = queue.depth;
  if (depth >= kMaxDepth) {
    SetLastError(ERROR_STACK_OVERFLOW);
    return 0;
  }
  DepthScope scope(queue, depth);
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}
LRESULT CallProcMakingQueue(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The same on the calling thread's queue. A thread's first call makes the queue out of line,
// so that the common one calls nothing before the procedure and keeps its arguments where
// they came.
inline LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (ThreadQueue* queue = t_currentQueue) return CallProc(*queue, proc, hwnd, message, wParam, lParam);
  return CallProcMakingQueue(proc, hwnd, message, wParam, lParam);
}
// Send to a window known to be alive (on this thread: direct; else across threads).
LRESULT SendTo(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The same for a window in hand (destroying a tree visits each window once: looking each up
// would only push the thread's own windows out of its cache).
LRESULT SendTo(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs sent messages other threads queued for this one; returns whether any ran.
bool ServeSentMessages(ThreadQueue& queue);
// Drops everything queued for a window being destroyed.
void PurgeWindow(ThreadQueue& queue, HWND hwnd);
// The system DefWindowProcW of libKx2User32.so; a stand-in that answers 0 when that
// library cannot be loaded.
WNDPROC SystemDefWindowProc();
// A live window of the calling thread, from a small per-thread cache when it can (no
// lock); null when the handle is stale or names another thread's window.
Window* OwnWindow(HWND hwnd);
Window* OwnWindowLookup(ThreadQueue& queue, HWND hwnd);
// The same from the cache alone: null also when the window is not in it.
Window* CachedOwnWindowLookup(ThreadQueue& queue, HWND hwnd);
// A burst of calls names one window: the entry found last is checked here, inline, before
// the rest of the cache and the table.
inline Window* LastOwnWindow(ThreadQueue& queue, HWND hwnd, bool* hit) {
  *hit = hwnd && queue.lastHandle == hwnd;
  return *hit && !queue.lastWindow->destroyed.load(std::memory_order_relaxed) ? queue.lastWindow : nullptr;
}
inline Window* OwnWindow(ThreadQueue& queue, HWND hwnd) {
  bool hit;
  Window* window = LastOwnWindow(queue, hwnd, &hit);
  return hit ? window : OwnWindowLookup(queue, hwnd);
}
inline Window* CachedOwnWindow(ThreadQueue& queue, HWND hwnd) {
  bool hit;
  Window* window = LastOwnWindow(queue, hwnd, &hit);
  return hit ? window : CachedOwnWindowLookup(queue, hwnd);
}
// Forget cached lookups of this thread's windows (a window of the thread was destroyed).
void ForgetCachedWindows();
// The cursor, x in the low half and y in the high half: read without a lock (every post
// stamps it on its message), written under the input lock.
extern constinit std::atomic<uint64_t> g_cursor;
inline POINT CursorPos() {
  const uint64_t packed = g_cursor.load(std::memory_order_relaxed);
  return POINT{static_cast<LONG>(static_cast<uint32_t>(packed)),
               static_cast<LONG>(static_cast<uint32_t>(packed >> 32))};
}
// A message's time: every post reads it, so it is inline. Message times tick as coarsely
// as Windows' own (a few milliseconds), on the same monotonic base as the platform clock,
// for a fraction of a precise reading's cost.
inline DWORD Now32() {
  if (kx2::ClockIsManual()) return static_cast<DWORD>(Kx2ClockNow());
  timespec ts{};
  kx2::ReadCoarseClock(&ts);
  return static_cast<DWORD>(static_cast<ULONGLONG>(ts.tv_sec) * 1000u + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000u);
}

// ---- Hooks (Hooks.cpp) ------------------------------------------------------------------
// Runs the CBT hooks of the calling thread and the global ones; the chain's answer.
LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam);
bool HasCbtHooks();
// Queues an event for every WinEvent hook that wants it.
void RaiseWinEvent(DWORD event, HWND hwnd, LONG object, LONG child);
// Runs the queued WinEvent callbacks of this thread; returns whether any ran.
bool RunWinEvents(ThreadQueue& queue);
void DropThreadHooks(ThreadQueue& queue);

// ---- Timers (Timers.cpp) ---------------------------------------------------------------
// A due timer matching the filter as a WM_TIMER message; reset when removing.
bool TakeDueTimer(ThreadQueue& queue, HWND filter, UINT first, UINT last, bool remove, MSG* out);
// When the earliest timer is due (ULLONG_MAX: none); caller holds the queue lock.
ULONGLONG NextTimerDue(const ThreadQueue& queue);
void KillWindowTimers(ThreadQueue& queue, HWND hwnd);

// ---- Input (Input.cpp, Focus.cpp) -----------------------------------------------------
// Turns one queued input event into the message to return; false when it went nowhere.
bool TranslateInput(ThreadQueue& queue, const InputEvent& event, MSG* out);
bool HasInputFor(ThreadQueue& queue);
// Focus, activation and capture leave a window being destroyed.
void ForgetWindowInput(ThreadQueue& queue, Window* window);
HWND CaptureWindow();
HWND ForegroundWindow();
void SetCaptureWindow(HWND hwnd);
// Activates a top-level window of this thread (null deactivates); the previous active one.
HWND Activate(HWND hwnd, bool mouse);
// When the window is this thread's active one, activation passes to its owner or the next
// top-level window of the thread; with `keepWhenAlone`, a window no other can relieve stays
// active.
void ActivateOther(HWND leaving, bool keepWhenAlone = false);
void HoverTick(ThreadQueue& queue);

// ---- Placement (WindowPos.cpp) --------------------------------------------------------
// `keepShowFlag`: SWP_SHOWWINDOW stays in the flags told to a window already shown (as
// ShowWindow's minimising tells it).
BOOL SetPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags, bool keepShowFlag = false);
// `stayHidden`: a hidden window takes the minimised or maximised state without being shown
// (a window made WS_MINIMIZE or WS_MAXIMIZE without WS_VISIBLE).
BOOL Show(HWND hwnd, int command, bool stayHidden = false);

// ---- Painting (Painting.cpp) -------------------------------------------------------------
// A WM_PAINT for the first window of this thread (parents first) that needs painting.
bool TakePaint(ThreadQueue& queue, HWND filter, MSG* out);
// After a move, size, show or hide: what became uncovered or changed is invalidated. What
// of the window itself became invalid (shown, resized, its frame changed) gets WM_NCPAINT
// and WM_ERASEBKGND at once on this thread; a top-level window's move keeps its pixels.
void InvalidateAfterPlacement(HWND hwnd, const RECT& oldWindow, bool shown, bool hidden, bool resized, bool moved);
// WM_NCPAINT and WM_ERASEBKGND now, for a window of this thread that owes them; with
// `unlessPaintedOver`, not while an ancestor that does not clip its children has still to
// paint (its paint would cover them: they come with the window's own paint then).
void EraseNow(HWND hwnd, bool unlessPaintedOver = false);
// A destroyed window's painting state goes (tree lock held).
void DropPaintState(Window* window);

// ---- Misc -------------------------------------------------------------------------------
void SetLastErrorInvalidWindow();
bool IsRegisteredMessage(UINT message);

}  // namespace kx2::user
