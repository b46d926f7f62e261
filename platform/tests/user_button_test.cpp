// The "Button" class: what it answers the dialog manager, clicks by mouse, Space and
// BM_CLICK with the check states they change, radio groups, split and owner-drawn buttons,
// and probes of its classic look.
#include <cairo.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "comctl_test_support.h"
#include "kx2/Compositor.h"
#include "user_test_support.h"
#include "win/user_draw.h"
#include "win/user_ownerdraw.h"

namespace user_button_test {

using comctltest::Canvas;

namespace {

// One logged parent message; for WM_NOTIFY the wParam slot holds the notification code rather than
// the control id, so searches can match BCN_DROPDOWN directly.
struct Heard {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// The parent's log in arrival order; it lives across tests, so SetUp clears it, and tests clear it
// again so Commands() sees only what followed.
std::vector<Heard> heard;
HBRUSH answerBrush = nullptr;  // the parent's WM_CTLCOLOR* reply when set
// The itemState of the most recent WM_DRAWITEM, kept so the owner-draw test can check ODS_SELECTED
// after the paint returns.
UINT lastDrawState = 0;

// Logs WM_COMMAND, both colour queries, WM_NOTIFY and WM_DRAWITEM; every other message goes to
// DefWindowProcW.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      heard.push_back(Heard{message, wParam, lParam});
      // Colour queries return answerBrush only when one is set; otherwise they fall through to
      // DefWindowProcW like WM_COMMAND does.
      if (message != WM_COMMAND && answerBrush) return reinterpret_cast<LRESULT>(answerBrush);
      break;
    case WM_NOTIFY: {
      const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
      // The NMHDR pointer is stored only as a number; nothing reads through it after this call
      // returns.
      heard.push_back(Heard{message, nm->code, lParam});
      return 0;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      lastDrawState = item->itemState;
      // Fills the whole item black, so the test can tell the parent's painting from anything the
      // button would draw.
      FillRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      heard.push_back(Heard{message, wParam, lParam});
      return TRUE;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Each test gets a fresh visible popup parent and cleared globals; buttons are its children,
// placed in its client coordinates.
class ButtonTest : public usertest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ParentProc;
    wc.lpszClassName = u"ButtonParent";
    // The system colour index plus one, the usual way to give a class a system-colour background.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
    RegisterClassW(&wc);
    // The globals outlive each test, so they are reset before the parent can receive anything.
    heard.clear();
    answerBrush = nullptr;
    // A 400 by 300 popup at screen (100,100).
    parent_ = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{100, 100, 500, 400}, 0, u"ButtonParent");
  }
  // Always adds WS_CHILD | WS_VISIBLE and turns the RECT into position and size; for example
  // {10,10,110,30} becomes a 100 by 20 control.
  HWND Button(DWORD style, RECT r, UINT_PTR id = 7, LPCWSTR text = u"&Go") {
    HWND b = CreateWindowExW(0, WC_BUTTONW, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent_, reinterpret_cast<HMENU>(id), nullptr, nullptr);
    return b;
  }
  // A click through injected input, at a client point of the control.
  static void ClickAt(HWND control, POINT pt) {
    // Injection takes screen coordinates; the Pump afterwards delivers the queued input, so checks
    // after the call see its effects.
    ClientToScreen(control, &pt);
    Kx2InjectClick(pt.x, pt.y, VK_LBUTTON);
    usertest::Pump();
  }
  // Keeps only the notification codes from HIWORD(wParam), in order, dropping control ids and
  // every non-WM_COMMAND entry.
  static std::vector<WORD> Commands() {
    std::vector<WORD> out;
    for (const Heard& h : heard)
      if (h.message == WM_COMMAND) out.push_back(HIWORD(h.wParam));
    return out;
  }
  // Counts exact colour matches in the half-open rectangle, right and bottom edges excluded.
  static int Count(const Canvas& c, RECT r, COLORREF colour) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += c.At(x, y) == colour;
    return n;
  }
  // Pixels in the rectangle other than the background.
  static int Ink(const Canvas& c, RECT r, COLORREF background) {
    // Area minus background matches; for the glyph {2,5,11,14} that is 81 pixels, so "Ink > 12"
    // means more than 12 of the 81 differ.
    return (r.right - r.left) * (r.bottom - r.top) - Count(c, r, background);
  }
  // An unweighted channel sum from 0 to 765, used only to compare lighter against darker.
  static int Luma(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }
  HWND parent_ = nullptr;
};

