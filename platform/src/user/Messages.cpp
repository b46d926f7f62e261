// Posting and retrieving messages: the per-thread queue's retrieval order, dispatching,
// translating keys, registered messages.
#include <chrono>
#include <climits>
#include <unordered_map>

#include "kx2/PlatformState.h"
#include "kx2/Clock.h"
#include "kx2/ErrorBoundary.h"
#include "kx2/PointerArgs.h"
#include "kx2/Utf.h"
#include "user/Core.h"
#include "user/Keyboard.h"

namespace kx2::user {
namespace {

bool InRange(UINT message, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

bool WindowMatches(HWND filter, HWND hwnd) {
  if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return hwnd == nullptr;
  if (!filter || filter == hwnd) return true;
  return hwnd && IsChild(filter, hwnd);
}

bool InputInRange(UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return (first <= WM_MOUSELAST && last >= WM_KEYFIRST) || (first <= WM_NCMBUTTONDBLCLK && last >= WM_NCMOUSEMOVE);
}

// Inlined into the common post (PostMessageW's first case), called by the others.
[[gnu::always_inline]] inline bool EnqueueInline(ThreadQueue& queue, HWND hwnd, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  const DWORD time = Now32();
  const POINT pt = CursorPos();
  bool wake;
  {
    std::lock_guard<std::mutex> guard(queue.lock);
    if (!queue.alive) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return false;
    }
    // Filled in place, field by field: copying a record built on the stack costs more than
    // the rest of posting.
    MSG& msg = queue.posted.emplace_back();
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = time;
    msg.pt = pt;
    if (!queue.othersPosted && &queue != t_currentQueue) queue.othersPosted = true;
    wake = queue.NotifyPost();
  }
  if (wake) queue.wake.notify_all();
  return true;
}

bool Enqueue(ThreadQueue& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return EnqueueInline(queue, hwnd, message, wParam, lParam);
}

bool Enqueue(const std::shared_ptr<ThreadQueue>& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!queue) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return false;
  }
  return Enqueue(*queue, hwnd, message, wParam, lParam);
}

void Retrieved(ThreadQueue& queue, const MSG& msg) {
  queue.messageTime = static_cast<LONG>(msg.time);
  queue.messagePos = static_cast<DWORD>(MAKELONG(msg.pt.x, msg.pt.y));
}

struct PressMemory {
  HWND window;
  UINT message;
  ULONGLONG time;
  POINT point;
};
PressMemory SavePressMemory(const ThreadQueue& q) {
  return PressMemory{q.lastPressWindow, q.lastPressMessage, q.lastPressTime, q.lastPressPoint};
}
void RestorePressMemory(ThreadQueue& q, const PressMemory& m) {
  q.lastPressWindow = m.window;
  q.lastPressMessage = m.message;
  q.lastPressTime = m.time;
  q.lastPressPoint = m.point;
}

// With the queue's lock held, on its own thread, once it took every post that arrived.
inline void PostedEmptied(ThreadQueue& queue) {
  queue.postsWaiting.store(false, std::memory_order_relaxed);
  // Posts from another thread: it is likely to post more (see AwaitPosts).
  if (queue.othersPosted) {
    queue.othersPosted = false;
    queue.spinForPosts = true;
  }
}

// With the queue's lock held, on its own thread: the purges other threads asked for are done
// in `taken`, and every post that arrived goes behind it.
void GatherPosted(ThreadQueue& queue) {
  for (HWND hwnd : queue.purges) queue.taken.remove_if([hwnd](const MSG& msg) { return msg.hwnd == hwnd; });
  queue.purges.clear();
  queue.taken.splice_back(queue.posted);
  PostedEmptied(queue);
}

