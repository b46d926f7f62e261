// DIB layouts: checking a BITMAPINFO and converting rows between a DIB's stored format and
// the 32-bit pixels every bitmap keeps.
#include <cstring>

#include "GdiObjects.h"
#include "kx2/ByteOrder.h"
#include "kx2/PointerArgs.h"

namespace kx2::gdi {
namespace {

// Counts the zero bits below a mask's lowest set bit, which is how far a field must be shifted
// down to reach bit 0; a zero mask gives 0, since the loop would never end on it.
int Shift(uint32_t mask) {
  int s = 0;
  if (!mask) return 0;
  while (!(mask & 1)) mask >>= 1, ++s;
  return s;
}

// Counts the set bits by clearing the lowest one each turn; for example, 0x07E0 takes six turns
// and gives 6.
int Bits(uint32_t mask) {
  int n = 0;
  for (; mask; mask &= mask - 1) ++n;
  return n;
}

// A colour field of a masked pixel: where it sits and how wide it is, found once per row
// rather than once per pixel.
struct Field {
  // A zero mask stands for an absent channel: Read gives 0 for it, and Write places nothing.
  uint32_t mask = 0;
  int shift = 0, bits = 0;
  explicit Field(uint32_t m) : mask(m), shift(Shift(m)), bits(Bits(m)) {}

  // The field widened (or narrowed) to 8 bits.
  uint32_t Read(uint32_t value) const {
    if (!mask) return 0;
    const uint32_t v = (value & mask) >> shift;
    // A field of 8 bits or more keeps only its top 8 bits; for example, a 10-bit value of 1023
    // shifted down by 2 gives 255.
    if (bits >= 8) return v >> (bits - 8);
    // The field repeated below itself, so that the full field gives 255.
    uint32_t out = v << (8 - bits);
    // For example, a 5-bit value of 31 becomes 248, then 248 | 7 = 255; a value of 16 becomes 128
    // | 4 = 132. A 1-bit field doubles its filled width each turn until all 8 bits are set.
    for (int filled = bits; filled < 8; filled += bits) out |= out >> bits;
    return out;
  }

  // An 8-bit channel placed in the field.
  uint32_t Write(uint32_t channel) const {
    if (!mask) return 0;
    // The inverse of Read's widening: a narrower field keeps the channel's top bits, and a wider
    // one leaves its new low bits zero.
    const uint32_t v = bits >= 8 ? channel << (bits - 8) : channel >> (8 - bits);
    return (v << shift) & mask;
  }
};

struct Fields {
  Field red, green, blue;
  explicit Fields(const uint32_t* masks) : red(masks[0]), green(masks[1]), blue(masks[2]) {}
  // Rebuilds a 0x00RRGGBB pixel from the three masked fields.
  uint32_t Unpack(uint32_t v) const { return red.Read(v) << 16 | green.Read(v) << 8 | blue.Read(v); }
  uint32_t Pack(uint32_t pixel) const {
    return red.Write((pixel >> 16) & 0xFF) | green.Write((pixel >> 8) & 0xFF) | blue.Write(pixel & 0xFF);
  }
};

// Gives the index of the table entry with the least squared RGB distance to the pixel. An exact
// match returns at once, and on a tie the earlier index wins. An empty table gives 0.
int Nearest(const std::vector<uint32_t>& table, uint32_t pixel) {
  int best = 0;
  long bestDistance = -1;
  for (size_t i = 0; i < table.size(); ++i) {
    const uint32_t c = table[i];
    if ((c & 0xFFFFFF) == (pixel & 0xFFFFFF)) return static_cast<int>(i);
    const long dr = long((c >> 16) & 0xFF) - long((pixel >> 16) & 0xFF);
    const long dg = long((c >> 8) & 0xFF) - long((pixel >> 8) & 0xFF);
    const long db = long(c & 0xFF) - long(pixel & 0xFF);
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = static_cast<int>(i);
  }
  return best;
}

// The colour table's entry for a pixel, remembered by a section and for a run of one colour.
class PaletteMatch {
 public:
  explicit PaletteMatch(const DibFormat& f) : f_(f) {}
  int operator()(uint32_t pixel) {
    pixel &= 0xFFFFFF;
    // Consecutive pixels of one colour reuse the last answer. The starting lastPixel_ can never
    // equal a pixel masked to 24 bits, so the first call always looks the pixel up.
    if (pixel == lastPixel_) return lastIndex_;
    lastPixel_ = pixel;
    // A table of 16 entries or fewer is searched sooner than the memory is asked.
    if (!f_.nearest || f_.colours.size() <= 16) return lastIndex_ = Nearest(f_.colours, pixel);
    // The multiplied pixel's top 8 bits pick one of the 256 slots, so different pixels can share a
    // slot. A slot keeps pixel + 1 above an 8-bit index; a palette here has at most 256 entries,
    // so the index fits.
    uint64_t& slot = f_.nearest->entries[(pixel * 0x9E3779B1u) >> 24];
    // Since pixel + 1 is at least 1, a slot holding 0 never matches any pixel. A slot that another
    // pixel filled fails this check and is overwritten below.
    if (slot >> 8 == uint64_t{pixel} + 1) return lastIndex_ = static_cast<int>(slot & 0xFF);
    lastIndex_ = Nearest(f_.colours, pixel);
    slot = (uint64_t{pixel} + 1) << 8 | static_cast<uint64_t>(lastIndex_);
    return lastIndex_;
  }

