// The image manager: strips of equal-sized images, icons in strips by the common
// controls' version, and icon sets through the archive.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <kx2test/ChildProcess.h>
#include <win/afx.h>
#include <win/userres.h>

#include "image_fixtures.h"
#include "ornatex/image/bitmap_routines.h"
#include "ornatex/image/image_manager.h"

namespace image_manager_test {

using namespace ornatex_test;

namespace {

// A 32-bit top-down section of one pixel value (0xAARRGGBB).
HBITMAP Filled(int w, int h, uint32_t pixel) {
  // Zero-initialised so every field not set below stays 0. The negative height makes the section
  // top-down, so index 0 is the top-left pixel and rows follow in memory order.
  BITMAPINFO bmi{};
  bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Writes w * h 32-bit values in order. For example, 8 x 8 fills 64 pixels, which Pixels later
  // returns as 64 entries.
  for (int i = 0; i < w * h; ++i) static_cast<uint32_t*>(bits)[i] = pixel;
  return b;
}

// The colour part is a 32-bit section that carries per-pixel alpha; the mask is a monochrome
// bitmap of the same side.
HICON IconWithAlpha(int side, uint32_t pixel) {
  HBITMAP color = Filled(side, side, pixel);
  HBITMAP mask = CreateBitmap(side, side, 1, 1, nullptr);
  // fIcon TRUE makes an icon rather than a cursor; the hotspot is 0, 0, followed by the mask and
  // the colour bitmap.
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&info);
  // The icon holds its own copies of the two bitmaps, so the caller deletes them here.
  DeleteObject(color);
  DeleteObject(mask);
  return icon;
}

// The strip for a size is shared, so asking twice for 16 x 16 gives the same resource. Slots sit
// side by side, 16 pixels each: three slots use 48 and the third starts at x 32.
TEST(ImageStrips, FreeingEveryImageRemovesTheStrip) {
  CKtkImageManager manager;
  CKtkImageManagerResource* strip = manager.GetResource(16, 16);
  ASSERT_EQ(strip, manager.GetResource(16, 16));
  KTK_IMAGERESOURCE_INFO* a = strip->AllocateSlot();
  KTK_IMAGERESOURCE_INFO* b = strip->AllocateSlot();
  KTK_IMAGERESOURCE_INFO* c = strip->AllocateSlot();
  EXPECT_EQ(strip->UsedWidth(), 48);
  EXPECT_EQ(c->rect.left, 32);
  // Freeing the middle slot leaves a hole, and the next allocation fills it instead of widening
  // the strip.
  strip->FreeSlot(b);
  EXPECT_EQ(strip->AllocateSlot(), b);  // a free slot is reused
  strip->FreeSlot(a);
  strip->FreeSlot(b);
  // After a and b are freed, c still holds the strip. Only when the last slot goes does HasStrip
  // turn false and UsedWidth drop to 0, so the next slot starts again at x 0.
  EXPECT_TRUE(strip->HasStrip());
  strip->FreeSlot(c);
  EXPECT_FALSE(strip->HasStrip());
  EXPECT_EQ(strip->UsedWidth(), 0);
  KTK_IMAGERESOURCE_INFO* d = strip->AllocateSlot();
  EXPECT_EQ(d->rect.left, 0);
  EXPECT_EQ(strip->UsedWidth(), 16);
}

// Copying into a ref that has a manager stores the image in a slot of that manager's strip for its
// size. Copying out into a ref without a manager gives a bitmap of its own.
TEST(ImageStrips, CopiesIntoTheStripAndBackOut) {
  CKtkImageManager manager;
  CKtkImageManagerImageRef source, copy, back;
  // The pixel is alpha 0x80 over colour 40, 20, 10 (hex). Premultiplying by 0x80 / 255, roughly a
  // half, gives 20, 10, 08, which is why 0x80201008 comes back out.
  source.SetBitmap(Filled(8, 8, 0x80402010));
  copy.manager = &manager;
  copy.Copy(source);
  ASSERT_NE(copy.slot, nullptr);
  EXPECT_TRUE(copy.slot->alpha);
  EXPECT_EQ(copy.width, 8);
  back.Copy(copy);  // no manager: a bitmap of its own
  ASSERT_NE(back.bitmap, nullptr);
  const auto px = Pixels(back.bitmap);
  ASSERT_EQ(px.size(), 64u);
  EXPECT_EQ(px[0], 0x80201008u);  // premultiplied in the strip
  // Clearing the only image in the 8 x 8 strip frees its slot, and the strip goes with it.
  copy.Clear();
  EXPECT_FALSE(manager.GetResource(8, 8)->HasStrip());
}

// Both processes use this body. alphaSlot says whether an icon with alpha is expected to land in
// an alpha slot. An alpha slot copies out as a bitmap; otherwise the slot keeps colour and mask
// and copies out as an icon.
void CheckIconSlot(bool alphaSlot) {
  CKtkImageManager manager;
  CKtkImageManagerImageRef icon, stored;
  icon.SetIcon(IconWithAlpha(16, 0x80FF0000));
  ASSERT_EQ(icon.width, 16);
  stored.manager = &manager;
  stored.Copy(icon);
  ASSERT_NE(stored.slot, nullptr);
  EXPECT_EQ(stored.slot->alpha != 0, alphaSlot);
  CKtkImageManagerImageRef out;
  out.Copy(stored);
  EXPECT_EQ(out.bitmap != nullptr, alphaSlot);  // an alpha slot comes back as a bitmap
  EXPECT_EQ(out.icon != nullptr, !alphaSlot);   // colour and mask as an icon
}

TEST(ImageStrips, IconsWithAlphaAreAlphaSlotsOnCommonControlsSix) {
  // In the child this returns after the false check, and the child's result reaches the parent
  // through child.Passed(). The parent checks the default setting, then reruns this same test in a
  // child with KX2_COMCTL_VERSION set to 5.82.
  if (kx2test::InChild()) return CheckIconSlot(false);
  CheckIconSlot(true);
  auto child = kx2test::RunInChild("ImageStrips.IconsWithAlphaAreAlphaSlotsOnCommonControlsSix",
                                   {{"KX2_COMCTL_VERSION", "5.82"}});
  EXPECT_TRUE(child.Passed()) << child.output;
}

// A manager's icon sets stored in an archive.
Bytes Store(CKtkImageManager& manager) {
  // The archive lives in its own scope so its destructor flushes into the memory file before the
  // length is read; read earlier, the length could miss buffered bytes.
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    manager.Serialize(ar);
  }
  const auto length = static_cast<size_t>(file.GetLength());
  // After Detach the buffer belongs to the caller, so it is copied into Bytes and then released.
  BYTE* data = file.Detach();
  Bytes bytes(data, data + length);
  std::free(data);
  return bytes;
}

