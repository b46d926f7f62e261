// The manager's window side: the class registry, the thread hook that attaches objects to
// new windows, the z-order event hook, and telling windows that the skin changed.
#include "skin_manager_window.h"

#include <atomic>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <win/kernel.h>
#include <win/module.h>
#include <win/user.h>

#include "ornatex/core/api_hook.h"
#include "ornatex/core/skin_manager.h"
#include "ornatex/core/skin_object.h"
#include "pass_through.h"

namespace {

constexpr UINT_PTR kZOrderTimer = 2765;
constexpr DWORD kFramedStyles = 0xF00000;  // border, dialog frame, vertical or horizontal bar

// ---- The thread hook -----------------------------------------------------------------------
// Each hooked thread keeps its state in its own storage: a fibre-local slot of the platform,
// whose callback receives the thread's state when the thread ends and every thread's state
// when the slot is freed. Destroying a state removes its thread's WH_CBT hook, so a thread's
// hook goes with the thread, and the manager's end (the library's stop), which frees the
// slot, removes every thread's. (Not a thread-local object with a destructor: that would keep
// the library mapped after its last FreeLibrary until the thread that made it ends.)
//
// A state is read only by its own thread; the slot's callback destroys it either on that
// thread as it ends, or on the stopping thread, once no thread runs the library's code.

struct KTK_SKINAMANGER_THREAD_STATE {
  KTK_SKINAMANGER_THREAD_STATE() = default;
  KTK_SKINAMANGER_THREAD_STATE(const KTK_SKINAMANGER_THREAD_STATE&) = delete;
  KTK_SKINAMANGER_THREAD_STATE& operator=(const KTK_SKINAMANGER_THREAD_STATE&) = delete;
  ~KTK_SKINAMANGER_THREAD_STATE() {
    if (m_hHook) UnhookWindowsHookEx(m_hHook);
  }

  HHOOK m_hHook = nullptr;  // null until installed
};

void WINAPI DestroyThreadState(void* state) { delete static_cast<KTK_SKINAMANGER_THREAD_STATE*>(state); }

// The slot, made by the first thread that hooks and freed at the manager's end.
std::atomic<DWORD> g_threadStateSlot{FLS_OUT_OF_INDEXES};

DWORD ThreadStateSlot() {
  DWORD slot = g_threadStateSlot.load();
  if (slot != FLS_OUT_OF_INDEXES) return slot;
  const DWORD made = FlsAlloc(&DestroyThreadState);
  if (made == FLS_OUT_OF_INDEXES) return made;
  if (g_threadStateSlot.compare_exchange_strong(slot, made)) return made;
  FlsFree(made);  // another thread was quicker
  return slot;
}

// This thread's state; null when it has none (and `make` is false) or none can be made.
KTK_SKINAMANGER_THREAD_STATE* ThreadState(bool make) {
  const DWORD slot = make ? ThreadStateSlot() : g_threadStateSlot.load();
  if (slot == FLS_OUT_OF_INDEXES) return nullptr;
  auto* state = static_cast<KTK_SKINAMANGER_THREAD_STATE*>(FlsGetValue(slot));
  if (state || !make) return state;
  state = new (std::nothrow) KTK_SKINAMANGER_THREAD_STATE;
  if (state && !FlsSetValue(slot, state)) {
    delete state;
    return nullptr;
  }
  return state;
}

HHOOK ThreadHook() {
  const KTK_SKINAMANGER_THREAD_STATE* state = ThreadState(false);
  return state ? state->m_hHook : nullptr;
}

LRESULT CbtHookProc(int code, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallNextHookEx(ThreadHook(), code, wParam, lParam);
  if (code != HCBT_CREATEWND) return result;
  CKtkSkinManager* manager = KtkSkinManagerIfMade();
  if (!manager || !manager->m_autoApply) return result;
  const auto window = reinterpret_cast<HWND>(wParam);
  char16_t className[51] = {};
  GetClassNameW(window, className, 51);
  if (!manager->Lookup(window)) {
    const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
    try {
      manager->SetHook(window, className, create ? create->lpcs : nullptr, TRUE);
    } catch (...) {  // no memory for an object: the window stays as it is
    }
  }
  return result;
}

void HookThisThread() {
  KTK_SKINAMANGER_THREAD_STATE* state = ThreadState(true);
  if (!state || state->m_hHook) return;
  state->m_hHook = SetWindowsHookExW(WH_CBT, &CbtHookProc, nullptr, GetCurrentThreadId());
}

// Freeing the slot hands every thread's state to DestroyThreadState.
void UnhookEveryThread() {
  const DWORD slot = g_threadStateSlot.exchange(FLS_OUT_OF_INDEXES);
  if (slot != FLS_OUT_OF_INDEXES) FlsFree(slot);
}

// ---- The z-order event hook ----------------------------------------------------------------

void EventProc(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG, DWORD, DWORD) {
  if (event != EVENT_OBJECT_REORDER || objectId != OBJID_WINDOW) return;
  CKtkSkinManager* manager = KtkSkinManagerIfMade();
  if (!manager || !(manager->m_applyOptions & KTK_APPLY_FRAMES) || !manager->m_enabled) return;
  if (!manager->Lookup(window) || !IsWindow(window)) return;
  if (!(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & kFramedStyles)) return;
  if (TIMERPROC proc = KtkFrameTimerProc()) SetTimer(window, kZOrderTimer, 1000, proc);
}

HMODULE User32() { return GetModuleHandleW(u"USER32.DLL"); }

BOOL PostSysColorChange(HWND window, LPARAM) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId()) PostMessageW(window, WM_SYSCOLORCHANGE, 0, 0);
  return TRUE;
}

}  // namespace

