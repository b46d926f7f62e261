// A growing compound document committed again and again: each commit appends 64 KB to one
// stream and rewrites another 64 KB stream, in documents of 1, 8 and 32 MB. And a 32 MB
// stream edited in place: each commit overwrites 64 KB at its front or in its middle. Our storage
// (StgCreateDocfile, direct mode, IStorage::Commit, which flushes to the disk) beside
// libgsf writing the same document whole at every commit, followed by an fsync. The
// counter file/content is the file's size over the bytes of the streams.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <kx2/Ref.h>
#include <win/ole.h>

#if KX2_HAVE_GSF
#include <gsf/gsf.h>
#endif

namespace {

constexpr size_t kStep = 64 * 1024;
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

std::vector<uint8_t> Bytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return bytes;
}

// The folder the documents go to, seen by the storage as drive B:.
std::string Folder() {
  static const std::string folder = [] {
    const std::string path = (std::filesystem::temp_directory_path() / "kx2-bench-ole").string();
    std::filesystem::create_directories(path);
    setenv("KX2_DRIVES", ("B=" + path).c_str(), 1);
    return path;
  }();
  return folder;
}

// What the document holds before the first timed commit: "Growing" of the size asked less
// the rewritten stream, and "Rewritten".
struct Content {
  explicit Content(size_t megabytes) : growing(Bytes(megabytes * 1024 * 1024 - kStep, 1)), rewritten(Bytes(kStep, 2)) {}
  void Next(uint32_t round) {
    const std::vector<uint8_t> more = Bytes(kStep, 100 + round);
    growing.insert(growing.end(), more.begin(), more.end());
    rewritten = Bytes(kStep, 200 + round);
  }
  size_t Size() const { return growing.size() + rewritten.size(); }
  std::vector<uint8_t> growing, rewritten;
};

bool WriteAll(IStream* stream, const uint8_t* bytes, size_t size) {
  ULONG written = 0;
  return stream->Write(bytes, static_cast<ULONG>(size), &written) == S_OK && written == size;
}

void CompoundCommit(benchmark::State& state) {
  const std::string path = Folder() + "/ours.stg";
  std::filesystem::remove(path);
  Content content(static_cast<size_t>(state.range(0)));
  kx2::Ref<IStorage> root;
  kx2::Ref<IStream> growing;
  if (StgCreateDocfile(u"B:\\ours.stg", kCreate, 0, root.put()) != S_OK ||
      root->CreateStream(u"Growing", kCreate, 0, 0, growing.put()) != S_OK ||
      !WriteAll(growing.get(), content.growing.data(), content.growing.size())) {
    state.SkipWithError("cannot create the document");
    return;
  }
  auto rewrite = [&] {
    kx2::Ref<IStream> rewritten;
    return root->CreateStream(u"Rewritten", kCreate, 0, 0, rewritten.put()) == S_OK &&
           WriteAll(rewritten.get(), content.rewritten.data(), content.rewritten.size());
  };
  if (!rewrite() || root->Commit(STGC_DEFAULT) != S_OK) {
    state.SkipWithError("cannot commit the document");
    return;
  }
  uint32_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const size_t before = content.growing.size();
    content.Next(round++);
    state.ResumeTiming();
    if (!WriteAll(growing.get(), content.growing.data() + before, kStep) || !rewrite() ||
        root->Commit(STGC_DEFAULT) != S_OK) {
      state.SkipWithError("commit failed");
      break;
    }
  }
  state.counters["file/content"] = static_cast<double>(std::filesystem::file_size(path)) / content.Size();
  state.counters["MB"] = content.Size() / (1024.0 * 1024.0);
}

// Where the edit goes in the 32 MB stream: its front (0) or its middle (1).
size_t EditOffset(const benchmark::State& state, size_t size) { return state.range(0) ? size / 2 : 0; }

// The next edit, put into the content at `at` (untimed).
std::vector<uint8_t> NextEdit(benchmark::State& state, Content& content, size_t at, uint32_t round) {
  state.PauseTiming();
  std::vector<uint8_t> edit = Bytes(kStep, 300 + round);
  std::copy(edit.begin(), edit.end(), content.growing.begin() + static_cast<std::ptrdiff_t>(at));
  state.ResumeTiming();
  return edit;
}

