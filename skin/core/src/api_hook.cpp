// The hook registry, empty in this system, so hook-aware calls go straight to the platform.
#include "ornatex/core/api_hook.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include <kx2/LibraryStatics.h>
#include <kx2/MemoryProbe.h>
#include <kx2/Module.h>
#include <win/imagehlp.h>
#include <win/memoryapi.h>
#include <win/module.h>
#include <win/user_window.h>

#include "ornatex/core/module_list.h"
#include "ornatex/core/platform_version.h"
#include "ornatex/draw/draw_helpers.h"
#include "process_objects.h"

namespace {

// Every call returns the same slot. The hook inside it is made lazily by KtkSkinManagerApiHook and
// dropped by ReleaseApiHook.
std::unique_ptr<CKtkSkinManagerApiHook>& HookSlot() {
  // Emptied by the library stop, deleted after the library's last static destructor.
  static auto* slot = kx2::KeepUntilUnload(new std::unique_ptr<CKtkSkinManagerApiHook>);
  return *slot;
}

// Marks a push-immediate thunk: an address-table entry that points at such a thunk, with an
// operand equal to the wanted address, is patched at that operand.
constexpr uint8_t kPushOpcode = 0x68;
// Bounds an imported module name in ReadName: a name with no terminator within this many bytes is
// treated as unreadable.
constexpr size_t kMaxModuleName = 260;

typedef LRESULT (*CallWindowProcProc)(WNDPROC, HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*AdjustWindowRectExProc)(LPRECT, DWORD, BOOL, DWORD);

// The width of the image's address table entries: 4 in a 32-bit image, 8 in a 64-bit one.
size_t EntryWidth(const uint8_t* base) {
  // Reads e_lfanew from the DOS header, then the optional header's magic at that offset. An
  // unreadable byte or an unknown magic gives 0, and PatchImportEntryInImage then gives up.
  int32_t lfanew = 0;
  uint16_t magic = 0;
  if (!kx2::ProbeValue(base + IMAGE_DOS_LFANEW_OFFSET, &lfanew) ||
      !kx2::ProbeValue(base + lfanew + IMAGE_NT_OPTIONAL_HEADER_OFFSET, &magic))
    return 0;
  return magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC ? 8 : magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC ? 4 : 0;
}

// A zero-terminated name read through the probe; false when unreadable or too long.
bool ReadName(const uint8_t* at, std::string* out) {
  // Reads byte by byte through the probe, so an unmapped page ends the read as a failure rather
  // than a fault.
  out->clear();
  for (size_t i = 0; i < kMaxModuleName; ++i) {
    char c = 0;
    if (!kx2::ProbeValue(at + i, &c)) return false;
    if (c == 0) return true;
    out->push_back(c);
  }
  return false;
}

// A 4-byte entry is widened with zero upper bits, so it compares against a pointer value the same
// way for both widths. On failure *value stays 0.
bool ReadEntry(const uint8_t* at, size_t width, uint64_t* value) {
  *value = 0;
  if (width == 8) return kx2::ProbeValue(at, value);
  uint32_t v32 = 0;
  if (!kx2::ProbeValue(at, &v32)) return false;
  *value = v32;
  return true;
}

// Writes an entry after making its page writable, then restores the protection.
bool WriteEntry(uint8_t* target, size_t width, uint64_t value) {
  // Refuses a page that is not committed. The old protection is put back afterwards, but a failure
  // to restore it does not turn the write into a failure.
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(target, &info, sizeof info) != sizeof info || info.State != MEM_COMMIT) return false;
  DWORD old = 0;
  if (!VirtualProtect(target, width, PAGE_READWRITE, &old)) return false;
  if (width == 8) {
    std::memcpy(target, &value, 8);
  } else {
    const uint32_t v32 = static_cast<uint32_t>(value);
    std::memcpy(target, &v32, 4);
  }
  DWORD ignored = 0;
  VirtualProtect(target, width, old, &ignored);
  return true;
}

