// MFC's window side: creation through CreateEx, message maps with cracked parameters,
// Default() with the thread's last sent message, subclassing, CFrameWnd's stay-active flag.
#include <win/afx.h>

#include <thread>

#include "kx2/Module.h"
#include "user_test_support.h"
#include "win/gdi.h"

namespace user_afx_window_test {

namespace {

using usertest::Journal;
using usertest::MessagesOf;

// Holds the registered number that Probe's ON_REGISTERED_MESSAGE entry matches against. SetUp sets
// it for each test, and the first test changes it and then restores it.
UINT g_custom = 0;

// Each handler records what it received in log, so a test can check the cracked parameters.
// lastSeen copies the thread's last sent message while a handler runs, and finalReleased shows
// that the last call after destruction arrived.
class Probe : public CWnd {
 public:
  std::vector<std::string> log;
  bool finalReleased = false;
  MSG lastSeen{};
  DECLARE_MESSAGE_MAP()

 protected:
  // Records the cracked width and whether the permanent map already points the new handle at this
  // object. CreateEx with cx 120 therefore gives "create:120:mine", which proves the object is
  // attached before WM_CREATE is handled.
  int OnCreate(LPCREATESTRUCTW cs) {
    log.push_back("create:" + std::to_string(cs->cx) + ":" + (FromHandlePermanent(m_hWnd) == this ? "mine" : "?"));
    return CWnd::OnCreate(cs);
  }
  // MK_LBUTTON cracks to flags 1, and MAKELPARAM(-3, 7) cracks to the point -3,7. The entry is
  // "down:1:-3,7", which shows the coordinates arrive signed.
  void OnLButtonDown(UINT flags, CPoint point) {
    log.push_back("down:" + std::to_string(flags) + ":" + std::to_string(point.x) + "," + std::to_string(point.y));
    lastSeen = AfxGetThreadState()->m_lastSentMsg;
  }
  // wParam 2 and lParam 3 give 5 as the message result.
  LRESULT OnUser(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w + l); }
  // wParam 4 gives 40, so a test can tell this entry answered rather than the default path.
  LRESULT OnCustom(WPARAM w, LPARAM) { return static_cast<LRESULT>(w * 10); }
  void OnOpen() { log.push_back("open"); }
  // WM_CTLCOLORBTN cracks to type 3 (CTLCOLOR_BTN), with the DC and the control wrapped as
  // objects; "ok" means both were non-null. The fixed 0x77 is what the test expects SendMessage to
  // return.
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type) {
    log.push_back("color:" + std::to_string(type) + ":" + (dc && wnd ? "ok" : "?"));
    return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(0x77));
  }
  // Every Probe in these tests lives on the stack, so this override only sets a flag and frees
  // nothing.
  void PostNcDestroy() override { finalReleased = true; }
};

BEGIN_MESSAGE_MAP(Probe, CWnd)
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_USER + 5, OnUser)
ON_REGISTERED_MESSAGE(g_custom, OnCustom)
ON_COMMAND(100, OnOpen)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

class AfxWindow : public usertest::WindowTest {
 protected:
  // The class uses DefWindowProcW, so whatever a map leaves unhandled goes to the system default.
  // The class is registered twice to show that AfxRegisterClass accepts a class that already
  // exists.
  void SetUp() override {
    WindowTest::SetUp();
    g_custom = RegisterWindowMessageW(u"Kx2ProbeCustom");
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = u"Kx2AfxPlain";
    EXPECT_TRUE(AfxRegisterClass(&wc));
    EXPECT_TRUE(AfxRegisterClass(&wc)) << "already there is fine";
  }
};

// A registered message's entry reads its variable at every dispatch: a number set (or
// changed) after a message went unhandled reaches the handler from then on.
TEST_F(AfxWindow, ARegisteredMessageEntryFollowsItsVariable) {
  Probe probe;
  ASSERT_TRUE(probe.CreateEx(0, u"Kx2AfxPlain", u"probe", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr));
  const UINT first = RegisterWindowMessageW(u"Kx2ProbeLater1"), second = RegisterWindowMessageW(u"Kx2ProbeLater2");
  const UINT saved = g_custom;
  // With zero in the variable, no entry matches first, so both sends fall through and answer 0.
  g_custom = 0;
  EXPECT_EQ(probe.SendMessage(first, 4, 0), 0) << "no number yet: no entry";
  EXPECT_EQ(probe.SendMessage(first, 4, 0), 0);
  // Once the variable holds first, the entry matches at the next dispatch: 4 * 10 = 40.
  g_custom = first;
  EXPECT_EQ(probe.SendMessage(first, 4, 0), 40);
  // From now on the entry matches only second. first falls through again, and second with 5 gives
  // 50.
  g_custom = second;
  EXPECT_EQ(probe.SendMessage(first, 4, 0), 0);
  EXPECT_EQ(probe.SendMessage(second, 5, 0), 50);
  g_custom = saved;
  probe.DestroyWindow();
}

