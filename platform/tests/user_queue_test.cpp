// Queues, timers on the test clock, CBT and WinEvent hooks, the idle handler.
#include "user_test_support.h"

namespace user_queue_test {

namespace {

using usertest::Journal;
using usertest::MessagesOf;
using usertest::WindowTest;

using UserQueue = WindowTest;

TEST_F(UserQueue, PostedMessagesComeInOrderThroughFiltersAndQuitComesLast) {
  HWND w = Make(WS_POPUP);
  PostMessageW(w, WM_USER + 1, 1, 0);
  // A null window makes this a thread message, with msg.hwnd null when it is retrieved.
  PostMessageW(nullptr, WM_USER + 2, 2, 0);
  // The quit is posted before WM_USER + 3, yet it is retrieved only after every posted message,
  // including that later one.
  PostQuitMessage(7);
  PostMessageW(w, WM_USER + 3, 3, 0);
  MSG msg;
  // A range filter takes WM_USER + 3 out of the queue first, even though it was posted last.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  // An hwnd of -1 limits the look to messages posted with a null window, so WM_USER + 1 for w is
  // passed over.
  ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2)) << "thread messages only";
  EXPECT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  EXPECT_EQ(msg.hwnd, w);
  EXPECT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
  // GetMessageW returns FALSE for WM_QUIT, and wParam carries the 7 given to PostQuitMessage.
  EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  // The quit is reported once. After it is retrieved, nothing is left.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // Messages for a window go with it.
  PostMessageW(w, WM_USER, 0, 0);
  // Destroying w discards the WM_USER still queued for it.
  DestroyWindow(w);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A long queue is kept in pieces: taking from its middle, purging a window's messages and
// posting on afterwards keep the order across the pieces' seams.
TEST_F(UserQueue, LongQueuesKeepTheirOrderThroughMiddleTakesAndPurges) {
  HWND kept = Make(WS_POPUP);
  HWND purged = Make(WS_POPUP);
  constexpr WPARAM kPosts = 1500;
  // Post i goes to purged when i is a multiple of 3 and to kept otherwise, and it is WM_USER + 1
  // when i is odd. For example, 3 goes to purged as WM_USER + 1 and 4 goes to kept as WM_USER.
  for (WPARAM i = 0; i < kPosts; ++i) PostMessageW(i % 3 ? kept : purged, i % 2 ? WM_USER + 1 : WM_USER, i, 0);
  MSG msg;
  // Every odd post, from the middle, in order: the even ones stay behind.
  for (WPARAM i = 1; i < kPosts; i += 2) {
    // The filter takes only the odd posts, skipping the even ones queued ahead of them, which stay
    // where they are.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
    ASSERT_EQ(msg.wParam, i);
  }
  // Only even posts remain now. Destroying purged drops those whose index is a multiple of 3, that
  // is, the multiples of 6.
  DestroyWindow(purged);
  for (WPARAM i = kPosts; i < kPosts + 300; ++i) PostMessageW(kept, WM_USER, i, 0);
  std::vector<WPARAM> expected;
  // The expected order is the even indices not divisible by 3 (2, 4, 8, 10, ...), followed by the
  // 300 later posts in posting order.
  for (WPARAM i = 0; i < kPosts; i += 2)
    if (i % 3) expected.push_back(i);
  for (WPARAM i = kPosts; i < kPosts + 300; ++i) expected.push_back(i);
  std::vector<WPARAM> got;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) got.push_back(msg.wParam);
  EXPECT_EQ(got, expected);
}

