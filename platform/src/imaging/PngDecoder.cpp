// PNG through libpng's simplified reader; the resolution from the pHYs chunk.
#include <png.h>

#include <cstring>

#include "Codec.h"
#include "kx2/ByteOrder.h"

namespace kx2::imaging {
namespace {

// pHYs in pixels per metre, unit 1; anything else leaves 96.
void ReadResolution(const uint8_t* data, size_t size, Picture* out) {
  size_t at = 8;
  while (at + 12 <= size) {
    const uint32_t length = LoadBe32(data + at);
    if (length > size - at - 12) return;
    const uint8_t* type = data + at + 4;
    if (!memcmp(type, "IDAT", 4)) return;
    if (!memcmp(type, "pHYs", 4) && length == 9) {
      const uint8_t* body = data + at + 8;
      const uint32_t x = LoadBe32(body), y = LoadBe32(body + 4);
      if (body[8] == 1 && x && y) {
        out->dpiX = float(x * 0.0254);
        out->dpiY = float(y * 0.0254);
      }
      return;
    }
    at += 12 + length;
  }
}

// True when every chunk up to IEND lies within the data. libpng allocates an ancillary
// chunk at the length its header claims before reading it, and the simplified reader
// offers no hold on its allocation limit: a 43-byte file claiming a 2 GB text chunk would
// cost 2 GB. A chunk that runs past the data is damage in any case.
bool ChunksFitData(const uint8_t* data, size_t size) {
  size_t at = 8;
  while (at + 8 <= size) {
    const uint32_t length = LoadBe32(data + at);
    if (length > size - at - 8 || size - at - 8 - length < 4) return false;
    if (!memcmp(data + at + 4, "IEND", 4)) return true;
    at += 12 + size_t{length};
  }
  // A file cut inside a chunk header: libpng refuses it without allocating.
  return true;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Picture* out) {
  if (!ChunksFitData(data, size)) return false;
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  if (!out->Allocate(image.width, image.height)) {
    png_image_free(&image);
    return false;
  }
  out->hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;
  if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr) || PNG_IMAGE_FAILED(image)) {
    png_image_free(&image);
    return false;
  }
  ReadResolution(data, size, out);
  return true;
}

}  // namespace kx2::imaging
