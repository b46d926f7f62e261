// How the XML reader copies a range of UTF-16 text into a name or value: trimmed, unescaped
// and decoded as the parse options say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <basalt/xml/node.h>
#include <basalt/xml/options.h>

namespace Basalt::XMLDom {

// What a text holds without a block of its own.
constexpr size_t kInside = 15 / sizeof(char16_t);

// Copies n units into dst (any text it held goes).
void Store(XmlString& dst, const char16_t* b, size_t n);

// Makes the empty text dst anew in its place from args (which name dst's allocator): a text
// made apart and moved in has its size read back as one word that was written as two, which
// stalls the processor on every text a parse makes. Should making it fail, dst is left empty.
template <class... A>
void Remake(XmlString& dst, A&&... args) {
  XmlString::allocator_type home = dst.get_allocator();
  std::destroy_at(&dst);
  try {
    std::construct_at(&dst, std::forward<A>(args)..., home);
  } catch (...) {
    std::construct_at(&dst, home);
    throw;
  }
}

class TextCopy {
 public:
  explicit TextCopy(const ParseInfo& info);

  // Copies [b, e) into dst (trimmed and unescaped as the options say; decoded when asked).
  // An empty range leaves dst as it was.
  void CopyText(XmlString& dst, const char16_t* b, const char16_t* e, bool decode);
  // [b, e) decoded into dst (references are decoded at all).
  void Decode(XmlString& dst, const char16_t* b, const char16_t* e);
  // The same, knowing that nothing before a can start a reference.
  void DecodeFrom(XmlString& dst, const char16_t* b, const char16_t* a, const char16_t* e);

  // True when texts are copied as they stand apart from references that all begin alike.
  bool Plain() const { return !trim_ && !escape_ && entities_ && referenceLead_; }
  bool Trims() const { return trim_; }
  bool Escapes() const { return escape_ != 0; }
  char16_t Escape() const { return escape_; }
  bool Decodes() const { return entities_ != nullptr; }
  // The unit every reference begins with, or 0 when they differ.
  char16_t ReferenceLead() const { return referenceLead_; }

 private:
  void CopyEscaped(XmlString& dst, const char16_t* b, const char16_t* e, bool decode);
  const XmlEntiry* Reference(const char16_t* p, const char16_t* e) const;
  const XmlEntiry* ReferenceInTable(const char16_t* p, const char16_t* e) const;
  void MakeReferenceKeys();

  bool trim_;
  char16_t escape_;
  const XMLEntitys* entities_;  // null when nothing is decoded
  char16_t referenceLead_;
  // The table's references by their first four units, packed, in the table's order; when
  // the table holds more than fit here, none (and Reference reads the table itself).
  struct ReferenceKey {
    uint64_t head;
    uint64_t mask;
    const XmlEntiry* entry;
  };
  static constexpr size_t kMaxKeys = 8;
  ReferenceKey keys_[kMaxKeys];
  size_t keyCount_ = 0;
  // The second units of the keys' references, as bits of the ASCII range: a text whose
  // unit after the lead is none of them (as in every numeric reference) holds no reference
  // there. Used only while every reference has an ASCII second unit.
  uint64_t seconds_[2] = {0, 0};
  bool secondsKnown_ = false;
  std::u16string scratch_;  // decoded text on its way into a node
};

}  // namespace Basalt::XMLDom
