// Painting scroll-bar controls and size grips from the skin.
#include "ornatex/controls/scroll_bar_object.h"

#include <win/user.h>
#include <win/uxtheme.h>

#include "ornatex/controls/control_pattern.h"
#include "ornatex/controls/scroll_bar.h"
#include "ornatex/draw/buffer_dc.h"
#include "ornatex/schema/schema.h"
#include "ornatex/schema/skin_class.h"
#include "message_point.h"

IMPLEMENT_DYNCREATE(CKtkSkinObjectScrollBar, CKtkSkinObjectFrame)

namespace {

// kSizeGrip is one of the two bits tested by kSizeBoxStyles; a size box without it gets only the
// background fill in DrawScrollBar, with no grip drawn.
constexpr DWORD kSizeBoxStyles = 0x18;  // SBS_SIZEBOX | SBS_SIZEGRIP
constexpr DWORD kSizeGrip = 0x10;

}  // namespace

BEGIN_MESSAGE_MAP(CKtkSkinObjectScrollBar, CKtkSkinObjectFrame)
ON_MESSAGE(WM_CREATE, OnCreateScrollBar)
ON_MESSAGE(WM_PAINT, OnPaintScrollBar)
ON_MESSAGE(WM_PRINTCLIENT, OnPrintClientScrollBar)
ON_MESSAGE(WM_ENABLE, OnEnableScrollBar)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMoveScrollBar)
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeaveScrollBar)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDownScrollBar)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDownScrollBar)
ON_MESSAGE(SBM_SETSCROLLINFO, OnSetScrollInfo)
ON_MESSAGE(SBM_SETPOS, OnSetPos)
ON_MESSAGE(SBM_GETSCROLLINFO, OnGetScrollInfo)
ON_MESSAGE(WM_SETFOCUS, OnSetFocusScrollBar)
END_MESSAGE_MAP()

CKtkSkinObjectScrollBar::CKtkSkinObjectScrollBar() {
  // The skin class is looked up by this name, and the info record is marked as a standalone
  // control bar rather than a window's own scroll bar.
  m_skinClassName = u"SCROLLBAR";
  m_info.nKind = KTK_SB_CTL;
}

// Either bit makes the window a size box, and a size box has no arrows or thumb: mouse handling
// then falls back to Default and TrackHot does nothing.
BOOL CKtkSkinObjectScrollBar::IsSizeBox() const {
  return (static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)) & kSizeBoxStyles) != 0;
}

void CKtkSkinObjectScrollBar::DrawScrollBar(HDC dc) {
  CKtkSkinManagerSchema* schema = GetSchema();
  if (!schema) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  CKtkBufferDC buffer(dc, client);
  // When the buffer could not make its own DC, drawing goes straight to the caller's DC without
  // buffering.
  HDC target = buffer.GetSafeHdc() ? buffer.GetSafeHdc() : dc;
  const DWORD style = static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
  // A size box returns before the layout step, so m_info keeps whatever the last bar layout left
  // in it.
  if (style & kSizeBoxStyles) {
    KtkFillControlBackground(this, target, client, WM_CTLCOLORSTATIC);
    if (style & kSizeGrip)
      if (CKtkSkinManagerClass* scrollClass = GetSkinClass())
        scrollClass->DrawThemeBackground(target, SBP_SIZEBOX, 1, client);
    return;
  }
  // The orientation is reread from the style on each paint, so a style change is followed by the
  // next draw.
  m_info.bVertical = (style & SBS_VERT) ? TRUE : FALSE;
  m_info.nKind = KTK_SB_CTL;
  m_info.bShown = TRUE;
  // While a thumb drag is in progress the layout is not recomputed, so the thumb stays where the
  // tracking code placed it instead of jumping back to the stored position.
  const bool dragging = m_pScrollTracking && m_pScrollTracking->bDragging;
  if (!dragging) KtkScrollBarLayout(this, &m_info);
  schema->DrawScrollBar(target, this, &m_info);
}

// Paints at once outside WM_PAINT, for the SBM_ messages whose caller asked for a redraw; a hidden
// bar is skipped.
void CKtkSkinObjectScrollBar::DrawNow() {
  if (!::IsWindowVisible(m_hWnd)) return;
  HDC dc = ::GetDC(m_hWnd);
  if (!dc) return;
  DrawScrollBar(dc);
  ::ReleaseDC(m_hWnd, dc);
}

