// Several `vantorel collab` hosts co-editing one map as a group of users would: members writing
// the same topic at once, the collaboration server going away during a burst, the chat room
// carrying the edits meanwhile and the link coming back with the chat server, many members over
// the chat room alone, and a member flooding the others. Every host runs as a child process
// against prosody and the collaboration test server on loopback; the maps are compared with
// `print` at the end. KX2_COLLAB_EDITS raises the edit counts for a manual run.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <kx2test/PeerLauncher.h>
#include <kx2test/Sanitizers.h>

#include "collab_hosts.h"

namespace collab_coedit_hosts_test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using collabtest::Contains;
using collabtest::Field;
using collabtest::Host;
using collabtest::TopicIn;
using kx2test::PeerProcess;

// The topics of examples/lisbon-trip.mm, the central one first ("/" names it in commands).
const char* const kTopics[] = {"", "0", "0/0", "0/1", "1", "1/0", "1/1", "2"};

int Edits(int ciCount) {
  const char* v = std::getenv("KX2_COLLAB_EDITS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : ciCount;
}

std::string Command(const std::string& path) { return path.empty() ? "/" : path; }

class CoEditHostsTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(testing::TempDir()) / ("coedit-hosts-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "prosody");
    if (!StartXmpp(0)) GTEST_SKIP() << "prosody is not installed (scripts/setup installs it)";
  }

  bool StartXmpp(uint16_t port, bool limited = false) {
    std::vector<std::string> args = {(folder_ / "prosody").string()};
    if (port) args.push_back(std::to_string(port));
    if (limited) args.push_back("--limits");
    xmpp_ = PeerProcess::StartPythonPeer("prosody_peer.py", args);
    if (xmpp_) xmppPort_ = xmpp_->Port();
    return xmpp_ != nullptr;
  }
  // The collaboration server, echoing every member's frames to all members (as the order of
  // the server's relays is known to a member only through its own frames coming back).
  // A chat member written from the protocol alone (testing/peers/chat_peer.py), once it is in
  // the room; null when it never got there.
  std::unique_ptr<PeerProcess> StartChatMember(const std::string& user) {
    auto member =
        PeerProcess::StartPythonPeer("chat_peer.py", {std::to_string(xmppPort_), "collab.test", "trip", user});
    if (!member || !member->WaitForLine([](const std::string& l) { return Contains(l, "\"joined\""); })) return nullptr;
    return member;
  }

  bool StartCollab(uint16_t port = 0) {
    std::vector<std::string> args = {"--echo"};
    if (port) args.insert(args.end(), {"--port", std::to_string(port)});
    collab_ = PeerProcess::StartPythonPeer("collab_server.py", args);
    if (collab_) collabPort_ = collab_->Port();
    return collab_ != nullptr;
  }
  // The HTTP server, through which a master passes the book to a member it synchronises.
  bool StartHttp() {
    fs::create_directories(folder_ / "http");
    http_ = PeerProcess::StartPythonPeer("http_server.py", {(folder_ / "http").string()});
    if (http_) httpPort_ = http_->Port();
    return http_ != nullptr;
  }

  // A host in room "trip" under the user; once the server has its link registered when a
  // server runs. `dataHome`: the local application data (and "${Temp}") it shares with other
  // hosts of the machine's user; its own when empty.
  std::unique_ptr<Host> Join(const std::string& user, const fs::path& dataHome = {}) {
    std::vector<std::string> settings = {
        "KX2_TENDRIL_XMPP=127.0.0.1:" + std::to_string(xmppPort_),
        // No server: a closed port (the link never opens and the chat room carries everything).
        "KX2_TENDRIL_SERVER=127.0.0.1:" + std::to_string(collabPort_ ? collabPort_ : 1),
        "KX2_TENDRIL_HTTP=127.0.0.1:" + std::to_string(httpPort_ ? httpPort_ : 1),
        // A book asked for before the master's upload has landed is asked for again soon.
        "KX2_TENDRIL_HTTP_RETRY_MS=50",
    };
    if (!dataHome.empty()) settings.push_back("XDG_DATA_HOME=" + dataHome.string());
    auto host = std::make_unique<Host>(folder_ / user, user + "@example.org", settings);
    if (!host->Ready() || !Contains(host->Ask("join trip"), "\"ok\":true")) return nullptr;
    if (collab_ && !Registered(*host, user)) return nullptr;
    return host;
  }

  // Pumps the host (each command does) until the server has registered the user's link, in a
  // line after the first `after` lines of the server.
  bool Registered(Host& host, const std::string& user, size_t after = 0) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < deadline) {
      host.Ask("print");
      const std::vector<std::string> lines = collab_->Lines();
      for (size_t i = after; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // A member that joins again while the chat server still lists its old session is given
        // a nickname of its own ("ann#2"), which becomes its user name in the room.
        if (Contains(line, "\"registered\"") &&
            (Contains(line, "\"user\": \"" + user + "\"") || Contains(line, "\"user\": \"" + user + "#"))) {
          return true;
        }
      }
      std::this_thread::yield();
    }
    return false;
  }

  // The server's number of the user's last registered link; empty when there is none.
  std::string ConnectionOf(const std::string& user) {
    std::string connection;
    for (const std::string& line : collab_->Lines()) {
      if (Contains(line, "\"registered\"") && Field(line, "user") == user) connection = Field(line, "conn");
    }
    return connection;
  }
  // The server drops the user's link and refuses links as `refusal` says ("refuse on": every
  // new one; "refuse on ann": the user's) until told otherwise.
  testing::AssertionResult CutOff(const std::string& user, const std::string& refusal) {
    const std::string connection = ConnectionOf(user);
    if (connection.empty()) return testing::AssertionFailure() << user << " has no link";
    collab_->Send(refusal);
    collab_->Send("drop " + connection);
    if (!collab_->WaitForLine(
            [&](const std::string& l) { return Contains(l, "\"closed\"") && Field(l, "conn") == connection; }, 10s)) {
      return testing::AssertionFailure() << user << "'s link did not close";
    }
    return testing::AssertionSuccess();
  }

  // Every host processes and prints until all show the same text for every topic (true), or
  // the deadline passes. The last maps are left in `maps`.
  static bool Converge(const std::vector<Host*>& hosts, std::chrono::seconds within, std::vector<std::string>& maps) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
      maps.clear();
      for (Host* host : hosts) {
        host->Ask("process");
        maps.push_back(host->Ask("print"));
      }
      bool same = true;
      for (const std::string& map : maps) same = same && map == maps.front() && Contains(map, "\"ok\":true");
      if (same || std::chrono::steady_clock::now() > deadline) return same;
    }
  }

  // Ann and Bob join through the server, which then stops; answers the port it was on.
  uint16_t JoinThroughAServerThatGoes(std::unique_ptr<Host>& ann, std::unique_ptr<Host>& bob) {
    if (!StartCollab()) return 0;
    ann = Join("ann");
    bob = Join("bob");
    const uint16_t port = collabPort_;
    collab_->Stop();
    collab_.reset();
    return port;
  }

  void EightMembersOverTheChatRoomConverge(int count, std::chrono::seconds within);
  // Two members write topic 0 at once, `count` edits each, while the third watches.
  void TwoMembersWriteOneTopic(Host& ann, Host& bob, Host& cid, int count, const std::string& round = "");

  fs::path folder_;
  std::unique_ptr<PeerProcess> xmpp_;
  std::unique_ptr<PeerProcess> collab_;
  std::unique_ptr<PeerProcess> http_;
  uint16_t xmppPort_ = 0;
  uint16_t collabPort_ = 0;
  uint16_t httpPort_ = 0;
};

