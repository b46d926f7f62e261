// The destructors of the platform's own thread-local objects (a thread's message queue, its
// caches), run by the platform rather than by the C library.
//
// The C library runs them when the thread ends, and until it has, a library whose
// thread-local object a living thread holds is not unloaded: its last dlclose leaves it
// mapped, with nothing left to close it. A host that loads the modules on one thread and uses
// and unloads them on another (the platform going with them) would keep the platform, and
// load a fresh one beside it no more. So the compiler's registration of such a destructor
// lands here (a hidden definition binds this library's own calls to it) and is kept in a
// fibre-local slot: the slot's callback runs a thread's destructors, newest first, when the
// thread ends, as the C library would; when the platform is unloaded, freeing the slot hands
// every living thread's destructors to it on the unloading thread, while the tables they
// reach are all still there.
#include <atomic>
#include <new>

#include "kx2/PlatformState.h"
#include "win/kernel.h"

extern "C" int __cxa_thread_atexit_impl(void (*destroy)(void*), void* object, void* dso);

namespace {

struct Exit {
  void (*destroy)(void*);
  void* object;
  Exit* next;  // registered before this one
};

void WINAPI RunExits(void* newest) {
  for (auto* exit = static_cast<Exit*>(newest); exit;) {
    Exit* next = exit->next;
    exit->destroy(exit->object);
    delete exit;
    exit = next;
  }
}

// The slot, made by the first registration; freed with the platform.
struct ExitSlot {
  std::atomic<DWORD> slot{FLS_OUT_OF_INDEXES};
  void EmptyAtUnload() {
    const DWORD held = slot.exchange(FLS_OUT_OF_INDEXES);
    if (held != FLS_OUT_OF_INDEXES) FlsFree(held);  // runs every thread's destructors here
  }
};

ExitSlot& Exits() {
  static auto* exits = kx2::KeepUntilPlatformUnload(new ExitSlot);
  return *exits;
}

DWORD Slot() {
  ExitSlot& exits = Exits();
  DWORD slot = exits.slot.load(std::memory_order_acquire);
  if (slot != FLS_OUT_OF_INDEXES) return slot;
  const DWORD made = FlsAlloc(&RunExits);
  if (made == FLS_OUT_OF_INDEXES) return made;
  if (exits.slot.compare_exchange_strong(slot, made)) return made;
  FlsFree(made);  // another thread was quicker
  return slot;
}

}  // namespace

extern "C" __attribute__((visibility("hidden"))) int __cxa_thread_atexit(void (*destroy)(void*), void* object,
                                                                         void* dso) {
  const DWORD lastError = GetLastError();  // the first use of an object is no failure of the caller's
  const DWORD slot = Slot();
  auto* exit = slot != FLS_OUT_OF_INDEXES ? new (std::nothrow) Exit{destroy, object, nullptr} : nullptr;
  if (exit) {
    exit->next = static_cast<Exit*>(FlsGetValue(slot));
    if (!FlsSetValue(slot, exit)) {
      delete exit;
      exit = nullptr;
    }
  }
  SetLastError(lastError);
  // Without a slot the C library runs it, and the platform stays until the thread ends.
  return exit ? 0 : __cxa_thread_atexit_impl(destroy, object, dso);
}
