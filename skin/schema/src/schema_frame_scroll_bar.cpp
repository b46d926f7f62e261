// Painting a whole scroll bar from the skin's "SCROLLBAR" parts.
#include <win/user_window.h>
#include <win/uxtheme.h>

#include "ornatex/controls/scroll_bar_info.h"
#include "ornatex/schema/frame_data.h"
#include "ornatex/schema/schema.h"
#include "ornatex/schema/skin_class.h"

namespace {

// Part numbers of the "SCROLLBAR" class.
enum : int {
  kPartArrow = 1,
  kPartThumbHorz = 2,
  kPartThumbVert = 3,
  kPartTrackBeforeHorz = 4,
  kPartTrackAfterHorz = 5,
  kPartTrackBeforeVert = 6,
  kPartTrackAfterVert = 7,
  kPartGripperHorz = 8,
  kPartGripperVert = 9,
};

struct PieceStates {
  bool enabled;
  int pressed, hot;
  // A disabled bar gives every piece state 4, over pressed (3), hot (2) and normal (1). Example:
  // with pressed 64, the thumb (64) gets 3 while the track before (62) gets 1.
  int Of(int code) const { return !enabled ? 4 : pressed == code ? 3 : hot == code ? 2 : 1; }
};

}  // namespace

// Works out the pressed or hot piece from the tracking state, fills the bar with the client brush,
// then draws the arrows, the two tracks, the thumb and its gripper.
void CKtkSkinManagerSchema::DrawScrollBar(HDC dc, CKtkSkinFrameData* frame, ScrollBarPosInfo* bar) {
  // A bar with no width across its axis draws nothing.
  if (bar->nAcrossEnd - bar->nAcrossStart < 1) return;
  PieceStates states{};
  bool over = false;
  if (const ScrollBarTrackInfo* track = frame->m_pScrollTracking.get()) {
    const bool ours = track->pPosInfo == bar;
    // While tracking, only the tracked bar shows a pressed piece, and only while the pointer is
    // inside or a control window is set. Hot pieces apply only when nothing is tracked.
    states.pressed = ours && (track->bPointerInside || track->hwndControl) ? bar->nHitCode : 0;
    over = ours;
  } else {
    states.hot = bar->nHitCode;
    over = bar->nHitCode > 0;
  }
  if (HBRUSH brush = frame->GetClientBrush(dc)) FillRect(dc, &bar->rcBar, brush);
  // Enabled when the range exceeds the page: min 0, max 99 and page 100 give 0, so disabled; page
  // 50 gives 50, so enabled.
  states.enabled = bar->nMax - bar->nPage - bar->nMin + 1 > 0;
  // A scroll bar control is also drawn disabled while its window is disabled.
  if (bar->nKind == KTK_SB_CTL && !IsWindowEnabled(frame->FrameWindow())) states.enabled = false;
  CKtkSkinManagerClass* scrollClass = KtkSchemaClass(*this, u"SCROLLBAR");
  if (!scrollClass) return;
  const bool hover = scrollClass->GetInt(kPartArrow, 0, TMT_IMAGECOUNT, 16) == 20;

  int thumb = bar->nThumbEnd - bar->nThumbStart;
  int offset = bar->nThumbStart - bar->nFirstArrowEnd;
  // With the thumb hidden, both thumb ends fall on the first arrow's end, so the track after spans
  // the whole track.
  if (!states.enabled || bar->nThumbEnd > bar->nSecondArrowStart) thumb = offset = 0;

  const bool vertical = bar->bVertical != FALSE;
  // A piece from a to b along the axis, across the whole bar.
  auto piece = [&](int a, int b) {
    return vertical ? RECT{bar->nAcrossStart, a, bar->nAcrossEnd, b} : RECT{a, bar->nAcrossStart, b, bar->nAcrossEnd};
  };
  auto draw = [&](int part, int state, const RECT& r) {
    if (r.right > r.left && r.bottom > r.top) scrollClass->DrawThemeBackground(dc, part, state, r);
  };
  // Arrow states: up 1-4, down 5-8, left 9-12, right 13-16; hover 17-20 in the same order.
  auto arrowState = [&](int base, int code, int hoverState) {
    // For the vertical first arrow, base 1 gives 4 when disabled, 3 when pressed and 2 when hot.
    // Its hover state 17 is used only when the arrow image has hover frames and the pointer is
    // over this bar.
    if (!states.enabled) return base + 3;
    if (states.pressed == code) return base + 2;
    if (states.hot == code) return base + 1;
    return hover && over ? hoverState : base;
  };
  const int firstBase = vertical ? 1 : 9, secondBase = vertical ? 5 : 13;
  // The hit codes compared with nHitCode are 60 for the first arrow, 61 for the second, 62 and 63
  // for the tracks before and after the thumb, and 64 for the thumb.
  draw(kPartArrow, arrowState(firstBase, 60, vertical ? 17 : 19), piece(bar->nStart, bar->nFirstArrowEnd));
  draw(kPartArrow, arrowState(secondBase, 61, vertical ? 18 : 20), piece(bar->nSecondArrowStart, bar->nEnd));
  // When the arrows meet or overlap there is no room for a track, so drawing stops after them.
  if (bar->nSecondArrowStart <= bar->nFirstArrowEnd) return;
  const int thumbStart = bar->nFirstArrowEnd + offset, thumbEnd = thumbStart + thumb;
  draw(vertical ? kPartTrackBeforeVert : kPartTrackBeforeHorz, states.Of(62), piece(bar->nFirstArrowEnd, thumbStart));
  if (thumb > 0) {
    draw(vertical ? kPartThumbVert : kPartThumbHorz, states.Of(64), piece(thumbStart, thumbEnd));
    // The gripper is drawn over the thumb's own rectangle, only when the thumb is longer than 13
    // pixels vertically or 9 horizontally.
    if (thumb > (vertical ? 13 : 9))
      draw(vertical ? kPartGripperVert : kPartGripperHorz, states.Of(64), piece(thumbStart, thumbEnd));
  }
  draw(vertical ? kPartTrackAfterVert : kPartTrackAfterHorz, states.Of(63), piece(thumbEnd, bar->nSecondArrowStart));
}
