// Sixteen `vantorel collab` hosts in one room for a quarter of an hour (KX2_SOAK_SECONDS), each
// editing its home topic (two hosts to a topic) and the two topics all of them share, each at
// its own pace, while hosts are killed (SIGKILL) and started again and the collaboration server
// and prosody are killed and started again where they were, at random. Kills end a minute before
// the writers stop; then every host takes what arrived until all show one map (at most 600 s).
// Reported: edits sent, kills of each kind, the seconds until one map, and the distinct maps
// left. Run by hand (it is no CI test): build/bin/bench_collab_soak.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <kx2test/PeerLauncher.h>

#include "../tests/collab_hosts.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using collabtest::Contains;
using collabtest::Host;
using kx2test::PeerProcess;

constexpr int kHosts = 16;
// The topics of examples/lisbon-trip.mm: six home topics, two hosts each, and two shared by all
// ("/" is the central topic).
const char* const kHomeTopics[] = {"0", "0/0", "0/1", "1", "1/0", "1/1"};
const char* const kSharedTopics[] = {"/", "2"};

int SoakSeconds() {
  const char* v = std::getenv("KX2_SOAK_SECONDS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 900;
}

// The two servers, started again where they were after a kill.
class Servers {
 public:
  explicit Servers(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_ / "prosody");
    StartXmpp();
    StartCollab();
  }
  bool Up() const { return xmpp_ && collab_; }
  std::vector<std::string> Settings() const {
    return {"KX2_TENDRIL_XMPP=127.0.0.1:" + std::to_string(xmppPort_),
            "KX2_TENDRIL_SERVER=127.0.0.1:" + std::to_string(collabPort_), "KX2_TENDRIL_HTTP=127.0.0.1:1"};
  }
  void KillXmpp() { Kill(xmpp_); }
  void KillCollab() { Kill(collab_); }
  void StartXmpp() {
    std::vector<std::string> args = {(folder_ / "prosody").string()};
    if (xmppPort_) args.push_back(std::to_string(xmppPort_));
    xmpp_ = PeerProcess::StartPythonPeer("prosody_peer.py", args);
    if (xmpp_) xmppPort_ = xmpp_->Port();
  }
  void StartCollab() {
    std::vector<std::string> args = {"--echo", "--quiet"};
    if (collabPort_) args.insert(args.end(), {"--port", std::to_string(collabPort_)});
    collab_ = PeerProcess::StartPythonPeer("collab_server.py", args);
    if (collab_) collabPort_ = collab_->Port();
  }

 private:
  static void Kill(std::unique_ptr<PeerProcess>& peer) {
    if (!peer) return;
    // prosody_peer.py's prosody dies with it.
    ::kill(peer->Pid(), SIGKILL);
    peer->Stop(0s);
    peer.reset();
  }

  fs::path folder_;
  std::unique_ptr<PeerProcess> xmpp_;
  std::unique_ptr<PeerProcess> collab_;
  uint16_t xmppPort_ = 0;
  uint16_t collabPort_ = 0;
};

struct Member {
  std::unique_ptr<Host> host;
  std::atomic<bool> killNow{false};
  int sent = 0;
  int restarts = 0;
};

std::unique_ptr<Host> StartHost(const fs::path& folder, int i, const std::vector<std::string>& settings) {
  const std::string user = "s" + std::to_string(i);
  auto host =
      std::make_unique<Host>(folder / (user + "-" + std::to_string(::getpid())), user + "@example.org", settings);
  if (!host->Ready() || !Contains(host->Ask("join trip"), "\"ok\":true")) return nullptr;
  return host;
}

