// The XML reader. See reader.h.
#include "reader.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <kx2/Utf.h>

#include "xml_scan.h"
#include "xml_tree.h"

namespace Basalt::XMLDom {
namespace {

using Scan::FindOrEnd;
using Scan::IsSpace;
using Scan::SkipSpace;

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

std::u16string Cut(const XmlString& s, size_t n) { return std::u16string(std::u16string_view(s).substr(0, n)); }

constexpr std::u16string_view kCommentOpen = u"<!--";
constexpr std::u16string_view kCommentClose = u"-->";
constexpr std::u16string_view kCDataOpen = u"<![CDATA[";
constexpr std::u16string_view kCDataClose = u"]]>";

}  // namespace

template <class Unit>
Reader<Unit>::Reader(ParseInfo& info, P base)
    : info_(info),
      base_(base),
      trim_(info.trim),
      escape_(info.escapeChar),
      entities_(info.decodeEntities ? info.entities : nullptr),
      referenceLead_(0) {
  if (entities_) {
    bool first = true;
    for (const XmlEntiry& e : entities_->entries) {
      if (e.referenceLength <= 0) continue;
      if (first) {
        referenceLead_ = e.reference[0];
        first = false;
      } else if (e.reference[0] != referenceLead_) {
        referenceLead_ = 0;
        break;
      }
    }
    if (first) entities_ = nullptr;  // nothing to decode
  }
}

template <class Unit>
void Reader<Unit>::Fail(int32_t code, P at, std::u16string text) {
  if (info_.errorOccurred) return;
  info_.errorOccurred = true;
  ptrdiff_t off = at - base_;
  if constexpr (!std::is_same_v<Unit, char16_t>) {
    // Offsets count UTF-16 units, as for the converted text: the bytes before the error
    // are decoded once, here, rather than counted along the whole parse.
    off = static_cast<ptrdiff_t>(kx2::Utf8ToUtf16Into(
        std::string_view(reinterpret_cast<const char*>(base_), static_cast<size_t>(off)), nullptr, 0));
  }
  info_.errorOffset = off > INT32_MAX ? INT32_MAX : static_cast<int32_t>(off);
  info_.errorCode = code;
  info_.errorText = std::move(text);
}

// --- Text ---------------------------------------------------------------------------------

template <class Unit>
void Reader<Unit>::Decode(XmlString& dst, const char16_t* b, const char16_t* e) {
  const auto& entries = entities_->entries;
  auto match = [&](const char16_t* p) -> const XmlEntiry* {
    for (const XmlEntiry& ent : entries) {
      int32_t len = ent.referenceLength;
      if (len <= 0 || len > kEntityReferenceUnits || e - p < len) continue;
      if (std::memcmp(p, ent.reference, static_cast<size_t>(len) * sizeof(char16_t)) == 0) return &ent;
    }
    return nullptr;
  };
  if (referenceLead_) {
    const char16_t* a = Scan::FindIn(b, e, referenceLead_);
    if (a == e) {
      dst.assign(b, e);
      return;
    }
    dst.clear();
    dst.reserve(static_cast<size_t>(e - b));
    while (a != e) {
      dst.append(b, a);
      if (const XmlEntiry* ent = match(a)) {
        dst.push_back(ent->character);
        b = a + ent->referenceLength;
      } else {
        dst.push_back(*a);
        b = a + 1;
      }
      a = Scan::FindIn(b, e, referenceLead_);
    }
    dst.append(b, e);
    return;
  }
  dst.clear();
  dst.reserve(static_cast<size_t>(e - b));
  while (b != e) {
    if (const XmlEntiry* ent = match(b)) {
      dst.push_back(ent->character);
      b += ent->referenceLength;
    } else {
      dst.push_back(*b++);
    }
  }
}

template <class Unit>
size_t Reader<Unit>::DecodeInPlace(char16_t* d, size_t n) {
  const auto& entries = entities_->entries;
  const char16_t* const e = d + n;
  const char16_t* r = referenceLead_ ? Scan::FindIn(d, e, referenceLead_) : d;
  if (r == e) return n;
  char16_t* w = d + (r - d);
  while (r != e) {
    if (referenceLead_ && *r != referenceLead_) {
      const char16_t* a = Scan::FindIn(r, e, referenceLead_);
      std::memmove(w, r, static_cast<size_t>(a - r) * sizeof(char16_t));
      w += a - r;
      r = a;
      continue;
    }
    // References are a few units long: compared here unit by unit rather than by a call.
    const XmlEntiry* hit = nullptr;
    for (const XmlEntiry& ent : entries) {
      const int32_t len = ent.referenceLength;
      if (len <= 0 || len > kEntityReferenceUnits || e - r < len) continue;
      int32_t k = 0;
      while (k < len && r[k] == ent.reference[k]) ++k;
      if (k == len) {
        hit = &ent;
        break;
      }
    }
    if (hit) {
      *w++ = hit->character;
      r += hit->referenceLength;
    } else {
      *w++ = *r++;
    }
  }
  return static_cast<size_t>(w - d);
}

template <class Unit>
void Reader<Unit>::CopyText(XmlString& dst, const char16_t* b, const char16_t* e, bool decode) {
  if (trim_) {
    while (b != e && IsSpace(*b)) ++b;
    while (e != b && IsSpace(e[-1])) --e;
  }
  if (b == e) return;
  if (escape_) {
    XmlString plain(dst.get_allocator());  // swapped into dst below: same home
    plain.reserve(static_cast<size_t>(e - b));
    for (const char16_t* p = b; p != e; ++p) {
      if (*p == escape_ && ++p == e) break;  // the escape goes, the unit after it stays
      plain.push_back(*p);
    }
    if (decode && entities_)
      Decode(dst, plain.data(), plain.data() + plain.size());
    else
      dst.swap(plain);
    return;
  }
  if (decode && entities_)
    Decode(dst, b, e);
  else
    dst.assign(b, e);
}

template <class Unit>
typename Reader<Unit>::P Reader<Unit>::FindMarker(P p, std::u16string_view marker) const {
  if (!escape_) {
    for (;; ++p) {
      p = FindOrEnd(p, marker[0]);
      if (!*p) return nullptr;
      if (StartsWith(p + 1, marker.substr(1))) return p;
    }
  }
  // An escape character and the unit after it never start or take part in a match.
  for (; *p; ++p) {
    if (*p == escape_) {
      if (!*++p) return nullptr;
      continue;
    }
    size_t i = 0;
    while (i < marker.size() && p[i] == marker[i] && p[i] != escape_) ++i;
    if (i == marker.size()) return p;
  }
  return nullptr;
}

namespace {

// UTF-8 bytes [b, b + n) as UTF-16 into out (room for n + 16 units); the number of units.
// Runs are short (names, numbers, values of a few words) and mostly ASCII: each step takes
// sixteen bytes at once, checks them with one mask and stores all sixteen units, however
// few belong to the run (the room past n takes the rest, and what lies past the ASCII
// prefix is overwritten next), so a run costs a branch or two instead of one per byte.
// The block is read whole even past the run's end, and past the text's terminator, but
// never past the page the run's byte lies in (the sanitizers would still call that an
// overflow, as for the scans in xml_scan.h).
// After a character above ASCII the loop goes back to blocks (text in other scripts mixes
// both within a value). Two- and three-byte characters that are well-formed whatever their
// value are decoded here; anything else (a four-byte character, an overlong or truncated
// form, a surrogate, a stray byte) goes with the rest of the run to the whole conversion,
// which decides it as it does for a converted text. That byte starts a decoding step of
// the whole text: it follows an ASCII byte, a whole character or the run's start. (Calling
// the conversion for every run cost more than the widening itself.)
// *seen is set when a byte equal to `look` (ASCII, or 0 for none) was met: the caller then
// knows whether a reference can begin in the run without searching the units again.
__attribute__((no_sanitize("address", "thread"))) size_t WidenUtf8(const unsigned char* b, size_t n, char16_t* out,
                                                                   unsigned char look, bool* seen) {
  bool found = false;
  size_t i = 0, o = 0;  // o <= i always: no byte gives more than one unit
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i vlook = _mm_set1_epi8(static_cast<char>(look));
#endif
  while (i < n) {
#if defined(__SSE2__)
    if ((reinterpret_cast<uintptr_t>(b + i) & 4095) <= 4096 - 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      const size_t rest = n - i;
      const unsigned inRun = rest >= 16 ? 0xFFFFu : (1u << rest) - 1;
      const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v)) & inRun;
      const size_t take = high ? static_cast<size_t>(__builtin_ctz(high)) : (rest >= 16 ? 16 : rest);
      if (look) {
        const unsigned taken = take >= 16 ? 0xFFFFu : (1u << take) - 1;
        found |= (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vlook))) & taken) != 0;
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + 8), _mm_unpackhi_epi8(v, zero));
      i += take;
      o += take;
      if (!high) continue;
    }
