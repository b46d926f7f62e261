// Calling window procedures: the depth guard, SendMessageW on one thread and across
// threads, and serving other threads' sends.
#include <algorithm>
#include <chrono>

#include "kx2/ErrorBoundary.h"
#include "kx2/PlatformState.h"
#include "kx2/PointerArgs.h"
#include "module/SystemExport.h"
#include "user/Core.h"
#include "win/module.h"

namespace kx2::user {
namespace {

LRESULT NoDefault(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Waits for another thread to run a sent message; 0 with ERROR_TIMEOUT when it did not
// begin within the time-out (a message it has begun is waited for: its parameters may
// point into this thread's stack).
bool SendAcross(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam, UINT timeout,
                LRESULT* result) {
  std::shared_ptr<ThreadQueue> target = window->queue.lock();
  std::shared_ptr<ThreadQueue> self = CurrentShared();
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = window->handle;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = self;
  {
    if (!target) {
      SetLastErrorInvalidWindow();
      return false;
    }
    std::lock_guard<std::mutex> guard(target->lock);
    if (!target->alive) {
      SetLastErrorInvalidWindow();
      return false;
    }
    target->sent.push_back(sent);
    target->Notify();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  for (;;) {
    // Serving our own inbox while we wait keeps two threads sending to each other alive.
    ServeSentMessages(*self);
    std::unique_lock<std::mutex> lock(self->lock);
    if (sent->done) break;
    if (!self->sent.empty()) continue;
    if (timeout == INFINITE) {
      self->BeginWait();
      self->wake.wait(lock);
      self->EndWait();
      continue;
    }
    self->BeginWait();
    const bool timedOut = self->wake.wait_until(lock, deadline) == std::cv_status::timeout;
    self->EndWait();
    if (timedOut && !sent->done) {
      lock.unlock();
      std::lock_guard<std::mutex> guard(target->lock);
      auto it = std::find(target->sent.begin(), target->sent.end(), sent);
      if (it != target->sent.end()) {
        target->sent.erase(it);
        SetLastError(ERROR_TIMEOUT);
        return false;
      }
    }
  }
  *result = sent->result;
  return true;
}

}  // namespace

// Only the owning thread destroys a window (or its ending does, which also ends the
// cache), and each entry holds the object, so the destroyed flag is always readable.
Window* OwnWindow(HWND hwnd) { return OwnWindow(Current(), hwnd); }

namespace {
// Makes the cache's entry i the one found last, and copies it where every call looks first.
void MarkLast(ThreadQueue& queue, size_t i) {
  queue.cacheLast = i;
  queue.lastHandle = queue.cache[i].handle;
  queue.lastWindow = queue.cache[i].window.get();
}

// The cache's entry for hwnd, the one found last looked at first (a burst of calls names one
// window); null when it has none.
ThreadQueue::CachedWindow* CacheEntry(ThreadQueue& queue, HWND hwnd) {
  ThreadQueue::CachedWindow& last = queue.cache[queue.cacheLast];
  if (last.handle == hwnd) return &last;
  for (size_t i = 0; i < std::size(queue.cache); ++i) {
    if (queue.cache[i].handle == hwnd) {
      MarkLast(queue, i);
      return &queue.cache[i];
    }
  }
  return nullptr;
}
}  // namespace

Window* CachedOwnWindowLookup(ThreadQueue& queue, HWND hwnd) {
  if (!hwnd) return nullptr;
  ThreadQueue::CachedWindow* entry = CacheEntry(queue, hwnd);
  return entry && !entry->window->destroyed ? entry->window.get() : nullptr;
}

Window* OwnWindowLookup(ThreadQueue& queue, HWND hwnd) {
  if (!hwnd) return nullptr;
  if (ThreadQueue::CachedWindow* entry = CacheEntry(queue, hwnd))
    return entry->window->destroyed ? nullptr : entry->window.get();
  std::shared_ptr<Window> found;
  {
    std::lock_guard<std::mutex> guard(TreeLock());
    found = FindShared(hwnd);
  }
  if (!found || found->destroyed || found->threadId != queue.threadId || !found->parent) return nullptr;
  const size_t i = queue.cacheNext++ % std::size(queue.cache);
  queue.cache[i].handle = hwnd;
  queue.cache[i].window = found;
  MarkLast(queue, i);  // the entry replaced may have been the one copied
  return found.get();
}

void ForgetCachedWindows() {
  ThreadQueue& queue = Current();
  for (auto& entry : queue.cache) {
    if (entry.window && entry.window->destroyed) {
      entry.handle = nullptr;
      entry.window.reset();
    }
  }
  MarkLast(queue, queue.cacheLast);
}

LRESULT CallProcMakingQueue(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallProc(Current(), proc, hwnd, message, wParam, lParam);
}

// HWND_BROADCAST: every top-level window, each in turn, whatever its thread.
LRESULT Broadcast(UINT message, WPARAM wParam, LPARAM lParam) {
  std::vector<HWND> targets;
  {
    std::lock_guard<std::mutex> guard(TreeLock());
    for (Window* w : DesktopLocked()->children)
      if (!w->messageOnly) targets.push_back(w->handle);
  }
  for (HWND h : targets)
    if (IsWindow(h)) SendTo(h, message, wParam, lParam);
  return 1;
}

namespace {
// Everything but a send to the window of this thread the cache found last: kept out of line so
// that the common send saves no registers it does not use.
[[gnu::noinline]] LRESULT SendToLookup(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ThreadQueue& self = Current();
  if (hwnd == HWND_BROADCAST) return Broadcast(message, wParam, lParam);
  if (Window* own = OwnWindowLookup(self, hwnd))
    return CallProc(self, own->proc.load(std::memory_order_relaxed), hwnd, message, wParam, lParam);
  std::shared_ptr<Window> window = Get(hwnd);
  if (!window || window->destroyed) {
    SetLastErrorInvalidWindow();
    return 0;
  }
  if (window->threadId == GetCurrentThreadId())  // the desktop
    return CallProc(window->proc.load(), hwnd, message, wParam, lParam);
  LRESULT result = 0;
  SendAcross(window, message, wParam, lParam, INFINITE, &result);
  return result;
}

// The common send, to the window of this thread that a call named last: nothing is called
// before the procedure, so the arguments stay where they came (a thread with no queue yet
// goes the long way, which makes it).
[[gnu::always_inline]] inline LRESULT SendToInline(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ThreadQueue* self = t_currentQueue;
  bool hit = false;
  Window* own = self ? LastOwnWindow(*self, hwnd, &hit) : nullptr;
  if (!own) return SendToLookup(hwnd, message, wParam, lParam);
  return CallProc(*self, own->proc.load(std::memory_order_relaxed), hwnd, message, wParam, lParam);
}
}  // namespace

LRESULT SendTo(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendToInline(hwnd, message, wParam, lParam);
}

LRESULT SendTo(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam) {
  ThreadQueue& self = Current();
  if (!window->destroyed && window->threadId == self.threadId && window->parent)
    return CallProc(self, window->proc.load(std::memory_order_relaxed), window->handle, message, wParam, lParam);
  return SendTo(window->handle, message, wParam, lParam);
}

bool ServeSentMessages(ThreadQueue& queue) {
  bool any = false;
  for (;;) {
    std::shared_ptr<SentMessage> next;
    {
      std::lock_guard<std::mutex> guard(queue.lock);
      if (queue.sent.empty()) return any;
      next = queue.sent.front();
      queue.sent.pop_front();
    }
    any = true;
    LRESULT result = 0;
    if (Window* window = OwnWindow(next->hwnd)) {
      ++queue.servingSends;
      result = CallProc(window->proc.load(), next->hwnd, next->message, next->wParam, next->lParam);
      --queue.servingSends;
    }
    if (next->notifyOnly || !next->sender) continue;
    std::lock_guard<std::mutex> guard(next->sender->lock);
    next->result = result;
    next->done = true;
    next->sender->wake.notify_all();
  }
}

WNDPROC SystemDefWindowProc() {
  static auto* entry = kx2::KeepUntilPlatformUnload(new kx2::module::KeptSystemExport(u"user32.dll", "DefWindowProcW"));
  void* proc = entry->Get();
  return proc ? reinterpret_cast<WNDPROC>(proc) : &NoDefault;
}

}  // namespace kx2::user

using namespace kx2::user;

KX2_EXPORT LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return kx2::Guard(LRESULT{0}, [&] { return SendToInline(hWnd, Msg, wParam, lParam); });
}

KX2_EXPORT LRESULT SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT, UINT uTimeout,
                                       DWORD_PTR* lpdwResult) {
  return kx2::Guard(LRESULT{0}, [&]() -> LRESULT {
    if (kx2::RejectBadOptional(lpdwResult)) return 0;
    std::shared_ptr<Window> window = Get(hWnd);
    if (!window || window->destroyed) {
      SetLastErrorInvalidWindow();
      return 0;
    }
    LRESULT result = 0;
    if (window->threadId == GetCurrentThreadId()) {
      result = CallProc(window->proc.load(), hWnd, Msg, wParam, lParam);
    } else if (!SendAcross(window, Msg, wParam, lParam, uTimeout, &result)) {
      return 0;
    }
    if (lpdwResult) *lpdwResult = static_cast<DWORD_PTR>(result);
    return 1;
  });
}

KX2_EXPORT BOOL SendNotifyMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    std::shared_ptr<Window> window = Get(hWnd);
    if (!window || window->destroyed) return FALSE;
    if (window->threadId == GetCurrentThreadId()) {
      CallProc(window->proc.load(), hWnd, Msg, wParam, lParam);
      return TRUE;
    }
    std::shared_ptr<ThreadQueue> target = window->queue.lock();
    if (!target) return FALSE;
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hWnd;
    sent->message = Msg;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->notifyOnly = true;
    std::lock_guard<std::mutex> guard(target->lock);
    if (!target->alive) return FALSE;
    target->sent.push_back(std::move(sent));
    target->Notify();
    return TRUE;
  });
}

KX2_EXPORT LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return kx2::Guard(LRESULT{0}, [&] { return CallProc(lpPrevWndFunc, hWnd, Msg, wParam, lParam); });
}

KX2_EXPORT BOOL InSendMessage() { return Current().servingSends > 0; }

// The sender is answered when the procedure returns; replying early is not needed here.
KX2_EXPORT BOOL ReplyMessage(LRESULT) { return FALSE; }
