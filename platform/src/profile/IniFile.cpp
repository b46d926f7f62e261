// INI text: decoding, lines, lookups and edits.
#include "profile/IniFile.h"

#include <algorithm>
#include <utility>

#include "kx2/Assert.h"
#include "kx2/ByteOrder.h"
#include "kx2/Utf.h"
#include "kx2/Utf8Decode.h"
#if __has_include("win/nls.h")
#include "win/nls.h"
// Defined only when the code page header is present; the helpers below then convert through the
// system ANSI code page, and otherwise each byte maps to the UTF-16 unit of the same value and
// back.
#define KX2_PROFILE_HAS_CODE_PAGES 1
#endif

namespace kx2::profile {
namespace {

// Line feeds are not blanks here: SplitLines has already cut them off.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\r'; }

std::string_view AsChars(const std::vector<uint8_t>& b, size_t from) {
  return {reinterpret_cast<const char*>(b.data()) + from, b.size() - from};
}

// Asks for the length first, then converts into a buffer of exactly that size. If the conversion
// reports zero units, it falls through to the byte-for-unit copy below.
std::u16string DecodeAnsi(const std::vector<uint8_t>& b) {
#ifdef KX2_PROFILE_HAS_CODE_PAGES
  if (b.empty()) return {};
  int n =
      MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()), nullptr, 0);
  if (n > 0) {
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()), out.data(), n);
    return out;
  }
#endif
  return std::u16string(b.begin(), b.end());  // Latin-1 when no code page is at hand
}

// Whether the ANSI code page holds every character of the text.
bool AnsiHolds(std::u16string_view text) {
#ifdef KX2_PROFILE_HAS_CODE_PAGES
  if (text.empty()) return true;
  BOOL usedDefault = FALSE;
  // A null output buffer only measures; usedDefault comes back set when some character had no
  // mapping in the code page.
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, &usedDefault);
  return !usedDefault;
#else
  for (char16_t c : text)
    if (c > 0xFF) return false;
  return true;
#endif
}

// Encode calls this only while asUtf8_ is unset, and NewLine sets asUtf8_ as soon as a written
// line fails AnsiHolds. An empty result comes back when the size query fails.
std::vector<uint8_t> EncodeAnsi(std::u16string_view text) {
#ifdef KX2_PROFILE_HAS_CODE_PAGES
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::vector<uint8_t> out(static_cast<size_t>(n > 0 ? n : 0));
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, text.data(), length, reinterpret_cast<char*>(out.data()), n, nullptr, nullptr);
  return out;
#else
  return std::vector<uint8_t>(text.begin(), text.end());
#endif
}

// Where a text's blanks end at both sides: [first, last).
std::pair<size_t, size_t> TrimmedRange(std::u16string_view s) {
  // An all-blank text gives an empty range at its end. For example, "  ab " gives {2, 4}.
  size_t a = 0, e = s.size();
  while (a < e && IsBlank(s[a])) ++a;
  while (e > a && IsBlank(s[e - 1])) --e;
  return {a, e};
}

// A hash that names equal without regard to case share: each unit lowered, as the
// comparison lowers it.
uint64_t NameHash(std::u16string_view name) {
  uint64_t h = 1469598103934665603ull;
  // Each folded unit is xored in, then multiplied. Names that differ only in case therefore hash
  // alike, but unequal names may also collide, so FindSection still compares names.
  for (char16_t c : name) h = (h ^ FoldLower16(c)) * 1099511628211ull;
  return h;
}

std::u16string_view EndText(int end) {
  // Indexed by a line end's int value, so this table's order must match LineEnd's order, with
  // index 0 as the empty end.
  static constexpr std::u16string_view kEnds[] = {u"", u"\r\n", u"\n", u"\r"};
  return kEnds[end];
}

}  // namespace

std::u16string Trim(std::u16string_view s) {
  const auto [a, e] = TrimmedRange(s);
  return std::u16string(s.substr(a, e - a));
}

