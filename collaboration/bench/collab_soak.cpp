// Sixteen `vantorel collab` hosts in one room for a quarter of an hour (KX2_SOAK_SECONDS), each
// editing its home topic (two hosts to a topic) and the two topics all of them share, each at
// its own pace, while hosts are killed (SIGKILL) and started again and the collaboration server
// and prosody are killed and started again where they were, at random. Beside them, one chat
// member written from the chat-room protocol alone (testing/peers/chat_peer.py; two with
// KX2_SOAK_MEMBERS=2): it says nothing of its link, drops no second copies, applies every edit
// in the order the chat room brings it, logs in again when prosody comes back, and its own
// user edits every topic between, at its own pace. Kills end a minute before the writers stop;
// then every host takes what arrived until all hosts show one map and every member holds the
// hosts' value for each topic it holds (at most KX2_SOAK_SETTLE_SECONDS, 300 s).
// Reported: the hosts in the largest group of equal maps and the distinct maps, the members
// that agree with it, the seconds from the last edit until the hosts agreed and until all
// agreed, the edits of the hosts and the members, what the members received (and received
// again), and the kills of each kind. What still differs at the end is written to standard
// error. Run by hand (it is no CI test): build/bin/bench_collab_soak.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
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
using collabtest::TopicIn;
using kx2test::PeerProcess;

constexpr int kHosts = 16;
// The topics of examples/lisbon-trip.mm as commands name them: six home topics, two hosts
// each, and two shared by all ("/" is the central topic).
const char* const kHomeTopics[] = {"0", "0/0", "0/1", "1", "1/0", "1/1"};
const char* const kSharedTopics[] = {"/", "2"};
// A host takes in what arrived this often between its edits, as a host's timer would.
constexpr auto kProcessEvery = 50ms;

