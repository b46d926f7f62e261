// The tab control: items with text, image and data laid out in rows (or columns for the
// vertical styles) along one side of a pane, a selection the mouse and keys change with
// TCN_SELCHANGING and TCN_SELCHANGE, owner-drawn items and the classic tabs and buttons.
// The item with the focus is the selected one, except with TCS_BUTTONS, where the arrows
// and TCM_SETCURFOCUS move the focus alone.
#include <algorithm>
#include <string>
#include <vector>

#include "Control.h"
#include "MeasureDc.h"
#include "Registration.h"
#include "Text.h"

namespace comctl {

namespace {

struct TabItem {
  std::u16string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

class Tab {
 public:
  Tab(HWND hwnd, const CREATESTRUCTW&) : hwnd_(hwnd) {}

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_PAINT:
      case WM_PRINTCLIENT:
        PaintMessage(hwnd_, wParam, [&](HDC dc) { Paint(dc); });
        return message == WM_PRINTCLIENT ? 1 : 0;
      case WM_ERASEBKGND:
        return 1;  // painting covers the client
      case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) Redraw();
        return 0;
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
      case WM_STYLECHANGED:
        // Tabs no longer buttons have their focus where their selection is.
        if (!Buttons()) focus_ = current_;
        Redraw();
        break;
      case WM_SIZE:
        Redraw();
        break;
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        Redraw();
        return 0;
      case WM_GETDLGCODE:
        return 0x0001;  // DLGC_WANTARROWS: the arrows change the selection
      case WM_LBUTTONDOWN:
        return Pressed(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      case WM_KEYDOWN:
        return Key(static_cast<UINT>(wParam));

      case TCM_GETITEMCOUNT:
        return static_cast<LRESULT>(items_.size());
      case TCM_INSERTITEMW:
        return Insert(static_cast<int>(wParam), reinterpret_cast<const TCITEMW*>(lParam));
      case TCM_INSERTITEMA:
        return Insert(static_cast<int>(wParam), reinterpret_cast<const TCITEMA*>(lParam));
      case TCM_SETITEMW:
        return SetItem(static_cast<int>(wParam), reinterpret_cast<const TCITEMW*>(lParam));
      case TCM_SETITEMA:
        return SetItem(static_cast<int>(wParam), reinterpret_cast<const TCITEMA*>(lParam));
      case TCM_GETITEMW:
        return GetItem(static_cast<int>(wParam), reinterpret_cast<TCITEMW*>(lParam));
      case TCM_GETITEMA:
        return GetItem(static_cast<int>(wParam), reinterpret_cast<TCITEMA*>(lParam));
      case TCM_DELETEITEM:
        return Delete(static_cast<int>(wParam));
      case TCM_DELETEALLITEMS:
        items_.clear();
        current_ = focus_ = -1;
        Redraw();
        return TRUE;
      case TCM_GETITEMRECT:
        return GetItemRect(static_cast<int>(wParam), reinterpret_cast<RECT*>(lParam));
      case TCM_GETCURSEL:
        return current_;
      case TCM_GETCURFOCUS:
        return focus_;
      case TCM_SETCURSEL:
        return SetCurrent(static_cast<int>(wParam));
      case TCM_SETCURFOCUS:
        SetFocusItem(static_cast<int>(wParam));
        return 0;
      case TCM_HITTEST:
        return HitTest(reinterpret_cast<TCHITTESTINFO*>(lParam));
      case TCM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(images_);
      case TCM_SETIMAGELIST:
        return SetImageList(reinterpret_cast<HIMAGELIST>(lParam));
      case TCM_REMOVEIMAGE:
        return RemoveImage(static_cast<int>(wParam));
      case TCM_SETITEMSIZE:
        return SetItemSize(LOWORD(lParam), HIWORD(lParam));
      case TCM_SETPADDING:
        padX_ = LOWORD(lParam);
        padY_ = HIWORD(lParam);
        Redraw();
        return 0;
      case TCM_SETMINTABWIDTH:
        return SetMinWidth(static_cast<int>(lParam));
      case TCM_GETROWCOUNT:
        return Rows();
      case TCM_ADJUSTRECT:
        if (lParam) Adjust(wParam != 0, *reinterpret_cast<RECT*>(lParam));
        return 0;
      case TCM_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(tooltips_);
      case TCM_SETTOOLTIPS:
        tooltips_ = reinterpret_cast<HWND>(wParam);
        return 0;
      case TCM_SETITEMEXTRA:
        return items_.empty() ? TRUE : FALSE;
      case TCM_DESELECTALL:
        return DeselectAll(wParam != 0);
      case TCM_HIGHLIGHTITEM:
        return Highlight(static_cast<int>(wParam), LOWORD(lParam) != 0);
      case TCM_SETEXTENDEDSTYLE: {
        const DWORD old = extended_;
        extended_ = wParam ? (extended_ & ~static_cast<DWORD>(wParam)) | (static_cast<DWORD>(lParam) & wParam)
                           : static_cast<DWORD>(lParam);
        return old;
      }
      case TCM_GETEXTENDEDSTYLE:
        return extended_;
      default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
  }

