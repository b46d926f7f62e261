// Loading the import plug-in and calling it as the host does.
#include "plugin.h"

#include <win/kernel.h>

namespace vantorel::cli {

// Loads the plug-in and binds each export. On failure it writes the reason into error and returns
// false; a loaded module_ is kept for the destructor to free.
bool ImportPlugin::Load(std::string* error) {
  module_ = LoadLibraryW(u"TqFoliant.afd");
  if (!module_) {
    *error = "cannot load TqFoliant.afd (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // Each entry pairs an export name with the member pointer it fills, so one loop binds all six.
  struct Binding {
    const char* name;
    FARPROC* slot;
  } bindings[] = {
      {"FoundFilter", reinterpret_cast<FARPROC*>(&foundFilter)},
      {"IteratorFilter", reinterpret_cast<FARPROC*>(&iteratorFilter)},
      {"DiscoveryFilter", reinterpret_cast<FARPROC*>(&discoveryFilter)},
      {"ImportExport", reinterpret_cast<FARPROC*>(&importExport)},
      {"ImportExportEx", reinterpret_cast<FARPROC*>(&importExportEx)},
      {"Options", reinterpret_cast<FARPROC*>(&options)},
  };
  for (const Binding& b : bindings) {
    *b.slot = GetProcAddress(module_, b.name);
    // Stops at the first missing export, leaving the later slots untouched.
    if (!*b.slot) {
      *error = std::string("TqFoliant.afd has no export ") + b.name;
      return false;
    }
  }
  return true;
}

ImportPlugin::~ImportPlugin() {
  // Frees the library only when Load got as far as loading it.
  if (module_) FreeLibrary(module_);
}

}  // namespace vantorel::cli
