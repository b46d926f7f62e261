// Painting buttons, check boxes, radio buttons and group boxes from the skin.
#include "ornatex/controls/button_object.h"

#include <algorithm>
#include <string>

#include <win/gdi.h>
#include <win/gdi_text.h>
#include <win/user.h>
#include <win/user_draw.h>
#include <win/userres.h>
#include <win/uxtheme.h>

#include "ornatex/controls/control_pattern.h"
#include "ornatex/draw/buffer_dc.h"
#include "ornatex/core/skin_metrics.h"
#include "ornatex/schema/skin_class.h"
#include "message_point.h"

// Paints every skinned button kind by hand. A type, read from the style or set explicitly, picks a
// layout kind. LayoutRect turns that kind into rectangles, and DrawContent draws the skin part,
// the text or image and the focus cue into them. DrawButton chooses between drawing straight onto
// the target and drawing through a buffer over the filled control background. Paint and
// print-client messages reach DrawButton through the message map or through the default-procedure
// hook. Hot and pushed flags are kept here, and state-changing messages let the control act first
// and then invalidate the whole client area.
IMPLEMENT_DYNCREATE(CKtkSkinObjectButton, CKtkSkinObjectFrame)

namespace {

// The radio button's states have the check box's numbers, and each check level (checked,
// then mixed) moves to the next group of four.
constexpr int kCheckLevel = CBS_CHECKEDNORMAL - CBS_UNCHECKEDNORMAL;
// DrawContent adds kCheckLevel to a CBS_ state even for radio buttons, so the build fails here
// unless both parts space their states equally.
static_assert(RBS_CHECKEDNORMAL - RBS_UNCHECKEDNORMAL == kCheckLevel &&
              CBS_MIXEDNORMAL - CBS_CHECKEDNORMAL == kCheckLevel);

// Type numbers are compared with GetButtonType's result; each is used below only as the branches
// that test it show.
constexpr int kOwnerDrawn = 11;
constexpr int kSplit = 12, kDefaultSplit = 13;
constexpr int kUserButton = 8;
constexpr int kGroup = 7;
// Style bits read from GWL_STYLE: kRightButton moves the glyph to the right edge, kPushLikeStyle
// makes any type draw as a push button, and kMultiLine switches text to word wrapping.
constexpr DWORD kRightButton = 0x20;
constexpr DWORD kPushLikeStyle = 0x1000;
constexpr DWORD kMultiLine = 0x2000;
// Either image bit makes DrawContent draw the handle from BM_GETIMAGE instead of the window text.
constexpr DWORD kBitmap = 0x80, kIcon = 0x40;
// Two-bit alignment fields: masking with kCenter or kVCenter yields one of three values, and zero
// means unset.
constexpr DWORD kLeft = 0x100, kRight = 0x200, kCenter = 0x300;
constexpr DWORD kTop = 0x400, kBottom = 0x800, kVCenter = 0xC00;

// IsCheckBox and IsRadio sort types for DrawContent's glyph branch; LayoutKind's switch lists the
// same numbers.
bool IsCheckBox(int type) { return type == 2 || type == 3 || type == 5 || type == 6; }
bool IsRadio(int type) { return type == 4 || type == 9; }

// Leaves {0, 0} when measuring fails, so callers get zero sizes rather than stale values.
SIZE TextSize(HDC dc, const std::u16string& text) {
  SIZE size{0, 0};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

std::u16string WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  // Allocates one extra character for the terminator GetWindowTextW writes, then shrinks to the
  // count it reports; a negative length or a failed read leaves an empty string.
  std::u16string text(static_cast<size_t>(std::max(length, 0)) + 1, u'\0');
  text.resize(static_cast<size_t>(std::max(::GetWindowTextW(window, text.data(), length + 1), 0)));
  return text;
}

// Selects the control's font and transparent text for one paint.
class PaintSetup {
 public:
  // A font is selected only when the window reports one, so old_ stays null and the destructor
  // skips restoring it for a control without a font.
  PaintSetup(HDC dc, HWND window) : dc_(dc) {
    if (auto font = reinterpret_cast<HGDIOBJ>(::SendMessageW(window, WM_GETFONT, 0, 0)))
      old_ = ::SelectObject(dc, font);
    mode_ = ::SetBkMode(dc, TRANSPARENT);
  }
  // Restores the font when one was swapped; the background mode is put back in every case.
  ~PaintSetup() {
    if (old_) ::SelectObject(dc_, old_);
    ::SetBkMode(dc_, mode_);
  }
  PaintSetup(const PaintSetup&) = delete;
  PaintSetup& operator=(const PaintSetup&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
  int mode_ = 0;
};

// A split button's drop arrow and the etched line before it, inside the client's edge.
void DrawSplitArrow(HDC dc, const RECT& client, COLORREF arrow, COLORREF dark, COLORREF light) {
  // Example: a client 100 wide gives drop.right 96, an arrow spanning x 88 to 94, and dark and
  // light lines at x 84 and 85; DrawContent trims 12 pixels from the text area to keep clear of
  // them.
  RECT drop = client;
  ::InflateRect(&drop, -4, -4);
  const int r = drop.right, c = (drop.top + drop.bottom) / 2;
  const POINT corners[3] = {{r - 8, c - 2}, {r - 2, c - 2}, {r - 5, c + 1}};
  HBRUSH fill = ::CreateSolidBrush(arrow);
  HPEN edge = ::CreatePen(PS_SOLID, 1, arrow);
  // Brush and pen are selected back out before deletion, since a GDI object still selected into a
  // DC must not be deleted.
  HGDIOBJ oldBrush = ::SelectObject(dc, fill), oldPen = ::SelectObject(dc, edge);
  ::Polygon(dc, corners, 3);
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
  ::DeleteObject(fill);
  ::DeleteObject(edge);
  const RECT darkLine{r - 12, drop.top, r - 11, drop.bottom}, lightLine{r - 11, drop.top, r - 10, drop.bottom};
  HBRUSH darkBrush = ::CreateSolidBrush(dark);
  HBRUSH lightBrush = ::CreateSolidBrush(light);
  ::FillRect(dc, &darkLine, darkBrush);
  ::FillRect(dc, &lightLine, lightBrush);
  ::DeleteObject(darkBrush);
  ::DeleteObject(lightBrush);
}

// The size a button's bitmap or icon draws at (an icon without colour keeps two masks).
SIZE ImageSize(HANDLE image, bool bitmap) {
  SIZE size{0, 0};
  // A failed GetObjectW or GetIconInfo returns {0, 0}, and DrawStateW then draws at that size.
  if (bitmap) {
    BITMAP info{};
    if (::GetObjectW(image, sizeof info, &info)) size = SIZE{info.bmWidth, info.bmHeight};
    return size;
  }
  ICONINFO info{};
  // GetIconInfo hands back bitmaps the caller owns, hence the two DeleteObject calls on whichever
  // handles are present.
  if (::GetIconInfo(static_cast<HICON>(image), &info)) {
    BITMAP mask{};
    if (::GetObjectW(info.hbmMask, sizeof mask, &mask))
      size = SIZE{mask.bmWidth, info.hbmColor ? mask.bmHeight : mask.bmHeight / 2};
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
  }
  return size;
}

// Where content of a size goes in the layout rectangle by the alignment styles; a push
// button keeps a border's width from its sides.
RECT PlaceContent(const RECT& area, int width, int height, DWORD h, DWORD v, bool pushLike, int cxBorder) {
  // Example: area 10 to 110 with width 40 centred gives x = (10 + 110 - 40) / 2 = 40;
  // right-aligned on a push button with cxBorder 1 it gives x = 110 - 40 - 1 = 69.
  int x = area.left, y = area.top;
  if (h == kLeft)
    x = area.left + (pushLike ? cxBorder : 0);
  else if (h == kRight)
    x = area.right - width - (pushLike ? cxBorder : 0);
  else
    x = (area.left + area.right - width) / 2;
  // The vertical placement ignores pushLike, and any value other than kTop or kBottom centres.
  if (v == kTop)
    y = area.top;
  else if (v == kBottom)
    y = area.bottom - height;
  else
    y = (area.top + area.bottom - height) / 2;
  return RECT{x, y, x + width, y + height};
}

}  // namespace

// WM_KILLFOCUS, BM_SETSTYLE, BM_SETCHECK and WM_CAPTURECHANGED share one handler that lets the
// control act and then repaints.
BEGIN_MESSAGE_MAP(CKtkSkinObjectButton, CKtkSkinObjectFrame)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgndMessage)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMoveMessage)
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeaveMessage)
ON_MESSAGE(WM_CREATE, OnCreateMessage)
ON_MESSAGE(WM_SETFOCUS, OnFocusMessage)
ON_MESSAGE(WM_KILLFOCUS, OnDefaultThenInvalidate)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_PRINTCLIENT, OnPrintClientMessage)
ON_MESSAGE(BM_SETSTYLE, OnDefaultThenInvalidate)
ON_MESSAGE(BM_SETCHECK, OnDefaultThenInvalidate)
ON_MESSAGE(WM_CAPTURECHANGED, OnDefaultThenInvalidate)
ON_MESSAGE(WM_ENABLE, OnEnableMessage)
ON_MESSAGE(WM_UPDATEUISTATE, OnUpdateUiStateMessage)
ON_MESSAGE(BM_SETSTATE, OnSetStateMessage)
ON_MESSAGE(WM_SETTEXT, OnSetTextMessage)
END_MESSAGE_MAP()

