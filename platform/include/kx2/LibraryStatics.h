// Whether a library's static objects are still there when its detach runs.
//
// A library's detach runs from its destructor function. When the library is unloaded
// (FreeLibrary, dlclose) that runs before the C runtime destroys the library's static
// objects, as the detach of a DLL does on Windows. At process exit the C runtime destroys
// the static objects of libraries loaded at run time first and runs their destructor
// functions afterwards (libraries the program was linked with keep the unload order).
// A detach that finds them gone is running at exit: like a DLL told that the process is
// ending, it leaves process-wide state to the end of the process and touches none of it,
// since some of it, and of the libraries it would call, is destroyed already.
//
// Include this header in the one source file of a library that holds its detach:
//   void LibraryDetach() {
//     if (kx2::LibraryStaticsGone()) return;
//     ...
//   }
//
// An object the library's stop still uses (so that it may not be an ordinary static, which
// a process exit could destroy first) is made once and kept until the library goes:
//   static auto* table = kx2::KeepUntilUnload(new Table);
// It is deleted after every static destructor of the library has run when the library is
// unloaded, so a library loaded and unloaded again and again does not leave one behind each
// time. At process exit it is left to the process's end (the detach, which would have emptied
// it first, does not run there, and kept objects may refer to one another): the library stays
// mapped, so it is still reachable, and no leak.
#pragma once

extern "C" {
int __cxa_atexit(void (*function)(void*), void* argument, void* dso);
}
// The library's own (hidden) handle, which its static destructors carry. Named by its symbol:
// GCC declares __dso_handle itself, with C++ linkage, in a translation unit where a static
// destructor was registered before this header, and a declaration of that name would then
// conflict.
extern void* kx2_library_dso_handle __asm__("__dso_handle");

namespace kx2 {
namespace library_statics {

// Set once the C runtime has run every static destructor of this library.
[[maybe_unused]] static bool g_gone = false;

// Set when the library's destructor functions run. At unload they run before its static
// destructors; at process exit after them.
[[maybe_unused]] static bool g_stopping = false;

// Objects kept until the library goes, newest first.
struct Kept {
  void (*destroy)(void*);
  void* object;
  Kept* next;
};
[[maybe_unused]] static Kept* g_kept = nullptr;

[[maybe_unused]] static void MarkGone(void*) {
  g_gone = true;
  if (!g_stopping) return;  // process exit: see KeepUntilUnload
  while (Kept* kept = g_kept) {
    g_kept = kept->next;
    kept->destroy(kept->object);
    delete kept;
  }
}

// Runs before every dynamic initialiser of the library (priority 101 comes before the
// default), so its exit handler is the library's first: the runtime runs handlers in
// reverse, so it runs after every static destructor of the library, at exit as at unload.
__attribute__((constructor(101))) static void WatchStatics() {
  __cxa_atexit(MarkGone, nullptr, &kx2_library_dso_handle);
}

// Without a priority, as the libraries' own stops: those run before the C runtime's handler
// that destroys the library's static objects at unload.
__attribute__((destructor)) static void NoteStop() { g_stopping = true; }

}  // namespace library_statics

[[maybe_unused]] static bool LibraryStaticsGone() { return library_statics::g_gone; }

template <class T>
static T* KeepUntilUnload(T* object) {
  if (object)
    library_statics::g_kept =
        new library_statics::Kept{[](void* p) { delete static_cast<T*>(p); }, object, library_statics::g_kept};
  return object;
}

}  // namespace kx2
