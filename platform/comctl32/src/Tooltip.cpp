// Tooltips: tool records (a rectangle of a window, or a whole window) with texts given or
// asked for with TTN_GETDISPINFOW; mouse moves relayed to the tooltip show the tool's tip
// after the initial delay on the window timer and hide it when the pointer leaves.
#include <algorithm>
#include <string>
#include <vector>

#include "Control.h"
#include "MeasureDc.h"
#include "Registration.h"
#include "Text.h"

namespace comctl {

namespace {

// Keeps a list of tool records, each a rectangle of one window or a whole window (TTF_IDISHWND),
// with text either stored or asked from the tool's window through TTN_GETDISPINFOW. Mouse messages
// relayed with TTM_RELAYEVENT find the tool under the pointer and arm the show timer. When it
// fires, Show fetches the text once, sizes the window to it just below the cursor, sends TTN_SHOW
// and arms the pop timer. Pop hides the window, sends TTN_POP and stops both timers. The indexes
// pending_ and shown_ point into the list, and deleting a tool shifts shown_ to follow.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  // Together with hwnd, identifies the tool for Find; with TTF_IDISHWND it is itself the window
  // the tool covers.
  UINT_PTR id = 0;
  RECT rect{};
  std::u16string text;
  // Set when the text was given as LPSTR_TEXTCALLBACKW; text then stays empty and is asked for
  // each time it is needed.
  bool callback = false;
  LPARAM param = 0;
};

// Win32 timers repeat, so the show timer is killed when it fires to make it one-shot.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;

class Tooltip {
 public:
  Tooltip(HWND hwnd, const CREATESTRUCTW&) : hwnd_(hwnd) {}

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // Painting messages are answered first, before any of the cases below.
    if (const auto painted = PaintingAnswer(hwnd_, message, wParam, [&](HDC dc) { Paint(dc); })) return *painted;
    switch (message) {
      case WM_NCHITTEST:
        // Lets clicks and hit tests fall through to the window beneath, so the tip never takes the
        // pointer from the tool it describes.
        return HTTRANSPARENT;
      case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        return 0;
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
      case WM_TIMER:
        if (wParam == kShowTimer) {
          KillTimer(hwnd_, kShowTimer);
          Show();
        } else if (wParam == kPopTimer) {
          Pop();
        }
        return 0;

      case TTM_ADDTOOLW: {
        // Record gives null for a missing or too small record, so the add fails with FALSE.
        const auto* info = Record(lParam);
        if (!info) return FALSE;
        Tool tool;
        Apply(tool, *info);
        // No check for an existing hwnd and id pair: a second add appends another record, and Find
        // then only ever reaches the first.
        tools_.push_back(std::move(tool));
        return TRUE;
      }
      case TTM_DELTOOLW: {
        const int i = Find(Record(lParam));
        if (i >= 0) {
          // Pop reads tools_[shown_], so it must run before the erase; afterwards a later shown
          // index slides down by one.
          if (i == shown_) Pop();
          tools_.erase(tools_.begin() + i);
          if (shown_ > i) --shown_;
        }
        return 0;
      }
      case TTM_NEWTOOLRECTW: {
        const auto* info = Record(lParam);
        const int i = Find(info);
        if (i >= 0) tools_[static_cast<size_t>(i)].rect = info->rect;
        return 0;
      }
      case TTM_SETTOOLINFOW: {
        const auto* info = Record(lParam);
        const int i = Find(info);
        if (i >= 0) Apply(tools_[static_cast<size_t>(i)], *info);
        return 0;
      }
      case TTM_UPDATETIPTEXTW: {
        const auto* info = Record(lParam);
        const int i = Find(info);
        if (i >= 0) SetText(tools_[static_cast<size_t>(i)], info->lpszText);
        // Only a visible tip needs repainting; a hidden tool's new text is used at its next Show.
        if (i >= 0 && i == shown_) InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
      }
      case TTM_GETTOOLINFOW: {
        auto* info = Record(lParam);
        const int i = Find(info);
        if (i < 0) return FALSE;
        Fill(*info, tools_[static_cast<size_t>(i)]);
        return TRUE;
      }
      case TTM_GETTEXTW: {
        auto* info = Record(lParam);
        const int i = Find(info);
        // Nothing is written for an unknown tool or a null buffer.
        if (i < 0 || !info->lpszText) return 0;
        // The record carries no size: wParam gives it where the caller says (0: 80 units).
        const int capacity = wParam ? static_cast<int>(wParam) : 80;
        CopyOut(TextOf(static_cast<size_t>(i)), info->lpszText, capacity);
        return 0;
      }
      case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(tools_.size());
      case TTM_ACTIVATE:
        active_ = wParam != 0;
        // Turning the tooltip off hides any tip and stops both timers through Pop.
        if (!active_) Pop();
        return 0;
      case TTM_SETDELAYTIME:
        // TTDT_AUTOMATIC sets both delays; a zero value restores the default, e.g. with a 500 ms
        // double-click time the initial delay becomes 500 ms and the auto-pop 5000 ms.
        if (wParam == TTDT_INITIAL || wParam == TTDT_AUTOMATIC)
          initial_ = LOWORD(lParam) ? static_cast<UINT>(LOWORD(lParam)) : GetDoubleClickTime();
        if (wParam == TTDT_AUTOPOP || wParam == TTDT_AUTOMATIC)
          autopop_ = LOWORD(lParam) ? static_cast<UINT>(LOWORD(lParam)) : 10 * GetDoubleClickTime();
        return 0;
      case TTM_GETDELAYTIME:
        // Any code other than TTDT_AUTOPOP, TTDT_RESHOW included, answers the initial delay.
        return wParam == TTDT_AUTOPOP ? autopop_ : initial_;
      case TTM_SETMAXTIPWIDTH: {
        const int old = maxWidth_;
        maxWidth_ = static_cast<int>(lParam);
        return old;
      }
      case TTM_POP:
        Pop();
        return 0;
      case TTM_RELAYEVENT:
        // A null message pointer is ignored.
        if (lParam) Relay(*reinterpret_cast<const MSG*>(lParam));
        return 0;
      default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
  }

