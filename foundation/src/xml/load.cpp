// Entry points of the XML reader, and the shared default options.
#include <memory>
#include <string>

#include <kx2/Utf.h>

#include "dom_arena.h"
#include "reader.h"
#include "xml_guard.h"

namespace Basalt::XMLDom {

DispOption optDefault;
ParseInfo piDefault;

void ParseInfo::ClearError() {
  errorOccurred = false;
  errorOffset = -1;
  errorCode = kXmlErrorNone;
  errorText.clear();
}

namespace {

// The options a node parses with when the caller gives none.
ParseInfo& OptionsFor(XMLNode& node, ParseInfo* pi) {
  if (pi) return *pi;
  return node.document ? node.document->parseInfo : piDefault;
}

// Runs one parse into node: every parse reports its own first error. What it makes is
// carved from the memory of node's document.
template <class Unit, class F>
const Unit* Parse(XMLNode& node, ParseInfo& info, const Unit* text, F&& body) {
  if (!text) return nullptr;
  info.ClearError();
  return Guard<const Unit*>(nullptr, [&] {
    ArenaScope scope(node.document);
    Reader<Unit> reader(info, text);
    return body(reader);
  });
}

bool Opens(const char16_t* text, std::u16string_view marker, bool anyCase) {
  for (char16_t c : marker) {
    char16_t u = *text++;
    if (anyCase && u >= u'a' && u <= u'z') u = static_cast<char16_t>(u - 32);
    if (u != c) return false;
  }
  return true;
}

}  // namespace

const char16_t* XMLNode::Load(const char16_t* text, ParseInfo* pi) {
  return Parse(*this, OptionsFor(*this, pi), text, [&](Reader<char16_t>& r) { return r.Element(*this, text, 0); });
}

const char16_t* XMLNode::LoadAttributes(const char16_t* text, ParseInfo* pi) {
  return Parse(*this, OptionsFor(*this, pi), text,
               [&](Reader<char16_t>& r) { return r.Attributes(*this, text, nullptr); });
}

const char16_t* XMLNode::LoadAttributes(const char16_t* text, const char16_t* end, ParseInfo* pi) {
  if (end && end < text) end = text;
  return Parse(*this, OptionsFor(*this, pi), text, [&](Reader<char16_t>& r) { return r.Attributes(*this, text, end); });
}

const char16_t* XMLNode::LoadProcessingInstrunction(const char16_t* text, ParseInfo* pi) {
  if (!text || !Opens(text, u"<?", false)) return nullptr;
  return Parse(*this, OptionsFor(*this, pi), text,
               [&](Reader<char16_t>& r) { return r.ProcessingInstruction(*this, text); });
}

const char16_t* XMLNode::LoadComment(const char16_t* text, ParseInfo* pi) {
  if (!text || !Opens(text, u"<!--", true)) return nullptr;
  return Parse(*this, OptionsFor(*this, pi), text, [&](Reader<char16_t>& r) { return r.Comment(*this, text); });
}

const char16_t* XMLNode::LoadCDATA(const char16_t* text, ParseInfo* pi) {
  if (!text || !Opens(text, u"<![CDATA[", true)) return nullptr;
  return Parse(*this, OptionsFor(*this, pi), text, [&](Reader<char16_t>& r) { return r.CData(*this, text); });
}

namespace {

// A root element with the markup around it, appended to doc.
template <class Unit>
const Unit* LoadRoot(XMLDocument& doc, Reader<Unit>& r, const Unit* text) {
  auto root = std::make_unique<XMLNode>();
  root->parent = &doc;
  root->document = &doc;
  const Unit* p = r.Element(*root, text, 0);
  if (!p) {
    root->parent = nullptr;
    return nullptr;
  }
  doc.children.push_back(root.get());
  XMLNode* kept = root.release();
  // Processing instructions and comments after the root belong to the document.
  return r.ScanMarkup(*kept, p).pos;
}

// The byte at which the conversion of s has made `units` UTF-16 units (the decoding rule of
// kx2::Utf8ToUtf16: a malformed byte is one U+FFFD, a four-byte character two units).
const char* ByteOfUnit(const char* text, size_t units) {
  static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t made = 0;
  while (made < units && *s) {
    const unsigned char b = *s;
    if (b < 0x80) {
      ++s;
      ++made;
      continue;
    }
    const size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    uint32_t cp = len == 2 ? b & 0x1Fu : len == 3 ? b & 0x0Fu : b & 0x07u;
    size_t k = 1;
    for (; len && k < len && (s[k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (s[k] & 0x3F);
    if (!len || k < len || cp < kMinimum[len] || cp > 0x10FFFF) {
      ++s;
      ++made;
      continue;
    }
    s += len;
    made += cp >= 0x10000 ? 2 : 1;
  }
  return reinterpret_cast<const char*>(s);
}

}  // namespace

const char16_t* XMLDocument::Load(const char16_t* text, ParseInfo* pi) {
  return Parse(*this, pi ? *pi : parseInfo, text, [&](Reader<char16_t>& r) { return LoadRoot(*this, r, text); });
}

const char* XMLDocument::LoadUtf8(const char* text, ParseInfo* pi) {
  if (!text) return nullptr;
  ParseInfo& info = pi ? *pi : parseInfo;
  if (info.escapeChar >= 0x80) {
    // An escape character outside ASCII can be the unit of a multi-byte character, which a
    // scan of bytes cannot tell: such a parse reads the converted text, as callers did.
    const std::u16string wide = kx2::Utf8ToUtf16(text);
    const char16_t* end = Load(wide.c_str(), pi);
    return end ? ByteOfUnit(text, static_cast<size_t>(end - wide.c_str())) : nullptr;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end =
      Parse(*this, info, bytes, [&](Reader<unsigned char>& r) { return LoadRoot(*this, r, bytes); });
  return reinterpret_cast<const char*>(end);
}

}  // namespace Basalt::XMLDom
