// The attributes of a parsed element held in one block beside it.
//
// libxml2 gives every attribute a record of its own and a text node for its value, some
// 240 bytes of heap for an attribute of a few characters: in a map, where each topic is an
// element of four or five attributes, that is most of the parsed tree. The parser instead
// keeps a parsed element's attributes (in a document without a DTD, whose values are final
// as parsed) in one block of names, namespaces and values, hung in the element's `psvi`
// slot, which the host never validates with. The reader's look-ups read the block;
// anything that hands the element to libxml2 with its attributes (a change to one, output)
// first expands the block into libxml2's own records, in the same order.
//
// Invariant: an element has a block or libxml2 attribute records, never both; a block is
// freed with its element by the document's owner (libxml2 does not know it), or when it
// is expanded.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>

namespace vantorel::detail {

class AttributeBlock {
 public:
  struct Attribute {
    const xmlChar* name;   // the local name, in the document's dictionary
    const xmlChar* value;  // in the block, null-terminated
    const xmlNs* ns;       // declared on the element or above it, as libxml2's records hold it
  };

  // Parses with blocks: the parser's element handler makes a block for each element whose
  // attributes all qualify.
  static void UseFor(xmlParserCtxtPtr ctxt);

  // The block of an element, or null.
  static const AttributeBlock* Of(const xmlNode* element) {
    return element->type == XML_ELEMENT_NODE ? static_cast<const AttributeBlock*>(element->psvi) : nullptr;
  }
  // Turns an element's block, if it has one, into libxml2 attribute records in the same
  // order. False when out of memory (the block is then kept).
  [[nodiscard]] static bool Expand(xmlNodePtr element);
  // Frees the block of a node about to be freed.
  static void Free(xmlNodePtr node);

  size_t size() const { return count_; }
  const Attribute* begin() const { return reinterpret_cast<const Attribute*>(this + 1); }
  const Attribute* end() const { return begin() + count_; }

 private:
  AttributeBlock() = default;
  // A new block for the parser's attributes of `element`, or null when out of memory.
  static AttributeBlock* Make(const xmlNode* element, int count, const xmlChar** attributes);
  // The parser's element handler.
  static void StartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                           int namespaceCount, const xmlChar** namespaces, int count, int defaulted,
                           const xmlChar** attributes);

  uint32_t count_ = 0;
  uint32_t mark_ = 0;  // kMark while the block lives
};

}  // namespace vantorel::detail