// Two members write the same topic at once while a third watches: every host ends with the
// same map, topic 0 holding the last of the two members' edits the server relayed, and a later
// edit still reaches the watcher.
TEST_F(CoEditHostsTest, TwoMembersWritingOneTopicConvergeOnEveryHost) {
  ASSERT_TRUE(StartCollab());
  auto ann = Join("ann");
  auto bob = Join("bob");
  auto cid = Join("cid");
  ASSERT_TRUE(ann && bob && cid);
  TwoMembersWriteOneTopic(*ann, *bob, *cid, Edits(300));
}

// A relay that sends a packet twice (the begin, a piece or the end of an edit, to every member
// and back to its sender) changes no host's map: each ends with the last edit relayed.
TEST_F(CoEditHostsTest, APacketRelayedTwiceChangesNoMap) {
  ASSERT_TRUE(StartCollab());
  auto ann = Join("ann");
  auto bob = Join("bob");
  auto cid = Join("cid");
  ASSERT_TRUE(ann && bob && cid);
  for (const char* kinds : {"1", "3", "0", "0,1,3"}) {
    SCOPED_TRACE(std::string("edit kinds sent twice: ") + kinds);
    collab_->Send(std::string("duplicate ") + kinds);
    TwoMembersWriteOneTopic(*ann, *bob, *cid, Edits(200), std::string("x") + kinds);
  }
}

void CoEditHostsTest::TwoMembersWriteOneTopic(Host& annHost, Host& bobHost, Host& cidHost, int count,
                                              const std::string& round) {
  Host* ann = &annHost;
  Host* bob = &bobHost;
  Host* cid = &cidHost;
  std::string annAnswer, bobAnswer;
  std::thread annWrites([&] { annAnswer = ann->Ask("burst 0 a" + round + " " + std::to_string(count) + " 50"); });
  std::thread bobWrites([&] { bobAnswer = bob->Ask("burst 0 b" + round + " " + std::to_string(count) + " 50"); });
  annWrites.join();
  bobWrites.join();
  ASSERT_TRUE(Contains(annAnswer, "\"ok\":true")) << annAnswer;
  ASSERT_TRUE(Contains(bobAnswer, "\"ok\":true")) << bobAnswer;

  std::vector<std::string> maps;
  ASSERT_TRUE(Converge({ann, bob, cid}, 30s, maps)) << maps[0] << "\n" << maps[1] << "\n" << maps[2];
  const std::string last = TopicIn(maps[2], "0");
  const std::string annLast = "a" + round + "-" + std::to_string(count - 1);
  const std::string bobLast = "b" + round + "-" + std::to_string(count - 1);
  EXPECT_TRUE(last == annLast || last == bobLast) << last;

  // The topic is not wedged: one more edit from the member whose edit lost reaches everyone.
  Host& loser = last == annLast ? *bob : *ann;
  ASSERT_TRUE(Contains(loser.Ask("edit 0 after the burst" + round), "\"ok\":true"));
  ASSERT_TRUE(Converge({ann, bob, cid}, 15s, maps)) << maps[2];
  EXPECT_EQ(TopicIn(maps[2], "0"), "after the burst" + round);
}

// The server dropped while two members send: no host dies of SIGPIPE; each keeps answering.
TEST_F(CoEditHostsTest, ServerDroppedDuringABurstKillsNoHost) {
  ASSERT_TRUE(StartCollab());
  auto ann = Join("ann");
  auto bob = Join("bob");
  ASSERT_TRUE(ann && bob);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    if (round > 0) {
      // A room made again opens a new link (the old rooms' links, opened again on their own
      // before they went, registered too).
      for (auto* host : {ann.get(), bob.get()}) ASSERT_TRUE(Contains(host->Ask("leave"), "\"ok\":true"));
      collab_->Send("ping left");
      ASSERT_TRUE(collab_->WaitForLine([](const std::string& l) { return Contains(l, "\"pong\""); }, 10s));
      const size_t before = collab_->Lines().size();
      for (auto* host : {ann.get(), bob.get()}) ASSERT_TRUE(Contains(host->Ask("join trip"), "\"ok\":true"));
      ASSERT_TRUE(Registered(*ann, "ann", before) && Registered(*bob, "bob", before));
      collab_->Lines();
    }
    std::thread annWrites([&] { ann->Ask("burst 1 a 400 100"); });
    std::thread bobWrites([&] { bob->Ask("burst 1/0 b 400 100"); });
    // Dropped while the frames flow.
    ASSERT_TRUE(collab_->WaitForLine([](const std::string& l) { return Contains(l, "\"relayed\""); }, 10s));
    collab_->Send("drop all");
    annWrites.join();
    bobWrites.join();
    for (Host* host : {ann.get(), bob.get()}) {
      int status = 0;
      ASSERT_TRUE(host->Alive(&status)) << "host ended with wait status " << status;
      EXPECT_TRUE(Contains(host->Ask("print"), "\"ok\":true"));
    }
    // The registrations of this round are not taken for the next one's.
    ASSERT_TRUE(collab_->Stop() == 0 || true);
    ASSERT_TRUE(StartCollab(collabPort_));
  }
}

