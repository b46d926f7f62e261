// The combo box's making, its messages and the CB_ messages, most of which its list answers
// as the LB_ message of the same meaning. Indexes out of range answer CB_ERR.
#include "ComboBox.h"

#include <algorithm>
#include <cstdint>

#include "ComboListProtocol.h"

namespace kx2::user32 {

using namespace textctl;

namespace {

// This is the largest height a field or list item may be given, and the cap on what the parent
// answers to WM_MEASUREITEM.
constexpr int kMaxItemHeight = 255;

// LBS_NOTIFY makes the list send the notifications that the box's WM_COMMAND case passes to
// ListCommand. The remaining bits carry over the box's sort, string, owner-draw, integral-height
// and scroll styles.
DWORD ListStyleFor(DWORD box, bool scrolls) {
  DWORD style = LBS_COMBOBOX | LBS_NOTIFY;
  if (scrolls) style |= WS_VSCROLL;
  if (box & CBS_SORT) style |= LBS_SORT;
  if (box & CBS_HASSTRINGS) style |= LBS_HASSTRINGS;
  if (box & CBS_OWNERDRAWFIXED) style |= LBS_OWNERDRAWFIXED;
  if (box & CBS_OWNERDRAWVARIABLE) style |= LBS_OWNERDRAWVARIABLE;
  if (box & CBS_NOINTEGRALHEIGHT) style |= LBS_NOINTEGRALHEIGHT;
  if (box & CBS_DISABLENOSCROLL) style |= LBS_DISABLENOSCROLL;
  return style;
}

// The edit field is a visible, left-aligned child that takes on the box's scrolling and case
// styles.
DWORD EditStyleFor(DWORD box) {
  DWORD style = WS_CHILD | WS_VISIBLE | ES_LEFT;
  if (box & CBS_AUTOHSCROLL) style |= ES_AUTOHSCROLL;
  if (box & CBS_UPPERCASE) style |= ES_UPPERCASE;
  if (box & CBS_LOWERCASE) style |= ES_LOWERCASE;
  if (box & CBS_OEMCONVERT) style |= ES_OEMCONVERT;
  return style;
}

}  // namespace

// What a height asked for leaves the dropped list below the field: at least one item, and
// counted wide so that no height a caller passes overflows.
int ComboBox::ListHeightFrom(int asked, int field) const {
  // Worked: asking for 200 with a 26-pixel field leaves 174. Asking for 10 leaves -16, which is
  // raised to one item's height. The 64-bit difference stays correct even when INT_MIN is asked
  // for with a positive field.
  const int64_t rest = int64_t{asked} - field;
  return static_cast<int>(std::clamp<int64_t>(rest, fieldItemHeight_, 0x7FFF));
}

ComboBox::ComboBox(HWND hwnd, const CREATESTRUCTW& cs) : hwnd_(hwnd) {
  // The low two bits pick the kind, and both CBS_SIMPLE and a zero value make a simple box.
  switch (cs.style & 3) {
    case CBS_DROPDOWN:
      kind_ = Kind::DropDown;
      break;
    case CBS_DROPDOWNLIST:
      kind_ = Kind::DropDownList;
      break;
    default:
      kind_ = Kind::Simple;
      break;
  }
  // The box's scroll bars are its list's.
  listScrolls_ = (cs.style & WS_VSCROLL) != 0;
  // Both scroll bits are removed from the box's own style so the box never shows a bar of its own.
  // Only the vertical bit is kept, and it goes to the list.
  if (cs.style & (WS_VSCROLL | WS_HSCROLL))
    SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(static_cast<DWORD>(cs.style) & ~(WS_VSCROLL | WS_HSCROLL)));
}

bool ComboBox::Tell(int code) const {
  // The handle is copied first. The answer says whether the box survived the parent's handling of
  // the notification, which may destroy it.
  HWND self = hwnd_;
  NotifyCommand(GetParent(self), self, code);
  return IsWindow(self) != FALSE;
}