// Bytes is taken by value so the buffer the memory file reads from lives for the whole load.
void Load(CKtkImageManager& manager, Bytes bytes) {
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  manager.Serialize(ar);
}

// Gives the set for id an icon of width 2, which is both the map key and the second constructor
// argument, and height 2. Its image 0 is a 2 x 2 bitmap of one pixel value.
void AddIcon(CKtkImageManager& manager, UINT id, uint32_t pixel) {
  CKtkImageManagerIconSet* set = manager.GetOrCreateIconSet(id);
  auto icon = std::make_unique<CKtkImageManagerIcon>(id, 2, set);
  icon->m_height = 2;
  CKtkImageManagerImageRef image;
  image.SetBitmap(Filled(2, 2, pixel));
  icon->m_images[0].Copy(image);
  // The map takes ownership of the icon under its width.
  set->m_icons[2] = std::move(icon);
}

// Copies through a ref without a manager so a slot comes back as a bitmap. An image that yields no
// bitmap gives an empty vector.
std::vector<uint32_t> ImagePixels(CKtkImageManagerImageRef& image) {
  CKtkImageManagerImageRef out;
  out.Copy(image);
  return out.bitmap ? Pixels(out.bitmap) : std::vector<uint32_t>();
}

TEST(ImageManagerArchive, OneIconSetStoresItsFixedBytesAndReadsBack) {
  CKtkImageManager manager;
  AddIcon(manager, 0x20001, 0xFF102030);
  const Bytes bytes = Store(manager);
  // IconSet count, Id, CheckSum, Icon count, Width, then the icon: height 2, schema 38,
  // image 0 as a colour record and an empty mask, images 6, 3, 4, 5 empty.
  const Bytes expected = {
      1,    0,    0,    0,     // "Count" of icon sets
      0x01, 0x00, 0x02, 0x00,  // "Id"
      0xFF, 0xFE, 0xFF, 21,    // "CheckSum": tag and length
  };
  ASSERT_GT(bytes.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
  // The tag bytes mark a UTF-16 string whose length byte counts characters, so the 21-character
  // name takes 42 bytes.
  const size_t afterName = expected.size() + 21 * 2;
  const Bytes iconHead = {1,  0, 0, 0, 2,  0, 0, 0,  // "Count" of icons, "Width"
                          2,  0, 0, 0, 38, 0, 0, 0,  // height, schema
                          52, 0};                    // the colour record's header count
  ASSERT_GT(bytes.size(), afterName + iconHead.size());
  EXPECT_TRUE(std::equal(iconHead.begin(), iconHead.end(), bytes.begin() + static_cast<ptrdiff_t>(afterName)));
  // The sum covers 16 bytes of counts, width, height and schema, a 2-byte header count and 52
  // header bytes, a 2-byte pixel count and 16 pixel bytes (2 x 2 x 4), one 2-byte count for the
  // empty mask, and two 2-byte counts for each of the four empty images.
  EXPECT_EQ(bytes.size(), afterName + 16 + 2 + 52 + 2 + 16 + 2 + 4 * 2 * 2);

  CKtkImageManager loaded;
  Load(loaded, bytes);
  CKtkImageManagerIconSet* set = loaded.IconSetById(0x20001);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->m_icons.count(2), 1u);
  // The pixels are fully opaque, so premultiplying leaves all four as they were.
  EXPECT_EQ(ImagePixels(set->m_icons[2]->m_images[0]), std::vector<uint32_t>(4, 0xFF102030));
  EXPECT_TRUE(set->m_icons[2]->m_images[6].IsEmpty());
  // Loading records the largest set id it read.
  EXPECT_EQ(loaded.m_highestId, 0x20001u);
}