 private:
  static TTTOOLINFOW* Record(LPARAM lParam) {
    auto* info = reinterpret_cast<TTTOOLINFOW*>(lParam);
    // Callers pass the null on to Find, which answers -1, so no handler reads through a bad
    // record.
    return info && info->cbSize >= TTTOOLINFOW_V1_SIZE ? info : nullptr;
  }

  static void SetText(Tool& tool, LPCWSTR text) {
    tool.callback = text == LPSTR_TEXTCALLBACKW;
    // Resource ids and a null pointer both pass IS_INTRESOURCE and leave the text empty, and an
    // empty text later stops Show.
    tool.text = tool.callback || IS_INTRESOURCE(text) ? std::u16string() : FromText(text);
  }

  static void Apply(Tool& tool, const TTTOOLINFOW& info) {
    tool.flags = info.uFlags;
    tool.hwnd = info.hwnd;
    tool.id = info.uId;
    tool.rect = info.rect;
    SetText(tool, info.lpszText);
    // Only records at least TTTOOLINFOW_V2_SIZE long carry lParam; shorter ones leave the stored
    // value as it was.
    if (info.cbSize >= TTTOOLINFOW_V2_SIZE) tool.param = info.lParam;
  }

  static void Fill(TTTOOLINFOW& info, const Tool& tool) {
    info.uFlags = tool.flags;
    info.hwnd = tool.hwnd;
    info.uId = tool.id;
    info.rect = tool.rect;
    info.hinst = nullptr;
    // The text itself is not copied here: the record says nothing of its buffer's size.
    if (tool.callback) info.lpszText = LPSTR_TEXTCALLBACKW;
    if (info.cbSize >= TTTOOLINFOW_V2_SIZE) info.lParam = tool.param;
  }

  // Linear search for the first record with the same window and id, or -1.
  int Find(const TTTOOLINFOW* info) const {
    if (!info) return -1;
    for (size_t i = 0; i < tools_.size(); ++i)
      if (tools_[i].hwnd == info->hwnd && tools_[i].id == info->uId) return static_cast<int>(i);
    return -1;
  }