CKtkSkinObjectButton::CKtkSkinObjectButton() {
  m_skinClassName = u"BUTTON";
  m_ctlColorMessage = WM_CTLCOLORBTN;
}

// ---- What kind of button ------------------------------------------------------------------

int CKtkSkinObjectButton::GetButtonType() const {
  // 255 marks no explicit type; any other m_nExplicitType overrides the style's type bits.
  if (m_nExplicitType != 255) return m_nExplicitType;
  return static_cast<int>(::GetWindowLongW(m_hWnd, GWL_STYLE) & BS_TYPEMASK);
}

BOOL CKtkSkinObjectButton::IsPushLike() const {
  const int type = GetButtonType();
  // Types 0, 1, kOwnerDrawn and both split types always count as push-like; other types do only
  // with kPushLikeStyle set.
  if (type == 0 || type == 1 || type == kOwnerDrawn || type == kSplit || type == kDefaultSplit) return TRUE;
  return (::GetWindowLongW(m_hWnd, GWL_STYLE) & kPushLikeStyle) != 0;
}

BOOL CKtkSkinObjectButton::IsLeftToControl() const {
  const int type = GetButtonType();
  // For owner-drawn types and any type from 14 up, both hooks return FALSE, so the object neither
  // paints nor handles messages.
  return type == kOwnerDrawn || type >= 14;
}

