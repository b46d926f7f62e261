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

NearestColourMap::NearestColourMap(const std::vector<uint32_t>& table) : table_(table), cells_(new uint16_t[kCells]()) {
  KX2_ASSERT(!table.empty() && table.size() <= kSingle);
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

void NearestColourMap::Refine(uint32_t cell, int r, int g, int b, const std::vector<int>& contenders) {
  uint8_t answers[kCellColours];
  bool one = true;
  for (uint32_t at = 0; at < kCellColours; ++at) {
    const int cr = r + static_cast<int>(at >> 6), cg = g + static_cast<int>((at >> 3) & 7),
              cb = b + static_cast<int>(at & 7);
    int best = contenders.front(), bestDistance = INT_MAX;
    for (const int i : contenders) {  // in table order: the first of equals stays
      const int dr = red_[size_t(i)] - cr, dg = green_[size_t(i)] - cg, db = blue_[size_t(i)] - cb;
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) bestDistance = d, best = i;
    }
    answers[at] = static_cast<uint8_t>(best);
    one = one && answers[at] == answers[0];
  }
  if (one) {
    cells_[cell] = static_cast<uint16_t>(answers[0] + 1);
    return;
  }
  if (refined_ == kMostRefined) {
    // The bound reached: every refined cell is worked out again when next asked for.
    for (uint32_t c = 0; c < kCells; ++c)
      if ((cells_[c] & kKind) == kRefined) cells_[c] = 0;
    refined_ = 0;
  }
  const size_t at = size_t{refined_} * kCellColours;
  if (answers_.size() < at + kCellColours) answers_.resize(at + kCellColours);
  std::copy(answers, answers + kCellColours, answers_.begin() + static_cast<ptrdiff_t>(at));
  cells_[cell] = static_cast<uint16_t>(kRefined | refined_);
  ++refined_;
  KX2_ASSERT(refined_ <= kMostRefined);
}

int NearestColourMap::Search(uint32_t cell, uint32_t pixel) {
  const uint32_t v = cells_[cell];
  KX2_ASSERT(v == 0 || (v & kKind) == kSearched);
  const uint32_t searched = v & ~kKind;
  if (searched < kSearchesFirst) {
    cells_[cell] = static_cast<uint16_t>(kSearched | (searched + 1));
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
  if (contenders.size() == 1)
    cells_[cell] = static_cast<uint16_t>(contenders.front() + 1);
  else
    Refine(cell, r, g, b, contenders);
  KX2_ASSERT(cells_[cell] - 1u < kSingle || (cells_[cell] & kKind) == kRefined);
}

}  // namespace kx2::gdi
