// Window painting: update regions and WM_PAINT, visible regions, the classic frame, window
// regions and captures. Pixels are probed in captures, never compared whole.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "kx2/Compositor.h"
#include "user_test_support.h"
#include "win/gdi.h"
#include "win/menu.h"

namespace paint_windows_test {

namespace {

using usertest::Journal;
using usertest::MessagesOf;
using usertest::Pump;

// Fills its whole client area, on every WM_PAINT, with the colour in its user data.
LRESULT CALLBACK SolidProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Every message that usertest::Noise lets through is recorded, so tests can read the order of
  // delivery back through MessagesOf.
  if (!usertest::Noise(message)) Journal().push_back(usertest::Entry{hwnd, message, wParam, lParam});
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    // The colour is read from user data at each paint, so changing it and repainting changes what
    // is drawn; the brush lives only for this one fill.
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    // EndPaint after BeginPaint validates the update region; without this pairing WM_PAINT would
    // keep arriving.
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Paints a left half red and a right half in its user data colour, through BeginPaint
// or into the DC WM_PRINTCLIENT gives.
void PaintHalves(HWND hwnd, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  RECT left = client, right = client;
  // The client is split at half its width: with a 100-wide client the left half is 0..50 red and
  // the right half 50..100 in the user colour, FillRect excluding each right edge.
  left.right = right.left = client.right / 2;
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HBRUSH other = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
  FillRect(dc, &left, red);
  FillRect(dc, &right, other);
  DeleteObject(red);
  DeleteObject(other);
}

// Nothing here is journaled. WM_PRINTCLIENT paints into the DC passed in wParam without
// BeginPaint, so the window's update region is not touched; the WM_PRINT tests rely on this path.
LRESULT CALLBACK HalvesProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    PaintHalves(hwnd, dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (message == WM_PRINTCLIENT) {
    PaintHalves(hwnd, reinterpret_cast<HDC>(wParam));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class PaintTest : public usertest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The zeroed WNDCLASSW leaves PaintSolid with no class brush. PaintHalves also gets
    // COLOR_WINDOW + 1, a system colour index used as a brush. Return values are ignored.
    WNDCLASSW wc{};
    wc.lpfnWndProc = &SolidProc;
    wc.lpszClassName = u"PaintSolid";
    RegisterClassW(&wc);
    wc.lpfnWndProc = &HalvesProc;
    wc.lpszClassName = u"PaintHalves";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&wc);
  }
  HWND Halves(DWORD style, HWND parent, RECT r, COLORREF colour, DWORD exStyle = 0) {
    // The colour is stored after creation and is only read when a paint runs, which here happens
    // on a later Pump or update.
    HWND h = Make(style, parent, r, exStyle, u"PaintHalves");
    SetWindowLongPtrW(h, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    return h;
  }
  HWND Solid(DWORD style, HWND parent, RECT r, COLORREF colour, DWORD exStyle = 0) {
    HWND h = Make(style, parent, r, exStyle, u"PaintSolid");
    SetWindowLongPtrW(h, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    return h;
  }
  // The capture's colour at a point of the top-level window (window coordinates).
  static COLORREF Probe(cairo_surface_t* capture, int x, int y, int* alpha = nullptr) {
    // The capture is read as a 32-bit ARGB image surface: alpha in the top byte, then red, green
    // and blue. There is no bounds check, so x and y must lie inside the surface.
    const auto* row = cairo_image_surface_get_data(capture) + ptrdiff_t(y) * cairo_image_surface_get_stride(capture);
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    if (alpha) *alpha = int(p >> 24);
    // For partly transparent pixels cairo keeps the channels premultiplied, so the colour returned
    // is the premultiplied one.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  static void Keep(cairo_surface_t* capture, const char* name) {
    // A capture is written only when KX2_TEST_OUTPUT is set; each byte of the path becomes one
    // char16_t, which keeps ASCII paths as they are.
    if (const char* dir = std::getenv("KX2_TEST_OUTPUT")) {
      std::string path = std::string(dir) + "/" + name;
      std::u16string wide(path.begin(), path.end());
      Kx2WriteCapturePng(capture, wide.c_str());
    }
  }
};

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

TEST_F(PaintTest, ChildPaintsOnlyWhereItIsVisible) {
  HWND parent = Solid(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 200, 200}, kBlue);
  HWND below = Solid(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, parent, RECT{10, 10, 110, 110}, kRed);
  HWND above = Solid(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, parent, RECT{60, 60, 160, 160}, kGreen);
  // Raising the upper sibling to the top makes it cover the lower one in the 60..110 square.
  SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Pump();
  // The lower sibling repaints in another colour: where the upper one covers it stays green.
  SetWindowLongPtrW(below, GWLP_USERDATA, RGB(255, 255, 0));
  // UpdateWindow sends WM_PAINT at once, so the lower sibling repaints before the capture with no
  // Pump.
  InvalidateRect(below, nullptr, TRUE);
  UpdateWindow(below);
  cairo_surface_t* capture = Kx2CaptureWindow(parent);
  ASSERT_TRUE(capture);
  EXPECT_EQ(Probe(capture, 20, 20), RGB(255, 255, 0));
  EXPECT_EQ(Probe(capture, 80, 80), kGreen);
  EXPECT_EQ(Probe(capture, 150, 150), kGreen);
  EXPECT_EQ(Probe(capture, 190, 190), kBlue);
  Keep(capture, "paint_siblings.png");
  cairo_surface_destroy(capture);
}

TEST_F(PaintTest, ClipChildrenParentNeverPaintsOverItsChild) {
  HWND parent = Solid(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, RECT{0, 0, 100, 100}, kBlue);
  Solid(WS_CHILD | WS_VISIBLE, parent, RECT{20, 20, 60, 60}, kRed);
  Pump();
  // The whole parent is owed a repaint with erase, including the area under the child.
  InvalidateRect(parent, nullptr, TRUE);
  // Only the parent is invalidated (WS_CLIPCHILDREN keeps the child out of it): its paint must
  // leave the child's pixels alone.
  SendMessageW(parent, WM_PAINT, 0, 0);
  cairo_surface_t* capture = Kx2CaptureWindow(parent);
  ASSERT_TRUE(capture);
  // (30,30) lies inside the child at 20..60, while (5,5) is parent-only.
  EXPECT_EQ(Probe(capture, 30, 30), kRed);
  EXPECT_EQ(Probe(capture, 5, 5), kBlue);
  cairo_surface_destroy(capture);
}

TEST_F(PaintTest, PaintComesAfterPostedMessagesAndOnlyWhenSomethingIsInvalid) {
  HWND w = Solid(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 50, 50}, kRed);
  Pump();
  Journal().clear();
  // The window is made invalid before the message is posted, yet WM_PAINT must arrive after it,
  // because a paint is only produced when no posted message is waiting.
  InvalidateRect(w, nullptr, FALSE);
  PostMessageW(w, WM_USER + 1, 0, 0);
  Pump();
  auto seen = MessagesOf(w);
  // Later messages are allowed; only the first two are checked in order.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], static_cast<UINT>(WM_USER + 1));
  EXPECT_EQ(seen[1], static_cast<UINT>(WM_PAINT));
  // Invalid then validated again: nothing to paint, and a paint with an empty update region
  // draws nothing.
  Journal().clear();
  InvalidateRect(w, nullptr, FALSE);
  ValidateRect(w, nullptr);
  Pump();
  // Invalidating and then validating leaves nothing owed, so the pump delivers nothing to the
  // window.
  EXPECT_TRUE(MessagesOf(w).empty());
  SetWindowLongPtrW(w, GWLP_USERDATA, kGreen);
  // BeginPaint clips drawing to the empty update region, so the green FillRect lands nowhere and
  // the probe still sees red.
  SendMessageW(w, WM_PAINT, 0, 0);
  cairo_surface_t* capture = Kx2CaptureWindow(w);
  EXPECT_EQ(Probe(capture, 25, 25), kRed);
  cairo_surface_destroy(capture);
}

// The update region through a run of invalidations and validations, each step checked
// against the same area worked out with regions: one rectangle grown, covered, joined into
// one and split into many, cut back to one and to none, a region of many rectangles added
// and taken, and areas reaching out of the client area or missing what is owed.
TEST_F(PaintTest, UpdateRegionIsWhatWasInvalidatedLessWhatWasValidated) {
  HWND w = Solid(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100}, kRed);
  Pump();
  // This clears what showing the window left owed, so the real update region starts empty, just
  // like expected.
  ValidateRect(w, nullptr);
  struct Step {
    bool invalidate;
    RECT r;
    bool ellipse;  // the area is an ellipse in r (InvalidateRgn / ValidateRgn)
  };
  // Tracing the first steps: 10..30 is owed; 15..20 adds nothing; 5..40 covers both; 40,5,60,40
  // joins into one rect 5,5,60,40; 70..90 makes two rects (complex). Validating x >= 60 returns to
  // 5,5,60,40, validating the top 20 rows leaves 5,20,60,40, and validating everything empties it.
  // {-20,-20,10,500} is clipped to 0,0,10,100.
  const Step steps[] = {
      {true, {10, 10, 30, 30}, false},  {true, {15, 15, 20, 20}, false},    {true, {5, 5, 40, 40}, false},
      {true, {40, 5, 60, 40}, false},   {true, {70, 70, 90, 90}, false},    {false, {60, 0, 100, 100}, false},
      {false, {0, 0, 100, 20}, false},  {false, {0, 0, 100, 100}, false},   {true, {-20, -20, 10, 500}, false},
      {false, {50, 50, 60, 60}, false}, {true, {20, 20, 80, 80}, true},     {false, {0, 0, 100, 100}, true},
      {false, {0, 0, 10, 100}, false},  {true, {0, 0, 100, 100}, false},    {false, {10, 10, 90, 90}, false},
      {true, {10, 10, 90, 90}, false},  {false, {-5, -5, 105, 105}, false}, {true, {30, 30, 60, 50}, false},
  };
  // Both regions start empty; expected is the model, and actual receives GetUpdateRgn each step.
  HRGN expected = CreateRectRgn(0, 0, 0, 0), actual = CreateRectRgn(0, 0, 0, 0);
  HRGN client = CreateRectRgn(0, 0, 100, 100);
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    HRGN area = s.ellipse ? CreateEllipticRgn(s.r.left, s.r.top, s.r.right, s.r.bottom)
                          : CreateRectRgn(s.r.left, s.r.top, s.r.right, s.r.bottom);
    // The window API is given the unclipped area, so it must clip to the client area itself.
    if (s.ellipse)
      s.invalidate ? InvalidateRgn(w, area, FALSE) : ValidateRgn(w, area);
    else
      s.invalidate ? InvalidateRect(w, &s.r, FALSE) : ValidateRect(w, &s.r);
    // The model clips to the 100x100 client only after the call, then adds the area for an
    // invalidation or removes it for a validation.
    CombineRgn(area, area, client, RGN_AND);
    CombineRgn(expected, expected, area, s.invalidate ? RGN_OR : RGN_DIFF);
    DeleteObject(area);
    RECT want{}, got{};
    // GetRgnBox returns the region kind (NULLREGION, SIMPLEREGION or COMPLEXREGION), and
    // GetUpdateRgn must report the same kind.
    const int kind = GetRgnBox(expected, &want);
    EXPECT_EQ(GetUpdateRgn(w, actual, FALSE), kind) << "step " << i;
    EXPECT_TRUE(EqualRgn(actual, expected)) << "step " << i;
    // GetUpdateRect must return nonzero exactly when something is owed, and its rect must be the
    // bounding box.
    EXPECT_EQ(GetUpdateRect(w, &got, FALSE), kind != NULLREGION) << "step " << i;
    EXPECT_TRUE(EqualRect(&got, &want)) << "step " << i;
  }
  // What is owed at the end is what WM_PAINT is given, and then nothing is.
  RECT want{};
  GetRgnBox(expected, &want);
  PAINTSTRUCT ps;
  // rcPaint must be the bounding box of what remains owed; after EndPaint nothing is owed.
  BeginPaint(w, &ps);
  EXPECT_TRUE(EqualRect(&ps.rcPaint, &want));
  EndPaint(w, &ps);
  EXPECT_EQ(GetUpdateRgn(w, actual, FALSE), NULLREGION);
  DeleteObject(expected), DeleteObject(actual), DeleteObject(client);
}

