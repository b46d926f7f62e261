// The host's edit window shows what is typed into it: Japanese committed through the input
// method is drawn in the window's Latin dialog face from the face that has the characters,
// each glyph at the advance GDI measures for it, and the caret stands at the line's extent.
#include <cairo.h>

#include <fstream>
#include <iterator>
#include <string>

#include <kx2/Compositor.h>
#include <vantorel/edit_window.h>

#include "quel_test_support.h"

namespace quel_edit_window_text_test {

namespace {

class QuelEditWindowText : public queltest::BridgeTest {};

const std::string kJapanese = std::string(KX2_SOURCE_DIR) + "/examples/ime/japanese.ime";

// The window's client area as captured: pixels from the capture's top left, moved by where
// the client area lies inside the window.
struct Picture {
  cairo_surface_t* surface;
  int left, top;
  COLORREF At(int x, int y) const {
    const auto* row = cairo_image_surface_get_data(surface) + (top + y) * cairo_image_surface_get_stride(surface);
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[left + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};

HFONT Font(const char16_t* face) {
  return CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
}

TEST_F(QuelEditWindowText, TypedJapaneseIsDrawnAtItsMeasuredAdvances) {
  std::ifstream in(kJapanese, std::ios::binary);
  ASSERT_TRUE(in) << kJapanese;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(vantorel::edit::RegisterEditClass());
  HWND window = vantorel::edit::CreateEditWindow(40, 40, 420, 60);
  ASSERT_TRUE(window);
  ASSERT_TRUE(_ExpImPrepare(window));
  ShowWindow(window, SW_SHOW);
  SetFocus(window);
  Kx2ImeScript* script = Kx2ImeScriptParse(text.data(), text.size());
  Kx2ImeScriptPlayWhenIdle(script, TRUE);
  vantorel::edit::RunMessageLoop();
  Kx2ImeScriptFree(script);
  const std::u16string typed = vantorel::edit::Text(window);
  ASSERT_EQ(typed, u"\u65E5\u672C\u8A9E\u3092");

  cairo_surface_t* capture = Kx2CaptureWindow(window);
  ASSERT_TRUE(capture);
  RECT frame{};
  GetWindowRect(window, &frame);
  POINT client{0, 0};
  ClientToScreen(window, &client);
  const Picture picture{capture, client.x - frame.left, client.y - frame.top};

  // What the window's face measures, and the picture of each character drawn alone by the
  // face that has it, on the window's baseline, at the sum of the widths before it.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(420, 40, 1, 32, nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  RECT all{0, 0, 420, 40};
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  HFONT latin = Font(u"MS Shell Dlg"), cjk = Font(u"WenQuanYi Micro Hei");
  HGDIOBJ oldFont = SelectObject(dc, latin);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE extent{};
  GetTextExtentPoint32W(dc, typed.data(), static_cast<int>(typed.size()), &extent);
  std::vector<int> advances;
  int sum = 0;
  for (char16_t c : typed) {
    int w = 0;
    GetCharWidthW(dc, c, c, &w);
    advances.push_back(w);
    sum += w;
  }
  EXPECT_EQ(extent.cx, sum) << "the extent is the sum of the drawn advances";
  SelectObject(dc, cjk);
  SetTextAlign(dc, TA_BASELINE);
  const int left = 4, baseline = 2 + tm.tmAscent;
  int x = left;
  for (size_t i = 0; i < typed.size(); ++i) {
    int own = 0;
    GetCharWidthW(dc, typed[i], typed[i], &own);
    EXPECT_EQ(own, advances[i]) << "the width is the linked face's";
    ExtTextOutW(dc, x, baseline, 0, nullptr, &typed[i], 1, nullptr);
    x += advances[i];
  }
  int differing = 0, ink = 0;
  for (int y = 0; y < 2 + tm.tmHeight; ++y)
    for (int px = 0; px < left + extent.cx; ++px) {
      differing += picture.At(px, y) != GetPixel(dc, px, y);
      ink += GetPixel(dc, px, y) != GetSysColor(COLOR_WINDOW);
    }
  EXPECT_GT(ink, 200) << "the characters have ink";
  EXPECT_EQ(differing, 0) << "the window's glyphs are the linked face's, at the measured advances";
  // The caret: one column at the extent, the line's height.
  for (int y = 2; y < 2 + tm.tmHeight; ++y)
    EXPECT_EQ(picture.At(left + extent.cx, y), GetSysColor(COLOR_WINDOWTEXT)) << "caret row " << y;

  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(latin), DeleteObject(cjk), DeleteObject(bitmap);
  DeleteDC(dc);
  cairo_surface_destroy(capture);
  DestroyWindow(window);
  _ExpImControl(nullptr, QUEL_WM_CONTROL, 0x18000, 0);
}

}  // namespace

}  // namespace quel_edit_window_text_test
