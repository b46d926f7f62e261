// "MDIClient": the window that holds a frame's document windows. Its messages, making and
// destroying children, activation (WM_MDIACTIVATE to the child losing and the child gaining
// it) and maximising, which carries over to the next active child.
#include "MdiClient.h"
#include "win/menu.h"

#include <algorithm>

namespace kx2::user32 {
namespace {

LRESULT CALLBACK ClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProc<MdiClient>(hwnd, message, wParam, lParam);
}

// The one extra window slot is read at offset 0 by MdiClientOf as this client's MdiClient state.
void RegisterMdiClient() {
  WNDCLASSW wc{};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = &ClientProc;
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour index plus one stands for that colour's brush, so the area behind the children
  // is painted in the application workspace colour.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_APPWORKSPACE + 1));
  wc.lpszClassName = WC_MDICLIENTW;
  RegisterClassW(&wc);
}

const RegisterAtLoad mdiClientClassRegistered(&RegisterMdiClient);

DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)); }

// The style a child is made with: the MDI frame unless the client takes every style.
DWORD ChildStyle(DWORD given, bool allStyles) {
  // With the all-styles flag the caller's style is kept and only WS_CHILD and WS_CLIPSIBLINGS are
  // added; otherwise only the caller's minimise, maximise and scroll-bar bits survive. For
  // example, WS_POPUP|WS_MAXIMIZE becomes
  // WS_CHILD|WS_CLIPSIBLINGS|WS_VISIBLE|WS_OVERLAPPEDWINDOW|WS_MAXIMIZE.
  if (allStyles) return given | WS_CHILD | WS_CLIPSIBLINGS;
  return WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE | WS_OVERLAPPEDWINDOW |
         (given & (WS_MINIMIZE | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL));
}

}  // namespace

HeldState<MdiClient> MdiClientOf(HWND client) {
  if (!client || !IsWindow(client)) return {};
  // Comparing the class procedure with ClientProc keeps a window of another class from having its
  // slot 0 read as an MdiClient.
  if (GetClassLongPtrW(client, GCLP_WNDPROC) != reinterpret_cast<ULONG_PTR>(&ClientProc)) return {};
  return HeldState<MdiClient>(reinterpret_cast<MdiClient*>(GetWindowLongPtrW(client, 0)));
}

HeldState<MdiClient> MdiClientOfChild(HWND child) {
  return child ? MdiClientOf(GetParent(child)) : HeldState<MdiClient>();
}

MdiClient::MdiClient(HWND hwnd, const CREATESTRUCTW& cs)
    : hwnd_(hwnd),
      ownStyle_(static_cast<DWORD>(cs.style) & MDIS_ALLCHILDSTYLES),
      bars_(static_cast<DWORD>(cs.style) & (WS_HSCROLL | WS_VSCROLL)) {
  // Without a CLIENTCREATESTRUCT there is no window menu and child ids start at 0.
  if (const auto* ccs = static_cast<const CLIENTCREATESTRUCT*>(cs.lpCreateParams)) {
    windowMenu_ = static_cast<HMENU>(ccs->hWindowMenu);
    firstChildId_ = ccs->idFirstChild;
  }
}

MdiClient::~MdiClient() = default;

const std::vector<HWND>& MdiClient::Children() {
  // Handles that were destroyed or moved to another parent are removed here; the rest keep their
  // order, and so their ids.
  std::erase_if(children_, [this](HWND h) { return !IsWindow(h) || GetParent(h) != hwnd_; });
  return children_;
}

HWND MdiClient::Maximized() const {
  HWND active = Active();
  return active && IsZoomed(active) ? active : nullptr;
}

// The new child's id is its position after firstChildId_: with firstChildId_ 100, the third child
// gets 102. A handle already in the list returns early and keeps its id.
void MdiClient::Adopt(HWND child) {
  if (!child || !IsWindow(child) || GetParent(child) != hwnd_) return;
  if (std::find(children_.begin(), children_.end(), child) != children_.end()) return;
  children_.push_back(child);
  const auto id = static_cast<LONG_PTR>(firstChildId_ + children_.size() - 1);
  if (GetWindowLongPtrW(child, GWLP_ID) != id) SetWindowLongPtrW(child, GWLP_ID, id);
}