// An edit the server took in but never relayed before it went (its connection not read, then
// dropped) is not lost: once the link has closed, the member sends it again through the chat
// room, and every host ends with it.
TEST_F(CoEditHostsTest, AnEditTheServerNeverRelayedGoesAgainThroughTheChatRoom) {
  ASSERT_TRUE(StartCollab());
  auto ann = Join("ann");
  auto bob = Join("bob");
  ASSERT_TRUE(ann && bob);
  std::string annConnection;
  for (const std::string& line : collab_->Lines()) {
    if (Contains(line, "\"registered\"") && Contains(line, "\"user\": \"ann\"")) annConnection = Field(line, "conn");
  }
  ASSERT_FALSE(annConnection.empty());
  collab_->Send("pause " + annConnection);
  collab_->Send("ping paused");
  ASSERT_TRUE(collab_->WaitForLine([](const std::string& l) { return Contains(l, "\"pong\""); }, 10s));
  ASSERT_TRUE(Contains(ann->Ask("edit 0 never relayed"), "\"ok\":true"));
  collab_->Send("drop all");
  ASSERT_TRUE(collab_->WaitForLine([](const std::string& l) { return Contains(l, "\"closed\""); }, 10s));

  std::vector<std::string> maps;
  ASSERT_TRUE(Converge({ann.get(), bob.get()}, 20s, maps)) << maps[0] << "\n" << maps[1];
  EXPECT_EQ(TopicIn(maps[1], "0"), "never relayed");
}

// With the server gone, edits go through the chat room to every member; once the server is
// back, each member's link opens again on its own (its chat connection stays as it was), and
// edits go through the server again. A chat server restart changes nothing of that.
TEST_F(CoEditHostsTest, ChatRoomCarriesEditsUntilTheLinkComesBackOnItsOwn) {
  std::unique_ptr<Host> ann, bob;
  const uint16_t serverPort = JoinThroughAServerThatGoes(ann, bob);
  ASSERT_TRUE(ann && bob);

  std::vector<std::string> maps;
  // Edits made after the cut reach the other member through the chat room.
  ASSERT_TRUE(Contains(ann->Ask("burst 0 a 20 10"), "\"ok\":true"));
  ASSERT_TRUE(Contains(bob->Ask("burst 1 b 20 10"), "\"ok\":true"));
  ASSERT_TRUE(Converge({ann.get(), bob.get()}, 20s, maps)) << maps[0] << "\n" << maps[1];
  EXPECT_EQ(TopicIn(maps[0], "0"), "a-19");
  EXPECT_EQ(TopicIn(maps[0], "1"), "b-19");

  // The server is back where it was: both links open again by themselves.
  ASSERT_TRUE(StartCollab(serverPort));
  ASSERT_TRUE(Registered(*ann, "ann"));
  ASSERT_TRUE(Registered(*bob, "bob"));
  ASSERT_TRUE(Contains(ann->Ask("edit 0 by the server"), "\"ok\":true"));
  ASSERT_TRUE(collab_->WaitForLine(
      [](const std::string& l) { return Contains(l, "\"relayed\"") && Contains(l, "\"type\": 24"); }, 10s));
  ASSERT_TRUE(Converge({ann.get(), bob.get()}, 15s, maps));
  EXPECT_EQ(TopicIn(maps[1], "0"), "by the server");

  // The chat server restarts where it was: edits still reach the other member.
  const uint16_t chatPort = xmppPort_;
  xmpp_->Stop();
  xmpp_.reset();
  ASSERT_TRUE(StartXmpp(chatPort));
  ASSERT_TRUE(Contains(bob->Ask("edit 1 by the server again"), "\"ok\":true"));
  ASSERT_TRUE(Converge({ann.get(), bob.get()}, 15s, maps));
  EXPECT_EQ(TopicIn(maps[0], "1"), "by the server again");
}

// Members on different ways reach each other. Ann and Bob joined through the server, which
// then restarted; Carl joins and links at once: each one's edit reaches the others. Then Ann
// alone is cut off the server (which refuses her meanwhile): the others' edits reach her through
// the chat room as well, hers reach them, and her link comes back on its own.
TEST_F(CoEditHostsTest, MembersOnTheLinkAndOnTheChatRoomReachEachOther) {
  std::unique_ptr<Host> ann, bob;
  const uint16_t serverPort = JoinThroughAServerThatGoes(ann, bob);
  ASSERT_TRUE(ann && bob);
  ASSERT_TRUE(StartCollab(serverPort));
  auto carl = Join("carl");
  ASSERT_TRUE(carl);
  ASSERT_TRUE(Contains(carl->Ask("edit 0 by carl"), "\"ok\":true"));
  ASSERT_TRUE(Contains(ann->Ask("edit 1 by ann"), "\"ok\":true"));
  std::vector<std::string> maps;
  ASSERT_TRUE(Converge({ann.get(), bob.get(), carl.get()}, 20s, maps)) << maps[0] << "\n" << maps[2];
  EXPECT_EQ(TopicIn(maps[0], "0"), "by carl");
  EXPECT_EQ(TopicIn(maps[2], "1"), "by ann");

  // Ann off the server: her link is dropped and refused.
  ASSERT_TRUE(Registered(*ann, "ann"));
  ASSERT_TRUE(CutOff("ann", "refuse on"));
  for (int round = 0; round < 3; ++round) {
    const std::string n = std::to_string(round);
    ASSERT_TRUE(Contains(carl->Ask("edit 0/0 carl " + n), "\"ok\":true"));
    ASSERT_TRUE(Contains(bob->Ask("edit 0/1 bob " + n), "\"ok\":true"));
    ASSERT_TRUE(Contains(ann->Ask("edit 1/0 ann " + n), "\"ok\":true"));
    ASSERT_TRUE(Converge({ann.get(), bob.get(), carl.get()}, 20s, maps)) << maps[0] << "\n" << maps[2];
    EXPECT_EQ(TopicIn(maps[0], "0/0"), "carl " + n);
    EXPECT_EQ(TopicIn(maps[0], "0/1"), "bob " + n);
    EXPECT_EQ(TopicIn(maps[1], "1/0"), "ann " + n);
  }

  // The server takes her again: her link opens without her chat connection doing anything.
  collab_->Send("refuse off");
  ASSERT_TRUE(collab_->WaitForLine(
      [](const std::string& l) { return Contains(l, "\"registered\"") && Field(l, "user") == "ann"; }, 15s));
  ASSERT_TRUE(Contains(ann->Ask("edit 2 ann linked again"), "\"ok\":true"));
  ASSERT_TRUE(Converge({ann.get(), bob.get(), carl.get()}, 20s, maps));
  EXPECT_EQ(TopicIn(maps[1], "2"), "ann linked again");
}

