// The index of a table's first chords, made with the table: for each first chord, the first
// entry that has it. A key-down is looked up on every keystroke of the host's loop, so it
// goes straight to its entry instead of scanning the table, and still finds the entry a
// scan from the top would have found first.
#pragma once

#include <cstddef>
#include <cstdint>

#include <quel/Accelerators.h>

namespace quel {

struct ChordSlot {
  uint32_t chord;
  int32_t first;  // -1: an empty slot
};

// What _ExpAcceleratorCreate allocates: the public table, followed by its index's slots (a
// power of two, at least twice the entries, so a probe ends soon at an empty slot).
struct IndexedAccelTable {
  tagAccelTable table;
  uint32_t shift;  // 32 - log2 of the slot count
  uint32_t mask;   // slot count - 1

  ChordSlot* Slots() { return reinterpret_cast<ChordSlot*>(this + 1); }
  const ChordSlot* Slots() const { return reinterpret_cast<const ChordSlot*>(this + 1); }
  uint32_t Home(uint32_t chord) const { return (chord * 2654435769u) >> shift; }
};

// The bytes to allocate for a table of count entries with its index.
size_t IndexedTableBytes(int32_t count);
// Fills the index of a table whose entries are in place.
void BuildChordIndex(IndexedAccelTable& t);

// The first entry whose first chord is chord, or table.count when none has it. The table
// must come from _ExpAcceleratorCreate.
inline int32_t FirstWithChord(const tagAccelTable& table, uint32_t chord) {
  const auto& t = reinterpret_cast<const IndexedAccelTable&>(table);
  const ChordSlot* slots = t.Slots();
  for (uint32_t i = t.Home(chord);; i = (i + 1) & t.mask) {
    if (slots[i].first < 0) return table.count;
    if (slots[i].chord == chord) return slots[i].first;
  }
}

}  // namespace quel
