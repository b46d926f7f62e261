// Output files as a person names them: a regular file or a new one is replaced whole through
// a temporary name; a link is followed; a pipe or a device is written straight through and
// stays what it is; a folder or a missing folder is refused. The cases on the system's own
// devices run only after the same kinds of target in the test's folder came through intact.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "kx2/ImageCodec.h"
#include "kx2/OutputFile.h"
#include "win/kernel.h"

namespace file_output_test {
namespace {

constexpr uint32_t kPixels[2] = {0x00FF0000, 0x000000FF};

std::u16string Wide(const std::string& posix) { return std::u16string(posix.begin(), posix.end()); }

bool WritePng(const std::string& posix) {
  return Kx2WritePng(Wide(posix).c_str(), reinterpret_cast<const uint8_t*>(kPixels), 2, 1, 8, FALSE) != FALSE;
}

mode_t TypeOf(const std::string& path, bool followLinks = false) {
  struct stat st {};
  if ((followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return 0;
  return st.st_mode & S_IFMT;
}

// Nothing but the named entries is left in the folder (no temporary file).
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class OutputFileTest : public TempDriveTest {};

TEST_F(OutputFileTest, KindsAfterLinks) {
  using Kind = kx2::OutputFile::Kind;
  Put("file.png", "old");
  ASSERT_EQ(mkfifo(Posix("pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink("file.png", Posix("link").c_str()), 0);
  ASSERT_EQ(symlink("link", Posix("link2").c_str()), 0);
  ASSERT_EQ(symlink("loop", Posix("loop").c_str()), 0);
  ASSERT_EQ(symlink("new.png", Posix("dangling").c_str()), 0);
  std::filesystem::create_directories(Posix("folder"));
  const struct {
    const char* name;
    Kind kind;
    const char* resolved;
  } cases[] = {
      {"file.png", Kind::kRegular, "file.png"}, {"link2", Kind::kRegular, "file.png"},
      {"pipe", Kind::kStream, "pipe"},          {"new.png", Kind::kAbsent, "new.png"},
      {"dangling", Kind::kAbsent, "new.png"},   {"folder", Kind::kOther, "folder"},
      {"loop", Kind::kOther, nullptr},          {"none/x.png", Kind::kNoFolder, "none/x.png"},
      {"file.png/x", Kind::kNoFolder, nullptr},
  };
  for (const auto& c : cases) {
    std::string resolved;
    EXPECT_EQ(kx2::OutputFile::KindOf(Posix(c.name), &resolved), c.kind) << c.name;
    if (c.resolved) {
      EXPECT_EQ(std::filesystem::weakly_canonical(resolved), std::filesystem::weakly_canonical(Posix(c.resolved)))
          << c.name;
    }
  }
}

TEST_F(OutputFileTest, FilesAreReplacedWholeAndLinksFollowed) {
  ASSERT_TRUE(WritePng(Posix("new.png")));
  EXPECT_EQ(Get("new.png").substr(1, 3), "PNG");
  Put("old.png", "old");
  ASSERT_TRUE(WritePng(Posix("old.png")));
  EXPECT_EQ(Get("old.png").substr(1, 3), "PNG");
  Put("target.png", "old");
  ASSERT_EQ(symlink("target.png", Posix("link.png").c_str()), 0);
  ASSERT_TRUE(WritePng(Posix("link.png")));
  EXPECT_EQ(TypeOf(Posix("link.png")), S_IFLNK) << "the link stays a link";
  EXPECT_EQ(Get("target.png").substr(1, 3), "PNG") << "what it names was written";
  ASSERT_EQ(symlink("made.png", Posix("dangling.png").c_str()), 0);
  ASSERT_TRUE(WritePng(Posix("dangling.png")));
  EXPECT_EQ(TypeOf(Posix("dangling.png")), S_IFLNK);
  EXPECT_EQ(Get("made.png").substr(1, 3), "PNG");
  EXPECT_EQ(Entries(root_),
            (std::vector<std::string>{"dangling.png", "link.png", "made.png", "new.png", "old.png", "target.png"}))
      << "no temporary file is left";
}

TEST_F(OutputFileTest, RefusedTargetsAreLeftUntouched) {
  std::filesystem::create_directories(Posix("folder"));
  SetLastError(0);
  EXPECT_FALSE(WritePng(Posix("folder")));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(TypeOf(Posix("folder")), S_IFDIR);
  EXPECT_FALSE(WritePng(Posix("none/x.png")));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(Entries(root_), std::vector<std::string>{"folder"});
  EXPECT_TRUE(Entries(Posix("folder")).empty());
  // Abandoned without Commit: the target keeps its old bytes, no temporary stays.
  Put("kept.png", "old");
  {
    kx2::OutputFile output(Posix("kept.png"));
    ASSERT_TRUE(output.IsOpen());
    EXPECT_FALSE(output.WritesThrough());
    std::fputs("half", output.Stream());
  }
  EXPECT_EQ(Get("kept.png"), "old");
  EXPECT_EQ(Entries(root_), (std::vector<std::string>{"folder", "kept.png"}));
}

// A pipe with its reader open and a tiny picture: the whole PNG fits in the pipe's buffer,
// so the write needs no reader thread.
TEST_F(OutputFileTest, PipesAndDevicesAreWrittenThrough) {
  ASSERT_EQ(mkfifo(Posix("pipe").c_str(), 0600), 0);
  const int reader = open(Posix("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(WritePng(Posix("pipe")));
  char bytes[256];
  const ssize_t n = read(reader, bytes, sizeof bytes);
  close(reader);
  ASSERT_GT(n, 8);
  EXPECT_EQ(std::string(bytes + 1, 3), "PNG");
  ASSERT_EQ(TypeOf(Posix("pipe")), S_IFIFO) << "the pipe must stay a pipe";
  EXPECT_EQ(Entries(root_), std::vector<std::string>{"pipe"});

  // Only now, with a pipe and a link in the test's own folder known to come through, links
  // to the system's devices: a wrong writer would replace the link in this folder first.
  ASSERT_EQ(TypeOf("/dev/null"), S_IFCHR);
  ASSERT_EQ(symlink("/dev/null", Posix("null.png").c_str()), 0);
  ASSERT_EQ(kx2::OutputFile::KindOf(Posix("null.png")), kx2::OutputFile::Kind::kStream);
  EXPECT_TRUE(WritePng(Posix("null.png")));
  EXPECT_EQ(TypeOf(Posix("null.png")), S_IFLNK);
  EXPECT_EQ(TypeOf("/dev/null"), S_IFCHR) << "/dev/null must stay a device";
  if (TypeOf("/dev/full") == S_IFCHR) {
    ASSERT_EQ(symlink("/dev/full", Posix("full.png").c_str()), 0);
    ASSERT_EQ(kx2::OutputFile::KindOf(Posix("full.png")), kx2::OutputFile::Kind::kStream);
    SetLastError(0);
    EXPECT_FALSE(WritePng(Posix("full.png"))) << "a full device refuses the bytes";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(TypeOf("/dev/full"), S_IFCHR);
  }
}

}  // namespace
}  // namespace file_output_test
