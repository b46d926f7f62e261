// UTF-8 <-> UTF-16 conversion (see kx2/Utf.h for the treatment of malformed input).
#include "kx2/Utf.h"

#include "kx2/Utf8Encode.h"

#include "kernel/Utf8Decoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kx2 {

namespace {

// Longest run of ASCII bytes at s (up to n), copied widened to out. Text is mostly ASCII
// (markup, names, numbers), so this is where the decoding spends its time: sixteen bytes
// are checked and widened at once, and the multi-byte path below sees only the rest.
// out has room for n units. With scratch, a block is widened whole even past the run's end,
// where the units are overwritten by what the caller writes next (or are left past the end
// of a buffer the conversion owns).
template <bool scratch>
size_t CopyAscii(const unsigned char* s, size_t n, char16_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (high && !scratch) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
    if (high) return i + static_cast<size_t>(__builtin_ctz(high));
  }
#endif
  for (; i < n && s[i] < 0x80; ++i) out[i] = static_cast<char16_t>(s[i]);
  return i;
}

// Where the decoding's units go: straight into a buffer with room for the worst case, or
// counted against a caller's capacity. Ascii takes the run of ASCII bytes at s (it may
// stop early) and says how many it took.
template <bool scratch>
struct ToBuffer {
  char16_t* out;
  void Unit(char16_t u) { *out++ = u; }
  size_t Ascii(const unsigned char* s, size_t n) {
    const size_t run = CopyAscii<scratch>(s, n, out);
    out += run;
    return run;
  }
};

struct ToBounded {
  char16_t* out;
  size_t capacity;
  size_t units = 0;
  void Unit(char16_t u) {
    if (units < capacity) out[units] = u;
    ++units;
  }
  size_t Ascii(const unsigned char* s, size_t n) {
    size_t i = 0;
    for (; i < n && s[i] < 0x80; ++i) Unit(static_cast<char16_t>(s[i]));
    return i;
  }
};

// The decoding itself. No input byte yields more than one unit (a four-byte sequence gives
// two), so a buffer of in.size() units always has room.
template <class Sink>
void Decode(std::string_view in, Utf8DecodeOptions options, bool* replaced, Sink& sink) {
  static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      i += sink.Ascii(s + i, n - i);
      continue;
    }
    // Well-formed two- and three-byte characters (Latin, Cyrillic, CJK words in names and
    // texts) take no detour through the general checks below; what they would reject
    // (overlong forms, surrogates where they may not pass, truncated sequences) falls through.
    if (b >= 0xC2 && b < 0xE0 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
      sink.Unit(static_cast<char16_t>(((b & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu)));
      i += 2;
      continue;
    }
    if ((b & 0xF0) == 0xE0 && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
      const uint32_t unit = ((b & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
      if (unit >= 0x800 && (options.surrogatesPass || unit < 0xD800 || unit > 0xDFFF)) {
        sink.Unit(static_cast<char16_t>(unit));
        i += 3;
        continue;
      }
    }
    const size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    uint32_t cp = len == 2 ? b & 0x1Fu : len == 3 ? b & 0x0Fu : b & 0x07u;
    size_t k = 1;  // the lead and the continuation bytes that follow it, up to len
    for (; len && k < len && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (!len || k < len || cp < kMinimum[len] || cp > 0x10FFFF || (surrogate && !options.surrogatesPass)) {
      if (replaced) *replaced = true;
      sink.Unit(u'\uFFFD');
      i += options.replaceWholeSequence && len && k > 1 ? k : 1;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      sink.Unit(static_cast<char16_t>(0xD800 + (cp >> 10)));
      sink.Unit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      sink.Unit(static_cast<char16_t>(cp));
    }
    i += len;
  }
}

// File names may hold a lone surrogate written in the generalized form: it round-trips.
constexpr Utf8DecodeOptions kUtf8ToUtf16{.surrogatesPass = true, .replaceWholeSequence = false};

}  // namespace

std::u16string DecodeUtf8(std::string_view in, Utf8DecodeOptions options, bool* replaced) {
  std::u16string out(in.size(), u'\0');
  ToBuffer<true> sink{out.data()};
  Decode(in, options, replaced, sink);
  out.resize(static_cast<size_t>(sink.out - out.data()));
  return out;
}

std::u16string Utf8ToUtf16(std::string_view in) { return DecodeUtf8(in, kUtf8ToUtf16); }

size_t Utf8ToUtf16Into(std::string_view in, char16_t* out, size_t capacity) {
  if (capacity >= in.size()) {
    ToBuffer<false> sink{out};  // the caller's units past the text stay as they were
    Decode(in, kUtf8ToUtf16, nullptr, sink);
    return static_cast<size_t>(sink.out - out);
  }
  ToBounded sink{out, capacity};
  Decode(in, kUtf8ToUtf16, nullptr, sink);
  return sink.units;
}

std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size() + in.size() / 2);
  AppendUtf16AsUtf8(out, in);
  return out;
}

int StrCmp16(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int StrICmp16(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t x = FoldLower16(a[i]), y = FoldLower16(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool CopyTo16(char16_t* dst, size_t cap, std::u16string_view src) {
  if (cap == 0) return false;
  size_t n = src.size() < cap - 1 ? src.size() : cap - 1;
  for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  dst[n] = 0;
  return n == src.size();
}

}  // namespace kx2
