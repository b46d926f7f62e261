// INI profile files: Win32's reading rules, lists and their truncation, edits that keep
// the rest of the file, encodings, structs and win.ini.
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx2/PathMap.h"
#include "kx2/Utf.h"
#include "win/fileapi.h"
#include "win/kernel.h"
#include "win/profile.h"

namespace profile_ini_test {

namespace {

class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kx2-ini-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("KX2_PROFILES", (dir_ + "/profiles").c_str(), 1);
    file_ = kx2::ToWindowsPath(dir_ + "/app.ini");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void WriteRaw(const std::string& bytes) { std::ofstream(dir_ + "/app.ini", std::ios::binary) << bytes; }
  std::string ReadRaw(const std::string& name = "app.ini") {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::u16string Get(const char16_t* section, const char16_t* key, const char16_t* def = u"-", DWORD size = 64) {
    std::u16string buf(size, u'#');
    DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, file_.c_str());
    return buf.substr(0, n);
  }
  // A list result with its terminators made visible as '|'.
  std::u16string List(const char16_t* section, const char16_t* key, DWORD size = 64) {
    std::u16string buf(size, u'#');
    DWORD n = GetPrivateProfileStringW(section, key, u"", buf.data(), size, file_.c_str());
    std::u16string out = buf.substr(0, std::min<DWORD>(n + 1, size));
    for (auto& c : out)
      if (c == 0) c = u'|';
    return out;
  }

  std::string dir_;
  std::u16string file_;
};

TEST_F(Profile, ReadingFollowsWin32Rules) {
  WriteRaw(
      "; comment\r\n"
      "[First]\r\n"
      "  Name =  spaced value  \r\n"
      "Quoted=\"  kept inside  \"\r\n"
      "Single='x'\r\n"
      "Half=\"open\r\n"
      "Empty=\r\n"
      "Bare\r\n"
      "Number= -0x1F \r\n"
      "[ second ]\r\n"
      "Number=42abc\r\n"
      "[first]\r\n"
      "Name=shadowed by the first [First]\r\n");
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* expected;
  } cases[] = {
      {u"FIRST", u"name", u"spaced value"},
      {u"First", u"Quoted", u"  kept inside  "},
      {u"First", u"Single", u"x"},
      {u"First", u"Half", u"\"open"},
      {u"First", u"Empty", u""},
      {u"First", u"Bare", u""},
      {u"Second", u"Number", u"42abc"},
      {u"First", u"Missing", u"-"},
      {u"Nowhere", u"Name", u"-"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Get(c.section, c.key), c.expected) << kx2::Utf16ToUtf8(c.section) << "/" << kx2::Utf16ToUtf8(c.key);
  EXPECT_EQ(Get(u"First", u"Missing", u"default   "), u"default") << "the default loses trailing blanks";
  EXPECT_EQ(Get(u"First", u"Name", u"", 6), u"space") << "cut to the buffer";

  EXPECT_EQ(GetPrivateProfileIntW(u"First", u"Number", 7, file_.c_str()), static_cast<UINT>(-31));
  EXPECT_EQ(GetPrivateProfileIntW(u"Second", u"Number", 7, file_.c_str()), 42u);
  EXPECT_EQ(GetPrivateProfileIntW(u"First", u"Empty", 7, file_.c_str()), 7u);
  EXPECT_EQ(GetPrivateProfileIntW(u"First", u"Quoted", 7, file_.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileIntW(u"First", u"Missing", 7, file_.c_str()), 7u);

  EXPECT_EQ(List(nullptr, nullptr), u"First|second|first||");
  EXPECT_EQ(List(u"second", nullptr), u"Number||");
  // A cut list ends with two terminators, and the result is the size less two.
  char16_t cut[10];
  ASSERT_EQ(GetPrivateProfileSectionNamesW(cut, 10, file_.c_str()), 8u);
  EXPECT_EQ(std::u16string(cut, 10), std::u16string(u"First\0se\0\0", 10));

  char16_t section[128];
  DWORD n = GetPrivateProfileSectionW(u"Second", section, 128, file_.c_str());
  EXPECT_EQ(std::u16string(section, n), std::u16string(u"Number=42abc\0", 13));
}

// Counts the opens of one file, as the kernel reports them to a watcher.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(fd_, path.c_str(), IN_OPEN), 0);
  }
  ~OpenWatch() { close(fd_); }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  // The opens since the last call.
  int Opens() {
    int opens = 0;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;)
      for (char* p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) ++opens;
    return opens;
  }

 private:
  int fd_;
};

