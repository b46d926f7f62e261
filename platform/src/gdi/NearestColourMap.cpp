// The nearest entry of a colour table: the plain search, and the map that gives its answers
// without searching.
#include "NearestColourMap.h"

#include <algorithm>
#include <climits>

namespace kx2::gdi {

int NearestEntry(const std::vector<uint32_t>& table, uint32_t pixel) {
  const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
            b = static_cast<int>(pixel & 0xFF);
  int best = 0;
  int bestDistance = INT_MAX;
  for (size_t i = 0; i < table.size(); ++i) {
    const uint32_t c = table[i];
    const int dr = static_cast<int>((c >> 16) & 0xFF) - r, dg = static_cast<int>((c >> 8) & 0xFF) - g,
              db = static_cast<int>(c & 0xFF) - b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d, best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return best;
}

namespace {

constexpr int kCellSide = 8;

// The least and the greatest of (v - c)^2 for c in [low, low + 7].
int LeastSquare(int v, int low) {
  const int high = low + kCellSide - 1;
  const int d = v < low ? low - v : v > high ? v - high : 0;
  return d * d;
}
int GreatestSquare(int v, int low) {
  const int d = std::max(v - low, low + kCellSide - 1 - v);
  return d * d;
}

}  // namespace

NearestColourMap::NearestColourMap(const std::vector<uint32_t>& table) : table_(table), patterns_(kCellColours, 0) {
  std::fill(std::begin(pages_), std::end(pages_), kUntouched);
  KX2_ASSERT(!table.empty() && table.size() <= kEntries);
  for (const uint32_t c : table) {
    red_.push_back(static_cast<int>((c >> 16) & 0xFF));
    green_.push_back(static_cast<int>((c >> 8) & 0xFF));
    blue_.push_back(static_cast<int>(c & 0xFF));
  }
}

void NearestColourMap::Contenders(int r, int g, int b, std::vector<int>& out) const {
  const int n = static_cast<int>(red_.size());
  // No entry farther from every colour of the cell than some entry is from all of them is
  // the nearest for any.
  struct Near {
    int entry, farthest;
  };
  std::vector<Near> near;
  std::vector<int> least(static_cast<size_t>(n));
  int bound = INT_MAX;
  for (int i = 0; i < n; ++i) {
    const size_t at = static_cast<size_t>(i);
    least[at] = LeastSquare(red_[at], r) + LeastSquare(green_[at], g) + LeastSquare(blue_[at], b);
    const int farthest = GreatestSquare(red_[at], r) + GreatestSquare(green_[at], g) + GreatestSquare(blue_[at], b);
    bound = std::min(bound, farthest);
    near.push_back(Near{i, farthest});
  }
  std::erase_if(near, [&](const Near& e) { return least[static_cast<size_t>(e.entry)] > bound; });
  // Of those, an entry another beats at every colour of the cell is dropped. The difference of
  // two entries' squared distances is linear in the colour, so its greatest over the cell is at
  // the corner each channel's sign picks; an entry ahead in the table wins a tie. The likeliest
  // winners, nearest at their farthest, are tried first.
  std::sort(near.begin(), near.end(), [](const Near& a, const Near& e) {
    return a.farthest != e.farthest ? a.farthest < e.farthest : a.entry < e.entry;
  });
  const int lo[3] = {r, g, b};
  out.clear();
  for (const Near& candidate : near) {
    const int i = candidate.entry;
    const int ei[3] = {red_[size_t(i)], green_[size_t(i)], blue_[size_t(i)]};
    const int ki = ei[0] * ei[0] + ei[1] * ei[1] + ei[2] * ei[2];
    bool beaten = false;
    for (const Near& other : near) {
      const int j = other.entry;
      if (j == i) continue;
      const int ej[3] = {red_[size_t(j)], green_[size_t(j)], blue_[size_t(j)]};
      // d_j(c) - d_i(c) = |e_j|^2 - |e_i|^2 - 2 c . (e_j - e_i)
      int most = ej[0] * ej[0] + ej[1] * ej[1] + ej[2] * ej[2] - ki;
      for (int k = 0; k < 3; ++k) {
        const int slope = -2 * (ej[k] - ei[k]);
        most += slope * (slope > 0 ? lo[k] + kCellSide - 1 : lo[k]);
      }
      if (most < 0 || (most == 0 && j < i)) {
        beaten = true;
        break;
      }
    }
    if (!beaten) out.push_back(i);
  }
  std::sort(out.begin(), out.end());
  KX2_ASSERT(!out.empty());
}

uint32_t NearestColourMap::Refine(int r, int g, int b, const std::vector<int>& contenders) {
  // Each contender's distance to every colour of the cell, kept where it is the least so far:
  // in table order, so that the first of equals stays. A distance is the sum of one square per
  // channel, of which the cell has eight each.
  const int first = contenders.front();
  int least[kCellColours];
  uint8_t offsets[kCellColours] = {};
  std::fill(std::begin(least), std::end(least), INT_MAX);
  for (const int i : contenders) {
    int dr[kCellSide], dg[kCellSide], db[kCellSide];
    for (int k = 0; k < kCellSide; ++k) {
      dr[k] = (red_[size_t(i)] - r - k) * (red_[size_t(i)] - r - k);
      dg[k] = (green_[size_t(i)] - g - k) * (green_[size_t(i)] - g - k);
      db[k] = (blue_[size_t(i)] - b - k) * (blue_[size_t(i)] - b - k);
    }
    const auto offset = static_cast<uint8_t>(i - first);
    for (int cr = 0; cr < kCellSide; ++cr)
      for (int cg = 0; cg < kCellSide; ++cg) {
        const int base = dr[cr] + dg[cg];
        int* row = least + (cr * kCellSide + cg) * kCellSide;
        uint8_t* answer = offsets + (cr * kCellSide + cg) * kCellSide;
        for (int cb = 0; cb < kCellSide; ++cb) {
          const int d = base + db[cb];
          const bool nearer = d < row[cb];
          row[cb] = nearer ? d : row[cb];
          answer[cb] = nearer ? offset : answer[cb];
        }
      }
  }
  // A cell all of whose colours have one answer holds it as its first contender.
  const uint8_t lead = offsets[0];
  bool one = true;
  for (const uint8_t o : offsets) one = one && o == lead;
  if (one) return kWorkedOut | static_cast<uint32_t>(first + lead) << 16;
  return kWorkedOut | static_cast<uint32_t>(first) << 16 | PatternOf(offsets);
}

uint32_t NearestColourMap::PatternOf(const uint8_t* offsets) {
  uint64_t hash = 0xCBF29CE484222325u;  // FNV-1a
  for (uint32_t k = 0; k < kCellColours; ++k) hash = (hash ^ offsets[k]) * 0x100000001B3u;
  const auto [from, to] = patternsByHash_.equal_range(hash);
  for (auto it = from; it != to; ++it)
    if (std::equal(offsets, offsets + kCellColours, patterns_.begin() + ptrdiff_t{it->second} * kCellColours))
      return it->second;
  // The bound reached: every cell of a pattern is worked out again when next asked for.
  if (patterns_.size() == size_t{kMostPatterns} * kCellColours) DropPatterns();
  const auto number = static_cast<uint32_t>(patterns_.size() / kCellColours);
  patterns_.insert(patterns_.end(), offsets, offsets + kCellColours);
  patternsByHash_.emplace(hash, number);
  KX2_ASSERT(number > 0 && number < kMostPatterns);
  return number;
}

void NearestColourMap::DropPatterns() {
  for (const auto& page : written_)
    if (page)
      for (uint32_t c = 0; c < kPageCells; ++c)
        if ((page[c] & kWorkedOut) && (page[c] & kPatternBits)) page[c] = 0;
  patterns_.resize(kCellColours);
  patternsByHash_.clear();
  const uint8_t* zero = patterns_.data();
  KX2_ASSERT(std::all_of(zero, zero + kCellColours, [](uint8_t o) { return o == 0; }));
}

void NearestColourMap::FindAll(const uint32_t* in, uint8_t* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(Find(in[i]));
}

const uint32_t NearestColourMap::kUntouched[kPageCells] = {};

uint32_t& NearestColourMap::CellToWrite(uint32_t cell) {
  std::unique_ptr<uint32_t[]>& page = written_[cell / kPageCells];
  if (!page) {
    page.reset(new uint32_t[kPageCells]());
    pages_[cell / kPageCells] = page.get();
  }
  return page[cell % kPageCells];
}

int NearestColourMap::Search(uint32_t cell, uint32_t pixel) {
  uint32_t& v = CellToWrite(cell);
  KX2_ASSERT(v == 0 || (v & kSearched));
  const uint32_t searched = v & ~kSearched;
  if (searched < kSearchesFirst) {
    v = kSearched | (searched + 1);
    return NearestEntry(table_, pixel);
  }
  Resolve(cell);
  return Find(pixel);
}

void NearestColourMap::Resolve(uint32_t cell) {
  const int r = static_cast<int>(cell >> 10) * kCellSide, g = static_cast<int>((cell >> 5) & 31) * kCellSide,
            b = static_cast<int>(cell & 31) * kCellSide;
  std::vector<int> contenders;
  Contenders(r, g, b, contenders);
  // Worked out before it is stored: making a pattern may drop the cells of patterns.
  const uint32_t value = contenders.size() == 1 ? kWorkedOut | static_cast<uint32_t>(contenders.front()) << 16
                                                : Refine(r, g, b, contenders);
  KX2_ASSERT(value & kWorkedOut);
  CellToWrite(cell) = value;
}

}  // namespace kx2::gdi