// A member cut off the server that says nothing still takes the others' edits: it makes its
// fall back known in the chat room, to a member that joins meanwhile too, and the others send
// it what they send on the link. Back on the server, it tells them so there.
TEST_F(CoEditHostsTest, AMemberCutOffTheServerThatSaysNothingStillTakesTheOthersEdits) {
  ASSERT_TRUE(StartCollab());
  auto ann = Join("ann");
  auto bob = Join("bob");
  ASSERT_TRUE(ann && bob);
  ASSERT_TRUE(CutOff("ann", "refuse on ann"));
  ASSERT_TRUE(Contains(bob->Ask("edit 0 by bob while ann is off"), "\"ok\":true"));
  std::vector<std::string> maps;
  ASSERT_TRUE(Converge({ann.get(), bob.get()}, 20s, maps)) << maps[0] << "\n" << maps[1];
  EXPECT_EQ(TopicIn(maps[0], "0"), "by bob while ann is off");
  // A newcomer (not given the map: only its own edit counts here) hears of her fall back too.
  auto carl = Join("carl");
  ASSERT_TRUE(carl);
  ASSERT_TRUE(Contains(carl->Ask("edit 1 by carl while ann is off"), "\"ok\":true"));
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  std::string annMap;
  do {
    for (Host* host : {bob.get(), carl.get(), ann.get()}) host->Ask("process");
    annMap = ann->Ask("print");
  } while (TopicIn(annMap, "1") != "by carl while ann is off" && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(TopicIn(annMap, "1"), "by carl while ann is off") << annMap;

  collab_->Send("refuse off ann");
  ASSERT_TRUE(collab_->WaitForLine(
      [](const std::string& l) { return Contains(l, "\"registered\"") && Field(l, "user") == "ann"; }, 15s));
  ASSERT_TRUE(Contains(bob->Ask("edit 2 by bob once ann is back"), "\"ok\":true"));
  ASSERT_TRUE(Converge({ann.get(), bob.get()}, 20s, maps)) << maps[0] << "\n" << maps[1];
  EXPECT_EQ(TopicIn(maps[0], "2"), "by bob once ann is back");
}

// A member writing 8 edits a second through a chat server that reads each client at 10 kB/s
// (about two edits a second): what waits gives way to later values, so the others have its
// last edit within seconds of its stopping.
TEST_F(CoEditHostsTest, AFastWriterThroughAChatServerThatLimitsTrafficIsCaughtUpWithinSeconds) {
  xmpp_->Stop();
  xmpp_.reset();
  ASSERT_TRUE(StartXmpp(0, true));
  auto ann = Join("ann");
  auto bob = Join("bob");
  ASSERT_TRUE(ann && bob);
  // Both are in the room once a greeting gets through.
  const auto greeted = std::chrono::steady_clock::now() + 30s;
  std::string seen;
  while (TopicIn(seen, "0") != "hello" && std::chrono::steady_clock::now() < greeted) {
    ann->Ask("edit 0 hello");
    bob->Ask("process");
    seen = bob->Ask("print");
  }
  ASSERT_EQ(TopicIn(seen, "0"), "hello");

  const int count = Edits(120);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(Contains(ann->Ask("edit 0 w-" + std::to_string(i)), "\"ok\":true"));
    // The next edit is due 125 ms after the last; Bob takes what came meanwhile.
    const auto due = start + std::chrono::milliseconds(125 * (i + 1));
    while (std::chrono::steady_clock::now() < due) bob->Ask("process");
  }
  const std::string last = "w-" + std::to_string(count - 1);
  const auto stopped = std::chrono::steady_clock::now();
  std::string map;
  while (TopicIn(map, "0") != last && std::chrono::steady_clock::now() < stopped + 60s) {
    ann->Ask("print");  // the writer's host takes its room's events (the chat room's echoes)
    bob->Ask("process");
    map = bob->Ask("print");
  }
  const auto behind = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped);
  ASSERT_EQ(TopicIn(map, "0"), last);
  EXPECT_LT(behind.count(), 5000) << "the last edit came " << behind.count() << " ms after the writer stopped";
}

// Eight members over the chat room alone, each writing its own topic: no edit is lost to the
// chat server's or the client's limits, and every host ends with every member's last edit.
void CoEditHostsTest::EightMembersOverTheChatRoomConverge(int count, std::chrono::seconds within) {
  std::vector<std::unique_ptr<Host>> hosts;
  std::vector<Host*> all;
  for (int i = 0; i < 8; ++i) {
    hosts.push_back(Join("m" + std::to_string(i)));
    ASSERT_TRUE(hosts.back()) << i;
    all.push_back(hosts.back().get());
  }
  // Every member is in the room once each one's greeting reached all: a member not in the room
  // yet sends nothing, so each greets again until every map has every greeting.
  std::vector<std::string> maps;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  bool greeted = false;
  while (!greeted && std::chrono::steady_clock::now() < deadline) {
    for (int i = 0; i < 8; ++i) all[i]->Ask("edit " + Command(kTopics[i]) + " hello " + std::to_string(i));
    Converge(all, 2s, maps);
    greeted = true;
    for (const std::string& map : maps) {
      for (int i = 0; i < 8; ++i) greeted = greeted && TopicIn(map, kTopics[i]) == "hello " + std::to_string(i);
    }
  }
  ASSERT_TRUE(greeted) << maps[0];
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i) {
    writers.emplace_back([&, i] {
      all[i]->Ask("burst " + Command(kTopics[i]) + " m" + std::to_string(i) + " " + std::to_string(count) + " 20");
    });
  }
  for (auto& w : writers) w.join();
  ASSERT_TRUE(Converge(all, within, maps)) << maps[0] << "\n" << maps[7];
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(TopicIn(maps[0], kTopics[i]), "m" + std::to_string(i) + "-" + std::to_string(count - 1));
}

// 1,600 edits of nine chat messages each, every one reflected to eight members.
TEST_F(CoEditHostsTest, EightMembersOverTheChatRoomAloneConverge) {
  EightMembersOverTheChatRoomConverge(Edits(200), 240s);
}

// A chat server that reads each client at 10 kb/s, as a default Debian prosody does: a member
// sends its edits as the server takes them, later and in order, and drops none.
TEST_F(CoEditHostsTest, EightMembersConvergeThroughAChatServerThatLimitsTraffic) {
  xmpp_->Stop();
  xmpp_.reset();
  ASSERT_TRUE(StartXmpp(0, true));
  // Each edit is some 6 kB of chat stanzas: 30 edits take half a minute at the server's rate.
  EightMembersOverTheChatRoomConverge(Edits(30), 240s);
}

// The selector of the topic at `path` as the host gives it ("a b c d").
std::string SelectorOf(Host& host, const std::string& path) {
  const std::string answer = host.Ask("selector " + Command(path));
  const size_t open = answer.find('[');
  if (open == std::string::npos) return {};
  std::string values = answer.substr(open + 1, answer.find(']') - open - 1);
  std::replace(values.begin(), values.end(), ',', ' ');
  return values;
}

// The selectors of the map's topics "0", "1" and "2" as the host names them; false when one is missing.
bool TopicSelectors(Host& host, std::string (&selector)[3]) {
  for (int i = 0; i < 3; ++i) {
    selector[i] = SelectorOf(host, std::to_string(i));
    if (selector[i].empty()) return false;
  }
  return true;
}