// The retrieval order of the queue; false when nothing matched and wait is false. The
// common case (a posted message, or nothing) takes the queue's lock once.
bool Retrieve(ThreadQueue& queue, MSG* out, HWND filter, UINT first, UINT last, UINT flags, bool wait) {
  const bool remove = (flags & PM_REMOVE) != 0;
  for (;;) {
    bool serve = false, inputWaiting = false, timers = false;
    {
      std::lock_guard<std::mutex> guard(queue.lock);
      if (!queue.sent.empty() || !queue.events.empty()) {
        serve = true;
      } else {
        GatherPosted(queue);
        for (size_t i = 0, n = queue.taken.size(); i < n; ++i) {
          const MSG& candidate = queue.taken[i];
          if (!WindowMatches(filter, candidate.hwnd) || !InRange(candidate.message, first, last)) continue;
          *out = candidate;
          if (remove) {
            if (i == 0)
              queue.taken.pop_front();
            else
              queue.taken.erase(i);
          }
          Retrieved(queue, *out);
          return true;
        }
        if (queue.quit && queue.taken.empty()) {
          *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, Now32(), CursorPos()};
          if (remove) queue.quit = false;
          Retrieved(queue, *out);
          return true;
        }
        inputWaiting = !queue.input.empty() && InputInRange(first, last);
        timers = !queue.timers.empty();
      }
    }
    if (serve) {
      ServeSentMessages(queue);
      RunWinEvents(queue);
      continue;
    }
    if (inputWaiting) {
      InputEvent event;
      {
        std::lock_guard<std::mutex> guard(queue.lock);
        if (queue.input.empty()) continue;
        event = queue.input.front();
        if (remove) queue.input.pop_front();
      }
      MSG msg{};
      // A look that leaves the event in place must not count as a press: the double-click
      // memory is kept as it was, so that retrieving it later gives the same message.
      const PressMemory before = SavePressMemory(queue);
      const bool translated = TranslateInput(queue, event, &msg);
      if (!remove) RestorePressMemory(queue, before);
      if (translated && WindowMatches(filter, msg.hwnd) && InRange(msg.message, first, last)) {
        if (remove) std::copy(std::begin(event.keys), std::end(event.keys), std::begin(queue.keys));
        *out = msg;
        Retrieved(queue, *out);
        return true;
      }
      // A removed event that went nowhere: look again. One left in place (PM_NOREMOVE)
      // waits for a wider retrieval.
      if (remove) continue;
    }
    if (queue.trackWindow) HoverTick(queue);
    if (queue.paintMaybe.load(std::memory_order_relaxed) && InRange(WM_PAINT, first, last) &&
        TakePaint(queue, filter, out)) {
      Retrieved(queue, *out);
      return true;
    }
    if (timers && TakeDueTimer(queue, filter, first, last, remove, out)) {
      Retrieved(queue, *out);
      return true;
    }
    if (!wait) return false;
    if (queue.idle) {
      // Before blocking, the idle handler may script input or move the clock; while it
      // keeps doing something, look again instead of blocking.
      queue.hasWork.store(false, std::memory_order_relaxed);
      const ULONGLONG before = Kx2ClockNow();
      Kx2RunIdleHandler();
      if (queue.hasWork.load(std::memory_order_relaxed) || Kx2ClockNow() != before) continue;
    }
    std::unique_lock<std::mutex> lock(queue.lock);
    queue.hasWork.store(false, std::memory_order_relaxed);
    if (!queue.sent.empty() || !queue.events.empty() || !queue.taken.empty() || !queue.posted.empty() || queue.quit ||
        (!queue.input.empty() && InputInRange(first, last) && !inputWaiting))
      continue;
    ULONGLONG due = NextTimerDue(queue);
    if (due != ULLONG_MAX && due <= Kx2ClockNow()) continue;
    queue.BeginWait();
    if (due == ULLONG_MAX || Kx2ClockIsManual()) {
      queue.wake.wait(lock, [&] { return queue.hasWork.load(std::memory_order_relaxed); });
    } else {
      queue.wake.wait_for(lock, std::chrono::milliseconds(due - Kx2ClockNow()));
    }
    queue.EndWait();
  }
}

[[gnu::always_inline]] inline void TakeFront(PostedQueue& from, MSG* out, bool remove) {
  *out = from.front();
  if (remove) from.pop_front();
}

