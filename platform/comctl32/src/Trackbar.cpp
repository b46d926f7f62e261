// The trackbar: a range with a position, ticks, a selection range, a channel and a thumb the
// mouse and keys move, scroll notifications to the parent and custom draw of its parts.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "Control.h"
#include "Registration.h"

namespace comctl {

namespace {

// Keeps an integer range with a position, a sorted list of tick positions, an optional selection
// range and a thumb, and turns mouse presses, drags and arrow keys into position changes reported
// to the parent as WM_HSCROLL or WM_VSCROLL. All geometry is worked out in a flat layout, with the
// bar along x, by Layout, and a vertical bar swaps x and y through FlatClient and Unflat. PixelOf
// and PositionAt map positions to pixels along the channel and back, and hit tests, tick drawing
// and painting all go through them. Paint draws ticks, channel and thumb in that order, each
// wrapped in NM_CUSTOMDRAW notifications when the parent asks for them.
class Trackbar {
 public:
  Trackbar(HWND hwnd, const CREATESTRUCTW&) : hwnd_(hwnd) {}

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto painted = PaintingAnswer(hwnd_, message, wParam, [&](HDC dc) { Paint(dc); })) return *painted;
    // Tick and selection messages are tried first; nullopt means the message is none of them.
    if (const auto answer = MarkMessage(message, wParam, lParam)) return *answer;
    switch (message) {
      case WM_GETDLGCODE:
        return 0x0001;  // DLGC_WANTARROWS: the arrows move the thumb
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
      case WM_ENABLE:
        Redraw();
        return 0;
      case WM_LBUTTONDOWN:
        return MouseDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      case WM_MOUSEMOVE:
        if (dragging_) Drag(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      case WM_LBUTTONUP:
        return MouseUp();
      case WM_CAPTURECHANGED:
        // Losing the capture to another window ends a drag as if the button had been released.
        if (dragging_ && reinterpret_cast<HWND>(lParam) != hwnd_) MouseUp();
        return 0;
      case WM_KEYDOWN:
        return Key(static_cast<UINT>(wParam));
      case WM_KEYUP:
        // Key release of any key that moved the thumb closes the sequence with TB_ENDTRACK.
        if (KeyCode(static_cast<UINT>(wParam)) >= 0) Scroll(TB_ENDTRACK);
        return 0;

      case TBM_GETPOS:
        return pos_;
      case TBM_GETRANGEMIN:
        return min_;
      case TBM_GETRANGEMAX:
        return max_;
      case TBM_SETPOS:
        // Setting the position from code is clamped to the range but sends no scroll notification.
        pos_ = Clamp(static_cast<int>(lParam));
        if (wParam) Redraw();
        return 0;
      case TBM_SETRANGE:
        // Both ends are signed 16-bit words, e.g. an lParam of 0x0064FFF6 gives a range of -10 to
        // 100.
        SetRange(static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)), wParam != 0);
        return 0;
      case TBM_SETRANGEMIN:
        SetRange(static_cast<int>(lParam), max_, wParam != 0);
        return 0;
      case TBM_SETRANGEMAX:
        SetRange(min_, static_cast<int>(lParam), wParam != 0);
        return 0;
      case TBM_SETPAGESIZE: {
        const int old = page_;
        // SetRange later overwrites the page size with a fifth of the new span.
        page_ = static_cast<int>(lParam);
        return old;
      }
      case TBM_GETPAGESIZE:
        return page_;
      case TBM_SETLINESIZE: {
        const int old = line_;
        line_ = static_cast<int>(lParam);
        return old;
      }
      case TBM_GETLINESIZE:
        return line_;
      case TBM_GETTHUMBRECT:
        if (lParam) *reinterpret_cast<RECT*>(lParam) = ThumbRect();
        return 0;
      case TBM_GETCHANNELRECT:
        // The channel is answered as laid out horizontally, whatever the orientation.
        if (lParam) *reinterpret_cast<RECT*>(lParam) = ChannelFlat();
        return 0;
      case TBM_SETTHUMBLENGTH:
        // Only a TBS_FIXEDLENGTH bar takes the length; a negative one becomes 0, which lets Layout
        // choose the length itself.
        if (Style() & TBS_FIXEDLENGTH) fixedLength_ = std::max(0, static_cast<int>(wParam));
        Redraw();
        return 0;
      case TBM_GETTHUMBLENGTH:
        return Layout().length;
      case TBM_SETTOOLTIPS: {
        const HWND old = tooltips_;
        tooltips_ = reinterpret_cast<HWND>(wParam);
        return reinterpret_cast<LRESULT>(old);
      }
      case TBM_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(tooltips_);
      case TBM_SETBUDDY: {
        // A nonzero wParam picks the left buddy and zero the right; the windows are only stored
        // and handed back.
        HWND& slot = wParam ? buddyLeft_ : buddyRight_;
        const HWND old = slot;
        slot = reinterpret_cast<HWND>(lParam);
        return reinterpret_cast<LRESULT>(old);
      }
      case TBM_GETBUDDY:
        return reinterpret_cast<LRESULT>(wParam ? buddyLeft_ : buddyRight_);
      default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
  }

