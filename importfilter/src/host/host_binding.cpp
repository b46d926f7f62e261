// The host application as the plug-in reaches it: bound by ordinal once, on first use.
#include <foliant/host_binding.h>

#include <hostapi/exports.h>
#include <win/module.h>
#include <kx2/Module.h>

namespace {

struct HostExports {
  VtlGetApplicationFunc getApplication = nullptr;
  VtlCreateObjectFunc createObject = nullptr;
};

const HostExports& Host() {
  // Bound by the first caller; a reader asks for it with every object it makes, so later
  // calls cost one check of the guard.
  static const HostExports exports = [] {
    HostExports bound;
    // The host is the process that loaded the plug-in; its module stays loaded for as
    // long as the plug-in can be called, so the reference taken here is never given back.
    HMODULE host = LoadLibraryW(u"VantorelApp.dll");
    if (!host) return bound;
    bound.getApplication =
        kx2::ProcAs<VtlGetApplicationFunc>(GetProcAddress(host, MAKEINTRESOURCEA(kVtlOrdinalGetApplication)));
    bound.createObject =
        kx2::ProcAs<VtlCreateObjectFunc>(GetProcAddress(host, MAKEINTRESOURCEA(kVtlOrdinalCreateObject)));
    return bound;
  }();
  return exports;
}

}  // namespace

IVtlApplication* FoliantHostApplication() {
  const HostExports& h = Host();
  return h.getApplication ? h.getApplication() : nullptr;
}

IVtlObject* FoliantCreateObject(LONG classId) {
  const HostExports& h = Host();
  return h.createObject ? h.createObject(classId) : nullptr;
}
