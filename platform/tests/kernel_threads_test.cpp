// Threads, events, waits, the test clock, memory blocks, environment and command line.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "kx2/Clock.h"
#include "win/kernel.h"

namespace kernel_threads_test {

namespace {

// Returns 42 only if the event passed as the parameter is set within five seconds, else 1, so the
// exit code tells the creator whether its SetEvent reached the thread.
DWORD WINAPI WaitThenReturn(LPVOID param) {
  HANDLE go = static_cast<HANDLE>(param);
  return WaitForSingleObject(go, 5000) == WAIT_OBJECT_0 ? 42 : 1;
}

TEST(KernelThreads, ThreadsSignalWhenTheyEndAndKeepTheirExitCode) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, WaitThenReturn, go, 0, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(t), id);
  DWORD code = 0;
  // Before the event is set the thread is blocked inside WaitThenReturn, so its exit code must
  // still read STILL_ACTIVE and a zero-timeout wait on its handle must time out.
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(t, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(go);
  // The handle signals only when the thread ends, and 42 then shows the wait inside the thread saw
  // the event.
  EXPECT_EQ(WaitForSingleObject(t, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 42u);
  CloseHandle(t);
  CloseHandle(go);

  // A suspended thread runs only once resumed; ExitThread sets the code.
  static std::atomic<bool> ran{false};
  // The lambda has no captures, so it converts to a thread routine, which is why the flag is
  // static. ExitThread ends the thread before the lambda could return, so 7 is the only exit code
  // it can leave.
  auto body = [](LPVOID) -> DWORD {
    ran = true;
    ExitThread(7);
  };
  t = CreateThread(nullptr, 0, body, nullptr, CREATE_SUSPENDED, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_FALSE(ran);
  // ResumeThread returns the suspend count before the call: 1 from CREATE_SUSPENDED, which this
  // call drops to 0 so the body runs.
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 7u);
  CloseHandle(t);
}

// A library's per-thread cleanup that takes a while, as a logging library's does when it
// frees the thread's record under its own lock.
std::atomic<bool> cleanedUp{false};
// Spins for 30 ms before setting the flag, so a handle that signalled before this cleanup finished
// would be seen with cleanedUp still false.
void SlowCleanup() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
  while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
  cleanedUp = true;
}

TEST(KernelThreads, AThreadSignalsOnlyAfterItsLibrariesCleanedUpAfterIt) {
  static pthread_key_t key;
  ASSERT_EQ(pthread_key_create(&key, [](void*) { SlowCleanup(); }), 0);
  struct ThreadLocalRecord {
    ~ThreadLocalRecord() { SlowCleanup(); }
  };
  // Three ways a thread leaves data to clean up: a key value with a plain return, a thread_local
  // object with a destructor, and a key value followed by ExitThread. The first returns
  // pthread_setspecific's result, 0 on success, as its exit code.
  const LPTHREAD_START_ROUTINE bodies[] = {
      [](LPVOID) -> DWORD { return pthread_setspecific(key, &key); },
      [](LPVOID) -> DWORD {
        static thread_local ThreadLocalRecord record;
        (void)&record;
        return 0;
      },
      [](LPVOID) -> DWORD {
        pthread_setspecific(key, &key);
        ExitThread(0);
      },
  };
  for (LPTHREAD_START_ROUTINE body : bodies) {
    // Reset each round so a flag left by the previous thread cannot pass the check after the wait.
    cleanedUp = false;
    HANDLE t = CreateThread(nullptr, 0, body, nullptr, 0, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(cleanedUp);
    CloseHandle(t);
  }
  pthread_key_delete(key);
}

TEST(KernelThreads, EventsResetAsTheirKindSays) {
  HANDLE autoReset = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  HANDLE manual = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  // The auto-reset event starts signalled and the first wait consumes it, so the second times out;
  // the manual event stays signalled until ResetEvent.
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  ResetEvent(manual);
  HANDLE both[2] = {autoReset, manual};
  // Wait-any reports index 1 once the manual event is set. Wait-all still times out because the
  // auto-reset event was consumed above, and succeeds only after it is set again.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(manual);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(autoReset);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_OBJECT_0));

  HANDLE named = CreateEventW(nullptr, TRUE, FALSE, u"kx2-test-event");
  EXPECT_EQ(GetLastError(), 0u);
  // A second create with the same name opens the existing event and reports ERROR_ALREADY_EXISTS,
  // so setting `again` signals `named`.
  HANDLE again = CreateEventW(nullptr, TRUE, FALSE, u"kx2-test-event");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  SetEvent(again);
  EXPECT_EQ(WaitForSingleObject(named, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  for (HANDLE h : {autoReset, manual, named, again}) CloseHandle(h);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(KernelClock, ManualClockDrivesTheTickCountAndListeners) {
  // Starting 16 below 2^32, advancing 0x20 gives 0x100000010; GetTickCount keeps only the low 32
  // bits, 0x10, while GetTickCount64 and the listener see the full value.
  Kx2ClockSetManual(TRUE, 0xFFFFFFF0ull);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  static ULONGLONG seen = 0;
  auto listener = [](ULONGLONG now, void*) { seen = now; };
  Kx2ClockAddListener(listener, nullptr);
  Kx2ClockAdvance(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u);  // wraps at 32 bits, as on Windows
  EXPECT_EQ(GetTickCount64(), 0x100000010ull);
  EXPECT_EQ(seen, 0x100000010ull);
  Kx2ClockRemoveListener(listener, nullptr);
  Kx2ClockSetManual(FALSE, 0);
  EXPECT_FALSE(Kx2ClockIsManual());
}

TEST(KernelTime, FileTimeConversionsRoundTrip) {
  // Fields in SYSTEMTIME order: year, month, day of week (0 here, filled in on the way back), day,
  // hour, minute, second, milliseconds.
  SYSTEMTIME st = {2010, 3, 0, 4, 5, 6, 7, 890};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  SYSTEMTIME back;
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wDayOfWeek, 4);  // a Thursday
  EXPECT_EQ(back.wMilliseconds, 890);
  EXPECT_EQ(back.wSecond, 7);
  WORD date, time;
  ASSERT_TRUE(FileTimeToDosDateTime(&ft, &date, &time));
  // DOS dates pack years since 1980 (30), month (3) and day (4); DOS times pack hour (5), minute
  // (6) and seconds halved, 7 / 2 = 3, so odd seconds are lost.
  EXPECT_EQ(date, (30 << 9) | (3 << 5) | 4);
  EXPECT_EQ(time, (5 << 11) | (6 << 5) | 3);
  FILETIME epoch = {0, 0};
  EXPECT_FALSE(FileTimeToDosDateTime(&epoch, &date, &time));  // before 1980
  // 2011 is not a leap year, so 29 February is refused.
  SYSTEMTIME bad = {2011, 2, 0, 29, 0, 0, 0, 0};
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
  FILETIME unix = {0xD53E8000u, 0x019DB1DEu};  // 1970-01-01
  ASSERT_TRUE(FileTimeToSystemTime(&unix, &back));
  EXPECT_EQ(back.wYear, 1970);
  EXPECT_EQ(back.wDayOfWeek, 4);
}

TEST(KernelMemory, MoveableBlocksLockAndGrow) {
  // GHND asks for a moveable, zero-filled block, so every byte up to the last reads 0.
  HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 16u);
  auto* p = static_cast<char*>(GlobalLock(h));
  EXPECT_EQ(p[15], 0);
  std::memcpy(p, "abc", 3);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
  // Unlocking the only lock returns FALSE with last error 0, meaning the block is now unlocked,
  // not that the call failed.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), 0u);
  // Growing a moveable block keeps its handle and contents, and GMEM_ZEROINIT zeroes the added
  // bytes; GlobalHandle maps the locked pointer back to that handle.
  ASSERT_EQ(GlobalReAlloc(h, 4096, GMEM_ZEROINIT), h);
  p = static_cast<char*>(GlobalLock(h));
  EXPECT_EQ(std::string(p, 3), "abc");
  EXPECT_EQ(p[4095], 0);
  EXPECT_EQ(GlobalHandle(p), h);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);  // a freed handle is refused, not dereferenced

  HLOCAL fixed = LocalAlloc(LPTR, 8);
  EXPECT_EQ(LocalLock(fixed), fixed);
  EXPECT_EQ(LocalSize(fixed), 8u);
  EXPECT_EQ(LocalFree(fixed), nullptr);
}

TEST(KernelEnvironment, NamesIgnoreCaseAndExpansionKeepsUnknowns) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"Kx2_Test_Var", u"value"));
  WCHAR buf[32];
  EXPECT_EQ(GetEnvironmentVariableW(u"KX2_TEST_VAR", buf, 32), 5u);
  EXPECT_EQ(std::u16string(buf), u"value");
  // A 3-char buffer cannot hold "value"; the call returns 6, the size needed with the terminator.
  EXPECT_EQ(GetEnvironmentVariableW(u"kx2_test_var", buf, 3), 6u);
  // 18 is the 17 chars of the result plus its terminator; %NOPE_X% names no variable and the
  // trailing % has no partner, so both are copied as written.
  EXPECT_EQ(ExpandEnvironmentStringsW(u"a%KX2_TEST_VAR%b%NOPE_X%c%", buf, 32), 18u);
  EXPECT_EQ(std::u16string(buf), u"avalueb%NOPE_X%c%");
  ASSERT_TRUE(SetEnvironmentVariableW(u"KX2_TEST_VAR", nullptr));
  EXPECT_EQ(GetEnvironmentVariableW(u"Kx2_Test_Var", buf, 32), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}

