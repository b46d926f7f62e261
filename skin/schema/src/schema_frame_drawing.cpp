// Painting a skinned window's frame: plain frames and client edges, the edges and caption
// of a captioned window with its icon, buttons and title.
#include <algorithm>
#include <mutex>
#include <string>

#include <win/afx.h>
#include <win/gdi_text.h>
#include <win/nls.h>
#include <win/user_draw.h>
#include <win/user_message.h>
#include <win/user_system.h>
#include <win/user_window.h>
#include <win/userres.h>
#include <win/uxtheme.h>

#include "ornatex/core/caption_button.h"
#include "ornatex/draw/buffer_dc.h"
#include "ornatex/draw/dc_guards.h"
#include "ornatex/draw/draw_helpers.h"
#include "ornatex/schema/frame_data.h"
#include "ornatex/schema/schema.h"
#include "ornatex/schema/skin_class.h"
#include "ornatex/schema/skin_image.h"

namespace {

// Part numbers of the "WINDOW" class. Parts 7 to 12, the side and bottom frame pieces, are also
// the range that DrawThemeBackground never draws border-only for that class.
enum : int {
  kPartCaption = 1,
  kPartSmallCaption = 2,
  kPartMinCaption = 3,
  kPartMaxCaption = 5,
  kPartFrameLeft = 7,
  kPartFrameRight = 8,
  kPartFrameBottom = 9,
  kPartSmallFrameLeft = 10,
  kPartSmallFrameRight = 11,
  kPartSmallFrameBottom = 12,
  kPartCloseButton = 18,
};
// The all-bits-set value stands for "no colour" as a default. A skin colour equal to it is treated
// as absent.
constexpr COLORREF kFrameNoColor = 0xFFFFFFFFu;
constexpr UINT kTitleFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
#ifndef IDI_WINLOGO
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)
#endif

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }
DWORD ExStyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)); }

// Draws nothing for a null brush or for an empty or inverted rectangle.
void FrameOnePixel(HDC dc, const RECT& r, HBRUSH brush) {
  if (brush && r.right > r.left && r.bottom > r.top) FrameRect(dc, &r, brush);
}

// A solid brush is created and deleted on each call.
void FrameOnePixel(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameOnePixel(dc, r, brush);
  DeleteObject(brush);
}

// Moves every edge inward by the given amount: with 1, a 10 by 10 rectangle becomes 8 by 8.
void Shrink(RECT& r, int by) { r = RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// Gives the window's size as a rectangle at the origin, the coordinates used below for painting
// the frame.
RECT WindowBox(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return RECT{0, 0, r.right - r.left, r.bottom - r.top};
}

}  // namespace

// Draws two one-pixel rings and moves rect inward by 2 in total, so the caller gets back the area
// inside the edge. The skin path draws a border-colour ring, skipping the paint but still
// shrinking when there is no colour, then a ring in the client brush. Otherwise the metrics' 3D
// colours draw both rings.
void CKtkSkinManagerSchema::DrawClientEdge(HDC dc, RECT& rect, CKtkSkinFrameData* frame) {
  CKtkSkinManagerClass* own = frame ? frame->FrameSkinClass() : nullptr;
  // The skin path needs a frame and its class with background type 1. A null frame always takes
  // the metrics path, so frame is never dereferenced when null.
  if (own && own->GetEnum(0, 0, TMT_BGTYPE, 0) == 1) {
    const COLORREF border = own->GetColor(0, 0, TMT_BORDERCOLOR, kFrameNoColor);
    if (border != kFrameNoColor) FrameOnePixel(dc, rect, border);
    Shrink(rect, 1);
    FrameOnePixel(dc, rect, frame->GetClientBrush(dc));
    Shrink(rect, 1);
    return;
  }
  const CKtkSkinManagerMetrics& m = *m_metrics;
  CDC* cdc = CDC::FromHandle(dc);
  cdc->Draw3dRect(&rect, m.m_shadow, m.m_highlight);
  Shrink(rect, 1);
  cdc->Draw3dRect(&rect, m.m_darkShadow, m.m_light);
  Shrink(rect, 1);
}

