// Building and printing the ordered value tree the reports are made of.
#include <vantorel/report_value.h>

#include "report/value_format.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <kx2/Utf8Encode.h>

namespace vantorel {

// Set makes the value an object and looks the key up by a linear scan: a key already present keeps
// its place and only its value is replaced, and a new key goes last, so members print in the order
// their keys were first set.
Value& Value::Set(const std::string& key, Value v) {
  kind_ = Kind::Object;
  for (auto& [k, existing] : members_)
    if (k == key) return existing = std::move(v);
  members_.emplace_back(key, std::move(v));
  return members_.back().second;
}

// The reference returned points into items_, so a later Push may move the vector's storage and
// leave it dangling.
Value& Value::Push(Value v) {
  kind_ = Kind::Array;
  items_.push_back(std::move(v));
  return items_.back();
}

// The value is left with no members but still of kind Object, so it prints as "{}".
std::vector<std::pair<std::string, Value>> Value::TakeMembers() {
  std::vector<std::pair<std::string, Value>> taken;
  taken.swap(members_);
  return taken;
}

// Finds the first member with the key, or null if there is none.
const Value* Value::Find(const std::string& key) const {
  for (const auto& [k, v] : members_)
    if (k == key) return &v;
  return nullptr;
}

namespace {

// Bytes of 0x80 and above pass unescaped, so UTF-8 text is copied through byte for byte.
bool NeedsEscape(uint32_t c) { return c < 0x20 || c == '"' || c == '\\'; }

// The most bytes the escape of one byte takes ("\\u001f").
constexpr size_t kLongestEscape = 6;

// Writes the JSON escape of a byte NeedsEscape holds for at `to`; gives its length.
size_t EscapeInto(uint32_t c, char* to) {
  char second = 0;
  switch (c) {
    case '"':
      second = '"';
      break;
    case '\\':
      second = '\\';
      break;
    case '\n':
      second = 'n';
      break;
    case '\r':
      second = 'r';
      break;
    case '\t':
      second = 't';
      break;
    default: {
      static const char kHex[] = "0123456789abcdef";
      const char escape[kLongestEscape] = {'\\', 'u', '0', '0', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
      std::memcpy(to, escape, kLongestEscape);
      return kLongestEscape;
    }
  }
  to[0] = '\\';
  to[1] = second;
  return 2;
}

void AppendEscape(uint32_t c, std::string& out) {
  char escape[kLongestEscape];
  out.append(escape, EscapeInto(c, escape));
}

void AppendQuoted(std::string_view s, std::string& out) {
  out += '"';
  // "a\"b" appends "a", then the escape \", sets plain to 2, and the final append writes "b".
  size_t plain = 0;  // the start of the bytes not written yet, none of which needs escaping
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (!NeedsEscape(c)) continue;
    out.append(s.data() + plain, i - plain);
    AppendEscape(c, out);
    plain = i + 1;
  }
  out.append(s.data() + plain, s.size() - plain);
  out += '"';
}

void AppendScalar(const Value& v, std::string& out) {
  switch (v.kind()) {
    case Value::Kind::Null:
      out += "null";
      return;
    case Value::Kind::Bool:
      out += v.boolean() ? "true" : "false";
      return;
    case Value::Kind::Int: {
      char digits[24];
      // to_chars writes no terminator; the length written is the returned ptr minus the start of
      // digits.
      out.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, v.integer()).ptr - digits));
      return;
    }
    case Value::Kind::String:
      AppendQuoted(v.text(), out);
      return;
    case Value::Kind::Array:
      out += "[]";
      return;
    case Value::Kind::Object:
      out += "{}";
      return;
  }
  // Reached only for a kind outside the listed cases.
  out += "null";
}

// An empty array or object counts as a scalar, printed inline as "[]" or "{}".
bool IsScalar(const Value& v) {
  return (v.kind() != Value::Kind::Array && v.kind() != Value::Kind::Object) || v.empty();
}

bool AllScalars(const Value& array) {
  for (const Value& item : array.items())
    if (!IsScalar(item)) return false;
  return true;
}

void Tree(const Value& v, int indent, std::string& out);

// A scalar gives "key: 1", an array of scalars gives "key: [1, 2]" on one line, and anything else
// gives "key:" with its content nested two spaces deeper.
void TreeMember(std::string_view key, const Value& v, int indent, std::string& out) {
  out.append(static_cast<size_t>(indent), ' ');
  out += key;
  if (IsScalar(v)) {
    out += ": ";
    AppendScalar(v, out);
    out += '\n';
  } else if (v.kind() == Value::Kind::Array && AllScalars(v)) {
    out += ": [";
    for (size_t i = 0; i < v.items().size(); ++i) {
      if (i) out += ", ";
      AppendScalar(v.items()[i], out);
    }
    out += "]\n";
  } else {
    out += ":\n";
    Tree(v, indent + 2, out);
  }
}

