// Remembering which characters a font has glyphs for, so fallback does not ask the font every time.
#include "GlyphPresenceTable.h"

#include <new>

namespace Present::Text {

// Pins the table's layout, so a change to Entry or kEntries stops the build.
static_assert(sizeof(GlyphPresenceTable::Entry) * GlyphPresenceTable::kEntries == 64336);

bool GlyphPresenceTable::Create() {
  if (!entries_) {
    // The entries start zeroed, and an all-zero key marks a free slot; nothrow turns a failed
    // allocation into a false return.
    entries_.reset(new (std::nothrow) Entry[kEntries]());
    filled_ = 0;
  }
  return entries_ != nullptr;
}

void GlyphPresenceTable::Free() {
  entries_.reset();
  filled_ = 0;
}

int GlyphPresenceTable::PrimaryIndex(uint32_t keyLow, uint32_t keyHigh) {
  const int64_t key = static_cast<int64_t>(static_cast<uint64_t>(keyHigh) << 32 | keyLow);
  // The key is signed 64-bit, so the remainder is taken twice to bring negative remainders into 0
  // to kPresencePrimary - 1.
  return static_cast<int>(((key % kPresencePrimary) + kPresencePrimary) % kPresencePrimary);
}

int GlyphPresenceTable::Lookup(uint32_t keyLow, uint32_t keyHigh, int* answer) const {
  if (!entries_) return 0;
  const int p = PrimaryIndex(keyLow, keyHigh);
  const Entry& primary = entries_[p];
  if (primary.keyLow == 0 && primary.keyHigh == 0) return 0;
  const Entry* hit = nullptr;
  if (primary.keyLow == keyLow && primary.keyHigh == keyHigh) {
    hit = &primary;
  } else {
    // Each primary slot has one overflow slot, shared by every primary index with the same
    // remainder modulo kPresenceOverflow; only these two slots are ever checked.
    const Entry& overflow = entries_[kPresencePrimary + p % kPresenceOverflow];
    if (overflow.keyLow == keyLow && overflow.keyHigh == keyHigh) hit = &overflow;
  }
  // On a miss 0 is returned and *answer is left untouched.
  if (!hit) return 0;
  if (answer) *answer = static_cast<int>(hit->answer);
  return 1;
}

void GlyphPresenceTable::Store(uint32_t keyLow, uint32_t keyHigh, int answer) {
  if (!entries_) return;
  const int p = PrimaryIndex(keyLow, keyHigh);
  // The previous primary moves to the overflow slot, replacing whatever was there; filled_ grows
  // only when the primary slot counted as empty.
  Entry& primary = entries_[p];
  // An entry with a negative key high counts as empty here too.
  if ((primary.keyLow == 0 && primary.keyHigh == 0) || static_cast<int32_t>(primary.keyHigh) < 0)
    ++filled_;
  else
    entries_[kPresencePrimary + p % kPresenceOverflow] = primary;
  // The new key always takes the primary slot, so the latest key stored for an index is the first
  // one Lookup finds.
  primary = Entry{keyLow, keyHigh, static_cast<uint32_t>(answer), 0};
}

}  // namespace Present::Text