TEST(KernelCommandLine, SplitsByTheWindowsRules) {
  struct Case {
    const char16_t* line;
    std::vector<std::u16string> args;
  } cases[] = {
      {u"\"C:\\Program Files\\a.exe\" x \"y z\"", {u"C:\\Program Files\\a.exe", u"x", u"y z"}},
      {u"p a\\\\\\\"b c\\d", {u"p", u"a\\\"b", u"c\\d"}},
      {u"p \"a\\\\\" b", {u"p", u"a\\", u"b"}},
      {u"p \"a\"\"b\"  \"\"", {u"p", u"a\"b", u""}},
      {u"C:\\dir\\p.exe\targ", {u"C:\\dir\\p.exe", u"arg"}},
  };
  // The cases cover quotes grouping spaces; three backslashes before a quote giving one backslash
  // and a literal quote; two before a closing quote giving one backslash while the quote still
  // closes; a doubled quote inside quotes giving one quote, and a bare "" giving an empty
  // argument; a tab separating like a space.
  for (const Case& c : cases) {
    int n = 0;
    LPWSTR* argv = CommandLineToArgvW(c.line, &n);
    ASSERT_NE(argv, nullptr);
    std::vector<std::u16string> got(argv, argv + n);
    EXPECT_EQ(got, c.args);
    // The array ends with a null pointer after the n arguments, and a single LocalFree releases
    // it.
    EXPECT_EQ(argv[n], nullptr);
    LocalFree(argv);
  }
  int n = 0;
  LPWSTR* own = CommandLineToArgvW(GetCommandLineW(), &n);
  EXPECT_GE(n, 1);
  EXPECT_EQ(std::u16string(own[0]).substr(1, 2), u":\\");  // the program as a Windows path
  LocalFree(own);

  // After Kx2SetCommandLine, GetCommandLineW returns the new line, which splits into three
  // arguments with "a b" kept whole.
  Kx2SetCommandLine(u"\"C:\\host.exe\" -x \"a b\"");
  own = CommandLineToArgvW(GetCommandLineW(), &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::u16string(own[2]), u"a b");
  LocalFree(own);

  OSVERSIONINFOW v = {sizeof v};
  ASSERT_TRUE(GetVersionExW(&v));
  EXPECT_EQ(v.dwMajorVersion, 6u);
}

}  // namespace

}  // namespace kernel_threads_test
