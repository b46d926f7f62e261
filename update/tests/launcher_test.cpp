// The usage-report launcher: run counting under one registry transaction (also across
// processes), finding the report program, its arguments arriving intact, no zombies; and
// the update check loading the launcher by full path.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fennic/Launcher.h>
#include <kx2/Registry.h>
#include <kx2/Utf.h>
#include <kx2test/ChildProcess.h>
#include <renewal/Renewal.h>
#include <win/fileapi.h>
#include <win/registry.h>

namespace launcher_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Records its arguments, NUL-separated, in a file named after its process id.
constexpr char kRecorder[] =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/args.$$\"\n"
    "printf '%s\\0' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";

const std::u16string kKey = u"Software\\Taloria\\Fennic\\1.6.0.0_en-US_1";

class LauncherTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep each run and each test in a folder of its own.
    folder_ = fs::path(testing::TempDir()) / ("fennic-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
    // A child neither clears nor prepares folders; it uses the KX2_ variables its parent put in
    // its environment.
    if (!kx2test::InChild()) fs::remove_all(folder_);
    // A child works in its parent's folders, passed in its environment.
    if (kx2test::InChild()) return;
    for (const char* sub : {"registry", "appdata", "common", "programs"}) fs::create_directories(folder_ / sub);
    Set("KX2_REGISTRY", folder_ / "registry");
    Set("KX2_APPDATA", folder_ / "appdata");
    Set("KX2_COMMON_APPDATA", folder_ / "common");
    Set("KX2_PROGRAM_FILES", folder_ / "programs");
    // The reset runs after KX2_REGISTRY points at this test's fresh folder.
    Kx2RegistryReset();
  }
  void TearDown() override {
    Kx2RegistryReset();
    for (const char* name : {"KX2_REGISTRY", "KX2_APPDATA", "KX2_COMMON_APPDATA", "KX2_PROGRAM_FILES"})
      ::unsetenv(name);
    if (!kx2test::InChild()) fs::remove_all(folder_);
  }
  static void Set(const char* name, const fs::path& value) { ::setenv(name, value.c_str(), 1); }

  fs::path InstallRecorder(const fs::path& root) {
    fs::path dir = root / "Taloria" / "Fennic";
    fs::create_directories(dir);
    std::ofstream(dir / "Fennic.exe") << kRecorder;
    // The recorder is a shell script saved under the program's name and made executable.
    fs::permissions(dir / "Fennic.exe", fs::perms::owner_all);
    return dir;
  }

  // Gives 0 when the key cannot be opened or the query fails, because value starts at 0; the
  // value's type is not checked.
  static DWORD RunCount() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD value = 0, size = sizeof value, type = 0;
    RegQueryValueExW(key, u"RunCount", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return value;
  }

  static void Run(LPCWSTR endpoint = u"http://127.0.0.1/UpdateService.asmx") {
    Fennic_Run(u"Taloria", u"1.6.0.0", u"en-US", u"1", endpoint);
  }

  // The arguments the recorder received (waits for its file), and its process id.
  static std::pair<std::vector<std::string>, pid_t> Recorded(const fs::path& dir) {
    // Polls for up to 10 s and returns an empty pair on time-out.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        // The recorder writes args.<pid>.tmp and then renames it, so skipping .tmp names means
        // every file read here is complete.
        if (name.rfind("args.", 0) != 0 || name.find(".tmp") != std::string::npos) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<std::string> args;
        std::string arg;
        while (std::getline(in, arg, '\0')) args.push_back(arg);
        // substr(5) skips "args." to leave the pid, e.g. "args.4312" gives 4312.
        return {args, static_cast<pid_t>(std::stol(name.substr(5)))};
      }
      std::this_thread::yield();
    }
    return {};
  }

  fs::path folder_;
};

