// Keeping the texts one XML node object hands out alive until the node goes.
#include "xml/text_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <kx2/Utf.h>

#include "xml/node_memory.h"

namespace vantorel::detail {
namespace {

// True when `kept` is the UTF-8 text `text`.
bool SameAsXml(std::u16string_view kept, const xmlChar* text) {
  size_t i = 0;
  for (; text[i] && text[i] < 0x80; ++i)
    if (i == kept.size() || kept[i] != text[i]) return false;
  if (!text[i]) return i == kept.size();
  return kept == kx2::Utf8ToUtf16(reinterpret_cast<const char*>(text));
}

// How many bytes of `text` (of `bytes`) are ASCII before the first that is not; most texts
// of a map are ASCII throughout, and are checked eight bytes at a time.
size_t AsciiPrefix(const xmlChar* text, size_t bytes) {
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < bytes && text[i] < 0x80) ++i;
  return i;
}

// Widens `count` ASCII bytes into UTF-16 units, eight at a time where it can.
void WidenAscii(const xmlChar* text, size_t count, char16_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= count; i += 8) {
    const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(eight, zero));
  }
#endif
  for (; i < count; ++i) out[i] = text[i];
}

// The UTF-16 length of a UTF-8 text from its byte count: one unit per lead byte, two for
// a four-byte sequence (exact for well-formed text, a guess for any other).
size_t Utf16Units(const xmlChar* text, size_t bytes) {
  size_t units = 0;
  for (size_t i = 0; i < bytes; ++i) units += (text[i] & 0xC0) != 0x80 ? (text[i] >= 0xF0 ? 2 : 1) : 0;
  return units;
}

}  // namespace

TextCache::Entry* TextCache::Find(Key key) {
  for (size_t i = 0; i < used_; ++i)
    if (first_[i].key == key) return &first_[i];
  for (Entry& entry : more_)
    if (entry.key == key) return &entry;
  return nullptr;
}

TextCache::Entry& TextCache::Add(Key key) {
  Entry& entry = used_ < kInlineEntries ? first_[used_++] : more_.emplace_back();
  entry = Entry{key, nullptr, 0};
  return entry;
}

char16_t* TextCache::Allocate(size_t units) {
  const size_t needed = units + 1;
  if (needed <= kInlineUnits - inlineUsed_) {
    char16_t* room = inline_ + inlineUsed_;
    inlineUsed_ += needed;
    return room;
  }
  spilled_.reserve(spilled_.size() + 1);
  char16_t* block = node_memory::TakeText(needed);
  spilled_.push_back({block, needed});
  return block;
}

TextCache::~TextCache() {
  for (const Spilled& spilled : spilled_) node_memory::GiveText(spilled.block, spilled.units);
}

LPCWSTR TextCache::Store(Entry& entry, std::u16string_view value) {
  char16_t* room = Allocate(value.size());
  std::copy(value.begin(), value.end(), room);
  room[value.size()] = 0;
  entry.text = room;
  entry.size = value.size();
  return room;
}

LPCWSTR TextCache::Keep(Key key, std::u16string_view value) {
  Entry* entry = Find(key);
  if (entry && std::u16string_view(entry->text, entry->size) == value) return entry->text;
  return Store(entry ? *entry : Add(key), value);
}

LPCWSTR TextCache::KeepXml(Key key, const xmlChar* text) {
  static const xmlChar kEmpty[] = "";
  if (!text) text = kEmpty;
  Entry* entry = Find(key);
  if (entry && SameAsXml(std::u16string_view(entry->text, entry->size), text)) return entry->text;
  if (!entry) entry = &Add(key);
  const size_t bytes = std::strlen(reinterpret_cast<const char*>(text));
  const size_t ascii = AsciiPrefix(text, bytes);
  if (ascii == bytes) {
    // ASCII (names and most values of a map) is widened in place.
    char16_t* room = Allocate(ascii);
    WidenAscii(text, ascii, room);
    room[ascii] = 0;
    entry->text = room;
    entry->size = ascii;
    return room;
  }
  // Other text is decoded straight into the store, after its ASCII start.
  const size_t units = ascii + Utf16Units(text + ascii, bytes - ascii);
  char16_t* room = Allocate(units);
  const std::string_view rest(reinterpret_cast<const char*>(text + ascii), bytes - ascii);
  if (kx2::Utf8ToUtf16Into(rest, room + ascii, units - ascii) != units - ascii)
    return Store(*entry, kx2::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(text), bytes)));
  WidenAscii(text, ascii, room);
  room[units] = 0;
  entry->text = room;
  entry->size = units;
  return room;
}

}  // namespace vantorel::detail
