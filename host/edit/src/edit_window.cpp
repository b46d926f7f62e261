// The edit window: its text and caret, the composition on show, and the answers a text
// editor gives the bridge.
#include <vantorel/edit_window.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <quel/Quel.h>
#include <win/imm.h>

namespace vantorel::edit {
namespace {

// Held for each window from WM_CREATE to WM_NCDESTROY and reached through GWLP_USERDATA.
struct EditState {
  HFONT font = nullptr;
  std::u16string text;
  // An index into text in UTF-16 units. Paint clamps it to text's length before use.
  size_t caret = 0;
  // Text being composed. It is drawn at the caret but joins text only when a result notification
  // arrives.
  std::u16string composition;
  int32_t traceByScanCode = 0;
  // Answer to the visible-window request; null leaves that request unanswered.
  HWND visible = nullptr;
  std::function<void(const std::string&)> journal;
  // Owned by this state: released when it is replaced and on WM_NCDESTROY.
  tagAccelTable* accelerators = nullptr;
  // Carries a partly typed chord sequence from one interpreted key to the next.
  tagAccelPending pending{};
};

// The window whose accelerators the loop interprets (the last one given some).
HWND g_acceleratorWindow = nullptr;

// Character cell of the caret record (a fixed cell per character, whatever is drawn).
constexpr int32_t kCellWidth = 8, kLineTop = 2, kLineHeight = 16;
// Where the line is drawn in the client area, in the dialog face at 12 points.
constexpr int kTextLeft = 4, kTextTop = 2, kFontHeight = -16;

// Without a bridge the window is an editor that knows nothing of input methods.
bool BridgeUp() { return _ExpImControl(nullptr, QUEL_WM_CONTROL, 0x10002, 0) != 0; }

// Null before WM_CREATE stores the state and after WM_NCDESTROY clears it, which is why every
// handler checks for null.
EditState* StateOf(HWND window) { return reinterpret_cast<EditState*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

void Log(EditState& state, const std::string& line) {
  if (state.journal) state.journal(line);
}

// Reads until the first zero or 320 units, whichever comes first, so a record with no terminator
// still gives at most 320 characters.
std::u16string RecordText(const tagImeCompNotify& record) {
  size_t length = 0;
  while (length < 320 && record.text[length]) ++length;
  return std::u16string(reinterpret_cast<const char16_t*>(record.text), length);
}

// The line as shown: the text with the composition at the caret, and the caret after it,
// each character drawn from the face that has it and the caret at the line's extent.
void Paint(HWND window, const EditState& state) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ old = SelectObject(dc, state.font ? state.font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  // Example: text "abcd", caret 2, composition "xy" gives shown "abxycd". before measures "ab" and
  // composing measures "abxy". The underline runs between the two widths, and the caret bar stands
  // at composing's width.
  const size_t caret = std::min(state.caret, state.text.size());
  const std::u16string shown = state.text.substr(0, caret) + state.composition + state.text.substr(caret);
  ExtTextOutW(dc, kTextLeft, kTextTop, 0, nullptr, shown.data(), static_cast<UINT>(shown.size()), nullptr);
  SIZE before{}, composing{};
  GetTextExtentPoint32W(dc, shown.data(), static_cast<int>(caret), &before);
  GetTextExtentPoint32W(dc, shown.data(), static_cast<int>(caret + state.composition.size()), &composing);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The composition is underlined; the caret stands after it.
  if (composing.cx > before.cx) {
    // A one-pixel line two pixels below the font's ascent.
    const RECT underline{kTextLeft + before.cx, kTextTop + tm.tmAscent + 2, kTextLeft + composing.cx,
                         kTextTop + tm.tmAscent + 3};
    FillRect(dc, &underline, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  const RECT bar{kTextLeft + composing.cx, kTextTop, kTextLeft + composing.cx + 1, kTextTop + tm.tmHeight};
  FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
  // Puts the earlier font back before EndPaint releases the device context.
  SelectObject(dc, old);
  EndPaint(window, &ps);
}

// Handled kinds return 1 and repaint the window where the text changes; unknown kinds return 0.
LRESULT Notification(HWND window, EditState& state, WPARAM kind, LPARAM data) {
  switch (kind) {
    case QUEL_NOTIFY_COMPOSITION: {
      const auto& record = *reinterpret_cast<const tagImeCompNotify*>(data);
      // Each notification replaces the whole composition rather than adding to it.
      state.composition = RecordText(record);
      Log(state, "composition " + Quoted(state.composition) + " cursor " + std::to_string(record.cursor));
      InvalidateRect(window, nullptr, TRUE);
      return 1;
    }
    case QUEL_NOTIFY_RESULT: {
      const std::u16string result = RecordText(*reinterpret_cast<const tagImeCompNotify*>(data));
      state.composition.clear();
      // Example: text "ab", caret 1, result "XY" gives "aXYb" with the caret at 3; the composition
      // is cleared first.
      state.text.insert(state.caret, result);
      state.caret += result.size();
      Log(state, "result " + Quoted(result));
      InvalidateRect(window, nullptr, TRUE);
      return 1;
    }
    case QUEL_NOTIFY_CARET: {
      auto& caret = *reinterpret_cast<tagImeCaretInfo*>(data);
      // The caret position uses a fixed 8-unit cell per character, whatever the font draws: a
      // caret at 3 gives x 24, top 2, height 16.
      caret = tagImeCaretInfo{0, 0, 400, 0, static_cast<int32_t>(state.caret) * kCellWidth, kLineTop, kLineHeight, 0};
      return 1;
    }
    default:
      return 0;
  }
}

LRESULT Request(EditState& state, WPARAM wParam, LPARAM data) {
  if (!data) return 0;
  // Only the low 16 bits of wParam choose the request; a null data pointer is answered with 0.
  switch (wParam & 0xFFFF) {
    case QUEL_REQUEST_KEY_TRACE:
      reinterpret_cast<tagImeKeyTraceRequest*>(data)->traceByScanCode = state.traceByScanCode;
      return 1;
    case QUEL_REQUEST_VISIBLE_WINDOW:
      if (!state.visible) return 0;
      *reinterpret_cast<HWND*>(data) = state.visible;
      return 1;
    default:
      return 0;
  }
}

void Typed(HWND window, EditState& state, char16_t c) {
  // Backspace erases the character before the caret and is not journaled; at caret 0 it only
  // repaints.
  if (c == 8) {
    if (state.caret > 0) state.text.erase(--state.caret, 1);
    InvalidateRect(window, nullptr, TRUE);
    return;
  }
  // Other control characters are dropped without a repaint.
  if (c < 0x20) return;
  state.text.insert(state.caret++, 1, c);
  Log(state, "typed " + Quoted(std::u16string(1, c)));
  InvalidateRect(window, nullptr, TRUE);
}

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  EditState* state = StateOf(window);
  switch (message) {
    case WM_CREATE: {
      auto* created = new EditState;
      created->font =
          CreateFontW(kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, u"MS Shell Dlg");
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
      return 0;
    }
    case WM_PAINT:
      if (!state) break;
      Paint(window, *state);
      return 0;
    // The last message a window gets. It frees the font and the accelerators and clears the global
    // window. It then deletes the state and zeroes GWLP_USERDATA so later lookups give null.
    case WM_NCDESTROY:
      if (state && state->font) DeleteObject(state->font);
      if (state) _ExpAcceleratorRelease(state->accelerators);
      if (g_acceleratorWindow == window) g_acceleratorWindow = nullptr;
      delete state;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    case QUEL_WM_NOTIFY:
      return state ? Notification(window, *state, wParam, lParam) : 0;
    case QUEL_WM_REQUEST:
      return state ? Request(*state, wParam, lParam) : 0;
    case QUEL_WM_RELAY:
      if (state) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%zX", static_cast<size_t>(wParam));
        Log(*state, std::string("relay ") + hex);
      }
      return 0;
    // These go to the bridge but still fall through to DefWindowProcW.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ACTIVATEAPP:
      _ExpImControl(window, message, wParam, lParam);
      break;
    // With a bridge up, its answer replaces default handling; without one, the default window
    // procedure handles the message.
    case WM_INPUTLANGCHANGE:
    case WM_IME_SETCONTEXT:
      if (!BridgeUp()) break;
      return _ExpImControl(window, message, wParam, lParam);
    case WM_IME_NOTIFY:
      // Journals the new conversion mode before the message goes on to the bridge.
      if (state && wParam == IMN_SETCONVERSIONMODE) {
        DWORD conversion = 0, sentence = 0;
        HIMC context = ImmGetContext(window);
        if (context && ImmGetConversionStatus(context, &conversion, &sentence))
          Log(*state, (conversion & IME_CMODE_NATIVE) ? "conversion native" : "conversion alphanumeric");
      }
      if (!BridgeUp()) break;
      return _ExpImControl(window, message, wParam, lParam);
    case WM_CHAR:
      if (state) Typed(window, *state, static_cast<char16_t>(wParam));
      return 0;
    case WM_COMMAND:
      if (state) Log(*state, "command " + std::to_string(wParam & 0xFFFF));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool RegisterEditClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &EditProc;
  wc.lpszClassName = kEditClass;
  // Registered only once per process through the static; later calls reuse the atom but call
  // _ExpImGlobalAdd again. A failed registration leaves atom 0 and makes every call return false.
  static const ATOM atom = RegisterClassW(&wc);
  return atom && _ExpImGlobalAdd(atom);
}

HWND CreateEditWindow(int x, int y, int width, int height) {
  return CreateWindowExW(0, kEditClass, u"", WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr, nullptr, nullptr,
                         nullptr);
}

void SetJournal(HWND window, std::function<void(const std::string&)> journal) {
  // Like the setters below, this does nothing for a window that has no state.
  if (EditState* state = StateOf(window)) state->journal = std::move(journal);
}

void SetKeyTrace(HWND window, bool traceByScanCode) {
  if (EditState* state = StateOf(window)) state->traceByScanCode = traceByScanCode ? 1 : 0;
}

void SetVisibleSubstitute(HWND window, HWND visible) {
  if (EditState* state = StateOf(window)) state->visible = visible;
}

// The old table and any pending chord are dropped first. An empty list leaves no table and gives
// up the global slot if this window held it. Otherwise this window becomes the one the loop
// interprets.
void SetAccelerators(HWND window, const std::vector<tagAccelEntry>& entries) {
  EditState* state = StateOf(window);
  if (!state) return;
  _ExpAcceleratorRelease(state->accelerators);
  state->accelerators = nullptr;
  state->pending = {};
  if (entries.empty()) {
    if (g_acceleratorWindow == window) g_acceleratorWindow = nullptr;
    return;
  }
  state->accelerators = _ExpAcceleratorCreate(entries.data(), static_cast<int32_t>(entries.size()));
  g_acceleratorWindow = window;
}

bool InterpretAccelerators(MSG& msg) {
  // Uses the last window given accelerators, whatever window msg is addressed to.
  HWND window = g_acceleratorWindow;
  EditState* state = window ? StateOf(window) : nullptr;
  if (!state || !state->accelerators) return false;
  const LRESULT result = _ExpAcceleratorInterpretWithKey(window, state->accelerators, &msg, &state->pending);
  if (state->pending.firstChord) {
    // A sequence no entry has: the host drops it.
    char text[64];
    std::snprintf(text, sizeof text, "no command for 0x%X,0x%X", state->pending.firstChord, state->pending.secondChord);
    Log(*state, text);
    // Clearing pending makes the next key start a new sequence.
    state->pending = {};
  }
  return result != 0;
}

// Gives an empty string for a window without state, as Composition does.
std::u16string Text(HWND window) {
  const EditState* state = StateOf(window);
  return state ? state->text : std::u16string();
}

std::u16string Composition(HWND window) {
  const EditState* state = StateOf(window);
  return state ? state->composition : std::u16string();
}

}  // namespace vantorel::edit
