// The one set of little- and big-endian loads and stores (kx2/ByteOrder.h) that every file
// and packet layout reads and writes through: each width and order at an unaligned place,
// and stores that touch their own bytes only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kx2/ByteOrder.h"

namespace byte_order_test {

namespace {

// Bytes 0x01 0x02 ... 0x09 one byte past an aligned start.
struct Field {
  uint8_t bytes[16] = {};
  uint8_t* at = bytes + 1;
  Field() {
    for (int i = 0; i < 9; ++i) at[i] = static_cast<uint8_t>(i + 1);
  }
};

TEST(ByteOrder, LoadsReadEachOrderAtAnyAlignment) {
  Field f;
  EXPECT_EQ(kx2::LoadLe16(f.at), 0x0201u);
  EXPECT_EQ(kx2::LoadLe32(f.at), 0x04030201u);
  EXPECT_EQ(kx2::LoadLe64(f.at), 0x0807060504030201ull);
  EXPECT_EQ(kx2::LoadBe16(f.at), 0x0102u);
  EXPECT_EQ(kx2::LoadBe32(f.at), 0x01020304u);
  const uint8_t high[4] = {0xFF, 0xFE, 0x80, 0x7F};  // no sign spreads from a high byte
  EXPECT_EQ(kx2::LoadLe32(high), 0x7F80FEFFu);
  EXPECT_EQ(kx2::LoadBe32(high), 0xFFFE807Fu);
}

TEST(ByteOrder, StoresWriteTheirBytesOnlyAndReadBack) {
  struct Case {
    const char* what;
    void (*store)(uint8_t*);
    std::vector<uint8_t> expected;
  } cases[] = {
      {"le16", [](uint8_t* p) { kx2::StoreLe16(p, 0xA1B2); }, {0xB2, 0xA1}},
      {"le32", [](uint8_t* p) { kx2::StoreLe32(p, 0xA1B2C3D4); }, {0xD4, 0xC3, 0xB2, 0xA1}},
      {"le64",
       [](uint8_t* p) { kx2::StoreLe64(p, 0x0102030405060708ull); },
       {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
      {"be32", [](uint8_t* p) { kx2::StoreBe32(p, 0xA1B2C3D4); }, {0xA1, 0xB2, 0xC3, 0xD4}},
      {"be64",
       [](uint8_t* p) { kx2::StoreBe64(p, 0x0102030405060708ull); },
       {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}},
  };
  for (const Case& c : cases) {
    uint8_t bytes[12];
    std::fill(std::begin(bytes), std::end(bytes), 0xEE);
    c.store(bytes + 1);
    EXPECT_EQ(bytes[0], 0xEE) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(bytes + 1, bytes + 1 + c.expected.size()), c.expected) << c.what;
    EXPECT_EQ(bytes[1 + c.expected.size()], 0xEE) << c.what;
  }

  std::vector<uint8_t> record;
  kx2::AppendLe16(record, 0x0102);
  kx2::AppendLe32(record, 0x03040506);
  EXPECT_EQ(record, (std::vector<uint8_t>{0x02, 0x01, 0x06, 0x05, 0x04, 0x03}));
}

}  // namespace

}  // namespace byte_order_test
