// Whether a font has a glyph for a character, remembered in one fixed block: 4001 primary
// entries and 19 overflow entries of 16 bytes (the last of 4021 is never addressed), keyed
// by the signed 64-bit value (key high, key low). A key's primary entry is key mod 4001,
// its overflow entry 4001 + primary mod 19; an entry whose key words are both 0 is empty.
// No allocation per entry and at most two probes per lookup.
#pragma once

#include <cstdint>
#include <memory>

#include <plastrum/present/text/TextCaches.h>

namespace Present::Text {

class GlyphPresenceTable {
 public:
  struct Entry {
    uint32_t keyLow;
    uint32_t keyHigh;
    uint32_t answer;
    uint32_t spare;
  };
  static constexpr int kEntries = kPresencePrimary + kPresenceOverflow + 1;

  // One zeroed block, unless there is one; false when it cannot be made (the table is then
  // simply not used).
  bool Create();
  void Free();
  bool Exists() const { return entries_ != nullptr; }

  // 1 with the answer when the key is held, else 0 (also without a table).
  int Lookup(uint32_t keyLow, uint32_t keyHigh, int* answer) const;
  // The key takes its primary entry; a key already there moves to the overflow entry,
  // replacing what was there.
  void Store(uint32_t keyLow, uint32_t keyHigh, int answer);
  // Primary entries filled since the table was made.
  int Filled() const { return filled_; }

 private:
  static int PrimaryIndex(uint32_t keyLow, uint32_t keyHigh);

  std::unique_ptr<Entry[]> entries_;
  int filled_ = 0;
};

}  // namespace Present::Text
