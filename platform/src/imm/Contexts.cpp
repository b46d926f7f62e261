// Input contexts: the table, each thread's default context, window associations, open and
// conversion state with their notifications, composition and candidate windows.
#include <map>
#include <unordered_map>

#include "imm/Context.h"
#include "kx2/ErrorBoundary.h"
#include "kx2/ImeScript.h"
#include "user/Keyboard.h"
#include "kx2/PlatformState.h"

namespace kx2::imm {
namespace {

// Holds all process-wide context state; every reader and writer below holds Lock() while using it.
// Contexts are keyed by their handle's value, and erasing an entry frees that context through its
// shared_ptr.
struct Table {
  std::unordered_map<uintptr_t, std::shared_ptr<Context>> contexts;
  std::map<DWORD, HIMC> defaults;     // thread -> its default context
  std::map<HWND, HIMC> associations;  // windows given another context (or none: null)
  std::map<HWND, LPARAM> showFlags;   // WM_IME_SETCONTEXT's flags as the window passed them on
  // Handles start at 0x10000 and step by 0x10 (0x10000, 0x10010, …), so no handle is null and none
  // is issued twice; a destroyed context's handle stays unknown to FindContext for good.
  uintptr_t next = 0x10000;
};

// Built once on first use and kept until platform unload; callers must hold Lock().
Table& State() {
  static auto* table = kx2::KeepUntilPlatformUnload(new Table);
  return *table;
}

// Caller holds the lock. The new context is registered under its handle and tied to no window
// until ImmGetContext or ImmAssociateContext records one.
HIMC NewContext(DWORD thread, bool isDefault) {
  auto context = std::make_shared<Context>();
  Table& t = State();
  context->handle = reinterpret_cast<HIMC>(t.next);
  t.next += 0x10;
  context->thread = thread;
  context->isDefault = isDefault;
  t.contexts[reinterpret_cast<uintptr_t>(context->handle)] = context;
  return context->handle;
}

// A thread's default context goes with the thread.
struct DefaultContextOwner {
  // Stays 0 unless DefaultOf created this thread's own default on this thread; a default created
  // for this thread from another thread leaves it 0, and the destructor then removes nothing.
  DWORD thread = 0;
  // Runs at thread exit and takes Lock(). std::mutex is not recursive, so the exiting thread must
  // not hold it then. Associations that still name the removed handle are dropped later by
  // ContextOfWindow.
  ~DefaultContextOwner() {
    if (!thread) return;
    std::lock_guard<std::mutex> guard(Lock());
    auto it = State().defaults.find(thread);
    if (it == State().defaults.end()) return;
    State().contexts.erase(reinterpret_cast<uintptr_t>(it->second));
    State().defaults.erase(it);
  }
};
thread_local DefaultContextOwner t_defaultOwner;

// Caller holds the lock.
HIMC DefaultOf(DWORD thread) {
  // Creates the thread's default context on first demand. The thread may be another thread's,
  // since ContextOfWindow passes the window's thread.
  auto it = State().defaults.find(thread);
  if (it != State().defaults.end()) return it->second;
  HIMC himc = NewContext(thread, true);
  State().defaults[thread] = himc;
  if (thread == GetCurrentThreadId()) t_defaultOwner.thread = thread;
  return himc;
}

// The key an input method took and whether TranslateMessage has seen it (per thread).
struct TakenKey {
  // translated starts true, so a fresh or forgotten record means no pending key: MarkKeyTranslated
  // returns 0 and ImmGetVirtualKey answers VK_PROCESSKEY.
  HWND window = nullptr;
  UINT vk = 0;
  uint64_t tag = 0;
  bool translated = true;
};
thread_local TakenKey t_taken;

// Sends synchronously. Callers release Lock() first, because the window procedure may call back
// into these functions, which take the same non-recursive lock. A null or destroyed window gets
// nothing.
void Notify(HWND window, WPARAM code, LPARAM data) {
  if (window && IsWindow(window)) SendMessageW(window, WM_IME_NOTIFY, code, data);
}

}  // namespace

// Guards every context together with the Table. It is created once and kept until platform unload.
std::mutex& Lock() {
  static auto* lock = kx2::KeepUntilPlatformUnload(new std::mutex);
  return *lock;
}

// A null handle is never a key, since handles start at 0x10000. A null handle therefore also fails
// here with ERROR_INVALID_HANDLE.
Context* FindContext(HIMC himc) {
  auto it = State().contexts.find(reinterpret_cast<uintptr_t>(himc));
  if (it == State().contexts.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

// Only the null handle skips the last error. Any other unknown handle still sets
// ERROR_INVALID_HANDLE through FindContext.
Context* FindContextToRead(HIMC himc) { return himc ? FindContext(himc) : nullptr; }

// A window whose thread is 0 (null or not a window) has no context. An association to null means
// the window was explicitly given none. An association to a destroyed context is erased, and the
// window falls back to its thread's default.
Context* ContextOfWindow(HWND hwnd) {
  DWORD process = 0;
  const DWORD thread = hwnd ? GetWindowThreadProcessId(hwnd, &process) : 0;
  if (!thread) return nullptr;
  auto it = State().associations.find(hwnd);
  if (it != State().associations.end()) {
    if (!it->second) return nullptr;
    auto found = State().contexts.find(reinterpret_cast<uintptr_t>(it->second));
    if (found != State().contexts.end()) return found->second.get();
    State().associations.erase(it);  // its context was destroyed: back to the default
  }
  // The handle from DefaultOf is always in contexts: defaults are only removed together with their
  // entry, and ImmDestroyContext refuses them.
  return State().contexts[reinterpret_cast<uintptr_t>(DefaultOf(thread))].get();
}

// Uses the calling thread's focus, so the answer can differ by calling thread. With neither a
// focused user nor a living last window, the result is null and Notify and Deliver drop the
// messages.
HWND WindowOfContext(const Context& context) {
  HWND focus = GetFocus();
  if (focus && ContextOfWindow(focus) == &context) return focus;
  return context.window && IsWindow(context.window) ? context.window : nullptr;
}

// Posts in the order collected; entries whose window was null when collected are skipped. Callers
// run this after releasing Lock().
void Deliver(const std::vector<Post>& posts) {
  for (const Post& p : posts)
    if (p.hwnd) PostMessageW(p.hwnd, p.message, p.wParam, p.lParam);
}

// Sends, so the caller must not hold Lock(). wParam is TRUE on gaining focus, and lParam always
// asks for ISC_SHOWUIALL.
void SetContextOnFocus(HWND window, bool gaining) {
  // Windows ask for every part of the input method's interface; DefWindowProcW records
  // what reaches it.
  SendMessageW(window, WM_IME_SETCONTEXT, gaining ? TRUE : FALSE, static_cast<LPARAM>(ISC_SHOWUIALL));
}

// Per thread and lock-free. It replaces any earlier taken key, and marking it untranslated lets
// exactly one later MarkKeyTranslated hand out its tag.
void RememberTakenKey(HWND window, UINT vk, uint64_t tag) { t_taken = TakenKey{window, vk, tag, false}; }
// Returns the tag only once. After RememberTakenKey with tag 5, the first call returns 5 and the
// next returns 0.
uint64_t MarkKeyTranslated() {
  const uint64_t tag = t_taken.translated ? 0 : t_taken.tag;
  t_taken.translated = true;
  return tag;
}
void ForgetTakenKey() { t_taken = TakenKey{}; }

}  // namespace kx2::imm

using namespace kx2::imm;

// The context belongs to the calling thread but is no default. It lives until ImmDestroyContext or
// Kx2ImeReset.
KX2_EXPORT HIMC ImmCreateContext() {
  return kx2::Guard(HIMC{nullptr}, [&] {
    std::lock_guard<std::mutex> guard(Lock());
    return NewContext(GetCurrentThreadId(), false);
  });
}

// Default contexts are refused with FALSE and the last error untouched. Windows associated with
// the destroyed context are unassociated, so they fall back to their thread's default.
KX2_EXPORT BOOL ImmDestroyContext(HIMC hIMC) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    std::lock_guard<std::mutex> guard(Lock());
    Context* context = FindContext(hIMC);
    if (!context || context->isDefault) return FALSE;
    for (auto it = State().associations.begin(); it != State().associations.end();)
      it = it->second == hIMC ? State().associations.erase(it) : std::next(it);
    State().contexts.erase(reinterpret_cast<uintptr_t>(hIMC));
    return TRUE;
  });
}

