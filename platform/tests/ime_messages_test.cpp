// Message order at a recording window: compositions, layout switches, open and close,
// completing and cancelling, focus changes, the Hangul key.
#include "ime_test_support.h"

namespace ime_messages_test {

namespace {

using imetest::Record;
using imetest::Seen;
using imetest::Simplified;

// Drives the IME test fixture with text scripts through Play, then compares what the recording
// window saw, reduced by Simplified to message, wParam and lParam, against exact expected lists.
// Each script line is one user step (open, close, key with composition or result text, layout,
// hangul, char, clock), and Record().clear() drops earlier entries so a check covers only what
// follows. Some tests compare only the tail of the record, and others call ImmNotifyIME,
// SendMessageW or SetFocus directly. The last two tests drive the Kx2ImeScript parser and its
// idle-time player. kComp and kResult are the GCS flag sets that composition and result updates
// are expected to carry.
constexpr LPARAM kComp = GCS_COMPSTR | GCS_COMPATTR | GCS_COMPCLAUSE | GCS_CURSORPOS | GCS_DELTASTART;
constexpr LPARAM kResult = GCS_RESULTSTR | GCS_RESULTCLAUSE;
// The WM_KEYDOWN wParam expected whenever the IME takes the key; the matching WM_KEYUP still
// carries the real key.
constexpr WPARAM kProcess = VK_PROCESSKEY;

using ImeMessages = imetest::ImeTest;

// The composition message's wParam is the last character of the composition string (0x3044 for the
// two-character string), or of the result when only a result is given.
TEST_F(ImeMessages, JapaneseCompositionStartsChangesConvertsAndCommits) {
  Play(
      "open\n"
      "key A comp \"\\u3042\"\n"
      "key I comp \"\\u3042\\u3044\"\n"
      "key SPACE comp \"\\u611B\" attr 1 clause 0 1 cursor 1 read \"\\u3042\\u3044\"\n"
      "key RETURN result \"\\u611B\" resultread \"\\u3042\\u3044\"\n");
  // Expected only on the SPACE step, the one script line that gives a reading with "read".
  const LPARAM read = GCS_COMPREADSTR | GCS_COMPREADATTR | GCS_COMPREADCLAUSE;
  // Added to the result flags because the RETURN line gives "resultread".
  const LPARAM resultRead = GCS_RESULTREADSTR | GCS_RESULTREADCLAUSE;
  // WM_IME_CHAR and WM_IME_ENDCOMPOSITION come before the WM_CHAR, and the key-up comes last for
  // every step.
  const std::vector<Seen> expected = {
      {WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0},
      {WM_KEYDOWN, kProcess, 0},
      {WM_IME_STARTCOMPOSITION, 0, 0},
      {WM_IME_COMPOSITION, 0x3042, kComp},
      {WM_KEYUP, 'A', 0},
      {WM_KEYDOWN, kProcess, 0},
      {WM_IME_COMPOSITION, 0x3044, kComp},
      {WM_KEYUP, 'I', 0},
      {WM_KEYDOWN, kProcess, 0},
      {WM_IME_COMPOSITION, 0x611B, kComp | read},
      {WM_KEYUP, VK_SPACE, 0},
      {WM_KEYDOWN, kProcess, 0},
      {WM_IME_COMPOSITION, 0x611B, kResult | resultRead},
      {WM_IME_CHAR, 0x611B, 0},
      {WM_IME_ENDCOMPOSITION, 0, 0},
      {WM_CHAR, 0x611B, 0},
      {WM_KEYUP, VK_RETURN, 0},
  };
  EXPECT_EQ(Simplified(), expected);
}

TEST_F(ImeMessages, KoreanMethodCommitsAndComposesAtOnce) {
  // The layout is switched before Play, so the open and the first keys fall before the checked
  // tail.
  ActivateKeyboardLayout(imetest::Layout(0xE0010412), 0);
  Play(
      "open\n"
      "key G comp \"\\u314E\"\n"
      "key K comp \"\\uD558\"\n"
      "key S comp \"\\uD55C\"\n"
      "key K result \"\\uD558\" comp \"\\uB098\"\n"
      "key SPACE result \"\\uB098\"\n");
  // One K press both commits the previous syllable and starts the next: flags kResult | kComp,
  // wParam is the new composition's character while WM_IME_CHAR carries the committed one. No
  // WM_IME_ENDCOMPOSITION appears until SPACE commits without a new composition.
  const std::vector<Seen> tail = {
      {WM_KEYDOWN, kProcess, 0},
      {WM_IME_COMPOSITION, 0xB098, kResult | kComp},
      {WM_IME_CHAR, 0xD558, 0},
      {WM_CHAR, 0xD558, 0},
      {WM_KEYUP, 'K', 0},
      {WM_KEYDOWN, kProcess, 0},
      {WM_IME_COMPOSITION, 0xB098, kResult},
      {WM_IME_CHAR, 0xB098, 0},
      {WM_IME_ENDCOMPOSITION, 0, 0},
      {WM_CHAR, 0xB098, 0},
      {WM_KEYUP, VK_SPACE, 0},
  };
  const auto seen = Simplified();
  // Guards the subtraction below, which would step before begin() if fewer entries were recorded.
  ASSERT_GE(seen.size(), tail.size());
  // Keeps only the last tail.size() entries, so the earlier open and composition steps are not
  // compared.
  EXPECT_EQ(std::vector<Seen>(seen.end() - static_cast<long>(tail.size()), seen.end()), tail);
}

TEST_F(ImeMessages, LayoutSwitchIsActivatedAndReported) {
  // Each layout line is expected to yield a request followed by the change, whose wParam values
  // the list spells out.
  Play("layout 0x04090409\nlayout 0xE0010412\nlayout 0x04040404\nlayout 0xE0010804\n");
  const std::vector<Seen> expected = {
      {WM_INPUTLANGCHANGEREQUEST, 0, 0x04090409}, {WM_INPUTLANGCHANGE, 0, 0x04090409},
      {WM_INPUTLANGCHANGEREQUEST, 0, 0xE0010412}, {WM_INPUTLANGCHANGE, 129, 0xE0010412},
      {WM_INPUTLANGCHANGEREQUEST, 0, 0x04040404}, {WM_INPUTLANGCHANGE, 136, 0x04040404},
      {WM_INPUTLANGCHANGEREQUEST, 0, 0xE0010804}, {WM_INPUTLANGCHANGE, 134, 0xE0010804},
  };
  EXPECT_EQ(Simplified(), expected);
  // The last layout in the script stays active.
  EXPECT_EQ(GetKeyboardLayout(0), imetest::Layout(0xE0010804));

  Record().clear();
  // Sent straight to the window: this layout value is answered with 0 and nothing follows it,
  // while the next one is answered with 1 and reported with WM_INPUTLANGCHANGE.
  EXPECT_EQ(SendMessageW(window_, WM_INPUTLANGCHANGEREQUEST, 0, 0x12345678), 0);
  EXPECT_EQ(SendMessageW(window_, WM_INPUTLANGCHANGEREQUEST, 0, 0xE0010411), 1);
  EXPECT_EQ(Simplified(), (std::vector<Seen>{{WM_INPUTLANGCHANGEREQUEST, 0, 0x12345678},
                                             {WM_INPUTLANGCHANGEREQUEST, 0, 0xE0010411},
                                             {WM_INPUTLANGCHANGE, 128, 0xE0010411}}));
}

TEST_F(ImeMessages, OpenAndCloseNotifyOnChangeAndClosingCompletes) {
  // The second open and second close are expected to notify nothing, since the state does not
  // change. The first close completes the pending "ab" composition, and the last key, arriving
  // while closed, goes to the window as a plain key.
  Play("open\nopen\nkey A comp \"ab\"\nclose\nclose\nkey A comp \"x\"\n");
  const std::vector<Seen> expected = {
      {WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0},
      {WM_KEYDOWN, kProcess, 0},
      {WM_IME_STARTCOMPOSITION, 0, 0},
      {WM_IME_COMPOSITION, 'b', kComp},
      {WM_KEYUP, 'A', 0},
      {WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0},
      {WM_IME_COMPOSITION, 'b', kResult},
      {WM_IME_CHAR, 'a', 0},
      {WM_IME_CHAR, 'b', 0},
      {WM_IME_ENDCOMPOSITION, 0, 0},
      {WM_CHAR, 'a', 0},
      {WM_CHAR, 'b', 0},
      // Closed: the key is the window's own.
      {WM_KEYDOWN, 'A', 0},
      {WM_CHAR, 'a', 0},
      {WM_KEYUP, 'A', 0},
  };
  EXPECT_EQ(Simplified(), expected);
  // The script's close is expected to leave the context closed.
  EXPECT_FALSE(ImmGetOpenStatus(Context()));
}

TEST_F(ImeMessages, CompleteAndCancelOnRequest) {
  Play("open\nkey A comp \"xy\"\n");
  Record().clear();
  // Completing commits "xy": result flags on the composition message, then the characters. Pump is
  // needed because the WM_CHARs are posted.
  EXPECT_TRUE(ImmNotifyIME(Context(), NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
  usertest::Pump();
  EXPECT_EQ(Simplified(), (std::vector<Seen>{{WM_IME_COMPOSITION, 'y', kResult},
                                             {WM_IME_CHAR, 'x', 0},
                                             {WM_IME_CHAR, 'y', 0},
                                             {WM_IME_ENDCOMPOSITION, 0, 0},
                                             {WM_CHAR, 'x', 0},
                                             {WM_CHAR, 'y', 0}}));
  // With no composition left, both completing and cancelling report failure.
  EXPECT_FALSE(ImmNotifyIME(Context(), NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
  EXPECT_FALSE(ImmNotifyIME(Context(), NI_COMPOSITIONSTR, CPS_CANCEL, 0));

  Play("key B comp \"z\"\n");
  Record().clear();
  EXPECT_TRUE(ImmNotifyIME(Context(), NI_COMPOSITIONSTR, CPS_CANCEL, 0));
  usertest::Pump();
  // Cancelling sends an empty composition update (wParam 0, composition flags) and then the end,
  // with no characters.
  EXPECT_EQ(Simplified(), (std::vector<Seen>{{WM_IME_COMPOSITION, 0, kComp}, {WM_IME_ENDCOMPOSITION, 0, 0}}));
  // A zero length from the size query confirms the composition string is empty.
  EXPECT_EQ(ImmGetCompositionStringW(Context(), GCS_COMPSTR, nullptr, 0), 0);
  EXPECT_FALSE(ImmNotifyIME(Context(), NI_OPENCANDIDATE, 0, 0));
  // Cleared first so the error checked below can only come from this call.
  SetLastError(0);
  EXPECT_FALSE(ImmNotifyIME(reinterpret_cast<HIMC>(uintptr_t{0x77}), NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ImeMessages, ScriptedCancelAndHiddenKeys) {
  // ESCAPE with "cancel" ends the composition without a result; "hidden" yields a processed
  // key-down and key-up with no IME message between them.
  Play("open\nkey A comp \"q\"\nkey ESCAPE cancel\nkey B hidden\n");
  const auto seen = Simplified();
  const std::vector<Seen> tail = {{WM_KEYDOWN, kProcess, 0},     {WM_IME_COMPOSITION, 0, kComp},
                                  {WM_IME_ENDCOMPOSITION, 0, 0}, {WM_KEYUP, VK_ESCAPE, 0},
                                  {WM_KEYDOWN, kProcess, 0},     {WM_KEYUP, 'B', 0}};
  ASSERT_GE(seen.size(), tail.size());
  EXPECT_EQ(std::vector<Seen>(seen.end() - static_cast<long>(tail.size()), seen.end()), tail);
}

TEST_F(ImeMessages, PlainLayoutLeavesKeysAlone) {
  // With this layout active the open step is still reported, but the key reaches the window as an
  // ordinary key and character.
  ActivateKeyboardLayout(imetest::Layout(0x04110411), 0);
  Play("open\nkey A comp \"x\"\n");
  EXPECT_EQ(Simplified(),
            (std::vector<Seen>{
                {WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0}, {WM_KEYDOWN, 'A', 0}, {WM_CHAR, 'a', 0}, {WM_KEYUP, 'A', 0}}));
}

TEST_F(ImeMessages, FocusSetsTheContextOnlyWhenItLeavesItsTopLevelWindow) {
  // One window shares window_'s top-level window; the other is a top-level window of its own.
  HWND inner = Make(WS_CHILD | WS_VISIBLE, window_, RECT{0, 0, 10, 10}, 0, u"ImeRecorder");
  HWND other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{300, 20, 400, 120}, 0, u"ImeRecorder");
  SetFocus(window_);
  Record().clear();
  // Inside one top-level window the input context stays where it is.
  SetFocus(inner);
  // WM_KILLFOCUS carries the window gaining focus and WM_SETFOCUS the one losing it; no
  // WM_IME_SETCONTEXT is sent within one top-level window.
  EXPECT_EQ(Simplified(), (std::vector<Seen>{{WM_KILLFOCUS, reinterpret_cast<WPARAM>(inner), 0},
                                             {WM_SETFOCUS, reinterpret_cast<WPARAM>(window_), 0}}));
  // Into another top-level window it follows, before WM_SETFOCUS.
  Record().clear();
  SetFocus(other);
  // Deactivate (0), then activate (1), both with ISC_SHOWUIALL, all before WM_SETFOCUS.
  EXPECT_EQ(Simplified(), (std::vector<Seen>{{WM_KILLFOCUS, reinterpret_cast<WPARAM>(other), 0},
                                             {WM_IME_SETCONTEXT, 0, static_cast<LPARAM>(ISC_SHOWUIALL)},
                                             {WM_IME_SETCONTEXT, 1, static_cast<LPARAM>(ISC_SHOWUIALL)},
                                             {WM_SETFOCUS, reinterpret_cast<WPARAM>(inner), 0}}));
  EXPECT_EQ(Kx2ImeShowFlags(other), static_cast<LPARAM>(ISC_SHOWUIALL));
}

TEST_F(ImeMessages, HangulKeyWithEitherScanCodeSwitchesHangulAndEnglish) {
  ActivateKeyboardLayout(imetest::Layout(0xE0010412), 0);
  // The same key is played twice, the second time with the ralt form, giving two different scan
  // codes.
  Play("hangul\nhangul ralt\n");
  std::vector<std::pair<UINT, LPARAM>> downs;
  std::vector<WPARAM> notes;
  for (const Seen& s : Record()) {
    // Bits 16 to 24 of the key-down lParam hold the scan code and the extended-key flag.
    if (s.message == WM_KEYDOWN) downs.emplace_back(static_cast<UINT>(s.wParam), (s.lParam >> 16) & 0x1FF);
    if (s.message == WM_IME_NOTIFY) notes.push_back(s.wParam);
  }
  EXPECT_EQ(downs, (std::vector<std::pair<UINT, LPARAM>>{{VK_HANGUL, 0xF2}, {VK_HANGUL, 0x138}}));
  // One open-status change and one conversion-mode change per press.
  EXPECT_EQ(notes, (std::vector<WPARAM>{IMN_SETOPENSTATUS, IMN_SETCONVERSIONMODE, IMN_SETCONVERSIONMODE}));
  DWORD conversion = 0, sentence = 0;
  ASSERT_TRUE(ImmGetConversionStatus(Context(), &conversion, &sentence));
  // After the two presses the native conversion bit is expected to be clear.
  EXPECT_EQ(conversion & IME_CMODE_NATIVE, 0u);
}

TEST_F(ImeMessages, ImeCharTextReachesTheWindowAsCharacters) {
  // All three WM_IME_CHARs come before any WM_CHAR, in the same character order.
  Play("char \"\\u00E9t\\u00E9\"\n");
  EXPECT_EQ(Simplified(), (std::vector<Seen>{{WM_IME_CHAR, 0xE9, 0},
                                             {WM_IME_CHAR, 't', 0},
                                             {WM_IME_CHAR, 0xE9, 0},
                                             {WM_CHAR, 0xE9, 0},
                                             {WM_CHAR, 't', 0},
                                             {WM_CHAR, 0xE9, 0}}));
}

// DefWindowProcW sends the result's characters from inside the composition message, ahead of
// whatever the queue already holds; their WM_CHARs are posted behind it.
TEST_F(ImeMessages, ResultCharactersAreSentBeforeTheCompositionMessageReturns) {
  Play("open\nkey A comp \"\\u3042\"\nkey RETURN result \"\\u611B\\u3042\"\n");
  Record().clear();
  // Posted first so the test can show where the result's WM_CHARs land in the queue.
  PostMessageW(window_, WM_CHAR, 'q', 0);
  // Sent outside any script step, with only the result flag.
  SendMessageW(window_, WM_IME_COMPOSITION, 0x3042, GCS_RESULTSTR);
  EXPECT_EQ(Simplified(),
            (std::vector<Seen>{
                {WM_IME_COMPOSITION, 0x3042, GCS_RESULTSTR}, {WM_IME_CHAR, 0x611B, 0}, {WM_IME_CHAR, 0x3042, 0}}));
  // Pumping delivers 'q' first, since it was queued before the result's characters were posted.
  usertest::Pump();
  EXPECT_EQ(Simplified(), (std::vector<Seen>{{WM_IME_COMPOSITION, 0x3042, GCS_RESULTSTR},
                                             {WM_IME_CHAR, 0x611B, 0},
                                             {WM_IME_CHAR, 0x3042, 0},
                                             {WM_CHAR, 'q', 0},
                                             {WM_CHAR, 0x611B, 0},
                                             {WM_CHAR, 0x3042, 0}}));
}

// The script as the host's loop meets it: played whenever the thread would block.
TEST_F(ImeMessages, ScriptPlaysFromTheIdleHandlerAndQuitsWithTheBadLine) {
  // The fifth line is the bad one, so only the four lines before it become steps and "key B" is
  // never played.
  const char text[] = "open\nkey A comp \"k\"\nkey RETURN result \"k\"\nclock 50\nkey A bogus\nkey B\n";
  Kx2ImeScript* script = Kx2ImeScriptParse(text, sizeof text - 1);
  EXPECT_EQ(Kx2ImeScriptBadLine(script), 5);
  EXPECT_EQ(Kx2ImeScriptStepsLeft(script), 4u);
  const ULONGLONG start = Kx2ClockNow();
  // The loop below ends only on WM_QUIT, whose wParam is expected to be the bad line number.
  Kx2ImeScriptPlayWhenIdle(script, TRUE);
  MSG msg;
  int quitCode = -1;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  quitCode = static_cast<int>(msg.wParam);
  EXPECT_EQ(quitCode, 5);
  // The "clock 50" step advances the clock by exactly 50.
  EXPECT_EQ(Kx2ClockNow() - start, 50u);
  std::u16string typed;
  for (const Seen& s : Record())
    if (s.message == WM_CHAR) typed += static_cast<char16_t>(s.wParam);
  // Only the committed "k" reaches the window as a WM_CHAR.
  EXPECT_EQ(typed, u"k");
  Kx2ImeScriptFree(script);
}

// A line number of 0 means the text parsed cleanly; comment and blank lines are accepted.
TEST(ImeScriptText, BadLinesAreReportedByNumber) {
  const struct {
    const char* text;
    int line;
  } cases[] = {
      {"open\n# note\n\nclose\n", 0},
      {"open\nwhat\n", 2},
      {"key\n", 1},
      {"key A comp\n", 1},
      {"key A comp \"open\n", 1},
      {"key A comp \"a\\q\"\n", 1},
      {"key A comp \"\\u12\"\n", 1},
      {"key NOSUCH\n", 1},
      {"layout\n", 1},
      {"layout 0x1FFFFFFFF\n", 1},
      {"clock -5\n", 1},
      {"mode 1\n", 1},
      {"open extra\n", 1},
      {"hangul ralt comp \"x\" attr 0 0 9 cursor 7\nhanja rctrl result \"y\"\n", 0},
      {"key A shift ctrl alt comp \"\\\"\" read \"r\" readattr 1 readclause 0 1 delta 3\n", 0},
  };
  for (const auto& c : cases) {
    // The length excludes the terminating NUL, as in the idle-handler test's sizeof text - 1.
    Kx2ImeScript* script = Kx2ImeScriptParse(c.text, std::char_traits<char>::length(c.text));
    EXPECT_EQ(Kx2ImeScriptBadLine(script), c.line) << c.text;
    Kx2ImeScriptFree(script);
  }
}

}  // namespace

}  // namespace ime_messages_test
