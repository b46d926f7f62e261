// Window slots (GWLP_*, extra bytes), class slots (GCLP_*, class extra bytes) and window
// properties.
#include <cstring>

#include "kx2/ErrorBoundary.h"
#include "kx2/PointerArgs.h"
#include "kx2/Utf.h"
#include "user/Core.h"

namespace kx2::user {
namespace {

// Copies sizeof(T) bytes at byte offset index out of a slot array through memcpy, so the offset
// needs no alignment. It fails with out untouched when the slot would run past the end. For
// example, an 8-byte array gives a LONG at index 4 (4+4=8) but not at index 6 (6+4=10).
template <class T>
bool ReadExtra(const std::vector<BYTE>& bytes, int index, T* out) {
  if (index < 0 || static_cast<size_t>(index) + sizeof(T) > bytes.size()) return false;
  std::memcpy(out, bytes.data() + index, sizeof(T));
  return true;
}

// Reads the old value first, which also checks the bounds, so a failed write changes nothing and a
// good one hands back what it replaced.
template <class T>
bool WriteExtra(std::vector<BYTE>& bytes, int index, T value, T* old) {
  if (!ReadExtra(bytes, index, old)) return false;
  std::memcpy(bytes.data() + index, &value, sizeof(T));
  return true;
}

// Reads a slot of `size` bytes (8 for the Ptr forms, 4 for the LONG forms, 2 for words).
LONG_PTR GetSlot(HWND hwnd, int index, size_t size) {
  std::lock_guard<std::mutex> guard(TreeLock());
  Window* w = Find(hwnd);
  if (!w) {
    SetLastErrorInvalidWindow();
    return 0;
  }
  // Non-negative indexes are byte offsets into the window's extra bytes. A LONG read is
  // sign-extended to LONG_PTR and a WORD read is zero-extended. A bad offset gives 0 with
  // ERROR_INVALID_INDEX, while a good read leaves the last error as it was.
  if (index >= 0) {
    bool ok;
    LONG_PTR value = 0;
    if (size == 8) {
      ok = ReadExtra(w->extra, index, &value);
    } else if (size == 4) {
      LONG v = 0;
      ok = ReadExtra(w->extra, index, &v);
      value = v;
    } else {
      WORD v = 0;
      ok = ReadExtra(w->extra, index, &v);
      value = v;
    }
    if (!ok) SetLastError(ERROR_INVALID_INDEX);
    return value;
  }
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc.load());
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    // A child reports its parent and any other window reports its owner, so one index answers
    // both.
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? (w->parent ? w->parent->handle : nullptr)
                                                              : (w->owner ? w->owner->handle : nullptr));
    case GWLP_ID:
      return w->id;
    // The style goes through LONG, so a set high bit such as WS_POPUP's comes back sign-extended,
    // negative in the 8-byte form.
    case GWL_STYLE:
      return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA:
      return w->userData;
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

// Sends WM_STYLECHANGING and WM_STYLECHANGED around the change and returns the old style through
// LONG. TreeLock is released while each message is sent, so a handler may call functions that take
// it again.
LONG_PTR SetStyle(HWND hwnd, int index, DWORD value) {
  DWORD old;
  {
    std::lock_guard<std::mutex> guard(TreeLock());
    Window* w = Find(hwnd);
    // The desktop, which has no parent, refuses style changes.
    if (!w || !w->parent) {
      SetLastErrorInvalidWindow();
      return 0;
    }
    old = index == GWL_STYLE ? w->style : w->exStyle;
  }
  // A WM_STYLECHANGING handler may rewrite styleNew, and whatever it leaves there is what gets
  // stored.
  STYLESTRUCT change{old, value};
  SendTo(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
  {
    std::lock_guard<std::mutex> guard(TreeLock());
    // The window is looked up again because a handler may have destroyed it. In that case nothing
    // is stored and the old style comes back.
    Window* w = Find(hwnd);
    if (!w) return static_cast<LONG>(old);
    DWORD kept = change.styleNew;
    // A minimised window stays minimised whatever style it is given: only ShowWindow
    // restores it.
    if (index == GWL_STYLE && (w->style & WS_MINIMIZE)) kept |= WS_MINIMIZE;
    (index == GWL_STYLE ? w->style : w->exStyle) = kept;
  }
  SendTo(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
  SetLastError(ERROR_SUCCESS);
  return static_cast<LONG>(old);
}

// Style indexes go to SetStyle and GWLP_HWNDPARENT changes the owner. The rest write extra bytes
// or fixed fields, each returning the value it replaced.
LONG_PTR SetSlot(HWND hwnd, int index, LONG_PTR value, size_t size) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE) return SetStyle(hwnd, index, static_cast<DWORD>(value));
  if (index == GWLP_HWNDPARENT) {
    // Changes the owner of a top-level window (the parent of a child is SetParent's).
    std::lock_guard<std::mutex> guard(TreeLock());
    Window* w = Find(hwnd);
    if (!w || !w->parent) {
      SetLastErrorInvalidWindow();
      return 0;
    }
    LONG_PTR old = reinterpret_cast<LONG_PTR>(w->owner ? w->owner->handle : nullptr);
    // A child keeps its owner unchanged and only gets the current one back.
    if (!(w->style & WS_CHILD)) {
      Window* owner = Find(reinterpret_cast<HWND>(value));
      // The owner becomes the top-level window that holds the given one. An unknown handle, the
      // desktop or the window itself clears it, and so does a window inside this one, because its
      // top level is this window.
      w->owner = owner && owner != w && owner->parent ? TopLevelOf(owner) : nullptr;
      if (w->owner == w) w->owner = nullptr;
      if (w->owner) w->owner->everOwner = true;
    }
    return old;
  }
  std::lock_guard<std::mutex> guard(TreeLock());
  Window* w = Find(hwnd);
  if (!w || !w->parent) {
    SetLastErrorInvalidWindow();
    return 0;
  }
  LONG_PTR old = 0;
  // A WORD or LONG write keeps only the low bits of value: 0x12345 written as a WORD stores
  // 0x2345.
  if (index >= 0) {
    bool ok;
    if (size == 8) {
      ok = WriteExtra(w->extra, index, value, &old);
    } else if (size == 4) {
      LONG o = 0;
      ok = WriteExtra(w->extra, index, static_cast<LONG>(value), &o);
      old = o;
    } else {
      WORD o = 0;
      ok = WriteExtra(w->extra, index, static_cast<WORD>(value), &o);
      old = o;
    }
    if (!ok) SetLastError(ERROR_INVALID_INDEX);
    return old;
  }
  switch (index) {
    case GWLP_WNDPROC:
      // proc is atomic, so exchange stores the new procedure and returns the old one in one step.
      old = reinterpret_cast<LONG_PTR>(w->proc.exchange(reinterpret_cast<WNDPROC>(value)));
      break;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      break;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      break;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      break;
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return old;
}

// Returns the class record pointer after TreeLock is released. The result is also null for the
// desktop, which has no class record.
WindowClass* ClassOf(HWND hwnd) {
  std::lock_guard<std::mutex> guard(TreeLock());
  Window* w = Find(hwnd);
  if (!w) SetLastErrorInvalidWindow();
  return w ? w->cls : nullptr;
}

// Reads a class slot, or with set also writes it, under ClassLock and returns the previous value.
ULONG_PTR ClassSlot(HWND hwnd, int index, bool set, LONG_PTR value, size_t size) {
  WindowClass* cls = ClassOf(hwnd);
  if (!cls) {
    // A handle that ClassOf does not find already carries ERROR_INVALID_WINDOW_HANDLE, so only a
    // live window without a class gets ERROR_INVALID_INDEX.
    if (IsWindow(hwnd)) SetLastError(ERROR_INVALID_INDEX);  // the desktop has no class record
    return 0;
  }
  std::lock_guard<std::mutex> guard(ClassLock());
  if (index >= 0) {
    LONG_PTR old = 0;
    bool ok;
    // Class extra bytes come in 8-byte and 4-byte forms only.
    if (size == 8) {
      ok = set ? WriteExtra(cls->extra, index, value, &old) : ReadExtra(cls->extra, index, &old);
    } else {
      LONG o = 0;
      ok = set ? WriteExtra(cls->extra, index, static_cast<LONG>(value), &o) : ReadExtra(cls->extra, index, &o);
      old = o;
    }
    if (!ok) SetLastError(ERROR_INVALID_INDEX);
    return static_cast<ULONG_PTR>(old);
  }
  WNDCLASSEXW& r = cls->record;
  // Returns the field's current value and overwrites it only when set. Pointer fields convert with
  // reinterpret_cast and the rest with static_cast.
  auto swap = [&](auto& field) {
    using T = std::remove_reference_t<decltype(field)>;
    ULONG_PTR old;
    if constexpr (std::is_pointer_v<T>) {
      old = reinterpret_cast<ULONG_PTR>(field);
      if (set) field = reinterpret_cast<T>(value);
    } else {
      old = static_cast<ULONG_PTR>(field);
      if (set) field = static_cast<T>(value);
    }
    return old;
  };
  switch (index) {
    case GCLP_MENUNAME:
      // The menu name, module, extra sizes and atom are read-only: a set returns the current value
      // and changes nothing. A text menu name is handed out as a pointer into the class's own
      // stored string.
      return cls->menuIsText ? reinterpret_cast<ULONG_PTR>(cls->menuName.c_str())
                             : reinterpret_cast<ULONG_PTR>(r.lpszMenuName);
    case GCLP_HBRBACKGROUND:
      return swap(r.hbrBackground);
    case GCLP_HCURSOR:
      return swap(r.hCursor);
    case GCLP_HICON:
      return swap(r.hIcon);
    case GCLP_HICONSM:
      return swap(r.hIconSm);
    case GCLP_HMODULE:
      return reinterpret_cast<ULONG_PTR>(r.hInstance);
    case GCL_CBWNDEXTRA:
      return static_cast<ULONG_PTR>(r.cbWndExtra);
    case GCL_CBCLSEXTRA:
      return static_cast<ULONG_PTR>(r.cbClsExtra);
    case GCLP_WNDPROC:
      return swap(r.lpfnWndProc);
    case GCL_STYLE:
      return swap(r.style);
    case GCW_ATOM:
      return cls->atom;
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

// A property's name is an atom or a text; anything else names none.
bool NoPropName(LPCWSTR name) { return !name || (!IS_INTRESOURCE(name) && kx2::NotAPointer(name)); }

// An atom becomes "#" followed by its decimal number, so atom 49152 gives u"#49152". Text names
// are folded to lower case so lookups ignore case.
std::u16string PropKey(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return u"#" + kx2::Utf8ToUtf16(std::to_string(reinterpret_cast<ULONG_PTR>(name)));
  std::u16string key(kx2::View16(name));
  for (char16_t& c : key) c = kx2::FoldLower16(c);
  return key;
}

}  // namespace
}  // namespace kx2::user

using namespace kx2::user;

// The Ptr forms use 8-byte slots, the LONG forms 4-byte slots and the word forms 2-byte slots, and
// the narrow forms cut the result to their own width.
KX2_EXPORT LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex) {
  return kx2::Guard(LONG_PTR{0}, [&] { return GetSlot(hWnd, nIndex, 8); });
}
KX2_EXPORT LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  return kx2::Guard(LONG_PTR{0}, [&] { return SetSlot(hWnd, nIndex, dwNewLong, 8); });
}
KX2_EXPORT LONG GetWindowLongW(HWND hWnd, int nIndex) {
  return kx2::Guard(LONG{0}, [&] { return static_cast<LONG>(GetSlot(hWnd, nIndex, 4)); });
}
KX2_EXPORT LONG SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  return kx2::Guard(LONG{0}, [&] { return static_cast<LONG>(SetSlot(hWnd, nIndex, dwNewLong, 4)); });
}
KX2_EXPORT WORD GetWindowWord(HWND hWnd, int nIndex) {
  return kx2::Guard(WORD{0}, [&] { return static_cast<WORD>(GetSlot(hWnd, nIndex, 2)); });
}
KX2_EXPORT WORD SetWindowWord(HWND hWnd, int nIndex, WORD wNewWord) {
  return kx2::Guard(WORD{0}, [&] { return static_cast<WORD>(SetSlot(hWnd, nIndex, wNewWord, 2)); });
}

