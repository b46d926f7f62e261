// Window classes: a registry per module plus the global ones (see win/user.h).
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kx2/ErrorBoundary.h"
#include "kx2/PlatformState.h"
#include "kx2/PointerArgs.h"
#include "kx2/Utf.h"
#include "user/Classes.h"
#include "win/module.h"
#include "win/user.h"

namespace {

// ValidName accepts text names of 1 to 256 units only.
constexpr size_t kMaxClassName = 256;
// Atoms come from 0xC000 to 0xFFFF and wrap. AddName's loop makes 0x4000 tries, exactly one per
// atom in that range, before reporting the table full.
constexpr ATOM kFirstAtom = 0xC000;

using kx2::user::WindowClass;

// Class names become atoms, one per name (compared without regard to case) for as long
// as some class carries it.
class ClassTable {
 public:
  // lock is the mutex ClassLock returns. No table method takes it, so every caller must hold it,
  // and ReleaseClass shares it.
  std::mutex& lock = kx2::user::ClassLock();

  // The atom a name or MAKEINTATOM value stands for; 0 when none is known.
  ATOM AtomOf(LPCWSTR name) const {
    // An integer atom is only accepted when the table already holds it.
    if (IS_INTRESOURCE(name)) {
      ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
      return names_.count(atom) ? atom : 0;
    }
    auto it = atoms_.find(Key(name));
    return it == atoms_.end() ? 0 : it->second;
  }

  // The atom for a new class's name, made when needed; 0 when the table is full.
  ATOM AddName(LPCWSTR name) {
    // A known name returns its existing atom, so same-named classes of different modules share one
    // atom.
    if (ATOM known = AtomOf(name)) return known;
    for (unsigned tries = 0; tries <= 0xFFFFu - kFirstAtom; ++tries) {
      ATOM candidate = next_;
      // next_ moves past the candidate before the check, wrapping 0xFFFF to kFirstAtom, so a taken
      // atom is simply skipped.
      next_ = next_ == 0xFFFF ? kFirstAtom : static_cast<ATOM>(next_ + 1);
      if (names_.count(candidate)) continue;
      std::u16string key = Key(name);
      // atoms_ maps key to atom, names_ maps atom to key, and shown_ keeps the spelling first
      // registered. ReleaseName removes the atom from all three.
      names_[candidate] = key;
      atoms_[key] = candidate;
      shown_[candidate] = std::u16string(kx2::View16(name));
      return candidate;
    }
    return 0;
  }

  // Drops the atom once no class carries it.
  void ReleaseName(ATOM atom) {
    // The atom survives while any remaining class carries it. UnregisterClassW therefore calls
    // this only after erasing its class.
    for (auto& c : classes)
      if (c->atom == atom) return;
    auto it = names_.find(atom);
    if (it == names_.end()) return;
    atoms_.erase(it->second);
    names_.erase(it);
    shown_.erase(atom);
  }

  // The name as first registered ("#49152" for an atom without one).
  std::u16string NameOf(ATOM atom) const {
    auto it = shown_.find(atom);
    // An atom with no shown_ entry is written in decimal after "#": 0xC000 gives "#49152".
    return it != shown_.end() ? it->second : u"#" + kx2::Utf8ToUtf16(std::to_string(atom));
  }

  // A class of the given owner wins. Only when globalToo is set, and no owned class matches, does
  // a CS_GLOBALCLASS class of any owner count.
  WindowClass* Find(ATOM atom, HINSTANCE owner, bool globalToo) {
    for (auto& c : classes)
      if (c->atom == atom && c->owner == owner) return c.get();
    if (globalToo)
      for (auto& c : classes)
        if (c->atom == atom && (c->record.style & CS_GLOBALCLASS)) return c.get();
    return nullptr;
  }

  std::vector<std::unique_ptr<WindowClass>> classes;

 private:
  // Each unit is folded, so "Button" and "BUTTON" produce the same key.
  static std::u16string Key(LPCWSTR name) {
    std::u16string key(kx2::View16(name));
    for (char16_t& c : key) c = kx2::FoldLower16(c);
    return key;
  }

