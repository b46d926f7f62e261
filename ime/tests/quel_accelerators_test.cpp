// Keyboard accelerators: tables, key texts, and interpretation with its two-chord wait
// played through the idle handler on the test clock.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include <kx2/Clock.h>
#include <kx2/IdleHandler.h>
#include <kx2/InputState.h>
#include <quel/Accelerators.h>

#include <vantorel/edit_window.h>

#include "quel_test_support.h"

namespace quel_accelerators_test {

namespace {

using queltest::ServedHostTest;

// A chord is one of these modifier flags OR'ed with a virtual-key code, as in kCtrl | 'K'; 0 as a
// second chord means a one-chord entry.
constexpr uint32_t kShift = QUEL_CHORD_SHIFT, kCtrl = QUEL_CHORD_CTRL, kAlt = QUEL_CHORD_ALT;

// The fourth field is left 0 in every entry these tests build.
tagAccelEntry Entry(uint32_t first, uint32_t second, uint16_t command) {
  return tagAccelEntry{first, second, command, 0};
}

// The zero entry at index 3 terminates the array when the count is -1, so the table built that way
// has three entries and lacks Ctrl+Z (103), while the count of 5 takes the terminator and Ctrl+Z
// as well.
TEST(QuelAcceleratorTable, CreateCopyBindingRelease) {
  const tagAccelEntry entries[] = {Entry(kCtrl | 'K', kCtrl | 'D', 101), Entry(kCtrl | 'K', 0, 100),
                                   Entry(kCtrl | 'S', 0, 102), Entry(0, 0, 0), Entry(kCtrl | 'Z', 0, 103)};
  tagAccelTable* counted = _ExpAcceleratorCreate(entries, -1);
  ASSERT_TRUE(counted);
  EXPECT_EQ(_ExpAcceleratorCopy(counted, nullptr, 0), 3);
  tagAccelTable* all = _ExpAcceleratorCreate(entries, 5);
  EXPECT_EQ(_ExpAcceleratorCopy(all, nullptr, 0), 5);
  tagAccelEntry out[5] = {};
  // A capacity of 2 copies two entries and returns 2; out[2] stays zero.
  EXPECT_EQ(_ExpAcceleratorCopy(counted, out, 2), 2);
  EXPECT_EQ(out[1].command, 100);
  EXPECT_EQ(out[2].command, 0) << "nothing past the capacity";
  EXPECT_EQ(_ExpAcceleratorCopy(counted, out, 10), 3);
  // A negative capacity copies nothing and returns 0; a capacity above the size returns the size,
  // 3.
  EXPECT_EQ(_ExpAcceleratorCopy(counted, out, -1), 0);
  EXPECT_EQ(_ExpAcceleratorCopy(nullptr, out, 2), 0);
  tagAccelEntry found{};
  EXPECT_EQ(_ExpAcceleratorBinding(all, 103, &found), 1);
  EXPECT_EQ(found.firstChord, kCtrl | 'Z');
  // Command 103 lies past the terminator, so only the table built with count 5 has a binding for
  // it.
  EXPECT_EQ(_ExpAcceleratorBinding(counted, 103, &found), 0);
  EXPECT_EQ(_ExpAcceleratorBinding(counted, 100, nullptr), 0);
  EXPECT_EQ(_ExpAcceleratorBinding(nullptr, 100, &found), 0);
  // Bad arrays and counts.
  EXPECT_EQ(_ExpAcceleratorCreate(nullptr, 3), nullptr);
  // -1 means "up to the zero entry", but -2 is rejected with a null table.
  EXPECT_EQ(_ExpAcceleratorCreate(entries, -2), nullptr);
  // Starting at the terminator gives a valid table with no entries, which interprets nothing.
  tagAccelTable* empty = _ExpAcceleratorCreate(entries + 3, -1);
  ASSERT_TRUE(empty);
  EXPECT_EQ(_ExpAcceleratorCopy(empty, nullptr, 0), 0);
  MSG msg{nullptr, WM_KEYDOWN, 'K', 0};
  EXPECT_EQ(_ExpAcceleratorInterpret(nullptr, empty, &msg), 0);
  EXPECT_EQ(_ExpAcceleratorInterpret(nullptr, nullptr, &msg), 0);
  EXPECT_EQ(_ExpAcceleratorInterpret(nullptr, counted, nullptr), 0);
  EXPECT_EQ(_ExpAcceleratorRelease(nullptr), 0);
  // Release answers 1 for each table that was created and 0 for null.
  for (tagAccelTable* t : {counted, all, empty}) EXPECT_EQ(_ExpAcceleratorRelease(t), 1);
}

// Modifiers are written in the order Ctrl, Alt, Shift; a second chord loses the modifiers it
// shares with the first ("Ctrl+K,D") but keeps any that differ ("Ctrl+K,Alt+X").
TEST(QuelAcceleratorText, KeyTexts) {
  const uint32_t all = kCtrl | kAlt | kShift;
  struct Row {
    uint32_t first, second;
    const char16_t* text;  // null: no text
  } rows[] = {
      {kCtrl | 'K', kCtrl | 'D', u"Ctrl+K,D"},
      {kShift | VK_F5, kShift | VK_F6, u"Shift+F5,F6"},
      {kCtrl | 'K', kAlt | 'X', u"Ctrl+K,Alt+X"},
      {all | VK_PRIOR, 0, u"Ctrl+Alt+Shift+Page Up"},
      {all | VK_DELETE, 0, u"Ctrl+Alt+Shift+Delete"},
      {all | VK_F12, 0, u"Ctrl+Alt+Shift+F12"},
      {all | 'Q', 0, u"Ctrl+Alt+Shift+Q"},
      {kCtrl | VK_LEFT, kCtrl | VK_HOME, u"Ctrl+Left,Home"},
      {kCtrl | 'K', VK_PROCESSKEY, u"Ctrl+K"},  // a nameless second key adds nothing
      {0, kCtrl | 'D', nullptr},
      {kCtrl | VK_PROCESSKEY, 0, nullptr},
  };
  for (const Row& row : rows) {
    // The buffer is two units larger than the text limit and filled with '#', so a call that
    // writes nothing leaves out[0] as '#'.
    char16_t out[QUEL_ACCEL_TEXT_UNITS + 2];
    std::fill(std::begin(out), std::end(out), u'#');
    const tagAccelEntry entry = Entry(row.first, row.second, 1);
    const int result = _ExpAcceleratorString(&entry, out);
    if (!row.text) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(out[0], u'#') << "the buffer must stay untouched";
      continue;
    }
    EXPECT_EQ(result, 1);
    // Building a u16string from out relies on the call writing a terminating zero within the
    // buffer.
    EXPECT_EQ(std::u16string(out), row.text);
  }
  const tagAccelEntry entry = Entry(kCtrl | 'K', 0, 1);
  // A null entry or a null buffer gives 0.
  EXPECT_EQ(_ExpAcceleratorString(nullptr, nullptr), 0);
  EXPECT_EQ(_ExpAcceleratorString(&entry, nullptr), 0);
}

// --- Interpretation -------------------------------------------------------------------------

// What a step of a row does while the wait blocks.
struct Step {
  // kMove uses value and extra as x and y, kQuit posts a quit with value as its code, and kPost
  // posts message value to the host with VK_PROCESSKEY and extra as lParam.
  enum Kind { kKeyDown, kKeyUp, kClock, kMove, kClick, kQuit, kPost } kind;
  UINT value = 0;
  LPARAM extra = 0;
};
Step Down(UINT vk) { return {Step::kKeyDown, vk}; }
Step Up(UINT vk) { return {Step::kKeyUp, vk}; }
Step Clock(UINT ms) { return {Step::kClock, ms}; }

class QuelAccelerators : public ServedHostTest {
 protected:
  void SetUp() override {
    ServedHostTest::SetUp();
    // The host's input method starts closed; the test that needs it open opens it itself.
    ImmSetOpenStatus(ImmGetContext(host_), FALSE);
    Commands().clear();
    Answer() = {};
  }
  void TearDown() override {
    Kx2SetIdleHandler(nullptr, nullptr);
    ServedHostTest::TearDown();
  }

