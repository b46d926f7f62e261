// Tracking a held scroll bar, the frame's and the scroll bar control's alike.
#include "ScrollTrack.h"

#include "CaptureLoop.h"
#include "ClassicFrame.h"

namespace kx2::user32 {
namespace {

constexpr UINT_PTR kRepeatTimer = 0xFFF0;  // the tracking window's own timer id while a bar is held

// Which part of a bar a point is on; -1 for none.
int ScrollPartAt(const ScrollParts& p, POINT pt) {
  // The two arrays are parallel; the first part containing the point wins.
  const RECT* parts[] = {&p.lineUp, &p.pageUp, &p.thumb, &p.pageDown, &p.lineDown};
  const int codes[] = {SB_LINEUP, SB_PAGEUP, SB_THUMBTRACK, SB_PAGEDOWN, SB_LINEDOWN};
  for (int i = 0; i < 5; ++i)
    if (PtInRect(parts[i], pt)) return codes[i];
  return -1;
}

void Send(const ScrollTrackSite& site, WORD request, int position) {
  HWND target = site.Target();
  if (!target) return;
  // Only the low 16 bits of the position fit in wParam: 70000 arrives as 4464. lParam is the
  // control, which is null for a frame bar.
  SendMessageW(target, site.Vertical() ? WM_VSCROLL : WM_HSCROLL,
               MAKEWPARAM(request, static_cast<WORD>(position & 0xFFFF)), reinterpret_cast<LPARAM>(site.Control()));
}

}  // namespace

void TrackScrollBar(ScrollTrackSite& site, POINT screen) {
  HWND hwnd = site.Window();
  const bool vertical = site.Vertical();
  const RECT bar = site.Bar();
  SCROLLINFO info = site.Info();
  ScrollParts parts = LayoutScrollBar(bar, vertical, info, IsWindowEnabled(hwnd));
  const int part = ScrollPartAt(parts, site.ToBar(screen));
  // A press on no part takes no capture and sends nothing.
  if (part < 0) return;
  const UINT doubleClick = GetDoubleClickTime();
  // Timing follows the double-click time: at 500 ms, the first repeat comes after 400 ms and later
  // ones every 50 ms.
  const UINT firstRepeat = doubleClick * 4 / 5, repeat = doubleClick / 10;
  SetCapture(hwnd);
  site.ShowPressed(part);
  const auto along = [&](POINT pt) { return vertical ? pt.y : pt.x; };
  // grab is the press's offset within the thumb, so dragging keeps that offset under the mouse.
  // The position is measured from trackStart, the end of the line-up arrow.
  const int grab = along(site.ToBar(screen)) - (vertical ? parts.thumb.top : parts.thumb.left);
  const int trackStart = vertical ? parts.lineUp.bottom : parts.lineUp.right;
  int trackPos = info.nPos;
  if (part == SB_THUMBTRACK) {
    site.TrackPosition(trackPos, true);
  } else {
    // Arrows and page areas act once at the press, then again on each timer tick.
    Send(site, static_cast<WORD>(part), 0);
    SetTimer(hwnd, kRepeatTimer, firstRepeat, nullptr);
  }
  bool over = true;
  MSG msg{};
  while (NextCapturedMessage(hwnd, &msg)) {
    if (msg.message == WM_TIMER) {
      // Other timers are dispatched so that they keep running during the drag.
      if (msg.hwnd != hwnd || msg.wParam != kRepeatTimer) {
        DispatchMessageW(&msg);
        continue;
      }
      // After the first, longer delay, the timer switches to the faster repeat.
      SetTimer(hwnd, kRepeatTimer, repeat, nullptr);
      // The track repeats only while the thumb has not reached the mouse.
      parts = LayoutScrollBar(bar, vertical, site.Info(), true);
      POINT cursor{};
      GetCursorPos(&cursor);
      // Paging stops once the thumb reaches the cursor, because the part under the cursor then
      // becomes the thumb.
      if (over && ScrollPartAt(parts, site.ToBar(cursor)) == part) Send(site, static_cast<WORD>(part), 0);
      continue;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) break;
    if (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP) continue;
    const POINT pt = site.ToBar(msg.pt);
    if (part == SB_THUMBTRACK) {
      const int position = PositionAtThumb(bar, vertical, info, along(pt) - grab - trackStart);
      // Only a changed position is reported, so small moves within one position send nothing.
      if (position != trackPos) {
        trackPos = position;
        site.TrackPosition(trackPos, true);
        Send(site, SB_THUMBTRACK, trackPos);
      }
    } else {
      const bool now = ScrollPartAt(LayoutScrollBar(bar, vertical, site.Info(), true), pt) == part;
      if (now != over) {
        over = now;
        site.ShowPressed(over ? part : -1);
      }
    }
    if (msg.message == WM_LBUTTONUP) break;
  }
  // Escape and a release both reach here, so the closing messages below go out either way.
  KillTimer(hwnd, kRepeatTimer);
  if (GetCapture() == hwnd) ReleaseCapture();
  // If the window was destroyed during the loop, nothing more is sent.
  if (!IsWindow(hwnd)) return;
  if (part == SB_THUMBTRACK) Send(site, SB_THUMBPOSITION, trackPos);
  site.TrackPosition(trackPos, false);
  // Order: SB_THUMBPOSITION (thumb only), then the end of the track, then SB_ENDSCROLL.
  Send(site, SB_ENDSCROLL, 0);
  // Checked again, since the SB_ENDSCROLL handler may destroy the window.
  if (IsWindow(hwnd)) site.ShowPressed(-1);
}

}  // namespace kx2::user32
