// The wide C runtime's files, folders, searches, path splitting, locale and time.
#include <clocale>
#include <cstdlib>
#include <vector>

#include "file_test_support.h"
#include "kx2/Utf.h"
#include "win/crt.h"
#include "win/fileapi.h"

namespace crt_files_test {

namespace {

// Put and Get write and read files under the root of drive C:, as the Out.bin round trip shows.
class CrtFiles : public TempDriveTest {};

TEST_F(CrtFiles, StreamsOpenThroughTheDriveMapAndHonourSharing) {
  FILE* f = _wfopen(u"C:\\Out.bin", u"wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fwrite("abc\n", 1, 4, f), 4u);
  // Paths match without regard to case: written as Out.bin, the file is reopened as out.BIN and
  // later as OUT.bin.
  FILE* reader = _wfopen(u"C:\\out.BIN", u"rb");  // _wfopen shares reading and writing
  ASSERT_NE(reader, nullptr);
  fclose(reader);
  fclose(f);
  EXPECT_EQ(Get("Out.bin"), "abc\n");  // binary: no CR added

  f = _wfopen(u"c:\\OUT.bin", u"a+");
  ASSERT_NE(f, nullptr);
  fputs("d", f);
  // "a+" appends "d" after the four bytes, but reading from the start still works. buf is zeroed
  // and larger than the 5 bytes read, so it ends as a string.
  fseek(f, 0, SEEK_SET);
  char buf[8] = {};
  EXPECT_EQ(fread(buf, 1, 8, f), 5u);
  fclose(f);
  EXPECT_EQ(std::string(buf), "abc\nd");

  // _SH_DENYRW blocks any other open while this stream lives, so a plain open fails with EACCES.
  FILE* exclusive = _wfsopen(u"C:\\Out.bin", u"r", _SH_DENYRW);
  ASSERT_NE(exclusive, nullptr);
  errno = 0;
  EXPECT_EQ(_wfopen(u"C:\\Out.bin", u"r"), nullptr);
  EXPECT_EQ(errno, EACCES);
  fclose(exclusive);

  errno = 0;
  EXPECT_EQ(_wfopen(u"C:\\missing.txt", u"r"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  // An unknown mode letter fails with EINVAL.
  EXPECT_EQ(_wfopen(u"C:\\x.txt", u"q"), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

TEST_F(CrtFiles, AccessStatAndChmod) {
  Put("dir/f.exe", "12345");
  // Mode 0 tests existence and mode 6 tests read and write.
  EXPECT_EQ(_waccess(u"C:\\DIR\\F.EXE", 0), 0);
  EXPECT_EQ(_waccess(u"C:\\dir\\f.exe", 6), 0);
  EXPECT_EQ(_waccess(u"C:\\dir\\nope", 0), -1);
  EXPECT_EQ(errno, ENOENT);

  struct _stat64i32 st;
  ASSERT_EQ(_wstat64i32(u"C:\\dir\\f.exe", &st), 0);
  EXPECT_EQ(st.st_size, 5);
  // A regular .exe reports read, write and execute for owner, group and others, which comes to
  // _S_IFREG | 0777.
  EXPECT_EQ(st.st_mode, _S_IFREG | (0777 & (_S_IREAD | _S_IWRITE | _S_IEXEC | 070 | 07)));
  // Drives are numbered from A as 0, so C: is 2.
  EXPECT_EQ(st.st_dev, 2u);  // C:
  EXPECT_GT(st.st_mtime, 1600000000);
  ASSERT_EQ(_wstat64i32(u"C:\\dir", &st), 0);
  EXPECT_TRUE(st.st_mode & _S_IFDIR);
  // A wildcard pattern names no file, so stat fails.
  EXPECT_EQ(_wstat64i32(u"C:\\dir\\*.exe", &st), -1);

  ASSERT_EQ(_wchmod(u"C:\\dir\\f.exe", _S_IREAD), 0);
  // Once read-only, the file refuses write access, a write open and removal. Restoring write
  // permission lets it be removed and its now empty folder deleted.
  EXPECT_EQ(_waccess(u"C:\\dir\\f.exe", 2), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(_wopen(u"C:\\dir\\f.exe", _O_WRONLY | _O_BINARY), -1);
  EXPECT_EQ(_wremove(u"C:\\dir\\f.exe"), -1);
  ASSERT_EQ(_wchmod(u"C:\\dir\\f.exe", _S_IREAD | _S_IWRITE), 0);
  EXPECT_EQ(_wremove(u"C:\\dir\\f.exe"), 0);
  EXPECT_EQ(_wrmdir(u"C:\\dir"), 0);
  // _wmkdir creates no missing parent folders, so C:\a\b fails with ENOENT.
  EXPECT_EQ(_wmkdir(u"C:\\a\\b"), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(CrtFiles, RenameRefusesAnExistingTarget) {
  Put("a", "A");
  Put("b", "B");
  // Renaming onto an existing file is refused with EACCES rather than replacing that file.
  EXPECT_EQ(_wrename(u"C:\\a", u"C:\\b"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(_wrename(u"C:\\a", u"C:\\c"), 0);
  EXPECT_EQ(Get("c"), "A");
}

TEST_F(CrtFiles, LowLevelFilesAndFullPaths) {
  // The pmode makes the file read-only only after this open; the descriptor still writes all three
  // bytes.
  int fd = _wopen(u"C:\\low.bin", _O_CREAT | _O_WRONLY | _O_TRUNC | _O_BINARY, _S_IREAD);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(_write(fd, "xyz", 3), 3);
  EXPECT_EQ(_filelength(fd), 3);
  _close(fd);
  EXPECT_NE(_waccess(u"C:\\low.bin", 2), 0);  // created read-only by its pmode
  // Write permission is given back after the read-only check.
  _wchmod(u"C:\\low.bin", _S_IWRITE);

  // The current directory set through SetCurrentDirectoryW is undone at the end by restoring this
  // saved path.
  std::filesystem::path saved = std::filesystem::current_path();
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\"));
  char16_t buf[_MAX_PATH];
  // "x\..\" collapses, and the rest resolves against the current directory C:\.
  EXPECT_EQ(std::u16string(_wfullpath(buf, u"x\\..\\y.txt", _MAX_PATH)), u"C:\\y.txt");
  // Five characters cannot hold the full path, so the call answers null with ERANGE.
  EXPECT_EQ(_wfullpath(buf, u"long-name.txt", 5), nullptr);
  EXPECT_EQ(errno, ERANGE);
  // A null buffer with size 0 makes the call allocate the result, which is released with free.
  char16_t* cwd = _wgetcwd(nullptr, 0);
  EXPECT_EQ(std::u16string(cwd), u"C:\\");
  free(cwd);
  std::filesystem::current_path(saved);
}

TEST_F(CrtFiles, FindFirstListsLikeTheSystemSearch) {
  Put("d/one.txt", "1");
  Put("d/two.TXT", "22");
  _wfinddata64i32_t data;
  // "*.txt" also matches "two.TXT", since matching ignores case. Failure answers -1.
  intptr_t h = _wfindfirst64i32(u"C:\\d\\*.txt", &data);
  ASSERT_NE(h, -1);
  std::vector<std::string> names{kx2::Utf16ToUtf8(data.name)};
  std::vector<unsigned> sizes{data.size};
  while (_wfindnext64i32(h, &data) == 0) names.push_back(kx2::Utf16ToUtf8(data.name)), sizes.push_back(data.size);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_findclose(h), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "two.TXT"}));
  EXPECT_EQ(sizes, (std::vector<unsigned>{1, 2}));
  EXPECT_EQ(_wfindfirst64i32(u"C:\\d\\*.doc", &data), -1);
  EXPECT_EQ(errno, ENOENT);
  // The handle was already closed, so a second close answers -1.
  EXPECT_EQ(_findclose(h), -1);
}

TEST(CrtPaths, SplitAndMakeFollowTheMicrosoftRules) {
  char16_t drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
  struct Case {
    const char16_t *path, *drive, *dir, *name, *ext;
  } cases[] = {
      {u"C:\\a\\b.txt", u"C:", u"\\a\\", u"b", u".txt"},
      {u"a/b.c/d", u"", u"a/b.c/", u"d", u""},
      {u"\\\\srv\\share\\x.tar.gz", u"", u"\\\\srv\\share\\", u"x.tar", u".gz"},
      {u".profile", u"", u"", u"", u".profile"},
      {u"C:", u"C:", u"", u"", u""},
  };
  for (const Case& c : cases) {
    _wsplitpath(c.path, drive, dir, name, ext);
    EXPECT_EQ(std::u16string(drive), c.drive);
    EXPECT_EQ(std::u16string(dir), c.dir);
    EXPECT_EQ(std::u16string(name), c.name);
    EXPECT_EQ(std::u16string(ext), c.ext);
  }
  char16_t small[2];
  // The two-character extension buffer cannot hold ".txt", giving ERANGE, and the outputs are
  // emptied, drive included.
  EXPECT_EQ(_wsplitpath_s(u"C:\\a\\b.txt", drive, _MAX_DRIVE, dir, _MAX_DIR, name, _MAX_FNAME, small, 2), ERANGE);
  EXPECT_EQ(drive[0], 0);
  char16_t path[_MAX_PATH];
  // _wmakepath adds the colon after the drive, a separator after the directory and a dot before
  // the extension when they are missing. Those already present are not doubled.
  _wmakepath(path, u"D", u"\\dir", u"name", u"ext");
  EXPECT_EQ(std::u16string(path), u"D:\\dir\\name.ext");
  _wmakepath(path, nullptr, u"a/", u"n", u".e");
  EXPECT_EQ(std::u16string(path), u"a/n.e");
  // "C:\x" needs five characters with its terminator, so a size of 4 gives ERANGE.
  EXPECT_EQ(_wmakepath_s(path, 4, u"C", u"\\x", nullptr, nullptr), ERANGE);
}

TEST(CrtLocale, OwnLocaleNamesWithoutTouchingTheProcessLocale) {
  unsetenv("KX2_LCID");
  setenv("LANG", "C", 1);
  // The process locale is saved and compared at the end, so the CRT's locale changes must stay in
  // its own state.
  std::string before = setlocale(LC_ALL, nullptr);
  EXPECT_EQ(std::u16string(_wsetlocale(LC_ALL, nullptr)), u"C");
  EXPECT_EQ(std::u16string(_wsetlocale(LC_ALL, u"")), u"English_United States.1252");
  EXPECT_EQ(std::u16string(_wsetlocale(LC_NUMERIC, u"German_Germany.1252")), u"German_Germany.1252");
  // Once categories differ, the whole locale reads back as a semicolon list of category=name.
  EXPECT_EQ(std::u16string(_wsetlocale(LC_ALL, nullptr)),
            u"LC_COLLATE=English_United States.1252;LC_CTYPE=English_United States.1252;"
            u"LC_MONETARY=English_United States.1252;LC_NUMERIC=German_Germany.1252;"
            u"LC_TIME=English_United States.1252");
  EXPECT_EQ(std::u16string(_wsetlocale(LC_ALL, u"ja-JP")), u"Japanese_Japan.932");
  // ".UTF8" sets only the code page and keeps the current language and country.
  EXPECT_EQ(std::u16string(_wsetlocale(LC_ALL, u".UTF8")), u"English_United States.utf8");
  EXPECT_EQ(_wsetlocale(LC_ALL, u"Klingon"), nullptr);
  // Code pages that are not numbers, do not fit 32 bits or do not exist are refused, and
  // the locale set before stays.
  for (const char16_t* refused : {u"English_United States.99999999999999999999999", u".4294968548", u".4294967295",
                                  u".12a52", u".-1252", u".+1252", u"English_United States.99999"}) {
    EXPECT_EQ(_wsetlocale(LC_ALL, refused), nullptr) << kx2::Utf16ToUtf8(refused);
  }
  // After every refusal, the locale last accepted, the UTF-8 one, is still in effect.
  EXPECT_EQ(std::u16string(_wsetlocale(LC_ALL, nullptr)), u"English_United States.utf8");
  EXPECT_EQ(std::u16string(_wsetlocale(LC_ALL, u"English_United States.1252")), u"English_United States.1252");
  EXPECT_EQ(std::u16string(_wsetlocale(LC_ALL, u"C")), u"C");
  EXPECT_EQ(before, setlocale(LC_ALL, nullptr));
  unsetenv("LANG");
}

TEST(CrtTime, BrokenDownTimesAndFormats) {
  __time64_t t = 1267678567;  // 2010-03-04 04:56:07 UTC
  struct tm* g = _gmtime64(&t);
  ASSERT_NE(g, nullptr);
  // tm_year counts from 1900, so 110 is 2010, and _mkgmtime64 turns the broken-down time back into
  // the same value.
  EXPECT_EQ(g->tm_year, 110);
  EXPECT_EQ(_mkgmtime64(g), t);
  char16_t buf[64];
  // %#d drops the leading zero and prints 4. The answer is the length without the terminator:
  // 10+1+1+1+8+1+8 = 30.
  EXPECT_EQ(wcsftime(buf, 64, u"%Y-%m-%d %#d %x %X", g), 30u);
  EXPECT_EQ(std::u16string(buf), u"2010-03-04 4 03/04/10 04:56:07");
  // A 5-character buffer cannot hold the 10-character date, so the answer is 0.
  EXPECT_EQ(wcsftime(buf, 5, u"%Y-%m-%d", g), 0u);
  __time64_t negative = -1;
  // A time before zero has no broken-down form, so the answer is null.
  EXPECT_EQ(_gmtime64(&negative), nullptr);
  EXPECT_GT(_time64(nullptr), 1600000000);
}

}  // namespace

}  // namespace crt_files_test
