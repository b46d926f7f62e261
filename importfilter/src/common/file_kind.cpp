// What a file that is no map is instead, told from its first bytes, for refusals a user can act on.
#include <foliant/common/file_kind.h>

#include <algorithm>
#include <array>

namespace foliant {
namespace {

struct Magic {
  std::string_view bytes;
  const char16_t* kind;
};

// Formats a user may mistake for a map, or a map's own picture saved under its name.
constexpr std::array<Magic, 12> kMagics = {{
    {"\x89PNG\r\n\x1a\n", u"a PNG image"},
    {"\xff\xd8\xff", u"a JPEG image"},
    {"GIF87a", u"a GIF image"},
    {"GIF89a", u"a GIF image"},
    {"BM", u"a BMP image"},
    {"%PDF", u"a PDF document"},
    {"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", u"a compound file (an older MindManager map or an Office document)"},
    {"PK\x03\x04", u"a zip package"},
    {"PK\x05\x06", u"an empty zip package"},
    {"\x1f\x8b", u"a gzip archive"},
    {"7z\xbc\xaf\x27\x1c", u"a 7-Zip archive"},
    {"Rar!", u"a RAR archive"},
}};

bool LooksLikeText(std::string_view head) {
  return std::none_of(head.begin(), head.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == 0 || (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f');
  });
}

}  // namespace

std::u16string FileKindOf(std::string_view head, int64_t length) {
  if (length == 0) return u"empty";
  for (const Magic& magic : kMagics)
    if (head.substr(0, magic.bytes.size()) == magic.bytes) return magic.kind;
  if (LooksLikeText(head)) {
    const size_t start = head.find_first_not_of(" \t\r\n\xef\xbb\xbf");
    return start != std::string_view::npos && head[start] == '<' ? u"XML text" : u"text";
  }
  return {};
}

std::u16string NotAMapText(std::string_view head, int64_t length) {
  const std::u16string kind = FileKindOf(head, length);
  return kind.empty() ? u"the file is not a map" : u"the file is " + kind + u", not a map";
}

}  // namespace foliant
