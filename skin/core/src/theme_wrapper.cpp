// Calling the visual-style service when it is present, without linking it.
#include "ornatex/core/theme_wrapper.h"

#include <array>
#include <memory>

#include <kx2/LibraryStatics.h>
#include <kx2/Module.h>
#include <toolkit/SystemLibrary.h>
#include <win/module.h>

#include "ornatex/core/platform_version.h"
#include "process_objects.h"

namespace {

// The table has room for every uxtheme function the framework may call; these are the
// ones called so far, by their slot.
constexpr int kFunctionSlots = 52;
// Each slot indexes both kNames and the functions array, so a new slot needs its name at the same
// position and must stay below kFunctionSlots.
enum Slot { kOpenThemeData, kCloseThemeData, kIsAppThemed, kIsThemeActive, kGetCurrentThemeName, kGetThemeColor };
constexpr const char* kNames[] = {"OpenThemeData", "CloseThemeData",      "IsAppThemed",
                                  "IsThemeActive", "GetCurrentThemeName", "GetThemeColor"};

typedef HTHEME (*OpenThemeDataProc)(HWND, LPCWSTR);
typedef HRESULT (*CloseThemeDataProc)(HTHEME);
typedef BOOL (*IsAppThemedProc)();
typedef HRESULT (*GetCurrentThemeNameProc)(LPWSTR, int, LPWSTR, int, LPWSTR, int);
// GetThemeColor's pointer type; IsThemeActive shares IsAppThemedProc because both take no
// arguments and return BOOL.
typedef HRESULT (*GetThemeColorProc)(HTHEME, int, int, int, COLORREF*);

// Holds one library handle from construction, the function addresses looked up on demand and
// cached per slot, and the common-controls version read once.
struct FunctionTable {
  HMODULE uxtheme = nullptr;
  std::array<FARPROC, kFunctionSlots> functions{};
  DWORD comctlVersion = 0;

  FunctionTable() : uxtheme(ktk::LoadSystemLibrary(u"UXTHEME.DLL")), comctlVersion(KtkGetComCtlVersion()) {}

  // A null entry is looked up again on every call, so a failed lookup is retried; without a
  // library handle, every function comes back null.
  FARPROC Function(Slot slot) {
    FARPROC& f = functions[slot];
    if (!f && uxtheme) f = GetProcAddress(uxtheme, kNames[slot]);
    return f;
  }

  // The loaded uxtheme is another library than the one the addresses came from.
  void Check() {
    // When the module now loaded under that name differs from the stored one, including when it is
    // no longer loaded at all, the table adopts it and forgets every cached address so each is
    // looked up again from it.
    HMODULE loaded = GetModuleHandleW(u"UXTHEME.DLL");
    if (loaded == uxtheme) return;
    uxtheme = loaded;
    functions.fill(nullptr);
  }
};

// Any nonzero table number maps to the second slot. Looking a slot up never creates a table.
std::unique_ptr<FunctionTable>& TableSlot(int table) {
  // Emptied by the library stop, deleted after the library's last static destructor.
  static auto* slots = kx2::KeepUntilUnload(new std::array<std::unique_ptr<FunctionTable>, 2>);
  return (*slots)[table ? 1 : 0];
}

// A table is created on first use, so the library is loaded at a wrapper's first call rather than
// at its construction.
FunctionTable& Table(int table) {
  auto& slot = TableSlot(table);
  if (!slot) slot = std::make_unique<FunctionTable>();
  return *slot;
}

// A failure inside the system call counts as the function missing.
template <class Result, class Body>
Result Shielded(Result missing, Body&& body) {
  try {
    return body();
  } catch (...) {
    return missing;
  }
}

}  // namespace

namespace ornatex {

// Destroys both tables; the next wrapper call creates a fresh one and loads the library again.
void ReleaseThemeTables() {
  TableSlot(0).reset();
  TableSlot(1).reset();
}

}  // namespace ornatex

