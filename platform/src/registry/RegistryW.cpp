// The registry calls, UTF-16 forms.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "kx2/PathMap.h"
#include "kx2/Utf.h"
#include "registry/KeyTable.h"

using kx2::View16;
using namespace kx2::reg;

namespace {

// Longest key name component Windows accepts.
constexpr size_t kMaxKeyNameLength = 255;

// Runs a registry call, turning any escaping exception into its Win32 result.
template <class F>
LONG Guard(F&& f) {
  // The lambda runs inside the try so that nothing thrown deep in hive code crosses the exported C
  // boundary. A RegError carries its own Win32 code, an allocation failure maps to
  // ERROR_OUTOFMEMORY, and anything else becomes ERROR_REGISTRY_IO_FAILED.
  try {
    return f();
  } catch (const RegError& e) {
    return e.code;
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  } catch (...) {
    return ERROR_REGISTRY_IO_FAILED;
  }
}

// Copies a name with its terminator into buf[*cch]; ERROR_MORE_DATA when it does not fit.
LONG CopyName(std::u16string_view name, LPWSTR buf, DWORD* cch) {
  // The comparison is >= because the terminator needs one more slot. A five-character name fits
  // only when *cch is at least 6. On failure neither buf nor *cch is written. *cch counts
  // characters while memcpy counts bytes, two per char16_t.
  if (name.size() >= *cch) return ERROR_MORE_DATA;
  std::memcpy(buf, name.data(), name.size() * 2);
  // On success the count written back leaves the terminator out, so the five-character example
  // reports 5.
  buf[name.size()] = 0;
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// The data side of a query: size always reported, bytes copied only when they fit in the
// `room` the caller gave. The room is read before the call writes anything: a caller may
// pass one variable for the type and the size, which then ends as the size.
LONG CopyData(const std::vector<BYTE>& data, LPBYTE out, DWORD room, LPDWORD cb) {
  // Each caller here rejects a data buffer without a size pointer before getting this far. A null
  // cb therefore means the caller wants neither the size nor the bytes.
  if (!cb) return ERROR_SUCCESS;
  DWORD size = static_cast<DWORD>(data.size());
  *cb = size;
  if (!out) return ERROR_SUCCESS;
  // The size is written before this check, so ERROR_MORE_DATA still tells the caller how much to
  // allocate. For example, 10 bytes of data with room 8 leave *cb at 10 and out untouched.
  if (room < size) return ERROR_MORE_DATA;
  if (size) std::memcpy(out, data.data(), size);
  return ERROR_SUCCESS;
}

// The bytes a text value keeps. Windows stores a text's terminator even when the size given
// leaves it out, as long as the text has one right after (eight characters given in 16
// bytes are stored in 18): a value written from a string without counting its terminator
// reads back terminated. A size that ends on a terminator, or on half a character, stays.
DWORD StoredSize(DWORD type, const BYTE* data, DWORD cb) {
  // Only the two text types qualify, with a non-null pointer and an even size of at least one
  // character. Anything else, including an odd size, passes through unchanged.
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || !data || cb < 2 || cb % 2) return cb;
  char16_t last = 0, next = 0;
  // last is the final character inside the given size and next is the one just past it. For
  // "abcdefgh" with cb 16, last is 'h' and next is the terminator at bytes 16–17, so 18 is
  // returned. With cb 18, last is already 0 and 18 stays.
  std::memcpy(&last, data + cb - 2, 2);
  std::memcpy(&next, data + cb, 2);
  return last != 0 && next == 0 ? cb + 2 : cb;
}

// This is shared by the open and create calls. In create mode the path form is checked first.
// After the handle resolves, the existence check, the walk and any creation all run in one
// transaction opened with the create flag, so they see one state. The new handle is made only
// after that transaction succeeds.
LONG OpenOrCreate(HKEY hKey, LPCWSTR lpSubKey, bool create, LPCWSTR cls, REGSAM sam, PHKEY out, LPDWORD disposition) {
  if (!out) return ERROR_INVALID_PARAMETER;
  *out = nullptr;
  std::u16string_view sub = View16(lpSubKey);
  if (create) {
    // A leading backslash is refused only when creating; opening passes the text to Walk as it is.
    if (!sub.empty() && sub[0] == u'\\') return ERROR_BAD_PATHNAME;
    // Every component is checked against the 255-character limit before the handle is resolved. An
    // overlong name fails without touching the hive.
    for (auto part : SplitPath(sub))
      if (part.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
  }
  OpenKey k;
  if (LONG r = Resolve(hKey, &k); r != ERROR_SUCCESS) return r;
  int64_t id = 0;
  bool created = false;
  LONG r = k.hive->Transact(create, [&]() -> LONG {
    // A handle can outlive its key. A key deleted through another handle reports ERROR_KEY_DELETED
    // rather than not found.
    if (!k.hive->KeyExists(k.id)) return ERROR_KEY_DELETED;
    auto found = k.hive->Walk(k.id, sub);
    // An existing key is opened even in create mode. created stays false in that case, so the
    // disposition reads REG_OPENED_EXISTING_KEY.
    if (found) {
      id = *found;
      return ERROR_SUCCESS;
    }
    if (!create) return ERROR_FILE_NOT_FOUND;
    // KEY_CREATE_SUB_KEY is checked only when something must be created. Reaching an existing key
    // through a create call needs no such right.
    if (!MayWrite(k, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    id = k.hive->CreatePath(k.id, sub, View16(cls), &created);
    return ERROR_SUCCESS;
  });
  if (r != ERROR_SUCCESS) return r;
  *out = NewHandle(k, id, sam);
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

}  // namespace

KX2_EXPORT LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  // Arguments that are not usable pointers fail with ERROR_NOACCESS before any work or exception
  // guard.
  if (AnyNotAPointer(lpSubKey, phkResult)) return ERROR_NOACCESS;
  // The options argument is ignored. An open passes no class and asks for no disposition.
  return Guard([&] { return OpenOrCreate(hKey, lpSubKey, false, nullptr, samDesired, phkResult, nullptr); });
}

KX2_EXPORT LONG RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  if (AnyNotAPointer(lpSubKey, phkResult)) return ERROR_NOACCESS;
  return Guard([&]() -> LONG {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    if (View16(lpSubKey).empty()) {
      // The old call hands back the very handle it was given.
      OpenKey k;
      if (LONG r = Resolve(hKey, &k); r != ERROR_SUCCESS) return r;
      *phkResult = hKey;
      return ERROR_SUCCESS;
    }
    // The old call takes no access mask, so it asks for MAXIMUM_ALLOWED.
    return OpenOrCreate(hKey, lpSubKey, false, nullptr, MAXIMUM_ALLOWED, phkResult, nullptr);
  });
}

KX2_EXPORT LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR lpClass, DWORD, REGSAM samDesired,
                                const SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition) {
  // The class and disposition pointers are optional; here they are only checked for being
  // pointers.
  if (AnyNotAPointer(lpSubKey, lpClass, phkResult, lpdwDisposition)) return ERROR_NOACCESS;
  return Guard([&] { return OpenOrCreate(hKey, lpSubKey, true, lpClass, samDesired, phkResult, lpdwDisposition); });
}

KX2_EXPORT LONG RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  if (AnyNotAPointer(lpSubKey, phkResult)) return ERROR_NOACCESS;
  return Guard([&] { return OpenOrCreate(hKey, lpSubKey, true, nullptr, MAXIMUM_ALLOWED, phkResult, nullptr); });
}

