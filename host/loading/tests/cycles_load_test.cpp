// A host that did not load the platform first loads the modules at run time and unloads
// them, cycle after cycle (loading/cycler/module_cycles.cpp): the modules and the platform
// go with each unload, resident memory stays where the first cycle left it, and the
// process ends with nothing leaked (under AddressSanitizer its leak check runs at exit and
// fails the program).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <kx2test/CommandOutput.h>
#include <kx2test/Sanitizers.h>

namespace cycles_load_test {

namespace {

struct CycleRun {
  int status = -1;
  std::string output;
  long first = -1, last = -1;  // resident KiB after the first and the last cycle
};

CycleRun RunCycles(const std::string& way, int cycles) {
  const char* bin = std::getenv("KX2_BIN_DIR");
  const std::string folder = bin && *bin ? bin : KX2_BIN_DIR;
  CycleRun run;
  EXPECT_TRUE(kx2test::ReadCommandOutput(folder + "/module_cycles " + way + " " + std::to_string(cycles) + " 2>&1",
                                         run.output, &run.status));
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    int cycle = 0;
    long resident = 0;
    if (std::sscanf(line.c_str(), "cycle %d resident %ld", &cycle, &resident) == 2)
      (cycle == 1 ? run.first : run.last) = resident;
  }
  return run;
}

// Cycles in the plain build; the sanitizer build runs fewer (each cycle there maps the
// libraries' shadow afresh and takes some seconds), enough for its leak check at exit.
int Cycles() { return kx2test::UnderAddressSanitizer() ? 10 : 100; }

class ModuleCycles : public ::testing::TestWithParam<const char*> {};

TEST_P(ModuleCycles, UnloadEverythingAndKeepNoMemory) {
  const CycleRun run = RunCycles(GetParam(), Cycles());
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << "\n" << run.output;
  // Alone, the platform goes with its last dlclose. With the modules, the window and control
  // libraries stay once a module has asked for them by their system names (as the system's
  // own do), and the platform with them; every module goes.
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("mapped ", 0) != 0) continue;
    const bool systemLibrary =
        line.find("libKx2Platform.so") != std::string::npos || line.find("libKx2ThreadSlot.so") != std::string::npos ||
        line.find("libKx2User32.so") != std::string::npos || line.find("libKx2ComCtl32.so") != std::string::npos;
    // The sanitizer build's modules export their template instances, to which the loader
    // binds the modules loaded after them: closed by plain dlclose they stay mapped there.
    const bool sanitizerKeeps = kx2test::UnderAddressSanitizer() && std::string(GetParam()) == "dlopen";
    EXPECT_TRUE((systemLibrary && std::string(GetParam()) != "alone") || sanitizerKeeps) << line;
  }
  ASSERT_GT(run.first, 0) << run.output;
  ASSERT_GT(run.last, 0) << run.output;
  std::printf("%s: resident after cycle 1: %ld KiB, after cycle %d: %ld KiB\n", GetParam(), run.first, Cycles(),
              run.last);
  // Under the address sanitizer resident memory is no measure (its allocator keeps what was
  // freed, and each load touches shadow pages afresh): its leak check stands in there.
  if (!kx2test::UnderAddressSanitizer()) {
    EXPECT_LE(run.last - run.first, 256) << run.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, ModuleCycles, ::testing::Values("loadlibrary", "dlopen", "alone"));

}  // namespace

}  // namespace cycles_load_test