 private:
  // The message handlers Handle dispatches to.
  LRESULT Pressed(POINT pt) {
    const int hit = HitItem(pt);
    if (!(Style() & TCS_FOCUSNEVER) && GetFocus() != hwnd_) SetFocus(hwnd_);
    if (hit >= 0) Choose(hit);
    return 0;
  }
  LRESULT GetItemRect(int i, RECT* r) {
    if (!Valid(i) || !r) return FALSE;
    *r = Layout()[static_cast<size_t>(i)];
    return TRUE;
  }
  // Selecting by message tells the owner nothing.
  LRESULT SetCurrent(int i) {
    if (!Valid(i)) return -1;
    const int old = current_;
    current_ = focus_ = i;
    Redraw();
    return old;
  }
  // Buttons take the focus apart from the selection; tabs select the item, as a click does.
  void SetFocusItem(int i) {
    if (!Valid(i)) return;
    if (!Buttons()) return Choose(i);
    focus_ = i;
    Redraw();
  }
  LRESULT HitTest(TCHITTESTINFO* info) {
    if (!info) return -1;
    const int hit = HitItem(info->pt);
    info->flags = hit >= 0 ? TCHT_ONITEM : TCHT_NOWHERE;
    return hit;
  }
  LRESULT SetImageList(HIMAGELIST list) {
    const HIMAGELIST old = images_;
    images_ = list;
    Redraw();
    return reinterpret_cast<LRESULT>(old);
  }
  LRESULT RemoveImage(int removed) {
    if (images_) ImageList_Remove(images_, removed);
    for (TabItem& item : items_)
      if (item.image == removed)
        item.image = -1;
      else if (item.image > removed)
        --item.image;
    Redraw();
    return 0;
  }
  LRESULT SetItemSize(int width, int height) {
    const MeasureDc measure(hwnd_, font_);
    const LRESULT old = MAKELONG(static_cast<WORD>(FixedWidth()), static_cast<WORD>(ItemHeight(measure)));
    fixedWidth_ = width;
    fixedHeight_ = height;
    sizeTold_ = true;
    Redraw();
    return old;
  }
  LRESULT SetMinWidth(int width) {
    const int old = minWidth_;
    minWidth_ = width;
    Redraw();
    return old;
  }
  LRESULT DeselectAll(bool keepCurrent) {
    for (size_t n = 0; n < items_.size(); ++n)
      if (!keepCurrent || static_cast<int>(n) != current_) items_[n].state &= ~static_cast<DWORD>(TCIS_BUTTONPRESSED);
    Redraw();
    return 0;
  }
  LRESULT Highlight(int i, bool on) {
    if (!Valid(i)) return FALSE;
    if (on)
      items_[static_cast<size_t>(i)].state |= TCIS_HIGHLIGHTED;
    else
      items_[static_cast<size_t>(i)].state &= ~static_cast<DWORD>(TCIS_HIGHLIGHTED);
    Redraw();
    return TRUE;
  }
  DWORD Style() const { return StyleOf(hwnd_); }
  bool Buttons() const { return (Style() & TCS_BUTTONS) != 0; }
  bool Valid(int i) const { return i >= 0 && i < static_cast<int>(items_.size()); }
  bool VerticalStrip() const { return (Style() & TCS_VERTICAL) != 0; }
  // The strip's side: 0 top, 2 bottom, 0x80 left, 0x82 right.
  DWORD Placement() const { return Style() & (TCS_BOTTOM | TCS_VERTICAL); }
  void Redraw() { InvalidateRect(hwnd_, nullptr, FALSE); }

  // Measuring takes the DC of the caller, so that a whole layout measures on one.
  static SIZE TextExtent(const MeasureDc& measure, const std::u16string& text) {
    SIZE size = measure.Extent(text);
    if (size.cy == 0) size.cy = measure.LineHeight();
    return size;
  }

  SIZE ImageSize() const {
    int cx = 0, cy = 0;
    if (images_ && !ImageList_GetIconSize(images_, &cx, &cy)) cx = cy = 0;
    return SIZE{cx, cy};
  }