// Checks the window before taking the lock. It records the window only when the context has no
// living one, so WindowOfContext has a target when focus is elsewhere. A window associated with
// null yields null.
KX2_EXPORT HIMC ImmGetContext(HWND hWnd) {
  return kx2::Guard(HIMC{nullptr}, [&]() -> HIMC {
    if (!IsWindow(hWnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    std::lock_guard<std::mutex> guard(Lock());
    Context* context = ContextOfWindow(hWnd);
    if (!context) return nullptr;
    if (!context->window || !IsWindow(context->window)) context->window = hWnd;
    return context->handle;
  });
}

// Only validates the handle under the lock. Nothing is counted or released, and the window is
// ignored.
KX2_EXPORT BOOL ImmReleaseContext(HWND hWnd, HIMC hIMC) {
  (void)hWnd;
  std::lock_guard<std::mutex> guard(Lock());
  return FindContext(hIMC) ? TRUE : FALSE;
}

// A null hIMC gives the window no context. An unknown handle fails with ERROR_INVALID_HANDLE and
// leaves the association as it was. The previous context is read before the map is overwritten,
// and its handle is returned (null when the window had none).
KX2_EXPORT HIMC ImmAssociateContext(HWND hWnd, HIMC hIMC) {
  return kx2::Guard(HIMC{nullptr}, [&]() -> HIMC {
    if (!IsWindow(hWnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    std::lock_guard<std::mutex> guard(Lock());
    Context* next = nullptr;
    if (hIMC && !(next = FindContext(hIMC))) return nullptr;
    Context* previous = ContextOfWindow(hWnd);
    State().associations[hWnd] = hIMC;
    if (next) next->window = hWnd;
    return previous ? previous->handle : nullptr;
  });
}

// FALSE covers both a closed context and a missing one.
KX2_EXPORT BOOL ImmGetOpenStatus(HIMC hIMC) {
  std::lock_guard<std::mutex> guard(Lock());
  Context* context = FindContextToRead(hIMC);
  return context && context->open ? TRUE : FALSE;
}

// The state changes under the lock, and the notification and posts go out after release. The sent
// IMN_SETOPENSTATUS reaches the window before it can retrieve the posted completion messages.
KX2_EXPORT BOOL ImmSetOpenStatus(HIMC hIMC, BOOL fOpen) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    std::vector<Post> posts;
    HWND window = nullptr;
    bool changed = false;
    {
      std::lock_guard<std::mutex> guard(Lock());
      Context* context = FindContext(hIMC);
      if (!context) return FALSE;
      const bool open = fOpen != FALSE;
      changed = context->open != open;
      context->open = open;
      // Closing never loses what was typed.
      if (changed && !open) Complete(*context, posts);
      // Computed under the lock because WindowOfContext reads the table through ContextOfWindow.
      window = WindowOfContext(*context);
    }
    if (changed) Notify(window, IMN_SETOPENSTATUS, 0);
    Deliver(posts);
    return TRUE;
  });
}

// Either output pointer may be null; only the non-null ones are written.
KX2_EXPORT BOOL ImmGetConversionStatus(HIMC hIMC, LPDWORD lpfdwConversion, LPDWORD lpfdwSentence) {
  std::lock_guard<std::mutex> guard(Lock());
  Context* context = FindContextToRead(hIMC);
  if (!context) return FALSE;
  if (lpfdwConversion) *lpfdwConversion = context->conversion;
  if (lpfdwSentence) *lpfdwSentence = context->sentence;
  return TRUE;
}

// Each notification goes out only when its own value changed, so repeating the current modes sends
// nothing.
KX2_EXPORT BOOL ImmSetConversionStatus(HIMC hIMC, DWORD fdwConversion, DWORD fdwSentence) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    HWND window = nullptr;
    bool conversionChanged = false, sentenceChanged = false;
    {
      std::lock_guard<std::mutex> guard(Lock());
      Context* context = FindContext(hIMC);
      if (!context) return FALSE;
      conversionChanged = context->conversion != fdwConversion;
      sentenceChanged = context->sentence != fdwSentence;
      context->conversion = fdwConversion;
      context->sentence = fdwSentence;
      window = WindowOfContext(*context);
    }
    if (conversionChanged) Notify(window, IMN_SETCONVERSIONMODE, 0);
    if (sentenceChanged) Notify(window, IMN_SETSENTENCEMODE, 0);
    return TRUE;
  });
}

