// Painting a skinned popup: the background, then each item (owner-drawn, separator or
// text) with its submenu arrow and its check column, themed from the skin's "MENU" parts
// or in the classic flat style.
#include <algorithm>

#include <win/gdi.h>
#include <win/menu.h>
#include <win/nls.h>
#include <win/user.h>
#include <win/user_ownerdraw.h>

#include "ornatex/core/platform_version.h"
#include "ornatex/core/skin_metrics.h"
#include "ornatex/draw/buffer_dc.h"
#include "ornatex/draw/dc_guards.h"
#include "ornatex/draw/draw_helpers.h"
#include "ornatex/image/bitmap_routines.h"
#include "ornatex/menu/popup_menu.h"
#include "ornatex/schema/skin_class.h"

namespace {

struct Colors {
  CKtkSkinManagerMetrics* metrics;
  // A null metrics pointer falls back to the system colour for the same index.
  COLORREF operator()(int index) const { return metrics ? metrics->GetColor(index) : ::GetSysColor(index); }
};

void Fill(HDC dc, const RECT& r, COLORREF color) {
  // Empty or inverted rectangles return before any brush is made; each fill makes and deletes its
  // own brush.
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(dc, &r, brush);
  ::DeleteObject(brush);
}

void Triangle(HDC dc, int x, int middle, COLORREF color) {
  // A right-pointing arrow 3 pixels deep and 6 tall: x 95 and middle 20 give the tip (95,20) and
  // base corners (92,17) and (92,23).
  const POINT points[3] = {{x, middle}, {x - 3, middle - 3}, {x - 3, middle + 3}};
  CDC* cdc = CDC::FromHandle(dc);
  CKtkDrawHelpers::FillTriangle(cdc, points, color);
}

// The bitmap's size, and whether it is a 32-bit DIB section with its pixels.
SIZE BitmapInfo(HBITMAP bitmap, bool* alpha) {
  *alpha = false;
  DIBSECTION section{};
  // Only a DIB section fills the whole structure; alpha then also needs 32 bits per pixel and a
  // pixel pointer.
  const int got = ::GetObjectW(bitmap, sizeof section, &section);
  if (got == static_cast<int>(sizeof section)) *alpha = section.dsBm.bmBitsPixel == 32 && section.dsBm.bmBits;
  // A shorter result means a failed call or a handle that is no bitmap, and gives a size of 0 by
  // 0.
  if (got < static_cast<int>(sizeof(BITMAP))) return SIZE{0, 0};
  return SIZE{section.dsBm.bmWidth, std::abs(section.dsBm.bmHeight)};
}

// The bitmap is ANDed onto the target, so its white pixels leave what is there and darker ones
// darken it; if no memory DC can be made nothing is drawn.
void CopyAnd(HDC dc, HBITMAP bitmap, int x, int y, SIZE size) {
  HDC source = ::CreateCompatibleDC(dc);
  if (!source) return;
  HGDIOBJ old = ::SelectObject(source, bitmap);
  ::BitBlt(dc, x, y, size.cx, size.cy, source, 0, 0, SRCAND);
  ::SelectObject(source, old);
  ::DeleteDC(source);
}

// The predefined pictures of a system menu's items: their part and Marlett glyph.
bool SystemPicture(HBITMAP bitmap, int* part, const char16_t** glyph) {
  // The handle is compared as a number; any value but these four returns false and leaves both
  // outputs untouched.
  switch (reinterpret_cast<uintptr_t>(bitmap)) {
    case 8:
      *part = KTK_MENU_SYSTEMCLOSE, *glyph = u"r";
      return true;
    case 9:
      *part = KTK_MENU_SYSTEMRESTORE, *glyph = u"2";
      return true;
    case 10:
      *part = KTK_MENU_SYSTEMMAXIMIZE, *glyph = u"1";
      return true;
    case 11:
      *part = KTK_MENU_SYSTEMMINIMIZE, *glyph = u"0";
      return true;
    default:
      return false;
  }
}

// What painting one popup needs: the menu, the target, the style and the font in use.
struct PopupPainter {
  CKtkSkinPopupMenu& menu;
  HDC dc;
  const RECT& client;
  BOOL themed;
  CKtkSkinManagerClass* skin;
  Colors color;
  // One font guard for every item; PaintCaption and PaintSystemPicture select another font into it
  // and put GetMenuFont(FALSE) back before returning.
  CKtkFontDC& font;

