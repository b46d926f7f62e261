// The wide C runtime's strings, character classes, numbers and formatting.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>

#include "win/crt.h"

namespace crt_strings_test {

namespace {

// Each check pins a Microsoft CRT behaviour on 16-bit units: padding and missing terminators in
// wcsncpy, case folding beyond ASCII, and the error codes of the _s copies.
TEST(CrtStrings, MicrosoftSemanticsOnChar16) {
  char16_t buf[16];
  // The source has 3 units and count is 6, so wcsncpy copies "abc" and then writes zeros through
  // index 5, even though buf was never initialised.
  wcsncpy(buf, u"abc", 6);
  EXPECT_EQ(buf[5], 0);  // padded with zeros
  // Filling every unit with 'x' first makes a missing terminator visible at buf[3] below.
  wmemset(buf, u'x', 16);
  wcsncpy(buf, u"abcdef", 3);
  EXPECT_EQ(buf[3], u'x');  // no terminator when the source is as long as count
  // The two strings are É t é and é T É, which match only when Latin-1 letters are folded unit by
  // unit, not just ASCII ones.
  EXPECT_EQ(_wcsicmp(u"\x00C9t\x00E9", u"\x00E9T\x00C9"), 0);
  // Compared as raw units, 'a' (0x61) is greater than 'B' (0x42), so a negative answer shows that
  // the comparison is made on folded case.
  EXPECT_LT(_wcsicmp(u"a", u"B"), 0);
  EXPECT_EQ(_wcsnicmp(u"ABCx", u"abcy", 3), 0);
  // The last backslash in "a\b\c" is at index 3 (a=0, \=1, b=2, \=3).
  EXPECT_EQ(wcsrchr(u"a\\b\\c", u'\\') - u"a\\b\\c", 3);
  EXPECT_EQ(wcscspn(u"abc;def", u";,"), 3u);
  EXPECT_EQ(wcsspn(u"  x", u" "), 2u);

  char16_t text[] = u"a;b;;c";
  std::u16string tokens;
  // wcstok keeps its position between calls, and nullptr continues on the same buffer. It writes
  // terminators into text, so text must be a writable array. The run ";;" yields no empty token,
  // which gives three tokens.
  for (char16_t* t = wcstok(text, u";"); t; t = wcstok(nullptr, u";")) tokens += std::u16string(t) + u"|";
  EXPECT_EQ(tokens, u"a|b|c|");

  char16_t up[] =
      u"Stra\x00DF"
      u"e \x00E9";
  // _wcsupr works in place and returns its argument. ß has no one-unit capital, so it stays; é
  // becomes É.
  EXPECT_EQ(std::u16string(_wcsupr(up)),
            u"STRA\x00DF"
            u"E \x00C9");  // one unit to one unit
  // Reverses the already uppercased buffer in place, unit by unit.
  EXPECT_EQ(std::u16string(_wcsrev(up)),
            u"\x00C9 E\x00DF"
            u"ARTS");
  // The copy is heap memory that the caller owns, released with free below.
  char16_t* dup = _wcsdup(u"copy");
  EXPECT_EQ(std::u16string(dup), u"copy");
  free(dup);

  char16_t small[4];
  // "abcd" needs 5 units with its terminator and the buffer holds 4, so wcscpy_s answers ERANGE
  // and leaves an empty string.
  EXPECT_EQ(wcscpy_s(small, 4, u"abcd"), ERANGE);
  EXPECT_EQ(small[0], 0);
  // With _TRUNCATE, wcsncpy_s copies what fits (3 units plus the terminator) and answers STRUNCATE
  // instead of failing.
  EXPECT_EQ(wcsncpy_s(small, 4, u"abcd", _TRUNCATE), STRUNCATE);
  EXPECT_EQ(std::u16string(small), u"abc");
  // "abc" already fills 3 of the 4 units, and appending "d" would need a fifth for the terminator.
  EXPECT_EQ(wcscat_s(small, 4, u"d"), ERANGE);
}

// Each case lists the expected answers of six classifiers for one unit. 00FF and 0100 sit on
// either side of a block edge, so an off-by-one in the block lookup shows up.
TEST(CrtCharClass, OneTableForEveryUnit) {
  struct Case {
    char16_t c;
    bool space, digit, alpha, upper, punct, xdigit;
  } cases[] = {
      {u' ', 1, 0, 0, 0, 0, 0},
      {u'\t', 1, 0, 0, 0, 0, 0},
      {u'\x3000', 1, 0, 0, 0, 0, 0},
      {u'7', 0, 1, 0, 0, 0, 1},
      {u'f', 0, 0, 1, 0, 0, 1},
      {u'G', 0, 0, 1, 1, 0, 0},
      {u'\x00C9', 0, 0, 1, 1, 0, 0},
      {u'\x4E00', 0, 0, 1, 0, 0, 0},
      {u'!', 0, 0, 0, 0, 1, 0},
      {u'\xD800', 0, 0, 0, 0, 0, 0},
      // Either side of a boundary of the table's blocks (256 units each).
      {u'\x00FF', 0, 0, 1, 0, 0, 0},
      {u'\x0100', 0, 0, 1, 1, 0, 0},
      {u'\xFFFD', 0, 0, 0, 0, 1, 0},
  };
  // The unit is streamed in hex so that a failure names the unit that broke.
  for (const Case& c : cases) {
    EXPECT_EQ(iswspace(c.c) != 0, c.space) << std::hex << int(c.c);
    EXPECT_EQ(iswdigit(c.c) != 0, c.digit) << std::hex << int(c.c);
    EXPECT_EQ(iswalpha(c.c) != 0, c.alpha) << std::hex << int(c.c);
    EXPECT_EQ(iswupper(c.c) != 0, c.upper) << std::hex << int(c.c);
    EXPECT_EQ(iswpunct(c.c) != 0, c.punct) << std::hex << int(c.c);
    EXPECT_EQ(iswxdigit(c.c) != 0, c.xdigit) << std::hex << int(c.c);
  }
  EXPECT_EQ(towlower(u'\x0410'), u'\x0430');
  // ÿ uppercases to Ÿ at U+0178, so the mapping leaves Latin-1 and crosses a block.
  EXPECT_EQ(towupper(u'\x00FF'), u'\x0178');
  EXPECT_EQ(towlower(u'\x0100'), u'\x0101');
  // Fullwidth a maps to fullwidth A, far from ASCII.
  EXPECT_EQ(towupper(u'\xFF41'), u'\xFF21');
  EXPECT_EQ(towlower(0x41), 0x61);  // the int overload
  // Negative input is outside every class and answers 0 rather than reading outside the table.
  EXPECT_EQ(iswspace(-1), 0);
}

TEST(CrtNumbers, ParsingClampsAndNeverUsesTheProcessLocale) {
  // Leading spaces are skipped and parsing stops at the first non-digit.
  EXPECT_EQ(_wtoi(u"  -42abc"), -42);
  EXPECT_EQ(_wtoi(u"+"), 0);
  // errno is cleared so that the ERANGE checked below can only come from this call.
  errno = 0;
  // The overflow clamps to INT_MAX instead of wrapping.
  EXPECT_EQ(_wtoi(u"99999999999"), 2147483647);
  EXPECT_EQ(errno, ERANGE);
  // The most negative 64-bit value parses exactly, although its magnitude exceeds INT64_MAX.
  EXPECT_EQ(_wtoi64(u"-9223372036854775808"), INT64_MIN);
  // Base 0 picks the base from the prefix: 0x gives 16 (0x1F = 31), and a leading 0 gives 8 (017 =
  // 15).
  EXPECT_EQ(wcstol(u"0x1F", nullptr, 0), 31);
  EXPECT_EQ(wcstol(u"017", nullptr, 0), 15);
  // wcstoul negates in the unsigned type, so -1 becomes the all-ones 32-bit value, which shows a
  // 32-bit unsigned long.
  EXPECT_EQ(wcstoul(u"-1", nullptr, 10), 0xFFFFFFFFu);
  char16_t* end = nullptr;
  const char16_t* text = u"12z";
  EXPECT_EQ(wcstoul(text, &end, 10), 12u);
  EXPECT_EQ(end, text + 2);
  // With no digits, end is set back to the start of the string.
  EXPECT_EQ(wcstol(u"zz", &end, 10), 0);
  EXPECT_EQ(*end, u'z');

  // Even with a process locale whose decimal point is a comma, "." is the decimal point.
  const char* saved = setlocale(LC_NUMERIC, nullptr);
  // The name is copied before the next setlocale call, which may overwrite the buffer it returned.
  std::string restore = saved ? saved : "C";
  setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // "1.5e2" is 150, and parsing stops at 'x'.
  EXPECT_DOUBLE_EQ(_wtof(u" 1.5e2x"), 150.0);
  EXPECT_DOUBLE_EQ(wcstod(u"-.5", &end), -0.5);
  char16_t out[80];
  // Formatting uses '.' as well.
  _snwprintf(out, 80, u"%.2f", 2.5);
  EXPECT_EQ(std::u16string(out), u"2.50");
  setlocale(LC_NUMERIC, restore.c_str());

  EXPECT_EQ(std::u16string(_itow(-255, out, 10)), u"-255");
  // Base 16 prints the unsigned 32-bit pattern with no minus sign.
  EXPECT_EQ(std::u16string(_itow(-1, out, 16)), u"ffffffff");
  EXPECT_EQ(std::u16string(_ui64tow(18446744073709551615ull, out, 10)), u"18446744073709551615");
  // -5 in base 2 is 64-bit two's complement: all ones ending in 1011.
  EXPECT_EQ(std::u16string(_i64tow(-5, out, 2)), u"1111111111111111111111111111111111111111111111111111111111111011");
  // 12345 needs 5 digits plus a terminator, which is 6 units, so size 5 fails with ERANGE and size
  // 6 succeeds.
  EXPECT_EQ(_ui64tow_s(12345, out, 5, 10), ERANGE);
  EXPECT_EQ(_ui64tow_s(12345, out, 6, 10), 0);
}

TEST(CrtFormat, MicrosoftConversionsAndTruncation) {
  char16_t buf[64];
  // In the wide functions %s and %c take wide arguments, %S and %C take narrow ones, and %hs
  // forces narrow. 17 is wide(4) + narrow(6) + W + n + h + four bars.
  EXPECT_EQ(_snwprintf(buf, 64, u"%s|%S|%c|%C|%hs", u"wide", "narrow", u'W', 'n', "h"), 17);
  EXPECT_EQ(std::u16string(buf), u"wide|narrow|W|n|h");
  // %05d puts the sign before the zero padding ("-0042"), and %#o adds a leading 0 to octal 10.
  _snwprintf(buf, 64, u"%5d|%-5d|%05d|%+d|%x|%#X|%o|%#o", 42, 42, -42, 7, 255, 255, 8, 8);
  EXPECT_EQ(std::u16string(buf), u"   42|42   |-0042|+7|ff|0XFF|10|010");
  // %hd narrows 70000 to 16 bits, 70000 - 65536 = 4464. %I64d and %Iu are Microsoft's 64-bit and
  // size_t sizes.
  _snwprintf(buf, 64, u"%ld|%I64d|%lld|%Iu|%hd", -1L, -5000000000LL, 1LL << 40, static_cast<size_t>(7), 70000);
  EXPECT_EQ(std::u16string(buf), u"-1|-5000000000|1099511627776|7|4464");
  // A null %s prints "(null)". * takes the width from the arguments, and %.3d pads the digits to 3
  // (005).
  _snwprintf(buf, 64, u"%s|%.2s|%*d|%-*d|%.3d", static_cast<const char16_t*>(nullptr), u"abc", 4, 1, -3, 2, 5);
  EXPECT_EQ(std::u16string(buf), u"(null)|ab|   1|2  |005");
  // %p prints 16 uppercase hex digits, zero-padded and with no 0x prefix.
  _snwprintf(buf, 64, u"%p", reinterpret_cast<void*>(0xABC));
  EXPECT_EQ(std::u16string(buf), u"0000000000000ABC");
  // 0.25 is exact in binary, so %.1f breaks the tie to even and prints 0.2. %g drops trailing
  // zeros.
  _snwprintf(buf, 64, u"%e|%g|%.1f|%%", 0.0625, 0.5, 0.25);
  EXPECT_EQ(std::u16string(buf), u"6.250000e-02|0.5|0.2|%");

  // Truncation: -1 and no terminator when longer; exactly count: no terminator.
  wmemset(buf, u'#', 8);
  // Too long for count 3: it answers -1, writes 3 units and no terminator, so buf[3] keeps '#'.
  EXPECT_EQ(_snwprintf(buf, 3, u"%s", u"abcdef"), -1);
  EXPECT_EQ(std::u16string(buf, 4), u"abc#");
  // Output of exactly count units is not terminated either, yet it answers the length.
  EXPECT_EQ(_snwprintf(buf, 3, u"abc"), 3);
  EXPECT_EQ(buf[3], u'#');
  EXPECT_EQ(_snwprintf(buf, 4, u"abc"), 3);
  EXPECT_EQ(buf[3], 0);
  // The swprintf with a size answers -1 when output is cut, but still terminates within the size
  // ("123").
  EXPECT_EQ(swprintf(buf, 4, u"%d", 12345), -1);
  EXPECT_EQ(std::u16string(buf), u"123");
  // _TRUNCATE makes the _s form cut and terminate, answering -1.
  EXPECT_EQ(_snwprintf_s(buf, 4, _TRUNCATE, u"abcdef"), -1);
  EXPECT_EQ(std::u16string(buf), u"abc");
  // Without _TRUNCATE, swprintf_s does not cut: it empties the buffer and answers -1.
  EXPECT_EQ(swprintf_s(buf, 4, u"abcd"), -1);
  EXPECT_EQ(buf[0], 0);
  // _scwprintf only counts: "100-xy" is 6 units.
  EXPECT_EQ(_scwprintf(u"%d-%s", 100, u"xy"), 6);
  EXPECT_EQ(swprintf(buf, u"%d%%", 50), 3);  // the legacy form without a size
}

}  // namespace

}  // namespace crt_strings_test