void CompoundEditCommit(benchmark::State& state) {
  const std::string path = Folder() + "/edit.stg";
  std::filesystem::remove(path);
  Content content(32);
  kx2::Ref<IStorage> root;
  kx2::Ref<IStream> growing;
  if (StgCreateDocfile(u"B:\\edit.stg", kCreate, 0, root.put()) != S_OK ||
      root->CreateStream(u"Growing", kCreate, 0, 0, growing.put()) != S_OK ||
      !WriteAll(growing.get(), content.growing.data(), content.growing.size()) || root->Commit(STGC_DEFAULT) != S_OK) {
    state.SkipWithError("cannot create the document");
    return;
  }
  const size_t at = EditOffset(state, content.growing.size());
  uint32_t round = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> edit = NextEdit(state, content, at, round++);
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(at);
    if (growing->Seek(to, STREAM_SEEK_SET, nullptr) != S_OK || !WriteAll(growing.get(), edit.data(), edit.size()) ||
        root->Commit(STGC_DEFAULT) != S_OK) {
      state.SkipWithError("commit failed");
      break;
    }
  }
  state.counters["file/content"] = static_cast<double>(std::filesystem::file_size(path)) / content.growing.size();
}
BENCHMARK(CompoundEditCommit)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

#if KX2_HAVE_GSF
// libgsf writes the whole document (its output writes a temporary file and renames it
// over the old one on close); then the file is flushed to the disk as our commit is.
bool GsfWrite(const std::string& path, const Content& content) {
  GError* error = nullptr;
  GsfOutput* file = gsf_output_stdio_new(path.c_str(), &error);
  if (!file) {
    if (error) g_error_free(error);
    return false;
  }
  GsfOutfile* outfile = gsf_outfile_msole_new(file);
  g_object_unref(file);
  bool ok = true;
  for (const auto& [name, bytes] : {std::pair{"Growing", &content.growing}, {"Rewritten", &content.rewritten}}) {
    GsfOutput* child = gsf_outfile_new_child(outfile, name, FALSE);
    ok = ok && child && gsf_output_write(child, bytes->size(), bytes->data());
    if (child) {
      gsf_output_close(child);
      g_object_unref(child);
    }
  }
  ok = gsf_output_close(GSF_OUTPUT(outfile)) && ok;
  g_object_unref(outfile);
  const int fd = open(path.c_str(), O_RDONLY);
  ok = fd >= 0 && fsync(fd) == 0 && ok;
  if (fd >= 0) close(fd);
  return ok;
}

void GsfWholeWrite(benchmark::State& state) {
  const std::string path = Folder() + "/gsf.stg";
  Content content(static_cast<size_t>(state.range(0)));
  if (!GsfWrite(path, content)) {
    state.SkipWithError("libgsf cannot write the document");
    return;
  }
  uint32_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    content.Next(round++);
    state.ResumeTiming();
    if (!GsfWrite(path, content)) {
      state.SkipWithError("libgsf write failed");
      break;
    }
  }
  state.counters["file/content"] = static_cast<double>(std::filesystem::file_size(path)) / content.Size();
  state.counters["MB"] = content.Size() / (1024.0 * 1024.0);
}
BENCHMARK(GsfWholeWrite)->Arg(1)->Arg(8)->Arg(32)->Iterations(40)->Unit(benchmark::kMillisecond);

// The edited 32 MB document written whole by libgsf at every commit.
void GsfEditWrite(benchmark::State& state) {
  const std::string path = Folder() + "/gsf-edit.stg";
  Content content(32);
  content.rewritten.clear();
  const size_t at = EditOffset(state, content.growing.size());
  uint32_t round = 0;
  for (auto _ : state) {
    NextEdit(state, content, at, round++);
    if (!GsfWrite(path, content)) {
      state.SkipWithError("libgsf write failed");
      break;
    }
  }
  state.counters["file/content"] = static_cast<double>(std::filesystem::file_size(path)) / content.growing.size();
}
BENCHMARK(GsfEditWrite)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(CompoundCommit)->Arg(1)->Arg(8)->Arg(32)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