DWORD CKtkSkinObjectButton::HorizontalAlignment() const {
  const DWORD h = static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)) & kCenter;
  // Example: with no alignment bits, a push-like button centres and a check box aligns left.
  return h ? h : IsPushLike() ? kCenter : kLeft;
}

DWORD CKtkSkinObjectButton::VerticalAlignment() const {
  const DWORD v = static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)) & kVCenter;
  // Unset vertical alignment centres for every type.
  return v ? v : kVCenter;
}

int CKtkSkinObjectButton::LayoutKind() const {
  // The push-like test comes before the switch, so a push-like check box or radio button gets the
  // push content layout instead of glyph and text.
  if (IsPushLike()) return KTK_BUTTON_LAYOUT_PUSH_CONTENT;
  switch (GetButtonType()) {
    case 0:
    case 1:
    case kOwnerDrawn:
      return KTK_BUTTON_LAYOUT_PUSH_CONTENT;
    case 2:
    case 3:
    case 5:
    case 6:
      return KTK_BUTTON_LAYOUT_CHECK_TEXT;
    case 4:
    case 9:
      return KTK_BUTTON_LAYOUT_RADIO_TEXT;
    case kGroup:
      return KTK_BUTTON_LAYOUT_GROUP_CAPTION;
    default:
      return KTK_BUTTON_LAYOUT_NONE;
  }
}

// ---- Layout -------------------------------------------------------------------------------

