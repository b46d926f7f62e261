// The classic frame: borders, caption with its icon room, title and buttons, client edge,
// non-client scroll bars and size box, in the system colours. The widths are those
// AdjustWindowRectEx adds, so that the two always agree.
#include "ClassicFrame.h"

#include "MenuBar.h"

#include <algorithm>
#include <string>

#include "kx2/UserCore.h"
#include "win/gdi.h"
#include "win/menu.h"
#include "win/user_ncmetrics.h"

namespace kx2::user32 {
namespace {

// The activity last given to PaintFrame, stored as 2 for active and 1 for inactive, so that a
// property that was never set, which GetPropW reads as null, is told apart from either state.
constexpr LPCWSTR kActiveProp = u"kx2.frame.active";
// The pressed frame part: SetPressed packs the hit-test code into the low 16 bits and the
// scroll-bar part above them, and Pressed unpacks the two.
constexpr LPCWSTR kPressedProp = u"kx2.frame.pressed";

// Moves each side outward by dx or dy; negative values shrink the rectangle, which is how the edge
// and client-edge steps step inward.
void Inflate(RECT* r, int dx, int dy) {
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// Half-open test: right and bottom are outside, and an empty rectangle contains no point, so a
// part the layout left empty is never hit.
bool Inside(const RECT& r, POINT pt) { return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom; }

bool DialogFrame(DWORD style, DWORD exStyle) {
  return (exStyle & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_BORDER));
}

// Empty rectangles are skipped, so callers can pass parts the layout left out without checking
// them first.
void Fill(HDC dc, RECT r, int colour) {
  if (!Empty(r)) FillRect(dc, &r, GetSysColorBrush(colour));
}

// Two-pixel 3D edge: outer and inner colours for the top-left and bottom-right sides.
void Edge(HDC dc, RECT r, int outerLight, int innerLight, int outerDark, int innerDark) {
  // Row 0 is the outer ring and row 1 the inner one; column 0 paints the top and left sides,
  // column 1 the bottom and right. The dark sides are drawn last, so the top-right and bottom-left
  // corner pixels take the dark colour.
  const int colours[2][2] = {{outerLight, outerDark}, {innerLight, innerDark}};
  // Each pass draws one ring and then shrinks the rectangle by a pixel. A rectangle that is empty
  // after the first ring gets no second one.
  for (int i = 0; i < 2 && !Empty(r); ++i) {
    Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, colours[i][0]);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, colours[i][0]);
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, colours[i][1]);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, colours[i][1]);
    Inflate(&r, -1, -1);
  }
}

void RaisedEdge(HDC dc, RECT r) { Edge(dc, r, COLOR_3DLIGHT, COLOR_3DHILIGHT, COLOR_3DDKSHADOW, COLOR_3DSHADOW); }
void SunkenEdge(HDC dc, RECT r) { Edge(dc, r, COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DHILIGHT, COLOR_3DLIGHT); }