TEST_F(PaintTest, FramePaintAndEraseComeFromBeginPaintInOrder) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{0, 0, 200, 150});
  Journal().clear();
  // The window is invalidated with erase and a frame repaint.
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  Pump();
  auto seen = MessagesOf(w);
  // The exact vector requires WM_PAINT first, then WM_NCPAINT and WM_ERASEBKGND sent from inside
  // BeginPaint. Any extra or repeated message for this window also fails the check.
  std::vector<UINT> expected{WM_PAINT, WM_NCPAINT, WM_ERASEBKGND};
  EXPECT_EQ(seen, expected);
}

TEST_F(PaintTest, AdjustWindowRectAgreesWithNcCalcSize) {
  const struct {
    DWORD style, exStyle;
  } cases[] = {
      {WS_OVERLAPPEDWINDOW, 0},
      {WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE},
      {WS_POPUP | WS_BORDER, 0},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME},
      {WS_POPUP | WS_DLGFRAME, 0},
      {WS_POPUP | WS_THICKFRAME, WS_EX_STATICEDGE},
      {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW},
      {WS_POPUP, 0},
  };
  // For each style pair, the client rect in screen coordinates, grown by AdjustWindowRectEx with
  // no menu, must equal the window rect.
  for (const auto& c : cases) {
    HWND w = Make(c.style, nullptr, RECT{30, 40, 330, 290}, c.exStyle);
    ASSERT_TRUE(w);
    RECT client;
    GetClientRect(w, &client);
    // Mapping two points converts both corners of the RECT from client to screen coordinates.
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT window;
    GetWindowRect(w, &window);
    AdjustWindowRectEx(&client, c.style, FALSE, c.exStyle);
    EXPECT_EQ(client.left, window.left) << std::hex << c.style << " " << c.exStyle;
    EXPECT_EQ(client.top, window.top) << std::hex << c.style << " " << c.exStyle;
    EXPECT_EQ(client.right, window.right) << std::hex << c.style << " " << c.exStyle;
    EXPECT_EQ(client.bottom, window.bottom) << std::hex << c.style << " " << c.exStyle;
    DestroyWindow(w);
  }
}

