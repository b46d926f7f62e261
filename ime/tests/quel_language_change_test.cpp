// Input-language changes (WM_INPUTLANGCHANGEREQUEST, WM_INPUTLANGCHANGE) as a table over
// message, character set, layout, version code, legacy flag, language and pending flag.
// Rows of other version codes run in child processes.
#include <kx2test/ChildProcess.h>

#include "quel_test_support.h"

namespace quel_language_change_test {

namespace {

using queltest::ServedHostTest;

// One message case: the fields up to pending set the state before the message, and the fields
// after them are the expected outcome.
struct Row {
  const char* name;
  // RunRows runs only the rows whose winver equals the process's own. The parent passes "", so it
  // runs the default-code rows itself.
  const char* winver;  // KX2_WINVER, "" for the default (code 10)
  UINT message;
  WPARAM charset;
  LPARAM layout;
  int legacy;
  LPARAM language;
  bool pending;
  // After:
  LRESULT result;
  // RunRows writes 7 before each row. Expecting 7 therefore means the handler left the open status
  // alone.
  int openStatus;  // 7: untouched
  bool pendingAfter;
  // RunRows writes 1252 before each row, and 0 here means that value must survive (see the check
  // on activeCodePage).
  UINT activeCodePage;  // 0: untouched (1252)
};

// A trace of "Hangul set closes": charset 129, pending true, result 1, open status 0, pending
// cleared. An unknown layout in a request returns 0, keeps status 7 and is the only row that
// leaves a change pending.
const Row kRows[] = {
    {"Japanese set, system method, nothing pending", "", WM_INPUTLANGCHANGE, 128, 0xE0010411, 0, 2048, false, 1, 7,
     false, 0},
    {"Japanese set, pending: the method's open status", "", WM_INPUTLANGCHANGE, 128, 0xE0010411, 0, 2048, true, 1, 1,
     false, 0},
    {"Chinese set, another language", "", WM_INPUTLANGCHANGE, 134, 0xE0010804, 0, 1041, false, 1, 1, false, 0},
    {"Big5 set, pending", "", WM_INPUTLANGCHANGE, 136, 0xE0010404, 0, 2048, true, 1, 1, false, 0},
    {"Hangul set closes", "", WM_INPUTLANGCHANGE, 129, 0xE0010412, 0, 2048, true, 1, 0, false, 0},
    {"no character set, system method", "", WM_INPUTLANGCHANGE, 0, 0x04090409, 0, 2048, false, 1, 0, false, 0},
    {"no character set, English", "", WM_INPUTLANGCHANGE, 0, 0x04090409, 0, 1033, true, 0, 7, false, 0},
    {"another set on a newer system", "", WM_INPUTLANGCHANGE, 161, 0x04080408, 0, 2048, true, 0, 7, false, 0},
    // A request that switches the layout is followed by the change, which sees it pending.
    {"a request reads the code page; the change follows", "", WM_INPUTLANGCHANGEREQUEST, 0, 0x04120412, 0, 2048, false,
     1, 0, false, 949},
    {"a request for an unknown layout keeps the code page", "", WM_INPUTLANGCHANGEREQUEST, 0, 0x12345678, 0, 2048,
     false, 0, 7, true, 0},
    {"NT 4: an input-method layout of any set", "nt4", WM_INPUTLANGCHANGE, 0, 0xE0010412, 0, 1042, false, 1, 1, false,
     0},
    {"NT 4: another set, plain layout", "nt4", WM_INPUTLANGCHANGE, 161, 0x04080408, 0, 2048, false, 1, 0, false, 0},
    {"NT 4: another set, legacy", "nt4", WM_INPUTLANGCHANGE, 161, 0x04080408, 1, 2048, false, 0, 7, false, 0},
    {"NT 4: a request is not pending", "nt4", WM_INPUTLANGCHANGEREQUEST, 0, 0x04110411, 0, 2048, false, 1, 7, false,
     932},
    {"NT 4: with legacy, the change that follows a request sees it pending", "nt4", WM_INPUTLANGCHANGEREQUEST, 0,
     0x04110411, 1, 2048, false, 1, 1, false, 932},
    {"95: another set", "95", WM_INPUTLANGCHANGE, 161, 0x04080408, 0, 2048, false, 0, 7, false, 0},
    {"95: a request is not pending", "95", WM_INPUTLANGCHANGEREQUEST, 0, 0x04040404, 0, 2048, false, 1, 7, false, 950},
};

class QuelLanguageChange : public ServedHostTest {
 protected:
  // Each row first puts the layout, the language and the open context into a known state. It then
  // overwrites the system information, so every value checked afterwards comes from this one
  // message.
  void RunRows(const std::string& winver) {
    for (const Row& row : kRows) {
      if (winver != row.winver) continue;
      SCOPED_TRACE(row.name);
      ActivateKeyboardLayout(queltest::Layout(0xE0010411), 0);
      // Sets the row's language through the control call. It must succeed before the message is
      // sent.
      ASSERT_EQ(Control(0x0004, 0x0008, row.language), 1);
      // This must come before the status is overwritten with 7, because opening the context writes
      // openStatus itself (see OpenStatusClearsComposing).
      ImmSetOpenStatus(ImmGetContext(host_), TRUE);
      tagImeSystemInfo* info = _ExpImSystemInformation();
      info->legacy = row.legacy;
      info->openStatus = 7;
      info->activeCodePage = 1252;
      info->languageChanged = 0;
      // The pending flag is kept on the bridge and not in the system information, so it is set
      // here separately.
      quel::TheBridge().pendingLanguageChange = row.pending;
      // A request comes only through the host's loop; a change also from the window.
      LRESULT result = 0;
      // A request is fed as a MSG through QUEL_WM_PRETRANSLATE, like one seen by the host's loop.
      // A change goes straight to the control call with the host window.
      if (row.message == WM_INPUTLANGCHANGEREQUEST) {
        MSG msg{host_, row.message, row.charset, row.layout};
        result = _ExpImControl(nullptr, QUEL_WM_PRETRANSLATE, reinterpret_cast<WPARAM>(&msg), 0);
      } else {
        result = _ExpImControl(host_, row.message, row.charset, row.layout);
      }
      EXPECT_EQ(result, row.result);
      EXPECT_EQ(info->openStatus, row.openStatus);
      EXPECT_EQ(quel::TheBridge().pendingLanguageChange, row.pendingAfter);
      EXPECT_EQ(info->activeCodePage, row.activeCodePage ? row.activeCodePage : 1252u);
      // Only change messages whose layout is above 0x1FFFFFFF must store it. For example,
      // 0xE0010412 is checked and 0x04080408 is not.
      if (row.message == WM_INPUTLANGCHANGE && row.layout > 0x1FFFFFFF) {
        EXPECT_EQ(info->keyboardLayout, reinterpret_cast<HKL>(row.layout));
      }
      // languageChanged must be 1 after any request, and after any row whose language is 2048.
      // Other rows do not check it.
      if (row.message == WM_INPUTLANGCHANGEREQUEST || row.language == 2048) {
        EXPECT_EQ(info->languageChanged, 1);
      }
    }
  }
};

TEST_F(QuelLanguageChange, Table) {
  if (kx2test::InChild()) {
    const char* winver = getenv("KX2_WINVER");
    RunRows(winver ? winver : "");
    return;
  }
  // The default-code rows run in this process, and the nt4 and 95 rows run in one child each,
  // because the version code cannot change within a process.
  RunRows("");
  for (const char* winver : {"nt4", "95"}) {
    auto child = kx2test::RunInChild("QuelLanguageChange.Table", {{"KX2_WINVER", winver}});
    EXPECT_TRUE(child.Passed()) << "KX2_WINVER=" << winver << "\n" << child.output;
  }
}

// A language other than 2048 returns to it when the input method reports a change the
// user made after a language change.
TEST_F(QuelLanguageChange, ConversionModeReturnsToTheSystemMethod) {
  Control(0x0004, 0x0008, 1042);
  // Marks the language as changed, as if a language change had just happened. The conversion
  // report that follows is then what returns the language to 2048 and clears the flag.
  _ExpImSystemInformation()->languageChanged = 1;
  ImmSetConversionStatus(ImmGetContext(host_), 0x07, 0);
  EXPECT_EQ(Control(0x0004, 0x0002), 2048);
  EXPECT_EQ(_ExpImSystemInformation()->languageChanged, 0);
}

TEST_F(QuelLanguageChange, OpenStatusClearsComposing) {
  // Closing clears both composing and openStatus, and reopening sets openStatus to 1. Composing is
  // not checked after the reopen.
  _ExpImSystemInformation()->composing = 1;
  ImmSetOpenStatus(ImmGetContext(host_), FALSE);
  EXPECT_EQ(_ExpImSystemInformation()->composing, 0);
  EXPECT_EQ(_ExpImSystemInformation()->openStatus, 0);
  ImmSetOpenStatus(ImmGetContext(host_), TRUE);
  EXPECT_EQ(_ExpImSystemInformation()->openStatus, 1);
}

}  // namespace

}  // namespace quel_language_change_test
