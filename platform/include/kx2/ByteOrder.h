// Little- and big-endian loads and stores of unaligned fields, the one set every reader and
// writer of a file or packet layout uses (image codecs, compound files, resource
// containers, font tables, skin archives, collaboration packets, the engine's byte layers).
//
// Each is one unaligned access (memcpy) and, where the host's order differs, a byte swap:
// one load or store at any optimisation level, so a field just written is read back
// without a stall, and right on any host order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kx2 {

namespace byte_order {

template <class T>
constexpr T Swap(T v) {
  if constexpr (sizeof(T) == 2) {
    return static_cast<T>(__builtin_bswap16(v));
  } else if constexpr (sizeof(T) == 4) {
    return static_cast<T>(__builtin_bswap32(v));
  } else {
    static_assert(sizeof(T) == 8);
    return static_cast<T>(__builtin_bswap64(v));
  }
}

template <class T, std::endian kOrder>
inline T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return std::endian::native == kOrder ? v : Swap(v);
}

template <class T, std::endian kOrder>
inline void Store(uint8_t* p, T v) {
  if (std::endian::native != kOrder) v = Swap(v);
  std::memcpy(p, &v, sizeof v);
}

}  // namespace byte_order

inline uint16_t LoadLe16(const uint8_t* p) { return byte_order::Load<uint16_t, std::endian::little>(p); }
inline uint32_t LoadLe32(const uint8_t* p) { return byte_order::Load<uint32_t, std::endian::little>(p); }
inline uint64_t LoadLe64(const uint8_t* p) { return byte_order::Load<uint64_t, std::endian::little>(p); }
inline uint16_t LoadBe16(const uint8_t* p) { return byte_order::Load<uint16_t, std::endian::big>(p); }
inline uint32_t LoadBe32(const uint8_t* p) { return byte_order::Load<uint32_t, std::endian::big>(p); }

inline void StoreLe16(uint8_t* p, uint16_t v) { byte_order::Store<uint16_t, std::endian::little>(p, v); }
inline void StoreLe32(uint8_t* p, uint32_t v) { byte_order::Store<uint32_t, std::endian::little>(p, v); }
inline void StoreLe64(uint8_t* p, uint64_t v) { byte_order::Store<uint64_t, std::endian::little>(p, v); }
inline void StoreBe32(uint8_t* p, uint32_t v) { byte_order::Store<uint32_t, std::endian::big>(p, v); }
inline void StoreBe64(uint8_t* p, uint64_t v) { byte_order::Store<uint64_t, std::endian::big>(p, v); }

// Appends a field to a growing record.
inline void AppendLe16(std::vector<uint8_t>& out, uint16_t v) {
  uint8_t bytes[2];
  StoreLe16(bytes, v);
  out.insert(out.end(), bytes, bytes + 2);
}
inline void AppendLe32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t bytes[4];
  StoreLe32(bytes, v);
  out.insert(out.end(), bytes, bytes + 4);
}

}  // namespace kx2
