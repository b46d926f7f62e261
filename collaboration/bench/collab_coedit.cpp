// Received co-editing against the host doing the same work itself: 1,000 edits of 1 KiB (a
// topic's text), each as packets 24 of kinds 0, 3 and 1 through an item receiver's Receive and
// ProcessPackets into the host's topics, beside the host applying the same 1,000 edits to its
// topics directly (and, for scale, setting the bare texts); the outside peer decodes the same
// 3,000 packet bodies with memcpy into a std::unordered_map of selector to text.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <tendril/packet.h>
#include <tendril/rooms_testing.h>
#include <tendril/tendril_interfaces.h>
#include <vantorel/collab_book.h>
#include <vantorel/collab_host.h>
#include <hostapi/exports.h>
#include <vantorel/host_api.h>
#include <vantorel/object_census.h>

namespace {

constexpr int kEdits = 1000;
constexpr int kTopics = 10;
// 511 units and the value's type word: 1 KiB of edit data.
constexpr size_t kTextUnits = 511;

std::u16string TextOf(int i) { return std::u16string(kTextUnits, static_cast<char16_t>(u'a' + i % 26)); }

struct Host {
  Host() {
    VtlGetApplication();
    vantorel::CloseAllDocuments();
    vantorel::SetCollabAccount(true, u"ann@example.org");
    doc = vantorel::OpenDocument();
    for (int t = 0; t < kTopics; ++t) vantorel::AddTopic(doc, {}, u"topic");
  }
  ~Host() {
    vantorel::DropCollabBooks();
    vantorel::CloseAllDocuments();
  }
  int doc = 0;
};

// The member record of an edit packet from "bob" for the selector.
void AppendRecord(std::vector<unsigned char>& out, int32_t value, int32_t length, const LONG* selector) {
  const size_t start = out.size();
  out.resize(start + 804, 0);
  out[start] = 'r';
  const char16_t user[] = u"bob";
  for (size_t i = 0; i < 3; ++i) out[start + 260 + 2 * i] = static_cast<unsigned char>(user[i]);
  TDRL::StoreInt32LE(out.data() + start + 780, value);
  TDRL::StoreInt32LE(out.data() + start + 784, length);
  for (int i = 0; i < 4; ++i) TDRL::StoreInt32LE(out.data() + start + 788 + 4 * i, selector[i]);
}

// One room receiving the 1,000 edits; the timing is paused around its making and removal.
void ReceiveAll(benchmark::State* state, Host& host, IXmppMeetingManager* manager) {
  {
    IMeetingRoom* room = manager->FindMeetingRoomById(manager->CreateMeetingRoom("r"));
    room->GetWorkbookSyncManager()->SetBook(vantorel::CollabBook(host.doc));
    // The bodies as they come off the network; the packets are made from them in the loop.
    std::vector<std::vector<unsigned char>> begin(kTopics), end(kTopics), data(kEdits);
    std::vector<ItemSelector> selectors(kTopics);
    for (int t = 0; t < kTopics; ++t) {
      vantorel::TopicSelector(host.doc, {t}, reinterpret_cast<LONG*>(selectors[t].values));
      const auto* sel = reinterpret_cast<const LONG*>(selectors[t].values);
      AppendRecord(begin[t], 0, 12, sel);
      for (int32_t v : {1, 1234, 0}) {
        begin[t].resize(begin[t].size() + 4);
        TDRL::StoreInt32LE(begin[t].data() + begin[t].size() - 4, v);
      }
      AppendRecord(end[t], 0, 0, sel);
    }
    for (int i = 0; i < kEdits; ++i) {
      const std::vector<unsigned char> value = vantorel::EncodeTextValue(TextOf(i));
      AppendRecord(data[i], vantorel::kCollabTopicText, static_cast<int32_t>(value.size()),
                   reinterpret_cast<const LONG*>(selectors[i % kTopics].values));
      data[i].insert(data[i].end(), value.begin(), value.end());
    }
    ICoEditManager* coEdit = room->GetCoEditManager();
    for (const ItemSelector& s : selectors) coEdit->GetItemReceiver(s);
    if (state) state->ResumeTiming();

    for (int i = 0; i < kEdits; ++i) {
      const int t = i % kTopics;
      const struct {
        const std::vector<unsigned char>& body;
        int32_t kind;
      } packets[] = {{begin[t], 0}, {data[i], 3}, {end[t], 1}};
      for (const auto& p : packets) {
        TDRL::Packet packet;
        TDRL::CreatePacket(24, p.kind, p.body.data(), static_cast<int32_t>(p.body.size()), packet);
        TDRL_ReceiveItemPacketForTest(room, selectors[t], packet);
      }
      coEdit->GetItemReceiver(selectors[t])->ProcessPackets();
    }

    if (state) state->PauseTiming();
    if (state && vantorel::TopicText(host.doc, {kTopics - 1}) != TextOf(kEdits - 1)) {
      state->SkipWithError("edits not applied");
    }
    manager->RemoveMeetingRoom(room);
  }
}

void ReceivedEdits(benchmark::State& state) {
  Host host;
  ITendril* tendril = GetTendrilInterface();
  tendril->SetHostObject(vantorel::CollabHost());
  IXmppMeetingManager* manager = tendril->GetMeetingManager();
  ReceiveAll(nullptr, host, manager);  // warm: first calls bind their symbols and fault their pages in
  for (auto _ : state) {
    state.PauseTiming();
    ReceiveAll(&state, host, manager);
    state.ResumeTiming();
  }
  tendril->Uninit();
  DestroyTendril();
}
BENCHMARK(ReceivedEdits)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peer: the host applies the same edits to its topics itself, through the same edit
// holder calls and without packets (make the edit, apply it as a batch of one).
void DirectEdits(benchmark::State& state) {
  Host host;
  IVtlCollabBook* book = vantorel::CollabBook(host.doc);
  std::vector<IVtlCollabEditHolder*> holders(kTopics);
  for (int t = 0; t < kTopics; ++t) {
    LONG selector[4];
    vantorel::TopicSelector(host.doc, {t}, selector);
    holders[t] = book->FindItem(selector)->GetEditHolder();
  }
  std::vector<std::vector<unsigned char>> values(kEdits);
  for (int i = 0; i < kEdits; ++i) values[i] = vantorel::EncodeTextValue(TextOf(i));
  auto apply = [&] {
    for (int i = 0; i < kEdits; ++i) {
      IVtlCollabEditHolder* holder = holders[i % kTopics];
      IVtlCollabItemData* edit =
          holder->MakeEdit(vantorel::kCollabTopicText, values[i].data(), static_cast<LONG>(values[i].size()));
      holder->BeginBatch();
      holder->ApplyEdit(edit);
      holder->EndBatch();
    }
  };
  apply();  // warm
  for (auto _ : state) apply();
  if (vantorel::TopicText(host.doc, {kTopics - 1}) != TextOf(kEdits - 1)) state.SkipWithError("edits not applied");
}
BENCHMARK(DirectEdits)->Unit(benchmark::kMillisecond)->Iterations(1);

// For scale: the host setting the texts with no edit objects at all.
void DirectTexts(benchmark::State& state) {
  Host host;
  vantorel::CollabBook(host.doc);
  for (int i = 0; i < kEdits; ++i) vantorel::SetTopicText(host.doc, {i % kTopics}, TextOf(i + 1));  // warm
  for (auto _ : state) {
    for (int i = 0; i < kEdits; ++i) vantorel::SetTopicText(host.doc, {i % kTopics}, TextOf(i));
  }
}
BENCHMARK(DirectTexts)->Unit(benchmark::kMillisecond)->Iterations(1);

// The outside peer: the same three bodies per edit (begin, data, end), each decoded with memcpy
// (selector, value kind, length) and the data's value copied into a std::unordered_map keyed
// by the selector: the decoding and storing the receiver does, without its classes.
struct SelectorHash {
  size_t operator()(const std::array<int32_t, 4>& s) const {
    uint64_t h = 0;
    for (int32_t v : s) h = (h ^ static_cast<uint32_t>(v)) * 0x100000001B3ull;
    return static_cast<size_t>(h);
  }
};

void MemcpyIntoMap(benchmark::State& state) {
  std::vector<std::vector<unsigned char>> begin(kTopics), end(kTopics), data(kEdits);
  {
    Host host;
    vantorel::CollabBook(host.doc);
    std::vector<std::array<LONG, 4>> selectors(kTopics);
    for (int t = 0; t < kTopics; ++t) {
      vantorel::TopicSelector(host.doc, {t}, selectors[t].data());
      AppendRecord(begin[t], 0, 12, selectors[t].data());
      begin[t].resize(begin[t].size() + 12, 0);
      AppendRecord(end[t], 0, 0, selectors[t].data());
    }
    for (int i = 0; i < kEdits; ++i) {
      const std::vector<unsigned char> value = vantorel::EncodeTextValue(TextOf(i));
      AppendRecord(data[i], vantorel::kCollabTopicText, static_cast<int32_t>(value.size()),
                   selectors[i % kTopics].data());
      data[i].insert(data[i].end(), value.begin(), value.end());
    }
  }
  std::unordered_map<std::array<int32_t, 4>, std::u16string, SelectorHash> texts;
  int32_t open = 0;
  auto decode = [&](const std::vector<unsigned char>& body) {
    std::array<int32_t, 4> selector;
    int32_t value = 0, length = 0;
    std::memcpy(&value, body.data() + 780, 4);
    std::memcpy(&length, body.data() + 784, 4);
    std::memcpy(selector.data(), body.data() + 788, 16);
    if (value == vantorel::kCollabTopicText) {
      std::u16string& text = texts[selector];
      text.resize(static_cast<size_t>(length) / 2);
      std::memcpy(text.data(), body.data() + 804, static_cast<size_t>(length));
    } else {
      open += length == 0 ? -1 : 1;
    }
  };
  auto apply = [&] {
    for (int i = 0; i < kEdits; ++i) {
      decode(begin[i % kTopics]);
      decode(data[i]);
      decode(end[i % kTopics]);
    }
  };
  apply();  // warm
  for (auto _ : state) apply();
  benchmark::DoNotOptimize(open);
  if (texts.size() != kTopics) state.SkipWithError("edits not stored");
}
BENCHMARK(MemcpyIntoMap)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
