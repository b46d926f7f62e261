// Wide-string utilities: bounded copies, trimming, ASCII-folded comparison, hex escapes.
#include <basalt/string_util.h>

#include <gtest/gtest.h>

#include <string>

namespace text_string_test {

using Basalt::Util::StringUtil;

namespace {

// A buffer pre-filled with 'x' so that units written and units left alone are both visible.
struct Buf {
  // Sixteen units are enough for every case below, including the 10-unit field in the Wcsncpyz
  // test.
  char16_t u[16];
  Buf() { std::fill(std::begin(u), std::end(u), u'x'); }
  // The (pointer, count) constructor keeps embedded zeros, so a written terminator shows up as a
  // unit.
  std::u16string upTo(size_t n) const { return std::u16string(u, n); }
};

// Ustrlcpy and Wcscpyz take the size and source in opposite orders, but both must return 1 only
// when the whole source and its terminator fit.
TEST(TextString, BoundedCopiesReportWhetherTheWholeTextFitted) {
  struct Case {
    const char16_t* src;
    LONG size;
    int result;
    std::u16string buffer;  // the first size units (or 3 when size is 0) afterwards
  };
  // Tracing the cases: "abcd" in 4 units keeps "abc" and a terminator and returns 0. Size 1 has
  // room only for the terminator. Size 0 writes nothing, so "xxx" remains. A null source counts as
  // empty and leaves the unit after the terminator untouched.
  const Case cases[] = {
      {u"abc", 4, 1, std::u16string(u"abc\0", 4)},
      {u"abcd", 4, 0, std::u16string(u"abc\0", 4)},
      {u"abc", 1, 0, std::u16string(u"\0", 1)},
      {u"", 1, 1, std::u16string(u"\0", 1)},
      {u"abc", 0, 0, u"xxx"},
      {nullptr, 3, 1, std::u16string(u"\0x", 2)},
  };
  for (const Case& c : cases) {
    const size_t shown = c.buffer.size();
    Buf a, b;
    EXPECT_EQ(StringUtil::Ustrlcpy(a.u, c.src, c.size), c.result) << c.size;
    EXPECT_EQ(a.upTo(shown), c.buffer);
    EXPECT_EQ(StringUtil::Wcscpyz(b.u, c.size, c.src), c.result);
    EXPECT_EQ(b.upTo(shown), c.buffer);
  }
}

// The size covers the whole buffer, existing text included. "abcd" plus "efgh" needs 8 units and a
// terminator, so only "efg" fits in 8 units.
TEST(TextString, UstrlcatAppendsOnlyIntoTheRestOfTheBuffer) {
  char16_t d[8] = u"ab";
  EXPECT_EQ(StringUtil::Ustrlcat(d, u"cd", 8), 1);
  EXPECT_EQ(std::u16string(d), u"abcd");
  EXPECT_EQ(StringUtil::Ustrlcat(d, u"efgh", 8), 0);  // cut to the 7 units that fit
  EXPECT_EQ(std::u16string(d), u"abcdefg");
  EXPECT_EQ(StringUtil::Ustrlcat(d, u"z", 8), 0);  // full: nothing appended
  EXPECT_EQ(std::u16string(d), u"abcdefg");
  char16_t unterminated[4] = {u'a', u'b', u'c', u'd'};
  // No terminator lies within the 4 units, so the call must fail without reading unit 4.
  EXPECT_EQ(StringUtil::Ustrlcat(unterminated, u"e", 4), 0);  // never scans past size
}

// Wcsncpyz copies count units like strncpy, with no terminator when the count fits. When count
// exceeds the size, here 9 against 4, the text is cut to 3 units plus a terminator, and 1 is still
// expected.
TEST(TextString, WcsncpyzCopiesACountWithoutTerminatorOrCutsToSize) {
  Buf a;
  EXPECT_EQ(StringUtil::Wcsncpyz(a.u, 10, u"abcdef", 3), 1);
  EXPECT_EQ(a.upTo(5), u"abcxx");  // the fourth unit is left as it was
  Buf b;
  EXPECT_EQ(StringUtil::Wcsncpyz(b.u, 4, u"abcdef", 9), 1);
  EXPECT_EQ(b.upTo(5), std::u16string(u"abc\0x", 5));
  Buf c;  // a shorter source pads the field instead of reading past its end
  EXPECT_EQ(StringUtil::Wcsncpyz(c.u, 10, u"a", 3), 1);
  EXPECT_EQ(c.upTo(4), std::u16string(u"a\0\0x", 4));
}

TEST(TextString, UstrcutAndTrimming) {
  char16_t t[8] = u"abcdef";
  // "abcdef" is 6 units, so with its terminator it fits in 7, is left unchanged and returns 1.
  // With size 4 it is cut to "abc" and returns 0.
  EXPECT_EQ(StringUtil::Ustrcut(t, 7), 1);
  EXPECT_EQ(StringUtil::Ustrcut(t, 4), 0);
  EXPECT_EQ(std::u16string(t), u"abc");

  struct Case {
    const char16_t* in;
    int left;
    const char16_t* afterLeft;
    int right;
    const char16_t* afterBoth;
  };
  // U+3000, U+00A0 and U+2003 must be trimmed like ASCII blanks. " \r\n" is emptied by the left
  // trim, so the right trim finds nothing and returns 0.
  const Case cases[] = {
      {u"  \tab c \n", 1, u"ab c \n", 1, u"ab c"},
      {u"abc", 0, u"abc", 0, u"abc"},
      {u"\u3000\u00a0x\u2003", 1, u"x\u2003", 1, u"x"},
      {u" \r\n", 1, u"", 0, u""},
      {u"", 0, u"", 0, u""},
  };
  for (const Case& c : cases) {
    std::u16string s(c.in);
    // The pushed zero becomes a real element, so the trims may write their terminator into the
    // string's own storage.
    s.push_back(0);
    EXPECT_EQ(StringUtil::Ustrtriml(s.data()), c.left);
    EXPECT_EQ(std::u16string(s.c_str()), c.afterLeft);
    EXPECT_EQ(StringUtil::Ustrtrimr(s.data()), c.right);
    EXPECT_EQ(std::u16string(s.c_str()), c.afterBoth);
  }
}

// é and É (0xE9 and 0xC9) stay unequal, so 0xE9 compares greater. '_' (0x5F) is compared against
// 'a' folded to 'A' (0x41) and is also greater.
TEST(TextString, ComparisonFoldsOnlyAsciiLetters) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int sign;
  };
  const Case cases[] = {
      {u"abc", u"ABC", 0}, {u"a", u"A", 0}, {u"\u00e9", u"\u00c9", 1}, {u"abc", u"abd", -1},
      {u"ab", u"abc", -1}, {u"[", u"a", 1}, {u"_", u"a", 1},           {u"", u"", 0},
  };
  // Only the sign is compared here, because the magnitude is checked just once below.
  auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  for (const Case& c : cases) EXPECT_EQ(sign(StringUtil::Ustricmp(c.a, c.b)), c.sign) << std::string(c.a, c.a + 1);
  // '[' (0x5B) against 'a' folded to 'A' (0x41): the difference of the folded units.
  EXPECT_EQ(StringUtil::Ustricmp(u"[", u"a"), 0x5B - 0x41);
  EXPECT_EQ(StringUtil::Ustrnicmp(u"abcX", u"ABCy", 3), 0);
  EXPECT_NE(StringUtil::Ustrnicmp(u"abcX", u"ABCy", 4), 0);
  // A count of 0 compares no units, so any two strings are equal.
  EXPECT_EQ(StringUtil::Ustrnicmp(u"a", u"b", 0), 0);
}

