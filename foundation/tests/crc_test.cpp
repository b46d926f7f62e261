// CRC-32 of the compression streams, against zlib's.
#include "basalt/base_compress.h"
#include "compress/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace crc_test {

namespace {

using Basalt::Base::BaseCompress;

// A call with no data resets the register to 0xFFFFFFFF and returns 0, discarding 12345. Each
// later call returns the finished CRC of everything since the reset, while the register keeps
// running.
TEST(Crc32, KnownValues) {
  ULONG state = 12345;
  EXPECT_EQ(BaseCompress::UpdateCRC(&state, nullptr, 0), 0u);
  EXPECT_EQ(state, 0xFFFFFFFFu);
  EXPECT_EQ(BaseCompress::UpdateCRC(&state, "abc", 3), 0x352441C2u);
  // Continuing the same register: the CRC of everything since the reset.
  EXPECT_EQ(BaseCompress::UpdateCRC(&state, "defghijklmnopqrstuvwxyz", 23),
            crc32(0, reinterpret_cast<const Bytef*>("abcdefghijklmnopqrstuvwxyz"), 26));
  // Resets again, so "123456789" is checked on its own.
  BaseCompress::UpdateCRC(&state, nullptr, 0);
  EXPECT_EQ(BaseCompress::UpdateCRC(&state, "123456789", 9), 0xCBF43926u);
}

// Both versions take and return the register without the final inversion, hence the ~ on either
// side. Lengths 0 to 600 at offsets 0, 5, 10 and 15 cover unaligned starts and every short tail.
TEST(Crc32, EveryLengthAndAlignmentMatchesZlib) {
  std::mt19937 rng(1);
  std::vector<uint8_t> data(4096 + 64);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  for (size_t offset = 0; offset < 16; offset += 5) {
    for (size_t len = 0; len <= 600; ++len) {
      const uint8_t* p = data.data() + offset;
      const uint32_t expected = crc32(0, p, static_cast<uInt>(len));
      EXPECT_EQ(~Basalt::Base::Compress::Crc32Update(~0u, p, len), expected) << len;
      EXPECT_EQ(~Basalt::Base::Compress::Crc32UpdatePortable(~0u, p, len), expected) << len;
    }
  }
  EXPECT_EQ(~Basalt::Base::Compress::Crc32Update(~0u, data.data(), 4096), crc32(0, data.data(), 4096));
}

}  // namespace

}  // namespace crc_test
