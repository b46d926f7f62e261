// What the dialog manager answers and sends as Windows does: the modal loop's start takes
// the mouse capture away, a dialog destroyed inside its loop answers 0, the first control
// gets the focus when WM_INITDIALOG answers TRUE, the default id of a dialog without one,
// IsDialogMessageW over a window that is no dialog, and the tab and group orders.
#include <vector>

#include "order_test_support.h"
#include "win/dialog.h"

namespace dialog_loop_order_test {

namespace {

using ordertest::Count;
using ordertest::Log;
using ordertest::OrderTest;
using usertest::Pump;

// A DLGTEMPLATE with the controls given (class by ordinal), field by field.
struct Item {
  // Extra style bits; Template always adds WS_CHILD and WS_VISIBLE.
  DWORD style;
  // Also sets the control's row, through the y position.
  WORD id;
  WORD classOrdinal;  // 0x80 button, 0x81 edit, 0x82 static
};

// Writes a classic DLGTEMPLATE in little-endian words: the header, the item count, the position
// and size, empty menu, class and title, then each item.
std::vector<BYTE> Template(DWORD style, const std::vector<Item>& items) {
  std::vector<BYTE> out;
  auto word = [&](WORD w) {
    out.push_back(static_cast<BYTE>(w & 0xFF));
    out.push_back(static_cast<BYTE>(w >> 8));
  };
  auto dword = [&](DWORD d) {
    word(static_cast<WORD>(d & 0xFFFF));
    word(static_cast<WORD>(d >> 16));
  };
  dword(style);
  dword(0);
  // The item count is a WORD, so at most 65535 items.
  word(static_cast<WORD>(items.size()));
  word(10), word(10), word(150), word(100);
  word(0), word(0), word(0);  // no menu, the dialog class, no title
  // Each DLGITEMTEMPLATE must begin on a 4-byte boundary, hence the zero padding before every
  // item.
  for (const Item& item : items) {
    while (out.size() % 4) out.push_back(0);
    dword(item.style | WS_CHILD | WS_VISIBLE);
    dword(0);
    // y = 5 + 15 * (id % 16). Id 11 gives 170 and id 30 gives 5 + 15 * 14 = 215, so each id gets
    // its own row.
    word(5), word(static_cast<WORD>(5 + 15 * (item.id % 16))), word(60), word(12);
    word(item.id);
    // 0xFFFF says the class follows as an ordinal, not a name.
    word(0xFFFF), word(item.classOrdinal);
    word(u'x'), word(0);
    // A creation-data size of 0 means no extra bytes follow.
    word(0);
  }
  return out;
}

// Answers TRUE only to WM_INITDIALOG, asking the dialog manager to focus the first control.
INT_PTR CALLBACK AnswersTrue(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// bytes lives only for this call; creation reads the template before it returns.
HWND Modeless(DWORD style, const std::vector<Item>& items, DLGPROC proc = &AnswersTrue) {
  const std::vector<BYTE> bytes = Template(style, items);
  return CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), nullptr, proc, 0);
}

class DialogLoop : public OrderTest {};

// ---- The modal loop ------------------------------------------------------------------------

HWND g_captureSeen = reinterpret_cast<HWND>(1);

// Records the capture owner once the dialog is visible, that is, once the modal loop is running,
// and then ends it with 3.
BOOL EndWhenShown(void*) {
  HWND dlg = FindWindowW(u"#32770", nullptr);
  if (!dlg || !IsWindowVisible(dlg)) return TRUE;
  g_captureSeen = GetCapture();
  EndDialog(dlg, 3);
  return TRUE;
}

TEST_F(DialogLoop, StartingTheModalLoopReleasesTheMouseCapture) {
  HWND owner = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // The capturing window is not the owner, so losing the capture cannot come from disabling the
  // owner.
  HWND tracker = Watched(WS_POPUP | WS_VISIBLE, nullptr, RECT{300, 300, 340, 340});  // not the owner
  SetCapture(tracker);
  Log().clear();
  // 1 marks "handler never ran", which keeps it apart from a null capture.
  g_captureSeen = reinterpret_cast<HWND>(1);
  Kx2SetIdleHandler(&EndWhenShown, nullptr);
  const std::vector<BYTE> bytes = Template(WS_POPUP | WS_CAPTION, {{WS_TABSTOP | BS_PUSHBUTTON, IDOK, 0x80}});
  const INT_PTR result =
      DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), owner, &AnswersTrue, 0);
  Kx2SetIdleHandler(nullptr, nullptr);
  EXPECT_EQ(result, 3);
  EXPECT_EQ(g_captureSeen, nullptr) << "no window keeps the mouse while the dialog runs";
  EXPECT_EQ(Count(WM_CAPTURECHANGED, tracker), 1u);
  EXPECT_EQ(GetCapture(), nullptr);
}

