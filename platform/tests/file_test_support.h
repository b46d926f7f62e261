// A fresh folder per test mapped as drive C:, so tests never touch real folders.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "win/fileapi.h"

class TempDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kx2_drive_XXXXXX";
    const char* made = mkdtemp(tmpl);
    // A full disk or a bad TMPDIR must fail the test plainly, not run it against "C=".
    ASSERT_NE(made, nullptr) << "cannot make a test drive: " << std::strerror(errno);
    root_ = made;
    setenv("KX2_DRIVES", ("C=" + root_).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KX2_DRIVES");
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    for (auto& e : std::filesystem::recursive_directory_iterator(root_, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                   ec);
    std::filesystem::remove_all(root_, ec);
  }
  std::string Posix(const std::string& rel) const { return root_ + "/" + rel; }
  void Put(const std::string& rel, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(Posix(rel)).parent_path());
    std::ofstream(Posix(rel), std::ios::binary) << content;
  }
  std::string Get(const std::string& rel) const {
    std::ifstream in(Posix(rel), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(Posix(rel)); }
  // The first bytes of a file read through the API, as a program opens it by name; empty,
  // with the test failed, when it does not open.
  static std::string ReadThroughApi(const char16_t* path, DWORD most = 64) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << "the file does not open";
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes(most, '\0');
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, bytes.data(), most, &got, nullptr));
    CloseHandle(file);
    bytes.resize(got);
    return bytes;
  }

  std::string root_;
};
