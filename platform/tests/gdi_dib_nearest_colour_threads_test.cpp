// Two threads each blitting many colours into a section of 8 bits of its own, over one colour
// table: each section's colours are matched by its own map, and both store what a section
// drawn by one thread alone stores.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <win/gdi.h>

#include "gdi_section_support.h"

namespace gdi_dib_nearest_colour_threads_test {

namespace {

constexpr int kSide = 128;

using Info = gditest::TopDownInfo;

Info InfoFor(int bitCount) {
  Info info(kSide, kSide, bitCount);
  // A cube of colours, then greys.
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<BYTE>(i < 216 ? 0 : (i - 216) * 6);
    info.colours[i] =
        i < 216 ? RGBQUAD{BYTE(i % 6 * 51), BYTE(i / 6 % 6 * 51), BYTE(i / 36 * 51), 0} : RGBQUAD{v, v, v, 0};
  }
  return info;
}

// The bits of an 8-bit section after `rounds` blits of a gradient (shifted each round, the
// last round unshifted) from a 32-bit section.
std::vector<uint8_t> Drawn(int rounds) {
  const Info wide = InfoFor(32), eight = InfoFor(8);
  gditest::SelectedSection source(reinterpret_cast<const BITMAPINFO*>(&wide));
  gditest::SelectedSection target(reinterpret_cast<const BITMAPINFO*>(&eight));
  if (!source.bits || !target.bits) return {};
  auto* pixels = reinterpret_cast<uint32_t*>(source.bits);
  for (int round = rounds - 1; round >= 0; --round) {
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        pixels[y * kSide + x] =
            uint32_t((x * 2 + round) % 256) << 16 | uint32_t((y * 2) % 256) << 8 | uint32_t((x + y + round * 7) % 256);
    if (!BitBlt(target.dc, 0, 0, kSide, kSide, source.dc, 0, 0, SRCCOPY)) return {};
  }
  return std::vector<uint8_t>(target.bits, target.bits + size_t(kSide) * kSide);
}

}  // namespace

TEST(GdiDibNearestColourThreads, EachSectionMatchesItsOwnColours) {
  const std::vector<uint8_t> alone = Drawn(1);
  ASSERT_EQ(alone.size(), size_t(kSide) * kSide);
  std::vector<uint8_t> first, second;
  std::thread one([&] { first = Drawn(12); });
  std::thread two([&] { second = Drawn(12); });
  one.join();
  two.join();
  EXPECT_EQ(first, alone);
  EXPECT_EQ(second, alone);
}

}  // namespace gdi_dib_nearest_colour_threads_test