bool EqualNames(std::u16string_view a, std::u16string_view b) { return EqualsI16(a, b); }

IniFile IniFile::Parse(std::vector<uint8_t> b) {
  IniFile f;
  size_t from = 0;
  // Byte order marks are tested in this order. FF FE means UTF-16 LE, FE FF means UTF-16 BE, and
  // EF BB BF means UTF-8; from skips the mark.
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    f.encoding_ = Encoding::Utf16Le, from = 2;
  } else if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    f.encoding_ = Encoding::Utf16Be, from = 2;
  } else if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    f.encoding_ = Encoding::Utf8Bom, from = 3;
  } else {
    // Without a mark, text that validates as UTF-8 (plain ASCII included) is read as UTF-8.
    // Anything else is read in the ANSI code page.
    f.encoding_ = IsWellFormedUtf8(AsChars(b, 0)) ? Encoding::Utf8 : Encoding::Ansi;
  }
  // Serialize copies these mark bytes back unchanged.
  f.markLength_ = from;
  f.bytes_ = std::make_shared<const std::vector<uint8_t>>(std::move(b));
  std::u16string text;
  // SplitLines reads bytes_, so bytes_ has to be stored first.
  f.SplitLines(from, text);
  f.text_ = std::make_shared<const std::u16string>(std::move(text));
  f.IndexSections();
  // New line ends copy the first one found. A file with no line end keeps eol_ as it was.
  for (const Line& l : f.lines_)
    if (l.end != LineEnd::None) {
      f.eol_ = l.end;
      break;
    }
  return f;
}

// Cuts the bytes into lines at CR LF, LF and CR (in whole units for UTF-16), each line
// decoded on its own into `text`.
void IniFile::SplitLines(size_t from, std::u16string& text) {
  const std::vector<uint8_t>& b = *bytes_;
  const bool wide = encoding_ == Encoding::Utf16Le || encoding_ == Encoding::Utf16Be;
  const size_t unit = wide ? 2 : 1;
  // Rounds the byte count down to whole units. For example, 7 bytes with a 2-byte mark give stop
  // 6, and byte 6 stays as a tail that Serialize appends raw.
  const size_t stop = from + (b.size() - from) / unit * unit;
  tailAt_ = stop;
  auto unitAt = [&](size_t i) -> char16_t {
    if (!wide) return b[i];
    return static_cast<char16_t>(encoding_ == Encoding::Utf16Le ? LoadLe16(&b[i]) : LoadBe16(&b[i]));
  };
  text.reserve((stop - from) / unit);  // no encoding makes more units than it has bytes
  // One line more than the line ends at most: the lines are made in place, never moved.
  size_t ends = 1;
  // A CR LF counts twice here, which only reserves more than needed.
  for (size_t i = from; i < stop; i += unit) ends += unitAt(i) == u'\n' || unitAt(i) == u'\r';
  lines_.reserve(ends);
  for (size_t start = from; start < stop;) {
    size_t textEnd = start;
    while (textEnd < stop && unitAt(textEnd) != u'\r' && unitAt(textEnd) != u'\n') textEnd += unit;
    Line l;
    size_t lineEnd = textEnd;
    if (lineEnd < stop) {
      // A CR counts as half of a CR LF only when the LF lies before stop.
      const bool crlf = unitAt(lineEnd) == u'\r' && lineEnd + unit < stop && unitAt(lineEnd + unit) == u'\n';
      l.end = crlf ? LineEnd::CrLf : unitAt(lineEnd) == u'\r' ? LineEnd::Cr : LineEnd::Lf;
      lineEnd += crlf ? 2 * unit : unit;
    }
    // at is where the line's decoded text starts in text; line ends are not decoded into it.
    l.at = text.size();
    if (wide) {
      // UTF-16 units are copied unchanged, so surrogate pairs stay intact.
      for (size_t i = start; i < textEnd; i += 2) text.push_back(unitAt(i));
    } else if (encoding_ == Encoding::Ansi) {
      text += DecodeAnsi(
          std::vector<uint8_t>(b.begin() + static_cast<long>(start), b.begin() + static_cast<long>(textEnd)));
    } else {
      AppendUtf8AsUtf16(text, std::string_view(reinterpret_cast<const char*>(b.data()) + start, textEnd - start));
    }
    l.length = text.size() - l.at;
    // byteAt and byteLength cover the line end too, so Serialize can copy an untouched line byte
    // for byte.
    l.byteAt = start;
    l.byteLength = lineEnd - start;
    Classify(l, std::u16string_view(text).substr(l.at, l.length));
    lines_.push_back(l);
    start = lineEnd;
  }
}

