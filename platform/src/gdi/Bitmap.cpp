// Bitmaps: 32-bit pixels (1-bit bitmaps keep black and white pixels), DIB sections over
// the caller's bits, and the calls that make and read them.
//
// A bitmap's pixels come zeroed (PixelStore.cpp): a large one on fresh pages, which cost no
// memory until its rows are drawn on or read. The screen's (GetDC(nullptr), the size of all
// monitors) reads black until something draws on it.
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <kx2/Assert.h>
#include <kx2/ErrorBoundary.h>
#include <kx2/PointerArgs.h>
#include <win/kernel.h>

#include "Dc.h"

namespace kx2::gdi {

// The Cairo surface exists only after Surface() has been called, so it is destroyed only if
// present. dibBits is set only for DIB sections; std::free on a null pointer does nothing.
Bitmap::~Bitmap() {
  if (surface_) cairo_surface_destroy(surface_);
  std::free(dibBits);
}

// Each side must be 1 to 32767. The pixel store holds one 32-bit value per pixel, even for a 1-bit
// bitmap, and its row stride equals the width. For example, 100x50 gives 5000 pixels with a stride
// of 100. A false result leaves the bitmap unchanged.
bool Bitmap::Allocate(int w, int h, int bits) {
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return false;
  // Sizes whose byte count overflows a 32-bit DWORD (as biSizeImage) are refused.
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4 > 0x7FFFFFFF) return false;
  // Any requested bit count other than 1 is recorded as 32. The byte test above refuses w*h over
  // 536870911, so 32767x32767 fails even though each side passes.
  width = w, height = h, bitsPixel = bits == 1 ? 1 : 32;
  own.Reset(static_cast<size_t>(w) * static_cast<size_t>(h));
  pixels = own.data();
  stride = w;
  return true;
}

// These whole-bitmap forms do nothing for a plain bitmap or a shared section, because the area
// forms return early when there are no separate DIB bits.
void Bitmap::ImportDib() { ImportDib(RECT{0, 0, width, height}); }
void Bitmap::ExportDib() { ExportDib(RECT{0, 0, width, height}); }

namespace {

// Each stored row's span of `area` within the bitmap: the row's first stored byte, the span's
// first pixel and how many, and the bitmap row.
template <class F>
void ForEachDibSpan(const Bitmap& b, const RECT& area, F&& span) {
  // The area is clamped to the bitmap. An empty vertical range makes both loops run zero times. An
  // empty horizontal range returns before any row address is formed.
  const int left = std::max<int>(area.left, 0), right = std::min<int>(area.right, b.width);
  const int top = std::max<int>(area.top, 0), bottom = std::min<int>(area.bottom, b.height);
  if (left >= right) return;
  auto row = [&](int y) {
    // A bottom-up DIB stores bitmap row y at stored row height-1-y. With a height of 10, row 0
    // lives in the last stored row, 9.
    const int stored = b.dib.topDown ? y : b.height - 1 - y;
    return static_cast<uint8_t*>(b.dibBits) + static_cast<size_t>(stored) * b.dib.stride;
  };
  // A small area's rows lie a stride apart, each likely out of the cache: all are asked for
  // at once, so that their loads overlap rather than wait one after the other.
  const size_t first = static_cast<size_t>(left) * static_cast<size_t>(b.dib.bitCount) / 8;
  if (bottom - top <= 64)
    for (int y = top; y < bottom; ++y) __builtin_prefetch(row(y) + first);
  for (int y = top; y < bottom; ++y) span(row(y), left, right - left, y);
}

}  // namespace

// Converts the DIB bytes under area into the 32-bit pixels. It is skipped when there are no DIB
// bits, and for a shared section, whose pixels are the DIB bits themselves.
void Bitmap::ImportDib(const RECT& area) {
  if (!dibBits || shared) return;
  ForEachDibSpan(*this, area,
                 [&](const uint8_t* row, int x, int count, int y) { DibSpanToPixels(dib, row, x, Row(y) + x, count); });
}

// The reverse of ImportDib: writes the 32-bit pixels under area back into the DIB bytes, so the
// bits the caller holds show what was drawn.
void Bitmap::ExportDib(const RECT& area) {
  if (!dibBits || shared) return;
  ForEachDibSpan(*this, area,
                 [&](uint8_t* row, int x, int count, int y) { PixelsToDibSpan(dib, Row(y) + x, row, x, count); });
}

