// The "Edit" control: single-line and multi-line text with a selection, typing and
// deleting, the clipboard, a one-step undo, its limit, scrolling (its own scroll bars for
// multi-line), the caret (a position, never blinking), and the EM_ messages. It asks its
// parent for its colours (WM_CTLCOLOREDIT, or WM_CTLCOLORSTATIC when read-only or
// disabled) and reports changes with EN_ notifications through WM_COMMAND.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "EditBuffer.h"
#include "EditClipboard.h"
#include "EditControlSupport.h"
#include "EditLayout.h"
#include "win/nls.h"

namespace kx2::user32 {

namespace {

using namespace textctl;

// The amount a user may type before the owner sets another limit: 30,000 characters,
// single- and multi-line alike, as Windows answers EM_GETLIMITTEXT (older documentation
// says 32,767).
constexpr size_t kDefaultLimit = 30000;
// The limits EM_LIMITTEXT sets when it is given zero: a single-line edit takes the first, a
// multi-line edit the second, and Fitted then compares against these like any other limit.
constexpr size_t kSingleLineNoLimit = 0x7FFFFFFE;
constexpr size_t kMultiLineNoLimit = 0xFFFFFFFF;
constexpr char16_t kDefaultPasswordChar = u'*';
// WM_MOUSEWHEEL counts in units of 120 per notch, and each whole notch scrolls three lines; the
// division truncates, so a delta of 60 scrolls nothing and 240 scrolls six lines.
constexpr int kWheelDelta = 120;
constexpr int kWheelLines = 3;

// The halves of a UTF-16 surrogate pair, checked so that caret steps, deletions and limit cuts
// never split a pair.
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One edit window's state: buffer_ holds the text and selection, layout_ is rebuilt from Shown()
// after each change of text, font, margins, tabs or style, and firstLine_ and xOffset_ scroll that
// layout inside FormatRect().
class Edit {
 public:
  // The bar flags and multiline_ are fixed from the creation style; a vertical bar only counts for
  // a multi-line edit.
  Edit(HWND hwnd, const CREATESTRUCTW& cs)
      : hwnd_(hwnd),
        multiline_((cs.style & ES_MULTILINE) != 0),
        verticalBar_(multiline_ && (cs.style & WS_VSCROLL)),
        horizontalBar_((cs.style & WS_HSCROLL) != 0) {
    // A multi-line edit aligns as asked; a single-line one too (the system's does since
    // its 32-bit versions).
    if (cs.style & ES_PASSWORD) passwordChar_ = kDefaultPasswordChar;
  }

  // The caret belongs to one window at a time, so it is destroyed only when its owner is this
  // window.
  void Destroyed() {
    if (Kx2GetCaretInfo(nullptr, nullptr) == hwnd_) DestroyCaret();
  }

