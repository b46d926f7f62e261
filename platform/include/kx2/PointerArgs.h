// A caller may pass an integer or NULL where an entry takes a text or a record. Nothing
// lives below 0x10000 (Windows reads values there as resource ids and atoms), so such an
// argument is no pointer: the entry answers without reading it.
#pragma once

#include <cstdint>

#include "win/errors.h"
#include "win/kernel.h"

namespace kx2 {

inline bool NotAPointer(const void* p) noexcept { return reinterpret_cast<uintptr_t>(p) < 0x10000; }

// True, with ERROR_INVALID_PARAMETER set, when p is no pointer: the entry then fails.
inline bool RejectNotAPointer(const void* p) noexcept {
  if (!NotAPointer(p)) return false;
  SetLastError(ERROR_INVALID_PARAMETER);
  return true;
}

// Whether an integer stands for any of the pointers (NULL is left to each entry's own rule).
template <class... P>
bool AnyNotAPointer(P... p) noexcept {
  return ((p && NotAPointer(p)) || ...);
}

}  // namespace kx2
