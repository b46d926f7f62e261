// The schema's frame painting: border widths by style, caption button sizes, the painted
// caption, edges, buttons and title, and the window icon, probed by pixels.
#include <gtest/gtest.h>

#include <cstdlib>

#include <kx2/GdiCairo.h>
#include <win/user_message.h>

#include "frame_fixture.h"
#include "ornatex/core/api_hook.h"
#include "ornatex/core/caption_button.h"

namespace frame_drawing_test {

namespace {

using frame_test::Canvas;
using frame_test::SkinFolder;
using frame_test::TestFrame;

// Each part gets its own exact colour so that a single pixel read shows which image or fill was
// painted there.
constexpr COLORREF kActive = RGB(200, 0, 0), kInactive = RGB(0, 0, 200), kSmall = RGB(0, 120, 0);
constexpr COLORREF kEdge = RGB(0, 200, 0), kClose = RGB(0, 0, 255), kCloseHot = RGB(255, 255, 0);
constexpr COLORREF kTitle = RGB(250, 250, 250);

// Each test gets a fresh SkinFolder and schema. Window.18 is the close part; its fill is blue, and
// its state 2 override is yellow. CaptionText matches kTitle.
class FrameDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    // Caption: two frames stacked, active over inactive.
    skin_.Bmp("caption.bmp", 40, 40, [](int, int y) { return y < 20 ? kActive : kInactive; });
    skin_.Bmp("small.bmp", 40, 40, [](int, int) { return kSmall; });
    // This 4x20 strip serves parts 7, 8 and 9, which the drawing test expects on the left, right
    // and bottom edges.
    skin_.Solid("edge.bmp", 4, 20, kEdge);
    schema_ = skin_.Load({
        u"[SysMetrics]",
        u"CaptionBarHeight = 19",
        u"CaptionText = 250, 250, 250",
        u"[Window]",
        u"ImageLayout = 2",
        u"ImageCount = 2",
        u"[Window.1]",
        u"ImageFile = caption.bmp",
        u"[Window.2]",
        u"ImageFile = small.bmp",
        u"[Window.7]",
        u"ImageFile = edge.bmp",
        u"ImageCount = 1",
        u"[Window.8]",
        u"ImageFile = edge.bmp",
        u"ImageCount = 1",
        u"[Window.9]",
        u"ImageFile = edge.bmp",
        u"ImageCount = 1",
        u"[Window.18]",
        u"BgType = 1",
        u"BorderSize = 0",
        u"FillColor = 0, 0, 255",
        u"[Window.18(2)]",
        u"FillColor = 255, 255, 0",
    });
    // A failed ASSERT in SetUp ends the test before its body runs.
    ASSERT_NE(schema_, nullptr);
  }
  SkinFolder skin_;
  CKtkSkinManagerSchema* schema_ = nullptr;
};

TEST_F(FrameDrawing, BordersFollowTheStyles) {
  const CKtkSkinManagerMetrics& m = *schema_->m_metrics;
  const int caption = m.m_cyCaption, small = m.m_cySmallCaption, mult = m.m_borderMultiplier;
  EXPECT_EQ(caption, 20);  // the skin's height and one more
  // For example, WS_CAPTION with both edge styles gives one border line, two for the client edge
  // and one for the static edge: 4 on each side, plus the caption on top.
  const struct {
    DWORD style, exStyle;
    RECT expected;
  } cases[] = {
      {WS_POPUP, 0, RECT{0, 0, 0, 0}},
      {WS_POPUP | WS_BORDER, 0, RECT{1, 1, 1, 1}},
      {WS_CAPTION, 0, RECT{1, caption + 1, 1, 1}},
      {WS_CAPTION, WS_EX_TOOLWINDOW, RECT{1, small + 1, 1, 1}},
      {WS_CAPTION | WS_THICKFRAME, WS_EX_WINDOWEDGE, RECT{3 + mult, caption + 3 + mult, 3 + mult, 3 + mult}},
      {WS_CAPTION, WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, RECT{4, caption + 4, 4, 4}},
      {WS_CHILD | WS_CAPTION | WS_MAXIMIZE, 0, RECT{1, caption + 1, 1, 1}},
  };
  for (const auto& c : cases) {
    const RECT r = schema_->GetFrameBorders(c.style, c.exStyle);
    EXPECT_EQ(r.left, c.expected.left) << std::hex << c.style << " " << c.exStyle;
    EXPECT_EQ(r.top, c.expected.top) << std::hex << c.style << " " << c.exStyle;
    EXPECT_EQ(r.right, c.expected.right) << std::hex << c.style << " " << c.exStyle;
    EXPECT_EQ(r.bottom, c.expected.bottom) << std::hex << c.style << " " << c.exStyle;
  }
  // Changing the third argument from TRUE to FALSE drops one line from the count, from 3 to 2.
  EXPECT_EQ(schema_->CountFrameBorders(WS_CAPTION, WS_EX_CLIENTEDGE, TRUE, TRUE), 3);
  EXPECT_EQ(schema_->CountFrameBorders(WS_CAPTION, WS_EX_CLIENTEDGE, FALSE, TRUE), 2);
}