// A file read once is not read again while it stays as it was: reads answer from what was
// read, with no open of the file, until it changes; a change shows at the next read, even
// one that keeps the size and comes at once; a handle that keeps reads out keeps them out
// of what was read too.
TEST_F(Profile, AnUnchangedFileIsReadOnce) {
  WriteRaw("[S]\r\nk=1\r\n");
  OpenWatch watch(dir_ + "/app.ini");
  // A file changed a moment ago is read again each time: wait for a read without an open.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool kept = false;
  while (!kept && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(Get(u"S", u"k"), u"1");
    kept = watch.Opens() == 0;
  }
  ASSERT_TRUE(kept) << "every read opened the file";
  for (int i = 0; i < 100; ++i) ASSERT_EQ(Get(u"S", u"k"), u"1");
  EXPECT_EQ(watch.Opens(), 0);

  HANDLE held = CreateFileW(file_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SetLastError(0);
  EXPECT_EQ(Get(u"S", u"k"), u"-");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(held);

  WriteRaw("[S]\r\nk=2\r\n");
  EXPECT_EQ(Get(u"S", u"k"), u"2");
  WriteRaw("[S]\r\nk=3\r\n");
  EXPECT_EQ(Get(u"S", u"k"), u"3");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"4", file_.c_str()));
  EXPECT_EQ(Get(u"S", u"k"), u"4");
}

