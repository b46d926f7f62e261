// The XML reader: a single recursive-descent pass over zero-terminated text in memory,
// building nodes of the object model. Lenient by design (no DTD, no namespaces, no
// validation); the first error of a parse goes to its ParseInfo.
//
// The text is UTF-16 (Unit = char16_t) or UTF-8 bytes (Unit = unsigned char). UTF-8 is read
// where it lies instead of being converted whole first: the markup is ASCII, so the reader
// scans the bytes, and only the runs it keeps (names, values, text) are decoded, exactly as
// converting the whole text would decode them (see Keep). What it reads from UTF-8 is what
// it reads from that text converted to UTF-16, error offsets included (in UTF-16 units).
#pragma once

#include <string>
#include <string_view>

#include <basalt/xml/document.h>
#include <basalt/xml/node.h>

namespace Basalt::XMLDom {

template <class Unit>
class Reader {
 public:
  using P = const Unit*;

  // base: the start of the text the caller handed in; error offsets count from it. A UTF-8
  // reader needs an ASCII escape character (see LoadUtf8).
  Reader(ParseInfo& info, P base);

  // Parses one element (with everything inside it) into n. depth: n's nesting level.
  P Element(XMLNode& n, P text, int depth);
  // Attributes of n from p to the ">" or "/" of the tag; with end, also stops there.
  P Attributes(XMLNode& n, P p, P end);
  // text starts with "<?": the instruction goes to n's document.
  P ProcessingInstruction(XMLNode& n, P text);
  // text starts with "<!--" or "<![CDATA[": the node goes to n's parent, else its document.
  P Comment(XMLNode& n, P text);
  P CData(XMLNode& n, P text);

  // Processing instructions, comments and CDATA sections that come before a tag (or after
  // the root element).
  struct Markup {
    enum Kind { kPosition, kStoredForParent, kFailed } kind;
    P pos;
  };
  Markup ScanMarkup(XMLNode& n, P p);

 private:
  P ElementBody(XMLNode& n, P text, int depth);
  P Section(XMLNode& n, P text, std::u16string_view open, std::u16string_view close, int32_t type,
            const char16_t* name);
  void TailText(XMLNode& n, P b, P e, int depth);
  // Copies [b, e) into dst (trimmed and unescaped as the options say; decoded when asked).
  // An empty range leaves dst as it was.
  void CopyText(XmlString& dst, const char16_t* b, const char16_t* e, bool decode);
  void Decode(XmlString& dst, const char16_t* b, const char16_t* e);
  // Decode over [d, d + n) in place; the decoded length.
  size_t DecodeInPlace(char16_t* d, size_t n);
  // CopyText of a run of the text: UTF-8 is decoded first, as a whole conversion would.
  void Keep(XmlString& dst, P b, P e, bool decode);
  // The run as UTF-16 (for UTF-8 in scratch_, valid until the next call).
  std::u16string_view Wide(P b, P e);
  P FindMarker(P p, std::u16string_view marker) const;
  void Fail(int32_t code, P at, std::u16string text);

  ParseInfo& info_;
  P base_;
  bool trim_;
  char16_t escape_;
  const XMLEntitys* entities_;  // null when nothing is decoded
  char16_t referenceLead_;      // the unit every reference begins with, or 0 when they differ
  std::u16string scratch_;      // runs of UTF-8 decoded for Keep and Wide
};

extern template class Reader<char16_t>;
extern template class Reader<unsigned char>;

}  // namespace Basalt::XMLDom