// Writes one pixel value straight into the DIB bytes over area. It does not touch the 32-bit pixel
// copy.
void Bitmap::FillDib(const RECT& area, uint32_t pixel) {
  KX2_ASSERT(dibBits && !shared);
  const int bits = dib.bitCount;
  if (bits < 8) {
    // The pixel's index, then whole bytes of it between the span's partial end bytes.
    uint8_t one = 0;
    // The pixel is converted as a one-pixel span at x 0, which puts its index in the top bits of
    // `one`. For 4 bits, index 5 comes out as 0x50, and shifting right by 4 gives 5.
    PixelsToDibSpan(dib, &pixel, &one, 0, 1);
    const int per = 8 / bits;
    const int index = one >> (8 - bits);
    uint8_t repeated = 0;
    // Fills every field of a byte with the index. A 4-bit index of 5 gives 0x55; a 1-bit index of
    // 1 gives 0xFF.
    for (int k = 0; k < per; ++k) repeated = static_cast<uint8_t>(repeated << bits | index);
    const int field = (1 << bits) - 1;
    // Writes a single packed pixel. It clears that pixel's field at the shift PackedPixel reports,
    // then ORs in the index.
    auto put = [&](uint8_t* row, int at) {
      const PackedPlace p = PackedPixel(bits, at);
      row[p.byte] = static_cast<uint8_t>((row[p.byte] & ~(field << p.shift)) | (index << p.shift));
    };
    ForEachDibSpan(*this, area, [&](uint8_t* row, int x, int count, int) {
      int at = x;
      const int end = x + count;
      // Pixels are put one by one until `at` reaches a byte boundary. Whole bytes are then set in
      // one memset, and the tail is put singly. For example, at 1 bit with x 3 and count 20:
      // pixels 3..7 go singly, one byte covers 8..15, and 16..22 go singly.
      for (; at < end && (at & (per - 1)); ++at) put(row, at);
      const int whole = (end - at) / per;
      std::memset(row + PackedPixel(bits, at).byte, repeated, static_cast<size_t>(whole));
      for (at += whole * per; at < end; ++at) put(row, at);
    });
    return;
  }
  // At 8 bits and above, each pixel fills whole bytes. Every row's span has the same x and count,
  // so only the first row is converted and the later rows copy its bytes.
  std::vector<uint32_t> same;
  const uint8_t* first = nullptr;
  const size_t bytes = static_cast<size_t>(bits / 8);
  ForEachDibSpan(*this, area, [&](uint8_t* row, int x, int count, int) {
    if (first) {
      // Every row holds the bytes of the first.
      std::memcpy(row + static_cast<size_t>(x) * bytes, first, static_cast<size_t>(count) * bytes);
      return;
    }
    same.assign(static_cast<size_t>(count), pixel);
    PixelsToDibSpan(dib, same.data(), row, x, count);
    first = row + static_cast<size_t>(x) * bytes;
  });
}

// The surface is made on the first call over the current pixels, with the stride given in bytes.
// RGB24 leaves each pixel's top byte unused. The surface is kept until destruction.
cairo_surface_t* Bitmap::Surface() {
  if (!surface_)
    surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, width,
                                                   height, static_cast<int>(stride * 4));
  return surface_;
}