#endif
    const unsigned char c = b[i];
    if (c < 0x80) {
      found |= c == look;
      out[o++] = c;
      ++i;
    } else if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (b[i + 1] & 0xC0) == 0x80) {
      out[o++] = static_cast<char16_t>(((c & 0x1Fu) << 6) | (b[i + 1] & 0x3Fu));
      i += 2;
    } else if (((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) && i + 2 < n && (b[i + 1] & 0xC0) == 0x80 &&
               (b[i + 2] & 0xC0) == 0x80) {
      out[o++] = static_cast<char16_t>(((c & 0x0Fu) << 12) | ((b[i + 1] & 0x3Fu) << 6) | (b[i + 2] & 0x3Fu));
      i += 3;
    } else {
      for (size_t k = i; k < n && !found; ++k) found = look && b[k] == look;
      *seen = found;
      return o + kx2::Utf8ToUtf16Into(std::string_view(reinterpret_cast<const char*>(b + i), n - i), out + o, n - i);
    }
  }
  *seen = found;
  return o;
}

}  // namespace

template <class Unit>
std::u16string_view Reader<Unit>::Wide(P b, P e) {
  const size_t n = static_cast<size_t>(e - b);
  if constexpr (std::is_same_v<Unit, char16_t>) {
    return {b, n};
  } else {
    // Decoded as a caller converting the whole text would decode it: a run begins at an
    // ASCII byte or just after a whole character and ends before an ASCII byte (or the
    // terminator), and the conversion never joins an ASCII byte to the bytes before it, so
    // the run decodes exactly as the same units of the whole text do. The scratch buffer
    // is kept across runs, so a run costs no allocation.
    if (scratch_.size() < n + 16) scratch_.resize(n + 16 > 2 * scratch_.size() ? n + 16 : 2 * scratch_.size());
    bool seen;
    return {scratch_.data(), WidenUtf8(b, n, scratch_.data(), 0, &seen)};
  }
}

