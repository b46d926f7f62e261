// Fast scanning of zero-terminated text for the XML reader, in UTF-16 units or in UTF-8
// bytes: the reader spends most of its time looking for the next "<", quote or "&", so
// those searches go 32 bytes at a time. Every unit searched for is ASCII, and no byte of a
// UTF-8 sequence of more than one byte is, so the same search serves both forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Basalt::XMLDom::Scan {

// A UTF-8 byte, read as the number it is.
using Byte = unsigned char;

// White space as the wide runtime's iswspace sees it (Unicode White_Space).
inline bool IsSpace(char16_t c) {
  if (c < 0x85) return c == 0x20 || (c >= 0x09 && c <= 0x0D);  // markup and most text
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

// The bytes of the white space character whose UTF-8 form starts at p (a lead byte, at or
// above 0x80), or 0 when it is none. These forms are well formed, so the text's conversion
// to UTF-16 reads each as that one character.
inline size_t Utf8SpaceBytes(const Byte* p) {
  switch (p[0]) {
    case 0xC2:
      return p[1] == 0x85 || p[1] == 0xA0 ? 2 : 0;  // U+0085, U+00A0
    case 0xE1:
      return p[1] == 0x9A && p[2] == 0x80 ? 3 : 0;  // U+1680
    case 0xE2:
      if (p[1] == 0x80) return (p[2] >= 0x80 && p[2] <= 0x8A) || p[2] == 0xA8 || p[2] == 0xA9 || p[2] == 0xAF ? 3 : 0;
      return p[1] == 0x81 && p[2] == 0x9F ? 3 : 0;  // U+205F
    case 0xE3:
      return p[1] == 0x80 && p[2] == 0x80 ? 3 : 0;  // U+3000
    default:
      return 0;
  }
}

// Most calls stand on a name, a quote or a bracket: one comparison tells those apart.
inline const char16_t* SkipSpace(const char16_t* p) {
  for (;; ++p) {
    const char16_t c = *p;
    if (static_cast<char16_t>(c - 0x21) < 0x85 - 0x21 || !IsSpace(c)) return p;
  }
}

__attribute__((always_inline)) inline const Byte* SkipSpace(const Byte* p) {
  for (;;) {
    const Byte c = *p;
    if (static_cast<Byte>(c - 0x21) < 0x80 - 0x21) return p;
    if (c < 0x80) {
      if (!IsSpace(c)) return p;
      ++p;
      continue;
    }
    const size_t n = Utf8SpaceBytes(p);
    if (!n) return p;
    p += n;
  }
}

// True when [b, e) holds nothing but blanks, tabs, carriage returns and line feeds.
template <class Unit>
bool IsBlank(const Unit* b, const Unit* e) {
  for (; b != e; ++b)
    if (*b != u' ' && *b != u'\t' && *b != u'\r' && *b != u'\n') return false;
  return true;
}

// Past the blanks, tabs, carriage returns and line feeds at p. The layout between tags is
// a line feed and a few tabs: passed unit by unit on branches that are predicted, the next
// tag is reached without waiting on a search's result.
template <class Unit>
const Unit* SkipBlanks(const Unit* p) {
  constexpr uint64_t kBlanks =
      (uint64_t{1} << u' ') | (uint64_t{1} << u'\t') | (uint64_t{1} << u'\r') | (uint64_t{1} << u'\n');
  while (*p <= u' ' && ((uint64_t{1} << *p) & kBlanks)) ++p;
  return p;
}

#if defined(__SSE2__)
// A step reads 32 bytes, which may extend past the terminator but never past the page that
// holds it; the sanitizers would still call that an overflow (AddressSanitizer) or a read of
// freed memory beside the text (ThreadSanitizer).
#define KX2_XML_WHOLE_BLOCK_READ __attribute__((no_sanitize("address", "thread")))

// 32 bytes are compared per step, read where they stand: most searches (names, numbers,
// short values) end within the first step, so its branch is well predicted, and no
// unit-by-unit walk to an aligned address comes first. A step that would reach into the
// next page goes unit by unit up to the page's start instead.
constexpr uintptr_t kStepBytes = 32;
inline bool StepInPage(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 4095) <= 4096 - kStepBytes; }

// One bit per unit of the step at p that equals a unit of any of the patterns. The search's
// next position waits on this, so the two halves' results are packed into one mask rather
// than shifted and joined where the units allow it.
template <class... V>
KX2_XML_WHOLE_BLOCK_READ inline unsigned StepMask(const char16_t* p, V... patterns) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
  const __m128i mlo = (_mm_cmpeq_epi16(lo, patterns) | ...);
  const __m128i mhi = (_mm_cmpeq_epi16(hi, patterns) | ...);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(mlo, mhi)));
}

