// Private: the platform's own way to the system libraries that are libraries of their own
// beside it (user32's DefWindowProcW, its dialog manager). Those libraries need the
// platform, so the platform must never hold a reference to them: it would keep them, and they
// it, loaded to the end of the process. Their handle is taken as GetModuleHandleW takes it.
#pragma once

#include <mutex>

#include "win/types.h"

namespace kx2::module {

// How many libraries the loader has unmapped so far: an address taken into a library stays
// good while this has not moved.
[[nodiscard]] unsigned long long LoaderUnloads();

// The export `name` of the system library `library`, looked up now: null when either is
// missing. Good until the loader next unmaps a library.
[[nodiscard]] void* SystemExport(const char16_t* library, const char* name);

// An export of a system library kept between calls and looked up again once the loader has
// unmapped anything since (the library may have gone with the module that loaded it, and come
// back elsewhere).
class KeptSystemExport {
 public:
  KeptSystemExport(const char16_t* library, const char* name) : library_(library), name_(name) {}
  KeptSystemExport(const KeptSystemExport&) = delete;
  KeptSystemExport& operator=(const KeptSystemExport&) = delete;

  [[nodiscard]] void* Get();

 private:
  const char16_t* const library_;
  const char* const name_;
  std::mutex lock_;
  bool found_ = false;
  unsigned long long unloadsSeen_ = 0;
  void* address_ = nullptr;
};

}  // namespace kx2::module