// TakeOldestPosted under the lock, when `taken` ran out or something other than a post
// arrived: false when a sent message or a WinEvent call goes first, or nothing waits.
[[gnu::noinline]] bool TakeOldestLocked(ThreadQueue& queue, MSG* out, bool remove) {
  // Nothing new since the owner last looked: no need to take the lock to see so.
  if (queue.taken.empty() && !queue.attention.load(std::memory_order_acquire) &&
      !queue.postsWaiting.load(std::memory_order_acquire))
    return false;
  std::lock_guard<std::mutex> guard(queue.lock);
  if (!queue.sent.empty() || !queue.events.empty()) return false;
  queue.attention.store(false, std::memory_order_relaxed);
  // A lone post (a thread posting to itself and taking it at once) is taken where it is:
  // moving it over first would cost more than taking it.
  if (queue.taken.empty() && queue.purges.empty() && queue.posted.size() == 1) {
    TakeFront(queue.posted, out, remove);
    if (queue.posted.empty()) PostedEmptied(queue);
  } else {
    GatherPosted(queue);
    if (queue.taken.empty()) return false;
    TakeFront(queue.taken, out, remove);
  }
  Retrieved(queue, *out);
  return true;
}

// The common retrieval, a loop's with no filter: the oldest posted message when nothing sent
// or queued for a WinEvent hook goes before it; false leaves the whole retrieval order to
// Retrieve. While nothing but posts arrived, that is the oldest of `taken`, read without
// the lock; the lock is taken once for the batch that arrived meanwhile.
inline bool TakeOldestPosted(ThreadQueue& queue, MSG* out, bool remove) {
  if (queue.attention.load(std::memory_order_acquire) || queue.taken.empty()) [[unlikely]]
    return TakeOldestLocked(queue, out, remove);
  TakeFront(queue.taken, out, remove);
  Retrieved(queue, *out);
  return true;
}

// A pause in a spin: it yields the core's other hardware thread its share and keeps the
// loop from flooding the memory system with loads.
inline void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// How long GetMessageW looks for more posts before it blocks, and how long it lets them
// gather once the first is there.
constexpr auto kAwaitPosts = std::chrono::microseconds(20);
constexpr auto kGatherPosts = std::chrono::microseconds(1);

// Before GetMessageW blocks on a thread fed by another thread's posts, it looks for more for
// a moment: a poster in a stream is likely to post again within microseconds, while a
// blocked thread costs the poster a system call to wake and itself the time to be scheduled.
// The look reads two flags, which a poster sets once for a whole batch (see NotifyPost), not
// the queue, so that it slows no post. Posts found are left to gather a little longer: taking
// each as it comes would move the queue's lock and lines between the two cores for every
// message. True when something arrived; false when nothing did (the thread then blocks, and
// looks no more until posts from another thread come again).
bool AwaitPosts(ThreadQueue& queue) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (unsigned n = 1;; ++n) {
    if (queue.attention.load(std::memory_order_relaxed)) return true;
    if (queue.postsWaiting.load(std::memory_order_relaxed)) {
      const auto gathered = Clock::now() + kGatherPosts;
      for (unsigned k = 1; !queue.attention.load(std::memory_order_relaxed); ++k) {
        CpuPause();
        if (k % 4 == 0 && Clock::now() >= gathered) break;
      }
      return true;
    }
    CpuPause();
    if (n % 16 == 0 && Clock::now() - start >= kAwaitPosts) {
      queue.spinForPosts = false;
      return false;
    }
  }
}

