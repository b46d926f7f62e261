// LoadImageW reading BMP files: formats, placement of the bits, DIB sections, sizes, and
// every kind of damage refused with ERROR_INVALID_DATA.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"
#include "win/userres.h"

namespace paint_bmp_test {

namespace {

// Little-endian writers at a byte offset; the vector must already be large enough.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A 24-bit bottom-up 3 x 2 file: top row red, green, blue; bottom row white, black, grey.
// `gap` bytes lie between the header and the bits, which bfOffBits skips.
std::vector<uint8_t> Bmp24(size_t gap = 0) {
  // 3 pixels x 3 bytes = 9, rounded up to a multiple of 4, gives 12.
  const size_t stride = 12;  // 9 bytes of pixels padded to 4
  // A 14-byte file header and a 40-byte info header come before the gap.
  const size_t bits = 14 + 40 + gap;
  std::vector<uint8_t> b(bits + stride * 2, 0);
  b[0] = 'B', b[1] = 'M';
  // bfSize is at 2 and bfOffBits at 10. The info header follows: size 14, width 18, height 22
  // (positive means bottom-up), planes 26, bit count 28.
  Put32(b, 2, uint32_t(b.size()));
  Put32(b, 10, uint32_t(bits));
  Put32(b, 14, 40);
  Put32(b, 18, 3);
  Put32(b, 22, 2);
  Put16(b, 26, 1);
  Put16(b, 28, 24);
  const uint8_t bottom[9] = {255, 255, 255, 0, 0, 0, 128, 128, 128};
  // The bottom row is copied first because a bottom-up file stores it first.
  const uint8_t top[9] = {0, 0, 255, 0, 255, 0, 255, 0, 0};  // blue, green, red bytes
  std::copy(bottom, bottom + 9, b.begin() + long(bits));
  std::copy(top, top + 9, b.begin() + long(bits + stride));
  return b;
}

// An 8-bit file with a two-colour table (0 yellow, 1 navy) and 4 x 1 pixels 0 1 1 0.
std::vector<uint8_t> Bmp8() {
  // Headers, then a table of two 4-byte entries, then 4 pixel bytes; a width of 4 needs no
  // padding.
  std::vector<uint8_t> b(14 + 40 + 8 + 4, 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 10, 14 + 40 + 8);
  Put32(b, 14, 40);
  Put32(b, 18, 4);
  Put32(b, 22, 1);
  Put16(b, 26, 1);
  Put16(b, 28, 8);
  // biClrUsed sits at offset 46 and limits the table to two entries.
  Put32(b, 46, 2);  // colours used
  const uint8_t table[8] = {0, 255, 255, 0, 128, 0, 0, 0};
  std::copy(table, table + 8, b.begin() + 54);
  const uint8_t pixels[4] = {0, 1, 1, 0};
  std::copy(pixels, pixels + 4, b.begin() + 62);
  return b;
}

// A bottom-up run-length coded file (BI_RLE8, or BI_RLE4 with `fourBit`) of width x height
// with the same two colours as Bmp8 and the given coded bits.
std::vector<uint8_t> BmpRle(int width, int height, bool fourBit, const std::vector<uint8_t>& coded) {
  // biCompression at 30 is BI_RLE8 (1) or BI_RLE4 (2); biSizeImage at 34 gives the coded length.
  std::vector<uint8_t> b(14 + 40 + 8 + coded.size(), 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 10, 14 + 40 + 8);
  Put32(b, 14, 40);
  Put32(b, 18, uint32_t(width));
  Put32(b, 22, uint32_t(height));
  Put16(b, 26, 1);
  Put16(b, 28, fourBit ? 4 : 8);
  Put32(b, 30, fourBit ? 2 : 1);
  Put32(b, 34, uint32_t(coded.size()));
  Put32(b, 46, 2);
  const uint8_t table[8] = {0, 255, 255, 0, 128, 0, 0, 0};
  std::copy(table, table + 8, b.begin() + 54);
  for (size_t i = 0; i < coded.size(); ++i) b[62 + i] = coded[i];
  return b;
}

class PaintBmp : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test processes out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("kx2_bmp_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::u16string Write(const std::vector<uint8_t>& bytes, const std::string& name) {
    const auto path = dir_ / name;
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // LoadImageW reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
  }
  // Every load rewrites image.bmp, replacing the previous case's file.
  HBITMAP Load(const std::vector<uint8_t>& bytes, UINT flags = 0, int cx = 0, int cy = 0) {
    const std::u16string path = Write(bytes, "image.bmp");
    return static_cast<HBITMAP>(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, cx, cy, LR_LOADFROMFILE | flags));
  }
  // Restores the DC's old bitmap before deleting the DC, so the bitmap is not left selected.
  static COLORREF At(HBITMAP bitmap, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
  }
  std::filesystem::path dir_;
};

