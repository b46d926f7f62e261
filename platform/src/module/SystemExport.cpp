// The platform's own lookups in the system libraries beside it (module/SystemExport.h).
#include "module/SystemExport.h"

#include <link.h>

#include <cstddef>

#include "kx2/UserCore.h"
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

namespace {

// How often the system window procedures' library has been unmapped.
std::atomic<unsigned long long> g_systemProcedureUnloads{0};

}  // namespace

void* KeptSystemExport::Get() {
  const unsigned long long unloads = g_systemProcedureUnloads.load(std::memory_order_acquire);
  if (foundAt_.load(std::memory_order_acquire) == unloads) return address_.load(std::memory_order_relaxed);
  std::lock_guard<std::mutex> guard(lock_);
  void* address = SystemExport(library_, name_);
  if (!address) return nullptr;  // missing now; asked again on the next call
  address_.store(address, std::memory_order_relaxed);
  // The count read before the lookup: an unload during it makes the next call look again.
  foundAt_.store(unloads, std::memory_order_release);
  return address;
}

}  // namespace kx2::module

KX2_EXPORT void Kx2SystemProceduresUnloading() {
  kx2::module::g_systemProcedureUnloads.fetch_add(1, std::memory_order_acq_rel);
}
