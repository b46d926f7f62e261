// The one UTF-8 encoder: every place that writes UTF-16 text or code points as UTF-8 (the
// platform's conversions, the resource compiler, the GDI journal, the foundation's
// converters) goes through it, so the rule for surrogates is written once.
//
// Header-only so that build-time tools, which link no library, share it too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx2 {

// Bytes the code point takes in UTF-8 (values up to 0x1FFFFF; a lone surrogate takes 3).
constexpr int Utf8Length(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Writes c in Utf8Length(c) bytes at t and returns the position after them.
template <class Byte>
inline Byte* EncodeUtf8(uint32_t c, Byte* t) {
  switch (Utf8Length(c)) {
    case 1:
      *t++ = static_cast<Byte>(c);
      break;
    case 2:
      *t++ = static_cast<Byte>(0xC0 | (c >> 6));
      *t++ = static_cast<Byte>(0x80 | (c & 0x3F));
      break;
    case 3:
      *t++ = static_cast<Byte>(0xE0 | (c >> 12));
      *t++ = static_cast<Byte>(0x80 | ((c >> 6) & 0x3F));
      *t++ = static_cast<Byte>(0x80 | (c & 0x3F));
      break;
    default:
      *t++ = static_cast<Byte>(0xF0 | (c >> 18));
      *t++ = static_cast<Byte>(0x80 | ((c >> 12) & 0x3F));
      *t++ = static_cast<Byte>(0x80 | ((c >> 6) & 0x3F));
      *t++ = static_cast<Byte>(0x80 | (c & 0x3F));
      break;
  }
  return t;
}

// Appends UTF-16 text as UTF-8. A high surrogate makes a pair only with a low surrogate
// right after it; any other surrogate is written on its own in three bytes (the generalized
// form), so a file name holding one still round-trips and no unit is lost or merged with
// its neighbour.
inline void AppendUtf16AsUtf8(std::string& out, std::u16string_view in) {
  char bytes[4];
  for (size_t i = 0; i < in.size(); ++i) {
    uint32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00u);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    out.append(bytes, EncodeUtf8(cp, bytes));
  }
}

}  // namespace kx2