namespace ornatex {

void StartManagerWindowSide(CKtkSkinManager& manager) {
  KtkSkinManagerApiHook();  // the import-table hook component exists from here on
  if (HMODULE user32 = User32()) {
    manager.m_pfnSetWinEventHook = reinterpret_cast<decltype(manager.m_pfnSetWinEventHook)>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetWinEventHook")));
    manager.m_pfnUnhookWinEvent = reinterpret_cast<decltype(manager.m_pfnUnhookWinEvent)>(
        reinterpret_cast<void*>(GetProcAddress(user32, "UnhookWinEvent")));
  }
  if (manager.m_pfnSetWinEventHook && manager.m_pfnUnhookWinEvent) {
    manager.m_hEventHook = manager.m_pfnSetWinEventHook(EVENT_OBJECT_REORDER, EVENT_OBJECT_REORDER, nullptr, &EventProc,
                                                        GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  }
  HookThisThread();
}

void StopManagerWindowSide(CKtkSkinManager& manager) {
  KtkSkinManagerApiHook().RemoveAllHooks();
  if (manager.m_hEventHook && manager.m_pfnUnhookWinEvent && User32())
    manager.m_pfnUnhookWinEvent(manager.m_hEventHook);
  manager.m_hEventHook = nullptr;
  UnhookEveryThread();
  ForgetPassThroughs();
}

CKtkSkinManagerSchema* OwnSchemaOf(CKtkSkinObject* object) { return object ? object->m_pOwnSchema : nullptr; }

}  // namespace ornatex

TIMERPROC& KtkFrameTimerProc() {
  static TIMERPROC proc = nullptr;
  return proc;
}

void CKtkSkinManager::OnSkinChanged(BOOL wasEnabled, BOOL enabled) {
  if (HWND main = AfxGetMainWnd()) SendMessageW(main, WM_SYSCOLORCHANGE, 0, 0);
  EnumWindows(&PostSysColorChange, 0);
  // A snapshot taken under the lock and walked without it: objects may destroy windows,
  // and Remove change the table, meanwhile.
  std::vector<std::pair<HWND, CKtkSkinObject*>> snapshot;
  {
    std::lock_guard<std::mutex> hold(m_tableLock);
    snapshot.reserve(m_objects.size());
    for (const auto& [window, object] : m_objects) {
      object->InternalAddRef();
      snapshot.emplace_back(window, object);
    }
  }
  for (const auto& [window, object] : snapshot) {
    if (IsWindow(window))
      object->OnSkinChanged(wasEnabled, enabled);
    else
      Remove(window);
    object->InternalRelease();
  }
}
