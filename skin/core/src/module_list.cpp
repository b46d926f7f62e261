// Listing the modules loaded in the process, through PSAPI or ToolHelp, whichever is there.
#include "ornatex/core/module_list.h"

#include <mutex>

#include <kx2/LibraryStatics.h>
#include <kx2/Module.h>
#include <toolkit/SystemLibrary.h>
#include <win/module.h>
#include <win/processthreads.h>
#include <win/psapi.h>
#include <win/tlhelp32.h>

#include "ornatex/core/platform_version.h"

namespace {

// Signatures for the functions this file fetches with GetProcAddress. kx2::ProcAs turns each
// stored FARPROC into one of these before it is called.
typedef BOOL (*EnumProcessModulesProc)(HANDLE, HMODULE*, DWORD, LPDWORD);
typedef BOOL (*GetModuleInformationProc)(HANDLE, HMODULE, LPMODULEINFO, DWORD);
typedef HANDLE (*CreateSnapshotProc)(DWORD, DWORD);
typedef BOOL (*ModuleWalkProc)(HANDLE, LPMODULEENTRY32W);

constexpr DWORD kQueryAndRead = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;  // 0x410

// Finds KERNEL32 only among modules already loaded, so no reference is taken and nothing has to be
// freed. Returns null when either the module or the export is missing.
FARPROC Kernel32Export(const char* name) {
  HMODULE kernel = GetModuleHandleW(u"KERNEL32.DLL");
  return kernel ? GetProcAddress(kernel, name) : nullptr;
}

}  // namespace

// ---- The list ------------------------------------------------------------------------------

CKtkSkinManagerModuleList::Kind CKtkSkinManagerModuleList::ProcessKind() {
  // Decided once, on the first call, and cached for the process. PSAPI wins whenever it can be
  // loaded, and is freed at once because this only probes for it. Otherwise the result is ToolHelp
  // if KERNEL32 exports the snapshot call, else kNone.
  static const Kind kind = [] {
    if (HMODULE psapi = ktk::LoadSystemLibrary(u"PSAPI.DLL")) {
      FreeLibrary(psapi);
      return kPsapi;
    }
    return Kernel32Export("CreateToolhelp32Snapshot") ? kToolHelp : kNone;
  }();
  return kind;
}

// Builds the enumerator that matches ProcessKind. With kNone, enumerator_ stays empty.
CKtkSkinManagerModuleList::CKtkSkinManagerModuleList(DWORD processId) {
  switch (ProcessKind()) {
    case kPsapi:
      enumerator_ = std::make_unique<CPsapiModuleEnumerator>(processId);
      break;
    case kToolHelp:
      enumerator_ = std::make_unique<CToolHelpModuleEnumerator>(processId);
      break;
    case kNone:
      break;
  }
}

CKtkSkinManagerModuleList::~CKtkSkinManagerModuleList() = default;

// ---- PSAPI ---------------------------------------------------------------------------------

CPsapiModuleEnumerator::CPsapiModuleEnumerator(DWORD processId) {
  // Keeps its own reference to PSAPI, dropped by the destructor, so the two function pointers
  // fetched from it stay valid while this object lives.
  psapi_ = ktk::LoadSystemLibrary(u"PSAPI.DLL");
  if (!psapi_) return;
  enumModules_ = GetProcAddress(psapi_, "EnumProcessModules");
  moduleInformation_ = GetProcAddress(psapi_, "GetModuleInformation");
  // Asks for the query and memory-read access that EnumProcessModules and GetModuleInformation
  // need. A failed open leaves process_ null, and then First and GetModuleInfo return FALSE.
  process_ = OpenProcess(kQueryAndRead, FALSE, processId);
}

CPsapiModuleEnumerator::~CPsapiModuleEnumerator() {
  if (process_) CloseHandle(process_);
  if (psapi_) FreeLibrary(psapi_);
}