TEST(TextString, HexReaders) {
  struct Case {
    const char16_t* text;
    unsigned int value;
  };
  // Tracing the expected values: 'g' counts as digit 16, so "1g" is 16+16 = 32. '-' counts as 0,
  // so "1-2" is 0x102. A ninth digit shifts the first one out of 32 bits.
  const Case cases[] = {
      {u"ff", 0xFF}, {u"1g", 32}, {u"DEADbeef", 0xDEADBEEF}, {u"1-2", 0x102}, {u"123456789", 0x23456789}, {u"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(StringUtil::Hextoi(c.text), c.value);
  EXPECT_EQ(StringUtil::Hextoi64(u"123456789abcdef0"), 0x123456789abcdef0ull);
  // Only the first 2 digits are read: "ab" gives 0xAB.
  EXPECT_EQ(StringUtil::_atoh(u"abcdef", 2), 0xABu);
  // _hex2uint keeps counting past f ('z' is 10+25 = 35), while _whex2uint gives 0 for anything
  // that is not a hex digit.
  EXPECT_EQ(StringUtil::_hex2uint(u'z'), 35u);
  EXPECT_EQ(StringUtil::_whex2uint(u'z'), 0u);
  EXPECT_EQ(StringUtil::_whex2uint(u'C'), 12u);
}

TEST(TextString, HexStringsAndEscapes) {
  char16_t out[16];
  // The output is "U+" plus four digits per unit: 2+8 = 10 units, and 11 with the terminator. Size
  // 10 fails and leaves an empty string.
  EXPECT_EQ(StringUtil::UniStrToHexStr(u"AB", out, 11), 10);
  EXPECT_EQ(std::u16string(out), u"U+00410042");
  EXPECT_EQ(StringUtil::UniStrToHexStr(u"AB", out, 10), 0);
  EXPECT_EQ(out[0], 0);

  struct Case {
    const char16_t* text;
    unsigned int size;
    int result;
    std::u16string out;
  };
  // At least "U+" and four digits are required. Two decoded units plus a terminator need size 3.
  const Case toUnits[] = {
      {u"U+00410042", 16, 2, u"AB"}, {u"U+0041", 16, 1, u"A"},   {u"U+004", 16, 0, u""},  // shorter than six units
      {u"X+0041", 16, 0, u""},       {u"U+00410042", 2, 0, u""},  // two units and the terminator do not fit
      {u"U+00410042", 3, 2, u"AB"},
  };
  for (const Case& c : toUnits) {
    char16_t o[16];
    // The 'x' fill shows that a failing call still writes a terminator at o[0].
    std::fill(std::begin(o), std::end(o), u'x');
    EXPECT_EQ(StringUtil::HexStrToUniStr(c.text, o, c.size), c.result);
    EXPECT_EQ(std::u16string(o), c.out);
  }

  // Only a lower-case "/u" followed by exactly four hex digits becomes one unit, and the return
  // value is the number of units written.
  const std::pair<const char16_t*, const char16_t*> escapes[] = {
      {u"/u0041/U0042", u"AB"},
      {u"x/U0042", u"x/U0042"},  // no lower-case "/u": copied unchanged
      {u"/u004", u"/u004"},      // not four digits
      {u"a/u00e9b", u"a\u00e9b"},
  };
  for (const auto& [in, expected] : escapes) {
    std::u16string s(in);
    char16_t o[16];
    EXPECT_EQ(StringUtil::HexChrToUniStr(s.c_str(), o), static_cast<int>(std::u16string(expected).size()));
    EXPECT_EQ(std::u16string(o), expected);
    // In-place decoding works because each six-unit escape shrinks to one unit, so writes never
    // overtake reads.
    StringUtil::HexChrToUniStr(s.data(), s.data());  // in place
    EXPECT_EQ(std::u16string(s.c_str()), expected);
  }
}

}  // namespace

}  // namespace text_string_test
