// A library the platform's tests load and unload: a window class of its own with a message
// map, so that dispatch learns about a map that later goes with its module.
#include <win/afx.h>

namespace {

class MapProbeWnd : public CWnd {
 public:
  static const AFX_MSGMAP* Map() { return GetThisMessageMap(); }
  DECLARE_MESSAGE_MAP()

 protected:
  LRESULT OnProbe(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam) + 1000; }
};

BEGIN_MESSAGE_MAP(MapProbeWnd, CWnd)
ON_MESSAGE(WM_USER + 1, OnProbe)
END_MESSAGE_MAP()

}  // namespace

KX2_EXPORT CWnd* AfxMapProbeMake() { return new MapProbeWnd; }
KX2_EXPORT void AfxMapProbeFree(CWnd* wnd) { delete wnd; }
KX2_EXPORT const AFX_MSGMAP* AfxMapProbeMap() { return MapProbeWnd::Map(); }