TEST_F(FrameDrawing, ARealWindowsSkinnedBordersAreTheSystemsFrameWidths) {
  // The skin counts border lines from the styles a window is made with; the system's frame
  // for the same window is as wide on every side but the caption's.
  WNDCLASSW wc{};
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = u"KtkFrameWidthsTest";
  RegisterClassW(&wc);  // a second registration fails harmlessly
  const struct {
    DWORD style, exStyle;
  } cases[] = {
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, 0},
      {WS_OVERLAPPEDWINDOW, 0},
      {WS_POPUP | WS_THICKFRAME, 0},
      {WS_POPUP | WS_DLGFRAME, 0},
      {WS_POPUP | WS_BORDER, 0},
      {WS_POPUP | WS_BORDER, WS_EX_STATICEDGE},
      {WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME},
  };
  for (const auto& c : cases) {
    // The window is hidden and short-lived; it exists only to learn the styles the system leaves
    // on a window made with c.style and c.exStyle.
    HWND hwnd = CreateWindowExW(c.exStyle, u"KtkFrameWidthsTest", u"", c.style, 0, 0, 200, 150, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // The styles are read back because the system may add bits at creation, and the skin must be
    // asked about the same styles that AdjustWindowRectEx sees.
    const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE));
    DestroyWindow(hwnd);
    RECT system{0, 0, 0, 0};
    // On an empty rectangle, a frame n pixels wide leaves left at -n and right at n. The top is
    // not compared, because the skin's caption height is its own.
    ASSERT_TRUE(AdjustWindowRectEx(&system, style, FALSE, exStyle));
    const RECT skinned = schema_->GetFrameBorders(style, exStyle);
    EXPECT_EQ(skinned.left, -system.left) << std::hex << c.style << " " << c.exStyle;
    EXPECT_EQ(skinned.right, system.right) << std::hex << c.style << " " << c.exStyle;
    EXPECT_EQ(skinned.bottom, system.bottom) << std::hex << c.style << " " << c.exStyle;
  }
}

TEST_F(FrameDrawing, MaximisedTopLevelWindowTakesItsBordersFromTheSystem) {
  const DWORD style = WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZE;
  // After the call, left is -c, where c is the width of the frame on each side.
  RECT system{0, 0, 100, 100};
  KtkAdjustWindowRectEx(&system, style, FALSE, 0);
  const LONG c = -system.left;
  // This keeps the test from passing with zero borders on both sides.
  ASSERT_GT(c, 0);
  const RECT r = schema_->GetFrameBorders(style, 0);
  EXPECT_EQ(r.left, c);
  EXPECT_EQ(r.right, c);
  EXPECT_EQ(r.bottom, c);
  EXPECT_EQ(r.top, schema_->m_metrics->m_cyCaption + c);
}

