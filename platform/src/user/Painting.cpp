// Window DCs, update regions and WM_PAINT. Every top-level window has one backing surface
// (GDI pixels) that it and its children draw into; a window DC is an image surface over the
// window's part of it, clipped to what of the window is visible.
#include <cairo.h>

#include <algorithm>
#include <map>

#include "gdi/RegionOps.h"
#include "gdi/ScreenDc.h"
#include "gdi/SystemObjects.h"
#include "kx2/ErrorBoundary.h"
#include "kx2/GdiCairo.h"
#include "kx2/PointerArgs.h"
#include "user/BackingPixels.h"
#include "user/Core.h"

namespace kx2::user {
namespace {

std::mutex& DcLock() {
  static std::mutex lock;
  return lock;
}
std::map<HDC, HWND>& WindowDcs() {
  static std::map<HDC, HWND> dcs;
  return dcs;
}

RECT ClientScreenRect(const Window* w) {
  const POINT origin = ClientOrigin(w);
  return RECT{origin.x, origin.y, origin.x + (w->client.right - w->client.left),
              origin.y + (w->client.bottom - w->client.top)};
}

void Shift(RECT& r, LONG dx, LONG dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}

HRGN RectRegion(RECT r) { return CreateRectRgn(r.left, r.top, r.right, r.bottom); }

void Combine(HRGN target, HRGN other, int mode) { CombineRgn(target, target, other, mode); }

// A window's own region (or rectangle) in screen coordinates.
gdi::Rects ShapeOnScreen(const Window* w) {
  const RECT r = ScreenRect(w);
  if (!w->shape) return gdi::RectRegion(r);
  gdi::Rects shape = gdi::RegionRects(w->shape);
  gdi::OffsetRegion(shape, r.left, r.top);
  return shape;
}

// What of the window (its client area, or all of it) can be drawn, in screen coordinates;
// tree lock held. Worked out on rectangle lists, with no region handle made: every window
// DC asks for it.
gdi::Rects VisibleOnScreen(const Window* w, bool client) {
  if (!Visible(w)) return {};
  gdi::Rects rgn = gdi::RectRegion(client ? ClientScreenRect(w) : ScreenRect(w));
  gdi::Rects scratch;
  auto combine = [&](const gdi::Rects& other, int mode) {
    gdi::CombineRegionsInto(rgn, other, mode, scratch);
    rgn.swap(scratch);
  };
  for (const Window* c = w; c->parent; c = c->parent) {
    combine(ShapeOnScreen(c), RGN_AND);
    const Window* p = c->parent;
    if (!p->parent) break;  // c is top-level: other top-level windows are the compositor's
    combine(gdi::RectRegion(ClientScreenRect(p)), RGN_AND);
    if (c->style & WS_CLIPSIBLINGS) {
      for (const Window* sibling : p->children) {
        if (sibling == c) break;
        if (sibling->style & WS_VISIBLE) combine(ShapeOnScreen(sibling), RGN_DIFF);
      }
    }
  }
  if (client && (w->style & WS_CLIPCHILDREN)) {
    for (const Window* child : w->children)
      if (child->style & WS_VISIBLE) combine(ShapeOnScreen(child), RGN_DIFF);
  }
  return rgn;
}

void ReleaseSurface(void* surface) { cairo_surface_destroy(static_cast<cairo_surface_t*>(surface)); }

// The widest and tallest backing. A window may be sized up to 32767 pixels each way (a
// popup menu with large owner-drawn items reaches that), and pixels for all of it would take
// 4 GB; no screen shows more than this, and what lies past it is left undrawn, as a DC
// reaching past the backing already is.
constexpr int kLargestBackingSide = 8192;

// The top-level window's pixels, made or remade (cleared to the face colour) at its size.
cairo_surface_t* Backing(Window* top) {
  const int width = std::clamp(int(top->window.right - top->window.left), 1, kLargestBackingSide);
  const int height = std::clamp(int(top->window.bottom - top->window.top), 1, kLargestBackingSide);
  cairo_surface_t* current = top->backing.get();
  if (current && cairo_image_surface_get_width(current) == width && cairo_image_surface_get_height(current) == height)
    return current;
  cairo_surface_t* made = NewBackingSurface(width, height);
  if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(made);
    return nullptr;
  }
  top->backing.reset(made, cairo_surface_destroy);
  return made;
}

bool NoArea(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
bool Covers(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}
bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// ---- The update region's two forms (UpdateArea) ----

bool UpdateOwed(const Window* w) {
  RECT box;
  return w->update.complex ? GetRgnBox(w->update.complex, &box) != NULLREGION : !NoArea(w->update.box);
}

// Back to the rectangle form when the region has come down to one rectangle or none.
void Settle(UpdateArea& u) {
  RECT box{};
  const int kind = GetRgnBox(u.complex, &box);
  if (kind == COMPLEXREGION || kind == ERROR) return;
  if (kind == NULLREGION) box = RECT{};
  u.box = box;
  DeleteObject(u.complex);
  u.complex = nullptr;
}

// The rectangle form as a region, so that `area` can be combined with it.
void MakeComplex(UpdateArea& u) { u.complex = CreateRectRgn(u.box.left, u.box.top, u.box.right, u.box.bottom); }

void AddToUpdate(UpdateArea& u, HRGN area) {
  if (!u.complex) {
    RECT a;
    const int kind = GetRgnBox(area, &a);
    if (kind == NULLREGION) return;
    if (kind == SIMPLEREGION) {
      if (NoArea(u.box) || Covers(a, u.box)) {
        u.box = a;
        return;
      }
      if (Covers(u.box, a)) return;
    }
    MakeComplex(u);
  }
  CombineRgn(u.complex, u.complex, area, RGN_OR);
  Settle(u);
}

void TakeFromUpdate(UpdateArea& u, HRGN area) {
  if (!u.complex) {
    if (NoArea(u.box)) return;
    RECT a;
    const int kind = GetRgnBox(area, &a);
    if (kind == NULLREGION || !Overlap(a, u.box)) return;
    if (kind == SIMPLEREGION && Covers(a, u.box)) {
      u.box = RECT{};
      return;
    }
    MakeComplex(u);
  }
  CombineRgn(u.complex, u.complex, area, RGN_DIFF);
  Settle(u);
}

// Copies what is owed into `to`; answers its kind.
int CopyUpdate(const UpdateArea& u, HRGN to) {
  if (u.complex) return CombineRgn(to, u.complex, nullptr, RGN_COPY);
  if (!SetRectRgn(to, u.box.left, u.box.top, u.box.right, u.box.bottom)) return ERROR;
  return NoArea(u.box) ? NULLREGION : SIMPLEREGION;
}

void ClearUpdate(UpdateArea& u) {
  if (u.complex) DeleteObject(u.complex);
  u = UpdateArea{};
}

bool PaintDue(const Window* w) { return w->frameDue || w->internalPaint || UpdateOwed(w); }

void MarkQueue(const Window* w) {
  if (auto queue = w->queue.lock()) {
    queue->paintMaybe.store(true, std::memory_order_relaxed);
    queue->Wake();
  }
}

// Adds to or takes from a window's update region (`rgn` in client coordinates, null: all
// of it) and, as asked, its children's; tree lock held.
void Invalidate(Window* w, HRGN rgn, UINT flags, std::vector<Window*>& touched) {
  const RECT clientScreen = ClientScreenRect(w);
  HRGN area = CreateRectRgn(0, 0, clientScreen.right - clientScreen.left, clientScreen.bottom - clientScreen.top);
  if (rgn) Combine(area, rgn, RGN_AND);
  if (flags & RDW_INVALIDATE) {
    AddToUpdate(w->update, area);
    if (flags & RDW_ERASE) w->eraseDue = true;
    if (flags & RDW_FRAME) w->frameDue = true;
  }
  if (flags & RDW_VALIDATE) {
    TakeFromUpdate(w->update, area);
    if (flags & RDW_NOERASE) w->eraseDue = false;
    if (flags & RDW_NOFRAME) w->frameDue = false;
  }
  if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
  if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
  touched.push_back(w);
  const bool children =
      !(flags & RDW_NOCHILDREN) && ((flags & RDW_ALLCHILDREN) || !(w->style & WS_CLIPCHILDREN) || !rgn);
  if (children && (rgn || (flags & RDW_ALLCHILDREN))) {
    for (Window* child : w->children) {
      if (!(child->style & WS_VISIBLE)) continue;
      // The part of the area over the child, in the child's client coordinates.
      const RECT childClient = ClientScreenRect(child);
      HRGN part = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(part, area, nullptr, RGN_COPY);
      OffsetRgn(part, clientScreen.left - childClient.left, clientScreen.top - childClient.top);
      RECT box;
      if (GetRgnBox(part, &box) != NULLREGION || (flags & RDW_FRAME))
        Invalidate(child, (flags & RDW_ALLCHILDREN) && !rgn ? nullptr : part, flags, touched);
      DeleteObject(part);
    }
  }
  DeleteObject(area);
}

// `placement`: a position change asks, and the early erase waits for an ancestor that will
// paint over the window anyway.
bool Redraw(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags, bool placement = false) {
  std::vector<HWND> update, erase;
  {
    std::lock_guard<std::mutex> guard(TreeLock());
    Window* w = Find(hwnd);
    if (!w || w->destroyed) {
      SetLastErrorInvalidWindow();
      return false;
    }
    HRGN area = nullptr;
    if (rgn) {
      area = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(area, rgn, nullptr, RGN_COPY);
    } else if (rect) {
      area = RectRegion(*rect);
    }
    std::vector<Window*> touched;
    Invalidate(w, area, flags, touched);
    if (area) DeleteObject(area);
    for (Window* t : touched) {
      if (PaintDue(t)) MarkQueue(t);
      if (flags & RDW_ERASENOW) erase.push_back(t->handle);
      if (flags & RDW_UPDATENOW) update.push_back(t->handle);
    }
  }
  // Parents first: a child draws over what its parent's background left.
  for (HWND h : erase) EraseNow(h, placement);
  for (HWND h : update) UpdateWindow(h);
  return true;
}

HDC MakeWindowDc(HWND hwnd, bool client, HRGN clip) {
  std::shared_ptr<cairo_surface_t> backing;
  POINT origin{};
  SIZE size{};
  gdi::Rects visible;
  bool rtl = false;
  {
    std::lock_guard<std::mutex> guard(TreeLock());
    Window* w = Find(hwnd);
    if (!w || w->destroyed) {
      SetLastErrorInvalidWindow();
      return nullptr;
    }
    Window* top = TopLevelOf(w);
    if (!Backing(top)) return nullptr;
    backing = top->backing;
    const RECT topRect = ScreenRect(top);
    const RECT area = client ? ClientScreenRect(w) : ScreenRect(w);
    origin = POINT{area.left - topRect.left, area.top - topRect.top};
    size = SIZE{area.right - area.left, area.bottom - area.top};
    visible = VisibleOnScreen(w, client);
    gdi::OffsetRegion(visible, -area.left, -area.top);
    rtl = (w->exStyle & WS_EX_LAYOUTRTL) != 0;
  }
  if (clip) visible = gdi::CombineRegions(visible, gdi::RegionRects(clip), RGN_AND);
  // The DC's surface covers the part of the window that lies on the backing; a window
  // reaching past the backing's top or left is shifted back by the viewport.
  cairo_surface_t* pixels = backing.get();
  const int stride = cairo_image_surface_get_stride(pixels);
  const int bw = cairo_image_surface_get_width(pixels), bh = cairo_image_surface_get_height(pixels);
  const int x0 = std::clamp(int(origin.x), 0, bw), y0 = std::clamp(int(origin.y), 0, bh);
  const int x1 = std::clamp(int(origin.x + size.cx), x0, bw), y1 = std::clamp(int(origin.y + size.cy), y0, bh);
  cairo_surface_flush(pixels);
  unsigned char* data = cairo_image_surface_get_data(pixels) + ptrdiff_t(y0) * stride + ptrdiff_t(x0) * 4;
  cairo_surface_t* view =
      cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, std::max(x1 - x0, 0), std::max(y1 - y0, 0), stride);
  static cairo_user_data_key_t keepBacking;
  cairo_surface_set_user_data(view, &keepBacking, cairo_surface_reference(pixels), ReleaseSurface);
  HDC dc = Kx2GdiCreateDcForSurface(view);
  cairo_surface_destroy(view);
  if (!dc) return nullptr;
  gdi::OffsetRegion(visible, origin.x - x0, origin.y - y0);
  kx2::gdi::SetSystemClip(dc, std::move(visible));
  if (origin.x != x0 || origin.y != y0) SetViewportOrgEx(dc, origin.x - x0, origin.y - y0, nullptr);
  if (rtl) SetLayout(dc, LAYOUT_RTL);
  std::lock_guard<std::mutex> guard(DcLock());
  WindowDcs()[dc] = hwnd;
  return dc;
}

// An ancestor that has still to paint and does not clip its children will paint over the
// window: the window's frame and background wait for its own paint, which comes after.
bool AncestorPaintsOver(const Window* w) {
  for (const Window* p = w->parent; p && p->parent; p = p->parent)
    if (!(p->style & WS_CLIPCHILDREN) && PaintDue(p)) return true;
  return false;
}

}  // namespace