// A look that leaves a post in place leaves it counted, wherever the queue keeps it then.
TEST_F(UserQueue, QueueStatusCountsAPostALookLeftInPlace) {
  HWND w = Make(WS_POPUP);
  // Pumping drains whatever creating the window queued, so the status starts at zero.
  usertest::Pump();
  EXPECT_EQ(GetQueueStatus(QS_POSTMESSAGE), 0u);
  PostMessageW(w, WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  // The high word of GetQueueStatus reports the types currently in the queue, so a post that a
  // PM_NOREMOVE look left behind still shows there.
  EXPECT_NE(GetQueueStatus(QS_POSTMESSAGE) >> 16, 0u);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(GetQueueStatus(QS_POSTMESSAGE), 0u);
}

TEST_F(UserQueue, MessageTimeIsTheClockWhenPosted) {
  HWND w = Make(WS_POPUP);
  PostMessageW(w, WM_USER, 0, 0);
  Kx2ClockAdvance(250);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // GetMessageTime reports when the message was posted, which is 250 ms behind the clock now.
  EXPECT_EQ(static_cast<ULONGLONG>(GetMessageTime()), Kx2ClockNow() - 250);
}

std::vector<UINT_PTR>* g_timerCalls;

TEST_F(UserQueue, TimersFireOnlyOnceTheClockPassesThemAndWhenNothingElseWaits) {
  HWND w = Make(WS_POPUP);
  ASSERT_EQ(SetTimer(w, 5, 100, nullptr), 5u);
  MSG msg;
  // At 99 ms the clock is one short of the 100 ms period, so no WM_TIMER is due yet.
  Kx2ClockAdvance(99);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // At exactly 100 ms the timer is due, but the message posted next still comes out ahead of it.
  Kx2ClockAdvance(1);
  PostMessageW(w, WM_USER, 0, 0);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER)) << "a posted message goes before the timer";
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.wParam, 5u);
  // The retrieval at 100 ms starts a new period that would end at 200 ms, and the clock has not
  // moved since.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "the next period starts at retrieval";
  Kx2ClockAdvance(1000);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // Being 1000 ms late covers ten periods but still yields a single WM_TIMER.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "late timers do not pile up";
  EXPECT_TRUE(KillTimer(w, 5));
  // A second KillTimer for id 5 fails because that timer is already gone.
  EXPECT_FALSE(KillTimer(w, 5));

  // A timer procedure runs through DispatchMessageW instead of the window.
  std::vector<UINT_PTR> calls;
  g_timerCalls = &calls;
  // With a null window and id 0, SetTimer returns a fresh id, and the procedure receives that id
  // as timer.
  UINT_PTR id = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR timer, DWORD) { g_timerCalls->push_back(timer); });
  ASSERT_NE(id, 0u);
  Kx2ClockAdvance(50);
  usertest::Pump();
  // After 50 ms and one pump, the procedure has run exactly once.
  EXPECT_EQ(calls, (std::vector<UINT_PTR>{id}));
  KillTimer(nullptr, id);
  // Another thread's window cannot carry this thread's timer; a destroyed window drops its own.
  SetTimer(w, 9, 10, nullptr);
  DestroyWindow(w);
  Kx2ClockAdvance(20);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

// The handles are kept globally so each procedure can pass its own handle to CallNextHookEx.
HHOOK g_first, g_second;
std::vector<std::string>* g_hookLog;

LRESULT CALLBACK FirstHook(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_CREATEWND) {
    auto* cbt = reinterpret_cast<CBT_CREATEWNDW*>(l);
    // cx is 20 here, from Make's rect, because this hook runs before SecondHook changes it. "live"
    // shows the window handle is already valid during HCBT_CREATEWND.
    g_hookLog->push_back("first:" + std::to_string(cbt->lpcs->cx) + ":" +
                         (IsWindow(reinterpret_cast<HWND>(w)) ? "live" : "dead"));
    // A marker entry in the window's journal lets the test check that the hook ran before
    // WM_NCCREATE.
    usertest::Journal().push_back({reinterpret_cast<HWND>(w), 0xFFFF, 0, 0});
  }
  return CallNextHookEx(g_first, code, w, l);
}

LRESULT CALLBACK SecondHook(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_CREATEWND) {
    auto* cbt = reinterpret_cast<CBT_CREATEWNDW*>(l);
    g_hookLog->push_back("second");
    // A nonzero return from HCBT_CREATEWND refuses the creation, so Make returns null.
    if (cbt->lpcs->cx == 13) return 1;  // refuses this one
    cbt->lpcs->cx = 77;                 // and resizes the others
  }
  return CallNextHookEx(g_second, code, w, l);
}

TEST_F(UserQueue, CbtHooksSeeCreationBeforeNcCreateAndCanRefuseIt) {
  std::vector<std::string> log;
  g_hookLog = &log;
  g_second = SetWindowsHookExW(WH_CBT, &SecondHook, nullptr, GetCurrentThreadId());
  // Installed last, FirstHook runs first and logs the width before SecondHook changes it.
  g_first = SetWindowsHookExW(WH_CBT, &FirstHook, nullptr, GetCurrentThreadId());  // newest runs first
  ASSERT_NE(g_first, nullptr);
  HWND w = Make(WS_POPUP, nullptr, RECT{0, 0, 20, 20});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"first:20:live", "second"}));
  EXPECT_EQ(MessagesOf(w).at(0), 0xFFFFu) << "the hook runs before WM_NCCREATE";
  EXPECT_EQ(MessagesOf(w).at(1), static_cast<UINT>(WM_NCCREATE));
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 77) << "the hook's change to the record holds";
  const UINT before = Kx2LiveWindowCount();
  EXPECT_EQ(Make(WS_POPUP, nullptr, RECT{0, 0, 13, 13}), nullptr);
  // A refused creation leaves no window behind, so the live count is unchanged.
  EXPECT_EQ(Kx2LiveWindowCount(), before);
  EXPECT_TRUE(UnhookWindowsHookEx(g_first));
  EXPECT_TRUE(UnhookWindowsHookEx(g_second));
  // Unhooking a handle a second time fails with ERROR_INVALID_HOOK_HANDLE.
  EXPECT_FALSE(UnhookWindowsHookEx(g_second));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE));
  // A WH_KEYBOARD hook with thread id 0 is expected to be refused with null.
  EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD, &FirstHook, nullptr, 0), nullptr);
}

