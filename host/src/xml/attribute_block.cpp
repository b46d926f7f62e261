// Parsed elements' attributes in one block each.
#include "xml/attribute_block.h"

#include <libxml/SAX2.h>
#include <libxml/xmlerror.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include <kx2/Assert.h>

namespace vantorel::detail {
namespace {

constexpr uint32_t kMark = 0x41545442;  // "ATTB"

// The parser hands each attribute as five pointers: local name, prefix, URI, value, end.
constexpr int kFields = 5;

// True when the element's attributes can go into a block: each is plain or has a prefix
// the parser has found declared (other than "xml", whose "xml:id" is an ID), the document
// has no DTD (no IDs, defaults or entities of its own, whose nodes libxml2 copies),
// entities are replaced as parsed (so each value is final), and the names live in the
// document's dictionary, which the block refers to.
bool Qualifies(const xmlParserCtxt* ctxt, int count, int defaulted, const xmlChar** attributes) {
  if (count <= 0 || defaulted != 0 || !ctxt->replaceEntities || ctxt->html) return false;
  const xmlDoc* doc = ctxt->myDoc;
  if (!doc || doc->intSubset || doc->extSubset || !ctxt->dict || doc->dict != ctxt->dict) return false;
  for (int i = 0; i < count; ++i) {
    const xmlChar* prefix = attributes[i * kFields + 1];
    if (prefix && (!attributes[i * kFields + 2] || xmlStrEqual(prefix, BAD_CAST "xml"))) return false;
  }
  return true;
}

// Stops the parse for want of memory: the document is refused, not returned without the
// attributes.
void StopOutOfMemory(xmlParserCtxtPtr ctxt) {
  ctxt->errNo = XML_ERR_NO_MEMORY;
  ctxt->wellFormed = 0;
  xmlStopParser(ctxt);
}

}  // namespace

AttributeBlock* AttributeBlock::Make(const xmlNode* element, int count, const xmlChar** attributes) {
  size_t bytes = sizeof(AttributeBlock) + static_cast<size_t>(count) * sizeof(Attribute);
  for (int i = 0; i < count; ++i)
    bytes += static_cast<size_t>(attributes[i * kFields + 4] - attributes[i * kFields + 3]) + 1;
  void* memory = std::malloc(bytes);
  if (!memory) return nullptr;
  static_assert(sizeof(AttributeBlock) % alignof(Attribute) == 0, "the entries follow the count aligned");
  auto* block = new (memory) AttributeBlock();
  block->count_ = static_cast<uint32_t>(count);
  block->mark_ = kMark;
  auto* entries = reinterpret_cast<Attribute*>(block + 1);
  auto* text = reinterpret_cast<xmlChar*>(entries + count);
  for (int i = 0; i < count; ++i) {
    const xmlChar* value = attributes[i * kFields + 3];
    const size_t length = static_cast<size_t>(attributes[i * kFields + 4] - value);
    std::memcpy(text, value, length);
    text[length] = 0;
    // A prefix resolves as libxml2 resolves it for its own records, none when it cannot.
    const xmlChar* prefix = attributes[i * kFields + 1];
    const xmlNs* ns = prefix ? xmlSearchNs(element->doc, const_cast<xmlNode*>(element), prefix) : nullptr;
    new (entries + i) Attribute{attributes[i * kFields], text, ns};
    text += length + 1;
  }
  return block;
}

void AttributeBlock::StartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                                  int namespaceCount, const xmlChar** namespaces, int count, int defaulted,
                                  const xmlChar** attributes) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  if (!Qualifies(ctxt, count, defaulted, attributes)) {
    xmlSAX2StartElementNs(context, localName, prefix, uri, namespaceCount, namespaces, count, defaulted, attributes);
    return;
  }
  const int depth = ctxt->nodeNr;
  xmlSAX2StartElementNs(context, localName, prefix, uri, namespaceCount, namespaces, 0, 0, nullptr);
  // libxml2 makes the element the current node, unless it refused it.
  xmlNodePtr element = ctxt->node;
  if (ctxt->nodeNr != depth + 1 || !element || element->type != XML_ELEMENT_NODE) return;
  KX2_ASSERT(!element->properties && !element->psvi);
  AttributeBlock* block = Make(element, count, attributes);
  if (!block) return StopOutOfMemory(ctxt);
  element->psvi = block;
}

void AttributeBlock::UseFor(xmlParserCtxtPtr ctxt) {
  if (ctxt && ctxt->sax) ctxt->sax->startElementNs = &StartElement;
}

bool AttributeBlock::Expand(xmlNodePtr element) {
  const AttributeBlock* block = Of(element);
  if (!block) return true;
  KX2_ASSERT(block->mark_ == kMark && !element->properties);
  for (const Attribute& attribute : *block) {
    if (!xmlNewNsProp(element, const_cast<xmlNs*>(attribute.ns), attribute.name, attribute.value)) {
      xmlFreePropList(element->properties);
      element->properties = nullptr;
      return false;
    }
  }
  Free(element);
  return true;
}

void AttributeBlock::Free(xmlNodePtr node) {
  if (node->type != XML_ELEMENT_NODE || !node->psvi) return;
  auto* block = static_cast<AttributeBlock*>(node->psvi);
  KX2_ASSERT(block->mark_ == kMark);
  block->mark_ = 0;
  node->psvi = nullptr;
  std::free(block);
}

}  // namespace vantorel::detail