int Setting(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// How `print` names a topic that a command names "/".
std::string PrintedPath(const std::string& commandPath) { return commandPath == "/" ? "" : commandPath; }

std::vector<std::string> AllTopics() {
  std::vector<std::string> topics(std::begin(kSharedTopics), std::end(kSharedTopics));
  topics.insert(topics.end(), std::begin(kHomeTopics), std::end(kHomeTopics));
  return topics;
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
  uint16_t XmppPort() const { return xmppPort_; }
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

// The moment of the run's last edit, whoever made it.
class LastEdit {
 public:
  void Note() {
    std::lock_guard<std::mutex> guard(lock_);
    at_ = Clock::now();
  }
  Clock::time_point At() const {
    std::lock_guard<std::mutex> guard(lock_);
    return at_;
  }

 private:
  mutable std::mutex lock_;
  Clock::time_point at_ = Clock::now();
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
           Clock::time_point writeUntil, LastEdit& last) {
  std::mt19937 random(1000 + i);
  const int paceMs = 150 + static_cast<int>(random() % 450);
  while (Clock::now() < writeUntil) {
    if (m.killNow.exchange(false)) {
      if (m.host) ::kill(m.host->Pid(), SIGKILL);
      m.host.reset();
      std::this_thread::sleep_for(std::chrono::seconds(2 + random() % 8));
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
      last.Note();
    }
    const auto next = Clock::now() + std::chrono::milliseconds(paceMs);
    while (Clock::now() < next) {
      m.host->Ask("process");
      std::this_thread::sleep_for(std::min<Clock::duration>(kProcessEvery, next - Clock::now()));
    }
  }
}

// A member of the chat room written from its protocol alone (chat_peer.py), with the figures
// it reports of itself.
class ChatMember {
 public:
  ChatMember(int index, uint16_t xmppPort, const fs::path& logs)
      : user_("m" + std::to_string(index)), xmppPort_(xmppPort), log_(logs / (user_ + ".log")) {
    Start();
  }
  const std::string& User() const { return user_; }
  int Restarts() const { return restarts_; }
  int Edits() const { return edits_; }
  const fs::path& Log() const { return log_; }

  // Its user's edit of the item; the peer is started again (its map lost) when it has ended.
  void Edit(const std::string& selector) {
    if (!peer_ || peer_->OutputClosed()) {
      ++restarts_;
      Start();
      if (!peer_) return;
    }
    if (peer_->Send("edit " + selector + " " + user_ + "-" + std::to_string(edits_))) ++edits_;
  }
  // Its map: the text of every item it holds, by selector ("a,b,c,d").
  std::map<std::string, std::string> Map() {
    std::map<std::string, std::string> topics;
    const auto line = Ask("print", "\"map\"");
    if (!line) return topics;
    // {"event": "map", "topics": {"a,b,c,d": "text", ...}}: the texts are the soak's own, without
    // quotes or braces.
    const size_t open = line->find("\"topics\": {");
    if (open == std::string::npos) return topics;
    const std::string pairs = line->substr(open + 11, line->find('}', open) - open - 11);
    size_t at = 0;
    for (;;) {
      size_t quote[4];
      for (size_t& q : quote) {
        q = pairs.find('"', at);
        if (q == std::string::npos) return topics;
        at = q + 1;
      }
      topics[pairs.substr(quote[0] + 1, quote[1] - quote[0] - 1)] = pairs.substr(quote[2] + 1, quote[3] - quote[2] - 1);
    }
  }
  // A count of its `stats` line ("sent", "dropped", "received", "repeated", "rejoins").
  int Stat(const std::string& name) {
    const auto line = Ask("stats", "\"stats\"");
    return line ? std::atoi(collabtest::Field(*line, name).c_str()) : -1;
  }

 private:
  void Start() {
    peer_ = PeerProcess::StartPythonPeer("chat_peer.py", {std::to_string(xmppPort_), "collab.test", "trip", user_,
                                                          "--rejoin", "--quiet", "--log", log_.string()});
  }
  std::optional<std::string> Ask(const std::string& command, const std::string& answer) {
    if (!peer_ || !peer_->Send(command)) return std::nullopt;
    return peer_->WaitForLine([&](const std::string& l) { return Contains(l, answer); }, 30s);
  }

  std::string user_;
  uint16_t xmppPort_;
  fs::path log_;
  std::unique_ptr<PeerProcess> peer_;
  int restarts_ = 0;
  int edits_ = 0;
};

// The member's writer: any topic at its own pace (1 to 3 s), the shared ones half the time.
void WriteAsMember(ChatMember& member, int index, const std::map<std::string, std::string>& selectors,
                   Clock::time_point writeUntil, LastEdit& last) {
  std::mt19937 random(2000 + index);
  while (Clock::now() < writeUntil) {
    const std::string topic = random() % 2 ? kSharedTopics[random() % 2] : kHomeTopics[random() % 6];
    member.Edit(selectors.at(topic));
    last.Note();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 + random() % 2000));
  }
}

// The selector of every topic as a host names it, in the chat peer's form ("a b c d" for
// commands); empty when no host answers.
std::map<std::string, std::string> TopicSelectors(Host& host) {
  std::map<std::string, std::string> selectors;
  for (const std::string& topic : AllTopics()) {
    const std::string answer = host.Ask("selector " + topic);
    const size_t open = answer.find('[');
    if (open == std::string::npos) return {};
    std::string values = answer.substr(open + 1, answer.find(']') - open - 1);
    std::replace(values.begin(), values.end(), ',', ' ');
    selectors[topic] = values;
  }
  return selectors;
}

// The last `count` lines of a member's log that name the item `key` ("a,b,c,d"), or a join or
// leave, indented.
std::string LastLogLines(const fs::path& log, const std::string& key, size_t count) {
  std::ifstream in(log);
  std::deque<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!Contains(line, " " + key + " ") && !Contains(line, " joined ") && !Contains(line, " left ")) continue;
    lines.push_back(line);
    if (lines.size() > count) lines.pop_front();
  }
  std::string out;
  for (const std::string& line : lines) out += "    " + line + "\n";
  return out;
}

