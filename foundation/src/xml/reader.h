// The XML reader: a single recursive-descent pass over zero-terminated text in memory,
// building nodes of the object model. Lenient by design (no DTD, no namespaces, no
// validation); the first error of a parse goes to its ParseInfo.
//
// The text is UTF-16 (Unit char16_t) or UTF-8 (Unit Scan::Byte). Every mark the reader
// looks for is ASCII, so it walks UTF-8 bytes as it walks UTF-16 units, and decodes a name
// or value straight into the node's string as it copies it: the tree is the one the same
// text converted to UTF-16 gives, error offsets included (they count UTF-16 units).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <basalt/xml/document.h>
#include <basalt/xml/node.h>

#include "dom_arena.h"
#include "reader_text.h"
#include "xml_scan.h"

namespace Basalt::XMLDom {

template <class Unit>
class Reader {
 public:
  static constexpr bool kUtf8 = sizeof(Unit) == 1;

  // base: the start of the text the caller handed in; error offsets count from it. arena:
  // the arena of the scope the parse runs in (ArenaScope::Arena), or null.
  Reader(ParseInfo& info, const Unit* base, DomArena* arena);

  // False for UTF-8 text when the options name a non-ASCII escape character: the reader
  // would have to decode every character to find it. The caller converts the text instead.
  static bool Reads(const ParseInfo& info) { return !kUtf8 || info.escapeChar < 0x80; }

  // Parses one element (with everything inside it) into n. depth: n's nesting level.
  const Unit* Element(XMLNode& n, const Unit* text, int depth);
  // Attributes of n from p to the ">" or "/" of the tag; with end, also stops there.
  const Unit* Attributes(XMLNode& n, const Unit* p, const Unit* end);
  // text starts with "<?": the instruction goes to n's document.
  const Unit* ProcessingInstruction(XMLNode& n, const Unit* text);
  // text starts with "<!--" or "<![CDATA[": the node goes to n's parent, else its document.
  const Unit* Comment(XMLNode& n, const Unit* text);
  const Unit* CData(XMLNode& n, const Unit* text);

  // Processing instructions, comments and CDATA sections that come before a tag (or after
  // the root element).
  struct Markup {
    enum Kind { kPosition, kStoredForParent, kFailed } kind;
    const Unit* pos;
  };
  Markup ScanMarkup(XMLNode& n, const Unit* p);

 private:
  // Element for a node just made, which has no children or attributes to free yet.
  const Unit* NewElement(XMLNode& n, const Unit* text, int depth);
  const Unit* ElementBody(XMLNode& n, const Unit* text, int depth);
  const Unit* Section(XMLNode& n, const Unit* text, std::u16string_view open, std::u16string_view close, int32_t type,
                      const char16_t* name);
  void TailText(XMLNode& n, const Unit* b, const Unit* e, int depth);
  // [b, e) into dst as TextCopy::CopyText copies UTF-16 text.
  void CopyText(XmlString& dst, const Unit* b, const Unit* e, bool decode);
  // [b, e) into dst as it stands (no trimming, escapes or decoding); dst's text goes.
  void StoreRaw(XmlString& dst, const Unit* b, const Unit* e);
  // The value from p to the first `stop` (or the terminator) into dst, decoded; where it
  // stopped.
  const Unit* ValueTo(XmlString& dst, const Unit* p, char16_t stop);
  bool Plain() const { return plain_; }
  // True when the closing name [b, e) is the node's name.
  bool SameName(const Unit* b, const Unit* e, const XmlString& name);
  // [b, e) as UTF-16 (for UTF-8, in wide_ until the next call).
  std::u16string_view Wide(const Unit* b, const Unit* e);
  std::u16string Text(const Unit* b, const Unit* e);
  const Unit* FindMarker(const Unit* p, std::u16string_view marker) const;
  void Fail(int32_t code, const Unit* at, std::u16string text);

  // A new node or attribute object, carved where operator new would carve it.
  template <class T>
  std::unique_ptr<T> NewObject();

  ParseInfo& info_;
  const Unit* base_;
  DomArena* arena_;
  TextCopy text_;
  bool plain_;
  std::u16string wide_;  // UTF-8 text decoded on its way through TextCopy
};

extern template class Reader<char16_t>;
extern template class Reader<Scan::Byte>;

}  // namespace Basalt::XMLDom
