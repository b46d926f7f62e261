// Creating and releasing the rendering library's bitmaps and metafiles, so no painter leaks one.
#include <plastrum/present/painting/RenderingImages.h>

#include <new>

#include <kx2/ImageCodec.h>

namespace Present::Rendering {

// Each wrapper releases its native image once.
Image::~Image() {
  if (handle_) ReleaseNativeImage(handle_);
}

int32_t Image::Width() const { return static_cast<int32_t>(NativeImageGetWidth(handle_)); }

int32_t Image::Height() const { return static_cast<int32_t>(NativeImageGetHeight(handle_)); }

// Takes over the handle in every case. Any type other than bitmap or metafile, or a failed
// allocation, releases the handle and returns nullptr, so the caller must not release it again.
Image* Image::Adopt(NativeImage handle) {
  if (!handle) return nullptr;
  Image* image = nullptr;
  switch (NativeImageGetType(handle)) {
    case kBitmap:
      image = new (std::nothrow) Bitmap(handle);
      break;
    case kMetafile:
      image = new (std::nothrow) Metafile(handle);
      break;
    default:
      break;
  }
  if (!image) ReleaseNativeImage(handle);
  return image;
}

Bitmap* Bitmap::Create(int32_t width, int32_t height, bool withAlpha) {
  // Sides outside 1..KX2_IMAGE_MAX_SIDE are refused before any handle is acquired.
  if (width <= 0 || height <= 0 || width > KX2_IMAGE_MAX_SIDE || height > KX2_IMAGE_MAX_SIDE) return nullptr;
  NativeImage handle = GetNativeImage();
  if (!handle) return nullptr;
  // withAlpha becomes the native flag 1 or 0.
  if (!NativeBitmapCreateFromScan0(handle, width, height, 0, withAlpha ? 1 : 0, nullptr)) {
    ReleaseNativeImage(handle);
    return nullptr;
  }
  auto* bitmap = new (std::nothrow) Bitmap(handle);
  if (!bitmap) ReleaseNativeImage(handle);
  return bitmap;
}

// Begins recording against hdc with rect as the frame. Each failing step releases the handle and
// returns nullptr.
Metafile* Metafile::Record(HDC hdc, const NativeRectF& rect) {
  NativeImage handle = GetNativeImage();
  if (!handle) return nullptr;
  if (!NativeMetafileRecordMetafile(handle, hdc, &rect)) {
    ReleaseNativeImage(handle);
    return nullptr;
  }
  auto* metafile = new (std::nothrow) Metafile(handle);
  if (!metafile) ReleaseNativeImage(handle);
  return metafile;
}

}  // namespace Present::Rendering
