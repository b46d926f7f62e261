// Copies of ranges of text into names and values. See reader_text.h.
#include "reader_text.h"

#include <basalt/xml/entities.h>

#include <cstring>

#include "xml_scan.h"

namespace Basalt::XMLDom {

// The texts a parse fills are new and empty, and an assignment costs more than making them
// anew: it works out whether the source overlaps dst and whether dst's block can be reused,
// and makes a new block up to twice the size it needs.
void Store(XmlString& dst, const char16_t* b, size_t n) {
  if (!dst.empty())
    dst.assign(b, n);
  else if (n > kInside)
    Remake(dst, b, n);
  else
    dst.append(b, n);  // into the string's own room: no checks for an overlapping source
}

TextCopy::TextCopy(const ParseInfo& info)
    : trim_(info.trim),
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
  if (entities_) MakeReferenceKeys();
}

void TextCopy::MakeReferenceKeys() {
  keyCount_ = 0;
  secondsKnown_ = true;
  for (const XmlEntiry& ent : entities_->entries) {
    const int32_t len = ent.referenceLength;
    if (len <= 0 || len > kEntityReferenceUnits) continue;  // never matches
    if (keyCount_ == kMaxKeys) {
      keyCount_ = 0;
      secondsKnown_ = false;
      return;
    }
    if (len < 2 || ent.reference[1] >= 128)
      secondsKnown_ = false;
    else
      seconds_[ent.reference[1] >> 6] |= uint64_t{1} << (ent.reference[1] & 63);
    ReferenceKey& key = keys_[keyCount_++];
    key.head = key.mask = 0;
    for (int32_t i = 0; i < len && i < 4; ++i) {
      key.head |= uint64_t{ent.reference[i]} << (16 * i);
      key.mask |= uint64_t{0xFFFF} << (16 * i);
    }
    key.entry = &ent;
  }
}

// The decoded text is written into the scratch units and copied into dst once: appending to
// dst piece by piece cost a string call per reference, and the values of a map hold many
// references.
void TextCopy::Decode(XmlString& dst, const char16_t* b, const char16_t* e) {
  const char16_t* a = referenceLead_ ? Scan::FindIn(b, e, referenceLead_) : b;
  if (a == e)
    Store(dst, b, static_cast<size_t>(e - b));
  else
    DecodeFrom(dst, b, a, e);
}

// The texts that hold a reference (a is the first possible one), apart from the rest so
// that the common copy saves no registers for this loop.
__attribute__((noinline)) void TextCopy::DecodeFrom(XmlString& dst, const char16_t* b, const char16_t* a,
                                                    const char16_t* e) {
  const size_t most = static_cast<size_t>(e - b);  // decoding never lengthens a text
  if (scratch_.size() < most) scratch_.resize(most);
  char16_t* out = scratch_.data();
  auto copy = [&out](const char16_t* from, const char16_t* to) {
    const size_t n = static_cast<size_t>(to - from);
    std::memcpy(out, from, n * sizeof(char16_t));
    out += n;
  };
  copy(b, a);
  b = a;
  while (b != e) {
    if (const XmlEntiry* ent = Reference(b, e)) {
      *out++ = ent->character;
      b += ent->referenceLength;
    } else {
      *out++ = *b++;
    }
    if (referenceLead_) {
      a = Scan::FindIn(b, e, referenceLead_);
      copy(b, a);
      b = a;
    }
  }
  Store(dst, scratch_.data(), static_cast<size_t>(out - scratch_.data()));
}

// The first entry whose reference starts at p and ends by e, or null. A reference's first
// four units compare at once with the text's; a longer one compares the rest unit by unit.
const XmlEntiry* TextCopy::Reference(const char16_t* p, const char16_t* e) const {
  const ptrdiff_t left = e - p;
  if (secondsKnown_ && (left < 2 || p[1] >= 128 || !(seconds_[p[1] >> 6] >> (p[1] & 63) & 1))) return nullptr;
  if (keyCount_ == 0 || left < 4) return ReferenceInTable(p, e);
  uint64_t units;
  std::memcpy(&units, p, sizeof units);
  for (size_t k = 0; k < keyCount_; ++k) {
    const ReferenceKey& key = keys_[k];
    if ((units & key.mask) != key.head) continue;
    const XmlEntiry& ent = *key.entry;
    const int32_t len = ent.referenceLength;
    if (left < len) continue;
    int32_t i = 4;
    while (i < len && ent.reference[i] == p[i]) ++i;
    if (i >= len) return &ent;
  }
  return nullptr;
}

// As Reference, from the table itself: for a table too long for the keys, or a text too
// short to read four units from.
const XmlEntiry* TextCopy::ReferenceInTable(const char16_t* p, const char16_t* e) const {
  const ptrdiff_t left = e - p;
  for (const XmlEntiry& ent : entities_->entries) {
    const int32_t len = ent.referenceLength;
    if (len <= 0 || len > kEntityReferenceUnits || left < len || ent.reference[0] != p[0]) continue;
    int32_t i = 1;
    while (i < len && ent.reference[i] == p[i]) ++i;
    if (i == len) return &ent;
  }
  return nullptr;
}

void TextCopy::CopyText(XmlString& dst, const char16_t* b, const char16_t* e, bool decode) {
  if (trim_) {
    while (b != e && Scan::IsSpace(*b)) ++b;
    while (e != b && Scan::IsSpace(e[-1])) --e;
  }
  if (b == e) return;
  if (escape_) return CopyEscaped(dst, b, e, decode);
  if (decode && entities_)
    Decode(dst, b, e);
  else
    Store(dst, b, static_cast<size_t>(e - b));
}

// Apart from the common copy above: its string on the stack would make every copy save
// and restore registers.
__attribute__((noinline)) void TextCopy::CopyEscaped(XmlString& dst, const char16_t* b, const char16_t* e,
                                                     bool decode) {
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
}

}  // namespace Basalt::XMLDom