namespace {

// A new section over zeroed bits in the format of `f`.
std::shared_ptr<Bitmap> MakeSection(const DibFormat& f) {
  auto b = std::make_shared<Bitmap>();
  const size_t bytes = f.stride * static_cast<size_t>(f.height);
  // At least one byte is allocated, so even an empty format yields non-null dibBits, which
  // ImportDib, ExportDib and IsDibSection-style checks rely on. A failed allocation throws
  // bad_alloc.
  b->dibBits = std::calloc(bytes ? bytes : 1, 1);
  if (!b->dibBits) throw std::bad_alloc();
  b->dib = f;
  // A section always reports 32 bits per pixel for its pixel store. The DIB's own depth stays in
  // dib.bitCount.
  b->width = f.width, b->height = f.height, b->bitsPixel = 32;
  // Bits can be drawn on directly when they are 32-bit and either BI_RGB or have masks matching
  // the pixel layout (red 0xFF0000, green 0xFF00, blue 0xFF).
  const bool plain32 = f.bitCount == 32 && (f.compression == BI_RGB ||
                                            (f.masks[0] == 0xFF0000 && f.masks[1] == 0xFF00 && f.masks[2] == 0xFF));
  if (plain32) {
    // The caller's bits are the pixels themselves, a bottom-up section's read from its last
    // stored row up: nothing to copy around drawing.
    b->shared = true;
    b->dib.compression = f.compression;
    const ptrdiff_t rowPixels = static_cast<ptrdiff_t>(f.stride / 4);
    // For a bottom-up section, pixels starts at the last stored row and the stride is negative.
    // With a height of 4 and 10 pixels per row, row 0 starts at pixel 30 and row 1 at pixel 20.
    b->pixels = static_cast<uint32_t*>(b->dibBits) + (f.topDown ? 0 : (f.height - 1) * rowPixels);
    b->stride = f.topDown ? rowPixels : -rowPixels;
  } else {
    // Other formats get their own zeroed pixel copy. ImportDib then fills it from the zeroed bits,
    // and sections of 8 bits or fewer also get a NearestColours.
    b->own.Reset(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
    b->pixels = b->own.data();
    b->stride = f.width;
    if (f.bitCount <= 8) b->dib.nearest = std::make_shared<NearestColours>();
    b->ImportDib();
  }
  return b;
}

// The rows [start, start + lines) of a DIB in scan order map to bitmap rows.
int RowOfScan(const DibFormat& f, int scan, int bitmapHeight) {
  // Scan lines count in stored order. In a bottom-up DIB of height 10, scan 0 is row 9. A row at
  // or past the bitmap's height gives -1, and callers skip it.
  const int fromTop = f.topDown ? scan : f.height - 1 - scan;
  return fromTop < bitmapHeight ? fromTop : -1;
}

void DefaultColours(DibFormat& f) {
  // The table has 2^bitCount entries, all starting at black. A 1-bit table becomes black and
  // white, and a 4-bit table gets the 16 fixed colours.
  f.colours.assign(static_cast<size_t>(1) << f.bitCount, 0);
  if (f.bitCount == 1) {
    f.colours[1] = 0xFFFFFF;
  } else if (f.bitCount == 4) {
    static const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                     0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) f.colours[i] = vga[i];
  } else {
    // Otherwise, the first 216 entries form a 6x6x6 cube in steps of 51. The remaining entries
    // form a grey ramp.
    int i = 0;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) f.colours[i++] = uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | b * 51;
    for (; i < 256; ++i) {
      // The ramp runs from 0 at entry 216 to 255 at entry 255. Entry 235 gives 19*255/39 = 124.
      const uint32_t v = static_cast<uint32_t>((i - 216) * 255 / 39);
      f.colours[i] = v << 16 | v << 8 | v;
    }
  }
}

}  // namespace