// The file name of a module after its last backslash.
std::u16string FileNameOf(HMODULE module) {
  // A failed call (n == 0) or a path truncated at 1024 characters gives an empty string. Example:
  // a path ending in "\msctf.dll" gives "msctf.dll".
  char16_t path[1024];
  DWORD n = GetModuleFileNameW(module, path, 1024);
  std::u16string full(path, n < 1024 ? n : 0);
  size_t cut = full.find_last_of(u'\\');
  return cut == std::u16string::npos ? full : full.substr(cut + 1);
}

}  // namespace

// Made on first call. After ReleaseApiHook, the next call makes a fresh hook.
CKtkSkinManagerApiHook& KtkSkinManagerApiHook() {
  auto& slot = HookSlot();
  if (!slot) slot = std::make_unique<CKtkSkinManagerApiHook>();
  return *slot;
}

namespace ornatex {

void ReleaseApiHook() { HookSlot().reset(); }

}  // namespace ornatex

// Each excluded module is kept with its handle as loaded at this moment (null if not loaded yet)
// and its name. IsExcludedModule matches by that handle, or by name prefix when a name ends in
// '*'. Entries marked win9xOnly apply only on Windows 9x.
CKtkSkinManagerApiHook::CKtkSkinManagerApiHook() {
  static const struct {
    const char16_t* name;
    BOOL win9xOnly;
  } kExcluded[] = {
      {u"SHLWAPI.DLL", TRUE}, {u"COMCTL32.DLL", TRUE}, {u"KERNEL32.DLL", FALSE}, {u"USER32.DLL", FALSE},
      {u"GDI32.DLL", FALSE},  {u"WININET.DLL", FALSE}, {u"MSCTF.DLL", FALSE},
  };
  for (const auto& e : kExcluded) excluded_.push_back(EXCLUDEDMODULE{GetModuleHandleW(e.name), e.name, e.win9xOnly});
}

// Hooks are swapped back before the records go. RemoveAllHooks already deletes the records when
// something was installed, so this loop only deletes records it left in place.
CKtkSkinManagerApiHook::~CKtkSkinManagerApiHook() {
  RemoveAllHooks();
  for (auto*& record : slots_) {
    delete record;
    record = nullptr;
  }
}

// An out-of-range or empty slot gives null, and the Ktk wrappers below then call the platform
// function directly.
void* CKtkSkinManagerApiHook::GetPreHookAddress(int slot) {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return slots_[slot] ? slots_[slot]->original : nullptr;
}

// The module's file name is read at most once per call, and only when a '*' entry is reached. The
// prefix compare is case-insensitive and uses the name without its '*'.
BOOL CKtkSkinManagerApiHook::IsExcludedModule(HMODULE module) const {
  if (!module) return FALSE;
  const bool win9x = KtkIsWindows9x();
  std::u16string fileName;
  bool fileNameRead = false;
  for (const EXCLUDEDMODULE& e : excluded_) {
    if (e.win9xOnly && !win9x) continue;
    if (e.module && e.module == module) return TRUE;
    const size_t length = std::char_traits<char16_t>::length(e.name);
    if (length == 0 || e.name[length - 1] != u'*') continue;
    if (!fileNameRead) {
      fileName = FileNameOf(module);
      fileNameRead = true;
    }
    if (fileName.size() >= length - 1 && CompareNoCaseW(fileName.c_str(), e.name, length - 1) == 0) return TRUE;
  }
  return FALSE;
}

// For each filled slot, the module list is taken afresh, so modules loaded since hooking are
// covered. The replacement is swapped back to the original in every non-excluded module and then
// in this library's own module. After that the record is deleted.
void CKtkSkinManagerApiHook::RemoveAllHooks() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!installed_) return;
  const HMODULE own = Kx2ThisModule();
  for (auto*& record : slots_) {
    if (!record) continue;
    CKtkSkinManagerModuleList list(GetCurrentProcessId());
    HMODULE module = nullptr;
    for (BOOL more = list.First(&module); more; more = list.Next(&module))
      if (module != own && !IsExcludedModule(module))
        PatchImportEntry(record->importedModule.c_str(), record->replacement, record->original, module);
    PatchImportEntry(record->importedModule.c_str(), record->replacement, record->original, own);
    delete record;
    record = nullptr;
  }
  installed_ = FALSE;
}