TEST_F(PaintBmp, ReadsTrueColourAndPalettedFilesWhereverTheBitsLie) {
  // A gap of 6 moves the bits away from the header, so only bfOffBits locates them. Each layout is
  // tried as a plain bitmap and as a DIB section.
  for (size_t gap : {size_t{0}, size_t{6}}) {
    for (UINT flags : {0u, UINT(LR_CREATEDIBSECTION)}) {
      HBITMAP b = Load(Bmp24(gap), flags);
      ASSERT_TRUE(b) << gap << " " << flags;
      BITMAP bm{};
      GetObjectW(b, sizeof bm, &bm);
      EXPECT_EQ(bm.bmWidth, 3);
      EXPECT_EQ(bm.bmHeight, 2);
      EXPECT_EQ(bm.bmBits != nullptr, flags == LR_CREATEDIBSECTION);
      // y 0 is the top row as shown, which the file stores last.
      EXPECT_EQ(At(b, 0, 0), RGB(255, 0, 0));
      EXPECT_EQ(At(b, 2, 0), RGB(0, 0, 255));
      EXPECT_EQ(At(b, 1, 1), RGB(0, 0, 0));
      EXPECT_EQ(At(b, 2, 1), RGB(128, 128, 128));
      DeleteObject(b);
    }
  }
  HBITMAP paletted = Load(Bmp8());
  ASSERT_TRUE(paletted);
  EXPECT_EQ(At(paletted, 0, 0), RGB(255, 255, 0));
  EXPECT_EQ(At(paletted, 1, 0), RGB(0, 0, 128));
  DeleteObject(paletted);
  // Another size stretches; LR_DEFAULTSIZE keeps the file's.
  HBITMAP big = Load(Bmp24(), 0, 30, 20);
  ASSERT_TRUE(big);
  BITMAP bm{};
  GetObjectW(big, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 30);
  EXPECT_EQ(At(big, 25, 2), RGB(0, 0, 255));
  DeleteObject(big);
  HBITMAP same = Load(Bmp24(), LR_DEFAULTSIZE);
  GetObjectW(same, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 3);
  DeleteObject(same);
}

