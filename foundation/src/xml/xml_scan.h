// Fast scanning of zero-terminated UTF-16 text for the XML reader: the reader spends most
// of its time looking for the next "<", quote or "&", so those searches go eight units at
// a time.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Basalt::XMLDom::Scan {

// White space as the wide runtime's iswspace sees it (Unicode White_Space).
inline bool IsSpace(char16_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

inline const char16_t* SkipSpace(const char16_t* p) {
  while (IsSpace(*p)) ++p;
  return p;
}

// Length of the white-space character that UTF-8 bytes begin with, or 0. Only a well-formed
// sequence decodes to one of IsSpace's characters above U+0080 (a malformed one becomes
// U+FFFD), so matching those exact bytes gives what decoding first would.
inline int SpaceBytes(const unsigned char* p) {
  const unsigned char b = p[0];
  if (b < 0x80) return IsSpace(b) ? 1 : 0;
  if (b == 0xC2) return (p[1] == 0x85 || p[1] == 0xA0) ? 2 : 0;
  if (b == 0xE1) return (p[1] == 0x9A && p[2] == 0x80) ? 3 : 0;  // U+1680
  if (b == 0xE3) return (p[1] == 0x80 && p[2] == 0x80) ? 3 : 0;  // U+3000
  if (b != 0xE2) return 0;
  if (p[1] == 0x80) {
    const unsigned char c = p[2];  // U+2000..200A, U+2028, U+2029, U+202F
    return ((c >= 0x80 && c <= 0x8A) || c == 0xA8 || c == 0xA9 || c == 0xAF) ? 3 : 0;
  }
  return (p[1] == 0x81 && p[2] == 0x9F) ? 3 : 0;  // U+205F
}

inline const unsigned char* SkipSpace(const unsigned char* p) {
  while (int n = SpaceBytes(p)) p += n;
  return p;
}

// True when [b, e) holds nothing but blanks, tabs, carriage returns and line feeds.
template <class Unit>
inline bool IsBlank(const Unit* b, const Unit* e) {
  for (; b != e; ++b)
    if (*b != u' ' && *b != u'\t' && *b != u'\r' && *b != u'\n') return false;
  return true;
}

#if defined(__SSE2__)
// The chunk loop reads whole aligned 16-byte blocks, which may extend past the terminator
// but never past the page that holds it; the sanitizers would still call that an overflow
// (AddressSanitizer) or a read of freed memory beside the text (ThreadSanitizer).
#define KX2_XML_WHOLE_BLOCK_READ __attribute__((no_sanitize("address", "thread")))

// First unit equal to a or to the terminator.
KX2_XML_WHOLE_BLOCK_READ inline const char16_t* FindOrEnd(const char16_t* p, char16_t a) {
  if (reinterpret_cast<uintptr_t>(p) & 1) {  // not even unit-aligned: stay scalar
    while (*p && *p != a) ++p;
    return p;
  }
  while (reinterpret_cast<uintptr_t>(p) & 15) {
    if (*p == a || *p == 0) return p;
    ++p;
  }
  const __m128i va = _mm_set1_epi16(static_cast<short>(a));
  const __m128i vz = _mm_setzero_si128();
  for (;; p += 8) {
    __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    __m128i m = _mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vz));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(m));
    if (mask) return p + (__builtin_ctz(mask) >> 1);
  }
}

// First unit equal to a or b, or to the terminator.
KX2_XML_WHOLE_BLOCK_READ inline const char16_t* FindOrEnd(const char16_t* p, char16_t a, char16_t b) {
  if (reinterpret_cast<uintptr_t>(p) & 1) {
    while (*p && *p != a && *p != b) ++p;
    return p;
  }
  while (reinterpret_cast<uintptr_t>(p) & 15) {
    if (*p == a || *p == b || *p == 0) return p;
    ++p;
  }
  const __m128i va = _mm_set1_epi16(static_cast<short>(a));
  const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
  const __m128i vz = _mm_setzero_si128();
  for (;; p += 8) {
    __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)), _mm_cmpeq_epi16(v, vz));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(m));
    if (mask) return p + (__builtin_ctz(mask) >> 1);
  }
}

// First unit equal to a inside [p, e), or e.
inline const char16_t* FindIn(const char16_t* p, const char16_t* e, char16_t a) {
  const __m128i va = _mm_set1_epi16(static_cast<short>(a));
  while (e - p >= 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, va)));
    if (mask) return p + (__builtin_ctz(mask) >> 1);
    p += 8;
  }
  while (p != e && *p != a) ++p;
  return p;
}

// The same searches over zero-terminated UTF-8 bytes, sixteen at a time. Markup is ASCII,
// and no byte of a multi-byte sequence (nor of a malformed one) is below 0x80, so a byte
// equal to an ASCII unit is that character wherever it stands: the reader scans the bytes
// and decodes only the runs it keeps.
KX2_XML_WHOLE_BLOCK_READ inline const unsigned char* FindOrEnd(const unsigned char* p, char16_t unit) {
  const unsigned char a = static_cast<unsigned char>(unit);
  while (reinterpret_cast<uintptr_t>(p) & 15) {
    if (*p == a || *p == 0) return p;
    ++p;
  }
  const __m128i va = _mm_set1_epi8(static_cast<char>(a));
  const __m128i vz = _mm_setzero_si128();
  for (;; p += 16) {
    __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vz));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(m));
    if (mask) return p + __builtin_ctz(mask);
  }
}
#undef KX2_XML_WHOLE_BLOCK_READ
#else
inline const unsigned char* FindOrEnd(const unsigned char* p, char16_t unit) {
  while (*p && *p != unit) ++p;
  return p;
}
inline const char16_t* FindOrEnd(const char16_t* p, char16_t a) {
  while (*p && *p != a) ++p;
  return p;
}
inline const char16_t* FindOrEnd(const char16_t* p, char16_t a, char16_t b) {
  while (*p && *p != a && *p != b) ++p;
  return p;
}
inline const char16_t* FindIn(const char16_t* p, const char16_t* e, char16_t a) {
  while (p != e && *p != a) ++p;
  return p;
}
#endif

}  // namespace Basalt::XMLDom::Scan
