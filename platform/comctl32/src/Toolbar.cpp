// The toolbar: buttons (push, check, group, drop-down, separators) with images from three
// image lists and texts, laid out in a row or in list style; hot tracking, presses that
// send WM_COMMAND, drop-downs that send TBN_DROPDOWN, and custom draw of the bar and of
// every button. With TBSTYLE_TOOLTIPS its own tooltip holds a tool per button, whose text
// the owner gives (TTN_GETDISPINFOW) or the button's text is.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Control.h"
#include "MeasureDc.h"
#include "Registration.h"
#include "Text.h"

namespace comctl {

namespace {

// A button keeps the TBBUTTON it was given and its own copy of its text. The text is resolved
// once, at insertion, from the string pool or from an inline pointer, so strings added to the pool
// later never change a button that already exists.
struct Button {
  TBBUTTON data{};
  std::u16string text;
};

// A separator is this wide when its iBitmap is zero or negative; a positive iBitmap gives its
// width in pixels instead.
constexpr int kSeparatorWidth = 8;
// Added to a drop-down button's width when TBSTYLE_EX_DRAWDDARROWS is set; the same strip at the
// button's right edge is where a press counts as on the arrow.
constexpr int kSplitArrowWidth = 14;
// Added to the width of every BTNS_WHOLEDROPDOWN button, whether or not the extended style draws
// arrows.
constexpr int kWholeArrowWidth = 10;

// Holds the buttons and the hot, pressed and dropped-down indices into them. Layout is recomputed
// from the current style and sizes whenever a size, paint or hit test needs it, so any change only
// has to invalidate the window.
class Toolbar {
 public:
  // owner_ comes from the creating parent; Owner() falls back to GetParent when it is null.
  Toolbar(HWND hwnd, const CREATESTRUCTW& cs) : hwnd_(hwnd), owner_(cs.hwndParent) {}

  // The handlers are asked in order: painting, then window, button and look messages. The first
  // one that returns a value answers the message, and anything none of them takes goes to
  // DefWindowProcW.
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto painted = PaintingAnswer(hwnd_, message, wParam, [&](HDC dc) { Paint(dc); })) return *painted;
    if (const auto answer = WindowMessage(message, wParam, lParam)) return *answer;
    if (const auto answer = ButtonMessage(message, wParam, lParam)) return *answer;
    if (const auto answer = LookMessage(message, wParam, lParam)) return *answer;
    return DefWindowProcW(hwnd_, message, wParam, lParam);
  }