// DispatchMessageW to a window other than the one found last, or on a thread with no queue yet.
[[gnu::noinline]] LRESULT DispatchLookingUp(const MSG& msg) {
  ThreadQueue& queue = Current();
  Window* window = OwnWindow(queue, msg.hwnd);
  if (!window) {
    SetLastErrorInvalidWindow();
    return 0;
  }
  return CallProc(queue, window->proc.load(), msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

struct RegisteredMessages {
  std::mutex lock;
  std::unordered_map<std::u16string, UINT> byName;
  UINT next = 0xC000;
};

RegisteredMessages& Registered() {
  static auto* table = kx2::KeepUntilPlatformUnload(new RegisteredMessages);
  return *table;
}

// The character a key makes on a US layout, 0 for none.
WCHAR CharacterOf(UINT vk, const BYTE* keys) {
  const bool shift = (keys[VK_SHIFT] & 0x80) != 0;
  const bool caps = (keys[VK_CAPITAL] & 1) != 0;
  const bool control = (keys[VK_CONTROL] & 0x80) != 0;
  if (vk >= 'A' && vk <= 'Z') {
    if (control) return static_cast<WCHAR>(vk - 'A' + 1);
    return static_cast<WCHAR>((shift != caps) ? vk : vk + 32);
  }
  if (control) return 0;
  if (vk >= '0' && vk <= '9') return shift ? u")!@#$%^&*("[vk - '0'] : static_cast<WCHAR>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<WCHAR>('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE:
      return u' ';
    case VK_RETURN:
      return u'\r';
    case VK_BACK:
      return 8;
    case VK_TAB:
      return u'\t';
    case VK_ESCAPE:
      return 27;
    case 0xBA:
      return shift ? u':' : u';';
    case 0xBB:
      return shift ? u'+' : u'=';
    case 0xBC:
      return shift ? u'<' : u',';
    case 0xBD:
      return shift ? u'_' : u'-';
    case 0xBE:
      return shift ? u'>' : u'.';
    case 0xBF:
      return shift ? u'?' : u'/';
    case 0xC0:
      return shift ? u'~' : u'`';
    case 0xDB:
      return shift ? u'{' : u'[';
    case 0xDC:
      return shift ? u'|' : u'\\';
    case 0xDD:
      return shift ? u'}' : u']';
    case 0xDE:
      return shift ? u'"' : u'\'';
    case VK_MULTIPLY:
      return u'*';
    case VK_ADD:
      return u'+';
    case VK_SUBTRACT:
      return u'-';
    case VK_DECIMAL:
      return u'.';
    case VK_DIVIDE:
      return u'/';
    default:
      return 0;
  }
}

}  // namespace

void PurgeWindow(ThreadQueue& queue, HWND hwnd) {
  std::lock_guard<std::mutex> guard(queue.lock);
  const auto ofWindow = [hwnd](const MSG& msg) { return msg.hwnd == hwnd; };
  queue.posted.remove_if(ofWindow);
  if (&queue == t_currentQueue) {
    queue.taken.remove_if(ofWindow);
  } else {
    // Another thread destroyed the window (a child of one of its own): `taken` is the
    // owning thread's alone, and it drops these before it next takes a message.
    queue.purges.push_back(hwnd);
    queue.attention.store(true, std::memory_order_release);
  }
  KillWindowTimers(queue, hwnd);
}

bool IsRegisteredMessage(UINT message) { return message >= 0xC000 && message <= 0xFFFF; }

}  // namespace kx2::user

using namespace kx2::user;

