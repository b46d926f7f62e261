// CBT hooks (per thread, or for every thread) and out-of-context WinEvent hooks.
#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "kx2/PlatformState.h"
#include "kx2/ErrorBoundary.h"
#include "kx2/UserCore.h"
#include "user/Core.h"

// Empty base at global scope: SetWinEventHook returns a WinEventHook's address as the
// HWINEVENTHOOK handle, and UnhookWinEvent and the queued calls use that same address.
struct Kx2WinEventHook {};

namespace kx2::user {

// One CBT hook. Its address is the HHOOK handed out, and the table's shared_ptr owns it. A chain
// copied before removal may still hold it, so removal sets `removed` instead of relying on the
// erase alone.
struct Hook {
  HOOKPROC proc = nullptr;
  DWORD thread = 0;  // 0: every thread
  std::atomic<bool> removed{false};
};

// One out-of-context WinEvent hook. `thread` filters whose events are seen. `ownerThread` and
// `owner` name the thread that registered it and whose queue receives the calls.
struct WinEventHook : Kx2WinEventHook {
  DWORD first = 0;
  DWORD last = 0;
  WINEVENTPROC proc = nullptr;
  DWORD thread = 0;  // events of this thread only; 0: all
  DWORD flags = 0;
  DWORD ownerThread = 0;
  std::weak_ptr<ThreadQueue> owner;
  std::atomic<bool> removed{false};
};

namespace {

// Process-wide hook lists. They are read and changed only under `lock`, apart from the two counts.
struct HookTable {
  std::mutex lock;
  std::vector<std::shared_ptr<Hook>> cbt;  // newest first
  std::vector<std::shared_ptr<WinEventHook>> winEvents;
  // The sizes of the two lists, stored under the lock whenever they change. Every window
  // made, shown or destroyed asks for hooks, and there are almost never any: the asker
  // reads these and takes the lock only when there are. A call that finds none while
  // another thread is adding one comes before that addition, as it would had it taken the
  // lock first; a thread that added a hook, or learnt from the adder that it was added,
  // reads its count.
  std::atomic<size_t> cbtCount{0};
  std::atomic<size_t> winEventCount{0};

  // After changing either list, with the lock held.
  void Recount() {
    // The release stores pair with the acquire loads in HasCbtHooks and RaiseWinEvent, so a reader
    // that sees a nonzero count sees it only after the list change.
    cbtCount.store(cbt.size(), std::memory_order_release);
    winEventCount.store(winEvents.size(), std::memory_order_release);
  }
};

// Created on first use and kept until the platform unloads, so hook calls from threads that are
// ending still find a table.
HookTable& Hooks() {
  static auto* table = kx2::KeepUntilPlatformUnload(new HookTable);
  return *table;
}

// The chains running on this thread, innermost last, so CallNextHookEx finds its place.
thread_local std::vector<const std::vector<std::shared_ptr<Hook>>*> t_running;

// Calls only the first hook at or after `index` that is not removed. That hook carries the chain
// on through CallNextHookEx, which finds this chain on t_running. The chain lives in the caller's
// frame for the whole call, and Pop takes it off t_running even when the proc throws. The result
// is 0 when no hook is left.
LRESULT CallFrom(const std::vector<std::shared_ptr<Hook>>& chain, size_t index, int code, WPARAM wParam,
                 LPARAM lParam) {
  for (; index < chain.size(); ++index) {
    if (chain[index]->removed) continue;
    t_running.push_back(&chain);
    struct Pop {
      ~Pop() { t_running.pop_back(); }
    } pop;
    return chain[index]->proc(code, wParam, lParam);
  }
  return 0;
}

}  // namespace

bool HasCbtHooks() { return Hooks().cbtCount.load(std::memory_order_acquire) != 0; }

// Copies the matching hooks under the lock, so a hook proc may add or remove hooks without
// disturbing this call. This thread's hooks come first, then the hooks for every thread, each
// group newest first. Example: a global hook added after a thread hook still runs second.
LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam) {
  if (!HasCbtHooks()) return 0;
  std::vector<std::shared_ptr<Hook>> chain;
  {
    std::lock_guard<std::mutex> guard(Hooks().lock);
    // The count was read without the lock and may be stale, so the list is checked again here.
    if (Hooks().cbt.empty()) return 0;
    const DWORD self = GetCurrentThreadId();
    for (auto& h : Hooks().cbt)
      if (h->thread == self) chain.push_back(h);
    for (auto& h : Hooks().cbt)
      if (h->thread == 0) chain.push_back(h);
  }
  return CallFrom(chain, 0, code, wParam, lParam);
}

