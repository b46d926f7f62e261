// The bridge's start and end: preparing, the system information, shutting down (also while
// disabled and from inside a notification), and the library's attach and detach.
#include <win/gdi.h>
#include <win/nls.h>
#include <win/userres.h>

#include "bridge/module_entry.h"
#include "quel_test_support.h"

namespace quel_bridge_test {

namespace {

using queltest::BridgeTest;
using queltest::BridgeUp;
using queltest::Layout;
using queltest::Notifications;

// Adds to the shared fixture a helper that packs a sub-code and an operation into one control
// request.
class QuelBridge : public BridgeTest {
 protected:
  // Puts the sub-code in the high 16 bits of wParam and the operation in the low 16, so
  // Control(0x0004, 0x0002) sends wParam 0x40002. The window defaults to null, which the control
  // entry accepts in every test here.
  LRESULT Control(UINT sub, UINT op, LPARAM value = 0, HWND window = nullptr) {
    return _ExpImControl(window, QUEL_WM_CONTROL, (static_cast<WPARAM>(sub) << 16) | op, value);
  }
};

// Before any prepare, each query answers 0 or null: the bridge handle, the current language, the
// parent window and the event messages.
TEST_F(QuelBridge, NothingAnswersBeforePrepare) {
  EXPECT_EQ(Control(0x0001, 0x0002), 0);
  EXPECT_EQ(Control(0x0004, 0x0002), 0);
  EXPECT_EQ(_ExpImGetParentWnd(), nullptr);
  EXPECT_EQ(_ExpImGetEventMessages(1, 2, 3, nullptr), 0);
}

// While a bridge lives, prepare makes no second one: a later prepare with a different host window
// gets the first bridge back. The rest of the test pins the window's class and styles.
TEST_F(QuelBridge, PrepareMakesOneBridge) {
  HWND host = MakeWindow();
  HWND bridge = _ExpImPrepare(host);
  ASSERT_TRUE(bridge);
  EXPECT_EQ(_ExpImPrepare(MakeWindow()), bridge) << "a second prepare must return the same bridge";
  EXPECT_EQ(Control(0x0001, 0x0002), reinterpret_cast<LRESULT>(bridge));
  // A fresh bridge reports language 2048, which the other tests treat as the system input method.
  EXPECT_EQ(Control(0x0004, 0x0002), 2048);
  EXPECT_FALSE(IsWindowVisible(bridge));
  // The class style is compared as an exact bit pattern, so adding or dropping any class style
  // flag fails this line.
  EXPECT_EQ(GetClassLongW(bridge, GCL_STYLE), 0x1400Bu);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(bridge, GWL_EXSTYLE)) & (WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW),
            static_cast<DWORD>(WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW));
  EXPECT_EQ(ImmGetContext(bridge), nullptr) << "the bridge window keeps no input context";
  // Made with the desktop as its parent, the bridge has no owner to be raised with or to
  // take its activation.
  EXPECT_EQ(GetWindow(bridge, GW_OWNER), nullptr);
  EXPECT_NE(GetWindowLongPtrW(bridge, GWLP_USERDATA), 0);
  // An enabled bridge refuses mouse activation and swallows the click. The shutdown test shows
  // that a disabled one answers 0 instead.
  EXPECT_EQ(SendMessageW(bridge, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATEANDEAT);
  EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(bridge, GCLP_HCURSOR)), LoadCursorW(nullptr, IDC_ARROW));
  // This guards the comparison above: if the stock arrow failed to load, both sides would be null
  // and would still match.
  EXPECT_TRUE(LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_EQ(reinterpret_cast<HBRUSH>(GetClassLongPtrW(bridge, GCLP_HBRBACKGROUND)), GetStockObject(LTGRAY_BRUSH));
}

