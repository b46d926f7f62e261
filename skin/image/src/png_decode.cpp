// Decoding PNG through libpng, with its error jumps kept inside this file.
#include "png_decode.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <kx2/ByteOrder.h>
#include <kx2/ImageCodec.h>

namespace ornatex::png {
namespace {

// Allocation cap for one ancillary chunk (or a compressed chunk's inflated text): far above
// what a skin's picture carries, far below what a hostile one could ask for.
constexpr png_alloc_size_t kChunkMallocMax = 4u << 20;

struct Source {
  ReadFn read;
  void* context;
  // Bytes the stream holds past what has been read.
  uint64_t left;
  // The chunk stream as it passes through: what is left of the current chunk (its data
  // and CRC), and how much of the next chunk's 8-byte header has been seen.
  uint64_t inChunk;
  uint8_t header[8];
  size_t headerHeld;
};

uint32_t Be32(const uint8_t* p) { return kx2::LoadBe32(p); }

// Follows the chunk headers in the bytes libpng reads: a chunk that claims more bytes than
// the stream has left is refused as its header arrives, before libpng allocates it (it
// allocates an ancillary chunk at its claimed length, past its own limit, which it only
// warns about).
void WatchChunks(png_structp png, Source& source, const uint8_t* data, size_t length) {
  size_t at = 0;
  while (at < length) {
    if (source.inChunk > 0) {
      const size_t skip = static_cast<size_t>(std::min<uint64_t>(source.inChunk, length - at));
      source.inChunk -= skip;
      at += skip;
      continue;
    }
    source.header[source.headerHeld++] = data[at++];
    if (source.headerHeld < sizeof source.header) continue;
    source.headerHeld = 0;
    source.inChunk = uint64_t{Be32(source.header)} + 4;
    if (source.inChunk > source.left + (length - at)) png_error(png, "a chunk runs past the end of the data");
  }
}

// Errors end the decoding at its jump point; the message is not needed.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void OnRead(png_structp png, png_bytep data, size_t length) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->read(source->context, data, length) != length) png_error(png, "the data end early");
  source->left = length < source->left ? source->left - length : 0;
  WatchChunks(png, *source, data, length);
}

}  // namespace

bool Decode(ReadFn read, void* context, uint64_t available, Decoded* out) {
  uint8_t signature[8];
  if (read(context, signature, sizeof signature) != sizeof signature || png_sig_cmp(signature, 0, 8) != 0) return false;
  // Debian's libpng 1.6 accepts only its own version here.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  Source source{read, context, available > sizeof signature ? available - sizeof signature : 0, 0, {}, 0};
  // Changed after the jump point and read after a jump back: volatile.
  uint8_t* volatile pixels = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    std::free(rows);
    std::free(pixels);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_user_limits(png, KX2_IMAGE_MAX_SIDE, KX2_IMAGE_MAX_SIDE);
  png_set_chunk_malloc_max(png, kChunkMallocMax);
  png_set_read_fn(png, &source, OnRead);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
  if (depth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
  if (depth < 8) png_set_expand(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_expand(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  double fileGamma = 0;
  if (png_get_gAMA(png, info, &fileGamma)) png_set_gamma(png, 2.2, fileGamma);

  png_read_update_info(png, info);
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
  const size_t rowBytes = png_get_rowbytes(png, info);
  const int channels = png_get_channels(png, info);
  if (width == 0 || height == 0 || (channels != 3 && channels != 4) || depth != 8 ||
      rowBytes < static_cast<size_t>(width) * channels || rowBytes > SIZE_MAX / height)
    png_error(png, "unsupported layout");
  pixels = static_cast<uint8_t*>(std::malloc(rowBytes * height));
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (!pixels || !rows) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + rowBytes * y;
  png_read_image(png, rows);
  png_read_end(png, nullptr);

  std::free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  out->pixels = pixels;
  out->width = width;
  out->height = height;
  out->channels = channels;
  out->rowBytes = rowBytes;
  return true;
}

}  // namespace ornatex::png
