// The platform's one PNG writer: libpng into the target as kx2/OutputFile.h writes one (a
// file through a temporary one renamed into place once complete, a device or a pipe
// straight through).
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <kx2/ErrorBoundary.h>
#include <kx2/ImageCodec.h>
#include <kx2/OutputFile.h>
#include <kx2/PathMap.h>
#include <win/kernel.h>

namespace {

struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

// Rows go to libpng straight from the caller's 32-bit pixels: libpng swaps blue and red and
// drops the fourth byte itself, so no copy of the picture is made. Large pictures are what
// this writer is for (map renders of tens of megapixels): Deflate's fastest level and the
// UP filter on every row write them at a fraction of the adaptive filter's cost (which
// filters each row five ways to pick one) for a few percent more bytes.
bool WriteFile(FILE* file, const uint8_t* pixels, int width, int height, ptrdiff_t stride, bool alpha) {
  PngWrite w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!w.png) return false;
  w.info = png_create_info_struct(w.png);
  if (!w.info) return false;
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_init_io(w.png, file);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(w.png, 1);
  png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(w.png, w.info);
  png_set_bgr(w.png);
  if (!alpha) png_set_filler(w.png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < height; ++y) png_write_row(w.png, pixels + stride * y);
  png_write_end(w.png, w.info);
  return true;
}

}  // namespace

KX2_EXPORT BOOL Kx2WritePng(LPCWSTR path, const uint8_t* pixels, int width, int height, ptrdiff_t stride,
                            BOOL withAlpha) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    if (!path || !pixels || width <= 0 || height <= 0 || width > KX2_IMAGE_MAX_SIDE || height > KX2_IMAGE_MAX_SIDE) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    DWORD error = ERROR_PATH_NOT_FOUND;
    const std::optional<std::string> mapped = kx2::ToPosixPath(path, &error);
    if (!mapped) {
      SetLastError(error);
      return FALSE;
    }
    kx2::OutputFile output(*mapped);
    if (!output.IsOpen()) return FALSE;
    // Deflate hands over small pieces: a large buffer writes them in few calls.
    std::setvbuf(output.Stream(), nullptr, _IOFBF, 1 << 20);
    if (!WriteFile(output.Stream(), pixels, width, height, stride, withAlpha != FALSE)) {
      SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
      return FALSE;
    }
    return output.Commit() ? TRUE : FALSE;
  });
}