void EraseNow(HWND hwnd, bool unlessPaintedOver) {
  bool frame = false;
  {
    std::lock_guard<std::mutex> guard(TreeLock());
    Window* w = Find(hwnd);
    if (!w || w->destroyed || w->threadId != GetCurrentThreadId() || !Visible(w)) return;
    if (unlessPaintedOver && AncestorPaintsOver(w)) return;
    frame = w->frameDue;
    w->frameDue = false;
  }
  if (frame) SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  bool erase = false;
  {
    std::lock_guard<std::mutex> guard(TreeLock());
    Window* w = Find(hwnd);
    if (w && !w->destroyed && Visible(w) && w->eraseDue && UpdateOwed(w)) {
      CopyUpdate(w->update, update);
      w->eraseDue = false;
      erase = true;
    }
  }
  HDC dc = erase ? MakeWindowDc(hwnd, true, update) : nullptr;
  DeleteObject(update);
  if (!dc) return;
  const bool erased = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
  ReleaseDC(hwnd, dc);
  if (erased) return;
  std::lock_guard<std::mutex> guard(TreeLock());
  if (Window* w = Find(hwnd)) w->eraseUnanswered = true;
}

bool TakePaint(ThreadQueue& queue, HWND filter, MSG* out) {
  std::lock_guard<std::mutex> guard(TreeLock());
  bool anyDue = false;
  Window* found = nullptr;
  std::vector<Window*> stack;
  Window* desktop = DesktopLocked();
  for (auto it = desktop->children.rbegin(); it != desktop->children.rend(); ++it) stack.push_back(*it);
  while (!stack.empty() && !found) {
    Window* w = stack.back();
    stack.pop_back();
    if (!(w->style & WS_VISIBLE)) continue;
    if (w->threadId == queue.threadId && PaintDue(w)) {
      anyDue = true;
      bool matches = !filter || filter == w->handle;
      for (Window* a = w->parent; a && !matches; a = a->parent) matches = a->handle == filter;
      if (matches) found = w;
    }
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
  }
  if (!anyDue) queue.paintMaybe.store(false, std::memory_order_relaxed);
  if (!found) return false;
  *out = MSG{found->handle, WM_PAINT, 0, 0, Now32(), CursorPos()};
  return true;
}

