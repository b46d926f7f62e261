// The platform's one UTF-8 encoder (kx2/Utf8Encode.h), which the conversions, the resource
// compiler's file names and the foundation's converters all use: a high surrogate pairs
// only with a low one right after it, every other surrogate keeps its own three bytes.
#include <gtest/gtest.h>

#include <string>

#include "kx2/Utf.h"
#include "kx2/Utf8Encode.h"

namespace utf8_encoding_test {

namespace {

TEST(Utf8Encoding, SurrogatesPairOnlyInOrder) {
  struct Case {
    const char* what;
    std::u16string units;
    std::string bytes;
  } cases[] = {
      {"plain", u"a\u00e9\u4e00", "a\xc3\xa9\xe4\xb8\x80"},
      {"pair", u"\xD83D\xDE00", "\xf0\x9f\x98\x80"},
      {"high then a letter", u"\xD83Dz", "\xed\xa0\xbdz"},
      {"high then high then low", u"\xD83D\xD83D\xDE00", "\xed\xa0\xbd\xf0\x9f\x98\x80"},
      {"low alone",
       u"\xDE00"
       u"a",
       "\xed\xb8\x80"
       "a"},
      {"high at the end", u"a\xD800", "a\xed\xa0\x80"},
  };
  for (const Case& c : cases) {
    std::string appended = "<";
    kx2::AppendUtf16AsUtf8(appended, c.units);
    EXPECT_EQ(appended, "<" + c.bytes) << c.what;
    EXPECT_EQ(kx2::Utf16ToUtf8(c.units), c.bytes) << c.what;
    // The generalized form decodes back to the same units.
    EXPECT_EQ(kx2::Utf8ToUtf16(c.bytes), c.units) << c.what;
  }
}

TEST(Utf8Encoding, CodePointsTakeTheirLength) {
  for (uint32_t c : {0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    unsigned char bytes[4];
    EXPECT_EQ(kx2::EncodeUtf8(c, bytes) - bytes, kx2::Utf8Length(c)) << std::hex << c;
  }
}

}  // namespace

}  // namespace utf8_encoding_test
