// The list view: items with sub-item texts, image, data and state, shown in report (with
// its header), list, icon or small-icon mode; selection by mouse; the owner asked before
// every state change (LVN_ITEMCHANGING, which it may refuse) and told after it
// (LVN_ITEMCHANGED), told of insertions (LVN_INSERTITEM) and deletions (LVN_DELETEITEM,
// LVN_DELETEALLITEMS, destruction too);
// vertical scrolling by its own scroll bar and LVM_SCROLL, and its three colours. Painting
// visits only the rows the client shows, so a view of many items paints as fast as a short one.
#include <algorithm>
#include <string>
#include <vector>

#include "Control.h"
#include "MeasureDc.h"
#include "Registration.h"
#include "Text.h"

namespace comctl {

namespace {

// One row's data. texts[0] is the label and sub-item n is texts[n], grown on demand. An image
// below 0 is never drawn. state holds the LVIS_ bits that ChangeState and Insert set.
struct ListItem {
  std::vector<std::u16string> texts;  // the label, then one per sub-item
  int image = -1;
  LPARAM param = 0;
  UINT state = 0;
};

class ListView {
 public:
  ListView(HWND hwnd, const CREATESTRUCTW&) : hwnd_(hwnd) {}

  // Painting messages are answered first through PaintingAnswer. Anything the switch does not
  // return from, including WM_DESTROY after its cleanup, goes on to DefWindowProcW.
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto painted = PaintingAnswer(hwnd_, message, wParam, [&](HDC dc) { Paint(dc); })) return *painted;
    switch (message) {
      case WM_CREATE:
        // The header is made at zero size; Relayout sizes it through HDM_LAYOUT and shows it only
        // in report mode.
        header_ =
            CreateWindowExW(0, WC_HEADERW, u"", WS_CHILD | HDS_BUTTONS, 0, 0, 0, 0, hwnd_, nullptr, nullptr, nullptr);
        Relayout();
        return 0;
      case WM_SIZE:
      case WM_STYLECHANGED:
        Relayout();
        return 0;
      case WM_SETFONT:
        return SetFont(wParam, lParam);
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
      case WM_VSCROLL:
        return VScroll(LOWORD(wParam));
      case WM_LBUTTONDOWN:
        return Click(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      case WM_NOTIFY:
        return Notified(reinterpret_cast<const NMHDR*>(lParam));

      case LVM_GETITEMCOUNT:
        return static_cast<LRESULT>(items_.size());
      case LVM_INSERTITEMW:
        return Insert(reinterpret_cast<const LVITEMW*>(lParam));
      case LVM_SETITEMW:
        return SetItem(reinterpret_cast<const LVITEMW*>(lParam));
      case LVM_GETITEMW:
        return GetItem(reinterpret_cast<LVITEMW*>(lParam));
      case LVM_SETITEMTEXTW:
        return SetItemText(static_cast<int>(wParam), reinterpret_cast<const LVITEMW*>(lParam));
      case LVM_GETITEMTEXTW:
        return GetItemText(static_cast<int>(wParam), reinterpret_cast<LVITEMW*>(lParam));
      case LVM_DELETEITEM:
        return DeleteItem(static_cast<int>(wParam));
      case LVM_DELETEALLITEMS:
        return DeleteAll();
      case WM_DESTROY:
        // The owner frees what it keeps in the items' data as they go.
        DeleteAll();
        break;
      case LVM_INSERTCOLUMNW:
        return InsertColumn(static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNW*>(lParam));
      case LVM_GETCOLUMNWIDTH:
        return ColumnWidth(wParam);
      case LVM_SETCOLUMNWIDTH:
        // The low word is read as a signed 16-bit value, so 0xFFFF arrives as -1 rather than
        // 65535.
        return SetColumnWidth(wParam, static_cast<int16_t>(LOWORD(lParam)));
      case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(header_);
      case LVM_SETBKCOLOR:
        return SetColour(background_, static_cast<COLORREF>(lParam));
      case LVM_GETBKCOLOR:
        return Resolve(background_, COLOR_WINDOW);
      case LVM_SETTEXTCOLOR:
        return SetColour(text_, static_cast<COLORREF>(lParam));
      case LVM_GETTEXTCOLOR:
        return Resolve(text_, COLOR_WINDOWTEXT);
      case LVM_SETTEXTBKCOLOR:
        return SetColour(textBackground_, static_cast<COLORREF>(lParam));
      case LVM_GETTEXTBKCOLOR:
        // An unset text background reports the resolved window background instead.
        return textBackground_ == CLR_DEFAULT ? Resolve(background_, COLOR_WINDOW) : textBackground_;
      case LVM_SETIMAGELIST:
        return SetImageList(wParam, reinterpret_cast<HIMAGELIST>(lParam));
      case LVM_GETIMAGELIST:
        // Any wParam other than LVSIL_SMALL answers with the large list.
        return reinterpret_cast<LRESULT>(wParam == LVSIL_SMALL ? small_ : large_);
      case LVM_GETTOPINDEX:
        return top_;
      case LVM_GETCOUNTPERPAGE:
        return RowsPerPage();
      case LVM_SCROLL:
        return ScrollBy(static_cast<int>(lParam));
      case LVM_ENSUREVISIBLE:
        return EnsureVisible(static_cast<int>(wParam));
      case LVM_GETITEMSPACING: {
        const SIZE s = Spacing(wParam != 0);
        return MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy));
      }
      case LVM_GETITEMRECT:
        return GetItemRect(static_cast<int>(wParam), reinterpret_cast<RECT*>(lParam));
      case LVM_HITTEST:
        return HitTest(reinterpret_cast<LVHITTESTINFO*>(lParam));
      case LVM_SETITEMSTATE:
        return SetItemState(static_cast<int>(wParam), reinterpret_cast<const LVITEMW*>(lParam));
      case LVM_GETITEMSTATE:
        // Only the bits asked for in lParam are returned; an invalid index answers 0.
        return Valid(static_cast<int>(wParam)) ? items_[wParam].state & static_cast<UINT>(lParam) : 0;
      case LVM_GETSELECTEDCOUNT:
        return std::count_if(items_.begin(), items_.end(), [](const ListItem& i) { return i.state & LVIS_SELECTED; });
      case LVM_GETNEXTITEM:
        // Only the selected and focused flags are kept from lParam. NextItem then looks for an
        // item after wParam that has all of them.
        return NextItem(static_cast<int>(wParam), LOWORD(lParam) & (LVNI_SELECTED | LVNI_FOCUSED));
      default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
  }