namespace {

// PostMessageW's every case but the common one.
[[gnu::noinline]] BOOL PostLookingUp(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return Enqueue(Current(), nullptr, Msg, wParam, lParam);
  if (hWnd == HWND_BROADCAST) {
    std::vector<std::pair<HWND, std::shared_ptr<ThreadQueue>>> targets;
    {
      std::lock_guard<std::mutex> guard(TreeLock());
      for (Window* w : DesktopLocked()->children) targets.emplace_back(w->handle, w->queue.lock());
    }
    for (auto& [h, q] : targets) Enqueue(q, h, Msg, wParam, lParam);
    return TRUE;
  }
  ThreadQueue& self = Current();
  // The other thread's window posted to last first: a stream of posts across threads looks
  // nowhere else (that window is never one of this thread's).
  ThreadQueue::PostTarget& last = self.lastTarget;
  if (last.handle == hWnd && !last.window->destroyed) return Enqueue(*last.queue, hWnd, Msg, wParam, lParam);
  if (CachedOwnWindow(self, hWnd)) return Enqueue(self, hWnd, Msg, wParam, lParam);
  // One look at the tree finds the window and its thread's queue: its own thread relinks
  // it (z-order, parent) under the tree lock meanwhile.
  bool own = false;
  std::shared_ptr<Window> window;
  std::shared_ptr<ThreadQueue> target;
  {
    std::lock_guard<std::mutex> guard(TreeLock());
    DesktopLocked();
    window = FindShared(hWnd);
    if (window && !window->destroyed && window->parent) {
      own = window->threadId == self.threadId;
      if (!own) target = window->queue.lock();
    } else {
      window.reset();
    }
  }
  if (!window) {
    SetLastErrorInvalidWindow();
    return FALSE;
  }
  // A window of this thread not yet in its cache goes there, for the posts that follow.
  if (own && OwnWindow(self, hWnd)) return Enqueue(self, hWnd, Msg, wParam, lParam);
  if (own) return Enqueue(CurrentShared(), hWnd, Msg, wParam, lParam);
  if (target) last = ThreadQueue::PostTarget{hWnd, std::move(window), target};
  return Enqueue(target, hWnd, Msg, wParam, lParam);
}

// GetMessageW's every case but the common one; `triedOldest`: the caller found no posted
// message to take first (TakeOldestPosted).
[[gnu::noinline]] BOOL GetLookingUp(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, bool triedOldest) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (hWnd && hWnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) && !OwnWindow(hWnd)) {
    SetLastErrorInvalidWindow();
    return -1;
  }
  ThreadQueue& queue = Current();
  const bool unfiltered = !hWnd && !wMsgFilterMin && !wMsgFilterMax;
  const bool taken = unfiltered && ((!triedOldest && TakeOldestPosted(queue, lpMsg, true)) ||
                                    (queue.spinForPosts && AwaitPosts(queue) && TakeOldestPosted(queue, lpMsg, true)));
  if (!taken) Retrieve(queue, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE, true);
  return lpMsg->message != WM_QUIT;
}

}  // namespace

// The common post, to the window of this thread a call named last, looks at nothing else.
KX2_EXPORT BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    ThreadQueue* self = t_currentQueue;
    bool hit = false;
    if (self && LastOwnWindow(*self, hWnd, &hit)) return EnqueueInline(*self, hWnd, Msg, wParam, lParam);
    return PostLookingUp(hWnd, Msg, wParam, lParam);
  });
}

KX2_EXPORT BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    auto queue = idThread == GetCurrentThreadId() ? CurrentShared() : QueueOf(idThread);
    return Enqueue(queue, nullptr, Msg, wParam, lParam);
  });
}

KX2_EXPORT void PostQuitMessage(int nExitCode) {
  ThreadQueue& queue = Current();
  std::lock_guard<std::mutex> guard(queue.lock);
  queue.quit = true;
  queue.quitCode = nExitCode;
  queue.Notify();
}

// The common retrieval, a loop's with no filter on a thread with its queue, takes the oldest
// posted message in one look; anything else goes the long way.
KX2_EXPORT BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (kx2::RejectNotAPointer(lpMsg)) return -1;
  return kx2::Guard(-1, [&]() -> BOOL {
    ThreadQueue* queue = t_currentQueue;
    const bool common = lpMsg && queue && !hWnd && !wMsgFilterMin && !wMsgFilterMax;
    if (common && TakeOldestPosted(*queue, lpMsg, true)) return lpMsg->message != WM_QUIT;
    return GetLookingUp(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, common);
  });
}

KX2_EXPORT BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (kx2::RejectNotAPointer(lpMsg)) return FALSE;
  return kx2::Guard(FALSE, [&]() -> BOOL {
    if (!lpMsg) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (hWnd && hWnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) && !OwnWindow(hWnd)) {
      SetLastErrorInvalidWindow();
      return FALSE;
    }
    ThreadQueue& queue = Current();
    if (!hWnd && !wMsgFilterMin && !wMsgFilterMax && TakeOldestPosted(queue, lpMsg, (wRemoveMsg & PM_REMOVE) != 0))
      return TRUE;
    return Retrieve(queue, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg, false);
  });
}

