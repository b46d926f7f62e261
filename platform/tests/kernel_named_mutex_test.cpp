// Named mutexes across processes: a name one process holds open is seen by another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kx2/Utf.h"
#include "kx2test/ChildProcess.h"
#include "win/kernel.h"

namespace kernel_named_mutex_test {

namespace fs = std::filesystem;

namespace {

// Run in a child: what it finds of the parent's mutex.
TEST(NamedMutexChild, FindsHeld) {
  // Run on its own, this test skips. RunInChild starts it with KX2TEST_PARENT set to the parent's
  // pid, so the child builds the same name as the parent.
  if (!kx2test::InChild()) GTEST_SKIP() << "run by NamedMutex tests";
  std::u16string name = u"Fennic_Mutex_Tal\u00f6ria/" + kx2::Utf8ToUtf16(std::getenv("KX2TEST_PARENT"));
  HANDLE opened = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name.c_str());
  ASSERT_NE(opened, nullptr);
  // Creating a name that already exists still returns a handle, but it sets ERROR_ALREADY_EXISTS.
  HANDLE created = CreateMutexW(nullptr, TRUE, name.c_str());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(created);
  CloseHandle(opened);
}

// Started only after the parent has released and closed its last handle. By then the name must be
// gone, and creating it afresh must report ERROR_SUCCESS.
TEST(NamedMutexChild, FindsNone) {
  if (!kx2test::InChild()) GTEST_SKIP() << "run by NamedMutex tests";
  std::u16string name = u"Fennic_Mutex_Tal\u00f6ria/" + kx2::Utf8ToUtf16(std::getenv("KX2TEST_PARENT"));
  EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  HANDLE created = CreateMutexW(nullptr, TRUE, name.c_str());
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(created);
}

TEST(NamedMutex, SeenByOtherProcessesWhileHeldOpen) {
  // A per-pid run directory is set here and handed to both children through the environment. That
  // way every process works in the same directory, and it is removed at the end.
  fs::path run = fs::path(testing::TempDir()) / ("kx2-run-" + std::to_string(getpid()));
  ::setenv("KX2_RUN_DIR", run.c_str(), 1);
  std::u16string name = u"Fennic_Mutex_Tal\u00f6ria/" + kx2::Utf8ToUtf16(std::to_string(getpid()));
  kx2test::Environment environment{{"KX2_RUN_DIR", run.string()}, {"KX2TEST_PARENT", std::to_string(getpid())}};

  // Before creation the name resolves to nothing.
  EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr);
  HANDLE held = CreateMutexW(nullptr, TRUE, name.c_str());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // Within the process the same object is found.
  HANDLE again = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name.c_str());
  EXPECT_NE(again, nullptr);
  CloseHandle(again);

  // The parent still holds its handle while FindsHeld runs.
  auto found = kx2test::RunInChild("NamedMutexChild.FindsHeld", environment);
  EXPECT_TRUE(found.Passed()) << found.output;
  // Releasing and then closing the only handle must drop the name before FindsNone runs.
  ReleaseMutex(held);
  CloseHandle(held);
  auto none = kx2test::RunInChild("NamedMutexChild.FindsNone", environment);
  EXPECT_TRUE(none.Passed()) << none.output;
  ::unsetenv("KX2_RUN_DIR");
  fs::remove_all(run);
}

}  // namespace

}  // namespace kernel_named_mutex_test
