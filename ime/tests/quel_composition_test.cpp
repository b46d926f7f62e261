// Compositions typed through the scripted input method into a served host window: the
// records the host receives, their flags, the caret placement and the buffers' limits.
#include <cstring>
#include <string>

#include "quel_test_support.h"

namespace quel_composition_test {

namespace {

using queltest::Notifications;
using queltest::ServedHostTest;

// Each test starts from the served-host fixture, which supplies host_, bridge_, Play, Of, Text and
// Control.
class QuelComposition : public ServedHostTest {};

// Typing K, A and SPACE yields two composition notifications and one result. The second
// composition carries two characters with attributes 0 and 1, cursor 1 and change start 1.
TEST_F(QuelComposition, TheHostReceivesCompositionAndResult) {
  ASSERT_TRUE(bridge_);
  ASSERT_EQ(_ExpImGetParentWnd(), host_);
  ASSERT_TRUE(ImmGetOpenStatus(ImmGetContext(host_))) << "language 2048 opens the system input method";
  Play(
      "key K comp \"\\u304b\" attr 0 cursor 1\n"
      "key A comp \"\\u304b\\u3042\" attr 0 1 cursor 1 delta 1\n"
      "key SPACE result \"\\u4f73\"\n");
  auto compositions = Of(QUEL_NOTIFY_COMPOSITION);
  ASSERT_EQ(compositions.size(), 2u);
  const tagImeCompNotify& second = compositions[1].record;
  EXPECT_EQ(Text(second), u"\u304b\u3042");
  EXPECT_EQ(second.attributes[0], 0);
  EXPECT_EQ(second.attributes[1], 1);
  EXPECT_EQ(second.cursor, 1);
  EXPECT_EQ(second.deltaStart, 1);
  auto results = Of(QUEL_NOTIFY_RESULT);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(Text(results[0].record), u"\u4f73");
  EXPECT_EQ(results[0].record.attributes[0], 0);
}

// The nonCjk and koreanStyle flags depend on the selected language and the active code page
// together. For example, 2048 on 1252 is non-CJK, on 932 it is not, and on 949 it is both non-CJK
// and Korean style.
TEST_F(QuelComposition, FlagsFollowLanguageAndCodePage) {
  struct Row {
    LPARAM language;
    UINT activeCodePage;
    uint16_t nonCjk, koreanStyle;
  } rows[] = {{2048, 1252, 1, 0}, {2048, 932, 0, 0},  {2048, 936, 0, 0},  {2048, 950, 0, 0}, {2048, 949, 1, 1},
              {1041, 1252, 0, 0}, {2052, 1252, 0, 0}, {2078, 1252, 0, 0}, {1028, 949, 0, 1}, {1042, 1252, 1, 1},
              {1033, 949, 1, 1},  {1033, 1252, 1, 0}, {0, 1252, 1, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "language " << row.language << ", code page " << row.activeCodePage);
    // Selecting answers 1. The code page is then written straight into the system information so
    // that each pair can be tried.
    ASSERT_EQ(Control(0x0004, 0x0008, row.language), 1);
    _ExpImSystemInformation()->activeCodePage = row.activeCodePage;
    Notifications().clear();
    // Here the escapes are single, so the compiler itself puts the characters into the script.
    Play("key A comp \"\u3042\" cursor 1\nkey B result \"\u4e00\"\n");
    auto compositions = Of(QUEL_NOTIFY_COMPOSITION);
    auto results = Of(QUEL_NOTIFY_RESULT);
    ASSERT_EQ(compositions.size(), 1u);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(compositions[0].record.nonCjk, row.nonCjk);
    EXPECT_EQ(compositions[0].record.koreanStyle, row.koreanStyle);
    EXPECT_EQ(results[0].record.nonCjk, row.nonCjk);
    // Result records never carry the Korean style flag in any row.
    EXPECT_EQ(results[0].record.koreanStyle, 0);
  }
}

// Compares raw record bytes: 640 bytes of UTF-16 text, then 16-bit attributes from offset 640, the
// cursor at 1282, the change start at 1284 and the non-CJK flag at 1286. Every other byte of the
// 1290 checked must be zero.
TEST_F(QuelComposition, RecordBytes) {
  Play("key K comp \"\u304b\u3093\" attr 1 3 cursor 2 delta 1\nkey SPACE result \"\u6f22,\"\n");
  auto compositions = Of(QUEL_NOTIFY_COMPOSITION);
  auto results = Of(QUEL_NOTIFY_RESULT);
  ASSERT_EQ(compositions.size(), 1u);
  ASSERT_EQ(results.size(), 1u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&compositions[0].record);
  uint8_t expected[1290] = {};
  // U+304B and U+3093 stored little-endian: 4B 30, then 93 30.
  expected[0] = 0x4b, expected[1] = 0x30, expected[2] = 0x93, expected[3] = 0x30;
  expected[640] = 1, expected[642] = 3;
  expected[1282] = 2;  // cursor
  expected[1284] = 1;  // delta start
  expected[1286] = 1;  // language 2048 on code page 1252: not CJK
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
  const auto* result = reinterpret_cast<const uint8_t*>(&results[0].record);
  uint8_t expectedResult[1290] = {};
  // U+6F22 followed by a comma, two UTF-16 units.
  expectedResult[0] = 0x22, expectedResult[1] = 0x6f, expectedResult[2] = u',';
  expectedResult[1286] = 1;
  EXPECT_EQ(std::memcmp(result, expectedResult, sizeof expectedResult), 0);
}

// A result ending in a comma, space, ideographic space or question mark makes the bridge relay
// 0x162000 to the host, unless the host's last-word answer is 1. A result with no such ending, or
// ending in an ideograph, relays nothing.
TEST_F(QuelComposition, WordBoundaryAfterAResult) {
  struct Row {
    const char* result;
    uint16_t hostLastWord;
    bool relayed;
  } rows[] = {{"abc,", 0, true}, {"abc ", 0, true},  {"abc\\u3000", 0, true}, {"x?", 0, true},
              {"abc", 0, false}, {"abc,", 1, false}, {"\\u4e00", 0, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.result);
    queltest::Answers().lastWord = row.hostLastWord;
    queltest::Record().clear();
    Play((std::string("key A result \"") + row.result + "\"\n").c_str());
    bool relayed = false;
    // Scans every recorded relay, since other relays may sit beside the one looked for.
    for (const auto& seen : queltest::Messages(QUEL_WM_RELAY)) relayed |= seen.wParam == 0x162000;
    EXPECT_EQ(relayed, row.relayed);
  }
}

TEST_F(QuelComposition, LongTexts) {
  // Builds a one-key script of count copies of U+3042, and for a composition also one attribute 1
  // per character.
  auto script = [](const char* kind, int count) {
    std::string text = std::string("key A ") + kind + " \"";
    for (int i = 0; i < count; ++i) text += "\\u3042";
    text += "\"";
    if (std::string(kind) == "comp") {
      text += " attr";
      for (int i = 0; i < count; ++i) text += " 1";
    }
    return text + "\n";
  };
  // A 200-character composition reaches the host as its first 160 characters and
  // attributes, the cursor within them; a 400-character one the same.
  for (int count : {200, 400}) {
    SCOPED_TRACE(count);
    Notifications().clear();
    Play(script("comp", count).c_str());
    const auto compositions = Of(QUEL_NOTIFY_COMPOSITION);
    ASSERT_EQ(compositions.size(), 1u);
    const tagImeCompNotify& record = compositions[0].record;
    EXPECT_EQ(Text(record).size(), 160u);
    EXPECT_EQ(record.attributes[0], 1);
    EXPECT_EQ(record.attributes[159], 1);
    EXPECT_EQ(record.attributes[160], 0);
    // With no cursor given in the script, the cursor is still no further than the 160 characters
    // sent.
    EXPECT_EQ(record.cursor, 160) << "the cursor stays within the text sent";
    EXPECT_LE(record.deltaStart, 160);
    // Cancels the long composition so the next length starts from empty.
    Play("key ESCAPE cancel\n");
  }
  Notifications().clear();
  // Results are not cut to 160: all 200 characters arrive.
  Play(script("result", 200).c_str());
  auto results = Of(QUEL_NOTIFY_RESULT);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(Text(results[0].record).size(), 200u);
}

// A Korean layout reselected through sub 0x0001, op 0x0040 gives open-close code page 949. Under
// it, the second composition's attribute 1 reaches the host as ATTR_FIXEDCONVERTED.
TEST_F(QuelComposition, KoreanCodePageMakesAttributesFixed) {
  ActivateKeyboardLayout(queltest::Layout(0xE0010412), 0);
  Control(0x0001, 0x0040);
  ASSERT_EQ(quel::OpenCloseCodePage(), 949u);
  Play("key G comp \"\u314e\" attr 0\nkey K comp \"\ud558\" attr 1\n");
  auto compositions = Of(QUEL_NOTIFY_COMPOSITION);
  ASSERT_EQ(compositions.size(), 2u);
  EXPECT_EQ(compositions[1].record.attributes[0], ATTR_FIXEDCONVERTED);
}

// The host's caret answer positions the input method windows. In the first row, x is 30+1 = 31, y
// is 40+16+1 = 57, and the area is {5, 6, 200, 57}. In the second, low words 0xFFF6 and 0xFFFB
// read as -10 and -5, giving x -4 and y -20+16+1 = -3.
TEST_F(QuelComposition, CaretPlacesTheInputMethodWindows) {
  struct Row {
    const char* name;
    tagImeCaretInfo caret;
    bool placed;
    POINT position;
    RECT area;
  } rows[] = {
      {"below the caret", {5, 6, 200, 0, 30, 40, 16, 0}, true, {31, 57}, {5, 6, 200, 57}},
      {"left of and above the origin (low words, signed)",
       {0x1FFF6, -3, 100, 0, 0xFFFFB, -20, 16, 0},
       true,
       {-4, -3},
       {-10, -3, 100, -3}},
      {"the marker keeps them", {1, 1, 1, 0, 1, 1, 1, QUEL_CARET_KEEP}, false, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HIMC context = ImmGetContext(host_);
    // Resets to CFS_DEFAULT before each row, so a row that does not place the window can be told
    // apart from one that does.
    COMPOSITIONFORM before{CFS_DEFAULT, {-1, -1}, {}};
    ImmSetCompositionWindow(context, &before);
    queltest::Answers().caret = row.caret;
    Play("key A comp \"a\"\nkey ESCAPE cancel\n");
    context = ImmGetContext(host_);
    COMPOSITIONFORM composition{};
    ASSERT_TRUE(ImmGetCompositionWindow(context, &composition));
    // The keep marker leaves the form at the CFS_DEFAULT set above.
    if (!row.placed) {
      EXPECT_EQ(composition.dwStyle, static_cast<DWORD>(CFS_DEFAULT));
      continue;
    }
    EXPECT_EQ(composition.dwStyle, static_cast<DWORD>(CFS_POINT));
    EXPECT_EQ(composition.ptCurrentPos.x, row.position.x);
    EXPECT_EQ(composition.ptCurrentPos.y, row.position.y);
    EXPECT_EQ(composition.rcArea.left, row.area.left);
    EXPECT_EQ(composition.rcArea.top, row.area.top);
    EXPECT_EQ(composition.rcArea.right, row.area.right);
    EXPECT_EQ(composition.rcArea.bottom, row.area.bottom);
    CANDIDATEFORM candidate{};
    ASSERT_TRUE(ImmGetCandidateWindow(context, 0, &candidate));
    // The candidate window excludes the caret area and shares the composition point and bottom.
    EXPECT_EQ(candidate.dwStyle, static_cast<DWORD>(CFS_EXCLUDE));
    EXPECT_EQ(candidate.ptCurrentPos.x, row.position.x);
    EXPECT_EQ(candidate.rcArea.bottom, row.area.bottom);
  }
}

// A plain character arriving while a composition is open completes it: the host receives the open
// text as a result.
TEST_F(QuelComposition, TypingACharacterCompletesTheComposition) {
  Play("key A comp \"\u3042\"\n");
  Notifications().clear();
  PostMessageW(host_, WM_CHAR, u'x', 0);
  queltest::HostPump();
  auto results = Of(QUEL_NOTIFY_RESULT);
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(Text(results.back().record), u"\u3042");
}

// The host context's show flags leave out only the composition window, so the system draws every
// other part.
TEST_F(QuelComposition, TheSystemNeverDrawsTheComposition) {
  EXPECT_EQ(Kx2ImeShowFlags(host_), static_cast<LPARAM>(ISC_SHOWUIALL & ~ISC_SHOWUICOMPOSITIONWINDOW));
}

// Collects the windows that received WM_IME_SETCONTEXT. It is a function-local static so that a
// plain window procedure can reach it.
std::vector<HWND>& ContextsSet() {
  static std::vector<HWND> set;
  return set;
}

// Records each WM_IME_SETCONTEXT target, then passes every message on to the test host procedure.
LRESULT CALLBACK CountingContexts(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_IME_SETCONTEXT) ContextsSet().push_back(hwnd);
  return queltest::HostProc(hwnd, message, wParam, lParam);
}

// Moving focus to a child and back must send WM_IME_SETCONTEXT to neither window, and the
// composition window must stay hidden.
TEST_F(QuelComposition, FocusMovingInsideTheHostKeepsItsContextAndTheHiddenComposition) {
  HWND edit =
      CreateWindowExW(0, u"QuelHostEdit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, host_, nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  // Both procedures are swapped so that they count. The host's procedure is restored before the
  // edit is destroyed.
  SetWindowLongPtrW(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingContexts));
  SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingContexts));
  ContextsSet().clear();
  SetFocus(edit);
  SetFocus(host_);
  queltest::HostPump();
  EXPECT_TRUE(ContextsSet().empty()) << ContextsSet().size() << " WM_IME_SETCONTEXT";
  EXPECT_EQ(Kx2ImeShowFlags(host_), static_cast<LPARAM>(ISC_SHOWUIALL & ~ISC_SHOWUICOMPOSITIONWINDOW));
  SetWindowLongPtrW(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&queltest::HostProc));
  DestroyWindow(edit);
}

// When the host answers a composition notification with 0, the composition buffer is left at
// length 0.
TEST_F(QuelComposition, AHostAnsweringZeroLosesTheComposition) {
  queltest::Answers().notifyAnswer = 0;
  Play("key A comp \"\u3042\"\n");
  EXPECT_EQ(quel::InputState()->buffers[quel::kComposition].length, 0);
}

// A failed read between two compositions must not produce a record whose cursor lies past its
// text.
TEST_F(QuelComposition, FailedReadsAreNoData) {
  Play("key A comp \"\u3042\u3044\" cursor 2\nfail\nkey B comp \"\u3042\u3044\u3046\" cursor 3\n");
  auto compositions = Of(QUEL_NOTIFY_COMPOSITION);
  ASSERT_FALSE(compositions.empty());
  for (const auto& c : compositions) EXPECT_LE(c.record.cursor, Text(c.record).size());
}

}  // namespace

}  // namespace quel_composition_test