// The procedure destroys its dialog where EndDialog belongs.
INT_PTR CALLBACK DestroysOnClose(HWND dlg, UINT message, WPARAM, LPARAM) {
  // Handles WM_CLOSE by destroying the dialog instead of calling EndDialog, so the loop must
  // notice that its window is gone.
  if (message == WM_CLOSE) {
    DestroyWindow(dlg);
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

BOOL CloseWhenShown(void*) {
  HWND dlg = FindWindowW(u"#32770", nullptr);
  // Posts WM_CLOSE on every idle turn while the dialog is visible; after destruction FindWindowW
  // no longer finds it.
  if (dlg && IsWindowVisible(dlg)) PostMessageW(dlg, WM_CLOSE, 0, 0);
  return TRUE;
}

TEST_F(DialogLoop, ADialogDestroyedInsideItsLoopAnswersZero) {
  HWND owner = Watched(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Kx2SetIdleHandler(&CloseWhenShown, nullptr);
  const std::vector<BYTE> bytes = Template(WS_POPUP | WS_CAPTION, {{WS_TABSTOP | BS_PUSHBUTTON, IDOK, 0x80}});
  const INT_PTR result =
      DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), owner, &DestroysOnClose, 0);
  Kx2SetIdleHandler(nullptr, nullptr);
  EXPECT_EQ(result, 0);
  // The owner is enabled again, even though the loop ended through destruction.
  EXPECT_TRUE(IsWindowEnabled(owner));
}

// ---- Initial focus and the default id ----------------------------------------------------

TEST_F(DialogLoop, WmInitDialogAnsweringTrueFocusesTheFirstControlAtOnce) {
  struct Case {
    const char* what;
    DWORD dialogStyle;
    std::vector<Item> items;
    int focused;  // the id that has the focus after creation
  };
  // Static 10 has no tab stop, so the first tab stop, 11, gets the focus. Without tab stops the
  // first control in template order gets it. An invisible dialog still focuses its control.
  const Case cases[] = {
      {"visible", WS_POPUP | WS_VISIBLE, {{0, 10, 0x82}, {WS_TABSTOP, 11, 0x81}, {WS_TABSTOP, 12, 0x81}}, 11},
      {"invisible", WS_POPUP, {{0, 10, 0x82}, {WS_TABSTOP, 11, 0x81}}, 11},
      {"without tab stops", WS_POPUP | WS_VISIBLE, {{BS_PUSHBUTTON, 13, 0x80}, {0, 14, 0x81}}, 13},
      {"invisible, without tab stops", WS_POPUP, {{0, 14, 0x81}, {BS_PUSHBUTTON, 13, 0x80}}, 14},
  };
  for (const Case& c : cases) {
    HWND dlg = Modeless(c.dialogStyle, c.items);
    ASSERT_NE(dlg, nullptr) << c.what;
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, c.focused)) << c.what;
    // Creation does not show a dialog that lacks WS_VISIBLE.
    EXPECT_EQ(IsWindowVisible(dlg) != FALSE, (c.dialogStyle & WS_VISIBLE) != 0) << c.what;
    DestroyWindow(dlg);
  }
}