// Re-reads the module list on every call. The first enumerate call, with no buffer, only reports
// the byte count. The second fills a buffer of that size, e.g. needed = 96 with 8-byte handles
// gives 12 slots. Next then hands out the first entry.
BOOL CPsapiModuleEnumerator::First(HMODULE* module) {
  // Cleared before any check, so a First that fails also ends an earlier walk, and Next then
  // returns FALSE.
  modules_.clear();
  next_ = 0;
  auto enumerate = kx2::ProcAs<EnumProcessModulesProc>(enumModules_);
  if (!enumerate || !process_ || !module) return FALSE;
  DWORD needed = 0;
  // A count of zero is treated as failure, so First returns FALSE rather than walking an empty
  // buffer.
  if (!enumerate(process_, nullptr, 0, &needed) || needed == 0) return FALSE;
  modules_.resize(needed / sizeof(HMODULE));
  DWORD filled = 0;
  if (!enumerate(process_, modules_.data(), static_cast<DWORD>(modules_.size() * sizeof(HMODULE)), &filled)) {
    modules_.clear();
    return FALSE;
  }
  // The list may have shrunk between the two calls; a grown one is cut at what was asked.
  if (filled / sizeof(HMODULE) < modules_.size()) modules_.resize(filled / sizeof(HMODULE));
  return Next(module);
}

// Walks the buffer that First filled. Past its end it returns FALSE and leaves *module untouched.
BOOL CPsapiModuleEnumerator::Next(HMODULE* module) {
  if (!module || next_ >= modules_.size()) return FALSE;
  *module = modules_[next_++];
  return TRUE;
}

// Independent of any First/Next walk: it asks PSAPI about one module directly and skips each null
// output pointer.
BOOL CPsapiModuleEnumerator::GetModuleInfo(HMODULE module, LPVOID* base, DWORD* size, LPVOID* entryPoint) {
  auto information = kx2::ProcAs<GetModuleInformationProc>(moduleInformation_);
  if (!information || !process_) return FALSE;
  MODULEINFO info{};
  if (!information(process_, module, &info, sizeof info)) return FALSE;
  if (base) *base = info.lpBaseOfDll;
  if (size) *size = info.SizeOfImage;
  if (entryPoint) *entryPoint = info.EntryPoint;
  return TRUE;
}

// ---- ToolHelp ------------------------------------------------------------------------------

CToolHelpModuleEnumerator::CToolHelpModuleEnumerator(DWORD processId)
    : processId_(processId), snapshot_(INVALID_HANDLE_VALUE) {
  // The snapshot is taken once, here. First and Next walk the modules as they were when the
  // enumerator was made, and calling First again restarts that same list.
  createSnapshot_ = Kernel32Export("CreateToolhelp32Snapshot");
  first_ = Kernel32Export("Module32FirstW");
  next_ = Kernel32Export("Module32NextW");
  if (auto create = kx2::ProcAs<CreateSnapshotProc>(createSnapshot_)) snapshot_ = create(TH32CS_SNAPMODULE, processId_);
}

CToolHelpModuleEnumerator::~CToolHelpModuleEnumerator() {
  // Skips both INVALID_HANDLE_VALUE (creation failed or was impossible) and null, so only a real
  // snapshot is closed.
  if (snapshot_ != INVALID_HANDLE_VALUE && snapshot_) CloseHandle(snapshot_);
}

// Each walk call gets a fresh entry with dwSize set, as the ToolHelp walk requires. Only the
// module handle is passed back.
BOOL CToolHelpModuleEnumerator::First(HMODULE* module) {
  auto first = kx2::ProcAs<ModuleWalkProc>(first_);
  if (!first || snapshot_ == INVALID_HANDLE_VALUE || !module) return FALSE;
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof entry;
  if (!first(snapshot_, &entry)) return FALSE;
  *module = entry.hModule;
  return TRUE;
}

BOOL CToolHelpModuleEnumerator::Next(HMODULE* module) {
  auto next = kx2::ProcAs<ModuleWalkProc>(next_);
  if (!next || snapshot_ == INVALID_HANDLE_VALUE || !module) return FALSE;
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof entry;
  if (!next(snapshot_, &entry)) return FALSE;
  *module = entry.hModule;
  return TRUE;
}