// What one round of the end check found.
struct Agreement {
  int hostsUp = 0;
  int largestGroup = 0;  // hosts showing the most common map
  size_t distinct = 0;
  std::string commonMap;
  std::map<std::string, int> groups;  // map -> hosts showing it
  int membersAgreeing = 0;
  int topicsHeld = 0;  // by all members together
  std::string memberDifferences;
  bool HostsAgree() const { return hostsUp == kHosts && distinct == 1; }
  bool AllAgree(size_t members) const { return HostsAgree() && membersAgreeing == static_cast<int>(members); }
};

Agreement Check(std::vector<std::unique_ptr<Member>>& hosts, std::vector<std::unique_ptr<ChatMember>>& members,
                const std::map<std::string, std::string>& selectors) {
  Agreement a;
  for (auto& m : hosts) {
    if (!m->host) continue;
    m->host->Ask("process");
    ++a.groups[m->host->Ask("print")];
    ++a.hostsUp;
  }
  a.distinct = a.groups.size();
  for (const auto& [map, count] : a.groups) {
    if (count > a.largestGroup) {
      a.largestGroup = count;
      a.commonMap = map;
    }
  }
  for (auto& member : members) {
    const std::map<std::string, std::string> held = member->Map();
    bool agrees = true;
    for (const auto& [topic, selector] : selectors) {
      std::string key = selector;
      std::replace(key.begin(), key.end(), ' ', ',');
      const auto it = held.find(key);
      if (it == held.end()) continue;
      ++a.topicsHeld;
      const std::string hosts = TopicIn(a.commonMap, PrintedPath(topic));
      if (it->second != hosts) {
        agrees = false;
        a.memberDifferences += "  " + member->User() + " topic " + topic + ": member " + it->second + ", hosts " +
                               hosts + "; its last edits of it (" + member->Log().string() + "):\n" +
                               LastLogLines(member->Log(), key, 12);
      }
    }
    a.membersAgreeing += agrees;
  }
  return a;
}

