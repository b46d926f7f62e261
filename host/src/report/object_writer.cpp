// Writing the members of an object one at a time in text or JSON form, so large reports stream.
#include "report/value_format.h"

namespace vantorel::detail {

ObjectWriter::ObjectWriter(ReportBuffer& out, bool json, int indent, bool inlineFirst)
    : out_(out), text_(out.text()), json_(json), indent_(indent), inlineFirst_(inlineFirst) {}

void ObjectWriter::Key(std::string_view key) {
  if (json_) {
    // The opening brace before the first member, a comma before every further one.
    text_ += started_ ? ",\n" : "{\n";
    text_.append(static_cast<size_t>(indent_ + 2), ' ');
    AppendQuotedJson(key, text_);
    text_ += ": ";
  } else {
    if (started_ || !inlineFirst_) text_.append(static_cast<size_t>(indent_), ' ');
    text_ += key;
    text_ += ':';
  }
  started_ = true;
}

void ObjectWriter::Member(std::string_view key, const Value& value) {
  if (json_) {
    Key(key);
    AppendJson(value, indent_ + 2, text_);
  } else {
    const size_t first = text_.size();
    AppendTreeMember(key, value, indent_, text_);
    if (!started_ && inlineFirst_) text_.erase(first, static_cast<size_t>(indent_));
    started_ = true;
  }
  out_.Spill();
}

void ObjectWriter::TextMember(std::string_view key, std::u16string_view text) {
  Key(key);
  if (!json_) text_ += ' ';
  AppendPrintableUtf8(text, text_, true);
  if (!json_) text_ += '\n';
  out_.Spill();
}

void ObjectWriter::End() {
  if (json_) {
    if (started_) {
      text_ += '\n';
      text_.append(static_cast<size_t>(indent_), ' ');
      text_ += '}';
    } else {
      text_ += "{}";
    }
  }
  out_.Spill();
}

}  // namespace vantorel::detail