void InvalidateAfterPlacement(HWND hwnd, const RECT& oldWindow, bool shown, bool hidden, bool resized, bool moved) {
  HWND parent = nullptr;
  bool child = false;
  {
    std::lock_guard<std::mutex> guard(TreeLock());
    Window* w = Find(hwnd);
    if (!w || w->destroyed || !w->parent) return;
    child = !IsTopLevel(w);
    if (child) parent = w->parent->handle;
  }
  // A child's pixels lie in its top-level window's backing, where a move leaves them
  // behind: it paints again at its new place.
  const bool changed = resized || (moved && child);
  constexpr UINT kAll = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
  // A child just shown is drawn by its next WM_PAINT, frame and background with it.
  const bool drawNow = child ? resized && !shown : shown || resized;
  if (drawNow)
    Redraw(hwnd, nullptr, nullptr, kAll | RDW_ERASENOW, true);
  else if (changed || shown)
    Redraw(hwnd, nullptr, nullptr, kAll);
  if (child && (hidden || changed)) {
    // The parent shows again where the window was.
    RECT where = oldWindow;
    std::lock_guard<std::mutex> guard(TreeLock());
    Window* p = Find(parent);
    if (!p) return;
    const POINT origin = ClientOrigin(p);
    const RECT client = ClientScreenRect(p);
    Shift(where, origin.x - client.left, origin.y - client.top);
    HRGN area = RectRegion(where);
    std::vector<Window*> touched;
    Invalidate(p, area, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN, touched);
    DeleteObject(area);
    for (Window* t : touched)
      if (PaintDue(t)) MarkQueue(t);
  }
}

