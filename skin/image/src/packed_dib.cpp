// Reading the header, masks, colour table and pixels of a packed DIB.
#include "packed_dib.h"

#include <cstring>

#include <kx2/ImageCodec.h>

#include <kx2/ByteOrder.h>

namespace ornatex {
namespace {

// The BI_BITFIELDS compression value: three 32-bit colour masks accompany the header.
constexpr uint32_t kBitFields = 3;

}  // namespace

// out->header is filled before any check, so it may change even when false is returned; on success
// out->pixels points into data, which must outlive the result.
bool ParsePackedDib(const uint8_t* data, size_t size, PackedDib* out) {
  if (!data || size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER& h = out->header;
  h.biSize = kx2::LoadLe32(data);
  h.biWidth = static_cast<LONG>(kx2::LoadLe32(data + 4));
  h.biHeight = static_cast<LONG>(kx2::LoadLe32(data + 8));
  h.biPlanes = kx2::LoadLe16(data + 12);
  h.biBitCount = kx2::LoadLe16(data + 14);
  h.biCompression = kx2::LoadLe32(data + 16);
  h.biSizeImage = kx2::LoadLe32(data + 20);
  h.biXPelsPerMeter = static_cast<LONG>(kx2::LoadLe32(data + 24));
  h.biYPelsPerMeter = static_cast<LONG>(kx2::LoadLe32(data + 28));
  h.biClrUsed = kx2::LoadLe32(data + 32);
  h.biClrImportant = kx2::LoadLe32(data + 36);
  // The header may be larger than 40 bytes but must fit in the data.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size) return false;
  const int64_t width = h.biWidth;
  const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : int64_t{h.biHeight};
  if (width <= 0 || height == 0 || width > KX2_IMAGE_MAX_SIDE || height > KX2_IMAGE_MAX_SIDE) return false;
  const int bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (h.biCompression != BI_RGB && !(h.biCompression == kBitFields && (bits == 16 || bits == 32))) return false;
  // Colour masks follow a 40-byte header; a larger header holds them itself, right after
  // its first 40 bytes. GDI reads them after the 40-byte header either way.
  const bool bitFields = h.biCompression == kBitFields;
  // A larger header must hold all three masks: 44 bytes is refused, while 52 or more is accepted.
  if (bitFields && h.biSize > sizeof(BITMAPINFOHEADER) && h.biSize < sizeof(BITMAPINFOHEADER) + 12) return false;
  const uint64_t masks = bitFields && h.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0;
  uint64_t colors = h.biClrUsed;
  if (bits <= 8) {
    // A zero count means the full table, 256 entries at 8 bits; more than the depth allows is
    // refused.
    if (colors == 0) colors = uint64_t{1} << bits;
    if (colors > (uint64_t{1} << bits)) return false;
  }
  const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  const uint64_t pixelBytes = stride * static_cast<uint64_t>(height);
  const uint64_t pixelsAt = h.biSize + masks + colors * 4;
  // Checked as a difference so the sum cannot overflow. For 4 by 2 at 8 bits with 2 colours, the
  // stride is 4 and the 8 pixel bytes start at 48, so 56 bytes are needed.
  if (pixelsAt > size || pixelBytes > size - pixelsAt) return false;
  // GDI reads a 40-byte header followed by the masks and the table.
  out->info.assign(sizeof(BITMAPINFOHEADER) + (bitFields ? 12 : 0) + (bits <= 8 ? colors * 4 : 0), 0);
  BITMAPINFOHEADER plain = h;
  plain.biSize = sizeof(BITMAPINFOHEADER);
  // The table size is made explicit, so GDI reads exactly the entries copied below.
  plain.biClrUsed = bits <= 8 ? static_cast<DWORD>(colors) : 0;
  std::memcpy(out->info.data(), &plain, sizeof plain);
  if (bitFields) std::memcpy(out->info.data() + sizeof plain, data + (masks ? h.biSize : sizeof(BITMAPINFOHEADER)), 12);
  // Masks and table share the offset after the header: masks only go with 16 or 32 bits, and a
  // table only with 8 or fewer.
  if (bits <= 8) std::memcpy(out->info.data() + sizeof plain, data + h.biSize, colors * 4);
  out->pixels = data + pixelsAt;
  out->pixelBytes = pixelBytes;
  out->stride = stride;
  return true;
}

// 24 and 32 bits become a DIB section with the pixels copied; lower depths become a
// device-compatible bitmap through CreateDIBitmap. The caller owns the result, which is null on
// failure.
HBITMAP BitmapFromPackedDib(const PackedDib& dib) {
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.info.data());
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = nullptr;
  if (dib.header.biBitCount >= 24) {
    void* bits = nullptr;
    bitmap = CreateDIBSection(screen, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) std::memcpy(bits, dib.pixels, dib.pixelBytes);
  } else {
    bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, dib.pixels, info, DIB_RGB_COLORS);
  }
  ReleaseDC(nullptr, screen);
  return bitmap;
}

}  // namespace ornatex
