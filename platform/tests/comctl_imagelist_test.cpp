// Image lists: what goes in comes out (counts, icons, strips), and drawing blends alpha,
// honours the mask, greys with ILS_SATURATE and draws nothing for a missing image.
#include "comctl_test_support.h"

namespace comctl_imagelist_test {

using comctltest::Canvas;
using comctltest::Near;
using comctltest::PixelBitmap;

namespace {

// Two 4x4 images side by side: the first half-transparent green, the second opaque blue
// with its left column masked.
uint32_t AlphaStrip(int x, int) { return x < 4 ? 0x8000FF00u : 0xFF0000FFu; }
uint32_t MaskStrip(int x, int) { return (x % 4) == 0 ? 0x00FFFFFFu : 0; }

// Owns one image list for the length of a test and destroys it when the test's scope ends. Images
// default to 4x4, the width of one half of the strips above, and the list starts with room for one
// image and grows by one.
struct List {
  explicit List(UINT flags, int cx = 4, int cy = 4) : h(ImageList_Create(cx, cy, flags, 1, 1)) {}
  ~List() { ImageList_Destroy(h); }
  HIMAGELIST h;
};

// Adding the 8x4 strip cuts it into two 4x4 images, and each add answers the index of its first
// new image. The first add therefore answers 0 and the second answers 2, for four images in all.
TEST(ComCtlImageList, KeepsItsImagesAndRefusesBadInput) {
  List list(ILC_COLOR32 | ILC_MASK);
  HBITMAP strip = PixelBitmap(8, 4, &AlphaStrip);
  HBITMAP mask = PixelBitmap(8, 4, &MaskStrip);
  EXPECT_EQ(ImageList_Add(list.h, strip, mask), 0);
  EXPECT_EQ(ImageList_Add(list.h, strip, nullptr), 2);
  EXPECT_EQ(ImageList_GetImageCount(list.h), 4);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(list.h, &cx, &cy));
  // Both sizes are folded into one number so a single check covers them: a 4x4 list gives 4 * 100
  // + 4 = 404.
  EXPECT_EQ(cx * 100 + cy, 404);
  EXPECT_EQ(ImageList_GetBkColor(list.h), CLR_NONE);
  // A new list starts with CLR_NONE as its background, and SetBkColor answers the colour it
  // replaces.
  EXPECT_EQ(ImageList_SetBkColor(list.h, RGB(1, 2, 3)), CLR_NONE);
  EXPECT_EQ(ImageList_GetBkColor(list.h), RGB(1, 2, 3));

  // Bad indexes and handles: -1 or FALSE, nothing changed.
  EXPECT_FALSE(ImageList_Remove(list.h, 4));
  // Only indexes 0 to 3 exist here, so index 7 must fail.
  EXPECT_FALSE(ImageList_Replace(list.h, 7, strip, nullptr));
  EXPECT_EQ(ImageList_ReplaceIcon(list.h, 9, nullptr), -1);
  EXPECT_EQ(ImageList_GetIcon(list.h, 4, 0), nullptr);
  IMAGEINFO info{};
  EXPECT_FALSE(ImageList_GetImageInfo(list.h, -2, &info));
  // The count is still 4, which shows that none of the failed calls above removed or added an
  // image.
  EXPECT_EQ(ImageList_GetImageCount(list.h), 4);
  // The address of a local IMAGEINFO is passed as a list handle. The list has to reject it with -1
  // and ERROR_INVALID_HANDLE, and must not destroy it.
  auto* bogus = reinterpret_cast<HIMAGELIST>(&info);
  EXPECT_EQ(ImageList_Add(bogus, strip, nullptr), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ImageList_Destroy(bogus));
  // A list with zero-width images is refused outright, with no handle.
  EXPECT_EQ(ImageList_Create(0, 4, ILC_COLOR32, 1, 1), nullptr);