void DropPaintState(Window* window) {
  // A parent on its way out takes its children with it: neither it nor the siblings (going
  // too) will paint again, so a dying child leaves their update regions alone (updating
  // them made destroying a parent of many children quadratic).
  if (window->parent && window->parent->parent && !window->parent->destroying && (window->style & WS_VISIBLE)) {
    Window* p = window->parent;
    RECT where = ScreenRect(window);
    const RECT client = ClientScreenRect(p);
    Shift(where, -client.left, -client.top);
    HRGN area = RectRegion(where);
    std::vector<Window*> touched;
    Invalidate(p, area, RDW_INVALIDATE | RDW_ERASE, touched);
    DeleteObject(area);
    for (Window* t : touched)
      if (t != window && PaintDue(t)) MarkQueue(t);
  }
  ClearUpdate(window->update);
  if (window->shape) DeleteObject(window->shape);
  window->shape = nullptr;
  window->frameDue = window->eraseDue = window->eraseUnanswered = window->internalPaint = false;
  window->backing.reset();
}

// Compositor access: a copy of the top-level window's pixels and its shape (window
// coordinates); false for a window that has no pixels yet.
bool WindowPixels(HWND hwnd, std::shared_ptr<cairo_surface_t>* pixels, HRGN* shape, RECT* screen) {
  std::lock_guard<std::mutex> guard(TreeLock());
  Window* w = Find(hwnd);
  if (!w || w->destroyed) return false;
  Window* top = TopLevelOf(w);
  if (!Backing(top)) return false;
  *pixels = top->backing;
  *screen = ScreenRect(top);
  *shape = nullptr;
  if (top->shape) {
    *shape = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(*shape, top->shape, nullptr, RGN_COPY);
  }
  return true;
}

}  // namespace kx2::user

