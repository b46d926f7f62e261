// The one UTF-8 decoder for text read from files, fonts and resource sources (INI files, skin
// texts, font family names, the resource compiler's input), so the rule for malformed bytes
// is written once: a malformed sequence becomes one U+FFFD and decoding goes on after it.
// Malformed are a byte that cannot begin a sequence (a stray continuation byte, F8-FF), a
// sequence cut short, an overlong form, an encoded surrogate and a value past U+10FFFF; a
// bad sequence is its lead byte with the continuation bytes that came with it, as the code
// page conversion for CP_UTF8 counts them.
//
// Header-only, beside the encoder, so that build-time tools, which link no library, share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kx2 {

constexpr char32_t kUtf8Replacement = 0xFFFD;

// The character at the front of some bytes and how many of them it took (at least one).
struct Utf8Char {
  char32_t codePoint;
  size_t length;
  bool malformed;  // codePoint is then U+FFFD
};

// Decodes the character at s[0], reading no further than s[n - 1] (n > 0).
constexpr Utf8Char DecodeUtf8Char(const unsigned char* s, size_t n) {
  constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  const unsigned char lead = s[0];
  if (lead < 0x80) return {lead, 1, false};
  const size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (!length) return {kUtf8Replacement, 1, true};
  char32_t cp = lead & (0x7Fu >> length);
  size_t k = 1;  // the lead and the continuation bytes that follow it, up to length
  for (; k < length && k < n && (s[k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (s[k] & 0x3Fu);
  const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  if (k < length || cp < kMinimum[length] || cp > 0x10FFFF || surrogate) return {kUtf8Replacement, k, true};
  return {cp, length, false};
}

// Appends a code point (up to U+10FFFF) as one UTF-16 unit or a surrogate pair.
inline void AppendCodePointUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
    return;
  }
  cp -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

// Appends UTF-8 text as UTF-16; false when some of it was malformed (and replaced).
inline bool AppendUtf8AsUtf16(std::u16string& out, std::string_view in) {
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  bool wellFormed = true;
  out.reserve(out.size() + n);  // never more units than bytes
  for (size_t i = 0; i < n;) {
    if (s[i] < 0x80) {
      out.push_back(s[i++]);
      continue;
    }
    const Utf8Char c = DecodeUtf8Char(s + i, n - i);
    wellFormed &= !c.malformed;
    AppendCodePointUtf16(out, c.codePoint);
    i += c.length;
  }
  return wellFormed;
}

inline std::u16string DecodeUtf8Text(std::string_view in) {
  std::u16string out;
  AppendUtf8AsUtf16(out, in);
  return out;
}

// Whether the bytes hold no malformed sequence.
inline bool IsWellFormedUtf8(std::string_view in) {
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  for (size_t i = 0; i < n;) {
    // Runs of ASCII, the bulk of most texts, eight bytes at a time.
    while (n - i >= 8) {
      uint64_t word;
      std::memcpy(&word, s + i, 8);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    const Utf8Char c = DecodeUtf8Char(s + i, n - i);
    if (c.malformed) return false;
    i += c.length;
  }
  return true;
}

}  // namespace kx2