void IniFile::Classify(Line& l, std::u16string_view text) {
  // A line's places are kept in 32 bits: longer lines than that are more than any file
  // this reads can hold in memory.
  KX2_ASSERT(text.size() <= UINT32_MAX);
  // Names and values are placed relative to the start of this line's own text, not the whole file
  // text.
  auto place = [](size_t at, std::pair<size_t, size_t> range, uint32_t& where, uint32_t& length) {
    where = static_cast<uint32_t>(at + range.first);
    length = static_cast<uint32_t>(range.second - range.first);
  };
  const auto [a, e] = TrimmedRange(text);
  const std::u16string_view t = text.substr(a, e - a);
  // In a section header, the name runs to the first ']', or to the end when there is none. For
  // example, "[ Main ]" gives the name "Main".
  if (!t.empty() && t[0] == u'[') {
    l.kind = Kind::Section;
    const size_t close = t.find(u']');
    const std::u16string_view inside = t.substr(1, close == std::u16string_view::npos ? t.npos : close - 1);
    place(a + 1, TrimmedRange(inside), l.nameAt, l.nameLength);
  } else if (!t.empty() && t[0] != u';') {
    l.kind = Kind::Entry;
    const size_t eq = t.find(u'=');
    if (eq == std::u16string_view::npos) {
      place(a, {0, t.size()}, l.nameAt, l.nameLength);
    } else {
      place(a, TrimmedRange(t.substr(0, eq)), l.nameAt, l.nameLength);
      place(a + eq + 1, TrimmedRange(t.substr(eq + 1)), l.valueAt, l.valueLength);
      l.hasValue = true;
    }
  }
}

std::u16string_view IniFile::Text(const Line& l) const {
  // For a written line, at indexes written_; for a read line, it is an offset into text_.
  if (l.written) return written_[l.at];
  return std::u16string_view(*text_).substr(l.at, l.length);
}

std::vector<uint8_t> IniFile::Encode(std::u16string_view text) const {
  std::vector<uint8_t> out;
  switch (encoding_) {
    case Encoding::Utf16Le:
      for (char16_t c : text) out.push_back(static_cast<uint8_t>(c)), out.push_back(static_cast<uint8_t>(c >> 8));
      return out;
    case Encoding::Utf16Be:
      for (char16_t c : text) out.push_back(static_cast<uint8_t>(c >> 8)), out.push_back(static_cast<uint8_t>(c));
      return out;
    case Encoding::Ansi:
      // Once asUtf8_ is set, an ANSI file is written as UTF-8 with no mark, because markLength_ is
      // zero for ANSI.
      if (!asUtf8_) return EncodeAnsi(text);
      break;
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
      break;
  }
  std::string utf8 = Utf16ToUtf8(text);
  return std::vector<uint8_t>(utf8.begin(), utf8.end());
}

