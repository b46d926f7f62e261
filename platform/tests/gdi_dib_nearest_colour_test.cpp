// Colours written into sections of 1, 4 and 8 bits become the colour table's entry of least
// squared distance in red, green and blue, the first such entry where several are as near:
// checked pixel for pixel against that search over many colours (random ones, the table's
// own, the colours halfway between two entries, where both are as near), written by a blit
// and by SetDIBits, and read into such bits by GetDIBits, for tables with repeated colours and tables packed
// close together; and again after SetDIBColorTable changes a table a blit has used.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <win/gdi.h>

#include "gdi_section_support.h"

namespace gdi_dib_nearest_colour_test {

namespace {

constexpr int kWidth = 256, kHeight = 128;  // the source holds kWidth * kHeight colours

using Table = std::vector<uint32_t>;  // 0x00RRGGBB

uint32_t Pixel(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// The search every answer must match, for each of `colours`.
std::vector<int> Nearest(const Table& table, const std::vector<uint32_t>& colours) {
  std::vector<int> red, green, blue;
  for (const uint32_t c : table)
    red.push_back(Channel(c, 16)), green.push_back(Channel(c, 8)), blue.push_back(Channel(c, 0));
  std::vector<int> nearest;
  nearest.reserve(colours.size());
  const int* r = red.data();
  const int* g = green.data();
  const int* b = blue.data();
  const int n = static_cast<int>(table.size());
  for (const uint32_t c : colours) {
    const int cr = Channel(c, 16), cg = Channel(c, 8), cb = Channel(c, 0);
    int best = 0, bestDistance = -1;
    for (int i = 0; i < n; ++i) {
      const int d = (r[i] - cr) * (r[i] - cr) + (g[i] - cg) * (g[i] - cg) + (b[i] - cb) * (b[i] - cb);
      if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = i;
    }
    nearest.push_back(best);
  }
  return nearest;
}

struct Random {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

Table Greys(int count) {
  Table t;
  for (int i = 0; i < count; ++i) {
    const int v = i * 255 / (count - 1);
    t.push_back(Pixel(v, v, v));
  }
  return t;
}

Table Cube() {
  Table t;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) t.push_back(Pixel(r * 51, g * 51, b * 51));
  for (int i = 0; t.size() < 256; ++i) t.push_back(Pixel(i * 6, i * 6, i * 6));
  return t;
}

// Random entries of even channels (so that many colours lie exactly halfway between two),
// every fifth a repeat of one before it.
Table RandomWithRepeats(int count, uint32_t seed) {
  Random random{seed};
  Table t;
  for (int i = 0; i < count; ++i) {
    if (i % 5 == 4) {
      t.push_back(t[random.Next() % t.size()]);
      continue;
    }
    const uint32_t v = random.Next();
    t.push_back(Pixel(int(v & 0xFE), int((v >> 8) & 0xFE), int((v >> 16) & 0xFE)));
  }
  return t;
}

// Entries crowded into one small corner of the cube: a cell there has many near entries.
Table Crowded(int count) {
  Table t;
  for (int i = 0; i < count; ++i) t.push_back(Pixel(96 + (i * 7) % 20, 100 + (i * 3) % 14, 90 + (i * 11) % 24));
  return t;
}

// The colours to write: the table's own, those halfway between entries (pairs next to each
// other and random pairs), then colours of random cells of the cube cut into 8 x 8 x 8
// colours, several of each cell (as a picture has), and a few colours anywhere.
std::vector<uint32_t> ColoursFor(const Table& table, uint32_t seed, size_t count) {
  std::vector<uint32_t> colours(table);
  Random random{seed};
  auto halfway = [&](uint32_t a, uint32_t b) {
    colours.push_back(Pixel((Channel(a, 16) + Channel(b, 16)) / 2, (Channel(a, 8) + Channel(b, 8)) / 2,
                            (Channel(a, 0) + Channel(b, 0)) / 2));
  };
  for (size_t i = 0; i + 1 < table.size(); ++i) halfway(table[i], table[i + 1]);
  for (int i = 0; i < 4096; ++i) halfway(table[random.Next() % table.size()], table[random.Next() % table.size()]);
  for (int i = 0; i < 4096; ++i) colours.push_back(random.Next() & 0xFFFFFF);
  while (colours.size() < count) {
    const uint32_t cell = random.Next() & 0xF8F8F8;
    for (int i = 0; i < 5; ++i) colours.push_back(cell | (random.Next() & 0x070707));
  }
  colours.resize(count);
  return colours;
}

// `colours` repeated over the kWidth x kHeight pixels of a section, row by row.
std::vector<uint32_t> Tiled(const std::vector<uint32_t>& colours) {
  std::vector<uint32_t> all(size_t(kWidth) * kHeight);
  for (size_t i = 0; i < all.size(); ++i) all[i] = colours[i % colours.size()];
  return all;
}

using Info = gditest::TopDownInfo;

Info InfoFor(int bitCount, const Table& table) {
  Info info(kWidth, kHeight, bitCount);
  for (size_t i = 0; i < table.size(); ++i)
    info.colours[i] = RGBQUAD{BYTE(table[i]), BYTE(table[i] >> 8), BYTE(table[i] >> 16), 0};
  return info;
}

// A top-down section selected into a memory DC.
struct Section : gditest::SelectedSection {
  int bitCount;

  Section(int bits_, const Table& table) : Section(bits_, InfoFor(bits_, table)) {}
  Section(int bits_, const Info& info) : SelectedSection(reinterpret_cast<const BITMAPINFO*>(&info)), bitCount(bits_) {}

  size_t Stride() const { return (size_t(kWidth) * size_t(bitCount) + 31) / 32 * 4; }
};

// The stored index of pixel i of rows laid out as a top-down section's.
int IndexAt(const uint8_t* bits, int bitCount, int i) {
  const size_t stride = (size_t(kWidth) * size_t(bitCount) + 31) / 32 * 4;
  const uint8_t* row = bits + size_t(i / kWidth) * stride;
  const int at = (i % kWidth) * bitCount;
  return (row[at / 8] >> (8 - bitCount - at % 8)) & ((1 << bitCount) - 1);
}

void ExpectNearest(const std::string& way, const uint8_t* bits, int bitCount, const std::vector<int>& nearest,
                   const std::vector<uint32_t>& colours) {
  int wrong = 0;
  for (int i = 0; i < kWidth * kHeight && wrong < 5; ++i) {
    const size_t at = size_t(i) % colours.size();
    const int got = IndexAt(bits, bitCount, i);
    if (got == nearest[at]) continue;
    ++wrong;
    ADD_FAILURE() << way << ": colour " << std::hex << colours[at] << std::dec << " stored " << got << ", nearest "
                  << nearest[at];
  }
}

struct Case {
  const char* name;
  int bitCount;
  Table table;
  Table changed;  // set by SetDIBColorTable after the first blit
  // Colours of each set, repeated over the section: all its pixels where the cells worked
  // out should outnumber the patterns of answers the section keeps.
  size_t distinct = 8192;
};

std::vector<Case> Cases() {
  return {
      {"black and white", 1, {0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}},
      {"one colour twice", 1, {0x808080, 0x808080}, {0x102030, 0xF0E0D0}},
      {"greys", 4, Greys(16), RandomWithRepeats(16, 4)},
      {"repeats", 4, RandomWithRepeats(16, 7), Crowded(16)},
      {"crowded", 4, Crowded(16), Greys(16)},
      {"greys", 8, Greys(256), Cube()},
      {"cube", 8, Cube(), RandomWithRepeats(256, 9)},
      {"repeats", 8, RandomWithRepeats(256, 11), Crowded(256), size_t(kWidth) * kHeight},
  };
}

// A 32-bit top-down section holding `colours`, repeated.
struct Source {
  Section section{32, Table{}};
  explicit Source(const std::vector<uint32_t>& colours) {
    const std::vector<uint32_t> all = Tiled(colours);
    std::memcpy(section.bits, all.data(), all.size() * 4);
  }
};

TEST(GdiDibNearestColour, WritesTheNearestEntryOfTheTableAsItIsNow) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::to_string(c.bitCount) + " bits, " + c.name);
    Section target(c.bitCount, c.table);
    ASSERT_NE(target.bits, nullptr);
    // Blits of two sets of colours, then the first again by SetDIBits: with the most colours
    // the patterns of answers the section has made outnumber those it keeps.
    const std::vector<uint32_t> colours = ColoursFor(c.table, 1, c.distinct),
                                others = ColoursFor(c.table, 2, c.distinct);
    const std::vector<int> nearest = Nearest(c.table, colours);
    Source source(colours);
    ASSERT_TRUE(BitBlt(target.dc, 0, 0, kWidth, kHeight, source.section.dc, 0, 0, SRCCOPY));
    ExpectNearest("BitBlt", target.bits, c.bitCount, nearest, colours);
    {
      Source second(others);
      ASSERT_TRUE(BitBlt(target.dc, 0, 0, kWidth, kHeight, second.section.dc, 0, 0, SRCCOPY));
      ExpectNearest("BitBlt of others", target.bits, c.bitCount, Nearest(c.table, others), others);
    }
    std::memset(target.bits, 0, target.Stride() * kHeight);
    Info source32 = InfoFor(32, {});
    ASSERT_EQ(SetDIBits(target.dc, target.bitmap, 0, kHeight, Tiled(colours).data(),
                        reinterpret_cast<const BITMAPINFO*>(&source32), DIB_RGB_COLORS),
              kHeight);
    ExpectNearest("SetDIBits", target.bits, c.bitCount, nearest, colours);

