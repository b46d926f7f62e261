// Titles cut into the lines they are drawn as.
#include <vantorel/render_layout.h>

namespace vantorel::cli {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == 0x3000 || c == 0xA0; }

// Scripts written without blanks between words: a line may break between any two of their
// characters (Han, Kana, CJK punctuation and full-width forms; Hangul keeps its blanks).
bool IsCjk(char16_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0xD840 && c <= 0xD87F);  // the supplementary ideographs' lead units
}

bool IsTrail(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A break may come before unit k (0 < k < size): at a blank, after a hyphen or a slash inside
// a word (paths and addresses break at their parts; "//" and "--" stay whole), or beside CJK
// text; never inside a surrogate pair.
bool BreaksBefore(const std::u16string& line, size_t k) {
  if (IsTrail(line[k])) return false;
  if (IsBlank(line[k])) return true;
  const char16_t prev = line[k - 1];
  if ((prev == u'/' || prev == u'-') && k >= 2 && !IsBlank(line[k - 2]) && line[k] != prev) return true;
  const char16_t before = IsTrail(line[k - 1]) && k >= 2 ? line[k - 2] : line[k - 1];
  return IsCjk(before) || IsCjk(line[k]);
}

std::u16string TrimmedEnd(std::u16string s) {
  while (!s.empty() && IsBlank(s.back())) s.pop_back();
  return s;
}

}  // namespace

std::vector<std::u16string> WrapLine(const std::u16string& line, const std::vector<int32_t>& advances,
                                     int32_t maxWidth) {
  const size_t n = line.size();
  if (n == 0 || advances.size() < n || maxWidth <= 0) return {line};
  std::vector<std::u16string> out;
  size_t start = 0;
  while (start < n) {
    const int32_t base = start ? advances[start - 1] : 0;
    if (advances[n - 1] - base <= maxWidth) {
      out.push_back(line.substr(start));
      break;
    }
    size_t fit = start + 1, brk = 0;  // units [start, fit) fit; the last break that fits
    for (size_t k = start + 1; k < n; ++k) {
      if (advances[k - 1] - base > maxWidth) break;
      fit = k;
      if (BreaksBefore(line, k)) brk = k;
    }
    size_t end = brk > start ? brk : fit;
    // Never split a surrogate pair: the pair goes to the next line, or stays whole when it is
    // the line's only character.
    if (end < n && IsTrail(line[end])) end = end - 1 > start ? end - 1 : end + 1;
    out.push_back(TrimmedEnd(line.substr(start, end - start)));
    start = end;
    while (start < n && IsBlank(line[start])) ++start;
  }
  if (out.empty()) out.push_back(std::u16string());
  return out;
}

std::vector<std::u16string> SplitLines(const std::u16string& text) {
  std::vector<std::u16string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x2028 || c == 0x2029)
      lines.emplace_back();
    else if (c == u'\t')
      lines.back() += u' ';
    else if (c >= 0x20 && c != 0x7F)  // other control characters would draw as boxes
      lines.back() += c;
  }
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace vantorel::cli