TEST_F(PaintTest, HitTestsOfASizableCaptionedWindow) {
  // The window spans 100..500 by 100..400, so its last pixels are at x 499 and y 399, and x 99 is
  // outside.
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, nullptr, RECT{100, 100, 500, 400});
  const int frame = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  const int button = GetSystemMetrics(SM_CXSIZE);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  // captionY is the middle of the caption row below the top frame; with a frame of 4 and a caption
  // of 20 it would be 100 + 4 + 10 = 114.
  const int captionY = 100 + frame + caption / 2;
  // Caption buttons are found from the right edge in steps of the button width. The scroll bars
  // sit inside the frame, and the corner where they meet is the grow box.
  const struct {
    int x, y;
    LRESULT hit;
  } cases[] = {
      {99, 200, HTNOWHERE},
      {100, 250, HTLEFT},
      {499, 250, HTRIGHT},
      {300, 100, HTTOP},
      {300, 399, HTBOTTOM},
      {100, 100, HTTOPLEFT},
      {499, 100, HTTOPRIGHT},
      {100, 399, HTBOTTOMLEFT},
      {499, 399, HTBOTTOMRIGHT},
      {100 + frame + 4, captionY, HTSYSMENU},
      {300, captionY, HTCAPTION},
      {500 - frame - 2 - button / 2, captionY, HTCLOSE},
      {500 - frame - 4 - button - button / 2, captionY, HTMAXBUTTON},
      {500 - frame - 4 - 2 * button, captionY, HTMINBUTTON},
      {300, 250, HTCLIENT},
      {500 - frame - bar / 2, 250, HTVSCROLL},
      {300, 400 - frame - bar / 2, HTHSCROLL},
      {500 - frame - bar / 2, 400 - frame - bar / 2, HTGROWBOX},
  };
  // MAKELPARAM packs the screen coordinates that WM_NCHITTEST takes.
  for (const auto& c : cases)
    EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.x << "," << c.y;
}

