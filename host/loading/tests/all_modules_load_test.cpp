// Every module loaded in the host's order and unloaded in reverse, a hundred times: each
// cycle unmaps them, and memory stays where the first cycle left it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <kx2test/Sanitizers.h>

#include "module_loading.h"

namespace all_modules_load_test {

namespace {

constexpr const char* kHostOrder[] = {
    "libBasalt.so",  "libKx2User32.so", "libKx2ComCtl32.so", "libLuminar.so", "libSketchery.so",   "libPlastrum.so",
    "TqFoliant.afd", "libTendril.so",   "libOrnatex.so",     "libQuel.so",    "libRenewal_Enu.so", "libFennicDLL.so",
};

// The window and control libraries stand for the system's user32 and comctl32: once a module
// or the platform has asked for them by those names they stay, as the system's own do (the
// platform keeps their entry points). Every other module goes with its last FreeLibrary.
bool Unmapped(const std::string& file) {
  return file == "libKx2User32.so" || file == "libKx2ComCtl32.so" || !loading::Mapped(file);
}

void LoadAndUnloadAll() {
  std::vector<std::unique_ptr<loading::Module>> loaded;
  for (const char* file : kHostOrder) {
    loaded.push_back(std::make_unique<loading::Module>(file));
    ASSERT_TRUE(*loaded.back()) << file << ": error " << GetLastError();
  }
  while (!loaded.empty()) loaded.pop_back();
}

TEST(AllModulesLoading, HundredCyclesLeaveNothingMappedAndNoMemoryBehind) {
  if (loading::RunsInParent({}, 600000)) return;
  long firstCycle = 0;
  for (int cycle = 1; cycle <= 100; ++cycle) {
    ASSERT_NO_FATAL_FAILURE(LoadAndUnloadAll()) << "cycle " << cycle;
    if (cycle == 1) {
      for (const char* file : kHostOrder) EXPECT_TRUE(Unmapped(file)) << file;
      firstCycle = loading::ResidentKiB();
    }
  }
  for (const char* file : kHostOrder) EXPECT_TRUE(Unmapped(file)) << file;
  const long lastCycle = loading::ResidentKiB();
  std::printf("resident after cycle 1: %ld KiB, after cycle 100: %ld KiB\n", firstCycle, lastCycle);
  // Under the address sanitizer resident memory is no measure: its allocator keeps what was
  // freed, and each load at a new address touches shadow pages for the library's globals that
  // an unload does not give back (about 3 MB a cycle). Its leak check stands in there.
  if (!kx2test::UnderAddressSanitizer()) {
    EXPECT_LE(lastCycle - firstCycle, 1024)
        << "resident after cycle 1: " << firstCycle << " KiB, after 100: " << lastCycle;
  }
}

}  // namespace

}  // namespace all_modules_load_test
