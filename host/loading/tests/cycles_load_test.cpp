// A host that did not load the platform first loads the modules at run time and unloads
// them, cycle after cycle (loading/cycler/module_cycles.cpp): the modules and the platform
// go with each unload, resident memory stays where the first cycle left it, and the
// process ends with nothing leaked (under AddressSanitizer its leak check runs at exit and
// fails the program).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include <kx2test/CommandOutput.h>
#include <kx2test/Sanitizers.h>

namespace cycles_load_test {

namespace {

struct CycleRun {
  int status = -1;
  std::string output;
  std::map<int, long> resident;  // KiB after each cycle
  long first = -1, last = -1;    // after the first and the last cycle

  long After(int cycle) const {
    auto it = resident.find(cycle);
    return it == resident.end() ? -1 : it->second;
  }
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
    if (std::sscanf(line.c_str(), "cycle %d resident %ld", &cycle, &resident) == 2) run.resident[cycle] = resident;
  }
  run.first = run.After(1);
  run.last = run.After(cycles);
  return run;
}

// Cycles in the plain build; the sanitizer build runs fewer (each cycle there maps the
// libraries' shadow afresh and takes some seconds), enough for its leak check at exit.
int Cycles() { return kx2test::UnderAddressSanitizer() ? 10 : 100; }

class ModuleCycles : public ::testing::TestWithParam<const char*> {};

TEST_P(ModuleCycles, UnloadEverythingAndKeepNoMemory) {
  const CycleRun run = RunCycles(GetParam(), Cycles());
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << "\n" << run.output;
  // Every module, the window and control libraries and the platform go with each cycle, the
  // modules having asked for the window and control libraries by their system names too
  // (GetModuleHandleW takes no reference, and a FreeLibrary gives back its LoadLibrary's).
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) EXPECT_NE(line.rfind("mapped ", 0), 0u) << line;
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

// Each module alone, as a host loads it when a feature is first used and unloads it from
// another thread when the feature closes (module_cycles handover): nothing loaded before it,
// loaded on one thread, used and unloaded by plain dlclose on another. Every round loads, the
// module and the platform go with each unload, and from the first round to the nineteenth
// resident memory grows by at most 512 KB (the first rounds settle what the C library and
// the allocator keep once; module_cycles run for 300 rounds, outside the tests, looks
// further). The sanitizer build runs three rounds, for its leak check at exit.
int HandedOverRounds() { return kx2test::UnderAddressSanitizer() ? 3 : 20; }

class HandedOverCycles : public ::testing::TestWithParam<const char*> {};

TEST_P(HandedOverCycles, EveryRoundLoadsAndNothingStays) {
  const int cycles = HandedOverRounds();
  const CycleRun run = RunCycles(std::string("handover ") + GetParam(), cycles);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << "\n" << run.output;
  // Every module takes the platform along, the skinning library and the update check too,
  // which ask for the window and control libraries by their system names.
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) EXPECT_NE(line.rfind("mapped ", 0), 0u) << line;
  ASSERT_GT(run.last, 0) << run.output;
  if (!kx2test::UnderAddressSanitizer()) {
    ASSERT_GT(run.After(19), 0) << run.output;
    std::printf("%s: resident after round 1: %ld KiB, after round 19: %ld KiB\n", GetParam(), run.first, run.After(19));
    EXPECT_LE(run.After(19) - run.first, 512) << run.output;
  }
}

// The test's name: the file's name without its dots.
std::string ModuleName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Modules, HandedOverCycles,
                         ::testing::Values("libBasalt.so", "libKx2User32.so", "libKx2ComCtl32.so", "libLuminar.so",
                                           "libSketchery.so", "libPlastrum.so", "TqFoliant.afd", "libTendril.so",
                                           "libOrnatex.so", "libQuel.so", "libRenewal_Enu.so", "libFennicDLL.so"),
                         ModuleName);

}  // namespace

}  // namespace cycles_load_test
