// Reading the font configuration files.
#include <kx2/ByteOrder.h>
#include <kx2/LibraryStatics.h>
#include <plastrum/present/text/FontConfigFile.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <utility>

#include <basalt/error.h>
#include <basalt/file_io.h>
#include <basalt/string_util.h>

namespace Present::Text {
namespace {

using Basalt::Util::StringUtil;

// Only space and tab count as blanks; any other whitespace stays part of the text.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Folds only ASCII a to z, so "fonts" and "FONTS" give the same cache key while other letters keep
// their case.
std::u16string Upper(std::u16string s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return s;
}

// Line index of the line after each section header found, by (path, section name).
std::map<std::pair<std::u16string, std::u16string>, size_t>& SectionCache() {
  // One map serves the whole library and every FontConfigFile, so two objects with the same path
  // share section positions until ClearSectionCache empties it.
  static auto* cache = kx2::KeepUntilUnload(new std::map<std::pair<std::u16string, std::u16string>, size_t>());
  return *cache;
}

// The section name of a header line (already without leading blanks), or false.
bool SectionName(const std::u16string& line, std::u16string* name) {
  if (line.empty() || line[0] != u'[') return false;
  // Text after the first ']' is ignored and blanks inside the brackets are trimmed, so "[ Fonts
  // ]x" yields "Fonts".
  const size_t close = line.find(u']');
  if (close == std::u16string::npos) return false;
  size_t b = 1, e = close;
  while (b < e && IsBlank(line[b])) ++b;
  while (e > b && IsBlank(line[e - 1])) --e;
  *name = line.substr(b, e - b);
  return true;
}

}  // namespace

bool FontConfigFile::Load(const uint8_t* bytes, size_t size, const char16_t* header) {
  lines_.clear();
  // Input must begin with the UTF-16 little-endian byte order mark FF FE; shorter or other input
  // leaves the object empty and fails.
  if (!bytes || size < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return false;
  std::vector<std::u16string> lines;
  std::u16string line;
  bool cut = false;
  // An odd trailing byte is dropped: size 7 gives (7 - 2) / 2 = 2 code units.
  const size_t units = (size - 2) / 2;
  for (size_t i = 0; i < units; ++i) {
    const char16_t c = static_cast<char16_t>(kx2::LoadLe16(bytes + 2 + 2 * i));
    if (c == u'\n') {
      // A carriage return before the newline is removed only from lines that were not cut, so CRLF
      // and LF files give the same lines.
      if (!cut && !line.empty() && line.back() == u'\r') line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
      cut = false;
      continue;
    }
    // The tail of a line longer than a line buffer is skipped up to its end.
    if (line.size() >= kConfigLineUnits) {
      // The flag stays set until the next newline, so every later unit of the long line is
      // dropped, and its carriage return is kept.
      cut = true;
      continue;
    }
    line.push_back(c);
  }
  // A last line without a newline is kept, but the empty piece after a final newline is not.
  if (!line.empty() || cut) {
    if (!cut && !line.empty() && line.back() == u'\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  const std::u16string want(header ? header : u"");
  // The header is only a prefix test on the first line; a null or empty header accepts any file
  // that has at least one line.
  if (lines.empty() || lines[0].compare(0, want.size(), want) != 0) return false;
  // lines_ is replaced only here, on success; every failing path has already left it empty.
  lines_ = std::move(lines);
  return true;
}

bool FontConfigFile::Open(const WCHAR* path, const char16_t* header) {
  lines_.clear();
  path_ = path ? path : u"";
  FILE* file = Basalt::Util::StreamIOUtil::_FileOpen(path, u"rb");
  if (!file) {
    Basalt::Error::BaseError::_SetFileError(static_cast<uint32_t>(errno) + 0x40000000u, path);
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[16384];
  size_t n = 0;
  bool failed = false;
  // A failed allocation while growing the buffer is caught, so the file is still closed before
  // returning.
  try {
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  } catch (...) {
    failed = true;
  }
  // Stream errors and allocation failure are reported alike, with EIO and the path.
  if (std::ferror(file)) failed = true;
  std::fclose(file);
  if (failed) {
    Basalt::Error::BaseError::_SetFileError(static_cast<uint32_t>(EIO) + 0x40000000u, path);
    return false;
  }
  // Decoding, splitting and the header check are left to Load, which sees the whole file at once.
  return Load(bytes.data(), bytes.size(), header);
}

bool FontConfigFile::ReadSection(const WCHAR* name, std::vector<std::u16string>* lines) const {
  if (!name || !lines) return false;
  lines->clear();
  // The key uses the upper-cased name while the scan compares ignoring case, so both ways agree
  // for ASCII names.
  const auto key = std::make_pair(path_, Upper(name));
  size_t start = 0;
  auto& cache = SectionCache();
  // An object filled only through Load has an empty path and never reads or writes the cache.
  const auto hit = path_.empty() ? cache.end() : cache.find(key);
  // A cached start beyond lines_, such as one recorded for a longer file at the same path, is
  // ignored and the headers are searched again.
  if (hit != cache.end() && hit->second <= lines_.size()) {
    start = hit->second;
  } else {
    bool found = false;
    for (size_t i = 0; i < lines_.size() && !found; ++i) {
      const std::u16string& raw = lines_[i];
      size_t b = 0;
      while (b < raw.size() && IsBlank(raw[b])) ++b;
      std::u16string section;
      // The first matching header wins; a later section with the same name is never read.
      if (SectionName(raw.substr(b), &section) && StringUtil::Ustricmp(section.c_str(), name) == 0) {
        start = i + 1;
        found = true;
      }
    }
    if (!found) return false;
    if (!path_.empty()) cache[key] = start;
  }
  for (size_t i = start; i < lines_.size(); ++i) {
    const std::u16string& raw = lines_[i];
    size_t b = 0;
    while (b < raw.size() && IsBlank(raw[b])) ++b;
    // The section ends at the first empty or blank-only line or at the next header; lines starting
    // with ';' are skipped, and lines are returned without their leading blanks.
    if (b == raw.size() || raw[b] == u'[') break;
    if (raw[b] == u';') continue;
    lines->push_back(raw.substr(b));
  }
  return true;
}

bool FontConfigFile::SplitLine(const std::u16string& line, std::u16string* key, std::u16string* value) {
  // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c"; neither side is trimmed.
  const size_t eq = line.find(u'=');
  if (eq == std::u16string::npos) return false;
  if (key) *key = line.substr(0, eq);
  if (value) *value = line.substr(eq + 1);
  return true;
}

bool FontConfigFile::FindValue(const std::vector<std::u16string>& lines, const char16_t* wanted,
                               std::u16string* value) {
  if (!wanted) return false;
  for (const auto& line : lines) {
    std::u16string key, v;
    if (!SplitLine(line, &key, &v)) continue;
    // Only as many units as the key has are compared, ignoring case, so a line matches when its
    // key equals the start of wanted; the first such line wins.
    if (StringUtil::Ustrnicmp(key.c_str(), wanted, static_cast<unsigned>(key.size())) == 0) {
      if (value) *value = std::move(v);
      return true;
    }
  }
  return false;
}

std::vector<std::u16string> FontConfigFile::SplitList(const std::u16string& value) {
  std::vector<std::u16string> items;
  size_t at = 0;
  // Using "<=" lets the loop see the piece after a trailing comma; empty pieces are dropped and
  // each item is cut to 63 units, so "a,,b," gives "a" and "b".
  while (at <= value.size()) {
    size_t comma = value.find(u',', at);
    if (comma == std::u16string::npos) comma = value.size();
    std::u16string item = value.substr(at, comma - at);
    if (item.size() > 63) item.resize(63);
    if (!item.empty()) items.push_back(std::move(item));
    at = comma + 1;
  }
  return items;
}

void FontConfigFile::ClearSectionCache() { SectionCache().clear(); }

}  // namespace Present::Text
