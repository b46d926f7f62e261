// The codec area's entry points: signature sniffing, header size probes, decoding by
// format, and encoding into a file as kx2/OutputFile.h writes one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <kx2/ErrorBoundary.h>
#include <kx2/PathMap.h>
#include <kx2/OutputFile.h>
#include <win/kernel.h>

#include <kx2/ByteOrder.h>

#include "Codec.h"

namespace kx2::imaging {

// Both probes and decoders accept a side only in 1 .. KX2_IMAGE_MAX_SIDE.
bool SideAllowed(long long side) { return side > 0 && side <= KX2_IMAGE_MAX_SIDE; }

bool Picture::Allocate(long long w, long long h) {
  if (!SideAllowed(w) || !SideAllowed(h)) return false;
  width = int(w), height = int(h);
  // The pixels start zeroed, which is fully transparent black.
  pixels.assign(size_t(w) * size_t(h) * 4, 0);
  return true;
}

namespace {

// Walks the markers after SOI: 0xFF fill bytes are skipped, and SOI, RST0-7 and TEM carry no
// length, so they are stepped over.
bool ProbeJpeg(const uint8_t* d, size_t n, int* w, int* h) {
  size_t at = 2;
  while (at + 4 <= n) {
    if (d[at] != 0xFF) return false;
    const uint8_t marker = d[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    const uint16_t length = kx2::LoadBe16(d + at + 2);
    if (length < 2) return false;
    // Start-of-frame markers are C0-CF except C4, C8 and CC; the frame header holds length,
    // precision, then height at +5 and width at +7.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > n) return false;
      *h = kx2::LoadBe16(d + at + 5), *w = kx2::LoadBe16(d + at + 7);
      return true;
    }
    // The segment length counts its own two bytes, so the step is the two marker bytes plus
    // length.
    at += 2 + length;
  }
  return false;
}

// A GIF's picture is its logical screen; a screen side of 0 takes the first frame's
// extent, which lies behind the colour table and any extensions.
bool ProbeGif(const uint8_t* d, size_t n, int* w, int* h) {
  // Signature (6) plus logical screen descriptor (7).
  if (n < 13) return false;
  const int screenW = kx2::LoadLe16(d + 6), screenH = kx2::LoadLe16(d + 8);
  size_t at = 13;
  // A global colour table holds 3 * 2^(n+1) bytes; n = 7 gives 768.
  if (d[10] & 0x80) at += size_t(3) << ((d[10] & 7) + 1);
  // Only a zero screen side needs the first frame, found by skipping extensions up to the 0x2C
  // image separator.
  while (screenW == 0 || screenH == 0) {
    if (at >= n) return false;
    if (d[at] == 0x2C) {
      // The separator and four 16-bit fields: left, top, width, height.
      if (n - at < 9) return false;
      *w = int(GifPictureSide(screenW, kx2::LoadLe16(d + at + 1), kx2::LoadLe16(d + at + 5)));
      *h = int(GifPictureSide(screenH, kx2::LoadLe16(d + at + 3), kx2::LoadLe16(d + at + 7)));
      return true;
    }
    if (d[at] != 0x21) return false;
    at += 2;  // the introducer and the label, then sub-blocks up to an empty one
    while (at < n && d[at] != 0) at += size_t(d[at]) + 1;
    ++at;
  }
  *w = screenW, *h = screenH;
  return true;
}

// Kx2SniffImage has already seen at least 8 bytes, so the order mark and the IFD offset at 4 are
// present.
bool ProbeTiff(const uint8_t* d, size_t n, int* w, int* h) {
  const bool le = d[0] == 'I';
  auto u16 = [&](size_t at) { return le ? kx2::LoadLe16(d + at) : kx2::LoadBe16(d + at); };
  auto u32 = [&](size_t at) { return le ? kx2::LoadLe32(d + at) : kx2::LoadBe32(d + at); };
  const uint32_t ifd = u32(4);
  // An offset below 8 would point into the header; the entry count needs 2 bytes.
  if (ifd < 8 || ifd > n || n - ifd < 2) return false;
  const uint16_t count = u16(ifd);
  long long width = -1, height = -1;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t e = ifd + 2 + size_t(i) * 12;
    if (e + 12 > n) return false;
    const uint16_t tag = u16(e), type = u16(e + 2);
    // A SHORT (type 3) value sits in the first two bytes of the value field; any other type is
    // read as 32 bits.
    const uint32_t value = type == 3 ? u16(e + 8) : u32(e + 8);
    if (tag == 256) width = value;
    if (tag == 257) height = value;
  }
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return false;
  *w = int(width), *h = int(height);
  return true;
}

bool ReadWholeFile(LPCWSTR path, std::vector<uint8_t>* out) {
  DWORD error = ERROR_PATH_NOT_FOUND;
  const std::optional<std::string> mapped = kx2::ToPosixPath(path, &error);
  if (!mapped) {
    SetLastError(error);
    return false;
  }
  FILE* file = std::fopen(mapped->c_str(), "rb");
  if (!file) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out->insert(out->end(), buffer, buffer + n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) SetLastError(ERROR_READ_FAULT);
  return !failed;
}

// A failed write returns before Commit, so the output is not committed.
bool WriteAtomically(LPCWSTR path, const std::vector<uint8_t>& bytes) {
  DWORD error = ERROR_PATH_NOT_FOUND;
  const std::optional<std::string> mapped = kx2::ToPosixPath(path, &error);
  if (!mapped) {
    SetLastError(error);
    return false;
  }
  kx2::OutputFile output(*mapped);
  if (!output.IsOpen()) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), output.Stream()) != bytes.size()) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  return output.Commit();
}