int ComboBox::MeasureField() const {
  // Item ID -1 asks about the field. The height is filled in with the current one, so a parent
  // that leaves it alone keeps it.
  MEASUREITEMSTRUCT m{ODT_COMBOBOX,
                      static_cast<UINT>(GetDlgCtrlID(hwnd_)),
                      static_cast<UINT>(-1),
                      0,
                      static_cast<UINT>(fieldItemHeight_),
                      0};
  m.itemWidth = static_cast<UINT>(std::max<LONG>(0, ClientRect(hwnd_).right));
  if (HWND parent = GetParent(hwnd_)) SendMessageW(parent, WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
  // The height is capped as a UINT before the cast so a huge answer cannot turn negative, then
  // kept within 1 to 255. An answer of 0 becomes 1, and one of 1000 becomes 255.
  return std::clamp(static_cast<int>(std::min<UINT>(m.itemHeight, kMaxItemHeight)), 1, kMaxItemHeight);
}

LRESULT ComboBox::Create(const CREATESTRUCTW& cs) {
  HWND self = hwnd_;
  {
    MeasureDc measure(font_);
    TEXTMETRICW tm{};
    GetTextMetricsW(measure.Dc(), &tm);
    // The field's item height starts as the font's height plus 2, taken from a DC holding the
    // box's font.
    fieldItemHeight_ = tm.tmHeight + 2;
  }
  if (OwnerDrawn()) {
    fieldItemHeight_ = MeasureField();
    fieldHeightSet_ = true;
    // The parent's WM_MEASUREITEM handler may destroy the box, and creation then fails.
    if (!IsWindow(self)) return -1;
  }
  // The height asked for at creation covers the whole dropped box, so the list gets what is left
  // below the field.
  listHeight_ = ListHeightFrom(cs.cy, FieldHeight());
  const DWORD style = static_cast<DWORD>(cs.style);
  const DWORD listStyle = ListStyleFor(style, listScrolls_);
  if (kind_ == Kind::Simple) {
    const RECT r = SimpleListRect();
    // A simple box's list is a visible child with its own ID, placed at SimpleListRect.
    list_ = CreateWindowExW(WS_EX_CLIENTEDGE, u"ComboLBox", nullptr, listStyle | WS_CHILD | WS_VISIBLE, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, hwnd_,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(KX2_COMBO_LIST_ID)), cs.hInstance, hwnd_);
  } else {
    // A drop-down list is a hidden, topmost tool window owned by the box, made 100 wide and
    // listHeight_ high, with integral height turned off.
    list_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"ComboLBox", nullptr,
                            listStyle | WS_POPUP | WS_BORDER | LBS_NOINTEGRALHEIGHT, 0, 0, 100, listHeight_, hwnd_,
                            nullptr, cs.hInstance, hwnd_);
  }
  // Creating the list sends messages that may destroy the box, so the box is checked before the
  // list's handle is looked at.
  if (!IsWindow(self)) return -1;
  if (!list_) return -1;
  if (kind_ != Kind::DropDownList) {
    const RECT r = ItemRect();
    edit_ = CreateWindowExW(0, u"Edit", cs.lpszName, EditStyleFor(style), r.left, r.top, r.right - r.left,
                            r.bottom - r.top, hwnd_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(KX2_COMBO_EDIT_ID)),
                            cs.hInstance, nullptr);
    if (!edit_) return -1;
    // The edit's own procedure is saved in editProc_ before ComboEditProc replaces it.
    editProc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit_, GWLP_WNDPROC));
    SetWindowLongPtrW(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboEditProc));
    // A box created disabled disables its edit field too, and WM_ENABLE keeps the two matched
    // afterwards.
    if (style & WS_DISABLED) EnableWindow(edit_, FALSE);
  }
  FitHeight();
  return 0;
}

