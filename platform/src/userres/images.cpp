// Bitmaps, icons and cursors made from a module's resources.
#include <win/userres.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <win/fileapi.h>
#include <win/kernel.h>
#include <win/resource.h>

#include "kx2/ByteOrder.h"
#include "kx2/ErrorBoundary.h"
#include "gdi/GdiObjects.h"
#include "kx2/PointerArgs.h"

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The bytes of a resource, or null with the resource error set.
const uint8_t* ResourceBytes(HINSTANCE module, LPCWSTR name, LPCWSTR type, DWORD* size) {
  // FindResourceW failing returns here without touching *size, so every caller starts size at 0.
  HRSRC found = FindResourceW(module, name, type);
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  // A null handle from LoadResource is not passed to LockResource; a failure at either step gives
  // null bytes and a size of 0.
  const auto* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
  *size = bytes ? SizeofResource(module, found) : 0;
  return bytes;
}

// Zero or a negative size asks for 32 pixels, so LoadIconW's 0 by 0 looks for the entry nearest 32
// by 32.
int Desired(int value) { return value > 0 ? value : 32; }

// The entries of an icon or cursor directory that fit in `size` bytes (unknown: large).
int BestEntry(const uint8_t* dir, size_t size, BOOL fIcon, int cx, int cy) {
  // The directory header holds a zero word, a type word of 1 for icons or 2 for cursors, and the
  // entry count; any mismatch returns 0, which callers treat as no usable entry.
  if (!dir || size < 6 || kx2::LoadLe16(dir) != 0 || kx2::LoadLe16(dir + 2) != (fIcon ? 1 : 2)) return 0;
  const size_t count = kx2::LoadLe16(dir + 4);
  // Group entries are 14 bytes after the 6-byte header, so 3 entries need 48 bytes; count is at
  // most 65535, so the product cannot overflow.
  if (size < 6 + count * 14) return 0;
  cx = Desired(cx), cy = Desired(cy);
  int best = 0;
  long bestDistance = 0;
  int bestBits = -1;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = dir + 6 + i * 14;
    int w, h, bits;
    if (fIcon) {
      // An icon entry keeps width and height in single bytes, where 0 stands for 256.
      w = e[0] ? e[0] : 256;
      h = e[1] ? e[1] : 256;
      bits = kx2::LoadLe16(e + 6);
    } else {
      w = kx2::LoadLe16(e);
      h = kx2::LoadLe16(e + 2) / 2;  // a cursor's height counts its mask
      bits = kx2::LoadLe16(e + 6);
    }
    // Distance is the sum of the width and height gaps: asking 32 by 32, a 16 by 16 entry and a 48
    // by 48 entry both score 32, and the one with more bits per pixel wins.
    const long distance = std::labs(static_cast<long>(w) - cx) + std::labs(static_cast<long>(h) - cy);
    // Because the greater bit count must be strictly larger, of two equal entries the earlier is
    // kept.
    if (best == 0 || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
      // The entry's last word is the id of the RT_ICON or RT_CURSOR resource holding the image.
      best = kx2::LoadLe16(e + 12);
      bestDistance = distance;
      bestBits = bits;
    }
  }
  return best;
}

// A single image resource becomes a handle: a cursor's image starts with a 4-byte hot spot, and
// the rest is either a PNG or a DIB with its mask.
HICON MakeIcon(const uint8_t* bits, size_t size, BOOL fIcon) {
  auto icon = std::make_shared<kx2::gdi::IconImage>();
  icon->isIcon = fIcon != FALSE;
  if (!fIcon) {
    if (size < 4) return nullptr;
    icon->hotSpot = {kx2::LoadLe16(bits), kx2::LoadLe16(bits + 2)};
    bits += 4, size -= 4;
  }
  // 24 bytes cover the 8-byte signature, the IHDR length and type (8 bytes) and the two 4-byte
  // dimensions read next.
  if (size >= 24 && std::memcmp(bits, kPngSignature, 8) == 0) {
    // IHDR: width and height, big-endian, right after the signature and chunk header.
    icon->width = static_cast<int>(kx2::LoadBe32(bits + 16));
    icon->height = static_cast<int>(kx2::LoadBe32(bits + 20));
  } else {
    BITMAPINFOHEADER header;
    // A DIB that ParseDib refuses yields null, which callers turn into ERROR_INVALID_DATA.
    if (!kx2::gdi::ParseDib(bits, size, true, &header)) return nullptr;
    icon->width = header.biWidth;
    // The DIB's height stacks the colour image over the mask, so it is halved, and a top-down
    // negative height is made positive first: biHeight 64 or -64 gives 32.
    icon->height = (header.biHeight < 0 ? -header.biHeight : header.biHeight) / 2;
  }
  // The stored image keeps the whole PNG or DIB; a cursor's hot spot has already been stripped and
  // lives in hotSpot.
  icon->image.assign(bits, bits + size);
  // The handle table holds the shared IconImage until DestroyIcon removes it.
  return kx2::InsertHandle(icon);
}