// A name that names a FIFO or a device is no file: a read answers at once with the default
// and ERROR_FILE_NOT_FOUND, and a write leaves it what it is.
TEST_F(Profile, AFifoOrADeviceIsNoFile) {
  const std::string fifo = dir_ + "/pipe.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::u16string fifoName = kx2::ToWindowsPath(fifo);
  // Runs a call; should it wait on the FIFO, a writer that comes and goes ends its wait.
  auto within = [&](auto call) {
    auto answer = std::async(std::launch::async, call);
    if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the call waited for a writer";
      close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    return answer.get();
  };
  const auto [read, readError] = within([&] {
    char16_t buf[16];
    const DWORD n = GetPrivateProfileStringW(u"S", u"k", u"def", buf, 16, fifoName.c_str());
    return std::pair{std::u16string(buf, n), GetLastError()};
  });
  EXPECT_EQ(read, u"def");
  EXPECT_EQ(readError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  const auto [written, writeError] = within([&] {
    const BOOL ok = WritePrivateProfileStringW(u"S", u"k", u"v", fifoName.c_str());
    return std::pair{ok, GetLastError()};
  });
  EXPECT_FALSE(written);
  EXPECT_EQ(writeError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  struct stat st {};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  const std::u16string device = kx2::ToWindowsPath("/dev/null");
  char16_t names[16];
  SetLastError(0);
  EXPECT_EQ(GetPrivateProfileSectionNamesW(names, 16, device.c_str()), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// An integer where a profile call takes a text or a buffer is never read: the call fails
// with ERROR_INVALID_PARAMETER, and the file stays as it was.
TEST_F(Profile, IntegersWherePointersGoAreInvalidParameters) {
  WriteRaw("[S]\r\nk=v\r\n");
  const std::string before = ReadRaw();
  auto text = reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(0x1234));
  const char16_t* file = file_.c_str();
  char16_t buf[16];
  struct Case {
    const char* what;
    std::function<LONG_PTR()> call;
    LONG_PTR answer;
  } cases[] = {
      {"GetPrivateProfileStringW section",
       [&] { return LONG_PTR{GetPrivateProfileStringW(text, u"k", u"", buf, 16, file)}; }, 0},
      {"GetPrivateProfileStringW buffer",
       [&] { return LONG_PTR{GetPrivateProfileStringW(u"S", u"k", u"", text, 16, file)}; }, 0},
      {"GetPrivateProfileStringW file",
       [&] { return LONG_PTR{GetPrivateProfileStringW(u"S", u"k", u"", buf, 16, text)}; }, 0},
      {"GetPrivateProfileIntW key", [&] { return LONG_PTR{GetPrivateProfileIntW(u"S", text, 7, file)}; }, 7},
      {"GetPrivateProfileSectionW buffer", [&] { return LONG_PTR{GetPrivateProfileSectionW(u"S", text, 16, file)}; },
       0},
      {"GetPrivateProfileSectionNamesW buffer",
       [&] { return LONG_PTR{GetPrivateProfileSectionNamesW(text, 16, file)}; }, 0},
      {"WritePrivateProfileStringW value", [&] { return LONG_PTR{WritePrivateProfileStringW(u"S", u"k", text, file)}; },
       FALSE},
      {"WritePrivateProfileSectionW lines", [&] { return LONG_PTR{WritePrivateProfileSectionW(u"S", text, file)}; },
       FALSE},
      {"GetPrivateProfileStructW record", [&] { return LONG_PTR{GetPrivateProfileStructW(u"S", u"k", text, 4, file)}; },
       FALSE},
      {"WritePrivateProfileStructW record",
       [&] { return LONG_PTR{WritePrivateProfileStructW(u"S", u"k", text, 4, file)}; }, FALSE},
      {"GetProfileStringW key", [&] { return LONG_PTR{GetProfileStringW(u"S", text, u"", buf, 16)}; }, 0},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(c.call(), c.answer) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
  }
  EXPECT_EQ(ReadRaw(), before);
}

// A section's lines come back whole, those without "=" too: four lines, 35 units.
TEST_F(Profile, SectionListsEveryLineOfItsSection) {
  WriteRaw("[section1]\r\nname1=val1\r\nname2=\r\nname3\r\nname4=val4\r\n[section2]\r\nname5=val5\r\n");
  char16_t buf[64];
  std::fill(std::begin(buf), std::end(buf), u'#');
  const DWORD n = GetPrivateProfileSectionW(u"section1", buf, 64, file_.c_str());
  EXPECT_EQ(n, 35u);
  EXPECT_EQ(std::u16string(buf, 36), std::u16string(u"name1=val1\0name2=\0name3\0name4=val4\0\0", 36));
}

// A read that finds nothing answers with the default (an empty list, two terminators, for
// the list reads) and ERROR_FILE_NOT_FOUND, whether the key, the section or the file is
// missing or the file name is empty; a read that finds what it asks for leaves
// ERROR_SUCCESS, so the last error always tells the two apart. GetPrivateProfileIntW with a
// NULL section or key finds no key; a section's entries count as they are copied.
TEST_F(Profile, ReadsThatFindNothingAnswerWithTheDefaultAndFileNotFound) {
  WriteRaw("[S]\r\nk=v\r\nnum=42\r\n[E]\r\n=val5\r\n");
  const std::u16string missingFile = kx2::ToWindowsPath(dir_ + "/missing.ini");
  const char16_t* const existing = file_.c_str();
  const char16_t* const missing = missingFile.c_str();
  constexpr DWORD kStale = 0xDEADBEEF;
  // The buffer up to the string's terminator, or the list's final one, with '|' for NUL; an
  // empty list is two terminators.
  auto shown = [](const std::u16string& buf, DWORD result, bool list) {
    std::u16string out = buf.substr(0, list ? std::max<size_t>(result + 1, 2) : result + 1);
    std::replace(out.begin(), out.end(), u'\0', u'|');
    return out;
  };

  struct StringCase {
    const char* what;
    const char16_t *section, *key, *def, *file;
    const char16_t* expected;
    DWORD result, error;
  } strings[] = {
      {"found", u"S", u"k", u"def", existing, u"v|", 1, ERROR_SUCCESS},
      {"missing key", u"S", u"none", u"def  ", existing, u"def|", 3, ERROR_FILE_NOT_FOUND},
      {"missing section", u"Nope", u"k", u"def", existing, u"def|", 3, ERROR_FILE_NOT_FOUND},
      {"missing file", u"S", u"k", u"def", missing, u"def|", 3, ERROR_FILE_NOT_FOUND},
      {"empty file name", u"S", u"k", u"def", u"", u"def|", 3, ERROR_FILE_NOT_FOUND},
      {"NULL default", u"S", u"none", nullptr, existing, u"|", 0, ERROR_FILE_NOT_FOUND},
      {"section names", nullptr, nullptr, u"def", existing, u"S|E||", 4, ERROR_SUCCESS},
      {"section names, missing file", nullptr, nullptr, u"def", missing, u"||", 0, ERROR_FILE_NOT_FOUND},
      {"section names, empty file name", nullptr, nullptr, u"def", u"", u"||", 0, ERROR_FILE_NOT_FOUND},
      {"keys", u"S", nullptr, u"def", existing, u"k|num||", 6, ERROR_SUCCESS},
      {"keys, missing section", u"Nope", nullptr, u"def", existing, u"||", 0, ERROR_FILE_NOT_FOUND},
      {"keys, missing file", u"S", nullptr, u"def", missing, u"||", 0, ERROR_FILE_NOT_FOUND},
  };
  for (const StringCase& c : strings) {
    SCOPED_TRACE(c.what);
    std::u16string buf(32, u'#');
    SetLastError(kStale);
    const DWORD n = GetPrivateProfileStringW(c.section, c.key, c.def, buf.data(), 32, c.file);
    EXPECT_EQ(n, c.result);
    EXPECT_EQ(shown(buf, n, !c.section || !c.key), c.expected);
    EXPECT_EQ(GetLastError(), c.error);
  }

  struct IntCase {
    const char* what;
    const char16_t *section, *key, *file;
    UINT result;
    DWORD error;
  } ints[] = {
      {"found", u"S", u"num", existing, 42, ERROR_SUCCESS},
      {"missing key", u"S", u"none", existing, 7, ERROR_FILE_NOT_FOUND},
      {"missing file", u"S", u"num", missing, 7, ERROR_FILE_NOT_FOUND},
      {"empty file name", u"S", u"num", u"", 7, ERROR_FILE_NOT_FOUND},
      {"NULL section", nullptr, u"num", existing, 7, ERROR_FILE_NOT_FOUND},
      {"NULL key", u"S", nullptr, existing, 7, ERROR_FILE_NOT_FOUND},
  };
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.what);
    SetLastError(kStale);
    EXPECT_EQ(GetPrivateProfileIntW(c.section, c.key, 7, c.file), c.result);
    EXPECT_EQ(GetLastError(), c.error);
  }

  struct SectionCase {
    const char* what;
    const char16_t *section, *file;
    const char16_t* expected;
    DWORD result, error;
  } sections[] = {
      {"entries", u"s", existing, u"k=v|num=42||", 11, ERROR_SUCCESS},
      {"an entry with no key", u"E", existing, u"=val5||", 6, ERROR_SUCCESS},
      {"missing section", u"Nope", existing, u"||", 0, ERROR_FILE_NOT_FOUND},
      {"missing file", u"S", missing, u"||", 0, ERROR_FILE_NOT_FOUND},
      {"empty file name", u"S", u"", u"||", 0, ERROR_FILE_NOT_FOUND},
      {"NULL section", nullptr, existing, u"||", 0, ERROR_FILE_NOT_FOUND},
  };
  for (const SectionCase& c : sections) {
    SCOPED_TRACE(c.what);
    std::u16string buf(32, u'#');
    SetLastError(kStale);
    const DWORD n = GetPrivateProfileSectionW(c.section, buf.data(), 32, c.file);
    EXPECT_EQ(n, c.result);
    EXPECT_EQ(shown(buf, n, true), c.expected);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// Section names that would fill the buffer exactly, final terminator included, come back
// cut: the size less two, the last name followed by two terminators. Both calls that list
// them answer so.
TEST_F(Profile, SectionNamesFillingTheBufferExactlyComeBackCut) {
  WriteRaw("[S]\r\n[Ee]\r\n");  // "S", "Ee": six units with the final terminator
  struct Case {
    DWORD size;
    std::u16string expected;
    DWORD result;
  } cases[] = {
      {7, std::u16string(u"S\0Ee\0\0", 6), 5},
      {6, std::u16string(u"S\0Ee\0\0", 6), 4},
      {5, std::u16string(u"S\0E\0\0", 5), 3},
      {2, std::u16string(u"\0\0", 2), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    std::u16string names(c.size, u'#'), strings(c.size, u'#');
    EXPECT_EQ(GetPrivateProfileSectionNamesW(names.data(), c.size, file_.c_str()), c.result);
    EXPECT_EQ(names.substr(0, c.expected.size()), c.expected);
    EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, u"", strings.data(), c.size, file_.c_str()), c.result);
    EXPECT_EQ(strings.substr(0, c.expected.size()), c.expected);
  }
}

TEST_F(Profile, EditsKeepTheRestOfTheFile) {
  WriteRaw(
      "; keep me\r\n"
      "[App]\r\n"
      "Old = 1\r\n"
      "\r\n"
      "[Other]\r\n"
      "X=y\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"app", u"OLD", u"2", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"App", u"New", u"three", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Third", u"K", u"v", file_.c_str()));
  EXPECT_EQ(ReadRaw(),
            "; keep me\r\n"
            "[App]\r\n"
            "Old=2\r\n"
            "New=three\r\n"
            "\r\n"
            "[Other]\r\n"
            "X=y\r\n"
            "[Third]\r\n"
            "K=v\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"App", u"Old", nullptr, file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Other", nullptr, nullptr, file_.c_str()));
  const char16_t lines[] = u"A=1\0B=2\0";
  ASSERT_TRUE(WritePrivateProfileSectionW(u"Third", lines, file_.c_str()));
  EXPECT_EQ(ReadRaw(),
            "; keep me\r\n"
            "[App]\r\n"
            "New=three\r\n"
            "\r\n"
            "[Third]\r\n"
            "A=1\r\n"
            "B=2\r\n");
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"K", u"v", file_.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Deleting from a file that does not exist creates nothing.
  std::u16string absent = kx2::ToWindowsPath(dir_ + "/absent.ini");
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"K", nullptr, absent.c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/absent.ini"));
}