RECT CKtkSkinObjectButton::LayoutRect(HDC dc, int kind) const {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // Skin metrics override system metrics when the skin supplies them.
  CKtkSkinManagerMetrics* metrics = GetMetrics();
  const int cxBorder = metrics ? metrics->m_cxBorder : ::GetSystemMetrics(SM_CXBORDER);
  const int cxEdge = metrics ? metrics->m_cxEdge : ::GetSystemMetrics(SM_CXEDGE);
  const int cyEdge = metrics ? metrics->m_cyEdge : ::GetSystemMetrics(SM_CYEDGE);
  const DWORD style = static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
  // The glyph size is the skin's part size for state 1, falling back to 13x13 when there is no
  // skin class or the reported size is not positive.
  auto glyph = [&](int part) {
    SIZE size{13, 13};
    auto* self = const_cast<CKtkSkinObjectButton*>(this);
    if (CKtkSkinManagerClass* skin = self->GetSkinClass()) {
      SIZE part_size{0, 0};
      if (skin->GetPartSize(part, 1, nullptr, 1, &part_size) && part_size.cx > 0 && part_size.cy > 0) size = part_size;
    }
    return size;
  };
  switch (kind) {
    case KTK_BUTTON_LAYOUT_CHECK_GLYPH:
    case KTK_BUTTON_LAYOUT_RADIO_GLYPH: {
      const SIZE g = glyph(kind == KTK_BUTTON_LAYOUT_CHECK_GLYPH ? BP_CHECKBOX : BP_RADIOBUTTON);
      RECT r = client;
      const DWORD v = VerticalAlignment();
      // Example: a 16-pixel line and a 13-pixel glyph give offset (16 + 4 - 13) / 2 = 3, so a
      // top-aligned glyph starts 3 pixels down and a bottom-aligned one ends 17 pixels above the
      // bottom plus 13.
      if (v == kTop || v == kBottom) {
        const int h = TextSize(dc, u" ").cy;
        const int offset = (h + h / 4 - g.cy) / 2;
        r.top = v == kTop ? client.top + offset : client.bottom + offset - h - h / 4;
      } else {
        r.top = (client.top + client.bottom - g.cy) / 2;
      }
      r.bottom = r.top + g.cy;
      if (style & kRightButton) {
        r.left = client.right - g.cx;
      } else {
        r.left = client.left;
      }
      r.right = r.left + g.cx;
      return r;
    }
    case KTK_BUTTON_LAYOUT_CHECK_TEXT:
    case KTK_BUTTON_LAYOUT_RADIO_TEXT: {
      const SIZE g = glyph(kind == KTK_BUTTON_LAYOUT_CHECK_TEXT ? BP_CHECKBOX : BP_RADIOBUTTON);
      RECT r = client;
      // The text keeps the glyph width plus a 3-pixel gap clear on the glyph's side; a 13-pixel
      // glyph moves that edge in by 16.
      if (style & kRightButton)
        r.right -= g.cx + 3;
      else
        r.left += g.cx + 3;
      return r;
    }
    case KTK_BUTTON_LAYOUT_GROUP_CAPTION: {
      const std::u16string text = WindowText(m_hWnd);
      RECT r = client;
      // An empty caption yields a zero-width rectangle one line high at the usual left start,
      // which FillGroupCaption then skips.
      if (text.empty()) {
        r.left = r.right = client.left + cxBorder + 8;
        r.bottom = r.top + TextSize(dc, u"x").cy;
        return r;
      }
      const SIZE size = TextSize(dc, text);
      // The caption is the text width plus one edge on each side and one text line high from the
      // client top; a right caption ends a border plus 6 pixels in, a left one starts a border
      // plus 8 in.
      const int width = size.cx + 2 * cxEdge;
      const DWORD h = static_cast<DWORD>(style) & kCenter;
      if (h == kRight) {
        r.right = client.right - cxBorder - 6;
        r.left = r.right - width;
      } else if (h == kCenter) {
        r.left = client.left + (client.left + client.right - width) / 2 + cxBorder;
        r.right = r.left + width;
      } else {
        r.left = client.left + cxBorder + 8;
        r.right = r.left + width;
      }
      r.bottom = r.top + size.cy;
      return r;
    }
    case KTK_BUTTON_LAYOUT_GROUP_FRAME: {
      RECT r = client;
      // The frame starts half a text line down, so its top line runs through the middle of the
      // caption.
      r.top += TextSize(dc, u" ").cy / 2;
      return r;
    }
    case KTK_BUTTON_LAYOUT_PUSH_CONTENT: {
      RECT r = client;
      ::InflateRect(&r, -cxEdge, -cyEdge);
      return r;
    }
    default:
      return client;
  }
}

// ---- Painting -----------------------------------------------------------------------------