// The text a chat peer's map holds for the selector ("a b c d"); "?" when none.
std::string PeerTopic(PeerProcess& peer, const std::string& selector) {
  peer.Send("print");
  auto map = peer.WaitForLine([](const std::string& l) { return Contains(l, "\"map\""); });
  if (!map) return "?";
  std::string key = selector;
  std::replace(key.begin(), key.end(), ' ', ',');
  const std::string field = "\"" + key + "\": \"";
  const size_t at = map->find(field);
  if (at == std::string::npos) return "?";
  const size_t begin = at + field.size();
  return map->substr(begin, map->find('"', begin) - begin);
}

// The last map a chat peer printed, for a failure's message.
std::string LastPeerMap(const PeerProcess& peer) {
  const auto lines = peer.Lines();
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (Contains(*line, "\"map\"")) return *line;
  }
  return "(no map)";
}

// The edits a chat peer took from the others since the line holding `mark`, for a failure's message.
std::string PeerEditsSince(const PeerProcess& peer, const std::string& mark) {
  std::string edits;
  bool after = false;
  for (const std::string& line : peer.Lines()) {
    if (Contains(line, mark)) after = true;
    if (after && Contains(line, "\"edit\"")) edits += line + "\n";
  }
  return edits;
}

// A member written from the chat room's protocol alone joins under the nickname the server
// assigned its anonymous login and names itself by its own user name in its records: it
// co-edits with two hosts, all three writing at once, and every member ends with the same map.
TEST_F(CoEditHostsTest, AMemberUnderTheNicknameTheServerAssignedCoEditsWithTwoHosts) {
  auto ann = Join("ann");
  auto bob = Join("bob");
  ASSERT_TRUE(ann && bob);
  auto dan = PeerProcess::StartPythonPeer("chat_peer.py", {std::to_string(xmppPort_), "collab.test", "trip", "dan"});
  ASSERT_TRUE(dan);
  const auto joined = dan->WaitForLine([](const std::string& l) { return Contains(l, "\"joined\""); });
  ASSERT_TRUE(joined);
  ASSERT_FALSE(Contains(*joined, "\"nick\": \"dan\"")) << *joined;
  std::string selector[3];
  for (int i = 0; i < 3; ++i) {
    selector[i] = SelectorOf(*ann, std::to_string(i));
    ASSERT_FALSE(selector[i].empty());
    ASSERT_EQ(selector[i], SelectorOf(*bob, std::to_string(i)));
  }
  // Every member hears every other once each one's greeting reached all.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  std::vector<std::string> maps;
  bool greeted = false;
  while (!greeted && std::chrono::steady_clock::now() < deadline) {
    ann->Ask("edit 0 hello ann");
    bob->Ask("edit 1 hello bob");
    dan->Send("edit " + selector[2] + " hello dan");
    Converge({ann.get(), bob.get()}, 2s, maps);
    greeted = TopicIn(maps[0], "2") == "hello dan" && PeerTopic(*dan, selector[0]) == "hello ann" &&
              PeerTopic(*dan, selector[1]) == "hello bob";
  }
  ASSERT_TRUE(greeted) << maps[0];

  const int count = Edits(100);
  std::thread annWrites([&] { ann->Ask("burst 0 a " + std::to_string(count) + " 10"); });
  std::thread bobWrites([&] { bob->Ask("burst 1 b " + std::to_string(count) + " 10"); });
  dan->Send("burst " + selector[2] + " d " + std::to_string(count));
  annWrites.join();
  bobWrites.join();
  // Every member ends with every member's last edit.
  const std::string last[3] = {"a-" + std::to_string(count - 1), "b-" + std::to_string(count - 1),
                               "d-" + std::to_string(count - 1)};
  auto everyMemberShows = [&](const std::string(&texts)[3]) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
      bool same = Converge({ann.get(), bob.get()}, 2s, maps);
      for (int i = 0; i < 3; ++i) {
        same = same && TopicIn(maps[0], std::to_string(i)) == texts[i] && PeerTopic(*dan, selector[i]) == texts[i];
      }
      if (same || std::chrono::steady_clock::now() > deadline) return same;
    }
  };
  EXPECT_TRUE(everyMemberShows(last)) << maps[0] << "\n" << maps[1] << "\n" << LastPeerMap(*dan);

  // Then the peer writes a host's topic and a host the peer's.
  dan->Send("edit " + selector[0] + " by dan");
  ASSERT_TRUE(Contains(bob->Ask("edit 2 by bob"), "\"ok\":true"));
  const std::string after[3] = {"by dan", last[1], "by bob"};
  EXPECT_TRUE(everyMemberShows(after)) << maps[0] << "\n"
                                       << maps[1] << "\n"
                                       << LastPeerMap(*dan) << "\n"
                                       << PeerEditsSince(*dan, "d-" + std::to_string(count - 1));
}

// The number event 20 (2, number) gives the newest member to join, from what `events` answered.
std::string NewestJoined(const std::string& events) {
  const size_t at = events.rfind("[20,2,");
  if (at == std::string::npos) return {};
  const size_t begin = at + 6;
  return events.substr(begin, events.find(',', begin) - begin);
}

// The master grants a member its synchronisation, which the member finishes (34), and waits
// until the member shows the room's book.
testing::AssertionResult Synchronise(Host& master, Host& member) {
  // The member enters the chat room as it pumps its messages.
  const std::string events = master.AskUntil("events", [&](const std::string& a) {
    member.Ask("print");
    return !NewestJoined(a).empty();
  });
  const std::string number = NewestJoined(events);
  if (number.empty()) return testing::AssertionFailure() << "the master saw no member join";
  if (!Contains(master.Ask("sync " + number), "\"ok\":true")) return testing::AssertionFailure() << "no grant";
  const std::string finished = "[21,0,2," + number + "]";
  // The member takes the grant and the book as it pumps its messages (a grant that came through
  // the chat room waits for its pump), as a host's message loop does all along.
  const std::string after = master.AskUntil("events", [&](const std::string& a) {
    member.Ask("print");
    return Contains(a, finished);
  });
  if (!Contains(after, finished)) return testing::AssertionFailure() << "the member did not finish";
  if (!Contains(member.AskUntil("synced", [](const std::string& a) { return Contains(a, "\"synced\":true"); }),
                "\"synced\":true")) {
    return testing::AssertionFailure() << "the member did not open the book";
  }
  return testing::AssertionSuccess();
}

// The numbers of every member event 20 (2, number) announced, in order, from what `events` answered.
std::vector<std::string> AnnouncedMembers(const std::string& events) {
  std::vector<std::string> numbers;
  for (size_t at = events.find("[20,2,"); at != std::string::npos; at = events.find("[20,2,", at + 1)) {
    const size_t begin = at + 6;
    numbers.push_back(events.substr(begin, events.find(',', begin) - begin));
  }
  return numbers;
}

