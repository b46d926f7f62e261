// The common controls made by the dialog manager from a template that names their classes:
// each answers its messages as it does anywhere, notifies the dialog, and paints inside the
// dialog's picture.
#include <cairo.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "kx2/Compositor.h"
#include "win/dialog.h"

#include "comctl_test_support.h"
#include "dialog_test_support.h"
#include "user_test_support.h"

namespace comctl_in_dialog_test {

namespace {

// Filled by DialogProc; SetUp clears it so that each test hears only its own notifications.
std::vector<UINT> notified;  // WM_NOTIFY codes the dialog received

// Records the code of every WM_NOTIFY. It answers TRUE only to WM_INITDIALOG and FALSE to
// everything else, which leaves every other message to the dialog manager.
INT_PTR DialogProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY) notified.push_back(reinterpret_cast<const NMHDR*>(lParam)->code);
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The control ids run in sequence from 101 up to kMonthCal, which lets a loop walk them all.
enum : DWORD {
  kTrackbar = 101,
  kProgress,
  kUpDown,
  kTab,
  kHeader,
  kListView,
  kTreeView,
  kToolbar,
  kStatus,
  kDateTime,
  kMonthCal,
};

class ComCtlInDialog : public usertest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    notified.clear();
    const DWORD child = WS_CHILD | WS_VISIBLE;
    // Builds one template entry. Every control is a visible child, and each gets its own style
    // bits added.
    auto item = [&](DWORD id, const char16_t* cls, DWORD style, SHORT x, SHORT y, SHORT cx, SHORT cy) {
      dlgtest::Item i;
      i.id = id;
      i.className = cls;
      i.style = child | style;
      i.x = x, i.y = y, i.cx = cx, i.cy = cy;
      return i;
    };
    // A visible captioned popup, 300 by 220 in template units, at the origin.
    dlgtest::TemplateWriter writer(true, WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME, 0, 0, 300, 220);
    // TBS_AUTOTICKS is needed for TBM_SETTICFREQ to place ticks. CCS_NORESIZE with
    // CCS_NOPARENTALIGN keeps the toolbar at its template size and place. DTS_SHOWNONE lets the
    // picker hold "no date". The status bar is given no size at all.
    writer.Font(8, u"DejaVu Sans")
        .Add(item(kTrackbar, u"msctls_trackbar32", TBS_AUTOTICKS, 5, 5, 120, 20))
        .Add(item(kProgress, u"msctls_progress32", 0, 5, 30, 120, 12))
        .Add(item(kUpDown, u"msctls_updown32", 0, 130, 5, 12, 20))
        .Add(item(kTab, u"SysTabControl32", 0, 150, 5, 140, 40))
        .Add(item(kHeader, u"SysHeader32", 0, 5, 50, 140, 12))
        .Add(item(kListView, u"SysListView32", LVS_REPORT, 5, 65, 140, 50))
        .Add(item(kTreeView, u"SysTreeView32", 0, 150, 50, 140, 65))
        .Add(item(kToolbar, u"ToolbarWindow32", CCS_NORESIZE | CCS_NOPARENTALIGN, 5, 120, 140, 20))
        .Add(item(kStatus, u"msctls_statusbar32", 0, 0, 0, 0, 0))
        .Add(item(kDateTime, u"SysDateTimePick32", DTS_SHOWNONE, 150, 120, 100, 14))
        .Add(item(kMonthCal, u"SysMonthCal32", 0, 5, 140, 140, 70));
    // The template bytes are kept in the fixture, so the buffer stays alive as long as the dialog
    // made from it.
    bytes_ = writer.Bytes();
    // The dialog is modeless, so this returns at once. A null dialog_ is caught by the ASSERT at
    // the start of each test.
    dialog_ =
        CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes_.data()), nullptr, &DialogProc, 0);
  }
  // The dialog and its controls are destroyed before the base fixture tears down.
  void TearDown() override {
    if (dialog_) DestroyWindow(dialog_);
    WindowTest::TearDown();
  }
  // Looks a control up by its template id, so every control is reached through the dialog.
  HWND Item(DWORD id) const { return GetDlgItem(dialog_, static_cast<int>(id)); }
  LRESULT Send(DWORD id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return SendMessageW(Item(id), message, wParam, lParam);
  }

  std::vector<BYTE> bytes_;
  HWND dialog_ = nullptr;
};

