// BMP: the file header over the platform's one DIB parser (the checks LoadImageW and the
// DIB calls make). Written as 24-bit rows, or 32-bit with an alpha mask (a V4 header)
// when the picture carries alpha.
#include <cstring>

#include <kx2/ByteOrder.h>

#include "../gdi/GdiObjects.h"
#include "Codec.h"

namespace kx2::imaging {
namespace {

// The file header that comes before the DIB: the two letters, then fields up to the bits offset,
// which is read from byte 10.
constexpr size_t kFileHeader = 14;

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, Picture* out) {
  // The file must hold the file header and at least a 40-byte info header, so the reads at offsets
  // 10, dib + 24 and dib + 28 stay in range.
  if (size < kFileHeader + 40 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t offBits = kx2::LoadLe32(data + 10);
  const uint8_t* dib = data + kFileHeader;
  const size_t dibSize = size - kFileHeader;
  // The header and colour table, copied so that the structures are read aligned.
  std::vector<uint8_t> aligned(dib, dib + dibSize);
  BITMAPINFOHEADER header;
  if (!gdi::ParseDib(aligned.data(), aligned.size(), false, &header)) return false;
  gdi::DibFormat format;
  if (!gdi::ReadDibFormat(reinterpret_cast<const BITMAPINFO*>(aligned.data()), DIB_RGB_COLORS, &format)) return false;
  // Rows are read at a fixed stride below, so only uncompressed and bit-field layouts pass; RLE
  // and the rest are refused.
  if (format.compression != BI_RGB && format.compression != BI_BITFIELDS) return false;
  if (!out->Allocate(format.width, format.height)) return false;
  // The bits start where the file header says, when that leaves room for every row;
  // otherwise right after the colour table.
  size_t bits = format.headerSize;
  // Bytes that every row together needs, e.g. a stride of 12 and a height of 10 need 120.
  const size_t need = format.stride * size_t(format.height);
  // offBits counts from the start of the file, so kFileHeader is taken off to get an offset into
  // dib; offBits 54 with a 40-byte header gives bits = 40.
  if (offBits >= kFileHeader + format.headerSize && offBits - kFileHeader <= dibSize &&
      dibSize - (offBits - kFileHeader) >= need)
    bits = offBits - kFileHeader;
  // The colour-table fallback is checked here too; either way the loop below never reads past the
  // buffer.
  if (bits > dibSize || dibSize - bits < need) return false;
  const uint32_t headerBytes = kx2::LoadLe32(dib);
  // A V4 or later header keeps its alpha mask at offset 52, after the red, green and blue masks,
  // so the header must reach 56 bytes; only a mask of exactly the top byte counts as alpha.
  const bool alphaMask = format.bitCount == 32 && headerBytes >= 56 && kx2::LoadLe32(dib + 52) == 0xFF000000u;
  out->hasAlpha = alphaMask;
  std::vector<uint32_t> row(size_t(format.width));
  for (int y = 0; y < format.height; ++y) {
    // Rows are stored bottom-up unless the header says top-down, so output row 0 reads stored row
    // height - 1.
    const int stored = format.topDown ? y : format.height - 1 - y;
    const uint8_t* src = aligned.data() + bits + size_t(stored) * format.stride;
    gdi::DibRowToPixels(format, src, row.data(), format.width);
    uint8_t* dst = out->Row(y);
    for (int x = 0; x < format.width; ++x) {
      const uint32_t v = row[size_t(x)];
      dst[x * 4] = uint8_t(v), dst[x * 4 + 1] = uint8_t(v >> 8), dst[x * 4 + 2] = uint8_t(v >> 16);
      dst[x * 4 + 3] = alphaMask ? src[x * 4 + 3] : 255;
    }
  }
  // Pels per metre at offsets 24 and 28; times 0.0254 gives dots per inch, e.g. 3780 gives about
  // 96. Non-positive values keep Picture's 96.
  const int32_t ppmX = int32_t(kx2::LoadLe32(dib + 24)), ppmY = int32_t(kx2::LoadLe32(dib + 28));
  if (ppmX > 0 && ppmY > 0) out->dpiX = float(ppmX * 0.0254), out->dpiY = float(ppmY * 0.0254);
  return true;
}

bool EncodeBmp(const PixelsView& in, std::vector<uint8_t>* out) {
  const uint32_t infoSize = in.withAlpha ? 108 : 40;
  const uint32_t bpp = in.withAlpha ? 32 : 24;
  // Rows are padded to 4 bytes: width 3 at 24 bpp is 72 bits, (72 + 31) / 32 = 3 words, so 12
  // bytes.
  const uint64_t stride = ((uint64_t(in.width) * bpp + 31) / 32) * 4;
  const uint64_t imageSize = stride * uint64_t(in.height);
  // The file size goes into a 32-bit field, so any larger image is refused.
  if (imageSize + kFileHeader + infoSize > 0xFFFFFFFFull) return false;
  std::vector<uint8_t>& o = *out;
  o.clear();
  o.reserve(size_t(kFileHeader + infoSize + imageSize));
  o.push_back('B'), o.push_back('M');
  kx2::AppendLe32(o, uint32_t(kFileHeader + infoSize + imageSize));
  kx2::AppendLe32(o, 0);
  // The bits begin right after the two headers; no colour table is written.
  kx2::AppendLe32(o, uint32_t(kFileHeader + infoSize));
  kx2::AppendLe32(o, infoSize);
  kx2::AppendLe32(o, uint32_t(in.width));
  // A positive height marks the rows as bottom-up, which is why the loop below writes the last row
  // first.
  kx2::AppendLe32(o, uint32_t(in.height));  // bottom-up
  kx2::AppendLe16(o, 1);
  kx2::AppendLe16(o, bpp);
  kx2::AppendLe32(o, in.withAlpha ? BI_BITFIELDS : BI_RGB);
  kx2::AppendLe32(o, uint32_t(imageSize));
  kx2::AppendLe32(o, Kx2PelsPerMeter(in.dpiX > 0 ? in.dpiX : 96));
  kx2::AppendLe32(o, Kx2PelsPerMeter(in.dpiY > 0 ? in.dpiY : 96));
  kx2::AppendLe32(o, 0);
  kx2::AppendLe32(o, 0);
  if (in.withAlpha) {
    // Masks for blue, green, red, alpha bytes in that order in each pixel; with the colour space
    // and the 12 words below they fill the 108-byte V4 header.
    kx2::AppendLe32(o, 0x00FF0000), kx2::AppendLe32(o, 0x0000FF00), kx2::AppendLe32(o, 0x000000FF),
        kx2::AppendLe32(o, 0xFF000000);
    kx2::AppendLe32(o, 0x73524742);                      // 'sRGB'
    for (int i = 0; i < 12; ++i) kx2::AppendLe32(o, 0);  // endpoints and gamma
  }
  for (int y = in.height - 1; y >= 0; --y) {
    const uint8_t* p = in.Row(y);
    const size_t start = o.size();
    for (int x = 0; x < in.width; ++x, p += 4) {
      o.push_back(p[0]), o.push_back(p[1]), o.push_back(p[2]);
      if (in.withAlpha) o.push_back(p[3]);
    }
    // Pads the row up to the stride with zeros.
    o.resize(start + size_t(stride), 0);
  }
  return true;
}

}  // namespace kx2::imaging
