// Titles cut into the lines vantorel render draws: their own breaks, and wrapping where
// Unicode's line-breaking rules allow (at blanks, between CJK characters but not before their
// closing punctuation) and inside words longer than the width, never inside a surrogate pair.
#include <gtest/gtest.h>

#include <vantorel/render_layout.h>

namespace host_render_wrap_test {

namespace {

using vantorel::cli::SplitLines;
using vantorel::cli::WrapLine;

// Running advances of a text whose every unit is `unit` wide (a surrogate pair's lead unit
// adds nothing, its trail unit the character's width).
std::vector<int32_t> Advances(const std::u16string& text, int32_t unit = 10) {
  std::vector<int32_t> out;
  int32_t x = 0;
  for (char16_t c : text) {
    if (!(c >= 0xD800 && c <= 0xDBFF)) x += unit;
    out.push_back(x);
  }
  return out;
}

TEST(RenderText, SplitLinesAtEveryKindOfBreak) {
  EXPECT_EQ(SplitLines(u"one\ntwo\r\nthree\rfour\vfive\u2028six\u2029seven"),
            (std::vector<std::u16string>{u"one", u"two", u"three", u"four", u"five", u"six", u"seven"}));
  EXPECT_EQ(SplitLines(u"a\tb\n\nc\n\n"), (std::vector<std::u16string>{u"a b", u"", u"c"}));
  EXPECT_EQ(SplitLines(u"page\fbell\a\x1b\x7f!"), (std::vector<std::u16string>{u"page", u"bell!"}));
  EXPECT_EQ(SplitLines(u""), (std::vector<std::u16string>{u""}));
}

TEST(RenderText, WrapLineBreaksWhereALineMay) {
  const struct {
    std::u16string text;
    int32_t width;
    std::vector<std::u16string> lines;
  } cases[] = {
      {u"short", 100, {u"short"}},
      {u"one two three four", 90, {u"one two", u"three", u"four"}},
      {u"one  two", 40, {u"one", u"two"}},             // the blanks at a break go
      {u"abcdefghij", 40, {u"abcd", u"efgh", u"ij"}},  // a word wider than the line
      {u"http://example.org/docs/page.html", 140, {u"http://", u"example.org/", u"docs/page.html"}},
      {u"Focus-Stealing Traps", 100, {u"Focus-", u"Stealing", u"Traps"}},
      {u"日本語のテキスト", 30, {u"日本語", u"のテキ", u"スト"}},  // between any CJK characters
      {u"ab 日本語", 50, {u"ab 日本", u"語"}},
      // Unicode's rules: no line begins with "、", "，" or "。", wherever the width falls.
      {u"日本語、テキスト", 30, {u"日本", u"語、テ", u"キスト"}},
      {u"你好，世界。再见", 20, {u"你", u"好，", u"世", u"界。", u"再见"}},
      {u"\U00020000\U00020001\U00020002", 20, {u"\U00020000\U00020001", u"\U00020002"}},  // pairs kept whole
      {u"a\U0001F600b", 10, {u"a", u"\U0001F600", u"b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapLine(c.text, Advances(c.text), c.width), c.lines);
  // Without advances (a measure that gave none) the line stays whole.
  EXPECT_EQ(WrapLine(u"one two", {}, 10), (std::vector<std::u16string>{u"one two"}));
}

}  // namespace

}  // namespace host_render_wrap_test
