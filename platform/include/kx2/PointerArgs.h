// A caller may pass an integer or NULL where an entry takes a text or a record. Nothing
// lives below 0x10000 (Windows reads values there as resource ids and atoms), and no
// address lies beyond the 47 bits a process's half of the address space spans, so such an
// argument is no pointer: the entry answers without reading it. An integer between the two
// that names no readable memory (0xdeadbeef) is no pointer either; the memory probe tells.
// It is asked only below 4 GiB, where integers a caller casts land: the libraries, the heap
// and the stacks of a position-independent process lie far above, so the entries the
// modules call in every paint cost no system call.
#pragma once

#include <cstdint>

#include "kx2/MemoryProbe.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace kx2 {

inline bool NotAPointer(const void* p) noexcept {
  const auto address = reinterpret_cast<uintptr_t>(p);
  if (address < 0x10000 || address >= (uintptr_t{1} << 47)) return true;
  if (address >= (uintptr_t{1} << 32)) return false;
  const DWORD error = GetLastError();
  char first = 0;
  const bool unreadable = Kx2ProbeRead(p, &first, 1) == FALSE;
  SetLastError(error);
  return unreadable;
}

// True, with ERROR_INVALID_PARAMETER set, when p is no pointer: the entry then fails.
inline bool RejectNotAPointer(const void* p) noexcept {
  if (!NotAPointer(p)) return false;
  SetLastError(ERROR_INVALID_PARAMETER);
  return true;
}

// The same for an argument that may be NULL ("none") but not an integer.
inline bool RejectBadOptional(const void* p) noexcept { return p != nullptr && RejectNotAPointer(p); }

// Whether an integer stands for any of the pointers (NULL is left to each entry's own rule).
template <class... P>
bool AnyNotAPointer(P... p) noexcept {
  return ((p && NotAPointer(p)) || ...);
}

}  // namespace kx2