// Returns 0 when any argument is null or the module is not in the process's module list, and 1
// when one entry was rewritten.
int CKtkSkinManagerApiHook::PatchImportEntry(const char* importedModule, void* find, void* put, HMODULE module) {
  if (!find || !put || !module) return 0;
  CKtkSkinManagerModuleList list(GetCurrentProcessId());
  LPVOID base = nullptr;
  DWORD size = 0;
  if (!list.GetModuleInfo(module, &base, &size, nullptr)) return 0;
  return PatchImportEntryInImage(importedModule, find, put, base);
}

// Finds the descriptor that names importedModule (case-insensitive). It then walks that
// descriptor's address table and rewrites only the first entry holding find, either directly or as
// a push thunk's operand. Unreadable memory, the end of either list, or a failed write all give 0.
int CKtkSkinManagerApiHook::PatchImportEntryInImage(const char* importedModule, void* find, void* put,
                                                    void* imageBase) {
  if (!find || !put || !importedModule || !imageBase) return 0;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto* base = static_cast<uint8_t*>(imageBase);
  ULONG directorySize = 0;
  auto* descriptor =
      static_cast<uint8_t*>(ImageDirectoryEntryToData(base, TRUE, IMAGE_DIRECTORY_ENTRY_IMPORT, &directorySize));
  const size_t width = descriptor ? EntryWidth(base) : 0;
  if (!descriptor || width == 0) return 0;
  const uint64_t wanted = reinterpret_cast<uintptr_t>(find);
  const uint64_t replacement = reinterpret_cast<uintptr_t>(put);
  // A 32-bit table cannot hold a wider address: neither can match nor be written.
  if (width == 4 && (wanted > UINT32_MAX || replacement > UINT32_MAX)) return 0;

  // The descriptor of the imported module.
  const uint8_t* table = nullptr;
  // The descriptor list ends at a zero Name. Reading past it, or finding an unreadable name, stops
  // the search with 0.
  for (;; descriptor += IMAGE_SIZEOF_IMPORT_DESCRIPTOR) {
    IMAGE_IMPORT_DESCRIPTOR d{};
    if (!kx2::ProbeValue(descriptor, &d) || d.Name == 0) return 0;
    std::string name;
    if (!ReadName(base + d.Name, &name)) return 0;
    if (CompareNoCaseA(name.c_str(), importedModule) == 0) {
      table = base + d.FirstThunk;
      break;
    }
  }

  // Its address table, up to a zero entry.
  for (const uint8_t* entry = table;; entry += width) {
    uint64_t value = 0;
    if (!ReadEntry(entry, width, &value) || value == 0) return 0;
    uint8_t* target = nullptr;
    if (value == wanted) {
      target = const_cast<uint8_t*>(entry);
    } else {
      // An entry that is not the address itself may point at a thunk. Its opcode and operand are
      // read through the probe, so an address that is not code simply fails the check.
      const auto* thunk = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(value));
      uint8_t opcode = 0;
      uint64_t operand = 0;
      if (kx2::ProbeValue(thunk, &opcode) && opcode == kPushOpcode && ReadEntry(thunk + 1, width, &operand) &&
          operand == wanted)
        target = const_cast<uint8_t*>(thunk + 1);
    }
    if (target) return WriteEntry(target, width, replacement) ? 1 : 0;
  }
}

// When a hook holds CallWindowProcW, the original saved in its slot is called, so the hooked
// replacement is not entered again. Otherwise the platform function is called.
LRESULT KtkCallWindowProc(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto hooked = reinterpret_cast<CallWindowProcProc>(
          KtkSkinManagerApiHook().GetPreHookAddress(CKtkSkinManagerApiHook::kSlotCallWindowProcW)))
    return hooked(previous, window, message, wParam, lParam);
  return CallWindowProcW(previous, window, message, wParam, lParam);
}

// Follows the same rule as KtkCallWindowProc, for AdjustWindowRectEx.
BOOL KtkAdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (auto hooked = reinterpret_cast<AdjustWindowRectExProc>(
          KtkSkinManagerApiHook().GetPreHookAddress(CKtkSkinManagerApiHook::kSlotAdjustWindowRectEx)))
    return hooked(rect, style, menu, exStyle);
  return AdjustWindowRectEx(rect, style, menu, exStyle);
}