KX2_EXPORT LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (AnyNotAPointer(lpSubKey)) return ERROR_NOACCESS;
  return Guard([&]() -> LONG {
    // A null sub-key is refused. Unlike the open calls, deletion needs a name string to walk.
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    OpenKey k;
    if (LONG r = Resolve(hKey, &k); r != ERROR_SUCCESS) return r;
    OpenKey classes;
    // The classes root is resolved only to learn which hive and key it stands for, for the root
    // check below.
    Resolve(HKEY_CLASSES_ROOT, &classes);
    return k.hive->Transact(true, [&]() -> LONG {
      if (!k.hive->KeyExists(k.id)) return ERROR_KEY_DELETED;
      auto target = k.hive->Walk(k.id, View16(lpSubKey));
      if (!target) return ERROR_FILE_NOT_FOUND;
      // Roots of hives and of the classes view stay.
      if (*target == Hive::kRootId || (k.hive == classes.hive && *target == classes.id)) return ERROR_ACCESS_DENIED;
      // Only a key with no sub-keys is deleted. A key with any sub-key is refused with access
      // denied, not removed with its children.
      if (k.hive->ChildCount(*target) != 0) return ERROR_ACCESS_DENIED;
      k.hive->DeleteKey(*target);
      return ERROR_SUCCESS;
    });
  });
}

