// Private: the platform's own way to the system libraries that are libraries of their own
// beside it (user32's DefWindowProcW, its dialog manager). Those libraries need the
// platform, so the platform must never hold a reference to them: it would keep them, and they
// it, loaded to the end of the process. Their handle is taken as GetModuleHandleW takes it.
#pragma once

#include <atomic>
#include <mutex>

#include "win/types.h"

namespace kx2::module {

// How many libraries the loader has unmapped so far: an address taken into a library stays
// good while this has not moved.
[[nodiscard]] unsigned long long LoaderUnloads();

// The export `name` of the system library `library`, looked up now: null when either is
// missing. Good until the loader next unmaps a library.
[[nodiscard]] void* SystemExport(const char16_t* library, const char* name);

// An export of the system window procedures' library kept between calls, looked up again once
// that library has been unmapped since (it may have gone with the module that loaded it, and
// come back elsewhere). The library says so itself as it goes (Kx2SystemProceduresUnloading),
// so a call that finds the address current costs two atomic reads: window procedures reach
// DefWindowProcW through it for every message they leave to the system.
class KeptSystemExport {
 public:
  KeptSystemExport(const char16_t* library, const char* name) : library_(library), name_(name) {}
  KeptSystemExport(const KeptSystemExport&) = delete;
  KeptSystemExport& operator=(const KeptSystemExport&) = delete;

  [[nodiscard]] void* Get();

 private:
  static constexpr unsigned long long kNeverFound = ~0ull;

  const char16_t* const library_;
  const char* const name_;
  std::mutex lock_;  // one lookup at a time
  // The unload count the address was found under; the address is written before it.
  std::atomic<unsigned long long> foundAt_{kNeverFound};
  std::atomic<void*> address_{nullptr};
};

}  // namespace kx2::module
