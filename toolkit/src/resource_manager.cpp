// The resource manager's base kind: the process-wide manager, the resource instance, the
// language taken from it, and the lookups (resource instance first, then the application).
#include <toolkit/ResourceManager.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <kx2/ByteOrder.h>
#include <win/gdi.h>
#include <win/menu.h>
#include <win/module.h>
#include <win/nls.h>
#include <win/resource.h>
#include <win/userres.h>

#include <toolkit/SystemLibrary.h>

namespace {

// One slot for every manager of the module: set by SetResourceInstance, kept across
// manager replacements.
HINSTANCE g_resourceInstance = nullptr;

// The process-wide manager (MFC keeps it in process-local storage).
std::unique_ptr<CKtkResourceManager>& ProcessManager() {
  // A function-local static: empty until GetResourceManager first fills it, and it destroys any
  // installed manager at program exit.
  static std::unique_ptr<CKtkResourceManager> manager;
  return manager;
}

// Passed to the three enumeration callbacks through their LONG_PTR parameter; found holds the last
// nonzero language seen.
struct LanguageScan {
  WORD found = 0;
};

// Returning FALSE stops EnumResourceLanguagesW. For languages 1033 then 1049, found becomes 1033
// and the walk goes on, then 1049 stops it; a resource only in 1033 leaves found at 1033 and the
// walk continues.
BOOL OnLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  auto* scan = reinterpret_cast<LanguageScan*>(param);
  if (language != 0) scan->found = language;
  return language == 0 || language == 1033;  // the first language other than 1033 ends the walk
}

BOOL OnName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
  EnumResourceLanguagesW(module, type, name, OnLanguage, param);
  auto* scan = reinterpret_cast<LanguageScan*>(param);
  // The same test as OnLanguage, so a stop deep in the walk also ends the name and type
  // enumerations; if every resource is language 0 or 1033, the whole module is walked.
  return scan->found == 0 || scan->found == 1033;
}

BOOL OnType(HMODULE module, LPWSTR type, LONG_PTR param) {
  EnumResourceNamesW(module, type, OnName, param);
  auto* scan = reinterpret_cast<LanguageScan*>(param);
  return scan->found == 0 || scan->found == 1033;
}

// The resource instance when it holds the resource.
HINSTANCE InstanceHolding(LPCWSTR name, LPCWSTR type) {
  // Null when no slot is set or the slot's module lacks this resource, which sends callers on to
  // the application's resources.
  return g_resourceInstance && FindResourceW(g_resourceInstance, name, type) ? g_resourceInstance : nullptr;
}

// String id from the string-table block of a module: FALSE when the block is missing, the
// walk runs past the block, or the string is empty.
BOOL StringFromBlock(HINSTANCE module, UINT id, CString* out) {
  // String tables hold 16 strings per block, so id 35 is in block 3 at index 3.
  HRSRC block = FindResourceW(module, MAKEINTRESOURCEW(id / 16 + 1), RT_STRING);
  HGLOBAL loaded = block ? LoadResource(module, block) : nullptr;
  const auto* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (!data) return FALSE;
  const size_t size = SizeofResource(module, block);
  size_t at = 0;
  for (UINT index = 0;; ++index) {
    if (at + 2 > size) return FALSE;
    // Each entry is a little-endian 16-bit count of UTF-16 units followed by those units, with no
    // terminator.
    const size_t length = kx2::LoadLe16(data + at);
    at += 2;
    // Written as a subtraction because at never exceeds size at this point, so no length can carry
    // the read past the block.
    if (length * 2 > size - at) return FALSE;
    if (index == id % 16) {
      // An empty string counts as absent, so that LoadString falls through to the application.
      if (length == 0) return FALSE;
      std::vector<WCHAR> text(length);
      std::memcpy(text.data(), data + at, length * 2);
      *out = CString(text.data(), static_cast<int>(length));
      return TRUE;
    }
    at += length * 2;
  }
}

}  // namespace

// Starts in English. The icon-title font's charset is stored only when the system query succeeds;
// otherwise the member keeps its initial value.
CKtkResourceManager::CKtkResourceManager() : language_(FindLanguageInfo(1033)) {
  LOGFONTW font{};
  if (SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof font, &font, 0)) iconTitleCharSet_ = font.lfCharSet;
}