// A button face with a symbol drawn in the Marlett face; a pressed one is sunken and its
// symbol moved down and right.
void SymbolButton(HDC dc, RECT r, char16_t symbol, bool pressed = false, bool disabled = false) {
  if (Empty(r)) return;
  Fill(dc, r, COLOR_3DFACE);
  if (pressed)
    SunkenEdge(dc, r);
  else
    RaisedEdge(dc, r);
  // The shift comes after the edge is drawn, so only the symbol moves while the sunken border
  // stays in place.
  if (pressed) OffsetRect(&r, 1, 1);
  // The symbol is the button height less 4, and at least 1. For example, a 14-pixel-high button
  // gives a 10-pixel em, which leaves 2 pixels above and below once it is centred.
  const int size = std::max(1, int(r.bottom - r.top) - 4);
  // A negative height asks for the character height rather than the cell height, so the em square
  // is exactly `size` pixels.
  HFONT font = CreateFontW(-size, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Marlett");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  // Every Marlett symbol is an em square: centre it in the button.
  const char16_t text[1] = {symbol};
  const int x = (r.left + r.right - size) / 2, y = (r.top + r.bottom - size) / 2;
  // A disabled symbol is drawn twice: first a highlight copy one pixel down and right, then the
  // shadow-coloured copy over it.
  if (disabled) {
    SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
    ExtTextOutW(dc, x + 1, y + 1, 0, nullptr, text, 1, nullptr);
  }
  SetTextColor(dc, GetSysColor(disabled ? COLOR_3DSHADOW : COLOR_BTNTEXT));
  ExtTextOutW(dc, x, y, 0, nullptr, text, 1, nullptr);
  // The old font is selected back before DeleteObject, so the font deleted is no longer selected
  // into the DC.
  SelectObject(dc, old);
  DeleteObject(font);
}

// Returns the hit code and writes the scroll part to *part. For example, 0x30007 gives hit 7
// (HTVSCROLL) and part 3 (SB_PAGEDOWN). With no property set, both are 0.
int Pressed(HWND hwnd, int* part) {
  const auto value = reinterpret_cast<intptr_t>(GetPropW(hwnd, kPressedProp));
  *part = static_cast<int>(value >> 16);
  return static_cast<int>(value & 0xFFFF);
}

// A frame scroll bar, from the window's own information.
void ScrollBar(HDC dc, HWND hwnd, const RECT& bar, bool vertical, int pressedPart) {
  if (Empty(bar)) return;
  // The range and position come from BarInfo. The bar is greyed when the window is disabled, and
  // both arrows are passed as enabled.
  DrawScrollBar(dc, bar, vertical, BarInfo(hwnd, vertical ? SB_VERT : SB_HORZ), IsWindowEnabled(hwnd) != FALSE,
                pressedPart, GetSysColorBrush(COLOR_SCROLLBAR), ESB_ENABLE_BOTH);
}

}  // namespace