    // Read from the 32-bit section, which has no table: GetDIBits hands back the one it made
    // the bits for.
    Info asked = InfoFor(c.bitCount, c.table);
    std::vector<uint8_t> read(target.Stride() * kHeight);
    ASSERT_EQ(GetDIBits(source.section.dc, source.section.bitmap, 0, kHeight, read.data(),
                        reinterpret_cast<BITMAPINFO*>(&asked), DIB_RGB_COLORS),
              kHeight);
    Table made;
    for (int i = 0; i < (1 << c.bitCount); ++i)
      made.push_back(Pixel(asked.colours[i].rgbRed, asked.colours[i].rgbGreen, asked.colours[i].rgbBlue));
    ExpectNearest("GetDIBits", read.data(), c.bitCount, Nearest(made, colours), colours);

    // A new table answers for itself, though the old one had been matched against.
    const Info changed = InfoFor(c.bitCount, c.changed);
    const UINT entries = 1u << c.bitCount;
    ASSERT_EQ(SetDIBColorTable(target.dc, 0, entries, changed.colours), entries);
    RGBQUAD now[256];
    ASSERT_EQ(GetDIBColorTable(target.dc, 0, 256, now), entries);
    EXPECT_EQ(std::memcmp(now, changed.colours, entries * sizeof(RGBQUAD)), 0);
    ASSERT_TRUE(BitBlt(target.dc, 0, 0, kWidth, kHeight, source.section.dc, 0, 0, SRCCOPY));
    ExpectNearest("BitBlt after SetDIBColorTable", target.bits, c.bitCount, Nearest(c.changed, colours), colours);
  }
}

