// Painting date-time pickers and month calendars from the skin.
#include "ornatex/controls/date_time_object.h"

#include <algorithm>

#include <win/commctrl.h>
#include <win/gdi.h>
#include <win/user.h>
#include <win/uxtheme.h>

#include "ornatex/core/platform_version.h"
#include "ornatex/core/skin_manager.h"
#include "ornatex/core/skin_metrics.h"
#include "ornatex/draw/buffer_dc.h"
#include "ornatex/schema/schema.h"
#include "ornatex/schema/skin_class.h"
#include "message_point.h"

IMPLEMENT_DYNCREATE(CKtkSkinObjectDateTime, CKtkSkinObjectComboBox)
IMPLEMENT_DYNCREATE(CKtkSkinObjectMonthCal, CKtkSkinObjectFrame)

namespace {

// The "COMBOBOX" part of the whole box and its states.
constexpr int kComboBoxPart = 0;
// These are the states PickerState returns for the whole-box part; disabled takes precedence over
// hot.
constexpr int kComboNormal = 1, kComboHot = 2, kComboDisabled = 4;
constexpr int kFrameSize = 1;
// This is the default passed to GetColor for the border colour. When it comes back unchanged the
// skin gave none, and FrameOnePixel draws nothing.
constexpr COLORREF kNoSkinColour = 0xFFFFFFFF;
constexpr LPARAM kAltDownKey = 0x20000001;  // one press with the Alt key held

HBRUSH MetricsBrush(CKtkSkinObject* object, int index) {
  CKtkSkinManagerMetrics* metrics = object->GetMetrics();
  HBRUSH brush = metrics ? metrics->GetBrush(index) : nullptr;
  return brush ? brush : ::GetSysColorBrush(index);
}

int ScrollWidth(CKtkSkinObject* object) {
  const CKtkSkinManagerMetrics* metrics = object->GetMetrics();
  return metrics ? metrics->m_cxVScroll : ::GetSystemMetrics(SM_CXVSCROLL);
}

void FrameOnePixel(HDC dc, const RECT& r, COLORREF colour) {
  // Empty or inverted rectangles are skipped as well, so no brush is created for them.
  if (colour == kNoSkinColour || r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH brush = ::CreateSolidBrush(colour);
  ::FrameRect(dc, &r, brush);
  ::DeleteObject(brush);
}

}  // namespace

// Sends one message per calendar colour slot, six in all. Pickers use DTM_SETMCCOLOR and calendars
// use MCM_SETCOLOR, with the slot in wParam and the colour in lParam.
void KtkApplyCalendarColours(CKtkSkinObject* object, UINT message) {
  if (!object || !object->m_hWnd) return;
  static constexpr struct {
    int part;
    int colour;
  } kColours[] = {
      {MCSC_BACKGROUND, COLOR_WINDOW},     {MCSC_MONTHBK, COLOR_WINDOW},        {MCSC_TEXT, COLOR_WINDOWTEXT},
      {MCSC_TITLEBK, COLOR_ACTIVECAPTION}, {MCSC_TITLETEXT, COLOR_CAPTIONTEXT}, {MCSC_TRAILINGTEXT, COLOR_GRAYTEXT},
  };
  // A removed skin leaves its schema loaded: the calendar takes the system's colours back.
  const BOOL skinned = object->IsSkinActive();
  for (const auto& c : kColours) {
    // With the skin active the colour comes from the object's own GetSysColor, which draws on the
    // skin; otherwise it comes from the real system colour.
    const COLORREF colour = skinned ? object->GetSysColor(c.colour) : ::GetSysColor(c.colour);
    ::SendMessageW(object->m_hWnd, message, static_cast<WPARAM>(c.part), static_cast<LPARAM>(colour));
  }
}

// ---- Date-time picker -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CKtkSkinObjectDateTime, CKtkSkinObjectComboBox)
ON_MESSAGE(WM_CREATE, OnCreateMessage)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDownMessage)
END_MESSAGE_MAP()

CKtkSkinObjectDateTime::CKtkSkinObjectDateTime() = default;