// Resources are looked up in two steps: the group directory chooses an id, then that id's image
// resource is loaded.
HANDLE LoadIconOrCursor(HINSTANCE module, LPCWSTR name, BOOL fIcon, int cx, int cy) {
  DWORD size = 0;
  const uint8_t* dir = ResourceBytes(module, name, fIcon ? RT_GROUP_ICON : RT_GROUP_CURSOR, &size);
  if (!dir) return nullptr;
  const int id = BestEntry(dir, size, fIcon, cx, cy);
  if (id == 0) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const uint8_t* bits = ResourceBytes(module, MAKEINTRESOURCEW(id), fIcon ? RT_ICON : RT_CURSOR, &size);
  // On this failure the error left by the resource calls stands.
  if (!bits) return nullptr;
  HICON icon = MakeIcon(bits, size, fIcon);
  if (!icon) SetLastError(ERROR_INVALID_DATA);
  return icon;
}

// A file's bytes; false with the file error set. Files past 256 MB are refused as data no
// bitmap could need.
bool ReadWholeFile(LPCWSTR path, std::vector<uint8_t>* out) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // A failed size query or a negative size fails the read with the system's error.
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0;
  // The limit is 256 << 20 = 268435456 bytes.
  if (ok && size.QuadPart > (256LL << 20)) {
    SetLastError(ERROR_INVALID_DATA);
    ok = false;
  }
  if (ok) {
    // The limit above keeps the size within a DWORD for the cast below.
    out->resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file skips ReadFile and succeeds with no bytes; the parsers then reject it as too
    // short.
    ok = out->empty() ||
         (ReadFile(file, out->data(), static_cast<DWORD>(out->size()), &read, nullptr) && read == out->size());
  }
  // The handle is closed on every path once the file was opened.
  CloseHandle(file);
  return ok;
}

// An .ico or .cur file: a directory of 16-byte entries (size, colours, planes or hot spot,
// bit count or hot spot, byte count, offset), each image a DIB with its mask or a PNG. The
// entry nearest the size asked for is made into an icon; every offset and size is checked
// against the file.
HANDLE IconFromFile(const std::vector<uint8_t>& file, BOOL fIcon, int cx, int cy) {
  const uint8_t* data = file.data();
  const size_t size = file.size();
  if (size < 6 || kx2::LoadLe16(data) != 0 || kx2::LoadLe16(data + 2) != (fIcon ? 1 : 2)) return nullptr;
  const size_t count = kx2::LoadLe16(data + 4);
  // File entries are 16 bytes, so 2 entries need 38 bytes; unlike the resource walk, an empty
  // directory is refused here.
  if (count == 0 || size < 6 + count * 16) return nullptr;
  cx = Desired(cx), cy = Desired(cy);
  const uint8_t* best = nullptr;
  long bestDistance = 0;
  int bestBits = -1;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = data + 6 + i * 16;
    // In a file both icons and cursors keep width and height as bytes, 0 meaning 256.
    const int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    // A cursor's entry keeps its hot spot where an icon keeps planes and bit count, so cursors all
    // score 0 bits and ties keep the first.
    const int bits = fIcon ? kx2::LoadLe16(e + 6) : 0;
    const long distance = std::labs(static_cast<long>(w) - cx) + std::labs(static_cast<long>(h) - cy);
    if (!best || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
      best = e;
      bestDistance = distance;
      bestBits = bits;
    }
  }
  // Both 32-bit fields are widened to 64 bits so offset + bytes cannot wrap before the bound
  // check.
  const uint64_t bytes = kx2::LoadLe32(best + 8), offset = kx2::LoadLe32(best + 12);
  // For example, offset 22 with 1000 bytes needs a file of at least 1022 bytes.
  if (bytes == 0 || offset + bytes > size) return nullptr;
  std::vector<uint8_t> image;
  if (!fIcon) {
    // A cursor's resource form starts with its hot spot, which the file keeps in the entry.
    image.insert(image.end(), {best[4], best[5], best[6], best[7]});
  }
  image.insert(image.end(), data + offset, data + offset + bytes);
  // MakeIcon copies the bytes, so the local vector may go when this returns.
  return MakeIcon(image.data(), image.size(), fIcon);
}

}  // namespace

HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  try {
    DWORD size = 0;
    const uint8_t* bytes = ResourceBytes(hInstance, lpBitmapName, RT_BITMAP, &size);
    if (!bytes) return nullptr;
    return kx2::gdi::BitmapFromPackedDib(bytes, size);
  } catch (...) {
    kx2::RecordCurrentException();
    return nullptr;
  }
}

namespace kx2::userres {
HCURSOR SystemCursor(WORD id);  // SystemCursors.cpp
}

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  // A null module with an integer id selects a system cursor rather than a module resource.
  if (!hInstance && IS_INTRESOURCE(lpCursorName))
    return kx2::userres::SystemCursor(static_cast<WORD>(reinterpret_cast<uintptr_t>(lpCursorName)));
  // LR_DEFAULTSIZE with 0 by 0 ends up as 32 by 32.
  return LoadImageW(hInstance, lpCursorName, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE);
}

HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  return LoadImageW(hInstance, lpIconName, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE);
}

HANDLE LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  // With LR_LOADFROMFILE, name is a file path rather than a resource name.
  if (fuLoad & LR_LOADFROMFILE) {
    if (type != IMAGE_BITMAP && type != IMAGE_ICON && type != IMAGE_CURSOR) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    try {
      std::vector<uint8_t> bytes;
      if (!ReadWholeFile(name, &bytes)) return nullptr;
      if (type == IMAGE_BITMAP)
        return kx2::gdi::BitmapFromBmpFile(bytes.data(), bytes.size(), cx, cy, (fuLoad & LR_CREATEDIBSECTION) != 0);
      HANDLE icon = IconFromFile(bytes, type == IMAGE_ICON, cx, cy);
      // Both a bad directory and an image MakeIcon refuses are reported as ERROR_INVALID_DATA.
      if (!icon) SetLastError(ERROR_INVALID_DATA);
      return icon;
    } catch (...) {
      kx2::RecordCurrentException();
      return nullptr;
    }
  }
  try {
    switch (type) {
      case IMAGE_BITMAP:
        return LoadBitmapW(hInst, name);
      case IMAGE_ICON:
        return LoadIconOrCursor(hInst, name, TRUE, cx, cy);
      case IMAGE_CURSOR:
        return LoadIconOrCursor(hInst, name, FALSE, cx, cy);
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
  } catch (...) {
    kx2::RecordCurrentException();
    return nullptr;
  }
}

int LookupIconIdFromDirectoryEx(PBYTE presbits, BOOL fIcon, int cxDesired, int cyDesired, UINT) {
  // Returns 0, the no-entry result, when RejectNotAPointer refuses presbits.
  if (kx2::RejectNotAPointer(presbits)) return 0;
  // No size is given: the directory's own count bounds the walk.
  return BestEntry(presbits, SIZE_MAX / 2, fIcon, cxDesired, cyDesired);
}

int LookupIconIdFromDirectory(PBYTE presbits, BOOL fIcon) {
  return LookupIconIdFromDirectoryEx(presbits, fIcon, 0, 0, LR_DEFAULTCOLOR);
}

HICON CreateIconFromResourceEx(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD, int, int, UINT) {
  if (kx2::RejectNotAPointer(presbits)) return nullptr;
  try {
    // dwResSize is taken as the image's length; the colour-format, version, size and flag
    // arguments are ignored.
    HICON icon = presbits ? MakeIcon(presbits, dwResSize, fIcon) : nullptr;
    if (!icon) SetLastError(ERROR_INVALID_DATA);
    return icon;
  } catch (...) {
    kx2::RecordCurrentException();
    return nullptr;
  }
}

BOOL DestroyIcon(HICON hIcon) {
  // Only handles that resolve to an IconImage are removed; any other handle fails with
  // ERROR_INVALID_HANDLE.
  if (!kx2::LookupHandleAs<kx2::gdi::IconImage>(hIcon)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  kx2::RemoveHandle(hIcon);
  return TRUE;
}

// Cursors and icons share the IconImage type, so one removal serves both.
BOOL DestroyCursor(HCURSOR hCursor) { return DestroyIcon(hCursor); }

BOOL Kx2GetIconSize(HICON hIcon, int* cx, int* cy) {
  auto icon = kx2::LookupHandleAs<kx2::gdi::IconImage>(hIcon);
  if (!icon) return FALSE;
  // Either output pointer may be null to skip it; the height is already the mask-free height.
  if (cx) *cx = icon->width;
  if (cy) *cy = icon->height;
  return TRUE;
}