  // The tool under a point of a window's client area.
  int ToolAt(HWND window, POINT pt) const {
    for (size_t i = 0; i < tools_.size(); ++i) {
      const Tool& t = tools_[i];
      if (t.flags & TTF_IDISHWND) {
        if (reinterpret_cast<HWND>(t.id) == window) return static_cast<int>(i);
      } else if (t.hwnd == window && PtInRect(&t.rect, pt)) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  std::u16string TextOf(size_t i) const {
    const Tool& t = tools_[i];
    if (!t.callback) return t.text;
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = hwnd_;
    info.hdr.idFrom = t.id;
    info.hdr.code = TTN_GETDISPINFOW;
    info.lParam = t.param;
    info.uFlags = t.flags;
    // The request goes synchronously to the tool's own window, which fills lpszText or the inline
    // szText buffer.
    SendMessageW(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
    // A real string pointer wins; otherwise the inline buffer is used.
    if (info.lpszText && !IS_INTRESOURCE(info.lpszText) && info.lpszText != LPSTR_TEXTCALLBACKW)
      return FromText(info.lpszText);
    // szText holds 80 characters, so the last one is forced to a terminator.
    info.szText[79] = 0;
    return info.szText;
  }

  void Relay(const MSG& msg) {
    // Button presses reach here only to hide the tip: they make tool -1 below.
    if (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONDOWN && msg.message != WM_RBUTTONDOWN) return;
    const POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    const int tool = active_ && msg.message == WM_MOUSEMOVE ? ToolAt(msg.hwnd, pt) : -1;
    // Moves within the tool already pending return early, so the running show timer is not
    // restarted by every pixel of motion.
    if (tool == pending_ && tool >= 0) return;  // still over the same tool
    // Leaving the shown tool, or pressing a button, hides its tip at once.
    if (shown_ >= 0 && tool != shown_) Pop();
    pending_ = tool;
    KillTimer(hwnd_, kShowTimer);
    if (tool >= 0 && tool != shown_) {
      // The cursor is taken in screen coordinates now, so the tip appears below where the pointer
      // was when the wait began.
      GetCursorPos(&cursor_);
      SetTimer(hwnd_, kShowTimer, initial_, nullptr);
    }
  }

  void Show() {
    // Rechecked because the tooltip can be deactivated or tools deleted while the show timer runs.
    if (!active_ || pending_ < 0 || pending_ >= static_cast<int>(tools_.size())) return;
    shown_ = pending_;
    // The text is fetched once per show and kept for Paint, so a callback is asked only at this
    // point.
    shownText_ = TextOf(static_cast<size_t>(shown_));
    if (shownText_.empty()) {
      shown_ = -1;
      return;
    }
    NMHDR header{};
    header.hwndFrom = hwnd_;
    header.idFrom = tools_[static_cast<size_t>(shown_)].id;
    header.code = TTN_SHOW;
    SendMessageW(tools_[static_cast<size_t>(shown_)].hwnd, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    SIZE size{0, 0};
    GetTextExtentPoint32W(MeasureDc(hwnd_, font_).Dc(), shownText_.data(), static_cast<int>(shownText_.size()), &size);
    // The 8 and 4 pixels match Paint's inset of 4 and 2 on each side, e.g. a 60 by 16 text gives a
    // 68 by 20 window.
    const int width = size.cx + 8, height = size.cy + 4;
    SetWindowPos(hwnd_, nullptr, cursor_.x, cursor_.y + 20, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(hwnd_, nullptr, FALSE);
    SetTimer(hwnd_, kPopTimer, autopop_, nullptr);
  }

  void Pop() {
    KillTimer(hwnd_, kShowTimer);
    KillTimer(hwnd_, kPopTimer);
    // Both timers stop even when no tip is shown, so Pop also cancels a pending show.
    if (shown_ < 0) return;
    const Tool& t = tools_[static_cast<size_t>(shown_)];
    // Cleared before the TTN_POP notification, so a Pop reached again from the handler finds
    // nothing to hide.
    shown_ = -1;
    ShowWindow(hwnd_, SW_HIDE);
    NMHDR header{};
    header.hwndFrom = hwnd_;
    header.idFrom = t.id;
    header.code = TTN_POP;
    SendMessageW(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&header));
  }

  void Paint(HDC dc) {
    RECT r;
    GetClientRect(hwnd_, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    HGDIOBJ oldFont = SelectObject(dc, FontOr(font_));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    RECT text = r;
    InflateRect(&text, -4, -2);
    // Single line with no prefix handling, so an ampersand is drawn as it stands.
    DrawTextW(dc, shownText_.data(), static_cast<int>(shownText_.size()), &text, DT_SINGLELINE | DT_NOPREFIX);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
  }

  HWND hwnd_;
  std::vector<Tool> tools_;
  HFONT font_ = nullptr;
  bool active_ = true;
  UINT initial_ = GetDoubleClickTime();
  UINT autopop_ = 10 * GetDoubleClickTime();
  int maxWidth_ = -1;
  // Index of the tool under the pointer whose show timer is running, or -1.
  int pending_ = -1;
  // Index of the tool whose tip is on screen, or -1.
  int shown_ = -1;
  std::u16string shownText_;
  POINT cursor_{0, 0};
};

}  // namespace

void RegisterTooltipClass() { RegisterControl<Tooltip>(TOOLTIPS_CLASSW, CS_DBLCLKS | CS_SAVEBITS); }

}  // namespace comctl
