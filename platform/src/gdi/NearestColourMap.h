// The entry of a colour table nearest to a colour, as drawing into a section of 1, 4 or 8
// bits needs it for every pixel it writes.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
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
// in it are found; where that is one entry, the cell holds it, otherwise the cell gets its
// 512 colours' answers, found among those entries alone. Answers are kept as a pattern of
// offsets from the cell's first contender, which the cells of a regular table (a grey ramp, a
// cube of colours) share, so that a picture's many cells take little memory between them.
// Patterns are bounded in number: once the bound is reached they are all dropped and made
// again as asked.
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
    const uint32_t cell = CellOf(pixel);
    const uint32_t v = pages_[cell / kPageCells][cell % kPageCells];
    if (v & kWorkedOut) [[likely]]
      return patterns_[(v & kPatternBits) * kCellColours + Within(pixel)] + ((v >> 16) & 0xFF);
    return Search(cell, pixel);
  }

  // Find for each of `count` pixels.
  void FindAll(const uint32_t* in, uint8_t* out, int count);

  // How many patterns of answers are kept at most (512 bytes each).
  static constexpr uint32_t kMostPatterns = 4096;

 private:
  // A cell's value: kWorkedOut | first << 16 | p its answers, entry first + the offsets of
  // pattern p (a cell of one entry has pattern 0, all offsets 0: no test tells the two kinds
  // apart, which would be guessed wrong over a picture's mixed cells); kSearched | n, or 0 for
  // n = 0, not worked out yet, its colours searched for n times.
  static constexpr uint32_t kWorkedOut = 0x80000000u, kSearched = 0x40000000u, kPatternBits = 0xFFFF;
  static constexpr uint32_t kEntries = 256;
  static_assert(kMostPatterns <= kPatternBits + 1, "a pattern's number fits its field");
  // Searches of a cell's colours before it is worked out.
  static constexpr uint32_t kSearchesFirst = 4;
  static constexpr uint32_t kCells = 32 * 32 * 32, kCellColours = 8 * 8 * 8;

  static uint32_t CellOf(uint32_t pixel) {
    return ((pixel >> 9) & 0x7C00) | ((pixel >> 6) & 0x03E0) | ((pixel >> 3) & 0x001F);
  }
  // A colour's place within its cell.
  static uint32_t Within(uint32_t pixel) { return ((pixel >> 10) & 0x1C0) | ((pixel >> 5) & 0x38) | (pixel & 0x07); }

  // The cell's value, to be written: its page made if it has not been.
  uint32_t& CellToWrite(uint32_t cell);
  // A colour of a cell not worked out yet: searched for, or the cell worked out.
  int Search(uint32_t cell, uint32_t pixel);
  void Resolve(uint32_t cell);
  // Entries in table order among which lies the nearest to every colour of the cell whose
  // least colour is (r, g, b): none that another is nearer than at each of them.
  void Contenders(int r, int g, int b, std::vector<int>& out) const;
  // The cell's value, its answers found among `contenders`.
  uint32_t Refine(int r, int g, int b, const std::vector<int>& contenders);
  // The number of the pattern of these offsets, kept once; 0 for all offsets 0.
  uint32_t PatternOf(const uint8_t* offsets);
  // Drops every pattern but the first, and the cells that use them.
  void DropPatterns();

  std::vector<uint32_t> table_;
  std::vector<int> red_, green_, blue_;
  // The cells in pages of one red cell's 32 x 32, each made when a cell of it is first
  // searched: a picture of a few colours costs the pages of its colours alone. Until then a
  // page is kUntouched.
  static constexpr uint32_t kPageCells = 32 * 32, kPages = kCells / kPageCells;
  static const uint32_t kUntouched[kPageCells];
  const uint32_t* pages_[kPages];
  std::unique_ptr<uint32_t[]> written_[kPages];
  std::vector<uint8_t> patterns_;  // kCellColours offsets each
  std::unordered_multimap<uint64_t, uint32_t> patternsByHash_;
};

}  // namespace kx2::gdi
