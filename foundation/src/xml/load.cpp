// Entry points of the XML reader, and the shared default options.
#include <memory>
#include <string>
#include <string_view>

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
    Reader<Unit> reader(info, text, scope.Arena());
    return body(reader);
  });
}

// The UTF-8 text at text converted to UTF-16, for options the UTF-8 reader does not take.
// parse runs on the converted text; where it stopped is taken back to the byte it came from.
template <class F>
const char* ParseConverted(const char* text, F&& parse) {
  if (!text) return nullptr;
  const std::string_view bytes(text);
  std::u16string wide;
  if (!Guard(false, [&] {
        wide = kx2::Utf8ToUtf16(bytes);
        return true;
      }))
    return nullptr;
  const char16_t* stop = parse(wide.c_str());
  if (!stop) return nullptr;
  // The shortest run of bytes whose conversion is as long as the text parsed: units only
  // grow with bytes, and a stop lies after a whole character.
  const size_t units = static_cast<size_t>(stop - wide.c_str());
  size_t lo = 0, hi = bytes.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (kx2::Utf8ToUtf16Into(bytes.substr(0, mid), nullptr, 0) < units)
      lo = mid + 1;
    else
      hi = mid;
  }
  return text + lo;
}

const Scan::Byte* Bytes(const char* text) { return reinterpret_cast<const Scan::Byte*>(text); }
const char* Chars(const Scan::Byte* p) { return reinterpret_cast<const char*>(p); }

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
  return Parse(*this, OptionsFor(*this, pi), text, [&](auto& r) { return r.Element(*this, text, 0); });
}

const char16_t* XMLNode::LoadAttributes(const char16_t* text, ParseInfo* pi) {
  return Parse(*this, OptionsFor(*this, pi), text, [&](auto& r) { return r.Attributes(*this, text, nullptr); });
}

const char16_t* XMLNode::LoadAttributes(const char16_t* text, const char16_t* end, ParseInfo* pi) {
  if (end && end < text) end = text;
  return Parse(*this, OptionsFor(*this, pi), text, [&](auto& r) { return r.Attributes(*this, text, end); });
}

const char16_t* XMLNode::LoadProcessingInstrunction(const char16_t* text, ParseInfo* pi) {
  if (!text || !Opens(text, u"<?", false)) return nullptr;
  return Parse(*this, OptionsFor(*this, pi), text, [&](auto& r) { return r.ProcessingInstruction(*this, text); });
}

const char16_t* XMLNode::LoadComment(const char16_t* text, ParseInfo* pi) {
  if (!text || !Opens(text, u"<!--", true)) return nullptr;
  return Parse(*this, OptionsFor(*this, pi), text, [&](auto& r) { return r.Comment(*this, text); });
}

const char16_t* XMLNode::LoadCDATA(const char16_t* text, ParseInfo* pi) {
  if (!text || !Opens(text, u"<![CDATA[", true)) return nullptr;
  return Parse(*this, OptionsFor(*this, pi), text, [&](auto& r) { return r.CData(*this, text); });
}

namespace {

// A document's root element with the processing instructions and comments around it.
template <class Unit>
const Unit* LoadDocument(XMLDocument& doc, Reader<Unit>& r, const Unit* text) {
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

}  // namespace

const char16_t* XMLDocument::Load(const char16_t* text, ParseInfo* pi) {
  return Parse(*this, pi ? *pi : parseInfo, text, [&](auto& r) { return LoadDocument(*this, r, text); });
}

const char* XMLNode::LoadUtf8(const char* text, ParseInfo* pi) {
  ParseInfo& info = OptionsFor(*this, pi);
  if (!Reader<Scan::Byte>::Reads(info))
    return ParseConverted(text, [&](const char16_t* wide) { return Load(wide, &info); });
  const Scan::Byte* stop = Parse(*this, info, Bytes(text), [&](auto& r) { return r.Element(*this, Bytes(text), 0); });
  return stop ? Chars(stop) : nullptr;
}

const char* XMLDocument::LoadUtf8(const char* text, ParseInfo* pi) {
  ParseInfo& info = pi ? *pi : parseInfo;
  if (!Reader<Scan::Byte>::Reads(info))
    return ParseConverted(text, [&](const char16_t* wide) { return Load(wide, &info); });
  const Scan::Byte* stop =
      Parse(*this, info, Bytes(text), [&](auto& r) { return LoadDocument(*this, r, Bytes(text)); });
  return stop ? Chars(stop) : nullptr;
}

}  // namespace Basalt::XMLDom