// Class slots go through ClassSlot in the same way, with 8-byte and 4-byte forms.
KX2_EXPORT ULONG_PTR GetClassLongPtrW(HWND hWnd, int nIndex) {
  return kx2::Guard(ULONG_PTR{0}, [&] { return ClassSlot(hWnd, nIndex, false, 0, 8); });
}
KX2_EXPORT ULONG_PTR SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  return kx2::Guard(ULONG_PTR{0}, [&] { return ClassSlot(hWnd, nIndex, true, dwNewLong, 8); });
}
KX2_EXPORT DWORD GetClassLongW(HWND hWnd, int nIndex) {
  return kx2::Guard(DWORD{0}, [&] { return static_cast<DWORD>(ClassSlot(hWnd, nIndex, false, 0, 4)); });
}
KX2_EXPORT DWORD SetClassLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  return kx2::Guard(DWORD{0}, [&] { return static_cast<DWORD>(ClassSlot(hWnd, nIndex, true, dwNewLong, 4)); });
}
KX2_EXPORT WORD GetClassWord(HWND hWnd, int nIndex) {
  return kx2::Guard(WORD{0}, [&] { return static_cast<WORD>(ClassSlot(hWnd, nIndex, false, 0, 4)); });
}

// The key is built before TreeLock is taken. An existing key gets the new handle, and otherwise a
// pair is appended, so each key appears at most once.
KX2_EXPORT BOOL SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    if (NoPropName(lpString)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::u16string key = PropKey(lpString);
    std::lock_guard<std::mutex> guard(TreeLock());
    Window* w = Find(hWnd);
    if (!w) {
      SetLastErrorInvalidWindow();
      return FALSE;
    }
    for (auto& [name, value] : w->props) {
      if (name == key) {
        value = hData;
        return TRUE;
      }
    }
    w->props.emplace_back(std::move(key), hData);
    return TRUE;
  });
}