KX2_EXPORT LONG RegCloseKey(HKEY hKey) {
  // The predefined roots are not entries in the handle table. Closing one reports success and
  // changes nothing.
  if (hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CLASSES_ROOT || hKey == HKEY_USERS)
    return ERROR_SUCCESS;
  return CloseHandle(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

KX2_EXPORT LONG RegFlushKey(HKEY hKey) {
  // Every call commits its own transaction; there is nothing left to write.
  return Guard([&] {
    OpenKey k;
    return Resolve(hKey, &k);
  });
}

KX2_EXPORT LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                              LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
  if (AnyNotAPointer(lpName, lpcchName, lpClass, lpcchClass, lpftLastWriteTime)) return ERROR_NOACCESS;
  return Guard([&]() -> LONG {
    // The name buffer and its length are required. The class buffer may be null, but a class
    // buffer without a length cannot be sized.
    if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
    if (lpClass && !lpcchClass) return ERROR_INVALID_PARAMETER;
    OpenKey k;
    if (LONG r = Resolve(hKey, &k); r != ERROR_SUCCESS) return r;
    std::optional<SubKeyRecord> sub;
    // A read transaction. The record is copied out, so the caller's buffers are filled after the
    // transaction ends.
    LONG r = k.hive->Transact(false, [&]() -> LONG {
      if (!k.hive->KeyExists(k.id)) return ERROR_KEY_DELETED;
      sub = k.hive->SubKeyAt(k.id, dwIndex);
      // An index past the last sub-key ends the enumeration with ERROR_NO_MORE_ITEMS.
      return sub ? ERROR_SUCCESS : ERROR_NO_MORE_ITEMS;
    });
    if (r != ERROR_SUCCESS) return r;
    // The class room is checked before the name is copied. A class buffer that is too small leaves
    // both buffers and both counts untouched.
    if (lpClass && sub->keyClass.size() >= *lpcchClass) return ERROR_MORE_DATA;
    if (LONG c = CopyName(sub->name, lpName, lpcchName); c != ERROR_SUCCESS) return c;
    // The class copy cannot fail after the check above, so its result is not examined.
    if (lpClass)
      CopyName(sub->keyClass, lpClass, lpcchClass);
    else if (lpcchClass)
      *lpcchClass = static_cast<DWORD>(sub->keyClass.size());
    if (lpftLastWriteTime) {
      // The 64-bit lastWrite splits into halves. For example, 0x0000000100000002 gives a low half
      // of 2 and a high half of 1.
      lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(sub->lastWrite);
      lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(sub->lastWrite >> 32);
    }
    return ERROR_SUCCESS;
  });
}

KX2_EXPORT LONG RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName) {
  if (AnyNotAPointer(lpName)) return ERROR_NOACCESS;
  // The old call takes its size by value, so it goes through a local copy and the length written
  // back is dropped.
  DWORD cch = cchName;
  return RegEnumKeyExW(hKey, dwIndex, lpName, &cch, nullptr, nullptr, nullptr, nullptr);
}