TEST_F(LauncherTest, TwoRunsCountTwoAndStartTheProgramWithItsArguments) {
  fs::path dir = InstallRecorder(folder_ / "appdata");
  // This endpoint has a space, an escaped quote and a trailing backslash, to check that quoting
  // survives the launch.
  Run(u"http://h/a b\\\"c\\");
  auto [args, pid] = Recorded(dir);
  EXPECT_EQ(args, (std::vector<std::string>{"Taloria", "1.6.0.0", "en-US", "1", "http://h/a b\\\"c\\"}));
  // The platform reaps the program: no zombie stays behind.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (pid > 0 && ::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  // kill with signal 0 still succeeds on a zombie, so a failure here means the process was reaped.
  EXPECT_NE(::kill(pid, 0), 0);
  // The first Run counted once; a second Run must bring the count to 2.
  Run();
  EXPECT_EQ(RunCount(), 2u);
}

TEST_F(LauncherTest, ArgumentsReachTheProgramIntact) {
  // The cases cover empty text, a space, embedded quotes, a trailing backslash, backslashes before
  // a quote, and a tab.
  const std::u16string cases[] = {u"", u"a b", u"say \"hi\"", u"C:\\dir\\", u"\\\\server\\share\\\"", u"tab\there"};
  for (const std::u16string& text : cases) {
    // "x " fills argv[0], so the quoted text must come back whole as argv[1].
    std::u16string line = u"x " + fennic::QuoteArgument(text);
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_EQ(count, 2) << kx2::Utf16ToUtf8(text);
    EXPECT_EQ(std::u16string(argv[1]), text);
    LocalFree(argv);
  }
}

TEST_F(LauncherTest, ProgramPathAndExistence) {
  EXPECT_EQ(fennic::ProgramPath(u"C:\\Users\\me\\AppData\\", u"Taloria"),
            u"C:\\Users\\me\\AppData\\Taloria\\Fennic\\Fennic.exe");
  // A root with or without a trailing backslash gives the same path.
  EXPECT_EQ(fennic::ProgramPath(u"C:\\Users\\me\\AppData", u"Taloria"),
            u"C:\\Users\\me\\AppData\\Taloria\\Fennic\\Fennic.exe");
  // The folder name has characters outside the ANSI code page.
  fs::path wide = folder_ / "프로필 Δ";
  InstallRecorder(wide);
  std::u16string path = u"Z:" + kx2::Utf8ToUtf16((wide / "Taloria" / "Fennic" / "Fennic.exe").string());
  EXPECT_TRUE(fennic::FileExists(path));
  // FileExists also accepts the path wrapped in double quotes.
  EXPECT_TRUE(fennic::FileExists(u"\"" + path + u"\""));
  EXPECT_FALSE(fennic::FileExists(path + u"x"));
}

TEST_F(LauncherTest, ProfileOutsideTheAnsiCodePageAndTheCommonFolder) {
  fs::path wide = folder_ / "프로필";
  Set("KX2_APPDATA", wide);
  fs::path dir = InstallRecorder(wide);
  Run();
  EXPECT_EQ(Recorded(dir).first.size(), 5u);

  // With the profile copy removed, the launcher must find the program in the common folder.
  fs::remove_all(wide);
  fs::path common = InstallRecorder(folder_ / "common");
  Run();
  EXPECT_EQ(Recorded(common).first.size(), 5u);
  // Both runs are counted, whichever folder held the program.
  EXPECT_EQ(RunCount(), 2u);
}

// The run is counted even when there is no program to start.
TEST_F(LauncherTest, NoProgramStillCounts) {
  Run();
  EXPECT_EQ(RunCount(), 1u);
}

TEST_F(LauncherTest, EightProcessesAtOnceCountEight) {
  // Each child reruns this same test, and in a child the test only calls Run once.
  if (kx2test::InChild()) {
    Run();
    return;
  }
  std::vector<std::unique_ptr<kx2test::ChildProcess>> children;
  for (int i = 0; i < 8; ++i)
    children.push_back(std::make_unique<kx2test::ChildProcess>(
        "LauncherTest.EightProcessesAtOnceCountEight",
        kx2test::Environment{{"KX2_REGISTRY", (folder_ / "registry").string()},
                             {"KX2_APPDATA", (folder_ / "appdata").string()},
                             {"KX2_COMMON_APPDATA", (folder_ / "common").string()}}));
  for (auto& child : children) EXPECT_TRUE(child->Wait().Passed()) << child->Wait().output;
  Kx2RegistryReset();
  // Eight counts mean no child's increment was lost while all eight wrote the same value at once.
  EXPECT_EQ(RunCount(), 8u);
}

