// LockFileEx's shared locks, as Windows documents them: shared locks overlap each other and
// an exclusive lock of their own handle; an exclusive lock overlaps nothing; a shared range
// is read by everyone and written by no one; and another process sees the same.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "file_test_support.h"
#include "win/fileapi.h"

namespace file_lock_shared_test {

namespace {

constexpr DWORD kShared = LOCKFILE_FAIL_IMMEDIATELY;
constexpr DWORD kExclusive = LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK;

class FileLockShared : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    Put("lock", std::string(64, 'x'));
  }
  HANDLE Open(DWORD access = GENERIC_READ | GENERIC_WRITE) {
    HANDLE h = CreateFileW(u"C:\\lock", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    return h;
  }
  static BOOL Lock(HANDLE h, DWORD flags, DWORD offset, DWORD length) {
    OVERLAPPED at = {};
    at.Offset = offset;
    return LockFileEx(h, flags, 0, length, 0, &at);
  }
  static BOOL Unlock(HANDLE h, DWORD offset, DWORD length) {
    OVERLAPPED at = {};
    at.Offset = offset;
    return UnlockFileEx(h, 0, length, 0, &at);
  }
  static bool ReadAt(HANDLE h, DWORD offset) {
    OVERLAPPED at = {};
    at.Offset = offset;
    char c = 0;
    DWORD got = 0;
    return ReadFile(h, &c, 1, &got, &at) && got == 1;
  }
  static bool WriteAt(HANDLE h, DWORD offset) {
    OVERLAPPED at = {};
    at.Offset = offset;
    DWORD put = 0;
    return WriteFile(h, "y", 1, &put, &at) && put == 1;
  }
};

// A second lock beside a first, through the same handle or another.
struct PairCase {
  const char* name;
  DWORD first;
  bool sameHandle;
  DWORD second;
  DWORD secondOffset;  // the first covers [10, 20)
  bool granted;
};

TEST_F(FileLockShared, SecondLocksAreGrantedAsWindowsDocuments) {
  const PairCase cases[] = {
      {"shared beside shared, other handle", kShared, false, kShared, 15, true},
      {"shared beside shared, same handle", kShared, true, kShared, 15, true},
      {"exclusive over shared, other handle", kShared, false, kExclusive, 15, false},
      {"exclusive over shared, same handle", kShared, true, kExclusive, 15, false},
      {"shared over exclusive, other handle", kExclusive, false, kShared, 15, false},
      {"shared over own exclusive", kExclusive, true, kShared, 15, true},
      {"exclusive over exclusive, same handle", kExclusive, true, kExclusive, 15, false},
      {"exclusive next to shared", kShared, false, kExclusive, 20, true},
      {"exclusive next to exclusive", kExclusive, false, kExclusive, 20, true},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE a = Open();
    HANDLE b = c.sameHandle ? a : Open();
    ASSERT_TRUE(Lock(a, c.first, 10, 10));
    SetLastError(0);
    EXPECT_EQ(Lock(b, c.second, c.secondOffset, 10) != 0, c.granted);
    if (c.granted) {
      EXPECT_TRUE(Unlock(b, c.secondOffset, 10));
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    }
    EXPECT_TRUE(Unlock(a, 10, 10));
    EXPECT_FALSE(Unlock(a, 10, 10));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    if (b != a) CloseHandle(b);
    CloseHandle(a);
  }
}

// Everyone reads a shared range and no one writes it, its holder included; over its own
// exclusive lock the holder may still read alone.
TEST_F(FileLockShared, ASharedRangeIsReadByAllAndWrittenByNone) {
  HANDLE holder = Open(), other = Open();
  ASSERT_TRUE(Lock(holder, kShared, 10, 10));
  EXPECT_TRUE(ReadAt(holder, 12));
  EXPECT_TRUE(ReadAt(other, 12));
  EXPECT_FALSE(WriteAt(holder, 12));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  EXPECT_FALSE(WriteAt(other, 12));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  EXPECT_TRUE(WriteAt(other, 25));

  ASSERT_TRUE(Lock(holder, kExclusive, 30, 10));
  ASSERT_TRUE(Lock(holder, kShared, 30, 10));
  EXPECT_TRUE(ReadAt(holder, 32));
  EXPECT_FALSE(ReadAt(other, 32));
  EXPECT_FALSE(WriteAt(holder, 32));
  // Two unlocks: the exclusive lock goes first, then the shared one.
  EXPECT_TRUE(Unlock(holder, 30, 10));
  EXPECT_TRUE(ReadAt(other, 32));
  EXPECT_TRUE(Lock(other, kShared, 30, 10));
  EXPECT_FALSE(Lock(other, kExclusive, 35, 1));
  EXPECT_TRUE(Unlock(other, 30, 10));
  EXPECT_TRUE(Unlock(holder, 30, 10));
  EXPECT_TRUE(Lock(other, kExclusive, 30, 10));
  CloseHandle(holder);
  CloseHandle(other);
}

// Another process: what it may lock beside this process's locks, asked through its own
// handles (read-only ones too). Each probe answers 1 when granted, 0 when refused with
// ERROR_LOCK_VIOLATION.
class FileLockSharedProcesses : public FileLockShared {
 protected:
  // Runs `probe` in a child process and returns its answer (or -1).
  template <class Probe>
  int InChild(Probe probe) {
    const pid_t child = fork();
    if (child == 0) _exit(probe());
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  int ChildLocks(DWORD access, DWORD flags, DWORD offset) {
    return InChild([&] {
      HANDLE h = CreateFileW(u"C:\\lock", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) return 9;
      if (Lock(h, flags, offset, 10)) return 1;
      return GetLastError() == ERROR_LOCK_VIOLATION ? 0 : 8;
    });
  }
};

TEST_F(FileLockSharedProcesses, LocksHoldAgainstAnotherProcess) {
  struct Case {
    const char* name;
    DWORD holderAccess;
    DWORD held;
    DWORD childAccess;
    DWORD asked;
    int granted;
  };
  const DWORD rw = GENERIC_READ | GENERIC_WRITE, ro = GENERIC_READ;
  const Case cases[] = {
      {"shared beside shared", rw, kShared, rw, kShared, 1},
      {"read-only shared beside read-only shared", ro, kShared, ro, kShared, 1},
      {"exclusive over shared", rw, kShared, rw, kExclusive, 0},
      {"read-only exclusive over read-only shared", ro, kShared, ro, kExclusive, 0},
      {"shared over exclusive", rw, kExclusive, rw, kShared, 0},
      {"read-only shared over read-only exclusive", ro, kExclusive, ro, kShared, 0},
      {"read-only exclusive over read-only exclusive", ro, kExclusive, ro, kExclusive, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE holder = Open(c.holderAccess);
    ASSERT_TRUE(Lock(holder, c.held, 10, 10));
    EXPECT_EQ(ChildLocks(c.childAccess, c.asked, 15), c.granted);
    EXPECT_EQ(ChildLocks(c.childAccess, c.asked, 20), 1);  // beside the range
    CloseHandle(holder);
    EXPECT_EQ(ChildLocks(c.childAccess, kExclusive, 10), 1);  // closing the handle freed the range
  }
}

// A shared lock of a handle that also holds the range exclusively stays with the other
// process once the exclusive lock goes: what the system holds follows the table.
TEST_F(FileLockSharedProcesses, UnlockingTheExclusiveHalfLeavesTheSharedOne) {
  HANDLE holder = Open();
  ASSERT_TRUE(Lock(holder, kExclusive, 10, 10));
  ASSERT_TRUE(Lock(holder, kShared, 10, 10));
  EXPECT_EQ(ChildLocks(GENERIC_READ, kShared, 10), 0);
  ASSERT_TRUE(Unlock(holder, 10, 10));
  EXPECT_EQ(ChildLocks(GENERIC_READ, kShared, 10), 1);
  EXPECT_EQ(ChildLocks(GENERIC_READ, kExclusive, 10), 0);
  ASSERT_TRUE(Unlock(holder, 10, 10));
  EXPECT_EQ(ChildLocks(GENERIC_READ, kExclusive, 10), 1);
  CloseHandle(holder);
}

}  // namespace

}  // namespace file_lock_shared_test
