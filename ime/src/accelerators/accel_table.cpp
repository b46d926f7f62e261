// Accelerator tables: the library's copies of the host's arrays.
#include <cstdlib>
#include <cstring>

#include <kx2/ErrorBoundary.h>
#include <quel/Accelerators.h>

#include "accel_index.h"

namespace quel {

namespace {

// The smallest bits, at least 1, for which 2^bits ≥ 2 × count. For example, 200 entries give 400
// and so 9 bits (512 slots), and 0 entries give 1 bit (2 slots).
uint32_t SlotBits(int32_t count) {
  uint32_t bits = 1;
  while ((size_t{1} << bits) < 2 * static_cast<size_t>(count)) ++bits;
  return bits;
}

}  // namespace

size_t IndexedTableBytes(int32_t count) {
  return sizeof(IndexedAccelTable) + (size_t{1} << SlotBits(count)) * sizeof(ChordSlot);
}

void BuildChordIndex(IndexedAccelTable& t) {
  const uint32_t bits = SlotBits(t.table.count);
  t.shift = 32 - bits;
  t.mask = static_cast<uint32_t>((uint64_t{1} << bits) - 1);  // bits may be 32
  ChordSlot* slots = t.Slots();
  // Every probe in FirstWithChord stops at an empty slot, so all slots start empty.
  for (size_t i = 0; i <= size_t{t.mask}; ++i) slots[i] = ChordSlot{0, -1};
  // In table order, so a chord's slot keeps the first entry that has it.
  for (int32_t e = 0; e < t.table.count; ++e) {
    const uint32_t chord = t.table.entries[e].firstChord;
    uint32_t i = t.Home(chord);
    while (slots[i].first >= 0 && slots[i].chord != chord) i = (i + 1) & t.mask;
    if (slots[i].first < 0) slots[i] = ChordSlot{chord, e};
  }
}

}  // namespace quel

QUEL_API tagAccelTable* _ExpAcceleratorCreate(const tagAccelEntry* entries, int32_t count) {
  // A count of -1 means the array ends at the first entry whose command is 0.
  if (!entries || count < -1) return nullptr;
  if (count == -1) {
    count = 0;
    while (entries[count].command != 0) ++count;
  }
  auto* indexed = static_cast<quel::IndexedAccelTable*>(std::malloc(quel::IndexedTableBytes(count)));
  if (!indexed) return nullptr;
  tagAccelTable* table = &indexed->table;
  table->count = count;
  // At least one entry is allocated even for an empty table.
  table->entries = static_cast<tagAccelEntry*>(std::malloc(sizeof(tagAccelEntry) * (count ? count : 1)));
  if (!table->entries) {
    std::free(indexed);
    return nullptr;
  }
  if (count) std::memcpy(table->entries, entries, sizeof(tagAccelEntry) * static_cast<size_t>(count));
  quel::BuildChordIndex(*indexed);
  return table;
}

QUEL_API int _ExpAcceleratorRelease(tagAccelTable* table) {
  if (!table) return 0;
  std::free(table->entries);
  // The public table is the first member of the indexed block, so this frees the table together
  // with its slots.
  std::free(table);
  return 1;
}

QUEL_API int _ExpAcceleratorCopy(const tagAccelTable* table, tagAccelEntry* out, int32_t capacity) {
  if (!table) return 0;
  // A null buffer asks only for the entry count.
  if (!out) return table->count;
  if (capacity <= 0) return 0;
  const int32_t copied = capacity < table->count ? capacity : table->count;
  std::memcpy(out, table->entries, sizeof(tagAccelEntry) * static_cast<size_t>(copied));
  return copied;
}

// Gives the first entry, in table order, bound to the command.
QUEL_API int _ExpAcceleratorBinding(const tagAccelTable* table, uint16_t command, tagAccelEntry* out) {
  if (!table || !out) return 0;
  for (int32_t i = 0; i < table->count; ++i) {
    if (table->entries[i].command == command) {
      *out = table->entries[i];
      return 1;
    }
  }
  return 0;
}
