// Fast scanning of zero-terminated UTF-16 text for the XML reader: the reader spends most
// of its time looking for the next "<", quote or "&", so those searches go sixteen units at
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
  if (c < 0x85) return c == 0x20 || (c >= 0x09 && c <= 0x0D);  // markup and most text
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

// Most calls stand on a name, a quote or a bracket: one comparison tells those apart.
inline const char16_t* SkipSpace(const char16_t* p) {
  for (;; ++p) {
    const char16_t c = *p;
    if (static_cast<char16_t>(c - 0x21) < 0x85 - 0x21 || !IsSpace(c)) return p;
  }
}

// True when [b, e) holds nothing but blanks, tabs, carriage returns and line feeds.
inline bool IsBlank(const char16_t* b, const char16_t* e) {
  for (; b != e; ++b)
    if (*b != u' ' && *b != u'\t' && *b != u'\r' && *b != u'\n') return false;
  return true;
}

// Past the blanks, tabs, carriage returns and line feeds at p. The layout between tags is
// a line feed and a few tabs: passed unit by unit on branches that are predicted, the next
// tag is reached without waiting on a search's result.
inline const char16_t* SkipBlanks(const char16_t* p) {
  constexpr uint64_t kBlanks =
      (uint64_t{1} << u' ') | (uint64_t{1} << u'\t') | (uint64_t{1} << u'\r') | (uint64_t{1} << u'\n');
  while (*p <= u' ' && ((uint64_t{1} << *p) & kBlanks)) ++p;
  return p;
}

#if defined(__SSE2__)
// A step reads sixteen units, which may extend past the terminator but never past the page
// that holds it; the sanitizers would still call that an overflow (AddressSanitizer) or a
// read of freed memory beside the text (ThreadSanitizer).
#define KX2_XML_WHOLE_BLOCK_READ __attribute__((no_sanitize("address", "thread")))

// Sixteen units are compared per step, read where they stand: most searches (names,
// numbers, short values) end within the first step, so its branch is well predicted, and
// no unit-by-unit walk to an aligned address comes first. A step that would reach into the
// next page goes unit by unit up to the page's start instead.
constexpr uintptr_t kStepBytes = 32;
inline bool StepInPage(const char16_t* p) { return (reinterpret_cast<uintptr_t>(p) & 4095) <= 4096 - kStepBytes; }

// One bit per unit of the sixteen at p that equals a unit of any of the patterns. The
// search's next position waits on this, so the two halves' results are packed into one
// mask rather than shifted and joined.
template <class... V>
KX2_XML_WHOLE_BLOCK_READ inline unsigned StepMask(const char16_t* p, V... patterns) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
  const __m128i mlo = (_mm_cmpeq_epi16(lo, patterns) | ...);
  const __m128i mhi = (_mm_cmpeq_epi16(hi, patterns) | ...);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(mlo, mhi)));
}

// First unit of p equal to one of units, or to the terminator (which is among them).
template <class... U>
KX2_XML_WHOLE_BLOCK_READ inline const char16_t* FindFirst(const char16_t* p, U... units) {
  if (reinterpret_cast<uintptr_t>(p) & 1) {  // not even unit-aligned: stay scalar
    while (((*p != units) && ...)) ++p;
    return p;
  }
  for (;;) {
    if (StepInPage(p)) {
      if (const unsigned mask = StepMask(p, _mm_set1_epi16(static_cast<short>(units))...))
        return p + __builtin_ctz(mask);
      p += kStepBytes / sizeof(char16_t);
      continue;
    }
    do {
      if (((*p == units) || ...)) return p;
      ++p;
    } while (reinterpret_cast<uintptr_t>(p) & 4095);
  }
}

// First unit equal to a or to the terminator.
inline const char16_t* FindOrEnd(const char16_t* p, char16_t a) { return FindFirst(p, a, char16_t{0}); }

// First unit equal to a or b, or to the terminator.
inline const char16_t* FindOrEnd(const char16_t* p, char16_t a, char16_t b) { return FindFirst(p, a, b, char16_t{0}); }

// First unit equal to a inside [p, e), or e. A step may read past e, never past the page
// it starts in.
KX2_XML_WHOLE_BLOCK_READ inline const char16_t* FindIn(const char16_t* p, const char16_t* e, char16_t a) {
  if (reinterpret_cast<uintptr_t>(p) & 1) {
    while (p != e && *p != a) ++p;
    return p;
  }
  const __m128i va = _mm_set1_epi16(static_cast<short>(a));
  while (p < e) {
    if (StepInPage(p)) {
      if (const unsigned mask = StepMask(p, va)) {
        const char16_t* found = p + __builtin_ctz(mask);
        return found < e ? found : e;
      }
      p += kStepBytes / sizeof(char16_t);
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