TEST_F(PaintTest, CaptionColourFollowsActivation) {
  HWND first = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{0, 0, 200, 120});
  HWND second = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{300, 0, 500, 120});
  Pump();
  // The probe point is inside the caption just below the top frame; the window sits at 0,0, so
  // window coordinates need no offset.
  const int x = 100, y = GetSystemMetrics(SM_CYFRAME) + 3;
  SetActiveWindow(first);
  Pump();
  cairo_surface_t* active = Kx2CaptureWindow(first);
  EXPECT_EQ(Probe(active, x, y), GetSysColor(COLOR_ACTIVECAPTION));
  Keep(active, "paint_frame_active.png");
  cairo_surface_destroy(active);
  // Once the second window is active, the first window's caption must be repainted in the inactive
  // colour.
  SetActiveWindow(second);
  Pump();
  cairo_surface_t* inactive = Kx2CaptureWindow(first);
  EXPECT_EQ(Probe(inactive, x, y), GetSysColor(COLOR_INACTIVECAPTION));
  cairo_surface_destroy(inactive);
}

TEST_F(PaintTest, WindowRegionClipsCaptureAndHitTesting) {
  HWND below = Solid(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100}, kBlue);
  // The shaped window has the same rect but is created later, and it covers the blue one.
  HWND shaped = Solid(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100}, kRed);
  // (1,1) falls in the cut-off top-left corner of the rounded region, while (50,50) is well inside
  // it.
  SetWindowRgn(shaped, CreateRoundRectRgn(0, 0, 101, 101, 40, 40), TRUE);
  Pump();
  cairo_surface_t* capture = Kx2CaptureWindow(shaped);
  int alpha = -1;
  Probe(capture, 1, 1, &alpha);
  // Pixels outside the window region are left fully transparent in the capture, and those inside
  // are opaque.
  EXPECT_EQ(alpha, 0);
  EXPECT_EQ(Probe(capture, 50, 50, &alpha), kRed);
  EXPECT_EQ(alpha, 255);
  cairo_surface_destroy(capture);
  // Hit testing follows the region too: the corner point falls through to the window below.
  EXPECT_EQ(WindowFromPoint(POINT{1, 1}), below);
  EXPECT_EQ(WindowFromPoint(POINT{50, 50}), shaped);
  RECT screenRect{0, 0, 100, 100};
  // The screen capture composes all windows, so the blue window shows through the cut corner.
  cairo_surface_t* screen = Kx2CaptureScreen(&screenRect);
  EXPECT_EQ(Probe(screen, 1, 1), kBlue);
  EXPECT_EQ(Probe(screen, 50, 50), kRed);
  Keep(screen, "paint_region_screen.png");
  cairo_surface_destroy(screen);
}

