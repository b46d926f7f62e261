// Deleting the platform's kept tables when the platform is unloaded (kx2/PlatformState.h).
//
// The C runtime runs a library's static destructors and its exit handlers in reverse order
// of registration. The handler registered here, before any static object of the library is
// made (priority 101 runs before every unprioritised initialiser of the library), therefore
// runs after all of them. Whether it runs at an unload or at process exit is told by the
// library's destructor functions: at an unload they run first; at the exit of a program
// that loaded the library at run time they run afterwards. A platform the program was
// linked with (or that shares the program's global scope) is never unloaded before the
// process ends: it keeps its tables, since other threads may still be running at exit.
#include <cairo.h>
#include <dlfcn.h>

#include <fontconfig/fontconfig.h>
#include <unicode/ucol.h>
#include <unicode/utypes.h>

#include <atomic>

#include "kx2/PlatformState.h"
#include "win/kernel.h"

extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* dso);
extern void* kx2_platform_dso_handle __asm__("__dso_handle");

namespace kx2::platform_state {
namespace {

struct Kept {
  void (*empty)(void*);
  void (*destroy)(void*);
  void* object;
  Kept* next;
};

std::atomic<Kept*> g_kept{nullptr};

struct Last {
  void (*run)();
  Last* next;
};
std::atomic<Last*> g_last{nullptr};
bool g_stopping = false;
bool g_withProgram = true;

// Whether the program's global scope finds the platform's own functions: then the platform
// was loaded with the program, or loaded into its scope, and stays until the process ends.
bool InProgramScope() {
  void* program = dlopen(nullptr, RTLD_LAZY);
  if (!program) return true;
  const bool found = dlsym(program, "FlsAlloc") == reinterpret_cast<void*>(&FlsAlloc);
  dlclose(program);
  return found;
}

void DeleteKept(void*) {
  if (!g_stopping || g_withProgram) return;
  // Newest first; a table's destructor that keeps another table meanwhile puts it on the
  // list again, and the next round takes it.
  while (Kept* kept = g_kept.exchange(nullptr)) {
    for (Kept* k = kept; k; k = k->next)
      if (k->empty) k->empty(k->object);
    while (kept) {
      Kept* next = kept->next;
      kept->destroy(kept->object);
      delete kept;
      kept = next;
    }
  }
  for (Last* last = g_last.exchange(nullptr); last;) {
    Last* next = last->next;
    last->run();
    delete last;
    last = next;
  }
}

// Keeps the loaded library that holds `symbol` loaded to the end of the process.
void KeepLibraryOf(const void* symbol) {
  Dl_info info{};
  if (!dladdr(symbol, &info) || !info.dli_fname) return;
  if (void* library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(library);
}

// Libraries that keep state of their own for the life of the process and never free it:
// loaded and unloaded with the platform again and again they would leave it behind each time.
// Once loaded they stay, as the system's own libraries do. Pixel arithmetic under Cairo
// chooses its implementations when it is loaded; Cairo keeps the contexts, patterns and
// paths it freed in pools for reuse, and its font maps, until cairo_debug_reset_static_data,
// a debugging call no library may make while other code of the process may draw; fontconfig
// keeps its configuration and font list; ICU keeps its caches (the default locale,
// resource bundles, data) until u_cleanup, which the platform may not call while another
// library of the process (libxml2 among them) may use ICU too.
void KeepSystemLibraries() {
  if (void* pixman = dlopen("libpixman-1.so.0", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(pixman);
  KeepLibraryOf(reinterpret_cast<const void*>(&cairo_create));
  KeepLibraryOf(reinterpret_cast<const void*>(&FcInit));
  KeepLibraryOf(reinterpret_cast<const void*>(&u_errorName));
  KeepLibraryOf(reinterpret_cast<const void*>(&ucol_open));
}

__attribute__((constructor(101))) void WatchUnload() {
  g_withProgram = InProgramScope();
  if (!g_withProgram) KeepSystemLibraries();
  __cxa_atexit(DeleteKept, nullptr, &kx2_platform_dso_handle);
}

__attribute__((destructor)) void NoteStop() { g_stopping = true; }

}  // namespace

void Keep(void (*empty)(void*), void (*destroy)(void*), void* object) {
  auto* kept = new Kept{empty, destroy, object, g_kept.load()};
  while (!g_kept.compare_exchange_weak(kept->next, kept)) {}
}

}  // namespace kx2::platform_state

namespace kx2 {

void AtPlatformUnload(void (*last)()) {
  using platform_state::g_last;
  auto* entry = new platform_state::Last{last, g_last.load()};
  while (!g_last.compare_exchange_weak(entry->next, entry)) {}
}

}  // namespace kx2
