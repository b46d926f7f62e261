// Eight members of one meeting co-editing through the collaboration test server: eight rooms of
// this process (each over a host document of its own) each send 2,000 edits of its own topic
// until every map holds every member's last edit, beside the same edits as raw framed packets
// relayed by the same server between eight plain sockets, each reading until it has the 14,000
// edits of the others. The rooms' run also reports the process's resident memory and the heap
// in use at the start and at the end, and the resident memory once the allocator has handed
// back what it kept of the burst's freed packets.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <malloc.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <kx2/Utf.h>
#include <kx2test/PeerLauncher.h>
#include <tendril/packet.h>
#include <tendril/tendril_interfaces.h>
#include <vantorel/collab_book.h>
#include <vantorel/collab_host.h>
#include <hostapi/exports.h>
#include <vantorel/host_api.h>
#include <vantorel/object_census.h>
#include <win/user_message.h>

namespace {

constexpr int kHosts = 8;
constexpr int kEdits = 2000;

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Bytes the process's allocator has handed out and not had back: what the rooms hold, without
// the pages the allocator keeps for reuse.
double HeapInUseMb() {
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024 * 1024);
}

struct Peers {
  std::unique_ptr<kx2test::PeerProcess> xmpp;
  std::unique_ptr<kx2test::PeerProcess> collab;
};