TEST_F(PaintTest, ApplicationClipCannotWidenTheVisibleRegion) {
  HWND parent = Solid(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, RECT{0, 0, 100, 100}, kBlue);
  Solid(WS_CHILD | WS_VISIBLE, parent, RECT{20, 20, 60, 60}, kRed);
  Pump();
  HDC dc = GetDC(parent);
  // A clip region bigger than the window, then none at all: the child stays red either way.
  HRGN wide = CreateRectRgn(-50, -50, 500, 500);
  // SelectClipRgn takes a copy of the region, so deleting it straight away leaves the DC's clip in
  // place.
  SelectClipRgn(dc, wide);
  DeleteObject(wide);
  RECT all{0, 0, 100, 100};
  HBRUSH green = CreateSolidBrush(kGreen);
  // The green fill is asked to cover everything, but the child stays red because the visible
  // region excludes it whatever clip the application selects.
  FillRect(dc, &all, green);
  // Removing the clip, then a SaveDC/RestoreDC round trip, must not bring back the child's pixels
  // either.
  SelectClipRgn(dc, nullptr);
  SaveDC(dc);
  RestoreDC(dc, -1);
  FillRect(dc, &all, green);
  RECT box{};
  // The clip box reports COMPLEXREGION because the visible region is the window with the child's
  // hole cut out.
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  DeleteObject(green);
  ReleaseDC(parent, dc);
  cairo_surface_t* capture = Kx2CaptureWindow(parent);
  EXPECT_EQ(Probe(capture, 30, 30), kRed);
  EXPECT_EQ(Probe(capture, 5, 5), kGreen);
  cairo_surface_destroy(capture);
}