// Paints from the outside in, each step shrinking rect, so the client edge lands innermost. For
// example, WS_EX_WINDOWEDGE with WS_BORDER and WS_THICKFRAME at a multiplier of 3 draws the raised
// edge, one border pixel, then three face-coloured rings.
void CKtkSkinManagerSchema::DrawPlainFrame(HDC dc, RECT& rect, CKtkSkinFrameData* frame) {
  const HWND window = frame->FrameWindow();
  const DWORD style = StyleOf(window), exStyle = ExStyleOf(window);
  if (exStyle & WS_EX_WINDOWEDGE)
    DrawEdge(dc, &rect, EDGE_RAISED, BF_RECT | BF_ADJUST);
  else if (exStyle & WS_EX_STATICEDGE)
    DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if ((style & (WS_BORDER | WS_DLGFRAME)) || (exStyle & WS_EX_DLGMODALFRAME)) {
    // Uses the button-face colour when any edge style or a dialog frame is present, and the
    // window-frame colour otherwise.
    const bool edged = (exStyle & (WS_EX_STATICEDGE | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME)) ||
                       (style & WS_DLGFRAME);
    FrameOnePixel(dc, rect, GetMetricsColor(edged ? COLOR_BTNFACE : COLOR_WINDOWFRAME));
    Shrink(rect, 1);
  }
  if (style & WS_THICKFRAME) {
    const COLORREF face = GetMetricsColor(COLOR_BTNFACE);
    // Draws one ring per unit of m_borderMultiplier; a value of 0 or less draws none.
    for (int i = 0; i < m_metrics->m_borderMultiplier; ++i) {
      FrameOnePixel(dc, rect, face);
      Shrink(rect, 1);
    }
  }
  if (exStyle & WS_EX_CLIENTEDGE) DrawClientEdge(dc, rect, frame);
}

// Keeps the height and scales the width from the close button's frame proportions. It returns a
// square for no class, a non-zero background type, no image, or frames of no size. Example: a 16
// by 16 frame at height 20 gives MulDiv(16,20,16) + MulDiv(0,4,16) = 20.
SIZE CKtkSkinManagerSchema::GetCaptionButtonSize(CKtkSkinManagerClass* windowClass, int height) {
  const SIZE square{height, height};
  if (!windowClass || windowClass->GetEnum(kPartCloseButton, 1, TMT_BGTYPE, 0) != 0) return square;
  const int select = windowClass->GetEnum(kPartCloseButton, 1, TMT_IMAGESELECTTYPE, 0);
  const int glyph = windowClass->GetEnum(kPartCloseButton, 1, TMT_GLYPHTYPE, 0);
  // The file is chosen as in DrawThemeBackground: TMT_IMAGEFILE when the select type is 0 or a
  // glyph type is set, otherwise TMT_IMAGEFILE1. The next line falls back to TMT_IMAGEFILE when
  // that name is empty.
  std::u16string file = select == 0 || glyph != 0 ? windowClass->GetString(kPartCloseButton, 1, TMT_IMAGEFILE)
                                                  : windowClass->GetString(kPartCloseButton, 1, TMT_IMAGEFILE1);
  if (file.empty()) file = windowClass->GetString(kPartCloseButton, 1, TMT_IMAGEFILE);
  CKtkSkinImage* image = windowClass->GetImage(file);
  if (!image) return square;
  const int count = std::max(windowClass->GetInt(kPartCloseButton, 1, TMT_IMAGECOUNT, 1), 1);
  const SIZE extent = image->GetExtent();
  const bool horizontal = windowClass->GetEnum(kPartCloseButton, 1, TMT_IMAGELAYOUT, 1) == 1;
  const int w = horizontal ? extent.cx / count : extent.cx;
  const int fh = horizontal ? extent.cy : extent.cy / count;
  // A strip with more images than pixels has frames of no size: no proportions to keep.
  if (w <= 0 || fh <= 0) return square;
  const int width = MulDiv(w, height, fh) + MulDiv(w - fh, 4, fh);
  // When the frame is narrower than it is tall, the second term is negative; the result is clamped
  // at 0.
  return SIZE{std::max(width, 0), height};
}