void DrawScrollBar(HDC dc, const RECT& bar, bool vertical, const SCROLLINFO& info, bool enabled, int pressedPart,
                   HBRUSH track, UINT disabledArrows) {
  if (Empty(bar)) return;
  const bool off = !enabled || (disabledArrows & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH;
  // A bar that is off is laid out as disabled, so it gets no thumb and its whole track is one
  // page-up region.
  const ScrollParts p = LayoutScrollBar(bar, vertical, info, !off);
  FillRect(dc, &bar, track);
  const RECT* tracks[2] = {&p.pageUp, &p.pageDown};
  for (int i = 0; i < 2; ++i)
    if (pressedPart == (i == 0 ? SB_PAGEUP : SB_PAGEDOWN)) Fill(dc, *tracks[i], COLOR_3DDKSHADOW);
  // Both arrows are greyed whenever there is no thumb, whether the bar is off, cannot scroll, or
  // is too short for one; otherwise each arrow follows its own disable flag.
  const bool noThumb = Empty(p.thumb);
  SymbolButton(dc, p.lineUp, vertical ? u'5' : u'3', pressedPart == SB_LINEUP,
               noThumb || (disabledArrows & ESB_DISABLE_UP));
  SymbolButton(dc, p.lineDown, vertical ? u'6' : u'4', pressedPart == SB_LINEDOWN,
               noThumb || (disabledArrows & ESB_DISABLE_DOWN));
  if (!noThumb) {
    Fill(dc, p.thumb, COLOR_3DFACE);
    RaisedEdge(dc, p.thumb);
  }
}

ScrollParts LayoutScrollBar(const RECT& bar, bool vertical, const SCROLLINFO& info, bool enabled) {
  ScrollParts p;
  const int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
  const int thickness = vertical ? bar.right - bar.left : bar.bottom - bar.top;
  // Arrows are square, or share the bar when it is shorter than two.
  const int arrow = std::min(thickness, length / 2);
  auto span = [&](int from, int to) {
    return vertical ? RECT{bar.left, bar.top + from, bar.right, bar.top + to}
                    : RECT{bar.left + from, bar.top, bar.left + to, bar.bottom};
  };
  p.lineUp = span(0, arrow);
  p.lineDown = span(length - arrow, length);
  const int track = length - 2 * arrow;
  const int64_t range = int64_t(info.nMax) - info.nMin + 1;
  // With a page, the bar scrolls only when the range is larger than the page; without one, it
  // scrolls whenever nMax is above nMin.
  const bool scrolls = info.nPage ? range > int64_t(info.nPage) : info.nMax > info.nMin;
  const int minThumb = std::max(6, thickness / 2);
  // In any of these cases the whole space between the arrows becomes one page-up region, and the
  // thumb and page-down parts are not set here.
  if (!enabled || !scrolls || track < minThumb) {
    p.pageUp = span(arrow, length - arrow);
    return p;
  }
  // The thumb is the page's share of the track, or the bar's thickness when there is no page. For
  // example, a 166-pixel track with range 0..99 and page 10 gives 16 pixels, which is then clamped
  // to at least max(6, thickness/2).
  int thumb = info.nPage ? static_cast<int>(int64_t(track) * info.nPage / range) : thickness;
  thumb = std::clamp(thumb, minThumb, track);
  const int64_t steps = range - std::max<int64_t>(info.nPage, 1);
  // The position's share of the steps gives the offset along the free track. Continuing the
  // example, steps is 100−10=90, and position 45 gives 150·45/90=75, so the thumb spans 92..108
  // after the 17-pixel arrow.
  const int at = steps > 0 ? static_cast<int>(int64_t(track - thumb) * (int64_t(info.nPos) - info.nMin) / steps) : 0;
  const int thumbStart = arrow + std::clamp(at, 0, track - thumb);
  p.pageUp = span(arrow, thumbStart);
  p.thumb = span(thumbStart, thumbStart + thumb);
  p.pageDown = span(thumbStart + thumb, length - arrow);
  return p;
}

// The inverse of LayoutScrollBar: it turns a thumb offset, in pixels from the end of the up arrow,
// into a scroll position.
int PositionAtThumb(const RECT& bar, bool vertical, const SCROLLINFO& info, int offset) {
  const ScrollParts p = LayoutScrollBar(bar, vertical, info, true);
  const int thumb = vertical ? p.thumb.bottom - p.thumb.top : p.thumb.right - p.thumb.left;
  const int track = vertical ? p.lineDown.top - p.lineUp.bottom : p.lineDown.left - p.lineUp.right;
  const int64_t range = int64_t(info.nMax) - info.nMin + 1;
  const int64_t steps = range - std::max<int64_t>(info.nPage, 1);
  // When the thumb fills the track or the range has no steps, every offset maps to nMin.
  if (track - thumb <= 0 || steps <= 0) return info.nMin;
  const int clamped = std::clamp(offset, 0, track - thumb);
  // The offset is clamped to the free track and rounded to the nearest step. In the example above,
  // offset 75 gives (75·90+75)/150 = 45, back to the position it was drawn from.
  return info.nMin + static_cast<int>((int64_t(clamped) * steps + (track - thumb) / 2) / (track - thumb));
}

SCROLLINFO BarInfo(HWND hwnd, int bar) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  // If GetScrollInfo fails, the bar is drawn as a range of 0 to 100 at position 0 with no page.
  if (!GetScrollInfo(hwnd, bar, &info)) info = SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
  return info;
}

// A hit of 0 removes the property, so a later Pressed call reads no pressed part.
void SetPressed(HWND hwnd, int hit, int scrollPart) {
  if (hit)
    SetPropW(hwnd, kPressedProp, reinterpret_cast<HANDLE>(static_cast<intptr_t>(hit | (scrollPart << 16))));
  else
    RemovePropW(hwnd, kPressedProp);
}