struct WinEventSeen {
  DWORD event;
  HWND hwnd;
  LONG object;
};
std::vector<WinEventSeen>* g_events;

TEST_F(UserQueue, WinEventsReachTheHookOnlyWhenTheInstallingThreadPumps) {
  std::vector<WinEventSeen> seen;
  g_events = &seen;
  HWINEVENTHOOK hook = SetWinEventHook(
      EVENT_OBJECT_REORDER, EVENT_OBJECT_REORDER, nullptr,
      [](HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG, DWORD, DWORD) {
        g_events->push_back({event, hwnd, object});
      },
      0, 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  HWND parent = Make(WS_POPUP);
  HWND a = Make(WS_CHILD | WS_VISIBLE, parent), b = Make(WS_CHILD | WS_VISIBLE, parent);
  (void)b;
  MSG msg;
  // This peek delivers the events from creating the windows, which are then cleared.
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  seen.clear();
  // Moving a from the top to the bottom of parent's children changes their order, which queues one
  // reorder event for this thread.
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(seen.empty()) << "out of context: nothing runs inside SetWindowPos";
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, static_cast<DWORD>(EVENT_OBJECT_REORDER));
  EXPECT_EQ(seen[0].hwnd, parent) << "the container whose children moved";
  EXPECT_EQ(seen[0].object, OBJID_WINDOW);
  seen.clear();
  // a is already at the bottom, so the order does not change and no event is raised.
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // already there
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_TRUE(seen.empty());
  // This move does queue an event, but unhooking before the next peek drops it.
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(UnhookWinEvent(hook));
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_TRUE(seen.empty()) << "events queued before unhooking are dropped";
  // The handle was already unhooked, so a second UnhookWinEvent fails.
  EXPECT_FALSE(UnhookWinEvent(hook));
}

// Context for the idle handlers: calls counts their runs, and window is where the second handler
// posts.
struct IdleScript {
  int calls = 0;
  HWND window = nullptr;
};

TEST_F(UserQueue, IdleHandlerDrivesABlockingLoopWithClockSteps) {
  IdleScript script;
  script.window = Make(WS_POPUP);
  SetTimer(script.window, 1, 300, nullptr);
  // The handler runs whenever GetMessageW finds nothing, and each run advances the clock 100 ms.
  // The 300 ms timer therefore comes due after the third run, which makes calls equal 3.
  Kx2SetIdleHandler(
      [](void* context) -> BOOL {
        auto* s = static_cast<IdleScript*>(context);
        ++s->calls;
        Kx2ClockAdvance(100);
        return TRUE;
      },
      &script);
  MSG msg;
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(script.calls, 3);
  // A handler that answers FALSE is removed after it runs.
  Kx2SetIdleHandler(
      [](void* context) -> BOOL {
        // The post gives WaitMessage something to return for. Returning FALSE removes the handler,
        // which is why setting null below is expected to return null.
        PostMessageW(static_cast<IdleScript*>(context)->window, WM_USER, 0, 0);
        return FALSE;
      },
      &script);
  // With the timer gone, the handler's post is the only thing that can end the wait.
  KillTimer(script.window, 1);
  EXPECT_TRUE(WaitMessage());
  EXPECT_EQ(Kx2SetIdleHandler(nullptr, nullptr), nullptr);
  // Pumping drains the WM_USER the handler posted.
  usertest::Pump();
}

TEST_F(UserQueue, TranslateMessageMakesCharactersFromKeys) {
  HWND w = Make(WS_POPUP | WS_VISIBLE);
  // Focus sends the injected keys to w.
  SetFocus(w);
  // The journal is cleared so the scan below sees only the keystrokes' messages.
  Journal().clear();
  // Shift is held for 'A', giving uppercase, and released before 'B', giving lowercase.
  Kx2InjectKey(VK_SHIFT, TRUE);
  Kx2InjectKeyStroke('A');
  Kx2InjectKey(VK_SHIFT, FALSE);
  Kx2InjectKeyStroke('B');
  usertest::Pump();
  std::u16string typed;
  for (auto& e : Journal())
    if (e.message == WM_CHAR) typed += static_cast<char16_t>(e.wParam);
  EXPECT_EQ(typed, u"Ab");
}

}  // namespace

}  // namespace user_queue_test