bool DecodeAny(const uint8_t* data, size_t size, Kx2DecodedImage* out) {
  if (!out) return false;
  // Zeroed first, so on failure the caller sees null pixels.
  memset(out, 0, sizeof *out);
  Picture picture;
  const int format = Kx2SniffImage(data, size);
  bool ok = false;
  switch (format) {
    case KX2_IMAGE_PNG:
      ok = DecodePng(data, size, &picture);
      break;
    case KX2_IMAGE_JPEG:
      ok = DecodeJpeg(data, size, &picture);
      break;
    case KX2_IMAGE_GIF:
      ok = DecodeGif(data, size, &picture);
      break;
    case KX2_IMAGE_TIFF:
      ok = DecodeTiff(data, size, &picture);
      break;
    case KX2_IMAGE_BMP:
      ok = DecodeBmp(data, size, &picture);
      break;
    default:
      break;
  }
  if (!ok) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  // Copied into malloc memory so that Kx2FreeDecodedImage's free can release it; a failed
  // allocation is thrown, not returned as false.
  uint8_t* pixels = static_cast<uint8_t*>(malloc(picture.pixels.size()));
  if (!pixels) throw std::bad_alloc();
  memcpy(pixels, picture.pixels.data(), picture.pixels.size());
  *out = Kx2DecodedImage{
      pixels, picture.width, picture.height, picture.dpiX, picture.dpiY, format, picture.hasAlpha ? TRUE : FALSE};
  return true;
}

}  // namespace
}  // namespace kx2::imaging

using namespace kx2::imaging;

KX2_EXPORT int Kx2SniffImage(const uint8_t* d, size_t n) {
  if (!d) return KX2_IMAGE_UNKNOWN;
  if (n >= 8 && !memcmp(d, "\x89PNG\r\n\x1a\n", 8)) return KX2_IMAGE_PNG;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return KX2_IMAGE_JPEG;
  if (n >= 6 && (!memcmp(d, "GIF87a", 6) || !memcmp(d, "GIF89a", 6))) return KX2_IMAGE_GIF;
  // Eight bytes are demanded though four are compared, because ProbeTiff reads the IFD offset at
  // 4.
  if (n >= 8 && (!memcmp(d, "II*\0", 4) || !memcmp(d, "MM\0*", 4))) return KX2_IMAGE_TIFF;
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return KX2_IMAGE_BMP;
  return KX2_IMAGE_UNKNOWN;
}