  // Function statics, so the capture-free onCommand lambdas can reach the log and the preset
  // answers.
  static std::vector<WPARAM>& Commands() {
    static std::vector<WPARAM> commands;
    return commands;
  }
  static std::map<WPARAM, LRESULT>& Answer() {
    static std::map<WPARAM, LRESULT> answers;
    return answers;
  }

  // Steps played one per idle call; when they run out, a WM_NULL ends any wait.
  static BOOL PlayStep(void* context) {
    auto* self = static_cast<QuelAccelerators*>(context);
    // After the last step a single WM_NULL is posted; sentinelPosted_ keeps later idle calls from
    // posting more.
    if (self->next_ >= self->steps_.size()) {
      if (!self->sentinelPosted_) PostMessageW(self->host_, WM_NULL, 0, 0);
      self->sentinelPosted_ = true;
      return TRUE;
    }
    const Step& s = self->steps_[self->next_++];
    switch (s.kind) {
      case Step::kKeyDown:
        Kx2InjectKey(s.value, TRUE);
        break;
      case Step::kKeyUp:
        Kx2InjectKey(s.value, FALSE);
        break;
      case Step::kClock:
        Kx2ClockAdvance(s.value);
        break;
      case Step::kMove:
        Kx2InjectMouseMove(static_cast<LONG>(s.value), static_cast<LONG>(s.extra));
        break;
      case Step::kClick:
        Kx2InjectMouseButton(VK_LBUTTON, TRUE);
        break;
      case Step::kQuit:
        PostQuitMessage(static_cast<int>(s.value));
        break;
      case Step::kPost:
        // This imitates a key the input method took: the real key is known only from the scan code
        // in lParam.
        PostMessageW(self->host_, s.value, VK_PROCESSKEY, s.extra);
        break;
    }
    return TRUE;
  }

