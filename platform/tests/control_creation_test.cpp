// What every standard and common control does with a creation message that carries no
// creation data: it refuses it and keeps the state it has.
#include <string>

#include "user_test_support.h"
#include "win/commctrl.h"

namespace control_creation_test {

namespace {

class ControlCreation : public usertest::WindowTest {};

TEST_F(ControlCreation, CreationMessageWithoutDataIsRefusedAndTheControlLivesOn) {
  InitCommonControls();
  HWND parent = Make(WS_POPUP | WS_VISIBLE);
  ASSERT_NE(parent, nullptr);
  const LPCWSTR classes[] = {u"Button",       u"Static",        u"Edit",           u"ListBox",      u"ComboBox",
                             u"ScrollBar",    PROGRESS_CLASSW,  TRACKBAR_CLASSW,   WC_TABCONTROLW,  WC_HEADERW,
                             UPDOWN_CLASSW,   STATUSCLASSNAMEW, TOOLBARCLASSNAMEW, MONTHCAL_CLASSW, DATETIMEPICK_CLASSW,
                             TOOLTIPS_CLASSW, WC_LISTVIEWW,     WC_TREEVIEWW};
  for (LPCWSTR cls : classes) {
    const std::u16string name(cls);
    SCOPED_TRACE(std::string(name.begin(), name.end()));  // the names are ASCII
    HWND control = Make(WS_CHILD | WS_VISIBLE, parent, RECT{0, 0, 120, 60}, 0, cls, 5);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(SendMessageW(control, WM_NCCREATE, 0, 0), FALSE);
    // The control still answers as itself: its state was neither replaced nor lost.
    EXPECT_EQ(SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"ok")), TRUE);
    DestroyWindow(control);
  }
}

}  // namespace

}  // namespace control_creation_test