KX2_EXPORT BOOL WaitMessage() {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    MSG msg;
    Retrieve(Current(), &msg, nullptr, 0, 0, PM_NOREMOVE, true);
    return TRUE;
  });
}

KX2_EXPORT BOOL TranslateMessage(const MSG* lpMsg) {
  if (kx2::RejectNotAPointer(lpMsg)) return FALSE;
  return kx2::Guard(FALSE, [&]() -> BOOL {
    if (!lpMsg) return FALSE;
    const UINT m = lpMsg->message;
    if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP) return FALSE;
    // Keys an input method took, and its own keys, go to the method instead.
    if (m == WM_KEYDOWN && kx2::imm::TranslateKey(*lpMsg)) return TRUE;
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
      WCHAR ch = CharacterOf(static_cast<UINT>(lpMsg->wParam), Current().keys);
      if (ch) PostMessageW(lpMsg->hwnd, m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, lpMsg->lParam);
    }
    return TRUE;
  });
}

KX2_EXPORT LRESULT DispatchMessageW(const MSG* lpMsg) {
  if (kx2::RejectNotAPointer(lpMsg)) return 0;
  return kx2::Guard(LRESULT{0}, [&]() -> LRESULT {
    if (!lpMsg) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
      auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
      ThreadQueue& queue = Current();
      if (queue.depth >= kMaxDepth) return 0;
      ++queue.depth;
      proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, Now32());
      --queue.depth;
      return 0;
    }
    if (!lpMsg->hwnd) return 0;
    // The common case, the window of this thread a call named last, calls nothing before the
    // procedure; any other goes the long way.
    ThreadQueue* queue = t_currentQueue;
    bool hit = false;
    Window* window = queue ? LastOwnWindow(*queue, lpMsg->hwnd, &hit) : nullptr;
    if (!hit) return DispatchLookingUp(*lpMsg);
    if (!window) {
      SetLastErrorInvalidWindow();
      return 0;
    }
    return CallProc(*queue, window->proc.load(std::memory_order_relaxed), lpMsg->hwnd, lpMsg->message, lpMsg->wParam,
                    lpMsg->lParam);
  });
}

KX2_EXPORT UINT RegisterWindowMessageW(LPCWSTR lpString) {
  if (kx2::RejectNotAPointer(lpString)) return 0;
  return kx2::Guard(0u, [&]() -> UINT {
    if (!lpString || !*lpString) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::u16string key(kx2::View16(lpString));
    for (char16_t& c : key) c = kx2::FoldLower16(c);
    RegisteredMessages& table = Registered();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.byName.find(key);
    if (it != table.byName.end()) return it->second;
    if (table.next > 0xFFFF) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    UINT id = table.next++;
    table.byName.emplace(std::move(key), id);
    return id;
  });
}

KX2_EXPORT LONG GetMessageTime() { return Current().messageTime; }
KX2_EXPORT DWORD GetMessagePos() { return Current().messagePos; }

KX2_EXPORT DWORD GetQueueStatus(UINT flags) {
  ThreadQueue& queue = Current();
  std::lock_guard<std::mutex> guard(queue.lock);
  GatherPosted(queue);
  UINT status = 0;
  if (!queue.taken.empty() || queue.quit) status |= QS_POSTMESSAGE;
  if (!queue.sent.empty()) status |= QS_SENDMESSAGE;
  // Only the kinds asked for are worked out: a caller asking about posted messages alone
  // (the accelerator path, on every key) pays neither the input walk nor a clock read.
  if (flags & (QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON))
    for (const InputEvent& e : queue.input)
      status |= e.kind == WM_KEYDOWN || e.kind == WM_KEYUP ? QS_KEY
                : e.kind == WM_MOUSEMOVE                   ? QS_MOUSEMOVE
                                                           : QS_MOUSEBUTTON;
  if ((flags & QS_TIMER) && NextTimerDue(queue) <= Kx2ClockNow()) status |= QS_TIMER;
  status &= flags;
  return (status << 16) | status;
}

KX2_EXPORT BOOL GetInputState() { return (GetQueueStatus(QS_INPUT) >> 16) != 0; }