template <class Unit>
void Reader<Unit>::Keep(XmlString& dst, P b, P e, bool decode) {
  if constexpr (!std::is_same_v<Unit, char16_t>) {
    if (!trim_ && !escape_) {
      // The common case: widened into the scratch buffer (which has the room past the run
      // that the widening's whole-block stores need), its references decoded there in place
      // (a reference is never shorter than its character, so the decoded text never
      // overtakes the text read), then one copy into dst.
      if (b == e) return;
      const size_t n = static_cast<size_t>(e - b);
      if (scratch_.size() < n + 16) scratch_.resize(n + 16 > 2 * scratch_.size() ? n + 16 : 2 * scratch_.size());
      // A run without the byte every reference begins with has nothing to decode (when
      // references begin differently, or outside ASCII, the units are searched as ever).
      const bool lookForLead = decode && entities_ && referenceLead_ && referenceLead_ < 0x80;
      bool seen = false;
      size_t units =
          WidenUtf8(b, n, scratch_.data(), lookForLead ? static_cast<unsigned char>(referenceLead_) : 0, &seen);
      if (decode && entities_ && (seen || !lookForLead)) units = DecodeInPlace(scratch_.data(), units);
      dst.assign(scratch_.data(), units);
      return;
    }
  }
  const std::u16string_view w = Wide(b, e);
  CopyText(dst, w.data(), w.data() + w.size(), decode);
}

// --- Markup around elements -------------------------------------------------------------

