// The entry of a colour table nearest to a colour, as drawing into a section of 1, 4 or 8
// bits needs it for every pixel it writes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <kx2/Assert.h>

namespace kx2::gdi {

// The plain search, the rule every answer follows: the entry of least squared distance in
// red, green and blue, the first such entry where several are as near.
[[nodiscard]] int NearestEntry(const std::vector<uint32_t>& table, uint32_t pixel);

// NearestEntry's answers for one table, from a map of the colour cube cut into 32 x 32 x 32
// cells of 8 x 8 x 8 colours. A cell is worked out once colours of it have been asked for a
// few times (colours scattered over the cube, each alone in its cell, are searched for as
// cheaply as the cell would be worked out): the entries that are the nearest for some colour
// in it are found; where that is one entry, the cell holds it, otherwise the cell gets a table
// of its 512 colours' answers, found among those entries alone. Those tables are bounded in
// number: once the bound is reached they are all dropped and made again as asked.
//
// The map answers for the table it was made from: whoever changes a table makes a new map.
// It is not locked; its owner's drawing is what asks it.
class NearestColourMap {
 public:
  // `table`: pixels 0x00RRGGBB, 1 to 256 entries.
  explicit NearestColourMap(const std::vector<uint32_t>& table);
  NearestColourMap(const NearestColourMap&) = delete;
  NearestColourMap& operator=(const NearestColourMap&) = delete;

  [[nodiscard]] int Find(uint32_t pixel) {
    const uint32_t cell = ((pixel >> 9) & 0x7C00) | ((pixel >> 6) & 0x03E0) | ((pixel >> 3) & 0x001F);
    const uint32_t v = cells_[cell];
    if (v - 1 < kSingle) return static_cast<int>(v - 1);
    if ((v & kKind) == kRefined) return answers_[(v & ~kKind) * kCellColours + Within(pixel)];
    return Search(cell, pixel);
  }

  // How many cells' tables of answers are kept at most (512 bytes each).
  static constexpr uint32_t kMostRefined = 4096;

 private:
  // A cell's value: 1..256 its one entry + 1; kRefined | k its answers at answers_[k * 512];
  // kSearched | n, or 0 for n = 0, not worked out yet, its colours searched for n times.
  static constexpr uint32_t kSingle = 256;
  static constexpr uint32_t kKind = 0xF000, kRefined = 0x8000, kSearched = 0xC000;
  static_assert(kMostRefined <= 0x1000, "a refined cell's number fits below its kind");
  // Searches of a cell's colours before it is worked out.
  static constexpr uint32_t kSearchesFirst = 16;
  static constexpr uint32_t kCells = 32 * 32 * 32, kCellColours = 8 * 8 * 8;

  // A colour's place within its cell.
  static uint32_t Within(uint32_t pixel) { return ((pixel >> 10) & 0x1C0) | ((pixel >> 5) & 0x38) | (pixel & 0x07); }

  // A colour of a cell not worked out yet: searched for, or the cell worked out.
  int Search(uint32_t cell, uint32_t pixel);
  void Resolve(uint32_t cell);
  // Entries in table order among which lies the nearest to every colour of the cell whose
  // least colour is (r, g, b): none that another is nearer than at each of them.
  void Contenders(int r, int g, int b, std::vector<int>& out) const;
  void Refine(uint32_t cell, int r, int g, int b, const std::vector<int>& contenders);

  std::vector<uint32_t> table_;
  std::vector<int> red_, green_, blue_;
  std::unique_ptr<uint16_t[]> cells_;
  std::vector<uint8_t> answers_;
  uint32_t refined_ = 0;  // cells whose answers answers_ holds
};

}  // namespace kx2::gdi