TEST_F(PaintTest, SystemColourBrushesSurviveDeleteObject) {
  // DeleteObject reports success on a system colour brush, yet the handle stays a live brush and
  // is handed out again.
  HBRUSH face = GetSysColorBrush(COLOR_3DFACE);
  ASSERT_TRUE(face);
  EXPECT_TRUE(DeleteObject(face));
  EXPECT_EQ(GetObjectType(face), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_EQ(GetSysColorBrush(COLOR_3DFACE), face);
}

TEST_F(PaintTest, PrintWithEveryPartGivesTheCapturesPixels) {
  HWND top = Halves(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{0, 0, 240, 180}, kBlue, WS_EX_CLIENTEDGE);
  HWND child = Halves(WS_CHILD | WS_VISIBLE | WS_BORDER, top, RECT{30, 20, 130, 80}, kGreen);
  // The child's elliptic region is set without redraw; the Pump below paints everything.
  SetWindowRgn(child, CreateEllipticRgn(0, 0, 100, 60), FALSE);
  SetWindowTextW(top, u"Printed");
  SetActiveWindow(top);
  Pump();
  cairo_surface_t* capture = Kx2CaptureWindow(top);
  ASSERT_TRUE(capture);

  HDC memory = CreateCompatibleDC(nullptr);
  // The bitmap matches the 240x180 window, so window coordinates are bitmap coordinates.
  HBITMAP bitmap = CreateBitmap(240, 180, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  SendMessageW(top, WM_PRINT, reinterpret_cast<WPARAM>(memory),
               PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
  int differing = 0;
  // Every third pixel on each axis is compared: 80 x 60 = 4800 samples, none of which may differ
  // from the capture.
  for (int y = 0; y < 180; y += 3)
    for (int x = 0; x < 240; x += 3)
      if (GetPixel(memory, x, y) != Probe(capture, x, y)) ++differing;
  EXPECT_EQ(differing, 0);
  // The probes that matter: caption, client halves, the child inside its ellipse and not outside.
  POINT child_origin{30, 20};
  // The child origin (30,20) is in the parent's client coordinates. It is mapped to the screen,
  // then the window's screen origin is taken off, which yields its place in the bitmap, past
  // frame, caption and client edge.
  MapWindowPoints(top, nullptr, &child_origin, 1);
  RECT window;
  GetWindowRect(top, &window);
  const int cx = child_origin.x - window.left, cy = child_origin.y - window.top;
  EXPECT_EQ(GetPixel(memory, 120, GetSystemMetrics(SM_CYFRAME) + 3), GetSysColor(COLOR_ACTIVECAPTION));
  // The child is 100x60. Its left half (0..50) is red and its right half (50..100) is green, and
  // (25,30) and (75,30) lie inside the ellipse.
  EXPECT_EQ(GetPixel(memory, cx + 25, cy + 30), kRed);
  EXPECT_EQ(GetPixel(memory, cx + 75, cy + 30), kGreen);
  EXPECT_EQ(GetPixel(memory, cx + 1, cy + 1), kRed) << "outside the child's region: the parent's left half";
  // (200,150) lies in the parent's right half, which is blue.
  EXPECT_EQ(GetPixel(memory, 200, 150), kBlue);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  cairo_surface_destroy(capture);

  // PRF_CHECKVISIBLE on a hidden window prints nothing.
  ShowWindow(top, SW_HIDE);
  HDC blank = CreateCompatibleDC(nullptr);
  HBITMAP blankBits = CreateBitmap(20, 20, 1, 32, nullptr);
  HGDIOBJ blankOld = SelectObject(blank, blankBits);
  SendMessageW(top, WM_PRINT, reinterpret_cast<WPARAM>(blank), PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT);
  // With PRF_CHECKVISIBLE and the window hidden, the bitmap's starting black must remain.
  EXPECT_EQ(GetPixel(blank, 5, 5), RGB(0, 0, 0));
  SelectObject(blank, blankOld);
  DeleteObject(blankBits);
  DeleteDC(blank);
}

TEST_F(PaintTest, PrintOwnedAddsTheOwnedPopupsAtTheirPlaces) {
  HWND owner = Halves(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100}, kBlue);
  HWND popup = Halves(WS_POPUP | WS_VISIBLE, owner, RECT{50, 50, 80, 80}, kGreen);
  Pump();
  ASSERT_EQ(GetWindow(popup, GW_OWNER), owner);
  // Each call prints into a fresh 100x100 bitmap and reads one pixel back, so no call sees what an
  // earlier one drew.
  auto printed = [&](LPARAM flags, int x, int y) {
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(100, 100, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageW(owner, WM_PRINT, reinterpret_cast<WPARAM>(memory), flags);
    const COLORREF c = GetPixel(memory, x, y);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return c;
  };
  // The owner sits at 0,0, so its red half is 0..50 and its blue half 50..100. The popup covers
  // 50..80, with red at 50..65 and green at 65..80; without PRF_OWNED, (75,60) shows the owner's
  // blue.
  EXPECT_EQ(printed(PRF_CLIENT, 75, 60), kBlue);
  EXPECT_EQ(printed(PRF_CLIENT | PRF_OWNED, 75, 60), kGreen);
  EXPECT_EQ(printed(PRF_CLIENT | PRF_OWNED, 60, 60), kRed) << "the popup's own left half";
  // (90,90) lies outside the popup, where the owner's blue half remains.
  EXPECT_EQ(printed(PRF_CLIENT | PRF_OWNED, 90, 90), kBlue);
}

TEST_F(PaintTest, MirroredWindowDrawsTextFromTheRightEdge) {
  // WS_EX_LAYOUTRTL mirrors the window, so DCs taken from it carry LAYOUT_RTL and x 0 is the right
  // edge.
  HWND w = Solid(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 200, 40}, RGB(255, 255, 255), WS_EX_LAYOUTRTL);
  Pump();
  HDC dc = GetDC(w);
  EXPECT_EQ(GetLayout(dc), static_cast<DWORD>(LAYOUT_RTL));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutW(dc, 0, 5, u"WWW", 3);
  ReleaseDC(w, dc);
  cairo_surface_t* capture = Kx2CaptureWindow(w);
  // The starting values fail both checks if no ink is found at all.
  int inkLeft = 200, inkRight = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      if (Probe(capture, x, y) != RGB(255, 255, 255)) inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
  // Text drawn at x 0 must start near the right edge: ink reaches column 190 or beyond and stays
  // right of column 120.
  EXPECT_GE(inkRight, 190);
  EXPECT_GT(inkLeft, 120);
  cairo_surface_destroy(capture);
}

TEST_F(PaintTest, MenuBarTakesItsRoomPaintsAndGoesWithTheWindow) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{0, 0, 300, 200});
  RECT before;
  GetClientRect(w, &before);
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_STRING, 1, u"&File");
  AppendMenuW(bar, MF_STRING | MF_GRAYED, 2, u"&Edit");
  ASSERT_TRUE(SetMenu(w, bar));
  EXPECT_EQ(GetMenu(w), bar);
  Pump();
  RECT after;
  GetClientRect(w, &after);
  // Adding the menu bar shrinks the client exactly by the menu height.
  EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
  // The frame and AdjustWindowRectEx agree with a menu too.
  RECT client = after;
  MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&client), 2);
  // TRUE tells AdjustWindowRectEx to count the menu row.
  AdjustWindowRectEx(&client, WS_OVERLAPPEDWINDOW, TRUE, 0);
  RECT window;
  GetWindowRect(w, &window);
  EXPECT_EQ(client.top, window.top);
  EXPECT_EQ(client.bottom, window.bottom);
  // The middle of the menu row is found below the top frame and the caption; the window at 0,0
  // lets the same value serve as screen and window coordinates.
  const int barY = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) / 2;
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(150, barY)), HTMENU);
  cairo_surface_t* capture = Kx2CaptureWindow(w);
  // x 280 lies right of both items, where only the menu background is drawn.
  EXPECT_EQ(Probe(capture, 280, barY), GetSysColor(COLOR_MENU));
  // Ink of each item: the enabled one dark, the greyed one light (embossed), none black.
  int dark = 0, light = 0, blackInGrey = 0;
  // The level is the sum of red, green and blue. Left of the split, below 200 counts as dark
  // enabled text. Right of it, 200 and above counts as the light emboss of the greyed item, and
  // below 100 would be black ink that must not appear.
  const int split = 45;  // between the two items
  for (int y = barY - 6; y < barY + 6; ++y)
    for (int x = GetSystemMetrics(SM_CXFRAME); x < 110; ++x) {
      const COLORREF c = Probe(capture, x, y);
      if (c == GetSysColor(COLOR_MENU)) continue;
      const int level = GetRValue(c) + GetGValue(c) + GetBValue(c);
      if (x < split) dark += level < 200;
      if (x >= split) light += level >= 200, blackInGrey += level < 100;
    }
  EXPECT_GT(dark, 5) << "the enabled item's text";
  EXPECT_GT(light, 5) << "the greyed item's text";
  EXPECT_EQ(blackInGrey, 0);
  Keep(capture, "paint_menubar.png");
  cairo_surface_destroy(capture);
  // Child windows have no menu bar; the window's menu is destroyed with it.
  HWND child = Make(WS_CHILD | WS_VISIBLE, w, RECT{0, 0, 10, 10});
  HMENU other = CreateMenu();
  // SetMenu on a child window fails with ERROR_CHILD_WINDOW_MENU.
  EXPECT_FALSE(SetMenu(child, other));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CHILD_WINDOW_MENU));
  DestroyMenu(other);
  DestroyWindow(w);
  // Destroying the window destroys the menu bar it held.
  EXPECT_FALSE(IsMenu(bar));
}