  // Presses the first keys (modifiers held), retrieves them, and interprets each key-down
  // until one is not answered 0 or the keys run out; the wait then plays the steps.
  LRESULT Press(const tagAccelTable* table, std::vector<UINT> keys, std::vector<Step> steps, MSG* left,
                tagAccelPending* pending = nullptr) {
    steps_ = std::move(steps);
    next_ = 0;
    sentinelPosted_ = false;
    // All first keys go down before the idle handler is installed, so the steps start playing only
    // once interpretation waits.
    for (UINT key : keys) Kx2InjectKey(key, TRUE);
    Kx2SetIdleHandler(&PlayStep, this);
    LRESULT result = 0;
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) continue;
      // The call may replace msg with the message that ended its wait, such as WM_TIMER,
      // WM_MOUSEMOVE or a later key-down.
      result = _ExpAcceleratorInterpretWithKey(host_, table, &msg, pending);
      // The loop also stops on any message other than WM_KEYDOWN, since that shows the wait ended
      // on something else, and on the row's last first key; a modifier's key-down answered 0 lets
      // the loop go on.
      if (result != 0 || msg.message != WM_KEYDOWN || msg.wParam == keys.back()) break;
    }
    // The handler is removed first so leftover steps do not play while the keys are released.
    Kx2SetIdleHandler(nullptr, nullptr);
    *left = msg;
    // Every key the row pressed goes up again.
    for (UINT key : keys) Kx2InjectKey(key, FALSE);
    // Key-downs from the steps and the left button are released too, so no key or button stays
    // down into the next row.
    for (const Step& s : steps_)
      if (s.kind == Step::kKeyDown) Kx2InjectKey(s.value, FALSE);
    Kx2InjectMouseButton(VK_LBUTTON, FALSE);
    queltest::Pump();
    return result;
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  bool sentinelPosted_ = false;
};

