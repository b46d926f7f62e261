// Interning and loading distinct formats: time per entry for 1,000, 10,000 and 60,000
// entries. The tables intern through their hash index, against the same values interned in a
// std::unordered_map (value to identifier, a new identifier for each value not yet seen).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <plastrum/format/PresentEngine.h>
#include <plastrum/format/PresentFill.h>
#include <plastrum/format/ShapeFileMapper.h>
#include <plastrum/format/ShapeTableRegistry.h>
#include <plastrum/Kx2Heap.h>
#include <plastrum/Kx2MemFile.h>

namespace {

// The caller's outer mapper: every identifier maps to itself.
class IdentityMapper final : public IKx2ShapeMapperCtx {
 public:
  // Reports no interfaces and nulls the out pointer. AddRef and Release always return 1 and count
  // nothing, since BM_LoadList keeps the mapper on its own stack.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // Hands back itself for 0 and 1 and null for any other value, so every lookup ends in this same
  // identity mapping.
  IKx2ShapeMapperCtx* GetMapper(int32_t which) override { return which == 0 || which == 1 ? this : nullptr; }
  int32_t GetCount(uint32_t) override { return 0; }
  void SetCount(uint32_t, int32_t) override {}
  // MapIn and MapOut only cast, so file identifier 42 becomes table identifier 42 and back.
  uint32_t MapIn(int32_t, int32_t fileId) override { return static_cast<uint32_t>(fileId); }
  int32_t MapOut(int32_t, uint32_t tableId) override { return static_cast<int32_t>(tableId); }
  void Reserved(int32_t, int32_t) override {}
  // Accepts every kind and identifier with 1 and records nothing.
  int32_t Register(uint32_t, uint32_t) override { return 1; }
};

// Builds a type-1 fill whose colour and transparency follow i. For example, i = 2 gives colour
// 0xFF000000 | 15838 = 0xFF003DDE and transparency 2. Transparency repeats every 1,000 values of
// i, so the colour word carries the rest of the variation.
CPresentFill DistinctFill(int i) {
  CPresentFill f;
  f.v.type = 1;
  f.v.solidColor = PresentColorRef(0xFF000000u | static_cast<uint32_t>(i) * 7919u, 0x00FF0000u);
  f.v.transparency = static_cast<int16_t>(i % 1000);
  return f;
}

// The peer's key: the fields a fill's value compares on.
struct FillKey {
  // Mirrors the type, the two colour words and the transparency, and the defaulted == compares all
  // four.
  uint8_t type = 0;
  uint32_t color = 0, color2 = 0;
  int16_t transparency = 0;
  bool operator==(const FillKey&) const = default;
};

// Folds each field into a 64-bit running value by multiplying and xoring. The final shift by 29
// lets the high bits reach the low bits of the result. Transparency goes through uint16_t, so a
// negative value is added without sign extension.
struct FillKeyHash {
  size_t operator()(const FillKey& k) const {
    uint64_t h = k.type;
    h = h * 0x9E3779B97F4A7C15ull ^ k.color;
    h = h * 0x9E3779B97F4A7C15ull ^ k.color2;
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint16_t>(k.transparency);
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// The values are built once, outside the timed loop. The tables are started and stopped with the
// clock paused, so only the n Intern calls are timed, and each iteration interns the same values
// from the same starting state.
void BM_InternIndexed(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<CPresentFill> values;
  values.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) values.push_back(DistinctFill(i));
  for (auto _ : state) {
    state.PauseTiming();
    Present::StartShapeTables();
    state.ResumeTiming();
    // DoNotOptimize keeps the returned identifier, so the call cannot be dropped as unused.
    for (const CPresentFill& v : values) benchmark::DoNotOptimize(PresentFillTable().Intern(v));
    state.PauseTiming();
    Present::StopShapeTables();
    state.ResumeTiming();
  }
  // Items are iterations times n, so the report gives a rate per entry. For example, 5 iterations
  // at 10,000 count 50,000 items.
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_InternUnorderedMap(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<FillKey> values(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const CPresentFill f = DistinctFill(i);
    // The colour words are rebuilt from i with the same formula as DistinctFill, because the key
    // holds plain words rather than a colour reference.
    values[static_cast<size_t>(i)] = {f.v.type, 0xFF000000u | static_cast<uint32_t>(i) * 7919u, 0x00FF0000u,
                                      f.v.transparency};
  }
  for (auto _ : state) {
    // A fresh map per iteration. Its construction, growth and destruction all fall inside the
    // timed region.
    std::unordered_map<FillKey, int32_t, FillKeyHash> table;
    for (const FillKey& v : values) {
      // try_emplace inserts only when the key is absent, with the size before insertion as the
      // value: the first key gets 0 and the second gets 1. A repeated key keeps its first
      // identifier, and it->second still yields it.
      auto [it, added] = table.try_emplace(v, static_cast<int32_t>(table.size()));
      benchmark::DoNotOptimize(it->second);
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Loading a document's fill list of n distinct entries into emptied tables.
void BM_LoadList(benchmark::State& state) {
  // The setup interns n fills, registers each with a writer, writes counts and then lists to a
  // memory file, and copies the bytes out. It stops the tables before timing, so the timed reads
  // start from freshly started tables.
  const int n = static_cast<int>(state.range(0));
  IdentityMapper outer;
  Present::StartShapeTables();
  std::vector<uint8_t> bytes;
  {
    // Scoped so the writer, file and archive are gone before StopShapeTables runs.
    CKx2FilePresentationShapeMapper writer(&outer);
    std::vector<int32_t> ids;
    for (int i = 0; i < n; ++i) {
      ids.push_back(PresentFillTable().Intern(DistinctFill(i)));
      // Registering the table identifier is what puts this fill into the list that ExchangeLists
      // writes.
      writer.Register(Present::kKindFill, static_cast<uint32_t>(ids.back()));
    }
    // Counts are written before lists, and the reader below exchanges them in that same order.
    writer.BeginWrite();
    CKx2MemFile file;
    CKx2DataBlock archive;
    archive.Attach(&file, 0);
    writer.ExchangeCounts(&archive);
    writer.ExchangeLists(&archive, nullptr);
    archive.Reset();
    const auto* p = static_cast<const uint8_t*>(file.GetBuffer());
    bytes.assign(p, p + file.GetLength());
  }
  Present::StopShapeTables();
  for (auto _ : state) {
    state.PauseTiming();
    Present::StartShapeTables();
    // Each iteration gets its own copy of the written bytes, so every read starts from the same
    // data.
    void* copy = Kx2Heap::Allocate(bytes.size());
    std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(copy));
    CKx2MemFile file(copy, static_cast<int32_t>(bytes.size()));
    {
      CKx2DataBlock archive;
      archive.Attach(&file, 0);
      // The reader is created with the clock paused, so only the two exchange calls are measured.
      auto* reader = new CKx2FilePresentationShapeMapper(&outer);
      state.ResumeTiming();
      reader->ExchangeCounts(&archive);
      reader->ExchangeLists(&archive, nullptr);
      state.PauseTiming();
      // The reader and the archive are released before StopShapeTables, with timing still paused.
      delete reader;
      archive.Reset();
    }
    Present::StopShapeTables();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

// Each benchmark runs at 1,000, 10,000 and 60,000 entries and reports in milliseconds.
BENCHMARK(BM_InternIndexed)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InternUnorderedMap)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadList)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