TEST_F(FrameDrawing, CaptionButtonSizeKeepsTheCloseImagesProportions) {
  skin_.Solid("wide.bmp", 90, 20, kClose);  // three frames of 30 x 20
  skin_.Solid("thin.bmp", 4, 2, kClose);    // eight images in four pixels
  const struct {
    std::u16string lines;
    SIZE expected;
  } cases[] = {
      {u"ImageFile = wide.bmp", SIZE{24 + 2, 16}},  // MulDiv(30, 16, 20) + MulDiv(10, 4, 20)
      {u"ImageFile = missing.bmp", SIZE{16, 16}},
      {u"BgType = 1", SIZE{16, 16}},
      {u"ImageFile = thin.bmp\nImageCount = 8", SIZE{16, 16}},  // frames of no width: square
  };
  for (const auto& c : cases) {
    // Every case starts with three images for the close part, and the case's own lines come after
    // it, so thin.bmp's ImageCount = 8 follows the default.
    std::vector<std::u16string> lines = {u"[Window.18]", u"ImageCount = 3"};
    size_t start = 0;
    // This splits on '\n': "a\nb" pushes "a" in the loop and "b" after it, and a string without
    // '\n' is pushed whole.
    for (size_t end; (end = c.lines.find(u'\n', start)) != std::u16string::npos; start = end + 1)
      lines.push_back(c.lines.substr(start, end - start));
    lines.push_back(c.lines.substr(start));
    CKtkSkinManagerSchema* schema = skin_.Load(lines);
    const SIZE size = CKtkSkinManagerSchema::GetCaptionButtonSize(KtkSchemaClass(*schema, u"WINDOW"), 16);
    EXPECT_EQ(size.cx, c.expected.cx) << kx2::Utf16ToUtf8(c.lines);
    EXPECT_EQ(size.cy, c.expected.cy) << kx2::Utf16ToUtf8(c.lines);
  }
  // A button so low that the correction outweighs the width: no negative width.
  skin_.Solid("tall.bmp", 2, 100, kClose);
  // Scaled to height 1, a 2x100 frame has width MulDiv(2, 1, 100), which rounds to 0.
  CKtkSkinManagerSchema* tall = skin_.Load({u"[Window.18]", u"ImageFile = tall.bmp"});
  EXPECT_EQ(CKtkSkinManagerSchema::GetCaptionButtonSize(KtkSchemaClass(*tall, u"WINDOW"), 1).cx, 0);
}

TEST_F(FrameDrawing, CaptionEdgesButtonsAndTitle) {
  TestFrame frame(schema_, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 200, 100, u"Title");
  frame.m_captionButtons.push_back(std::make_unique<CCaptionButton>(&frame, SC_CLOSE, HTCLOSE, 18, TRUE));
  frame.m_captionButtons.push_back(std::make_unique<CCaptionButton>(&frame, SC_MINIMIZE, HTMINBUTTON, 15, TRUE));
  const RECT b = frame.m_rcBorders;
  // The 23 pixels are the 20-pixel caption, one border line and a 2-pixel window edge.
  ASSERT_EQ(b.top, 23);  // caption, border and the window edge every captioned window gets
  Canvas canvas(200, 100);
  frame.m_bActive = TRUE;
  schema_->DrawFrame(canvas.dc(), &frame);
  // Row 3 lies in the caption, so the active half of caption.bmp shows there.
  EXPECT_EQ(canvas.At(100, 3), kActive);
  EXPECT_EQ(canvas.At(0, 50), kEdge);                 // left edge
  EXPECT_EQ(canvas.At(199, 50), kEdge);               // right edge
  EXPECT_EQ(canvas.At(100, 99), kEdge);               // bottom edge
  EXPECT_EQ(canvas.At(100, 50), RGB(255, 255, 255));  // the client is left alone
  const RECT close = frame.m_captionButtons[0]->m_rect, minimize = frame.m_captionButtons[1]->m_rect;
  EXPECT_EQ(close.right - close.left, close.bottom - close.top);  // a border-fill part is square
  EXPECT_LE(close.right, 200 - b.right);
  // Buttons are laid out from the right, with a 2-pixel gap between the close and minimise
  // buttons.
  EXPECT_EQ(minimize.right + 2, close.left);
  // The close button's centre shows Window.18's fill colour, (0, 0, 255).
  EXPECT_EQ(canvas.At((close.left + close.right) / 2, (close.top + close.bottom) / 2), kClose);
  // The title is drawn in the caption text colour, somewhere between the left border and the
  // minimise button.
  EXPECT_TRUE(canvas.Contains(RECT{b.left, 0, minimize.left, b.top}, kTitle));
  // Setting this variable saves the canvas as a PNG for inspection; the test result does not
  // depend on it.
  if (const char* out = std::getenv("KX2_TEST_OUTPUT"))
    Kx2GdiWriteDcPng(canvas.dc(), kx2test::WinPath(std::string(out) + "/frame_drawing.png").c_str());

  // A hot close button is drawn in state 2, so [Window.18(2)]'s yellow fill replaces the blue.
  frame.m_pHotButton = frame.m_captionButtons[0].get();
  schema_->DrawFrame(canvas.dc(), &frame);
  EXPECT_EQ(canvas.At((close.left + close.right) / 2, (close.top + close.bottom) / 2), kCloseHot);
  frame.m_pHotButton = nullptr;
  frame.m_bActive = FALSE;
  schema_->DrawFrame(canvas.dc(), &frame);
  // An inactive frame shows the lower, inactive half of caption.bmp.
  EXPECT_EQ(canvas.At(100, 3), kInactive);
}

