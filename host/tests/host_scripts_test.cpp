// The scripts as a person meets them: each answers --help with its own usage and exit 0 and a
// mistake with what was wrong and exit 2, before doing anything; scripts/run configures its
// build folder once, builds what changed showing the build, and takes paths from where the
// person stands. The runs of scripts/run go to a stand-in cmake that records its calls and
// makes a stand-in vantorel, so that the script's own steps are what is tested.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <kx2test/TempFiles.h>
#include <kx2test/VantorelRun.h>

#include "shell_run.h"

namespace host_scripts_test {
namespace {

namespace fs = std::filesystem;
using hosttest::Has;
using hosttest::Outcome;
using hosttest::RunShell;

const fs::path kScripts = fs::path(KX2_SOURCE_DIR) / "scripts";

TEST(Scripts, HelpAndMistakes) {
  kx2test::TempFolder folder("scripts-help");
  const struct {
    const char* script;
    const char* args;
    int exit;
    const char* says;  // on standard output for exit 0, on standard error otherwise
  } cases[] = {
      {"run", "--help", 0, "Build the command-line host and run it"},
      {"test", "--help", 0, "scripts/test --sanitize"},
      {"test", "-h", 0, "scripts/test --tsan"},
      {"test", "--sanitise", 2, "no mode '--sanitise'"},
      {"check-layers", "--help", 0, "Checks that includes run one way"},
      {"check-layers", "--bogus", 2, "no option --bogus"},
      {"check-layers", "/no/such/tree", 2, "/no/such/tree is no folder"},
      {"collab-servers", "--help", 0, "scripts/collab-servers [FOLDER]"},
      {"collab-servers", "--bogus", 2, "no option '--bogus'"},
      {"collab-servers", "a b", 2, "one FOLDER at most"},
      {"setup", "--help", 0, "usage: scripts/setup [--bench-peers]"},
      {"setup", "--bogus", 2, "no option '--bogus'"},
      {"fuzz", "--help", 0, "scripts/fuzz [SECONDS]"},
      {"fuzz", "ten", 2, "SECONDS is a whole number"},
      {"format", "--help", 0, "scripts/format --check"},
      {"format", "--bogus", 2, "no option '--bogus'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " " + c.args);
    const Outcome run = RunShell(folder.path, "'" + (kScripts / c.script).string() + "' " + c.args);
    EXPECT_EQ(run.exit, c.exit) << run.out << run.err;
    EXPECT_TRUE(Has(c.exit == 0 ? run.out : run.err, c.says)) << run.out << run.err;
    EXPECT_FALSE(Has(run.err, "Traceback")) << run.err;
  }
  EXPECT_TRUE(fs::is_empty(folder.path)) << "no script made anything for --help or a mistake";
}

// A cmake that records its calls: configuring writes a cache naming the source tree and a
// build file; building prints a line of progress and makes a vantorel that says where it
// runs and what it was given.
void WriteStandInCmake(const fs::path& bin) {
  fs::create_directories(bin);
  std::ofstream(bin / "cmake") << R"(#!/usr/bin/env bash
echo "$*" >> "$(dirname "$0")/calls.log"
if [ "$1" = "-S" ]; then
  mkdir -p "$4"
  echo "CMAKE_HOME_DIRECTORY:INTERNAL=$2" > "$4/CMakeCache.txt"
  : > "$4/build.ninja"
  exit 0
fi
if [ "$1" = "--build" ]; then
  if [ ! -x "$2/bin/vantorel" ]; then
    echo "[1/1] Linking CXX executable bin/vantorel"
    mkdir -p "$2/bin"
    printf '#!/usr/bin/env bash\necho "vantorel in $PWD: $*"\n' > "$2/bin/vantorel"
    chmod +x "$2/bin/vantorel"
  else
    echo "ninja: no work to do."
  fi
  exit 0
fi
exit 1
)";
  fs::permissions(bin / "cmake", fs::perms::owner_all);
}

TEST(Scripts, RunConfiguresOnceAndTakesPathsFromWhereThePersonStands) {
  kx2test::TempFolder folder("scripts-run");
  const fs::path bin = folder.path / "bin", build = folder.path / "build", here = folder.path / "here";
  WriteStandInCmake(bin);
  fs::create_directories(here);
  const std::string run = "PATH='" + bin.string() + "':\"$PATH\" KX2_BUILD_DIR='" + build.string() + "' '" +
                          (kScripts / "run").string() + "' import map.mm";

  const Outcome first = RunShell(here, run);
  ASSERT_EQ(first.exit, 0) << first.err;
  EXPECT_TRUE(Has(first.err, "scripts/run: configuring")) << first.err;
  EXPECT_TRUE(Has(first.err, "[1/1] Linking CXX executable bin/vantorel")) << "the build shows its progress";
  EXPECT_EQ(first.out, "vantorel in " + fs::canonical(here).string() + ": import map.mm\n")
      << "the map's path is the person's, from their folder";
  std::string calls = kx2test::ReadWholeFile((bin / "calls.log").string());
  EXPECT_TRUE(Has(calls, "-S " + fs::canonical(KX2_SOURCE_DIR).string() + " -B " + build.string())) << calls;
  EXPECT_TRUE(Has(calls, "--build " + build.string())) << calls;

  fs::remove(bin / "calls.log");
  const Outcome second = RunShell(here, run);
  ASSERT_EQ(second.exit, 0) << second.err;
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(second.err, "") << "nothing to configure, nothing to build, nothing to say";
  calls = kx2test::ReadWholeFile((bin / "calls.log").string());
  EXPECT_FALSE(Has(calls, "-S ")) << "the second run configures nothing: " << calls;
  EXPECT_TRUE(Has(calls, "--build ")) << calls;

  // A configuration made for another tree is made again.
  std::ofstream(build / "CMakeCache.txt") << "CMAKE_HOME_DIRECTORY:INTERNAL=/some/other/tree\n";
  const Outcome moved = RunShell(here, run);
  ASSERT_EQ(moved.exit, 0) << moved.err;
  EXPECT_TRUE(Has(moved.err, "scripts/run: configuring")) << moved.err;
}

}  // namespace
}  // namespace host_scripts_test