// Runs once with the host's context kept and once with it removed. The bridge is reset before each
// run so that prepare reads the state afresh.
TEST_F(QuelBridge, SystemInformation) {
  struct Row {
    const char* name;
    bool hostHasContext;
  } rows[] = {{"a host window with a context", true}, {"a host window without one", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    quel::ResetBridgeForTests();
    HWND host = MakeWindow();
    HIMC context = ImmGetContext(host);
    // Conversion 0x0B and sentence 0x08 are set before prepare. The expectations show that the
    // bridge reports conversion 17 either way, but writes it back and keeps sentence 0x08 only
    // when the host has a context.
    ImmSetConversionStatus(context, 0x0B, 0x08);
    if (!row.hostHasContext) ImmAssociateContext(host, nullptr);
    ASSERT_TRUE(_ExpImPrepare(host));
    const tagImeSystemInfo* info = _ExpImSystemInformation();
    EXPECT_EQ(info->ansiCodePage, GetACP());
    EXPECT_EQ(info->activeCodePage, GetACP());
    EXPECT_EQ(info->keyboardLayout, GetKeyboardLayout(0));
    EXPECT_EQ(info->conversionMode, 17u);
    EXPECT_EQ(info->openClose, quel::ChooseOpenCloseProc());
    if (row.hostHasContext) {
      EXPECT_EQ(info->inputContext, context);
      EXPECT_EQ(info->sentenceMode, 0x08u);
      DWORD conversion = 0, sentence = 0;
      ImmGetConversionStatus(context, &conversion, &sentence);
      EXPECT_EQ(conversion, 17u);
      EXPECT_EQ(sentence, 0x08u);
    } else {
      // With no host context, the record holds handle value 1 and sentence mode 4.
      EXPECT_EQ(info->inputContext, reinterpret_cast<HIMC>(uintptr_t{1}));
      EXPECT_EQ(info->sentenceMode, 4u);
    }
    EXPECT_EQ(info->koreanInputMethod, 0);
    EXPECT_EQ(info->composing, 0);
  }
}

// Shutdown (sub 0x0001, op 0x8000, answering 3) destroys the window and clears all queries,
// whether the bridge was enabled or disabled. A prepare afterwards builds a new window that starts
// enabled with language 2048.
TEST_F(QuelBridge, ShutdownEndsEverythingAndPrepareStartsAgain) {
  struct Row {
    const char* name;
    bool disabled;
  } rows[] = {{"enabled", false}, {"disabled", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HWND host = MakeWindow();
    HWND bridge = _ExpImPrepare(host);
    ASSERT_TRUE(bridge);
    if (row.disabled) {
      // Sub 0x0012 op 0x0048 sets the disabled flag, and op 0x0042 reads it back.
      Control(0x0012, 0x0048, 1);
      EXPECT_EQ(Control(0x0012, 0x0042), 1);
      EXPECT_EQ(SendMessageW(bridge, WM_MOUSEACTIVATE, 0, 0), 0) << "a disabled bridge answers 0";
    }
    EXPECT_EQ(Control(0x0001, 0x8000), 3);
    EXPECT_FALSE(IsWindow(bridge));
    EXPECT_FALSE(BridgeUp());
    EXPECT_EQ(Control(0x0004, 0x0002), 0);
    EXPECT_EQ(Control(0x0012, 0x0042), 0);
    HWND again = _ExpImPrepare(host);
    ASSERT_TRUE(again);
    EXPECT_NE(again, bridge);
    EXPECT_EQ(Control(0x0004, 0x0002), 2048);
    EXPECT_EQ(Control(0x0012, 0x0042), 0) << "a new bridge starts enabled";
    // Shuts down again so the next row starts with no bridge.
    Control(0x0001, 0x8000);
  }
}

// A shutdown requested from inside a result notification is deferred. The bridge keeps answering
// until the outermost pre-translate call returns, and only then goes away.
TEST_F(QuelBridge, ShutdownInsideANotificationWaitsForTheOutermostCall) {
  HWND host = MakeWindow();
  _ExpImGlobalAdd(AtomOf(host));
  HWND bridge = _ExpImPrepare(host);
  ASSERT_TRUE(bridge);
  SetFocus(host);
  // A result, sent from inside the pre-translation of WM_IME_CHAR.
  bool shutDownInside = false;
  queltest::Answers().onNotify = [&](WPARAM kind) {
    // Acts only on the first result, so the nested shutdown is requested once.
    if (kind != QUEL_NOTIFY_RESULT || shutDownInside) return;
    shutDownInside = true;
    EXPECT_EQ(Control(0x0001, 0x8000), 3);
    EXPECT_TRUE(BridgeUp()) << "the bridge must live until the outer call returns";
    EXPECT_EQ(Control(0x0004, 0x0002), 2048);
  };
  // The fields are hwnd, message, wParam 'x' and lParam 1. Pre-translation answers 1 for it and
  // yields exactly one result notification carrying 'x'.
  MSG msg{host, WM_IME_CHAR, u'x', 1};
  EXPECT_EQ(_ExpImControl(nullptr, QUEL_WM_PRETRANSLATE, reinterpret_cast<WPARAM>(&msg), 0), 1);
  EXPECT_TRUE(shutDownInside);
  EXPECT_FALSE(IsWindow(bridge));
  EXPECT_FALSE(BridgeUp());
  ASSERT_EQ(Notifications().size(), 1u);
  EXPECT_EQ(Notifications()[0].record.text[0], u'x');
}

// Each notification re-enters pre-translation with another WM_IME_CHAR. The recursion must stop
// when the depth seen by the lambda reaches QUEL_MAX_NESTING.
TEST_F(QuelBridge, NestingIsBounded) {
  HWND host = MakeWindow();
  _ExpImGlobalAdd(AtomOf(host));
  ASSERT_TRUE(_ExpImPrepare(host));
  SetFocus(host);
  int deepest = 0, depth = 0;
  queltest::Answers().onNotify = [&](WPARAM kind) {
    // The depth rises on entry and falls on return, so deepest records the highest level reached.
    ++depth;
    deepest = std::max(deepest, depth);
    MSG msg{host, WM_IME_CHAR, u'y', 1};
    _ExpImControl(nullptr, QUEL_WM_PRETRANSLATE, reinterpret_cast<WPARAM>(&msg), 0);
    --depth;
  };
  MSG msg{host, WM_IME_CHAR, u'x', 1};
  _ExpImControl(nullptr, QUEL_WM_PRETRANSLATE, reinterpret_cast<WPARAM>(&msg), 0);
  EXPECT_EQ(deepest, QUEL_MAX_NESTING);
}

// Process detach destroys the bridge, empties the class set and zeroes the legacy field. Attach
// then lets prepare start again.
TEST_F(QuelBridge, DetachReturnsToTheStart) {
  HWND host = MakeWindow();
  _ExpImGlobalAdd(AtomOf(host));
  HWND bridge = _ExpImPrepare(host);
  ASSERT_TRUE(bridge);
  // Set to nonzero so that the check after detach proves detach cleared it.
  _ExpImSystemInformation()->legacy = 1;
  quel::QuelProcessDetach();
  EXPECT_FALSE(IsWindow(bridge));
  EXPECT_EQ(_ExpImGlobalSize(), 0);
  EXPECT_EQ(_ExpImSystemInformation()->legacy, 0);
  quel::QuelProcessAttach(nullptr);
  EXPECT_TRUE(_ExpImPrepare(host));
}

}  // namespace

}  // namespace quel_bridge_test
