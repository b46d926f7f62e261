// Arithmetic the text files share: sizes scaled by a ratio and UTF-16 surrogate pairs.
#pragma once

#include <cstdint>

#include <basalt/text_encoding.h>

namespace Present::Text {

// MulDiv, keeping the value when the denominator is zero.
inline int MulDivOr(int v, int num, int den) { return den ? _Kx2IntMulDiv(v, num, den) : v; }

// The code point of the surrogate pair at `at` (the caller has checked that one stands there).
inline uint32_t CodePointAt(const WCHAR* text, uint32_t at) {
  return 0x10000 + ((static_cast<uint32_t>(text[at]) - 0xD800) << 10) + (static_cast<uint32_t>(text[at + 1]) - 0xDC00);
}

}  // namespace Present::Text
