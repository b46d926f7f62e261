// The registry calls, ANSI forms: names, classes and string data (REG_SZ,
// REG_EXPAND_SZ, REG_MULTI_SZ) in the ANSI code page, stored as UTF-16 like the W forms.
#include <cstring>
#include <new>
#include <vector>

#include "kx2/Utf.h"
#include "module/AnsiText.h"
#include "registry/KeyTable.h"
#include "win/registry.h"

using kx2::ansi::Narrow;
using kx2::ansi::Ptr;
using kx2::ansi::Widen;
using kx2::reg::AnyNotAPointer;

namespace {

// The three types whose data is converted between the ANSI code page and stored UTF-16; data of
// any other type passes through these calls byte for byte.
bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Stored UTF-16 bytes -> ANSI bytes (an odd last byte cannot be a unit and is dropped).
std::vector<BYTE> ToAnsiData(const std::vector<BYTE>& wide) {
  // Whole units only: 7 stored bytes give 3 units, and the seventh byte is never read.
  std::u16string units(wide.size() / 2, u'\0');
  // The copy is skipped for empty data, so memcpy is never handed the pointer of an empty vector.
  if (!units.empty()) std::memcpy(units.data(), wide.data(), units.size() * 2);
  // The returned size is that of the converted text, not half the stored size, so callers see ANSI
  // byte counts.
  std::string text = Narrow(units);
  return std::vector<BYTE>(text.begin(), text.end());
}

// As the W forms: the caller's `room` is read before the type is written (one variable may
// be both), and the size is always reported.
LONG CopyOut(const std::vector<BYTE>& data, LPBYTE out, DWORD room, LPDWORD cb) {
  // With no count pointer nothing is reported or copied, and the call still succeeds.
  if (!cb) return ERROR_SUCCESS;
  DWORD size = static_cast<DWORD>(data.size());
  *cb = size;
  if (!out) return ERROR_SUCCESS;
  // Nothing is copied when the buffer is short: with room 4 and 6 bytes of data the result is
  // ERROR_MORE_DATA and *cb is 6.
  if (room < size) return ERROR_MORE_DATA;
  if (size) std::memcpy(out, data.data(), size);
  return ERROR_SUCCESS;
}

// A name into an ANSI buffer of *cch bytes with its terminator.
LONG CopyName(const std::u16string& name, LPSTR out, LPDWORD cch) {
  std::string text = Narrow(name);
  // *cch must leave a byte for the terminator: "Run" needs 4, and with 3 it fails and leaves *cch
  // as given. On success *cch becomes 3, the length without the terminator.
  if (text.size() >= *cch) return ERROR_MORE_DATA;
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = 0;
  *cch = static_cast<DWORD>(text.size());
  return ERROR_SUCCESS;
}

// A whole value (type and bytes) through the W form.
LONG ReadWide(HKEY key, LPCWSTR name, DWORD* type, std::vector<BYTE>* data) {
  DWORD size = 0;
  // The first call only asks for the size; a missing value ends here with its error and data
  // untouched.
  LONG r = RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
  while (r == ERROR_SUCCESS) {
    data->resize(size);
    DWORD got = size;
    r = RegQueryValueExW(key, name, nullptr, type, data->data(), &got);
    // On ERROR_MORE_DATA, `got` holds the value's new size, so the loop sizes the buffer again and
    // retries.
    if (r == ERROR_MORE_DATA) {  // changed in between by another writer
      size = got;
      r = ERROR_SUCCESS;
      continue;
    }
    // Trimmed to what the last call wrote, since the value may also have shrunk since the size
    // query.
    data->resize(got);
    break;
  }
  return r;
}

template <class F>
LONG Guard(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  } catch (...) {
    return ERROR_REGISTRY_IO_FAILED;
  }
}

}  // namespace

KX2_EXPORT LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (AnyNotAPointer(lpSubKey, phkResult)) return ERROR_NOACCESS;
  // The widened name is a temporary that lives until the W call returns, so the pointer Ptr yields
  // stays valid for that call.
  return Guard([&] { return RegOpenKeyW(hKey, Ptr(Widen(lpSubKey)), phkResult); });
}

KX2_EXPORT LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  if (AnyNotAPointer(lpSubKey, phkResult)) return ERROR_NOACCESS;
  return Guard([&] { return RegOpenKeyExW(hKey, Ptr(Widen(lpSubKey)), ulOptions, samDesired, phkResult); });
}

KX2_EXPORT LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (AnyNotAPointer(lpSubKey, phkResult)) return ERROR_NOACCESS;
  return Guard([&] { return RegCreateKeyW(hKey, Ptr(Widen(lpSubKey)), phkResult); });
}

KX2_EXPORT LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                                REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                                LPDWORD lpdwDisposition) {
  if (AnyNotAPointer(lpSubKey, lpClass, phkResult, lpdwDisposition)) return ERROR_NOACCESS;
  return Guard([&] {
    // The class is widened outside the call so a null class stays null for the W form.
    auto cls = Widen(lpClass);
    return RegCreateKeyExW(hKey, Ptr(Widen(lpSubKey)), Reserved, cls ? cls->data() : nullptr, dwOptions, samDesired,
                           lpSecurityAttributes, phkResult, lpdwDisposition);
  });
}

