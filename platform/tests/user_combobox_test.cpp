// The "ComboBox" control: a drop-down box opening its list on a click and reporting it
// dropped, choosing by the mouse and keys with the notifications in order, its edit field,
// indexes out of range, the simple style, and its classic look.
#include <cairo.h>

#include <cstdlib>
#include <string>

#include "dialog_test_support.h"
#include "kx2/Compositor.h"
#include "user_textctl_test_support.h"

namespace user_combobox_test {

using comctltest::Canvas;
using textctltest::CodesFrom;
using textctltest::Owner;

namespace {

class UserComboBox : public textctltest::ControlTest {
 protected:
  // Makes a box of class WC_COMBOBOXW with WS_VSCROLL always added, by default 150 wide and 140
  // high with id 7, and appends four items. With no sort style they keep their order, so indexes 0
  // to 3 are red, green, blue and black, which every test below relies on.
  HWND Combo(DWORD style, RECT r = RECT{10, 10, 160, 150}, int id = 7) {
    HWND h = Control(WC_COMBOBOXW, style | WS_VSCROLL, r, id);
    for (const char16_t* s : {u"red", u"green", u"blue", u"black"})
      SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    return h;
  }
  // cbSize must be filled in first: GetComboBoxInfo refuses a structure whose size is wrong, as
  // the out-of-range test shows.
  static COMBOBOXINFO InfoOf(HWND h) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    EXPECT_TRUE(GetComboBoxInfo(h, &info));
    return info;
  }
  // The point is in the client coordinates of h and is turned into screen coordinates before the
  // click is injected. The queue is then pumped so the click is handled before the caller checks
  // anything.
  void Click(HWND h, POINT client) {
    const POINT p = OnScreen(h, client.x, client.y);
    Kx2InjectClick(p.x, p.y, VK_LBUTTON);
    usertest::Pump();
    Kx2ClockAdvance(1000);  // no double clicks between steps
  }
  static std::u16string Text(HWND h) { return ControlTest::Text(h); }
  // The Alt form goes as WM_SYSKEYDOWN with bit 29 of lParam set, which is the context bit for a
  // key pressed while Alt is held. Plain keys go as WM_KEYDOWN with a zero lParam.
  static void Key(HWND h, UINT vk, bool alt = false) {
    SendMessageW(h, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, alt ? (1 << 29) : 0);
  }
};

TEST_F(UserComboBox, ADropDownOpensOnAClickOnItsButtonAndTakesTheItemClicked) {
  HWND h = Combo(CBS_DROPDOWN);
  ASSERT_NE(h, nullptr);
  const COMBOBOXINFO info = InfoOf(h);
  ASSERT_NE(info.hwndItem, h);
  // The same KX2_COMBO_EDIT_ID is how later tests find the edit child with GetDlgItem.
  EXPECT_EQ(GetDlgCtrlID(info.hwndItem), KX2_COMBO_EDIT_ID);
  RECT box{};
  GetClientRect(h, &box);
  // A dropped-down box shrinks to its field. The client height is the field's item height (index
  // -1) plus 6, not the 140 it was made with.
  EXPECT_EQ(box.bottom, SendMessageW(h, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0) + 6)
      << "the box is as high as its field; the rest was the list's";
  EXPECT_FALSE(SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindowVisible(info.hwndList));

  // Clicks the centre of the button rectangle reported by GetComboBoxInfo, in the box's client
  // coordinates.
  Click(h, POINT{(info.rcButton.left + info.rcButton.right) / 2, (info.rcButton.top + info.rcButton.bottom) / 2});
  EXPECT_TRUE(SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_TRUE(IsWindowVisible(info.hwndList));
  EXPECT_EQ(GetCapture(), info.hwndList) << "the dropped list holds the mouse";
  EXPECT_EQ(GetFocus(), info.hwndItem) << "the focus stays in the edit field";
  RECT list{}, field{};
  GetWindowRect(info.hwndList, &list);
  GetWindowRect(h, &field);
  // The list opens directly under the box and lines up with its left edge.
  EXPECT_EQ(list.top, field.bottom);
  EXPECT_EQ(list.left, field.left);
  RECT dropped{};
  SendMessageW(h, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  // The dropped rectangle keeps the height asked at creation: 150 - 10 = 140.
  EXPECT_EQ(dropped.bottom - dropped.top, 140) << "the height the box was made with";

  RECT item{};
  // Gets the rectangle of item 2 ("blue") in the list's client coordinates, then clicks 5 pixels
  // in at its middle.
  SendMessageW(info.hwndList, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  Click(info.hwndList, POINT{5, (item.top + item.bottom) / 2});
  EXPECT_FALSE(SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindowVisible(info.hwndList));
  EXPECT_EQ(SendMessageW(h, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Text(h), u"blue");
  EXPECT_EQ(Text(info.hwndItem), u"blue");
  // CBN_SETFOCUS comes first because the click on the button put the focus in the edit field. The
  // choice comes next, then its acceptance, then the close.
  EXPECT_EQ(CodesFrom(7), (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));

  // A press outside gives up.
  Owner().commands.clear();
  // Drops the list by message, not by click, so CBN_SETFOCUS does not appear again in the codes
  // below.
  SendMessageW(h, CB_SHOWDROPDOWN, TRUE, 0);
  // The point 350,250 in the owner lies outside the box and its list. The press cancels, so the
  // choice stays at 2 and CBN_SELENDCANCEL replaces CBN_SELENDOK.
  Click(owner_, POINT{350, 250});
  EXPECT_FALSE(SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(h, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(CodesFrom(7), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(UserComboBox, KeysDropMoveTakeAndGiveUpTheChoice) {
  HWND h = Combo(CBS_DROPDOWNLIST);
  SetFocus(h);
  Owner().commands.clear();
  // With no choice yet, Down on a closed drop-down list picks index 0 and notifies only
  // CBN_SELCHANGE.
  Key(h, VK_DOWN);
  EXPECT_EQ(SendMessageW(h, CB_GETCURSEL, 0, 0), 0) << "a closed list's box chooses with the arrows";
  EXPECT_EQ(Text(h), u"red");
  EXPECT_EQ(CodesFrom(7), (std::vector<int>{CBN_SELCHANGE}));

  Owner().commands.clear();
  Key(h, VK_F4);
  EXPECT_TRUE(SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0));
  // The MSG goes as lParam of WM_GETDLGCODE so the box can judge the key. Whether it wants Enter
  // depends on whether the list is dropped.
  MSG enter{h, WM_KEYDOWN, VK_RETURN, 0};
  EXPECT_TRUE(SendMessageW(h, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE)
      << "a dropped list keeps Enter from the dialog";
  // Each Down in the dropped list moves the choice and sends CBN_SELCHANGE: 0 to 1, then 1 to 2
  // ("blue").
  Key(h, VK_DOWN);
  Key(h, VK_DOWN);
  EXPECT_EQ(Text(h), u"blue");
  // Escape puts back index 0 and sends one more CBN_SELCHANGE, between CBN_SELENDCANCEL and
  // CBN_CLOSEUP.
  Key(h, VK_ESCAPE);
  EXPECT_FALSE(SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(h, CB_GETCURSEL, 0, 0), 0) << "Esc goes back to the choice before dropping";
  EXPECT_EQ(Text(h), u"red");
  EXPECT_EQ(CodesFrom(7), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_SELCHANGE,
                                            CBN_CLOSEUP}));
  // Once closed, the box no longer claims Enter, so a dialog would get it.
  EXPECT_FALSE(SendMessageW(h, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE);

  Owner().commands.clear();
  Key(h, VK_DOWN, true);
  EXPECT_TRUE(SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0)) << "Alt+Down drops";
  // End moves to the last item, 3 ("black"). Enter accepts it and closes the list.
  Key(h, VK_END);
  Key(h, VK_RETURN);
  EXPECT_FALSE(SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(h, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(CodesFrom(7), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));

  // 'g' matches only "green" (index 1) among the four items.
  SendMessageW(h, WM_CHAR, u'g', 0);
  EXPECT_EQ(Text(h), u"green") << "a letter finds its item";

  // Losing the focus closes the list and says so last.
  Owner().commands.clear();
  SendMessageW(h, CB_SHOWDROPDOWN, TRUE, 0);
  SetFocus(owner_);
  EXPECT_FALSE(SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0));
  // When the focus leaves, the list closes first and CBN_KILLFOCUS comes last.
  EXPECT_EQ(CodesFrom(7), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_KILLFOCUS}));
}

TEST_F(UserComboBox, TheEditFieldTypesAndAnswersTheEditMessages) {
  HWND h = Combo(CBS_DROPDOWN | CBS_AUTOHSCROLL);
  HWND edit = GetDlgItem(h, KX2_COMBO_EDIT_ID);
  ASSERT_NE(edit, nullptr);
  SetFocus(h);
  // Focusing the box passes the focus on to its edit child.
  EXPECT_EQ(GetFocus(), edit);
  Owner().commands.clear();
  SendMessageW(edit, WM_CHAR, u'g', 0);
  // A typed character gives CBN_EDITUPDATE before CBN_EDITCHANGE, and the field was empty, so it
  // now reads "g".
  EXPECT_EQ(CodesFrom(7), (std::vector<int>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
  EXPECT_EQ(Text(h), u"g");
  Owner().commands.clear();
  // Choosing an item by message rewrites the edit text with no edit notifications.
  SendMessageW(h, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(Text(edit), u"red");
  EXPECT_TRUE(CodesFrom(7).empty()) << "the box's own change of the field notifies nothing";
  // The start and end go packed in lParam as MAKELPARAM(start, end), and CB_GETEDITSEL hands them
  // back through the two pointers.
  EXPECT_TRUE(SendMessageW(h, CB_SETEDITSEL, 0, MAKELPARAM(1, 2)));
  DWORD start = 0, end = 0;
  SendMessageW(h, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 2u);
  // The box passes the limit on to its edit child, which then reports 4 itself.
  EXPECT_TRUE(SendMessageW(h, CB_LIMITTEXT, 4, 0));
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 4);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  // F4 sent to the edit child, not the box, still drops the list. Escape there closes it and
  // leaves the focus in the field.
  Key(edit, VK_F4);
  EXPECT_TRUE(SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0)) << "F4 in the edit field drops the list";
  Key(edit, VK_ESCAPE);
  EXPECT_FALSE(SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(GetFocus(), edit);

  // A read-only field is coloured as a static one.
  Owner().colourAsks.clear();
  // Once read-only, both the box's print and the field's own print ask WM_CTLCOLORSTATIC, which
  // makes exactly two asks after the clear.
  SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
  Canvas canvas(160, 40);
  SendMessageW(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  SendMessageW(edit, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  ASSERT_EQ(Owner().colourAsks.size(), 2u);
  EXPECT_EQ(Owner().colourAsks[0], static_cast<UINT>(WM_CTLCOLORSTATIC));
  EXPECT_EQ(Owner().colourAsks[1], static_cast<UINT>(WM_CTLCOLORSTATIC));
}

TEST_F(UserComboBox, IndexesOutOfRangeAnswerCbErr) {
  HWND list = Combo(CBS_DROPDOWNLIST);
  // A second box, with an edit field, id 8 and a rectangle clear of the first. Only it is used for
  // the CB_GETDROPPEDCONTROLRECT case, while the drop-down list box covers the cases that need no
  // edit.
  HWND edit = Combo(CBS_DROPDOWN, RECT{170, 10, 300, 150}, 8);
  // Chooses 1 ("green") so the checks after the loop can show that no failing message changed the
  // choice.
  SendMessageW(list, CB_SETCURSEL, 1, 0);
  char16_t buffer[16] = {};
  DWORD a = 0, b = 0;
  struct Case {
    const char* what;
    HWND h;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  // With four items, 4 is one past the last index and -2 is negative. The -1 start of
  // CB_FINDSTRING and CB_SELECTSTRING searches the whole list, where "z" matches nothing.
  const Case cases[] = {
      {"CB_GETLBTEXT", list, CB_GETLBTEXT, 4, reinterpret_cast<LPARAM>(buffer)},
      {"CB_GETLBTEXTLEN", list, CB_GETLBTEXTLEN, static_cast<WPARAM>(-2), 0},
      {"CB_DELETESTRING", list, CB_DELETESTRING, 4, 0},
      {"CB_INSERTSTRING", list, CB_INSERTSTRING, 5, reinterpret_cast<LPARAM>(u"x")},
      {"CB_GETITEMDATA", list, CB_GETITEMDATA, 4, 0},
      {"CB_SETITEMDATA", list, CB_SETITEMDATA, 4, 1},
      {"CB_SETTOPINDEX", list, CB_SETTOPINDEX, 4, 0},
      {"CB_FINDSTRING with no match", list, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"z")},
      {"CB_SELECTSTRING with no match", list, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"z")},
      {"CB_SETITEMHEIGHT of 0 for the field", list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 0},
      {"CB_GETEDITSEL without an edit", list, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&a),
       reinterpret_cast<LPARAM>(&b)},
      {"CB_SETEDITSEL without an edit", list, CB_SETEDITSEL, 0, 0},
      {"CB_LIMITTEXT without an edit", list, CB_LIMITTEXT, 3, 0},
      {"WM_SETTEXT naming no item", list, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"purple")},
      {"CB_GETDROPPEDCONTROLRECT without a rectangle", edit, CB_GETDROPPEDCONTROLRECT, 0, 0},
  };
  // Each case must answer CB_ERR. The message streamed with a failure names the case.
  for (const Case& c : cases) EXPECT_EQ(SendMessageW(c.h, c.message, c.wParam, c.lParam), CB_ERR) << c.what;
  // None of the failed calls added, removed or changed anything: still four items, choice 1.
  EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 1) << "the choice stays";
  EXPECT_EQ(Text(list), u"green");
  // CB_SETCURSEL out of range answers CB_ERR too, but clears the choice, as Windows does.
  EXPECT_EQ(SendMessageW(list, CB_SETCURSEL, 4, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(Text(list), u"");
  COMBOBOXINFO wrongSize{};
  // Four bytes short of the true size, so GetComboBoxInfo must fail and set
  // ERROR_INVALID_PARAMETER.
  wrongSize.cbSize = sizeof wrongSize - 4;
  EXPECT_FALSE(GetComboBoxInfo(list, &wrongSize));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(UserComboBox, ASimpleBoxShowsItsListForGood) {
  HWND h = Combo(CBS_SIMPLE, RECT{10, 10, 160, 150});
  const COMBOBOXINFO info = InfoOf(h);
  EXPECT_TRUE(IsWindowVisible(info.hwndList));
  EXPECT_EQ(GetParent(info.hwndList), h);
  // A simple box has no drop button, which it reports as the invisible state.
  EXPECT_EQ(info.stateButton, static_cast<DWORD>(STATE_SYSTEM_INVISIBLE));
  RECT client{};
  GetClientRect(h, &client);
  // 150 - 10 = 140. Unlike a drop-down, a simple box does not shrink to its field.
  EXPECT_EQ(client.bottom, 140) << "the box keeps the height it was made with";
  // A simple box cannot be dropped, so CB_SHOWDROPDOWN leaves the dropped state false.
  SendMessageW(h, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_FALSE(SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0));
  RECT item{};
  SendMessageW(info.hwndList, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  Click(info.hwndList, POINT{5, (item.top + item.bottom) / 2});
  EXPECT_EQ(GetFocus(), info.hwndItem) << "the list never takes the focus";
  EXPECT_EQ(Text(h), u"green");
  // Only CBN_SETFOCUS and CBN_SELCHANGE appear. A simple box never sends CBN_DROPDOWN or
  // CBN_CLOSEUP.
  EXPECT_EQ(CodesFrom(7), (std::vector<int>{CBN_SETFOCUS, CBN_SELCHANGE}));
  // "b" begins both "blue" (2) and "black" (3). The list lights the first, index 2.
  SendMessageW(info.hwndItem, WM_CHAR, u'b', 0);
  EXPECT_EQ(SendMessageW(info.hwndList, LB_GETCURSEL, 0, 0), 2) << "typing lights the item it begins";
}

TEST_F(UserComboBox, ClassicLookOfTheFieldTheArrowAndTheFocus) {
  HWND h = Combo(CBS_DROPDOWNLIST);
  SendMessageW(h, CB_SETCURSEL, 0, 0);
  const COMBOBOXINFO info = InfoOf(h);
  RECT client{};
  GetClientRect(h, &client);
  // The canvas starts filled with RGB(1, 2, 3), so any pixel the box fails to paint cannot pass
  // for a system colour.
  Canvas canvas(client.right, client.bottom, RGB(1, 2, 3));
  SendMessageW(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  ASSERT_FALSE(Owner().colourAsks.empty());
  // An enabled drop-down list asks its owner for colours as a list box.
  EXPECT_EQ(Owner().colourAsks.back(), static_cast<UINT>(WM_CTLCOLORLISTBOX));
  // A sunken edge means shadow at the top-left corner and highlight at the bottom-right one.
  EXPECT_EQ(canvas.At(0, 0), GetSysColor(COLOR_3DSHADOW)) << "the sunken edge";
  EXPECT_EQ(canvas.At(client.right - 1, client.bottom - 1), GetSysColor(COLOR_3DHILIGHT));
  const RECT& field = info.rcItem;
  // Checks near the field's right end, away from the text, so the pixel shows the plain field
  // face.
  EXPECT_EQ(canvas.At(field.right - 2, field.top + 1), GetSysColor(COLOR_WINDOW)) << "the field's face";
  EXPECT_EQ(canvas.At(info.rcButton.left + 2, info.rcButton.top + 2), GetSysColor(COLOR_3DFACE)) << "the button's face";
  const int cx = (info.rcButton.left + info.rcButton.right) / 2, cy = (info.rcButton.top + info.rcButton.bottom) / 2;
  bool arrow = false;
  // The arrow is small, so seven pixels down the button's centre column are scanned for the button
  // text colour.
  for (int y = cy - 3; y <= cy + 3; ++y) arrow |= canvas.At(cx, y) == GetSysColor(COLOR_BTNTEXT);
  EXPECT_TRUE(arrow) << "the arrow in the middle of the button";
  bool text = false;
  // Scans the first 30 pixels of the field's middle row for ink of "red", item 0.
  for (int x = field.left; x < field.left + 30; ++x)
    text |= canvas.At(x, (field.top + field.bottom) / 2) == GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_TRUE(text) << "the chosen item's text";

  SetFocus(h);
  SendMessageW(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  // With the focus, a drop-down list paints its field in the highlight colour. The pixel at the
  // right end, past the text, shows it.
  EXPECT_EQ(canvas.At(field.right - 2, (field.top + field.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT))
      << "with the focus the field is lit";

  EnableWindow(h, FALSE);
  Owner().colourAsks.clear();
  SendMessageW(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  ASSERT_FALSE(Owner().colourAsks.empty());
  EXPECT_EQ(Owner().colourAsks.back(), static_cast<UINT>(WM_CTLCOLORSTATIC)) << "a disabled box asks as a static";
}

TEST_F(UserComboBox, OwnerDrawnBoxesMeasureTheFieldAndDrawItAsTheComboBoxEdit) {
  HWND h = Combo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
  // Two WM_MEASUREITEM calls: one for the field (item -1) and one for the list's items, since a
  // fixed height serves all of them.
  EXPECT_EQ(Owner().measured, 2) << "the field (item -1) and the list's items";
  EXPECT_EQ(SendMessageW(h, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 20);
  EXPECT_EQ(SendMessageW(h, CB_GETITEMHEIGHT, 0, 0), 20);
  SendMessageW(h, CB_SETCURSEL, 2, 0);
  SetFocus(h);
  Canvas canvas(160, 40);
  SendMessageW(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  // The field alone is drawn, once, as the chosen item 2. It is flagged as the combo box edit,
  // selected and focused, with the box itself as hwndItem.
  ASSERT_EQ(Owner().drawn.size(), 1u);
  const DRAWITEMSTRUCT& field = Owner().drawn[0];
  EXPECT_EQ(field.CtlType, static_cast<UINT>(ODT_COMBOBOX));
  EXPECT_EQ(field.CtlID, 7u);
  EXPECT_EQ(field.itemID, 2u);
  EXPECT_EQ(field.itemState & (ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS),
            static_cast<UINT>(ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS));
  EXPECT_EQ(field.hwndItem, h);

  // The dropped list's items go to the same owner as the box's.
  Owner().drawn.clear();
  SendMessageW(h, CB_SHOWDROPDOWN, TRUE, 0);
  Canvas list(160, 100);
  // Printing the dropped list draws its four items. Each goes to the box's owner with the box's id
  // 7 and type ODT_COMBOBOX.
  SendMessageW(InfoOf(h).hwndList, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(list.Dc()), PRF_CLIENT);
  ASSERT_EQ(Owner().drawn.size(), 4u);
  EXPECT_EQ(Owner().drawn[2].CtlID, 7u);
  EXPECT_EQ(Owner().drawn[2].CtlType, static_cast<UINT>(ODT_COMBOBOX));
  // Item 2, the choice, is drawn selected, but without ODS_COMBOBOXEDIT, which only the field's
  // drawing carries.
  EXPECT_EQ(Owner().drawn[2].itemState & ODS_SELECTED, static_cast<UINT>(ODS_SELECTED));
  EXPECT_EQ(Owner().drawn[2].itemState & ODS_COMBOBOXEDIT, 0u);
  SendMessageW(h, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(UserComboBox, AListWithNoRoomBelowDropsAbove) {
  // A popup owner sits low, from y 980 to 1024, leaving the list no room to open beneath the box.
  HWND low = Make(WS_POPUP | WS_VISIBLE, nullptr, RECT{100, 980, 400, 1024}, 0, u"TextControlOwner");
  HWND h = CreateWindowExW(0, WC_COMBOBOXW, u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 10, 5, 150, 120,
                           low, reinterpret_cast<HMENU>(UINT_PTR{9}), nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  for (const char16_t* s : {u"a", u"b", u"c"}) SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageW(h, CB_SHOWDROPDOWN, TRUE, 0);
  RECT box{}, list{};
  GetWindowRect(h, &box);
  GetWindowRect(InfoOf(h).hwndList, &list);
  // The list opens above, its bottom at the box's top.
  EXPECT_EQ(list.bottom, box.top);
  // For three items the list is three item heights plus 2, not the full height the box was created
  // with.
  EXPECT_EQ(list.bottom - list.top, 3 * SendMessageW(h, CB_GETITEMHEIGHT, 0, 0) + 2) << "as high as its items";
  SendMessageW(h, CB_SHOWDROPDOWN, FALSE, 0);
}

// Collects the ids of BN_CLICKED commands the dialog receives, in order.
std::vector<int> g_dialogCommands;

INT_PTR CALLBACK CommandsProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) g_dialogCommands.push_back(LOWORD(wParam));
  // Returns TRUE only for WM_INITDIALOG and FALSE for everything else, leaving every other message
  // to default handling.
  return message == WM_INITDIALOG;
}

// Made from a template by the predefined class ordinals; Tab from the edit field goes on
// from the box; Enter closes a dropped list and only then reaches the dialog.
TEST_F(UserComboBox, InADialog) {
  dlgtest::TemplateWriter t(true, WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  // The items get ids 20, 21 and 22. The combo box asks for a height of 80 dialog units, and the
  // third item is a push button titled "Go".
  t.Add(dlgtest::Item{WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | WS_VSCROLL, 0, 5, 5, 60, 40, 20, u"", 0x83});
  t.Add(dlgtest::Item{WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | WS_VSCROLL, 0, 70, 5, 60, 80, 21, u"", 0x85});
  t.Add(dlgtest::Item{WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 140, 5, 50, 14, 22, u"", 0x80, u"Go"});
  const std::vector<BYTE> bytes = t.Bytes();
  g_dialogCommands.clear();
  HWND dlg =
      CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), owner_, &CommandsProc, 0);
  ASSERT_NE(dlg, nullptr);
  HWND combo = GetDlgItem(dlg, 21);
  ASSERT_NE(combo, nullptr);
  RECT r{};
  GetWindowRect(combo, &r);
  // The template's 80 units are ignored: the box is only as high as its field, under 40 pixels.
  EXPECT_LT(r.bottom - r.top, 40) << "as high as its field, whatever the template asked";
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"two"));
  HWND edit = GetDlgItem(combo, KX2_COMBO_EDIT_ID);
  SetFocus(edit);
  // Sends each key to the focused window the way a dialog loop would. IsDialogMessageW gets it
  // first, and it is translated and dispatched only if the dialog manager leaves it.
  auto key = [&](UINT vk) {
    MSG msg{GetFocus(), WM_KEYDOWN, vk, 0};
    if (!IsDialogMessageW(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  };
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  // Down in the dropped list chooses item 0, "one".
  key(VK_DOWN);
  // The first Enter only closes the list and accepts "one". The dialog gets no command from it.
  key(VK_RETURN);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(Text(edit), u"one");
  EXPECT_TRUE(g_dialogCommands.empty()) << "the Enter that closed the list";
  // The second Enter, with the list closed, reaches the dialog manager and arrives as the IDOK
  // command.
  key(VK_RETURN);
  EXPECT_EQ(g_dialogCommands, (std::vector<int>{IDOK}));
  key(VK_TAB);
  // The focus is in the edit child, yet Tab moves by the combo box's place in the tab order, on to
  // button 22.
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 22)) << "Tab goes on from the box";
  DestroyWindow(dlg);
}

// Every kind side by side, one dropped, for a person to look at.
TEST_F(UserComboBox, PictureOfEveryKind) {
  // The ids are 9 for the list box, 10 for the simple box, 11 for the drop-down list and 12 for
  // the dropped drop-down.
  HWND lists = Control(WC_LISTBOXW, WS_BORDER | WS_VSCROLL | LBS_NOTIFY, RECT{10, 10, 130, 110}, 9);
  for (const char16_t* s : {u"one", u"two", u"three", u"four", u"five", u"six", u"seven", u"eight"})
    SendMessageW(lists, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageW(lists, LB_SETCURSEL, 2, 0);
  HWND simple = Combo(CBS_SIMPLE, RECT{140, 10, 260, 110}, 10);
  SendMessageW(simple, CB_SETCURSEL, 1, 0);
  HWND plain = Combo(CBS_DROPDOWNLIST, RECT{270, 10, 390, 150}, 11);
  SendMessageW(plain, CB_SETCURSEL, 0, 0);
  HWND dropped = Combo(CBS_DROPDOWN, RECT{270, 60, 390, 200}, 12);
  SendMessageW(dropped, CB_SETCURSEL, 3, 0);
  SendMessageW(dropped, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(SendMessageW(dropped, CB_GETDROPPEDSTATE, 0, 0));
  SetFocus(lists);
  UpdateWindow(owner_);
  usertest::Pump();
  // The screen rectangle captured for the picture.
  const RECT screen{100, 100, 500, 400};
  cairo_surface_t* capture = Kx2CaptureScreen(&screen);
  ASSERT_NE(capture, nullptr);
  // The PNG is written only when KX2_TEST_OUTPUT names a directory. The path is widened to UTF-16
  // one char at a time.
  if (const char* dir = std::getenv("KX2_TEST_OUTPUT")) {
    const std::string path = std::string(dir) + "/user_lists.png";
    Kx2WriteCapturePng(capture, std::u16string(path.begin(), path.end()).c_str());
  }
  // The capture is destroyed whether or not it was written.
  cairo_surface_destroy(capture);
}

}  // namespace

}  // namespace user_combobox_test