// Table 0 never re-checks which uxtheme is loaded; any other number does, on open, on name queries
// and on IsThemeActive without a handle.
CKtkWinThemeWrapper::CKtkWinThemeWrapper(int table) : m_table(table) {}

CKtkWinThemeWrapper::~CKtkWinThemeWrapper() { CloseThemeData(); }

// Any handle this wrapper already holds is closed first, so each wrapper holds at most one theme
// handle.
HTHEME CKtkWinThemeWrapper::OpenThemeData(HWND window, LPCWSTR classList) {
  FunctionTable& t = Table(m_table);
  if (m_table) t.Check();
  CloseThemeData();
  auto open = kx2::ProcAs<OpenThemeDataProc>(t.Function(kOpenThemeData));
  m_hTheme = open ? Shielded<HTHEME>(nullptr, [&] { return open(window, classList); }) : nullptr;
  return m_hTheme;
}

// The handle is cleared even when CloseThemeData cannot be found, so it is never closed twice.
void CKtkWinThemeWrapper::CloseThemeData() {
  if (!m_hTheme) return;
  if (auto close = kx2::ProcAs<CloseThemeDataProc>(Table(m_table).Function(kCloseThemeData)))
    Shielded<HRESULT>(E_FAIL, [&] { return close(m_hTheme); });
  m_hTheme = nullptr;
}

// Without an open theme handle this answers 0, whatever the system would say.
BOOL CKtkWinThemeWrapper::IsAppThemed() {
  if (!m_hTheme) return 0;
  auto themed = kx2::ProcAs<IsAppThemedProc>(Table(m_table).Function(kIsAppThemed));
  return themed ? Shielded<BOOL>(0, [&] { return themed(); }) : 0;
}

// Needs no handle. It re-checks the module only when no theme is open, so an open handle is not
// orphaned by a module switch.
BOOL CKtkWinThemeWrapper::IsThemeActive() {
  FunctionTable& t = Table(m_table);
  if (!m_hTheme && m_table) t.Check();
  auto active = kx2::ProcAs<IsAppThemedProc>(t.Function(kIsThemeActive));
  return active ? Shielded<BOOL>(0, [&] { return active(); }) : 0;
}

HRESULT CKtkWinThemeWrapper::GetCurrentThemeName(LPWSTR fileName, int fileNameSize, LPWSTR colorName, int colorNameSize,
                                                 LPWSTR sizeName, int sizeNameSize) {
  FunctionTable& t = Table(m_table);
  if (m_table) t.Check();
  auto name = kx2::ProcAs<GetCurrentThemeNameProc>(t.Function(kGetCurrentThemeName));
  if (!name) return E_FAIL;
  return Shielded<HRESULT>(
      E_FAIL, [&] { return name(fileName, fileNameSize, colorName, colorNameSize, sizeName, sizeNameSize); });
}

// The stored handle is passed as it is, even when null, and no module check is made here.
HRESULT CKtkWinThemeWrapper::GetThemeColor(int part, int state, int property, COLORREF* color) {
  auto get = kx2::ProcAs<GetThemeColorProc>(Table(m_table).Function(kGetThemeColor));
  if (!get) return E_FAIL;
  return Shielded<HRESULT>(E_FAIL, [&] { return get(m_hTheme, part, state, property, color); });
}

// Null when the table has not been created yet or the library could not be loaded.
HMODULE CKtkWinThemeWrapper::TableModule(int table) {
  auto& slot = TableSlot(table);
  return slot ? slot->uxtheme : nullptr;
}

// Counts the non-null cached addresses; for example, after a single IsThemeActive call on a fresh
// table it gives 1.
int CKtkWinThemeWrapper::CachedFunctions(int table) {
  auto& slot = TableSlot(table);
  int n = 0;
  if (slot)
    for (FARPROC f : slot->functions) n += f != nullptr;
  return n;
}