// Ctrl+K has a one-chord entry (100) and two-chord entries (101, 140), so it waits for a second
// chord with a fallback: about 20 ms while Ctrl is held and about 200 ms once released; Ctrl+M has
// no one-chord entry, so its wait has no limit.
TEST_F(QuelAccelerators, Interpretation) {
  const tagAccelEntry entries[] = {
      Entry(kCtrl | 'K', kCtrl | 'D', 101), Entry(kCtrl | 'K', 0, 100),
      Entry(kCtrl | 'Q', 0, 110),           Entry(kCtrl | 'Q', 0, 111),
      Entry(kCtrl | 'M', kCtrl | 'N', 120), Entry(kShift | VK_F5, kShift | VK_F6, 130),
      Entry(kCtrl | 'K', kAlt | 'X', 140),  Entry(kCtrl | 'W', 0, 150),
  };
  tagAccelTable* table = _ExpAcceleratorCreate(entries, 8);
  // Each command is logged and answered with its preset value, 0 when none is set.
  queltest::Answers().onCommand = [](WPARAM command) {
    Commands().push_back(command);
    auto it = Answer().find(command);
    return it == Answer().end() ? LRESULT{0} : it->second;
  };
  struct Row {
    const char* name;
    std::vector<UINT> keys;  // held, the last pressed
    std::vector<Step> steps;
    std::vector<WPARAM> commands;
    LRESULT result;
    UINT left;  // the message left in the record
  };
  // For example, Ctrl+K followed by Clock(21) runs 100 and leaves WM_TIMER in the record, while
  // Clock(19) then Escape runs nothing; after release, Clock(100) plus Clock(101) reach 201 ms and
  // run 100.
  const std::vector<Row> rows = {
      {"one chord", {VK_CONTROL, 'W'}, {}, {150}, 1, WM_KEYDOWN},
      {"Ctrl held: nothing at 19 ms", {VK_CONTROL, 'K'}, {Clock(19), Down(VK_ESCAPE)}, {}, 0, WM_KEYDOWN},
      {"Ctrl held: the one-chord command at 21 ms", {VK_CONTROL, 'K'}, {Clock(21)}, {100}, 1, WM_TIMER},
      {"released: nothing at 199 ms",
       {VK_CONTROL, 'K'},
       {Up('K'), Up(VK_CONTROL), Clock(199), Down(VK_ESCAPE)},
       {},
       0,
       WM_KEYDOWN},
      {"released: the one-chord command at 201 ms, on clock steps alone",
       {VK_CONTROL, 'K'},
       {Up('K'), Up(VK_CONTROL), Clock(100), Clock(101)},
       {100},
       1,
       WM_TIMER},
      {"D in time", {VK_CONTROL, 'K'}, {Up('K'), Down('D')}, {101}, 1, WM_KEYDOWN},
      {"D with Ctrl released", {VK_CONTROL, 'K'}, {Up('K'), Up(VK_CONTROL), Down('D')}, {101}, 1, WM_KEYDOWN},
      {"no limit without a fallback", {VK_CONTROL, 'M'}, {Clock(5000), Down('N')}, {120}, 1, WM_KEYDOWN},
      {"-1 runs the next entry", {VK_CONTROL, 'Q'}, {}, {110, 111}, 1, WM_KEYDOWN},
      {"Escape", {VK_CONTROL, 'M'}, {Down(VK_ESCAPE)}, {}, 0, WM_KEYDOWN},
      {"a move to a new position",
       {VK_CONTROL, 'M'},
       {{Step::kMove, 60, 100}, {Step::kMove, 60, 100}, {Step::kMove, 80, 100}},
       {},
       0,
       WM_MOUSEMOVE},
      {"a click", {VK_CONTROL, 'M'}, {{Step::kMove, 60, 100}, {Step::kClick}}, {}, 0, WM_LBUTTONDOWN},
      {"Shift+F5,Shift+F6", {VK_SHIFT, VK_F5}, {Up(VK_F5), Down(VK_F6)}, {130}, 1, WM_KEYDOWN},
      {"Ctrl+K,Alt+X", {VK_CONTROL, 'K'}, {Up('K'), Up(VK_CONTROL), Down(VK_MENU), Down('X')}, {140}, 1, WM_SYSKEYDOWN},
      {"modifiers alone", {VK_CONTROL}, {}, {}, 0, WM_KEYDOWN},
      {"auto-repeat of the first key is dropped",
       {VK_CONTROL, 'M'},
       {Down('M'), Down('M'), Up('M'), Down('N')},
       {120},
       1,
       WM_KEYDOWN},
  };
  // Answering 110 with -1 makes the interpreter go on to the next entry with the same chord, 111,
  // so the row logs 110 then 111.
  Answer()[110] = -1;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Commands().clear();
    MSG left{};
    EXPECT_EQ(Press(table, row.keys, row.steps, &left), row.result);
    EXPECT_EQ(Commands(), row.commands);
    EXPECT_EQ(left.message, row.left) << "wParam " << left.wParam;
  }
  _ExpAcceleratorRelease(table);
}