TEST_F(ComCtlInDialog, EveryControlOfTheTemplateAnswersItsMessages) {
  ASSERT_NE(dialog_, nullptr);
  // This loop relies on the ids being consecutive; a new control needs an id inside this range.
  for (DWORD id = kTrackbar; id <= kMonthCal; ++id) {
    ASSERT_NE(Item(id), nullptr) << id;
    EXPECT_EQ(GetParent(Item(id)), dialog_) << id;
  }
  // At 300 units, the text is longer than 256, which is the limit the toolbar row tests.
  const std::u16string longText(300, u'x');
  // The rows run in order against the same controls, so some depend on the rows before them. The
  // second progress row reads the position left by the first one, and the button count reads the
  // two buttons added by the row above it.
  struct Row {
    const char* what;
    std::function<LRESULT()> run;
    LRESULT expected;
  };
  const std::vector<Row> rows = {
      {"trackbar ticks for 0..100 every 10",
       [&] {
         // The range is 0 to 100, packed low and high into lParam, with wParam TRUE to redraw.
         // Ticks every 10 give 9 inner ticks plus the two ends, which makes 11.
         Send(kTrackbar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
         Send(kTrackbar, TBM_SETTICFREQ, 10);
         return Send(kTrackbar, TBM_GETNUMTICS);
       },
       11},
      {"trackbar position past the range",
       [&] {
         // 250 lies past the maximum of 100, so the position is clamped to 100.
         Send(kTrackbar, TBM_SETPOS, TRUE, 250);
         return Send(kTrackbar, TBM_GETPOS);
       },
       100},
      {"progress step answers the old position",
       [&] {
         Send(kProgress, PBM_SETRANGE32, 0, 200);
         Send(kProgress, PBM_SETPOS, 50);
         // STEPIT answers the position before the step, 50. The step is left at its default of 10,
         // so the next row reads 60.
         return Send(kProgress, PBM_STEPIT);
       },
       50},
      {"progress after the step", [&] { return Send(kProgress, PBM_GETPOS); }, 60},
      {"up-down position clamped to its range",
       [&] {
         // The range is -5 to 5, with the low end carried in wParam. A position of 9 is clamped to
         // the high end, 5.
         Send(kUpDown, UDM_SETRANGE32, static_cast<WPARAM>(-5), 5);
         Send(kUpDown, UDM_SETPOS32, 0, 9);
         return Send(kUpDown, UDM_GETPOS32);
       },
       5},
      {"tab items",
       [&] {
         TCITEMW tab{};
         tab.mask = TCIF_TEXT;
         for (const char16_t* text : {u"One", u"Two", u"Three"}) {
           tab.pszText = const_cast<char16_t*>(text);
           // Index 99 lies past the end, so each tab is appended, giving 3 tabs.
           Send(kTab, TCM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&tab));
         }
         return Send(kTab, TCM_GETITEMCOUNT);
       },
       3},
      {"tab selection out of range", [&] { return Send(kTab, TCM_SETCURSEL, 7); }, -1},
      {"header items",
       [&] {
         HDITEMW h{};
         h.mask = HDI_TEXT | HDI_WIDTH;
         h.cxy = 60;
         h.pszText = const_cast<char16_t*>(u"Name");
         // The same item struct is inserted at 0 and then at 1, giving two columns.
         Send(kHeader, HDM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&h));
         Send(kHeader, HDM_INSERTITEMW, 1, reinterpret_cast<LPARAM>(&h));
         return Send(kHeader, HDM_GETITEMCOUNT);
       },
       2},
      {"list view items",
       [&] {
         LVCOLUMNW c{};
         c.mask = LVCF_TEXT | LVCF_WIDTH;
         c.cx = 80;
         c.pszText = const_cast<char16_t*>(u"Name");
         // A report view gets one column before its rows are inserted.
         Send(kListView, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&c));
         LVITEMW i{};
         i.mask = LVIF_TEXT;
         for (int k = 0; k < 3; ++k) {
           i.iItem = k;
           i.pszText = const_cast<char16_t*>(u"row");
           Send(kListView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&i));
         }
         return Send(kListView, LVM_GETITEMCOUNT);
       },
       3},
      {"list view deleting an item it lacks", [&] { return Send(kListView, LVM_DELETEITEM, 7); }, FALSE},
      {"tree view items",
       [&] {
         TVINSERTSTRUCTW t{};
         t.hParent = TVI_ROOT;
         t.hInsertAfter = TVI_LAST;
         t.item.mask = TVIF_TEXT;
         t.item.pszText = const_cast<char16_t*>(u"node");
         // The same insert struct, sent twice, gives two root items.
         Send(kTreeView, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&t));
         Send(kTreeView, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&t));
         return Send(kTreeView, TVM_GETCOUNT);
       },
       2},
      {"tree view deleting a handle it never gave",
       [&] { return Send(kTreeView, TVM_DELETEITEM, 0, static_cast<LPARAM>(0x1230)); }, FALSE},
      {"toolbar text over 256 units comes whole",
       [&] {
         // Two enabled buttons with no image. The first carries the 300-unit text through iString.
         TBBUTTON b[2] = {};
         b[0].iBitmap = b[1].iBitmap = I_IMAGENONE;
         b[0].idCommand = 201;
         b[1].idCommand = 202;
         b[0].fsState = b[1].fsState = TBSTATE_ENABLED;
         b[0].iString = reinterpret_cast<INT_PTR>(longText.c_str());
         b[1].iString = reinterpret_cast<INT_PTR>(u"Go");
         Send(kToolbar, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(b));
         // lParam 0 asks only for the length of the text, which should be the full 300 units and
         // not a cut-off length.
         return Send(kToolbar, TB_GETBUTTONTEXTW, 201);
       },
       300},
      {"toolbar buttons", [&] { return Send(kToolbar, TB_BUTTONCOUNT); }, 2},
      {"status bar parts",
       [&] {
         // The parts end at 80 and 160, and -1 runs the last part to the right edge. SB_GETPARTS
         // with lParam 0 answers the number of parts.
         const int right[3] = {80, 160, -1};
         Send(kStatus, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(right));
         return Send(kStatus, SB_GETPARTS);
       },
       3},
      {"date-time picker with no date",
       [&] {
         SYSTEMTIME t{};
         // GDT_NONE clears the date, which is only possible because of DTS_SHOWNONE. Reading it
         // back then answers GDT_NONE.
         Send(kDateTime, DTM_SETSYSTEMTIME, GDT_NONE, reinterpret_cast<LPARAM>(&t));
         return Send(kDateTime, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
       },
       GDT_NONE},
      {"month calendar selection",
       [&] {
         // SYSTEMTIME's field order puts 4 in wDayOfWeek and 10 in wDay, and wDay is the field
         // read back.
         SYSTEMTIME t{2026, 12, 4, 10, 0, 0, 0, 0};
         Send(kMonthCal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&t));
         SYSTEMTIME back{};
         Send(kMonthCal, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&back));
         return LRESULT{back.wDay};
       },
       10},
  };
  // A failing row is reported by its label.
  for (const Row& row : rows) EXPECT_EQ(row.run(), row.expected) << row.what;
}