KX2_EXPORT LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                                 LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                 LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                 FILETIME* lpftLastWriteTime) {
  if (AnyNotAPointer(lpClass, lpcchClass, lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen, lpcValues, lpcbMaxValueNameLen,
                     lpcbMaxValueLen, lpcbSecurityDescriptor, lpftLastWriteTime))
    return ERROR_NOACCESS;
  return Guard([&]() -> LONG {
    if (lpClass && !lpcchClass) return ERROR_INVALID_PARAMETER;
    OpenKey k;
    if (LONG r = Resolve(hKey, &k); r != ERROR_SUCCESS) return r;
    KeyInfo info;
    LONG r = k.hive->Transact(false, [&]() -> LONG {
      if (!k.hive->KeyExists(k.id)) return ERROR_KEY_DELETED;
      info = k.hive->Info(k.id);
      return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS) return r;
    // Unlike the enumeration, a class that does not fit here reports the length it needs, without
    // the terminator, in *lpcchClass.
    if (lpClass) {
      if (info.keyClass.size() >= *lpcchClass) {
        *lpcchClass = static_cast<DWORD>(info.keyClass.size());
        return ERROR_MORE_DATA;
      }
      CopyName(info.keyClass, lpClass, lpcchClass);
    } else if (lpcchClass) {
      *lpcchClass = static_cast<DWORD>(info.keyClass.size());
    }
    if (lpcSubKeys) *lpcSubKeys = info.subKeys;
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = info.maxSubKeyLen;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = info.maxClassLen;
    if (lpcValues) *lpcValues = info.values;
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = info.maxValueNameLen;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = info.maxValueLen;
    // No security descriptor is kept, so its size is reported as 0.
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) {
      lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(info.lastWrite);
      lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(info.lastWrite >> 32);
    }
    return ERROR_SUCCESS;
  });
}

KX2_EXPORT LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                 LPDWORD lpcbData) {
  if (AnyNotAPointer(lpValueName, lpType, lpData, lpcbData)) return ERROR_NOACCESS;
  return Guard([&]() -> LONG {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    const DWORD room = lpcbData ? *lpcbData : 0;
    OpenKey k;
    if (LONG r = Resolve(hKey, &k); r != ERROR_SUCCESS) return r;
    std::optional<ValueRecord> v;
    LONG r = k.hive->Transact(false, [&]() -> LONG {
      // A key's values go with it, so only a miss asks whether the key is still there.
      v = k.hive->GetValue(k.id, View16(lpValueName));
      if (v) return ERROR_SUCCESS;
      return k.hive->KeyExists(k.id) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    });
    // A value that is not there has no bytes: a caller asking for the size alone learns 0,
    // and one that gave a buffer keeps its own size.
    if (r == ERROR_FILE_NOT_FOUND && lpcbData && !lpData) *lpcbData = 0;
    if (r != ERROR_SUCCESS) return r;
    // The type is set before the data copy. A result of ERROR_MORE_DATA therefore still reports
    // the type along with the needed size.
    if (lpType) *lpType = v->type;
    return CopyData(v->data, lpData, room, lpcbData);
  });
}