TEST_F(QuelAccelerators, PendingRecord) {
  const tagAccelEntry entries[] = {Entry(kCtrl | 'K', kCtrl | 'D', 101), Entry(kCtrl | 'K', kAlt | 'X', 140)};
  tagAccelTable* table = _ExpAcceleratorCreate(entries, 2);
  queltest::Answers().onCommand = [](WPARAM command) {
    Commands().push_back(command);
    return LRESULT{0};
  };
  // A sequence no entry has is stored, as pressed, and 0 leaves its key for the host.
  tagAccelPending pending{};
  MSG left{};
  // Ctrl was released before Z, so the pair is stored as Ctrl+K then a bare Z, and Z itself is
  // left in the record for the host.
  EXPECT_EQ(Press(table, {VK_CONTROL, 'K'}, {Up('K'), Up(VK_CONTROL), Down('Z')}, &left, &pending), 0);
  EXPECT_EQ(pending.firstChord, kCtrl | 'K');
  EXPECT_EQ(pending.secondChord, static_cast<uint32_t>('Z'));
  EXPECT_EQ(left.wParam, static_cast<WPARAM>('Z'));
  // A filled record is not overwritten: the next unknown sequence is just consumed.
  EXPECT_EQ(Press(table, {VK_CONTROL, 'K'}, {Up('K'), Down('Y')}, &left, &pending), 1);
  EXPECT_EQ(pending.secondChord, static_cast<uint32_t>('Z'));
  // A pending pair is matched as pressed (Ctrl added when it was up), the message unread;
  // its send's answer is kept.
  MSG unrelated{host_, WM_MOUSEMOVE, 0, 0};
  // The bare D matches Ctrl+K,Ctrl+D because Ctrl is added to a second key that was pressed
  // without it; both commands are answered 0, so the calls return 0.
  pending = {kCtrl | 'K', 'D'};
  EXPECT_EQ(_ExpAcceleratorInterpretWithKey(host_, table, &unrelated, &pending), 0);
  pending = {kCtrl | 'K', kAlt | 'X'};
  EXPECT_EQ(_ExpAcceleratorInterpretWithKey(host_, table, &unrelated, &pending), 0);
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{101, 140}));
  // A known first chord with no matching second gives 1, while an unknown first chord such as
  // Ctrl+J gives 0.
  pending = {kCtrl | 'K', 'Q'};
  EXPECT_EQ(_ExpAcceleratorInterpretWithKey(host_, table, &unrelated, &pending), 1);
  pending = {kCtrl | 'J', 'Q'};
  EXPECT_EQ(_ExpAcceleratorInterpretWithKey(host_, table, &unrelated, &pending), 0);
  _ExpAcceleratorRelease(table);
}

TEST_F(QuelAccelerators, ComposingNeverMatches) {
  const tagAccelEntry entries[] = {Entry(kCtrl | 'W', 0, 150)};
  tagAccelTable* table = _ExpAcceleratorCreate(entries, 1);
  // The composing flag alone is set; with it set, Ctrl+W logs nothing and the call answers 0.
  _ExpImSystemInformation()->composing = 1;
  MSG left{};
  EXPECT_EQ(Press(table, {VK_CONTROL, 'W'}, {}, &left), 0);
  EXPECT_TRUE(Commands().empty());
  _ExpAcceleratorRelease(table);
}

