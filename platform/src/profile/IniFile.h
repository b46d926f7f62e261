// Private: the text of one INI file as lines, with the lookups and edits the profile
// calls make. A line that an edit does not touch keeps its exact bytes, line end included,
// so a file written by another program changes only where a call changed it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx2::profile {

class IniFile {
 public:
  // Decodes a file's bytes (UTF-16 with a byte-order mark, UTF-8, else the ANSI code page).
  // A line ends at CR LF, at LF or at CR alone.
  static IniFile Parse(const std::vector<uint8_t>& bytes);
  // The bytes of the file: untouched lines as read, new and changed ones in the file's form.
  std::vector<uint8_t> Serialize() const;

  std::vector<std::u16string> SectionNames() const;
  bool HasSection(std::u16string_view section) const;
  // The keys of the section: its lines with "=" (a line without one names no key).
  std::vector<std::u16string> KeyNames(std::u16string_view section) const;
  // "key=value" for each key of the section.
  std::vector<std::u16string> SectionLines(std::u16string_view section) const;
  // The value as written (blanks trimmed, quotes kept); nullopt when the key is absent.
  std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;

  void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  void DeleteKey(std::u16string_view section, std::u16string_view key);
  void DeleteSection(std::u16string_view section);
  // Replaces the section's entries and comments by `lines`, making the section when missing.
  void ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& lines);

 private:
  enum class Kind { Other, Section, Entry };
  struct Line {
    Kind kind = Kind::Other;
    std::u16string text;   // as read, without the line end
    std::u16string end;    // the line end as read: CR LF, LF, CR, or none at the end of the file
    std::u16string name;   // section name or key, trimmed
    std::u16string value;  // trimmed
    bool hasValue = false;
    std::vector<uint8_t> bytes;  // the line as read, end included; unused once `written`
    bool written = false;        // made or changed by an edit: encoded from text and end
  };
  enum class Encoding { Utf8, Utf8Bom, Ansi, Utf16Le, Utf16Be };

  static Line ParseLine(std::u16string text);
  Line NewLine(std::u16string text);
  std::vector<uint8_t> Encode(std::u16string_view text) const;
  void SplitLines(const std::vector<uint8_t>& b, size_t from);
  std::optional<size_t> FindSection(std::u16string_view section) const;
  size_t SectionEnd(size_t header) const;  // the next header, or the end
  std::optional<size_t> FindEntry(size_t header, std::u16string_view key) const;
  void EndLineBefore(size_t at);
  void Insert(size_t at, std::u16string text);
  void AppendSection(std::u16string_view section);

  std::vector<Line> lines_;
  Encoding encoding_ = Encoding::Utf8;
  std::vector<uint8_t> mark_;     // the byte-order mark as read
  std::vector<uint8_t> tail_;     // an odd last byte of a UTF-16 file
  std::u16string eol_ = u"\r\n";  // for new lines: the file's first line end
  // An ANSI file given a character its code page cannot hold is written whole as UTF-8,
  // which keeps every character, rather than lose it.
  bool asUtf8_ = false;
};

bool EqualNames(std::u16string_view a, std::u16string_view b);
std::u16string Trim(std::u16string_view s);

}  // namespace kx2::profile