TEST_F(Profile, EncodingsAndLineEndsAreKept) {
  // UTF-16 with a byte-order mark and "\n" line ends stays so.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("[S]\nK=\xE9\n")) utf16 += c, utf16 += '\0';
  WriteRaw(utf16);
  EXPECT_EQ(Get(u"S", u"K"), u"\u00E9");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"J", u"\u263A", file_.c_str()));
  std::string raw = ReadRaw();
  ASSERT_GE(raw.size(), 2u);
  EXPECT_EQ(raw.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(Get(u"S", u"J"), u"\u263A");
  EXPECT_EQ(raw.find("\r"), std::string::npos);

  // ANSI text (not valid UTF-8) reads in the ANSI code page and is rewritten as UTF-8.
  WriteRaw("[S]\nK=caf\xE9\n");
  EXPECT_EQ(Get(u"S", u"K"), u"caf\u00E9");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"J", u"\u263A", file_.c_str()));
  EXPECT_EQ(ReadRaw(), "[S]\nK=caf\xC3\xA9\nJ=\xE2\x98\xBA\n");
}

// A line ends at CR LF, at LF or at CR alone; a write keeps the file's own line ends and
// puts its lines where a reader of that file finds them.
TEST_F(Profile, LinesEndAtCrLfAtLfAndAtCrAlone) {
  for (const std::string eol : {"\r\n", "\r", "\n"}) {
    SCOPED_TRACE(eol == "\r" ? "CR" : eol == "\n" ? "LF" : "CR LF");
    WriteRaw("[A]" + eol + "k1=v1" + eol + "[B]" + eol + "k2 = v2" + eol);
    EXPECT_EQ(Get(u"A", u"k1"), u"v1");
    EXPECT_EQ(Get(u"B", u"k2"), u"v2");
    EXPECT_EQ(Get(u"A", u"k2"), u"-");
    EXPECT_EQ(List(nullptr, nullptr), u"A|B||");
    EXPECT_EQ(List(u"A", nullptr), u"k1||");
    ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"new", u"x", file_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"C", u"k3", u"y", file_.c_str()));
    EXPECT_EQ(ReadRaw(),
              "[A]" + eol + "k1=v1" + eol + "new=x" + eol + "[B]" + eol + "k2 = v2" + eol + "[C]" + eol + "k3=y" + eol);
    EXPECT_EQ(Get(u"A", u"new"), u"x");
    EXPECT_EQ(Get(u"B", u"new"), u"-");
  }
}