// Builds a plain 32-bit bitmap, not a section, from a header followed by its bits in one buffer.
// Any failure sets ERROR_INVALID_DATA and returns null.
HBITMAP BitmapFromPackedDib(const uint8_t* data, size_t size) {
  BITMAPINFOHEADER header;
  if (!ParseDib(data, size, false, &header)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // The header, masks and colours are copied into aligned storage before reading.
  std::vector<uint8_t> info(data, data + std::min<size_t>(size, header.biSize + 12 + 256 * 4));
  DibFormat f;
  if (!ReadDibFormat(reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &f)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  size_t offset = f.headerSize;
  // Above 8 bits, biClrUsed further 4-byte entries come before the bits and are skipped.
  if (f.bitCount > 8) offset += static_cast<size_t>(header.biClrUsed) * 4;
  // Refuses a buffer too short to hold every stored row after the offset.
  if (offset + f.stride * static_cast<size_t>(f.height) > size) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto b = std::make_shared<Bitmap>();
  // Allocate can still refuse a format that parsed, for example a width over 32767.
  if (!b->Allocate(f.width, f.height, 32)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  for (int y = 0; y < f.height; ++y) {
    const int stored = f.topDown ? y : f.height - 1 - y;
    DibRowToPixels(f, data + offset + static_cast<size_t>(stored) * f.stride, b->Row(y), f.width);
  }
  return InsertObject(b);
}

}  // namespace kx2::gdi

using namespace kx2::gdi;

KX2_EXPORT HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  return kx2::Guard(HBITMAP{}, [&]() -> HBITMAP {
    auto b = std::make_shared<Bitmap>();
    // Plane counts other than 1, bit counts over 32, and sizes Allocate refuses all fail with
    // ERROR_INVALID_PARAMETER.
    if (nPlanes != 1 || nBitCount > 32 || !b->Allocate(nWidth, nHeight, static_cast<int>(nBitCount))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (kx2::RejectBadOptional(lpBits)) return nullptr;
    if (lpBits) {
      // Device-dependent rows: WORD-aligned, top row first.
      const auto* src = static_cast<const uint8_t*>(lpBits);
      // Rows are rounded up to whole 16-bit words, and any bit count other than 1 is read as 32. A
      // 1-bit row 10 wide takes (10+15)/16*2 = 2 bytes; a 32-bit row 3 wide takes 12.
      const size_t rowBytes = ((static_cast<size_t>(nWidth) * (nBitCount == 1 ? 1 : 32) + 15) / 16) * 2;
      for (int y = 0; y < nHeight; ++y) {
        const uint8_t* row = src + rowBytes * static_cast<size_t>(y);
        uint32_t* out = b->Row(y);
        if (nBitCount == 1) {
          // The most significant bit is the leftmost pixel. A set bit becomes white, a clear bit
          // black.
          for (int x = 0; x < nWidth; ++x) out[x] = (row[x >> 3] >> (7 - (x & 7)) & 1) ? 0xFFFFFFu : 0u;
        } else {
          std::memcpy(out, row, static_cast<size_t>(nWidth) * 4);
        }
      }
    }
    return InsertObject(b);
  });
}

KX2_EXPORT HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  return kx2::Guard(HBITMAP{}, [&]() -> HBITMAP {
    auto dc = LookupDc(hdc);
    if (!dc) return BadHandle(HBITMAP{});
    auto b = std::make_shared<Bitmap>();
    // No width or no height makes the one-pixel monochrome bitmap a memory DC starts with.
    const bool none = cx == 0 || cy == 0;
    // Otherwise the bitmap takes the DC's depth: 1 bit for a monochrome DC, 32 bits for any other.
    if (!b->Allocate(none ? 1 : cx, none ? 1 : cy, none || dc->Mono() ? 1 : 32)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    return InsertObject(b);
  });
}

KX2_EXPORT HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                    DWORD) {
  return kx2::Guard(HBITMAP{}, [&]() -> HBITMAP {
    if (kx2::RejectBadOptional(ppvBits)) return nullptr;
    // The output pointer is cleared first, so it stays null on every failure. The hdc and the last
    // argument are not read.
    if (ppvBits) *ppvBits = nullptr;
    DibFormat f;
    // Any section handle is refused.
    if (hSection || !ReadDibFormat(pbmi, usage, &f)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto b = MakeSection(f);
    // The caller receives the calloc'd bits. For a shared section these are the very pixels that
    // drawing writes.
    if (ppvBits) *ppvBits = b->dibBits;
    return InsertObject(b);
  });
}

KX2_EXPORT HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                                  const BITMAPINFO* pbmi, UINT iUsage) {
  return kx2::Guard(HBITMAP{}, [&]() -> HBITMAP {
    if (kx2::NotAPointer(pbmih) || pbmih->biWidth <= 0 || pbmih->biHeight == 0 ||
        ((flInit & CBM_INIT) && (kx2::RejectBadOptional(pjBits) || kx2::RejectBadOptional(pbmi)))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto dc = hdc ? LookupDc(hdc) : nullptr;
    auto b = std::make_shared<Bitmap>();
    // A negative height, which marks a top-down DIB, is used as its size. The width must be
    // positive.
    const int h = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
    if (!b->Allocate(pbmih->biWidth, h, dc && dc->Mono() ? 1 : 32)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    HBITMAP handle = InsertObject(b);
    // The handle is returned whether or not SetDIBits succeeds. Its line count is ignored.
    if ((flInit & CBM_INIT) && pjBits && pbmi) SetDIBits(hdc, handle, 0, static_cast<UINT>(h), pjBits, pbmi, iUsage);
    return handle;
  });
}

KX2_EXPORT int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                         UINT ColorUse) {
  return kx2::Guard(0, [&]() -> int {
    auto b = LookupAs<Bitmap>(hbm);
    if (!b) return BadHandle(0);
    DibFormat f;
    // The 32767 caps keep start + i, and its cast to int, far from overflow.
    if (kx2::NotAPointer(lpBits) || !ReadDibFormat(lpbmi, ColorUse, &f) || start > 32767 || cLines > 32767) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Importing first keeps any of the section's pixels outside the written rows. ExportDib
    // afterwards carries the new rows into the DIB bits.
    b->ImportDib();
    const auto* bits = static_cast<const uint8_t*>(lpBits);
    std::vector<uint32_t> row(static_cast<size_t>(f.width));
    const int w = std::min(f.width, b->width);
    int done = 0;
    // Stops at cLines or at the format's height. With a height of 10, start 8 and cLines 5, scans
    // 8 and 9 are written and 2 is returned.
    for (UINT i = 0; i < cLines && start + i < static_cast<UINT>(f.height); ++i) {
      const int scan = static_cast<int>(start + i);
      // lpBits holds only the requested lines, so line i is found at i strides, not at start + i.
      DibRowToPixels(f, bits + f.stride * i, row.data(), f.width);
      const int y = RowOfScan(f, scan, b->height);
      // A line that falls below the bitmap is still counted, but nothing is written for it.
      ++done;
      if (y < 0) continue;
      uint32_t* out = b->Row(y);
      if (b->bitsPixel == 1)
        for (int x = 0; x < w; ++x) out[x] = MonoOf(row[static_cast<size_t>(x)]);
      else
        std::memcpy(out, row.data(), static_cast<size_t>(w) * 4);
    }
    b->ExportDib();
    return done;
  });
}

KX2_EXPORT int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                         UINT usage) {
  return kx2::Guard(0, [&]() -> int {
    auto b = LookupAs<Bitmap>(hbm);
    if (!b) return BadHandle(0);
    if (kx2::NotAPointer(lpbmi) || kx2::RejectBadOptional(lpvBits)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    // With no buffer and a zero bit count, only the header is filled in. Rows are rounded to 32
    // bits: a 1-bit bitmap 10 wide gives (10+31)/32*4 = 4 bytes per row.
    if (!lpvBits && h.biBitCount == 0) {
      // Only the bitmap's description is asked for.
      const int bits = b->IsDibSection() ? b->dib.bitCount : b->bitsPixel;
      h.biWidth = b->width;
      h.biHeight = b->height;
      h.biPlanes = 1;
      h.biBitCount = static_cast<WORD>(bits);
      h.biCompression = BI_RGB;
      h.biSizeImage = static_cast<DWORD>(((static_cast<size_t>(b->width) * bits + 31) / 32) * 4 * b->height);
      h.biClrUsed = 0;
      return 1;
    }
    DibFormat f;
    if (!ReadDibFormat(lpbmi, usage, &f) || start > 32767 || cLines > 32767) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Bits of 8 or fewer need a table. A monochrome bitmap read as 1 bit gets black and white. A
    // section of the same depth lends its own table; anything else gets the default.
    if (f.bitCount <= 8) {
      if (b->bitsPixel == 1 && f.bitCount == 1)
        f.colours = {0, 0xFFFFFF};
      else if (b->IsDibSection() && b->dib.bitCount == f.bitCount)
        f.colours = b->dib.colours;
      else
        DefaultColours(f);
      // The colour table describes the bits handed back.
      auto* table = reinterpret_cast<uint8_t*>(lpbmi) + h.biSize;
      if (usage == DIB_RGB_COLORS)
        for (size_t i = 0; i < f.colours.size(); ++i) {
          const uint32_t c = f.colours[i];
          // The table entry's bytes are blue, green, red and 0, taken from the 0xRRGGBB colour.
          const uint8_t q[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
          std::memcpy(table + i * 4, q, 4);
        }
      h.biClrUsed = 0;
    }
    // With a bit count given but no buffer, only the image size is reported.
    if (!lpvBits) {
      h.biSizeImage = static_cast<DWORD>(f.stride * static_cast<size_t>(f.height));
      return 1;
    }
    b->ImportDib();
    auto* bits = static_cast<uint8_t*>(lpvBits);
    std::vector<uint32_t> row(static_cast<size_t>(f.width));
    int done = 0;
    for (UINT i = 0; i < cLines && start + i < static_cast<UINT>(f.height); ++i) {
      const int y = RowOfScan(f, static_cast<int>(start + i), b->height);
      // Each line is cleared first. Lines below the bitmap, and columns past its width, come out
      // as zero.
      std::fill(row.begin(), row.end(), 0u);
      if (y >= 0) std::memcpy(row.data(), b->Row(y), static_cast<size_t>(std::min(f.width, b->width)) * 4);
      PixelsToDibRow(f, row.data(), bits + f.stride * i, f.width);
      ++done;
    }
    return done;
  });
}

KX2_EXPORT LONG GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
  return kx2::Guard(0, [&]() -> LONG {
    auto b = LookupAs<Bitmap>(hbit);
    if (!b) return BadHandle(0);
    b->ImportDib();
    // Rows are word-aligned, top row first, as CreateBitmap reads them. A 1-bit bitmap 10 wide
    // takes 2 bytes per row.
    const size_t rowBytes = ((static_cast<size_t>(b->width) * b->bitsPixel + 15) / 16) * 2;
    const size_t total = rowBytes * static_cast<size_t>(b->height);
    // A null buffer asks for the full size, whatever cb is.
    if (!lpvBits) return static_cast<LONG>(total);
    if (cb <= 0 || kx2::RejectNotAPointer(lpvBits)) return 0;
    std::vector<uint8_t> out(total, 0);
    for (int y = 0; y < b->height; ++y) {
      uint8_t* row = out.data() + rowBytes * static_cast<size_t>(y);
      const uint32_t* in = b->Row(y);
      if (b->bitsPixel == 1) {
        for (int x = 0; x < b->width; ++x)
          if (in[x] & 0xFFFFFF) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      } else {
        std::memcpy(row, in, static_cast<size_t>(b->width) * 4);
      }
    }
    // The whole image is built first, then cut to cb bytes, so the last row copied may be partial.
    // The return value is the number of bytes copied.
    const size_t n = std::min(total, static_cast<size_t>(cb));
    std::memcpy(lpvBits, out.data(), n);
    return static_cast<LONG>(n);
  });
}

KX2_EXPORT BOOL GetBitmapDimensionEx(HBITMAP hbit, SIZE* lpsize) {
  // Unlike the other calls, this one does not run inside Guard.
  auto b = LookupAs<Bitmap>(hbit);
  if (!b) return BadHandle(FALSE);
  if (kx2::RejectNotAPointer(lpsize)) return FALSE;
  *lpsize = b->dimension;
  return TRUE;
}

KX2_EXPORT COLORREF GetPixel(HDC hdc, int x, int y) {
  return kx2::Guard(COLORREF{CLR_INVALID}, [&]() -> COLORREF {
    auto dc = LookupDc(hdc);
    if (!dc) return BadHandle(COLORREF{CLR_INVALID});
    const POINT p = dc->PixelToDevice(x, y);
    Bitmap* b = dc->Target();
    // Fails when there is no target bitmap or the device point lies outside it.
    if (!b || p.x < 0 || p.y < 0 || p.x >= b->width || p.y >= b->height) return CLR_INVALID;
    if (!dc->Clip() || RegionContains(*dc->Clip(), p.x, p.y)) {
      // The whole bitmap is imported so that a non-shared section's bits are current before the
      // pixel is read.
      b->ImportDib();
      return ColorOf(b->Row(p.y)[p.x]);
    }
    return CLR_INVALID;
  });
}

KX2_EXPORT COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  return kx2::Guard(COLORREF{CLR_INVALID}, [&]() -> COLORREF {
    auto dc = LookupDc(hdc);
    if (!dc) return BadHandle(COLORREF{CLR_INVALID});
    const POINT p = dc->PixelToDevice(x, y);
    Bitmap* b = dc->Target();
    if (!b || p.x < 0 || p.y < 0 || p.x >= b->width || p.y >= b->height) return CLR_INVALID;
    // A point outside the clip region is not drawn, and CLR_INVALID is returned.
    if (dc->Clip() && !RegionContains(*dc->Clip(), p.x, p.y)) return CLR_INVALID;
    Dc::DrawScope scope(*dc);
    // A monochrome DC stores MonoOf the colour, and the returned colour is the one stored, which
    // may differ from the one asked for. Otherwise the top byte is cleared.
    const uint32_t pixel = dc->Mono() ? MonoOf(PixelOf(color)) : PixelOf(color) & 0xFFFFFF;
    b->Row(p.y)[p.x] = pixel;
    return ColorOf(pixel);
  });
}
