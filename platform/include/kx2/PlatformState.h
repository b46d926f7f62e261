// The platform library's own process-wide state, and when it goes.
//
// The platform's tables are used from thread exits and from other libraries' static
// destructors, so none is an ordinary static object: each is made once on the heap,
//   static auto* table = kx2::KeepUntilPlatformUnload(new Table);
// and kept for as long as the platform is mapped. A program linked with the platform keeps
// them to its end (they stay reachable). A program that did not load the platform first (a
// host that loads the modules with dlopen, a scripting language's loader) unloads it with
// its last module, and then every kept table is emptied and deleted, newest first, after
// every static destructor of the platform has run, so that loading and unloading again and
// again leaves nothing behind.
//
// Only for code inside libKx2Platform.so: the list is the platform's own.
#pragma once

namespace kx2 {
namespace platform_state {
void Keep(void (*empty)(void*), void (*destroy)(void*), void* object);
}  // namespace platform_state

// Runs `last` when the platform is unloaded, after every kept table has been deleted (the
// latest registered first): for the state outside libraries keep for the platform, which
// may go only once no table of the platform holds any of their objects.
void AtPlatformUnload(void (*last)());

// A table whose entries may, as they go, reach into other kept tables (a kernel object into
// the table of open files, a GDI object into the object table) gives itself a member
// `void EmptyAtUnload()`: at unload every kept table is emptied first, newest first, while
// all of them are still there, and only then are they deleted.
template <class T>
T* KeepUntilPlatformUnload(T* object) {
  void (*empty)(void*) = nullptr;
  if constexpr (requires(T & t) { t.EmptyAtUnload(); }) empty = [](void* p) { static_cast<T*>(p)->EmptyAtUnload(); };
  if (object)
    platform_state::Keep(
        empty, [](void* p) { delete static_cast<T*>(p); }, object);
  return object;
}

}  // namespace kx2
