// Large bitmaps made and freed again and again, as a skinned window makes its buffer for
// every paint, from two threads at once: each new bitmap reads black wherever the freed one
// before it was painted, and neither thread sees the other's pixels.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <win/gdi.h>

namespace gdi_bitmap_pages_threads_test {

namespace {

// 512 x 512 pixels: a megabyte, large enough for pages of their own.
constexpr int kSide = 512;

// Makes and frees `rounds` bitmaps of one size, each painted in `colour` after it is checked;
// the number of pixels found other than black.
int UnclearedPixels(int rounds, COLORREF colour) {
  int found = 0;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBRUSH brush = CreateSolidBrush(colour);
  for (int round = 0; round < rounds; ++round) {
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kSide, kSide);
    if (!bitmap) return -1;
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (const int at : {0, 1, kSide / 2, kSide - 1})
      for (const int y : {0, kSide / 3, kSide - 1})
        if (GetPixel(dc, at, y) != RGB(0, 0, 0)) ++found;
    const RECT all{0, 0, kSide, kSide};
    FillRect(dc, &all, brush);
    SelectObject(dc, old);
    DeleteObject(bitmap);
  }
  DeleteObject(brush);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return found;
}

}  // namespace

TEST(GdiBitmapPages, ABitmapMadeAfterAFreedOneOfItsSizeReadsBlack) {
  EXPECT_EQ(UnclearedPixels(20, RGB(255, 255, 255)), 0);
}

TEST(GdiBitmapPages, TwoThreadsMakingAndFreeingBitmapsEachFindThemBlack) {
  int found[2] = {0, 0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&found, t] { found[t] = UnclearedPixels(30, t ? RGB(255, 0, 0) : RGB(0, 0, 255)); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(found[0], 0);
  EXPECT_EQ(found[1], 0);
}

}  // namespace gdi_bitmap_pages_threads_test