std::vector<uint8_t> IniFile::Serialize() const {
  const std::vector<uint8_t>& b = *bytes_;
  std::vector<uint8_t> out(b.begin(), b.begin() + static_cast<long>(markLength_));
  auto append = [&out](const std::vector<uint8_t>& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
  for (const Line& l : lines_) {
    // With asUtf8_ set, read lines are re-encoded too, so the whole file ends up in one encoding.
    if (l.written || asUtf8_) {
      append(Encode(std::u16string(Text(l)) + std::u16string(EndText(static_cast<int>(l.end)))));
      continue;
    }
    out.insert(out.end(), b.begin() + static_cast<long>(l.byteAt),
               b.begin() + static_cast<long>(l.byteAt + l.byteLength));
    // A read line that got an end after parsing has no end in its bytes, so the end is encoded and
    // added here.
    if (l.endAdded) append(Encode(EndText(static_cast<int>(l.end))));
  }
  out.insert(out.end(), b.begin() + static_cast<long>(tailAt_), b.end());
  return out;
}

void IniFile::IndexSections() {
  sectionIndex_.clear();
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Kind::Section) sectionIndex_.emplace_back(NameHash(Name(lines_[i])), i);
  // Pairs order by line within one hash: the first section of a name comes first.
  std::sort(sectionIndex_.begin(), sectionIndex_.end());
  indexed_ = true;
}

std::optional<size_t> IniFile::FindSection(std::u16string_view section) const {
  if (indexed_) {
    const uint64_t hash = NameHash(section);
    // Equal hashes are walked until the names also compare equal. Without the index, the loop
    // below finds the same first match by scanning every line.
    auto it = std::lower_bound(sectionIndex_.begin(), sectionIndex_.end(), std::pair<uint64_t, size_t>(hash, 0));
    for (; it != sectionIndex_.end() && it->first == hash; ++it)
      if (EqualNames(Name(lines_[it->second]), section)) return it->second;
    return std::nullopt;
  }
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Kind::Section && EqualNames(Name(lines_[i]), section)) return i;
  return std::nullopt;
}

size_t IniFile::SectionEnd(size_t header) const {
  // Returns the next section header's line, or lines_.size() when the section is last.
  size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
  return i;
}

std::optional<size_t> IniFile::FindEntry(size_t header, std::u16string_view key) const {
  for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
    if (lines_[i].kind == Kind::Entry && EqualNames(Name(lines_[i]), key)) return i;
  return std::nullopt;
}

std::u16string IniFile::SectionNames() const {
  std::u16string out;
  for (const auto& l : lines_)
    if (l.kind == Kind::Section) out += Name(l), out += u'\0';
  return out;
}

bool IniFile::HasSection(std::u16string_view section) const { return FindSection(section).has_value(); }

std::u16string IniFile::KeyNames(std::u16string_view section) const {
  std::u16string out;
  if (auto h = FindSection(section))
    for (size_t i = *h + 1, end = SectionEnd(*h); i < end; ++i)
      if (lines_[i].kind == Kind::Entry && lines_[i].hasValue) out += Name(lines_[i]), out += u'\0';
  return out;
}

std::u16string IniFile::SectionLines(std::u16string_view section) const {
  std::u16string out;
  if (auto h = FindSection(section))
    for (size_t i = *h + 1, end = SectionEnd(*h); i < end; ++i) {
      const Line& l = lines_[i];
      if (l.kind != Kind::Entry) continue;
      out += Name(l);
      // Entries without '=' are listed by name alone.
      if (l.hasValue) out += u'=', out += ValueOf(l);
      out += u'\0';
    }
  return out;
}

std::optional<std::u16string_view> IniFile::Value(std::u16string_view section, std::u16string_view key) const {
  auto h = FindSection(section);
  if (!h) return std::nullopt;
  auto e = FindEntry(*h, key);
  if (!e) return std::nullopt;
  // The view points into stored text, not a copy.
  return ValueOf(lines_[*e]);
}

IniFile::Line IniFile::NewLine(std::u16string text, LineEnd end) {
  // One written line that the code page can't hold switches the whole file to UTF-8 on Serialize.
  if (encoding_ == Encoding::Ansi && !AnsiHolds(text)) asUtf8_ = true;
  Line l;
  l.at = written_.size();
  l.length = text.size();
  l.end = end;
  l.written = true;
  // Classify needs the text before it is moved into written_.
  Classify(l, text);
  written_.push_back(std::move(text));
  return l;
}