// Takes a snapshot of its own rather than walking snapshot_, so a First/Next walk in progress
// keeps its place. ToolHelp entries carry no entry point, so on a match *entryPoint is set to
// null.
BOOL CToolHelpModuleEnumerator::GetModuleInfo(HMODULE module, LPVOID* base, DWORD* size, LPVOID* entryPoint) {
  auto create = kx2::ProcAs<CreateSnapshotProc>(createSnapshot_);
  auto first = kx2::ProcAs<ModuleWalkProc>(first_);
  auto next = kx2::ProcAs<ModuleWalkProc>(next_);
  if (!create || !first || !next) return FALSE;
  HANDLE snapshot = create(TH32CS_SNAPMODULE, processId_);
  if (snapshot == INVALID_HANDLE_VALUE || !snapshot) return FALSE;
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof entry;
  BOOL found = FALSE;
  // Stops at the first entry whose handle matches, or when the walk reports no more entries. found
  // stays FALSE for a handle not in the process.
  for (BOOL more = first(snapshot, &entry); more && !found; more = next(snapshot, &entry)) {
    if (entry.hModule != module) continue;
    if (base) *base = entry.modBaseAddr;
    if (size) *size = entry.modBaseSize;
    if (entryPoint) *entryPoint = nullptr;
    found = TRUE;
  }
  CloseHandle(snapshot);
  return found;
}

// ---- System code ---------------------------------------------------------------------------

namespace {

// Both ends are excluded. With low 0x1000 and high 0x3000, 0x1000 is outside, 0x1001 is inside,
// and 0x3000 is outside.
struct Range {
  uintptr_t low = 0;
  uintptr_t high = 0;
  bool StrictlyInside(uintptr_t a) const { return a > low && a < high; }
};

struct SystemRanges {
  std::mutex lock;
  DWORD generation = 0;  // of the module layer when the ranges were last checked
  bool user32Read = false;
  Range user32;
  // Compared with COMCTL32's current handle on each refresh. A different handle appends that
  // module's range instead of replacing the old one.
  HMODULE comctlRead = nullptr;
  std::vector<Range> comctl;  // every COMCTL32 the process has had
  bool ntdllRead = false;
  Range ntdll;
};

SystemRanges& Ranges() {
  // Used until the library goes, then freed with it (kx2/LibraryStatics.h).
  static auto* ranges = kx2::KeepUntilUnload(new SystemRanges);
  return *ranges;
}

// Builds a fresh module list for this process on each read, so the read goes through whichever
// backend ProcessKind chose. high is one past the image: base 0x10000 with size 0x5000 gives
// 0x10000 to 0x15000.
bool ReadRange(HMODULE module, Range* out) {
  if (!module) return false;
  CKtkSkinManagerModuleList list(GetCurrentProcessId());
  LPVOID base = nullptr;
  DWORD size = 0;
  if (!list.GetModuleInfo(module, &base, &size, nullptr)) return false;
  out->low = reinterpret_cast<uintptr_t>(base);
  out->high = out->low + size;
  return true;
}

// A range that fails to read is tried again on later refreshes until it succeeds once. NTDLL is
// read only while KtkIsXPOrLater holds.
void Refresh(SystemRanges& r) {
  if (!r.user32Read) r.user32Read = ReadRange(GetModuleHandleW(u"USER32.DLL"), &r.user32);
  HMODULE comctl = GetModuleHandleW(u"COMCTL32.DLL");
  if (comctl && comctl != r.comctlRead) {
    Range range;
    if (ReadRange(comctl, &range)) {
      r.comctl.push_back(range);
      r.comctlRead = comctl;
    }
  }
  if (!r.ntdllRead && KtkIsXPOrLater()) r.ntdllRead = ReadRange(GetModuleHandleW(u"NTDLL.DLL"), &r.ntdll);
}

}  // namespace

// Refreshes only when Kx2ModuleGeneration differs from the stored generation, so modules are
// walked once per change of that counter, not on every call. It then tests USER32, each COMCTL32
// ever recorded, and NTDLL.
BOOL IsSystemModuleAddress(const void* address) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(address);
  SystemRanges& r = Ranges();
  // Held across Refresh as well, so two threads never fill the same range or append the same
  // COMCTL32 twice.
  std::lock_guard<std::mutex> guard(r.lock);
  const DWORD generation = Kx2ModuleGeneration();
  if (generation != r.generation) {
    Refresh(r);
    r.generation = generation;
  }
  if (r.user32Read && r.user32.StrictlyInside(a)) return TRUE;
  for (const Range& range : r.comctl)
    if (range.StrictlyInside(a)) return TRUE;
  return r.ntdllRead && r.ntdll.StrictlyInside(a) ? TRUE : FALSE;
}