KX2_EXPORT LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (AnyNotAPointer(lpSubKey)) return ERROR_NOACCESS;
  return Guard([&] { return RegDeleteKeyW(hKey, Ptr(Widen(lpSubKey))); });
}

KX2_EXPORT LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  if (AnyNotAPointer(lpValueName)) return ERROR_NOACCESS;
  return Guard([&] { return RegDeleteValueW(hKey, Ptr(Widen(lpValueName))); });
}

KX2_EXPORT LONG RegSaveKeyA(HKEY hKey, LPCSTR lpFile, const SECURITY_ATTRIBUTES* lpSecurityAttributes) {
  if (AnyNotAPointer(lpFile)) return ERROR_NOACCESS;
  return Guard([&] { return RegSaveKeyW(hKey, Ptr(Widen(lpFile)), lpSecurityAttributes); });
}

KX2_EXPORT LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                              LPSTR lpClass, LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
  if (AnyNotAPointer(lpName, lpcchName, lpClass, lpcchClass, lpftLastWriteTime)) return ERROR_NOACCESS;
  return Guard([&]() -> LONG {
    if (!lpName || !lpcchName || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    // The W call fills private buffers. The caller's ANSI counts are checked only after
    // conversion, because ANSI byte lengths and UTF-16 unit counts can differ.
    std::vector<char16_t> name(256), cls(32768);
    DWORD cchName = 256, cchClass = 32768;
    LONG r = RegEnumKeyExW(hKey, dwIndex, name.data(), &cchName, lpReserved, cls.data(), &cchClass, lpftLastWriteTime);
    if (r != ERROR_SUCCESS) return r;
    std::u16string className(cls.data(), cchClass);
    // The class is checked before anything is copied, so a class buffer that is too small leaves
    // the name buffer and its count as given.
    if (lpClass) {
      std::string text = Narrow(className);
      if (text.size() >= *lpcchClass) return ERROR_MORE_DATA;
    }
    if (LONG c = CopyName(std::u16string(name.data(), cchName), lpName, lpcchName); c != ERROR_SUCCESS) return c;
    // This copy cannot fail, since the same converted text was checked against the same count
    // above.
    if (lpClass)
      CopyName(className, lpClass, lpcchClass);
    else if (lpcchClass)
      *lpcchClass = static_cast<DWORD>(Narrow(className).size());
    return ERROR_SUCCESS;
  });
}

KX2_EXPORT LONG RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  if (AnyNotAPointer(lpName)) return ERROR_NOACCESS;
  // The count is taken by value, so a local copy is passed and the caller never sees the updated
  // length; no class is asked for.
  DWORD cch = cchName;
  return RegEnumKeyExA(hKey, dwIndex, lpName, &cch, nullptr, nullptr, nullptr, nullptr);
}

KX2_EXPORT LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                                 LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                 LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                 FILETIME* lpftLastWriteTime) {
  if (AnyNotAPointer(lpClass, lpcchClass, lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen, lpcValues, lpcbMaxValueNameLen,
                     lpcbMaxValueLen, lpcbSecurityDescriptor, lpftLastWriteTime))
    return ERROR_NOACCESS;
  return Guard([&]() -> LONG {
    if (lpClass && !lpcchClass) return ERROR_INVALID_PARAMETER;
    std::vector<char16_t> cls(32768);
    DWORD cchClass = 32768;
    // Lengths stay in UTF-16 units: an upper bound for most ANSI code pages.
    LONG r =
        RegQueryInfoKeyW(hKey, cls.data(), &cchClass, lpReserved, lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen,
                         lpcValues, lpcbMaxValueNameLen, lpcbMaxValueLen, lpcbSecurityDescriptor, lpftLastWriteTime);
    if (r != ERROR_SUCCESS) return r;
    std::u16string className(cls.data(), cchClass);
    if (lpClass) {
      std::string text = Narrow(className);
      // Unlike the enumeration form, a short class buffer here gets the needed length written
      // back.
      if (text.size() >= *lpcchClass) {
        *lpcchClass = static_cast<DWORD>(text.size());
        return ERROR_MORE_DATA;
      }
      return CopyName(className, lpClass, lpcchClass);
    }
    if (lpcchClass) *lpcchClass = static_cast<DWORD>(Narrow(className).size());
    return ERROR_SUCCESS;
  });
}

KX2_EXPORT LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                 LPDWORD lpcbData) {
  if (AnyNotAPointer(lpValueName, lpType, lpData, lpcbData)) return ERROR_NOACCESS;
  return Guard([&]() -> LONG {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    const DWORD room = lpcbData ? *lpcbData : 0;
    DWORD type = 0;
    std::vector<BYTE> data;
    LONG r = ReadWide(hKey, Ptr(Widen(lpValueName)), &type, &data);
    // A missing value zeroes the count only for a size query; when a buffer is given, the count is
    // left as the caller set it.
    if (r == ERROR_FILE_NOT_FOUND && lpcbData && !lpData) *lpcbData = 0;
    if (r != ERROR_SUCCESS) return r;
    if (lpType) *lpType = type;
    // For text types the reported size and the copied bytes are those of the converted text, not
    // the stored UTF-16 bytes.
    return CopyOut(IsText(type) ? ToAnsiData(data) : data, lpData, room, lpcbData);
  });
}