 private:
  // The message handlers Handle dispatches to.
  LRESULT SetFont(WPARAM wParam, LPARAM lParam) {
    font_ = reinterpret_cast<HFONT>(wParam);
    if (header_) SendMessageW(header_, WM_SETFONT, wParam, lParam);
    // Zeroing the cached row height makes the next RowHeight remeasure with the new font.
    rowHeight_ = 0;
    Relayout();
    return 0;
  }
  LRESULT Notified(const NMHDR* h) {
    // The header's widths changing moves the columns.
    if (h->hwndFrom == header_ && h->code == HDN_ITEMCHANGEDW) InvalidateRect(hwnd_, nullptr, FALSE);
    return 0;
  }
  LRESULT SetItemText(int i, const LVITEMW* item) {
    if (!item || !Valid(i) || item->iSubItem < 0) return FALSE;
    // TextSlot grows the item's texts as needed, so setting sub-item 3 on an item with only a
    // label adds empty sub-items 1 and 2.
    TextSlot(static_cast<size_t>(i), item->iSubItem) = FromText(item->pszText);
    InvalidateRect(hwnd_, nullptr, FALSE);
    return TRUE;
  }
  LRESULT GetItemText(int i, LVITEMW* item) const {
    if (!item || !Valid(i)) return 0;
    // A negative or absent sub-item copies out an empty text through Text.
    return CopyOut(Text(static_cast<size_t>(i), item->iSubItem), item->pszText, item->cchTextMax);
  }
  LRESULT ColumnWidth(WPARAM column) const {
    HDITEMW hd{};
    hd.mask = HDI_WIDTH;
    // A column the header does not have reads as width 0.
    return SendMessageW(header_, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&hd)) ? hd.cxy : 0;
  }
  LRESULT SetColumnWidth(WPARAM column, int width) {
    HDITEMW hd{};
    hd.mask = HDI_WIDTH;
    hd.cxy = width;
    const LRESULT ok = SendMessageW(header_, HDM_SETITEMW, column, reinterpret_cast<LPARAM>(&hd));
    InvalidateRect(hwnd_, nullptr, FALSE);
    return ok;
  }
  LRESULT SetColour(COLORREF& slot, COLORREF colour) {
    slot = colour;
    InvalidateRect(hwnd_, nullptr, FALSE);
    return TRUE;
  }
  LRESULT SetImageList(WPARAM which, HIMAGELIST list) {
    HIMAGELIST& slot = which == LVSIL_SMALL ? small_ : large_;
    const HIMAGELIST old = slot;
    slot = list;
    // The small list's icon height enters the row height, so the cache is dropped here too. The
    // previous list is returned and not destroyed.
    rowHeight_ = 0;
    InvalidateRect(hwnd_, nullptr, FALSE);
    return reinterpret_cast<LRESULT>(old);
  }
  LRESULT ScrollBy(int pixels) {
    // Pixels become whole rows, truncating toward zero. With 18-pixel rows, 40 scrolls 2 rows, and
    // -10 does not scroll at all.
    const int rows = RowHeight() > 0 ? pixels / RowHeight() : 0;
    ScrollTo(top_ + rows);
    return TRUE;
  }
  LRESULT EnsureVisible(int i) {
    if (!Valid(i)) return FALSE;
    if (i < top_) ScrollTo(i);
    // For example, with top_ 10, 5 rows per page and i 17, ScrollTo(13) shows rows 13 to 17 with i
    // last.
    if (i >= top_ + RowsPerPage()) ScrollTo(i - RowsPerPage() + 1);
    return TRUE;
  }
  LRESULT GetItemRect(int i, RECT* r) {
    if (!r || !Valid(i)) return FALSE;
    *r = ItemRect(i);
    return TRUE;
  }
  LRESULT HitTest(LVHITTESTINFO* info) {
    if (!info) return -1;
    // Only items are hit; the sub-item is always 0.
    info->iItem = HitItem(info->pt);
    info->iSubItem = 0;
    info->flags = info->iItem >= 0 ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
    return info->iItem;
  }
  LRESULT SetItemState(int i, const LVITEMW* item) {
    if (!item) return FALSE;
    // Index -1 applies the state to every item, one ChangeState (and one pair of notifications)
    // each.
    if (i == -1) {
      for (size_t n = 0; n < items_.size(); ++n) ChangeState(n, item->state, item->stateMask);
      return TRUE;
    }
    if (!Valid(i)) return FALSE;
    ChangeState(static_cast<size_t>(i), item->state, item->stateMask);
    return TRUE;
  }
  LRESULT NextItem(int after, UINT want) const {
    // An empty want matches any item, so the result is simply after + 1 when that exists. After -1
    // starts at item 0.
    for (int i = after + 1; i < static_cast<int>(items_.size()); ++i)
      if ((items_[static_cast<size_t>(i)].state & want) == want) return i;
    return -1;
  }
  DWORD Style() const { return StyleOf(hwnd_); }
  DWORD Mode() const { return Style() & LVS_TYPEMASK; }
  bool Valid(int i) const { return i >= 0 && i < static_cast<int>(items_.size()); }
  static COLORREF Resolve(COLORREF c, int system) {
    return c == CLR_DEFAULT || c == CLR_NONE ? GetSysColor(system) : c;
  }

  std::u16string& TextSlot(size_t i, int sub) {
    auto& texts = items_[i].texts;
    // Resizing pads the missing sub-items with empty strings, keeping indices aligned.
    if (texts.size() <= static_cast<size_t>(sub)) texts.resize(static_cast<size_t>(sub) + 1);
    return texts[static_cast<size_t>(sub)];
  }
  const std::u16string& Text(size_t i, int sub) const {
    // A shared empty string stands in for sub-items never set, so callers always get a reference.
    static const std::u16string empty;
    const auto& texts = items_[i].texts;
    return sub >= 0 && static_cast<size_t>(sub) < texts.size() ? texts[static_cast<size_t>(sub)] : empty;
  }

  int HeaderHeight() const {
    // The header takes space only in report mode without LVS_NOCOLUMNHEADER; its height is read
    // from its current window rectangle.
    if (!header_ || Mode() != LVS_REPORT || (Style() & LVS_NOCOLUMNHEADER)) return 0;
    RECT r;
    GetWindowRect(header_, &r);
    return r.bottom - r.top;
  }

  // Cached until the font or an image list changes. Font height and small-icon height, whichever
  // is larger, plus 2: a 13-pixel font with 16-pixel icons gives 18.
  int RowHeight() {
    if (rowHeight_ > 0) return rowHeight_;
    const int text = MeasureDc(hwnd_, font_).LineHeight();
    int cx = 0, cy = 0;
    if (small_) ImageList_GetIconSize(small_, &cx, &cy);
    rowHeight_ = std::max(text, cy) + 2;
    return rowHeight_;
  }

  SIZE Spacing(bool smallIcons) {
    // Outside icon mode, or when small spacing is asked for, a cell is a fixed 120 pixels wide and
    // one row tall.
    if (smallIcons || Mode() != LVS_ICON) return SIZE{16 + 4 + 100, RowHeight()};
    return SIZE{GetSystemMetrics(SM_CXICONSPACING), GetSystemMetrics(SM_CYICONSPACING)};
  }

  RECT Body() const {
    RECT r;
    GetClientRect(hwnd_, &r);
    r.top += HeaderHeight();
    return r;
  }

  int RowsPerPage() {
    const RECT b = Body();
    // At least 1, even in a client shorter than a row: a 100-pixel body with 18-pixel rows gives
    // 5.
    return std::max(1, static_cast<int>(b.bottom - b.top) / RowHeight());
  }

  // Rows (report, small icons and list stay one per row here) or icon cells.
  int PerRow() {
    if (Mode() != LVS_ICON) return 1;
    const RECT b = Body();
    // In icon mode, how many cells fit across: 500 pixels with 75-pixel spacing gives 6, and never
    // fewer than 1.
    return std::max(1, static_cast<int>(b.right - b.left) / static_cast<int>(Spacing(false).cx));
  }

  // Positions are relative to top_, so items above it get negative offsets. In icon mode top_
  // counts lines of cells.
  RECT ItemRect(int i) {
    const RECT b = Body();
    if (Mode() == LVS_ICON) {
      const SIZE s = Spacing(false);
      const int row = i / PerRow() - top_, col = i % PerRow();
      return RECT{b.left + col * s.cx, b.top + row * s.cy, b.left + (col + 1) * s.cx, b.top + (row + 1) * s.cy};
    }
    const int y = b.top + (i - top_) * RowHeight();
    int width = b.right - b.left;
    if (Mode() == LVS_REPORT) {
      width = 0;
      const int columns = static_cast<int>(SendMessageW(header_, HDM_GETITEMCOUNT, 0, 0));
      // In report mode the row is as wide as all the header's columns together, read back through
      // LVM_GETCOLUMNWIDTH.
      for (int c = 0; c < columns; ++c) width += static_cast<int>(SendMessageW(hwnd_, LVM_GETCOLUMNWIDTH, c, 0));
    }
    return RECT{b.left, y, b.left + width, y + RowHeight()};
  }

  int HitItem(POINT pt) {
    const RECT b = Body();
    if (!PtInRect(&b, pt)) return -1;
    // The row or line under the point is found first, then the index: in icon mode, line times
    // PerRow plus column.
    const int rows = (pt.y - b.top) / (Mode() == LVS_ICON ? static_cast<int>(Spacing(false).cy) : RowHeight());
    const int i = Mode() == LVS_ICON ? (top_ + rows) * PerRow() + (pt.x - b.left) / static_cast<int>(Spacing(false).cx)
                                     : top_ + rows;
    if (!Valid(i)) return -1;
    const RECT r = ItemRect(i);
    // The candidate is confirmed against its own rectangle, because a report row can end before
    // the client's right edge.
    return PtInRect(&r, pt) ? i : -1;
  }

  // Lines of items, rounded up: 10 items at 4 per line give 3.
  int Lines() { return (static_cast<int>(items_.size()) + PerRow() - 1) / PerRow(); }

  void Relayout() {
    if (header_) {
      const bool show = Mode() == LVS_REPORT && !(Style() & LVS_NOCOLUMNHEADER);
      RECT client;
      GetClientRect(hwnd_, &client);
      WINDOWPOS pos{};
      HDLAYOUT layout{&client, &pos};
      SendMessageW(header_, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
      SetWindowPos(header_, nullptr, pos.x, pos.y, pos.cx, pos.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
      if (show) InvalidateRect(header_, nullptr, FALSE);
    }
    // top_ stays where a full page still fits below it: 30 lines with 10 per page keep top_ within
    // 0 to 20.
    top_ = std::clamp(top_, 0, std::max(0, Lines() - RowsPerPage()));
    // The scroll range is one position per line, 0 to Lines() - 1, with a page of RowsPerPage.
    SCROLLINFO si{
        sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Lines() - 1), static_cast<UINT>(RowsPerPage()), top_,
        0};
    SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
    InvalidateRect(hwnd_, nullptr, FALSE);
  }

  void ScrollTo(int top) {
    // Uses the same clamp as Relayout, and nothing is repainted when the top does not move.
    const int next = std::clamp(top, 0, std::max(0, Lines() - RowsPerPage()));
    if (next == top_) return;
    top_ = next;
    SetScrollPos(hwnd_, SB_VERT, top_, TRUE);
    InvalidateRect(hwnd_, nullptr, FALSE);
  }

  LRESULT VScroll(int code) {
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    // Read first for nTrackPos, the thumb's position while it is dragged.
    GetScrollInfo(hwnd_, SB_VERT, &si);
    switch (code) {
      case SB_LINEUP:
        ScrollTo(top_ - 1);
        break;
      case SB_LINEDOWN:
        ScrollTo(top_ + 1);
        break;
      case SB_PAGEUP:
        ScrollTo(top_ - RowsPerPage());
        break;
      case SB_PAGEDOWN:
        ScrollTo(top_ + RowsPerPage());
        break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION:
        ScrollTo(si.nTrackPos);
        break;
      case SB_TOP:
        ScrollTo(0);
        break;
      case SB_BOTTOM:
        // Lines() is past the end on purpose; ScrollTo clamps it to the last full page.
        ScrollTo(Lines());
        break;
      default:
        break;
    }
    return 0;
  }

  // LVN_ITEMCHANGING first (a non-zero answer keeps the old state), then the change and
  // LVN_ITEMCHANGED.
  void ChangeState(size_t i, UINT state, UINT mask) {
    const UINT old = items_[i].state;
    // Only the masked bits change. With old SELECTED|FOCUSED, mask SELECTED and state 0, next is
    // FOCUSED. An unchanged state sends nothing.
    const UINT next = (old & ~mask) | (state & mask);
    if (next == old) return;
    NMLISTVIEW nm{};
    nm.iItem = static_cast<int>(i);
    nm.uNewState = next;
    nm.uOldState = old;
    nm.uChanged = LVIF_STATE;
    nm.lParam = items_[i].param;
    if (Notify(hwnd_, LVN_ITEMCHANGING, &nm.hdr)) return;
    // The owner may have changed the items meanwhile.
    if (i >= items_.size() || items_[i].state != old) return;
    items_[i].state = next;
    InvalidateRect(hwnd_, nullptr, FALSE);
    Notify(hwnd_, LVN_ITEMCHANGED, &nm.hdr);
  }

  void NotifyItem(UINT code, int i) {
    NMLISTVIEW nm{};
    nm.iItem = i;
    // An index that is no longer valid reports data 0.
    nm.lParam = Valid(i) ? items_[static_cast<size_t>(i)].param : 0;
    Notify(hwnd_, code, &nm.hdr);
  }

  LRESULT DeleteItem(int i) {
    if (!Valid(i)) return FALSE;
    NotifyItem(LVN_DELETEITEM, i);
    // The owner may delete the item itself while handling LVN_DELETEITEM. The erase is skipped so
    // another item is not removed.
    if (!Valid(i)) return TRUE;
    items_.erase(items_.begin() + i);
    Relayout();
    return TRUE;
  }

  // LVN_DELETEALLITEMS first; unless the owner answers it non-zero, LVN_DELETEITEM for
  // each item.
  LRESULT DeleteAll() {
    if (items_.empty()) return TRUE;
    NMLISTVIEW nm{};
    nm.iItem = -1;
    if (!Notify(hwnd_, LVN_DELETEALLITEMS, &nm.hdr))
      for (int i = 0; i < static_cast<int>(items_.size()); ++i) NotifyItem(LVN_DELETEITEM, i);
    items_.clear();
    top_ = 0;
    Relayout();
    return TRUE;
  }

  LRESULT Click(POINT pt) {
    // Every other item loses selection and focus, each through ChangeState, before the hit item
    // gains both. A click on empty space deselects everything. NM_CLICK is sent in every case.
    if (GetFocus() != hwnd_) SetFocus(hwnd_);
    const int hit = HitItem(pt);
    for (size_t n = 0; n < items_.size(); ++n)
      if (static_cast<int>(n) != hit && (items_[n].state & (LVIS_SELECTED | LVIS_FOCUSED)))
        ChangeState(n, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (hit >= 0) ChangeState(static_cast<size_t>(hit), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    NMHDR header{};
    Notify(hwnd_, NM_CLICK, &header);
    return 0;
  }

  LRESULT Insert(const LVITEMW* given) {
    // An index past the end appends: with 3 items, iItem 100 inserts at 3, and the real index is
    // returned. A state given here sends no change notifications.
    if (!given || given->iItem < 0) return -1;
    ListItem item;
    if (given->mask & LVIF_TEXT) item.texts.push_back(FromText(given->pszText));
    if (given->mask & LVIF_IMAGE) item.image = given->iImage;
    if (given->mask & LVIF_PARAM) item.param = given->lParam;
    if (given->mask & LVIF_STATE) item.state = given->state & given->stateMask;
    const int at = std::min(given->iItem, static_cast<int>(items_.size()));
    items_.insert(items_.begin() + at, std::move(item));
    // Many inserts in a row set the scroll bar once, at the next paint or size.
    layoutDue_ = true;
    InvalidateRect(hwnd_, nullptr, FALSE);
    NotifyItem(LVN_INSERTITEM, at);
    return at;
  }

  LRESULT SetItem(const LVITEMW* given) {
    if (!given || !Valid(given->iItem) || given->iSubItem < 0) return FALSE;
    const size_t i = static_cast<size_t>(given->iItem);
    if (given->mask & LVIF_TEXT) TextSlot(i, given->iSubItem) = FromText(given->pszText);
    // Image, data and state belong to the item, so they are set only through sub-item 0. State
    // goes through ChangeState, so the owner can refuse it.
    if (given->iSubItem == 0) {
      if (given->mask & LVIF_IMAGE) items_[i].image = given->iImage;
      if (given->mask & LVIF_PARAM) items_[i].param = given->lParam;
      if (given->mask & LVIF_STATE) ChangeState(i, given->state, given->stateMask);
    }
    InvalidateRect(hwnd_, nullptr, FALSE);
    return TRUE;
  }

  LRESULT GetItem(LVITEMW* item) const {
    if (!item || !Valid(item->iItem)) return FALSE;
    const ListItem& it = items_[static_cast<size_t>(item->iItem)];
    if (item->mask & LVIF_TEXT)
      CopyOut(Text(static_cast<size_t>(item->iItem), item->iSubItem), item->pszText, item->cchTextMax);
    if (item->mask & LVIF_IMAGE) item->iImage = it.image;
    if (item->mask & LVIF_PARAM) item->lParam = it.param;
    // The state is masked by the caller's stateMask, so bits not asked for read as 0.
    if (item->mask & LVIF_STATE) item->state = it.state & item->stateMask;
    return TRUE;
  }

  LRESULT InsertColumn(int at, const LVCOLUMNW* column) {
    if (!column || at < 0) return -1;
    HDITEMW hd{};
    hd.mask = HDI_WIDTH | HDI_FORMAT;
    // Without LVCF_WIDTH a column is 60 pixels wide. Only the justification bits of fmt reach the
    // header, left by default.
    hd.cxy = (column->mask & LVCF_WIDTH) ? column->cx : 60;
    hd.fmt = HDF_STRING | ((column->mask & LVCF_FMT) ? (column->fmt & HDF_JUSTIFYMASK) : HDF_LEFT);
    if (column->mask & LVCF_TEXT) {
      hd.mask |= HDI_TEXT;
      hd.pszText = column->pszText;
    }
    const LRESULT index =
        SendMessageW(header_, HDM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&hd));
    InvalidateRect(hwnd_, nullptr, FALSE);
    return index;
  }

  void PaintItem(HDC dc, int i, const RECT& r, int columns) {
    const ListItem& item = items_[static_cast<size_t>(i)];
    // The highlight shows only while the view has focus, unless LVS_SHOWSELALWAYS is set.
    const bool selected = (item.state & LVIS_SELECTED) && (GetFocus() == hwnd_ || (Style() & LVS_SHOWSELALWAYS));
    const COLORREF ink = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : Resolve(text_, COLOR_WINDOWTEXT);
    const HIMAGELIST list = Mode() == LVS_ICON ? large_ : small_;
    int x = r.left + 2;
    // Icon mode: the large icon is centred across the cell, with the label centred below it. The
    // label is highlighted when selected.
    if (Mode() == LVS_ICON) {
      int cx = 32, cy = 32;
      if (list) ImageList_GetIconSize(list, &cx, &cy);
      if (list && item.image >= 0)
        ImageList_Draw(list, item.image, dc, r.left + (r.right - r.left - cx) / 2, r.top + 2, ILD_TRANSPARENT);
      RECT label{r.left, r.top + cy + 4, r.right, r.bottom};
      if (selected) FillSolid(dc, label, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(dc, ink);
      const std::u16string& t = Text(static_cast<size_t>(i), 0);
      DrawTextW(dc, t.data(), static_cast<int>(t.size()), &label,
                DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
      return;
    }
    // Other modes draw the small image at the left, centred vertically, and move the label right
    // by its width plus 2.
    if (list) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(list, &cx, &cy);
      if (item.image >= 0)
        ImageList_Draw(list, item.image, dc, x, r.top + (r.bottom - r.top - cy) / 2, ILD_TRANSPARENT);
      x += cx + 2;
    }
    int left = r.left;
    // In report mode there is one cell per header column, and at least one even with no columns.
    // Other modes draw the label across the whole row.
    const int count = Mode() == LVS_REPORT ? std::max(1, columns) : 1;
    for (int c = 0; c < count; ++c) {
      const int width = Mode() == LVS_REPORT ? static_cast<int>(SendMessageW(hwnd_, LVM_GETCOLUMNWIDTH, c, 0))
                                             : static_cast<int>(r.right - r.left);
      // The first cell starts after the image; later cells are inset 4 on the left. Every cell
      // ends 2 short of its column's right edge.
      RECT cell{c == 0 ? x : left + 4, r.top, left + width - 2, r.bottom};
      const std::u16string& t = Text(static_cast<size_t>(i), c);
      if (c == 0) {
        if (selected) {
          // The highlight covers only the first column, from just left of the label to the
          // column's end.
          RECT mark{x - 1, r.top, left + width, r.bottom};
          FillSolid(dc, mark, GetSysColor(COLOR_HIGHLIGHT));
        } else if (textBackground_ != CLR_DEFAULT && textBackground_ != CLR_NONE) {
          FillSolid(dc, cell, textBackground_);
        }
        SetTextColor(dc, ink);
      } else {
        // Sub-item texts keep the normal text colour even on a selected row.
        SetTextColor(dc, Resolve(text_, COLOR_WINDOWTEXT));
      }
      if (!t.empty() && cell.right > cell.left)
        DrawTextW(dc, t.data(), static_cast<int>(t.size()), &cell,
                  DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
      left += width;
    }
  }

  void Paint(HDC dc) {
    // Inserts postponed by layoutDue_ are laid out before anything is drawn.
    if (layoutDue_) {
      layoutDue_ = false;
      Relayout();
    }
    // The header's strip is the header's to paint: the rows' area only.
    FillSolid(dc, Body(), Resolve(background_, COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, FontOr(font_));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const int columns = static_cast<int>(SendMessageW(header_, HDM_GETITEMCOUNT, 0, 0));
    // Only the rows the client shows.
    const int perRow = PerRow();
    const int lines =
        Mode() == LVS_ICON ? (Body().bottom - Body().top) / std::max<int>(1, Spacing(false).cy) + 1 : RowsPerPage() + 1;
    // In icon mode top_ counts lines, so with 4 per line and top_ 2, painting starts at item 8.
    const int first = top_ * perRow;
    const int last = std::min(static_cast<int>(items_.size()), first + lines * perRow);
    for (int i = first; i < last; ++i) PaintItem(dc, i, ItemRect(i), columns);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
  }

  HWND hwnd_;
  HWND header_ = nullptr;
  std::vector<ListItem> items_;
  HFONT font_ = nullptr;
  HIMAGELIST small_ = nullptr;
  HIMAGELIST large_ = nullptr;
  COLORREF background_ = CLR_DEFAULT;
  COLORREF text_ = CLR_DEFAULT;
  COLORREF textBackground_ = CLR_DEFAULT;
  int top_ = 0;
  int rowHeight_ = 0;
  bool layoutDue_ = false;
};

}  // namespace

void RegisterListViewClass() { RegisterControl<ListView>(WC_LISTVIEWW); }

}  // namespace comctl