FrameLayout LayoutFrame(DWORD style, DWORD exStyle, int width, int height, bool menu) {
  FrameLayout f;
  f.window = RECT{0, 0, width, height};
  f.thick = (style & WS_THICKFRAME) != 0;
  // The frame outside the caption is what AdjustWindowRectEx adds (the client edge lies
  // inside the caption and menu bar).
  RECT outer{0, 0, 0, 0};
  // Adjusting a zero rectangle leaves left as minus the side frame and bottom as the bottom frame.
  // Top also takes in the caption, so it is not used. No menu is passed because the menu bar is
  // placed separately below.
  AdjustWindowRectEx(&outer, style, FALSE, exStyle & ~WS_EX_CLIENTEDGE);
  f.frameX = -outer.left;
  f.frameY = outer.bottom;
  int top = f.frameY;
  f.hasCaption = (style & WS_CAPTION) == WS_CAPTION;
  if (f.hasCaption) {
    const bool tool = (exStyle & WS_EX_TOOLWINDOW) != 0;
    const int height = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
    f.caption = RECT{f.frameX, top, width - f.frameX, top + height};
    top += height;
    // Buttons, right to left, two pixels in from the caption's edges.
    const int bw = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE) - 2;
    const int bh = GetSystemMetrics(tool ? SM_CYSMSIZE : SM_CYSIZE) - 4;
    const int by = f.caption.top + 2;
    int right = f.caption.right - 2;
    if (style & WS_SYSMENU) {
      f.close = RECT{right - bw, by, right, by + bh};
      right = f.close.left - 2;
      // Minimise and maximise come as a pair whenever either box style is set. Help appears only
      // without them, and tool windows get the close button alone.
      if (!tool && (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
        f.maximize = RECT{right - bw, by, right, by + bh};
        f.minimize = RECT{f.maximize.left - bw, by, f.maximize.left, by + bh};
      } else if (!tool && (exStyle & WS_EX_CONTEXTHELP)) {
        f.help = RECT{right - bw, by, right, by + bh};
      }
      // The window-menu room is a square at the caption's left, one pixel short of the caption
      // height. Tool windows and dialog frames have none.
      if (!tool && !DialogFrame(style, exStyle))
        f.sysMenu = RECT{f.caption.left, f.caption.top, f.caption.left + height - 1, f.caption.bottom - 1};
    }
  }
  if (menu && !(style & WS_CHILD)) {
    const int bar = GetSystemMetrics(SM_CYMENU);
    f.menuBar = RECT{f.frameX, top, width - f.frameX, top + bar};
    top += bar;
  }
  RECT client{f.frameX, top, width - f.frameX, height - f.frameY};
  if (exStyle & WS_EX_CLIENTEDGE) Inflate(&client, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  const int vbar = GetSystemMetrics(SM_CXVSCROLL), hbar = GetSystemMetrics(SM_CYHSCROLL);
  // A scroll bar is shown only if the client is at least as wide, or as tall, as the bar. When
  // both are shown, the vertical bar stops short of the horizontal one, and the corner goes to the
  // size box.
  const bool vertical = (style & WS_VSCROLL) && client.right - client.left >= vbar;
  const bool horizontal = (style & WS_HSCROLL) && client.bottom - client.top >= hbar;
  if (vertical) {
    client.right -= vbar;
    f.vscroll = RECT{client.right, client.top, client.right + vbar, client.bottom - (horizontal ? hbar : 0)};
  }
  if (horizontal) {
    client.bottom -= hbar;
    f.hscroll = RECT{client.left, client.bottom, client.right, client.bottom + hbar};
  }
  if (vertical && horizontal) f.sizeBox = RECT{client.right, client.bottom, client.right + vbar, client.bottom + hbar};
  // A window too small for its frame gets an empty client at the frame's inner corner rather than
  // an inverted rectangle.
  client.right = std::max(client.left, client.right);
  client.bottom = std::max(client.top, client.bottom);
  f.client = client;
  return f;
}

FrameLayout LayoutFrame(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return LayoutFrame(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)),
                     static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)), r.right - r.left, r.bottom - r.top,
                     GetMenu(hwnd) != nullptr);
}

// Lays out the frame at the proposed rectangle's size, using the current styles and menu, then
// moves the client into that rectangle's coordinates. For example, a window rectangle at (100,50)
// with a 4-pixel side frame puts the client's left edge at 104.
RECT ClientInside(HWND hwnd, RECT window) {
  const FrameLayout f = LayoutFrame(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)),
                                    static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)), window.right - window.left,
                                    window.bottom - window.top, GetMenu(hwnd) != nullptr);
  RECT client = f.client;
  client.left += window.left;
  client.right += window.left;
  client.top += window.top;
  client.bottom += window.top;
  return client;
}

