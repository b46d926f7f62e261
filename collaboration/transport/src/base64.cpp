// Base64 as packets travel in chat messages: standard alphabet, padding, no line breaks, strict decoding.
#include <tendril/base64.h>

#include <array>
#include <cstdint>

namespace TDRL {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalid = 0xFF;

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
  std::array<uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  for (uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr std::array<uint8_t, 256> kDecode = MakeDecodeTable();

}  // namespace

// Writes four characters for each started group of three bytes, with no terminator, so `out` must
// hold that many; `size - i >= 3` cannot underflow because `i` never passes `size`. For example, 5
// bytes give one full group and then the two-byte tail, 8 characters in all.
void Base64Encode(const unsigned char* data, size_t size, char* out) {
  size_t i = 0;
  for (; size - i >= 3; i += 3) {
    const uint32_t v = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8 | data[i + 2];
    out[0] = kAlphabet[v >> 18];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = kAlphabet[(v >> 6) & 63];
    out[3] = kAlphabet[v & 63];
    out += 4;
  }
  // A single leftover byte fills the first character and the top two bits of the second, whose low
  // four bits are zero; two '=' complete the group.
  if (size - i == 1) {
    const uint32_t v = uint32_t{data[i]} << 16;
    out[0] = kAlphabet[v >> 18];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = out[3] = '=';
  } else if (size - i == 2) {
    const uint32_t v = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8;
    out[0] = kAlphabet[v >> 18];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = kAlphabet[(v >> 6) & 63];
    out[3] = '=';
  }
}

std::string Base64Encode(const void* data, size_t size) {
  std::string text(Base64EncodedLength(size), '\0');
  Base64Encode(static_cast<const unsigned char*>(data), size, text.data());
  return text;
}

// Derives the length from the text's size and padding alone, without checking characters, e.g.
// "QUI=" gives 4 / 4 * 3 - 1 = 2. Empty text gives 0. A non-empty size that is a multiple of 4 has
// at least four characters, so `text.size() - 2` is in range.
bool Base64DecodedLength(std::string_view text, size_t& size) {
  if (text.size() % 4 != 0) return false;
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  size = text.size() / 4 * 3 - padding;
  return true;
}

// `padded` false rejects a trailing '=', which lets a caller demand whole groups. `out` must hold
// Base64DecodedLength bytes.
bool Base64Decode(std::string_view text, unsigned char* out, bool padded) {
  if (text.size() % 4 != 0) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t groups = text.size() / 4;
  size_t padding = 0;
  if (groups > 0 && text.back() == '=') {
    if (!padded) return false;
    padding = text[text.size() - 2] == '=' ? 2 : 1;
    --groups;  // the padded group is decoded below
  }
  for (size_t g = 0; g < groups; ++g, p += 4, out += 3) {
    const uint32_t a = kDecode[p[0]], b = kDecode[p[1]], c = kDecode[p[2]], d = kDecode[p[3]];
    // Every byte outside the alphabet, '=' included, decodes to 0xFF, so one mask of the top two
    // bits rejects any invalid character in the group.
    if ((a | b | c | d) & 0xC0) return false;
    const uint32_t v = a << 18 | b << 12 | c << 6 | d;
    out[0] = static_cast<unsigned char>(v >> 16);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v);
  }
  if (padding == 0) return true;
  // `p` now points at the last, padded group.
  const uint32_t a = kDecode[p[0]], b = kDecode[p[1]];
  const uint32_t c = padding == 1 ? kDecode[p[2]] : 0;
  if ((a | b | c) & 0xC0) return false;
  if (padding == 2) {
    if (b & 0x0F) return false;  // bits no byte carries must be zero
    out[0] = static_cast<unsigned char>(a << 2 | b >> 4);
    return true;
  }
  // The third character's low two bits carry no byte, so they must be zero. Tracing "QUI=": a=16,
  // b=20, c=8, so v=0x414200 and the output is 0x41 0x42.
  if (c & 0x03) return false;
  const uint32_t v = a << 18 | b << 12 | c << 6;
  out[0] = static_cast<unsigned char>(v >> 16);
  out[1] = static_cast<unsigned char>(v >> 8);
  return true;
}

}  // namespace TDRL