TEST_F(AfxWindow, CreateExAttachesBeforeCreationAndDispatchesThroughTheMap) {
  Probe probe;
  ASSERT_TRUE(probe.CreateEx(0, u"Kx2AfxPlain", u"probe", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, nullptr, nullptr));
  EXPECT_EQ(probe.log, (std::vector<std::string>{"create:120:mine"}));
  EXPECT_EQ(CWnd::FromHandlePermanent(probe.m_hWnd), &probe);
  // The window runs through AfxWndProc, while the class's procedure, DefWindowProcW, is kept as
  // the procedure that unhandled messages go to.
  EXPECT_EQ(GetWindowLongPtrW(probe.m_hWnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&AfxWndProc));
  EXPECT_EQ(*probe.GetSuperWndProcAddr(), &DefWindowProcW);

  EXPECT_EQ(probe.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-3, 7)), 0);
  EXPECT_EQ(probe.log.back(), "down:1:-3,7");
  EXPECT_EQ(probe.lastSeen.message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(probe.lastSeen.hwnd, probe.m_hWnd);
  EXPECT_EQ(probe.SendMessage(WM_USER + 5, 2, 3), 5);
  EXPECT_EQ(probe.SendMessage(g_custom, 4, 0), 40);
  probe.SendMessage(WM_COMMAND, MAKEWPARAM(100, 0), 0);
  // Command 101 has no entry, so the log's last line stays "open".
  probe.SendMessage(WM_COMMAND, MAKEWPARAM(101, 0), 0);  // no entry
  EXPECT_EQ(probe.log.back(), "open");
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(probe.SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(probe.m_hWnd)),
            0x77);
  EXPECT_EQ(probe.log.back(), "color:3:ok");
  DeleteDC(dc);
  // Unhandled messages take the default path, here the system's DefWindowProcW.
  probe.SetWindowText(u"renamed");
  WCHAR text[16];
  // "renamed" is 7 characters.
  EXPECT_EQ(probe.GetWindowText(text, 16), 7);

  HWND hwnd = probe.m_hWnd;
  EXPECT_TRUE(probe.DestroyWindow());
  // DestroyWindow ran PostNcDestroy, cleared the handle and removed the permanent map entry, as
  // the next three checks show.
  EXPECT_TRUE(probe.finalReleased);
  EXPECT_EQ(probe.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  // Clears this thread's temporary objects so none of them carry over into another test.
  CWnd::DeleteTempMap();
}

TEST_F(AfxWindow, SubclassingPassesWhatTheMapLeavesToThePreviousProcedure) {
  HWND w = Make(WS_POPUP);
  Probe probe;
  ASSERT_TRUE(probe.SubclassWindow(w));
  // The temporary Probe's subclass attempt fails because the window already has a permanent
  // object.
  EXPECT_FALSE(Probe().SubclassWindow(w)) << "one permanent object per window";
  // Clearing the journal leaves only the messages sent after subclassing.
  Journal().clear();
  probe.SendMessage(WM_LBUTTONDOWN, 0, 0);  // handled, not passed on
  probe.SendMessage(WM_MOUSEMOVE, 0, 0);    // not in the map
  // Only the message the map does not handle reached the window's previous procedure.
  EXPECT_EQ(MessagesOf(w), (std::vector<UINT>{WM_MOUSEMOVE}));
  EXPECT_EQ(probe.UnsubclassWindow(), w);
  // Unsubclassing puts the previous procedure back and removes the permanent entry.
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&usertest::JournalProc));
  EXPECT_EQ(CWnd::FromHandlePermanent(w), nullptr);
  // A temporary object stands for a window without a permanent one.
  CWnd* temp = CWnd::FromHandle(w);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->m_hWnd, w);
  // Until DeleteTempMap runs, repeated lookups return the same temporary object.
  EXPECT_EQ(CWnd::FromHandle(w), temp);
  CWnd::DeleteTempMap();
  EXPECT_TRUE(IsWindow(w)) << "temporary objects never destroy their window";
}