CKtkResourceManager::~CKtkResourceManager() {
  // Only a manager that loaded its own library frees it, and the slot is cleared first when it
  // names that library.
  if (!ownModule_) return;
  // The slot must never name a library that is gone.
  if (g_resourceInstance == ownModule_) g_resourceInstance = nullptr;
  FreeLibrary(ownModule_);
}

BOOL CKtkResourceManager::Close() {
  // FALSE when nothing is owned, so a second Close returns FALSE and frees nothing.
  if (!ownModule_) return FALSE;
  if (g_resourceInstance == ownModule_) g_resourceInstance = nullptr;
  BOOL result = FreeLibrary(ownModule_);
  ownModule_ = nullptr;
  return result;
}

// These fallbacks apply only when no table row is set; SetLanguage and the constructor always set
// one.
WORD CKtkResourceManager::GetLanguage() const { return language_ ? language_->languageId : 1033; }

UINT CKtkResourceManager::GetCodePage() const { return language_ ? language_->codePage : CP_ACP; }

// Walks the resource instance for a language other than 0 and 1033. With no instance, or with no
// nonzero language, found stays 0 and SetLanguage picks English. found is returned as it is, even
// when it is 0 or an id missing from the table.
WORD CKtkResourceManager::ReloadLanguage() {
  LanguageScan scan;
  if (g_resourceInstance) EnumResourceTypesW(g_resourceInstance, OnType, reinterpret_cast<LONG_PTR>(&scan));
  SetLanguage(scan.found);
  return scan.found;
}

WORD CKtkResourceManager::SetResourceInstance(HINSTANCE instance) {
  // The slot serves every manager in the module, but only this manager's language is reloaded.
  g_resourceInstance = instance;
  return ReloadLanguage();
}

HINSTANCE CKtkResourceManager::GetResourceInstance() { return g_resourceInstance; }

void CKtkResourceManager::SetLanguage(WORD languageId) {
  const LanguageInfo* info = FindLanguageInfo(languageId);
  language_ = info ? info : FindLanguageInfo(1033);
}

CString CKtkResourceManager::GetString(UINT id, BOOL* error) {
  CString text;
  const BOOL loaded = LoadString(&text, id);
  // Set to TRUE when neither the resource instance nor the application had a non-empty string.
  if (error) *error = !loaded;
  return text;
}

BOOL CKtkResourceManager::LoadString(CString* out, UINT id) {
  if (!out) return FALSE;
  // The resource instance is tried first, then CString::LoadString searches the application; a
  // failed block lookup leaves out untouched.
  if (g_resourceInstance && StringFromBlock(g_resourceInstance, id, out)) return TRUE;
  return out->LoadString(id);
}

BOOL CKtkResourceManager::LoadMenu(CMenu* menu, UINT id) {
  if (!menu) return FALSE;
  LPCWSTR name = MAKEINTRESOURCEW(id);
  // When the instance holds the menu but loading or attaching it fails, the application's menu is
  // tried as well.
  if (HINSTANCE instance = InstanceHolding(name, RT_MENU)) {
    if (menu->Attach(LoadMenuW(instance, name))) return TRUE;
  }
  return menu->Attach(LoadMenuW(AfxFindResourceHandle(name, RT_MENU), name));
}

BOOL CKtkResourceManager::LoadToolBar(CToolBar* toolBar, UINT id) {
  if (!toolBar) return FALSE;
  // CToolBar::LoadToolBar finds its resources through MFC's current resource handle, so the switch
  // points that handle at the resource instance until this function returns.
  CKtkResourceStateSwitch useInstance;
  return toolBar->LoadToolBar(id);
}

BOOL CKtkResourceManager::LoadBitmap(CBitmap* bitmap, UINT id) {
  if (!bitmap) return FALSE;
  LPCWSTR name = MAKEINTRESOURCEW(id);
  if (HINSTANCE instance = InstanceHolding(name, RT_BITMAP)) {
    if (bitmap->Attach(LoadBitmapW(instance, name))) return TRUE;
  }
  return bitmap->Attach(LoadBitmapW(AfxFindResourceHandle(name, RT_BITMAP), name));
}

