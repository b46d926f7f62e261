// vantorel on the example maps: the same output every run, equal to the golden files in
// host/tests/golden (KX2_UPDATE_GOLDEN=1 writes them anew), and JSON that python reads.
#include <gtest/gtest.h>

#include <kx2test/VantorelRun.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace host_vantorel_golden_test {

namespace {

// Both folders are built from the compile-time KX2_SOURCE_DIR, so the test reads the checked-in
// examples and goldens wherever the build runs.
const std::string kExamples = std::string(KX2_SOURCE_DIR) + "/examples";
const std::string kGolden = std::string(KX2_SOURCE_DIR) + "/host/tests/golden";

std::string Run(const std::string& args) { return kx2test::RunVantorelIn(kExamples, args); }

// The golden name is joined to kGolden, so callers pass a bare file name such as "filters.json".
void ExpectGolden(const std::string& args, const std::string& goldenName) {
  kx2test::ExpectVantorelGolden(kExamples, args, kGolden + "/" + goldenName);
}

// The JSON part of a run (everything before the exit line) parses with python.
void ExpectJsonParses(const std::string& args) {
  std::string out = Run(args);
  // rfind finds the last "exit 0" line, so an "exit 0" inside the JSON cannot cut the text early.
  if (out.rfind("exit 0\n") == std::string::npos) return;  // a failed run prints no JSON
  out.resize(out.rfind("exit 0\n"));
  // mkstemp fills in the XXXXXX and creates the file, giving a unique name; the descriptor is
  // closed because the ofstream below reopens the file by name.
  char path[] = "/tmp/vantorel_json_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path) << out;
  // json.tool exits nonzero when the file does not parse; its normal output is discarded.
  const std::string command = std::string("/usr/bin/python3 -m json.tool ") + path + " > /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << out;
  // EXPECT_EQ does not return, so the temporary file is removed even when the parse fails.
  std::remove(path);
}

struct Case {
  const char* args;
  const char* golden;
};

class VantorelGolden : public ::testing::TestWithParam<Case> {};

TEST_P(VantorelGolden, MatchesItsGoldenFile) {
  ExpectGolden(GetParam().args, GetParam().golden);
  // Only cases whose arguments contain "--json" get the parse check: "filters --json" does,
  // "filters" does not.
  if (std::string(GetParam().args).find("--json") != std::string::npos) ExpectJsonParses(GetParam().args);
}

// The error cases (not a map, wrong filter, missing file, unknown command) are also compared
// against their own golden files.
INSTANTIATE_TEST_SUITE_P(Examples, VantorelGolden,
                         ::testing::Values(Case{"filters", "filters.txt"}, Case{"filters --json", "filters.json"},
                                           Case{"import lisbon-trip.mm", "lisbon-trip.txt"},
                                           Case{"import lisbon-trip.mm --json", "lisbon-trip.json"},
                                           Case{"import garden-project.xmind", "garden-project.txt"},
                                           Case{"import garden-project.xmind --json", "garden-project.json"},
                                           Case{"import office-move.mmap", "office-move.txt"},
                                           Case{"import office-move.mmap --json", "office-move.json"},
                                           Case{"import packing-list.txt", "not-a-map.txt"},
                                           Case{"import lisbon-trip.mm --filter XMIND", "wrong-filter.txt"},
                                           Case{"import no-such-map.mm", "missing-file.txt"},
                                           Case{"bogus", "usage.txt"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // gtest names allow only letters, digits and underscores, so
                           // "lisbon-trip.json" becomes "lisbon_trip_json"; the golden names
                           // differ, so the test names do too.
                           std::string name;
                           for (char c : std::string(info.param.golden))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace

}  // namespace host_vantorel_golden_test