 private:
  // The messages about the ticks and the selection range.
  std::optional<LRESULT> MarkMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case TBM_GETTIC:
        // Indexes reach only the set ticks, not the two ends; anything past them answers -1.
        return wParam < ticks_.size() ? static_cast<LRESULT>(ticks_[wParam]) : -1;
      case TBM_SETTIC:
        return AddTick(static_cast<int>(lParam));
      case TBM_CLEARTICS:
        ticks_.clear();
        if (wParam) Redraw();
        return 0;
      case TBM_GETPTICS:
        // A pointer into the vector, good only until the ticks next change; null when there are
        // none.
        return ticks_.empty() ? 0 : reinterpret_cast<LRESULT>(ticks_.data());
      case TBM_GETNUMTICS:
        // The two end ticks are counted too, e.g. three set ticks answer 5.
        return (Style() & TBS_NOTICKS) ? 0 : static_cast<LRESULT>(ticks_.size()) + 2;
      case TBM_GETTICPOS:
        // The answer is the tick's pixel along the bar in client coordinates.
        return wParam < ticks_.size() ? PixelOf(static_cast<int>(ticks_[wParam])) : -1;
      case TBM_SETTICFREQ:
        frequency_ = static_cast<int>(wParam);
        // The new frequency only rebuilds the ticks on a TBS_AUTOTICKS bar.
        MakeAutoTicks();
        Redraw();
        return 0;
      // A selection lies within the range: its marks stay on the channel.
      case TBM_SETSEL:
        // The two ends are signed 16-bit words, each clamped into the range on its own.
        selStart_ = Clamp(static_cast<int16_t>(LOWORD(lParam)));
        selEnd_ = Clamp(static_cast<int16_t>(HIWORD(lParam)));
        if (wParam) Redraw();
        return 0;
      case TBM_SETSELSTART:
        selStart_ = Clamp(static_cast<int>(lParam));
        if (wParam) Redraw();
        return 0;
      case TBM_SETSELEND:
        selEnd_ = Clamp(static_cast<int>(lParam));
        if (wParam) Redraw();
        return 0;
      case TBM_GETSELSTART:
        return selStart_;
      case TBM_GETSELEND:
        return selEnd_;
      case TBM_CLEARSEL:
        // -1 at both ends means no selection; drawing needs selStart_ below selEnd_.
        selStart_ = selEnd_ = -1;
        if (wParam) Redraw();
        return 0;
      default:
        return std::nullopt;
    }
  }

  // Along the bar (x) and across it (y); swapped back for a vertical bar.
  struct Lay {
    int length;  // the thumb's length across the bar
    int half;    // the thumb's width along the bar
    int rowTop;  // the thumb's row across the bar
    int rowBottom;
    // The channel's ends along the bar, inset by half plus 2 so a thumb centred on either end
    // stays inside the client.
    int channelLeft;
    int channelRight;
  };

  DWORD Style() const { return StyleOf(hwnd_); }
  bool Vertical() const { return (Style() & TBS_VERT) != 0; }
  void Redraw() { InvalidateRect(hwnd_, nullptr, FALSE); }
  // The upper bound is raised to min_ when max_ is below it, which keeps std::clamp's precondition
  // and sends every value to min_.
  int Clamp(int v) const { return std::clamp(v, min_, std::max(min_, max_)); }

  // A vertical bar swaps each x with its y, so code below always treats x as the direction along
  // the bar.
  RECT FlatClient() const {
    RECT r;
    GetClientRect(hwnd_, &r);
    if (Vertical()) r = RECT{r.top, r.left, r.bottom, r.right};
    return r;
  }
  // Swapping x and y twice gives the rectangle back, so the same swap maps flat results to client
  // coordinates.
  RECT Unflat(const RECT& r) const { return Vertical() ? RECT{r.top, r.left, r.bottom, r.right} : r; }

  // Keeps the thumb at least two edges long and makes half odd so the thumb has a centre pixel,
  // e.g. a length of 21 gives 10 | 1 = 11.
  static void SizeRule(int& length, int& half, DWORD style) {
    length = std::max(length, 2 * GetSystemMetrics(SM_CXEDGE));
    half = (length / 2) | 1;
    if (style & TBS_ENABLESELRANGE) {
      // With a selection range a fixed thumb narrows to nine twentieths of its length, while a
      // free one grows by 2 * half / 9, e.g. 21 becomes 23.
      if (style & TBS_FIXEDLENGTH)
        half = (length * 9 / 20) | 1;
      else
        length += (2 * half) / 9;
    }
  }

  Lay Layout() const {
    const DWORD style = Style();
    const RECT c = FlatClient();
    const int height = c.bottom - c.top;
    int length = 0, half = 0;
    if ((style & TBS_FIXEDLENGTH) && fixedLength_ > 0) {
      length = fixedLength_;
    } else {
      // A fixed-length thumb keeps its length whatever the control's size.
      length = 4 * GetSystemMetrics(SM_CYHSCROLL) / 3;
      // When the control is too short for that, a free thumb is fitted to the height: a height of
      // 20 with 2-pixel edges gives 20 - 6 = 14 without a selection range.
      if (!(style & TBS_FIXEDLENGTH) && 2 * GetSystemMetrics(SM_CXEDGE) < length && height < length) {
        const int edge = GetSystemMetrics(SM_CYEDGE);
        length = (style & TBS_ENABLESELRANGE) ? (3 * height - 9 * edge) / 4 : height - 3 * edge;
        SizeRule(length, half, style);
      }
    }
    // Runs on every path, so the minimum and odd half hold for fixed lengths as well.
    SizeRule(length, half, style);
    // Eight pixels above the thumb row are kept for ticks drawn on the top side.
    const int top = c.top + (((style & (TBS_TOP | TBS_BOTH)) && !(style & TBS_NOTICKS)) ? 8 : 0);
    Lay l{length, half, top + 2, top + length + 2, c.left + half + 2, c.right - half - 2};
    // A client narrower than the thumb gives an empty channel rather than a reversed one.
    if (l.channelRight < l.channelLeft) l.channelRight = l.channelLeft;
    return l;
  }

  int PixelOf(int position) const {
    const Lay l = Layout();
    // A range of one value or an inverted one puts every position at the channel's start.
    if (max_ <= min_) return l.channelLeft;
    int along = l.channelRight - l.channelLeft - 1;
    if (along < 0) along = 0;
    // 64-bit arithmetic keeps the product from overflowing, and the division truncates, e.g.
    // channel 10 to 111 gives along 100, and position 50 of 0 to 100 lands on 60.
    int px = l.channelLeft + static_cast<int>(int64_t(position - min_) * along / (int64_t(max_) - min_));
    // A reversed bar mirrors the pixel across the channel, so the minimum sits at the right or
    // bottom end.
    if (Style() & TBS_REVERSED) px = l.channelLeft + l.channelRight - 1 - px;
    return px;
  }

  int PositionAt(int px) const {
    const Lay l = Layout();
    const int along = l.channelRight - l.channelLeft - 1;
    if (max_ <= min_ || along <= 0) return min_;
    if (Style() & TBS_REVERSED) px = l.channelLeft + l.channelRight - 1 - px;
    // Points past either end of the channel are taken as that end.
    const int64_t offset = std::clamp(px - l.channelLeft, 0, along);
    // Adding along / 2 rounds to the nearest position; with the numbers above, pixel 60 gives (50
    // * 100 + 50) / 100 = 50.
    return Clamp(min_ + static_cast<int>((offset * (int64_t(max_) - min_) + along / 2) / along));
  }

  RECT ChannelFlat() const {
    const Lay l = Layout();
    const int middle = (l.rowTop + l.rowBottom) / 2;
    // The channel is centred on the thumb row, 8 pixels thick with a selection range and 4
    // without.
    const int thickness = (Style() & TBS_ENABLESELRANGE) ? 8 : 4;
    return RECT{l.channelLeft, middle - thickness / 2, l.channelRight, middle - thickness / 2 + thickness};
  }

  RECT ThumbRect() const {
    const Lay l = Layout();
    const int px = PixelOf(pos_);
    // The thumb is half wide and centred on its pixel, e.g. pixel 60 with half 11 spans 55 to 66.
    return Unflat(RECT{px - l.half / 2, l.rowTop, px - l.half / 2 + l.half, l.rowBottom});
  }

  void SetRange(int low, int high, bool redraw) {
    min_ = low;
    max_ = high;
    pos_ = Clamp(pos_);
    // The page becomes a fifth of the span and never less than 1, e.g. 0 to 100 gives 20.
    page_ = std::max(1, (max_ - min_) / 5);
    MakeAutoTicks();
    if (redraw) Redraw();
  }

  // Every frequency-th position strictly between the ends; none for a frequency of 0.
  void MakeAutoTicks() {
    if (!(Style() & TBS_AUTOTICKS)) return;
    ticks_.clear();
    if (frequency_ <= 0) return;
    // Counting in 64 bits keeps p + frequency_ from overflowing near the top of int, e.g. 0 to 10
    // with frequency 3 gives ticks at 3, 6 and 9.
    for (int64_t p = int64_t(min_) + frequency_; p < max_; p += frequency_) ticks_.push_back(static_cast<DWORD>(p));
  }

  LRESULT AddTick(int position) {
    // The ends always have ticks of their own, so positions on or outside them are refused.
    if (position <= min_ || position >= max_) return FALSE;
    const auto at = std::lower_bound(ticks_.begin(), ticks_.end(), static_cast<DWORD>(position),
                                     [](DWORD a, DWORD b) { return static_cast<int>(a) < static_cast<int>(b); });
    // A repeated position is not inserted twice, yet still answers TRUE.
    if (at == ticks_.end() || static_cast<int>(*at) != position) ticks_.insert(at, static_cast<DWORD>(position));
    Redraw();
    return TRUE;
  }

  void Scroll(int code) {
    const UINT message = Vertical() ? WM_VSCROLL : WM_HSCROLL;
    const WPARAM wParam = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION)
                              ? MAKEWPARAM(code, static_cast<WORD>(pos_))
                              : static_cast<WPARAM>(code);
    SendMessageW(GetParent(hwnd_), message, wParam, reinterpret_cast<LPARAM>(hwnd_));
  }

  void MoveTo(int position, int code) {
    const int next = Clamp(position);
    // The control repaints only when the position changes, but the parent is notified even when
    // the thumb is already at an end.
    if (next != pos_) {
      pos_ = next;
      Redraw();
    }
    Scroll(code);
  }

  LRESULT MouseDown(POINT pt) {
    if (GetFocus() != hwnd_) SetFocus(hwnd_);
    const RECT thumb = ThumbRect();
    // Capture is taken on every press, so the release reaches this window even outside it and
    // MouseUp can send TB_ENDTRACK.
    SetCapture(hwnd_);
    if (PtInRect(&thumb, pt)) {
      dragging_ = true;
      const int thumbMiddle = Vertical() ? (thumb.top + thumb.bottom) / 2 : (thumb.left + thumb.right) / 2;
      // The offset of the press from the thumb's centre, kept so the thumb does not jump under the
      // pointer while dragging.
      grab_ = (Vertical() ? pt.y : pt.x) - thumbMiddle;
      Redraw();
      return 0;
    }
    // A press beside the thumb pages towards the press.
    const int along = Vertical() ? pt.y : pt.x;
    const int px = PixelOf(pos_);
    const bool reversed = (Style() & TBS_REVERSED) != 0;
    // On a reversed bar the side before the thumb holds larger values, so the comparison flips;
    // each press moves one page.
    const bool before = (along < px) != reversed;
    paging_ = true;
    MoveTo(before ? pos_ - page_ : pos_ + page_, before ? TB_PAGEUP : TB_PAGEDOWN);
    return 0;
  }

  void Drag(POINT pt) {
    // Removing the grab offset makes the thumb's centre follow the pointer the way it was first
    // held.
    const int along = (Vertical() ? pt.y : pt.x) - grab_;
    const int next = PositionAt(along);
    if (next != pos_) {
      pos_ = next;
      Redraw();
    }
    // TB_THUMBTRACK goes out on every move during a drag, even when the position stays the same.
    Scroll(TB_THUMBTRACK);
  }

  LRESULT MouseUp() {
    const bool wasDragging = dragging_, wasPaging = paging_;
    // The flags are cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise run
    // MouseUp a second time.
    dragging_ = paging_ = false;
    if (GetCapture() == hwnd_) ReleaseCapture();
    // A drag ends with TB_THUMBPOSITION then TB_ENDTRACK; a page press ends with TB_ENDTRACK only.
    if (wasDragging) {
      Scroll(TB_THUMBPOSITION);
      Redraw();
    }
    if (wasDragging || wasPaging) Scroll(TB_ENDTRACK);
    return 0;
  }

  int KeyCode(UINT key) const {
    // The codes do not depend on orientation or TBS_REVERSED: left and up both step towards
    // smaller values.
    switch (key) {
      case VK_LEFT:
      case VK_UP:
        return TB_LINEUP;
      case VK_RIGHT:
      case VK_DOWN:
        return TB_LINEDOWN;
      case VK_PRIOR:
        return TB_PAGEUP;
      case VK_NEXT:
        return TB_PAGEDOWN;
      case VK_HOME:
        return TB_TOP;
      case VK_END:
        return TB_BOTTOM;
      default:
        return -1;
    }
  }

  LRESULT Key(UINT key) {
    const int code = KeyCode(key);
    switch (code) {
      case TB_LINEUP:
        MoveTo(pos_ - line_, code);
        break;
      case TB_LINEDOWN:
        MoveTo(pos_ + line_, code);
        break;
      case TB_PAGEUP:
        MoveTo(pos_ - page_, code);
        break;
      case TB_PAGEDOWN:
        MoveTo(pos_ + page_, code);
        break;
      case TB_TOP:
        MoveTo(min_, code);
        break;
      case TB_BOTTOM:
        MoveTo(max_, code);
        break;
      // Keys with no scroll code do nothing and still answer 0.
      default:
        break;
    }
    return 0;
  }

  // The custom-draw record, sent and answered.
  DWORD CustomDraw(HDC dc, DWORD stage, const RECT& rc, DWORD_PTR item) {
    NMCUSTOMDRAW cd{};
    cd.dwDrawStage = stage;
    cd.hdc = dc;
    cd.rc = rc;
    cd.dwItemSpec = item;
    if (GetFocus() == hwnd_) cd.uItemState |= CDIS_FOCUS;
    // The thumb reports itself as selected only while it is being dragged.
    if (dragging_ && item == TBCD_THUMB) cd.uItemState |= CDIS_SELECTED;
    if (!IsWindowEnabled(hwnd_)) cd.uItemState |= CDIS_DISABLED;
    return static_cast<DWORD>(Notify(hwnd_, NM_CUSTOMDRAW, &cd.hdr));
  }

  void Tick(HDC dc, int px, int row, int direction, int length) {
    // A one-pixel-wide tick runs length pixels away from the row, downwards or to the right for a
    // positive direction.
    const RECT r = direction > 0 ? RECT{px, row, px + 1, row + length} : RECT{px, row - length, px + 1, row};
    FillSolid(dc, Unflat(r), GetSysColor(COLOR_BTNTEXT));
  }

  void TicksOnSide(HDC dc, const Lay& l, int direction) {
    // The row starts one pixel outside the thumb row on the chosen side.
    const int row = direction > 0 ? l.rowBottom + 1 : l.rowTop - 1;
    // The end ticks are twice as long.
    Tick(dc, l.channelLeft, row, direction, 6);
    Tick(dc, l.channelRight - 1, row, direction, 6);
    for (DWORD t : ticks_) Tick(dc, PixelOf(static_cast<int>(t)), row, direction, 3);
    // The selection's ends get a three-pixel mark on the tick row.
    if ((Style() & TBS_ENABLESELRANGE) && selStart_ < selEnd_ && selEnd_ >= min_)
      for (int at : {PixelOf(selStart_), PixelOf(selEnd_)})
        FillSolid(dc, Unflat(direction > 0 ? RECT{at - 1, row, at + 2, row + 1} : RECT{at - 1, row - 1, at + 2, row}),
                  GetSysColor(COLOR_BTNTEXT));
  }

  void PaintTicks(HDC dc, const Lay& l) {
    const DWORD style = Style();
    if (style & TBS_NOTICKS) return;
    // Ticks go below unless TBS_TOP asks for the top alone; TBS_BOTH draws both sides.
    if (!(style & TBS_TOP) || (style & TBS_BOTH)) TicksOnSide(dc, l, +1);
    if (style & (TBS_TOP | TBS_BOTH)) TicksOnSide(dc, l, -1);
  }

  void PaintChannel(HDC dc) {
    RECT channel = Unflat(ChannelFlat());
    // BF_ADJUST shrinks the rectangle inside the sunken edge, so the fill does not cover it.
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillSolid(dc, channel, GetSysColor(COLOR_WINDOW));
    if ((Style() & TBS_ENABLESELRANGE) && selStart_ < selEnd_) {
      RECT flat = ChannelFlat();
      // The highlight is inset 2 pixels across the channel and clipped to it; the + 1 includes the
      // end's own pixel.
      InflateRect(&flat, 0, -2);
      flat.left = std::max(flat.left, PixelOf(selStart_));
      flat.right = std::min(flat.right, PixelOf(selEnd_) + 1);
      if (flat.right > flat.left) FillSolid(dc, Unflat(flat), GetSysColor(COLOR_HIGHLIGHT));
    }
  }

  void PaintThumb(HDC dc) {
    if (Style() & TBS_NOTHUMB) return;
    RECT thumb = ThumbRect();
    // A lighter face marks a thumb being dragged.
    FillSolid(dc, thumb, GetSysColor(dragging_ ? COLOR_3DLIGHT : COLOR_BTNFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    if (!IsWindowEnabled(hwnd_)) {
      // A disabled thumb shows the face hatched by the light colour, classically.
      RECT inner = thumb;
      InflateRect(&inner, -2, -2);
      for (int y = inner.top; y < inner.bottom; ++y)
        for (int x = inner.left + ((y + inner.left) & 1); x < inner.right; x += 2)
          SetPixel(dc, x, y, GetSysColor(COLOR_BTNHIGHLIGHT));
    }
  }

  void Paint(HDC dc) {
    RECT client;
    GetClientRect(hwnd_, &client);
    const DWORD prepaint = CustomDraw(dc, CDDS_PREPAINT, client, 0);
    // The parent may supply a background brush; without one the button face colour is used.
    HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(hwnd_), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd_)));
    if (brush)
      FillRect(dc, &client, brush);
    else
      FillSolid(dc, client, GetSysColor(COLOR_BTNFACE));
    // The background is filled even when the parent takes over drawing with CDRF_SKIPDEFAULT.
    if (prepaint & CDRF_SKIPDEFAULT) return;
    if (GetFocus() == hwnd_ && !(SendMessageW(hwnd_, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
      SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      DrawFocusRect(dc, &client);
    }
    const Lay l = Layout();
    const bool items = (prepaint & CDRF_NOTIFYITEMDRAW) != 0;
    auto part = [&](DWORD_PTR item, const RECT& rc, auto&& draw) {
      const DWORD reply = items ? CustomDraw(dc, CDDS_ITEMPREPAINT, rc, item) : 0;
      if (!(reply & CDRF_SKIPDEFAULT)) draw();
      if (items) CustomDraw(dc, CDDS_ITEMPOSTPAINT, rc, item);
    };
    // Order matters: the thumb is drawn last so it lies over the channel and the ticks.
    part(TBCD_TICS, client, [&] { PaintTicks(dc, l); });
    part(TBCD_CHANNEL, Unflat(ChannelFlat()), [&] { PaintChannel(dc); });
    part(TBCD_THUMB, ThumbRect(), [&] { PaintThumb(dc); });
    // Sent only when the prepaint reply asked for it.
    if (prepaint & CDRF_NOTIFYPOSTPAINT) CustomDraw(dc, CDDS_POSTPAINT, client, 0);
  }

  HWND hwnd_;
  int min_ = 0;
  int max_ = 100;
  int pos_ = 0;
  // A fifth of the default range, matching the rule in SetRange.
  int page_ = 20;
  int line_ = 1;
  int frequency_ = 1;
  int selStart_ = -1;
  int selEnd_ = -1;
  // Zero lets Layout pick the thumb length.
  int fixedLength_ = 0;
  std::vector<DWORD> ticks_;
  HWND tooltips_ = nullptr;
  HWND buddyLeft_ = nullptr;
  HWND buddyRight_ = nullptr;
  bool dragging_ = false;
  bool paging_ = false;
  // Pointer offset from the thumb's centre at the start of a drag.
  int grab_ = 0;
};

}  // namespace

void RegisterTrackbarClass() { RegisterControl<Trackbar>(TRACKBAR_CLASSW); }

}  // namespace comctl