void CKtkSkinObjectButton::DrawButton(HDC dc, const RECT& client) {
  const int type = GetButtonType();
  // A plain window's group box draws straight onto the target; so does any button whose
  // parent answers with the hollow brush, which leaves the parent's background visible.
  const bool group = type == kGroup && !m_bWindowsForms;
  // The parent's brush is asked for first, and its reply alone decides whether drawing goes
  // unbuffered.
  const bool hollow = !group && reinterpret_cast<HGDIOBJ>(KtkAskControlBackground(this, dc, WM_CTLCOLORBTN)) ==
                                    ::GetStockObject(NULL_BRUSH);
  if (group || hollow) {
    PaintSetup setup(dc, m_hWnd);
    // A group box's text gets the button face as background colour, restored afterwards; the
    // hollow case leaves the DC's colour alone.
    const COLORREF back = group ? ::SetBkColor(dc, GetSysColor(COLOR_BTNFACE)) : 0;
    DrawContent(dc, client);
    if (group) ::SetBkColor(dc, back);
    return;
  }
  // Background and content are drawn into one buffer so they reach the target together; when the
  // buffer has no DC, the target itself is used.
  CKtkBufferDC buffer(dc, client);
  HDC target = buffer.GetSafeHdc() ? buffer.GetSafeHdc() : dc;
  KtkFillControlBackground(this, target, client, WM_CTLCOLORBTN);
  PaintSetup setup(target, m_hWnd);
  DrawContent(target, client);
}

void CKtkSkinObjectButton::FillGroupCaption(HDC dc, RECT caption) {
  // Without a caption there is no gap to open: widening the empty rectangle would cut a
  // notch out of the frame line.
  if (caption.right <= caption.left) return;
  CKtkSkinManagerMetrics* metrics = GetMetrics();
  // The caption already includes an edge on each side; this extra edge to the left opens the frame
  // line just before the text.
  caption.left -= metrics ? metrics->m_cxEdge : ::GetSystemMetrics(SM_CXEDGE);
  KtkFillControlBackground(this, dc, caption, WM_CTLCOLORBTN);
}