  // The item's extent across the strip (its height in the top and bottom placements): the
  // text's or the image's height and the padding above and below, less the line the
  // items share with the pane.
  int ItemHeight(const MeasureDc& measure) const {
    if (fixedHeight_ > 0) return fixedHeight_;
    return std::max(static_cast<int>(TextExtent(measure, u"").cy), static_cast<int>(ImageSize().cy)) + 2 * padY_ - 1;
  }

  // The narrowest an item is unless told otherwise: six average characters and the
  // default padding.
  int MinWidth(const MeasureDc& measure) const {
    if (minWidth_ >= 0) return minWidth_;
    return 6 * measure.AverageWidth() + 2 * kDefaultPadX;
  }

  // The width of fixed-width items: an inch at 96 DPI until told; a width told that is
  // narrower than the images becomes the narrowest wider than them.
  int FixedWidth() const {
    if (!sizeTold_) return kDefaultFixedWidth;
    const int image = static_cast<int>(ImageSize().cx);
    return fixedWidth_ < image ? image + 1 : fixedWidth_;
  }

  // The item's extent along the strip: its image and text with the padding on either
  // side (and between them), at least the minimum width; fixed-width items are as wide
  // as FixedWidth says.
  int LayoutWidth(const MeasureDc& measure, size_t i) const {
    if (Style() & TCS_FIXEDWIDTH) return FixedWidth();
    if (i >= items_.size()) return std::max(MinWidth(measure), 2 * padX_);
    const TabItem& item = items_[i];
    int width = 2 * padX_;
    const bool image = item.image >= 0 && images_;
    if (image) width += ImageSize().cx;
    if (!item.text.empty()) width += static_cast<int>(TextExtent(measure, item.text).cx) + (image ? padX_ : 0);
    return std::max(width, MinWidth(measure));
  }

  // Every item's rectangle; rows break at the client's width with TCS_MULTILINE.
  std::vector<RECT> Layout(int* rowsOut = nullptr) const {
    std::vector<RECT> out(items_.size());
    RECT client;
    GetClientRect(hwnd_, &client);
    const bool vertical = VerticalStrip();
    const int along = vertical ? client.bottom - client.top : client.right - client.left;
    const MeasureDc measure(hwnd_, font_);
    const int height = ItemHeight(measure);
    const bool buttons = Buttons();
    const int gap = buttons ? 3 : 0;
    const int start = buttons ? 0 : 2;
    int row = 0, at = start;
    for (size_t i = 0; i < items_.size(); ++i) {
      const int width = LayoutWidth(measure, i);
      if ((Style() & TCS_MULTILINE) && at > start && at + width > along - 2) {
        ++row;
        at = start;
      }
      // Along the strip (a, a + width) and across it (row * height from the strip's side).
      const int a = at, b = at + width;
      const int across = (buttons ? 0 : 2) + row * height;
      RECT r{};
      switch (Placement()) {
        case 0:
          r = RECT{a, across, b, across + height};
          break;
        case TCS_BOTTOM:
          r = RECT{a, client.bottom - across - height, b, client.bottom - across};
          break;
        case TCS_VERTICAL:
          r = RECT{across, a, across + height, b};
          break;
        default:
          r = RECT{client.right - across - height, a, client.right - across, b};
          break;
      }
      out[i] = r;
      at = b + gap;
    }
    if (rowsOut) *rowsOut = items_.empty() ? 0 : row + 1;
    return out;
  }

  int Rows() const {
    int rows = 0;
    Layout(&rows);
    return rows;
  }

  // How deep the strip is from its side of the client.
  int StripDepth() const {
    const int rows = std::max(1, Rows());
    return rows * ItemHeight(MeasureDc(hwnd_, font_)) + ((Style() & TCS_BUTTONS) ? 0 : 2);
  }

  RECT Pane() const {
    RECT r;
    GetClientRect(hwnd_, &r);
    const int depth = StripDepth();
    switch (Placement()) {
      case 0:
        r.top += depth;
        break;
      case TCS_BOTTOM:
        r.bottom -= depth;
        break;
      case TCS_VERTICAL:
        r.left += depth;
        break;
      default:
        r.right -= depth;
        break;
    }
    return r;
  }

  // Window rectangle to display area (larger FALSE) or back; the pane's edge takes 4 pixels
  // on the three free sides and 2 beside the strip.
  void Adjust(bool larger, RECT& r) const {
    const int depth = StripDepth();
    const int s = larger ? -1 : 1;
    r.left += s * 4;
    r.top += s * 4;
    r.right -= s * 4;
    r.bottom -= s * 4;
    const int extra = s * (depth - 2);
    switch (Placement()) {
      case 0:
        r.top += extra;
        break;
      case TCS_BOTTOM:
        r.bottom -= extra;
        break;
      case TCS_VERTICAL:
        r.left += extra;
        break;
      default:
        r.right -= extra;
        break;
    }
  }

