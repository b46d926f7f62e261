// What the window system asks of GDI beyond the public calls: the visible region of a
// window DC and the system colour brushes.
#pragma once

#include <vector>

#include "win/types.h"

namespace kx2::gdi {

// Sets a DC's system clip (device units; null removes it). The application's clip calls
// never reach it, so drawing stays inside the region whatever the application selects.
bool SetSystemClip(HDC hdc, HRGN region);
// The same from a region's banded rectangles (RegionOps.h), with no region handle made.
bool SetSystemClip(HDC hdc, std::vector<RECT> rects);
// A region's banded rectangles; none for a handle that is no region.
std::vector<RECT> RegionRects(HRGN region);
// A solid brush DeleteObject leaves alone, as it does the stock objects.
HBRUSH CreateSystemBrush(COLORREF colour);

}  // namespace kx2::gdi