// One host's writer: its home topic and the shared ones at its own pace, until `writeUntil`;
// killed and started again when asked.
void Write(Member& m, int i, const fs::path& folder, const std::vector<std::string>& settings,
           Clock::time_point writeUntil) {
  std::mt19937 random(1000 + i);
  const int paceMs = 150 + static_cast<int>(random() % 450);
  while (Clock::now() < writeUntil) {
    if (m.killNow.exchange(false)) {
      if (m.host) ::kill(m.host->Pid(), SIGKILL);
      m.host.reset();
      const auto down = Clock::now() + std::chrono::seconds(2 + random() % 8);
      while (Clock::now() < down) std::this_thread::yield();
      m.host = StartHost(folder, i, settings);
      ++m.restarts;
      continue;
    }
    if (!m.host) {
      m.host = StartHost(folder, i, settings);
      continue;
    }
    const bool shared = random() % 4 == 0;
    const std::string topic = shared ? kSharedTopics[random() % 2] : kHomeTopics[i % 6];
    if (Contains(m.host->Ask("edit " + topic + " s" + std::to_string(i) + "-" + std::to_string(m.sent)),
                 "\"ok\":true")) {
      ++m.sent;
    }
    const auto next = Clock::now() + std::chrono::milliseconds(paceMs);
    while (Clock::now() < next) m.host->Ask("process");
  }
}

void BM_SixteenHostsWithKills(benchmark::State& state) {
  // A killed host's input pipe has no reader: writing to it fails instead of ending this run.
  ::signal(SIGPIPE, SIG_IGN);
  const fs::path folder = fs::temp_directory_path() / ("collab-soak-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  Servers servers(folder);
  if (!servers.Up()) {
    state.SkipWithError("prosody or the collaboration test server does not start");
    return;
  }
  const std::vector<std::string> settings = servers.Settings();
  int hostKills = 0, serverKills = 0, xmppKills = 0;
  double settleSeconds = -1;
  size_t distinct = 0;
  int sent = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<Member>> members;
    for (int i = 0; i < kHosts; ++i) {
      members.push_back(std::make_unique<Member>());
      members.back()->host = StartHost(folder, i, settings);
    }
    const auto start = Clock::now();
    const auto writeUntil = start + std::chrono::seconds(SoakSeconds());
    const auto killUntil = writeUntil - 60s;
    std::vector<std::thread> writers;
    for (int i = 0; i < kHosts; ++i) {
      writers.emplace_back(Write, std::ref(*members[i]), i, folder, settings, writeUntil);
    }
    // The killer: every 10 to 30 s a host, the server or prosody, each server back 1 to 8 s later.
    std::mt19937 random(7);
    while (Clock::now() < killUntil) {
      const auto next = Clock::now() + std::chrono::seconds(10 + random() % 20);
      while (Clock::now() < next) std::this_thread::yield();
      if (Clock::now() >= killUntil) break;
      const unsigned what = random() % 4;
      if (what < 2) {
        members[random() % kHosts]->killNow = true;
        ++hostKills;
        continue;
      }
      if (what == 2) {
        servers.KillCollab();
        ++serverKills;
      } else {
        servers.KillXmpp();
        ++xmppKills;
      }
      const auto down = Clock::now() + std::chrono::seconds(1 + random() % 8);
      while (Clock::now() < down) std::this_thread::yield();
      if (what == 2) servers.StartCollab();
      if (what == 3) servers.StartXmpp();
    }
    for (auto& w : writers) w.join();
    for (auto& m : members) sent += m->sent;

    const auto settleStart = Clock::now();
    std::vector<std::string> maps;
    while (Clock::now() < settleStart + 600s) {
      maps.clear();
      for (auto& m : members) {
        if (!m->host) continue;
        m->host->Ask("process");
        maps.push_back(m->host->Ask("print"));
      }
      distinct = std::set<std::string>(maps.begin(), maps.end()).size();
      if (distinct == 1 && maps.size() == kHosts) {
        settleSeconds = std::chrono::duration<double>(Clock::now() - settleStart).count();
        break;
      }
    }
  }
  state.counters["hosts"] = kHosts;
  state.counters["edits_sent"] = sent;
  state.counters["host_kills"] = hostKills;
  state.counters["server_kills"] = serverKills;
  state.counters["prosody_kills"] = xmppKills;
  state.counters["settle_s"] = settleSeconds;
  state.counters["distinct_maps"] = static_cast<double>(distinct);
  fs::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_SixteenHostsWithKills)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