// Another handle on the file decides what the profile calls may do, by its share mode:
// without read sharing nothing reads it, and a write, which reads the file it changes,
// needs both read and write sharing.
TEST_F(Profile, OtherHandlesShareModesKeepReadsAndWritesOut) {
  const std::string before = "[S]\r\nK=old\r\n";
  struct Case {
    DWORD access, share;
  } cases[] = {
      {GENERIC_READ, 0},
      {GENERIC_READ, FILE_SHARE_READ},
      {GENERIC_READ, FILE_SHARE_WRITE},
      {GENERIC_WRITE, 0},
      {GENERIC_WRITE, FILE_SHARE_READ},
      {GENERIC_WRITE, FILE_SHARE_WRITE},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE},
      {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("access " + std::to_string(c.access) + " share " + std::to_string(c.share));
    WriteRaw(before);
    HANDLE held = CreateFileW(file_.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const bool readable = (c.share & FILE_SHARE_READ) != 0;
    const bool writable = readable && (c.share & FILE_SHARE_WRITE) != 0;
    SetLastError(0);
    EXPECT_EQ(Get(u"S", u"K"), readable ? u"old" : u"-");
    if (!readable) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    SetLastError(0);
    EXPECT_EQ(WritePrivateProfileStringW(u"S", u"K", u"new", file_.c_str()), writable ? TRUE : FALSE);
    if (!writable) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
      EXPECT_EQ(ReadRaw(), before);
    }
    CloseHandle(held);
    EXPECT_EQ(Get(u"S", u"K"), writable ? u"new" : u"old");
  }
}