TEST_F(PaintTest, EachWindowHasItsOwnWindowMenu) {
  HWND sizable = Make(WS_OVERLAPPEDWINDOW, nullptr, RECT{0, 0, 200, 100});
  HWND dialog = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU, nullptr, RECT{0, 0, 200, 100});
  HMENU a = GetSystemMenu(sizable, FALSE);
  HMENU b = GetSystemMenu(dialog, FALSE);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_NE(a, b);
  // A second request without revert returns the same copy.
  EXPECT_EQ(GetSystemMenu(sizable, FALSE), a) << "made once";
  const struct {
    UINT command;
    bool greyedSizable, greyedDialog;
  } cases[] = {{SC_RESTORE, true, true},   {SC_MOVE, false, false},    {SC_SIZE, false, true},
               {SC_MINIMIZE, false, true}, {SC_MAXIMIZE, false, true}, {SC_CLOSE, false, false}};
  // The sizable window greys only Restore, since it is not maximised. The captioned popup without
  // sizing frame or min/max boxes greys Restore, Size, Minimise and Maximise.
  for (const auto& c : cases) {
    EXPECT_EQ((GetMenuState(a, c.command, MF_BYCOMMAND) & MF_GRAYED) != 0, c.greyedSizable) << std::hex << c.command;
    EXPECT_EQ((GetMenuState(b, c.command, MF_BYCOMMAND) & MF_GRAYED) != 0, c.greyedDialog) << std::hex << c.command;
  }
  EXPECT_EQ(GetMenuDefaultItem(a, FALSE, 0), static_cast<UINT>(SC_CLOSE));
  // Reverting drops the copy; the next request makes a fresh one; the window takes its copy along.
  EXPECT_EQ(GetSystemMenu(sizable, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(a));
  HMENU again = GetSystemMenu(sizable, FALSE);
  ASSERT_TRUE(again);
  DestroyWindow(sizable);
  // Destroying the window destroys the fresh copy along with it.
  EXPECT_FALSE(IsMenu(again));
}

