// The XML reader. See reader.h.
#include "reader.h"

#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <string_view>

#include <kx2/Assert.h>
#include <kx2/Utf.h>

#include "xml_scan.h"
#include "xml_tree.h"

namespace Basalt::XMLDom {
namespace {

using Scan::FindOrEnd;
using Scan::IsSpace;
using Scan::SkipSpace;

// True when the n units at p are the name's. The closing tag of nearly every element is
// compared, four units at a time: the standard comparison goes unit by unit.
bool SameUnits(const char16_t* p, size_t n, const XmlString& name) {
  if (n != name.size()) return false;
  const char16_t* s = name.data();
  for (; n >= 4; n -= 4, p += 4, s += 4) {
    uint64_t a, b;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, s, sizeof b);
    if (a != b) return false;
  }
  for (; n; --n)
    if (*p++ != *s++) return false;
  return true;
}

bool IsBlankText(const XmlString& s) { return Scan::IsBlank(s.data(), s.data() + s.size()); }

template <class Unit>
bool StartsWith(const Unit* p, std::u16string_view prefix) {
  for (char16_t c : prefix) {
    if (*p != c) return false;  // also stops at the terminator
    ++p;
  }
  return true;
}

// Opening markers compare without regard to ASCII case ("<![cdata[" opens a section too).
template <class Unit>
bool StartsWithAsciiI(const Unit* p, std::u16string_view prefix) {
  for (char16_t c : prefix) {
    char16_t u = *p;
    if (u >= u'a' && u <= u'z') u = static_cast<char16_t>(u - 32);
    if (u != c) return false;
    ++p;
  }
  return true;
}

// Ends of an element name in a start tag.
bool EndsStartName(char16_t c) { return c == u' ' || c == u'/' || c == u'>' || c == u'\t' || c == u'\r' || c == u'\n'; }
// Ends of the name in a closing tag.
bool EndsCloseName(char16_t c) { return c == u' ' || c == u'>' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The end of a name at p: the first unit that ends it, or the terminator. Every end (and
// the terminator) lies at or below ">", and names are letters above it: one comparison per
// unit passes them.
template <bool (*Ends)(char16_t), class Unit>
const Unit* NameEnd(const Unit* p) {
  for (;; ++p) {
    const char16_t c = *p;
    if (c > u'>') continue;
    if (!c || Ends(c)) return p;
  }
}

std::u16string Cut(const XmlString& s, size_t n) { return std::u16string(std::u16string_view(s).substr(0, n)); }

constexpr std::u16string_view kCommentOpen = u"<!--";
constexpr std::u16string_view kCommentClose = u"-->";
constexpr std::u16string_view kCDataOpen = u"<![CDATA[";
constexpr std::u16string_view kCDataClose = u"]]>";

}  // namespace

template <class Unit>
Reader<Unit>::Reader(ParseInfo& info, const Unit* base, DomArena* arena)
    : info_(info),
      base_(base),
      arena_(arena),
      text_(info),
      plain_(text_.Plain() && (!kUtf8 || text_.ReferenceLead() < 0x80)) {
  KX2_ASSERT(Reads(info));
}

template <class Unit>
template <class T>
std::unique_ptr<T> Reader<Unit>::NewObject() {
  // Default-initialised: every member has its initialiser, and clearing the object first
  // would write each new one twice.
  if (arena_) return std::unique_ptr<T>(::new (DomDocuments::ObjectBlock(arena_, sizeof(T))) T);
  return std::unique_ptr<T>(new T);
}

// --- Text ---------------------------------------------------------------------------------

namespace {

// ASCII bytes read as the UTF-16 units they are.
struct Widening {
  using iterator_category = std::random_access_iterator_tag;
  using value_type = char16_t;
  using difference_type = ptrdiff_t;
  using pointer = const char16_t*;
  using reference = char16_t;

  const Scan::Byte* p;
  char16_t operator*() const { return *p; }
  Widening& operator++() {
    ++p;
    return *this;
  }
  Widening operator++(int) { return Widening{p++}; }
  difference_type operator-(const Widening& o) const { return p - o.p; }
  bool operator==(const Widening& o) const { return p == o.p; }
};

}  // namespace

template <class Unit>
void Reader<Unit>::StoreRaw(XmlString& dst, const Unit* b, const Unit* e) {
  if constexpr (kUtf8) {
    // A new text is made with a unit for each byte, and the bytes decoded straight into it:
    // ASCII widened, the rest (from the first byte that is not) by the conversion. No byte
    // gives more than one unit, so the text only ever shrinks to what was decoded.
    const size_t n = static_cast<size_t>(e - b);
    if (!dst.empty()) {
      const std::u16string_view w = Wide(b, e);
      return Store(dst, w.data(), w.size());
    }
    if (n <= kInside) {
      // Inside the text's own room: made from the bytes as units when they are ASCII, as
      // nearly all short names and values are, with no fill and no call to the C library.
      if (Scan::IsAsciiShort(b, n)) return Remake(dst, Widening{b}, Widening{e});
      dst.resize(n);
    } else {
      Remake(dst, n, u'\0');
    }
    char16_t* out = dst.data();
    const size_t ascii = Scan::WidenAscii(out, b, n);
    if (ascii == n) return;
    const size_t rest = kx2::Utf8ToUtf16Into(std::string_view(reinterpret_cast<const char*>(b + ascii), n - ascii),
                                             out + ascii, n - ascii);
    KX2_ASSERT(rest <= n - ascii);
    dst.resize(ascii + rest);
  } else {
    Store(dst, b, static_cast<size_t>(e - b));
  }
}

// A UTF-8 text is looked at as UTF-16 only where it must be: what is trimmed, unescaped or
// decoded, or is not ASCII.
template <class Unit>
void Reader<Unit>::CopyText(XmlString& dst, const Unit* b, const Unit* e, bool decode) {
  if constexpr (kUtf8) {
    if (b == e) return;
    if (!text_.Trims() && !text_.Escapes()) {
      const char16_t lead = text_.ReferenceLead();
      if (!decode || !text_.Decodes() || (lead && lead < 0x80 && Scan::FindIn(b, e, lead) == e))
        return StoreRaw(dst, b, e);
    }
    const std::u16string_view w = Wide(b, e);
    text_.CopyText(dst, w.data(), w.data() + w.size(), decode);
  } else {
    text_.CopyText(dst, b, e, decode);
  }
}

// One search finds both the end and whether a reference comes before it, which the copy
// would otherwise search the value again for.
template <class Unit>
const Unit* Reader<Unit>::ValueTo(XmlString& dst, const Unit* p, char16_t stop) {
  const char16_t lead = text_.ReferenceLead();
  const Unit* a = FindOrEnd(p, stop, lead);
  if (*a != lead || stop == lead) {
    if (a != p) StoreRaw(dst, p, a);  // as CopyText: nothing leaves dst as it was
    return a;
  }
  const Unit* e = FindOrEnd(a, stop);
  if constexpr (kUtf8) {
    const std::u16string_view w = Wide(p, e);
    text_.Decode(dst, w.data(), w.data() + w.size());
  } else {
    text_.DecodeFrom(dst, p, a, e);
  }
  return e;
}

// [b, e) of UTF-8 as the units the whole text's conversion has there: b and e lie on the
// boundaries of its characters, and a malformed byte is one unit wherever it stands.
template <class Unit>
std::u16string_view Reader<Unit>::Wide(const Unit* b, const Unit* e) {
  const size_t bytes = static_cast<size_t>(e - b);
  if (wide_.size() < bytes) wide_.resize(bytes);  // no byte gives more than one unit
  const size_t units =
      kx2::Utf8ToUtf16Into(std::string_view(reinterpret_cast<const char*>(b), bytes), wide_.data(), bytes);
  KX2_ASSERT(units <= bytes);
  return std::u16string_view(wide_.data(), units);
}

template <class Unit>
std::u16string Reader<Unit>::Text(const Unit* b, const Unit* e) {
  if constexpr (kUtf8)
    return std::u16string(Wide(b, e));
  else
    return std::u16string(b, e);
}

template <class Unit>
bool Reader<Unit>::SameName(const Unit* b, const Unit* e, const XmlString& name) {
  if constexpr (kUtf8) {
    // An ASCII byte is the unit at the same place: a difference there, or a name shorter
    // than the ASCII bytes, settles it.
    const size_t n = static_cast<size_t>(e - b);
    for (size_t i = 0; i < n; ++i) {
      if (b[i] >= 0x80) return Wide(b, e) == std::u16string_view(name);
      if (i >= name.size() || b[i] != name[i]) return false;
    }
    return n == name.size();
  } else {
    return SameUnits(b, static_cast<size_t>(e - b), name);
  }
}

template <class Unit>
void Reader<Unit>::Fail(int32_t code, const Unit* at, std::u16string text) {
  if (info_.errorOccurred) return;
  info_.errorOccurred = true;
  size_t off = static_cast<size_t>(at - base_);
  if constexpr (kUtf8)
    off = kx2::Utf8ToUtf16Into(std::string_view(reinterpret_cast<const char*>(base_), off), nullptr, 0);
  info_.errorOffset = off > INT32_MAX ? INT32_MAX : static_cast<int32_t>(off);
  info_.errorCode = code;
  info_.errorText = std::move(text);
}

template <class Unit>
const Unit* Reader<Unit>::FindMarker(const Unit* p, std::u16string_view marker) const {
  const char16_t escape = text_.Escape();
  if (!escape) {
    for (;; ++p) {
      p = FindOrEnd(p, marker[0]);
      if (!*p) return nullptr;
      if (StartsWith(p + 1, marker.substr(1))) return p;
    }
  }
  // An escape character and the unit after it never start or take part in a match.
  for (; *p; ++p) {
    if (*p == escape) {
      if (!*++p) return nullptr;
      continue;
    }
    size_t i = 0;
    while (i < marker.size() && p[i] == marker[i] && p[i] != escape) ++i;
    if (i == marker.size()) return p;
  }
  return nullptr;
}

// --- Markup around elements -------------------------------------------------------------

template <class Unit>
const Unit* Reader<Unit>::ProcessingInstruction(XMLNode& n, const Unit* text) {
  const Unit* end = FindMarker(text + 2, u"?>");
  if (!end) return nullptr;
  XMLDocument* doc = n.document;
  if (!doc) return end + 2;
  auto pi = NewObject<XMLNode>();
  pi->type = kXmlProcessingInstruction;
  pi->document = doc;
  const Unit* q = text + 2;
  while (q < end && *q != u' ' && *q != u'?' && *q != u'>') ++q;
  CopyText(pi->name, text + 2, q, false);
  Attributes(*pi, q, end);
  doc->children.push_back(pi.get());
  pi.release()->parent = doc;  // the document owns it, so it is its parent
  return end + 2;
}

template <class Unit>
const Unit* Reader<Unit>::Section(XMLNode& n, const Unit* text, std::u16string_view open, std::u16string_view close,
                                  int32_t type, const char16_t* name) {
  const Unit* body = text + open.size();
  const Unit* end = FindMarker(body, close);
  if (!end) return nullptr;
  XMLNode* receiver = n.parent ? n.parent : n.document;
  if (!receiver) return end + close.size();
  auto node = NewObject<XMLNode>();
  node->document = n.document;  // first: its texts are made where its document keeps them
  node->type = type;
  node->name = name;
  StoreRaw(node->value, body, end);
  receiver->children.push_back(node.get());
  node.release()->parent = receiver;
  return end + close.size();
}

template <class Unit>
const Unit* Reader<Unit>::Comment(XMLNode& n, const Unit* text) {
  return Section(n, text, kCommentOpen, kCommentClose, kXmlComment, u"#COMMENT");
}

template <class Unit>
const Unit* Reader<Unit>::CData(XMLNode& n, const Unit* text) {
  return Section(n, text, kCDataOpen, kCDataClose, kXmlCDATA, u"#CDATA");
}

template <class Unit>
typename Reader<Unit>::Markup Reader<Unit>::ScanMarkup(XMLNode& n, const Unit* p) {
  const bool parentTakesSections = n.parent && n.parent->type != kXmlDocument;
  for (bool loaded = true; loaded;) {
    loaded = false;
    p = SkipSpace(p);
    if (p[0] == u'<' && p[1] == u'?') {
      const Unit* r = ProcessingInstruction(n, p);
      if (!r) return {Markup::kFailed, p};
      loaded = r != p;
      p = r;
    }
    p = SkipSpace(p);
    if (StartsWithAsciiI(p, kCommentOpen)) {
      const Unit* r = Comment(n, p);
      if (!r) return {Markup::kFailed, p};
      if (parentTakesSections) return {Markup::kStoredForParent, r};
      loaded = true;
      p = r;
    }
    p = SkipSpace(p);
    if (StartsWithAsciiI(p, kCDataOpen)) {
      const Unit* r = CData(n, p);
      if (!r) return {Markup::kFailed, p};
      if (parentTakesSections) return {Markup::kStoredForParent, r};
      loaded = true;
      p = r;
    }
  }
  return {Markup::kPosition, p};
}

// --- Attributes -------------------------------------------------------------------------

template <class Unit>
const Unit* Reader<Unit>::Attributes(XMLNode& n, const Unit* p, const Unit* end) {
  for (;;) {
    if (end && p >= end) return p;
    if (!*p) return nullptr;
    p = SkipSpace(p);
    if (end && p >= end) return p;
    if (*p == u'>' || *p == u'/') return p;

    // The name runs to a blank or "=" only: that is what ends it in the files we read.
    const Unit* q = p;
    if (end) {
      while (q < end && *q != u' ' && *q != u'=') ++q;
    } else {
      q = FindOrEnd(q, u' ', u'=');
      if (!*q) {
        Fail(kXmlErrorAttribute, p, u"<" + Cut(n.name, 768) + u"> attribute has error ");
        return nullptr;
      }
    }
    if (n.attributes.capacity() == 0) n.attributes.reserve(4);
    std::unique_ptr<XMLAttr> attr = NewObject<XMLAttr>();
    XMLAttr* a = attr.get();
    a->parent = &n;  // first: its texts go where n keeps its own
    n.attributes.push_back(a);
    attr.release();
    CopyText(a->name, p, q, false);

    p = SkipSpace(q);
    if (*p != u'=' || (end && p >= end)) continue;  // no value: it stays empty
    p = SkipSpace(p + 1);
    if (*p == u'"' || *p == u'\'') {
      const char16_t quote = *p++;
      if (!end && Plain()) {
        q = ValueTo(a->value, p, quote);
      } else {
        q = FindOrEnd(p, quote);
        if (end && q > end) q = end;
        CopyText(a->value, p, q, true);
      }
      if (!*q) return nullptr;  // the text ended inside the value
      p = (q == end) ? q : q + 1;
    } else {
      q = p;
      while (*q && *q != u' ' && *q != u'>' && (!end || q < end)) ++q;
      CopyText(a->value, p, q, true);
      p = q;
    }
  }
}

// --- Elements -----------------------------------------------------------------------------

template <class Unit>
const Unit* Reader<Unit>::Element(XMLNode& n, const Unit* text, int depth) {
  Tree::FreeChildren(&n);
  return NewElement(n, text, depth);
}

template <class Unit>
const Unit* Reader<Unit>::NewElement(XMLNode& n, const Unit* text, int depth) {
  const Unit* r = ElementBody(n, text, depth);
  // Blank text beside child nodes is layout, not a value: keeping it would make a file
  // grow by its indentation on every load and save.
  if (!n.children.empty() && IsBlankText(n.value)) n.value.clear();
  return r;
}

template <class Unit>
void Reader<Unit>::TailText(XMLNode& n, const Unit* b, const Unit* e, int depth) {
  if (!text_.Trims()) {
    // The writer puts a value that follows child elements on a line of its own, indented
    // one tab deeper than the element, and ends it with the line of the closing tag: that
    // layout is not part of the value.
    if (*b == u'\n') {
      ++b;
      for (int i = 0; i <= depth && b != e && *b == u'\t'; ++i) ++b;
    }
    const Unit* t = e;
    for (int i = 0; i < depth && t != b && t[-1] == u'\t'; ++i) --t;
    if (t != b && t[-1] == u'\n') e = t - 1;
  }
  CopyText(n.value, b, e, true);
}

template <class Unit>
const Unit* Reader<Unit>::ElementBody(XMLNode& n, const Unit* text, int depth) {
  // A child's text starts at its "<": seen on a predicted branch, the tag's name is read
  // without waiting on a search's result.
  const Unit* p = *text == u'<' ? text : FindOrEnd(text, u'<');
  for (;;) {
    if (!*p) return nullptr;
    if (p[1] == u'/') return p;               // a closing tag: this node stays unnamed
    if (p[1] != u'?' && p[1] != u'!') break;  // a tag: no instruction, comment or section first
    Markup m = ScanMarkup(n, p);
    if (m.kind == Markup::kStoredForParent) return m.pos;
    if (m.kind == Markup::kFailed) {  // an unterminated section: read its "<" as a tag
      p = m.pos;
      break;
    }
    if (m.pos == p) break;
    p = FindOrEnd(m.pos, u'<');  // text between markup and the tag is not kept
  }

  if (depth > kXmlMaxDepth) {
    Fail(kXmlErrorTooDeep, p, u"Elements are nested too deeply.");
    return nullptr;
  }
  const Unit* q = NameEnd<EndsStartName>(p + 1);
  if (!*q) return nullptr;
  CopyText(n.name, p + 1, q, false);

  p = Attributes(n, q, nullptr);
  if (!p) return nullptr;
  if (*p == u'/') {
    if (p[1] == u'>') return p + 2;
    Fail(kXmlErrorUnclosedEmptyTag, p + 1, u"Element must be closed.");
    return nullptr;
  }

  // At ">". A value kept from an earlier load of this node is not replaced.
  if (IsBlankText(n.value)) {
    if (Plain()) {
      q = Scan::SkipBlanks(p + 1);
      if (*q != u'<')
        q = ValueTo(n.value, p + 1, u'<');
      else if (q != p + 1)  // layout before a child or the closing tag
        StoreRaw(n.value, p + 1, q);
    } else {
      q = FindOrEnd(p + 1, u'<');
      CopyText(n.value, p + 1, q, true);
    }
    p = q;
  }

  while (*p) {
    if (*p != u'<') {
      q = Scan::SkipBlanks(p);
      if (*q == u'<') {  // layout between children
        p = q;
        continue;
      }
      q = FindOrEnd(q, u'<');
      if (IsBlankText(n.value) && !Scan::IsBlank(p, q)) TailText(n, p, q, depth);
      p = q;
      continue;
    }
    if (p[1] != u'/') {
      std::unique_ptr<XMLNode> child = NewObject<XMLNode>();
      child->parent = &n;
      child->document = n.document;
      child->type = n.type;
      const Unit* r = NewElement(*child, p, depth + 1);
      if (!child->name.empty()) {
        if (n.children.capacity() == 0) n.children.reserve(4);
        n.children.push_back(child.get());
        child.release();
      } else {
        child->parent = nullptr;
      }
      if (!r) return nullptr;
      p = r;
      continue;
    }

    // A closing tag.
    const Unit* nameStart = SkipSpace(p + 2);
    q = NameEnd<EndsCloseName>(nameStart);
    if (!*q) {
      Fail(kXmlErrorUnclosedEndTag, nameStart, u"it must be closed with </" + Cut(n.name, 768) + u">");
      return nullptr;
    }
    const Unit* after = SkipSpace(q);
    if (*after == u'>') ++after;
    bool same;
    if (text_.Trims() || text_.Escapes()) {
      XmlString closing;
      CopyText(closing, nameStart, q, false);
      same = closing == n.name;
    } else {
      same = SameName(nameStart, q, n.name);
    }
    if (same) return after;
    if (!info_.tolerateMismatch) {
      Fail(kXmlErrorMismatchedEndTag, after,
           u"'<" + Cut(n.name, 256) + u"> ... </" + Text(nameStart, q).substr(0, 256) + u">' is not wel-formed.");
      return nullptr;
    }
    p = after;
  }
  return p;  // the text ended inside the element
}

template class Reader<char16_t>;
template class Reader<Scan::Byte>;

}  // namespace Basalt::XMLDom