template <class Unit>
typename Reader<Unit>::P Reader<Unit>::ProcessingInstruction(XMLNode& n, P text) {
  P end = FindMarker(text + 2, u"?>");
  if (!end) return nullptr;
  XMLDocument* doc = n.document;
  if (!doc) return end + 2;
  auto pi = std::make_unique<XMLNode>();
  pi->type = kXmlProcessingInstruction;
  pi->document = doc;
  P q = text + 2;
  while (q < end && *q != u' ' && *q != u'?' && *q != u'>') ++q;
  Keep(pi->name, text + 2, q, false);
  Attributes(*pi, q, end);
  doc->children.push_back(pi.get());
  pi.release()->parent = doc;  // the document owns it, so it is its parent
  return end + 2;
}

template <class Unit>
typename Reader<Unit>::P Reader<Unit>::Section(XMLNode& n, P text, std::u16string_view open, std::u16string_view close,
                                               int32_t type, const char16_t* name) {
  P body = text + open.size();
  P end = FindMarker(body, close);
  if (!end) return nullptr;
  XMLNode* receiver = n.parent ? n.parent : n.document;
  if (!receiver) return end + close.size();
  auto node = std::make_unique<XMLNode>();
  node->document = n.document;  // first: its texts are made where its document keeps them
  node->type = type;
  node->name = name;
  node->value.assign(Wide(body, end));
  receiver->children.push_back(node.get());
  node.release()->parent = receiver;
  return end + close.size();
}

template <class Unit>
typename Reader<Unit>::P Reader<Unit>::Comment(XMLNode& n, P text) {
  return Section(n, text, kCommentOpen, kCommentClose, kXmlComment, u"#COMMENT");
}

template <class Unit>
typename Reader<Unit>::P Reader<Unit>::CData(XMLNode& n, P text) {
  return Section(n, text, kCDataOpen, kCDataClose, kXmlCDATA, u"#CDATA");
}

