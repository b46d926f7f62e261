// XMind import of every real XMind 8 map that imports, in process, beside its peer in the
// same run: libzip inflating the package's "content.xml" and libxml2 parsing it (the map
// the import must read).
//
// Rounds interleave the import and the peer over every map, so both see the machine as it
// is at the time; each map's figure is the median of its rounds. Only the import is timed on
// our side: the document it fills is closed outside the timed span. Pin the program to a
// core (`taskset -c 5 bench_xmind_import_bench`) and note the load average beside the
// figures. Arguments: [rounds] [repetitions per timed batch] [a part of the names of the
// maps to measure].
#include <kx2test/Median.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <foliant/xmind/xmind_import.h>
#include <hostapi/exports.h>
#include <kx2/PathMap.h>
#include <vantorel/host_api.h>
#include <vantorel/object_census.h>

#include "content_peer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Microseconds of one import of the map into a fresh document, or -1 when it did not import.
__attribute__((noinline)) double ImportOnce(const std::u16string& path) {
  vantorel::OpenDocument(true);
  const auto start = Clock::now();
  XMindImport importer;
  int result = 0;
  if (importer.Init() == 1) result = importer.Import(vantorel::DocumentManager(), path.c_str());
  importer.Cleanup();
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  vantorel::CloseAllDocuments();
  return result == 1 ? us : -1;
}

// Microseconds of the peer's whole job, or -1 when it failed.
__attribute__((noinline)) double PeerOnce(const fs::path& package, std::vector<uint8_t>& buffer) {
  const auto start = Clock::now();
  if (bench::ReadAndParseContent(package, buffer) != bench::ContentPeer::kParsed) return -1;
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

using kx2test::Median;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  const fs::path folder = fs::path(KX2_SHARED_DIR) / "testdata" / "maps" / "xmind";
  std::vector<fs::path> maps;
  std::error_code ec;
  const std::string only = argc > 3 ? argv[3] : "";
  for (const auto& f : fs::directory_iterator(folder, ec))
    if (f.path().filename().string().find(only) != std::string::npos) maps.push_back(f.path());
  std::sort(maps.begin(), maps.end());
  VtlGetApplication();
  struct Row {
    fs::path map;
    std::u16string path;
    std::vector<double> ours, peer;
  };
  std::vector<Row> rows;
  for (const fs::path& map : maps) {
    Row row{map, kx2::ToWindowsPath(map.string()), {}, {}};
    if (ImportOnce(row.path) >= 0) rows.push_back(std::move(row));  // only what imports is measured
  }
  if (rows.empty()) {
    std::printf("no XMind map imports under %s: nothing measured\n", folder.c_str());
    return 0;
  }
  std::vector<uint8_t> buffer;
  for (int r = 0; r < rounds; ++r)
    for (Row& row : rows) {
      double ours = 0, peer = 0;
      for (int i = 0; i < reps; ++i) {
        // Which goes first alternates, so that neither always follows the other.
        if (i % 2) peer += PeerOnce(row.map, buffer);
        ours += ImportOnce(row.path);
        if (!(i % 2)) peer += PeerOnce(row.map, buffer);
      }
      row.ours.push_back(ours / reps);
      row.peer.push_back(peer / reps);
    }
  std::printf("%-48s %11s %11s %7s\n", "map", "import_us", "peer_us", "ratio");
  std::vector<double> ratios;
  for (const Row& row : rows) {
    const double ours = Median(row.ours), peer = Median(row.peer);
    ratios.push_back(ours / peer);
    std::printf("%-48s %11.1f %11.1f %7.2f\n", row.map.filename().c_str(), ours, peer, ours / peer);
  }
  std::printf("median ratio %.2f, largest %.2f, over %zu maps, %d rounds of %d\n", Median(ratios),
              *std::max_element(ratios.begin(), ratios.end()), rows.size(), rounds, reps);
  return 0;
}