TEST_F(PaintBmp, DamagedFilesAreRefusedAsInvalidData) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Copies the base file, applies one change and returns the changed copy.
  auto with = [](std::vector<uint8_t> b, auto&& change) {
    change(b);
    return b;
  };
  cases.push_back({"not BM", with(Bmp24(), [](auto& b) { b[0] = 'X'; })});
  // 20 is below the 40 bytes of the info header.
  cases.push_back({"header size too small", with(Bmp24(), [](auto& b) { Put32(b, 14, 20); })});
  cases.push_back({"header past the end", with(Bmp24(), [](auto& b) { Put32(b, 14, 4000); })});
  cases.push_back({"more colours than 8 bits", with(Bmp8(), [](auto& b) { Put32(b, 46, 300); })});
  cases.push_back({"colour table past the end", with(Bmp8(), [](auto& b) { b.resize(58); })});
  cases.push_back({"pixels cut short", with(Bmp24(), [](auto& b) { b.resize(b.size() - 5); })});
  cases.push_back({"bits offset past the end", with(Bmp24(), [](auto& b) { Put32(b, 10, 100000); })});
  // Width x height x 4 bytes comes to just under 2^64, beyond a signed 64-bit size and far beyond
  // the bytes present.
  cases.push_back({"size overflowing", with(Bmp24(), [](auto& b) {
                     Put32(b, 18, 0x7FFFFFFF);
                     Put32(b, 22, 0x7FFFFFFF);
                     Put16(b, 28, 32);
                   })});
  cases.push_back({"width too wide", with(Bmp24(), [](auto& b) { Put32(b, 18, 40000); })});
  cases.push_back({"zero width", with(Bmp24(), [](auto& b) { Put32(b, 18, 0); })});
  cases.push_back({"odd depth", with(Bmp24(), [](auto& b) { Put16(b, 28, 7); })});
  // Run-length coding is set on 24-bit pixels.
  cases.push_back({"run-length coded true colour", with(Bmp24(), [](auto& b) { Put32(b, 30, 1); })});
  cases.push_back({"4-bit runs on 8-bit pixels", with(Bmp8(), [](auto& b) { Put32(b, 30, 2); })});
  // A negative height means top-down, which is refused for run-length coded files.
  cases.push_back({"run-length coded top-down", BmpRle(4, -2, false, {2, 1, 0, 1})});
  // The escape 0, 6 starts a literal run of six, but only two bytes follow.
  cases.push_back({"literal run past the data", BmpRle(4, 2, false, {0, 6, 1, 1})});
  // The escape 0, 2 is a move that needs two offset bytes; only one follows.
  cases.push_back({"move past the data", BmpRle(4, 2, false, {0, 2, 1})});
  // 32767 x 32767 is about a billion pixels, declared by two coded bytes that only end the bitmap.
  cases.push_back({"a huge picture of a few bytes", BmpRle(32767, 32767, false, {0, 1})});
  cases.push_back({"empty", {}});
  for (const auto& c : cases) {
    for (UINT flags : {0u, UINT(LR_CREATEDIBSECTION)}) {
      // Clears the error so a value left by an earlier call cannot pass the check.
      SetLastError(0);
      HBITMAP b = Load(c.bytes, flags);
      EXPECT_EQ(b, nullptr) << c.what;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.what;
      // Frees a bitmap that was wrongly returned, so one failing case does not leak into the next.
      if (b) DeleteObject(b);
    }
  }
  // A missing file reports a path error, not invalid data.
  EXPECT_EQ(LoadImageW(nullptr, u"/no/such/file.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(PaintBmp, RunLengthCodedFilesExpand) {
  const COLORREF yellow = RGB(255, 255, 0), navy = RGB(0, 0, 128);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<COLORREF> top, bottom;  // rows as shown
  };
  // In the RLE4 case, 4, 0x01 gives indexes 0 1 0 1; the literal 0x10 0x10 uses three nibbles, 1 0
  // 1, leaving the fourth top pixel at 0. In the move case, 0, 2, 2, 1 jumps from the bottom row's
  // start to column 2 of the top row, and the run of 9 is cut after two pixels.
  const std::vector<Case> cases = {
      // Bottom row first: two navy, two yellow, end of row; then a literal 0 1 1 0, end.
      {"RLE8 runs and a literal run",
       BmpRle(4, 2, false, {2, 1, 2, 0, 0, 0, 0, 4, 0, 1, 1, 0, 0, 1}),
       {yellow, navy, navy, yellow},
       {navy, navy, yellow, yellow}},
      // The nibbles of a run alternate; a literal run of three nibbles takes two bytes.
      {"RLE4 alternating nibbles",
       BmpRle(4, 2, true, {4, 0x01, 0, 0, 0, 3, 0x10, 0x10, 0, 1}),
       {navy, yellow, navy, yellow},
       {yellow, navy, yellow, navy}},
      // A move skips pixels, which keep index 0; a run past the right edge is cut there.
      {"moves and cut runs",
       BmpRle(4, 2, false, {0, 2, 2, 1, 9, 1, 0, 1}),
       {yellow, yellow, navy, navy},
       {yellow, yellow, yellow, yellow}},
      {"no end marker", BmpRle(4, 2, false, {4, 1}), {yellow, yellow, yellow, yellow}, {navy, navy, navy, navy}},
  };
  for (const Case& c : cases) {
    for (UINT flags : {0u, UINT(LR_CREATEDIBSECTION)}) {
      HBITMAP b = Load(c.file, flags);
      ASSERT_TRUE(b) << c.what;
      // y 0 is the row shown on top.
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(At(b, x, 0), c.top[size_t(x)]) << c.what << " top " << x;
        EXPECT_EQ(At(b, x, 1), c.bottom[size_t(x)]) << c.what << " bottom " << x;
      }
      DeleteObject(b);
    }
  }
}

