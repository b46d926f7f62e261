// Unicode transformation formats (against ICU), surrogate helpers, the UTF-8 look test,
// and the platform's MulDiv rule.
#include <basalt/text_encoding.h>

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <random>
#include <string>
#include <vector>

namespace encoding_test {

namespace {

using Bytes = std::vector<uint8_t>;
using Units = std::u16string;
using Points = std::vector<UTF32>;

// Each converter run with room to spare; the output is what lies before the terminator
// the converter leaves behind (or the bytes/units it reports).
struct Out8 {
  // The converter's status code, such as conversionOK, sourceIllegal or targetExhausted.
  int result;
  Bytes bytes;
};
struct Out16 {
  int result;
  Units units;
};
struct Out32 {
  int result;
  Points points;
};

// Counts elements up to the first zero. The buffers are prefilled with a nonzero fill (0x7777 or
// 0x77), so this finds the terminator the converter writes rather than leftover zeros.
template <typename Unit>
size_t Measured(const std::vector<Unit>& buf) {
  size_t n = 0;
  while (n < buf.size() && buf[n]) ++n;
  return n;
}

Out16 From8To16(const Bytes& in, int lenient, size_t room = 0) {
  // Each UTF-8 byte yields at most one UTF-16 unit, so in.size() + 2 leaves room. Passing a
  // smaller room lets tests force targetExhausted.
  std::vector<UTF16> buf(room ? room : in.size() + 2, 0x7777);
  const UTF8* s = in.data();
  UTF16* t = buf.data();
  int bytes = -1;
  const int r = _ExpUTF8ToUTF16(&s, in.data() + in.size(), &t, buf.data() + buf.size(), &bytes, lenient);
  EXPECT_EQ(s, in.data());  // start pointers are left as they were
  EXPECT_EQ(t, buf.data());
  // The converter reports its output in bytes through `bytes`, so UTF-16 output must be a whole
  // number of two-byte units.
  EXPECT_EQ(bytes % 2, 0);
  // The output is cut by the reported count, not by a terminator, so zero units inside the text
  // would be kept.
  return {r, Units(buf.begin(), buf.begin() + bytes / 2)};
}

Out32 From8To32(const Bytes& in) {
  std::vector<UTF32> buf(in.size() + 1);
  const UTF8* s = in.data();
  UTF32* t = buf.data();
  int bytes = -1;
  const int r = _ExpUTF8ToUTF32(&s, in.data() + in.size(), &t, buf.data() + buf.size(), &bytes, 0);
  // The byte count is divided by four to get code points. Only strict mode (0) is exercised
  // through this helper.
  return {r, Points(buf.begin(), buf.begin() + bytes / 4)};
}

Out8 From16To8(const Units& in, int lenient, size_t room = 0, bool historicalName = false) {
  // One UTF-16 unit never needs more than three UTF-8 bytes, and a pair of units gives four. Three
  // bytes per unit plus a terminator is therefore enough.
  std::vector<UTF8> buf(room ? room : in.size() * 3 + 1, 0x77);
  const UTF16* s = in.data();
  UTF8* t = buf.data();
  // Both entry points share one signature, so the flag only picks which function pointer to call.
  // The agreement test checks that they give the same bytes.
  const auto convert = historicalName ? ExpTF16ToUTF8 : _ExpUTF16ToUTF8;
  const int r = convert(&s, in.data() + in.size(), &t, buf.data() + buf.size(), lenient);
  EXPECT_EQ(s, in.data());
  return {r, Bytes(buf.begin(), buf.begin() + Measured(buf))};
}

Out32 From16To32(const Units& in, int lenient) {
  // Every unit maps to at most one code point, so in.size() + 1 covers the output and its
  // terminator.
  std::vector<UTF32> buf(in.size() + 1, 0x7777);
  const UTF16* s = in.data();
  UTF32* t = buf.data();
  const int r = _ExpUTF16ToUTF32(&s, in.data() + in.size(), &t, buf.data() + buf.size(), lenient);
  return {r, Points(buf.begin(), buf.begin() + Measured(buf))};
}

Out8 From32To8(const Points& in, int lenient, size_t room = 0) {
  // Four bytes per code point covers the longest form produced, including the three-byte U+FFFD
  // replacement. One more byte holds the terminator.
  std::vector<UTF8> buf(room ? room : in.size() * 4 + 1, 0x77);
  const UTF32* s = in.data();
  UTF8* t = buf.data();
  const int r = _ExpUTF32ToUTF8(&s, in.data() + in.size(), &t, buf.data() + buf.size(), lenient);
  return {r, Bytes(buf.begin(), buf.begin() + Measured(buf))};
}

Out16 From32To16(const Points& in, int lenient) {
  // Two units per code point covers supplementary characters, plus one for the terminator.
  std::vector<UTF16> buf(in.size() * 2 + 1, 0x7777);
  const UTF32* s = in.data();
  UTF16* t = buf.data();
  const int r = _ExpUTF32ToUTF16(&s, in.data() + in.size(), &t, buf.data() + buf.size(), lenient);
  return {r, Units(buf.begin(), buf.begin() + Measured(buf))};
}

// ICU's forms of a code-point sequence.
Units IcuUtf16(const Points& p) {
  // Sized as in From32To16. ICU reports the length it produced in len, which trims the buffer.
  std::vector<UChar> buf(p.size() * 2 + 1);
  int32_t len = 0;
  UErrorCode e = U_ZERO_ERROR;
  // The reinterpret_cast relies on UTF32 and UChar32 both being 32-bit values.
  u_strFromUTF32(buf.data(), static_cast<int32_t>(buf.size()), &len, reinterpret_cast<const UChar32*>(p.data()),
                 static_cast<int32_t>(p.size()), &e);
  EXPECT_TRUE(U_SUCCESS(e));
  return Units(buf.begin(), buf.begin() + len);
}

Bytes IcuUtf8(const Units& u) {
  // Three bytes per UTF-16 unit is the most UTF-8 can need, plus one for the terminator.
  std::vector<char> buf(u.size() * 3 + 1);
  int32_t len = 0;
  UErrorCode e = U_ZERO_ERROR;
  u_strToUTF8(buf.data(), static_cast<int32_t>(buf.size()), &len, u.data(), static_cast<int32_t>(u.size()), &e);
  EXPECT_TRUE(U_SUCCESS(e));
  return Bytes(buf.begin(), buf.begin() + len);
}

Units IcuFromUtf8(const Bytes& b) {
  // Each UTF-8 byte gives at most one UTF-16 unit.
  std::vector<UChar> buf(b.size() + 1);
  int32_t len = 0;
  UErrorCode e = U_ZERO_ERROR;
  u_strFromUTF8(buf.data(), static_cast<int32_t>(buf.size()), &len, reinterpret_cast<const char*>(b.data()),
                static_cast<int32_t>(b.size()), &e);
  EXPECT_TRUE(U_SUCCESS(e));
  return Units(buf.begin(), buf.begin() + len);
}

std::vector<Points> SampleTexts() {
  // The fixed texts cover the empty case, ASCII, and each UTF-8 length boundary (0x7F/0x80,
  // 0x7FF/0x800, 0xFFFF/0x10000) up to U+10FFFF.
  std::vector<Points> texts = {
      {},
      {'A', 'b', 'c'},
      {0xE9, 0x20AC, 0x4E2D, 0x1F600},
      {0x1F600},
      {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF},
      {0xD7FF, 0xE000, 0xFFFD, 0xFEFF},
  };
  // The fixed seed keeps the 200 random texts the same from run to run.
  std::mt19937 rng(20240607);
  // The range leaves out the 0x800 surrogate values. The shift below moves draws at or above
  // 0xD800 up by 0x800, so 0xD800 becomes 0xE000 and the top draw 0x10F7FF becomes 0x10FFFF.
  std::uniform_int_distribution<uint32_t> any(0, 0x10FFFF - 0x800);
  std::uniform_int_distribution<int> length(1, 40);
  for (int i = 0; i < 200; ++i) {
    Points p;
    for (int n = length(rng); n > 0; --n) {
      uint32_t c = any(rng);
      if (c >= 0xD800) c += 0x800;  // skip the surrogate block
      p.push_back(c);
    }
    texts.push_back(p);
  }
  return texts;
}

TEST(Encoding, ConversionsAgreeWithIcuOnValidText) {
  for (const Points& text : SampleTexts()) {
    const Units u16 = IcuUtf16(text);
    const Bytes u8 = IcuUtf8(u16);
    // Guards the reference itself: if ICU cannot round-trip the text, the comparisons that follow
    // would mean nothing.
    ASSERT_EQ(IcuFromUtf8(u8), u16);
    // On valid text, strict and lenient modes must give identical results.
    for (int lenient = 0; lenient <= 1; ++lenient) {
      const Out16 a = From8To16(u8, lenient);
      EXPECT_EQ(a.result, conversionOK);
      EXPECT_EQ(a.units, u16);
      const Out8 b = From16To8(u16, lenient);
      EXPECT_EQ(b.result, conversionOK);
      EXPECT_EQ(b.bytes, u8);
      EXPECT_EQ(From16To8(u16, lenient, 0, true).bytes, u8);
      const Out32 c = From16To32(u16, lenient);
      EXPECT_EQ(c.result, conversionOK);
      EXPECT_EQ(c.points, text);
      const Out8 d = From32To8(text, lenient);
      EXPECT_EQ(d.result, conversionOK);
      EXPECT_EQ(d.bytes, u8);
      const Out16 e = From32To16(text, lenient);
      EXPECT_EQ(e.result, conversionOK);
      EXPECT_EQ(e.units, u16);
    }
    // The UTF-8 to UTF-32 helper has no mode parameter, so it runs once per text rather than once
    // per mode.
    const Out32 f = From8To32(u8);
    EXPECT_EQ(f.result, conversionOK);
    EXPECT_EQ(f.points, text);
  }
}

TEST(Encoding, Utf8SourceLegality) {
  struct Case {
    Bytes in;
    int lenient;
    int result;
    Units out;  // what was stored before the stop
  };
  // Each case gives the status and the units stored before the converter stopped. Only the encoded
  // surrogate separates strict from lenient here.
  const Case cases[] = {
      {{0xF0, 0x9F, 0x98, 0x80}, 0, conversionOK, u"\U0001F600"},
      {{'a', 0xC0, 0x80}, 1, sourceIllegal, u"a"},        // overlong lead
      {{0xE0, 0x80, 0x80}, 1, sourceIllegal, u""},        // overlong three bytes
      {{0xF4, 0x90, 0x80, 0x80}, 1, sourceIllegal, u""},  // beyond U+10FFFF
      {{0xF4, 0x40, 0x98, 0x80}, 1, sourceIllegal, u""},  // a plain byte after F4
      {{0xF4, 0x8F, 0xBF, 0xBF}, 0, conversionOK, u"\U0010FFFF"},
      {{0xF8, 0x88, 0x80, 0x80, 0x80}, 1, sourceIllegal, u""},
      {{0x80}, 1, sourceIllegal, u""},                      // stray continuation
      {{'a', 0xF0, 0x9F, 0x98}, 1, sourceExhausted, u"a"},  // cut off
      {{0xC3, 0x28}, 1, sourceIllegal, u""},
      {{0xED, 0xA0, 0x80}, 0, sourceIllegal, u""},       // an encoded surrogate: strict refuses,
      {{0xED, 0xA0, 0x80}, 1, conversionOK, u"\xD800"},  // lenient keeps it
  };
  for (const Case& c : cases) {
    const Out16 o = From8To16(c.in, c.lenient);
    EXPECT_EQ(o.result, c.result) << c.in.size();
    EXPECT_EQ(o.units, c.out);
  }
  // A supplementary character needs two units: with one left the target is full.
  const Out16 full = From8To16({'a', 0xF0, 0x9F, 0x98, 0x80}, 0, 2);
  EXPECT_EQ(full.result, targetExhausted);
  EXPECT_EQ(full.units, u"a");
  // UTF-32 output keeps decoded values as they are.
  EXPECT_EQ(From8To32({0xED, 0xA0, 0x80}).points, Points{0xD800});
}

TEST(Encoding, EncodersKeepWhatLenientModeAllows) {
  // The UTF-8 form of U+FFFD, which lenient UTF-32 encoding writes for values it cannot carry.
  const Bytes fffd = {0xEF, 0xBF, 0xBD};
  const Bytes loneHigh = {0xED, 0xA0, 0xBD};  // U+D83D as three bytes
  const Bytes loneLow = {0xED, 0xB8, 0x80};   // U+DE00
  struct Case16 {
    Units in;
    int lenient;
    int result;
    Bytes out;
  };
  // Literals are split where a hex digit follows a hex escape, because "\xD83DA" would be read as
  // one escape. A strict refusal here leaves no bytes at all.
  const Case16 from16[] = {
      // A high surrogate that is the last unit is a plain value in both modes.
      {u"a\xD83D", 0, conversionOK, {'a', 0xED, 0xA0, 0xBD}},
      {u"a\xD83D", 1, conversionOK, {'a', 0xED, 0xA0, 0xBD}},
      // Followed by anything but a low surrogate: strict refuses, lenient keeps it.
      {u"\xD83D"
       u"A",
       0,
       sourceIllegal,
       {}},
      {u"\xD83D"
       u"A",
       1,
       conversionOK,
       {0xED, 0xA0, 0xBD, 'A'}},
      {u"\xDE00", 0, sourceIllegal, {}},
      {u"\xDE00", 1, conversionOK, loneLow},
      {u"\xD83D\xDE00", 0, conversionOK, {0xF0, 0x9F, 0x98, 0x80}},
      {u"\xDE00\xD83D", 1, conversionOK, {0xED, 0xB8, 0x80, 0xED, 0xA0, 0xBD}},
  };
  for (const Case16& c : from16) {
    const Out8 o = From16To8(c.in, c.lenient);
    EXPECT_EQ(o.result, c.result) << c.in.size() << " units, lenient " << c.lenient;
    EXPECT_EQ(o.bytes, c.out) << c.in.size() << " units, lenient " << c.lenient;
  }
  // Strict mode also encodes a trailing lone high surrogate as the three bytes ED A0 BD.
  EXPECT_EQ(From16To8(u"\xD83D", 0).bytes, loneHigh);

  struct Case32 {
    Points in;
    int lenient;
    int result;
    Bytes out;
  };
  // Lenient mode keeps values up to 0x1FFFFF in four-byte form and writes U+FFFD from 0x200000
  // upward. Strict mode stops at a surrogate and keeps only the 'a' before it.
  const Case32 from32[] = {
      // Past U+10FFFF the four-byte form still carries the value; strict says it is not
      // Unicode and goes on.
      {{0x110000, 'b'}, 0, sourceIllegal, {0xF4, 0x90, 0x80, 0x80, 'b'}},
      {{0x110000}, 1, conversionOK, {0xF4, 0x90, 0x80, 0x80}},
      {{0x1FFFFF}, 1, conversionOK, {0xF7, 0xBF, 0xBF, 0xBF}},
      {{0x200000}, 1, conversionOK, fffd},
      {{0xFFFFFFFF, 'b'}, 1, conversionOK, {0xEF, 0xBF, 0xBD, 'b'}},
      {{'a', 0xD800}, 0, sourceIllegal, {'a'}},
      {{0xD800}, 1, conversionOK, {0xED, 0xA0, 0x80}},
      {{0x10FFFF}, 0, conversionOK, {0xF4, 0x8F, 0xBF, 0xBF}},
  };
  for (const Case32& c : from32) {
    const Out8 o = From32To8(c.in, c.lenient);
    // Printed in hex so that a failing case is named by its first code point.
    EXPECT_EQ(o.result, c.result) << std::hex << c.in[0];
    EXPECT_EQ(o.bytes, c.out) << std::hex << c.in[0];
  }
  // With four bytes of room, 'a' uses one and U+1F600 needs four, so the converter reports
  // targetExhausted and only 'a' is kept.
  const Out8 cut = From32To8({'a', 0x1F600}, 0, 4);
  EXPECT_EQ(cut.result, targetExhausted);
  EXPECT_EQ(cut.bytes, Bytes{'a'});
}

TEST(Encoding, Utf16AndUtf32Pairing) {
  // A last high surrogate is a plain value in both modes.
  for (int lenient : {0, 1}) {
    const auto o = From16To32(u"a\xD83D", lenient);
    EXPECT_EQ(o.result, conversionOK);
    EXPECT_EQ(o.points, (Points{'a', 0xD83D}));
  }
  // Strict mode refuses a lone low surrogate, while the lenient case next passes it through,
  // followed by 'x'.
  EXPECT_EQ(From16To32(u"\xDE00", 0).result, sourceIllegal);
  EXPECT_EQ(From16To32(u"\xDE00x", 1).points, (Points{0xDE00, 'x'}));
  // Above U+10FFFF: strict records the fault and goes on, lenient writes U+FFFD.
  const Out16 strict = From32To16({'A', 0x110000, 'B'}, 0);
  EXPECT_EQ(strict.result, sourceIllegal);
  EXPECT_EQ(strict.units, u"AB");
  const Out16 lenient = From32To16({'A', 0x110000, 'B'}, 1);
  EXPECT_EQ(lenient.result, conversionOK);
  // The literal is split so that 'B' is not read as part of the \xFFFD escape.
  EXPECT_EQ(lenient.units,
            u"A\xFFFD"
            u"B");
  // A surrogate value given as UTF-32: strict mode refuses it, and lenient mode copies it as one
  // unit.
  EXPECT_EQ(From32To16({0xDC00}, 0).result, sourceIllegal);
  EXPECT_EQ(From32To16({0xDC00}, 1).units, u"\xDC00");
}

// The pair is packed with the high surrogate in the upper 16 bits. For 0x1F600: 0x1F600 - 0x10000
// = 0xF600, 0xD800 + (0xF600 >> 10) = 0xD83D and 0xDC00 + (0xF600 & 0x3FF) = 0xDE00, giving
// 0xD83DDE00. Values outside U+10000..U+10FFFF give 0.
TEST(Encoding, SurrogateHelpers) {
  EXPECT_EQ(_ExpUcsCharToSurChar(0x1F600), 0xD83DDE00u);
  EXPECT_EQ(_ExpMakeUcsChar(0xD83D, 0xDE00), 0x1F600u);
  EXPECT_EQ(_ExpSurCharToUcsChar(0xD83DDE00), 0x1F600u);
  EXPECT_EQ(_ExpUcsCharToSurChar(0x10000), 0xD800DC00u);
  EXPECT_EQ(_ExpUcsCharToSurChar(0x10FFFF), 0xDBFFDFFFu);
  EXPECT_EQ(_ExpUcsCharToSurChar(0xFFFF), 0u);
  EXPECT_EQ(_ExpUcsCharToSurChar(0x110000), 0u);
}

TEST(Encoding, IsLegalUtf8) {
  struct Case {
    std::string bytes;
    int legal;
  };
  // The result is 1 or 0, and an empty range gives 0. Literals are split where 'A' would otherwise
  // extend a hex escape.
  const Case cases[] = {
      {"A", 1},
      {"\xC3\xA9", 1},
      {"\xC3\xA9\xC3\xA9 ok", 1},
      {"\xC3", 0},  // the sequence does not end before the end
      {"\xC0\x80", 0},
      {"\xED\xA0\x80", 1},  // encoded surrogates pass
      {"A\x80\x80", 0},     // a continuation after plain text: looks wrong
      {"A\x80\x80\xC3\xA9"
       "A\x80",
       0},
      {"", 0},
  };
  for (const Case& c : cases) {
    const auto* b = reinterpret_cast<const UTF8*>(c.bytes.data());
    EXPECT_EQ(IsLegalUTF8(b, b + c.bytes.size()), c.legal) << c.bytes;
  }
}

// The function allocates the output, which the caller frees with delete[]. The length excludes the
// terminator, and a null source gives an empty string.
TEST(Encoding, UnicodeToUtf8AllocatesExactly) {
  struct Case {
    const char16_t* text;
    std::string utf8;
  };
  const Case cases[] = {
      {u"", ""},
      {u"a\u00e9\u20ac\U0001F600", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {u"\xD83D"
       u"x\xDE00",
       "\xEF\xBF\xBDx\xEF\xBF\xBD"},  // unpaired surrogates cannot be encoded
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    char* out = reinterpret_cast<char*>(1);
    int length = -1;
    ASSERT_EQ(_ExpUnicodeToUTF8(c.text, &out, &length), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out), c.utf8);
    EXPECT_EQ(length, static_cast<int>(c.utf8.size()));
    delete[] out;
  }
}

// Rounds half away from zero: 1*1/2 = 0.5 gives 1, 3/2 = 1.5 gives 2, 5/-2 = -2.5 gives -3, and
// 7/3 = 2.33 gives 2. A zero denominator, or a quotient outside int, gives -1.
TEST(Encoding, MulDivRoundsToNearestAndRefusesOverflow) {
  struct Case {
    int number, numerator, denominator, result;
  };
  // The product is formed wider than int: INT_MAX*INT_MAX and 65536*65536 overflow 32 bits yet
  // divide back exactly. INT_MIN*-1 has no int result, hence -1.
  const Case cases[] = {
      {10, 3, 2, 15},
      {1, 1, 2, 1},
      {-1, 1, 2, -1},
      {3, 1, 2, 2},
      {-3, 1, 2, -2},
      {5, 1, -2, -3},
      {-5, -1, -2, -3},
      {7, 1, 3, 2},
      {100, 7200, 96, 7500},
      {1, 1, 0, -1},
      {INT_MAX, 2, 1, -1},
      {INT_MAX, 1, 1, INT_MAX},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {-INT_MAX, 1, 1, -INT_MAX},
      {INT_MIN, 1, 1, INT_MIN},
      {INT_MIN, -1, 1, -1},
      {65536, 65536, 65536, 65536},
  };
  for (const Case& c : cases)
    EXPECT_EQ(_Kx2IntMulDiv(c.number, c.numerator, c.denominator), c.result)
        << c.number << " * " << c.numerator << " / " << c.denominator;
}

}  // namespace

}  // namespace encoding_test
