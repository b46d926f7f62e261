// Input contexts, their state and windows, and ImmGetCompositionStringW's buffer rules.
#include <cstring>
#include <functional>

#include "ime_test_support.h"

namespace ime_contexts_test {

namespace {

using imetest::Record;
using imetest::Seen;
using ImeContexts = imetest::ImeTest;

// A fixed handle value the test never got from ImmCreateContext, used to check that calls refuse
// handles they did not make.
HIMC MadeUp() { return reinterpret_cast<HIMC>(uintptr_t{0xBAD0}); }

TEST_F(ImeContexts, DefaultContextIsSharedAndCannotBeDestroyed) {
  HWND other = Make(WS_CHILD | WS_VISIBLE, window_, RECT{0, 0, 10, 10});
  // The thread's default context: the child window gets the same handle, and neither releasing it
  // nor trying to destroy it takes it away.
  HIMC shared = ImmGetContext(window_);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(ImmGetContext(other), shared);
  EXPECT_TRUE(ImmReleaseContext(window_, shared));
  EXPECT_FALSE(ImmDestroyContext(shared));
  EXPECT_EQ(ImmGetContext(window_), shared);

  HIMC own = ImmCreateContext();
  ASSERT_NE(own, nullptr);
  // ImmAssociateContext returns the previous association: first the shared context, then own;
  // after nullptr is associated the window has no context, so the next association returns
  // nullptr.
  EXPECT_EQ(ImmAssociateContext(other, own), shared);
  EXPECT_EQ(ImmGetContext(other), own);
  EXPECT_EQ(ImmAssociateContext(other, nullptr), own);
  EXPECT_EQ(ImmGetContext(other), nullptr);
  EXPECT_EQ(ImmAssociateContext(other, own), nullptr);
  EXPECT_TRUE(ImmDestroyContext(own));
  // Its window falls back on the thread's context; the handle is never valid again.
  EXPECT_EQ(ImmGetContext(other), shared);
  // Clearing the last error first shows that the second destroy itself sets ERROR_INVALID_HANDLE.
  SetLastError(0);
  EXPECT_FALSE(ImmDestroyContext(own));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Associating a destroyed handle returns nullptr and leaves the window on the shared context.
  EXPECT_EQ(ImmAssociateContext(other, own), nullptr);
  EXPECT_EQ(ImmGetContext(other), shared);
}

TEST_F(ImeContexts, StaleAndMadeUpHandlesGiveZeroWithInvalidHandle) {
  HIMC gone = ImmCreateContext();
  ImmDestroyContext(gone);
  // A destroyed handle, a made-up value and null are each refused by every setter and getter
  // below; the last error is checked only after the first setter.
  for (HIMC bad : {gone, MadeUp(), HIMC{nullptr}}) {
    DWORD conversion = 0;
    COMPOSITIONFORM form{};
    CANDIDATEFORM candidate{};
    SetLastError(0);
    EXPECT_FALSE(ImmSetOpenStatus(bad, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ImmGetOpenStatus(bad));
    EXPECT_FALSE(ImmSetConversionStatus(bad, 1, 0));
    EXPECT_FALSE(ImmGetConversionStatus(bad, &conversion, nullptr));
    EXPECT_FALSE(ImmSetCompositionWindow(bad, &form));
    EXPECT_FALSE(ImmGetCompositionWindow(bad, &form));
    EXPECT_FALSE(ImmSetCandidateWindow(bad, &candidate));
    EXPECT_FALSE(ImmReleaseContext(window_, bad));
    // A handle that is no context holds no text: its size is 0, not an error.
    EXPECT_EQ(ImmGetCompositionStringW(bad, GCS_COMPSTR, nullptr, 0), 0);
    EXPECT_EQ(ImmGetCompositionStringW(bad, GCS_CURSORPOS, nullptr, 0), 0);
  }
  SetLastError(0);
  // An unknown layout has no properties, and unlike the getters given a null context, this call
  // does set ERROR_INVALID_HANDLE.
  EXPECT_EQ(ImmGetProperty(imetest::Layout(0x12340409), IGP_PROPERTY), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(ImmGetContext(reinterpret_cast<HWND>(uintptr_t{0x5555})), nullptr);
  // None of the refused calls delivered a recorded message.
  EXPECT_EQ(Record().size(), 0u);
}

TEST_F(ImeContexts, GettersLeaveTheLastErrorAloneForNoContext) {
  constexpr DWORD kBefore = 0xDEAD;
  DWORD conversion = 0, sentence = 0;
  COMPOSITIONFORM form{};
  CANDIDATEFORM candidate{};
  char16_t text[4] = {};
  // Each getter is called with a null context: it must return 0 and keep the sentinel error,
  // unlike the setters in the test above, which set ERROR_INVALID_HANDLE.
  const struct {
    const char* name;
    std::function<LONG()> call;
  } getters[] = {
      {"ImmGetOpenStatus", [] { return LONG{ImmGetOpenStatus(nullptr)}; }},
      {"ImmGetConversionStatus", [&] { return LONG{ImmGetConversionStatus(nullptr, &conversion, &sentence)}; }},
      {"ImmGetCompositionWindow", [&] { return LONG{ImmGetCompositionWindow(nullptr, &form)}; }},
      {"ImmGetCandidateWindow", [&] { return LONG{ImmGetCandidateWindow(nullptr, 0, &candidate)}; }},
      {"ImmGetCompositionStringW", [&] { return ImmGetCompositionStringW(nullptr, GCS_COMPSTR, text, sizeof text); }},
  };
  for (const auto& g : getters) {
    SetLastError(kBefore);
    EXPECT_EQ(g.call(), 0) << g.name;
    EXPECT_EQ(GetLastError(), kBefore) << g.name;
  }
  // Asking no context to act is answered as a success that did nothing.
  SetLastError(kBefore);
  EXPECT_FALSE(ImmNotifyIME(nullptr, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(ImeContexts, NotificationsGoToTheFocusWindowOrTheLastAssociated) {
  HWND other = Make(WS_CHILD | WS_VISIBLE, window_, RECT{0, 0, 10, 10}, 0, u"ImeRecorder");
  HIMC own = ImmCreateContext();
  ImmAssociateContext(other, own);
  Record().clear();
  // A notification goes out only for a field that changed: (9, 0) sends the conversion mode, (9,
  // 8) only the sentence mode, the repeat sends nothing, and (1, 0) sends both.
  ASSERT_TRUE(ImmSetConversionStatus(own, 9, 0));
  ASSERT_TRUE(ImmSetConversionStatus(own, 9, 8));
  ASSERT_TRUE(ImmSetConversionStatus(own, 9, 8));
  ASSERT_TRUE(ImmSetConversionStatus(own, 1, 0));
  COMPOSITIONFORM form{CFS_POINT, POINT{5, 6}, RECT{}};
  // No composition window has been set yet, so reading it fails; setting it then sends
  // IMN_SETCOMPOSITIONWINDOW.
  EXPECT_FALSE(ImmGetCompositionWindow(own, &form));
  ASSERT_TRUE(ImmSetCompositionWindow(own, &form));
  // Candidate index 2 is accepted and notified with 4, the bit 1 << 2; index 4 is refused and
  // sends nothing.
  CANDIDATEFORM candidate{2, CFS_EXCLUDE, POINT{7, 8}, RECT{1, 2, 3, 4}};
  ASSERT_TRUE(ImmSetCandidateWindow(own, &candidate));
  candidate.dwIndex = 4;
  EXPECT_FALSE(ImmSetCandidateWindow(own, &candidate));
  EXPECT_EQ(imetest::Simplified(), (std::vector<Seen>{{WM_IME_NOTIFY, IMN_SETCONVERSIONMODE, 0},
                                                      {WM_IME_NOTIFY, IMN_SETSENTENCEMODE, 0},
                                                      {WM_IME_NOTIFY, IMN_SETCONVERSIONMODE, 0},
                                                      {WM_IME_NOTIFY, IMN_SETSENTENCEMODE, 0},
                                                      {WM_IME_NOTIFY, IMN_SETCOMPOSITIONWINDOW, 0},
                                                      {WM_IME_NOTIFY, IMN_SETCANDIDATEPOS, 4}}));
  COMPOSITIONFORM readForm{};
  ASSERT_TRUE(ImmGetCompositionWindow(own, &readForm));
  EXPECT_EQ(readForm.ptCurrentPos.x, 5);
  EXPECT_EQ(readForm.ptCurrentPos.y, 6);
  CANDIDATEFORM readCandidate{};
  // Candidate index 0 was never set, so reading it fails; index 2 gives back the area set above.
  EXPECT_FALSE(ImmGetCandidateWindow(own, 0, &readCandidate));
  ASSERT_TRUE(ImmGetCandidateWindow(own, 2, &readCandidate));
  EXPECT_EQ(readCandidate.rcArea.right, 3);
  DWORD conversion = 0, sentence = 0;
  ASSERT_TRUE(ImmGetConversionStatus(own, &conversion, &sentence));
  // Reads give the last values set, (1, 0), not the earlier (9, 8).
  EXPECT_EQ(conversion, 1u);
  EXPECT_EQ(sentence, 0u);

  // Once the focus window uses it, it hears first.
  usertest::Journal().clear();
  // Once own is associated with window_ as well, and window_ has the focus, the open-status change
  // is recorded exactly once.
  SetFocus(other);
  ImmAssociateContext(window_, own);
  SetFocus(window_);
  Record().clear();
  ASSERT_TRUE(ImmSetOpenStatus(own, TRUE));
  EXPECT_EQ(imetest::Simplified(), (std::vector<Seen>{{WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0}}));
  ImmDestroyContext(own);
}

TEST_F(ImeContexts, PropertiesOfInputMethodLayoutsOnly) {
  // A layout of the E-prefixed kind reports Unicode and at-caret properties and IME version 0400;
  // the other two layouts report no properties.
  EXPECT_NE(ImmGetProperty(imetest::Layout(0xE0010411), IGP_PROPERTY) & IME_PROP_UNICODE, 0u);
  EXPECT_NE(ImmGetProperty(imetest::Layout(0xE0010411), IGP_PROPERTY) & IME_PROP_AT_CARET, 0u);
  EXPECT_EQ(ImmGetProperty(imetest::Layout(0xE0010411), IGP_GETIMEVERSION), static_cast<DWORD>(IMEVER_0400));
  EXPECT_EQ(ImmGetProperty(imetest::Layout(0x04110411), IGP_PROPERTY), 0u);
  EXPECT_EQ(ImmGetProperty(imetest::Layout(0x04090409), IGP_PROPERTY), 0u);
  // ImmIsIME agrees with ImmGetProperty on which layout is an input method.
  EXPECT_TRUE(ImmIsIME(imetest::Layout(0xE0010404)));
  EXPECT_FALSE(ImmIsIME(imetest::Layout(0x04040404)));
}

TEST_F(ImeContexts, VirtualKeyIsTheOriginalUntilTranslateMessageSeesIt) {
  // Two steps, one for each script line: open, then the K key with composition "k"; pumping
  // between them delivers what opening sent.
  Kx2ImeScript* script = Kx2ImeScriptParse("open\nkey K comp \"k\"\n", 20);
  Kx2ImeScriptStep(script);
  usertest::Pump();
  Kx2ImeScriptStep(script);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  // While the input method handles the key, the posted WM_KEYDOWN carries VK_PROCESSKEY, yet
  // ImmGetVirtualKey still gives 'K' until TranslateMessage has seen it; after that and after
  // dispatch it gives VK_PROCESSKEY.
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_PROCESSKEY));
  EXPECT_EQ((msg.lParam >> 16) & 0xFF, 0x25);  // the real scan code of K
  EXPECT_EQ(ImmGetVirtualKey(window_), static_cast<UINT>('K'));
  TranslateMessage(&msg);
  EXPECT_EQ(ImmGetVirtualKey(window_), static_cast<UINT>(VK_PROCESSKEY));
  DispatchMessageW(&msg);
  usertest::Pump();
  EXPECT_EQ(ImmGetVirtualKey(window_), static_cast<UINT>(VK_PROCESSKEY));
  SetLastError(0);
  // An unknown window gives 0 and sets some error; which error is not checked.
  EXPECT_EQ(ImmGetVirtualKey(reinterpret_cast<HWND>(uintptr_t{0x5555})), 0u);
  EXPECT_NE(GetLastError(), 0u);
  Kx2ImeScriptFree(script);
}

// Compositions of 0, 1 and 320 characters read with lengths 0, short, odd and exact.
TEST_F(ImeContexts, CompositionStringSizesAndShortBuffers) {
  for (size_t count : {size_t{0}, size_t{1}, size_t{320}}) {
    // Cancels the previous round's composition so that each count starts empty.
    ImmNotifyIME(Context(), NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    usertest::Pump();
    std::string text;
    for (size_t i = 0; i < count; ++i) text += "\\u30" + std::string(i % 2 ? "42" : "44");
    // One clause split at count / 2 gives three boundaries: for 320 that is "clause 0 160 320", 12
    // bytes of DWORDs; with no characters there is no clause.
    std::string clauses = count ? " clause 0 " + std::to_string(count / 2) + " " + std::to_string(count) : "";
    const std::string script =
        "open\nkey A comp \"" + text + "\" cursor " + std::to_string(count) + " delta 0" + clauses + " read \"r\"\n";
    Play(script.c_str());

    const struct {
      DWORD index;
      size_t element, size;
    } indexes[] = {{GCS_COMPSTR, 2, 2 * count},
                   {GCS_COMPATTR, 1, count},
                   {GCS_COMPCLAUSE, 4, count ? 12u : 0u},
                   {GCS_COMPREADSTR, 2, 2},
                   {GCS_RESULTSTR, 2, 0}};
    for (const auto& ix : indexes) {
      const LONG size = ImmGetCompositionStringW(Context(), ix.index, nullptr, 0);
      ASSERT_EQ(size, static_cast<LONG>(ix.size)) << count << " index " << ix.index;
      // Lengths tried: 0 to ask for the size, half, one short of exact (1 when the size is 0), and
      // exact.
      for (size_t length : {size_t{0}, ix.size / 2, ix.size ? ix.size - 1 : 1, ix.size}) {
        std::vector<unsigned char> buffer(length + 8, 0xEE);
        const LONG got =
            ImmGetCompositionStringW(Context(), ix.index, length ? buffer.data() : nullptr, static_cast<DWORD>(length));
        // A short buffer gets whole elements only: for 320 characters (640 bytes) a length of 639
        // gives 638, and for the 12-byte clauses a length of 6 gives 4.
        const size_t expected = length == 0 ? ix.size : std::min(ix.size, length / ix.element * ix.element);
        EXPECT_EQ(got, static_cast<LONG>(expected)) << count << " index " << ix.index << " length " << length;
        // Never past what it reports.
        for (size_t b = length ? expected : 0; b < buffer.size(); ++b) ASSERT_EQ(buffer[b], 0xEE);
      }
    }
    EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_CURSORPOS, nullptr, 0), static_cast<LONG>(count));
    EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_DELTASTART, nullptr, 0), 0);
    // A result reading that was never given reports IMM_ERROR_NODATA, while an unknown index or
    // two indexes combined report IMM_ERROR_GENERAL.
    EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_RESULTREADSTR, nullptr, 0), IMM_ERROR_NODATA);
    EXPECT_EQ(ImmGetCompositionStringW(Context(), 0x4000, nullptr, 0), IMM_ERROR_GENERAL);
    EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_COMPSTR | GCS_COMPATTR, nullptr, 0), IMM_ERROR_GENERAL);
  }
}