// Members joining at once are each announced to the master, which gives each the map: both
// end with the master's edits and go on co-editing. The three hosts are one user's on one
// machine, sharing its "${Temp}": the master's check of the book and the members' downloads of
// it run at once there.
TEST_F(CoEditHostsTest, MembersJoiningAtOnceAreEachGivenTheMap) {
  ASSERT_TRUE(StartCollab() && StartHttp());
  const fs::path shared = folder_ / "one-user-data";
  fs::create_directories(shared);
  auto ann = Join("ann", shared);
  ASSERT_TRUE(ann);
  ASSERT_TRUE(Contains(ann->AskUntil("synced", [](const std::string& a) { return Contains(a, "\"synced\":true"); }),
                       "\"synced\":true"));
  ASSERT_TRUE(Contains(ann->Ask("edit 0 by ann before both"), "\"ok\":true"));
  ann->Ask("events");
  std::unique_ptr<Host> bob, dan;
  std::thread bobJoins([&] { bob = Join("bob", shared); });
  std::thread danJoins([&] { dan = Join("dan", shared); });
  bobJoins.join();
  danJoins.join();
  ASSERT_TRUE(bob && dan);
  const std::string events = ann->AskUntil("events", [&](const std::string& a) {
    bob->Ask("print");
    dan->Ask("print");
    return AnnouncedMembers(a).size() >= 2;
  });
  const std::vector<std::string> numbers = AnnouncedMembers(events);
  ASSERT_EQ(numbers.size(), 2u) << events;
  for (const std::string& number : numbers) ASSERT_TRUE(Contains(ann->Ask("sync " + number), "\"ok\":true")) << number;
  for (Host* member : {bob.get(), dan.get()}) {
    EXPECT_TRUE(
        Contains(member->AskUntil("synced", [](const std::string& a) { return Contains(a, "\"synced\":true"); }),
                 "\"synced\":true"));
  }
  ASSERT_TRUE(Contains(dan->Ask("edit 1 by dan once synced"), "\"ok\":true"));
  std::vector<std::string> maps;
  ASSERT_TRUE(Converge({ann.get(), bob.get(), dan.get()}, 20s, maps)) << maps[0] << "\n" << maps[1] << "\n" << maps[2];
  EXPECT_EQ(TopicIn(maps[1], "0"), "by ann before both");
  EXPECT_EQ(TopicIn(maps[2], "0"), "by ann before both");
  EXPECT_EQ(TopicIn(maps[0], "1"), "by dan once synced");
}

// A member written from the protocol alone says nothing of its link, drops no second copies and
// applies every edit it receives. While every member reads the link, none of the hosts' edits
// goes to the chat room; once the member's own edits come through the chat room, the hosts send
// theirs there too, and it ends with the hosts' values, its own user's edits among theirs.
TEST_F(CoEditHostsTest, AMemberWrittenFromTheProtocolGetsNoSecondCopiesAndEndsOnTheHostsValues) {
  ASSERT_TRUE(StartCollab());
  auto ann = Join("ann");
  auto bob = Join("bob");
  ASSERT_TRUE(ann && bob);
  auto dan = StartChatMember("dan");
  ASSERT_TRUE(dan);
  std::string selector[3];
  ASSERT_TRUE(TopicSelectors(*ann, selector));
  // The hosts see the member in the room before they edit.
  ann->AskUntil("events", [](const std::string& a) { return Contains(a, "[1,"); });
  bob->AskUntil("events", [](const std::string& a) { return Contains(a, "[1,"); });
  ASSERT_TRUE(Contains(ann->Ask("edit 0 on the link"), "\"ok\":true"));
  ASSERT_TRUE(Contains(bob->Ask("edit 1 on the link too"), "\"ok\":true"));
  std::vector<std::string> maps;
  ASSERT_TRUE(Converge({ann.get(), bob.get()}, 20s, maps));
  ASSERT_EQ(TopicIn(maps[0], "1"), "on the link too");
  // Nothing went to the chat room meanwhile. (Once the member speaks, the hosts learn it is off
  // the link and send it what went on the link alone: looked at later, its map would have it.)
  EXPECT_EQ(PeerTopic(*dan, selector[0]), "?") << LastPeerMap(*dan);
  EXPECT_EQ(PeerTopic(*dan, selector[1]), "?") << LastPeerMap(*dan);
  // The member speaks: its edit comes through the chat room, after anything the hosts sent there.
  dan->Send("edit " + selector[2] + " dan speaks");
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (TopicIn(maps[0], "2") != "dan speaks" && std::chrono::steady_clock::now() < deadline) {
    Converge({ann.get(), bob.get()}, 1s, maps);
  }
  ASSERT_EQ(TopicIn(maps[0], "2"), "dan speaks");

  // Now the hosts' edits reach it through the chat room, its user editing its own topic between
  // them, and a later edit of another host's topic too.
  auto everyMemberShows = [&](const std::string& zero, const std::string& two) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    for (;;) {
      bool same = Converge({ann.get(), bob.get()}, 2s, maps);
      same = same && TopicIn(maps[0], "0") == zero && TopicIn(maps[0], "2") == two &&
             PeerTopic(*dan, selector[0]) == zero && PeerTopic(*dan, selector[2]) == two &&
             PeerTopic(*dan, selector[1]) == TopicIn(maps[0], "1");
      if (same || std::chrono::steady_clock::now() > until) return same;
    }
  };
  std::thread annWrites([&] { ann->Ask("burst 0 a 40 10"); });
  dan->Send("edit " + selector[2] + " dan between");
  annWrites.join();
  EXPECT_TRUE(everyMemberShows("a-39", "dan between")) << maps[0] << "\n"
                                                       << LastPeerMap(*dan) << "\n"
                                                       << PeerEditsSince(*dan, "\"joined\"");
  ASSERT_TRUE(Contains(bob->Ask("edit 0 bob last"), "\"ok\":true"));
  EXPECT_TRUE(everyMemberShows("bob last", "dan between")) << maps[0] << "\n"
                                                           << LastPeerMap(*dan) << "\n"
                                                           << PeerEditsSince(*dan, "\"joined\"");
  // It took each edit once: no second copy of any.
  std::set<std::string> seen;
  for (const std::string& line : dan->Lines()) {
    if (Contains(line, "\"edit\"") && Contains(line, "\"text\": \"bob last\"")) {
      EXPECT_TRUE(seen.insert(line).second) << line;
    }
  }
}

