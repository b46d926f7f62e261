// Item-id lists holding a path, and the shell calls that make and read them.
#include "kx2/ErrorBoundary.h"
#include "shell/ItemIdList.h"

#include <cstring>

#include "kx2/ByteOrder.h"
#include "kx2/Utf.h"
#include "shell/ShellPaths.h"
#include "win/ole.h"

namespace kx2::shell {
namespace {

// The four bytes after the size field mark an item made by MakeItemIdList; ReadItemIdList refuses
// any item that lacks them.
constexpr BYTE kSignature[4] = {'K', 'X', '2', 'P'};
// The 2-byte size field plus the signature, so the path's first UTF-16 unit starts 6 bytes into
// the item.
constexpr size_t kHeadBytes = 2 + sizeof kSignature;
// An item's size, which includes its own size field, has to fit in that 16-bit field.
constexpr size_t kMaxItemBytes = 0xFFFF;

}  // namespace

// Builds a one-item list: the size field, the signature, the path's units and a terminator, then a
// zero size field that ends the list. The result is null when the item would be too large or the
// allocation fails, and it is freed with CoTaskMemFree, as ILFree does.
LPITEMIDLIST MakeItemIdList(std::u16string_view full) {
  // For "C:\a", which has 4 units, this is 6 + 5 * 2 = 16 bytes, and 18 bytes are allocated.
  size_t itemBytes = kHeadBytes + (full.size() + 1) * 2;
  if (itemBytes > kMaxItemBytes) return nullptr;
  // The extra 2 bytes hold the list's end, which is a zero size field.
  auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(itemBytes + 2));
  if (!bytes) return nullptr;
  // Little-endian on every host, matching the LoadLe16 reads in ReadItemIdList and ILGetSize.
  kx2::StoreLe16(bytes, static_cast<WORD>(itemBytes));
  std::memcpy(bytes + 2, kSignature, sizeof kSignature);
  BYTE* at = bytes + kHeadBytes;
  for (char16_t c : full) {
    kx2::StoreLe16(at, c);
    at += 2;
  }
  kx2::StoreLe16(at, 0);      // the path's terminator
  kx2::StoreLe16(at + 2, 0);  // the list's end
  return reinterpret_cast<LPITEMIDLIST>(bytes);
}

// A zero first size field is the empty list, which stands for the desktop. Any other list is
// accepted only as a single item in MakeItemIdList's format.
std::optional<IdListTarget> ReadItemIdList(LPCITEMIDLIST list) {
  if (!list) return std::nullopt;
  const auto* bytes = reinterpret_cast<const BYTE*>(list);
  WORD itemBytes = kx2::LoadLe16(bytes);
  IdListTarget target;
  if (itemBytes == 0) {
    target.desktop = true;
    return target;
  }
  // The item needs at least one path unit plus its terminator (4 bytes after the head), an even
  // payload and the signature. For itemBytes 16 this gives 5 units.
  if (itemBytes < kHeadBytes + 4 || (itemBytes - kHeadBytes) % 2 != 0 ||
      std::memcmp(bytes + 2, kSignature, sizeof kSignature) != 0)
    return std::nullopt;
  size_t units = (itemBytes - kHeadBytes) / 2;
  const BYTE* at = bytes + kHeadBytes;
  // The last unit must be the terminator, and the size field right after the item must be zero, so
  // a list of two or more items is refused.
  if (kx2::LoadLe16(at + (units - 1) * 2) != 0 || kx2::LoadLe16(bytes + itemBytes) != 0) return std::nullopt;
  // Every unit except the terminator is copied.
  for (size_t i = 0; i + 1 < units; ++i) target.path.push_back(static_cast<char16_t>(kx2::LoadLe16(at + i * 2)));
  // An empty path or an embedded NUL is refused, so only paths that MakeItemIdList could have
  // stored from a non-empty name are read back.
  if (target.path.empty() || target.path.find(u'\0') != std::u16string::npos) return std::nullopt;
  return target;
}

