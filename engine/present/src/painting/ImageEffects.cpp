// Blurring, recolouring and framing images before the painters draw them.
#include <plastrum/present/painting/ImageEffects.h>

#include <memory>
#include <vector>

#include <hostapi/present_host.h>

#include <plastrum/present/painting/ImageFiles.h>
#include <plastrum/present/painting/PaintColors.h>

namespace Present::Rendering {

// Returns a new bitmap of the image's own size that the caller then owns; the source image is left
// as it was. Zero-sized images, a missing image and any radius that is not positive give nullptr,
// and so does NaN, because `!(radius > 0)` is true for it.
Bitmap* BlurImage(Image* image, float radius) {
  if (!image || !(radius > 0)) return nullptr;
  const int32_t w = image->Width(), h = image->Height();
  if (w <= 0 || h <= 0) return nullptr;
  std::unique_ptr<Bitmap> blurred(Bitmap::Create(w, h, true));
  // If the native blur fails, the unique_ptr frees the new bitmap and the caller gets nullptr.
  if (!blurred || !NativeImageEffectGaussianBlur(image->Handle(), blurred->Handle(), radius, w, h)) return nullptr;
  return blurred.release();
}

// Ownership rule: on success the input image is deleted and a new bitmap is returned; on a neutral
// record or on any failure the input itself comes back. Callers must therefore always replace
// their pointer with the result and never use the old one afterwards.
Image* RecolorImage(const NativeRecolorRecord& record, Image* image) {
  if (!image) return nullptr;
  if (record.mode == 0 && record.brightness == 0 && record.contrast == 0 && record.alpha == 255) return image;
  if (record.width <= 0 || record.height <= 0 || !image->HasArea()) return image;
  // The copy is drawn at the record's size, not the image's, onto a fill whose alpha byte is zero,
  // with the image stretched over the whole copy.
  std::unique_ptr<Bitmap> copy(DrawOnto(image, record.width, record.height, true, 0x00FFFFFFu,
                                        {0, 0, float(record.width), float(record.height)}));
  if (!copy) return image;
  // Mode 0 and any value outside 1..5 keep this default.
  BOOL (*recolor)(NativeImage, const NativeRecolorRecord*) = &NativeImageRecolorNone;
  switch (record.mode) {
    case 1:
      recolor = &NativeImageRecolorGrayscale;
      break;
    case 2:
      recolor = &NativeImageRecolorSepia;
      break;
    case 3:
      recolor = &NativeImageRecolorWashout;
      break;
    case 4:
      recolor = &NativeImageRecolorBlackWhite;
      break;
    case 5:
      recolor = &NativeImageRecolorColorify;
      break;
    default:
      break;
  }
  // On failure the unique_ptr drops the copy and the untouched original is returned.
  if (!recolor(copy->Handle(), &record)) return image;
  delete image;
  return copy.release();
}

// The alpha comes from AlphaOf, so a transparency of 0.25 gives (1 - 0.25) * 255 = 191.25,
// truncated to 191. The recolour colour is resolved with transparency 0, and kDefaultRecolorColor
// is used when the picture has none.
NativeRecolorRecord RecolorRecordOf(const Style::PictureRecord& picture, int32_t width, int32_t height,
                                    ColorPalette12 palette) {
  NativeRecolorRecord record{};
  record.mode = picture.recolor;
  record.brightness = picture.brightness;
  record.contrast = picture.contrast;
  record.alpha = Painting::AlphaOf(picture.transparency);
  record.color =
      picture.recolorColor ? Painting::ResolveColor(picture.recolorColor.get(), 0, palette) : kDefaultRecolorColor;
  record.width = width;
  record.height = height;
  return record;
}

namespace {

// Asks the owner for the file of an identifier: the path (empty when the owner gave none),
// and whether the owner reported success.
bool FileOf(IPresentCanvasOwner* owner, LONG id, std::u16string* path) {
  // The buffer is zero-filled so that a path shorter than the buffer is already terminated.
  std::vector<char16_t> buffer(4096, u'\0');
  VtlPathBuffer out{buffer.data(), static_cast<DWORD>(buffer.size())};
  if (!owner->GetBinaryDataFile(id, &out)) return false;
  buffer.back() = u'\0';  // an owner that filled the buffer to its end still ends here
  path->assign(buffer.data());
  return true;
}

}  // namespace

// An id of 0 means there is no picture. If the owner cannot give the picture's file, the file for
// id -1 is loaded instead and *placeholder is set.
Image* PictureFileImage(const Style::PictureRecord* picture, IPresentCanvasOwner* owner, bool* placeholder) {
  if (placeholder) *placeholder = false;
  if (!picture || !owner || picture->binDataId == 0) return nullptr;
  std::u16string path;
  if (!FileOf(owner, picture->binDataId, &path)) {
    if (!FileOf(owner, -1, &path) || path.empty()) return nullptr;
    if (placeholder) *placeholder = true;
    return LoadImageFile(path.c_str());
  }
  // The owner reported success but gave no path.
  if (path.empty()) return nullptr;
  return LoadImageFile(path.c_str());
}

Image* PictureImage(const Style::PictureRecord* picture, IPresentCanvasOwner* owner, ColorPalette12 palette,
                    bool* isPlaceholder) {
  bool placeholder = false;
  Image* image = PictureFileImage(picture, owner, &placeholder);
  // This is true only when a placeholder file was actually loaded, not merely attempted.
  if (isPlaceholder) *isPlaceholder = placeholder && image;
  // Placeholder images are returned without the picture's adjustments.
  if (!image || placeholder) return image;
  // The record uses the image's own size, and RecolorImage may free `image` and return a new
  // bitmap.
  return RecolorImage(RecolorRecordOf(*picture, image->Width(), image->Height(), palette), image);
}

}  // namespace Present::Rendering