TEST(ImageManagerArchive, AWrongCheckSumFailsAndKeepsTheSetsReadBefore) {
  CKtkImageManager manager;
  AddIcon(manager, 1, 0xFF000001);
  AddIcon(manager, 2, 0xFF000002);
  Bytes bytes = Store(manager);
  // The second set's check sum: its first letter becomes 'X'.
  const std::u16string name = u"CKtkImageManagerIcons";
  size_t found = 0, at = 0;
  // Looks for 'C', 0, 'K', the UTF-16 start of the check sum name; the second hit belongs to the
  // second set.
  for (size_t i = 0; i + 2 <= bytes.size(); ++i)
    if (bytes[i] == 'C' && bytes[i + 1] == 0 && bytes[i + 2] == 'K' && ++found == 2) at = i;
  ASSERT_EQ(found, 2u);
  bytes[at] = 'X';
  CKtkImageManager loaded;
  // This set exists before the load, and the load must clear it, as the last expectation shows.
  AddIcon(loaded, 9, 0xFF000009);  // removed by the load before anything is read
  bool refused = false;
  try {
    Load(loaded, bytes);
  } catch (CException* e) {
    auto* archive = dynamic_cast<CArchiveException*>(e);
    // Only an archive exception with cause badClass counts as the refusal.
    refused = archive && archive->m_cause == CArchiveException::badClass;
    e->Delete();
  }
  EXPECT_TRUE(refused);
  // Set 1, read before the bad check sum, stays; set 2 is never added.
  EXPECT_NE(loaded.IconSetById(1), nullptr);
  EXPECT_EQ(loaded.IconSetById(2), nullptr);
  EXPECT_EQ(loaded.IconSetById(9), nullptr);
}