TEST(GdiDibNearestColour, ColourTableCallsCoverTheEntriesTheTableHas) {
  Section eight(8, Greys(256));
  const RGBQUAD red{0, 0, 255, 0}, blue[3] = {{255, 0, 0, 0}, {255, 0, 0, 0}, {255, 0, 0, 0}};
  // Entries past the table's end are neither set nor read.
  EXPECT_EQ(SetDIBColorTable(eight.dc, 254, 3, blue), 2u);
  RGBQUAD read[4]{};
  EXPECT_EQ(GetDIBColorTable(eight.dc, 253, 4, read), 3u);
  EXPECT_EQ(read[0].rgbRed, 253);
  EXPECT_EQ(read[1].rgbBlue, 255);
  EXPECT_EQ(read[2].rgbRed, 0);
  EXPECT_EQ(SetDIBColorTable(eight.dc, 256, 1, &red), 0u);
  EXPECT_EQ(GetDIBColorTable(eight.dc, 256, 1, read), 0u);

  // The changed entry is the one drawing now finds.
  EXPECT_EQ(SetDIBColorTable(eight.dc, 7, 1, &red), 1u);
  HBRUSH brush = CreateSolidBrush(RGB(250, 0, 0));
  const RECT r{0, 0, 2, 1};
  FillRect(eight.dc, &r, brush);
  DeleteObject(brush);
  EXPECT_EQ(eight.bits[0], 7);
  EXPECT_EQ(GetPixel(eight.dc, 1, 0), RGB(255, 0, 0));

  // No colour table: a section of more bits, or no section.
  Section wide(24, Table{});
  EXPECT_EQ(SetDIBColorTable(wide.dc, 0, 1, &red), 0u);
  EXPECT_EQ(GetDIBColorTable(wide.dc, 0, 1, read), 0u);
  HDC plain = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SetDIBColorTable(plain, 0, 1, &red), 0u);
  DeleteDC(plain);
  SetLastError(0);
  EXPECT_EQ(SetDIBColorTable(nullptr, 0, 1, &red), 0u);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
}

}  // namespace

}  // namespace gdi_dib_nearest_colour_test