KX2_EXPORT BOOL Kx2ProbeImageSize(const uint8_t* d, size_t n, int* width, int* height) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    int w = 0, h = 0;
    bool ok = false;
    switch (Kx2SniffImage(d, n)) {
      case KX2_IMAGE_PNG:
        // IHDR follows the 8-byte signature and a 4-byte length; width is at 16, height at 20, and
        // each is capped at INT32_MAX, which SideAllowed then refuses.
        ok = n >= 24 && !memcmp(d + 12, "IHDR", 4);
        if (ok)
          w = int(std::min<uint32_t>(kx2::LoadBe32(d + 16), INT32_MAX)),
          h = int(std::min<uint32_t>(kx2::LoadBe32(d + 20), INT32_MAX));
        break;
      case KX2_IMAGE_JPEG:
        ok = ProbeJpeg(d, n, &w, &h);
        break;
      case KX2_IMAGE_GIF:
        ok = ProbeGif(d, n, &w, &h);
        break;
      case KX2_IMAGE_TIFF:
        ok = ProbeTiff(d, n, &w, &h);
        break;
      case KX2_IMAGE_BMP:
        // The info header size at 14 must be at least 40; a negative height means top-down, and
        // INT32_MIN turns into 0 so it is refused rather than negated.
        ok = n >= 26 && kx2::LoadLe32(d + 14) >= 40;
        if (ok) {
          const int32_t bw = int32_t(kx2::LoadLe32(d + 18)), bh = int32_t(kx2::LoadLe32(d + 22));
          w = bw, h = bh == INT32_MIN ? 0 : (bh < 0 ? -bh : bh);
        }
        break;
      default:
        break;
    }
    // Either output pointer may be null, so a caller can check that the size is allowed without
    // reading it back.
    if (!ok || !SideAllowed(w) || !SideAllowed(h)) return FALSE;
    if (width) *width = w;
    if (height) *height = h;
    return TRUE;
  });
}

KX2_EXPORT BOOL Kx2DecodeImage(const uint8_t* data, size_t size, Kx2DecodedImage* out) {
  return kx2::Guard(FALSE, [&] { return data && DecodeAny(data, size, out); });
}

KX2_EXPORT BOOL Kx2DecodeImageFile(LPCWSTR path, Kx2DecodedImage* out) {
  return kx2::Guard(FALSE, [&] {
    std::vector<uint8_t> bytes;
    if (!path || !ReadWholeFile(path, &bytes)) return false;
    return DecodeAny(bytes.data(), bytes.size(), out);
  });
}

KX2_EXPORT void Kx2FreeDecodedImage(Kx2DecodedImage* image) {
  if (!image) return;
  free(image->pixels);
  // Nulled so that a second call passes free a null pointer.
  image->pixels = nullptr;
}

KX2_EXPORT BOOL Kx2EncodeImageFile(LPCWSTR path, int format, const uint8_t* pixels, int width, int height,
                                   ptrdiff_t stride, BOOL withAlpha, float dpiX, float dpiY, int quality) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    if (!path || !pixels || !SideAllowed(width) || !SideAllowed(height)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // PNG goes straight to Kx2WritePng; dpi and quality are not passed to it.
    if (format == KX2_IMAGE_PNG) return Kx2WritePng(path, pixels, width, height, stride, withAlpha);
    const PixelsView view{pixels, width, height, stride, withAlpha != FALSE, dpiX, dpiY, quality};
    std::vector<uint8_t> bytes;
    bool ok = false;
    switch (format) {
      case KX2_IMAGE_JPEG:
        ok = EncodeJpeg(view, &bytes);
        break;
      case KX2_IMAGE_GIF:
        ok = EncodeGif(view, &bytes);
        break;
      case KX2_IMAGE_TIFF:
        ok = EncodeTiff(view, &bytes);
        break;
      case KX2_IMAGE_BMP:
        ok = EncodeBmp(view, &bytes);
        break;
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!ok) {
      SetLastError(ERROR_WRITE_FAULT);
      return FALSE;
    }
    // The image is fully encoded in memory before the file is touched, so a failed encode leaves
    // any existing file alone.
    return WriteAtomically(path, bytes) ? TRUE : FALSE;
  });
}