// The handle is checked first, so an unknown handle with a null form reports ERROR_INVALID_HANDLE.
// IMN_SETCOMPOSITIONWINDOW is sent on every call, even when the form is unchanged.
KX2_EXPORT BOOL ImmSetCompositionWindow(HIMC hIMC, LPCOMPOSITIONFORM lpCompForm) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    HWND window = nullptr;
    {
      std::lock_guard<std::mutex> guard(Lock());
      Context* context = FindContext(hIMC);
      if (!context) return FALSE;
      if (!lpCompForm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      context->compositionForm = *lpCompForm;
      context->hasCompositionForm = true;
      window = WindowOfContext(*context);
    }
    Notify(window, IMN_SETCOMPOSITIONWINDOW, 0);
    return TRUE;
  });
}

// FALSE until ImmSetCompositionWindow has stored a form once.
KX2_EXPORT BOOL ImmGetCompositionWindow(HIMC hIMC, LPCOMPOSITIONFORM lpCompForm) {
  std::lock_guard<std::mutex> guard(Lock());
  Context* context = FindContextToRead(hIMC);
  if (!context || !lpCompForm || !context->hasCompositionForm) return FALSE;
  *lpCompForm = context->compositionForm;
  return TRUE;
}

// Only indexes 0 to 3 fit the four slots. The notification's lParam carries the slot as a bit, for
// example index 2 gives 1 << 2 = 4.
KX2_EXPORT BOOL ImmSetCandidateWindow(HIMC hIMC, LPCANDIDATEFORM lpCandidate) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    HWND window = nullptr;
    DWORD index = 0;
    {
      std::lock_guard<std::mutex> guard(Lock());
      Context* context = FindContext(hIMC);
      if (!context) return FALSE;
      if (!lpCandidate || lpCandidate->dwIndex > 3) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      index = lpCandidate->dwIndex;
      context->candidateForm[index] = *lpCandidate;
      context->hasCandidateForm[index] = true;
      window = WindowOfContext(*context);
    }
    Notify(window, IMN_SETCANDIDATEPOS, static_cast<LPARAM>(1u << index));
    return TRUE;
  });
}