void CKtkSkinObjectButton::DrawContent(HDC dc, const RECT& client) {
  const int type = GetButtonType();
  CKtkSkinManagerClass* skin = GetSkinClass();
  CKtkSkinManagerMetrics* metrics = GetMetrics();
  const int cxBorder = metrics ? metrics->m_cxBorder : ::GetSystemMetrics(SM_CXBORDER);
  const int cyBorder = metrics ? metrics->m_cyBorder : ::GetSystemMetrics(SM_CYBORDER);
  const int cxEdge = metrics ? metrics->m_cxEdge : ::GetSystemMetrics(SM_CXEDGE);
  const int cyEdge = metrics ? metrics->m_cyEdge : ::GetSystemMetrics(SM_CYEDGE);
  const DWORD style = static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
  auto background = [&](int part, int state, const RECT& r) {
    if (skin) skin->DrawThemeBackground(dc, part, state, r);
  };

  const bool pushed = m_bPushed != FALSE;
  // Capture counts as hot, so a button held with the mouse stays lit while the pointer is dragged
  // off it.
  const bool hot = m_bHot || ::GetCapture() == m_hWnd;
  // The BM_GETCHECK result serves both as a flag and as the value 2 tested for the third state
  // below.
  const LRESULT checked = ::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0);
  const bool enabled = ::IsWindowEnabled(m_hWnd) != FALSE;
  int part = 0, state = 0;
  // The area starts as the rectangle for the button's layout kind and is narrowed below for split
  // arrows and push borders.
  RECT area = LayoutRect(dc, LayoutKind());

  if (IsPushLike()) {
    part = BP_PUSHBUTTON;
    // Pressed and hot outrank checked, so a checked push-like button shows pressed only when idle;
    // types 1 and kDefaultSplit take the defaulted look when nothing else applies.
    state = !enabled                               ? PBS_DISABLED
            : pushed                               ? PBS_PRESSED
            : hot                                  ? PBS_HOT
            : checked                              ? PBS_PRESSED
            : (type == 1 || type == kDefaultSplit) ? PBS_DEFAULTED
                                                   : PBS_NORMAL;
    background(part, state, client);
    if (type == kSplit || type == kDefaultSplit) {
      DrawSplitArrow(dc, client, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT),
                     GetSysColor(enabled ? COLOR_BTNSHADOW : COLOR_GRAYTEXT), GetSysColor(COLOR_BTNHIGHLIGHT));
      // Text keeps clear of the 12 pixels that the split arrow and its etched lines take.
      area.right -= 12;
    }
  } else if (IsCheckBox(type) || IsRadio(type)) {
    part = IsCheckBox(type) ? BP_CHECKBOX : BP_RADIOBUTTON;
    // States are built on the unchecked row and then shifted: a hot checked box is
    // CBS_UNCHECKEDHOT + kCheckLevel, and a mixed three-state box adds kCheckLevel twice.
    state = (enabled && pushed) ? CBS_UNCHECKEDPRESSED
            : !enabled          ? CBS_UNCHECKEDDISABLED
            : hot               ? CBS_UNCHECKEDHOT
                                : CBS_UNCHECKEDNORMAL;
    if (checked) state += kCheckLevel;
    // Only three-state boxes show the third state; others draw it as checked.
    if (checked == 2 && (type == 5 || type == 6)) state += kCheckLevel;
    background(part, state,
               LayoutRect(dc, part == BP_CHECKBOX ? KTK_BUTTON_LAYOUT_CHECK_GLYPH : KTK_BUTTON_LAYOUT_RADIO_GLYPH));
  } else if (type == kGroup) {
    part = BP_GROUPBOX;
    state = enabled ? GBS_NORMAL : GBS_DISABLED;
    // The frame is drawn before the caption strip is filled, so the fill erases the frame line
    // behind the text; the reverse order would leave the line through the caption.
    background(part, state, LayoutRect(dc, KTK_BUTTON_LAYOUT_GROUP_FRAME));
    FillGroupCaption(dc, LayoutRect(dc, KTK_BUTTON_LAYOUT_GROUP_CAPTION));
  }
  // A type with no layout still draws its text, but passes part and state zero to the skin's
  // DrawText.
  if (LayoutKind() == KTK_BUTTON_LAYOUT_NONE) part = state = 0;

  // The text or image, placed by the alignment styles in the layout rectangle.
  const DWORD h = HorizontalAlignment(), v = VerticalAlignment();
  const bool pushLike = IsPushLike() != FALSE;
  const bool multiLine = (style & kMultiLine) != 0;
  // Single-line push buttons lose a border on each side; multi-line ones keep the full width for
  // wrapping.
  if (pushLike && !multiLine) ::InflateRect(&area, -cxBorder, -cyBorder);
  RECT placed{};  // where the text or image went, for the focus cue
  auto place = [&](int width, int height) { placed = PlaceContent(area, width, height, h, v, pushLike, cxBorder); };

  // The image styles take precedence over text, and a null image handle draws nothing.
  if (style & (kBitmap | kIcon)) {
    const bool bitmap = (style & kBitmap) != 0;
    HANDLE image = reinterpret_cast<HANDLE>(::SendMessageW(m_hWnd, BM_GETIMAGE, bitmap ? IMAGE_BITMAP : IMAGE_ICON, 0));
    if (image) {
      const SIZE size = ImageSize(image, bitmap);
      place(size.cx, size.cy);
      ::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(image), 0, placed.left, placed.top, size.cx, size.cy,
                   (bitmap ? DST_BITMAP : DST_ICON) | (enabled ? 0 : DSS_DISABLED));
    }
  } else if (type != kUserButton) {
    const std::u16string text = WindowText(m_hWnd);
    if (!text.empty()) {
      // Measuring uses the area's width, so a word-wrapped text grows in height line by line; the
      // measured size is what place positions.
      UINT flags = multiLine ? (DT_WORDBREAK | DT_NOCLIP | DT_EDITCONTROL) : (DT_SINGLELINE | DT_NOCLIP);
      RECT measured{0, 0, area.right - area.left, 0};
      ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, flags | DT_CALCRECT);
      place(measured.right - measured.left, measured.bottom - measured.top);
      if (h == kRight) flags |= DT_RIGHT;
      if (h == kCenter) flags |= DT_CENTER;
      if (v == kBottom) flags |= DT_BOTTOM;
      if (v == kVCenter) flags |= DT_VCENTER;
      if (KtkHidesAccelerators(m_hWnd)) flags |= DT_HIDEPREFIX;
      if (::GetWindowLongW(m_hWnd, GWL_EXSTYLE) & WS_EX_RTLREADING) flags |= DT_RTLREADING;
      ::SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      // Multi-line text draws into its placed rectangle so wrapped lines keep their measured
      // height; single-line text draws into the whole area and lets the DT_ alignment flags
      // position it.
      const RECT into = multiLine ? placed : area;
      // The skin's text drawing is tried first, and plain DrawTextW runs when there is no skin
      // class or the skin returns false.
      if (!skin || !skin->DrawText(dc, part, state, text, flags, into)) {
        RECT r = into;
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
      }
    }
  }

  if (KtkShowsFocusCue(m_hWnd)) {
    RECT focus;
    if (pushLike) {
      focus = LayoutRect(dc, KTK_BUTTON_LAYOUT_PUSH_CONTENT);
      ::InflateRect(&focus, -cxBorder, -cyBorder);
    } else if (type == kUserButton) {
      // kUserButton types draw no text, so their cue covers the whole client.
      focus = client;
    } else {
      // Example: text placed at x 20 to 60 and y 5 to 21, with borders 1 and edges 2, gives a cue
      // from (19, 4) to (61, 22), clipped to the client.
      focus.left = std::max(client.left, placed.left - cxBorder);
      focus.top = std::max(client.top, placed.top - cyBorder);
      focus.right = std::min(client.right, focus.left + (placed.right - placed.left) + cxEdge);
      focus.bottom = std::min(client.bottom, focus.top + (placed.bottom - placed.top) + cyEdge);
    }
    // An empty or inverted cue rectangle is not drawn.
    if (focus.right > focus.left && focus.bottom > focus.top) KtkDrawFocusCue(dc, focus);
  }
}