  std::unordered_map<std::u16string, ATOM> atoms_;
  std::unordered_map<ATOM, std::u16string> names_;
  std::unordered_map<ATOM, std::u16string> shown_;
  ATOM next_ = kFirstAtom;
};

ClassTable& Classes() {
  static auto* table = kx2::KeepUntilPlatformUnload(new ClassTable);
  return *table;
}

// A null instance stands for the process's own module.
HINSTANCE OwnerOf(HINSTANCE instance) { return instance ? instance : GetModuleHandleW(nullptr); }

// A nonzero integer atom passes without any lookup. A text name needs a length between 1 and 256.
bool ValidName(LPCWSTR name) {
  if (!name) return false;
  if (IS_INTRESOURCE(name)) return reinterpret_cast<ULONG_PTR>(name) != 0;
  if (kx2::NotAPointer(name)) return false;
  size_t length = kx2::StrLen16(name);
  return length > 0 && length <= kMaxClassName;
}

ATOM Register(const WNDCLASSEXW& record) {
  if (!ValidName(record.lpszClassName) || record.cbClsExtra < 0 || record.cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HINSTANCE owner = OwnerOf(record.hInstance);
  ClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  if (IS_INTRESOURCE(record.lpszClassName) && !table.AtomOf(record.lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);  // an atom nobody made
    return 0;
  }
  // Registration fails if the name exists for this owner or as a global class of any owner.
  if (ATOM known = table.AtomOf(record.lpszClassName); known && table.Find(known, owner, true)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto added = std::make_unique<WindowClass>();
  added->owner = owner;
  added->record = record;
  added->record.hInstance = owner;
  // The caller's name pointer is not kept; the class is known by atom and name. A text menu name
  // is copied into menuName for the same reason.
  added->record.lpszClassName = nullptr;
  if (record.lpszMenuName && !IS_INTRESOURCE(record.lpszMenuName)) {
    added->menuName = kx2::View16(record.lpszMenuName);
    added->menuIsText = true;
    added->record.lpszMenuName = nullptr;  // pointed at menuName when reported
  }
  // The class extra bytes start as cbClsExtra zeros.
  added->extra.assign(static_cast<size_t>(record.cbClsExtra), 0);
  added->atom = table.AddName(record.lpszClassName);
  added->name = table.NameOf(added->atom);
  if (!added->atom) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  // The vector holds unique_ptrs, so WindowClass addresses handed out by AcquireClass do not move
  // when the vector grows.
  table.classes.push_back(std::move(added));
  return table.classes.back()->atom;
}

// Copies the class into out (lpszClassName as the caller named it); the atom, or 0.
ATOM Lookup(HINSTANCE instance, LPCWSTR name, WNDCLASSEXW* out) {
  // A null out fails with ERROR_INVALID_PARAMETER; otherwise a bad name fails with
  // ERROR_CLASS_DOES_NOT_EXIST.
  if (!ValidName(name) || !out) {
    SetLastError(!out ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
    return 0;
  }
  ClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  ATOM atom = table.AtomOf(name);
  WindowClass* found = atom ? table.Find(atom, OwnerOf(instance), true) : nullptr;
  if (!found) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return 0;
  }
  // The whole-record copy would overwrite cbSize, so the caller's value is saved and put back.
  UINT size = out->cbSize;
  *out = found->record;
  out->cbSize = size;
  // lpszClassName points at the caller's own string. lpszMenuName points into the stored menuName,
  // which lives as long as the class.
  out->lpszClassName = name;
  if (found->menuIsText) out->lpszMenuName = found->menuName.c_str();
  return atom;
}

// Fields follow WNDCLASSEXW order, with cbSize set to full size and hIconSm null.
WNDCLASSEXW Widen(const WNDCLASSW& c) {
  return WNDCLASSEXW{sizeof(WNDCLASSEXW), c.style,        c.lpfnWndProc,   c.cbClsExtra,
                     c.cbWndExtra,        c.hInstance,    c.hIcon,         c.hCursor,
                     c.hbrBackground,     c.lpszMenuName, c.lpszClassName, nullptr};
}

}  // namespace

namespace kx2::user {

std::mutex& ClassLock() {
  static auto* lock = kx2::KeepUntilPlatformUnload(new std::mutex);
  return *lock;
}

// Each success raises windows by one and must be paired with ReleaseClass. UnregisterClassW
// refuses while the count is above 0.
WindowClass* AcquireClass(HINSTANCE instance, LPCWSTR name) {
  ClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  ATOM atom = ValidName(name) ? table.AtomOf(name) : 0;
  WindowClass* found = atom ? table.Find(atom, OwnerOf(instance), true) : nullptr;
  if (!found) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  ++found->windows;
  return found;
}

ATOM ClassAtom(LPCWSTR name) {
  ClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  return ValidName(name) ? table.AtomOf(name) : 0;
}

// ClassLock is the same mutex as the table's lock, so the count is guarded like every other table
// access.
void ReleaseClass(WindowClass* windowClass) {
  std::lock_guard<std::mutex> guard(ClassLock());
  --windowClass->windows;
}

}  // namespace kx2::user

KX2_EXPORT ATOM RegisterClassW(const WNDCLASSW* lpWndClass) {
  if (kx2::RejectNotAPointer(lpWndClass)) return 0;
  try {
    if (!lpWndClass) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    return Register(Widen(*lpWndClass));
  } catch (...) {
    kx2::RecordCurrentException();
    return 0;
  }
}

KX2_EXPORT ATOM RegisterClassExW(const WNDCLASSEXW* lpWndClass) {
  try {
    // Only the exact WNDCLASSEXW size is accepted.
    if (kx2::NotAPointer(lpWndClass) || lpWndClass->cbSize != sizeof(WNDCLASSEXW)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    return Register(*lpWndClass);
  } catch (...) {
    kx2::RecordCurrentException();
    return 0;
  }
}

// Only a class of the exact owner is removed; a global class of another module is not. The loop
// runs only for a known atom and returns at its first match, before the erased iterator would be
// reused.
KX2_EXPORT BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance) {
  ClassTable& table = Classes();
  std::lock_guard<std::mutex> guard(table.lock);
  ATOM atom = ValidName(lpClassName) ? table.AtomOf(lpClassName) : 0;
  HINSTANCE owner = OwnerOf(hInstance);
  for (auto it = table.classes.begin(); atom && it != table.classes.end(); ++it) {
    if ((*it)->atom != atom || (*it)->owner != owner) continue;
    if ((*it)->windows > 0) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
    table.classes.erase(it);
    table.ReleaseName(atom);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

KX2_EXPORT BOOL GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, LPWNDCLASSEXW lpwcx) {
  try {
    if (kx2::NotAPointer(lpwcx) || lpwcx->cbSize != sizeof(WNDCLASSEXW)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return Lookup(hInstance, lpszClass, lpwcx);
  } catch (...) {
    kx2::RecordCurrentException();
    return FALSE;
  }
}

KX2_EXPORT BOOL GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass) {
  if (kx2::RejectNotAPointer(lpWndClass)) return FALSE;
  try {
    if (!lpWndClass) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    WNDCLASSEXW found{};
    found.cbSize = sizeof(found);
    // The class is read into a local extended record and narrowed, dropping hIconSm. The atom is
    // returned as the nonzero BOOL.
    ATOM atom = Lookup(hInstance, lpClassName, &found);
    if (!atom) return FALSE;
    *lpWndClass =
        WNDCLASSW{found.style, found.lpfnWndProc, found.cbClsExtra,    found.cbWndExtra,   found.hInstance,
                  found.hIcon, found.hCursor,     found.hbrBackground, found.lpszMenuName, found.lpszClassName};
    return atom;
  } catch (...) {
    kx2::RecordCurrentException();
    return FALSE;
  }
}
