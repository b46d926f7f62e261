// ShellExecuteExW: a program started here gives a waitable process handle with its exit
// code; other files still go to the opener.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kx2/Utf.h"
#include "win/kernel.h"
#include "win/shell_execute.h"

namespace shellx_exec_ex_threads_test {

namespace fs = std::filesystem;

namespace {

class ShellExecuteExTest : public testing::Test {
 protected:
  void SetUp() override {
    // The folder name carries the process id, so concurrent runs get separate folders.
    folder_ = fs::path(testing::TempDir()) / ("shellex-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Writes a shell script and gives the owner read, write and execute rights. It returns the
  // script's POSIX path behind a "Z:" drive prefix for the Windows-style API.
  std::u16string Script(const std::string& name, const std::string& body) {
    fs::path file = folder_ / name;
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(file, fs::perms::owner_all);
    return u"Z:" + kx2::Utf8ToUtf16(file.string());
  }

  fs::path folder_;
};

TEST_F(ShellExecuteExTest, ProgramHandleWaitsAndGivesTheExitCode) {
  std::u16string program = Script("Exit.exe", "test \"$1\" = 'a \"b\"' && test \"$2\" = 'c\\' && exit 7; exit 1");
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // SEE_MASK_NOCLOSEPROCESS asks for the process handle in hProcess, which the test then closes
  // itself.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = u"open";
  info.lpFile = program.c_str();
  info.lpParameters = u"\"a \\\"b\\\"\" \"c\\\\\"";
  info.nShow = SW_SHOWNORMAL;
  ASSERT_TRUE(ShellExecuteExW(&info));
  ASSERT_NE(info.hProcess, nullptr);
  EXPECT_GT(reinterpret_cast<intptr_t>(info.hInstApp), 32);
  ASSERT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(CloseHandle(info.hProcess));
  // Once closed, the handle no longer answers GetExitCodeProcess.
  EXPECT_FALSE(GetExitCodeProcess(info.hProcess, &code));
}

TEST_F(ShellExecuteExTest, NonProgramsAndBadRecordsFail) {
  // Plain.exe holds text and gets no execute permission, so it is not run but handed to the
  // opener. With KX2_SHELL_OPENER unset there is no opener.
  std::u16string notRunnable = u"Z:" + kx2::Utf8ToUtf16((folder_ / "Plain.exe").string());
  std::ofstream(folder_ / "Plain.exe") << "data";
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = notRunnable.c_str();
  ::unsetenv("KX2_SHELL_OPENER");
  EXPECT_FALSE(ShellExecuteExW(&info));  // to the opener, and there is none
  EXPECT_EQ(info.hProcess, nullptr);
  // A cbSize smaller than the structure is refused with ERROR_INVALID_PARAMETER.
  info.cbSize = 12;
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace

}  // namespace shellx_exec_ex_threads_test
