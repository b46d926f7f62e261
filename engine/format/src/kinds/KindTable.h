// The module-wide table of a format kind.
#pragma once

#include <kx2/LibraryStatics.h>
#include <plastrum/format/ShapeTable.h>

namespace Present {

// Made on first use and kept until the library goes: the library's stop empties it, and values that
// outlive the stop may still drop references into it.
template <class T>
CKx2ShapeTbl<T>& KindTable(int32_t kind) {
  static auto* table = kx2::KeepUntilUnload(new CKx2ShapeTbl<T>(kind));
  return *table;
}

}  // namespace Present
