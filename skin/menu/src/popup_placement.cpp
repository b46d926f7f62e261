// Where a skinned popup goes on the screen: a submenu beside (or under) its parent item,
// a tracked popup at its point, both kept on the monitor they start on.
#include <algorithm>

#include <win/user.h>

#include "ornatex/core/monitor_service.h"
#include "ornatex/menu/popup_menu.h"

namespace {

bool Overlaps(const RECT& a, const RECT& b) {
  // Strict tests, so rectangles that only share an edge do not overlap.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

POINT CKtkSkinPopupMenu::PlaceSubmenu(CKtkSkinPopupMenu* parent, const RECT& item, int width, int height) {
  const bool underBar = parent && parent->bar;
  // Under a bar the submenu drops from the item's bottom-left; otherwise it opens beside the item
  // overlapping it by 3, e.g. right 300 and top 50 give (297, 47).
  POINT at = underBar ? POINT{item.left, item.bottom} : POINT{item.right - 3, item.top - 3};
  // The monitor is picked from this first guess, and the later clamps use its area.
  const RECT bounds = KtkMultiMonitor().GetMonitorArea(at);
  const HWND owner = m_hOwner;
  if (underBar) {
    if (owner && ::IsIconic(owner)) {
      at.y = item.top - height;
      if (at.y < bounds.top) at.y = item.bottom;
    }
    if (owner && (::GetWindowLongW(owner, GWL_EXSTYLE) & (WS_EX_LAYOUTRTL | WS_EX_RIGHT))) {
      at.x = item.right - width;
      m_bDroppedLeft = TRUE;
    }
    at.x = std::min<LONG>(at.x, bounds.right - width);
  } else {
    const LONG left = item.left - width + 3;
    // A parent that dropped left sends its child left too when that fits; running off the right
    // also sends it left.
    if ((parent && parent->m_bDroppedLeft && left >= bounds.left) || at.x + width > bounds.right) {
      at.x = left;
      m_bDroppedLeft = TRUE;
    }
  }
  if (at.y + height > bounds.bottom) {
    // Too low: a bar's submenu goes above the bar row, others end at the item's bottom; failing
    // that, it is pinned to the monitor's bottom.
    at.y = underBar ? at.y - height - ::GetSystemMetrics(SM_CYMENUSIZE) : item.bottom - height;
    if (at.y < bounds.top || at.y + height > bounds.bottom) at.y = bounds.bottom - height;
  }
  at.x = std::max(at.x, bounds.left);
  at.y = std::max(at.y, bounds.top);
  const RECT inner{at.x + 3, at.y + 3, at.x + width - 3, at.y + height - 3};
  // If the popup less its 3-pixel margin still covers the item, it moves right of the item, or
  // left if right runs off, and stays if left does not fit either.
  if (Overlaps(inner, item)) {
    LONG x = item.right;
    if (x + width > bounds.right) x = item.left - width;
    if (x >= bounds.left) at.x = x;
  }
  return at;
}

POINT CKtkSkinPopupMenu::PlaceTrackedPopup(POINT point, int width, int height, UINT flags, const RECT* exclusion) {
  const RECT bounds = KtkMultiMonitor().GetMonitorArea(point);
  RECT exclude{};
  // The exclusion is clipped to the monitor and ignored if they do not meet.
  if (exclusion && !::IntersectRect(&exclude, exclusion, &bounds)) exclude = RECT{};
  auto overlapsExclusion = [&](POINT at) {
    const RECT box{at.x, at.y, at.x + width, at.y + height};
    return exclude.right > exclude.left && exclude.bottom > exclude.top && Overlaps(box, exclude);
  };
  POINT at = point;
  if (at.x + width > bounds.right) {
    // e.g. x 1800, width 200, right edge 1920: the popup ends at the point, starting at 1600.
    if ((flags & TPM_CENTERALIGN) || at.x - width < bounds.left || at.x >= bounds.right)
      at.x = bounds.right - width;
    else
      at.x -= width;
    m_bDroppedLeft = TRUE;
    // If that lands on the exclusion, the popup goes just left of it.
    if (overlapsExclusion(at)) at.x = exclude.left - width;
  }
  if (at.x < bounds.left) {
    at.x += width;
    if ((flags & TPM_CENTERALIGN) || at.x < bounds.left || at.x + width > bounds.right) at.x = bounds.left;
  }
  if (at.y + height > bounds.bottom) {
    if ((flags & TPM_VCENTERALIGN) || at.y - height < bounds.top || at.y >= bounds.bottom)
      at.y = bounds.bottom - height;
    else
      at.y -= height;
    if (overlapsExclusion(at)) at.y = exclude.top - height;
  }
  if (at.y < bounds.top) {
    at.y += height;
    if ((flags & TPM_VCENTERALIGN) || at.y < bounds.top || at.y + height > bounds.bottom) at.y = bounds.top;
  }
  return at;
}