LRESULT ComboBox::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that PaintingAnswer answers never reach the switch.
  if (const auto painted = PaintingAnswer(hwnd_, message, wParam, [&](HDC dc) { Paint(dc); })) return *painted;
  switch (message) {
    case WM_CREATE:
      return Create(*reinterpret_cast<const CREATESTRUCTW*>(lParam));
    case WM_DESTROY:
      dropped_ = false;  // going with the box: nobody to tell of the list closing
      // Only a drop-down list is destroyed here, because the simple list is a child and goes with
      // the box. list_ is cleared before DestroyWindow so no message sent in the meantime reaches
      // the dying list through it.
      if (list_ && IsWindow(list_) && kind_ != Kind::Simple) {
        HWND list = list_;
        list_ = nullptr;
        DestroyWindow(list);
      }
      return 0;
    case WM_WINDOWPOSCHANGING:
      // When sizing_ is set, the box's own resizing passes through unchanged.
      if (kind_ != Kind::Simple && !sizing_) {
        // The height asked for is the dropped list's; the box stays as high as its field.
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!(wp->flags & SWP_NOSIZE)) {
          RECT window{}, client = ClientRect(hwnd_);
          GetWindowRect(hwnd_, &window);
          // Worked: a window 30 high with a client 24 high has a frame of 6. A field of 20 makes
          // 26, so asking for 200 stores a list of 174 and sizes the box to 26.
          const int frame = (window.bottom - window.top) - client.bottom;
          const int field = FieldHeight() + frame;
          if (wp->cy != field) {
            listHeight_ = ListHeightFrom(wp->cy, field);
            wp->cy = field;
          }
        }
      }
      return DefWindowProcW(hwnd_, message, wParam, lParam);
    case WM_SIZE:
      Layout();
      InvalidateRect(hwnd_, nullptr, FALSE);
      return 0;
    case WM_SETFONT:
      SetFont(reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_ENABLE:
      if (edit_) EnableWindow(edit_, wParam != 0);
      // Disabling the box closes a dropped list.
      if (!wParam) Close(false);
      InvalidateRect(hwnd_, nullptr, FALSE);
      // A simple box's list is a visible child, so it is repainted along with the box.
      if (list_ && kind_ == Kind::Simple) InvalidateRect(list_, nullptr, FALSE);
      return 0;
    case WM_SYSCOLORCHANGE:
    case WM_UPDATEUISTATE: {
      const LRESULT r = DefWindowProcW(hwnd_, message, wParam, lParam);
      InvalidateRect(hwnd_, nullptr, FALSE);
      return r;
    }
    case WM_GETDLGCODE: {
      // Arrow keys and characters are always wanted. WantsKey decides whether the box also takes
      // the particular message the dialog asks about.
      const LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return code | (WantsKey(reinterpret_cast<const MSG*>(lParam)) ? DLGC_WANTMESSAGE : 0);
    }
    case WM_SETFOCUS:
      if (edit_) {
        SetFocus(edit_);  // the edit field's subclass tells the box
        return 0;
      }
      // Without an edit field, the box keeps the focus itself.
      GotFocus();
      return 0;
    case WM_KILLFOCUS:
      LostFocus(reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_KEYDOWN:
      if (Key(static_cast<UINT>(wParam), false)) return 0;
      return 0;
    case WM_SYSKEYDOWN:
      if (Key(static_cast<UINT>(wParam), true)) return 0;
      // Unhandled system keys fall through to DefWindowProcW, so Alt shortcuts and the system menu
      // keep working.
      break;
    case WM_CHAR:
      // The list finds the item a letter begins (the field without an edit).
      if (kind_ == Kind::DropDownList && wParam >= u' ') SendMessageW(list_, WM_CHAR, wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      ButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSEWHEEL:
      if (!dropped_) {
        // A notch is 120. While the list is closed, 240 moves the choice up one item and -120
        // moves it down one, since Key is called once whatever the count; a part notch of 60 does
        // nothing. While the list is dropped, the list scrolls.
        const int notches = static_cast<short>(HIWORD(wParam)) / 120;
        if (notches) Key(notches > 0 ? VK_UP : VK_DOWN, false);
        return 0;
      }
      return SendMessageW(list_, message, wParam, lParam);
    case WM_COMMAND: {
      const auto from = reinterpret_cast<HWND>(lParam);
      // Notifications are told apart by the window that sent them, the list or the edit field.
      if (from && from == list_) ListCommand(HIWORD(wParam));
      if (from && from == edit_) EditCommand(HIWORD(wParam));
      return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // The list and the edit field are coloured as the box's parent says.
      if (HWND parent = GetParent(hwnd_)) return SendMessageW(parent, message, wParam, lParam);
      break;
    case WM_SETTEXT:
      return SetText(reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
      return GetText(reinterpret_cast<LPWSTR>(lParam), wParam);
    case WM_GETTEXTLENGTH:
      return TextLength();
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
      // Clipboard and undo messages act only on an edit field, and a box without one answers 0.
      return edit_ ? SendMessageW(edit_, message, wParam, lParam) : 0;
    default:
      return ComboMessage(message, wParam, lParam);
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT ComboBox::ToList(UINT message, WPARAM wParam, LPARAM lParam) const {
  // With no list, every forwarded message answers CB_ERR.
  return list_ ? SendMessageW(list_, message, wParam, lParam) : CB_ERR;
}

// A message that changes the list's items: the field follows what stays chosen.
LRESULT ComboBox::Changing(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND self = hwnd_;
  const LRESULT r = ToList(message, wParam, lParam);
  // The list's handler may destroy the box, so the field is synced only if the box still exists.
  // The list's answer is returned either way.
  if (IsWindow(self)) SyncShown();
  return r;
}

LRESULT ComboBox::ComboMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case CB_ADDSTRING:
      return Changing(LB_ADDSTRING, 0, lParam);
    case CB_INSERTSTRING:
      return Changing(LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING:
      return Changing(LB_DELETESTRING, wParam, 0);
    case CB_RESETCONTENT: {
      HWND self = hwnd_;
      ToList(LB_RESETCONTENT, 0, 0);
      // If resetting destroyed the box, nothing more is touched.
      if (!IsWindow(self)) return CB_OKAY;
      // The shown index and choiceAtDrop_ are reset with the items, and the field is cleared.
      shown_ = choiceAtDrop_ = -1;
      UpdateField();
      return CB_OKAY;
    }
    case CB_GETCOUNT:
      return ToList(LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL:
      return ToList(LB_GETCURSEL, 0, 0);
    case CB_SETCURSEL:
      return SetCurSel(static_cast<int>(wParam));
    case CB_GETLBTEXT:
      return ToList(LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
      return ToList(LB_GETTEXTLEN, wParam, 0);
    case CB_FINDSTRING:
      return ToList(LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
      return ToList(LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
      // LB_FINDSTRING matches by prefix, starting after the index in wParam. A miss leaves the
      // selection unchanged.
      const LRESULT found = ToList(LB_FINDSTRING, wParam, lParam);
      return found == LB_ERR ? CB_ERR : SetCurSel(static_cast<int>(found));
    }
    case CB_GETITEMDATA:
      return ToList(LB_GETITEMDATA, wParam, 0);
    case CB_SETITEMDATA:
      return ToList(LB_SETITEMDATA, wParam, lParam);
    case CB_GETTOPINDEX:
      return ToList(LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX:
      return ToList(LB_SETTOPINDEX, wParam, 0);
    case CB_GETLOCALE:
      return ToList(LB_GETLOCALE, 0, 0);
    case CB_SETLOCALE:
      return ToList(LB_SETLOCALE, wParam, 0);
    case CB_INITSTORAGE:
      return ToList(LB_INITSTORAGE, wParam, lParam);
    case CB_GETHORIZONTALEXTENT:
      return ToList(LB_GETHORIZONTALEXTENT, 0, 0);
    case CB_SETHORIZONTALEXTENT:
      // The list's answer is dropped, and the box answers 0.
      ToList(LB_SETHORIZONTALEXTENT, wParam, 0);
      return 0;
    case CB_SHOWDROPDOWN:
      if (wParam)
        Drop(false);
      else
        Close(true);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return dropped_ ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return CB_ERR;
      GetWindowRect(hwnd_, r);
      // The rectangle is in screen coordinates and is widened to the dropped width: a box 120 wide
      // with a dropped width of 200 answers 200 wide. For a drop-down box it also reaches down
      // through the list.
      r->right = r->left + std::max<LONG>(r->right - r->left, droppedWidth_);
      if (kind_ != Kind::Simple) r->bottom = r->top + FieldHeight() + listHeight_;
      return TRUE;
    }
    case CB_SETITEMHEIGHT: {
      const int height = static_cast<int>(lParam);
      // wParam -1 means the field, and any other index goes to the list as it is. The field
      // accepts 1 to 255, and fieldHeightSet_ stops SetFont from replacing the value.
      if (static_cast<int>(wParam) != -1) return ToList(LB_SETITEMHEIGHT, wParam, lParam);
      if (height <= 0 || height > kMaxItemHeight) return CB_ERR;
      fieldItemHeight_ = height;
      fieldHeightSet_ = true;
      FitHeight();
      Layout();
      InvalidateRect(hwnd_, nullptr, FALSE);
      return CB_OKAY;
    }
    case CB_GETITEMHEIGHT:
      if (static_cast<int>(wParam) == -1) return fieldItemHeight_;
      return ToList(LB_GETITEMHEIGHT, wParam, 0);
    case CB_SETEXTENDEDUI:
      extendedUi_ = wParam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return extendedUi_ ? TRUE : FALSE;
    case CB_GETDROPPEDWIDTH:
      // The dropped width is never reported narrower than the box's client area.
      return std::max<LONG>(droppedWidth_, ClientRect(hwnd_).right);
    case CB_SETDROPPEDWIDTH:
      // A negative width is refused. A width of 0 falls back to the box's own width through the
      // max.
      if (static_cast<int>(wParam) < 0) return CB_ERR;
      droppedWidth_ = static_cast<int>(wParam);
      return std::max<LONG>(droppedWidth_, ClientRect(hwnd_).right);
    case CB_GETEDITSEL:
      return edit_ ? SendMessageW(edit_, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
      if (!edit_) return CB_ERR;
      // Each half of lParam is sign-extended through short, so 0xFFFF arrives as -1 rather than
      // 65535.
      SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                   static_cast<short>(HIWORD(lParam)));
      return TRUE;
    case CB_LIMITTEXT:
      if (!edit_) return CB_ERR;
      SendMessageW(edit_, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_GETCOMBOBOXINFO:
      return Info(reinterpret_cast<COMBOBOXINFO*>(lParam));
    case CB_DIR:
      return CB_ERR;
    default:
      return DefWindowProcW(hwnd_, message, wParam, lParam);
  }
}

std::u16string ComboBox::ItemText(int index) const {
  // Without strings the items hold only data, so the text is empty. LB_ERR for a bad index gives
  // empty text too.
  if (!list_ || !HasStrings()) return {};
  const LRESULT length = SendMessageW(list_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  // One extra character is allowed for the terminator. The text is then cut to the count copied,
  // held between 0 and the length.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const LRESULT copied =
      SendMessageW(list_, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, length)));
  return text;
}

void ComboBox::UpdateField() {
  if (edit_) {
    // settingEdit_ is true only while the box itself writes the edit's text. A focused field has
    // its whole text selected afterwards.
    settingEdit_ = true;
    const std::u16string text = shown_ >= 0 ? ItemText(shown_) : std::u16string();
    SetWindowTextW(edit_, text.c_str());
    if (focused_) SendMessageW(edit_, EM_SETSEL, 0, -1);
    settingEdit_ = false;
  }
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void ComboBox::SyncShown() {
  const int now = list_ ? static_cast<int>(SendMessageW(list_, LB_GETCURSEL, 0, 0)) : -1;
  // While the list is dropped, the field does not follow the list's selection, and an unchanged
  // selection does nothing.
  if (now == shown_ || dropped_) return;
  const bool lost = now < 0;
  shown_ = now;
  // An edit field keeps what was typed when its item goes; the plain field shows the choice.
  if (!edit_ || !lost) UpdateField();
}

// An index out of range clears the selection and answers CB_ERR, as -1 does.
LRESULT ComboBox::SetCurSel(int index) {
  LRESULT r = ToList(LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // Worked: selecting 7 in a five-item list fails, so the selection is cleared with -1 and the
  // second call's answer is returned. A request for -1 itself is never retried. The field then
  // shows nothing, and choiceAtDrop_ becomes -1 as well.
  if (r == LB_ERR && index != -1) {
    index = -1;
    r = ToList(LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
  shown_ = index;
  choiceAtDrop_ = index;
  UpdateField();
  return r;
}

LRESULT ComboBox::SetText(LPCWSTR text) {
  if (edit_) {
    settingEdit_ = true;
    // A null text empties the edit field. The text is set as typed and is not matched against the
    // list.
    SetWindowTextW(edit_, text ? text : u"");
    settingEdit_ = false;
    return TRUE;
  }
  if (!text) return CB_ERR;
  // Without an edit field, the text must match an item exactly, searched from the start of the
  // list. A match is selected; a miss or a null text answers CB_ERR.
  const LRESULT found = ToList(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
  if (found < 0) return CB_ERR;
  SetCurSel(static_cast<int>(found));
  return TRUE;
}

LRESULT ComboBox::GetText(LPWSTR buffer, size_t capacity) const {
  if (edit_) return SendMessageW(edit_, WM_GETTEXT, capacity, reinterpret_cast<LPARAM>(buffer));
  // Without an edit field, the text is the shown item's, copied out up to capacity by CopyOut.
  return CopyOut(shown_ >= 0 ? ItemText(shown_) : std::u16string(), buffer, capacity);
}

LRESULT ComboBox::TextLength() const {
  if (edit_) return SendMessageW(edit_, WM_GETTEXTLENGTH, 0, 0);
  return shown_ >= 0 ? static_cast<LRESULT>(ItemText(shown_).size()) : 0;
}

LRESULT ComboBox::Info(COMBOBOXINFO* info) const {
  // cbSize must be exactly sizeof(COMBOBOXINFO), otherwise nothing is written.
  if (!info || info->cbSize != sizeof(COMBOBOXINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->rcItem = ItemRect();
  info->rcButton = ButtonRect();
  // A simple box has no drop button, so its button is reported as invisible.
  info->stateButton = kind_ == Kind::Simple ? STATE_SYSTEM_INVISIBLE : (pressed_ ? STATE_SYSTEM_PRESSED : 0);
  info->hwndCombo = hwnd_;
  // With no edit field, the box serves as its own item window.
  info->hwndItem = edit_ ? edit_ : hwnd_;
  info->hwndList = list_;
  return TRUE;
}

void ComboBox::SetFont(HFONT font, bool redraw) {
  font_ = font;
  // The children get the font without redrawing, and the box repaints once below.
  if (edit_) SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (list_) SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // A height set by CB_SETITEMHEIGHT or by the parent's measuring is kept. Only a height taken
  // from the font follows the new font.
  if (!fieldHeightSet_) {
    MeasureDc measure(font_);
    TEXTMETRICW tm{};
    GetTextMetricsW(measure.Dc(), &tm);
    fieldItemHeight_ = tm.tmHeight + 2;
    FitHeight();
  }
  Layout();
  InvalidateRect(hwnd_, nullptr, FALSE);
  // When a redraw is asked for, the invalidated box is painted at once.
  if (redraw) UpdateWindow(hwnd_);
}

}  // namespace kx2::user32

namespace {

// The class is registered with CS_DBLCLKS, so WM_LBUTTONDBLCLK reaches the box and is handled as a
// button press.
void RegisterComboClass() { kx2::user32::RegisterControl<kx2::user32::ComboBox>(WC_COMBOBOXW, CS_DBLCLKS); }

const kx2::user32::RegisterAtLoad comboClassRegistered{&RegisterComboClass};

}  // namespace

KX2_EXPORT BOOL GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO pcbi) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    // An invalid handle fails with ERROR_INVALID_WINDOW_HANDLE. Otherwise the window's answer to
    // CB_GETCOMBOBOXINFO decides, and for a combo box that answer checks pcbi and its cbSize.
    if (!IsWindow(hwndCombo)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    return SendMessageW(hwndCombo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(pcbi)) ? TRUE : FALSE;
  });
}