TEST_F(QuelAccelerators, KeysTheInputMethodTook) {
  const tagAccelEntry entries[] = {Entry(kCtrl | 'K', 0, 160), Entry(kCtrl | 'J', kCtrl | 'K', 161)};
  tagAccelTable* table = _ExpAcceleratorCreate(entries, 2);
  queltest::Answers().onCommand = [](WPARAM command) {
    Commands().push_back(command);
    return LRESULT{1};
  };
  // The high bit marks Ctrl as down for the thread, since the hidden key carries no modifier state
  // of its own.
  Kx2SetThreadKeyState(VK_CONTROL, 0x80);
  // A key known only by its scan code: found through request 561 when the host asks for it.
  MSG hidden{host_, WM_KEYDOWN, VK_PROCESSKEY, static_cast<LPARAM>(0x25) << 16};
  // The scan-code lookup is used only when the host's answer asks for it: 0 leaves the key
  // unmatched, 1 matches it as K and runs 160.
  queltest::Answers().traceByScanCode = 0;
  EXPECT_EQ(_ExpAcceleratorInterpret(host_, table, &hidden), 0);
  queltest::Answers().traceByScanCode = 1;
  EXPECT_EQ(_ExpAcceleratorInterpret(host_, table, &hidden), 1);
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{160}));
  // Only with language 2048.
  Control(0x0004, 0x0008, 1041);
  EXPECT_EQ(_ExpAcceleratorInterpret(host_, table, &hidden), 0);
  Control(0x0004, 0x0008, 2048);
  // Ctrl is cleared so that the Ctrl which Press injects is the only one held during the wait.
  Kx2SetThreadKeyState(VK_CONTROL, 0);
  // In the wait, a taken K is found by its scan code's character.
  Commands().clear();
  MSG left{};
  // During the wait, a posted VK_PROCESSKEY key-down with the same scan code completes
  // Ctrl+J,Ctrl+K and runs 161.
  EXPECT_EQ(Press(table, {VK_CONTROL, 'J'}, {{Step::kPost, WM_KEYDOWN, static_cast<LPARAM>(0x25) << 16}}, &left), 1);
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{161}));
  _ExpAcceleratorRelease(table);
}

TEST_F(QuelAccelerators, JapaneseMethodOpenCtrlSStillRuns) {
  const tagAccelEntry entries[] = {Entry(kCtrl | 'S', 0, 170)};
  tagAccelTable* table = _ExpAcceleratorCreate(entries, 1);
  queltest::Answers().onCommand = [](WPARAM command) {
    Commands().push_back(command);
    return LRESULT{0};
  };
  ImmSetOpenStatus(ImmGetContext(host_), TRUE);
  // With the method open, the script has it take Ctrl+S while composing "s", so Ctrl+S arrives
  // only as VK_PROCESSKEY.
  Kx2ImeScript* script = Kx2ImeScriptParse("key S ctrl comp \"s\"\n", 20);
  Kx2ImeScriptStep(script);
  MSG msg{};
  bool taken = false;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_PROCESSKEY) {
      taken = true;
      // The call returns 1 here even though the command is answered 0.
      EXPECT_EQ(_ExpAcceleratorInterpret(host_, table, &msg), 1);
    }
  }
  Kx2ImeScriptFree(script);
  EXPECT_TRUE(taken) << "the method should have taken Ctrl+S";
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{170}));
  _ExpAcceleratorRelease(table);
}

// The host's own loop: a quit met in the wait ends it with its code; a command answered 0
// from the wait consumes the key that chose it.
class QuelAcceleratorLoop : public ServedHostTest {
 protected:
  struct Script {
    std::vector<std::function<void()>> steps;
    size_t next = 0;
  };
  // Each idle call runs one scripted step; after the last one it does nothing and still returns
  // TRUE.
  static BOOL Next(void* context) {
    auto* script = static_cast<Script*>(context);
    if (script->next < script->steps.size()) script->steps[script->next++]();
    return TRUE;
  }
};