// dwIndex is range-checked before either array is indexed.
KX2_EXPORT BOOL ImmGetCandidateWindow(HIMC hIMC, DWORD dwIndex, LPCANDIDATEFORM lpCandidate) {
  std::lock_guard<std::mutex> guard(Lock());
  Context* context = FindContextToRead(hIMC);
  if (!context || !lpCandidate || dwIndex > 3 || !context->hasCandidateForm[dwIndex]) return FALSE;
  *lpCandidate = context->candidateForm[dwIndex];
  return TRUE;
}

// FALSE both for an unknown layout and for one that is not an input method.
KX2_EXPORT BOOL ImmIsIME(HKL hKL) {
  const kx2::user::LayoutInfo* layout = kx2::user::FindLayout(hKL);
  return layout && layout->ime ? TRUE : FALSE;
}

// An unknown layout returns 0 with ERROR_INVALID_HANDLE. A known layout that is not an input
// method returns 0 with the last error untouched.
KX2_EXPORT DWORD ImmGetProperty(HKL hKL, DWORD fdwIndex) {
  const kx2::user::LayoutInfo* layout = kx2::user::FindLayout(hKL);
  if (!layout) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!layout->ime) return 0;
  // Only layouts whose LayoutLanguage is 0x12 get IME_PROP_COMPLETE_ON_UNSELECT below.
  const bool korean = kx2::user::LayoutLanguage(hKL) == 0x12;
  switch (fdwIndex) {
    case IGP_GETIMEVERSION:
      return IMEVER_0400;
    case IGP_PROPERTY:
      // Korean methods show the composition in place and complete it when focus leaves.
      return IME_PROP_UNICODE | IME_PROP_AT_CARET | (korean ? IME_PROP_COMPLETE_ON_UNSELECT : 0);
    case IGP_CONVERSION:
      return IME_CMODE_NATIVE | IME_CMODE_KATAKANA | IME_CMODE_FULLSHAPE | IME_CMODE_ROMAN;
    case IGP_SENTENCE:
      return IME_SMODE_PLAURALCLAUSE | IME_SMODE_AUTOMATIC;
    case IGP_UI:
      return 0;
    case IGP_SETCOMPSTR:
      return SCS_CAP_COMPSTR;
    case IGP_SELECT:
      return SELECT_CAP_CONVERSION | SELECT_CAP_SENTENCE;
    default:
      return 0;
  }
}