LRESULT FrameHitTest(HWND hwnd, POINT screen) {
  RECT r{};
  if (!GetWindowRect(hwnd, &r)) return HTNOWHERE;
  const POINT pt{screen.x - r.left, screen.y - r.top};
  const FrameLayout f = LayoutFrame(hwnd);
  if (!Inside(f.window, pt)) return HTNOWHERE;
  if (HRGN shape = CreateRectRgn(0, 0, 0, 0)) {
    // GetWindowRgn returns ERROR when the window has no region, so only a region that excludes the
    // point turns it away. If the region cannot be created, the check is skipped.
    const bool outside = GetWindowRgn(hwnd, shape) != ERROR && !PtInRegion(shape, pt.x, pt.y);
    DeleteObject(shape);
    if (outside) return HTNOWHERE;
  }
  if (Inside(f.client, pt)) return HTCLIENT;
  const int width = f.window.right, height = f.window.bottom;
  const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  // Maximised and minimised windows are not sizable, so their borders answer HTBORDER.
  const bool sizable = f.thick && !(style & (WS_MAXIMIZE | WS_MINIMIZE));
  if (pt.x < f.frameX || pt.x >= width - f.frameX || pt.y < f.frameY || pt.y >= height - f.frameY) {
    if (!sizable) return HTBORDER;
    // The corner zones reach a caption-button size past the frame along each edge. For example,
    // with frameX 4 and SM_CXSIZE 18, a point on the left edge 10 pixels down is HTTOPLEFT.
    const int cornerX = GetSystemMetrics(SM_CXSIZE) + f.frameX, cornerY = GetSystemMetrics(SM_CYSIZE) + f.frameY;
    const bool left = pt.x < cornerX, right = pt.x >= width - cornerX;
    const bool top = pt.y < cornerY, bottom = pt.y >= height - cornerY;
    if (pt.x < f.frameX) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
    if (pt.x >= width - f.frameX) return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    if (pt.y < f.frameY) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
  }
  if (f.hasCaption && Inside(f.caption, pt)) {
    if (Inside(f.sysMenu, pt)) return HTSYSMENU;
    if (Inside(f.close, pt)) return HTCLOSE;
    if (Inside(f.maximize, pt)) return HTMAXBUTTON;
    if (Inside(f.minimize, pt)) return HTMINBUTTON;
    if (Inside(f.help, pt)) return HTHELP;
    return HTCAPTION;
  }
  if (Inside(f.menuBar, pt)) return HTMENU;
  if (Inside(f.vscroll, pt)) return HTVSCROLL;
  if (Inside(f.hscroll, pt)) return HTHSCROLL;
  // The size box resizes only a sizable window; otherwise it counts as border.
  if (Inside(f.sizeBox, pt)) return sizable ? HTGROWBOX : HTBORDER;
  return HTBORDER;
}

bool FrameActive(HWND hwnd) {
  // A recorded state wins over the real activation, so repaints from WM_NCPAINT or WM_SETTEXT draw
  // what WM_NCACTIVATE last said.
  if (HANDLE kept = GetPropW(hwnd, kActiveProp)) return reinterpret_cast<intptr_t>(kept) == 2;
  return GetActiveWindow() == hwnd;
}

void PaintFrame(HWND hwnd, bool active) {
  // The state is recorded before the visibility check, so a hidden window shown later paints with
  // the state it was last told.
  SetPropW(hwnd, kActiveProp, reinterpret_cast<HANDLE>(intptr_t{active ? 2 : 1}));
  if (!IsWindowVisible(hwnd)) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  DrawFrame(hwnd, dc, active);
  ReleaseDC(hwnd, dc);
}

