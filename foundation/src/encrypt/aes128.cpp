// The AES-128 forward cipher the password encryption runs on.
#include "encrypt/aes128.h"

#include <array>

#include <kx2/ByteOrder.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Basalt::Base::Encrypt {
namespace {

// Multiplies by 2 in GF(2^8): shift left and, when the top bit falls out, reduce by
// x^8+x^4+x^3+x+1. Example: 0x80 gives 0x1B.
constexpr uint8_t Xtime(uint8_t b) { return static_cast<uint8_t>((b << 1) ^ ((b & 0x80) ? 0x1B : 0)); }

// The S-box: multiplicative inverse in GF(2^8) (through powers of the generator 3),
// then the affine transform.
constexpr std::array<uint8_t, 256> MakeSbox() {
  std::array<uint8_t, 256> power{}, log{};
  uint8_t x = 1;
  // Walks the powers of the generator 3, since x ^ Xtime(x) is x times 3, so power[i] = 3^i and
  // log inverts it for every nonzero byte.
  for (int i = 0; i < 255; ++i) {
    power[i] = x;
    log[x] = static_cast<uint8_t>(i);
    x = static_cast<uint8_t>(x ^ Xtime(x));
  }
  std::array<uint8_t, 256> inverse{};
  // The inverse of a is 3^(255 - log a), because 3^255 = 1; the % 255 maps a = 1 to power[0] = 1.
  // Entry 0 stays 0, so S-box[0] comes out as 0x63.
  for (int a = 1; a < 256; ++a) inverse[a] = power[(255 - log[a]) % 255];
  std::array<uint8_t, 256> s{};
  for (int i = 0; i < 256; ++i) {
    const uint8_t b = inverse[i];
    auto rotl = [](uint8_t v, int n) { return static_cast<uint8_t>((v << n) | (v >> (8 - n))); };
    s[i] = static_cast<uint8_t>(b ^ rotl(b, 1) ^ rotl(b, 2) ^ rotl(b, 3) ^ rotl(b, 4) ^ 0x63);
  }
  return s;
}
constexpr std::array<uint8_t, 256> kSbox = MakeSbox();

// Round tables: SubBytes and MixColumns of one byte as a big-endian column,
// rotated for each row.
using Table = std::array<uint32_t, 256>;
// Each entry is the MixColumns column of one S-box output s, top byte first: 2s, s, s, 3s.
// Rotating right by 8 per row gives what a byte of row 1, 2 or 3 contributes, so a round is four
// lookups and XORs per column.
constexpr Table MakeTe(int rotation) {
  Table t{};
  for (int i = 0; i < 256; ++i) {
    const uint8_t s = kSbox[i];
    const uint32_t col =
        (uint32_t{Xtime(s)} << 24) | (uint32_t{s} << 16) | (uint32_t{s} << 8) | static_cast<uint8_t>(Xtime(s) ^ s);
    t[i] = rotation ? (col >> (8 * rotation)) | (col << (32 - 8 * rotation)) : col;
  }
  return t;
}
constexpr Table kTe0 = MakeTe(0), kTe1 = MakeTe(1), kTe2 = MakeTe(2), kTe3 = MakeTe(3);

using kx2::LoadBe32;
using kx2::StoreBe32;

}  // namespace

void ExpandKey128(const uint8_t key[16], Aes128Schedule& ks) {
  uint32_t* w = ks.words;
  for (int i = 0; i < 4; ++i) w[i] = LoadBe32(key + 4 * i);
  uint8_t rcon = 1;
  // Words 4..43 make eleven round keys; every fourth word is rotated, substituted and given the
  // round constant, which doubles each time: 1, 2, 4 ... 0x80, then 0x1B and 0x36.
  for (int i = 4; i < 44; ++i) {
    uint32_t t = w[i - 1];
    if (i % 4 == 0) {
      t = (t << 8) | (t >> 24);
      t = (uint32_t{kSbox[t >> 24]} << 24) | (uint32_t{kSbox[(t >> 16) & 0xFF]} << 16) |
          (uint32_t{kSbox[(t >> 8) & 0xFF]} << 8) | kSbox[t & 0xFF];
      t ^= uint32_t{rcon} << 24;
      rcon = Xtime(rcon);
    }
    w[i] = w[i - 4] ^ t;
  }
  // The same words in byte order, which the AES-NI paths read as 16-byte round keys with aligned
  // loads.
  for (int i = 0; i < 44; ++i) StoreBe32(ks.bytes + 4 * i, w[i]);
}

