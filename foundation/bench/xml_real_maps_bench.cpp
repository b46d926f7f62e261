// The XML reader on the XML of every real map beside pugixml on the same UTF-8 bytes: a
// FreeMind map whole, an XMind package's "content.xml" and a MindManager package's
// "Document.xml" (inflated with libzip before anything is timed). Our reader starts from
// the bytes too, and builds its tree of UTF-16 names and values; pugixml builds its tree of
// UTF-8 strings (load_buffer, which copies the bytes first, as our reader leaves them as
// they are).
//
// Rounds interleave the two readers over every map, so both see the machine as it is at the
// time; each map's figure is the median of its rounds. Pin the program to a core
// (`taskset -c 5 bench_xml_real_maps_bench`) and note the load average beside the figures.
// Arguments: [rounds] [minimum milliseconds per timed batch] [a part of the names of the maps
// to measure].
#include <kx2test/Median.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include <basalt/xml_dom.h>

namespace {

namespace fs = std::filesystem;

struct Map {
  std::string name;
  std::string bytes;
};

std::string ZipEntry(const fs::path& package, const char* entry) {
  std::string bytes;
  int error = 0;
  zip_t* archive = zip_open(package.c_str(), ZIP_RDONLY, &error);
  if (!archive) return bytes;
  zip_stat_t st;
  if (zip_stat(archive, entry, ZIP_FL_NOCASE, &st) == 0) {
    bytes.resize(st.size);
    zip_file_t* f = zip_fopen(archive, entry, ZIP_FL_NOCASE);
    if (!f || zip_fread(f, bytes.data(), st.size) != static_cast<zip_int64_t>(st.size)) bytes.clear();
    if (f) zip_fclose(f);
  }
  zip_close(archive);
  return bytes;
}

std::vector<Map> RealMaps(const std::string& only) {
  const fs::path maps = fs::path(KX2_SHARED_DIR) / "testdata" / "maps";
  std::vector<Map> out;
  std::error_code ec;
  std::vector<fs::path> files;
  for (const char* sub : {"mm", "mmap", "xmind"})
    for (const auto& f : fs::directory_iterator(maps / sub, ec)) files.push_back(f.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    Map map{file.filename().string(), {}};
    if (map.name.find(only) == std::string::npos) continue;
    if (file.extension() == ".mm") {
      std::ifstream in(file, std::ios::binary);
      map.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      map.bytes = ZipEntry(file, file.extension() == ".xmind" ? "content.xml" : "Document.xml");
    }
    if (!map.bytes.empty()) out.push_back(std::move(map));
  }
  return out;
}

// One parse of the bytes into a fresh document, freed before the next: true when it parsed.
__attribute__((noinline)) bool OursOnce(const std::string& bytes) {
  Basalt::XMLDom::XMLDocument doc;
  return doc.LoadUtf8(bytes.c_str(), nullptr) != nullptr;
}

__attribute__((noinline)) bool PugiOnce(const std::string& bytes) {
  pugi::xml_document doc;
  return static_cast<bool>(doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8));
}

using Clock = std::chrono::steady_clock;

// Microseconds per parse over `reps` parses.
template <class F>
double TimeBatch(F&& once, const std::string& bytes, int reps) {
  const auto start = Clock::now();
  for (int i = 0; i < reps; ++i)
    if (!once(bytes)) return -1;
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / reps;
}

// Enough repetitions for a batch to take at least `minimumMs`.
template <class F>
int RepsFor(F&& once, const std::string& bytes, double minimumMs) {
  int reps = 1;
  for (;;) {
    const double us = TimeBatch(once, bytes, reps);
    if (us < 0 || us * reps >= minimumMs * 1000 || reps >= (1 << 20)) return reps;
    reps *= 2;
  }
}

using kx2test::Median;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const double minimumMs = argc > 2 ? std::atof(argv[2]) : 20;
  const std::vector<Map> maps = RealMaps(argc > 3 ? argv[3] : "");
  if (maps.empty()) {
    std::printf("no real maps under %s/testdata/maps: nothing measured\n", KX2_SHARED_DIR);
    return 0;
  }
  struct Row {
    int reps;
    std::vector<double> ours, pugi;
  };
  std::vector<Row> rows(maps.size());
  for (size_t i = 0; i < maps.size(); ++i) {
    rows[i].reps = RepsFor(OursOnce, maps[i].bytes, minimumMs);
    if (TimeBatch(OursOnce, maps[i].bytes, 1) < 0) std::printf("%s: our reader refused it\n", maps[i].name.c_str());
    if (TimeBatch(PugiOnce, maps[i].bytes, 1) < 0) std::printf("%s: pugixml refused it\n", maps[i].name.c_str());
  }
  for (int r = 0; r < rounds; ++r)
    for (size_t i = 0; i < maps.size(); ++i) {
      // Which reader goes first alternates, so that neither always follows the other's
      // traffic through the caches.
      if (r % 2) rows[i].pugi.push_back(TimeBatch(PugiOnce, maps[i].bytes, rows[i].reps));
      rows[i].ours.push_back(TimeBatch(OursOnce, maps[i].bytes, rows[i].reps));
      if (!(r % 2)) rows[i].pugi.push_back(TimeBatch(PugiOnce, maps[i].bytes, rows[i].reps));
    }
  std::printf("%-48s %9s %11s %11s %7s\n", "map (XML bytes)", "bytes", "ours_us", "pugixml_us", "ratio");
  std::vector<double> ratios;
  for (size_t i = 0; i < maps.size(); ++i) {
    const double ours = Median(rows[i].ours), pugi = Median(rows[i].pugi);
    ratios.push_back(ours / pugi);
    std::printf("%-48s %9zu %11.1f %11.1f %7.2f\n", maps[i].name.c_str(), maps[i].bytes.size(), ours, pugi,
                ours / pugi);
  }
  std::printf("median ratio %.2f, largest %.2f, over %zu maps, %d rounds\n", Median(ratios),
              *std::max_element(ratios.begin(), ratios.end()), maps.size(), rounds);
  return 0;
}