// The point (-1,-1) comes from mouse leave and clears the hot part to 0. Repeated moves over the
// same part return early with no repaint, and leave tracking is requested only while some part is
// hot, so the leave message can clear it.
void CKtkSkinObjectScrollBar::TrackHot(POINT client) {
  if (IsSizeBox()) return;
  const int hot = client.x == -1 && client.y == -1 ? 0 : KtkScrollBarHitTest(&m_info, client);
  if (hot == m_info.nHitCode) return;
  m_info.nHitCode = hot;
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  if (hot) KtkTrackMouseLeave(m_hWnd);
}

// The whole client is invalidated with erase after creation, so the first paint goes through the
// skin.
LRESULT CKtkSkinObjectScrollBar::OnCreateScrollBar(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = OnCreateMessage(wParam, lParam);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return result;
}

LRESULT CKtkSkinObjectScrollBar::OnPaintScrollBar(WPARAM wParam, LPARAM lParam) {
  if (!IsSkinActive()) return Default();
  return KtkHandlePaint(this, WM_PAINT, wParam, lParam, [this](HDC dc, const RECT&) { DrawScrollBar(dc); });
}

LRESULT CKtkSkinObjectScrollBar::OnPrintClientScrollBar(WPARAM wParam, LPARAM lParam) {
  if (!IsSkinActive()) return Default();
  // Drawn whatever the flags ask.
  return KtkHandlePaint(
      this, WM_PRINTCLIENT, wParam, lParam, [this](HDC dc, const RECT&) { DrawScrollBar(dc); }, TRUE);
}

// Default runs first so the enabled state has changed before the repaint is queued.
LRESULT CKtkSkinObjectScrollBar::OnEnableScrollBar(WPARAM, LPARAM) {
  const LRESULT result = Default();
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  return result;
}

LRESULT CKtkSkinObjectScrollBar::OnMouseMoveScrollBar(WPARAM, LPARAM lParam) {
  if (IsSizeBox()) return Default();
  TrackHot(PointOfLParam(lParam));
  return 0;
}

LRESULT CKtkSkinObjectScrollBar::OnMouseLeaveScrollBar(WPARAM, LPARAM) {
  TrackHot(POINT{-1, -1});
  return 0;
}

// Double clicks arrive here too through the message map. Tracking starts only for a shown bar with
// no drag already running; the layout is refreshed first so the hit test uses the current
// geometry, and a held Shift key is passed on.
LRESULT CKtkSkinObjectScrollBar::OnLButtonDownScrollBar(WPARAM, LPARAM lParam) {
  if (IsSizeBox()) return Default();
  if (m_info.bShown && !m_pScrollTracking) {
    KtkScrollBarLayout(this, &m_info);
    KtkScrollBarStartTracking(this, PointOfLParam(lParam), &m_info, ::GetKeyState(VK_SHIFT) < 0);
  }
  return 0;
}

LRESULT CKtkSkinObjectScrollBar::OnSetScrollInfo(WPARAM wParam, LPARAM lParam) {
  // The default handler is told not to redraw, so the system's own look is never painted; the skin
  // then draws at once only when the caller's wParam asked for a redraw.
  const LRESULT result = DefWindowProc(SBM_SETSCROLLINFO, FALSE, lParam);
  if (wParam) DrawNow();
  return result;
}

LRESULT CKtkSkinObjectScrollBar::OnSetPos(WPARAM wParam, LPARAM lParam) {
  // For SBM_SETPOS the redraw flag is lParam, so it is cleared for the default handler and
  // honoured here through DrawNow.
  const LRESULT result = DefWindowProc(SBM_SETPOS, wParam, FALSE);
  if (lParam) DrawNow();
  return result;
}

LRESULT CKtkSkinObjectScrollBar::OnGetScrollInfo(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = Default();
  auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
  // While this bar's own info is being dragged, the track position comes from the tracking state
  // rather than the default answer; a drag on another bar leaves the default value.
  if (info && (info->fMask & SIF_TRACKPOS) && m_pScrollTracking && m_pScrollTracking->pPosInfo == &m_info)
    info->nTrackPos = m_pScrollTracking->nTrackPos;
  return result;
}

// Focus is swallowed: the message never reaches the default procedure.
LRESULT CKtkSkinObjectScrollBar::OnSetFocusScrollBar(WPARAM, LPARAM) { return 0; }