Peers StartPeers(bool chat) {
  Peers peers;
  const auto folder = std::filesystem::temp_directory_path() / ("bench-hosts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  if (chat) peers.xmpp = kx2test::PeerProcess::StartPythonPeer("prosody_peer.py", {folder.string()});
  // Quiet: the launcher keeps every line a peer prints, and an event line per frame (the body in
  // hex) would be the bulk of this process's memory at the end, not the rooms'.
  peers.collab = kx2test::PeerProcess::StartPythonPeer("collab_server.py", {"--echo", "--quiet"});
  return peers;
}

std::u16string Text(int host, int edit) {
  return kx2::Utf8ToUtf16("m" + std::to_string(host) + "-" + std::to_string(edit));
}

void BM_EightHostsThroughTheServer(benchmark::State& state) {
  Peers peers = StartPeers(true);
  if (!peers.xmpp || !peers.collab) {
    state.SkipWithError("prosody or the collaboration test server did not start");
    return;
  }
  ::setenv("KX2_TENDRIL_XMPP", ("127.0.0.1:" + std::to_string(peers.xmpp->Port())).c_str(), 1);
  ::setenv("KX2_TENDRIL_SERVER", ("127.0.0.1:" + std::to_string(peers.collab->Port())).c_str(), 1);
  VtlGetApplication();
  ITendril* tendril = GetTendrilInterface();
  tendril->SetHostObject(vantorel::CollabHost());
  struct Member {
    int doc;
    IMeetingRoom* room;
  };
  std::vector<Member> members;
  for (int i = 0; i < kHosts; ++i) {
    vantorel::SetCollabAccount(true, kx2::Utf8ToUtf16("m" + std::to_string(i) + "@example.org"));
    const int doc = vantorel::OpenDocument();
    for (int t = 0; t < kHosts; ++t) vantorel::AddTopic(doc, {}, u"topic");
    IXmppMeetingManager* manager = tendril->GetMeetingManager();
    IMeetingRoom* room = manager->FindMeetingRoomById(manager->CreateMeetingRoom("bench"));
    room->GetWorkbookSyncManager()->SetBook(vantorel::CollabBook(doc));
    members.push_back({doc, room});
  }
  // Every link up: the server has registered eight.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto registered = [&] {
    int count = 0;
    for (const std::string& line : peers.collab->Lines()) count += line.find("\"registered\"") != std::string::npos;
    return count;
  };
  while (registered() < kHosts && std::chrono::steady_clock::now() < deadline) Pump();
  const long startKb = ResidentKb();
  const double startHeap = HeapInUseMb();
  bool converged = false;
  for (auto _ : state) {
    for (int e = 0; e < kEdits; ++e) {
      for (int i = 0; i < kHosts; ++i) {
        const std::u16string text = Text(i, e);
        vantorel::SetTopicText(members[i].doc, {i}, text);
        LONG selector[4];
        vantorel::TopicSelector(members[i].doc, {i}, selector);
        ItemSelector item;
        std::copy_n(selector, 4, item.values);
        IItemSender* sender = members[i].room->GetCoEditManager()->GetItemSender(item);
        vantorel::ItemData data(vantorel::kCollabTopicText, vantorel::EncodeTextValue(text));
        sender->BeginEdit();
        sender->SendItemData(&data);
        sender->EndEdit();
      }
      if (e % 100 == 99) {
        Pump();
        for (Member& m : members) m.room->ForwardToCoEdit(2);
      }
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!converged && std::chrono::steady_clock::now() < until) {
      Pump();
      for (Member& m : members) m.room->ForwardToCoEdit(2);
      converged = true;
      for (const Member& m : members) {
        for (int i = 0; i < kHosts && converged; ++i)
          converged = vantorel::TopicText(m.doc, {i}) == Text(i, kEdits - 1);
      }
    }
  }
  const long endKb = ResidentKb();
  const double endHeap = HeapInUseMb();
  // What the allocator keeps of the burst's freed packets for reuse, handed back: the rest is
  // what the rooms hold.
  ::malloc_trim(0);
  const long trimmedKb = ResidentKb();
  if (!converged) state.SkipWithError("the maps did not converge");
  state.counters["edits"] = kHosts * kEdits;
  state.counters["rss_start_MB"] = static_cast<double>(startKb) / 1024;
  state.counters["rss_end_MB"] = static_cast<double>(endKb) / 1024;
  state.counters["heap_start_MB"] = startHeap;
  state.counters["heap_end_MB"] = endHeap;
  state.counters["rss_trimmed_MB"] = static_cast<double>(trimmedKb) / 1024;
  tendril->Uninit();
  DestroyTendril();
  vantorel::DropCollabBooks();
  vantorel::CloseAllDocuments();
  vantorel::SetCollabAccount(false, u"");
}
BENCHMARK(BM_EightHostsThroughTheServer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A frame as the rooms send it: header, the 804-byte record, then the payload.
std::vector<unsigned char> EditFrame(int kind, const std::string& user, size_t payload) {
  std::vector<unsigned char> frame(12 + 804 + payload, 0);
  TDRL::StoreInt32LE(frame.data(), 24);
  TDRL::StoreInt32LE(frame.data() + 4, kind);
  TDRL::StoreInt32LE(frame.data() + 8, static_cast<int32_t>(804 + payload));
  std::memcpy(frame.data() + 12, "bench", 5);
  for (size_t i = 0; i < user.size(); ++i) frame[12 + 260 + 2 * i] = static_cast<unsigned char>(user[i]);
  TDRL::StoreInt32LE(frame.data() + 12 + 784, static_cast<int32_t>(payload));
  return frame;
}

int Connect(uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

void BM_EightRawSocketsThroughTheServer(benchmark::State& state) {
  Peers peers = StartPeers(false);
  if (!peers.collab) {
    state.SkipWithError("the collaboration test server did not start");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<int> sockets;
    std::vector<std::vector<unsigned char>> streams;
    for (int i = 0; i < kHosts; ++i) {
      const std::string user = "m" + std::to_string(i);
      sockets.push_back(Connect(peers.collab->Port()));
      std::vector<unsigned char> opening(12);
      TDRL::StoreInt32LE(opening.data(), 2);
      const std::string body =
          std::string("bench", 6) + std::string("m\0", 2) + std::string(1, char('0' + i)) + std::string(3, '\0');
      TDRL::StoreInt32LE(opening.data() + 8, static_cast<int32_t>(body.size()));
      opening.insert(opening.end(), body.begin(), body.end());
      ::send(sockets.back(), opening.data(), opening.size(), MSG_NOSIGNAL);
      std::vector<unsigned char> stream;
      for (int e = 0; e < kEdits; ++e) {
        for (const auto& f : {EditFrame(0, user, 12), EditFrame(3, user, 12), EditFrame(1, user, 0)}) {
          stream.insert(stream.end(), f.begin(), f.end());
        }
      }
      streams.push_back(std::move(stream));
    }
    int registered = 0;
    while (registered < kHosts) {
      registered = 0;
      for (const std::string& line : peers.collab->Lines())
        registered += line.find("\"registered\"") != std::string::npos;
    }
    state.ResumeTiming();
    // Every socket writes its edits and reads the others', each on a thread of its own; the
    // echo of its own comes back too, as it does to the rooms.
    std::vector<std::thread> threads;
    const size_t expected = streams[0].size() * kHosts;
    for (int i = 0; i < kHosts; ++i) {
      threads.emplace_back([&, i] {
        std::thread writer([&] { ::send(sockets[i], streams[i].data(), streams[i].size(), MSG_NOSIGNAL); });
        std::vector<unsigned char> buffer(1 << 16);
        size_t got = 0;
        while (got < expected) {
          const ssize_t n = ::recv(sockets[i], buffer.data(), buffer.size(), 0);
          if (n <= 0) break;
          got += static_cast<size_t>(n);
        }
        writer.join();
      });
    }
    for (auto& t : threads) t.join();
    for (int s : sockets) ::close(s);
  }
  state.counters["edits"] = kHosts * kEdits;
}
BENCHMARK(BM_EightRawSocketsThroughTheServer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