// A line without "=" names no key but is a line of its section, and a NUL in the file is a
// character like another: the keys around it are all listed.
TEST_F(Profile, OnlyLinesWithAnEqualsSignAreKeys) {
  const char raw[] = "[S]\r\nBare\r\n\0\0\r\nk=v\r\n";
  WriteRaw(std::string(raw, sizeof raw - 1));
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"added", u"1", file_.c_str()));
  EXPECT_EQ(List(u"S", nullptr), u"k|added||");
  char16_t section[64];
  const DWORD n = GetPrivateProfileSectionW(u"S", section, 64, file_.c_str());
  EXPECT_EQ(std::u16string(section, n), std::u16string(u"Bare\0\0\0\0k=v\0added=1\0", 20))
      << "a line without \"=\" is still a line of its section";
  EXPECT_EQ(Get(u"S", u"added"), u"1");
}

// A write changes its own line and nothing else: bytes before the first section (NULs
// among them), spacing, comments, text in the ANSI code page and a last line without an
// end stay as they were, and a new section comes right after the last line.
TEST_F(Profile, BytesAWriteDoesNotChangeStay) {
  const std::string head("\0\0\0\r\n; c\xE9\r\n", 11);
  WriteRaw(head +
           "[S]\r\n"
           "  a = 1  \r\n"
           "b=caf\xE9\r\n"
           "\r\n"
           "[T]\r\n"
           "t=2");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"c", u"3", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"A", u"\u00E9", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"U", u"d", u"4", file_.c_str()));
  EXPECT_EQ(ReadRaw(), head +
                           "[S]\r\n"
                           "a=\xE9\r\n"
                           "b=caf\xE9\r\n"
                           "c=3\r\n"
                           "\r\n"
                           "[T]\r\n"
                           "t=2\r\n"
                           "[U]\r\n"
                           "d=4\r\n");
  EXPECT_EQ(Get(u"S", u"b"), u"caf\u00E9");
}