 private:
  const DibFormat& f_;
  uint32_t lastPixel_ = 0xFFFFFFFF;
  int lastIndex_ = 0;
};

}  // namespace

bool ReadDibFormat(const BITMAPINFO* info, UINT usage, DibFormat* out) {
  if (kx2::NotAPointer(info)) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Rejected are headers shorter than BITMAPINFOHEADER or longer than 1024 bytes, widths outside
  // 1..32767, heights of zero or beyond ±32767, and any plane count other than one.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024 || h.biWidth <= 0 || h.biWidth > 32767 ||
      h.biHeight == 0 || h.biHeight > 32767 || h.biHeight < -32767 || h.biPlanes != 1)
    return false;
  DibFormat f;
  f.width = h.biWidth;
  f.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // A negative height means the rows are stored top row first; the height itself is always kept
  // positive.
  f.topDown = h.biHeight < 0;
  f.bitCount = h.biBitCount;
  f.compression = h.biCompression;
  switch (f.bitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
      if (f.compression != BI_RGB) return false;
      break;
    case 16:
    case 32:
      if (f.compression != BI_RGB && f.compression != BI_BITFIELDS) return false;
      break;
    default:
      return false;
  }
  const uint8_t* after = reinterpret_cast<const uint8_t*>(info) + h.biSize;
  if (f.compression == BI_BITFIELDS) {
    // The masks follow a 40-byte header; larger headers carry them inside.
    const uint8_t* m = h.biSize == sizeof(BITMAPINFOHEADER) ? after : reinterpret_cast<const uint8_t*>(info) + 40;
    // The masks are copied as raw bytes into f.masks.
    std::memcpy(f.masks, m, sizeof f.masks);
    if (h.biSize == sizeof(BITMAPINFOHEADER)) after += 12;
    for (uint32_t mask : f.masks) {
      // A mask is one run of bits.
      if (mask && ((mask >> Shift(mask)) & ((mask >> Shift(mask)) + 1))) return false;
    }
  } else if (f.bitCount == 16) {
    // An uncompressed 16-bit DIB is read as 5-5-5, using the same masks that BI_BITFIELDS would
    // give.
    f.masks[0] = 0x7C00, f.masks[1] = 0x03E0, f.masks[2] = 0x001F;
  }
  if (f.bitCount <= 8) {
    const uint32_t max = 1u << f.bitCount;
    // A biClrUsed of zero means a full table. A table larger than the bit depth can index is
    // refused.
    uint32_t used = h.biClrUsed ? h.biClrUsed : max;
    if (used > max) return false;
    // The table is padded with black up to 2^bitCount entries. Every index that the pixel bits can
    // hold then reads a real entry, even when biClrUsed names fewer.
    f.colours.resize(max, 0);
    for (uint32_t i = 0; i < used; ++i) {
      if (usage == DIB_PAL_COLORS) {
        // Indices into a palette we do not keep: read as the default palette's greys.
        const uint16_t index = kx2::LoadLe16(after + i * 2);
        const uint32_t g = index & 0xFF;
        f.colours[i] = g << 16 | g << 8 | g;
      } else {
        const uint8_t* q = after + i * 4;
        // RGBQUAD entries are stored as blue, green, red and a reserved byte; they are packed here
        // as 0x00RRGGBB.
        f.colours[i] = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
      }
    }
    // The entries move `after` past the table, so headerSize ends where the pixel bits begin.
    after += usage == DIB_PAL_COLORS ? used * 2 : used * 4;
  }
  // Each row is padded to whole 32-bit words. For example, 3 pixels at 24 bits are 72 bits, so (72
  // + 31) / 32 = 3 words, which is 12 bytes.
  f.stride = ((static_cast<size_t>(f.width) * f.bitCount + 31) / 32) * 4;
  // The whole image must fit in 0x7FFFFFFF bytes.
  if (f.stride * static_cast<size_t>(f.height) > 0x7FFFFFFF) return false;
  f.headerSize = static_cast<size_t>(after - reinterpret_cast<const uint8_t*>(info));
  *out = std::move(f);
  return true;
}