TEST_F(ComCtlInDialog, ControlsNotifyTheDialogAndPaintInItsPicture) {
  ASSERT_NE(dialog_, nullptr);
  TCITEMW tab{};
  tab.mask = TCIF_TEXT;
  for (const char16_t* text : {u"One", u"Two"}) {
    tab.pszText = const_cast<char16_t*>(text);
    // Index 9 lies past the end, so both tabs are appended.
    Send(kTab, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&tab));
  }
  RECT second{};
  // The rectangle is in the tab control's client coordinates, and its centre is sent as the click
  // point.
  ASSERT_TRUE(Send(kTab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)));
  const LPARAM at = MAKELPARAM((second.left + second.right) / 2, (second.top + second.bottom) / 2);
  // The click is delivered by sending the button messages straight to the tab control, not through
  // input.
  Send(kTab, WM_LBUTTONDOWN, MK_LBUTTON, at);
  Send(kTab, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(Send(kTab, TCM_GETCURSEL), 1);
  // TCN_SELCHANGE reached DialogProc as a WM_NOTIFY, which shows the control notifies its dialog
  // parent.
  EXPECT_NE(std::find(notified.begin(), notified.end(), TCN_SELCHANGE), notified.end());

  // A full progress bar paints its bar colour over the dialog's face.
  Send(kProgress, PBM_SETRANGE32, 0, 10);
  // A position of 10 in a range of 0 to 10 fills the whole bar.
  Send(kProgress, PBM_SETPOS, 10);
  // RDW_UPDATENOW paints the dialog and, through RDW_ALLCHILDREN, its controls before the picture
  // is taken.
  RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RECT bar{};
  // Both rectangles are in screen coordinates. Subtracting the dialog's top-left corner turns a
  // screen point into a picture coordinate, which is how rgb indexes the pixels.
  GetWindowRect(Item(kProgress), &bar);
  RECT frame{};
  GetWindowRect(dialog_, &frame);
  cairo_surface_t* picture = Kx2CaptureWindow(dialog_);
  ASSERT_NE(picture, nullptr);
  // Cairo requires a flush before a surface's data is read directly.
  cairo_surface_flush(picture);
  const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(picture));
  // The stride is given in bytes, so dividing by 4 gives 32-bit pixels per row.
  const int stride = cairo_image_surface_get_stride(picture) / 4;
  // The top byte is masked off so that only red, green and blue are compared.
  auto rgb = [&](int x, int y) { return pixels[(y - frame.top) * stride + (x - frame.left)] & 0xFFFFFFu; };
  const uint32_t face = GetSysColor(COLOR_BTNFACE);
  // A COLORREF stores 0x00BBGGRR, and the picture's pixels store 0xRRGGBB. Swapping the outer
  // bytes turns 0x302010 into 0x102030.
  const uint32_t faceRgb = (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF);
  EXPECT_NE(rgb((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2), faceRgb);
  // The point checked lies 4 pixels inside the dialog's right edge, at the bar's height, to the
  // right of every control.
  EXPECT_EQ(rgb(frame.right - 4, (bar.top + bar.bottom) / 2), faceRgb) << "the dialog's face beside the controls";
  // Setting KX2_TEST_OUTPUT saves the picture as a PNG there for inspection.
  if (const char* dir = std::getenv("KX2_TEST_OUTPUT"))
    cairo_surface_write_to_png(picture, (std::string(dir) + "/comctl-in-dialog.png").c_str());
  cairo_surface_destroy(picture);
}

}  // namespace

}  // namespace comctl_in_dialog_test