TEST_F(ButtonTest, DialogCodesByStyle) {
  const struct {
    DWORD style;
    LRESULT code;
  } table[] = {
      {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {BS_SPLITBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {BS_DEFSPLITBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {BS_CHECKBOX, DLGC_BUTTON},
      {BS_AUTO3STATE | BS_PUSHLIKE, DLGC_BUTTON},
      {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
      {BS_AUTORADIOBUTTON | BS_PUSHLIKE, DLGC_BUTTON | DLGC_RADIOBUTTON},
      {BS_GROUPBOX, DLGC_STATIC},
      {BS_OWNERDRAW, DLGC_BUTTON},
  };
  // Each button is made at the same spot and destroyed after its row, so rows do not interact; the
  // failing style is streamed out.
  for (const auto& row : table) {
    HWND b = Button(row.style, RECT{0, 0, 80, 24});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SendMessageW(b, WM_GETDLGCODE, 0, 0), row.code) << "style " << row.style;
    DestroyWindow(b);
  }
}

TEST_F(ButtonTest, ClickOnACheckBoxTogglesAndNotifies) {
  HWND box = Button(BS_AUTOCHECKBOX, RECT{10, 10, 110, 30});
  // (5,10) lies inside the 100 by 20 box, near its left edge.
  ClickAt(box, POINT{5, 10});
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(Commands(), std::vector<WORD>{BN_CLICKED});
  EXPECT_EQ(GetFocus(), box) << "a press takes the focus";
  EXPECT_EQ(GetCapture(), nullptr);
  // A second click on the checked box toggles it back.
  ClickAt(box, POINT{5, 10});
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // Pressed, then released outside: shown pushed while over it, and no click.
  heard.clear();
  // "out" is 40 pixels below the 20-pixel-high box, so moving there leaves the control while the
  // button is still held.
  POINT in{5, 10}, out{5, 60};
  ClientToScreen(box, &in);
  ClientToScreen(box, &out);
  Kx2InjectMouseMove(in.x, in.y);
  Kx2InjectMouseButton(VK_LBUTTON, TRUE);
  usertest::Pump();
  EXPECT_EQ(SendMessageW(box, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
  Kx2InjectMouseMove(out.x, out.y);
  usertest::Pump();
  // The pushed look clears once the pointer leaves, though the mouse button is still down.
  EXPECT_EQ(SendMessageW(box, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  Kx2InjectMouseButton(VK_LBUTTON, FALSE);
  usertest::Pump();
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // Three states in turn; a plain check box leaves its state to the parent.
  HWND three = Button(BS_AUTO3STATE, RECT{10, 40, 110, 60});
  std::vector<LRESULT> states;
  // Starting unchecked, each BM_CLICK steps the three-state box once: checked, indeterminate, then
  // unchecked again.
  for (int i = 0; i < 3; ++i) {
    SendMessageW(three, BM_CLICK, 0, 0);
    states.push_back(SendMessageW(three, BM_GETCHECK, 0, 0));
  }
  EXPECT_EQ(states, (std::vector<LRESULT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));
  // BS_CHECKBOX without AUTO: BM_CLICK notifies the parent but leaves the check state as it was.
  HWND plain = Button(BS_CHECKBOX, RECT{10, 70, 110, 90});
  heard.clear();
  SendMessageW(plain, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(plain, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(Commands(), std::vector<WORD>{BN_CLICKED});
  // The two-state box still accepts BST_INDETERMINATE from BM_SETCHECK.
  SendMessageW(plain, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(SendMessageW(plain, BM_GETCHECK, 0, 0), BST_INDETERMINATE) << "kept, drawn as checked";
  HWND push = Button(BS_PUSHBUTTON, RECT{10, 100, 110, 120});
  SendMessageW(push, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), 0) << "a push button has no check state";
  // A zero-size control, {10,130,10,130}, so no point could ever be under the mouse.
  HWND empty = Button(BS_PUSHBUTTON, RECT{10, 130, 10, 130});
  heard.clear();
  SendMessageW(empty, BM_CLICK, 0, 0);
  EXPECT_EQ(Commands(), std::vector<WORD>{BN_CLICKED}) << "BM_CLICK needs no room under the mouse";
}

TEST_F(ButtonTest, AutoRadioButtonsClearTheirGroupOnly) {
  // WS_GROUP on "a" starts a group that b, label and c join, since none of them has WS_GROUP;
  // "other" starts the next one.
  HWND a = Button(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, RECT{10, 10, 110, 30}, 1);
  HWND b = Button(BS_AUTORADIOBUTTON, RECT{10, 40, 110, 60}, 2);
  HWND label = Button(BS_PUSHBUTTON, RECT{10, 70, 110, 90}, 3);
  HWND c = Button(BS_AUTORADIOBUTTON, RECT{10, 100, 110, 120}, 4);
  HWND other = Button(BS_AUTORADIOBUTTON | WS_GROUP, RECT{10, 130, 110, 150}, 5);
  SendMessageW(a, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
  // Clicking c clears a and b, which are in its group, but not "other".
  ClickAt(c, POINT{5, 10});
  EXPECT_EQ(SendMessageW(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(c, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(other, BM_GETCHECK, 0, 0), BST_CHECKED) << "another group";
  EXPECT_TRUE(IsWindow(label));
  EXPECT_EQ(GetWindowLongW(a, GWL_STYLE) & WS_TABSTOP, 0) << "Tab stops at the checked one";
  EXPECT_EQ(GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP, WS_TABSTOP);
  EXPECT_EQ(Commands(), std::vector<WORD>{BN_CLICKED});

  // A double click on a radio button is reported as such.
  heard.clear();
  // Sent directly rather than injected, so no double-click timing is involved.
  SendMessageW(c, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 10));
  EXPECT_EQ(Commands(), std::vector<WORD>{BN_DOUBLECLICKED});
}

TEST_F(ButtonTest, SpaceClickAndFocusNotifications) {
  // BS_NOTIFY makes focus changes arrive as BN_SETFOCUS and BN_KILLFOCUS in the command log.
  HWND b = Button(BS_PUSHBUTTON | BS_NOTIFY, RECT{10, 10, 110, 34});
  HWND disabled = Button(BS_PUSHBUTTON | WS_DISABLED, RECT{10, 40, 110, 64}, 8);
  SetFocus(b);
  SendMessageW(b, WM_KEYDOWN, VK_SPACE, 0);
  // Space down pushes the button while it keeps its focus bit.
  EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);
  SendMessageW(b, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0), BST_FOCUS);
  // The disabled button adds no command: the expected list's one BN_CLICKED comes from the space
  // release on b.
  SendMessageW(disabled, BM_CLICK, 0, 0);
  SetFocus(parent_);
  EXPECT_EQ(Commands(), (std::vector<WORD>{BN_SETFOCUS, BN_CLICKED, BN_KILLFOCUS}));
  // Space down, then the focus lost: no click.
  heard.clear();
  SetFocus(b);
  SendMessageW(b, WM_KEYDOWN, VK_SPACE, 0);
  // Losing focus while Space is held ends the press, so the later key-up is no click.
  SetFocus(parent_);
  SendMessageW(b, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(Commands(), (std::vector<WORD>{BN_SETFOCUS, BN_KILLFOCUS}));
}

TEST_F(ButtonTest, SetStyleMovesTheDefaultButKeepsTheKind) {
  HWND push = Button(BS_PUSHBUTTON, RECT{0, 0, 80, 24}, 1);
  HWND split = Button(BS_SPLITBUTTON, RECT{0, 30, 80, 54}, 2);
  HWND owner = Button(BS_OWNERDRAW, RECT{0, 60, 80, 84}, 3);
  // BS_DEFPUSHBUTTON with redraw TRUE is sent to all three, checking which kinds accept it.
  for (HWND b : {push, split, owner}) SendMessageW(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(GetWindowLongW(push, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  // The split button becomes the default split variant rather than a plain default push button.
  EXPECT_EQ(GetWindowLongW(split, GWL_STYLE) & BS_TYPEMASK, BS_DEFSPLITBUTTON);
  EXPECT_EQ(GetWindowLongW(owner, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(SendMessageW(split, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  EXPECT_NE(GetWindowLongW(push, GWL_STYLE) & WS_VISIBLE, 0) << "window styles stay";
  // Asking a default split for BS_PUSHBUTTON gives back BS_SPLITBUTTON, so its kind is kept.
  SendMessageW(split, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  EXPECT_EQ(GetWindowLongW(split, GWL_STYLE) & BS_TYPEMASK, BS_SPLITBUTTON);
}

TEST_F(ButtonTest, SplitButtonDropPartNotifiesInsteadOfClicking) {
  HWND split = Button(BS_SPLITBUTTON, RECT{10, 10, 130, 40});
  // x = 113 of a 120-wide button is near its right edge, in the drop part; x = 40 below is in the
  // main part.
  ClickAt(split, POINT{113, 15});
  bool dropped = false;
  // Matches on the stored notification code, which ParentProc put in the wParam slot.
  for (const Heard& h : heard) dropped |= h.message == WM_NOTIFY && h.wParam == BCN_DROPDOWN;
  EXPECT_TRUE(dropped);
  EXPECT_TRUE(Commands().empty());
  // By the time the parent has answered the notification, the drop part is no longer shown pushed.
  EXPECT_EQ(SendMessageW(split, BM_GETSTATE, 0, 0) & BST_DROPDOWNPUSHED, 0) << "up again once answered";
  heard.clear();
  ClickAt(split, POINT{40, 15});
  EXPECT_EQ(Commands(), std::vector<WORD>{BN_CLICKED});
  // The mask asks for size and style, though only the size is checked.
  BUTTON_SPLITINFO info{BCSIF_SIZE | BCSIF_STYLE, nullptr, 0, SIZE{}};
  EXPECT_TRUE(SendMessageW(split, BCM_GETSPLITINFO, 0, reinterpret_cast<LPARAM>(&info)));
  EXPECT_GT(info.size.cx, 0);
  SIZE ideal{};
  EXPECT_TRUE(SendMessageW(split, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
  EXPECT_GT(ideal.cx, 12);
}

TEST_F(ButtonTest, OwnerDrawnButtonsArePaintedByTheParent) {
  HWND owner = Button(BS_OWNERDRAW, RECT{10, 10, 60, 40});
  // The canvas is 50 by 30, the size of the button, so (25,15) is its centre.
  Canvas canvas(50, 30);
  // BM_SETSTATE TRUE sets the pushed state, which reaches the parent as ODS_SELECTED.
  SendMessageW(owner, BM_SETSTATE, TRUE, 0);
  SendMessageW(owner, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  EXPECT_EQ(lastDrawState & ODS_SELECTED, ODS_SELECTED);
  // The parent's black fill, not the button, paints this pixel.
  EXPECT_EQ(canvas.At(25, 15), RGB(0, 0, 0));
}

// The classic look, probed: a raised face with the default frame, a sunken pushed face, the
// check mark and radio dot in their glyphs, the group frame broken by its caption.
TEST_F(ButtonTest, ClassicLookProbes) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE), text = GetSysColor(COLOR_BTNTEXT);
  HWND def = Button(BS_DEFPUSHBUTTON, RECT{0, 0, 80, 26}, 1, u"OK");
  // Magenta marks the pixels the button never touches.
  Canvas up(80, 26, RGB(255, 0, 255));
  SendMessageW(def, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(up.Dc()), PRF_CLIENT);
  // The outermost pixel is the default frame; one pixel in, the face is lit above the face colour.
  EXPECT_EQ(up.At(0, 0), GetSysColor(COLOR_WINDOWFRAME)) << "the default frame";
  EXPECT_GT(Luma(up.At(1, 1)), Luma(face)) << "raised: light at the top left";
  // (78,24) is one pixel in from the bottom-right corner (79,25).
  EXPECT_EQ(up.At(78, 24), GetSysColor(COLOR_3DDKSHADOW)) << "dark at the bottom right";
  EXPECT_EQ(up.At(10, 13), face);
  EXPECT_GT(Count(up, RECT{20, 4, 60, 22}, text), 5) << "the caption's ink";
  bool asked = false;
  // For WM_CTLCOLOR* messages, lParam is the asking control's handle.
  for (const Heard& h : heard) asked |= h.message == WM_CTLCOLORBTN && reinterpret_cast<HWND>(h.lParam) == def;
  EXPECT_TRUE(asked) << "a push button asks its parent with WM_CTLCOLORBTN";

  HWND push = Button(BS_PUSHBUTTON, RECT{0, 30, 80, 56}, 2, u"OK");
  SendMessageW(push, BM_SETSTATE, TRUE, 0);
  Canvas down(80, 26);
  SendMessageW(push, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(down.Dc()), PRF_CLIENT);
  // Pushed, the light and dark edges swap, so the outermost top-left pixel is darker than the
  // face.
  EXPECT_LT(Luma(down.At(0, 0)), Luma(face)) << "sunken while pushed: dark at the top left";
  EXPECT_GT(Luma(down.At(79, 25)), Luma(face)) << "and light at the bottom right";

  HWND box = Button(BS_AUTOCHECKBOX, RECT{0, 60, 100, 80}, 3, u"Box");
  Canvas off(100, 20), on(100, 20), third(100, 20);
  SendMessageW(box, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(off.Dc()), PRF_CLIENT);
  SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(box, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(on.Dc()), PRF_CLIENT);
  const RECT glyph{2, 5, 11, 14};  // inside the well
  const COLORREF well = GetSysColor(COLOR_WINDOW);
  // Unchecked, all 81 glyph pixels show the well colour.
  EXPECT_EQ(Ink(off, glyph, well), 0);
  EXPECT_GT(Ink(on, glyph, well), 12) << "the check mark";
  EXPECT_EQ(on.At(6, 3), GetSysColor(COLOR_3DSHADOW)) << "the well's sunken edge";
  EXPECT_GT(Count(on, RECT{16, 0, 60, 20}, text), 5) << "the text beside the glyph";
  // It overlaps the first box, which does not matter because both are painted through
  // WM_PRINTCLIENT into separate canvases.
  HWND three = Button(BS_AUTO3STATE, RECT{0, 60, 100, 80}, 4, u"Box");
  SendMessageW(three, BM_SETCHECK, BST_INDETERMINATE, 0);
  SendMessageW(three, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(third.Dc()), PRF_CLIENT);
  // Ink is measured against the face colour here, because the third state's well is face-coloured.
  EXPECT_GT(Ink(third, glyph, face), 12) << "the third state's mark";
  EXPECT_EQ(third.At(3, 13), face) << "on a face-coloured well";

  HWND radio = Button(BS_RADIOBUTTON, RECT{0, 90, 100, 110}, 5, u"One");
  SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
  Canvas dot(100, 20);
  SendMessageW(radio, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dot.Dc()), PRF_CLIENT);
  // (6,10) is the glyph's centre, where the radio dot sits.
  EXPECT_EQ(dot.At(6, 10), GetSysColor(COLOR_WINDOWTEXT)) << "the dot at the glyph's centre";

  HWND group = Button(BS_GROUPBOX, RECT{0, 120, 200, 220}, 6, u"Options");
  Canvas frame(200, 100, RGB(255, 0, 255));
  SendMessageW(group, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(frame.Dc()), PRF_CLIENT);
  EXPECT_EQ(frame.At(0, 50), GetSysColor(COLOR_3DSHADOW)) << "the etched frame's left side";
  EXPECT_EQ(frame.At(1, 50), GetSysColor(COLOR_3DHILIGHT));
  // The group box leaves its interior unpainted, so the magenta fill survives.
  EXPECT_EQ(frame.At(100, 50), RGB(255, 0, 255)) << "the inside is left alone";
  // Scans column 150 downward for the first shadow pixel; if none turns up in 20 rows, top stays
  // -1 and the next check fails.
  int top = -1;
  for (int y = 0; y < 20 && top < 0; ++y)
    if (frame.At(150, y) == GetSysColor(COLOR_3DSHADOW)) top = y;
  EXPECT_GT(top, 2) << "the top edge half a line down";
  // At x = 4 the top line is drawn; by x = 10 the caption's face-coloured background has
  // interrupted it.
  EXPECT_NE(frame.At(4, top), RGB(255, 0, 255)) << "before the caption";
  EXPECT_EQ(frame.At(10, top), face) << "the caption's background breaks the line";
  EXPECT_GT(Ink(frame, RECT{11, 0, 60, 16}, face), 10) << "the caption's text";
  // HTTRANSPARENT lets mouse input pass through the group box to whatever lies below it.
  EXPECT_EQ(SendMessageW(group, WM_NCHITTEST, 0, MAKELPARAM(150, 170)), HTTRANSPARENT);
}

TEST_F(ButtonTest, HollowBrushReplyLeavesTheBackground) {
  // The hollow stock brush is returned for both colour queries while it is set.
  answerBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  // Empty captions, so only the glyph and the background can change the canvas.
  HWND box = Button(BS_CHECKBOX, RECT{0, 0, 100, 20}, 1, u"");
  HWND push = Button(BS_PUSHBUTTON, RECT{0, 30, 100, 60}, 2, u"");
  Canvas boxCanvas(100, 20, RGB(0, 128, 0)), pushCanvas(100, 30, RGB(0, 128, 0));
  SendMessageW(box, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(boxCanvas.Dc()), PRF_CLIENT);
  SendMessageW(push, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(pushCanvas.Dc()), PRF_CLIENT);
  // (60,10) lies right of the glyph where there is no text, so the green prefill shows through.
  EXPECT_EQ(boxCanvas.At(60, 10), RGB(0, 128, 0));
  EXPECT_NE(boxCanvas.At(6, 10), RGB(0, 128, 0)) << "the glyph is still drawn";
  bool staticAsked = false;
  for (const Heard& h : heard) staticAsked |= h.message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(h.lParam) == box;
  EXPECT_TRUE(staticAsked) << "check boxes ask with WM_CTLCOLORSTATIC";
  // A solid answer is what the background becomes.
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
  answerBrush = blue;
  // The same canvas is repainted; this time the background is filled with the solid brush.
  SendMessageW(box, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(boxCanvas.Dc()), PRF_CLIENT);
  EXPECT_EQ(boxCanvas.At(60, 10), RGB(0, 0, 200));
  // Cleared before the brush is deleted, so the parent never returns a deleted brush.
  answerBrush = nullptr;
  DeleteObject(blue);
}

TEST_F(ButtonTest, BitmapButtonsShowTheirImage) {
  // Every pixel gets 0xFFFF0000, which the canvas later reads back as RGB(255,0,0).
  HBITMAP red = comctltest::PixelBitmap(8, 8, [](int, int) -> uint32_t { return 0xFFFF0000; });
  HWND b = Button(BS_PUSHBUTTON | BS_BITMAP, RECT{0, 0, 40, 30}, 1, u"hidden");
  // BM_SETIMAGE returns the previous image, which is 0 because none was set.
  EXPECT_EQ(SendMessageW(b, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(red)), 0);
  EXPECT_EQ(SendMessageW(b, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(red));
  // Icons are kept apart from bitmaps, so the icon query still answers 0.
  EXPECT_EQ(SendMessageW(b, BM_GETIMAGE, IMAGE_ICON, 0), 0);
  Canvas canvas(40, 30);
  SendMessageW(b, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  // Centred, the 8 by 8 image covers x 16 to 23 and y 11 to 18 of the 40 by 30 button; x = 10 is
  // face, and the text is not drawn.
  EXPECT_EQ(canvas.At(20, 15), RGB(255, 0, 0)) << "centred";
  EXPECT_EQ(canvas.At(10, 15), GetSysColor(COLOR_BTNFACE));
  DestroyWindow(b);
  DeleteObject(red);
}

// Every kind painted through WM_PAINT in a parent; the capture is written for a person.
TEST_F(ButtonTest, GalleryPaintsThroughWmPaint) {
  // The negative height asks for 12-pixel characters rather than a 12-pixel cell.
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
  const struct {
    DWORD style;
    RECT r;
    LPCWSTR text;
    UINT check;
  } gallery[] = {
      {BS_PUSHBUTTON, {10, 10, 110, 36}, u"&Push", 0},
      {BS_DEFPUSHBUTTON, {120, 10, 220, 36}, u"Default", 0},
      {BS_SPLITBUTTON, {230, 10, 350, 36}, u"Split", 0},
      {BS_AUTOCHECKBOX, {10, 50, 130, 70}, u"Check", BST_CHECKED},
      {BS_AUTO3STATE, {140, 50, 260, 70}, u"Third", BST_INDETERMINATE},
      {BS_AUTORADIOBUTTON | WS_GROUP, {10, 80, 130, 100}, u"Radio one", BST_CHECKED},
      {BS_AUTORADIOBUTTON, {140, 80, 260, 100}, u"Radio two", 0},
      {BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_GROUP, {270, 50, 380, 76}, u"Push-like", BST_CHECKED},
      {BS_CHECKBOX | BS_RIGHTBUTTON | BS_RIGHT, {270, 80, 380, 100}, u"Right", BST_CHECKED},
      {BS_GROUPBOX, {10, 110, 380, 200}, u"Group", 0},
      {BS_PUSHBUTTON | BS_MULTILINE, {20, 130, 120, 190}, u"Two lines of text here", 0},
      {BS_PUSHBUTTON | WS_DISABLED, {130, 130, 230, 156}, u"Disabled", 0},
      {BS_CHECKBOX | WS_DISABLED, {240, 130, 370, 150}, u"Disabled", BST_CHECKED},
      {BS_PUSHBUTTON | BS_FLAT, {130, 162, 230, 188}, u"Flat", 0},
  };
  // The first button created, the push button, takes the focus.
  HWND focus = nullptr;
  for (const auto& g : gallery) {
    // Every gallery button shares id 20, since nothing here tells them apart by id.
    HWND b = Button(g.style, g.r, 20, g.text);
    SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (g.check) SendMessageW(b, BM_SETCHECK, g.check, 0);
    if (!focus) focus = b;
  }
  SetFocus(focus);
  // Painting goes through real WM_PAINT; the Pump lets every child finish painting before the
  // capture.
  UpdateWindow(parent_);
  usertest::Pump();
  cairo_surface_t* capture = Kx2CaptureWindow(parent_);
  ASSERT_NE(capture, nullptr);
  // The stride is in bytes, so it is added to the byte pointer before the cast to 32-bit pixels;
  // this is row y = 10.
  const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(capture) +
                                                      10 * cairo_image_surface_get_stride(capture));
  // (120,10) is the default button's top-left corner; only the low 24 colour bits are compared.
  EXPECT_EQ(row[120] & 0xFFFFFF, 0u) << "the default button's frame, painted in its window";
  // The PNG is written only when KX2_TEST_OUTPUT names a directory.
  if (const char* dir = std::getenv("KX2_TEST_OUTPUT")) {
    const std::string path = std::string(dir) + "/user_buttons.png";
    // Each byte becomes one char16_t, so only ASCII paths carry over unchanged.
    Kx2WriteCapturePng(capture, std::u16string(path.begin(), path.end()).c_str());
  }
  cairo_surface_destroy(capture);
  // The first child is fetched again after each destroy, because destroying changes the list; the
  // loop ends when no child is left.
  for (HWND c = GetWindow(parent_, GW_CHILD); c; c = GetWindow(parent_, GW_CHILD)) DestroyWindow(c);
  // The font is deleted only after the buttons that used it are gone.
  DeleteObject(font);
}

}  // namespace

}  // namespace user_button_test
