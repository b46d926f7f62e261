// Finding the platform's and the common controls' versions, which decide how the skin paints.
#include "ornatex/core/platform_version.h"

#include <kx2/Module.h>
#include <toolkit/SystemLibrary.h>
#include <win/commctrl.h>
#include <win/module.h>

namespace {

typedef HRESULT (*DllGetVersionProc)(DLLVERSIONINFO*);

// A larger major wins outright, and an equal major compares the minors. E.g. 6.0 against 5.1 is
// true, and 5.0 against 5.1 is false.
bool AtLeast(const OSVERSIONINFOW& v, DWORD major, DWORD minor) {
  return v.dwMajorVersion > major || (v.dwMajorVersion == major && v.dwMinorVersion >= minor);
}

// The DllGetVersion answer of a module, if it has one.
bool ModuleVersion(HMODULE module, DWORD* major, DWORD* minor) {
  // A null module, or one without the export, returns false without touching *major or *minor.
  // Only S_OK counts as an answer.
  auto get = module ? kx2::ProcAs<DllGetVersionProc>(::GetProcAddress(module, "DllGetVersion")) : nullptr;
  if (!get) return false;
  DLLVERSIONINFO info{};
  info.cbSize = sizeof info;
  if (get(&info) != S_OK) return false;
  *major = info.dwMajorVersion;
  *minor = info.dwMinorVersion;
  return true;
}

}  // namespace

const OSVERSIONINFOW& KtkOsVersion() {
  // Read once and cached for the process. If GetVersionExW fails, the fields stay zero, and every
  // KtkIs test below then returns FALSE.
  static const OSVERSIONINFOW version = [] {
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    GetVersionExW(&v);
    return v;
  }();
  return version;
}

BOOL KtkIsWindows95() {
  const auto& v = KtkOsVersion();
  return v.dwPlatformId == 1 && v.dwMajorVersion == 4 && v.dwMinorVersion < 10;
}

BOOL KtkIsWindows9x() { return KtkOsVersion().dwPlatformId == 1; }

BOOL KtkIsNT4OrLater() {
  const auto& v = KtkOsVersion();
  return v.dwPlatformId >= 2 && v.dwMajorVersion >= 4;
}

BOOL KtkIsWindows2000OrLater() {
  const auto& v = KtkOsVersion();
  return v.dwPlatformId >= 2 && v.dwMajorVersion >= 5;
}

BOOL KtkIsExactlyNT4() {
  const auto& v = KtkOsVersion();
  return v.dwPlatformId == 2 && v.dwMajorVersion == 4 && v.dwMinorVersion == 0;
}

BOOL KtkIsXPOrLater() {
  const auto& v = KtkOsVersion();
  return v.dwPlatformId > 1 && AtLeast(v, 5, 1);
}

BOOL KtkIsVistaOrLater() {
  const auto& v = KtkOsVersion();
  return v.dwPlatformId > 1 && AtLeast(v, 6, 0);
}

// Computed once, with the major in the high 16 bits and the minor in the low 16, so 6.10 becomes
// 0x6000A. A COMCTL32 that gives no version yields the fixed fallback instead.
DWORD KtkGetComCtlVersion() {
  static const DWORD version = [] {
    CKtkModuleHandle comctl(u"COMCTL32.DLL");
    DWORD major = 0, minor = 0;
    if (!comctl.GetVersion(&major, &minor)) return DWORD{0x40000};
    return (major << 16) | (minor & 0xFFFF);
  }();
  return version;
}

// Drops whatever was held first. m_origin then records whether the handle was found already loaded
// or was loaded here, and Release frees only the latter. On failure m_hModule is null and m_origin
// stays kNone.
BOOL CKtkModuleHandle::Open(LPCWSTR name) {
  Release();
  if (!name) return FALSE;
  m_name = name;
  if ((m_hModule = GetModuleHandleW(name)) != nullptr) {
    m_origin = kFoundLoaded;
  } else if ((m_hModule = ktk::LoadSystemLibrary(name)) != nullptr) {
    m_origin = kLoadedHere;
  }
  return m_hModule != nullptr;
}

void CKtkModuleHandle::Release() {
  if (m_hModule && m_origin == kLoadedHere) FreeLibrary(m_hModule);
  m_hModule = nullptr;
  m_origin = kNone;
  // Resetting this makes the next GetVersion ask the new module.
  versionRead_ = 0;
}

// versionRead_ has three states: 0 means not yet asked, 1 means answered, and -1 means no answer.
// DllGetVersion therefore runs at most once per opened module.
BOOL CKtkModuleHandle::GetVersion(DWORD* major, DWORD* minor) {
  if (versionRead_ == 0) versionRead_ = ModuleVersion(m_hModule, &major_, &minor_) ? 1 : -1;
  if (versionRead_ < 0) return FALSE;
  if (major) *major = major_;
  if (minor) *minor = minor_;
  return TRUE;
}

// A minimum of zero skips the version check. Otherwise the export is withheld when the module
// reports no version or is older. E.g. a minimum of 6.0 against version 5.82 returns null, since 5
// < 6.
FARPROC CKtkModuleHandle::GetProcAddress(LPCSTR name, DWORD minMajor, DWORD minMinor) {
  if (!m_hModule) return nullptr;
  if (minMajor || minMinor) {
    DWORD major = 0, minor = 0;
    if (!GetVersion(&major, &minor)) return nullptr;
    if (major < minMajor || (major == minMajor && minor < minMinor)) return nullptr;
  }
  return ::GetProcAddress(m_hModule, name);
}
