// The first start tag of an XML file, read without parsing the document, for the format probes.
#include <foliant/common/root_tag.h>

#include <cstdio>
#include <memory>

#include <win/crt.h>

namespace foliant {
namespace {

// A root tag further in than this is no map's.
constexpr size_t kHeadBytes = 64 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// The equals sign also ends a name, so "id=" yields the name "id" even with no blank before the
// sign.
bool IsNameEnd(char c) { return IsBlank(c) || c == '>' || c == '/' || c == '='; }

bool StartsWith(std::string_view text, size_t at, std::string_view prefix) {
  // The bounds are checked first, so a prefix that would run past the end of text never matches.
  return text.size() >= at + prefix.size() && text.substr(at, prefix.size()) == prefix;
}

// UTF-16 to bytes, keeping ASCII and turning the rest into one non-ASCII byte each: only
// the markup's ASCII names matter here.
std::string NarrowUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  // An odd last byte is dropped. A unit outside ASCII becomes 0x80, which no markup test matches,
  // so each unit still maps to exactly one byte.
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const unsigned hi = static_cast<unsigned char>(bytes[at + (bigEndian ? 0 : 1)]);
    const unsigned lo = static_cast<unsigned char>(bytes[at + (bigEndian ? 1 : 0)]);
    out += hi == 0 && lo < 0x80 ? static_cast<char>(lo) : '\x80';
  }
  return out;
}

// Skips a document type declaration, with its internal subset.
size_t SkipDoctype(std::string_view text, size_t at) {
  int brackets = 0;
  char quote = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    // Inside quotes, brackets and '>' are ignored. Outside quotes, '>' ends the declaration only
    // once every '[' of the internal subset is closed, as in <!DOCTYPE map [<!ENTITY e "a>b">]>.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      return at + 1;
    }
  }
  // A declaration left unclosed within the head gives npos, which the caller turns into no tag.
  return std::string_view::npos;
}

}  // namespace

bool RootTag::HasAttribute(std::string_view attribute) const {
  // Names match exactly as written, including case and any prefix.
  for (const std::string& a : attributes)
    if (a == attribute) return true;
  return false;
}

std::optional<RootTag> ReadRootTag(std::string_view head) {
  std::string converted;
  if (StartsWith(head, 0, "\xFF\xFE") || StartsWith(head, 0, "\xFE\xFF")) {
    // FF FE marks little-endian and FE FF big-endian, and the mark itself is not converted. A
    // UTF-8 mark is simply skipped.
    converted = NarrowUtf16(head.substr(2), head[0] == '\xFE');
    head = converted;
  } else if (StartsWith(head, 0, "\xEF\xBB\xBF")) {
    head.remove_prefix(3);
  }
  size_t at = 0;
  // Blanks, processing instructions, comments and a doctype before the root are skipped. Any of
  // them left unclosed within the head gives no tag, so a root beyond the head is never reported.
  while (at < head.size()) {
    if (IsBlank(head[at])) {
      ++at;
    } else if (StartsWith(head, at, "<?")) {
      const size_t end = head.find("?>", at + 2);
      if (end == head.npos) return std::nullopt;
      at = end + 2;
    } else if (StartsWith(head, at, "<!--")) {
      const size_t end = head.find("-->", at + 4);
      if (end == head.npos) return std::nullopt;
      at = end + 3;
    } else if (StartsWith(head, at, "<!DOCTYPE")) {
      at = SkipDoctype(head, at + 9);
      if (at == head.npos) return std::nullopt;
    } else {
      break;
    }
  }
  if (at >= head.size() || head[at] != '<') return std::nullopt;
  ++at;
  RootTag tag;
  while (at < head.size() && !IsNameEnd(head[at])) tag.name += head[at++];
  if (tag.name.empty()) return std::nullopt;
  // Only attribute names are kept. A value is skipped to the next copy of its own opening quote,
  // so a double-quoted value may hold single quotes. A tag not closed by '>' or "/>" within the
  // head gives no tag.
  for (;;) {
    while (at < head.size() && IsBlank(head[at])) ++at;
    if (at >= head.size()) return std::nullopt;
    if (head[at] == '>' || StartsWith(head, at, "/>")) return tag;
    std::string attribute;
    while (at < head.size() && !IsNameEnd(head[at])) attribute += head[at++];
    while (at < head.size() && IsBlank(head[at])) ++at;
    if (attribute.empty() || at >= head.size() || head[at] != '=') return std::nullopt;
    ++at;
    while (at < head.size() && IsBlank(head[at])) ++at;
    if (at >= head.size() || (head[at] != '"' && head[at] != '\'')) return std::nullopt;
    const size_t end = head.find(head[at], at + 1);
    if (end == head.npos) return std::nullopt;
    at = end + 1;
    tag.attributes.push_back(std::move(attribute));
  }
}

std::optional<std::string> ReadFileHead(LPCWSTR path) {
  if (!path) return std::nullopt;
  std::unique_ptr<FILE, int (*)(FILE*)> file(_wfopen(path, u"rb"), &fclose);
  if (!file) return std::nullopt;
  std::string head(kHeadBytes, '\0');
  // The string is cut to what was read. A file shorter than the head gives a shorter string, and
  // an empty file gives an empty string, which ReadRootTag rejects.
  head.resize(fread(head.data(), 1, head.size(), file.get()));
  return head;
}

std::optional<RootTag> ReadRootTagOfFile(LPCWSTR path) {
  const std::optional<std::string> head = ReadFileHead(path);
  return head ? ReadRootTag(*head) : std::nullopt;
}

}  // namespace foliant