TEST_F(PaintTest, ANewWindowNeverShowsAClosedWindowsPixels) {
  // The closed window's pixels may serve the next window's backing, larger or smaller.
  for (const RECT second : {RECT{0, 0, 90, 50}, RECT{0, 0, 240, 160}}) {
    HWND first = Solid(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 160, 100}, kRed);
    Pump();
    cairo_surface_t* painted = Kx2CaptureWindow(first);
    ASSERT_TRUE(painted);
    EXPECT_EQ(Probe(painted, 80, 50), kRed);
    cairo_surface_destroy(painted);
    DestroyWindow(first);
    // A window that paints nothing of its own (no class brush, no WM_PAINT drawing).
    HWND next = Make(WS_POPUP | WS_VISIBLE, nullptr, second);
    Pump();
    cairo_surface_t* capture = Kx2CaptureWindow(next);
    ASSERT_TRUE(capture);
    const int w = cairo_image_surface_get_width(capture), h = cairo_image_surface_get_height(capture);
    // Corners and centre must all be black, whichever size the reused backing had.
    for (const POINT at : {POINT{0, 0}, POINT{w / 2, h / 2}, POINT{w - 1, h - 1}, POINT{w - 1, 0}})
      EXPECT_EQ(Probe(capture, at.x, at.y), RGB(0, 0, 0)) << w << "x" << h << " at " << at.x << "," << at.y;
    cairo_surface_destroy(capture);
    DestroyWindow(next);
  }
}

TEST_F(PaintTest, AHugeWindowPaintsIntoBoundedPixels) {
  // 32767 pixels each way would need 4 GB of pixels; the backing stops at 8192 each way.
  for (const SIZE size : {SIZE{32767, 120}, SIZE{120, 32767}}) {
    HWND w = Solid(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100}, kRed);
    // The window is enlarged after creation, so the backing must be bounded on resize, not just at
    // creation.
    ASSERT_TRUE(SetWindowPos(w, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE));
    // A child wholly past the backing still gets a DC, and drawing into it does nothing.
    HWND far = Solid(WS_CHILD | WS_VISIBLE, w, RECT{size.cx - 100, size.cy - 100, size.cx, size.cy}, kGreen);
    Pump();
    HDC dc = GetDC(far);
    ASSERT_TRUE(dc);
    RECT r{0, 0, 100, 100};
    // FillRect still reports success even though none of its pixels are kept.
    EXPECT_TRUE(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    ReleaseDC(far, dc);
    cairo_surface_t* capture = Kx2CaptureWindow(w);
    ASSERT_TRUE(capture);
    const int width = cairo_image_surface_get_width(capture), height = cairo_image_surface_get_height(capture);
    // For example, 32767x120 gives an 8192x120 capture.
    EXPECT_EQ(width, std::min<int>(size.cx, 8192));
    EXPECT_EQ(height, std::min<int>(size.cy, 8192));
    // Red at both corners of the bounded backing shows it was painted throughout.
    EXPECT_EQ(Probe(capture, 0, 0), kRed);
    EXPECT_EQ(Probe(capture, width - 1, height - 1), kRed);
    cairo_surface_destroy(capture);
    DestroyWindow(w);
  }
}

TEST_F(PaintTest, PaintingADestroyedWindowDoesNothing) {
  HWND w = Solid(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 50, 50}, kRed);
  // After destruction every paint and capture entry point must fail and return null or FALSE.
  DestroyWindow(w);
  PAINTSTRUCT ps;
  EXPECT_EQ(BeginPaint(w, &ps), nullptr);
  EXPECT_FALSE(InvalidateRect(w, nullptr, TRUE));
  EXPECT_EQ(GetDC(w), nullptr);
  EXPECT_EQ(Kx2CaptureWindow(w), nullptr);
}

}  // namespace

}  // namespace paint_windows_test
