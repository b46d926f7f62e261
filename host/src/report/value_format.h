// The pieces of the two printed forms of a Value, for writers that print a large value
// piece by piece instead of building it whole.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include <vantorel/report_value.h>

namespace vantorel::detail {

// A JSON string literal of the bytes.
void AppendQuotedJson(std::string_view text, std::string& out);
// UTF-16 text as UTF-8, a surrogate without its partner written as U+FFFD; `quoted`: as a
// JSON string literal, the same as AppendQuotedJson of the UTF-8.
void AppendPrintableUtf8(std::u16string_view text, std::string& out, bool quoted);
// The JSON form of a value whose own line is indented by `indent`.
void AppendJson(const Value& value, int indent, std::string& out);
// "key: value" of the tree form at `indent`, nested lines below it.
void AppendTreeMember(std::string_view key, const Value& value, int indent, std::string& out);

// Text gathered and handed to a stream in large pieces: a report of many small members
// costs a few stream writes, not one per member.
class ReportBuffer {
 public:
  explicit ReportBuffer(std::ostream& out) : out_(out) { text_.reserve(kSpillAt + (kSpillAt >> 2)); }
  ~ReportBuffer() { Flush(); }
  ReportBuffer(const ReportBuffer&) = delete;
  ReportBuffer& operator=(const ReportBuffer&) = delete;
  // The text not handed on yet, to append to.
  std::string& text() { return text_; }
  // Hands the text on once enough of it has gathered.
  void Spill() {
    if (text_.size() >= kSpillAt) Flush();
  }
  void Flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

 private:
  static constexpr size_t kSpillAt = size_t{64} << 10;
  std::ostream& out_;
  std::string text_;
};

// Writes one non-empty object member by member, in exactly the text FormatJson and
// FormatTree give for the whole object. `inlineFirst`: the object is an item of an array
// in the tree form, whose first line follows the item's dash.
class ObjectWriter {
 public:
  ObjectWriter(ReportBuffer& out, bool json, int indent, bool inlineFirst = false);
  void Member(std::string_view key, const Value& value);
  // A member whose value is a text, printed as PrintableUtf8 gives it.
  void TextMember(std::string_view key, std::u16string_view text);
  // A member whose value is a non-empty object: `write(writer)` writes its members and
  // must call End on the writer.
  template <class WriteObject>
  void ObjectMember(std::string_view key, WriteObject write) {
    Key(key);
    if (!json_) text_ += '\n';
    ObjectWriter writer(out_, json_, indent_ + 2);
    write(writer);
  }
  // A member whose value is a non-empty array of non-empty objects: `item(writer, i)` is
  // called for i from 0 to count - 1 with the writer of each item object, and must call
  // End on it.
  template <class WriteItem>
  void ArrayOfObjects(std::string_view key, size_t count, WriteItem item) {
    Key(key);
    text_ += json_ ? "[\n" : "\n";
    for (size_t i = 0; i < count; ++i) {
      if (json_) {
        if (i) text_ += ",\n";
        text_.append(static_cast<size_t>(indent_ + 4), ' ');
      } else {
        text_.append(static_cast<size_t>(indent_ + 2), ' ');
        text_ += "- ";
      }
      ObjectWriter writer(out_, json_, indent_ + 4, !json_);
      item(writer, i);
    }
    if (json_) {
      text_ += '\n';
      text_.append(static_cast<size_t>(indent_ + 2), ' ');
      text_ += ']';
    }
  }
  // Closes the object.
  void End();

 private:
  // Starts a member: the JSON separator, the indent (none on the first line of an inline
  // item) and the key with its colon; a value follows in the JSON form, a blank or a line
  // break in the tree form.
  void Key(std::string_view key);

  ReportBuffer& out_;
  std::string& text_;
  bool json_;
  int indent_;
  bool inlineFirst_;
  bool started_ = false;
};

}  // namespace vantorel::detail
