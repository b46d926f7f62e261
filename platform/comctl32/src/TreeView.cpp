// The tree view: items in a hierarchy with text, images and data; expanded and collapsed by
// their buttons, a double click or the keys (with TVN_ITEMEXPANDING the owner may refuse);
// a selection with TVN_SELCHANGINGW (the owner may refuse) and TVN_SELCHANGEDW,
// TVN_DELETEITEMW for every item deleted (destruction too); lines and buttons; its own vertical scroll bar; and its
// background, text and line colours. Painting visits only the rows it shows.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Control.h"
#include "MeasureDc.h"
#include "Registration.h"
#include "Text.h"

namespace comctl {

namespace {

// One item. It is owned by its parent's kids through unique_ptr, so erasing it from that vector
// frees its whole subtree. The hidden root_ is also a Node: it is the parent of the top-level
// items and is never put in live_.
struct Node {
  std::u16string text;
  int image = 0;
  int selectedImage = 0;
  // HasChildren treats any positive count here as having children even while kids is empty, so a
  // button is drawn and Expand is allowed before real children exist.
  int children = 0;  // what the owner says (TVIF_CHILDREN), beside the real children
  LPARAM param = 0;
  // TVIS_ bits. TVIS_EXPANDED is set by Expand, and TVIS_SELECTED only by Select, since Apply
  // masks it out.
  UINT state = 0;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> kids;
};

// The handle is the node's address. Find checks it against live_ before any use, so a handle to a
// deleted item is rejected by lookup instead of being dereferenced.
HTREEITEM ItemHandle(Node* n) { return reinterpret_cast<HTREEITEM>(n); }

class TreeView {
 public:
  // The creation data is not used; the tree starts empty and the row height is measured on first
  // use.
  TreeView(HWND hwnd, const CREATESTRUCTW&) : hwnd_(hwnd) {}

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // When PaintingAnswer yields a value, the message is answered with it, and Paint draws into
    // the DC it supplies; every other message goes to the switch.
    if (const auto painted = PaintingAnswer(hwnd_, message, wParam, [&](HDC dc) { Paint(dc); })) return *painted;
    switch (message) {
      case WM_SIZE:
        // A new size changes RowsPerPage, so top_ is clamped again and the scroll bar's page is
        // reset.
        Relayout();
        return 0;
      case WM_DESTROY:
        // The owner frees what it keeps in the items' data as they go.
        Delete(TVI_ROOT);
        // After the tree is emptied and each item reported, the message still reaches
        // DefWindowProcW.
        break;
      case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        // Zero makes RowHeight measure again with the new font.
        rowHeight_ = 0;
        Relayout();
        return 0;
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
      case WM_GETDLGCODE:
        return 0x0001;  // DLGC_WANTARROWS
      case WM_VSCROLL:
        return VScroll(LOWORD(wParam));
      case WM_LBUTTONDOWN:
        return Click(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false);
      case WM_LBUTTONDBLCLK:
        return Click(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true);
      case WM_KEYDOWN:
        return Key(static_cast<UINT>(wParam));

      case TVM_INSERTITEMW:
        return reinterpret_cast<LRESULT>(Insert(reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)));
      case TVM_DELETEITEM:
        return Delete(reinterpret_cast<HTREEITEM>(lParam));
      case TVM_EXPAND:
        // The mask keeps the action bits TVE_COLLAPSE (1), TVE_EXPAND (2) and TVE_TOGGLE (3); a
        // zero result makes Expand return FALSE.
        return Expand(Find(reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam) & 3);
      case TVM_GETCOUNT:
        // live_ holds every item except the hidden root, so this counts items at all levels,
        // including those under collapsed parents.
        return static_cast<LRESULT>(live_.size());
      case TVM_GETITEMW:
        return GetItem(reinterpret_cast<TVITEMW*>(lParam));
      case TVM_SETITEMW:
        return SetItem(reinterpret_cast<const TVITEMW*>(lParam));
      case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(Next(static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
      case TVM_SELECTITEM:
        if (wParam != TVGN_CARET) return FALSE;
        // A null item clears the selection, and the owner is still asked first.
        if (!lParam) return Select(nullptr, TVC_UNKNOWN) ? TRUE : FALSE;
        // An unknown handle is refused here, before Select could touch it.
        if (!Find(reinterpret_cast<HTREEITEM>(lParam))) return FALSE;
        return Select(Find(reinterpret_cast<HTREEITEM>(lParam)), TVC_UNKNOWN) ? TRUE : FALSE;
      case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) return FALSE;
        HTREEITEM asked = nullptr;
        // The caller puts the item handle in the first bytes of the RECT, so it must be read out
        // before the rectangle is written over it.
        std::memcpy(&asked, r, sizeof(asked));  // the item comes in where the rectangle goes out
        Node* n = Find(asked);
        const int row = RowOf(n);
        // RowOf gives -1 for an item under a collapsed ancestor; rows scrolled above top_ also
        // give FALSE.
        if (row < 0 || row < top_) return FALSE;
        *r = RowRect(row, n, wParam != 0);
        return TRUE;
      }
      case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!info) return 0;
        // HitTest fills the flags, and the same handle is both stored and returned.
        info->hItem = HitTest(info->pt, &info->flags);
        return reinterpret_cast<LRESULT>(info->hItem);
      }
      case TVM_GETVISIBLECOUNT:
        // This is at least 1, even when the client area is shorter than a row.
        return RowsPerPage();
      case TVM_ENSUREVISIBLE: {
        Node* n = Find(reinterpret_cast<HTREEITEM>(lParam));
        if (!n) return FALSE;
        // The hidden root is no item: it is never expanded, nor told of.
        for (Node* p = n->parent; p && p != &root_; p = p->parent) Expand(p, TVE_EXPAND);
        const int row = RowOf(n);
        if (row < top_) ScrollTo(row);
        // For example, with top_ 10, a page of 8 and the item at row 20, ScrollTo(13) makes the
        // item the last whole row shown.
        if (row >= top_ + RowsPerPage()) ScrollTo(row - RowsPerPage() + 1);
        return TRUE;
      }
      case TVM_GETINDENT:
        return indent_;
      case TVM_SETINDENT:
        // The indent has a floor of 5 pixels; item left edges, lines and buttons all derive from
        // it, hence the repaint.
        indent_ = std::max(5, static_cast<int>(wParam));
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
      case TVM_GETITEMHEIGHT:
        return RowHeight();
      case TVM_SETIMAGELIST: {
        const HIMAGELIST old = images_;
        images_ = reinterpret_cast<HIMAGELIST>(lParam);
        // A taller icon may raise the row height, so it is measured again.
        rowHeight_ = 0;
        Relayout();
        return reinterpret_cast<LRESULT>(old);
      }
      case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(images_);
      case TVM_SETBKCOLOR:
        return SwapColour(background_, static_cast<COLORREF>(lParam));
      case TVM_GETBKCOLOR:
        return static_cast<LRESULT>(static_cast<int32_t>(background_));
      case TVM_SETTEXTCOLOR:
        return SwapColour(text_, static_cast<COLORREF>(lParam));
      case TVM_GETTEXTCOLOR:
        return static_cast<LRESULT>(static_cast<int32_t>(text_));
      case TVM_SETLINECOLOR:
        return static_cast<LRESULT>(static_cast<COLORREF>(SwapColour(line_, static_cast<COLORREF>(lParam))));
      case TVM_GETLINECOLOR:
        return line_;
      default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
  }

 private:
  DWORD Style() const { return StyleOf(hwnd_); }

  // -1 and CLR_DEFAULT are the system's colour.
  static COLORREF Resolve(COLORREF c, int system) {
    return c == CLR_DEFAULT || c == CLR_NONE ? GetSysColor(system) : c;
  }
  // Stores the new colour and repaints. The old value is returned sign-extended, so the default -1
  // reads back as -1 in the LRESULT.
  LRESULT SwapColour(COLORREF& slot, COLORREF value) {
    const COLORREF old = slot;
    slot = value;
    InvalidateRect(hwnd_, nullptr, FALSE);
    return static_cast<LRESULT>(static_cast<int32_t>(old));
  }

  Node* Find(HTREEITEM h) const {
    auto* n = reinterpret_cast<Node*>(h);
    // A pure set lookup: a stale or arbitrary handle yields nullptr without the pointer ever being
    // read.
    return live_.count(n) ? n : nullptr;
  }

  bool HasChildren(const Node* n) const { return !n->kids.empty() || n->children > 0; }
  bool Expanded(const Node* n) const { return (n->state & TVIS_EXPANDED) != 0; }

  // The shown rows: every item whose ancestors are all expanded, in order.
  std::vector<Node*> Rows() const {
    std::vector<Node*> out;
    // Pre-order walk with an explicit stack of (sibling list, next index) pairs: an item, then its
    // children if it is expanded, then its next sibling. For example, A expanded with A1 and A2,
    // followed by B, gives rows A, A1, A2, B.
    std::vector<std::pair<const std::vector<std::unique_ptr<Node>>*, size_t>> stack{{&root_.kids, 0}};
    while (!stack.empty()) {
      // at is advanced before anything is pushed, because emplace_back below may move the stack's
      // storage and leave these references dangling.
      auto& [kids, at] = stack.back();
      if (at >= kids->size()) {
        stack.pop_back();
        continue;
      }
      Node* n = (*kids)[at++].get();
      out.push_back(n);
      // Collapsed items and leaves give one row each; an owner's children count with no real kids
      // adds no rows.
      if (Expanded(n) && !n->kids.empty()) stack.emplace_back(&n->kids, 0);
    }
    return out;
  }

  // Linear search over a freshly built row list; -1 for null or for an item hidden under a
  // collapsed ancestor.
  int RowOf(Node* n) const {
    if (!n) return -1;
    const std::vector<Node*> rows = Rows();
    const auto at = std::find(rows.begin(), rows.end(), n);
    return at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
  }

  int Depth(const Node* n) const {
    int depth = 0;
    // Top-level items have depth 0, because the walk stops at the hidden root.
    for (const Node* p = n->parent; p && p != &root_; p = p->parent) ++depth;
    return depth;
  }

  int RowHeight() {
    // The height is cached; zero marks it stale after a font or image list change.
    if (rowHeight_ > 0) return rowHeight_;
    const int text = MeasureDc(hwnd_, font_).LineHeight();
    int cx = 0, cy = 0;
    if (images_) ImageList_GetIconSize(images_, &cx, &cy);
    // The text height plus 2, or the icon height if taller. For example, 16-pixel text and
    // 16-pixel icons give 18.
    rowHeight_ = std::max(text + 2, cy);
    return rowHeight_;
  }

  int RowsPerPage() {
    RECT r;
    GetClientRect(hwnd_, &r);
    // Whole rows only: a 100-pixel client with 18-pixel rows gives 5.
    return std::max(1, static_cast<int>(r.bottom - r.top) / RowHeight());
  }

  // Where a row's item starts: its depth's indent, one more with lines at the root.
  int ItemLeft(const Node* n) const {
    // For example, with indent 19, depth 2 and TVS_LINESATROOT, the item starts at 3 × 19 = 57.
    const int levels = Depth(n) + ((Style() & TVS_LINESATROOT) ? 1 : 0);
    return levels * indent_;
  }

  RECT RowRect(int row, Node* n, bool textOnly) {
    RECT client;
    GetClientRect(hwnd_, &client);
    // y is relative to the first shown row, so rows above top_ get a negative y.
    const int y = (row - top_) * RowHeight();
    if (!textOnly) return RECT{0, y, client.right, y + RowHeight()};
    int left = ItemLeft(n);
    if (images_) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(images_, &cx, &cy);
      // A gap of 3 pixels after the icon, the same one PaintRow leaves.
      left += cx + 3;
    }
    const SIZE size = MeasureDc(hwnd_, font_).Extent(n->text);
    // The label is the text width plus 4, which covers the 2-pixel inset PaintRow draws the text
    // at.
    return RECT{left, y, left + size.cx + 4, y + RowHeight()};
  }

  HTREEITEM HitTest(POINT pt, UINT* flags) {
    const std::vector<Node*> rows = Rows();
    // A negative y is kept out of the division, which would otherwise round -1 to -17 up to row 0.
    // For example, y 40 with 18-pixel rows and top_ 3 gives row 5.
    const int row = top_ + (pt.y >= 0 ? pt.y / RowHeight() : -1);
    if (pt.y < 0 || row >= static_cast<int>(rows.size())) {
      *flags = TVHT_NOWHERE;
      return nullptr;
    }
    Node* n = rows[static_cast<size_t>(row)];
    const RECT label = RowRect(row, n, true);
    const int itemLeft = ItemLeft(n);
    // The zones are tested in this order: label, then the icon gap between the item's left edge
    // and the label (empty without images), then the indent column just left of the item when a
    // button is drawn there, then the rest of the indent, then past the label.
    if (pt.x >= label.left && pt.x < label.right)
      *flags = TVHT_ONITEMLABEL;
    else if (pt.x >= itemLeft && pt.x < label.left)
      *flags = TVHT_ONITEMICON;
    else if (pt.x >= itemLeft - indent_ && pt.x < itemLeft && HasChildren(n) && (Style() & TVS_HASBUTTONS) &&
             (n->parent != &root_ || (Style() & TVS_LINESATROOT)))
      *flags = TVHT_ONITEMBUTTON;
    else if (pt.x < itemLeft)
      *flags = TVHT_ONITEMINDENT;
    else
      *flags = TVHT_ONITEMRIGHT;
    // Any x on an existing row returns the item; only the flags tell which part was hit.
    return ItemHandle(n);
  }

  void Relayout() {
    const int rows = static_cast<int>(Rows().size());
    // top_ is kept so that the last page is full. For example, 30 rows with a page of 8 allows
    // top_ from 0 to 22.
    top_ = std::clamp(top_, 0, std::max(0, rows - RowsPerPage()));
    // Range 0..rows-1 with page RowsPerPage, so the thumb's highest position equals the highest
    // top_ the clamp allows.
    SCROLLINFO si{
        sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, rows - 1), static_cast<UINT>(RowsPerPage()), top_,
        0};
    SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
    InvalidateRect(hwnd_, nullptr, FALSE);
  }

  void ScrollTo(int top) {
    const int rows = static_cast<int>(Rows().size());
    const int next = std::clamp(top, 0, std::max(0, rows - RowsPerPage()));
    // Nothing is repainted when the clamp leaves the top row where it is.
    if (next == top_) return;
    top_ = next;
    SetScrollPos(hwnd_, SB_VERT, top_, TRUE);
    InvalidateRect(hwnd_, nullptr, FALSE);
  }

  LRESULT VScroll(int code) {
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    // SIF_ALL includes SIF_TRACKPOS, so nTrackPos holds the thumb position during a drag.
    GetScrollInfo(hwnd_, SB_VERT, &si);
    if (code == SB_LINEUP) ScrollTo(top_ - 1);
    if (code == SB_LINEDOWN) ScrollTo(top_ + 1);
    if (code == SB_PAGEUP) ScrollTo(top_ - RowsPerPage());
    if (code == SB_PAGEDOWN) ScrollTo(top_ + RowsPerPage());
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) ScrollTo(si.nTrackPos);
    if (code == SB_TOP) ScrollTo(0);
    // A large value that the clamp in ScrollTo turns into the last page.
    if (code == SB_BOTTOM) ScrollTo(1 << 30);
    return 0;
  }

  TVITEMW Describe(Node* n) const {
    TVITEMW item{};
    if (!n) return item;
    // Notifications carry only the handle, state and data of an item, never its text or images.
    item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    item.hItem = ItemHandle(n);
    item.state = n->state;
    item.lParam = n->param;
    return item;
  }

  LRESULT NotifyTree(UINT code, UINT action, Node* oldItem, Node* newItem) {
    NMTREEVIEWW nm{};
    nm.action = action;
    nm.itemOld = Describe(oldItem);
    nm.itemNew = Describe(newItem);
    // The value Notify returns is taken as the owner's answer; for the *ING codes, non-zero
    // vetoes.
    return Notify(hwnd_, code, &nm.hdr);
  }

  LRESULT Expand(Node* n, UINT how) {
    if (!n || !how) return FALSE;
    // For example, TVE_TOGGLE on a collapsed item gives open true.
    const bool open = how == TVE_TOGGLE ? !Expanded(n) : how == TVE_EXPAND;
    // An item already in the wanted state succeeds without any notification.
    if (open == Expanded(n)) return TRUE;
    // An item with neither real nor announced children cannot change state.
    if (!HasChildren(n)) return FALSE;
    if (NotifyTree(TVN_ITEMEXPANDINGW, open ? TVE_EXPAND : TVE_COLLAPSE, nullptr, n)) return FALSE;
    n->state = open ? (n->state | TVIS_EXPANDED) : (n->state & ~static_cast<UINT>(TVIS_EXPANDED));
    // A collapsed item takes the selection from a hidden descendant.
    if (!open && selected_)
      for (Node* p = selected_->parent; p; p = p->parent)
        if (p == n) {
          Select(n, TVC_UNKNOWN);
          break;
        }
    // Sent after the state change and any selection move, then the rows are laid out again.
    NotifyTree(TVN_ITEMEXPANDEDW, open ? TVE_EXPAND : TVE_COLLAPSE, nullptr, n);
    Relayout();
    return TRUE;
  }

  // The owner is asked first (a non-zero answer keeps the selection), then told. False
  // when the selection did not change.
  bool Select(Node* n, UINT action) {
    // Selecting the current item succeeds without notifications.
    if (n == selected_) return true;
    if (NotifyTree(TVN_SELCHANGINGW, action, selected_, n)) return false;
    // The owner may have deleted either item meanwhile.
    if (n && !live_.count(n)) return false;
    // The owner may have moved the selection itself during TVN_SELCHANGINGW, so this is checked
    // again.
    if (n == selected_) return true;
    Node* old = selected_;
    // Forget clears selected_ when that item goes, so old is always a live item here.
    if (old) old->state &= ~static_cast<UINT>(TVIS_SELECTED);
    selected_ = n;
    if (n) n->state |= TVIS_SELECTED;
    InvalidateRect(hwnd_, nullptr, FALSE);
    NotifyTree(TVN_SELCHANGEDW, action, old, n);
    return true;
  }

  LRESULT Click(POINT pt, bool twice) {
    // Focus is taken first, so the new selection paints with the focused highlight.
    if (GetFocus() != hwnd_) SetFocus(hwnd_);
    UINT flags = 0;
    // Find turns the hit handle back into a node; empty space below the rows gives null.
    Node* n = Find(HitTest(pt, &flags));
    if (!n) return 0;
    if (flags & TVHT_ONITEMBUTTON) {
      Expand(n, TVE_TOGGLE);
      return 0;
    }
    if (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)) {
      // A double click on the label or icon selects and then toggles, but only if the selection
      // took and the owner did not delete the item during the notifications.
      if (Select(n, TVC_BYMOUSE) && twice && live_.count(n)) Expand(n, TVE_TOGGLE);
    }
    return 0;
  }

  LRESULT Key(UINT key) {
    const std::vector<Node*> rows = Rows();
    if (rows.empty()) return 0;
    // With no selection, row 0 and the first row stand in: VK_UP then selects row 0, and VK_DOWN
    // row 1.
    const int row = std::max(0, RowOf(selected_));
    Node* n = selected_ ? selected_ : rows.front();
    switch (key) {
      case VK_UP:
        Select(rows[static_cast<size_t>(std::max(0, row - 1))], TVC_BYKEYBOARD);
        break;
      case VK_DOWN:
        Select(rows[static_cast<size_t>(std::min(static_cast<int>(rows.size()) - 1, row + 1))], TVC_BYKEYBOARD);
        break;
      case VK_RIGHT:
        // Right expands a collapsed item that has children; otherwise it moves to the first real
        // child.
        if (HasChildren(n) && !Expanded(n))
          Expand(n, TVE_EXPAND);
        else if (!n->kids.empty())
          Select(n->kids.front().get(), TVC_BYKEYBOARD);
        break;
      case VK_LEFT:
        // Left collapses an expanded item; otherwise it moves to the parent. A top-level item
        // stays put.
        if (Expanded(n))
          Expand(n, TVE_COLLAPSE);
        else if (n->parent && n->parent != &root_)
          Select(n->parent, TVC_BYKEYBOARD);
        break;
      case VK_ADD:
        Expand(n, TVE_EXPAND);
        break;
      case VK_SUBTRACT:
        Expand(n, TVE_COLLAPSE);
        break;
      default:
        // Keys not handled return without scrolling.
        return 0;
    }
    // Going through the message takes the same path as an owner's request: ancestors are expanded,
    // then the view scrolls.
    if (selected_) SendMessageW(hwnd_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(ItemHandle(selected_)));
    return 0;
  }

  void Apply(Node& n, const TVITEMW& item) {
    // The value -1 (LPSTR_TEXTCALLBACKW) is stored as empty text.
    if (item.mask & TVIF_TEXT) n.text = item.pszText == reinterpret_cast<LPWSTR>(-1) ? u"" : FromText(item.pszText);
    if (item.mask & TVIF_IMAGE) n.image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE) n.selectedImage = item.iSelectedImage;
    if (item.mask & TVIF_CHILDREN) n.children = item.cChildren;
    if (item.mask & TVIF_PARAM) n.param = item.lParam;
    // Only the bits in stateMask change, and TVIS_SELECTED is never one of them. For example,
    // stateMask TVIS_BOLD|TVIS_SELECTED with state TVIS_SELECTED clears bold and leaves selection
    // alone.
    if (item.mask & TVIF_STATE)
      n.state = (n.state & ~(item.stateMask & ~static_cast<UINT>(TVIS_SELECTED))) |
                (item.state & item.stateMask & ~static_cast<UINT>(TVIS_SELECTED));
  }

  HTREEITEM Insert(const TVINSERTSTRUCTW* given) {
    if (!given) return nullptr;
    // A null or TVI_ROOT parent means top level; an unknown parent makes the insert fail.
    Node* parent = given->hParent == TVI_ROOT || !given->hParent ? &root_ : Find(given->hParent);
    if (!parent) return nullptr;
    auto node = std::make_unique<Node>();
    Apply(*node, given->item);
    node->parent = parent;
    Node* made = node.get();
    auto& kids = parent->kids;
    // end() stays the place for TVI_LAST, TVI_SORT and any handle not among the siblings.
    auto at = kids.end();
    if (given->hInsertAfter == TVI_FIRST) {
      at = kids.begin();
    } else if (given->hInsertAfter != TVI_LAST) {
      // After a sibling (sorting is not kept: an unknown place means last).
      for (auto it = kids.begin(); it != kids.end(); ++it)
        if (ItemHandle(it->get()) == given->hInsertAfter) {
          at = it + 1;
          break;
        }
    }
    kids.insert(at, std::move(node));
    // The item enters live_ only once its parent owns it; from here its handle is accepted.
    live_.insert(made);
    Relayout();
    return ItemHandle(made);
  }

  void Forget(Node* n) {
    // Removes the subtree from live_ and from the selection without notifying. The memory is freed
    // later, when the node is erased from its parent's kids.
    for (auto& k : n->kids) Forget(k.get());
    live_.erase(n);
    if (selected_ == n) selected_ = nullptr;
  }

  // Items deepest first, each before its parent.
  void CollectForDeletion(Node* n, std::vector<Node*>* out) {
    for (auto& k : n->kids) CollectForDeletion(k.get(), out);
    // The hidden root itself is never reported.
    if (n != &root_) out->push_back(n);
  }

  // TVN_DELETEITEMW for each item while it still exists; an item the owner deleted itself
  // meanwhile is not reported twice.
  void NotifyDeletion(Node* top) {
    std::vector<Node*> going;
    CollectForDeletion(top, &going);
    for (Node* n : going)
      if (live_.count(n)) NotifyTree(TVN_DELETEITEMW, 0, n, nullptr);
  }

  LRESULT Delete(HTREEITEM h) {
    if (h == TVI_ROOT || !h) {
      NotifyDeletion(&root_);
      // live_ is emptied before the nodes are freed, so it never holds a freed pointer.
      for (auto& k : root_.kids) Forget(k.get());
      root_.kids.clear();
      Relayout();
      return TRUE;
    }
    if (!Find(h)) return FALSE;
    // Looked up again after the notifications, since the owner may have deleted the item; that
    // case still returns TRUE.
    NotifyDeletion(Find(h));
    Node* n = Find(h);
    if (!n) return TRUE;
    Forget(n);
    auto& kids = n->parent->kids;
    // n is live, so it is always in its parent's kids.
    kids.erase(std::find_if(kids.begin(), kids.end(), [&](const std::unique_ptr<Node>& k) { return k.get() == n; }));
    Relayout();
    return TRUE;
  }

  LRESULT GetItem(TVITEMW* item) const {
    if (!item) return FALSE;
    const Node* n = Find(item->hItem);
    if (!n) return FALSE;
    // CopyOut is given the caller's buffer and its cchTextMax.
    if (item->mask & TVIF_TEXT) CopyOut(n->text, item->pszText, item->cchTextMax);
    if (item->mask & TVIF_IMAGE) item->iImage = n->image;
    if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = n->selectedImage;
    // Reported as 0 or 1, not as the stored count.
    if (item->mask & TVIF_CHILDREN) item->cChildren = HasChildren(n) ? 1 : 0;
    if (item->mask & TVIF_PARAM) item->lParam = n->param;
    // Only the bits the caller asked for in stateMask are returned.
    if (item->mask & TVIF_STATE) item->state = n->state & item->stateMask;
    return TRUE;
  }

  LRESULT SetItem(const TVITEMW* item) {
    if (!item) return FALSE;
    Node* n = Find(item->hItem);
    if (!n) return FALSE;
    Apply(*n, *item);
    // New text, state or children can change rows and widths, so the layout is redone.
    Relayout();
    return TRUE;
  }

  HTREEITEM Next(UINT how, HTREEITEM from) {
    Node* n = Find(from);
    // The sibling at an offset within the parent's list; null at either end or for an unknown
    // item.
    auto sibling = [&](int step) -> HTREEITEM {
      if (!n) return nullptr;
      auto& kids = n->parent->kids;
      const auto it =
          std::find_if(kids.begin(), kids.end(), [&](const std::unique_ptr<Node>& k) { return k.get() == n; });
      const ptrdiff_t at = (it - kids.begin()) + step;
      return at >= 0 && at < static_cast<ptrdiff_t>(kids.size()) ? ItemHandle(kids[static_cast<size_t>(at)].get())
                                                                 : nullptr;
    };
    switch (how) {
      case TVGN_ROOT:
        return root_.kids.empty() ? nullptr : ItemHandle(root_.kids.front().get());
      case TVGN_NEXT:
        return sibling(1);
      case TVGN_PREVIOUS:
        return sibling(-1);
      case TVGN_PARENT:
        // Top-level items report no parent, because the hidden root is not an item.
        return n && n->parent != &root_ ? ItemHandle(n->parent) : nullptr;
      case TVGN_CHILD: {
        // A null or TVI_ROOT start means the first top-level item.
        const Node* p = from == TVI_ROOT || !from ? &root_ : n;
        return p && !p->kids.empty() ? ItemHandle(p->kids.front().get()) : nullptr;
      }
      case TVGN_CARET:
        // Null when nothing is selected.
        return ItemHandle(selected_);
      case TVGN_FIRSTVISIBLE: {
        const std::vector<Node*> rows = Rows();
        return top_ < static_cast<int>(rows.size()) ? ItemHandle(rows[static_cast<size_t>(top_)]) : nullptr;
      }
      case TVGN_NEXTVISIBLE:
      case TVGN_PREVIOUSVISIBLE: {
        const std::vector<Node*> rows = Rows();
        // An item hidden under a collapsed ancestor gives -1 and so null.
        const int row = RowOf(n);
        const int next = row + (how == TVGN_NEXTVISIBLE ? 1 : -1);
        return row >= 0 && next >= 0 && next < static_cast<int>(rows.size())
                   ? ItemHandle(rows[static_cast<size_t>(next)])
                   : nullptr;
      }
      default:
        return nullptr;
    }
  }

  // ---- Painting ----

  void Dotted(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
    // Every other pixel in both directions gives the dotted look; passing x0 == x1 or y0 == y1
    // draws a single line.
    for (int x = x0; x <= x1; x += 2)
      for (int y = y0; y <= y1; y += 2) SetPixel(dc, x, y, colour);
  }

  void PaintRow(HDC dc, int row, Node* n) {
    const int height = RowHeight();
    const int y = (row - top_) * height, middle = y + height / 2;
    const int left = ItemLeft(n);
    const COLORREF lines = Resolve(line_, COLOR_GRAYTEXT);
    const bool atRoot = n->parent == &root_;
    const bool rootLines = (Style() & TVS_LINESATROOT) != 0;
    if ((Style() & TVS_HASLINES) && (!atRoot || rootLines)) {
      // The line column is the centre of the indent slot left of the item. For example, left 57
      // with indent 19 gives x 48.
      const int x = left - indent_ / 2;
      const bool last = n->parent->kids.back().get() == n;
      // For the last child, the vertical line stops at the middle, forming an L; others run the
      // full height to meet the next sibling.
      Dotted(dc, x, y, x, last ? middle : y + height - 1, lines);
      Dotted(dc, x, middle, left - 2, middle, lines);
      // The lines of the ancestors that have siblings below.
      int ax = x - indent_;
      // Moves one indent left per ancestor, and stops at the root, or at top level when there are
      // no lines at the root.
      for (Node* p = n->parent; p && p != &root_ && (p->parent != &root_ || rootLines); p = p->parent, ax -= indent_)
        if (p->parent->kids.back().get() != p) Dotted(dc, ax, y, ax, y + height - 1, lines);
    }
    if ((Style() & TVS_HASBUTTONS) && HasChildren(n) && (!atRoot || rootLines)) {
      const int x = left - indent_ / 2;
      // A 9×9 box centred on the line column.
      RECT box{x - 4, middle - 4, x + 5, middle + 5};
      FillSolid(dc, box, Resolve(background_, COLOR_WINDOW));
      FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
      // The horizontal bar is the minus; a collapsed item gets the vertical bar too, making a
      // plus.
      FillSolid(dc, RECT{x - 2, middle, x + 3, middle + 1}, Resolve(text_, COLOR_WINDOWTEXT));
      if (!Expanded(n)) FillSolid(dc, RECT{x, middle - 2, x + 1, middle + 3}, Resolve(text_, COLOR_WINDOWTEXT));
    }
    int x = left;
    if (images_) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(images_, &cx, &cy);
      // The selected image is drawn while the item is selected.
      ImageList_Draw(images_, n == selected_ ? n->selectedImage : n->image, dc, x, y + (height - cy) / 2,
                     ILD_TRANSPARENT);
      x += cx + 3;
    }
    RECT label = RowRect(row, n, true);
    // The selection is highlighted when focused, or with TVS_SHOWSELALWAYS, in which case the
    // unfocused highlight uses the button face colour.
    const bool shown = n == selected_ && (GetFocus() == hwnd_ || (Style() & TVS_SHOWSELALWAYS));
    if (shown) FillSolid(dc, label, GetSysColor(GetFocus() == hwnd_ ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    SetTextColor(dc,
                 shown && GetFocus() == hwnd_ ? GetSysColor(COLOR_HIGHLIGHTTEXT) : Resolve(text_, COLOR_WINDOWTEXT));
    RECT text = label;
    // The 2-pixel inset that RowRect's extra width leaves room for.
    text.left += 2;
    if (!n->text.empty())
      DrawTextW(dc, n->text.data(), static_cast<int>(n->text.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }

  void Paint(HDC dc) {
    RECT client;
    GetClientRect(hwnd_, &client);
    // The whole client area is cleared first; rows only draw over it.
    FillSolid(dc, client, Resolve(background_, COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, FontOr(font_));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const std::vector<Node*> rows = Rows();
    // One extra row covers a partly shown row at the bottom.
    const int last = std::min(static_cast<int>(rows.size()), top_ + RowsPerPage() + 1);
    for (int row = top_; row < last; ++row) PaintRow(dc, row, rows[static_cast<size_t>(row)]);
    SetBkMode(dc, oldMode);
    // The DC's font and background mode are restored.
    SelectObject(dc, oldFont);
  }

  HWND hwnd_;
  // The hidden parent of the top-level items; it is never an item itself.
  Node root_;
  // Every item except the hidden root; Find and the deletion notifications rely on it.
  std::unordered_set<Node*> live_;
  Node* selected_ = nullptr;
  HFONT font_ = nullptr;
  HIMAGELIST images_ = nullptr;
  // -1 stands for the system colour, through Resolve.
  COLORREF background_ = static_cast<COLORREF>(-1);
  COLORREF text_ = static_cast<COLORREF>(-1);
  COLORREF line_ = CLR_DEFAULT;
  int indent_ = 19;
  // Index in Rows() of the first row shown.
  int top_ = 0;
  int rowHeight_ = 0;
};

}  // namespace

// Registers the window class under WC_TREEVIEWW, with TreeView handling its messages.
void RegisterTreeViewClass() { RegisterControl<TreeView>(WC_TREEVIEWW); }

}  // namespace comctl