// Tries, in order, WM_GETICON for the small icon, then the big one, then the class's small icon.
// Next comes WM_QUERYDRAGICON, then a stock icon. Tool windows asked for a small icon, and windows
// without WS_SYSMENU, get null.
HICON CKtkSkinManagerSchema::GetWindowIcon(HWND window, BOOL smallIcon) {
  const DWORD style = StyleOf(window), exStyle = ExStyleOf(window);
  if ((smallIcon && (exStyle & WS_EX_TOOLWINDOW)) || !(style & WS_SYSMENU)) return nullptr;
  HICON icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
  if (!icon) icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0));
  if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
  if (icon) return icon;
  // WS_CAPTION is WS_BORDER | WS_DLGFRAME, so this holds for a dialog frame without a border. Such
  // windows, and modal-frame ones, get no fallback icon.
  const bool dialogFrame = (style & WS_CAPTION) == WS_DLGFRAME;
  if (dialogFrame || (exStyle & WS_EX_DLGMODALFRAME)) return nullptr;
  DWORD_PTR answer = 0;
  // The 100 ms timeout keeps a window that does not answer from stalling the frame painting.
  if (SendMessageTimeoutW(window, WM_QUERYDRAGICON, 0, 0, SMTO_NORMAL, 100, &answer) && answer)
    return reinterpret_cast<HICON>(answer);
  return LoadIconW(nullptr, IDI_WINLOGO);
}

// Places and draws each caption button from right to left. It returns the x where the leftmost
// button starts, or the inner edge of the right border when there are none; DrawFrame uses that as
// the title's right limit.
int CKtkSkinManagerSchema::LayoutCaptionButtons(HDC dc, CKtkSkinFrameData* frame) {
  const HWND window = frame->FrameWindow();
  const DWORD style = StyleOf(window), exStyle = ExStyleOf(window);
  const CKtkSkinManagerMetrics& m = *m_metrics;
  const RECT& borders = frame->m_rcBorders;
  RECT box = WindowBox(window);
  const int n = CountFrameBorders(style, exStyle, TRUE, FALSE);
  if ((style & WS_MAXIMIZE) && borders.left > 6) {
    // The visible part of a maximised window starts where its off-screen borders end.
    const int grow = ((exStyle & WS_EX_CLIENTEDGE) ? m.m_cxEdge : 0) + n * m.m_cxBorder - borders.left;
    box = RECT{box.left - grow, box.top - grow, box.right + grow, box.bottom + grow};
  }
  // The caption band's height. Example: borders.top 30, box.top 0, n = 4 and m_cxBorder 1 give h =
  // 30 and a button height of 30 - 4 - 5 = 21.
  const int h = borders.top - box.top;
  int offset = (exStyle & (WS_EX_WINDOWEDGE | WS_EX_STATICEDGE)) ? 1 : 0;
  // A thick frame adds half the multiplier, rounded up: a multiplier of 3 adds 2.
  if (style & WS_THICKFRAME) offset += (m.m_borderMultiplier + 1) / 2;
  int buttonHeight = h - n * m.m_cxBorder - 5;
  if (exStyle & WS_EX_CLIENTEDGE) {
    buttonHeight = h - n * m.m_cxBorder - 7;
    offset -= 1;
  }
  const SIZE size = (exStyle & WS_EX_TOOLWINDOW) ? SIZE{buttonHeight, buttonHeight}
                                                 : GetCaptionButtonSize(KtkSchemaClass(*this, u"WINDOW"), buttonHeight);
  // Centres the buttons in the band and adds the offset: with h 30 and height 21 that is 9 / 2 = 4
  // plus offset.
  const int top = (h - buttonHeight) / 2 + offset + box.top;
  // The first button ends n + 2 pixels from the box's right edge. Each later one moves left by its
  // width plus a 2-pixel gap, so m_captionButtons runs right to left.
  int left = box.right - size.cx - n - 2;
  int begins = box.right - borders.right;
  for (const auto& button : frame->m_captionButtons) {
    button->m_rect = RECT{left, top, left + size.cx, top + buttonHeight};
    button->Draw(dc, frame->m_bActive);
    begins = left;
    left -= size.cx + 2;
  }
  return begins;
}