// Invalidates without erasing, since WM_ERASEBKGND is swallowed and painting fills its own
// background.
void CKtkSkinObjectButton::Invalidate() { ::InvalidateRect(m_hWnd, nullptr, FALSE); }

// ---- Hooks ----------------------------------------------------------------------------------

void CKtkSkinObjectButton::OnSkinChanged(BOOL wasEnabled, BOOL enabled) {
  CKtkSkinObjectFrame::OnSkinChanged(wasEnabled, enabled);
  // Hot and pushed are cleared on a skin switch so a stale hover or press is not drawn under the
  // new skin.
  m_bHot = m_bPushed = FALSE;
}

BOOL CKtkSkinObjectButton::OnHookMessage(UINT message, WPARAM& wParam, LPARAM& lParam, LRESULT& result) {
  // Buttons left to the control, and all buttons while the skin is off, pass every message through
  // unhooked.
  if (IsLeftToControl() || !IsSkinActive()) return FALSE;
  return CKtkSkinObjectFrame::OnHookMessage(message, wParam, lParam, result);
}

BOOL CKtkSkinObjectButton::OnHookDefWindowProc(UINT message, WPARAM& wParam, LPARAM& lParam, LRESULT& result) {
  if (IsLeftToControl() || !IsSkinActive()) return FALSE;
  // A paint or print that carries a DC in wParam is drawn here and reported handled; a zero wParam
  // goes on to the base hook.
  if ((message == WM_PAINT || message == WM_PRINTCLIENT) && wParam) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    DrawButton(reinterpret_cast<HDC>(wParam), client);
    result = 0;
    return TRUE;
  }
  return CKtkSkinObjectFrame::OnHookDefWindowProc(message, wParam, lParam, result);
}

BOOL CKtkSkinObjectButton::IsDefWindowProcMessage(UINT message) {
  // Managed-forms buttons draw themselves through their own procedure: only the control
  // colours wait for default-procedure time there.
  if (m_bWindowsForms && (message < WM_CTLCOLORMSGBOX || message > WM_CTLCOLORSTATIC)) return FALSE;
  return CKtkSkinObjectFrame::IsDefWindowProcMessage(message);
}

// ---- The message map ------------------------------------------------------------------------

LRESULT CKtkSkinObjectButton::OnEraseBkgndMessage(WPARAM, LPARAM) { return 1; }

LRESULT CKtkSkinObjectButton::OnMouseMoveMessage(WPARAM, LPARAM lParam) {
  if (GetButtonType() == kGroup) return 0;  // a group box never turns hot; the control never sees it
  // The control sees the move first; hot is then recomputed from whether the point lies in the
  // client, and only a change invalidates.
  const LRESULT result = Default();
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const POINT pt = PointOfLParam(lParam);
  const BOOL hot = ::PtInRect(&client, pt);
  if (hot != m_bHot) {
    m_bHot = hot;
    Invalidate();
  }
  // Leave tracking is requested on every move while hot, so a WM_MOUSELEAVE arrives to clear it.
  if (m_bHot) KtkTrackMouseLeave(m_hWnd);
  return result;
}