template <class... V>
KX2_XML_WHOLE_BLOCK_READ inline unsigned StepMask(const Byte* p, V... patterns) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const unsigned mlo = static_cast<unsigned>(_mm_movemask_epi8((_mm_cmpeq_epi8(lo, patterns) | ...)));
  const unsigned mhi = static_cast<unsigned>(_mm_movemask_epi8((_mm_cmpeq_epi8(hi, patterns) | ...)));
  return mlo | (mhi << 16);
}

inline __m128i Pattern(char16_t u) { return _mm_set1_epi16(static_cast<short>(u)); }
inline __m128i Pattern(Byte u) { return _mm_set1_epi8(static_cast<char>(u)); }

// First unit of p equal to one of units, or to the terminator (which is among them).
template <class Unit, class... U>
KX2_XML_WHOLE_BLOCK_READ inline const Unit* FindFirst(const Unit* p, U... units) {
  if (sizeof(Unit) > 1 && (reinterpret_cast<uintptr_t>(p) & 1)) {  // not even unit-aligned: stay scalar
    while (((*p != units) && ...)) ++p;
    return p;
  }
  for (;;) {
    if (StepInPage(p)) {
      if (const unsigned mask = StepMask(p, Pattern(static_cast<Unit>(units))...)) return p + __builtin_ctz(mask);
      p += kStepBytes / sizeof(Unit);
      continue;
    }
    do {
      if (((*p == units) || ...)) return p;
      ++p;
    } while (reinterpret_cast<uintptr_t>(p) & 4095);
  }
}

// First unit equal to a or to the terminator.
template <class Unit>
const Unit* FindOrEnd(const Unit* p, char16_t a) {
  return FindFirst(p, static_cast<Unit>(a), Unit{0});
}

// First unit equal to a or b, or to the terminator.
template <class Unit>
const Unit* FindOrEnd(const Unit* p, char16_t a, char16_t b) {
  return FindFirst(p, static_cast<Unit>(a), static_cast<Unit>(b), Unit{0});
}

// First unit equal to a inside [p, e), or e. A step may read past e, never past the page
// it starts in.
template <class Unit>
KX2_XML_WHOLE_BLOCK_READ inline const Unit* FindIn(const Unit* p, const Unit* e, char16_t a) {
  if (sizeof(Unit) > 1 && (reinterpret_cast<uintptr_t>(p) & 1)) {
    while (p != e && *p != a) ++p;
    return p;
  }
  const __m128i va = Pattern(static_cast<Unit>(a));
  while (p < e) {
    if (StepInPage(p)) {
      if (const unsigned mask = StepMask(p, va)) {
        const Unit* found = p + __builtin_ctz(mask);
        return found < e ? found : e;
      }
      p += kStepBytes / sizeof(Unit);
      continue;
    }
    do {
      if (*p == a) return p;
      ++p;
    } while (p != e && (reinterpret_cast<uintptr_t>(p) & 4095));
  }
  return e;
}

#undef KX2_XML_WHOLE_BLOCK_READ
#else
template <class Unit>
const Unit* FindOrEnd(const Unit* p, char16_t a) {
  while (*p && *p != a) ++p;
  return p;
}
template <class Unit>
const Unit* FindOrEnd(const Unit* p, char16_t a, char16_t b) {
  while (*p && *p != a && *p != b) ++p;
  return p;
}
template <class Unit>
const Unit* FindIn(const Unit* p, const Unit* e, char16_t a) {
  while (p != e && *p != a) ++p;
  return p;
}
#endif

// Widens the ASCII bytes that start the n bytes at b into the units at out: how many there
// are (n when all are).
inline size_t WidenAscii(char16_t* out, const Byte* b, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    if (_mm_movemask_epi8(v)) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
  }
  if (i + 8 <= n) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i));
    if (!_mm_movemask_epi8(v)) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
      i += 8;
    }
  }
#endif
  for (; i < n && b[i] < 0x80; ++i) out[i] = b[i];
  return i;
}

// True when the n bytes at b, at most 8, are all ASCII. Only those bytes are read: two
// words that overlap when n is not a multiple of their size.
inline bool IsAsciiShort(const Byte* b, size_t n) {
  uint32_t seen = 0;
  if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, b, 4);
    std::memcpy(&tail, b + n - 4, 4);
    seen = head | tail;
  } else {
    for (size_t i = 0; i < n; ++i) seen |= b[i];
  }
  return !(seen & 0x80808080u);
}

}  // namespace Basalt::XMLDom::Scan