  void Part(int p, int state, const RECT& r) const {
    if (skin) skin->DrawThemeBackground(dc, p, state, r);
  }
};

// One item's place and state as its painting reads them.
struct ItemView {
  CKtkSkinPopupMenuItem& item;
  const RECT& r;
  UINT type;
  UINT state;
  bool selected;
  bool enabled;
  bool checked;
  HMENU submenu;
  int middle;
  // Positions the check column counts from the popup's left edge are taken from the
  // item's column, so that items of later columns keep their checks beside them.
  int column;
  COLORREF text;
};

ItemView ViewOf(const PopupPainter& p, int i) {
  // i must index m_items, and that element must be non-null.
  CKtkSkinPopupMenuItem& item = *p.menu.m_items[static_cast<size_t>(i)];
  const RECT& r = item.m_rect;
  const UINT type = item.GetType();
  const UINT state = item.GetState();
  const bool separator = (type & MFT_SEPARATOR) != 0;
  // A separator is never shown selected, even when the popup's selection index points at it.
  const bool selected = i == p.menu.selected && !separator;
  const bool enabled = (state & 3) == 0;
  // Disabled wins over selected, and the highlight-text colour applies only in the classic style;
  // themed selected items keep the menu-text colour.
  COLORREF text = p.color(COLOR_MENUTEXT);
  if (!enabled)
    text = p.color(COLOR_GRAYTEXT);
  else if (selected && !p.themed)
    text = p.color(COLOR_HIGHLIGHTTEXT);
  return ItemView{item,
                  r,
                  type,
                  state,
                  selected,
                  enabled,
                  (state & MFS_CHECKED) != 0,
                  item.GetSubMenu(),
                  (r.top + r.bottom) / 2,
                  r.left - 3,
                  text};
}

// What painting one popup needs before its items: the menu, the target and the style.
struct PopupFrame {
  CKtkSkinPopupMenu& menu;
  HDC dc;
  const RECT& client;
  BOOL themed;
  CKtkSkinManagerClass* skin;
  Colors color;