template <class Unit>
typename Reader<Unit>::Markup Reader<Unit>::ScanMarkup(XMLNode& n, P p) {
  const bool parentTakesSections = n.parent && n.parent->type != kXmlDocument;
  for (bool loaded = true; loaded;) {
    loaded = false;
    p = SkipSpace(p);
    if (p[0] == u'<' && p[1] == u'?') {
      P r = ProcessingInstruction(n, p);
      if (!r) return {Markup::kFailed, p};
      loaded = r != p;
      p = r;
    }
    p = SkipSpace(p);
    if (StartsWithAsciiI(p, kCommentOpen)) {
      P r = Comment(n, p);
      if (!r) return {Markup::kFailed, p};
      if (parentTakesSections) return {Markup::kStoredForParent, r};
      loaded = true;
      p = r;
    }
    p = SkipSpace(p);
    if (StartsWithAsciiI(p, kCDataOpen)) {
      P r = CData(n, p);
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
typename Reader<Unit>::P Reader<Unit>::Attributes(XMLNode& n, P p, P end) {
  for (;;) {
    if (end && p >= end) return p;
    if (!*p) return nullptr;
    p = SkipSpace(p);
    if (end && p >= end) return p;
    if (*p == u'>' || *p == u'/') return p;

    // The name runs to a blank or "=" only: that is what ends it in the files we read.
    P q = p;
    if (end) {
      while (q < end && *q != u' ' && *q != u'=') ++q;
    } else {
      while (*q && *q != u' ' && *q != u'=') ++q;
      if (!*q) {
        Fail(kXmlErrorAttribute, p, u"<" + Cut(n.name, 768) + u"> attribute has error ");
        return nullptr;
      }
    }
    if (n.attributes.capacity() == 0) n.attributes.reserve(4);
    // Default-initialised: every member has its initialiser, and clearing the object
    // first would write each new attribute twice.
    std::unique_ptr<XMLAttr> attr(new XMLAttr);
    XMLAttr* a = attr.get();
    a->parent = &n;  // first: its texts go where n keeps its own
    n.attributes.push_back(a);
    attr.release();
    Keep(a->name, p, q, false);

    p = SkipSpace(q);
    if (*p != u'=' || (end && p >= end)) continue;  // no value: it stays empty
    p = SkipSpace(p + 1);
    if (*p == u'"' || *p == u'\'') {
      const char16_t quote = *p++;
      q = FindOrEnd(p, quote);
      if (end && q > end) q = end;
      Keep(a->value, p, q, true);
      if (!*q) return nullptr;  // the text ended inside the value
      p = (q == end) ? q : q + 1;
    } else {
      q = p;
      while (*q && *q != u' ' && *q != u'>' && (!end || q < end)) ++q;
      Keep(a->value, p, q, true);
      p = q;
    }
  }
}

// --- Elements -----------------------------------------------------------------------------

template <class Unit>
typename Reader<Unit>::P Reader<Unit>::Element(XMLNode& n, P text, int depth) {
  Tree::FreeChildren(&n);
  P r = ElementBody(n, text, depth);
  // Blank text beside child nodes is layout, not a value: keeping it would make a file
  // grow by its indentation on every load and save.
  if (!n.children.empty() && IsBlankText(n.value)) n.value.clear();
  return r;
}

template <class Unit>
void Reader<Unit>::TailText(XMLNode& n, P b, P e, int depth) {
  if (!trim_) {
    // The writer puts a value that follows child elements on a line of its own, indented
    // one tab deeper than the element, and ends it with the line of the closing tag: that
    // layout is not part of the value.
    if (*b == u'\n') {
      ++b;
      for (int i = 0; i <= depth && b != e && *b == u'\t'; ++i) ++b;
    }
    P t = e;
    for (int i = 0; i < depth && t != b && t[-1] == u'\t'; ++i) --t;
    if (t != b && t[-1] == u'\n') e = t - 1;
  }
  Keep(n.value, b, e, true);
}

template <class Unit>
typename Reader<Unit>::P Reader<Unit>::ElementBody(XMLNode& n, P text, int depth) {
  P p = FindOrEnd(text, u'<');
  for (;;) {
    if (!*p) return nullptr;
    if (p[1] == u'/') return p;  // a closing tag: this node stays unnamed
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
  P q = p + 1;
  while (*q && !EndsStartName(*q)) ++q;
  if (!*q) return nullptr;
  Keep(n.name, p + 1, q, false);

  p = Attributes(n, q, nullptr);
  if (!p) return nullptr;
  if (*p == u'/') {
    if (p[1] == u'>') return p + 2;
    Fail(kXmlErrorUnclosedEmptyTag, p + 1, u"Element must be closed.");
    return nullptr;
  }

  // At ">". A value kept from an earlier load of this node is not replaced.
  if (IsBlankText(n.value)) {
    q = FindOrEnd(p + 1, u'<');
    Keep(n.value, p + 1, q, true);
    p = q;
  }

  while (*p) {
    if (*p != u'<') {
      q = FindOrEnd(p, u'<');
      if (IsBlankText(n.value) && !Scan::IsBlank(p, q)) TailText(n, p, q, depth);
      p = q;
      continue;
    }
    if (p[1] != u'/') {
      std::unique_ptr<XMLNode> child(new XMLNode);  // as the attributes above
      child->parent = &n;
      child->document = n.document;
      child->type = n.type;
      P r = Element(*child, p, depth + 1);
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
    P nameStart = SkipSpace(p + 2);
    q = nameStart;
    while (*q && !EndsCloseName(*q)) ++q;
    if (!*q) {
      Fail(kXmlErrorUnclosedEndTag, nameStart, u"it must be closed with </" + Cut(n.name, 768) + u">");
      return nullptr;
    }
    P after = SkipSpace(q);
    if (*after == u'>') ++after;
    bool same;
    if (trim_ || escape_) {
      XmlString closing;
      Keep(closing, nameStart, q, false);
      same = closing == n.name;
    } else {
      same = Wide(nameStart, q) == n.name;
    }
    if (same) return after;
    if (!info_.tolerateMismatch) {
      Fail(kXmlErrorMismatchedEndTag, after,
           u"'<" + Cut(n.name, 256) + u"> ... </" + std::u16string(Wide(nameStart, q).substr(0, 256)) +
               u">' is not wel-formed.");
      return nullptr;
    }
    p = after;
  }
  return p;  // the text ended inside the element
}

template class Reader<char16_t>;
template class Reader<unsigned char>;

}  // namespace Basalt::XMLDom