// Sets ERROR_INVALID_PARAMETER when the list can't be read. The desktop list is turned into the
// current desktop folder's path.
std::optional<std::u16string> PathOfItemIdList(LPCITEMIDLIST list) {
  std::optional<IdListTarget> target = ReadItemIdList(list);
  if (!target) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  if (!target->desktop) return target->path;
  char16_t desktop[MAX_PATH];
  HRESULT hr = SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop);
  if (FAILED(hr)) {
    // E_FAIL becomes ERROR_PATH_NOT_FOUND, and any other failure becomes ERROR_INVALID_PARAMETER.
    SetLastError(hr == E_FAIL ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  return std::u16string(desktop);
}

}  // namespace kx2::shell

using kx2::shell::ItemKind;

// An empty name gives the 2-byte empty list, which ReadItemIdList reads as the desktop. Any other
// name is made full, must have no wildcard and must name an existing item before its list is
// built.
KX2_EXPORT HRESULT SHParseDisplayName(LPCWSTR pszName, IBindCtx*, PIDLIST_ABSOLUTE* ppidl, SFGAOF sfgaoIn,
                                      SFGAOF* psfgaoOut) {
  // This is cleared first, so the attributes read zero on every failure path.
  if (psfgaoOut) *psfgaoOut = 0;
  if (!ppidl || !pszName) return E_INVALIDARG;
  *ppidl = nullptr;
  try {
    std::u16string full;
    if (*pszName) {
      DWORD error = ERROR_INVALID_NAME;
      std::optional<std::u16string> path = kx2::shell::FullPath(kx2::View16(pszName), &error);
      // A failed FullPath reports its own error, and a wildcard reports ERROR_INVALID_NAME.
      if (!path || kx2::shell::HasWildcard(*path)) return HRESULT_FROM_WIN32(path ? ERROR_INVALID_NAME : error);
      if (kx2::shell::KindOf(*path, &error) == ItemKind::Missing) return HRESULT_FROM_WIN32(error);
      full = std::move(*path);
    }
    LPITEMIDLIST list = full.empty() ? static_cast<LPITEMIDLIST>(CoTaskMemAlloc(2)) : kx2::shell::MakeItemIdList(full);
    // A null list means the name was too long or memory ran out. (n + 4) * 2 is the same test as
    // MakeItemIdList's cap, because 6 + (n + 1) * 2 equals (n + 4) * 2.
    if (!list) return (full.size() + 4) * 2 > 0xFFFF ? HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE) : E_OUTOFMEMORY;
    // The two zero bytes make the list end at once, which is what marks the desktop.
    if (full.empty()) std::memset(list, 0, 2);
    // Attributes are asked for only when the caller wants some. If SHGetFileInfoW fails, the value
    // stays at the zero set above.
    if (psfgaoOut && sfgaoIn) {
      SHFILEINFOW info{};
      info.dwAttributes = sfgaoIn;
      if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(list), 0, &info, sizeof info,
                         SHGFI_PIDL | SHGFI_ATTRIBUTES | SHGFI_ATTR_SPECIFIED))
        *psfgaoOut = info.dwAttributes;
    }
    *ppidl = list;
    return S_OK;
  } catch (...) {
    return kx2::RecordCurrentComException();
  }
}

// The buffer is taken to hold MAX_PATH units. It is emptied first so that it holds an empty string
// after any failure, including a copy that does not fit.
KX2_EXPORT BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath) {
  if (!pszPath) return FALSE;
  pszPath[0] = 0;
  try {
    std::optional<std::u16string> path = kx2::shell::PathOfItemIdList(pidl);
    if (path && kx2::CopyTo16(pszPath, MAX_PATH, *path)) return TRUE;
    pszPath[0] = 0;
    return FALSE;
  } catch (...) {
    pszPath[0] = 0;
    return FALSE;
  }
}

