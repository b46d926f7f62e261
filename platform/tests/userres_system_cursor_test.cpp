// The system's arrow cursor: one shared cursor, its hot spot at the tip, drawn black with a
// white inside over what lies under it.
#include <gtest/gtest.h>

#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user_draw.h"
#include "win/userres.h"

namespace userres_system_cursor_test {

namespace {

// The arrow is checked three ways: its icon info must describe a cursor with its hot spot at the
// origin; drawn over red, it must leave black, white and untouched pixels where expected; and a
// numeric id the system doesn't provide must fail with a set error code.
TEST(UserresSystemCursor, TheArrow) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  ASSERT_TRUE(arrow);
  EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow) << "the system's cursor is shared";
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(arrow, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 0u);
  EXPECT_EQ(info.yHotspot, 0u);
  // GetIconInfo hands back bitmaps that the caller owns, and either one may be null, so each is
  // deleted only when present.
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);

  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(40, 40, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 40, 40};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, red);
  // The arrow is drawn at the origin with DI_NORMAL, which applies both the mask and the image, so
  // the hot spot at (0, 0) lands on the sampled tip pixel.
  ASSERT_TRUE(DrawIconEx(dc, 0, 0, arrow, 32, 32, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0)) << "the tip";
  EXPECT_EQ(GetPixel(dc, 1, 5), RGB(255, 255, 255)) << "inside";
  EXPECT_EQ(GetPixel(dc, 20, 2), RGB(255, 0, 0)) << "beside it, the background shows";
  // The old bitmap goes back into the DC first, because a bitmap still selected into a DC should
  // not be deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteObject(red);
  DeleteDC(dc);

  // The error is cleared first, so the check below sees the code set by this failed load and not
  // one left over from earlier.
  SetLastError(0);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(32513)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

}  // namespace

}  // namespace userres_system_cursor_test