void BM_SixteenHostsAndChatMembersWithKills(benchmark::State& state) {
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
  const int memberCount = Setting("KX2_SOAK_MEMBERS", 1);
  const auto settleBound = std::chrono::seconds(Setting("KX2_SOAK_SETTLE_SECONDS", 300));
  int hostKills = 0, serverKills = 0, xmppKills = 0, sent = 0;
  double hostsAgreeSeconds = -1, allAgreeSeconds = -1;
  Agreement last;
  std::vector<std::unique_ptr<ChatMember>> members;
  for (auto _ : state) {
    std::vector<std::unique_ptr<Member>> hosts;
    for (int i = 0; i < kHosts; ++i) {
      hosts.push_back(std::make_unique<Member>());
      hosts.back()->host = StartHost(folder, i, settings);
    }
    const std::map<std::string, std::string> selectors =
        hosts[0]->host ? TopicSelectors(*hosts[0]->host) : std::map<std::string, std::string>{};
    if (selectors.empty()) {
      state.SkipWithError("the first host does not name its topics");
      return;
    }
    // The members' logs stay after the run, for what a disagreement needs looked at.
    const fs::path logs = fs::temp_directory_path() / ("collab-soak-logs-" + std::to_string(::getpid()));
    fs::create_directories(logs);
    for (int k = 0; k < memberCount; ++k) members.push_back(std::make_unique<ChatMember>(k, servers.XmppPort(), logs));
    const auto start = Clock::now();
    const auto writeUntil = start + std::chrono::seconds(Setting("KX2_SOAK_SECONDS", 900));
    const auto killUntil = writeUntil - 60s;
    LastEdit lastEdit;
    std::vector<std::thread> writers;
    for (int i = 0; i < kHosts; ++i) {
      writers.emplace_back(Write, std::ref(*hosts[i]), i, folder, settings, writeUntil, std::ref(lastEdit));
    }
    for (int k = 0; k < memberCount; ++k) {
      writers.emplace_back(WriteAsMember, std::ref(*members[k]), k, std::cref(selectors), writeUntil,
                           std::ref(lastEdit));
    }
    // The killer: every 10 to 30 s a host, the server or prosody, each server back 1 to 8 s later.
    // Each kill and return goes into the logs' kills.log on the members' clock (monotonic
    // milliseconds), beside what the members took.
    std::ofstream kills(logs / "kills.log");
    auto note = [&](const std::string& what) {
      kills << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count() << " "
            << what << std::endl;
    };
    std::mt19937 random(7);
    while (Clock::now() < killUntil) {
      std::this_thread::sleep_until(std::min(killUntil, Clock::now() + std::chrono::seconds(10 + random() % 20)));
      if (Clock::now() >= killUntil) break;
      const unsigned what = random() % 4;
      if (what < 2) {
        const unsigned victim = random() % kHosts;
        hosts[victim]->killNow = true;
        note("host s" + std::to_string(victim) + " killed");
        ++hostKills;
        continue;
      }
      if (what == 2) {
        servers.KillCollab();
        note("server killed");
        ++serverKills;
      } else {
        servers.KillXmpp();
        note("prosody killed");
        ++xmppKills;
      }
      std::this_thread::sleep_for(std::chrono::seconds(1 + random() % 8));
      if (what == 2) servers.StartCollab();
      if (what == 3) servers.StartXmpp();
      note(what == 2 ? "server back" : "prosody back");
    }
    for (auto& w : writers) w.join();
    for (auto& m : hosts) {
      sent += m->sent;
      // A host whose start failed is started again for the end check.
      if (!m->host) m->host = StartHost(folder, static_cast<int>(&m - hosts.data()), settings);
    }

    const auto lastEditAt = lastEdit.At();
    while (Clock::now() < lastEditAt + settleBound) {
      last = Check(hosts, members, selectors);
      const double since = std::chrono::duration<double>(Clock::now() - lastEditAt).count();
      if (hostsAgreeSeconds < 0 && last.HostsAgree()) hostsAgreeSeconds = since;
      if (last.AllAgree(members.size())) {
        allAgreeSeconds = since;
        break;
      }
    }
    if (allAgreeSeconds < 0) {
      std::fprintf(stderr, "Not one map %.0f s after the last edit: %d of %d hosts up, %zu distinct maps\n",
                   settleBound.count() * 1.0, last.hostsUp, kHosts, last.distinct);
      for (const auto& [map, count] : last.groups) std::fprintf(stderr, "  %d hosts: %s\n", count, map.c_str());
      std::fprintf(stderr, "Members against the most common map:\n%s", last.memberDifferences.c_str());
    }
  }
  int memberEdits = 0, memberRestarts = 0;
  for (auto& member : members) {
    memberEdits += member->Edits();
    memberRestarts += member->Restarts();
  }
  // What the members counted of themselves.
  for (const char* name : {"dropped", "received", "repeated", "rejoins"}) {
    int total = 0;
    for (auto& member : members) total += member->Stat(name);
    state.counters[std::string("member_") + name] = total;
  }
  state.counters["hosts"] = kHosts;
  state.counters["hosts_agreeing"] = last.largestGroup;
  state.counters["distinct_maps"] = static_cast<double>(last.distinct);
  state.counters["members"] = memberCount;
  state.counters["members_agreeing"] = last.membersAgreeing;
  state.counters["member_topics"] = last.topicsHeld;
  state.counters["hosts_agree_s"] = hostsAgreeSeconds;
  state.counters["all_agree_s"] = allAgreeSeconds;
  state.counters["edits_hosts"] = sent;
  state.counters["edits_members"] = memberEdits;
  state.counters["member_restarts"] = memberRestarts;
  state.counters["host_kills"] = hostKills;
  state.counters["server_kills"] = serverKills;
  state.counters["prosody_kills"] = xmppKills;
  members.clear();
  fs::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_SixteenHostsAndChatMembersWithKills)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