// The last child takes the id of one that goes, so that ids stay consecutive and the
// others keep theirs.
void MdiClient::Forget(HWND child) {
  // While the client itself is being destroyed, children leaving are not removed, renumbered or
  // replaced as active.
  if (destroying_) return;
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  // Read before the child is unmerged and erased, so the next child can be maximised in its place.
  const bool wasMaximized = IsWindow(child) && IsZoomed(child);
  if (child == mergedChild_) Unmerge();
  const size_t index = static_cast<size_t>(it - children_.begin());
  children_.erase(it);
  // Children [A,B,C,D] with ids 100 to 103, forgetting B: erase gives [A,C,D], then D moves to
  // index 1, giving [A,D,C]. Renumber then gives D 101 and C keeps 102. Forgetting the last child
  // moves nothing.
  if (index < children_.size()) {
    HWND last = children_.back();
    children_.pop_back();
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), last);
  }
  Renumber();
  if (child == active_) {
    active_ = nullptr;
    // The forgotten child is no longer in children_, but NextChild still includes `from` in its
    // z-order walk, so the search starts from its place.
    if (HWND next = NextChild(child, false)) {
      Activate(next);
      if (wasMaximized && (StyleOf(next) & WS_MAXIMIZEBOX)) Maximize(next);
    }
  }
  SyncMaximized();
  RefreshWindowMenu();
  PostScrollUpdate();
}

// Ids are written only where they differ, and dead handles are skipped.
void MdiClient::Renumber() {
  for (size_t i = 0; i < children_.size(); ++i) {
    const auto id = static_cast<LONG_PTR>(firstChildId_ + i);
    if (IsWindow(children_[i]) && GetWindowLongPtrW(children_[i], GWLP_ID) != id)
      SetWindowLongPtrW(children_[i], GWLP_ID, id);
  }
}

HWND MdiClient::Create(const MDICREATESTRUCTW* mcs) {
  if (!mcs || !mcs->szClass) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const DWORD style = ChildStyle(mcs->style, (ownStyle_ & MDIS_ALLCHILDSTYLES) != 0);
  RECT area = ClientRect(hwnd_);
  int x = mcs->x, y = mcs->y, cx = mcs->cx, cy = mcs->cy;
  // Only x and cx are checked: a default x also places y, and a default cx also sizes cy.
  if (x == CW_USEDEFAULT || cx == CW_USEDEFAULT) {
    // The next step of a cascade over the client, three quarters of it in size.
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    const int width = std::max(1, int(area.right) * 3 / 4), height = std::max(1, int(area.bottom) * 3 / 4);
    // If the client is 800x600 and step is 24, the size is 600x450, and min(200,150)/24+1 gives 7
    // steps. The counter then places children at 0, 24, … 144 and wraps round to 0.
    const int steps = std::max(1, std::min(int(area.right) - width, int(area.bottom) - height) / std::max(1, step) + 1);
    const int k = cascadeNext_++ % steps;
    if (x == CW_USEDEFAULT) x = y = k * step;
    if (cx == CW_USEDEFAULT) {
      cx = width;
      cy = height;
    }
  }
  // Taken before creation, as the new child's activation changes which child is active.
  const bool hadMaximized = Maximized() != nullptr;
  // Counted after stale handles are dropped, so it matches the id Adopt gives the child.
  const auto id = static_cast<UINT_PTR>(firstChildId_ + Children().size());
  // The child is made hidden and in its normal state; showing, activating and maximising follow
  // below so that they go through this class's own bookkeeping.
  HWND child = CreateWindowExW(
      WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE), x, y, cx, cy,
      hwnd_, reinterpret_cast<HMENU>(id), static_cast<HINSTANCE>(mcs->hOwner), const_cast<MDICREATESTRUCTW*>(mcs));
  if (!child) return nullptr;
  // Creation may already have added it through WM_PARENTNOTIFY; Adopt ignores a duplicate.
  Adopt(child);
  if (style & WS_VISIBLE) {
    if (style & WS_MINIMIZE) {
      ShowWindow(child, SW_SHOWMINNOACTIVE);
    } else {
      ShowWindow(child, SW_SHOW);
      // The child's handlers may destroy it while it is shown or activated, so each step checks
      // that it still exists.
      if (!IsWindow(child)) return nullptr;
      Activate(child);
      // A new child joins a maximised arrangement, or asks for one.
      if ((style & WS_MAXIMIZE) || (hadMaximized && (style & WS_MAXIMIZEBOX))) Maximize(child);
    }
  }
  if (!IsWindow(child)) return nullptr;
  RefreshWindowMenu();
  PostScrollUpdate();
  return child;
}