TEST_F(FrameDrawing, ToolWindowHasSquareButtonsAndNoIcon) {
  skin_.Solid("wide.bmp", 90, 20, kClose);
  TestFrame frame(schema_, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, 200, 100);
  frame.m_captionButtons.push_back(std::make_unique<CCaptionButton>(&frame, SC_CLOSE, HTCLOSE, 19, TRUE));
  Canvas canvas(200, 100);
  schema_->DrawFrame(canvas.dc(), &frame);
  // A tool window's caption comes from small.bmp (Window.2), not from caption.bmp.
  EXPECT_EQ(canvas.At(100, 3), kSmall);
  const RECT close = frame.m_captionButtons[0]->m_rect;
  EXPECT_GT(close.right - close.left, 0);
  EXPECT_EQ(close.right - close.left, close.bottom - close.top);
  EXPECT_EQ(CKtkSkinManagerSchema::GetWindowIcon(frame.FrameWindow(), TRUE), nullptr);
}

// Only a request for the big icon is answered, with a marker value that the test compares against;
// small-icon requests fall through to DefWindowProcW.
LRESULT CALLBACK IconAnswer(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETICON && wParam == ICON_BIG) return 0x1234;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(FrameDrawing, WindowIconByStyleAndAnswer) {
  // With a system menu, both icon sizes of an ordinary window come back as the big answer. A tool
  // window gets no small icon, and a window without a system menu gets none.
  const struct {
    DWORD style, exStyle;
    BOOL small;
    bool answers;
  } cases[] = {
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, TRUE, true},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, FALSE, true},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, TRUE, false},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, FALSE, true},
      {WS_POPUP | WS_CAPTION, 0, TRUE, false},
  };
  for (const auto& c : cases) {
    TestFrame frame(schema_, c.style, c.exStyle, 100, 60);
    // Replacing the frame's window procedure sends its WM_GETICON requests to IconAnswer.
    SetWindowLongPtrW(frame.FrameWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IconAnswer));
    const HICON icon = CKtkSkinManagerSchema::GetWindowIcon(frame.FrameWindow(), c.small);
    EXPECT_EQ(icon, c.answers ? reinterpret_cast<HICON>(0x1234) : nullptr) << std::hex << c.style << " " << c.exStyle;
  }
  // A dialog frame that gives no icon gets none, not the system's.
  TestFrame dialog(schema_, WS_POPUP | WS_DLGFRAME | WS_SYSMENU, 0, 100, 60);
  EXPECT_EQ(CKtkSkinManagerSchema::GetWindowIcon(dialog.FrameWindow(), TRUE), nullptr);
}

TEST_F(FrameDrawing, PlainFrameAndClientEdge) {
  TestFrame frame(schema_, WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, 50, 40);
  Canvas canvas(50, 40);
  RECT r{0, 0, 50, 40};
  schema_->DrawFrame(canvas.dc(), &frame);
  // r shrinks by what was painted: 3 pixels on each side, so bottom goes from 40 to 37.
  schema_->DrawPlainFrame(canvas.dc(), r, &frame);
  EXPECT_EQ(r.left, 3);  // one border line and the two of the client edge
  EXPECT_EQ(r.bottom, 37);
  // Column 0 is the border line in the button face colour. Column 1 is the client edge's dark
  // outer line, and column 48 is its light line on the right side.
  EXPECT_EQ(canvas.At(0, 20), schema_->GetMetricsColor(COLOR_BTNFACE));
  EXPECT_EQ(canvas.At(1, 20), schema_->m_metrics->m_shadow);
  EXPECT_EQ(canvas.At(48, 20), schema_->m_metrics->m_highlight);

  // A window class that fills its borders gets its border colour and its client brush.
  CKtkSkinManagerSchema* filled = skin_.Load({u"[Window]", u"BgType = 1", u"BorderColor = 9, 8, 7"});
  TestFrame edged(filled, WS_POPUP, WS_EX_CLIENTEDGE, 50, 40);
  Canvas second(50, 40);
  RECT edge{0, 0, 50, 40};
  // DrawClientEdge is called on its own here, and it moves the rectangle in by the client edge's 2
  // pixels.
  filled->DrawClientEdge(second.dc(), edge, &edged);
  EXPECT_EQ(second.At(0, 20), RGB(9, 8, 7));
  EXPECT_EQ(second.At(1, 20), RGB(1, 2, 3));
  EXPECT_EQ(edge.left, 2);
}

}  // namespace

}  // namespace frame_drawing_test