  int HitItem(POINT pt) const {
    const std::vector<RECT> rects = Layout();
    // The selected item lies over its neighbours.
    if (Valid(current_) && PtInRect(&rects[static_cast<size_t>(current_)], pt)) return current_;
    for (size_t i = 0; i < rects.size(); ++i)
      if (PtInRect(&rects[i], pt)) return static_cast<int>(i);
    return -1;
  }

  LRESULT NotifyCode(UINT code) {
    NMHDR header{};
    return Notify(hwnd_, code, &header);
  }

  void Choose(int i) {
    if (i == current_) {
      focus_ = i;
      return;
    }
    if (NotifyCode(TCN_SELCHANGING)) return;  // the owner keeps the selection
    current_ = focus_ = i;
    Redraw();
    NotifyCode(TCN_SELCHANGE);
  }

  // The arrows, Home and End select the item they reach; buttons only take the focus to
  // it, and the space bar selects the button with the focus.
  LRESULT Key(UINT key) {
    if (items_.empty()) return 0;
    const int from = Buttons() ? focus_ : current_;
    int next = from;
    switch (key) {
      case VK_SPACE:
        if (Buttons() && Valid(focus_)) Choose(focus_);
        return 0;
      case VK_LEFT:
      case VK_UP:
        next = std::max(0, from - 1);
        break;
      case VK_RIGHT:
      case VK_DOWN:
        next = std::min(static_cast<int>(items_.size()) - 1, from + 1);
        break;
      case VK_HOME:
        next = 0;
        break;
      case VK_END:
        next = static_cast<int>(items_.size()) - 1;
        break;
      default:
        return 0;
    }
    if (Buttons()) {
      focus_ = next;
      Redraw();
    } else {
      Choose(next);
    }
    return 0;
  }

  // An index kept across an insertion at `at`: the first item inserted takes it.
  static void KeepAcrossInsert(int at, int& index) {
    if (index < 0)
      index = 0;
    else if (at <= index)
      ++index;
  }
  // An index kept across deleting item i: deleting its own item leaves none.
  static void KeepAcrossDelete(int i, int& index) {
    if (i == index)
      index = -1;
    else if (i < index)
      --index;
  }

  template <class Record>
  void Apply(TabItem& item, const Record& r) {
    if (r.mask & TCIF_TEXT) item.text = FromText(r.pszText);
    if (r.mask & TCIF_IMAGE) item.image = r.iImage;
    if (r.mask & TCIF_PARAM) item.param = r.lParam;
    if (r.mask & TCIF_STATE) item.state = (item.state & ~r.dwStateMask) | (r.dwState & r.dwStateMask);
  }

  template <class Record>
  LRESULT Insert(int at, const Record* r) {
    if (!r || at < 0) return -1;
    TabItem item;
    Apply(item, *r);
    at = std::min(at, static_cast<int>(items_.size()));
    items_.insert(items_.begin() + at, std::move(item));
    KeepAcrossInsert(at, current_);
    KeepAcrossInsert(at, focus_);
    Redraw();
    return at;
  }

  template <class Record>
  LRESULT SetItem(int i, const Record* r) {
    if (!r || !Valid(i)) return FALSE;
    Apply(items_[static_cast<size_t>(i)], *r);
    Redraw();
    return TRUE;
  }

  template <class Record>
  LRESULT GetItem(int i, Record* r) const {
    if (!r || !Valid(i)) return FALSE;
    const TabItem& item = items_[static_cast<size_t>(i)];
    if (r->mask & TCIF_TEXT) CopyOut(item.text, r->pszText, r->cchTextMax);
    if (r->mask & TCIF_IMAGE) r->iImage = item.image;
    if (r->mask & TCIF_PARAM) r->lParam = item.param;
    if (r->mask & TCIF_STATE) r->dwState = item.state & r->dwStateMask;
    return TRUE;
  }

  LRESULT Delete(int i) {
    if (!Valid(i)) return FALSE;
    items_.erase(items_.begin() + i);
    // Deleting the selected item leaves none selected; one before it moves it down.
    KeepAcrossDelete(i, current_);
    KeepAcrossDelete(i, focus_);
    Redraw();
    return TRUE;
  }

  // ---- Painting ----