HCURSOR CKtkResourceManager::LoadCursor(UINT id) {
  LPCWSTR name = MAKEINTRESOURCEW(id);
  if (HINSTANCE instance = InstanceHolding(name, RT_GROUP_CURSOR)) {
    if (HCURSOR cursor = LoadCursorW(instance, name)) return cursor;
  }
  return LoadCursorW(AfxFindResourceHandle(name, RT_GROUP_CURSOR), name);
}

HGLOBAL CKtkResourceManager::FindDialogTemplate(LPCWSTR name) {
  HINSTANCE module = InstanceHolding(name, RT_DIALOG);
  // Falls back to the application when the resource instance lacks the dialog; the result is null
  // when neither module has it.
  if (!module) module = AfxFindResourceHandle(name, RT_DIALOG);
  HRSRC found = module ? FindResourceW(module, name, RT_DIALOG) : nullptr;
  return found ? LoadResource(module, found) : nullptr;
}

const DLGTEMPLATE* CKtkResourceManager::LoadDialogTemplate(UINT id) {
  HGLOBAL data = FindDialogTemplate(MAKEINTRESOURCEW(id));
  return data ? static_cast<const DLGTEMPLATE*>(LockResource(data)) : nullptr;
}

BOOL CKtkResourceManager::LoadHTML(CString* out, UINT id) {
  if (!out) return FALSE;
  LPCWSTR name = MAKEINTRESOURCEW(id);
  HINSTANCE module = InstanceHolding(name, RT_HTML);
  if (!module) module = AfxFindResourceHandle(name, RT_HTML);
  HRSRC found = module ? FindResourceW(module, name, RT_HTML) : nullptr;
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const auto* bytes = loaded ? static_cast<LPCSTR>(LockResource(loaded)) : nullptr;
  if (!bytes) return FALSE;
  const DWORD size = SizeofResource(module, found);
  // The cap keeps size + 1 within int for the buffer length and the conversion count.
  if (size == 0 || size > 0x3FFFFFFF) return FALSE;
  // Room for every byte as one unit, and a terminator.
  WCHAR* text = out->GetBufferSetLength(static_cast<int>(size) + 1);
  // Each input byte yields at most one UTF-16 unit, so size + 1 units always leave room, and
  // zeroing them terminates whatever the conversion writes.
  std::memset(text, 0, (size + 1) * sizeof(WCHAR));
  const int units = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(size), text, static_cast<int>(size) + 1);
  // -1 measures up to the first NUL, so a NUL byte in the resource ends the text there; a failed
  // conversion leaves the string empty and the result FALSE. For example, a 5-byte ASCII resource
  // gets a 6-unit buffer and a length of 5.
  out->ReleaseBuffer(units > 0 ? -1 : 0);
  return units > 0 && !out->IsEmpty();
}

HICON CKtkResourceManager::LoadIcon(UINT id, int cx, int cy) { return LoadIcon(MAKEINTRESOURCEW(id), cx, cy); }

