// A process that loaded a module at run time ends normally: returning from main after the
// load, with or without FreeLibrary, runs every library's stop in whatever order the C
// runtime chooses, and nothing may crash or be left to call into an unmapped library.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <kx2test/CommandOutput.h>
#include <kx2test/Sanitizers.h>

#include "module_loading.h"

namespace exit_after_load_test {

namespace {

struct ExitCase {
  const char* file;
  bool freed;
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.file << (c.freed ? ", freed" : ", kept"); }

class ExitAfterLoad : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitAfterLoad, ReturnsFromMainWithStatusZero) {
  if (loading::RunsInParent()) return;
  HMODULE module = LoadLibraryW(loading::BinPath(GetParam().file).c_str());
  ASSERT_TRUE(module) << GetLastError();
  if (GetParam().freed) {
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(loading::Mapped(GetParam().file));
  }
}

constexpr const char* kModules[] = {
    "libBasalt.so",  "libKx2User32.so", "libKx2ComCtl32.so", "libLuminar.so", "libSketchery.so",   "libPlastrum.so",
    "TqFoliant.afd", "libTendril.so",   "libOrnatex.so",     "libQuel.so",    "libRenewal_Enu.so", "libFennicDLL.so",
};

std::vector<ExitCase> Cases() {
  std::vector<ExitCase> cases;
  for (const char* file : kModules)
    for (bool freed : {false, true}) cases.push_back({file, freed});
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<ExitCase>& info) {
  std::string name;
  for (const char* c = info.param.file; *c && *c != '.'; ++c) name += *c;
  return name + (info.param.freed ? "_Freed" : "_Kept");
}

INSTANTIATE_TEST_SUITE_P(Modules, ExitAfterLoad, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace

namespace {

// Another program's loader: Python's ctypes maps the library (and the platform with it) at
// run time, and the interpreter's exit runs their stops after its own teardown.
//
// There the platform is loaded as the module's dependency, in the module's own lookup scope:
// a symbol both define binds the platform to the module's copy, which then keeps the module
// mapped for as long as the platform stays. So each module is also loaded, closed and
// looked for in the interpreter's maps.
TEST(PythonLoading, CtypesLoadsAModuleAndExitsWithStatusZero) {
  if (kx2test::UnderAddressSanitizer()) GTEST_SKIP() << "the interpreter is not built with the sanitizer runtime";
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  const char* bin = std::getenv("KX2_BIN_DIR");
  const std::string folder = bin && *bin ? bin : KX2_BIN_DIR;
  const std::string unloads =
      "import ctypes, _ctypes, sys\n"
      "for _ in range(2):\n"
      "    _ctypes.dlclose(ctypes.CDLL(sys.argv[1])._handle)\n"
      "print(\"mapped\" if any(l.rstrip().endswith(sys.argv[1]) for l in open(\"/proc/self/maps\")) else \"gone\")\n";
  for (const char* file : kModules) {
    const std::string path = folder + "/" + file;
    for (const std::string& script : {std::string("import ctypes, sys; ctypes.CDLL(sys.argv[1])"), unloads}) {
      std::string output;
      int status = -1;
      ASSERT_TRUE(
          kx2test::ReadCommandOutput("/usr/bin/python3 -c '" + script + "' '" + path + "' 2>&1", output, &status));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file << ": status " << status << "\n" << output;
      if (script == unloads) {
        EXPECT_EQ(output, "gone\n") << file;
      }
    }
  }
}

}  // namespace

}  // namespace exit_after_load_test
