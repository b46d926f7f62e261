// Loading PNG images from files, resources or streams into DIB sections the skin can paint.
#include "ornatex/image/png_bitmap.h"

#include <cstdlib>

#include "png_decode.h"
#include "read_only_file.h"

namespace {

// The decoded rows as a 32-bit top-down DIB section: blue, green, red, alpha (0 without
// an alpha channel).
HBITMAP MakeSection(const ornatex::png::Decoded& image) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = static_cast<LONG>(image.width);
  // A negative height makes the section top-down, matching the decoder's top-row-first order, so
  // rows copy straight across.
  bmi.bmiHeader.biHeight = -static_cast<LONG>(image.height);
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  auto* out = static_cast<uint8_t*>(bits);
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* in = image.pixels + image.rowBytes * y;
    for (uint32_t x = 0; x < image.width; ++x, in += image.channels, out += 4) {
      // The decoder gives red, green, blue; a DIB stores blue, green, red.
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = image.channels == 4 ? in[3] : 0;
    }
  }
  return bitmap;
}

}  // namespace

BOOL CKtkGraphicBitmapPng::LoadFromFile(LPCWSTR path) {
  // The previous bitmap and alpha flag are dropped first, so any failure leaves the object empty.
  DeleteObject();
  m_bAlpha = FALSE;
  ornatex::ReadOnlyFile file;
  if (!file.Open(path)) return FALSE;
  return LoadFromStream(file);
}

BOOL CKtkGraphicBitmapPng::LoadFromResource(HINSTANCE instance, HRSRC resource) {
  DeleteObject();
  m_bAlpha = FALSE;
  if (!resource) return FALSE;
  HGLOBAL loaded = LoadResource(instance, resource);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = SizeofResource(instance, resource);
  if (!bytes || size <= 9) return FALSE;
  CMemFile file(static_cast<BYTE*>(const_cast<void*>(bytes)), size);
  return LoadFromStream(file);
}

BOOL CKtkGraphicBitmapPng::LoadFromStream(CFile& stream) {
  DeleteObject();
  m_bAlpha = FALSE;
  ornatex::png::Decoded image{};
  uint64_t available = 0;
  try {
    const ULONGLONG length = stream.GetLength(), position = stream.GetPosition();
    // Only bytes from the current position on count; a stream that throws while reporting its size
    // gives FALSE.
    available = length > position ? length - position : 0;
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  } catch (...) {
    return FALSE;
  }
  // available lets Decode refuse a chunk that claims more bytes than remain.
  if (!ornatex::png::Decode(ornatex::ReadStream, &stream, available, &image)) return FALSE;
  HBITMAP bitmap = MakeSection(image);
  // The decoder's buffer is freed whether or not the section was made.
  std::free(image.pixels);
  if (!bitmap) return FALSE;
  Attach(bitmap);
  // Alpha is reported only for a four-channel source; the alpha bytes were copied as decoded, not
  // premultiplied.
  m_bAlpha = image.channels == 4;
  return TRUE;
}