// The desktop list has no path here, so it is refused like an unreadable list. Each format first
// checks that cb covers its struct.
KX2_EXPORT HRESULT SHGetDataFromIDListW(IShellFolder*, PCUITEMID_CHILD pidl, int nFormat, void* pv, int cb) {
  if (!pv || cb < 0) return E_INVALIDARG;
  try {
    std::optional<kx2::shell::IdListTarget> target = kx2::shell::ReadItemIdList(pidl);
    if (!target || target->desktop) return E_INVALIDARG;
    const std::u16string& path = target->path;
    WIN32_FILE_ATTRIBUTE_DATA data;
    switch (nFormat) {
      // Built from the path's attribute data. cFileName gets the last part of the path, and the
      // other fields stay zero.
      case SHGDFIL_FINDDATA: {
        if (static_cast<size_t>(cb) < sizeof(WIN32_FIND_DATAW)) return E_INVALIDARG;
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
          return HRESULT_FROM_WIN32(GetLastError());
        WIN32_FIND_DATAW found{};
        found.dwFileAttributes = data.dwFileAttributes;
        found.ftCreationTime = data.ftCreationTime;
        found.ftLastAccessTime = data.ftLastAccessTime;
        found.ftLastWriteTime = data.ftLastWriteTime;
        found.nFileSizeHigh = data.nFileSizeHigh;
        found.nFileSizeLow = data.nFileSizeLow;
        kx2::CopyTo16(found.cFileName, MAX_PATH, kx2::shell::LeafOf(path));
        std::memcpy(pv, &found, sizeof found);
        return S_OK;
      }
      case SHGDFIL_DESCRIPTIONID: {
        if (static_cast<size_t>(cb) < sizeof(SHDESCRIPTIONID)) return E_INVALIDARG;
        SHDESCRIPTIONID id{};
        // A drive root is described by its drive type, and any type not listed falls to
        // SHDID_COMPUTER_OTHER.
        if (kx2::shell::IsDriveRoot(path)) {
          switch (GetDriveTypeW(path.c_str())) {
            case DRIVE_REMOVABLE:
              id.dwDescriptionId = SHDID_COMPUTER_REMOVABLE;
              break;
            case DRIVE_FIXED:
              id.dwDescriptionId = SHDID_COMPUTER_FIXED;
              break;
            case DRIVE_REMOTE:
              id.dwDescriptionId = SHDID_COMPUTER_NETDRIVE;
              break;
            case DRIVE_CDROM:
              id.dwDescriptionId = SHDID_COMPUTER_CDROM;
              break;
            case DRIVE_RAMDISK:
              id.dwDescriptionId = SHDID_COMPUTER_RAMDISK;
              break;
            default:
              id.dwDescriptionId = SHDID_COMPUTER_OTHER;
              break;
          }
        } else {
          // Any other path is a directory or a file, judged by its attribute bits.
          DWORD attributes = GetFileAttributesW(path.c_str());
          if (attributes == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(GetLastError());
          id.dwDescriptionId = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? SHDID_FS_DIRECTORY : SHDID_FS_FILE;
        }
        std::memcpy(pv, &id, sizeof id);
        return S_OK;
      }
      default:
        return E_INVALIDARG;  // SHGDFIL_NETRESOURCE included: nothing here is a network item
    }
  } catch (...) {
    return kx2::RecordCurrentComException();
  }
}

// It pairs with the CoTaskMemAlloc calls in MakeItemIdList and SHParseDisplayName.
KX2_EXPORT void ILFree(LPITEMIDLIST pidl) { CoTaskMemFree(pidl); }

// Walks the size fields until a zero one and counts those 2 end bytes as well. The "C:\a" list
// gives 16 + 2 = 18, the empty list gives 2, and null gives 0.
KX2_EXPORT UINT ILGetSize(LPCITEMIDLIST pidl) {
  if (!pidl) return 0;
  const auto* bytes = reinterpret_cast<const BYTE*>(pidl);
  size_t total = 0;
  for (WORD cb; (cb = kx2::LoadLe16(bytes + total)) != 0;) total += cb;
  return static_cast<UINT>(total + 2);
}
