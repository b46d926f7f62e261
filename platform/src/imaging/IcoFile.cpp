// Icon files: a directory of images, each a PNG or a DIB with its AND mask. The largest
// image (then the deepest) is the picture.
#include <cstring>
#include <vector>

#include <kx2/ByteOrder.h>

#include "Codec.h"

namespace kx2::imaging {
namespace {

constexpr size_t kDirectoryHeader = 6;
constexpr size_t kDirectoryEntry = 16;

}  // namespace

bool DecodeIcoFile(const uint8_t* data, size_t size, Picture* out) {
  // Reserved must be 0 and the type must be 1 (icon); any other type is refused.
  if (!data || size < kDirectoryHeader || kx2::LoadLe16(data) != 0 || kx2::LoadLe16(data + 2) != 1) return false;
  const size_t count = kx2::LoadLe16(data + 4);
  // The whole directory of 16-byte entries must lie inside the data.
  if (count == 0 || kDirectoryHeader + count * kDirectoryEntry > size) return false;
  size_t best = count;
  uint64_t bestScore = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = data + kDirectoryHeader + i * kDirectoryEntry;
    const uint32_t bytes = kx2::LoadLe32(e + 8), offset = kx2::LoadLe32(e + 12);
    // An entry with no bytes or with data past the end is skipped; if every entry is skipped the
    // call fails.
    if (bytes == 0 || offset > size || bytes > size - offset) continue;
    // A stored width or height of 0 means 256.
    const uint64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    // Area sits above the low 8 bits and the bit count fills them, so area wins first and depth
    // breaks ties; 32x32 at 32 bpp scores (1024 << 8) | 32.
    const uint64_t score = (w * h << 8) | kx2::LoadLe16(e + 6);
    // On equal scores the earlier entry is kept.
    if (best == count || score > bestScore) best = i, bestScore = score;
  }
  if (best == count) return false;
  const uint8_t* e = data + kDirectoryHeader + best * kDirectoryEntry;
  const uint8_t* image = data + kx2::LoadLe32(e + 12);
  const size_t bytes = kx2::LoadLe32(e + 8);
  static const uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
  if (bytes >= 4 && std::memcmp(image, kPng, 4) == 0) return DecodePng(image, bytes, out);
  return DecodeDibIcon(std::vector<uint8_t>(image, image + bytes), out);
}

}  // namespace kx2::imaging