// Calls no proc here. Each matching hook gets a WinEventCall queued on its owner's queue, to be
// run by RunWinEvents on that thread. Every queued copy carries the same raising thread and time
// stamp.
void RaiseWinEvent(DWORD event, HWND hwnd, LONG object, LONG child) {
  if (Hooks().winEventCount.load(std::memory_order_acquire) == 0) return;
  std::vector<std::shared_ptr<WinEventHook>> targets;
  {
    std::lock_guard<std::mutex> guard(Hooks().lock);
    if (Hooks().winEvents.empty()) return;
    const DWORD self = GetCurrentThreadId();
    for (auto& h : Hooks().winEvents) {
      if (event < h->first || event > h->last) continue;
      if (h->thread && h->thread != self) continue;
      if (h->flags & WINEVENT_SKIPOWNPROCESS) continue;  // every window is this process's
      if ((h->flags & WINEVENT_SKIPOWNTHREAD) && h->ownerThread == self) continue;
      targets.push_back(h);
    }
  }
  const DWORD now = Now32();
  for (auto& h : targets) {
    // The owning thread's queue is gone or shutting down; its hook gets nothing.
    std::shared_ptr<ThreadQueue> queue = h->owner.lock();
    if (!queue) continue;
    std::lock_guard<std::mutex> guard(queue->lock);
    if (!queue->alive) continue;
    queue->events.push_back(WinEventCall{h, event, hwnd, object, child, GetCurrentThreadId(), now});
    queue->Notify();
  }
}

// Takes one call at a time and drops the queue lock before calling the proc, so a proc may raise
// events that are appended and then run in this same loop. Returns whether any proc ran.
bool RunWinEvents(ThreadQueue& queue) {
  bool any = false;
  for (;;) {
    WinEventCall call;
    {
      std::lock_guard<std::mutex> guard(queue.lock);
      if (queue.events.empty()) return any;
      call = std::move(queue.events.front());
      queue.events.pop_front();
    }
    // Calls queued before the hook was removed are dropped here.
    if (call.hook->removed) continue;
    any = true;
    call.hook->proc(call.hook.get(), call.event, call.hwnd, call.object, call.child, call.thread, call.time);
  }
}

// Marks the thread's hooks removed before erasing them, so chains already copied skip them. That
// covers CBT hooks aimed at this thread and WinEvent hooks it registered. A CBT hook for every
// thread that this thread set stays.
void DropThreadHooks(ThreadQueue& queue) {
  std::lock_guard<std::mutex> guard(Hooks().lock);
  auto& cbt = Hooks().cbt;
  for (auto& h : cbt)
    if (h->thread == queue.threadId) h->removed = true;
  cbt.erase(std::remove_if(cbt.begin(), cbt.end(), [](auto& h) { return h->removed.load(); }), cbt.end());
  auto& events = Hooks().winEvents;
  for (auto& h : events)
    if (h->ownerThread == queue.threadId) h->removed = true;
  events.erase(std::remove_if(events.begin(), events.end(), [](auto& h) { return h->removed.load(); }), events.end());
  Hooks().Recount();
}

}  // namespace kx2::user

using namespace kx2::user;