// A window without a full caption gets only the plain frame. Otherwise the order is: client edge,
// the left, right and bottom frame parts straight onto dc, then the caption band under
// m_frameLock. The band is composed in a buffer DC, falling back to dc when the buffer has none,
// with background, icon, buttons and title in that order.
void CKtkSkinManagerSchema::DrawFrame(HDC dc, CKtkSkinFrameData* frame) {
  const HWND window = frame->FrameWindow();
  const DWORD style = StyleOf(window), exStyle = ExStyleOf(window);
  RECT box = WindowBox(window);
  if ((style & WS_CAPTION) != WS_CAPTION) {
    DrawPlainFrame(dc, box, frame);
    return;
  }
  const int width = box.right, height = box.bottom;
  RECT b = frame->m_rcBorders;
  if (exStyle & WS_EX_CLIENTEDGE) {
    // The client-edge ring sits in the 2 pixels just outside the client area. b is then reduced by
    // 2, so the frame parts stop where that ring begins: a left border of 8 puts the ring at x 6
    // to 7 and the left part at 0 to 6.
    RECT edge{b.left - 2, b.top - 2, width - b.right + 2, height - b.bottom + 2};
    DrawClientEdge(dc, edge, frame);
    b = RECT{b.left - 2, b.top - 2, b.right - 2, b.bottom - 2};
  }
  const bool tool = (exStyle & WS_EX_TOOLWINDOW) != 0;
  // State 1 is drawn for an active window and state 2 for an inactive one.
  const int state = frame->m_bActive ? 1 : 2;
  // "WINDOW" is in the class table, so this lookup never returns null.
  CKtkSkinManagerClass* windowClass = KtkSchemaClass(*this, u"WINDOW");
  windowClass->DrawThemeBackground(dc, tool ? kPartSmallFrameLeft : kPartFrameLeft, state,
                                   RECT{0, b.top, b.left, height - b.bottom});
  windowClass->DrawThemeBackground(dc, tool ? kPartSmallFrameRight : kPartFrameRight, state,
                                   RECT{width - b.right, b.top, width, height - b.bottom});
  windowClass->DrawThemeBackground(dc, tool ? kPartSmallFrameBottom : kPartFrameBottom, state,
                                   RECT{0, height - b.bottom, width, height});

  std::lock_guard<std::mutex> lock(m_frameLock);
  CKtkBufferDC buffer(dc, RECT{0, 0, width, b.top});
  HDC target = buffer.GetSafeHdc() ? buffer.GetSafeHdc() : dc;
  // A tool window takes the small caption over the maximised one, which takes precedence over the
  // minimised one.
  const int captionPart = tool                    ? kPartSmallCaption
                          : (style & WS_MAXIMIZE) ? kPartMaxCaption
                          : (style & WS_MINIMIZE) ? kPartMinCaption
                                                  : kPartCaption;
  windowClass->DrawThemeBackground(target, captionPart, state, RECT{0, 0, width, b.top});

  // The icon is centred between m and b.top: with b.top 30, m 3 and a 16-pixel icon, y = 3 + (30 -
  // 3 - 16) / 2 = 8.
  const int m = CountFrameBorders(style, exStyle, TRUE, FALSE) - m_metrics->m_cyBorder;
  int titleLeft = b.left;
  if (HICON icon = GetWindowIcon(window, TRUE)) {
    const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
    const int x = b.left + 2, y = m + (b.top - m - cy) / 2;
    CDC* cdc = CDC::FromHandle(target);
    // On a mirrored DC the icon is drawn with bitmap orientation preserved so it is not flipped;
    // the plain right-to-left layout is restored afterwards.
    const BOOL mirrored = CKtkDrawHelpers::IsDCMirrored(cdc);
    if (mirrored) CKtkDrawHelpers::SetDCLayout(cdc, LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED);
    DrawIconEx(target, x, y, icon, cx, cy, 0, nullptr, DI_NORMAL);
    if (mirrored) CKtkDrawHelpers::SetDCLayout(cdc, LAYOUT_RTL);
    titleLeft = x + cx;
  }
  const int buttonsLeft = LayoutCaptionButtons(target, frame);

  std::u16string title;
  CKtkDrawHelpers::GetWindowTextDirect(window, title);
  if (!title.empty()) {
    CKtkFontDC font(CDC::FromHandle(target), tool ? m_metrics->m_smallCaptionFont : m_metrics->m_captionFont);
    // This colour serves only as the current text colour. DrawText uses it unless the skin gives
    // the caption part its own text colour.
    const COLORREF oldColor = SetTextColor(target, GetMetricsColor(frame->m_bActive ? 9 : 19));
    UINT format = kTitleFormat;
    // Extended styles add right alignment and right-to-left reading to the title format.
    if (exStyle & WS_EX_RIGHT) format |= DT_RIGHT;
    if (exStyle & WS_EX_RTLREADING) format |= DT_RTLREADING;
    windowClass->DrawText(target, tool ? kPartSmallCaption : kPartCaption, state, title, format,
                          RECT{titleLeft, m + 1, buttonsLeft, b.top});
    SetTextColor(target, oldColor);
  }
}