// One icon's own archive bytes.
Bytes StoreIcon(CKtkImageManagerIcon& icon) {
  // Same as Store, but only this icon's Serialize: height, schema, then its image records.
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    icon.Serialize(ar);
  }
  const auto length = static_cast<size_t>(file.GetLength());
  BYTE* data = file.Detach();
  Bytes bytes(data, data + length);
  std::free(data);
  return bytes;
}

// Each image's blue byte equals its index. Rewriting byte 4, the schema after the 4-byte height,
// to 7 makes the load take images 0, 6 and 3 only, so 4 and 5 stay empty.
TEST(ImageManagerArchive, SchemaSevenReadsImagesZeroSixAndThree) {
  CKtkImageManagerIcon icon(5, 2, nullptr);
  for (int i : {0, 6, 3, 4, 5}) {
    CKtkImageManagerImageRef image;
    image.SetBitmap(Filled(2, 2, 0xFF000000u | static_cast<uint32_t>(i)));
    icon.m_images[i].Copy(image);
  }
  Bytes bytes = StoreIcon(icon);
  bytes[4] = 7;  // the schema
  CKtkImageManagerIcon loaded(5, 2, nullptr);
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  loaded.Serialize(ar);
  for (int i : {0, 6, 3}) EXPECT_EQ(ImagePixels(loaded.m_images[i])[0] & 0xFF, static_cast<uint32_t>(i));
  EXPECT_TRUE(loaded.m_images[4].IsEmpty());
  EXPECT_TRUE(loaded.m_images[5].IsEmpty());
}

TEST(ImageManagerArchive, RecordsThatWouldOverrunAreRefused) {
  // Returns false only when Serialize throws a CArchiveException. Any other exception, or none,
  // counts as accepted.
  auto load = [](Bytes bytes) {
    CKtkImageManagerIcon icon(5, 2, nullptr);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try {
      icon.Serialize(ar);
    } catch (CException* e) {
      const bool archive = dynamic_cast<CArchiveException*>(e) != nullptr;
      e->Delete();
      return !archive;
    }
    return true;
  };
  CKtkImageManagerIcon icon(5, 2, nullptr);
  CKtkImageManagerImageRef image;
  image.SetBitmap(Filled(2, 2, 0xFF0000FF));
  icon.m_images[0].Copy(image);
  const Bytes good = StoreIcon(icon);
  EXPECT_TRUE(load(good));
  Bytes bigHeader = good;
  // Bytes 8 and 9 hold the colour record's 2-byte header count, which sits after the height and
  // schema. 0x7FFE, read little-endian, is far above the 52 that a header needs.
  bigHeader[8] = 0xFE;  // a header count beyond a header and its colour table
  bigHeader[9] = 0x7F;
  EXPECT_FALSE(load(bigHeader));
  Bytes bigPixels = good;                // more pixel bytes claimed than the section holds: the rest is
  const size_t pixelCount = 8 + 2 + 52;  // read past, never copied
  ASSERT_EQ(bigPixels[pixelCount], 16);
  bigPixels[pixelCount] = 17;
  // The extra byte after the 16 pixel bytes keeps the records that follow in place, so the load
  // still succeeds.
  bigPixels.insert(bigPixels.begin() + static_cast<ptrdiff_t>(pixelCount + 2 + 16), 0xAB);
  EXPECT_TRUE(load(bigPixels));
  // The header starts at byte 10, so 40 bytes end inside it and the read runs out of data.
  Bytes truncated(good.begin(), good.begin() + 40);
  EXPECT_FALSE(load(truncated));
}

}  // namespace

}  // namespace image_manager_test