LRESULT CKtkSkinObjectButton::OnMouseLeaveMessage(WPARAM, LPARAM) {
  // The pointer left: as a move to (-1, -1), which lies outside every client area.
  if (GetButtonType() == kGroup) return 0;
  // Only a button that was hot repaints.
  const LRESULT result = Default();
  if (m_bHot) {
    m_bHot = FALSE;
    Invalidate();
  }
  return result;
}

LRESULT CKtkSkinObjectButton::OnCreateMessage(WPARAM wParam, LPARAM lParam) {
  // Base creation runs first, then a full repaint so the first visible paint is the skinned one.
  const LRESULT result = CKtkSkinObjectFrame::OnCreateMessage(wParam, lParam);
  Invalidate();
  return result;
}

LRESULT CKtkSkinObjectButton::OnFocusMessage(WPARAM, LPARAM) {
  // Registered for WM_SETFOCUS: the control takes focus first, then the focus cue is repainted.
  const LRESULT result = Default();
  Invalidate();
  return result;
}

LRESULT CKtkSkinObjectButton::OnPaintMessage(WPARAM wParam, LPARAM lParam) {
  // Both paint messages reach DrawButton through KtkHandlePaint, which supplies the DC and client
  // rectangle.
  return KtkHandlePaint(this, WM_PAINT, wParam, lParam, [this](HDC dc, const RECT& client) { DrawButton(dc, client); });
}

LRESULT CKtkSkinObjectButton::OnPrintClientMessage(WPARAM wParam, LPARAM lParam) {
  return KtkHandlePaint(this, WM_PRINTCLIENT, wParam, lParam,
                        [this](HDC dc, const RECT& client) { DrawButton(dc, client); });
}

LRESULT CKtkSkinObjectButton::OnDefaultThenInvalidate(WPARAM, LPARAM) {
  const LRESULT result = Default();
  Invalidate();
  return result;
}

LRESULT CKtkSkinObjectButton::OnEnableMessage(WPARAM, LPARAM) {
  // WM_ENABLE gets no default handling here, only a repaint.
  Invalidate();
  return 0;
}

LRESULT CKtkSkinObjectButton::OnUpdateUiStateMessage(WPARAM wParam, LPARAM lParam) {
  // Goes straight to DefWindowProcW instead of Default(), then repaints under the new UI state.
  const LRESULT result = ::DefWindowProcW(m_hWnd, WM_UPDATEUISTATE, wParam, lParam);
  Invalidate();
  return result;
}

LRESULT CKtkSkinObjectButton::OnSetStateMessage(WPARAM wParam, LPARAM) {
  // The control would paint its own pressed look: it changes its state unseen.
  const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
  ::SetWindowLongW(m_hWnd, GWL_STYLE, style & ~static_cast<LONG>(WS_VISIBLE));
  // With WS_VISIBLE cleared, the control updates its state without painting; after the style is
  // restored, a nonzero wParam records pressed and a skinned repaint follows.
  Default();
  ::SetWindowLongW(m_hWnd, GWL_STYLE, style);
  m_bPushed = wParam != 0;
  Invalidate();
  return 0;
}

LRESULT CKtkSkinObjectButton::OnSetTextMessage(WPARAM wParam, LPARAM lParam) {
  const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
  ::SetWindowLongW(m_hWnd, GWL_STYLE, style & ~static_cast<LONG>(WS_VISIBLE));
  // The same hidden-style pattern as BM_SETSTATE keeps the control's own redraw of the new text
  // off the screen.
  const LRESULT result = CKtkSkinObjectFrame::OnSetTextMessage(wParam, lParam);
  ::SetWindowLongW(m_hWnd, GWL_STYLE, style);
  if (GetButtonType() == kGroup) {
    // The old caption may have been longer: its whole strip takes the background again.
    if (HDC dc = ::GetDC(m_hWnd)) {
      {
        // The font is selected first so the caption height is measured in the control's font, and
        // the inner block restores it before ReleaseDC.
        PaintSetup setup(dc, m_hWnd);
        RECT caption = LayoutRect(dc, KTK_BUTTON_LAYOUT_GROUP_CAPTION);
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        // The strip is one caption line high from the client top and widened to the full client
        // width, so old text of any length is covered.
        caption.left = client.left;
        caption.right = client.right;
        KtkFillControlBackground(this, dc, caption, WM_CTLCOLORBTN);
      }
      ::ReleaseDC(m_hWnd, dc);
    }
  }
  Invalidate();
  return result;
}