TEST_F(AfxWindow, PermanentMapIsPerThread) {
  Probe probe;
  ASSERT_TRUE(probe.CreateEx(0, u"Kx2AfxPlain", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
  CWnd* seen = &probe;
  // A lookup from another thread finds no permanent object for a window that this thread attached.
  std::thread([&] { seen = CWnd::FromHandlePermanent(probe.m_hWnd); }).join();
  EXPECT_EQ(seen, nullptr);
}  // ~CWnd destroys the window it still holds

TEST_F(AfxWindow, FrameAskedToStayActiveKeepsItsCaptionLit) {
  HWND w = Make(WS_OVERLAPPEDWINDOW);
  CFrameWnd frame;
  ASSERT_TRUE(frame.SubclassWindow(w));
  EXPECT_TRUE(frame.IsFrameWnd());
  frame.m_nFlags |= WF_STAYACTIVE;
  Journal().clear();
  frame.SendMessage(WM_NCACTIVATE, FALSE, 0);
  ASSERT_EQ(MessagesOf(w), (std::vector<UINT>{WM_NCACTIVATE}));
  // With WF_STAYACTIVE set, the frame turns the FALSE it was sent into TRUE before passing it on,
  // so the caption stays lit.
  EXPECT_EQ(Journal().back().wParam, static_cast<WPARAM>(TRUE));
  EnableWindow(w, FALSE);
  Journal().clear();
  frame.SendMessage(WM_NCACTIVATE, TRUE, 0);
  EXPECT_EQ(Journal().back().wParam, static_cast<WPARAM>(FALSE)) << "a disabled frame looks inactive";
  frame.UnsubclassWindow();
}

TEST_F(AfxWindow, GrayCtlColorColoursStaticsButNotEdits) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH grey = CreateSolidBrush(RGB(10, 20, 30));
  // An edit control gets FALSE and no colours. A static gets TRUE, its background from the brush's
  // colour, and, for a text colour of -1, the system window-text colour.
  EXPECT_FALSE(CWnd::GrayCtlColor(dc, nullptr, CTLCOLOR_EDIT, grey, RGB(1, 1, 1)));
  EXPECT_TRUE(CWnd::GrayCtlColor(dc, nullptr, CTLCOLOR_STATIC, grey, static_cast<COLORREF>(-1)));
  EXPECT_EQ(GetBkColor(dc), RGB(10, 20, 30));
  EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
  DeleteObject(grey);
  DeleteDC(dc);
}

TEST(AfxWindowModules, AfxWndProcIsNotSystemCode) {
  HMODULE user32 = GetModuleHandleW(u"user32.dll");
  // AfxWndProc resolves to a module other than user32, while DefWindowProcW resolves to user32
  // itself.
  EXPECT_NE(Kx2ModuleFromAddress(reinterpret_cast<const void*>(&AfxWndProc)), user32);
  EXPECT_EQ(Kx2ModuleFromAddress(reinterpret_cast<const void*>(&DefWindowProcW)), user32);
}

}  // namespace

namespace {

class Notified : public CWnd {
 public:
  std::vector<UINT_PTR> ids;
  DECLARE_MESSAGE_MAP()

 protected:
  // Whatever the handler writes to result becomes SendMessage's result, here 5.
  void OnClicked(NMHDR* header, LRESULT* result) {
    ids.push_back(header->idFrom);
    *result = 5;
  }
};

BEGIN_MESSAGE_MAP(Notified, CWnd)
ON_NOTIFY(7, 12, OnClicked)
END_MESSAGE_MAP()

TEST_F(AfxWindow, NotificationsReachTheEntryOfTheirCodeAndId) {
  Notified wnd;
  ASSERT_TRUE(wnd.CreateEx(0, u"Kx2AfxPlain", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
  // The fields are hwndFrom, idFrom and code. Only match has both id 12 and code 7, so only it
  // reaches the ON_NOTIFY(7, 12) entry.
  NMHDR match{nullptr, 12, 7}, otherId{nullptr, 13, 7}, otherCode{nullptr, 12, 8};
  EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, 12, reinterpret_cast<LPARAM>(&match)), 5);
  EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, 13, reinterpret_cast<LPARAM>(&otherId)), 0);
  EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, 12, reinterpret_cast<LPARAM>(&otherCode)), 0);
  EXPECT_EQ(wnd.ids, (std::vector<UINT_PTR>{12}));
  // Unhandled control colours come from DefWindowProcW: the system's brushes and colours.
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(wnd.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), 0),
            reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
  EXPECT_EQ(wnd.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0),
            reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE)));
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_3DFACE));
  DeleteDC(dc);
}

}  // namespace

}  // namespace user_afx_window_test