// The major version is in the high word and the minor in the low word. 6.10 and 5.82 give TRUE,
// while 6.0 and 5.51 give FALSE. Any WS_EX_CLIENTEDGE gives FALSE first.
BOOL CKtkSkinObjectDateTime::IsModernBorder() const {
  if (::GetWindowLongW(m_hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) return FALSE;
  const DWORD version = m_pManager ? m_pManager->m_comCtlVersion : KtkGetComCtlVersion();
  const DWORD major = version >> 16, minor = version & 0xFFFF;
  return major > 6 || (major == 6 && minor >= 10) || (major == 5 && minor > 51);
}

int CKtkSkinObjectDateTime::PickerState() const {
  if (!::IsWindowEnabled(m_hWnd)) return kComboDisabled;
  // Holding the mouse capture counts as hot, so the box stays hot while the button is held, even
  // off the control.
  return m_bHot || ::GetCapture() == m_hWnd ? kComboHot : kComboNormal;
}

void CKtkSkinObjectDateTime::DrawComboBox(HDC target) {
  RECT c{};
  ::GetClientRect(m_hWnd, &c);
  CKtkBufferDC buffer(target, c);
  // Drawing goes to an off-screen buffer when one could be made, otherwise straight onto the
  // target DC.
  HDC dc = buffer.GetSafeHdc() ? buffer.GetSafeHdc() : target;
  const DWORD style = static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
  const bool enabled = ::IsWindowEnabled(m_hWnd) != FALSE;
  const int backIndex = enabled ? COLOR_WINDOW : COLOR_BTNFACE;
  HBRUSH back = MetricsBrush(this, backIndex);
  ::FillRect(dc, &c, back);

  // The default procedure prints the control's own fields over the background fill; m_bSelfPaint
  // is TRUE only during that call.
  m_bSelfPaint = TRUE;
  DefWindowProc(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  m_bSelfPaint = FALSE;

  const int state = PickerState();
  const int scroll = ScrollWidth(this);
  const bool modern = IsModernBorder() != FALSE;
  CKtkSkinManagerClass* skin = GetSkinClass();
  // Without a skin class this is -1, which matches neither branch below, so a modern picker
  // without a skin gets no border.
  const int bgType = skin ? skin->GetEnum(kComboBoxPart, state, TMT_BGTYPE, BT_IMAGEFILE) : -1;
  if (modern) {
    if (bgType == BT_IMAGEFILE) {
      ::ExcludeClipRect(dc, c.left + 2, c.top + 2, c.right - 2, c.bottom - 2);
      skin->DrawThemeBackground(dc, kComboBoxPart, state, c);
    } else if (bgType == BT_BORDERFILL) {
      // In border-fill mode a 1-pixel line in the skin's border colour is drawn, then a 1-pixel
      // ring of the background inside it covers the control's own edge.
      FrameOnePixel(dc, c, skin->GetColor(kComboBoxPart, state, TMT_BORDERCOLOR, kNoSkinColour));
      const RECT inside{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1};
      if (inside.right > inside.left && inside.bottom > inside.top) ::FrameRect(dc, &inside, back);
    }
  } else {
    // In the legacy look, a strip one scroll-bar width plus 3 pixels wide is cleared at the right,
    // where the default print drew its button.
    const RECT strip{c.right - scroll - 3, c.top, c.right, c.bottom};
    ::FillRect(dc, &strip, back);
  }
  ::SelectClipRgn(dc, nullptr);

  if (style & DTS_SHOWNONE) {
    // The check square is the client height minus 2, inset by 1. A 22-pixel-high picker gets a 20
    // by 20 square at (1,1).
    const int side = std::max<int>(c.bottom - c.top - 2, 0);
    const RECT square{c.left + 1, c.top + 1, c.left + 1 + side, c.top + 1 + side};
    ::FillRect(dc, &square, back);
    CKtkSkinManagerSchema* schema = GetSchema();
    if (CKtkSkinManagerClass* button = schema ? KtkSchemaClass(*schema, u"BUTTON") : nullptr) {
      // The size starts at 13 by 13, which is what is drawn if GetPartSize leaves it unchanged.
      SIZE size{13, 13};
      button->GetPartSize(BP_CHECKBOX, 0, nullptr, kFrameSize, &size);
      // This centres the check box in the square. With a square from 1 to 21 and size 13, the box
      // runs from 4 to 17 on each axis.
      const int left = (square.left + square.right - size.cx) / 2, top = (square.top + square.bottom - size.cy) / 2;
      SYSTEMTIME date{};
      // GDT_NONE means no date is set, so the box is drawn unchecked.
      const bool none = ::SendMessageW(m_hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date)) == GDT_NONE;
      const int checkState = none ? (enabled ? CBS_UNCHECKEDNORMAL : CBS_UNCHECKEDDISABLED)
                                  : (enabled ? CBS_CHECKEDNORMAL : CBS_CHECKEDDISABLED);
      button->DrawThemeBackground(dc, BP_CHECKBOX, checkState, RECT{left, top, left + size.cx, top + size.cy});
    }
  }

  // Only legacy pickers without DTS_UPDOWN get the skinned drop button, one scroll-bar width wide
  // at the right edge.
  if (!(style & DTS_UPDOWN) && !modern) {
    const RECT strip{c.right - scroll, c.top, c.right, c.bottom};
    ::FillRect(dc, &strip, back);
    if (skin) skin->DrawThemeBackground(dc, CP_DROPDOWNBUTTON, state, strip);
  }
}

void CKtkSkinObjectDateTime::DrawFrame(HDC dc) {
  CKtkSkinManagerClass* skin = GetSkinClass();
  const int state = PickerState();
  // The combo box frame is used instead whenever painting is suppressed, there is no client edge,
  // there is no skin, or the skin's background is not an image.
  if (m_nPaintSuppression > 0 || !(::GetWindowLongW(m_hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) || !skin ||
      skin->GetEnum(kComboBoxPart, state, TMT_BGTYPE, BT_IMAGEFILE) != BT_IMAGEFILE) {
    CKtkSkinObjectComboBox::DrawFrame(dc);
    return;
  }
  RECT box{};
  ::GetWindowRect(m_hWnd, &box);
  // The window rectangle is moved to origin 0,0, the coordinate space of the window DC being
  // framed.
  const RECT window{0, 0, box.right - box.left, box.bottom - box.top};
  // SaveDC and RestoreDC undo the clip exclusion so the caller's DC is left unchanged.
  const int saved = ::SaveDC(dc);
  ::ExcludeClipRect(dc, window.left + 2, window.top + 2, window.right - 2, window.bottom - 2);
  skin->DrawThemeBackground(dc, kComboBoxPart, state, window);
  ::RestoreDC(dc, saved);
}

void CKtkSkinObjectDateTime::RefreshMetrics() {
  CKtkSkinObjectComboBox::RefreshMetrics();
  // The calendar colours are sent after the base metrics refresh, so they reflect the refreshed
  // skin.
  KtkApplyCalendarColours(this, DTM_SETMCCOLOR);
}

void CKtkSkinObjectDateTime::OnSkinChanged(BOOL wasEnabled, BOOL enabled) {
  CKtkSkinObjectComboBox::OnSkinChanged(wasEnabled, enabled);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Default runs first. A result of -1 means creation failed, and then no colours are sent.
LRESULT CKtkSkinObjectDateTime::OnCreateMessage(WPARAM, LPARAM) {
  const LRESULT result = Default();
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  // A picker made while the skin is on gets the calendar's colours now: no skin change
  // will tell it.
  if (result != -1) KtkApplyCalendarColours(this, DTM_SETMCCOLOR);
  return result;
}

LRESULT CKtkSkinObjectDateTime::OnLButtonDownMessage(WPARAM, LPARAM lParam) {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const POINT p = PointOfLParam(lParam);
  // The drop area is the rightmost column, one scroll-bar width wide, matching the strip where the
  // drop button is drawn.
  const bool dropArea = p.x >= client.right - ScrollWidth(this) && p.x < client.right;
  if (!::IsWindowEnabled(m_hWnd) || (::GetWindowLongW(m_hWnd, GWL_STYLE) & DTS_UPDOWN) || !dropArea) return Default();
  ::SetFocus(m_hWnd);
  // Alt+Down sent to the default procedure opens the calendar. Returning 0 keeps the default click
  // handling from also running.
  DefWindowProc(WM_SYSKEYDOWN, VK_DOWN, kAltDownKey);
  return 0;
}

// ---- Month calendar -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CKtkSkinObjectMonthCal, CKtkSkinObjectFrame)
ON_MESSAGE(WM_CREATE, OnCreateMessage)
END_MESSAGE_MAP()

CKtkSkinObjectMonthCal::CKtkSkinObjectMonthCal() = default;

void CKtkSkinObjectMonthCal::RefreshMetrics() {
  CKtkSkinObjectFrame::RefreshMetrics();
  KtkApplyCalendarColours(this, MCM_SETCOLOR);
}

LRESULT CKtkSkinObjectMonthCal::OnCreateMessage(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CKtkSkinObjectFrame::OnCreateMessage(wParam, lParam);
  // A failed creation (-1) gets no colour messages.
  if (result != -1) KtkApplyCalendarColours(this, MCM_SETCOLOR);
  return result;
}
