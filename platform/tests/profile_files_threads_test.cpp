// Profile files read by several threads at once: what one thread read and kept is what the
// others read, while another thread rewrites a file.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kx2/PathMap.h"
#include "kx2/Utf.h"
#include "win/profile.h"

namespace profile_files_threads_test {
namespace {

class ProfileThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kx2-ini-threads-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("KX2_PROFILES", (dir_ + "/profiles").c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::u16string Make(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    return kx2::ToWindowsPath(dir_ + "/" + name);
  }

  std::string dir_;
};

std::u16string Get(const std::u16string& file, const char16_t* key) {
  char16_t buf[32];
  const DWORD n = GetPrivateProfileStringW(u"S", key, u"-", buf, 32, file.c_str());
  return std::u16string(buf, n);
}

// Two readers read a file that stays as it is and one that a third thread rewrites: each
// read of the first answers its text, and each read of the second one of the texts written,
// never one older than a text the same reader saw before.
TEST_F(ProfileThreads, ReadersShareKeptFilesWhileAWriterRewritesAnother) {
  const std::u16string steady = Make("steady.ini", "[S]\r\nfixed=yes\r\n");
  const std::u16string moving = Make("moving.ini", "[S]\r\nfixed=yes\r\nk=0\r\n");
  constexpr int kWrites = 100;
  std::atomic<bool> done{false};
  std::atomic<int> last{0};
  auto reader = [&] {
    int seen = 0;
    while (!done.load()) {
      ASSERT_EQ(Get(steady, u"fixed"), u"yes");
      ASSERT_EQ(Get(moving, u"fixed"), u"yes");
      const int value = std::stoi(kx2::Utf16ToUtf8(Get(moving, u"k")));
      ASSERT_GE(value, seen);
      seen = value;
    }
    EXPECT_EQ(Get(moving, u"k"), kx2::Utf8ToUtf16(std::to_string(last.load())));
  };
  std::thread a(reader), b(reader);
  // Long enough for the steady file to settle and be kept while the writes go on.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  for (int i = 1; i <= kWrites || std::chrono::steady_clock::now() < until; ++i) {
    const std::u16string value = kx2::Utf8ToUtf16(std::to_string(i));
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", value.c_str(), moving.c_str()));
    last.store(i);
  }
  done.store(true);
  a.join();
  b.join();
}

}  // namespace
}  // namespace profile_files_threads_test
