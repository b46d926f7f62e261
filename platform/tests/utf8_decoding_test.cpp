// The platform's one UTF-8 decoder as its two users see it: kx2::Utf8ToUtf16 (file names,
// environment: encoded surrogates pass, one U+FFFD per bad byte) and MultiByteToWideChar
// for CP_UTF8 (surrogates refused, one U+FFFD per bad sequence, MB_ERR_INVALID_CHARS fails);
// and the header-only decoder (kx2/Utf8Decode.h) that files, fonts and the resource compiler
// read through, which keeps the code page conversion's rule.
#include <gtest/gtest.h>

#include <string>

#include "kx2/Utf.h"
#include "kx2/Utf8Decode.h"
#include "win/nls.h"

namespace utf8_decoding_test {

namespace {

// The output goes into a fixed 64-unit buffer, which every case here fits. A result of 0, whether
// from failure or from empty input, becomes the marker "<failed>"; none of the cases is empty.
std::u16string CodePageUtf8(const std::string& bytes, DWORD flags = 0) {
  char16_t buffer[64] = {};
  int n = MultiByteToWideChar(CP_UTF8, flags, bytes.data(), static_cast<int>(bytes.size()), buffer, 64);
  return n > 0 ? std::u16string(buffer, static_cast<size_t>(n)) : u"<failed>";
}

// Each row gives one byte string and its two expected decodings. For the overlong "\xc0\x80", the
// lenient form gives one U+FFFD per byte (two), while the code page form gives one for the whole
// sequence.
TEST(Utf8Decoding, LenientAndCodePageFormsOfTheSameBytes) {
  const std::u16string bad = u"\xFFFD";
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string lenient, codePage;
  } cases[] = {
      {"well formed", "a\xc3\xa9\xe4\xb8\x80\xf0\x9f\x98\x80", u"a\u00e9\u4e00\U0001F600", u"a\u00e9\u4e00\U0001F600"},
      {"encoded surrogate", "\xed\xa0\x80z", u"\xD800z", bad + u"z"},
      {"overlong", "\xc0\x80", bad + bad, bad},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", bad + bad + bad + bad, bad},
      {"cut sequence", "\xf0\x9f\x98x", bad + bad + bad + u"x", bad + u"x"},
      {"cut at the end", "a\xe0\x80", u"a" + bad + bad, u"a" + bad},
      {"stray bytes", "\x80\xff\xf8", bad + bad + bad, bad + bad + bad},
      {"continuation bytes only", "\x80\xbf\x80\x80\x80", bad + bad + bad + bad + bad, bad + bad + bad + bad + bad},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kx2::Utf8ToUtf16(c.bytes), c.lenient) << c.what;
    EXPECT_EQ(CodePageUtf8(c.bytes), c.codePage) << c.what;
    // A case counts as well formed only if its code page decoding has no U+FFFD. So the encoded
    // surrogate counts as malformed here, even though the lenient form passes it. Any such case
    // must make MB_ERR_INVALID_CHARS fail the whole call.
    bool wellFormed = c.codePage.find(u'\xFFFD') == std::u16string::npos;
    EXPECT_EQ(CodePageUtf8(c.bytes, MB_ERR_INVALID_CHARS), wellFormed ? c.codePage : u"<failed>") << c.what;
  }
}

// The header decoder's three entry points must agree: decoded text, the well-formedness test, and
// appending. The "<" prefix shows that appending keeps what the string already held, and its
// return value must match IsWellFormedUtf8. Of the cases, "past U+10FFFF" shows one replacement
// per four-byte sequence, while "no lead byte" gives five, because 0xF8 starts no sequence and the
// continuations that follow are strays.
TEST(Utf8Decoding, TextDecoderReplacesEachMalformedSequenceOnce) {
  const std::u16string bad = u"\xFFFD";
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"well formed", "a\xc3\xa9\xe4\xb8\x80\xf0\x9f\x98\x80", u"a\u00e9\u4e00\U0001F600"},
      {"bounds of each length", "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
       u"\u0080\u07ff\u0800\uffff\U00010000\U0010FFFF"},
      {"around the surrogates", "\xed\x9f\xbf\xee\x80\x80", u"\ud7ff\ue000"},
      {"NUL kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"overlong two", "\xc0\xaf!", bad + u"!"},
      {"overlong three", "\xe0\x80\xaf", bad},
      {"overlong four", "\xf0\x8f\xbf\xbf", bad},
      {"high surrogate", "\xed\xa0\x80z", bad + u"z"},
      {"low surrogate", "\xed\xbf\xbf", bad},
      {"past U+10FFFF", "\xf4\x90\x80\x80\xf7\xbf\xbf\xbf", bad + bad},
      {"no lead byte", "\xf8\x88\x80\x80\x80", bad + bad + bad + bad + bad},
      {"stray continuations", "\x80\xbf", bad + bad},
      {"cut by a letter", "\xe4\xb8z", bad + u"z"},
      {"cut by a lead", "\xc3\xc3\xa9", bad + u"\u00e9"},
      {"cut at the end", "a\xf0\x9f\x98", u"a" + bad},
      {"after a long ASCII run", "0123456789abcdef\xc0", u"0123456789abcdef" + bad},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kx2::DecodeUtf8Text(c.bytes), c.text) << c.what;
    const bool wellFormed = c.text.find(u'\xFFFD') == std::u16string::npos;
    EXPECT_EQ(kx2::IsWellFormedUtf8(c.bytes), wellFormed) << c.what;
    std::u16string appended = u"<";
    EXPECT_EQ(kx2::AppendUtf8AsUtf16(appended, c.bytes), wellFormed) << c.what;
    EXPECT_EQ(appended, u"<" + c.text) << c.what;
    if (c.bytes.find('\0') == std::string::npos) {
      EXPECT_EQ(CodePageUtf8(c.bytes), c.text) << c.what;
    }
  }
}