  void PaintItem(HDC dc, size_t i, RECT r, bool selected) {
    const DWORD style = Style();
    const bool buttons = (style & TCS_BUTTONS) != 0;
    const HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    if (buttons) {
      FillRect(dc, &r, face);
      const bool down = selected || (items_[i].state & TCIS_BUTTONPRESSED);
      if (!(style & TCS_FLATBUTTONS) || down) DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    } else {
      if (selected) InflateRect(&r, 2, 2);
      FillRect(dc, &r, face);
      // The edge facing the pane stays open, so the selected tab joins it.
      UINT sides = BF_RECT;
      switch (Placement()) {
        case 0:
          sides &= ~static_cast<UINT>(BF_BOTTOM);
          break;
        case TCS_BOTTOM:
          sides &= ~static_cast<UINT>(BF_TOP);
          break;
        case TCS_VERTICAL:
          sides &= ~static_cast<UINT>(BF_RIGHT);
          break;
        default:
          sides &= ~static_cast<UINT>(BF_LEFT);
          break;
      }
      SoftRaisedEdge(dc, r, sides);
    }
    if (items_[i].state & TCIS_HIGHLIGHTED) {
      RECT inner = r;
      InflateRect(&inner, -2, -2);
      FillRect(dc, &inner, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    if (style & TCS_OWNERDRAWFIXED) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_TAB;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd_));
      dis.itemID = static_cast<UINT>(i);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = selected ? ODS_SELECTED : 0;
      dis.hwndItem = hwnd_;
      dis.hDC = dc;
      dis.rcItem = r;
      dis.itemData = static_cast<ULONG_PTR>(items_[i].param);
      SendMessageW(GetParent(hwnd_), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    } else {
      RECT text = r;
      InflateRect(&text, -padX_ / 2, 0);
      const TabItem& item = items_[i];
      if (images_ && item.image >= 0) {
        const SIZE image = ImageSize();
        const int x = r.left + padX_, y = r.top + (r.bottom - r.top - image.cy) / 2;
        ImageList_Draw(images_, item.image, dc, x, y, ILD_TRANSPARENT);
        text.left = x + image.cx;
      }
      if (!item.text.empty()) {
        if (!buttons && !selected) OffsetRect(&text, 0, Placement() == 0 ? 1 : 0);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextW(dc, item.text.data(), static_cast<int>(item.text.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS);
      }
    }
    // The focus item's rectangle, drawn once: on the selected item's second, larger pass.
    const bool focusItem = static_cast<int>(i) == focus_ && (selected || focus_ != current_);
    if (focusItem && GetFocus() == hwnd_ && !(SendMessageW(hwnd_, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
      RECT focus = r;
      InflateRect(&focus, -GetSystemMetrics(SM_CXEDGE) / 2 - 1, -GetSystemMetrics(SM_CYEDGE) / 2 - 1);
      DrawFocusRect(dc, &focus);
    }
  }

  void Paint(HDC dc) {
    RECT client;
    GetClientRect(hwnd_, &client);
    HBRUSH back = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(hwnd_), WM_CTLCOLORSTATIC,
                                                        reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd_)));
    FillRect(dc, &client, back ? back : GetSysColorBrush(COLOR_BTNFACE));
    if (!(Style() & TCS_BUTTONS)) {
      RECT pane = Pane();
      FillRect(dc, &pane, GetSysColorBrush(COLOR_BTNFACE));
      SoftRaisedEdge(dc, pane, BF_RECT);
    }
    HGDIOBJ oldFont = SelectObject(dc, FontOr(font_));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const std::vector<RECT> rects = Layout();
    for (size_t i = 0; i < rects.size(); ++i) {
      RECT meet;
      if (!IntersectRect(&meet, &rects[i], &client)) continue;
      PaintItem(dc, i, rects[i], false);
    }
    // The selected item once more, larger, over its neighbours' edges.
    if (Valid(current_)) PaintItem(dc, static_cast<size_t>(current_), rects[static_cast<size_t>(current_)], true);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
  }

  HWND hwnd_;
  std::vector<TabItem> items_;
  int current_ = -1;
  int focus_ = -1;
  HFONT font_ = nullptr;
  HIMAGELIST images_ = nullptr;
  HWND tooltips_ = nullptr;
  static constexpr int kDefaultPadX = 6;
  static constexpr int kDefaultFixedWidth = 96;
  int padX_ = kDefaultPadX;
  int padY_ = 3;
  bool sizeTold_ = false;
  int fixedWidth_ = 0;
  int fixedHeight_ = 0;
  int minWidth_ = -1;
  DWORD extended_ = 0;
};

}  // namespace

void RegisterTabClass() { RegisterControl<Tab>(WC_TABCONTROLW); }

}  // namespace comctl