// This stores exactly size bytes, with no terminator adjustment; RegSetValueExW applies StoredSize
// before calling it. Permission is checked before the transaction, and the key's existence inside
// it.
LONG kx2::reg::SetValueBytes(HKEY hKey, LPCWSTR lpValueName, DWORD dwType, const BYTE* lpData, DWORD size) {
  return Guard([&]() -> LONG {
    // A null data pointer is accepted only with size 0, which stores an empty value.
    if (!lpData && size) return ERROR_NOACCESS;
    OpenKey k;
    if (LONG r = Resolve(hKey, &k); r != ERROR_SUCCESS) return r;
    if (!MayWrite(k, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    return k.hive->Transact(true, [&]() -> LONG {
      if (!k.hive->KeyExists(k.id)) return ERROR_KEY_DELETED;
      k.hive->SetValue(k.id, View16(lpValueName), dwType, lpData, size);
      return ERROR_SUCCESS;
    });
  });
}

KX2_EXPORT LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (AnyNotAPointer(lpValueName, lpData)) return ERROR_NOACCESS;
  // StoredSize may add two bytes to cbData to take in a terminator that follows the given text.
  return SetValueBytes(hKey, lpValueName, dwType, lpData, StoredSize(dwType, lpData, cbData));
}

KX2_EXPORT LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  if (AnyNotAPointer(lpValueName)) return ERROR_NOACCESS;
  return Guard([&]() -> LONG {
    OpenKey k;
    if (LONG r = Resolve(hKey, &k); r != ERROR_SUCCESS) return r;
    if (!MayWrite(k, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    return k.hive->Transact(true, [&]() -> LONG {
      if (!k.hive->KeyExists(k.id)) return ERROR_KEY_DELETED;
      // The key's existence is checked first, so a deleted key reports ERROR_KEY_DELETED. A
      // missing value reports ERROR_FILE_NOT_FOUND.
      return k.hive->DeleteValue(k.id, View16(lpValueName)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
  });
}

KX2_EXPORT LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                              LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (AnyNotAPointer(lpValueName, lpcchValueName, lpType, lpData, lpcbData)) return ERROR_NOACCESS;
  return Guard([&]() -> LONG {
    if (!lpValueName || !lpcchValueName) return ERROR_INVALID_PARAMETER;
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    const DWORD room = lpcbData ? *lpcbData : 0;
    OpenKey k;
    if (LONG r = Resolve(hKey, &k); r != ERROR_SUCCESS) return r;
    std::optional<ValueRecord> v;
    LONG r = k.hive->Transact(false, [&]() -> LONG {
      if (!k.hive->KeyExists(k.id)) return ERROR_KEY_DELETED;
      v = k.hive->ValueAt(k.id, dwIndex);
      return v ? ERROR_SUCCESS : ERROR_NO_MORE_ITEMS;
    });
    if (r != ERROR_SUCCESS) return r;
    // A name too long for its buffer still reports the value's type and size: the caller
    // that asks again with more room learns at once how much the data needs.
    const LONG named = CopyName(v->name, lpValueName, lpcchValueName);
    if (lpType) *lpType = v->type;
    const LONG copied = CopyData(v->data, named == ERROR_SUCCESS ? lpData : nullptr, room, lpcbData);
    // An error from the name takes precedence. ERROR_MORE_DATA for the name is returned even when
    // the data alone would have fitted.
    return named != ERROR_SUCCESS ? named : copied;
  });
}

// The old default-value calls: the unnamed value of a sub-key, always text.
KX2_EXPORT LONG RegQueryValueW(HKEY hKey, LPCWSTR lpSubKey, LPWSTR lpData, PLONG lpcbData) {
  if (AnyNotAPointer(lpSubKey, lpData, lpcbData)) return ERROR_NOACCESS;
  return Guard([&]() -> LONG {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    OpenKey k;
    if (LONG r = Resolve(hKey, &k); r != ERROR_SUCCESS) return r;
    std::u16string text;
    LONG r = k.hive->Transact(false, [&]() -> LONG {
      if (!k.hive->KeyExists(k.id)) return ERROR_KEY_DELETED;
      auto key = k.hive->Walk(k.id, View16(lpSubKey));
      if (!key) return ERROR_FILE_NOT_FOUND;
      // The empty name addresses the key's unnamed default value.
      auto v = k.hive->GetValue(*key, u"");
      if (!v) return ERROR_SUCCESS;  // no default value reads as an empty text
      if (v->type != REG_SZ && v->type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
      // Bytes are taken two at a time and an odd trailing byte is dropped, so 7 bytes give 3
      // characters.
      text.assign(v->data.size() / 2, u'\0');
      if (!text.empty()) std::memcpy(text.data(), v->data.data(), text.size() * 2);
      return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS) return r;
    // This call always hands back a terminated text, whatever was stored.
    if (auto end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
    // The buffer holds the text plus one zero character, so "ab" becomes 6 bytes.
    std::vector<BYTE> bytes((text.size() + 1) * 2, 0);
    if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size() * 2);
    if (!lpcbData) return ERROR_SUCCESS;
    // The size is signed, and a negative value counts as no room. cb is both room and result,
    // which CopyData allows because it reads room before writing *cb.
    DWORD cb = static_cast<DWORD>(*lpcbData < 0 ? 0 : *lpcbData);
    LONG c = CopyData(bytes, reinterpret_cast<LPBYTE>(lpData), cb, &cb);
    *lpcbData = static_cast<LONG>(cb);
    return c;
  });
}

KX2_EXPORT LONG RegSetValueW(HKEY hKey, LPCWSTR lpSubKey, DWORD dwType, LPCWSTR lpData, DWORD) {
  if (AnyNotAPointer(lpSubKey, lpData)) return ERROR_NOACCESS;
  return Guard([&]() -> LONG {
    // Only REG_SZ is accepted. The length argument is ignored and the text is measured up to its
    // terminator.
    if (dwType != REG_SZ || !lpData) return ERROR_INVALID_PARAMETER;
    OpenKey k;
    if (LONG r = Resolve(hKey, &k); r != ERROR_SUCCESS) return r;
    std::u16string_view sub = View16(lpSubKey);
    std::u16string_view text = View16(lpData);
    return k.hive->Transact(true, [&]() -> LONG {
      if (!k.hive->KeyExists(k.id)) return ERROR_KEY_DELETED;
      auto key = k.hive->Walk(k.id, sub);
      if (!key) {
        if (!MayWrite(k, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        // A missing sub-key path is created with an empty class before the value is set on it.
        key = k.hive->CreatePath(k.id, sub, u"", nullptr);
      } else if (sub.empty() && !MayWrite(k, KEY_SET_VALUE)) {
        return ERROR_ACCESS_DENIED;
      }
      // The stored size includes the terminator, so "abc" is stored as 8 bytes.
      k.hive->SetValue(*key, u"", REG_SZ, reinterpret_cast<const BYTE*>(text.data()), (text.size() + 1) * 2);
      return ERROR_SUCCESS;
    });
  });
}

KX2_EXPORT LONG RegSaveKeyW(HKEY hKey, LPCWSTR lpFile, const SECURITY_ATTRIBUTES*) {
  if (AnyNotAPointer(lpFile)) return ERROR_NOACCESS;
  return Guard([&]() -> LONG {
    if (!lpFile || !*lpFile) return ERROR_INVALID_PARAMETER;
    OpenKey k;
    if (LONG r = Resolve(hKey, &k); r != ERROR_SUCCESS) return r;
    DWORD err = 0;
    auto path = kx2::ToPosixPath(View16(lpFile), &err);
    // A conversion failure without its own code reports ERROR_PATH_NOT_FOUND.
    if (!path) return static_cast<LONG>(err ? err : ERROR_PATH_NOT_FOUND);
    struct stat st {};
    // lstat does not follow links, so any existing entry refuses the save, even a dangling
    // symbolic link. Nothing is overwritten.
    if (lstat(path->c_str(), &st) == 0) return ERROR_ALREADY_EXISTS;
    LONG r;
    // The local catch turns a RegError from creating or filling the target into r. The unlink
    // below then still runs; other exceptions go to Guard.
    try {
      Hive target(*path);
      // A read transaction on the source wraps a write transaction on the target, so the copy sees
      // one state of the source tree.
      r = k.hive->Transact(false, [&]() -> LONG {
        if (!k.hive->KeyExists(k.id)) return ERROR_KEY_DELETED;
        return target.Transact(true, [&] {
          k.hive->CopyTreeInto(k.id, target);
          return ERROR_SUCCESS;
        });
      });
    } catch (const RegError& e) {
      r = e.code;
    }
    // On any failure the partial file is removed, so retrying with the same path is not refused as
    // already existing.
    if (r != ERROR_SUCCESS) unlink(path->c_str());
    return r;
  });
}
