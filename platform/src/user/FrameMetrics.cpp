// AdjustWindowRectEx: the window rectangle around a client rectangle, from the style alone
// (the sizes of the classic frame). The frame drawing's WM_NCCALCSIZE takes its widths from
// here.
#include "kx2/ErrorBoundary.h"
#include "kx2/PointerArgs.h"
#include "user/Core.h"

namespace {

// The frame's width on one side, in Windows' terms: an outer edge (a static edge's one
// pixel, or the raised edge of dialog, sizing and modal frames), the sizing border, the
// line of a border or dialog frame, and a client edge. A captioned frame that cannot be
// sized comes to SM_CXFIXEDFRAME, one that can to SM_CXSIZEFRAME.
int FrameWidth(DWORD style, DWORD exStyle, bool horizontal) {
  const int border = GetSystemMetrics(horizontal ? SM_CXBORDER : SM_CYBORDER);
  const int edge = GetSystemMetrics(horizontal ? SM_CXEDGE : SM_CYEDGE);
  const bool modal = (exStyle & WS_EX_DLGMODALFRAME) != 0;
  int width = 0;
  if ((exStyle & WS_EX_STATICEDGE) && !modal)
    width += border;
  else if (modal || (style & (WS_THICKFRAME | WS_DLGFRAME)))
    width += edge;
  if (style & WS_THICKFRAME)
    width += GetSystemMetrics(horizontal ? SM_CXSIZEFRAME : SM_CYSIZEFRAME) -
             GetSystemMetrics(horizontal ? SM_CXFIXEDFRAME : SM_CYFIXEDFRAME);
  if ((style & (WS_BORDER | WS_DLGFRAME)) || modal) width += border;
  if (exStyle & WS_EX_CLIENTEDGE) width += edge;
  return width;
}

}  // namespace

KX2_EXPORT BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (kx2::RejectNotAPointer(lpRect)) return FALSE;
  return kx2::Guard(FALSE, [&]() -> BOOL {
    if (!lpRect) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const int dx = FrameWidth(dwStyle, dwExStyle, true), dy = FrameWidth(dwStyle, dwExStyle, false);
    // Only WS_CAPTION makes a caption; an overlapped window's creation adds it.
    int top = dy;
    if ((dwStyle & WS_CAPTION) == WS_CAPTION)
      top += GetSystemMetrics((dwExStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    if (bMenu) top += GetSystemMetrics(SM_CYMENU);
    lpRect->left -= dx;
    lpRect->right += dx;
    lpRect->top -= top;
    lpRect->bottom += dy;
    return TRUE;
  });
}

KX2_EXPORT BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
  return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}