// Reads the calling thread's record, so only the thread that took the key sees it. The real key is
// given only for the same window and only before TranslateMessage has seen it.
KX2_EXPORT UINT ImmGetVirtualKey(HWND hWnd) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const TakenKey& taken = t_taken;
  return taken.window == hWnd && !taken.translated ? taken.vk : VK_PROCESSKEY;
}

// One entry per window, overwritten on each call. Entries are never removed except by Kx2ImeReset.
KX2_EXPORT void Kx2ImeSetShowFlags(HWND hwnd, LPARAM flags) {
  std::lock_guard<std::mutex> guard(Lock());
  State().showFlags[hwnd] = flags;
}

// 0 for a window that never recorded its flags.
KX2_EXPORT LPARAM Kx2ImeShowFlags(HWND hwnd) {
  std::lock_guard<std::mutex> guard(Lock());
  auto it = State().showFlags.find(hwnd);
  return it == State().showFlags.end() ? 0 : it->second;
}

// ResetMethod uses its own lock and ForgetTakenKey touches only the calling thread's record, so
// both run before Lock() is taken. Non-default contexts are erased, and their handles become
// invalid.
KX2_EXPORT void Kx2ImeReset() {
  kx2::Guard([&] {
    ResetMethod();
    ForgetTakenKey();
    std::lock_guard<std::mutex> guard(Lock());
    Table& t = State();
    t.associations.clear();
    t.showFlags.clear();
    for (auto it = t.contexts.begin(); it != t.contexts.end();)
      it = it->second->isDefault ? std::next(it) : t.contexts.erase(it);
    // Default contexts start again closed and empty.
    for (auto& [id, context] : t.contexts) {
      // The handle, thread and isDefault are put back after the wipe, so the defaults map and the
      // thread-exit owners still match their contexts.
      HIMC handle = context->handle;
      const DWORD thread = context->thread;
      *context = Context{};
      context->handle = handle;
      context->thread = thread;
      context->isDefault = true;
    }
  });
}