// A line about to be followed by another gets a line end when it has none (the last line
// of a file may lack one); its bytes as read stay in front of it.
void IniFile::EndLineBefore(size_t at) {
  if (at == 0 || lines_[at - 1].end != LineEnd::None) return;
  Line& l = lines_[at - 1];
  l.end = eol_;
  // A written line is re-encoded with its end in any case, while a read line needs endAdded so
  // that Serialize writes the end after its raw bytes.
  if (!l.written) l.endAdded = true;
}

void IniFile::Insert(size_t at, std::u16string text) {
  EndLineBefore(at);
  lines_.insert(lines_.begin() + static_cast<long>(at), NewLine(std::move(text), eol_));
}

// At the end of the file, right after its last line: no blank line goes before it.
void IniFile::AppendSection(std::u16string_view section) {
  Insert(lines_.size(), u"[" + std::u16string(section) + u"]");
}

void IniFile::Set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  // Edits shift line numbers, which leaves the sorted index stale.
  DropIndex();
  std::u16string text = std::u16string(key) + u"=" + std::u16string(value);
  auto h = FindSection(section);
  if (!h) {
    // A missing section is added at the end with the new entry under it.
    AppendSection(section);
    Insert(lines_.size(), std::move(text));
    return;
  }
  if (auto e = FindEntry(*h, key)) {
    // Keep the key as the file spells it, and the line's own end.
    const Line old = lines_[*e];
    // The line is rebuilt from scratch, so "Key = old" becomes "Key=value" and any other text on
    // it is lost.
    lines_[*e] = NewLine(std::u16string(Name(old)) + u"=" + std::u16string(value), old.end);
    return;
  }
  // After the section's last non-blank line, so blank lines before the next section stay there.
  size_t at = SectionEnd(*h);
  while (at > *h + 1 && Trim(Text(lines_[at - 1])).empty()) --at;
  Insert(at, std::move(text));
}

void IniFile::DeleteKey(std::u16string_view section, std::u16string_view key) {
  DropIndex();
  auto h = FindSection(section);
  if (!h) return;
  if (auto e = FindEntry(*h, key)) lines_.erase(lines_.begin() + static_cast<long>(*e));
}

void IniFile::DeleteSection(std::u16string_view section) {
  DropIndex();
  auto h = FindSection(section);
  if (!h) return;
  // Removes the header and everything up to the next section, comments and blank lines included.
  lines_.erase(lines_.begin() + static_cast<long>(*h), lines_.begin() + static_cast<long>(SectionEnd(*h)));
}

void IniFile::ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& lines) {
  DropIndex();
  auto h = FindSection(section);
  if (!h) {
    AppendSection(section);
    // AppendSection put the header last.
    h = lines_.size() - 1;
  }
  // Drop the entries and comments; blank lines (before the next section) stay.
  size_t end = SectionEnd(*h);
  std::vector<Line> kept;
  for (size_t i = *h + 1; i < end; ++i)
    if (Trim(Text(lines_[i])).empty()) kept.push_back(lines_[i]);
  lines_.erase(lines_.begin() + static_cast<long>(*h) + 1, lines_.begin() + static_cast<long>(end));
  // The header needs a line end before the new lines follow it.
  if (!lines.empty()) EndLineBefore(*h + 1);
  std::vector<Line> fresh;
  for (const auto& l : lines) fresh.push_back(NewLine(l, eol_));
  // The new lines come first, then the kept blank lines, so the gap before the next section stays.
  fresh.insert(fresh.end(), kept.begin(), kept.end());
  lines_.insert(lines_.begin() + static_cast<long>(*h) + 1, fresh.begin(), fresh.end());
}

}  // namespace kx2::profile