using namespace kx2::user;

KX2_EXPORT HDC GetDC(HWND hWnd) {
  return kx2::Guard(HDC{},
                    [&]() -> HDC { return hWnd ? MakeWindowDc(hWnd, true, nullptr) : kx2::gdi::CreateScreenDc(); });
}

KX2_EXPORT HDC GetWindowDC(HWND hWnd) {
  return kx2::Guard(HDC{},
                    [&]() -> HDC { return hWnd ? MakeWindowDc(hWnd, false, nullptr) : kx2::gdi::CreateScreenDc(); });
}

KX2_EXPORT int ReleaseDC(HWND, HDC hDC) {
  return kx2::Guard(0, [&]() -> int {
    {
      std::lock_guard<std::mutex> guard(DcLock());
      auto it = WindowDcs().find(hDC);
      if (it != WindowDcs().end()) {
        WindowDcs().erase(it);
        DeleteDC(hDC);
        return 1;
      }
    }
    return kx2::gdi::ReleaseScreenDc(hDC);
  });
}

KX2_EXPORT HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  if (kx2::RejectNotAPointer(lpPaint)) return nullptr;
  return kx2::Guard(HDC{}, [&]() -> HDC {
    if (!lpPaint) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    *lpPaint = PAINTSTRUCT{};
    bool frame = false;
    {
      std::lock_guard<std::mutex> guard(TreeLock());
      Window* w = Find(hWnd);
      if (!w || w->destroyed) {
        SetLastErrorInvalidWindow();
        return nullptr;
      }
      frame = w->frameDue;
      w->frameDue = false;
    }
    if (frame) SendMessageW(hWnd, WM_NCPAINT, 1, 0);
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    bool erase = false, unanswered = false;
    {
      std::lock_guard<std::mutex> guard(TreeLock());
      Window* w = Find(hWnd);
      if (!w || w->destroyed) {
        DeleteObject(update);
        SetLastErrorInvalidWindow();
        return nullptr;
      }
      CopyUpdate(w->update, update);
      ClearUpdate(w->update);
      erase = w->eraseDue;
      unanswered = w->eraseUnanswered;
      w->eraseDue = w->eraseUnanswered = false;
      w->internalPaint = false;
    }
    HDC dc = MakeWindowDc(hWnd, true, update);
    GetRgnBox(update, &lpPaint->rcPaint);
    DeleteObject(update);
    if (!dc) return nullptr;
    lpPaint->hdc = dc;
    lpPaint->fErase = (erase && !SendMessageW(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) || unanswered;
    return dc;
  });
}

KX2_EXPORT BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (kx2::NotAPointer(lpPaint)) return TRUE;  // it always answers nonzero
  return kx2::Guard(FALSE, [&]() -> BOOL {
    if (!lpPaint || !lpPaint->hdc) return FALSE;
    return ReleaseDC(hWnd, lpPaint->hdc) ? TRUE : FALSE;
  });
}