  // Removing image 0 leaves 3 images, and RemoveAll then leaves 0.
  EXPECT_TRUE(ImageList_Remove(list.h, 0));
  EXPECT_EQ(ImageList_GetImageCount(list.h), 3);
  EXPECT_TRUE(ImageList_RemoveAll(list.h));
  EXPECT_EQ(ImageList_GetImageCount(list.h), 0);
  // The bitmaps belong to the test and are deleted once the lists no longer need them.
  DeleteObject(strip);
  DeleteObject(mask);
}

TEST(ComCtlImageList, AlphaBlendsWithWhatLiesUnderAndSaturateGreys) {
  List list(ILC_COLOR32);
  HBITMAP strip = PixelBitmap(8, 4, &AlphaStrip);
  // No mask, so only alpha decides what shows; image 0 is 0x8000FF00, green at alpha 0x80.
  ASSERT_EQ(ImageList_Add(list.h, strip, nullptr), 0);
  Canvas canvas(20, 10, RGB(255, 0, 0));
  // At alpha 0x80 = 128 of 255, green gives 255 * 128 / 255 = 128 and the red below keeps 255 *
  // 127 / 255 = 127. That is RGB(127, 128, 0), checked with Near rather than exactly. The image
  // covers pixels 2 to 5 on each axis.
  ASSERT_TRUE(ImageList_Draw(list.h, 0, canvas.Dc(), 2, 2, ILD_NORMAL));
  // Half green over red.
  EXPECT_TRUE(Near(canvas.At(3, 3), RGB(127, 128, 0))) << std::hex << canvas.At(3, 3);
  EXPECT_EQ(canvas.At(1, 1), RGB(255, 0, 0)) << "nothing outside the image";

  // Zero-initialised, so every field not set below, such as cx, cy and the frame, is 0. A cbSize
  // of the full struct lets fState be read.
  IMAGELISTDRAWPARAMS p{};
  p.cbSize = sizeof(p);
  p.himl = list.h;
  p.i = 0;
  p.hdcDst = canvas.Dc();
  p.x = 10;
  p.y = 2;
  p.rgbBk = CLR_NONE;
  p.rgbFg = CLR_DEFAULT;
  p.fStyle = ILD_TRANSPARENT;
  p.fState = ILS_SATURATE;
  ASSERT_TRUE(ImageList_DrawIndirect(&p));
  // Green greyed (about 150) at half over red.
  const COLORREF grey = canvas.At(11, 3);
  // Grey at about 150 and half alpha adds 150 * 128 / 255 ≈ 75 to each channel. The red below
  // keeps 127, so the expected colour is RGB(202, 75, 75), within 4.
  EXPECT_TRUE(Near(grey, RGB(127 + 75, 75, 75), 4)) << std::hex << grey;

  // An image outside the list draws nothing.
  p.i = 5;
  // x is moved to 0 so that a stray draw would land on the pixel checked afterwards.
  p.x = 0;
  EXPECT_FALSE(ImageList_DrawIndirect(&p));
  EXPECT_EQ(canvas.At(0, 0), RGB(255, 0, 0));
  DeleteObject(strip);
}

TEST(ComCtlImageList, MaskBackgroundAndRasterOperations) {
  // The list has 24-bit colour and a mask. Image 1, the opaque blue one with its column 0 masked,
  // is the image drawn.
  List list(ILC_COLOR24 | ILC_MASK);
  HBITMAP strip = PixelBitmap(8, 4, &AlphaStrip);
  HBITMAP mask = PixelBitmap(8, 4, &MaskStrip);
  ASSERT_EQ(ImageList_Add(list.h, strip, mask), 0);
  Canvas canvas(40, 10, RGB(255, 0, 0));
  // One drawing style and background per case, with the colour expected in the masked column and
  // in an image column.
  struct Case {
    UINT style;
    COLORREF bk;
    COLORREF atMasked;  // column 0 of the image
    COLORREF atImage;   // column 1
  };
  const Case cases[] = {
      {ILD_TRANSPARENT, CLR_DEFAULT, RGB(255, 0, 0), RGB(0, 0, 255)},
      {ILD_NORMAL, RGB(0, 255, 0), RGB(0, 255, 0), RGB(0, 0, 255)},  // the background under the mask
      {ILD_NORMAL, CLR_NONE, RGB(255, 0, 0), RGB(0, 0, 255)},
      {ILD_MASK, CLR_NONE, RGB(255, 255, 255), RGB(0, 0, 0)},
      {ILD_IMAGE, RGB(0, 255, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
  };
  // Each 4-wide draw sits 5 pixels to the right of the last one, so the five cases never overlap.
  // They end at x = 23, which leaves x = 30 free for the raster-operation draw.
  int x = 0;
  for (const Case& c : cases) {
    // A cx and cy of 0 draw the image at its own 4x4 size.
    ASSERT_TRUE(ImageList_DrawEx(list.h, 1, canvas.Dc(), x, 0, 0, 0, c.bk, CLR_DEFAULT, c.style));
    EXPECT_EQ(canvas.At(x, 1), c.atMasked) << "style " << c.style;
    EXPECT_EQ(canvas.At(x + 1, 1), c.atImage) << "style " << c.style;
    x += 5;
  }
  // A raster operation: the mask ORed onto red keeps red under the image, white elsewhere.
  IMAGELISTDRAWPARAMS p{};
  // The V3 size ends at dwRop, so the fields after it (fState and on) lie outside the struct the
  // list is given.
  p.cbSize = IMAGELISTDRAWPARAMS_V3_SIZE;
  p.himl = list.h;
  p.i = 1;
  p.hdcDst = canvas.Dc();
  p.x = 30;
  p.rgbBk = CLR_NONE;
  // ILD_MASK with SRCPAINT ORs the mask onto the canvas. The white masked column turns white, and
  // black image columns leave the red below unchanged.
  p.fStyle = ILD_MASK | ILD_ROP;
  p.dwRop = SRCPAINT;
  ASSERT_TRUE(ImageList_DrawIndirect(&p));
  EXPECT_EQ(canvas.At(30, 1), RGB(255, 255, 255));
  EXPECT_EQ(canvas.At(31, 1), RGB(255, 0, 0));
  DeleteObject(strip);
  DeleteObject(mask);
}

TEST(ComCtlImageList, IconsAndStripsCarryAlphaAndMask) {
  List source(ILC_COLOR32 | ILC_MASK);
  HBITMAP strip = PixelBitmap(8, 4, &AlphaStrip);
  HBITMAP mask = PixelBitmap(8, 4, &MaskStrip);
  ASSERT_EQ(ImageList_Add(source.h, strip, mask), 0);

  // Icon out and in again: the same pixels drawn.
  HICON icon = ImageList_GetIcon(source.h, 0, ILD_NORMAL);
  ASSERT_NE(icon, nullptr);
  // The copy holds 8x8 images, so the 4x4 icon is fitted to twice its size. Masked column 0 then
  // covers pixels 0 and 1, which makes (1, 1) show red. Pixel (3, 3) comes from source pixel (1,
  // 1), half green.
  List copy(ILC_COLOR32 | ILC_MASK, 8, 8);
  // AddIcon answers the new index, 0, and ReplaceIcon at index 0 answers that same index.
  EXPECT_EQ(ImageList_AddIcon(copy.h, icon), 0);
  EXPECT_EQ(ImageList_ReplaceIcon(copy.h, 0, icon), 0);
  // The icon is destroyed before the draw, so the pixels drawn have to come from the list itself.
  DestroyIcon(icon);
  Canvas canvas(20, 10, RGB(255, 0, 0));
  ASSERT_TRUE(ImageList_Draw(copy.h, 0, canvas.Dc(), 0, 0, ILD_TRANSPARENT));
  EXPECT_EQ(canvas.At(1, 1), RGB(255, 0, 0)) << "masked column, fitted to 8x8";
  EXPECT_TRUE(Near(canvas.At(3, 3), RGB(127, 128, 0))) << std::hex << canvas.At(3, 3);

  IMAGEINFO info{};
  // Image 1 sits in the second half of the list's strip, so its rectangle covers x from 4 to 8.
  ASSERT_TRUE(ImageList_GetImageInfo(source.h, 1, &info));
  EXPECT_EQ(info.rcImage.left, 4);
  EXPECT_EQ(info.rcImage.right, 8);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(info.hbmImage, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmWidth, 8);
  // bits[1] is the second pixel of a row, which falls inside image 0. Every row of that image
  // carries alpha 0x80, so row order does not matter.
  const auto* bits = static_cast<const uint32_t*>(bm.bmBits);
  EXPECT_EQ(bits[1] >> 24, 0x80u) << "the alpha stays in the strip";
  ASSERT_NE(info.hbmMask, nullptr);
  ASSERT_EQ(GetObjectW(info.hbmMask, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
  // The mask is kept as a 1-bit-per-pixel bitmap.
  EXPECT_EQ(bm.bmBitsPixel, 1);
  DeleteObject(strip);
  DeleteObject(mask);
}

}  // namespace

}  // namespace comctl_imagelist_test