void EncryptBlockPortable(const Aes128Schedule& ks, const uint8_t in[16], uint8_t out[16]) {
  const uint32_t* rk = ks.words;
  uint32_t s0 = LoadBe32(in) ^ rk[0], s1 = LoadBe32(in + 4) ^ rk[1];
  uint32_t s2 = LoadBe32(in + 8) ^ rk[2], s3 = LoadBe32(in + 12) ^ rk[3];
  for (int r = 1; r < 10; ++r) {
    rk += 4;
    // Column j takes row 0 from column j, row 1 from j+1, row 2 from j+2 and row 3 from j+3, so
    // the indices do ShiftRows while the tables do SubBytes and MixColumns.
    const uint32_t t0 = kTe0[s0 >> 24] ^ kTe1[(s1 >> 16) & 0xFF] ^ kTe2[(s2 >> 8) & 0xFF] ^ kTe3[s3 & 0xFF] ^ rk[0];
    const uint32_t t1 = kTe0[s1 >> 24] ^ kTe1[(s2 >> 16) & 0xFF] ^ kTe2[(s3 >> 8) & 0xFF] ^ kTe3[s0 & 0xFF] ^ rk[1];
    const uint32_t t2 = kTe0[s2 >> 24] ^ kTe1[(s3 >> 16) & 0xFF] ^ kTe2[(s0 >> 8) & 0xFF] ^ kTe3[s1 & 0xFF] ^ rk[2];
    const uint32_t t3 = kTe0[s3 >> 24] ^ kTe1[(s0 >> 16) & 0xFF] ^ kTe2[(s1 >> 8) & 0xFF] ^ kTe3[s2 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  // The tenth round has no MixColumns: bytes go straight through the S-box with the same shifted
  // choice, then meet words 40..43.
  auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (uint32_t{kSbox[a >> 24]} << 24) | (uint32_t{kSbox[(b >> 16) & 0xFF]} << 16) |
           (uint32_t{kSbox[(c >> 8) & 0xFF]} << 8) | kSbox[d & 0xFF];
  };
  StoreBe32(out, last(s0, s1, s2, s3) ^ rk[0]);
  StoreBe32(out + 4, last(s1, s2, s3, s0) ^ rk[1]);
  StoreBe32(out + 8, last(s2, s3, s0, s1) ^ rk[2]);
  StoreBe32(out + 12, last(s3, s0, s1, s2) ^ rk[3]);
}

#if defined(__x86_64__)
bool HasAesNi() {
  // Checked once and cached; SSSE3 is required too because the CFB path builds its blocks with a
  // byte shuffle.
  static const bool has = __builtin_cpu_supports("aes") && __builtin_cpu_supports("ssse3");
  return has;
}

__attribute__((target("aes,ssse3"))) void EncryptBlockAesNi(const Aes128Schedule& ks, const uint8_t in[16],
                                                            uint8_t out[16]) {
  const auto* rk = reinterpret_cast<const __m128i*>(ks.bytes);
  __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), _mm_load_si128(rk));
  for (int r = 1; r < 10; ++r) x = _mm_aesenc_si128(x, _mm_load_si128(rk + r));
  x = _mm_aesenclast_si128(x, _mm_load_si128(rk + 10));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
}
#else
bool HasAesNi() { return false; }
void EncryptBlockAesNi(const Aes128Schedule& ks, const uint8_t in[16], uint8_t out[16]) {
  EncryptBlockPortable(ks, in, out);
}
#endif

}  // namespace Basalt::Base::Encrypt