  void Part(int p, int state, const RECT& r) const {
    if (skin) skin->DrawThemeBackground(dc, p, state, r);
  }
};

void PaintBackground(const PopupFrame& p) {
  const RECT& client = p.client;
  if (p.themed) {
    p.Part(KTK_MENU_POPUPBORDERS, 0, client);
    const RECT inner{client.left + 3, client.top + 3, client.right - 3, client.bottom - 3};
    p.Part(KTK_MENU_POPUPBACKGROUND, 0, inner);
    // e.g. a client from 0 and m_nCheckWidth 28 give an inner area from 3 and a gutter from 3 to
    // 26.
    p.Part(KTK_MENU_POPUPGUTTER, 0, RECT{inner.left, inner.top, inner.left + p.menu.m_nCheckWidth - 5, inner.bottom});
    return;
  }
  Fill(p.dc, client, p.color(COLOR_MENU));
  const COLORREF shadow = p.color(COLOR_BTNSHADOW);
  Fill(p.dc, RECT{client.left, client.top, client.right, client.top + 1}, shadow);
  Fill(p.dc, RECT{client.left, client.bottom - 1, client.right, client.bottom}, shadow);
  Fill(p.dc, RECT{client.left, client.top, client.left + 1, client.bottom}, shadow);
  Fill(p.dc, RECT{client.right - 1, client.top, client.right, client.bottom}, shadow);
}

// The classic style's etched line before an item that starts a new column.
void PaintColumnBreak(const PopupPainter& p, const ItemView& v) {
  const RECT& r = v.r;
  // The line spans the client height less 3 above and below, as a shadow pixel then a highlight
  // pixel in the gap just left of the item.
  const int height = p.client.bottom - p.client.top - 6;
  Fill(p.dc, RECT{r.left - 3, p.client.top + 3, r.left - 2, p.client.top + 3 + height}, p.color(COLOR_BTNSHADOW));
  Fill(p.dc, RECT{r.left - 2, p.client.top + 3, r.left - 1, p.client.top + 3 + height}, p.color(COLOR_BTNHIGHLIGHT));
}

// The owner draws the item through WM_DRAWITEM; the popup adds only the submenu arrow.
void PaintOwnerDrawn(const PopupPainter& p, const ItemView& v) {
  ::SetTextColor(p.dc, p.color(COLOR_MENUTEXT));
  ::SetBkColor(p.dc, p.color(COLOR_MENU));
  // With no owner window no message is sent, and only the arrow is drawn.
  if (p.menu.m_hOwner) {
    const UINT state = v.state;
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_MENU;
    draw.itemID = v.item.GetID();
    draw.itemAction = ODA_DRAWENTIRE;
    // Grayed and disabled are mapped apart: ODS_DISABLED is set by either of the two lowest state
    // bits, ODS_GRAYED only by MF_GRAYED.
    draw.itemState = (v.selected ? ODS_SELECTED : 0) | ((state & MF_GRAYED) ? ODS_GRAYED : 0) |
                     ((state & 3) ? ODS_DISABLED : 0) | (v.checked ? ODS_CHECKED : 0) |
                     ((state & MFS_DEFAULT) ? ODS_DEFAULT : 0);
    draw.hwndItem = reinterpret_cast<HWND>(p.menu.m_hMenu);
    draw.hDC = p.dc;
    draw.rcItem = v.r;
    draw.itemData = v.item.GetItemData();
    ::SendMessageW(p.menu.m_hOwner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
  }
  // The arrow's tip sits 10 pixels in from the right edge when themed, 5 in the classic style.
  if (v.submenu) Triangle(p.dc, v.r.right - (p.themed ? 10 : 5), v.middle, v.text);
}

void PaintSeparator(const PopupPainter& p, const ItemView& v) {
  const RECT& r = v.r;
  if (p.themed) {
    // The separator starts m_nCheckWidth - 5 into the item, the same offset the gutter's right
    // edge has from the inner area.
    p.Part(KTK_MENU_POPUPSEPARATOR, 0, RECT{r.left + p.menu.m_nCheckWidth - 5, r.top, r.right, r.bottom});
    return;
  }
  Fill(p.dc, RECT{r.left + 1, v.middle, r.right - 1, v.middle + 1}, p.color(COLOR_BTNSHADOW));
  Fill(p.dc, RECT{r.left + 1, v.middle + 1, r.right - 1, v.middle + 2}, p.color(COLOR_BTNHIGHLIGHT));
}

// The highlight, the label and its shortcut after a tab, and the submenu arrow.
void PaintCaption(const PopupPainter& p, const ItemView& v) {
  const RECT& r = v.r;
  if (v.selected) {
    if (p.themed)
      p.Part(KTK_MENU_POPUPITEM, 2, r);
    else
      Fill(p.dc, r, p.color(COLOR_HIGHLIGHT));
  }
  ::SetTextColor(p.dc, v.text);
  // Default items draw their caption in GetMenuFont(TRUE); after the label the normal font is
  // selected back for the next item.
  if (v.state & MFS_DEFAULT) p.font.SelectFont(p.menu.GetMenuFont(TRUE));
  const std::u16string caption = v.item.GetText();
  const size_t tab = caption.find(u'\t');
  // Text after the first tab is the shortcut, right-aligned 20 pixels short of the edge, clear of
  // the arrow; "&Open\tCtrl+O" splits into "&Open" and "Ctrl+O", and with no tab the whole caption
  // is the label.
  if (tab != std::u16string::npos) {
    const std::u16string shortcut = caption.substr(tab + 1);
    RECT box{r.left, r.top, r.right - 20, r.bottom};
    ::DrawTextW(p.dc, shortcut.c_str(), static_cast<int>(shortcut.size()), &box, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  }
  const std::u16string label = caption.substr(0, tab);
  RECT labelBox{r.left + p.menu.m_nCheckWidth, r.top, r.right, r.bottom};
  ::DrawTextW(p.dc, label.c_str(), static_cast<int>(label.size()), &labelBox, DT_VCENTER | DT_SINGLELINE);
  if (v.state & MFS_DEFAULT) p.font.SelectFont(p.menu.GetMenuFont(FALSE));

  if (v.submenu) {
    // The themed arrow is a 9-pixel part from right-16 to right-7, state 1 when enabled and 2 when
    // not.
    if (p.themed)
      p.Part(KTK_MENU_POPUPSUBMENU, v.enabled ? 1 : 2, RECT{r.right - 16, r.top, r.right - 7, r.bottom});
    else
      Triangle(p.dc, r.right - 5, v.middle, v.text);
  }
}

// The skin's check parts, or the classic style's drawn tick.
void PaintCheckMark(const PopupPainter& p, const ItemView& v) {
  const RECT& r = v.r;
  if (p.themed) {
    // A fixed 22-pixel box at the item's left; enabled items use background state 2 with check
    // state 1, disabled ones the reverse.
    const RECT box{r.left, r.top, r.left + 22, r.bottom};
    p.Part(KTK_MENU_POPUPCHECKBACKGROUND, v.enabled ? 2 : 1, box);
    p.Part(KTK_MENU_POPUPCHECK, v.enabled ? 1 : 2, box);
    return;
  }
  const int L = r.left, M = v.middle;
  // A six-point tick: L 0 and M 10 give (5,10), (7,12), (11,8), (11,10), (7,14), (5,12).
  const POINT mark[6] = {{L + 5, M}, {L + 7, M + 2}, {L + 11, M - 2}, {L + 11, M}, {L + 7, M + 4}, {L + 5, M + 2}};
  CKtkPenDC pen(p.dc, v.text);
  CKtkBrushDC brush(p.dc, v.text);
  ::Polygon(p.dc, mark, 6);
}

// A system menu's predefined picture: the skin's part, or its Marlett glyph.
void PaintSystemPicture(const PopupPainter& p, const ItemView& v, int picture, const char16_t* glyph) {
  const int column = v.column;
  // Centres a 20-pixel box on the item: top 20 and bottom 42 give (62 - 20) / 2 = 21.
  const int top = (v.r.top + v.r.bottom - 20) / 2;
  if (p.themed) {
    p.Part(picture, v.enabled ? 1 : 2, RECT{column + 6, top, column + 26, top + 20});
    return;
  }
  LOGFONTW lf{};
  const int dpi = std::max(1, ::GetDeviceCaps(p.dc, LOGPIXELSX));
  // At 96 dpi the height is -MulDiv(8, 96, 72) = -11; at 120 dpi 8 * 96 / 120 is 6 and MulDiv(6,
  // 120, 72) gives -10.
  lf.lfHeight = -::MulDiv(8 * 96 / dpi, ::GetDeviceCaps(p.dc, LOGPIXELSY), 72);
  lf.lfCharSet = SYMBOL_CHARSET;
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"Marlett", 8);
  HFONT marlett = ::CreateFontIndirectW(&lf);
  p.font.SelectFont(marlett);
  RECT box{column + 1, top + 1, column + 21, top + 21};
  ::DrawTextW(p.dc, glyph, 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The menu font goes back in before the Marlett font is deleted, so it is not deleted while
  // selected; a failed creation leaves it null and skips the delete.
  p.font.SelectFont(p.menu.GetMenuFont(FALSE));
  if (marlett) ::DeleteObject(marlett);
}

// The item's own bitmap centred in the check column, blended where it has alpha.
void PaintItemBitmap(const PopupPainter& p, const ItemView& v, HBITMAP bitmap) {
  bool alpha = false;
  const SIZE size = BitmapInfo(bitmap, &alpha);
  if (size.cx <= 0 || size.cy <= 0) return;
  const int checkWidth = p.menu.m_nCheckWidth;
  // With m_nCheckWidth 28 the centre is (28 - 8) / 2 + 3 = 13 themed and 28 / 2 + 3 = 17 classic;
  // a 16-pixel bitmap at column 0 then starts at x 5 or 9.
  const int centre = p.themed ? (checkWidth - 8) / 2 + 3 : checkWidth / 2 + 3;
  const int x = v.column + centre - size.cx / 2, y = v.middle - size.cy / 2;
  // Blending is used only for a 32-bit DIB section on Vista or later; anything else is ANDed on.
  if (alpha && KtkIsVistaOrLater())
    AlphaDraw(p.dc, bitmap, x, y, size.cx, size.cy);
  else
    CopyAnd(p.dc, bitmap, x, y, size);
}

// The check column shows the item's check bitmap, else the check mark, else its picture.
void PaintCheckColumn(const PopupPainter& p, const ItemView& v) {
  // A check bitmap for the current state wins over the drawn mark and the item's picture; it is
  // centred 16 pixels into the column when themed, 11 when classic.
  if (HBITMAP check = v.item.GetCheckBitmap(v.checked)) {
    bool alpha = false;
    const SIZE size = BitmapInfo(check, &alpha);
    CopyAnd(p.dc, check, v.column + (p.themed ? 16 : 11) - size.cx / 2, v.middle - size.cy / 2, size);
    return;
  }
  if (v.checked) return PaintCheckMark(p, v);
  HBITMAP bitmap = v.item.GetItemBitmap();
  if (!bitmap) return;
  int picture = 0;
  const char16_t* glyph = nullptr;
  if (SystemPicture(bitmap, &picture, &glyph)) return PaintSystemPicture(p, v, picture, glyph);
  if (reinterpret_cast<uintptr_t>(bitmap) <= 0xFFFF) return;
  PaintItemBitmap(p, v, bitmap);
}

void PaintItem(const PopupPainter& p, int i) {
  const ItemView v = ViewOf(p, i);
  // Column breaks are etched only in the classic style and never before the first item.
  if (!p.themed && (v.type & MFT_MENUBARBREAK) && i > 0) PaintColumnBreak(p, v);
  if (v.type & MFT_OWNERDRAW) return PaintOwnerDrawn(p, v);
  if (v.type & MFT_SEPARATOR) return PaintSeparator(p, v);
  PaintCaption(p, v);
  PaintCheckColumn(p, v);
}

}  // namespace

void CKtkSkinPopupMenu::Paint(HDC dc, const RECT& client) {
  const BOOL themed = IsThemed();
  // Unthemed painting has no skin class, so every Part call draws nothing.
  CKtkSkinManagerClass* skin = themed ? GetSkinClass() : nullptr;
  const Colors color{GetMetrics()};
  PaintBackground(PopupFrame{*this, dc, client, themed, skin, color});
  CDC* cdc = CDC::FromHandle(dc);
  CKtkFontDC font(cdc, GetMenuFont(FALSE));
  const PopupPainter painter{*this, dc, client, themed, skin, color, font};
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i) PaintItem(painter, i);
  ::SetBkMode(dc, oldMode);
}
