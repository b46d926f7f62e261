// The manager's data side: the current skin, its loading, the colour filters and the
// skin classes.
#include "ornatex/core/skin_manager.h"

#include <atomic>
#include <mutex>
#include <new>

#include <kx2/LibraryStatics.h>
#include <win/uxtheme.h>

#include "ornatex/core/platform_version.h"
#include "ornatex/schema/resource_file.h"
#include "ornatex/schema/schema.h"
#include "ornatex/schema/skin_class.h"
#include "process_objects.h"
#include "skin_manager_window.h"

CKtkSkinManager::CKtkSkinManager()
    : m_comCtlVersion(KtkGetComCtlVersion()),
      m_isWindows9x(KtkOsVersion().dwPlatformId == VER_PLATFORM_WIN32_WINDOWS),
      m_pModuleState(AfxGetModuleState()) {
  m_pResourceFile = new CKtkSkinManagerResourceFile(this);
  FillRegistry();
  ornatex::StartManagerWindowSide(*this);
}

CKtkSkinManager::~CKtkSkinManager() {
  if (m_pResourceFile) m_pResourceFile->Close();
  m_colorFilters.RemoveAll();
  ReplaceSchema(nullptr);
  if (m_pResourceFile) m_pResourceFile->InternalRelease();
  m_pResourceFile = nullptr;
  FreeRegistry();
  DetachEveryObject();
  ornatex::StopManagerWindowSide(*this);
}

void CKtkSkinManager::AddColorFilter(std::unique_ptr<CKtkSkinManagerColorFilter> filter) {
  if (filter) m_colorFilters.Add(std::move(filter));
}

void CKtkSkinManager::RemoveColorFilters() { m_colorFilters.RemoveAll(); }

CKtkSkinManagerClass* CKtkSkinManager::GetSkinClass(CKtkSkinObject* object, LPCWSTR className) {
  CKtkSkinManagerSchema* schema = ornatex::OwnSchemaOf(object);
  if (!schema) schema = m_pSchema;
  return schema ? KtkSchemaClass(*schema, className) : nullptr;
}

void CKtkSkinManager::ReplaceSchema(CKtkSkinManagerSchema* schema) {
  CKtkSkinManagerSchema* old = m_pSchema;
  m_pSchema = schema;
  if (old) old->InternalRelease();
}

namespace {

// Whether any part of the skin can be drawn: a part names an image (the body image 3007
// among them), or fills its border with colours. A skin without one (an INI cut before its
// parts, colours alone) leaves every skinned button, bar and caption without a look.
constexpr int kBodyImage = 3007;

bool DrawsAnyPart(const CKtkSkinManagerSchema& schema) {
  for (const auto& [key, record] : schema.m_properties) {
    const int id = static_cast<int>(key & KTK_MAX_PROPERTY_ID);
    const bool image = (id >= TMT_IMAGEFILE && id <= TMT_IMAGEFILE5) || id == kBodyImage || id == TMT_GLYPHIMAGEFILE;
    if (image && record.m_type == KTK_PT_STRING && record.m_string && *record.m_string) return true;
    if (id == TMT_BGTYPE && record.m_type == KTK_PT_ENUM && record.m_values[0] == BT_BORDERFILL) return true;
  }
  return false;
}

}  // namespace

BOOL CKtkSkinManager::LoadSkin(LPCWSTR packagePath, LPCWSTR iniName) {
  m_loadErrors.clear();
  // A reader of its own, so that a package that fails leaves the current skin's reader
  // (whose images the current schema still loads) as it was.
  auto* reader = new (std::nothrow) CKtkSkinManagerResourceFile(this);
  if (!reader) return 0;
  CKtkSkinManagerSchema* schema = nullptr;
  int sections = 0;
  DWORD refusal = ERROR_FILE_NOT_FOUND;
  if (!reader->Open(packagePath, iniName)) {
    m_loadErrors.push_back(KtkSkinLoadError{0, "the skin package cannot be opened", {}});
  } else {
    schema = KtkLoadSkinSchema(*reader, &m_loadErrors, &sections);
    if (schema && sections == 0) {
      // Text without one section of a known class (random bytes, another program's INI
      // file) is no skin: made current it would leave every window without a look.
      m_loadErrors.insert(m_loadErrors.begin(), KtkSkinLoadError{0, "no section of a known class: not a skin", {}});
      schema->InternalRelease();
      schema = nullptr;
      refusal = ERROR_INVALID_DATA;
    } else if (schema && !DrawsAnyPart(*schema)) {
      // Loaded, for its colours and metrics may be all a caller wants, but said aloud.
      m_loadErrors.insert(m_loadErrors.begin(),
                          KtkSkinLoadError{0, "no part with an image or a border fill: a skin that draws nothing", {}});
    }
  }
  if (!schema) {
    reader->InternalRelease();
    SetLastError(refusal);
    return 0;
  }
  CKtkSkinManagerResourceFile* oldReader = m_pResourceFile;
  m_pResourceFile = reader;  // the schema holds its own reference to it
  ReplaceSchema(schema);
  if (oldReader) {
    oldReader->Close();
    oldReader->InternalRelease();
  }
  m_pSchema->ReloadMetrics();
  const BOOL wasEnabled = m_enabled;
  m_enabled = TRUE;
  OnSkinChanged(wasEnabled, TRUE);
  return 1;
}

void CKtkSkinManager::RemoveSkin() {
  if (!m_enabled) return;
  m_enabled = FALSE;
  OnSkinChanged(TRUE, FALSE);
}

// ---- The one manager -----------------------------------------------------------------------

namespace {

std::mutex& ManagerLock() {
  static auto* lock = kx2::KeepUntilUnload(new std::mutex);  // outlives every user of the library
  return *lock;
}

// Read without the lock on every skinned window's message; made and freed under it.
std::atomic<CKtkSkinManager*>& ManagerSlot() {
  static std::atomic<CKtkSkinManager*> manager{nullptr};
  return manager;
}

}  // namespace

CKtkSkinManager* KtkSkinManager() {
  if (CKtkSkinManager* made = ManagerSlot().load(std::memory_order_acquire)) return made;
  std::lock_guard<std::mutex> hold(ManagerLock());
  auto& slot = ManagerSlot();
  if (!slot.load()) {
    try {
      slot.store(new CKtkSkinManager, std::memory_order_release);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return slot.load();
}

CKtkSkinManager* KtkSkinManagerIfMade() { return ManagerSlot().load(std::memory_order_acquire); }

namespace ornatex {

void ReleaseSkinManager() {
  CKtkSkinManager* manager = nullptr;
  {
    std::lock_guard<std::mutex> hold(ManagerLock());
    manager = ManagerSlot().exchange(nullptr);
  }
  delete manager;
}

}  // namespace ornatex