TEST_F(Profile, StructsCarryAChecksum) {
  const uint8_t data[] = {0x01, 0xAB, 0xFF};
  ASSERT_TRUE(WritePrivateProfileStructW(u"S", u"Blob", const_cast<uint8_t*>(data), 3, file_.c_str()));
  EXPECT_EQ(Get(u"S", u"Blob"), u"01ABFFAB") << "bytes, then their sum modulo 256";
  uint8_t out[3] = {};
  ASSERT_TRUE(GetPrivateProfileStructW(u"S", u"Blob", out, 3, file_.c_str()));
  EXPECT_EQ(std::memcmp(out, data, 3), 0);
  EXPECT_FALSE(GetPrivateProfileStructW(u"S", u"Blob", out, 2, file_.c_str())) << "size differs";
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"Blob", u"01ABFFAC", file_.c_str()));
  EXPECT_FALSE(GetPrivateProfileStructW(u"S", u"Blob", out, 3, file_.c_str())) << "checksum differs";
}

TEST_F(Profile, WinIniAndBareNamesLieInTheProfileFolder) {
  ASSERT_TRUE(WriteProfileStringW(u"Windows", u"Beep", u"yes"));
  char16_t buf[16];
  EXPECT_EQ(GetProfileStringW(u"windows", u"beep", u"", buf, 16), 3u);
  EXPECT_EQ(std::u16string(buf), u"yes");
  EXPECT_EQ(GetProfileIntW(u"Windows", u"Missing", 5), 5u);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/profiles/win.ini"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"1", u"Bare.ini"));
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"K", 0, u"BARE.INI"), 1u) << "found without regard to case";
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/profiles/Bare.ini"));
}

// A write killed while it fills its temporary file leaves that file behind; the next
// write removes it, and leaves none of its own. The child is stopped by its file size
// limit (SIGXFSZ) in the middle of writing, at no chosen time.
TEST_F(Profile, AWriteRemovesTheTemporaryFileOfAKilledOne) {
  auto temporaries = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      if (entry.path().filename().string().rfind(".kx2-profile-", 0) == 0) found.push_back(entry.path().string());
    return found;
  };
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"Small", u"1", file_.c_str()));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{256 * 1024, 256 * 1024}, noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::u16string big(512 * 1024, u'x');
    WritePrivateProfileStringW(u"S", u"Big", big.c_str(), file_.c_str());
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
  ASSERT_EQ(temporaries().size(), 1u) << "the killed write left no temporary file to remove";
  EXPECT_EQ(Get(u"S", u"Small"), u"1");

  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"Next", u"2", file_.c_str()));
  EXPECT_TRUE(temporaries().empty());
  EXPECT_EQ(Get(u"S", u"Small"), u"1");
  EXPECT_EQ(Get(u"S", u"Next"), u"2");
}

}  // namespace

}  // namespace profile_ini_test