TEST_F(DialogLoop, ADialogWithoutADefaultButtonAnswersIdok) {
  HWND empty = Modeless(WS_POPUP, {});
  ASSERT_NE(empty, nullptr);
  // With no default push button, DM_GETDEFID still answers IDOK with DC_HASDEFID.
  EXPECT_EQ(SendMessageW(empty, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  DestroyWindow(empty);
}

// ---- IsDialogMessageW on a window that is no dialog --------------------------------------

TEST_F(DialogLoop, IsDialogMessageOverAPlainWindowMovesTheFocusAndPressesTheDefaultButton) {
  // A plain popup with child controls, not a dialog class.
  HWND parent = Watched(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 300, 200});
  auto control = [&](LPCWSTR cls, DWORD style, int id, int y) {
    return CreateWindowExW(0, cls, u"x", WS_CHILD | WS_VISIBLE | style, 10, y, 80, 20, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  };
  HWND edit = control(u"Edit", WS_TABSTOP, 21, 10);
  HWND other = control(u"Edit", WS_TABSTOP, 22, 40);
  control(u"Button", WS_TABSTOP | BS_DEFPUSHBUTTON, 23, 70);
  SetFocus(edit);
  Log().clear();
  // The fields are hwnd, message, wParam, lParam, time and pt.
  MSG tab{edit, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  // IsDialogMessageW handles Tab itself and moves to the next tab stop, edit 22.
  EXPECT_TRUE(IsDialogMessageW(parent, &tab));
  EXPECT_EQ(GetFocus(), other);
  MSG enter{other, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  // Enter in an edit presses the parent's default button, 23.
  EXPECT_TRUE(IsDialogMessageW(parent, &enter));
  std::vector<WPARAM> clicks;
  // Only BN_CLICKED commands are kept, so notifications from the edits do not count.
  for (const auto& s : ordertest::All(WM_COMMAND, parent))
    if (HIWORD(s.wParam) == BN_CLICKED) clicks.push_back(s.wParam);
  EXPECT_EQ(clicks, std::vector<WPARAM>{MAKEWPARAM(23, BN_CLICKED)});
}

// ---- Tab and group order -------------------------------------------------------------------

TEST_F(DialogLoop, TabAndGroupItemsAnswerWindowsTable) {
  // 30 | 31 32 (group) | container(WS_EX_CONTROLPARENT): 33 (group) 34 | 35 (group) 36
  HWND dlg = Modeless(
      WS_POPUP | WS_VISIBLE,
      {{WS_TABSTOP, 30, 0x81}, {WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 31, 0x80}, {BS_AUTORADIOBUTTON, 32, 0x80}});
  ASSERT_NE(dlg, nullptr);
  // WS_EX_CONTROLPARENT makes tab and group navigation step into the box's children. The box
  // itself has no WS_TABSTOP and is never answered.
  HWND box = CreateWindowExW(WS_EX_CONTROLPARENT, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 100, 200, 60, dlg,
                             reinterpret_cast<HMENU>(40), nullptr, nullptr);
  auto inBox = [&](DWORD style, int id) {
    // Inside the box, each button's y is its id.
    return CreateWindowExW(0, u"Button", u"x", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | style, 0, id, 50, 10, box,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  };
  HWND b33 = inBox(WS_GROUP | WS_TABSTOP, 33);
  HWND b34 = inBox(0, 34);
  HWND b35 = CreateWindowExW(0, u"Button", u"x", WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, 0, 170, 50, 10, dlg,
                             reinterpret_cast<HMENU>(35), nullptr, nullptr);
  HWND b36 = CreateWindowExW(0, u"Button", u"x", WS_CHILD | WS_VISIBLE, 0, 185, 50, 10, dlg,
                             reinterpret_cast<HMENU>(36), nullptr, nullptr);
  HWND e30 = GetDlgItem(dlg, 30), b31 = GetDlgItem(dlg, 31), b32 = GetDlgItem(dlg, 32);
  struct Case {
    const char* what;
    bool group;
    HWND from;
    BOOL previous;
    HWND expected;
  };
  // From none, previous gives none. b32 lacks WS_TABSTOP, so Tab from b31 enters the box at b33.
  // WS_GROUP starts a new group, so e30 is alone in its group, b31 starts the next one, and b35
  // and b36 form the last, which wraps to b35.
  const Case cases[] = {
      {"tab: from none, next", false, nullptr, FALSE, e30},
      {"tab: from none, previous", false, nullptr, TRUE, nullptr},
      {"tab: the dialog as none", false, dlg, TRUE, nullptr},
      {"tab: into a control parent", false, b31, FALSE, b33},
      {"tab: out of a control parent", false, b33, FALSE, b35},
      {"tab: wraps back", false, b35, FALSE, e30},
      {"tab: previous wraps", false, e30, TRUE, b35},
      {"group: next inside", true, b31, FALSE, b32},
      {"group: wraps to its start", true, b32, FALSE, b31},
      {"group: previous wraps to its end", true, b31, TRUE, b32},
      {"group: inside a control parent", true, b33, FALSE, b34},
      {"group: the last group wraps", true, b36, FALSE, b35},
      {"group: alone in its group", true, e30, FALSE, e30},
  };
  for (const Case& c : cases) {
    HWND got = c.group ? GetNextDlgGroupItem(dlg, c.from, c.previous) : GetNextDlgTabItem(dlg, c.from, c.previous);
    EXPECT_EQ(got, c.expected) << c.what;
  }
  (void)b34;
  // Destroying the dialog also destroys the box and every button made inside it.
  DestroyWindow(dlg);
}

}  // namespace

}  // namespace dialog_loop_order_test
