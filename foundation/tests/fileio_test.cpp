// The file wrappers: modes, counts, seeking, sizes, streams and searches.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <basalt/file_io.h>
#include <basalt/shell_util.h>
#include <basalt/error.h>
#include <basalt/path_util.h>

namespace fileio_test {

using Basalt::Util::FileAndIOUtil;
using Basalt::Util::FileIOUtil;
using Basalt::Util::FilePointer;
using Basalt::Util::ShellUtil;
using Basalt::Util::StreamIOUtil;
namespace fs = std::filesystem;

namespace {

// Each test gets its own folder, named from the process id and the test name. KX2_DRIVES maps
// drive C: onto that folder, so "C:\data.bin" refers to the 10-byte file written here.
class FileIO : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("basalt-fileio-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removes anything left from an earlier run before the folder is created again.
    fs::remove_all(root_);
    fs::create_directories(root_);
    setenv("KX2_DRIVES", ("C=" + root_.string()).c_str(), 1);
    std::ofstream(root_ / "data.bin") << "0123456789";
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Read(const char* name) {
    std::ifstream in(root_ / name);
    // Returns the file's bytes unchanged, so tests can compare exact contents.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path root_;
};

TEST_F(FileIO, OpenModes) {
  // Mode 0 opens an existing file for reading.
  FilePointer f = FileAndIOUtil::_OpenFile(u"C:\\data.bin", 0);
  ASSERT_NE(f.handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileAndIOUtil::_GetFileLength(f), 10);
  FileAndIOUtil::_CloseFile(f);

  // Modes 4 and 6 ask for nothing the system accepts and leave the file alone.
  for (int mode : {4, 6, -1}) {
    FilePointer bad = FileAndIOUtil::_OpenFile(u"C:\\data.bin", mode);
    EXPECT_EQ(bad.handle, INVALID_HANDLE_VALUE) << mode;
  }
  EXPECT_EQ(Read("data.bin"), "0123456789");

  // 3 creates or truncates, 1 and 2 need an existing file.
  EXPECT_EQ(FileAndIOUtil::_OpenFile(u"C:\\missing.bin", 1).handle, INVALID_HANDLE_VALUE);
  // Mode 3 creates the file, and _WriteFile reports the bytes written through its last argument.
  FilePointer created = FileAndIOUtil::_OpenFile(u"C:\\new.bin", 3);
  ASSERT_NE(created.handle, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  EXPECT_NE(FileAndIOUtil::_WriteFile(created, "abc", 3, &done), 0);
  EXPECT_EQ(done, 3u);
  FileAndIOUtil::_CloseFile(created);
  EXPECT_EQ(Read("new.bin"), "abc");
}

TEST_F(FileIO, ReadSeekTruncate) {
  FilePointer f = FileAndIOUtil::_OpenFile(u"C:\\data.bin", 2);
  ASSERT_NE(f.handle, INVALID_HANDLE_VALUE);
  char buf[16] = {};
  DWORD done = 99;
  EXPECT_EQ(FileAndIOUtil::_SeekFile(f, 4, 7), 4);  // an unknown origin seeks from the start
  EXPECT_NE(FileAndIOUtil::_ReadFile(f, buf, 3, &done), 0);
  EXPECT_EQ(std::string(buf, done), "456");
  // Origin 2 counts from the end (10 - 2 = 8) and origin 1 from the current position (8 + 1 = 9).
  // _SeekFile returns the new position.
  EXPECT_EQ(FileAndIOUtil::_SeekFile(f, -2, 2), 8);
  EXPECT_EQ(FileAndIOUtil::_SeekFile(f, 1, 1), 9);
  EXPECT_EQ(FileAndIOUtil::_SeekFile(f, 0, 2), 10);
  EXPECT_NE(FileAndIOUtil::_ReadFile(f, buf, 4, &done), 0);  // at the end: success, nothing read
  EXPECT_EQ(done, 0u);
  FileAndIOUtil::_SeekFile(f, 5, 0);
  EXPECT_NE(FileAndIOUtil::_SetEndOfFile(f, 1234), 0);  // the position argument is not used
  // The file ends at the position set by the seek to 5.
  EXPECT_EQ(FileAndIOUtil::_GetFileLength(f), 5);
  FileAndIOUtil::_CloseFile(f);
  FilePointer none;
  none.handle = INVALID_HANDLE_VALUE;
  // A handle that was never opened reports a length of 0.
  EXPECT_EQ(FileAndIOUtil::_GetFileLength(none), 0);
}

TEST_F(FileIO, StreamsAndSearches) {
  // A null mode or a null path yields no stream.
  EXPECT_EQ(StreamIOUtil::_FileOpen(u"C:\\data.bin", nullptr), nullptr);
  EXPECT_EQ(StreamIOUtil::_FileOpen(nullptr, u"rb"), nullptr);
  FILE* f = StreamIOUtil::_FileOpen(u"C:\\data.bin", u"rb");
  ASSERT_NE(f, nullptr);
  char buf[4] = {};
  EXPECT_EQ(fread(buf, 1, 3, f), 3u);
  fclose(f);

  _wfinddata64i32_t data;
  intptr_t find = FileIOUtil::_FindFirst(u"C:\\*.bin", &data);
  // _FindFirst returns -1 on failure. Only one .bin file exists, so the first _FindNext already
  // returns -1.
  ASSERT_NE(find, -1);
  EXPECT_EQ(std::u16string(data.name), u"data.bin");
  EXPECT_EQ(FileIOUtil::_FindNext(find, &data), -1);
  _findclose(find);

  char16_t full[MAX_PATH];
  // _FullPath returns its own buffer, with the ".." step resolved.
  EXPECT_EQ(FileIOUtil::_FullPath(full, u"C:\\a\\..\\b.txt", MAX_PATH), full);
  EXPECT_EQ(std::u16string(full), u"C:\\b.txt");
  char16_t cwd[MAX_PATH];
  EXPECT_NE(FileIOUtil::_GetCwd(cwd, MAX_PATH), nullptr);
  // The test expects _GetCurrentDirectory to return 1 here.
  EXPECT_EQ(FileAndIOUtil::_GetCurrentDirectory(MAX_PATH, cwd), 1);
}

TEST_F(FileIO, FolderAndNameForwards) {
  // The folder and name wrappers return non-zero on success. After the move, the old name has no
  // attributes left.
  EXPECT_NE(FileAndIOUtil::_CreateDirectory(u"C:\\dir", nullptr), 0);
  EXPECT_NE(FileAndIOUtil::_GetFileAttributes(u"C:\\dir") & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(FileAndIOUtil::_MoveFile(u"C:\\data.bin", u"C:\\dir\\moved.bin"), 0);
  EXPECT_EQ(FileAndIOUtil::_GetFileAttributes(u"C:\\data.bin"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(FileAndIOUtil::_DeleteFile(u"C:\\dir\\moved.bin"), 0);
  EXPECT_NE(FileAndIOUtil::_RemoveDirectory(u"C:\\dir"), 0);
  // Without a KX2_DRIVE_TYPES entry, a mapped drive reports itself as fixed.
  EXPECT_EQ(FileAndIOUtil::_GetDriveType(u"C:\\"), static_cast<UINT>(DRIVE_FIXED));
  char16_t longPath[MAX_PATH];
  std::ofstream(root_ / "x.txt") << "x";
  // Returns the length of the long name, 8 units for "C:\x.txt".
  EXPECT_EQ(FileAndIOUtil::_GetLongPathName(u"C:\\x.txt", longPath, MAX_PATH), 8u);
  EXPECT_EQ(std::u16string(longPath), u"C:\\x.txt");
}

TEST_F(FileIO, CopyReportsFailures) {
  // The destination comes first and the source second. _CopyFile returns 1 on success, and on
  // failure it returns 0 and leaves the system's file-not-found HRESULT as the error.
  EXPECT_EQ(ShellUtil::_CopyFile(u"C:\\copy.bin", u"C:\\data.bin"), 1);
  EXPECT_EQ(Read("copy.bin"), "0123456789");
  Basalt::Error::BaseError::_ClearError();
  EXPECT_EQ(ShellUtil::_CopyFile(u"C:\\copy2.bin", u"C:\\nope.bin"), 0);
  EXPECT_EQ(Basalt::Error::BaseError::_GetError(), 0x80070002u);

  EXPECT_EQ(ShellUtil::_LowCopyFile(u"C:\\low.bin", u"C:\\data.bin"), 1);
  EXPECT_EQ(Read("low.bin"), "0123456789");
  EXPECT_EQ(ShellUtil::_LowCopyFile(u"C:\\low.bin", u"C:\\nope.bin"), 0);
  // _FileExist is 0 for a drive root and for a null path.
  EXPECT_EQ(ShellUtil::_FileExist(u"C:\\low.bin"), 1);
  EXPECT_EQ(ShellUtil::_FileExist(u"C:\\"), 0);
  EXPECT_EQ(ShellUtil::_FileExist(nullptr), 0);
}

TEST_F(FileIO, ImageTempNamesAndDrives) {
  // Registers the path "Temp" as C:\tmp. The image temp name is built in that folder, starts with
  // IMG and keeps the source's last extension with its case. The folder is created, but the file
  // is not.
  Basalt::Util::PathUtil::_CleanPath();
  Basalt::Util::PathUtil::_RegisterPath(u"Temp", u"C:\\tmp");
  char16_t out[MAX_PATH];
  ASSERT_NE(ShellUtil::_PathMakeImageTemp(u"D:\\pictures\\photo.v2.PNG", out), 0);
  std::u16string name(out);
  EXPECT_EQ(name.rfind(u"C:\\tmp\\IMG", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), u".PNG");
  EXPECT_EQ(ShellUtil::_FileExist(out), 0);  // a free name; the folder exists
  EXPECT_TRUE(fs::is_directory(root_ / "tmp"));
  char16_t next[MAX_PATH];
  // A source without an extension still gets a name, and it differs from the first one.
  ASSERT_NE(ShellUtil::_PathMakeImageTemp(u"photo", next), 0);
  EXPECT_NE(std::u16string(next), name);
  // Restores the default registered paths so later tests do not see C:\tmp as Temp.
  Basalt::Util::PathUtil::_CleanPath();
  Basalt::Util::PathUtil::_InitPath();

  fs::create_directories(root_ / "stick");
  // Maps a second drive E: and marks it removable through KX2_DRIVE_TYPES. An empty path counts as
  // not removable.
  setenv("KX2_DRIVES", ("C=" + root_.string() + ";E=" + (root_ / "stick").string()).c_str(), 1);
  setenv("KX2_DRIVE_TYPES", "E=removable", 1);
  EXPECT_EQ(ShellUtil::_CheckRemovableDrive(u"E:\\photo.png"), 1);
  EXPECT_EQ(ShellUtil::_CheckRemovableDrive(u"C:\\data.bin"), 0);
  EXPECT_EQ(ShellUtil::_CheckRemovableDrive(u""), 0);
  unsetenv("KX2_DRIVE_TYPES");
  // The serial number comes from the drive, so a path that does not exist on C: gives the same
  // value. A null path gives 0.
  DWORD serial = ShellUtil::_GetVolumeSerialNumber(u"C:\\data.bin");
  EXPECT_NE(serial, 0u);
  EXPECT_EQ(ShellUtil::_GetVolumeSerialNumber(u"C:\\other"), serial);
  EXPECT_EQ(ShellUtil::_GetVolumeSerialNumber(nullptr), 0u);
}

}  // namespace

}  // namespace fileio_test
