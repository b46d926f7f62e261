// The silent update check (download into a temporary file, rename, read the feed, compare)
// against a bare libcurl fetch of the same feed into a file followed by libxml2's
// xmlReadFile (and, for scale, by the foundation's XMLNode::LoadFile), all against the HTTP
// test server.
#include <benchmark/benchmark.h>

#include <basalt/xml/node.h>
#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <kx2/Utf.h>
#include <kx2test/PeerLauncher.h>
#include <renewal/Renewal.h>

namespace {

namespace fs = std::filesystem;

// Shared state for all three benchmarks, built once by TheSetup: the per-process folder with the
// server's files and a tmp folder, the feed's URL for the bare fetches, and the HTTP server
// process.
struct Setup {
  fs::path folder;
  std::string url;
  std::unique_ptr<kx2test::PeerProcess> server;

  Setup() {
    folder = fs::temp_directory_path() / ("bench-update-feed-" + std::to_string(::getpid()));
    fs::create_directories(folder / "server" / "feeds");
    fs::create_directories(folder / "tmp");
    // UTF-16LE with its mark, as the foundation's file loader reads it: both sides parse
    // the file once.
    std::u16string feed =
        u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<update major=\"2\" minor=\"0\" patch=\"0\" "
        u"revision=\"0\" url=\"http://example.test/get\"/>\n";
    std::ofstream out(folder / "server" / "feeds" / kx2::Utf16ToUtf8(renewal::FeedFileName(0)), std::ios::binary);
    // Writes each UTF-16 unit low byte first, the mark included, so '<' (0x003C) becomes the bytes
    // 3C 00.
    for (char16_t c : feed) out.put(static_cast<char>(c & 0xff)).put(static_cast<char>(c >> 8));
    out.close();
    server = kx2test::PeerProcess::StartPythonPeer("http_server.py", {(folder / "server").string()});
    // Every benchmark needs the server, so the run stops here if it did not start.
    if (!server) std::abort();
    std::string base = "http://127.0.0.1:" + std::to_string(server->Port());
    ::setenv("KX2_RENEWAL_BASE", base.c_str(), 1);
    ::setenv("TMP", (folder / "tmp").c_str(), 1);
    // Only the bare fetches use this URL; CheckOnlineUpdate reads the base from KX2_RENEWAL_BASE,
    // set just above.
    url = base + "//updates//" + kx2::Utf16ToUtf8(renewal::FeedFileName(0));
    // Done once, before any easy handle is created by either bare benchmark.
    curl_global_init(CURL_GLOBAL_DEFAULT);
  }
  ~Setup() {
    // The server is stopped before the folder it serves is removed.
    server.reset();
    fs::remove_all(folder);
  }
};

// A function-local static, so the server starts on the first benchmark that runs and is torn down
// at process exit.
Setup& TheSetup() {
  static Setup setup;
  return setup;
}

// A nonzero result stops the benchmark with an error instead of timing a failed check.
void CheckOnlineUpdateCall(benchmark::State& state) {
  TheSetup();
  for (auto _ : state) {
    if (CheckOnlineUpdate(1, 6, 0, 0, 0) != 0) {
      state.SkipWithError("the feed was not read");
      break;
    }
  }
}

// fwrite counts items, so multiplying by size gives bytes; libcurl treats any return other than
// size times count as a failed write and ends the transfer.
size_t WriteFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

// A bare libcurl fetch of the feed into the local file.
bool FetchInto(const std::string& url, const fs::path& local) {
  // "wb" truncates the copy left by the previous iteration.
  FILE* file = std::fopen(local.c_str(), "wb");
  if (!file) return false;
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteFile);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
  const CURLcode code = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  // Closed before returning, so the whole body is on disk before xmlReadFile opens the file.
  std::fclose(file);
  return code == CURLE_OK;
}

void PlainCurlFetchAndXmlReadFile(benchmark::State& state) {
  Setup& s = TheSetup();
  const fs::path local = s.folder / "peer-libxml2.xml";
  for (auto _ : state) {
    // The parse runs only after a successful transfer; XML_PARSE_NONET keeps libxml2 from fetching
    // anything over the network while parsing.
    xmlDocPtr doc = FetchInto(s.url, local) ? xmlReadFile(local.c_str(), nullptr, XML_PARSE_NONET) : nullptr;
    xmlChar* major = doc ? xmlGetProp(xmlDocGetRootElement(doc), BAD_CAST "major") : nullptr;
    // Only the first character is checked, so "2" and "20" both count as read.
    const bool read = major && major[0] == '2';
    xmlFree(major);
    xmlFreeDoc(doc);
    if (!read) {
      state.SkipWithError("the feed was not read");
      break;
    }
  }
}

void PlainCurlFetchAndLoad(benchmark::State& state) {
  Setup& s = TheSetup();
  const fs::path local = s.folder / "peer.xml";
  const std::u16string path = u"Z:" + kx2::Utf8ToUtf16(local.string());
  for (auto _ : state) {
    FILE* file = std::fopen(local.c_str(), "wb");
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, s.url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
    CURLcode code = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    std::fclose(file);
    Basalt::XMLDom::XMLNode root;
    // LoadFile runs only after a successful transfer; major points into root and stays valid for
    // this iteration only.
    const char16_t* major = code == CURLE_OK && root.LoadFile(path.c_str()) ? root.GetAttrValue(u"major") : nullptr;
    if (!major || major[0] != u'2') {
      state.SkipWithError("the feed was not read");
      break;
    }
    // Keeps the attribute read from being optimized away.
    benchmark::DoNotOptimize(major);
  }
}

BENCHMARK(CheckOnlineUpdateCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainCurlFetchAndXmlReadFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainCurlFetchAndLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