// A 4 x 4 icon (or cursor with its hot spot at 1, 2) file: one 32-bit entry whose left
// half is transparent by the mask and right half opaque green.
std::vector<uint8_t> IconFile(bool cursor) {
  // The colour rows are 16 pixels x 4 bytes. Each 1-bit mask row of 4 pixels is padded to 4 bytes.
  const size_t image = 40 + 16 * 4 + 4 * 4;  // header, colour rows, mask rows (4 bytes each)
  // A 6-byte directory header plus one 16-byte entry.
  std::vector<uint8_t> b(6 + 16 + image, 0);
  // The type is 1 for icon or 2 for cursor; the entry count at 4 is 1.
  Put16(b, 2, cursor ? 2 : 1);
  Put16(b, 4, 1);
  b[6] = 4, b[7] = 4;
  // In a cursor's entry these two fields hold the hot spot, 1 and 2; in an icon's they hold planes
  // and bit count.
  Put16(b, 10, cursor ? 1 : 1);
  Put16(b, 12, cursor ? 2 : 32);
  // The image's byte size is at 14 and its offset, 22, at 18, directly after the entry.
  Put32(b, 14, uint32_t(image));
  Put32(b, 18, 22);
  const size_t h = 22;
  Put32(b, h, 40);
  Put32(b, h + 4, 4);
  // The height is 8, twice the 4 rows, because the colour and mask images are stacked.
  Put32(b, h + 8, 8);
  Put16(b, h + 12, 1);
  Put16(b, h + 14, 32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) Put32(b, h + 40 + size_t(y * 4 + x) * 4, x >= 2 ? 0x0000FF00u : 0u);
  // 0xC0 sets the first two bits of each row, so the left two pixels are transparent.
  for (int y = 0; y < 4; ++y) b[h + 40 + 64 + size_t(y) * 4] = 0xC0;  // left two columns transparent
  return b;
}

TEST_F(PaintBmp, IconAndCursorFilesLoadTheirEntry) {
  const std::u16string icoPath = Write(IconFile(false), "image.ico");
  HICON icon = static_cast<HICON>(LoadImageW(nullptr, icoPath.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  ASSERT_TRUE(icon);
  int w = 0, h = 0;
  Kx2GetIconSize(icon, &w, &h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 4);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bits = CreateBitmap(4, 4, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bits);
  RECT all{0, 0, 4, 4};
  // A white background, so the transparent half reads white after drawing.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  // 0, 0 is in the transparent left half; 3, 3 is opaque green.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 255, 0));
  SelectObject(dc, old);
  DeleteObject(bits);
  DeleteDC(dc);
  DestroyIcon(icon);

  const std::u16string curPath = Write(IconFile(true), "image.cur");
  HCURSOR cursor = static_cast<HCURSOR>(LoadImageW(nullptr, curPath.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
  ASSERT_TRUE(cursor);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 1u);
  EXPECT_EQ(info.yHotspot, 2u);
  // GetIconInfo hands out its own bitmaps, which the caller must delete.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyCursor(cursor);

  // An entry reaching past the file, or the wrong kind of directory, is refused.
  std::vector<uint8_t> cut = IconFile(false);
  // Points the entry's image offset past the end of the file.
  Put32(cut, 18, 4000);
  // The second pair loads a cursor directory as IMAGE_ICON, the wrong kind.
  for (const auto& [bytes, type] : {std::pair{cut, UINT(IMAGE_ICON)}, std::pair{IconFile(true), UINT(IMAGE_ICON)}}) {
    const std::u16string path = Write(bytes, "bad.ico");
    SetLastError(0);
    EXPECT_EQ(LoadImageW(nullptr, path.c_str(), type, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  }
}

}  // namespace

}  // namespace paint_bmp_test