void DrawFrame(HWND hwnd, HDC dc, bool active) {
  const FrameLayout f = LayoutFrame(hwnd);
  const int saved = SaveDC(dc);
  // Excluding the client keeps frame painting off the client's pixels. RestoreDC at the end undoes
  // this clip along with the mode and colour changes.
  ExcludeClipRect(dc, f.client.left, f.client.top, f.client.right, f.client.bottom);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE));
  int pressedPart = 0;
  const int pressed = Pressed(hwnd, &pressedPart);
  RECT inner = f.window;
  int restX = f.frameX, restY = f.frameY;
  // The static edge uses one pixel of the frame, leaving restX and restY for what lies inside it.
  // It is not drawn with a modal dialog frame.
  if ((exStyle & WS_EX_STATICEDGE) && !(exStyle & WS_EX_DLGMODALFRAME) && restX > 0) {
    // The static edge is the outermost pixel: shadow at the top and left, highlight at the
    // bottom and right.
    Fill(dc, RECT{inner.left, inner.top, inner.right, inner.top + 1}, COLOR_3DSHADOW);
    Fill(dc, RECT{inner.left, inner.top, inner.left + 1, inner.bottom}, COLOR_3DSHADOW);
    Fill(dc, RECT{inner.left, inner.bottom - 1, inner.right, inner.bottom}, COLOR_3DHILIGHT);
    Fill(dc, RECT{inner.right - 1, inner.top + 1, inner.right, inner.bottom}, COLOR_3DHILIGHT);
    Inflate(&inner, -1, -1);
    --restX;
    --restY;
  }
  // When two or more pixels of frame remain, they get a face fill with a raised edge, in the
  // active-border colour for thick frames. When exactly one remains, it is a single window-frame
  // line.
  if (restX >= 2) {
    Fill(dc, inner, f.thick ? COLOR_ACTIVEBORDER : COLOR_3DFACE);
    RaisedEdge(dc, inner);
  } else if (restX == 1) {
    FrameRect(dc, &inner, GetSysColorBrush(COLOR_WINDOWFRAME));
  }
  Inflate(&inner, -restX, -restY);
  if (f.hasCaption) {
    RECT bar = f.caption;
    bar.bottom -= 1;
    Fill(dc, bar, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    Fill(dc, RECT{f.caption.left, f.caption.bottom - 1, f.caption.right, f.caption.bottom}, COLOR_3DFACE);
    RECT title = bar;
    // The title runs from 2 pixels past the window-menu room, or past the caption's edge if there
    // is none, to 2 pixels before the leftmost button shown.
    title.left = Empty(f.sysMenu) ? bar.left + 2 : f.sysMenu.right + 2;
    for (const RECT* button : {&f.minimize, &f.help, &f.maximize, &f.close})
      if (!Empty(*button)) {
        title.right = std::min(title.right, button->left - 2);
      }
    const int length = Kx2WindowTextLength(hwnd);  // read without messages, as the system does
    if (length > 0) {
      std::u16string text(static_cast<size_t>(length) + 1, u'\0');
      InternalGetWindowText(hwnd, text.data(), length + 1);
      NONCLIENTMETRICSW metrics{};
      metrics.cbSize = sizeof(metrics);
      SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
      HFONT font =
          CreateFontIndirectW((exStyle & WS_EX_TOOLWINDOW) ? &metrics.lfSmCaptionFont : &metrics.lfCaptionFont);
      HGDIOBJ old = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      DrawTextW(dc, text.c_str(), length, &title, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
      SelectObject(dc, old);
      DeleteObject(font);
    }
    SymbolButton(dc, f.close, u'r', pressed == HTCLOSE);
    SymbolButton(dc, f.maximize, (style & WS_MAXIMIZE) ? u'2' : u'1', pressed == HTMAXBUTTON);
    SymbolButton(dc, f.minimize, u'0', pressed == HTMINBUTTON);
    SymbolButton(dc, f.help, u's', pressed == HTHELP);
    // The inner top moves below the caption, and below the menu bar next, so the client edge
    // starts under them.
    inner.top = f.caption.bottom;
  }
  if (!Empty(f.menuBar)) {
    PaintMenuBar(dc, hwnd, f.menuBar);
    inner.top = f.menuBar.bottom;
  }
  if (exStyle & WS_EX_CLIENTEDGE) {
    SunkenEdge(dc, RECT{inner.left, inner.top, inner.right, inner.bottom});
    Inflate(&inner, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  }
  // The value −1 matches no scroll part, so a bar shows a pressed part only while the recorded
  // press is on that bar.
  ScrollBar(dc, hwnd, f.vscroll, true, pressed == HTVSCROLL ? pressedPart : -1);
  ScrollBar(dc, hwnd, f.hscroll, false, pressed == HTHSCROLL ? pressedPart : -1);
  Fill(dc, f.sizeBox, COLOR_3DFACE);
  RestoreDC(dc, saved);
}

}  // namespace kx2::user32