void MdiClient::Destroy(HWND child) {
  if (!child || !IsWindow(child) || GetParent(child) != hwnd_) return;
  // Forgotten while it still exists, so the list, ids and activation are settled first; a later
  // Forget for the same handle finds nothing and returns.
  Forget(child);
  DestroyWindow(child);
}

// The sibling after `from` in z-order (the previous one with `previous`), among the
// visible, enabled children.
HWND MdiClient::NextChild(HWND from, bool previous) const {
  std::vector<HWND> order;
  for (HWND h = GetWindow(hwnd_, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (h == from || (std::find(children_.begin(), children_.end(), h) != children_.end() && IsWindowVisible(h) &&
                      IsWindowEnabled(h)))
      order.push_back(h);
  if (order.empty()) return nullptr;
  auto it = std::find(order.begin(), order.end(), from);
  // A `from` that is not among the client's windows gives the first eligible child in z-order.
  if (it == order.end()) return order.front() == from ? nullptr : order.front();
  const size_t n = order.size(), i = static_cast<size_t>(it - order.begin());
  // For z-order [X, from, Y], the next child is Y and the previous one is X, wrapping at either
  // end; a lone `from` gives null.
  HWND next = order[previous ? (i + n - 1) % n : (i + 1) % n];
  return next == from ? nullptr : next;
}

void MdiClient::Activate(HWND child) {
  if (!child || !IsWindow(child) || GetParent(child) != hwnd_) return;
  // A child activated directly is listed and given an id here.
  Adopt(child);
  HWND old = Active();
  if (child == old) return;
  // Worked out before active_ changes: maximising moves to the new child only if the old one was
  // zoomed and the new one can be maximised.
  const bool carryMaximized = old && IsZoomed(old) && (StyleOf(child) & WS_MAXIMIZEBOX);
  active_ = child;
  HWND frame = GetAncestor(hwnd_, GA_ROOT);
  // The new child's caption is drawn active, and the focus is moved, only while the frame is the
  // active window.
  const bool frameActive = frame && GetActiveWindow() == frame;
  if (old) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    if (IsWindow(old))
      SendMessageW(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  }
  if (active_ != child || !IsWindow(child)) return;  // the handler moved activation on
  // The old child is restored with syncing_ set, so its ChildSized returns at once instead of
  // reactivating it mid-switch. This leaves at most one zoomed child.
  if (carryMaximized && IsWindow(old)) {
    syncing_ = true;
    ShowWindow(old, SW_SHOWNOACTIVATE);
    syncing_ = false;
  }
  SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendMessageW(child, WM_NCACTIVATE, frameActive, 0);
  if (!IsWindow(child)) return;
  SendMessageW(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  if (active_ != child || !IsWindow(child)) return;
  if (carryMaximized) Maximize(child);
  HWND focus = GetFocus();
  // The focus is moved only when it is not already inside the new child.
  if (frameActive && (!focus || focus == hwnd_ || !IsChild(child, focus))) SetFocus(child);
  SyncMaximized();
  RefreshWindowMenu();
}

void MdiClient::Maximize(HWND child) {
  if (!child || !IsWindow(child) || GetParent(child) != hwnd_) return;
  // Activated first, because Maximized() reports only the active child.
  if (child != Active()) Activate(child);
  if (!IsWindow(child)) return;
  // syncing_ keeps the child's size notifications from syncing the menus before it is placed;
  // SyncMaximized runs once at the end.
  syncing_ = true;
  ShowWindow(child, SW_SHOWMAXIMIZED);
  // The child's procedure may not have passed WM_GETMINMAXINFO on: place it here too.
  const RECT r = MaximizedRect(child);
  if (IsWindow(child) && IsZoomed(child))
    SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  syncing_ = false;
  SyncMaximized();
}

void MdiClient::Restore(HWND child) {
  if (!child || !IsWindow(child) || GetParent(child) != hwnd_) return;
  syncing_ = true;
  ShowWindow(child, SW_RESTORE);
  syncing_ = false;
  SyncMaximized();
}

RECT MdiClient::MaximizedRect(HWND child) const {
  RECT r = ClientRect(hwnd_);
  // The client rectangle grows by the child's frame so the child's client area covers the client.
  // If the style adds a 4-pixel border and a 20-pixel caption, 0,0,800,600 becomes -4,-24,804,604.
  AdjustWindowRectEx(&r, StyleOf(child) & ~(WS_MAXIMIZE | WS_MINIMIZE), FALSE, ExStyleOf(child));
  return r;
}

LRESULT MdiClient::GetActive(BOOL* maximized) const {
  if (maximized) *maximized = Maximized() ? TRUE : FALSE;
  return reinterpret_cast<LRESULT>(Active());
}

void MdiClient::SyncMaximized() {
  if (syncing_) return;
  syncing_ = true;
  HWND maximized = Maximized();
  HMENU frameMenu = GetMenu(Frame());
  // Merging is redone when the maximised child changes, or when the frame's menu bar is no longer
  // the one that was merged into.
  if (maximized != mergedChild_ || (maximized && frameMenu != mergedMenu_)) {
    Unmerge();
    if (maximized) Merge(maximized);
  }
  ShowFrameTitle();
  // A maximised child fills the client, so the client shows no scroll bars.
  if (maximized)
    ShowScrollBar(hwnd_, SB_BOTH, FALSE);
  else
    PostScrollUpdate();
  syncing_ = false;
}

void MdiClient::ChildSized(HWND child) {
  Adopt(child);
  if (syncing_) return;
  // A child that zooms itself becomes active, and one that is minimised is given an icon slot
  // unless an arrangement is already running.
  if (IsZoomed(child) && child != Active()) Activate(child);
  if (IsIconic(child) && !arranging_) ArrangeIcons();
  SyncMaximized();
  PostScrollUpdate();
}

void MdiClient::ChildMoved() { PostScrollUpdate(); }

void MdiClient::ChildTitleChanged(HWND child) {
  RefreshWindowMenu();
  if (child == Maximized()) ShowFrameTitle();
}

LRESULT MdiClient::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // Several MDI messages carry the child's handle in wParam.
  auto child = reinterpret_cast<HWND>(wParam);
  switch (message) {
    case WM_CREATE:
      FrameTitleChanged(TextOf(Frame()));
      RefreshWindowMenu();
      RecomputeScrollBars();  // no child lies outside yet: the bars go until one does
      return 0;
    case WM_DESTROY:
      // The children go with the client: nothing is activated or merged any more.
      destroying_ = true;
      Unmerge();
      if (windowMenu_ && IsMenu(windowMenu_)) RemoveWindowList(windowMenu_);
      // Goes to DefWindowProcW rather than through the frame's procedure, so the frame gets back
      // its own title without FrameTitleChanged running again.
      if (frameTitleKnown_ && IsWindow(Frame()))
        DefWindowProcW(Frame(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(frameTitle_.c_str()));
      return DefWindowProcW(hwnd_, message, wParam, lParam);
    case WM_MDICREATE:
      return reinterpret_cast<LRESULT>(Create(reinterpret_cast<const MDICREATESTRUCTW*>(lParam)));
    case WM_MDIDESTROY:
      Destroy(child);
      return 0;
    case WM_MDIACTIVATE:
      Activate(child);
      return 0;
    case WM_MDIGETACTIVE:
      return GetActive(reinterpret_cast<BOOL*>(lParam));
    case WM_MDINEXT: {
      HWND from = child ? child : Active();
      if (!from) return 0;
      HWND next = NextChild(from, lParam != 0);
      if (!next) return 0;
      Activate(next);
      // Sending the old child to the bottom lets repeated steps cycle. With [A,B,C] and A active,
      // B becomes active giving [B,A,C]; moving A gives [B,C,A], so the next step reaches C
      // instead of going back to A.
      if (!lParam && IsWindow(from))
        SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return 0;
    }
    case WM_MDIMAXIMIZE:
      Maximize(child);
      return 0;
    case WM_MDIRESTORE:
      Restore(child);
      return 0;
    case WM_MDITILE:
      return Tile(wParam);
    case WM_MDICASCADE:
      return Cascade(wParam);
    case WM_MDIICONARRANGE:
      // arranging_ also keeps ChildSized from starting ArrangeIcons inside this arrangement.
      if (!arranging_) {
        arranging_ = true;
        ArrangeIcons();
        arranging_ = false;
      }
      return 0;
    case WM_MDISETMENU:
      return reinterpret_cast<LRESULT>(SetMenus(reinterpret_cast<HMENU>(wParam), reinterpret_cast<HMENU>(lParam)));
    case WM_MDIREFRESHMENU:
      RefreshWindowMenu();
      return reinterpret_cast<LRESULT>(GetMenu(Frame()));
    case WM_MDICALCCHILDSCROLL:
      // The pending flag is cleared before recomputing, so a change made during the recompute can
      // ask for another update.
      scrollPending_ = false;
      RecomputeScrollBars();
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      Scroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
      return 0;
    case WM_SIZE: {
      // The default handling runs first; then a maximised child is refitted to the new client
      // size.
      DefWindowProcW(hwnd_, message, wParam, lParam);
      if (HWND maximized = Maximized()) {
        const RECT r = MaximizedRect(maximized);
        SetWindowPos(maximized, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      } else {
        PostScrollUpdate();
      }
      return 0;
    }
    case WM_SETFOCUS:
      if (HWND active = Active(); active && !IsIconic(active)) SetFocus(active);
      return 0;
    case WM_NCACTIVATE:
      if (HWND active = Active()) SendMessageW(active, WM_NCACTIVATE, wParam, lParam);
      return DefWindowProcW(hwnd_, message, wParam, lParam);
    case WM_PARENTNOTIFY:
      // On creation, only windows with WS_EX_MDICHILD are listed; any destroyed window is passed
      // to Forget, which ignores handles it does not hold.
      if (LOWORD(wParam) == WM_CREATE && (GetWindowLongW(reinterpret_cast<HWND>(lParam), GWL_EXSTYLE) & WS_EX_MDICHILD))
        Adopt(reinterpret_cast<HWND>(lParam));
      else if (LOWORD(wParam) == WM_DESTROY)
        Forget(reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      // WM_PRINTCLIENT paints the background only when the client area is asked for.
      if (message == WM_PRINTCLIENT && !(lParam & PRF_CLIENT)) return 0;
      return PaintMessage(hwnd_, wParam,
                          [&](HDC dc) { FillBackground(dc, ClientRect(hwnd_), GetSysColorBrush(COLOR_APPWORKSPACE)); });
    default:
      return DefWindowProcW(hwnd_, message, wParam, lParam);
  }
}

}  // namespace kx2::user32