TEST_F(LauncherTest, RegistryUpdateRollsBackAndNests) {
  // Ending an update that was never begun fails with ERROR_INVALID_FUNCTION.
  ASSERT_EQ(Kx2RegEndUpdate(HKEY_CURRENT_USER, TRUE), ERROR_INVALID_FUNCTION);
  ASSERT_EQ(Kx2RegBeginUpdate(HKEY_CURRENT_USER), ERROR_SUCCESS);
  // The updates nest: the inner one commits into the outer one, and only the outer end decides
  // what is kept.
  ASSERT_EQ(Kx2RegBeginUpdate(HKEY_CURRENT_USER), ERROR_SUCCESS);
  Run();
  EXPECT_EQ(RunCount(), 1u);
  // Another thread waits for the update to end.
  DWORD seen = 99;
  // This thread blocks until the outer update ends; seeing 0 rather than 1 shows it read only
  // after the rollback.
  std::thread other([&] { seen = RunCount(); });
  EXPECT_EQ(Kx2RegEndUpdate(HKEY_CURRENT_USER, TRUE), ERROR_SUCCESS);
  // Rolling back the outer update discards the count that the inner one committed.
  EXPECT_EQ(Kx2RegEndUpdate(HKEY_CURRENT_USER, FALSE), ERROR_SUCCESS);
  other.join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(RunCount(), 0u);
}

TEST_F(LauncherTest, InitOnlineUpdateLoadsTheLauncherByFullPath) {
  // Returns 0 while no Fennic.dll is under KX2_PROGRAM_FILES.
  EXPECT_EQ(InitOnlineUpdate(nullptr, u"1.6.0.0", u"1"), 0);  // no launcher installed
  const char* bin = std::getenv("KX2_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  // The launcher library built under KX2_BIN_DIR is copied into the test's program folder.
  fs::path built = fs::path(bin) / "ProgramFiles" / "Taloria" / "Fennic" / "Fennic.dll";
  ASSERT_TRUE(fs::exists(built));
  fs::path dir = folder_ / "programs" / "Taloria" / "Fennic";
  fs::create_directories(dir);
  fs::copy_file(built, dir / "Fennic.dll");
  fs::path recorder = InstallRecorder(folder_ / "appdata");
  char16_t before[MAX_PATH], after[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  ::setenv("KX2_FENNIC_SERVICE", "http://127.0.0.1:9/UpdateService.asmx", 1);
  EXPECT_EQ(InitOnlineUpdate(nullptr, u"1.6.0.0", u"1"), 1);
  ::unsetenv("KX2_FENNIC_SERVICE");
  GetCurrentDirectoryW(MAX_PATH, after);
  // Loading the launcher must leave the process's current directory as it was.
  EXPECT_EQ(std::u16string(before), std::u16string(after));
  EXPECT_EQ(Recorded(recorder).first,
            (std::vector<std::string>{"Taloria", "1.6.0.0", "en-US", "1", "http://127.0.0.1:9/UpdateService.asmx"}));
  EXPECT_EQ(RunCount(), 1u);

  // A library without the export (in another folder: the launcher stays loaded). It is one
  // this process has not mapped: a second copy of a library already in it would define its
  // exported objects twice, which the address sanitizer reports.
  fs::path other = folder_ / "programs2" / "Taloria" / "Fennic";
  fs::create_directories(other);
  // A library without the launcher's export, under the launcher's name, makes InitOnlineUpdate
  // return 0.
  fs::copy_file(fs::path(bin) / "libKx2ModuleProbe.so", other / "Fennic.dll");
  Set("KX2_PROGRAM_FILES", folder_ / "programs2");
  EXPECT_EQ(InitOnlineUpdate(nullptr, u"1.6.0.0", u"1"), 0);
}

}  // namespace

}  // namespace launcher_test