  // Painting messages are answered first by PaintingAnswer; anything not listed here falls to
  // EditMessage and from there to DefWindowProcW.
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto painted = PaintingAnswer(hwnd_, message, wParam, [&](HDC dc) { Paint(dc); })) return *painted;
    switch (message) {
      case WM_CREATE:
        return Create(reinterpret_cast<const CREATESTRUCTW*>(lParam));
      case WM_SIZE:
        // The order matters: the layout must follow the new width before the scroll is clamped to
        // it, and the caret is placed last because PosFromChar reads firstLine_ and xOffset_.
        Relayout();
        ClampScroll();
        UpdateScrollBars();
        Redraw();
        PlaceCaret();
        return 0;
      case WM_STYLECHANGED:
        Relayout();
        Redraw();
        return 0;
      case WM_ENABLE:
        Redraw();
        return 0;
      case WM_SETFONT:
        SetFont(reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0);
        return 0;
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
      case WM_GETDLGCODE:
        return DialogCode(reinterpret_cast<const MSG*>(lParam));
      case WM_SETTEXT:
        SetText(FromText(reinterpret_cast<LPCWSTR>(lParam)));
        return TRUE;
      case WM_GETTEXT:
        return CopyOut(buffer_.Text(), reinterpret_cast<LPWSTR>(lParam), wParam);
      case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(buffer_.Size());
      case WM_SETFOCUS:
        focused_ = true;
        // The caret is one pixel wide and a line high; it is made on each focus gain and destroyed
        // on each loss.
        CreateCaret(hwnd_, nullptr, 1, lineHeight_);
        PlaceCaret();
        ShowCaret(hwnd_);
        Redraw();
        NotifyParent(EN_SETFOCUS);
        return 0;
      case WM_KILLFOCUS:
        focused_ = false;
        tracking_ = false;
        if (Kx2GetCaretInfo(nullptr, nullptr) == hwnd_) DestroyCaret();
        Redraw();
        NotifyParent(EN_KILLFOCUS);
        return 0;
      case WM_KEYDOWN:
        // Keys KeyDown does not take go on to the default window procedure.
        return KeyDown(static_cast<UINT>(wParam)) ? 0 : DefWindowProcW(hwnd_, message, wParam, lParam);
      case WM_CHAR:
        Char(static_cast<char16_t>(wParam));
        return 0;
      case WM_LBUTTONDOWN:
        ButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      case WM_LBUTTONDBLCLK:
        DoubleClick(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      case WM_MOUSEMOVE:
        if (tracking_) Drag(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      case WM_LBUTTONUP:
        if (tracking_) {
          tracking_ = false;
          if (GetCapture() == hwnd_) ReleaseCapture();
        }
        return 0;
      case WM_CAPTURECHANGED:
        tracking_ = false;
        return 0;
      case WM_VSCROLL:
        // A single-line edit ignores vertical scrolling; EN_VSCROLL goes out only when lParam is
        // zero, which is the window's own bar rather than a scroll bar control.
        if (!multiline_) return 0;
        VerticalScroll(LOWORD(wParam));
        if (!lParam) NotifyParent(EN_VSCROLL);
        return 0;
      case WM_HSCROLL:
        HorizontalScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        if (!lParam) NotifyParent(EN_HSCROLL);
        return 0;
      case WM_MOUSEWHEEL: {
        if (!multiline_) return DefWindowProcW(hwnd_, message, wParam, lParam);
        // Example: a delta of 240 gives two notches and ScrollLines(-6), six lines up; -120 gives
        // one notch down and three lines.
        const int notches = static_cast<short>(HIWORD(wParam)) / kWheelDelta;
        if (notches) {
          ScrollLines(-notches * kWheelLines);
          NotifyParent(EN_VSCROLL);
        }
        return 0;
      }
      case WM_COPY:
        Copy();
        return 0;
      case WM_CUT:
        // Copy answers false for a password edit or an empty selection, so in those cases nothing
        // is cut.
        if (Copy()) ClearSelection();
        return 0;
      case WM_PASTE:
        Paste();
        return 0;
      case WM_CLEAR:
        ClearSelection();
        return 0;
      case WM_UNDO:
      case EM_UNDO:
        return Undo();
      default:
        return EditMessage(message, wParam, lParam);
    }
  }

 private:
  // ---- EM_ messages -----------------------------------------------------------------------
  LRESULT EditMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case EM_GETSEL: {
        const auto start = static_cast<DWORD>(buffer_.SelStart());
        const auto end = static_cast<DWORD>(buffer_.SelEnd());
        // The pointers get the full 32-bit ends; the packed reply only holds them when both fit in
        // 16 bits, so a selection ending at 70000 answers -1.
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
        return start > 0xFFFF || end > 0xFFFF ? -1 : MAKELRESULT(start, end);
      }
      case EM_SETSEL:
        SetSelection(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
      case EM_REPLACESEL:
        ReplaceSelection(FromText(reinterpret_cast<LPCWSTR>(lParam)), false);
        // A zero wParam means the replacement cannot be undone, so the undo record is emptied
        // after it.
        if (!wParam) buffer_.EmptyUndo();
        return 0;
      case EM_LIMITTEXT:
        // Zero means no limit, chosen per kind of edit from the constants above; the new limit
        // does not trim text already there.
        limit_ = wParam ? static_cast<size_t>(wParam) : multiline_ ? kMultiLineNoLimit : kSingleLineNoLimit;
        return 0;
      case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(limit_);
      case EM_GETLINECOUNT:
        return layout_.Count();
      case EM_LINEINDEX: {
        // A line of -1 means the caret's line; anything outside the layout answers -1.
        const int line = static_cast<int>(wParam) == -1 ? layout_.LineOf(buffer_.Caret()) : static_cast<int>(wParam);
        if (line < 0 || line >= layout_.Count()) return -1;
        return static_cast<LRESULT>(layout_.Line(line).start);
      }
      case EM_LINELENGTH:
        return LineLength(static_cast<int>(wParam));
      case EM_GETLINE:
        return GetLine(static_cast<int>(wParam), reinterpret_cast<LPWSTR>(lParam));
      case EM_LINEFROMCHAR: {
        const int index = static_cast<int>(wParam);
        // A negative index means the line of the selection start; an index past the end is clamped
        // to the text's size.
        const size_t pos = index < 0 ? buffer_.SelStart() : std::min(static_cast<size_t>(index), buffer_.Size());
        return layout_.LineOf(pos);
      }
      case EM_SCROLL:
        return Scroll(static_cast<int>(wParam));
      case EM_LINESCROLL:
        if (!multiline_) return FALSE;
        // lParam counts lines and wParam characters; the characters become pixels at the average
        // width, so 3 at an average of 7 scrolls 21 pixels, and only when the text does not wrap.
        ScrollLines(static_cast<int>(lParam));
        if (!Wraps()) ScrollPixels(static_cast<int>(wParam) * avgCharWidth_);
        return TRUE;
      case EM_SCROLLCARET:
        ScrollToCaret();
        Redraw();
        PlaceCaret();
        return TRUE;
      case EM_GETFIRSTVISIBLELINE:
        // A single-line edit answers the position of the first character at the horizontal scroll
        // offset instead of a line.
        return multiline_ ? firstLine_ : static_cast<LRESULT>(layout_.PosAt(0, xOffset_));
      case EM_SETREADONLY: {
        const DWORD style = StyleOf(hwnd_);
        // Only the style bit changes; Paint reads the style again, so the next paint asks the
        // parent with WM_CTLCOLORSTATIC.
        SetWindowLongW(hwnd_, GWL_STYLE, static_cast<LONG>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
        Redraw();
        return TRUE;
      }
      case EM_GETMODIFY:
        return buffer_.Modified();
      case EM_SETMODIFY:
        buffer_.SetModified(wParam != 0);
        return 0;
      case EM_CANUNDO:
        return buffer_.CanUndo();
      case EM_EMPTYUNDOBUFFER:
        buffer_.EmptyUndo();
        return 0;
      case EM_SETMARGINS:
        SetMargins(static_cast<UINT>(wParam), lParam);
        return 0;
      case EM_GETMARGINS:
        return MAKELRESULT(leftMargin_, rightMargin_);
      case EM_POSFROMCHAR: {
        // Positions at or past the end answer -1.
        if (wParam >= buffer_.Size()) return -1;
        const POINT p = PosFromChar(wParam);
        // Each coordinate is cut to 16 bits, so a negative one, scrolled out of view, survives
        // only as its low word.
        return MAKELRESULT(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
      }
      case EM_CHARFROMPOS: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const size_t pos = CharFromPos(p);
        // The position and its line are each packed into 16 bits; a position above 65535 keeps
        // only its low bits.
        return MAKELRESULT(static_cast<WORD>(pos), static_cast<WORD>(layout_.LineOf(pos)));
      }
      case EM_SETPASSWORDCHAR:
        SetPasswordChar(static_cast<char16_t>(wParam));
        return 0;
      case EM_GETPASSWORDCHAR:
        // The stored character stays after ES_PASSWORD is cleared, but it is only answered while
        // the style is set.
        return (StyleOf(hwnd_) & ES_PASSWORD) ? passwordChar_ : 0;
      case EM_GETRECT:
        if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = FormatRect();
        return 0;
      case EM_SETRECT:
      case EM_SETRECTNP:
        // EM_SETRECTNP does the same without the redraw.
        SetFormatRect(reinterpret_cast<const RECT*>(lParam), message == EM_SETRECT);
        return 0;
      case EM_SETTABSTOPS:
        // A count of zero empties the stops, which brings back the default of a stop every eight
        // average widths.
        return SetTabStops(static_cast<int>(wParam), reinterpret_cast<const INT*>(lParam));
      case EM_FMTLINES:
        // Zero tells the caller soft line breaks are not inserted into the text.
        return FALSE;  // wrapped lines are never marked in the text
      default:
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
  }

  // ---- Creation, font, geometry ------------------------------------------------------------
  LRESULT Create(const CREATESTRUCTW* cs) {
    // The first SetFont measures the system font so lineHeight_ and avgCharWidth_ are real before
    // the first layout; the creation text goes through Cased so ES_UPPERCASE and ES_LOWERCASE
    // apply to it, and a resource ordinal as the name is skipped.
    SetFont(nullptr, false);
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) buffer_.Reset(Cased(cs->lpszName));
    Relayout();
    UpdateScrollBars();
    return 0;
  }

  void SetFont(HFONT font, bool redraw) {
    font_ = font;
    // Cached widths belong to the old font and would measure the new one wrongly.
    widths_.clear();
    MeasureDc measure(font_);
    TEXTMETRICW tm{};
    GetTextMetricsW(measure.Dc(), &tm);
    // Both are kept at one or more because lineHeight_ divides in VisibleLines and CharFromPos,
    // and avgCharWidth_ sets tab stops and margins.
    lineHeight_ = std::max(1, static_cast<int>(tm.tmHeight));
    avgCharWidth_ = std::max(1, static_cast<int>(tm.tmAveCharWidth));
    Relayout();
    ClampScroll();
    UpdateScrollBars();
    // The caret is rebuilt at the new line height only while the edit has the focus.
    if (focused_) {
      CreateCaret(hwnd_, nullptr, 1, lineHeight_);
      PlaceCaret();
      ShowCaret(hwnd_);
    }
    if (redraw) Redraw();
  }

  // Where text goes: the client area less the margins, or what EM_SETRECT gave. A
  // single-line edit centres its one line in its height.
  RECT FormatRect() const {
    // A rectangle from EM_SETRECT replaces the margins altogether.
    if (rectSet_) return rect_;
    RECT r = ClientRect(hwnd_);
    r.left += leftMargin_;
    r.right = std::max(r.left, r.right - rightMargin_);
    if (!multiline_) {
      // Example: a client 24 high with a 16-pixel line leaves 8 spare, so the line starts 4 down
      // and ends 16 below that; with no spare the top stays and the rectangle is still a full line
      // high.
      const int spare = (r.bottom - r.top) - lineHeight_;
      if (spare > 0) r.top += spare / 2;
      r.bottom = r.top + lineHeight_;
    }
    return r;
  }

  int FormatWidth() const {
    const RECT r = FormatRect();
    return std::max(0, static_cast<int>(r.right - r.left));
  }

  int VisibleLines() const {
    if (!multiline_) return 1;
    const RECT r = FormatRect();
    // Only whole lines count, so 100 pixels of 16-pixel lines is 6, and never fewer than 1.
    return std::max(1, static_cast<int>(r.bottom - r.top) / lineHeight_);
  }

  // Only a multi-line edit wraps, and only without a horizontal bar and without ES_AUTOHSCROLL.
  bool Wraps() const { return multiline_ && !horizontalBar_ && !(StyleOf(hwnd_) & ES_AUTOHSCROLL); }

  void SetMargins(UINT which, LPARAM lParam) {
    // The font's margin is half the average width, at least 1: 3 pixels at an average of 7.
    // EC_USEFONTINFO as wParam sets both sides; as either word of lParam it sets that side.
    const int fromFont = std::max(1, avgCharWidth_ / 2);
    if (which == EC_USEFONTINFO) {
      leftMargin_ = rightMargin_ = fromFont;
    } else {
      if (which & EC_LEFTMARGIN) leftMargin_ = LOWORD(lParam) == EC_USEFONTINFO ? fromFont : LOWORD(lParam);
      if (which & EC_RIGHTMARGIN) rightMargin_ = HIWORD(lParam) == EC_USEFONTINFO ? fromFont : HIWORD(lParam);
    }
    Relayout();
    ClampScroll();
    Redraw();
    PlaceCaret();
  }

  void SetFormatRect(const RECT* r, bool redraw) {
    // A single-line edit ignores this; a null rectangle goes back to the client area less the
    // margins.
    if (!multiline_) return;
    rectSet_ = r != nullptr;
    if (r) rect_ = *r;
    Relayout();
    ClampScroll();
    UpdateScrollBars();
    if (redraw) Redraw();
    PlaceCaret();
  }

  LRESULT SetTabStops(int count, const INT* stops) {
    // A count above zero needs a stop array; an empty call clears the stops.
    if (!multiline_ || count < 0 || (count > 0 && !stops)) return FALSE;
    tabStops_.assign(stops, stops + count);
    Relayout();
    Redraw();
    return TRUE;
  }

  void SetPasswordChar(char16_t c) {
    // A multi-line edit ignores this; zero clears ES_PASSWORD but leaves the old character stored.
    if (multiline_) return;
    const DWORD style = StyleOf(hwnd_);
    if (c) passwordChar_ = c;
    SetWindowLongW(hwnd_, GWL_STYLE, static_cast<LONG>(c ? style | ES_PASSWORD : style & ~ES_PASSWORD));
    Relayout();
    Redraw();
    PlaceCaret();
  }

  // ---- Measuring and laying out -------------------------------------------------------------
  int CharWidth(HDC dc, char16_t c) {
    // Widths are cached per character; when GetCharWidth32W fails, the average width is used and
    // cached as well.
    auto it = widths_.find(c);
    if (it != widths_.end()) return it->second;
    INT w = 0;
    if (!GetCharWidth32W(dc, c, c, &w)) w = avgCharWidth_;
    widths_.emplace(c, w);
    return w;
  }

  // Tab stops are in dialog units of the font (a quarter of its average width).
  int NextTabStop(int x) const {
    // Units become pixels at a quarter of the average width, at least 1. With several stops the
    // first one beyond x wins, and past the last stop the default spacing below applies; a single
    // stop repeats. Example: average 8, one stop of 16 units gives every 32 pixels, so x of 40
    // moves to 64.
    const auto px = [&](int units) { return std::max(1, units * avgCharWidth_ / 4); };
    if (tabStops_.size() > 1) {
      for (int stop : tabStops_)
        if (px(stop) > x) return px(stop);
    }
    const int every = tabStops_.size() == 1 ? px(tabStops_[0]) : 8 * avgCharWidth_;
    return (x / every + 1) * every;
  }

  // The text as shown: a password edit shows its character in place of each one.
  std::u16string Shown() const {
    // Only a single-line password edit masks; a multi-line one shows its text as it is.
    if (!(StyleOf(hwnd_) & ES_PASSWORD) || multiline_) return buffer_.Text();
    return std::u16string(buffer_.Size(), passwordChar_);
  }

  // The layout measures what is shown, so a password edit measures its masking characters; each
  // stands for one unit, so positions still match the buffer.
  void Relayout() { layout_ = LayoutOf(Shown()); }

  EditLayout LayoutOf(const std::u16string& text) {
    MeasureDc measure(font_);
    EditLayout layout;
    layout.Build(text, multiline_, Wraps(), FormatWidth(), [&](char16_t c, int x) {
      // Only a multi-line edit expands tabs, to the distance to the next stop; a single-line edit
      // measures a tab as a character.
      if (c == u'\t' && multiline_) return NextTabStop(x) - x;
      return CharWidth(measure.Dc(), c);
    });
    return layout;
  }

  // Where a line starts in the format rectangle by the alignment style.
  int AlignOffset(int line) const {
    const DWORD style = StyleOf(hwnd_);
    // Lines at least as wide as the format rectangle start at its left. Example: 200 wide and a
    // 120-pixel line leaves 80, so ES_CENTER starts it at 40 and ES_RIGHT at 80; ES_CENTER is
    // checked first.
    const int spare = FormatWidth() - layout_.Line(line).width;
    if (spare <= 0) return 0;
    if (style & ES_CENTER) return spare / 2;
    if (style & ES_RIGHT) return spare;
    return 0;
  }

  POINT PosFromChar(size_t pos) const {
    const RECT r = FormatRect();
    const int line = layout_.LineOf(pos);
    return POINT{r.left + AlignOffset(line) + layout_.XOf(line, pos) - xOffset_,
                 r.top + (line - firstLine_) * lineHeight_};
  }

  size_t CharFromPos(POINT p) const {
    const RECT r = FormatRect();
    // A point above the rectangle takes the line before firstLine_, and the clamp keeps any line
    // inside the layout, so clicks above or below still land on text.
    int line = firstLine_ + (p.y >= r.top ? (p.y - r.top) / lineHeight_ : -1);
    line = std::clamp(line, 0, layout_.Count() - 1);
    return layout_.PosAt(line, p.x - r.left - AlignOffset(line) + xOffset_);
  }

  // ---- Scrolling ---------------------------------------------------------------------------
  void ClampScroll() {
    // The top line may go no lower than a full last page: 20 lines with 6 visible stop at 14, and
    // a single-line edit always stays at 0. Sideways, the widest line's end plus a pixel for the
    // caret may reach the right edge, and wrapped text never scrolls sideways.
    const int maxFirst = std::max(0, layout_.Count() - VisibleLines());
    firstLine_ = std::clamp(firstLine_, 0, multiline_ ? maxFirst : 0);
    if (Wraps()) xOffset_ = 0;
    xOffset_ = std::clamp(xOffset_, 0, std::max(0, layout_.WidestLine() + 1 - FormatWidth()));
  }

  void ScrollToCaret() {
    const size_t caret = buffer_.Caret();
    const int line = layout_.LineOf(caret);
    if (multiline_) {
      if (line < firstLine_) firstLine_ = line;
      if (line >= firstLine_ + VisibleLines()) firstLine_ = line - VisibleLines() + 1;
    }
    // A multi-line edit follows the caret sideways when it does not wrap, a single-line one only
    // with ES_AUTOHSCROLL.
    const bool scrollsSideways = multiline_ ? !Wraps() : (StyleOf(hwnd_) & ES_AUTOHSCROLL) != 0;
    if (scrollsSideways) {
      const int width = FormatWidth();
      const int x = AlignOffset(line) + layout_.XOf(line, caret);
      // Scrolling jumps a quarter of the width past the caret so typing does not scroll on each
      // character: width 200, caret at 250 and offset 0 give an offset of 101.
      if (x < xOffset_) xOffset_ = std::max(0, x - width / 4);
      if (x >= xOffset_ + width) xOffset_ = x - width + 1 + width / 4;
    }
    ClampScroll();
    UpdateScrollBars();
  }

  void ScrollLines(int delta) {
    // Scrolled runs only when the clamp left a change, so scrolling at either end repaints
    // nothing.
    const int before = firstLine_;
    firstLine_ += delta;
    ClampScroll();
    if (firstLine_ != before) Scrolled();
  }

  void ScrollPixels(int delta) {
    const int before = xOffset_;
    xOffset_ += delta;
    ClampScroll();
    if (xOffset_ != before) Scrolled();
  }

  void Scrolled() {
    UpdateScrollBars();
    Redraw();
    PlaceCaret();
  }

  LRESULT Scroll(int code) {
    if (!multiline_) return FALSE;
    const int before = firstLine_;
    VerticalScroll(static_cast<UINT>(code));
    // The low word holds the lines moved, which may be negative, and the high word TRUE.
    return MAKELRESULT(static_cast<WORD>(firstLine_ - before), TRUE);
  }

  void VerticalScroll(UINT code) {
    switch (code) {
      case SB_LINEUP:
        ScrollLines(-1);
        break;
      case SB_LINEDOWN:
        ScrollLines(1);
        break;
      case SB_PAGEUP:
        ScrollLines(-VisibleLines());
        break;
      case SB_PAGEDOWN:
        ScrollLines(VisibleLines());
        break;
      case SB_TOP:
        ScrollLines(-firstLine_);
        break;
      case SB_BOTTOM:
        // Scrolling by the whole line count overshoots on purpose; ClampScroll stops at the last
        // full page.
        ScrollLines(layout_.Count());
        break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: {
        // Thumb messages take their positions from the window's own bar through GetScrollInfo, not
        // from the message.
        SCROLLINFO si{sizeof(si), SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd_, SB_VERT, &si);
        ScrollLines((code == SB_THUMBTRACK ? si.nTrackPos : si.nPos) - firstLine_);
        break;
      }
      default:
        break;
    }
  }

  void HorizontalScroll(UINT code, int thumb) {
    switch (code) {
      case SB_LINELEFT:
        ScrollPixels(-avgCharWidth_);
        break;
      case SB_LINERIGHT:
        ScrollPixels(avgCharWidth_);
        break;
      case SB_PAGELEFT:
        ScrollPixels(-FormatWidth());
        break;
      case SB_PAGERIGHT:
        ScrollPixels(FormatWidth());
        break;
      case SB_LEFT:
        ScrollPixels(-xOffset_);
        break;
      case SB_RIGHT:
        // Like SB_BOTTOM, this overshoots and ClampScroll stops at the furthest offset.
        ScrollPixels(layout_.WidestLine());
        break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION:
        // The horizontal thumb position comes from the message's high word.
        ScrollPixels(thumb - xOffset_);
        break;
      default:
        break;
    }
  }

  // The window's own bars follow the lines (vertical) and pixels (horizontal) shown; the
  // bars the edit was made with stay, greyed while there is nothing to scroll.
  void UpdateScrollBars() {
    // A call made while the bars are being set returns at once.
    if (updatingBars_) return;
    updatingBars_ = true;
    if (verticalBar_) {
      SCROLLINFO si{sizeof(si),
                    SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL,
                    0,
                    layout_.Count() - 1,
                    static_cast<UINT>(VisibleLines()),
                    firstLine_,
                    0};
      SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
    }
    if (horizontalBar_) {
      SCROLLINFO si{sizeof(si),
                    SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL,
                    0,
                    std::max(0, layout_.WidestLine()),
                    static_cast<UINT>(FormatWidth()),
                    xOffset_,
                    0};
      SetScrollInfo(hwnd_, SB_HORZ, &si, TRUE);
    }
    updatingBars_ = false;
  }

  // ---- Changing the text -------------------------------------------------------------------
  std::u16string Cased(std::u16string text) const {
    const DWORD style = StyleOf(hwnd_);
    // Upper case goes first, so with both styles set the text ends in lower case.
    if (!text.empty() && (style & ES_UPPERCASE)) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    if (!text.empty() && (style & ES_LOWERCASE)) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
  }

  void SetText(std::u16string text) {
    // Text set by the owner goes in whole, without the limit or the Fits check, and the view goes
    // back to its top-left.
    buffer_.Reset(Cased(std::move(text)));
    firstLine_ = 0;
    xOffset_ = 0;
    Relayout();
    UpdateScrollBars();
    // A multi-line edit stays quiet when its owner sets its text.
    if (!multiline_) NotifyParent(EN_UPDATE);
    Redraw();
    if (!multiline_) NotifyParent(EN_CHANGE);
    PlaceCaret();
  }

  // What of `with` fits the limit in place of the selection; never half a line break or
  // half a surrogate pair.
  std::u16string Fitted(std::u16string with, bool* cut) const {
    // What stays is the text less the selection it replaces. Example: 10 characters with 3
    // selected and a limit of 12 leave room for 5, so "abcdefg" is cut to "abcde".
    const size_t kept = buffer_.Size() - (buffer_.SelEnd() - buffer_.SelStart());
    const size_t room = kept >= limit_ ? 0 : limit_ - kept;
    *cut = with.size() > room;
    if (*cut) {
      size_t n = room;
      // Example: room for 3 in "ab\r\n" would end between CR and LF, so only "ab" is kept; the
      // surrogate check then looks at the new end.
      if (n > 0 && n < with.size() && with[n - 1] == u'\r' && with[n] == u'\n') --n;
      if (n > 0 && IsHighSurrogate(with[n - 1]) && n < with.size() && IsLowSurrogate(with[n])) --n;
      with.resize(n);
    }
    return with;
  }

  // Whether the text with the selection replaced still shows whole: a single-line edit
  // without ES_AUTOHSCROLL keeps its text within its width, a multi-line one without
  // ES_AUTOVSCROLL within its lines.
  bool Fits(const std::u16string& with) {
    const DWORD style = StyleOf(hwnd_);
    // A multi-line edit with a vertical bar always fits downwards.
    const bool boundSideways = !multiline_ && !(style & ES_AUTOHSCROLL);
    const bool boundDownwards = multiline_ && !verticalBar_ && !(style & ES_AUTOVSCROLL);
    if (!boundSideways && !boundDownwards) return true;
    std::u16string trial = buffer_.Text();
    trial.replace(buffer_.SelStart(), buffer_.SelEnd() - buffer_.SelStart(), with);
    // The trial is masked as Shown() masks, so a password edit is measured by what it draws.
    if ((style & ES_PASSWORD) && !multiline_) trial.assign(trial.size(), passwordChar_);
    const EditLayout layout = LayoutOf(trial);
    if (boundSideways) return layout.WidestLine() <= FormatWidth();
    return layout.Count() <= VisibleLines();
  }

  // Replaces the selection, within the limit and what the edit can show: EN_MAXTEXT when
  // something had to be left out. Answers whether the text changed.
  bool ReplaceSelection(std::u16string with, bool typing) {
    bool cut = false;
    with = Fitted(Cased(std::move(with)), &cut);
    // Text that would not show whole is refused entirely rather than trimmed.
    if (!Fits(with)) {
      NotifyParent(EN_MAXTEXT);
      return false;
    }
    // With nothing to insert and nothing to take away there is no change, though EN_MAXTEXT still
    // goes out when the limit cut everything.
    if (with.empty() && !buffer_.HasSelection()) {
      if (cut) NotifyParent(EN_MAXTEXT);
      return false;
    }
    // `typing` is true only on the Type path, for characters from the keyboard.
    buffer_.Replace(with, typing);
    Changed();
    if (cut) NotifyParent(EN_MAXTEXT);
    return true;
  }

  void Changed() {
    // The layout must be rebuilt before ScrollToCaret measures the caret's line.
    Relayout();
    ScrollToCaret();
    NotifyParent(EN_UPDATE);
    Redraw();
    NotifyParent(EN_CHANGE);
    PlaceCaret();
  }

  bool ReadOnly() const { return (StyleOf(hwnd_) & ES_READONLY) != 0; }

  void ClearSelection() {
    if (ReadOnly() || !buffer_.HasSelection()) return;
    ReplaceSelection(std::u16string(), false);
  }

  // Backspace and Delete without a selection take one character (a line break or a
  // surrogate pair whole).
  void DeleteOne(bool forward) {
    // Delete and Backspace beep in a read-only edit.
    if (ReadOnly()) {
      MessageBeep(0);
      return;
    }
    if (!buffer_.HasSelection()) {
      const std::u16string& t = buffer_.Text();
      size_t pos = buffer_.Caret();
      if (forward) {
        if (pos >= t.size()) return;
        size_t end = pos + 1;
        if (t[pos] == u'\r' && end < t.size() && t[end] == u'\n') ++end;
        if (IsHighSurrogate(t[pos]) && end < t.size() && IsLowSurrogate(t[end])) ++end;
        buffer_.Select(pos, end);
      } else {
        if (pos == 0) return;
        size_t start = pos - 1;
        // Example: with "a\r\nb" and the caret at 3, the start moves back to 1, so Backspace takes
        // the CR LF pair whole; a low surrogate likewise takes its high half with it.
        if (t[start] == u'\n' && start > 0 && t[start - 1] == u'\r') --start;
        if (IsLowSurrogate(t[start]) && start > 0 && IsHighSurrogate(t[start - 1])) --start;
        buffer_.Select(pos, start);
      }
      // Select() keeps a caret out of a CR LF pair, so set the ends as they are.
    }
    ReplaceSelection(std::u16string(), false);
  }

  LRESULT Undo() {
    // Read-only is checked on the Ctrl+Z path in Char, not here.
    if (!buffer_.CanUndo()) return FALSE;
    buffer_.Undo();
    Changed();
    return TRUE;
  }

  // ---- Clipboard -----------------------------------------------------------------------------
  bool Copy() {
    // A password edit never puts its text on the clipboard.
    if ((StyleOf(hwnd_) & ES_PASSWORD) || !buffer_.HasSelection()) return false;
    return PutClipboardText(hwnd_, buffer_.Selected());
  }

  void Paste() {
    if (ReadOnly()) return;
    std::u16string text;
    if (!TakeClipboardText(hwnd_, &text)) return;
    // A single-line edit keeps the pasted text up to its first CR or LF: "one\r\ntwo" pastes
    // "one".
    if (!multiline_) {
      const size_t end = text.find_first_of(u"\r\n");
      if (end != std::u16string::npos) text.resize(end);
    }
    ReplaceSelection(std::move(text), false);
  }

  // ---- Selection and caret -------------------------------------------------------------------
  void SetSelection(int start, int end) {
    const size_t size = buffer_.Size();
    // Negative ends mean the end of the text; a start of -1 drops the selection at the caret, any
    // other negative start becomes 0, so (0, -1) selects everything.
    const auto clampTo = [&](int v) { return v < 0 ? size : std::min(static_cast<size_t>(v), size); };
    if (start == -1) {
      buffer_.Select(buffer_.Caret(), buffer_.Caret());
    } else {
      buffer_.Select(start < 0 ? 0 : clampTo(start), clampTo(end));
    }
    buffer_.BreakTyping();
    ScrollToCaret();
    Redraw();
    PlaceCaret();
  }

  void MoveCaret(size_t pos, bool extend) {
    // Extending keeps the anchor and moves only the caret end.
    buffer_.Select(extend ? buffer_.Anchor() : pos, pos);
    buffer_.BreakTyping();
    ScrollToCaret();
    Redraw();
    PlaceCaret();
  }

  void PlaceCaret() {
    // Without the focus or without owning the caret there is nothing to move.
    if (!focused_ || Kx2GetCaretInfo(nullptr, nullptr) != hwnd_) return;
    const POINT p = PosFromChar(buffer_.Caret());
    SetCaretPos(p.x, p.y);
  }

  // ---- Keys and characters ---------------------------------------------------------------------
  LRESULT DialogCode(const MSG* msg) const {
    // A single-line edit leaves Tab, Enter and Esc to the dialog.
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (!multiline_) return code;
    code |= DLGC_WANTALLKEYS;
    // Enter (without ES_WANTRETURN), Esc and Tab (without Ctrl) are the dialog's.
    if (msg && msg->message == WM_KEYDOWN) {
      const bool dialogs = (msg->wParam == VK_RETURN && !(StyleOf(hwnd_) & ES_WANTRETURN)) ||
                           msg->wParam == VK_ESCAPE || (msg->wParam == VK_TAB && !textctl::KeyDown(VK_CONTROL));
      if (dialogs) code &= ~DLGC_WANTALLKEYS;
    }
    return code;
  }

  bool KeyDown(UINT vk) {
    const bool shift = textctl::KeyDown(VK_SHIFT);
    const bool control = textctl::KeyDown(VK_CONTROL);
    const size_t caret = buffer_.Caret();
    const int line = layout_.LineOf(caret);
    switch (vk) {
      case VK_LEFT:
        // Left without Shift or Ctrl drops a selection at its start instead of moving, Right at
        // its end.
        if (!shift && buffer_.HasSelection() && !control)
          MoveCaret(buffer_.SelStart(), false);
        else
          MoveCaret(control ? buffer_.WordLeft(caret) : StepLeft(caret), shift);
        break;
      case VK_RIGHT:
        if (!shift && buffer_.HasSelection() && !control)
          MoveCaret(buffer_.SelEnd(), false);
        else
          MoveCaret(control ? buffer_.WordRight(caret) : StepRight(caret), shift);
        break;
      case VK_UP:
      case VK_DOWN:
        // In a single-line edit Up and Down act as Left and Right.
        if (!multiline_) return KeyDown(vk == VK_UP ? VK_LEFT : VK_RIGHT);
        MoveCaret(Vertical(line, vk == VK_UP ? -1 : 1, caret), shift);
        break;
      case VK_PRIOR:
      case VK_NEXT:
        // Page keys are taken but do nothing in a single-line edit.
        if (!multiline_) return true;
        MoveCaret(Vertical(line, vk == VK_PRIOR ? -VisibleLines() : VisibleLines(), caret), shift);
        break;
      case VK_HOME:
        // Home and End go to the caret's line ends, or with Ctrl to the ends of the whole text.
        MoveCaret(control ? 0 : layout_.Line(line).start, shift);
        break;
      case VK_END: {
        const EditLine& l = layout_.Line(line);
        MoveCaret(control ? buffer_.Size() : l.start + l.length, shift);
        break;
      }
      case VK_DELETE:
        // Shift+Delete cuts; it goes through WM_CUT so a subclass sees it as a message.
        if (shift) {
          SendMessageW(hwnd_, WM_CUT, 0, 0);
        } else {
          DeleteOne(true);
        }
        break;
      case VK_INSERT:
        // Ctrl+Insert copies and Shift+Insert pastes; with both held it does both, copy first.
        if (control) SendMessageW(hwnd_, WM_COPY, 0, 0);
        if (shift) SendMessageW(hwnd_, WM_PASTE, 0, 0);
        break;
      default:
        return false;
    }
    return true;
  }

  size_t StepLeft(size_t pos) const {
    const std::u16string& t = buffer_.Text();
    if (pos == 0) return 0;
    --pos;
    // A CR LF pair or surrogate pair counts as one step.
    if (pos > 0 &&
        ((t[pos] == u'\n' && t[pos - 1] == u'\r') || (IsLowSurrogate(t[pos]) && IsHighSurrogate(t[pos - 1]))))
      --pos;
    return pos;
  }

  size_t StepRight(size_t pos) const {
    const std::u16string& t = buffer_.Text();
    if (pos >= t.size()) return t.size();
    ++pos;
    if (pos < t.size() &&
        ((t[pos - 1] == u'\r' && t[pos] == u'\n') || (IsHighSurrogate(t[pos - 1]) && IsLowSurrogate(t[pos]))))
      ++pos;
    return pos;
  }

  // The position `lines` lines away at the same pixel column.
  size_t Vertical(int line, int lines, size_t caret) const {
    // The column includes the alignment offset of each line, so moving between centred lines of
    // different widths keeps the same pixel column on screen.
    const int x = AlignOffset(line) + layout_.XOf(line, caret);
    const int target = std::clamp(line + lines, 0, layout_.Count() - 1);
    return layout_.PosAt(target, x - AlignOffset(target));
  }

  void Char(char16_t c) {
    // Ctrl with a letter arrives as a WM_CHAR control code.
    switch (c) {
      case 0x01:  // Ctrl+A
        SetSelection(0, -1);
        return;
      case 0x03:  // Ctrl+C
        SendMessageW(hwnd_, WM_COPY, 0, 0);
        return;
      case 0x16:  // Ctrl+V
        SendMessageW(hwnd_, WM_PASTE, 0, 0);
        return;
      case 0x18:  // Ctrl+X
        SendMessageW(hwnd_, WM_CUT, 0, 0);
        return;
      case 0x1A:  // Ctrl+Z
        if (!ReadOnly()) SendMessageW(hwnd_, WM_UNDO, 0, 0);
        return;
      case 0x08:  // Backspace
        DeleteOne(false);
        return;
      case u'\r':
      case u'\n':
        // Enter inserts CR LF and Tab a tab only in a multi-line edit; a single-line edit drops
        // both.
        if (multiline_) Type(u"\r\n");
        return;
      case u'\t':
        if (multiline_) Type(u"\t");
        return;
      default:
        break;
    }
    // Other control codes are dropped; ES_NUMBER lets only ASCII digits through and beeps at the
    // rest.
    if (c < 0x20) return;
    if ((StyleOf(hwnd_) & ES_NUMBER) && !(c >= u'0' && c <= u'9')) {
      MessageBeep(0);
      return;
    }
    Type(std::u16string(1, c));
  }

  void Type(const std::u16string& text) {
    if (ReadOnly()) {
      MessageBeep(0);
      return;
    }
    ReplaceSelection(text, true);
  }

  // ---- Mouse ----------------------------------------------------------------------------------
  void ButtonDown(POINT p) {
    // The focus comes first so the caret exists when MoveCaret places it; the capture keeps the
    // drag tracking outside the window.
    if (GetFocus() != hwnd_) SetFocus(hwnd_);
    const size_t pos = CharFromPos(p);
    MoveCaret(pos, textctl::KeyDown(VK_SHIFT));
    tracking_ = true;
    SetCapture(hwnd_);
  }

  void Drag(POINT p) {
    const size_t pos = CharFromPos(p);
    if (pos != buffer_.Caret()) MoveCaret(pos, true);
  }

  void DoubleClick(POINT p) {
    size_t start = 0, end = 0;
    // A double click selects the word around the clicked position.
    buffer_.WordAt(CharFromPos(p), &start, &end);
    buffer_.Select(start, end);
    buffer_.BreakTyping();
    ScrollToCaret();
    Redraw();
    PlaceCaret();
  }

  // ---- Reading lines ------------------------------------------------------------------------------
  LRESULT LineLength(int index) const {
    if (index == -1) {
      // With -1 the answer is the unselected characters on the selection's lines: on "hello world"
      // with 2 to 5 selected, 2 before plus 6 after, 8.
      const int first = layout_.LineOf(buffer_.SelStart());
      const int last = layout_.LineOf(buffer_.SelEnd());
      const EditLine& a = layout_.Line(first);
      const EditLine& b = layout_.Line(last);
      return static_cast<LRESULT>((buffer_.SelStart() - a.start) +
                                  (b.start + b.length - std::min(buffer_.SelEnd(), b.start + b.length)));
    }
    // Otherwise the index is a character position, and the answer is the length of its line.
    if (index < 0 || static_cast<size_t>(index) > buffer_.Size()) return 0;
    return static_cast<LRESULT>(layout_.Line(layout_.LineOf(static_cast<size_t>(index))).length);
  }

  // The first unit of the buffer holds its size in units; the line is copied without a
  // terminator.
  LRESULT GetLine(int index, LPWSTR buffer) const {
    if (!buffer) return 0;
    // A single-line edit ignores the index and reads its one line.
    const int line = multiline_ ? index : 0;
    if (line < 0 || line >= layout_.Count()) return 0;
    // Example: with 5 in the first unit and an 8-character line, 5 characters are copied over that
    // count, no terminator is written and 5 is answered; a 3-character line gets a terminator at
    // 3.
    const size_t capacity = static_cast<WORD>(buffer[0]);
    const EditLine& l = layout_.Line(line);
    const size_t n = std::min(capacity, l.length);
    std::copy_n(buffer_.Text().data() + l.start, n, buffer);
    if (n < capacity) buffer[n] = 0;
    return static_cast<LRESULT>(n);
  }

  // ---- Painting --------------------------------------------------------------------------------------
  void Redraw() { InvalidateRect(hwnd_, nullptr, TRUE); }

  void Paint(HDC dc) {
    const DWORD style = StyleOf(hwnd_);
    const bool enabled = IsWindowEnabled(hwnd_) != FALSE;
    // The same choice of colour message as the combo box's field makes for its edit.
    const UINT ask = (!enabled || (style & ES_READONLY)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    // SaveDC and RestoreDC undo the clip, background mode, font and text colour set while
    // painting.
    const int saved = SaveDC(dc);
    HBRUSH brush = ParentBrush(hwnd_, ask, dc, GetParent(hwnd_));
    const RECT client = ClientRect(hwnd_);
    FillBackground(dc, client, brush);
    SelectedFont font(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    // Grey text for a disabled edit overrides the colour the parent set.
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    const RECT r = FormatRect();
    // The clip keeps scrolled text out of the margins.
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    const std::u16string shown = Shown();
    const bool showSelection = buffer_.HasSelection() && (focused_ || (style & ES_NOHIDESEL));
    // One line more than VisibleLines is drawn for the part line at the bottom.
    const int last = std::min(layout_.Count(), firstLine_ + VisibleLines() + 1);
    for (int i = firstLine_; i < last; ++i) {
      const EditLine& l = layout_.Line(i);
      const int y = r.top + (i - firstLine_) * lineHeight_;
      const int x0 = r.left + AlignOffset(i) - xOffset_;
      // The selection is clamped to each line; equal ends mean nothing of it lies on this line.
      const size_t selA = std::clamp(buffer_.SelStart(), l.start, l.start + l.length);
      const size_t selB = std::clamp(buffer_.SelEnd(), l.start, l.start + l.length);
      if (!showSelection || selA == selB) {
        DrawRun(dc, shown, i, l.start, l.start + l.length, x0, y);
        continue;
      }
      // The unselected parts are drawn first, then the highlight band and the selected text over
      // it.
      DrawRun(dc, shown, i, l.start, selA, x0, y);
      DrawRun(dc, shown, i, selB, l.start + l.length, x0, y);
      const RECT band{x0 + layout_.XOf(i, selA), y, x0 + layout_.XOf(i, selB), y + lineHeight_};
      FillSolid(dc, band, GetSysColor(COLOR_HIGHLIGHT));
      const COLORREF old = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      DrawRun(dc, shown, i, selA, selB, x0, y);
      SetTextColor(dc, old);
    }
    RestoreDC(dc, saved);
  }

  // Characters from..to of a line, each at the advance the layout measured (tabs leave
  // their room empty).
  void DrawRun(HDC dc, const std::u16string& shown, int line, size_t from, size_t to, int x0, int y) {
    size_t i = from;
    while (i < to) {
      while (i < to && shown[i] == u'\t') ++i;
      size_t j = i;
      while (j < to && shown[j] != u'\t') ++j;
      if (j > i) {
        std::vector<INT> dx(j - i);
        for (size_t k = i; k < j; ++k) dx[k - i] = layout_.XOf(line, k + 1) - layout_.XOf(line, k);
        ExtTextOutW(dc, x0 + layout_.XOf(line, i), y, 0, nullptr, shown.data() + i, static_cast<UINT>(j - i),
                    dx.data());
      }
      i = j;
    }
  }

  void NotifyParent(int code) { NotifyCommand(GetParent(hwnd_), hwnd_, code); }

  HWND hwnd_;
  const bool multiline_;
  const bool verticalBar_;
  const bool horizontalBar_;
  EditBuffer buffer_;
  EditLayout layout_;
  // The most units the user may type; text set with WM_SETTEXT is not held to it.
  size_t limit_ = kDefaultLimit;
  HFONT font_ = nullptr;
  // Stand until the first SetFont measures the real font.
  int lineHeight_ = 16;
  int avgCharWidth_ = 7;
  std::unordered_map<char16_t, int> widths_;
  int leftMargin_ = 1;
  int rightMargin_ = 1;
  // Used in place of the margins only while rectSet_ is true.
  RECT rect_{};
  bool rectSet_ = false;
  // The top line shown, clamped by ClampScroll.
  int firstLine_ = 0;
  // Pixels scrolled sideways.
  int xOffset_ = 0;
  char16_t passwordChar_ = kDefaultPasswordChar;
  std::vector<int> tabStops_;
  bool focused_ = false;
  // True while a press that started in the edit is held and the mouse is captured.
  bool tracking_ = false;
  bool updatingBars_ = false;
};

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, which selects a word.
void RegisterEditClass() { RegisterControl<Edit>(u"Edit", CS_DBLCLKS); }

const RegisterAtLoad registerEdit(&RegisterEditClass);

}  // namespace

}  // namespace kx2::user32
