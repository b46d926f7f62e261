// Each module loaded on one thread, used and unloaded on another, 300 rounds in a process
// that loaded nothing before (module_cycles handover), beside libxml2 cycled the same way
// by the same program: the time of a round, and how resident memory grows from round 1 to
// round 19 and from round 19 to round 300. A round that fails to load, or growth of more than
// 512 KB from round 19 on (the first rounds settle what the C library and the allocator keep
// once), marks the module's run as an error. What the modules on the foundation still grow
// by (some 0.5 KB a round) is the C allocator's per-thread cache holding freed blocks of the
// loading thread apart: run with GLIBC_TUNABLES=glibc.malloc.tcache_count=0 they grow by none.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kRounds = 300;
constexpr long kGrowthKiB = 512;

struct Run {
  bool ok = false;
  std::string output;
  std::map<int, long> resident;  // KiB after each round
};

Run Cycle(const std::string& file) {
  Run run;
  const std::string command =
      std::string(KX2_BIN_DIR) + "/module_cycles handover " + file + " " + std::to_string(kRounds) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    run.output += line;
    int round = 0;
    long resident = 0;
    if (std::sscanf(line, "cycle %d resident %ld", &round, &resident) == 2) run.resident[round] = resident;
  }
  run.ok = pclose(pipe) == 0 && run.output.find("mapped ") == std::string::npos && run.resident.count(kRounds);
  return run;
}

void BM_HandedOverRounds(benchmark::State& state, const char* file) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const Run run = Cycle(file);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!run.ok) {
      state.SkipWithError((std::string(file) + ": " + run.output.substr(0, 400)).c_str());
      return;
    }
    const long settled = run.resident.at(19), last = run.resident.at(kRounds);
    state.counters["ms_per_round"] = took.count() * 1000 / kRounds;
    state.counters["grow_1_19_KiB"] = static_cast<double>(settled - run.resident.at(1));
    state.counters["grow_19_300_KiB"] = static_cast<double>(last - settled);
    if (last - settled > kGrowthKiB) state.SkipWithError((std::string(file) + ": resident grows").c_str());
  }
}

// The outside peer first: what the C library's loader and allocator keep of a library that
// does the same work and holds no platform.
constexpr const char* kFiles[] = {
    "libxml2.so.2",    "libBasalt.so",      "libKx2User32.so", "libKx2ComCtl32.so", "libLuminar.so",
    "libSketchery.so", "libPlastrum.so",    "TqFoliant.afd",   "libTendril.so",     "libOrnatex.so",
    "libQuel.so",      "libRenewal_Enu.so", "libFennicDLL.so",
};

const bool registered = [] {
  for (const char* file : kFiles)
    benchmark::RegisterBenchmark(("HandedOverRounds/" + std::string(file)).c_str(), BM_HandedOverRounds, file)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