// The rules one character at a time, as plainly as they can be written: what the decoder's
// block path (long texts of mixed ASCII and other characters) must agree with.
std::u16string DecodedOneByOne(const std::string& in, bool surrogatesPass, bool wholeSequence) {
  // Indexed by sequence length, this holds the smallest code point that needs that many bytes;
  // anything below it is overlong. For "\xc0\xaf", len is 2 and cp is 0x2F, which is below 0x80,
  // so it is replaced.
  static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  std::u16string out;
  for (size_t i = 0; i < in.size();) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      ++i;
      continue;
    }
    // Continuation bytes and 0xF8 to 0xFF get length 0, and length 0 is always replaced.
    const size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    // Shifting 0x7F right by len keeps just the lead byte's payload bits: 0x1F for two bytes, 0x0F
    // for three, 0x07 for four.
    uint32_t cp = b & (0x7Fu >> len);
    size_t k = 1;
    // The loop stops at the first byte that is not a continuation, or at the end of the input, so
    // k < len marks a cut sequence.
    while (len && k < len && i + k < in.size() && (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80)
      cp = (cp << 6) | (static_cast<unsigned char>(in[i + k++]) & 0x3F);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (!len || k < len || cp < kMinimum[len] || cp > 0x10FFFF || (surrogate && !surrogatesPass)) {
      out += u'\xFFFD';
      // The code page rule skips the lead and every continuation already read, giving one U+FFFD
      // per sequence. The lenient rule skips only the lead, so each following continuation later
      // gets its own U+FFFD. For "\xf0\x9f\x98x", k is 3: the code page rule gives one U+FFFD then
      // "x", and the lenient rule gives three U+FFFD then "x".
      i += wholeSequence && len && k > 1 ? k : 1;
      continue;
    }
    // A code point above the BMP splits into a surrogate pair. For U+1F600, cp - 0x10000 = 0xF600,
    // which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

TEST(Utf8Decoding, LongMixedTextsDecodeAsCharacterByCharacter) {
  // Pieces that meet in every order and at every place in a 16-byte block: ASCII runs,
  // two-, three- and four-byte characters, encoded surrogates, overlong forms, stray and
  // truncated bytes.
  const char* const pieces[] = {"a",
                                "plain words ",
                                "0123456789abcdefghij",
                                "\xc3\xa9",
                                "\xd0\xba",
                                "\xc2\x80",
                                "\xdf\xbf",
                                "\xe6\x97\xa5",
                                "\xe0\xa0\x80",
                                "\xef\xbf\xbf",
                                "\xed\xa0\x80",
                                "\xf0\x9f\x98\x80",
                                "\xc0\xaf",
                                "\xe0\x80\xaf",
                                "\x80",
                                "\xff",
                                "\xe2\x82",
                                "\xc3",
                                "\xf4\x90\x80\x80",
                                "\n\t<>&"};
  // A linear congruential generator with a fixed seed makes every run build the same texts, so a
  // failing round number can be reproduced. The shift drops the low bits, which cycle quickly in
  // this kind of generator.
  uint32_t seed = 2026;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // The target is at most 159 bytes, and the last piece added may run past it.
    const size_t target = next() % 160;
    while (text.size() < target) text += pieces[next() % (sizeof pieces / sizeof pieces[0])];
    EXPECT_EQ(kx2::Utf8ToUtf16(text), DecodedOneByOne(text, true, false)) << round;
    // The first call, with no buffer, returns the length needed. When that is 0 (empty text), the
    // second call is skipped and the string stays empty.
    const int need = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string codePage(static_cast<size_t>(need), u'\0');
    if (need > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), codePage.data(), need);
    EXPECT_EQ(codePage, DecodedOneByOne(text, false, true)) << round;
    // The header decoder must match the code page output exactly, which ties it to surrogate
    // refusal and to one replacement per sequence.
    EXPECT_EQ(kx2::DecodeUtf8Text(text), codePage) << round;
  }
}

}  // namespace

}  // namespace utf8_decoding_test