void Tree(const Value& v, int indent, std::string& out) {
  if (v.kind() == Value::Kind::Object) {
    for (const auto& [k, m] : v.members()) TreeMember(k, m, indent, out);
  } else if (v.kind() == Value::Kind::Array) {
    for (const Value& item : v.items()) {
      out.append(static_cast<size_t>(indent), ' ');
      out += "- ";
      if (IsScalar(item)) {
        AppendScalar(item, out);
        out += '\n';
      } else {
        // The first line of the item goes after the dash; the rest lines up below it.
        const size_t first = out.size();
        // With indent 0, the item {a: 1, b: 2} is first written as "  a: 1\n  b: 2\n"; erasing
        // those first two spaces turns the output into "- a: 1\n  b: 2\n".
        Tree(item, indent + 2, out);
        out.erase(first, static_cast<size_t>(indent + 2));
      }
    }
  } else {
    // A scalar at the top of the tree gets a line of its own.
    out.append(static_cast<size_t>(indent), ' ');
    AppendScalar(v, out);
    out += '\n';
  }
}

// The opening bracket goes where the caller left off; members sit at indent + 2 and the closing
// bracket at indent. An empty object or array takes the scalar path and prints as "{}" or "[]". No
// newline follows the value.
void Json(const Value& v, int indent, std::string& out) {
  const size_t inner = static_cast<size_t>(indent + 2);
  if (v.kind() == Value::Kind::Object && !v.empty()) {
    out += "{\n";
    for (size_t i = 0; i < v.members().size(); ++i) {
      out.append(inner, ' ');
      AppendQuoted(v.members()[i].first, out);
      out += ": ";
      Json(v.members()[i].second, indent + 2, out);
      // Every member but the last is followed by a comma.
      out += i + 1 < v.members().size() ? ",\n" : "\n";
    }
    out.append(static_cast<size_t>(indent), ' ');
    out += '}';
  } else if (v.kind() == Value::Kind::Array && !v.empty()) {
    out += "[\n";
    for (size_t i = 0; i < v.items().size(); ++i) {
      out.append(inner, ' ');
      Json(v.items()[i], indent + 2, out);
      out += i + 1 < v.items().size() ? ",\n" : "\n";
    }
    out.append(static_cast<size_t>(indent), ' ');
    out += ']';
  } else {
    AppendScalar(v, out);
  }
}

}  // namespace

namespace detail {

void AppendQuotedJson(std::string_view text, std::string& out) { AppendQuoted(text, out); }

void AppendPrintableUtf8(std::u16string_view text, std::string& out, bool quoted) {
  // Written through a buffer on the stack, a piece of the text at a time: a string
  // appended to byte by byte checks its room for every byte, and a piece of kPieceUnits
  // units never writes more than the buffer holds.
  constexpr size_t kPieceUnits = 80;
  char buffer[kPieceUnits * kLongestEscape + 2];
  if (quoted) out += '"';
  const char16_t* at = text.data();
  const char16_t* const end = at + text.size();
  while (at < end) {
    // A piece is at most kPieceUnits units, or whatever remains of the text.
    const char16_t* const pieceEnd = end - at > static_cast<std::ptrdiff_t>(kPieceUnits) ? at + kPieceUnits : end;
    char* to = buffer;
    while (at < pieceEnd) {
      uint32_t c = *at++;
      // Non-ASCII units are never escaped; only ASCII units are checked against NeedsEscape, and
      // only when quoted.
      if (c < 0x80) {
        if (quoted && NeedsEscape(c))
          to += EscapeInto(c, to);
        else
          *to++ = static_cast<char>(c);
        continue;
      }
      if (c >= 0xD800 && c <= 0xDFFF) {
        // A pair may end one unit past the piece: its four bytes take the room of two units.
        const bool pair = c <= 0xDBFF && at < end && *at >= 0xDC00 && *at <= 0xDFFF;
        // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A low surrogate
        // alone, or a high one not followed by a low one, becomes U+FFFD.
        c = pair ? 0x10000 + ((c - 0xD800) << 10) + (*at++ - 0xDC00u) : 0xFFFD;
      }
      // EncodeUtf8 returns the position after the bytes it wrote, which the loop continues from.
      to = kx2::EncodeUtf8(c, to);
    }
    out.append(buffer, static_cast<size_t>(to - buffer));
  }
  if (quoted) out += '"';
}

void AppendJson(const Value& value, int indent, std::string& out) { Json(value, indent, out); }
void AppendTreeMember(std::string_view key, const Value& value, int indent, std::string& out) {
  TreeMember(key, value, indent, out);
}

}  // namespace detail

std::string FormatTree(const Value& value) {
  std::string out;
  // Every line of the tree form ends in a newline already, so nothing is added.
  Tree(value, 0, out);
  return out;
}

std::string FormatJson(const Value& value) {
  std::string out;
  Json(value, 0, out);
  // The JSON form ends without a newline, so one is added here.
  return out + "\n";
}

}  // namespace vantorel