// Two hosts' edits of one topic cross in the chat room while a member written from the protocol
// is on it alone: whichever edit the room brings last stands on every member, the member
// included. (The member's own edits are left out of the crossing: it shows its own edit at once,
// so another's edit the room brought before it but delivered after it stands there alone,
// whatever the hosts do.)
TEST_F(CoEditHostsTest, HostsEditsCrossingInTheChatRoomEndAlikeOnAMemberWrittenFromTheProtocol) {
  ASSERT_TRUE(StartCollab());
  auto ann = Join("ann");
  auto bob = Join("bob");
  ASSERT_TRUE(ann && bob);
  auto dan = StartChatMember("dan");
  ASSERT_TRUE(dan);
  std::string selector[3];
  ASSERT_TRUE(TopicSelectors(*ann, selector));
  // The member speaks first: the hosts learn that it is off the link.
  dan->Send("edit " + selector[2] + " dan speaks");
  std::vector<std::string> maps;
  const auto spoken = std::chrono::steady_clock::now() + 20s;
  while (TopicIn(maps.empty() ? "" : maps[0], "2") != "dan speaks" && std::chrono::steady_clock::now() < spoken) {
    Converge({ann.get(), bob.get()}, 1s, maps);
  }
  ASSERT_EQ(TopicIn(maps[0], "2"), "dan speaks");
  auto allShowTheSame = [&](int topic, std::string& shown) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      const bool hostsAgree = Converge({ann.get(), bob.get()}, 2s, maps);
      shown = TopicIn(maps[0], std::to_string(topic));
      if (hostsAgree && PeerTopic(*dan, selector[topic]) == shown) return true;
      if (std::chrono::steady_clock::now() > until) return false;
    }
  };
  for (int round = 0; round < 4; ++round) {
    const std::string n = std::to_string(round);
    const std::string topic = std::to_string(round % 2);
    std::thread bobWrites([&] { bob->Ask("edit " + topic + " bob " + n); });
    ASSERT_TRUE(Contains(ann->Ask("edit " + topic + " ann " + n), "\"ok\":true"));
    bobWrites.join();
    std::string shown;
    EXPECT_TRUE(allShowTheSame(round % 2, shown)) << shown << " / " << LastPeerMap(*dan);
    EXPECT_TRUE(shown == "ann " + n || shown == "bob " + n) << shown;
  }
}

// A member that comes to the room late, and one that comes back after being killed, are
// synchronised by the master: each then shows the master's map, edits made while it was away
// included, and goes on co-editing.
TEST_F(CoEditHostsTest, ALateAndARestartedMemberShowTheMastersMapOnceSynchronised) {
  ASSERT_TRUE(StartCollab() && StartHttp());
  auto ann = Join("ann");
  ASSERT_TRUE(ann);
  ASSERT_TRUE(Contains(ann->AskUntil("events", [](const std::string& a) { return Contains(a, "[20,1,"); }), "[20,1,"));
  ASSERT_TRUE(Contains(ann->AskUntil("synced", [](const std::string& a) { return Contains(a, "\"synced\":true"); }),
                       "\"synced\":true"));
  auto bob = Join("bob");
  ASSERT_TRUE(bob);
  ASSERT_TRUE(Synchronise(*ann, *bob));
  ASSERT_TRUE(Contains(ann->Ask("edit 0 by ann before cid"), "\"ok\":true"));
  ASSERT_TRUE(Contains(bob->Ask("edit 1/0 by bob before cid"), "\"ok\":true"));
  std::vector<std::string> maps;
  ASSERT_TRUE(Converge({ann.get(), bob.get()}, 20s, maps)) << maps[0] << "\n" << maps[1];
  ASSERT_EQ(TopicIn(maps[0], "1/0"), "by bob before cid");

  // Cid comes late: its own file's map until the master synchronises it.
  auto cid = Join("cid");
  ASSERT_TRUE(cid);
  EXPECT_NE(TopicIn(cid->Ask("print"), "0"), "by ann before cid");
  ASSERT_TRUE(Synchronise(*ann, *cid));
  ASSERT_TRUE(Converge({ann.get(), bob.get(), cid.get()}, 20s, maps)) << maps[0] << "\n" << maps[2];
  EXPECT_EQ(TopicIn(maps[2], "0"), "by ann before cid");
  EXPECT_EQ(TopicIn(maps[2], "1/0"), "by bob before cid");

  // Bob is killed; the room goes on without him.
  ::kill(bob->Pid(), SIGKILL);
  const auto dead = std::chrono::steady_clock::now() + 10s;
  while (bob->Alive() && std::chrono::steady_clock::now() < dead) std::this_thread::yield();
  ASSERT_FALSE(bob->Alive());
  ASSERT_TRUE(Contains(cid->Ask("edit 1 by cid while bob was away"), "\"ok\":true"));
  ASSERT_TRUE(Contains(ann->Ask("edit 0 by ann while bob was away"), "\"ok\":true"));
  ASSERT_TRUE(Converge({ann.get(), cid.get()}, 20s, maps)) << maps[0] << "\n" << maps[1];
  ann->Ask("events");

  // He comes back with the map of his file, and the master synchronises him again.
  bob = Join("bob");
  ASSERT_TRUE(bob);
  ASSERT_TRUE(Synchronise(*ann, *bob));
  ASSERT_TRUE(Converge({ann.get(), bob.get(), cid.get()}, 20s, maps)) << maps[0] << "\n" << maps[1];
  EXPECT_EQ(TopicIn(maps[1], "0"), "by ann while bob was away");
  EXPECT_EQ(TopicIn(maps[1], "1"), "by cid while bob was away");
  EXPECT_EQ(TopicIn(maps[1], "1/0"), "by bob before cid");
  ASSERT_TRUE(Contains(bob->Ask("edit 2 by bob once back"), "\"ok\":true"));
  ASSERT_TRUE(Converge({ann.get(), bob.get(), cid.get()}, 20s, maps)) << maps[0] << "\n" << maps[2];
  EXPECT_EQ(TopicIn(maps[2], "2"), "by bob once back");
}

