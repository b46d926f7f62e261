// Titles cut into the lines they are drawn as.
#include <vantorel/render_layout.h>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace vantorel::cli {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == 0x3000 || c == 0xA0; }

bool IsTrail(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Where a line may break, by Unicode's line-breaking rules (UAX #14, through ICU): at[k] is
// true when a line may begin with unit k. After blanks, between CJK characters but never
// before "、" or "，" or a closing bracket, after a hyphen or a slash inside a word; never
// inside a surrogate pair. One iterator a thread, made once: building one reads ICU's rules.
std::vector<bool> LineBreaks(const std::u16string& line) {
  std::vector<bool> at(line.size() + 1, false);
  static thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  if (!iterator) return at;
  const icu::UnicodeString text(false, line.data(), static_cast<int32_t>(line.size()));
  iterator->setText(text);
  for (int32_t k = iterator->first(); k != icu::BreakIterator::DONE; k = iterator->next())
    at[static_cast<size_t>(k)] = true;
  return at;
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
  std::vector<bool> breaks;
  size_t start = 0;
  while (start < n) {
    const int32_t base = start ? advances[start - 1] : 0;
    if (advances[n - 1] - base <= maxWidth) {
      out.push_back(line.substr(start));
      break;
    }
    if (breaks.empty()) breaks = LineBreaks(line);
    // Units [start, fit) fit; brk is the last break whose line, blanks at its end left out,
    // fits.
    size_t fit = start + 1, brk = 0;
    for (size_t k = start + 1; k < n; ++k) {
      if (!IsBlank(line[k - 1])) {
        if (advances[k - 1] - base > maxWidth) break;
        fit = k;
      }
      if (breaks[k]) brk = k;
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
