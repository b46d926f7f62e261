// The MFC application start and stop, module states and exceptions.
#include <gtest/gtest.h>

#include <win/afx.h>

namespace afx_state_test {

namespace {

struct RecordingApp : CWinApp {
  BOOL InitInstance() override {
    seenState = AfxGetModuleState();
    seenApp = AfxGetApp();
    return result;
  }
  int ExitInstance() override {
    exitState = AfxGetModuleState();
    return 3;
  }
  BOOL result = TRUE;
  AFX_MODULE_STATE* seenState = nullptr;
  AFX_MODULE_STATE* exitState = nullptr;
  CWinApp* seenApp = nullptr;
};

TEST(AfxState, AttachRunsInitInstanceUnderTheLibrarysState) {
  AFX_MODULE_STATE* process = AfxGetModuleState();
  AFX_MODULE_STATE library;
  RecordingApp app;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(0x1000);
  // Attach makes the library's module state current while InitInstance runs, then hands the
  // caller's state back. The instance handle becomes both the app's m_hInstance and the library's
  // current resource handle.
  EXPECT_TRUE(AfxWinModuleAttach(&library, &app, instance));
  EXPECT_EQ(app.seenState, &library);
  EXPECT_EQ(app.seenApp, &app);
  EXPECT_EQ(app.m_hInstance, instance);
  EXPECT_EQ(library.m_hCurrentResourceHandle, instance);
  EXPECT_EQ(AfxGetModuleState(), process) << "the caller's state is back";
  {
    // AFX_MANAGE_STATE switches to the library's state only for this block. The state goes back at
    // the closing brace, so the resource handle set here belongs to the library's state.
    AFX_MANAGE_STATE(&library);
    EXPECT_EQ(AfxGetInstanceHandle(), instance);
    AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(0x2000));
    EXPECT_EQ(AfxGetResourceHandle(), reinterpret_cast<HINSTANCE>(0x2000));
    // The app never created a window, so there is no main window to report.
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
  }
  // Detach runs ExitInstance under the library's state and passes its return value, 3, back to the
  // caller.
  EXPECT_EQ(AfxWinModuleDetach(&library), 3);
  EXPECT_EQ(app.exitState, &library);
  // Detach clears the library's app pointer, which is why a second detach finds nothing to stop
  // and gives 0.
  EXPECT_EQ(library.m_pCurrentWinApp, nullptr);
  EXPECT_EQ(AfxWinModuleDetach(&library), 0) << "stopped once";

  RecordingApp refusing;
  refusing.result = FALSE;
  AFX_MODULE_STATE other;
  // Attach reports InitInstance's FALSE as its own result; a null instance handle is accepted.
  EXPECT_FALSE(AfxWinModuleAttach(&other, &refusing, nullptr));
}

TEST(AfxState, TheStateComesBackWhenAnExceptionLeaves) {
  AFX_MODULE_STATE* before = AfxGetModuleState();
  AFX_MODULE_STATE library;
  try {
    // The state guard lives inside the try block. Unwinding from the throw destroys it, so the
    // caller's state is current again before the catch runs.
    AFX_MANAGE_STATE(&library);
    AfxThrowOleException(E_INVALIDARG);
  } catch (CException* e) {
    auto* ole = dynamic_cast<COleException*>(e);
    ASSERT_NE(ole, nullptr);
    EXPECT_EQ(ole->m_sc, E_INVALIDARG);
    // MFC exceptions are caught by pointer and released with Delete rather than delete.
    e->Delete();
  }
  EXPECT_EQ(AfxGetModuleState(), before);
}

TEST(AfxState, ExceptionMessages) {
  WCHAR text[64];
  try {
    AfxThrowMemoryException();
  } catch (CException* e) {
    EXPECT_TRUE(e->GetErrorMessage(text, 64));
    EXPECT_EQ(std::u16string(text), u"Out of memory.");
    e->Delete();  // the shared memory exception survives
  }
  // Throwing again after the Delete still gives a CMemoryException, which shows the shared object
  // was not destroyed.
  try {
    AfxThrowMemoryException();
  } catch (CException* e) {
    EXPECT_NE(dynamic_cast<CMemoryException*>(e), nullptr);
    e->Delete();
  }
  CSimpleException simple(u"A rather long message");
  // A 7-character buffer holds 6 characters plus the terminator, so "A rather long message" comes
  // back cut to "A rath".
  EXPECT_TRUE(simple.GetErrorMessage(text, 7));
  EXPECT_EQ(std::u16string(text), u"A rath");
  try {
    AfxThrowInvalidArgException();
  } catch (CException* e) {
    EXPECT_NE(dynamic_cast<CInvalidArgException*>(e), nullptr);
    e->Delete();
  }
}

}  // namespace

}  // namespace afx_state_test