 private:
  // The window's own messages; nothing for those the default procedure finishes.
  std::optional<LRESULT> WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      // The tooltip is created here rather than in the constructor, so the window already exists
      // to be the tooltip's owner.
      case WM_CREATE:
        return Created();
      case WM_DESTROY:
        // Only a tooltip that Created made is destroyed here; one handed in by TB_SETTOOLTIPS is
        // left alone. Returning nothing lets DefWindowProcW see WM_DESTROY too.
        if (ownsTooltips_ && IsWindow(tooltips_)) DestroyWindow(tooltips_);
        tooltips_ = nullptr;
        return std::nullopt;
      case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        return 0;
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
      case WM_MOUSEMOVE:
        // The move is relayed before it is handled, so the tooltip can time its tip from every
        // move over the bar.
        RelayToTooltip(message, lParam);
        return MouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      case WM_NOTIFY:
        // TooltipText answers only the own tooltip's text requests and returns 0 for any other
        // notification.
        return TooltipText(reinterpret_cast<NMHDR*>(lParam));
      case WM_MOUSELEAVE:
        // TME_LEAVE fires once per request, so the flag is cleared and the next move asks again.
        // While a button is held, the hot item stays as it is until the release.
        leaveTracked_ = false;
        if (pressed_ < 0) SetHot(-1);
        return 0;
      case WM_LBUTTONDOWN:
        RelayToTooltip(message, lParam);
        return MouseDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      case WM_LBUTTONUP:
        return MouseUp(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      default:
        return std::nullopt;
    }
  }

  // The messages about the buttons: adding, removing, finding them and their states.
  std::optional<LRESULT> ButtonMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // wParam means different things per message: a count for TB_ADDBUTTONSW, a position for
    // TB_INSERTBUTTONW, an index for delete, get and item-rect, and a command ID for most of the
    // rest.
    const int index = static_cast<int>(wParam);
    switch (message) {
      case TB_BUTTONSTRUCTSIZE:
        // The size is accepted and ignored: buttons are always read as TBBUTTON records of this
        // build's size.
        return 0;
      case TB_ADDBUTTONSW:
        // Appending is inserting at the current count.
        return Insert(static_cast<int>(buttons_.size()), index, reinterpret_cast<const TBBUTTON*>(lParam));
      case TB_INSERTBUTTONW:
        return Insert(index, 1, reinterpret_cast<const TBBUTTON*>(lParam));
      case TB_DELETEBUTTON:
        return DeleteButton(index);
      case TB_BUTTONCOUNT:
        return static_cast<LRESULT>(buttons_.size());
      case TB_GETBUTTON:
        return GetButton(index, reinterpret_cast<TBBUTTON*>(lParam));
      case TB_COMMANDTOINDEX:
        return IndexOf(index);
      case TB_GETITEMRECT:
        return GetRect(index, reinterpret_cast<RECT*>(lParam));
      case TB_GETRECT:
        // An unknown command gives IndexOf's -1, which GetRect rejects.
        return GetRect(IndexOf(index), reinterpret_cast<RECT*>(lParam));
      case TB_HITTEST: {
        const auto* pt = reinterpret_cast<const POINT*>(lParam);
        return pt ? HitTest(*pt) : -1;
      }
      case TB_ENABLEBUTTON:
        // The state setters all find the button by command ID; a nonzero LOWORD of lParam sets the
        // bit and zero clears it.
        return SetStateBit(index, TBSTATE_ENABLED, LOWORD(lParam) != 0);
      case TB_CHECKBUTTON:
        return SetStateBit(index, TBSTATE_CHECKED, LOWORD(lParam) != 0);
      case TB_PRESSBUTTON:
        return SetStateBit(index, TBSTATE_PRESSED, LOWORD(lParam) != 0);
      case TB_HIDEBUTTON:
        return SetStateBit(index, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
      case TB_INDETERMINATE:
        return SetStateBit(index, TBSTATE_INDETERMINATE, LOWORD(lParam) != 0);
      case TB_ISBUTTONENABLED:
        return StateBit(index, TBSTATE_ENABLED);
      case TB_ISBUTTONCHECKED:
        return StateBit(index, TBSTATE_CHECKED);
      case TB_ISBUTTONPRESSED:
        return StateBit(index, TBSTATE_PRESSED);
      case TB_ISBUTTONHIDDEN:
        return StateBit(index, TBSTATE_HIDDEN);
      case TB_GETSTATE: {
        const int i = IndexOf(index);
        return i < 0 ? -1 : buttons_[static_cast<size_t>(i)].data.fsState;
      }
      case TB_SETSTATE:
        // Unlike the setters above, this replaces the whole state byte.
        return SetState(IndexOf(index), static_cast<BYTE>(LOWORD(lParam)));
      case TB_GETBUTTONTEXTW:
      case TB_GETBUTTONTEXTA:
        return ButtonText(index, message == TB_GETBUTTONTEXTA, lParam);
      case TB_ADDSTRINGW:
        return AddStrings(wParam, lParam);
      case TB_GETHOTITEM:
        return hot_;
      case TB_SETHOTITEM: {
        const int old = hot_;
        // An index out of range clears the hot item. Enabled is not checked here, unlike for a
        // hovered button.
        SetHot(Valid(index) ? index : -1);
        return old;
      }
      default:
        return std::nullopt;
    }
  }

  // The messages about the look: image lists, sizes, styles, tooltips.
  std::optional<LRESULT> LookMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case TB_SETIMAGELIST:
        // Each setter names the slot it replaces. The old handle is returned and not destroyed.
        return SetImageList(images_, reinterpret_cast<HIMAGELIST>(lParam));
      case TB_SETHOTIMAGELIST:
        return SetImageList(hotImages_, reinterpret_cast<HIMAGELIST>(lParam));
      case TB_SETDISABLEDIMAGELIST:
        return SetImageList(disabledImages_, reinterpret_cast<HIMAGELIST>(lParam));
      case TB_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(images_);
      case TB_GETHOTIMAGELIST:
        return reinterpret_cast<LRESULT>(hotImages_);
      case TB_GETDISABLEDIMAGELIST:
        return reinterpret_cast<LRESULT>(disabledImages_);
      case TB_SETBUTTONSIZE:
        // The size only overrides ButtonSize when both dimensions are nonzero; a zero in either
        // brings back the computed size.
        buttonSize_ = SIZE{LOWORD(lParam), HIWORD(lParam)};
        Redraw();
        return TRUE;
      case TB_GETBUTTONSIZE: {
        const SIZE s = ButtonSize();
        return MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy));
      }
      case TB_SETBITMAPSIZE:
        // This size is used only while no image list is set; ImageSize prefers the list's icon
        // size.
        bitmapSize_ = SIZE{LOWORD(lParam), HIWORD(lParam)};
        Redraw();
        return TRUE;
      case TB_SETPADDING: {
        const LRESULT old = MAKELONG(static_cast<WORD>(padding_.cx), static_cast<WORD>(padding_.cy));
        padding_ = SIZE{LOWORD(lParam), HIWORD(lParam)};
        return old;
      }
      case TB_GETPADDING:
        return MAKELONG(static_cast<WORD>(padding_.cx), static_cast<WORD>(padding_.cy));
      case TB_SETEXTENDEDSTYLE: {
        const DWORD old = extended_;
        // The whole extended style is replaced; wParam plays no part.
        extended_ = static_cast<DWORD>(lParam);
        Redraw();
        return old;
      }
      case TB_GETEXTENDEDSTYLE:
        return extended_;
      case TB_SETSTYLE:
        // Style() reads the window style on every call, so the new style reaches layout and
        // painting at the next repaint.
        SetWindowLongW(hwnd_, GWL_STYLE, static_cast<LONG>(lParam));
        return 0;
      case TB_GETSTYLE:
        return Style();
      case TB_SETMAXTEXTROWS:
        // A negative count is clamped to 0, and at 0 TextSize returns nothing, so texts no longer
        // add to any button size.
        maxTextRows_ = std::max(0, static_cast<int>(wParam));
        return TRUE;
      case TB_GETTEXTROWS:
        return maxTextRows_;
      case TB_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(tooltips_);
      case TB_SETTOOLTIPS:
        // From here on, relayed mouse events go to this window.
        tooltips_ = reinterpret_cast<HWND>(wParam);
        return 0;
      case TB_AUTOSIZE:
        // Layout is derived on each paint, so invalidating is all that resizing needs.
        Redraw();
        return 0;
      case TB_GETMAXSIZE:
        return MaxSize(reinterpret_cast<SIZE*>(lParam));
      default:
        return std::nullopt;
    }
  }

  // Whether a tooltip is made depends on the style at creation. ownsTooltips_ is true only if the
  // tooltip window was actually created.
  LRESULT Created() {
    // A toolbar with TBSTYLE_TOOLTIPS owns a tooltip window of its own.
    if (Style() & TBSTYLE_TOOLTIPS)
      tooltips_ = CreateWindowExW(0, TOOLTIPS_CLASSW, u"", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, hwnd_, nullptr,
                                  nullptr, nullptr);
    ownsTooltips_ = tooltips_ != nullptr;
    return 0;
  }
  LRESULT DeleteButton(int i) {
    if (!Valid(i)) return FALSE;
    // Buttons after i move down one; the hot index is cleared only when it now points past the
    // end.
    buttons_.erase(buttons_.begin() + static_cast<ptrdiff_t>(i));
    if (hot_ >= static_cast<int>(buttons_.size())) hot_ = -1;
    Redraw();
    return TRUE;
  }
  LRESULT GetButton(int i, TBBUTTON* out) const {
    if (!Valid(i) || !out) return FALSE;
    *out = buttons_[static_cast<size_t>(i)].data;
    return TRUE;
  }
  // TB_GETITEMRECT by index, TB_GETRECT by command.
  LRESULT GetRect(int i, RECT* out) {
    if (!Valid(i) || !out) return FALSE;
    *out = Layout(static_cast<size_t>(i) + 1)[static_cast<size_t>(i)];
    return TRUE;
  }
  LRESULT SetState(int i, BYTE state) {
    // i comes from IndexOf, so it is either -1 or a valid index.
    if (i < 0) return FALSE;
    buttons_[static_cast<size_t>(i)].data.fsState = state;
    Redraw();
    return TRUE;
  }
  LRESULT SetImageList(HIMAGELIST& slot, HIMAGELIST list) {
    const HIMAGELIST old = slot;
    slot = list;
    Redraw();
    return reinterpret_cast<LRESULT>(old);
  }
  LRESULT MaxSize(SIZE* size) {
    // The result is the largest right and bottom over all rectangles measured from the client
    // origin; an empty bar gives 0 by 0.
    if (!size) return FALSE;
    int right = 0, bottom = 0;
    for (const RECT& r : Layout()) {
      right = std::max(right, static_cast<int>(r.right));
      bottom = std::max(bottom, static_cast<int>(r.bottom));
    }
    *size = SIZE{right, bottom};
    return TRUE;
  }
  DWORD Style() const { return StyleOf(hwnd_); }
  bool Valid(int i) const { return i >= 0 && i < static_cast<int>(buttons_.size()); }
  bool List() const { return (Style() & TBSTYLE_LIST) != 0; }
  void Redraw() {
    // Tools are synchronised before every invalidate, since any change that repaints may also move
    // or add buttons.
    SyncTools();
    InvalidateRect(hwnd_, nullptr, FALSE);
  }

  // The own tooltip's tools follow the buttons: one per button that is no separator, over
  // its rectangle, keyed by its command. Only a change of buttons or places touches them, so
  // that a tip on its way is not restarted by a repaint.
  void SyncTools() {
    if (!ownsTooltips_ || !IsWindow(tooltips_)) return;
    std::vector<std::pair<int, RECT>> wanted;
    const std::vector<RECT> rects = Layout();
    for (size_t i = 0; i < buttons_.size(); ++i)
      if (!(buttons_[i].data.fsStyle & BTNS_SEP)) wanted.emplace_back(buttons_[i].data.idCommand, rects[i]);
    auto same = [](const std::pair<int, RECT>& a, const std::pair<int, RECT>& b) {
      return a.first == b.first && EqualRect(&a.second, &b.second);
    };
    // The four-iterator std::equal also compares lengths. When the list is unchanged, no message
    // is sent to the tooltip.
    if (std::equal(wanted.begin(), wanted.end(), tools_.begin(), tools_.end(), same)) return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = hwnd_;
    // Every old tool is removed by its ID before the wanted ones are added, so a moved button gets
    // its new rectangle.
    for (const auto& [id, rect] : tools_) {
      tool.uId = static_cast<UINT_PTR>(id);
      SendMessageW(tooltips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // With the callback text, the tooltip asks through TTN_GETDISPINFOW each time it shows a tip;
    // TooltipText answers.
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    for (const auto& [id, rect] : wanted) {
      tool.uId = static_cast<UINT_PTR>(id);
      tool.rect = rect;
      SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    tools_ = std::move(wanted);
  }
  void RelayToTooltip(UINT message, LPARAM lParam) {
    // Events go to any tooltip set, not only the own one.
    if (!tooltips_ || !IsWindow(tooltips_)) return;
    MSG relayed{};
    relayed.hwnd = hwnd_;
    relayed.message = message;
    relayed.lParam = lParam;
    SendMessageW(tooltips_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
  }
  // The own tooltip asks for a button's text: the owner may give it; else the button's own.
  LRESULT TooltipText(NMHDR* header) {
    if (!header || header->hwndFrom != tooltips_ || header->code != TTN_GETDISPINFOW) return 0;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    // The owner gets the same structure, so it may fill lpszText or szText in place.
    SendMessageW(Owner(), WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(info));
    // The text counts as given when lpszText is a real pointer or szText is non-empty. A null
    // pointer with an empty szText, or the callback marker, falls back to the button's own text.
    const bool given = (info->lpszText && info->lpszText != LPSTR_TEXTCALLBACKW) || info->szText[0];
    const int i = IndexOf(static_cast<int>(header->idFrom));
    // The pointer refers to the button's own string, so it holds only while that string is
    // unchanged.
    if (!given && i >= 0) info->lpszText = const_cast<LPWSTR>(buttons_[static_cast<size_t>(i)].text.c_str());
    return 0;
  }
  HWND Owner() const { return owner_ ? owner_ : GetParent(hwnd_); }

  int IndexOf(int command) const {
    // The first non-separator with the command wins, so a separator sharing an ID never shadows a
    // button.
    for (size_t i = 0; i < buttons_.size(); ++i)
      if (buttons_[i].data.idCommand == command && !(buttons_[i].data.fsStyle & BTNS_SEP)) return static_cast<int>(i);
    return -1;
  }

  LRESULT StateBit(int command, BYTE bit) const {
    const int i = IndexOf(command);
    // An unknown command answers FALSE, the same as a clear bit.
    return i >= 0 && (buttons_[static_cast<size_t>(i)].data.fsState & bit) ? TRUE : FALSE;
  }

  LRESULT SetStateBit(int command, BYTE bit, bool on) {
    const int i = IndexOf(command);
    if (i < 0) return FALSE;
    BYTE& state = buttons_[static_cast<size_t>(i)].data.fsState;
    state = on ? static_cast<BYTE>(state | bit) : static_cast<BYTE>(state & ~bit);
    Redraw();
    return TRUE;
  }

  LRESULT Insert(int at, int count, const TBBUTTON* given) {
    // The return is TRUE, not an index. A position past the end appends, and the count buttons
    // keep their order starting at at.
    if (!given || count <= 0 || at < 0) return FALSE;
    at = std::min(at, static_cast<int>(buttons_.size()));
    for (int n = 0; n < count; ++n) {
      Button b;
      b.data = given[n];
      // iString is a pool index when small, else the text itself.
      if (b.data.iString >= 0 && b.data.iString < static_cast<INT_PTR>(strings_.size()))
        b.text = strings_[static_cast<size_t>(b.data.iString)];
      else if (b.data.iString > 0xFFFF)
        b.text = FromText(reinterpret_cast<LPCWSTR>(b.data.iString));
      buttons_.insert(buttons_.begin() + at + n, std::move(b));
    }
    Redraw();
    return TRUE;
  }

  // One string, or a list of strings each ending in a null with an empty one last; from a
  // resource when wParam names a module (not built: the tree keeps toolbar texts inline).
  LRESULT AddStrings(WPARAM module, LPARAM text) {
    // Only inline text is taken; any module handle gives -1.
    if (module || !text) return -1;
    const int first = static_cast<int>(strings_.size());
    // Each string runs to its null, and p steps past that null; an empty string ends the loop.
    // Example: with three strings pooled, "Open\0Save\0\0" adds indices 3 and 4 and returns 3.
    for (auto* p = reinterpret_cast<LPCWSTR>(text); *p;) {
      std::u16string s(p);
      p += s.size() + 1;
      strings_.push_back(std::move(s));
    }
    return first;
  }

  // The return is the length in characters (bytes for the ANSI form), or -1 for an unknown
  // command. A non-null buffer receives the text with its terminator.
  LRESULT ButtonText(int command, bool narrow, LPARAM buffer) const {
    const int i = IndexOf(command);
    if (i < 0) return -1;
    const std::u16string& text = buttons_[static_cast<size_t>(i)].text;
    if (narrow) {
      // The ANSI length comes from the conversion, so a caller sizing its buffer from the return
      // gets room for every byte.
      const std::string a = ToAnsi(text);
      if (buffer) CopyOut(text, reinterpret_cast<LPSTR>(buffer), static_cast<int>(a.size()) + 1);
      return static_cast<LRESULT>(a.size());
    }
    // The message carries no size: a caller asks with a null buffer first.
    if (buffer) CopyOut(text, reinterpret_cast<LPWSTR>(buffer), static_cast<int>(text.size()) + 1);
    return static_cast<LRESULT>(text.size());
  }

  SIZE ImageSize() const {
    int cx = bitmapSize_.cx, cy = bitmapSize_.cy;
    // When an image list is set, its icon size replaces bitmapSize_ in both dimensions.
    if (images_) ImageList_GetIconSize(images_, &cx, &cy);
    return SIZE{cx, cy};
  }

  SIZE TextSize(const std::u16string& text) const {
    if (maxTextRows_ == 0) return SIZE{0, 0};
    return MeasureDc(hwnd_, font_).Extent(text);
  }

  bool ShowsText(const Button& b) const {
    // In list style with TBSTYLE_EX_MIXEDBUTTONS, only BTNS_SHOWTEXT buttons show their text;
    // otherwise any non-empty text shows.
    return !b.text.empty() && (!List() || !(extended_ & TBSTYLE_EX_MIXEDBUTTONS) || (b.data.fsStyle & BTNS_SHOWTEXT));
  }

  // The common button size: the image with its padding, and below it (or beside it in list
  // style) the tallest and widest text.
  SIZE ButtonSize() const {
    if (buttonSize_.cx > 0 && buttonSize_.cy > 0) return buttonSize_;
    const SIZE image = ImageSize();
    int textW = 0, textH = 0;
    for (const Button& b : buttons_)
      if (ShowsText(b)) {
        const SIZE t = TextSize(b.text);
        // Buttons sized to their own text do not widen the others.
        if (!(b.data.fsStyle & BTNS_AUTOSIZE)) textW = std::max(textW, static_cast<int>(t.cx));
        textH = std::max(textH, static_cast<int>(t.cy));
      }
    // Example: a 16x15 image, 7x6 padding and a widest text of 40x16. In a row that gives max(16,
    // 44) + 7 = 51 wide and 15 + 6 + 17 = 38 high; in list style it gives 16 + 7 + 44 = 67 wide
    // and max(15, 16) + 6 = 22 high.
    if (List()) return SIZE{image.cx + padding_.cx + (textW ? textW + 4 : 0), std::max(image.cy, textH) + padding_.cy};
    return SIZE{std::max(image.cx, textW ? textW + 4 : 0) + padding_.cx,
                image.cy + padding_.cy + (textH ? textH + 1 : 0)};
  }

  // The rectangles of the first `count` buttons (of all by default): a button's place
  // depends only on those before it.
  std::vector<RECT> Layout(size_t count = SIZE_MAX) const {
    // count beyond the number of buttons is clamped; every row has the common button height.
    std::vector<RECT> out(std::min(count, buttons_.size()), RECT{0, 0, 0, 0});
    const SIZE size = ButtonSize();
    RECT client;
    GetClientRect(hwnd_, &client);
    int x = 0, y = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      const Button& b = buttons_[i];
      if (b.data.fsState & TBSTATE_HIDDEN) {
        // A hidden button gets an empty rectangle at the current position and takes no room, so
        // hit tests pass over it.
        out[i] = RECT{x, y, x, y};
        continue;
      }
      int width = size.cx;
      if (b.data.fsStyle & BTNS_SEP) {
        width = b.data.iBitmap > 0 ? b.data.iBitmap : kSeparatorWidth;
      } else {
        // An autosized button is as wide as its own image and text. Example, in a row: a 16-wide
        // image and 30 of text give max(16, 34) + 7 = 41.
        if (b.data.fsStyle & BTNS_AUTOSIZE) {
          const bool noImage = b.data.iBitmap == I_IMAGENONE;
          const SIZE t = ShowsText(b) ? TextSize(b.text) : SIZE{0, 0};
          const int image = noImage ? 0 : ImageSize().cx;
          width = List() ? image + padding_.cx + (t.cx ? t.cx + (image ? 4 : 0) : 0)
                         : std::max(image, t.cx ? static_cast<int>(t.cx) + 4 : 0) + padding_.cx;
        }
        if (b.data.fsStyle & BTNS_WHOLEDROPDOWN)
          width += kWholeArrowWidth;
        else if ((b.data.fsStyle & BTNS_DROPDOWN) && (extended_ & TBSTYLE_EX_DRAWDDARROWS))
          width += kSplitArrowWidth;
      }
      // x > 0 keeps a button wider than the client at the start of its own row instead of breaking
      // before every button.
      if ((Style() & TBSTYLE_WRAPABLE) && x > 0 && x + width > client.right) {
        x = 0;
        y += size.cy;
      }
      out[i] = RECT{x, y, x + width, y + size.cy};
      x += width;
      // TBSTATE_WRAP breaks the row after this button, whatever the style.
      if (b.data.fsState & TBSTATE_WRAP) {
        x = 0;
        y += size.cy;
      }
    }
    return out;
  }

  int HitTest(POINT pt) const {
    const std::vector<RECT> rects = Layout();
    for (size_t i = 0; i < rects.size(); ++i)
      if (PtInRect(&rects[i], pt))
        return (buttons_[i].data.fsStyle & BTNS_SEP) ? -static_cast<int>(i) - 1 : static_cast<int>(i);
    return -static_cast<int>(rects.size()) - 1;
  }

  // i must be valid; callers pass only non-negative hit results or the pressed index.
  bool Enabled(int i) const { return (buttons_[static_cast<size_t>(i)].data.fsState & TBSTATE_ENABLED) != 0; }

  void SetHot(int i) {
    if (i == hot_) return;
    hot_ = i;
    Redraw();
  }

  LRESULT MouseMove(POINT pt) {
    const int hit = HitTest(pt);
    // While a button is held, the mouse only decides whether it looks down: moving off shows it
    // up, and moving back shows it down again.
    if (pressed_ >= 0) {
      const bool over = hit == pressed_;
      if (over != pressedOver_) {
        pressedOver_ = over;
        Redraw();
      }
      return 0;
    }
    // A disabled button under the mouse never becomes hot.
    SetHot(hit >= 0 && Enabled(hit) ? hit : -1);
    // Leave tracking is asked for once per stay; WM_MOUSELEAVE clears the flag.
    if (hot_ >= 0 && !leaveTracked_) {
      TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd_, 0};
      leaveTracked_ = TrackMouseEvent(&tme) != FALSE;
    }
    return 0;
  }

  bool OnSplitArrow(int i, POINT pt) const {
    const Button& b = buttons_[static_cast<size_t>(i)];
    if (!(b.data.fsStyle & BTNS_DROPDOWN)) return false;
    // Without drawn arrows, or with BTNS_WHOLEDROPDOWN, the whole drop-down button counts as the
    // arrow; with them, only its rightmost kSplitArrowWidth pixels do.
    if ((b.data.fsStyle & BTNS_WHOLEDROPDOWN) || !(extended_ & TBSTYLE_EX_DRAWDDARROWS)) return true;
    return pt.x >= Layout()[static_cast<size_t>(i)].right - kSplitArrowWidth;
  }

  LRESULT MouseDown(POINT pt) {
    const int i = HitTest(pt);
    if (i < 0 || !Enabled(i)) return 0;
    if (OnSplitArrow(i, pt)) {
      NMTOOLBARW nm{};
      nm.iItem = buttons_[static_cast<size_t>(i)].data.idCommand;
      nm.tbButton = buttons_[static_cast<size_t>(i)].data;
      nm.rcButton = Layout()[static_cast<size_t>(i)];
      // The notification is sent synchronously. Redraw only invalidates, so the button shows sunk
      // only if a paint runs while the owner handles TBN_DROPDOWN, for example inside a menu loop.
      dropped_ = i;
      Redraw();
      nm.hdr.hwndFrom = hwnd_;
      nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd_));
      nm.hdr.code = TBN_DROPDOWN;
      SendMessageW(Owner(), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
      dropped_ = -1;
      Redraw();
      return 0;
    }
    // Capture makes sure the release arrives even off the bar, so pressed_ is always cleared.
    pressed_ = i;
    pressedOver_ = true;
    SetCapture(hwnd_);
    Redraw();
    return 0;
  }

  LRESULT MouseUp(POINT pt) {
    if (pressed_ < 0) return 0;
    const int i = pressed_;
    // The press is cleared before the command is sent, so a reentrant message sees no held button.
    pressed_ = -1;
    if (GetCapture() == hwnd_) ReleaseCapture();
    Redraw();
    // A command is sent only when the release lands on the same button and it is still enabled.
    if (HitTest(pt) != i || !Enabled(i)) return 0;
    Button& b = buttons_[static_cast<size_t>(i)];
    if (b.data.fsStyle & BTNS_CHECK) {
      // BTNS_GROUP is tested with all its bits. The run of neighbours with any group bit is
      // cleared and the clicked button checked: with group buttons at 2 to 4, a click on 3 leaves
      // only 3 checked, and clicking 3 again keeps it checked.
      if ((b.data.fsStyle & BTNS_GROUP) == BTNS_GROUP) {
        // One checked button per run of group buttons.
        int first = i, last = i;
        while (first > 0 && (buttons_[static_cast<size_t>(first - 1)].data.fsStyle & BTNS_GROUP)) --first;
        while (last + 1 < static_cast<int>(buttons_.size()) &&
               (buttons_[static_cast<size_t>(last + 1)].data.fsStyle & BTNS_GROUP))
          ++last;
        for (int n = first; n <= last; ++n) buttons_[static_cast<size_t>(n)].data.fsState &= ~TBSTATE_CHECKED;
        b.data.fsState |= TBSTATE_CHECKED;
      } else {
        b.data.fsState ^= TBSTATE_CHECKED;
      }
    }
    // The check state changes first, so the owner reading it during WM_COMMAND sees the new state;
    // the notification code in the high word is 0.
    SendMessageW(Owner(), WM_COMMAND, MAKEWPARAM(b.data.idCommand, 0), reinterpret_cast<LPARAM>(hwnd_));
    return 0;
  }

  // ---- Painting ----

  DWORD CustomDraw(NMTBCUSTOMDRAW& cd, DWORD stage) {
    // One structure serves every stage, so the fields of an earlier stage stay set unless the
    // caller overwrites them.
    cd.nmcd.dwDrawStage = stage;
    return static_cast<DWORD>(Notify(hwnd_, NM_CUSTOMDRAW, &cd.nmcd.hdr));
  }

  void DropArrow(HDC dc, int x, int centre) {
    HBRUSH brush = GetSysColorBrush(COLOR_BTNTEXT);
    for (int row = 0; row < 3; ++row) {
      // Three rows of widths 5, 3 and 1 make a downward triangle. At x = 100 and centre = 20 the
      // rows span 98 to 103, 99 to 102 and 100 to 101, at y 19, 20 and 21.
      RECT line{x - 2 + row, centre - 1 + row, x + 3 - row, centre + row};
      FillRect(dc, &line, brush);
    }
  }

  void PaintButton(HDC dc, size_t i, const RECT& r, DWORD flags) {
    const Button& b = buttons_[i];
    const BYTE state = b.data.fsState;
    const bool enabled = (state & TBSTATE_ENABLED) != 0;
    // A button looks down when its state says pressed, while the mouse holds it and is over it, or
    // during its drop-down notification.
    const bool down = (state & TBSTATE_PRESSED) || (pressed_ == static_cast<int>(i) && pressedOver_) ||
                      dropped_ == static_cast<int>(i);
    const bool checked = (state & TBSTATE_CHECKED) != 0;
    const bool hot = hot_ == static_cast<int>(i) && enabled;
    const bool split = (b.data.fsStyle & BTNS_DROPDOWN) && !(b.data.fsStyle & BTNS_WHOLEDROPDOWN) &&
                       (extended_ & TBSTYLE_EX_DRAWDDARROWS);
    RECT face = r;
    // A split button's face excludes the arrow strip, which gets its own edge below.
    if (split) face.right -= kSplitArrowWidth;
    // A checked button not held gets a light fill, inset 1 pixel inside its edge.
    if (checked && !down) {
      RECT inner = face;
      InflateRect(&inner, -1, -1);
      FillRect(dc, &inner, GetSysColorBrush(COLOR_3DLIGHT));
    }
    if (!(flags & TBCDRF_NOEDGES)) {
      const bool flat = (Style() & TBSTYLE_FLAT) != 0;
      // Flat buttons show no edge at rest, a thin raised one when hot and a thin sunken one when
      // down or checked; classic buttons are always raised or sunken.
      auto edge = [&](RECT e) {
        if (down || checked)
          DrawEdge(dc, &e, flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
        else if (!flat)
          DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
        else if (hot)
          DrawEdge(dc, &e, BDR_RAISEDINNER, BF_RECT);
      };
      edge(face);
      if (split) edge(RECT{face.right, r.top, r.right, r.bottom});
    }
    // The image and text shift 1 pixel right and down when the button is down or checked, unless
    // custom draw asked for no offset.
    const int offset = (down || checked) && !(flags & TBCDRF_NOOFFSET) ? 1 : 0;
    const SIZE image = ImageSize();
    const bool hasImage = b.data.iBitmap != I_IMAGENONE && b.data.iBitmap >= 0;
    if (hasImage) {
      HIMAGELIST list = images_;
      if (!enabled && disabledImages_) list = disabledImages_;
      // The hot list is checked last, so it wins for a hot or checked button, but only while the
      // button is enabled.
      if ((hot || checked) && hotImages_ && enabled) list = hotImages_;
      const int x = List() ? face.left + padding_.cx / 2 : face.left + (face.right - face.left - image.cx) / 2;
      const int y = face.top + padding_.cy / 2;
      if (list) {
        IMAGELISTDRAWPARAMS p{};
        p.cbSize = sizeof(p);
        p.himl = list;
        p.i = b.data.iBitmap;
        p.hdcDst = dc;
        p.x = x + offset;
        p.y = y + offset;
        p.rgbBk = CLR_NONE;
        p.rgbFg = CLR_DEFAULT;
        p.fStyle = ILD_TRANSPARENT;
        // Disabled without a list of its own: greyed.
        if (!enabled && list == images_) p.fState = ILS_SATURATE;
        ImageList_DrawIndirect(&p);
      }
    }
    if (ShowsText(b)) {
      RECT text = face;
      // In list style the text sits right of the image and 4 pixels from it; otherwise it sits
      // below the image.
      if (List())
        text.left = face.left + padding_.cx / 2 + (hasImage ? image.cx + 4 : 0);
      else
        text.top = face.top + padding_.cy / 2 + (hasImage ? image.cy : 0);
      OffsetRect(&text, offset, offset);
      SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      UINT dt = DT_SINGLELINE | DT_END_ELLIPSIS | (List() ? DT_VCENTER : DT_CENTER);
      if (b.data.fsStyle & BTNS_NOPREFIX) dt |= DT_NOPREFIX;
      DrawTextW(dc, b.text.data(), static_cast<int>(b.text.size()), &text, dt);
    }
    // A whole-drop-down arrow moves 1 pixel right and down when pressed; the split arrow is
    // centred in its strip.
    if (b.data.fsStyle & BTNS_WHOLEDROPDOWN)
      DropArrow(dc, r.right - 5 - (down ? 0 : 1), (r.top + r.bottom) / 2 + (down ? 1 : 0));
    else if (split)
      DropArrow(dc, r.right - kSplitArrowWidth / 2, (r.top + r.bottom) / 2);
  }

  // The order is erase stages (only with TBSTYLE_CUSTOMERASE), prepaint, each button with optional
  // item stages, then postpaint.
  void Paint(HDC dc) {
    RECT client;
    GetClientRect(hwnd_, &client);
    NMTBCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    cd.clrText = GetSysColor(COLOR_BTNTEXT);
    cd.clrBtnFace = GetSysColor(COLOR_BTNFACE);
    cd.clrBtnHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    if (Style() & TBSTYLE_CUSTOMERASE) {
      const DWORD erase = CustomDraw(cd, CDDS_PREERASE);
      if (!(erase & CDRF_SKIPDEFAULT) && !(Style() & TBSTYLE_TRANSPARENT))
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
      if (erase & CDRF_NOTIFYPOSTERASE) CustomDraw(cd, CDDS_POSTERASE);
    } else if (!(Style() & TBSTYLE_TRANSPARENT)) {
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    }
    const DWORD prepaint = CustomDraw(cd, CDDS_PREPAINT);
    // Skipping default drawing at prepaint also skips the buttons and the postpaint stage.
    if (prepaint & CDRF_SKIPDEFAULT) return;
    HGDIOBJ oldFont = SelectObject(dc, FontOr(font_));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const std::vector<RECT> rects = Layout();
    for (size_t i = 0; i < buttons_.size(); ++i) {
      const Button& b = buttons_[i];
      if (b.data.fsState & TBSTATE_HIDDEN) continue;
      if (b.data.fsStyle & BTNS_SEP) {
        // A separator is a 2-pixel etched line at its centre, inset 2 pixels top and bottom, and
        // is drawn only in flat style.
        RECT sep{rects[i].left + (rects[i].right - rects[i].left) / 2 - 1, rects[i].top + 2, 0, rects[i].bottom - 2};
        sep.right = sep.left + 2;
        if (Style() & TBSTYLE_FLAT) DrawEdge(dc, &sep, EDGE_ETCHED, BF_LEFT);
        continue;
      }
      DWORD reply = 0;
      const bool items = (prepaint & CDRF_NOTIFYITEMDRAW) != 0;
      if (items) {
        cd.nmcd.rc = rects[i];
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(b.data.idCommand);
        cd.nmcd.lItemlParam = static_cast<LPARAM>(b.data.dwData);
        cd.nmcd.uItemState = (hot_ == static_cast<int>(i) ? CDIS_HOT : 0) |
                             ((b.data.fsState & TBSTATE_PRESSED) ? CDIS_SELECTED : 0) |
                             ((b.data.fsState & TBSTATE_CHECKED) ? CDIS_CHECKED : 0) |
                             ((b.data.fsState & TBSTATE_ENABLED) ? 0 : CDIS_DISABLED);
        cd.rcText = rects[i];
        reply = CustomDraw(cd, CDDS_ITEMPREPAINT);
      }
      // The item reply is passed on as flags, so TBCDRF_NOEDGES and TBCDRF_NOOFFSET from the owner
      // shape the default drawing.
      if (!(reply & CDRF_SKIPDEFAULT)) PaintButton(dc, i, rects[i], reply);
      if (items && (reply & CDRF_NOTIFYPOSTPAINT)) CustomDraw(cd, CDDS_ITEMPOSTPAINT);
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    if (prepaint & CDRF_NOTIFYPOSTPAINT) {
      // The rectangle and item spec set for the last button are reset before the final stage.
      cd.nmcd.rc = client;
      cd.nmcd.dwItemSpec = 0;
      CustomDraw(cd, CDDS_POSTPAINT);
    }
  }

  HWND hwnd_;
  HWND owner_;
  std::vector<Button> buttons_;
  std::vector<std::u16string> strings_;
  HFONT font_ = nullptr;
  HIMAGELIST images_ = nullptr;
  HIMAGELIST hotImages_ = nullptr;
  HIMAGELIST disabledImages_ = nullptr;
  HWND tooltips_ = nullptr;
  bool ownsTooltips_ = false;
  std::vector<std::pair<int, RECT>> tools_;  // the own tooltip's tools as last registered
  // Used as the image size while no image list is set.
  SIZE bitmapSize_{16, 15};
  SIZE buttonSize_{0, 0};
  // Added once around the image; PaintButton puts half of it before the image.
  SIZE padding_{7, 6};
  DWORD extended_ = 0;
  // Only zero and nonzero matter: zero drops texts from the sizes.
  int maxTextRows_ = 1;
  // Index of the hovered button, or -1 for none.
  int hot_ = -1;
  // Index of the button held with capture, or -1; while it is set, mouse moves only update
  // pressedOver_.
  int pressed_ = -1;
  bool pressedOver_ = false;
  // Index of the button whose drop-down notification is in progress, or -1.
  int dropped_ = -1;
  bool leaveTracked_ = false;
};

}  // namespace

// Registers the class so that each window of it gets a Toolbar to handle its messages.
void RegisterToolbarClass() { RegisterControl<Toolbar>(TOOLBARCLASSNAMEW); }

}  // namespace comctl