// Only WH_CBT is accepted. A thread id of 0 means every thread; another thread's id must name a
// thread with a queue. Inserting at the front keeps the list newest first, as CallCbtHooks
// expects.
KX2_EXPORT HHOOK SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD dwThreadId) {
  return kx2::Guard(HHOOK{nullptr}, [&]() -> HHOOK {
    if (idHook != WH_CBT) {
      SetLastError(ERROR_INVALID_HOOK_FILTER);
      return nullptr;
    }
    if (!lpfn) {
      SetLastError(ERROR_INVALID_FILTER_PROC);
      return nullptr;
    }
    if (dwThreadId && dwThreadId != GetCurrentThreadId() && !QueueOf(dwThreadId)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto hook = std::make_shared<Hook>();
    hook->proc = lpfn;
    hook->thread = dwThreadId;
    std::lock_guard<std::mutex> guard(Hooks().lock);
    Hooks().cbt.insert(Hooks().cbt.begin(), hook);
    Hooks().Recount();
    return static_cast<HHOOK>(hook.get());
  });
}

// Looks the handle up by address, so a second unhook of the same handle fails with
// ERROR_INVALID_HOOK_HANDLE.
KX2_EXPORT BOOL UnhookWindowsHookEx(HHOOK hhk) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    std::lock_guard<std::mutex> guard(Hooks().lock);
    auto& cbt = Hooks().cbt;
    auto it = std::find_if(cbt.begin(), cbt.end(), [&](auto& h) { return h.get() == hhk; });
    if (it == cbt.end()) {
      SetLastError(ERROR_INVALID_HOOK_HANDLE);
      return FALSE;
    }
    (*it)->removed = true;  // a chain running now skips it from here on
    cbt.erase(it);
    Hooks().Recount();
    return TRUE;
  });
}

// Searches the innermost running chain first, so a hook called from inside another hook's call
// finds its own chain. It goes on from the position after `hhk`. A handle found in no running
// chain yields 0.
KX2_EXPORT LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  return kx2::Guard(LRESULT{0}, [&]() -> LRESULT {
    for (auto chain = t_running.rbegin(); chain != t_running.rend(); ++chain) {
      const auto& hooks = **chain;
      for (size_t i = 0; i < hooks.size(); ++i)
        if (hooks[i].get() == hhk) return CallFrom(hooks, i + 1, nCode, wParam, lParam);
    }
    return 0;
  });
}

// Only out-of-context hooks for this process (or idProcess 0) are accepted. Hooks are appended, so
// they are queued oldest first, unlike the CBT list.
KX2_EXPORT HWINEVENTHOOK SetWinEventHook(DWORD eventMin, DWORD eventMax, HMODULE, WINEVENTPROC pfnWinEventProc,
                                         DWORD idProcess, DWORD idThread, DWORD dwFlags) {
  return kx2::Guard(HWINEVENTHOOK{nullptr}, [&]() -> HWINEVENTHOOK {
    if (!pfnWinEventProc || eventMin > eventMax || (dwFlags & WINEVENT_INCONTEXT) ||
        (idProcess && idProcess != GetCurrentProcessId())) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto hook = std::make_shared<WinEventHook>();
    hook->first = eventMin;
    hook->last = eventMax;
    hook->proc = pfnWinEventProc;
    hook->thread = idThread;
    hook->flags = dwFlags;
    hook->ownerThread = GetCurrentThreadId();
    hook->owner = CurrentShared();
    std::lock_guard<std::mutex> guard(Hooks().lock);
    Hooks().winEvents.push_back(hook);
    Hooks().Recount();
    return hook.get();
  });
}

// Lookup is by address, as in UnhookWindowsHookEx.
KX2_EXPORT BOOL UnhookWinEvent(HWINEVENTHOOK hWinEventHook) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    std::lock_guard<std::mutex> guard(Hooks().lock);
    auto& events = Hooks().winEvents;
    auto it = std::find_if(events.begin(), events.end(), [&](auto& h) { return h.get() == hWinEventHook; });
    if (it == events.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    (*it)->removed = true;  // queued calls are dropped
    events.erase(it);
    Hooks().Recount();
    return TRUE;
  });
}

// Raising is queue-only, so the caller never runs a hook proc here.
KX2_EXPORT void NotifyWinEvent(DWORD event, HWND hwnd, LONG idObject, LONG idChild) {
  kx2::Guard([&] { RaiseWinEvent(event, hwnd, idObject, idChild); });
}

// Exported entry so code outside this module can run the CBT chain behind the error boundary.
KX2_EXPORT LRESULT Kx2CallCbtHooks(int code, WPARAM wParam, LPARAM lParam) {
  return kx2::Guard(LRESULT{0}, [&] { return kx2::user::CallCbtHooks(code, wParam, lParam); });
}