KX2_EXPORT LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                               DWORD cbData) {
  if (AnyNotAPointer(lpValueName, lpData)) return ERROR_NOACCESS;
  return Guard([&]() -> LONG {
    // A null data pointer is accepted only with a size of zero.
    if (!lpData && cbData) return ERROR_NOACCESS;
    if (!IsText(dwType)) return RegSetValueExW(hKey, Ptr(Widen(lpValueName)), Reserved, dwType, lpData, cbData);
    // As the UTF-16 form: a text given without its terminator keeps the one right after it.
    const DWORD stored = cbData && lpData[cbData - 1] != 0 && lpData[cbData] == 0 ? cbData + 1 : cbData;
    std::u16string wide = kx2::ansi::WidenBytes(reinterpret_cast<const char*>(lpData), stored);
    // SetValueBytes stores exactly the converted bytes, because the terminator rule was already
    // applied to the ANSI bytes and must not be applied a second time.
    return kx2::reg::SetValueBytes(hKey, Ptr(Widen(lpValueName)), dwType, reinterpret_cast<const BYTE*>(wide.data()),
                                   static_cast<DWORD>(wide.size() * 2));
  });
}

KX2_EXPORT LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                              LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (AnyNotAPointer(lpValueName, lpcchValueName, lpType, lpData, lpcbData)) return ERROR_NOACCESS;
  return Guard([&]() -> LONG {
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    const DWORD room = lpcbData ? *lpcbData : 0;
    std::vector<char16_t> name(16384);
    DWORD cchName = 16384, type = 0;
    // This call finds only the name and type at the index; the data is read by that name
    // afterwards, so the data request matches what RegQueryValueExA returns.
    LONG r = RegEnumValueW(hKey, dwIndex, name.data(), &cchName, lpReserved, &type, nullptr, nullptr);
    if (r != ERROR_SUCCESS) return r;
    std::vector<BYTE> data;
    r = ReadWide(hKey, name.data(), &type, &data);
    if (r != ERROR_SUCCESS) return r;
    // Data that does not fit leaves the name and its count as the caller gave them.
    const std::vector<BYTE> ansiData = IsText(type) ? ToAnsiData(data) : data;
    // The type is written even when the data turns out not to fit.
    if (lpType) *lpType = type;
    if (lpData && room < ansiData.size()) {
      *lpcbData = static_cast<DWORD>(ansiData.size());
      return ERROR_MORE_DATA;
    }
    const LONG named = CopyName(std::u16string(name.data(), cchName), lpValueName, lpcchValueName);
    // When the name does not fit, CopyOut gets no buffer and only reports the size; the name's
    // error takes precedence in the result.
    const LONG copied = CopyOut(ansiData, named == ERROR_SUCCESS ? lpData : nullptr, room, lpcbData);
    return named != ERROR_SUCCESS ? named : copied;
  });
}

KX2_EXPORT LONG RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
  if (AnyNotAPointer(lpSubKey, lpData, lpcbData)) return ERROR_NOACCESS;
  return Guard([&]() -> LONG {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    auto sub = Widen(lpSubKey);
    LONG size = 0;
    LONG r = RegQueryValueW(hKey, Ptr(sub), nullptr, &size);
    if (r != ERROR_SUCCESS) return r;
    // One spare unit past the reported size keeps a terminator after text stored without one: a
    // size of 6 gives 4 units, or 8 bytes.
    std::u16string text(static_cast<size_t>(size) / 2 + 1, u'\0');
    LONG got = static_cast<LONG>(text.size() * 2);
    r = RegQueryValueW(hKey, Ptr(sub), text.data(), &got);
    if (r != ERROR_SUCCESS) return r;
    // Cut at the first terminator but keep it, so the ANSI size counts it, as this form reports.
    text.resize(kx2::StrLen16(text.c_str()) + 1);  // with its terminator
    std::string ansi = Narrow(text);
    if (!lpcbData) return ERROR_SUCCESS;
    // A negative count is treated as no room; cb serves as both room and result, which works
    // because CopyOut reads the room by value before writing the size.
    DWORD cb = static_cast<DWORD>(*lpcbData < 0 ? 0 : *lpcbData);
    LONG c = CopyOut(std::vector<BYTE>(ansi.begin(), ansi.end()), reinterpret_cast<LPBYTE>(lpData), cb, &cb);
    *lpcbData = static_cast<LONG>(cb);
    return c;
  });
}

KX2_EXPORT LONG RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData) {
  if (AnyNotAPointer(lpSubKey, lpData)) return ERROR_NOACCESS;
  // The text is widened whole, and cbData goes to the W form unchanged.
  return Guard([&] { return RegSetValueW(hKey, Ptr(Widen(lpSubKey)), dwType, Ptr(Widen(lpData)), cbData); });
}