TEST_F(ImeContexts, CompositionContentClausesAndInconsistentScriptData) {
  // The script's data need not agree with the text: five attributes and four clause boundaries for
  // two characters, and a cursor at 7; each getter returns them as given.
  Play("open\nkey A comp \"ab\" attr 0 1 2 3 4 clause 0 1 2 9 cursor 7 delta 1\n");
  char16_t text[8] = {};
  EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_COMPSTR, text, sizeof text), 4);
  EXPECT_EQ(std::u16string(text), u"ab");
  BYTE attributes[8] = {};
  EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_COMPATTR, attributes, sizeof attributes), 5);
  EXPECT_EQ(attributes[4], 4);
  DWORD clauses[8] = {};
  EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_COMPCLAUSE, clauses, sizeof clauses), 16);
  EXPECT_EQ(clauses[3], 9u);
  EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_CURSORPOS, nullptr, 0), 7);
  EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_DELTASTART, nullptr, 0), 1);
  // This script gives no reading, so the reading string reports IMM_ERROR_NODATA rather than 0.
  EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_COMPREADSTR, nullptr, 0), IMM_ERROR_NODATA);
  // A length without a buffer, and a length beyond LONG.
  EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_COMPSTR, nullptr, 4), IMM_ERROR_GENERAL);
  EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_COMPSTR, text, 0x80000000u), IMM_ERROR_GENERAL);

  // A "fail" line makes the next read return IMM_ERROR_GENERAL once; the read after it again
  // reports the 4-byte composition.
  Play("fail\n");
  EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_COMPSTR, nullptr, 0), IMM_ERROR_GENERAL);
  EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_COMPSTR, nullptr, 0), 4);

  // Completing turns the composition into the result: its clauses come back as two DWORDs (8
  // bytes), the second being 2, and the composition attributes drop to 0.
  ImmNotifyIME(Context(), NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
  DWORD resultClauses[4] = {};
  EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_RESULTCLAUSE, resultClauses, sizeof resultClauses), 8);
  EXPECT_EQ(resultClauses[1], 2u);
  EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_COMPATTR, nullptr, 0), 0);
}

}  // namespace

}  // namespace ime_contexts_test
