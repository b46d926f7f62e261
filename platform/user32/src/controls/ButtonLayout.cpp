// Where a button's parts lie: its kind, alignment, glyph, text room, and a group box's caption and frame.
#include "ButtonLayout.h"

#include <algorithm>

namespace kx2::user32 {

// Check boxes and radio buttons with BS_PUSHLIKE count as push buttons, so they are painted and
// sized as one. Any type not named below is also Push.
ButtonKind KindOf(DWORD style) {
  switch (ButtonType(style)) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
      return (style & BS_PUSHLIKE) ? ButtonKind::Push : ButtonKind::Check;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return (style & BS_PUSHLIKE) ? ButtonKind::Push : ButtonKind::Radio;
    case BS_GROUPBOX:
      return ButtonKind::Group;
    case BS_USERBUTTON:
      return ButtonKind::User;
    case BS_OWNERDRAW:
      return ButtonKind::OwnerDraw;
    default:  // push, default push, push box, split and command-link buttons
      return ButtonKind::Push;
  }
}

bool IsCheckType(UINT type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadioType(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsThreeState(UINT type) { return type == BS_3STATE || type == BS_AUTO3STATE; }
bool IsSplit(UINT type) { return type == BS_SPLITBUTTON || type == BS_DEFSPLITBUTTON; }
bool IsDefault(UINT type) { return type == BS_DEFPUSHBUTTON || type == BS_DEFSPLITBUTTON || type == BS_DEFCOMMANDLINK; }

// Owner-drawn buttons are push-like here even though KindOf gives them their own kind. User
// buttons are not, so their text defaults to the left.
bool IsPushLike(DWORD style) { return KindOf(style) == ButtonKind::Push || ButtonType(style) == BS_OWNERDRAW; }

// BS_CENTER is BS_LEFT and BS_RIGHT together, so the masked bits give left, right, centre or
// nothing. Nothing means centre for push-like buttons and left for the rest.
DWORD HorizontalAlign(DWORD style) {
  const DWORD h = style & BS_CENTER;
  if (h) return h;
  return IsPushLike(style) ? BS_CENTER : BS_LEFT;
}

// As with the horizontal bits, BS_VCENTER is BS_TOP with BS_BOTTOM, and no bits set means centred.
DWORD VerticalAlign(DWORD style) {
  const DWORD v = style & BS_VCENTER;
  return v ? v : BS_VCENTER;
}

RECT GlyphRect(const RECT& client, DWORD style, int lineHeight) {
  RECT r = client;
  const DWORD v = VerticalAlign(style);
  // Top and bottom align the glyph with the first or last line of text.
  const int line = lineHeight + lineHeight / 4;
  // A text line is taken as a quarter taller than the font line. With lineHeight 16, line is 20,
  // and a top-aligned glyph starts (20 - kGlyphSize) / 2 below the client's top, centred on that
  // line.
  if (v == BS_TOP) {
    r.top = client.top + (line - kGlyphSize) / 2;
  } else if (v == BS_BOTTOM) {
    r.top = client.bottom - line + (line - kGlyphSize) / 2;
  } else {
    r.top = client.top + (client.bottom - client.top - kGlyphSize) / 2;
  }
  r.bottom = r.top + kGlyphSize;
  // BS_RIGHTBUTTON puts the glyph against the right edge, and TextBesideGlyph takes the same side
  // away from the text.
  if (style & BS_RIGHTBUTTON) {
    r.left = client.right - kGlyphSize;
  } else {
    r.left = client.left;
  }
  r.right = r.left + kGlyphSize;
  return r;
}

RECT TextBesideGlyph(const RECT& client, DWORD style) {
  RECT r = client;
  if (style & BS_RIGHTBUTTON)
    r.right -= kGlyphSize + kGlyphGap;
  else
    r.left += kGlyphSize + kGlyphGap;
  return r;
}

// The face's edges are inset first. A split button that isn't push-like also loses kSplitWidth on
// the right, which is where SplitPart lies.
RECT PushContent(const RECT& client, DWORD style) {
  RECT r = client;
  InflateRect(&r, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  if (IsSplit(ButtonType(style)) && !(style & BS_PUSHLIKE)) r.right -= kSplitWidth;
  return r;
}

RECT SplitPart(const RECT& client) {
  RECT r = client;
  InflateRect(&r, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  // When the inset face is narrower than kSplitWidth, max keeps the part from starting left of the
  // face.
  r.left = std::max(r.left, r.right - kSplitWidth);
  return r;
}

RECT GroupFrame(const RECT& client, int lineHeight) {
  RECT r = client;
  // Moving the top down half a line puts the frame's top edge through the middle of the caption.
  r.top += lineHeight / 2;
  return r;
}

RECT GroupCaption(const RECT& client, DWORD style, SIZE text) {
  const int border = GetSystemMetrics(SM_CXBORDER);
  // With no text the caption has no width, and PaintGroup then skips both the clipping and the
  // caption text.
  if (text.cx <= 0) return RECT{client.left, client.top, client.left, client.top + text.cy};
  // The caption is wider than its text by an edge on each side. With the client running 0 to 200
  // and a width of 50, centring puts it at 75 to 125.
  const int width = text.cx + 2 * GetSystemMetrics(SM_CXEDGE);
  RECT r{0, client.top, 0, client.top + text.cy};
  switch (style & BS_CENTER) {
    case BS_RIGHT:
      r.right = client.right - border - 6;
      r.left = r.right - width;
      break;
    case BS_CENTER:
      r.left = client.left + (client.right - client.left - width) / 2;
      r.right = r.left + width;
      break;
    default:
      r.left = client.left + border + 8;
      r.right = r.left + width;
      break;
  }
  return r;
}

}  // namespace kx2::user32