void DibRowToPixels(const DibFormat& f, const uint8_t* row, uint32_t* out, int count) {
  switch (f.bitCount) {
    case 1:
      // In 1-bit rows the leftmost pixel is the most significant bit of each byte.
      for (int x = 0; x < count; ++x) out[x] = f.colours[(row[x >> 3] >> (7 - (x & 7))) & 1];
      break;
    case 4:
      // In 4-bit rows the even pixel is the high nibble.
      for (int x = 0; x < count; ++x) out[x] = f.colours[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
      break;
    case 8:
      for (int x = 0; x < count; ++x) out[x] = f.colours[row[x]];
      break;
    case 16: {
      const bool is565 = f.masks[0] == 0xF800 && f.masks[1] == 0x07E0 && f.masks[2] == 0x001F;
      if (is565 || (f.masks[0] == 0x7C00 && f.masks[1] == 0x03E0 && f.masks[2] == 0x001F)) {
        // The two usual layouts in straight arithmetic, which the compiler runs several pixels at once.
        const int greenBits = is565 ? 6 : 5, redShift = is565 ? 11 : 10;
        for (int x = 0; x < count; ++x) {
          const uint32_t v = kx2::LoadLe16(row + x * 2);
          const uint32_t r = (v >> redShift) & 31, g = (v >> 5) & ((1u << greenBits) - 1), b = v & 31;
          // Each channel is widened by repeating its top bits below itself, so a full field gives
          // 255. For example, a 5-bit value of 31 gives 248 | 7, and a 6-bit value of 63 gives 252
          // | 3.
          const uint32_t g8 = is565 ? (g << 2 | g >> 4) : (g << 3 | g >> 2);
          out[x] = (r << 3 | r >> 2) << 16 | g8 << 8 | (b << 3 | b >> 2);
        }
        break;
      }
      const Fields fields(f.masks);
      for (int x = 0; x < count; ++x) out[x] = fields.Unpack(kx2::LoadLe16(row + x * 2));
      break;
    }
    case 24: {
      // Four pixels from three little-endian words: a third of the loads of byte by byte,
      // for the large 24-bit images (banners, photographs) loaded whole.
      int x = 0;
      for (; x + 4 <= count; x += 4, row += 12) {
        const uint32_t w0 = kx2::LoadLe32(row), w1 = kx2::LoadLe32(row + 4), w2 = kx2::LoadLe32(row + 8);
        out[x] = w0 & 0xFFFFFF;
        // Pixel 1 is byte 3 of w0 followed by bytes 0 and 1 of w1, and pixel 2 is bytes 2 and 3 of
        // w1 followed by byte 0 of w2. Each output keeps its top byte zero.
        out[x + 1] = w0 >> 24 | (w1 & 0xFFFF) << 8;
        out[x + 2] = w1 >> 16 | (w2 & 0xFF) << 16;
        out[x + 3] = w2 >> 8;
      }
      // This finishes the last zero to three pixels one byte at a time.
      for (; x < count; ++x, row += 3) out[x] = uint32_t(row[2]) << 16 | row[1] << 8 | row[0];
      break;
    }
    case 32:
      if (f.compression == BI_RGB) {
        // Uncompressed 32-bit rows are copied as they are, including the fourth byte.
        std::memcpy(out, row, static_cast<size_t>(count) * 4);
      } else {
        const Fields fields(f.masks);
        for (int x = 0; x < count; ++x) out[x] = fields.Unpack(kx2::LoadLe32(row + x * 4));
      }
      break;
  }
}

void PixelsToDibRow(const DibFormat& f, const uint32_t* in, uint8_t* row, int count) {
  switch (f.bitCount) {
    case 1:
    case 4:
    case 8: {
      const int per = 8 / f.bitCount;
      // The row is zeroed first because the indices are ORed into place; this also clears the
      // unused bits of a partly used last byte. For example, 10 pixels at 1 bit clear 2 bytes.
      std::memset(row, 0, (static_cast<size_t>(count) + per - 1) / per);
      // One matcher serves the whole row, so its last-pixel memory carries from one pixel to the
      // next.
      PaletteMatch match(f);
      for (int x = 0; x < count; ++x) {
        const PackedPlace p = PackedPixel(f.bitCount, x);
        row[p.byte] |= static_cast<uint8_t>(match(in[x]) << p.shift);
      }
      break;
    }
    case 16: {
      const bool is565 = f.masks[0] == 0xF800 && f.masks[1] == 0x07E0 && f.masks[2] == 0x001F;
      if (is565 || (f.masks[0] == 0x7C00 && f.masks[1] == 0x03E0 && f.masks[2] == 0x001F)) {
        // The top bits of each channel, in the two usual layouts.
        for (int x = 0; x < count; ++x) {
          const uint32_t p = in[x];
          // Each channel keeps its top bits. For example, in 5-6-5, bits 23..19 of the pixel
          // (red's top five) move to bits 15..11.
          const uint32_t v = is565 ? ((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F)
                                   : ((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F);
          // The 16-bit value is written low byte first.
          row[x * 2] = static_cast<uint8_t>(v), row[x * 2 + 1] = static_cast<uint8_t>(v >> 8);
        }
        break;
      }
      const Fields fields(f.masks);
      for (int x = 0; x < count; ++x) {
        const uint32_t v = fields.Pack(in[x]);
        row[x * 2] = static_cast<uint8_t>(v), row[x * 2 + 1] = static_cast<uint8_t>(v >> 8);
      }
      break;
    }
    case 24:
      for (int x = 0; x < count; ++x) {
        row[x * 3] = static_cast<uint8_t>(in[x]);
        row[x * 3 + 1] = static_cast<uint8_t>(in[x] >> 8);
        row[x * 3 + 2] = static_cast<uint8_t>(in[x] >> 16);
      }
      break;
    case 32:
      if (f.compression == BI_RGB) {
        std::memcpy(row, in, static_cast<size_t>(count) * 4);
      } else {
        const Fields fields(f.masks);
        for (int x = 0; x < count; ++x) {
          const uint32_t v = fields.Pack(in[x]);
          // The packed value is copied in host byte order.
          std::memcpy(row + x * 4, &v, 4);
        }
      }
      break;
  }
}

void DibSpanToPixels(const DibFormat& f, const uint8_t* row, int x, uint32_t* out, int count) {
  // At 8 bits or more, a span is a row starting x whole pixels in, so the row conversion does the
  // work.
  if (f.bitCount >= 8) return DibRowToPixels(f, row + static_cast<size_t>(x) * (f.bitCount / 8), out, count);
  const int field = (1 << f.bitCount) - 1;
  for (int i = 0; i < count; ++i) {
    const PackedPlace p = PackedPixel(f.bitCount, x + i);
    // Smaller pixels are unpacked one by one, because the span may start in the middle of a byte.
    out[i] = f.colours[static_cast<size_t>((row[p.byte] >> p.shift) & field)];
  }
}

void PixelsToDibSpan(const DibFormat& f, const uint32_t* in, uint8_t* row, int x, int count) {
  if (f.bitCount > 8) return PixelsToDibRow(f, in, row + static_cast<size_t>(x) * (f.bitCount / 8), count);
  PaletteMatch match(f);
  if (f.bitCount == 8) {
    // Each 8-bit index is written into its own byte; bytes outside the span are not touched.
    for (int i = 0; i < count; ++i) row[x + i] = static_cast<uint8_t>(match(in[i]));
    return;
  }
  const int field = (1 << f.bitCount) - 1;
  for (int i = 0; i < count; ++i) {
    const PackedPlace p = PackedPixel(f.bitCount, x + i);
    // Each index is put in with a read, mask and write, so neighbouring pixels in the same byte
    // outside the span keep their bits. The row path would zero whole bytes.
    row[p.byte] = static_cast<uint8_t>((row[p.byte] & ~(field << p.shift)) | (match(in[i]) << p.shift));
  }
}

bool ParseDib(const uint8_t* data, size_t size, bool maskRows, BITMAPINFOHEADER* header) {
  // Checks that a packed DIB's header, colour table and bits all lie within `size` bytes. The
  // header is written out only when the check succeeds.
  if (!data || size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);  // little-endian fields, as this build
  // The height limit is twice the width limit, leaving room for a height that also counts a mask
  // below the image.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biWidth > 0x8000 || h.biHeight > 0x10000 || h.biHeight < -0x8000 || h.biPlanes != 1)
    return false;
  switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  // The compression must be one of two kinds; it is not checked against the bit depth.
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return false;
  uint64_t colours = h.biClrUsed;
  // Past 8 bits, only an explicit biClrUsed adds table bytes.
  if (colours == 0 && h.biBitCount <= 8) colours = 1u << h.biBitCount;
  if (colours > 256 && h.biBitCount <= 8) return false;
  uint64_t table = colours * 4;
  // Bitfield masks after a 40-byte header add 12 bytes to the table.
  if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER)) table += 12;
  // All sizes are computed in 64 bits, so no size within these limits can overflow.
  uint64_t rows = h.biHeight < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(h.biHeight)) : h.biHeight;
  const uint64_t stride = ((static_cast<uint64_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  uint64_t bits = stride * rows;
  if (maskRows) {
    // The height counts the colour image and the 1-bit mask below it.
    rows /= 2;
    // The mask has 1 bit per pixel, with each row padded to 32-bit words.
    const uint64_t maskStride = ((static_cast<uint64_t>(h.biWidth) + 31) / 32) * 4;
    bits = stride * rows + maskStride * rows;
  }
  if (h.biSize + table + bits > size) return false;
  *header = h;
  return true;
}

}  // namespace kx2::gdi
