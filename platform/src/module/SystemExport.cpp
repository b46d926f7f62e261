// The platform's own lookups in the system libraries beside it (module/SystemExport.h).
#include "module/SystemExport.h"

#include <link.h>

#include <cstddef>

#include "win/kernel.h"
#include "win/module.h"

namespace kx2::module {

unsigned long long LoaderUnloads() {
  unsigned long long unloads = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t size, void* out) {
        if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs)
          *static_cast<unsigned long long*>(out) = info->dlpi_subs;
        return 1;  // the counters are the same on every entry
      },
      &unloads);
  return unloads;
}

void* SystemExport(const char16_t* library, const char* name) {
  const DWORD lastError = GetLastError();  // a lookup for the platform's own use is no call of the caller's
  HMODULE module = GetModuleHandleW(library);
  void* address = module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
  SetLastError(lastError);
  return address;
}

void* KeptSystemExport::Get() {
  const unsigned long long unloads = LoaderUnloads();
  std::lock_guard<std::mutex> guard(lock_);
  if (!found_ || unloads != unloadsSeen_) {
    // Read before the lookup: an unload during it makes the next call look again.
    unloadsSeen_ = unloads;
    address_ = SystemExport(library_, name_);
    found_ = true;
  }
  return address_;
}

}  // namespace kx2::module
