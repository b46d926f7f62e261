// The host's application object: the services, fonts and settings the modules ask it for.
#include "app/application.h"

#include <map>
#include <mutex>
#include <new>

#include <kx2/Module.h>
#include <hostapi/exports.h>
#include <vantorel/host_api.h>

#include "core/guid_source.h"
#include "xml/xml_factory.h"

namespace vantorel::detail {
namespace {

// The faces the host offers. Fixed, so that an import resolves faces the same way on
// every machine.
const char16_t* const kFaces[] = {u"Arial",           u"Calibri",      u"Cambria", u"Courier New",
                                  u"DejaVu Sans",     u"DejaVu Serif", u"Georgia", u"Tahoma",
                                  u"Times New Roman", u"Trebuchet MS", u"Verdana"};
// The faces are read by 1-based position, so valid positions run from 1 to this count (11 here).
constexpr size_t kFaceCount = sizeof kFaces / sizeof kFaces[0];
constexpr char16_t kDefaultFace[] = u"Arial";

class VtlFontList : public RefCounted<IVtlFontList> {
 public:
  const char* Kind() const override { return "font list"; }
  ULONG_PTR GetFirstPosition(LONG, LONG) override { return 1; }
  // Position 0 and any position past the last face give null; after the last face, 11 giving
  // "Verdana", the position becomes 0, so the next call returns null and ends the walk.
  LPCWSTR GetNextName(ULONG_PTR* position, LONG, LONG) override {
    if (!position || *position == 0 || *position > kFaceCount) return nullptr;
    LPCWSTR name = kFaces[*position - 1];
    *position = *position < kFaceCount ? *position + 1 : 0;
    return name;
  }
};

class VtlFontSettings : public RefCounted<IVtlFontSettings> {
 public:
  const char* Kind() const override { return "font settings"; }
  BOOL GetDefaultFaceName(LONG, LPWSTR buffer) override {
    if (!buffer) return FALSE;
    // The bound counts kDefaultFace's terminating null, so six units are written, null included;
    // the caller's buffer must hold at least that many.
    for (size_t i = 0; i < sizeof kDefaultFace / sizeof kDefaultFace[0]; ++i) buffer[i] = kDefaultFace[i];
    return TRUE;
  }
};

// Image entries the host holds, by path.
class VtlResourceCache : public RefCounted<IVtlResourceCache> {
 public:
  const char* Kind() const override { return "resource cache"; }
  // A null path and a path with no entry both give 0, so an entry of 0 can never be told apart
  // from no entry.
  ULONG_PTR LookupImage(LPCWSTR path) override {
    if (!path) return 0;
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Images().find(path);
    return it == Images().end() ? 0 : it->second;
  }
  BOOL RestoreImage(LPCWSTR path, ULONG_PTR entry) override {
    if (!path) return FALSE;
    std::lock_guard<std::mutex> guard(Lock());
    // An entry of 0 removes the path's entry, which keeps 0 meaning "none" in LookupImage.
    if (entry)
      Images()[path] = entry;
    else
      Images().erase(path);
    return TRUE;
  }
  // Each call makes a new object, which is null if the allocation fails.
  IVtlFontSettings* GetFontSettings() override { return new (std::nothrow) VtlFontSettings; }

 private:
  // The lock and the map are statics shared by every cache object, so the separate objects
  // GetResourceCache hands out all see the same entries.
  static std::mutex& Lock() {
    static std::mutex m;
    return m;
  }
  static std::map<std::u16string, ULONG_PTR>& Images() {
    // The map is allocated once and never freed, so it remains usable during static destruction.
    static auto* images = new std::map<std::u16string, ULONG_PTR>;
    return *images;
  }
};

}  // namespace

VtlApplication::VtlApplication() {
  documents_ = Ref<VtlDocumentManager>(new VtlDocumentManager);
  files_ = Ref<VtlFileStore>(new VtlFileStore);
}

HRESULT VtlApplication::QueryInterface(REFIID iid, void** out) {
  // Only IVtlUnknown is answered, and no AddRef is needed because counting is a no-op here.
  if (!out) return E_POINTER;
  if (iid == kIID_IVtlUnknown) {
    *out = static_cast<IVtlUnknown*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// The font list, XML factory and resource cache getters return a fresh object on each call, and
// the font list and cache are null when allocation fails.
IVtlFontList* VtlApplication::GetFontList() { return new (std::nothrow) VtlFontList; }
IKX2XMLFactory* VtlApplication::GetXMLFactory() { return NewXmlFactory(); }
IVtlResourceCache* VtlApplication::GetResourceCache() { return new (std::nothrow) VtlResourceCache; }

VtlApplication& TheApplication() {
  // Built on first use and never destroyed: modules may call it while the process ends.
  static VtlApplication* app = new VtlApplication;
  return *app;
}

}  // namespace vantorel::detail

KX2_EXPORT IVtlApplication* VtlGetApplication() { return &vantorel::detail::TheApplication(); }

KX2_EXPORT IVtlObject* VtlCreateObject(LONG classId) {
  // Any exception from NewModelObject becomes a null result, so none crosses the exported
  // boundary.
  try {
    return vantorel::detail::NewModelObject(classId);
  } catch (...) {
    return nullptr;
  }
}

// The modules bind the two exports by ordinal.
KX2_EXPORT_ORDINALS({kVtlOrdinalGetApplication, "VtlGetApplication"}, {kVtlOrdinalCreateObject, "VtlCreateObject"});

namespace vantorel {

void CloseAllDocuments() { detail::TheApplication().documents().CloseAll(); }

// The file store's keys keep counting up; only the 1, 2, ... order numbers restart.
void ResetHostCounters() {
  detail::ResetGuidCounter();
  detail::TheApplication().documents().ResetNumbering();
  detail::TheApplication().files().ResetNumbering();
}

}  // namespace vantorel