HICON CKtkResourceManager::LoadIcon(LPCWSTR name, int cx, int cy) {
  if (HINSTANCE instance = InstanceHolding(name, RT_GROUP_ICON)) {
    // LoadImageW picks the icon image closest to cx by cy; if the resource instance fails, the
    // application's icon is tried.
    if (HICON icon = static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR))) return icon;
  }
  return static_cast<HICON>(
      LoadImageW(AfxFindResourceHandle(name, RT_GROUP_ICON), name, IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
}

// Looks only in the given module, not the resource instance. The group directory names the image
// id that best fits cx by cy, and that image's bits become the icon.
HICON CKtkResourceManager::CreateIconFromResource(HINSTANCE instance, LPCWSTR name, int cx, int cy) {
  HRSRC group = FindResourceW(instance, name, RT_GROUP_ICON);
  HGLOBAL groupData = group ? LoadResource(instance, group) : nullptr;
  auto* directory = groupData ? static_cast<BYTE*>(LockResource(groupData)) : nullptr;
  if (!directory) return nullptr;
  const int id = LookupIconIdFromDirectoryEx(directory, TRUE, cx, cy, 0);
  HRSRC image = id ? FindResourceW(instance, MAKEINTRESOURCEW(id), RT_ICON) : nullptr;
  HGLOBAL imageData = image ? LoadResource(instance, image) : nullptr;
  auto* bits = imageData ? static_cast<BYTE*>(LockResource(imageData)) : nullptr;
  if (!bits) return nullptr;
  return CreateIconFromResourceEx(bits, SizeofResource(instance, image), TRUE, 0x30000, cx, cy, 0);
}

int CKtkResourceManager::ShowMessageBox(UINT id, UINT type) {
  CString text;
  LoadString(&text, id);
  const UINT codePage = GetCodePage();
  // An id with no string still shows a box, with empty text.
  if (codePage == 1256 || codePage == 1255) type |= MB_RTLREADING;
  return AfxMessageBox(text, type);
}

// ---- The process-wide manager --------------------------------------------------------------

CKtkResourceManager* GetResourceManager() {
  auto& manager = ProcessManager();
  // Created on first use; a failed allocation raises an MFC exception instead of leaving the
  // manager null.
  if (!manager) {
    manager.reset(new (std::nothrow) CKtkResourceManager);
    if (!manager) AfxThrowInvalidArgException();
  }
  return manager.get();
}

// Takes ownership of replacement. An invalid one is deleted, and a valid one replaces, and so
// destroys, the manager installed before.
BOOL SetResourceManager(CKtkResourceManager* replacement) {
  if (!replacement) return FALSE;
  auto& installed = ProcessManager();
  // Installing the manager already in force is a reload: it stays installed, so it must
  // neither be deleted here nor replaced by itself.
  if (replacement == installed.get()) {
    if (!replacement->IsValid()) return FALSE;
    replacement->ReloadLanguage();
    return TRUE;
  }
  if (!replacement->IsValid()) {
    delete replacement;
    return FALSE;
  }
  // The language is read while the old manager is still installed; reset then destroys that old
  // manager.
  replacement->ReloadLanguage();
  installed.reset(replacement);
  return TRUE;
}

BOOL SetResourceFile(LPCWSTR path) {
  const CString file(path);
  // Only the last three characters are compared, lowercased, so "skin.XML" and any name ending in
  // xml take the XML manager, and paths shorter than four characters never do.
  CString extension = file.GetLength() < 4 ? CString() : file.Right(3);
  extension.MakeLower();
  if (extension == u"xml") return SetResourceManager(new CKtkResourceManagerXML(file));
  auto* manager = new CKtkResourceManager;
  // An empty path or a failed load leaves ownModule_ null and points the slot at the application's
  // own instance, so nothing is freed later.
  HINSTANCE module = file.IsEmpty() ? nullptr : ktk::LoadSystemLibrary(file);
  manager->ownModule_ = module;
  manager->SetResourceInstance(module ? module : AfxGetModuleState()->m_hCurrentInstanceHandle);
  return SetResourceManager(manager);
}

// ---- Helpers ---------------------------------------------------------------------------------

CKtkW2A::CKtkW2A(LPCWSTR text) {
  if (!text || !*text) return;
  // May create the process-wide manager on first use.
  const UINT codePage = GetResourceManager()->GetCodePage();
  // The first call measures the result including its terminator, and n of 1 or less leaves text_
  // empty. For "abc", n is 4: the buffer takes 4 bytes, then the terminator is cut off.
  const int n = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return;
  text_.resize(static_cast<size_t>(n));
  WideCharToMultiByte(codePage, 0, text, -1, &text_[0], n, nullptr, nullptr);
  text_.resize(static_cast<size_t>(n - 1));
}

CKtkA2W::CKtkA2W(LPCSTR text) {
  if (!text || !*text) return;
  const UINT codePage = GetResourceManager()->GetCodePage();
  // The same steps as CKtkW2A, from the manager's code page to UTF-16.
  const int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (n <= 1) return;
  text_.resize(static_cast<size_t>(n));
  MultiByteToWideChar(codePage, 0, text, -1, &text_[0], n);
  text_.resize(static_cast<size_t>(n - 1));
}

CKtkResourceStateSwitch::CKtkResourceStateSwitch() {
  // Without a resource instance the switch does nothing, and the destructor has nothing to
  // restore.
  if (!g_resourceInstance) return;
  state_ = AfxGetModuleState();
  previous_ = state_->m_hCurrentResourceHandle;
  // The previous handle comes back when the switch is destroyed, so nested switches unwind in
  // reverse order, as locals do.
  state_->m_hCurrentResourceHandle = g_resourceInstance;
}

CKtkResourceStateSwitch::~CKtkResourceStateSwitch() {
  if (state_) state_->m_hCurrentResourceHandle = previous_;
}
