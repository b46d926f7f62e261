// Private: the text of one INI file as lines, with the lookups and edits the profile
// calls make. A line that an edit does not touch keeps its exact bytes, line end included,
// so a file written by another program changes only where a call changed it.
//
// Each line is held once: the decoded text of the whole file is one buffer, the bytes as
// read another, and a line is its place in both, with its name and value as places within
// its text. Both buffers are shared by the copies an edit makes, and never changed; a line
// an edit makes or changes keeps its own text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kx2::profile {

class IniFile {
 public:
  // Decodes a file's bytes (UTF-16 with a byte-order mark, UTF-8, else the ANSI code page).
  // A line ends at CR LF, at LF or at CR alone.
  static IniFile Parse(std::vector<uint8_t> bytes);
  // The bytes of the file: untouched lines as read, new and changed ones in the file's form.
  std::vector<uint8_t> Serialize() const;

  // Lists, each item followed by a terminator.
  std::u16string SectionNames() const;
  bool HasSection(std::u16string_view section) const;
  // The keys of the section: its lines with "=" (a line without one names no key).
  std::u16string KeyNames(std::u16string_view section) const;
  // Every line of the section but comments: "key=value" (blanks around both trimmed), or
  // the line trimmed when it has no "=".
  std::u16string SectionLines(std::u16string_view section) const;
  // The value as written (blanks trimmed, quotes kept), valid while the file lives and is
  // not edited; nullopt when the key is absent.
  std::optional<std::u16string_view> Value(std::u16string_view section, std::u16string_view key) const;

  void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  void DeleteKey(std::u16string_view section, std::u16string_view key);
  void DeleteSection(std::u16string_view section);
  // Replaces the section's entries and comments by `lines`, making the section when missing.
  void ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& lines);

 private:
  enum class Kind : uint8_t { Other, Section, Entry };
  enum class LineEnd : uint8_t { None, CrLf, Lf, Cr };
  struct Line {
    size_t at = 0;      // where the text starts: in text_, or (written) the index in written_
    size_t length = 0;  // of the text, in units, without the line end
    size_t byteAt = 0;  // the line as read, end included, in bytes_; unused once `written`
    size_t byteLength = 0;
    uint32_t nameAt = 0, nameLength = 0;  // section name or key, trimmed, within the text
    uint32_t valueAt = 0, valueLength = 0;
    Kind kind = Kind::Other;
    LineEnd end = LineEnd::None;
    bool hasValue = false;
    bool written = false;   // made or changed by an edit: encoded from its text and end
    bool endAdded = false;  // read without a line end, which an edit gave it
  };
  enum class Encoding { Utf8, Utf8Bom, Ansi, Utf16Le, Utf16Be };

  std::u16string_view Text(const Line& l) const;
  std::u16string_view Name(const Line& l) const { return Text(l).substr(l.nameAt, l.nameLength); }
  std::u16string_view ValueOf(const Line& l) const { return Text(l).substr(l.valueAt, l.valueLength); }
  // Finds the kind, name and value of a line's text.
  static void Classify(Line& l, std::u16string_view text);
  Line NewLine(std::u16string text, LineEnd end);
  std::vector<uint8_t> Encode(std::u16string_view text) const;
  void SplitLines(size_t from, std::u16string& text);
  std::optional<size_t> FindSection(std::u16string_view section) const;
  size_t SectionEnd(size_t header) const;  // the next header, or the end
  std::optional<size_t> FindEntry(size_t header, std::u16string_view key) const;
  // The sections by the hash of their names, built as the file is read; an edit drops it,
  // and lookups in the edited copy go through the lines.
  void IndexSections();
  void DropIndex() { sectionIndex_.clear(), indexed_ = false; }
  void EndLineBefore(size_t at);
  void Insert(size_t at, std::u16string text);
  void AppendSection(std::u16string_view section);

  std::vector<Line> lines_;
  std::shared_ptr<const std::vector<uint8_t>> bytes_;  // the file as read
  std::shared_ptr<const std::u16string> text_;         // its lines' text, decoded
  std::vector<std::u16string> written_;                // the texts of written lines
  // (hash of the name without regard to case, header line), by hash, then by line.
  std::vector<std::pair<uint64_t, size_t>> sectionIndex_;
  bool indexed_ = false;
  Encoding encoding_ = Encoding::Utf8;
  size_t markLength_ = 0;        // the byte-order mark as read, at the start of bytes_
  size_t tailAt_ = 0;            // an odd last byte of a UTF-16 file, from here to the end
  LineEnd eol_ = LineEnd::CrLf;  // for new lines: the file's first line end
  // An ANSI file given a character its code page cannot hold is written whole as UTF-8,
  // which keeps every character, rather than lose it.
  bool asUtf8_ = false;
};

bool EqualNames(std::u16string_view a, std::u16string_view b);
std::u16string Trim(std::u16string_view s);

}  // namespace kx2::profile