KX2_EXPORT BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  if (lprcUpdate && kx2::RejectNotAPointer(lprcUpdate)) return FALSE;
  return kx2::Guard(FALSE, [&]() -> BOOL {
    if (!hWnd) hWnd = GetDesktopWindow();
    return Redraw(hWnd, lprcUpdate, hrgnUpdate, flags) ? TRUE : FALSE;
  });
}

KX2_EXPORT BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  if (lpRect && kx2::RejectNotAPointer(lpRect)) return FALSE;  // NULL: the whole client area
  return RedrawWindow(hWnd, lpRect, nullptr, RDW_INVALIDATE | (bErase ? RDW_ERASE : 0));
}

KX2_EXPORT BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  return RedrawWindow(hWnd, nullptr, hRgn, RDW_INVALIDATE | (bErase ? RDW_ERASE : 0));
}

KX2_EXPORT BOOL ValidateRect(HWND hWnd, const RECT* lpRect) {
  if (kx2::RejectBadOptional(lpRect)) return FALSE;
  return RedrawWindow(hWnd, lpRect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

KX2_EXPORT BOOL ValidateRgn(HWND hWnd, HRGN hRgn) {
  return RedrawWindow(hWnd, nullptr, hRgn, RDW_VALIDATE | RDW_NOCHILDREN);
}

// With bErase the window's frame and background owed are drawn first, so the update
// left is what WM_PAINT still has to draw.
KX2_EXPORT int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  return kx2::Guard(ERROR, [&]() -> int {
    if (bErase) EraseNow(hWnd);
    std::lock_guard<std::mutex> guard(TreeLock());
    Window* w = Find(hWnd);
    if (!w || w->destroyed || !hRgn) return ERROR;
    return CopyUpdate(w->update, hRgn);
  });
}

KX2_EXPORT BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  if (kx2::RejectBadOptional(lpRect)) return FALSE;
  return kx2::Guard(FALSE, [&]() -> BOOL {
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetUpdateRgn(hWnd, rgn, bErase);
    RECT box{};
    if (kind != ERROR) GetRgnBox(rgn, &box);
    DeleteObject(rgn);
    if (lpRect) *lpRect = box;
    if (kind == SIMPLEREGION || kind == COMPLEXREGION) return TRUE;
    // A frame still owed is part of what needs drawing, though it lies outside the client.
    std::lock_guard<std::mutex> guard(TreeLock());
    Window* w = Find(hWnd);
    return w && !w->destroyed && w->frameDue ? TRUE : FALSE;
  });
}

KX2_EXPORT BOOL UpdateWindow(HWND hWnd) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    std::vector<HWND> due;
    {
      std::lock_guard<std::mutex> guard(TreeLock());
      Window* w = Find(hWnd);
      if (!w || w->destroyed) {
        SetLastErrorInvalidWindow();
        return FALSE;
      }
      std::vector<Window*> stack{w};
      while (!stack.empty()) {
        Window* c = stack.back();
        stack.pop_back();
        if (!Visible(c)) continue;
        if (PaintDue(c) && c->threadId == GetCurrentThreadId()) due.push_back(c->handle);
        for (auto it = c->children.rbegin(); it != c->children.rend(); ++it) stack.push_back(*it);
      }
    }
    for (HWND h : due) {
      bool still = false;
      {
        std::lock_guard<std::mutex> guard(TreeLock());
        Window* c = Find(h);
        still = c && !c->destroyed && PaintDue(c);
      }
      if (still) SendMessageW(h, WM_PAINT, 0, 0);
    }
    return TRUE;
  });
}

KX2_EXPORT int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
  return kx2::Guard(0, [&]() -> int {
    {
      std::lock_guard<std::mutex> guard(TreeLock());
      Window* w = Find(hWnd);
      if (!w || w->destroyed) {
        SetLastErrorInvalidWindow();
        return 0;
      }
      if (w->shape) DeleteObject(w->shape);
      w->shape = hRgn;
    }
    if (bRedraw) RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return 1;
  });
}

KX2_EXPORT int GetWindowRgn(HWND hWnd, HRGN hRgn) {
  return kx2::Guard(ERROR, [&]() -> int {
    std::lock_guard<std::mutex> guard(TreeLock());
    Window* w = Find(hWnd);
    if (!w || w->destroyed || !w->shape || !hRgn) return ERROR;
    return CombineRgn(hRgn, w->shape, nullptr, RGN_COPY);
  });
}