TEST_F(QuelAcceleratorLoop, QuitAndAnswersOfZero) {
  ASSERT_TRUE(vantorel::edit::RegisterEditClass());
  HWND edit = vantorel::edit::CreateEditWindow(20, 20, 300, 60);
  ShowWindow(edit, SW_SHOW);
  SetFocus(edit);
  ImmAssociateContext(edit, nullptr);  // plain typing
  std::vector<std::string> journal;
  vantorel::edit::SetJournal(edit, [&](const std::string& line) { journal.push_back(line); });
  vantorel::edit::SetAccelerators(edit, {Entry(kCtrl | 'K', kCtrl | 'D', 101), Entry(kCtrl | 'M', kCtrl | 'N', 102)});
  queltest::HostPump();
  Script script;
  auto press = [](UINT vk) {
    Kx2InjectKey(vk, TRUE);
    Kx2InjectKey(vk, FALSE);
  };
  // Ctrl+K then a bare D completes command 101, E is typed with no modifier, and Ctrl+M starts a
  // wait with no time limit that the quit ends.
  script.steps = {[] { Kx2InjectKey(VK_CONTROL, TRUE); },
                  [&] { press('K'); },
                  [] { Kx2InjectKey(VK_CONTROL, FALSE); },
                  [&] { press('D'); },
                  [&] { press('E'); },
                  [] { Kx2InjectKey(VK_CONTROL, TRUE); },
                  [&] { press('M'); },
                  [] { PostQuitMessage(7); }};
  Kx2SetIdleHandler(&Next, &script);
  EXPECT_EQ(vantorel::edit::RunMessageLoop(), 7);
  Kx2SetIdleHandler(nullptr, nullptr);
  // The script leaves Ctrl down, so it is released here before the final pump.
  Kx2InjectKey(VK_CONTROL, FALSE);
  queltest::HostPump();
  // Only "e" is typed, because D completed the chord; the journal checks that 101 ran exactly
  // once.
  EXPECT_EQ(vantorel::edit::Text(edit), u"e") << "D chose the command and must not be typed";
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "command 101"), 1);
  DestroyWindow(edit);
}

// Ctrl+Alt chords are AltGr keys: Alt comes as an ordinary key under Ctrl, so a host loop
// that hands the accelerators its key-downs and dispatches the rest gets the command, and
// letting go of Alt afterwards does not put the window into menu mode.
int g_keyMenus = 0;
// The host's original procedure, which CountKeyMenus forwards every message to after counting
// SC_KEYMENU system commands.
WNDPROC g_hostProc = nullptr;
LRESULT CALLBACK CountKeyMenus(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) ++g_keyMenus;
  return CallWindowProcW(g_hostProc, hwnd, message, wParam, lParam);
}
// Each call counts a turn and presses Escape on the first ten; the test expects no turn at all,
// since only a modal run such as a menu would reach it here.
BOOL LeaveMenuMode(void* context) {
  auto* turns = static_cast<int*>(context);
  if ((*turns)++ < 10) Kx2InjectKeyStroke(VK_ESCAPE);
  return *turns < 10;
}

TEST_F(QuelAccelerators, ACtrlAltChordRunsItsCommandAndLeavesNoMenuMode) {
  const tagAccelEntry entries[] = {Entry(kCtrl | kAlt | 'D', 0, 160)};
  tagAccelTable* table = _ExpAcceleratorCreate(entries, 1);
  queltest::Answers().onCommand = [](WPARAM command) {
    Commands().push_back(command);
    return LRESULT{0};
  };
  g_keyMenus = 0;
  // The host is subclassed for this test only; the original procedure is restored before the
  // checks.
  g_hostProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountKeyMenus)));
  int turns = 0;
  Kx2SetIdleHandler(&LeaveMenuMode, &turns);  // a menu run that should not begin is left
  const UINT chord[] = {VK_CONTROL, VK_MENU, 'D'};
  for (UINT key : chord) Kx2InjectKey(key, TRUE);
  // The keys go up in reverse order: D, then Alt, then Ctrl.
  for (size_t i = 3; i-- > 0;) Kx2InjectKey(chord[i], FALSE);
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    const bool keyDown = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    // Key-downs the accelerators take are not dispatched; all other messages are translated and
    // dispatched, as a host's loop would do.
    if (keyDown && _ExpAcceleratorInterpret(host_, table, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  Kx2SetIdleHandler(nullptr, nullptr);
  SetWindowLongPtrW(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_hostProc));
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{160}));
  // No SC_KEYMENU reached the host, so releasing Alt after the chord started no menu.
  EXPECT_EQ(g_keyMenus, 0);
  EXPECT_EQ(turns, 0) << "no menu run";
  _ExpAcceleratorRelease(table);
}

}  // namespace

}  // namespace quel_accelerators_test
