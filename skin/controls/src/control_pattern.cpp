// The background, colours and border every control's skin object handles alike.
#include "ornatex/controls/control_pattern.h"

#include <win/gdi.h>
#include <win/user.h>
#include <win/user_input.h>
#include <win/user_paint.h>

#include "ornatex/core/skin_metrics.h"
#include "ornatex/core/skin_object.h"

namespace {

constexpr int kButtonFace = 15;  // COLOR_BTNFACE

// Falls back to the system brush for the same index when there is no object, no metrics, or the
// metrics hold no brush for it.
HBRUSH SkinBrush(CKtkSkinObject* object, int index) {
  CKtkSkinManagerMetrics* metrics = object ? object->GetMetrics() : nullptr;
  HBRUSH brush = metrics ? metrics->GetBrush(index) : nullptr;
  return brush ? brush : ::GetSysColorBrush(index);
}

}  // namespace

// The parent gets the DC as wParam and the control as lParam. With no object, window or parent the
// reply is 0, which KtkFillControlBackground reads as "no answer".
LRESULT KtkAskControlBackground(CKtkSkinObject* object, HDC dc, UINT message) {
  HWND window = object ? object->m_hWnd : nullptr;
  HWND parent = window ? ::GetParent(window) : nullptr;
  if (!parent) return 0;
  return ::SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window));
}

HBRUSH KtkFillControlBackground(CKtkSkinObject* object, HDC dc, const RECT& rect, UINT message) {
  const LRESULT reply = KtkAskControlBackground(object, dc, message);
  HBRUSH brush;
  // The reply is read three ways: 0 gives the skin's button face, 1 to 30 are a colour index plus
  // one (reply 6 gives index 5), and anything larger is taken as a brush handle.
  if (reply == 0)
    brush = SkinBrush(object, kButtonFace);
  else if (reply >= 1 && reply <= 30)
    brush = SkinBrush(object, static_cast<int>(reply) - 1);
  else
    brush = reinterpret_cast<HBRUSH>(reply);
  ::FillRect(dc, &rect, brush);
  // The brush is returned for the caller's use only; this function neither creates nor deletes it.
  return brush;
}

BOOL KtkShowsFocusCue(HWND window) {
  // The cue shows only for the focused window, and then only while its UI state does not hide
  // focus rectangles.
  if (!window || ::GetFocus() != window) return FALSE;
  return (::SendMessageW(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0;
}

BOOL KtkHidesAccelerators(HWND window) {
  return window && (::SendMessageW(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL) != 0;
}

void KtkDrawFocusCue(HDC dc, const RECT& rect) {
  // Black text on white fixes the dotted pattern whatever colours the caller left in the DC; both
  // are restored after drawing.
  const COLORREF text = ::SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF back = ::SetBkColor(dc, RGB(255, 255, 255));
  ::DrawFocusRect(dc, &rect);
  ::SetTextColor(dc, text);
  ::SetBkColor(dc, back);
}

void KtkTrackMouseLeave(HWND window) {
  // A leave request ends once WM_MOUSELEAVE is sent, so callers repeat it on each move, as the
  // spin's mouse-move handler does.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, HOVER_DEFAULT};
  ::TrackMouseEvent(&track);
}

LRESULT KtkHandlePaint(CKtkSkinObject* object, UINT message, WPARAM wParam, LPARAM lParam,
                       const std::function<void(HDC, const RECT&)>& paint, BOOL always) {
  RECT client{};
  ::GetClientRect(object->m_hWnd, &client);
  // WM_PRINTCLIENT paints into the DC in wParam. Only a call without `always` and without
  // PRF_CLIENT goes to the default handling; a null DC paints nothing but still returns 1.
  if (message == WM_PRINTCLIENT) {
    if (!always && !(lParam & PRF_CLIENT)) return object->Default();
    if (wParam) paint(reinterpret_cast<HDC>(wParam), client);
    return 1;
  }
  // The WM_PAINT path paints through the object's paint DC. If that DC is null nothing is drawn,
  // yet 0 is still returned.
  CKtkSkinObjectPaintDC dc(object);
  if (dc.GetSafeHdc()) paint(dc.GetSafeHdc(), client);
  return 0;
}
