// Rectangle arithmetic (win/user_rect.h).
#include <algorithm>

#include "kx2/PointerArgs.h"
#include "win/user_rect.h"

namespace {

// Edges are exclusive and inverted sides count too, so {0,0,0,5} and {5,0,0,5} are both empty.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// The four values are stored as given, not reordered; an inverted rectangle stays inverted and
// Empty treats it as empty.
KX2_EXPORT BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
  if (kx2::RejectNotAPointer(lprc)) return FALSE;
  *lprc = RECT{xLeft, yTop, xRight, yBottom};
  return TRUE;
}

KX2_EXPORT BOOL SetRectEmpty(LPRECT lprc) { return SetRect(lprc, 0, 0, 0, 0); }

KX2_EXPORT BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
  if (kx2::RejectNotAPointer(lprcDst) || kx2::RejectNotAPointer(lprcSrc)) return FALSE;
  *lprcDst = *lprcSrc;
  return TRUE;
}

// Each side moves outward by dx or dy, so negative values shrink it: {0,0,10,10} with dx=-3, dy=0
// becomes {3,0,7,10}.
KX2_EXPORT BOOL InflateRect(LPRECT lprc, int dx, int dy) {
  if (kx2::RejectNotAPointer(lprc)) return FALSE;
  if (!lprc) return FALSE;
  lprc->left -= dx;
  lprc->right += dx;
  lprc->top -= dy;
  lprc->bottom += dy;
  return TRUE;
}

KX2_EXPORT BOOL OffsetRect(LPRECT lprc, int dx, int dy) {
  if (kx2::RejectNotAPointer(lprc)) return FALSE;
  if (!lprc) return FALSE;
  lprc->left += dx;
  lprc->right += dx;
  lprc->top += dy;
  lprc->bottom += dy;
  return TRUE;
}

// A rejected pointer answers TRUE, reading as an empty rectangle rather than as an error.
KX2_EXPORT BOOL IsRectEmpty(const RECT* lprc) { return kx2::RejectNotAPointer(lprc) || Empty(*lprc); }

KX2_EXPORT BOOL EqualRect(const RECT* a, const RECT* b) {
  if (kx2::RejectNotAPointer(a) || kx2::RejectNotAPointer(b)) return FALSE;
  if (!a || !b) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// Left and top edges are inside, right and bottom are not: in {0,0,10,10}, (9,9) is inside and
// (10,5) is not.
KX2_EXPORT BOOL PtInRect(const RECT* lprc, POINT pt) {
  return !kx2::RejectNotAPointer(lprc) && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top &&
         pt.y < lprc->bottom;
}

KX2_EXPORT BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (kx2::RejectNotAPointer(dst)) return FALSE;
  // dst is zeroed even when a source is rejected, so the caller never reads what it held before.
  if (kx2::RejectNotAPointer(a) || kx2::RejectNotAPointer(b)) {
    *dst = RECT{};
    return FALSE;
  }
  // The overlap runs from the larger start to the smaller end: {0,0,10,10} and {5,5,20,20} give
  // {5,5,10,10}.
  const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
               std::min(a->bottom, b->bottom)};
  // Disjoint inputs leave r inverted or zero-width; dst gets all zeros instead.
  if (Empty(r)) {
    *dst = RECT{};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

KX2_EXPORT BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (kx2::RejectNotAPointer(dst) || kx2::RejectBadOptional(a) || kx2::RejectBadOptional(b)) return FALSE;
  // A null or empty source is left out; with only one usable source, that source is copied
  // unchanged.
  const bool useA = a && !Empty(*a), useB = b && !Empty(*b);
  if (!useA && !useB) {
    *dst = RECT{};
    return FALSE;
  }
  if (!useA) {
    *dst = *b;
  } else if (!useB) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}

KX2_EXPORT BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (kx2::RejectNotAPointer(dst) || kx2::RejectNotAPointer(a) || kx2::RejectBadOptional(b)) return FALSE;
  RECT r = *a;
  RECT common{};
  // A piece is cut only when the overlap spans all of a's width or height and touches one of its
  // edges; otherwise a is returned whole.
  if (b && IntersectRect(&common, a, b)) {
    const bool fullWidth = common.left == a->left && common.right == a->right;
    const bool fullHeight = common.top == a->top && common.bottom == a->bottom;
    // With a {0,0,10,10} and b {0,0,10,4}, the overlap spans the full width at the top, so r
    // becomes {0,4,10,10}; if b covers all of a, top meets bottom and r is empty.
    if (fullWidth && common.top == a->top)
      r.top = common.bottom;
    else if (fullWidth && common.bottom == a->bottom)
      r.bottom = common.top;
    else if (fullHeight && common.left == a->left)
      r.left = common.right;
    else if (fullHeight && common.right == a->right)
      r.right = common.left;
  }
  *dst = r;
  if (Empty(r)) {
    *dst = RECT{};
    return FALSE;
  }
  return TRUE;
}
