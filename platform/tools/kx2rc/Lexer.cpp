// Scanning resource source text: UTF-8, C comments, #define, string escapes.
#include "Lexer.h"

#include <cctype>

#include "kx2/Utf8Decode.h"

namespace kx2rc {
namespace {

// Identifiers may not start with a digit, so Scan sends digits to the number branch first.
bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// '.' counts as an identifier character, so a name such as icon.ico scans as a single identifier
// token.
bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

}  // namespace

// Used for case-insensitive keyword matching; only ASCII letters change in the default C locale.
std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// `defines` is the compiler's own map. Directive writes into it, so each #define becomes visible
// to later expressions.
Lexer::Lexer(std::string file, std::string text, std::map<std::string, uint32_t>* defines)
    : file_(std::move(file)), src_(std::move(text)), defines_(defines) {
  // A leading UTF-8 byte order mark is skipped so it never reaches the first token.
  if (src_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
}

void Lexer::Fail(const std::string& message, int line) const {
  // A negative line selects the current line; the message reads file:line: message.
  throw SourceError(file_ + ":" + std::to_string(line < 0 ? line_ : line) + ": " + message);
}

// One token of lookahead: Scan runs once per token however often Peek is called before Next.
const Token& Lexer::Peek() {
  if (!peeked_) {
    peek_ = Scan();
    peeked_ = true;
  }
  return peek_;
}

// Next returns the peeked token and clears the flag, so the following Peek scans a fresh token.
Token Lexer::Next() {
  Peek();
  peeked_ = false;
  return std::move(peek_);
}

// `word` must already be upper-case, because only the token text is upper-cased.
bool Lexer::IsIdent(const char* word) {
  const Token& t = Peek();
  return t.kind == Tok::Ident && Upper(t.text) == word;
}

bool Lexer::IsPunct(char c) {
  const Token& t = Peek();
  return t.kind == Tok::Punct && t.text.size() == 1 && t.text[0] == c;
}

void Lexer::SkipSpaceAndComments() {
  for (;;) {
    if (pos_ >= src_.size()) return;
    char c = src_[pos_];
    // atLineStart_ means only whitespace has been seen since the newline, so a '#' here starts a
    // directive. Scan clears it again.
    if (c == '\n') {
      ++line_;
      ++pos_;
      atLineStart_ = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++pos_;
    } else if (src_.compare(pos_, 2, "//") == 0) {
      while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
    } else if (src_.compare(pos_, 2, "/*") == 0) {
      // Newlines inside the comment are counted before skipping it, so later tokens report the
      // right line.
      size_t end = src_.find("*/", pos_ + 2);
      if (end == std::string::npos) Fail("unterminated comment");
      for (size_t i = pos_; i < end; ++i)
        if (src_[i] == '\n') ++line_;
      pos_ = end + 2;
    } else if (c == '#' && atLineStart_) {
      Directive();
    } else {
      return;
    }
  }
}

// "#define NAME number"; "#pragma" and "#include" of headers are ignored, so that files
// shared with a symbol header still compile when the symbols are defined here.
void Lexer::Directive() {
  // pos_ is left on the newline itself, so SkipSpaceAndComments still counts that line and sets
  // atLineStart_ for the next one.
  size_t end = src_.find('\n', pos_);
  if (end == std::string::npos) end = src_.size();
  std::string line = src_.substr(pos_ + 1, end - pos_ - 1);
  pos_ = end;
  size_t i = 0;
  auto skip = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
  };
  auto word = [&] {
    skip();
    size_t s = i;
    while (i < line.size() && IdentChar(line[i])) ++i;
    return line.substr(s, i - s);
  };
  std::string directive = word();
  if (directive == "pragma" || directive == "include") return;
  if (directive != "define") Fail("unknown directive #" + directive);
  std::string name = word();
  if (name.empty() || !IdentStart(name[0])) Fail("#define needs a name");
  skip();
  std::string value = line.substr(i);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.pop_back();
  while (value.size() >= 2 && value.front() == '(' && value.back() == ')') value = value.substr(1, value.size() - 2);
  // A value that names an earlier define copies its number. For example, after #define A 5, the
  // line #define B A gives B the value 5.
  if (auto it = defines_->find(value); it != defines_->end()) {
    (*defines_)[name] = it->second;
    return;
  }
  try {
    size_t used = 0;
    // Base 0 accepts decimal, 0x hex and leading-0 octal. One trailing L or U letter is allowed:
    // for "5L", used goes from 1 to 2, which matches the size.
    unsigned long v = std::stoul(value, &used, 0);
    if (used < value.size() && (value[used] == 'L' || value[used] == 'l' || value[used] == 'U' || value[used] == 'u'))
      ++used;
    // Leftover characters or a value above 32 bits are routed into the catch, which also handles
    // stoul's own exceptions, so all of them end in the same "needs a number" failure.
    if (used != value.size() || v > 0xFFFFFFFFul) throw std::invalid_argument(value);
    (*defines_)[name] = static_cast<uint32_t>(v);
  } catch (const std::exception&) {
    Fail("#define " + name + " needs a number");
  }
}

Token Lexer::Scan() {
  SkipSpaceAndComments();
  // Cleared here so that a '#' later on the same line is not taken as a directive.
  atLineStart_ = false;
  Token t;
  t.line = line_;
  // At end of input the token keeps its default kind, with only its line set.
  if (pos_ >= src_.size()) return t;
  char c = src_[pos_];
  // For L"...", only the L is skipped here; StringBody skips the quote itself.
  if ((c == 'L' || c == 'l') && pos_ + 1 < src_.size() && src_[pos_ + 1] == '"') {
    ++pos_;
    t.kind = Tok::String;
    t.wide = true;
    t.str = StringBody(t.line);
    return t;
  }
  if (c == '"') {
    t.kind = Tok::String;
    t.str = StringBody(t.line);
    return t;
  }
  if (std::isdigit(static_cast<unsigned char>(c))) {
    size_t s = pos_;
    while (pos_ < src_.size() && std::isalnum(static_cast<unsigned char>(src_[pos_]))) ++pos_;
    std::string lit = src_.substr(s, pos_ - s);
    // A trailing L marks the number as wide and is dropped before parsing; for example, "10L"
    // gives 10.
    if (!lit.empty() && (lit.back() == 'L' || lit.back() == 'l')) {
      t.wide = true;
      lit.pop_back();
    }
    try {
      size_t used = 0;
      unsigned long v = std::stoul(lit, &used, 0);
      if (used != lit.size() || v > 0xFFFFFFFFul) throw std::invalid_argument(lit);
      t.number = static_cast<uint32_t>(v);
    } catch (const std::exception&) {
      Fail("bad number " + lit);
    }
    t.kind = Tok::Number;
    return t;
  }
  if (IdentStart(c)) {
    size_t s = pos_;
    while (pos_ < src_.size() && IdentChar(src_[pos_])) ++pos_;
    t.kind = Tok::Ident;
    t.text = src_.substr(s, pos_ - s);
    return t;
  }
  // Any other character becomes a one-character punctuation token, so "||" scans as two tokens.
  t.kind = Tok::Punct;
  t.text = std::string(1, c);
  ++pos_;
  return t;
}

// A string literal after its opening quote: UTF-8 text; "" stands for one quote; the
// escapes \n \r \t \a \0 \\ \" and \xH... (up to four hex digits, one UTF-16 unit).
std::u16string Lexer::StringBody(int line) {
  ++pos_;  // the opening quote
  std::u16string out;
  for (;;) {
    // A newline inside a string counts as unterminated. String errors name the line where the
    // string began, not the current line.
    if (pos_ >= src_.size() || src_[pos_] == '\n') Fail("unterminated string", line);
    unsigned char c = static_cast<unsigned char>(src_[pos_]);
    if (c == '"') {
      // A doubled quote stands for one quote; for example, "say ""hi""" yields: say "hi".
      if (pos_ + 1 < src_.size() && src_[pos_ + 1] == '"') {
        out.push_back(u'"');
        pos_ += 2;
        continue;
      }
      ++pos_;
      return out;
    }
    if (c == '\\') {
      if (pos_ + 1 >= src_.size()) Fail("unterminated string", line);
      char e = src_[pos_ + 1];
      pos_ += 2;
      switch (e) {
        case 'n':
          out.push_back(u'\n');
          break;
        case 'r':
          out.push_back(u'\r');
          break;
        case 't':
          out.push_back(u'\t');
          break;
        case 'a':
          out.push_back(u'\a');
          break;
        case '0':
          out.push_back(u'\0');
          break;
        case '\\':
          out.push_back(u'\\');
          break;
        case '"':
          out.push_back(u'"');
          break;
        case 'x':
        case 'X': {
          uint32_t v = 0;
          int digits = 0;
          // At most four hex digits are read, so the value always fits one UTF-16 unit. For
          // example, \x41BCD gives 0x41BC followed by 'D'.
          while (digits < 4 && pos_ < src_.size() && std::isxdigit(static_cast<unsigned char>(src_[pos_]))) {
            char h = src_[pos_++];
            v = v * 16 + static_cast<uint32_t>(
                             std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
            ++digits;
          }
          if (!digits) Fail("\\x needs hex digits", line);
          out.push_back(static_cast<char16_t>(v));
          break;
        }
        default:
          Fail(std::string("unknown escape \\") + e, line);
      }
      continue;
    }
    // One UTF-8 sequence; the compiler refuses malformed text rather than build it replaced.
    const kx2::Utf8Char ch =
        kx2::DecodeUtf8Char(reinterpret_cast<const unsigned char*>(src_.data()) + pos_, src_.size() - pos_);
    if (ch.malformed) Fail("text is not UTF-8", line);
    // The decoded code point is appended as UTF-16, and pos_ then moves past the whole sequence.
    kx2::AppendCodePointUtf16(out, ch.codePoint);
    pos_ += ch.length;
  }
}

}  // namespace kx2rc
