// Drawing helpers on a memory DC: edges, focus rectangles, gradients, mirrored layouts.
#include <gtest/gtest.h>

#include <vector>

#include "win/gdi.h"
#include "win/module.h"
#include "win/userres.h"
#include "win/user.h"

namespace paint_draw_test {

namespace {

// Owns a memory DC with a w x h, 32-bit bitmap selected into it, painted white so that any other
// colour left by a drawing call counts as ink. The destructor undoes the selection before deleting
// anything. Tests that hand the bitmap to another call first deselect it by selecting old back,
// then select it again and store the returned object in old, so the destructor still restores the
// right object.
struct Canvas {
  // Declared first, so it is created before bitmap and before the constructor body selects bitmap
  // into it.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  HGDIOBJ old;
  int width, height;
  // Defaults to 40 x 40. The fill uses the full bitmap size, so every pixel starts as exactly
  // RGB(255, 255, 255).
  explicit Canvas(int w = 40, int h = 40) : bitmap(CreateBitmap(w, h, 1, 32, nullptr)), width(w), height(h) {
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  // Pixels of a colour inside a rectangle.
  int Count(COLORREF colour, RECT r) const {
    // Walks the half-open rectangle, with right and bottom excluded. For example, RECT{3, y, 17, y
    // + 1} reads 14 pixels of one row.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == colour;
    return n;
  }
  // Counts over the whole bitmap.
  int Count(COLORREF colour) const { return Count(colour, RECT{0, 0, width, height}); }
  // Pixels that are not white.
  int Ink(RECT r) const { return (r.right - r.left) * (r.bottom - r.top) - Count(RGB(255, 255, 255), r); }
  // Puts the original object back before deleting the bitmap, because GDI does not delete a bitmap
  // while it is selected into a DC.
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// Each edge style is drawn into RECT{5, 5, 30, 30} and probed on row 10. The probes are x 5 for
// the outer left line, x 29 for the outer right line (the last column inside, since right is
// excluded), x 6 for the inner left line, and (15, 15) for the BF_MIDDLE fill.
TEST(PaintDraw, EdgesTakeTheirColoursAndAdjust) {
  const struct {
    UINT edge;
    int outerTopLeft, outerBottomRight, innerTopLeft;
  } cases[] = {
      {EDGE_RAISED, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DHILIGHT},
      {EDGE_SUNKEN, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DDKSHADOW},
      {EDGE_ETCHED, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DHILIGHT},
  };
  for (const auto& c : cases) {
    Canvas canvas;
    RECT r{5, 5, 30, 30};
    ASSERT_TRUE(DrawEdge(canvas.dc, &r, c.edge, BF_RECT | BF_ADJUST | BF_MIDDLE));
    EXPECT_EQ(GetPixel(canvas.dc, 5, 10), GetSysColor(c.outerTopLeft)) << c.edge;
    EXPECT_EQ(GetPixel(canvas.dc, 29, 10), GetSysColor(c.outerBottomRight)) << c.edge;
    EXPECT_EQ(GetPixel(canvas.dc, 6, 10), GetSysColor(c.innerTopLeft)) << c.edge;
    EXPECT_EQ(GetPixel(canvas.dc, 15, 15), GetSysColor(COLOR_3DFACE)) << c.edge;
    // BF_ADJUST shrinks the rectangle by the two lines of the edge: left 5 becomes 7 and bottom 30
    // becomes 28.
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.bottom, 28);
  }
  // A fresh canvas and rectangle, so nothing from the loop shows through the top-row probe.
  Canvas canvas;
  RECT r{5, 5, 30, 30};
  DrawEdge(canvas.dc, &r, EDGE_RAISED, BF_LEFT);
  EXPECT_EQ(GetPixel(canvas.dc, 20, 5), RGB(255, 255, 255)) << "only the side asked for";
  EXPECT_EQ(r.left, 5) << "no BF_ADJUST";
}

// The corner (2, 2) turns black and its neighbour (3, 2) stays white, giving a dotted frame. The
// second call must return the same pixels to white.
TEST(PaintDraw, FocusRectangleDrawnTwiceGoesAway) {
  Canvas canvas;
  RECT r{2, 2, 20, 12};
  DrawFocusRect(canvas.dc, &r);
  EXPECT_EQ(GetPixel(canvas.dc, 2, 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc, 3, 2), RGB(255, 255, 255));
  DrawFocusRect(canvas.dc, &r);
  EXPECT_EQ(GetPixel(canvas.dc, 2, 2), RGB(255, 255, 255));
}

// TRIVERTEX fields are x, y, then red, green, blue and alpha in 16-bit form. v[0] is full red at
// (0, 0) and v[1] is full blue at (40, 10), so the horizontal gradient spans x 0 to 39 and rows 0
// to 9.
TEST(PaintDraw, GradientFillShadesRectanglesAndTriangles) {
  Canvas canvas;
  TRIVERTEX v[3] = {{0, 0, 0xFF00, 0, 0, 0}, {40, 10, 0, 0, 0xFF00, 0}, {0, 40, 0, 0xFF00, 0, 0}};
  GRADIENT_RECT across{0, 1};
  ASSERT_TRUE(GradientFill(canvas.dc, v, 2, &across, 1, GRADIENT_FILL_RECT_H));
  EXPECT_GE(GetRValue(GetPixel(canvas.dc, 0, 5)), 250);
  EXPECT_GE(GetBValue(GetPixel(canvas.dc, 39, 5)), 250);
  // Halfway across at x 20, each channel is about half of 255. The tolerance of 8 allows for
  // rounding and dithering.
  const COLORREF middle = GetPixel(canvas.dc, 20, 5);
  EXPECT_NEAR(GetRValue(middle), 127, 8);
  EXPECT_NEAR(GetBValue(middle), 127, 8);
  EXPECT_EQ(GetPixel(canvas.dc, 20, 10), RGB(255, 255, 255)) << "the rectangle ends at its lower right vertex";

  // A triangle shades from each vertex and leaves what is outside it.
  TRIVERTEX t[3] = {{0, 10, 0xFF00, 0, 0, 0}, {40, 10, 0, 0, 0xFF00, 0}, {0, 40, 0, 0xFF00, 0, 0}};
  GRADIENT_TRIANGLE tri{0, 1, 2};
  // The triangle runs from red (0, 10) to blue (40, 10) to green (0, 40). Its long side satisfies
  // x / 40 + (y - 10) / 30 = 1. At (39, 39) this gives 39/40 + 29/30 > 1, so that pixel lies
  // outside and stays white.
  ASSERT_TRUE(GradientFill(canvas.dc, t, 3, &tri, 1, GRADIENT_FILL_TRIANGLE));
  EXPECT_GE(GetRValue(GetPixel(canvas.dc, 0, 10)), 240);
  EXPECT_GE(GetGValue(GetPixel(canvas.dc, 0, 39)), 230);
  EXPECT_EQ(GetPixel(canvas.dc, 39, 39), RGB(255, 255, 255));

  // A mesh naming a vertex that does not exist draws nothing.
  GRADIENT_RECT bad{0, 7};
  // Index 7 is past the two vertices passed, so the call fails and sets the last error.
  EXPECT_FALSE(GradientFill(canvas.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_V));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// In a 40-pixel-wide DC with LAYOUT_RTL, logical x maps to device x as 39 - x. The 2 x 2 black
// fill at logical 0..1 therefore lands on device columns 38..39, which the test reads after
// switching the layout back to 0.
TEST(PaintDraw, MirroredLayoutPutsXZeroAtTheRightAndMayKeepBitmapsTheWayRound) {
  // A 4 x 1 source: red at its left end, the rest blue.
  HDC src = CreateCompatibleDC(nullptr);
  // Source pixels are set one by one: x 0 red, x 1..3 blue.
  HBITMAP bits = CreateBitmap(4, 1, 1, 32, nullptr);
  HGDIOBJ oldSrc = SelectObject(src, bits);
  for (int x = 0; x < 4; ++x) SetPixel(src, x, 0, x == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255));

  Canvas canvas;
  // SetLayout returns the previous layout, which is 0 on a fresh DC.
  EXPECT_EQ(SetLayout(canvas.dc, LAYOUT_RTL), 0u);
  EXPECT_EQ(GetLayout(canvas.dc), static_cast<DWORD>(LAYOUT_RTL));
  RECT cell{0, 0, 2, 2};
  FillRect(canvas.dc, &cell, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetLayout(canvas.dc, 0);
  EXPECT_EQ(GetPixel(canvas.dc, 39, 0), RGB(0, 0, 0)) << "logical x 0 is the right edge";
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(255, 255, 255));

  const struct {
    DWORD layout, rop;
    bool kept;
  } cases[] = {
      {LAYOUT_RTL, SRCCOPY, false},
      {LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED, SRCCOPY, true},
      {LAYOUT_RTL, SRCCOPY | NOMIRRORBITMAP, true},
  };
  // Each blit targets logical x 0..3 on row 10. Under RTL that is device 36..39. Plain RTL mirrors
  // the source, so red (source x 0) lands at 39. LAYOUT_BITMAPORIENTATIONPRESERVED or
  // NOMIRRORBITMAP keep the source's order, so red lands at 36.
  for (const auto& c : cases) {
    SetLayout(canvas.dc, c.layout);
    ASSERT_TRUE(BitBlt(canvas.dc, 0, 10, 4, 1, src, 0, 0, c.rop));
    SetLayout(canvas.dc, 0);
    // The blit covers device x 36..39 either way; the red end is where orientation says.
    EXPECT_EQ(GetPixel(canvas.dc, c.kept ? 36 : 39, 10), RGB(255, 0, 0)) << c.layout << " " << c.rop;
    EXPECT_EQ(GetPixel(canvas.dc, c.kept ? 39 : 36, 10), RGB(0, 0, 255)) << c.layout << " " << c.rop;
  }
  // The source DC's original bitmap goes back before deleting bits, as in Canvas.
  SelectObject(src, oldSrc);
  DeleteObject(bits);
  DeleteDC(src);
}

// Every control is drawn into a fresh 20 x 20 canvas filling RECT{0, 0, 20, 20}. Each case probes
// one pixel against a system colour or pure black or white, chosen per state.
TEST(PaintDraw, FrameControlsInTheirClassicLook) {
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  const COLORREF light = GetSysColor(COLOR_3DLIGHT), shadow = GetSysColor(COLOR_3DSHADOW);
  const COLORREF face = GetSysColor(COLOR_3DFACE), window = GetSysColor(COLOR_WINDOW);
  const struct {
    UINT type, state;
    POINT probe;
    COLORREF expected;
    const char* what;
  } cases[] = {
      {DFC_CAPTION, DFCS_CAPTIONCLOSE, {0, 0}, light, "raised edge"},
      {DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_PUSHED, {0, 0}, shadow, "sunken when pushed"},
      {DFC_CAPTION, DFCS_CAPTIONCLOSE, {2, 10}, face, "face beside the cross"},
      {DFC_BUTTON, DFCS_BUTTONPUSH, {10, 10}, face, "push face"},
      {DFC_BUTTON, DFCS_BUTTONCHECK, {10, 10}, window, "empty check box well"},
      {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_INACTIVE, {10, 10}, face, "inactive check box well"},
      {DFC_BUTTON, DFCS_BUTTONRADIO, {10, 10}, window, "radio well"},
      {DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED, {10, 10}, black, "radio dot"},
      {DFC_BUTTON, DFCS_BUTTONRADIOMASK, {0, 0}, white, "radio mask corner"},
      {DFC_BUTTON, DFCS_BUTTONRADIOMASK, {10, 10}, black, "radio mask inside"},
      {DFC_SCROLL, DFCS_SCROLLDOWN, {2, 2}, face, "arrow face"},
      {DFC_MENU, DFCS_MENUCHECK, {0, 0}, white, "menu mask background"},
  };
  for (const auto& c : cases) {
    Canvas canvas(20, 20);
    RECT r{0, 0, 20, 20};
    ASSERT_TRUE(DrawFrameControl(canvas.dc, &r, c.type, c.state)) << c.what;
    EXPECT_EQ(GetPixel(canvas.dc, c.probe.x, c.probe.y), c.expected) << c.what;
  }
  // Symbols: the close cross inks both diagonals, the check mark is in the window text colour,
  // the down arrow points down (more ink below the middle than above).
  Canvas cross(20, 20);
  // Shared by the symbol draws below. Only the rect passed with DFCS_ADJUSTRECT is expected to
  // change.
  RECT r{0, 0, 20, 20};
  DrawFrameControl(cross.dc, &r, DFC_CAPTION, DFCS_CAPTIONCLOSE);
  // The two 5 x 5 squares lie left and right of the centre on the upper half. Black in both means
  // both strokes of the cross pass through.
  EXPECT_GT(cross.Count(black, RECT{5, 5, 10, 10}), 0);
  EXPECT_GT(cross.Count(black, RECT{10, 5, 15, 10}), 0);
  Canvas check(20, 20);
  DrawFrameControl(check.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  // More than 8 pixels in the window text colour inside the 14 x 14 interior counts as a drawn
  // check mark.
  EXPECT_GT(check.Count(GetSysColor(COLOR_WINDOWTEXT), RECT{3, 3, 17, 17}), 8);
  Canvas arrow(20, 20);
  DrawFrameControl(arrow.dc, &r, DFC_SCROLL, DFCS_SCROLLDOWN);
  // Rows of the glyph (not face) inside the edges: the first is the widest, the last narrowest.
  std::vector<int> widths;
  // Rows 3..16 over columns 3..16 are 14 pixels wide, so each width is the number of non-face
  // pixels in that row. Rows with no glyph are skipped, and the first kept row must be wider than
  // the last.
  for (int y = 3; y < 17; ++y) {
    const int width = 14 - arrow.Count(face, RECT{3, y, 17, y + 1});
    if (width > 0) widths.push_back(width);
  }
  ASSERT_GE(widths.size(), 3u);
  EXPECT_GT(widths.front(), widths.back());
  RECT adjusted{0, 0, 20, 20};
  // DFCS_ADJUSTRECT shrinks the push button's rectangle by 2 per side, so 0..20 becomes 2..18.
  DrawFrameControl(arrow.dc, &adjusted, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
  EXPECT_EQ(adjusted.left, 2);
  EXPECT_EQ(adjusted.bottom, 18);
  Canvas bad;
  // 99 names no control type, so the call fails.
  EXPECT_FALSE(DrawFrameControl(bad.dc, &r, 99, 0));
}

// A DST_COMPLEX callback that blackens its cx x cy area inset by 2. With 12 x 12 this is 2..9 on
// each axis, leaving a white margin that the disabled test probes.
BOOL CALLBACK DrawBlock(HDC dc, LPARAM, WPARAM, int cx, int cy) {
  RECT r{2, 2, cx - 2, cy - 2};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  return TRUE;
}

TEST(PaintDraw, DrawStateDrawsNormallyDisabledOrInTheBrush) {
  const COLORREF hilight = GetSysColor(COLOR_3DHILIGHT), shadow = GetSysColor(COLOR_3DSHADOW);
  const COLORREF red = RGB(255, 0, 0), black = RGB(0, 0, 0);
  // Text: normal in the text colour; disabled embossed with no text colour left; mono in the brush.
  {
    Canvas canvas(80, 30);
    SetTextColor(canvas.dc, black);
    SetBkMode(canvas.dc, TRANSPARENT);
    ASSERT_TRUE(DrawStateW(canvas.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(u"Wide"), 0, 4, 4, 0, 0,
                           DST_TEXT | DSS_NORMAL));
    EXPECT_GT(canvas.Count(black), 10);
  }
  {
    // A 3D-face background. Disabled drawing paints shadow and highlight, and the test checks that
    // no black is left from the text colour.
    Canvas canvas(80, 30);
    RECT all{0, 0, 80, 30};
    FillRect(canvas.dc, &all, GetSysColorBrush(COLOR_3DFACE));
    ASSERT_TRUE(DrawStateW(canvas.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(u"Wide"), 0, 4, 4, 0, 0,
                           DST_TEXT | DSS_DISABLED));
    EXPECT_GT(canvas.Count(shadow), 10);
    EXPECT_GT(canvas.Count(hilight), 3);
    EXPECT_EQ(canvas.Count(black), 0);
  }
  {
    Canvas canvas(80, 30);
    HBRUSH brush = CreateSolidBrush(red);
    ASSERT_TRUE(
        DrawStateW(canvas.dc, brush, nullptr, reinterpret_cast<LPARAM>(u"Wide"), 0, 4, 4, 0, 0, DST_TEXT | DSS_MONO));
    // The brush is deleted right after the call, and the counts read only the canvas.
    DeleteObject(brush);
    EXPECT_GT(canvas.Count(red), 10);
    // Every non-white pixel must be red, so the text colour plays no part in DSS_MONO.
    EXPECT_EQ(canvas.Ink(RECT{0, 0, 80, 30}), canvas.Count(red));
  }
  // A callback's drawing and a bitmap, disabled: the shadow where the ink was, the
  // highlight one pixel down and right.
  {
    Canvas canvas(40, 40);
    // The callback is placed at (10, 10) with size 12 x 12, so its block covers device 12..19. The
    // shadow is expected at (12, 12), the highlight offset by one at (20, 20), and the inset pixel
    // (11, 11) stays white.
    ASSERT_TRUE(DrawStateW(canvas.dc, nullptr, &DrawBlock, 0, 0, 10, 10, 12, 12, DST_COMPLEX | DSS_DISABLED));
    EXPECT_EQ(GetPixel(canvas.dc, 12, 12), shadow);
    EXPECT_EQ(GetPixel(canvas.dc, 20, 20), hilight);
    EXPECT_EQ(GetPixel(canvas.dc, 11, 11), RGB(255, 255, 255));
  }
  {
    Canvas source(6, 6);
    // The left half of the 6 x 6 source is black, columns 0..2.
    RECT block{0, 0, 3, 6};
    FillRect(source.dc, &block, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Deselects the bitmap so DrawStateW can select it into another DC, since a GDI bitmap can be
    // selected into only one DC at a time.
    SelectObject(source.dc, source.old);
    Canvas canvas(40, 40);
    ASSERT_TRUE(DrawStateW(canvas.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(source.bitmap), 0, 0, 0, 0, 0,
                           DST_BITMAP | DSS_NORMAL));
    // With the bitmap drawn at (0, 0), x 1 falls in its black half and x 4 in its white half.
    EXPECT_EQ(GetPixel(canvas.dc, 1, 1), black);
    EXPECT_EQ(GetPixel(canvas.dc, 4, 1), RGB(255, 255, 255));
    // Reselects the bitmap and keeps the returned original object, so the Canvas destructor
    // restores that object before deleting.
    source.old = SelectObject(source.dc, source.bitmap);
  }
}

// With stops 60 and 120, "a" is drawn at 0, "b" at 60 and "c" at 120. The returned LOWORD is
// therefore 120 plus the width of "c", and the HIWORD is the text height.
TEST(PaintDraw, TabbedTextPutsPartsAtTheirStops) {
  Canvas canvas(200, 30);
  SetBkMode(canvas.dc, TRANSPARENT);
  const INT stops[] = {60, 120};
  const LONG extent = TabbedTextOutW(canvas.dc, 0, 0, u"a\tb\tc", 5, 2, stops, 0);
  SIZE c{};
  GetTextExtentPoint32W(canvas.dc, u"c", 1, &c);
  EXPECT_EQ(LOWORD(extent), 120 + c.cx);
  EXPECT_GT(HIWORD(extent), 0);
  // The 20..59 band assumes that "a" is narrower than 20 pixels in the DC's default font.
  EXPECT_EQ(canvas.Ink(RECT{20, 0, 60, 30}), 0) << "nothing between a and the first stop";
  EXPECT_GT(canvas.Ink(RECT{60, 0, 75, 30}), 0);
  EXPECT_GT(canvas.Ink(RECT{120, 0, 135, 30}), 0);
  EXPECT_EQ(GetTabbedTextExtentW(canvas.dc, u"a\tb\tc", 5, 2, stops), static_cast<DWORD>(extent));
  // One stop is an interval.
  const INT every[] = {50};
  // With a single stop of 50 taken as an interval, the two tabs step to 50 and then to 100, so "c"
  // ends at 100 + c.cx.
  EXPECT_EQ(LOWORD(GetTabbedTextExtentW(canvas.dc, u"a\t\tc", 4, 1, every)), 100 + c.cx);
}

TEST(PaintDraw, GrayStringPaintsTheInkInGray) {
  Canvas canvas(80, 30);
  // A null brush and a null callback, with the string passed as lParam and a count of 4. The test
  // expects every ink pixel to be in COLOR_GRAYTEXT.
  ASSERT_TRUE(GrayStringW(canvas.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(u"Gray"), 4, 2, 2, 0, 0));
  EXPECT_GT(canvas.Count(GetSysColor(COLOR_GRAYTEXT)), 10);
  EXPECT_EQ(canvas.Ink(RECT{0, 0, 80, 30}), canvas.Count(GetSysColor(COLOR_GRAYTEXT)));
}

TEST(PaintDraw, IconsMadeFromBitmapsDrawByTheirMask) {
  // A red 8 x 8 icon whose left half is transparent.
  Canvas colour(8, 8);
  RECT all{0, 0, 8, 8};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(colour.dc, &all, red);
  DeleteObject(red);
  // A 1-bit-per-pixel AND mask: white (left half) leaves the screen as it is, and black (right
  // half) lets the red colour bitmap show.
  HBITMAP mask = CreateBitmap(8, 8, 1, 1, nullptr);
  HDC maskDc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldMask = SelectObject(maskDc, mask);
  RECT left{0, 0, 4, 8}, right{4, 0, 8, 8};
  FillRect(maskDc, &left, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(maskDc, &right, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The mask and the colour bitmap are both deselected before CreateIconIndirect reads them. The
  // colour bitmap is reselected afterwards for the Canvas destructor.
  SelectObject(maskDc, oldMask);
  DeleteDC(maskDc);
  SelectObject(colour.dc, colour.old);
  ICONINFO info{TRUE, 0, 0, mask, colour.bitmap};
  HICON icon = CreateIconIndirect(&info);
  colour.old = SelectObject(colour.dc, colour.bitmap);
  // The mask is deleted while the icon is still in use. The draws below expect the icon to work
  // without it.
  DeleteObject(mask);
  ASSERT_TRUE(icon);

  Canvas canvas(40, 20);
  // Stretched to 16 x 16, the transparent left half covers x 0..7 and the red right half covers x
  // 8..15.
  ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(canvas.dc, 2, 2), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(canvas.dc, 12, 12), RGB(255, 0, 0));
  // Zero sizes draw at the icon's own 8 x 8. From x 20, offset 1 is mask white and offset 6 is
  // mask black, while x 30 is offset 10, past the icon, so that pixel is still canvas white.
  ASSERT_TRUE(DrawIconEx(canvas.dc, 20, 0, icon, 0, 0, 0, nullptr, DI_MASK));
  EXPECT_EQ(GetPixel(canvas.dc, 21, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(canvas.dc, 26, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc, 30, 1), RGB(255, 255, 255)) << "the icon's own size";

  // Taken apart and copied, it keeps its pixels and mask.
  ICONINFO parts{};
  // GetIconInfo hands back new bitmaps that the caller owns, which is why both are deleted below.
  ASSERT_TRUE(GetIconInfo(icon, &parts));
  BITMAP bm{};
  GetObjectW(parts.hbmMask, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 8);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  HDC partDc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldPart = SelectObject(partDc, parts.hbmMask);
  EXPECT_EQ(GetPixel(partDc, 1, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(partDc, 6, 1), RGB(0, 0, 0));
  SelectObject(partDc, parts.hbmColor);
  EXPECT_EQ(GetPixel(partDc, 6, 1), RGB(255, 0, 0));
  SelectObject(partDc, oldPart);
  DeleteDC(partDc);
  DeleteObject(parts.hbmMask);
  DeleteObject(parts.hbmColor);
  // The copy is taken before the original is destroyed, and it must still draw the red right half
  // and clear left half.
  HICON copy = CopyIcon(icon);
  ASSERT_TRUE(DestroyIcon(icon));
  Canvas again(20, 20);
  ASSERT_TRUE(DrawIconEx(again.dc, 0, 0, copy, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(again.dc, 6, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(again.dc, 1, 1), RGB(255, 255, 255));
  DestroyIcon(copy);
  // A destroyed icon handle makes DrawIconEx fail.
  EXPECT_FALSE(DrawIconEx(again.dc, 0, 0, copy, 0, 0, 0, nullptr, DI_NORMAL));
}

TEST(PaintDraw, BlendingAndLayoutCallsAreFoundByName) {
  const struct {
    const char16_t* library;
    const char* name;
  } cases[] = {{u"msimg32", "AlphaBlend"}, {u"msimg32.dll", "TransparentBlt"}, {u"MSIMG32", "GradientFill"},
               {u"gdi32", "GetLayout"},    {u"gdi32.dll", "SetLayout"},        {u"gdi32", "GradientFill"}};
  // Names differ in case and in the ".dll" suffix, and each must load. Every LoadLibraryW is
  // matched by a FreeLibrary.
  for (const auto& c : cases) {
    HMODULE module = LoadLibraryW(c.library);
    ASSERT_TRUE(module) << c.name;
    EXPECT_TRUE(GetProcAddress(module, c.name)) << c.name;
    FreeLibrary(module);
  }
}

}  // namespace

}  // namespace paint_draw_test