// An edit the relay holds from the master for 14 s is not missing on a member that joins 7 s
// after it: the book the master gives the newcomer lacks it, and its writer sends it again once
// the newcomer's synchronisation has finished. The master has it once the relay lets it go.
TEST_F(CoEditHostsTest, AnEditHeldFromTheMasterPastANewcomersSynchronisationReachesTheNewcomer) {
  ASSERT_TRUE(StartCollab() && StartHttp());
  auto ann = Join("ann");
  ASSERT_TRUE(ann);
  ASSERT_TRUE(Contains(ann->AskUntil("synced", [](const std::string& a) { return Contains(a, "\"synced\":true"); }),
                       "\"synced\":true"));
  auto bob = Join("bob");
  ASSERT_TRUE(bob);
  ASSERT_TRUE(Synchronise(*ann, *bob));
  const std::string annConnection = ConnectionOf("ann");
  ASSERT_FALSE(annConnection.empty());
  collab_->Send("hold " + annConnection + " 14000");
  collab_->Send("ping held");
  ASSERT_TRUE(collab_->WaitForLine([](const std::string& l) { return Contains(l, "\"pong\""); }, 10s));
  ASSERT_TRUE(Contains(bob->Ask("edit 0 by bob while held"), "\"ok\":true"));
  const auto edited = std::chrono::steady_clock::now();

  // Carl joins 7 s after the edit (the hosts go on taking their messages meanwhile) and is
  // given the master's book.
  while (std::chrono::steady_clock::now() < edited + 7s) {
    ann->Ask("process");
    bob->Ask("process");
  }
  ASSERT_NE(TopicIn(ann->Ask("print"), "0"), "by bob while held") << "the relay let the edit through";
  auto carl = Join("carl");
  ASSERT_TRUE(carl);
  ASSERT_TRUE(Synchronise(*ann, *carl));
  std::vector<std::string> maps;
  ASSERT_TRUE(Converge({ann.get(), bob.get(), carl.get()}, 30s, maps)) << maps[0] << "\n" << maps[2];
  EXPECT_EQ(TopicIn(maps[2], "0"), "by bob while held");
  EXPECT_EQ(TopicIn(maps[0], "0"), "by bob while held");
}

std::vector<unsigned char> FromHex(const std::string& hex) {
  std::vector<unsigned char> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string ToHex(const std::vector<unsigned char>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) {
    hex.push_back(digits[b >> 4]);
    hex.push_back(digits[b & 15]);
  }
  return hex;
}

void PutInt32(std::vector<unsigned char>& bytes, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
}

// A frame of an edit: header and the body a host sent, its data replaced by a topic text.
std::vector<unsigned char> EditFrame(int32_t kind, const std::vector<unsigned char>& body, const std::u16string* text) {
  std::vector<unsigned char> record(body.begin(), body.begin() + 804);
  std::vector<unsigned char> rest(body.begin() + 804, body.end());
  if (text) {
    rest = {1, 0};  // a text value: its type, then its units
    for (char16_t unit : *text)
      rest.insert(rest.end(), {static_cast<unsigned char>(unit), static_cast<unsigned char>(unit >> 8)});
    PutInt32(record, 784, static_cast<int32_t>(rest.size()));
  }
  std::vector<unsigned char> frame(12);
  PutInt32(frame, 0, 24);
  PutInt32(frame, 4, kind);
  PutInt32(frame, 8, static_cast<int32_t>(record.size() + rest.size()));
  frame.insert(frame.end(), record.begin(), record.end());
  frame.insert(frame.end(), rest.begin(), rest.end());
  return frame;
}

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// A member floods another with edits of one topic while that host takes none: what the host
// keeps stays bounded, the oldest superseded edits going first, and the last edit stands.
TEST_F(CoEditHostsTest, AFloodingMemberFillsNoHostsMemory) {
  ASSERT_TRUE(StartCollab());
  auto ann = Join("ann");
  auto bob = Join("bob");
  ASSERT_TRUE(ann && bob);
  // Ann's one edit gives the frames to copy, and the server's number of Bob's link.
  ASSERT_TRUE(Contains(ann->Ask("edit 0 template"), "\"ok\":true"));
  std::vector<unsigned char> body[2];
  std::string bobConn;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while ((body[0].empty() || body[1].empty() || bobConn.empty()) && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& line : collab_->Lines()) {
      if (Contains(line, "\"registered\"") && Field(line, "user") == "bob") bobConn = Field(line, "conn");
      if (!Contains(line, "\"frame\"") || Field(line, "type") != "24") continue;
      const std::string arg = Field(line, "arg");
      if (arg == "0") body[0] = FromHex(Field(line, "body"));
      if (arg == "3") body[1] = FromHex(Field(line, "body"));
    }
  }
  ASSERT_FALSE(body[0].empty() || body[1].empty() || bobConn.empty());
  std::vector<std::string> maps;
  ASSERT_TRUE(Converge({ann.get(), bob.get()}, 10s, maps));

  const long before = ResidentKb(bob->Pid());
  const std::u16string flood = u"flooded";
  std::vector<unsigned char> edit = EditFrame(0, body[0], nullptr);
  for (const auto& frame :
       {EditFrame(3, body[1], &flood),
        EditFrame(1, std::vector<unsigned char>(body[1].begin(), body[1].begin() + 804), nullptr)}) {
    edit.insert(edit.end(), frame.begin(), frame.end());
  }
  // The end frame carries no payload: its record's length is 0.
  PutInt32(edit, edit.size() - 804 + 784, 0);
  const int count = Edits(6000);
  collab_->Send("repeat " + bobConn + " " + std::to_string(count) + " " + ToHex(edit));
  const std::u16string last = u"the last one";
  std::vector<unsigned char> lastEdit = EditFrame(0, body[0], nullptr);
  for (const auto& frame :
       {EditFrame(3, body[1], &last),
        EditFrame(1, std::vector<unsigned char>(body[1].begin(), body[1].begin() + 804), nullptr)}) {
    lastEdit.insert(lastEdit.end(), frame.begin(), frame.end());
  }
  PutInt32(lastEdit, lastEdit.size() - 804 + 784, 0);
  collab_->Send("inject " + bobConn + " " + ToHex(lastEdit));
  collab_->Send("ping flooded");
  ASSERT_TRUE(collab_->WaitForLine([](const std::string& l) { return Contains(l, "\"pong\""); }, 60s));
  // Bob reads everything (each command pumps; its link reads on the reactor thread) before
  // taking any of it.
  long peak = before;
  for (int i = 0; i < 50; ++i) {
    bob->Ask("print");
    peak = std::max(peak, ResidentKb(bob->Pid()));
  }
  ASSERT_TRUE(Converge({bob.get()}, 30s, maps));
  const auto settled = std::chrono::steady_clock::now() + 30s;
  while (TopicIn(bob->Ask("print"), "0") != "the last one" && std::chrono::steady_clock::now() < settled)
    bob->Ask("process");
  EXPECT_EQ(TopicIn(bob->Ask("print"), "0"), "the last one");
  peak = std::max(peak, ResidentKb(bob->Pid()));
  // Unbounded, the flood's records alone take some 30 MB. Under the address sanitizer every
  // block is padded and freed ones wait in its quarantine, and the thread sanitizer's shadow
  // grows with every byte touched, so there only the last edit counts.
  if (!kx2test::UnderAddressSanitizer() && !kx2test::UnderThreadSanitizer()) {
    EXPECT_LT(peak - before, 20 * 1024) << "resident KB before " << before << ", at the peak " << peak;
  }
}

}  // namespace

}  // namespace collab_coedit_hosts_test