// A bad name, an unknown window or a missing key each give null without setting the last error.
KX2_EXPORT HANDLE GetPropW(HWND hWnd, LPCWSTR lpString) {
  return kx2::Guard(HANDLE{nullptr}, [&]() -> HANDLE {
    if (NoPropName(lpString)) return nullptr;
    std::u16string key = PropKey(lpString);
    std::lock_guard<std::mutex> guard(TreeLock());
    Window* w = Find(hWnd);
    if (!w) return nullptr;
    for (auto& [name, value] : w->props)
      if (name == key) return value;
    return nullptr;
  });
}

KX2_EXPORT HANDLE RemovePropW(HWND hWnd, LPCWSTR lpString) {
  return kx2::Guard(HANDLE{nullptr}, [&]() -> HANDLE {
    if (NoPropName(lpString)) return nullptr;
    std::u16string key = PropKey(lpString);
    std::lock_guard<std::mutex> guard(TreeLock());
    Window* w = Find(hWnd);
    if (!w) return nullptr;
    // SetPropW keeps keys unique, so the first match is the only one, and its handle is returned
    // after the entry is erased.
    for (auto it = w->props.begin(); it != w->props.end(); ++it) {
      if (it->first != key) continue;
      HANDLE value = it->second;
      w->props.erase(it);
      return value;
    }
    return nullptr;
  });
}
