// Two hosts co-editing one map: `vantorel collab` run twice as two processes (temporary
// folders and registries of their own, different users) against prosody and the collaboration
// and HTTP test servers on loopback.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <kx2test/PeerLauncher.h>

#include "collab_hosts.h"

namespace collab_two_hosts_test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using collabtest::Contains;
using collabtest::Host;

TEST(TwoHosts, CoEditOneMapThroughTheServersAndTheChatRoom) {
  const fs::path folder = fs::path(testing::TempDir()) / ("two-hosts-" + std::to_string(::getpid()));
  collabtest::Servers servers;
  if (!servers.Start(folder)) GTEST_SKIP() << "prosody is not installed (scripts/setup installs it)";
  ASSERT_TRUE(servers.Running());
  auto& collab = servers.collab;
  const std::vector<std::string> settings = servers.Settings();

  Host ann(folder / "ann", "ann@example.org", settings);
  ASSERT_TRUE(ann.Ready());
  EXPECT_TRUE(Contains(ann.Ask("join trip"), "\"ok\":true"));
  // Alone in the room: the master.
  EXPECT_TRUE(Contains(ann.AskUntil("events", [](const std::string& a) { return Contains(a, "[20,1,"); }), "[20,1,"));
  // A host's link comes up once its XMPP connection has opened, which it sees when it pumps
  // its messages (on every command): each asks until the server has its link registered.
  auto registered = [&](Host& host, const std::string& user) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      host.Ask("print");
      if (collab->WaitForLine([&](const std::string& l) { return Contains(l, "registered") && Contains(l, user); },
                              50ms)) {
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(registered(ann, "\"ann\""));

  Host bob(folder / "bob", "bob@example.org", settings);
  ASSERT_TRUE(bob.Ready());
  EXPECT_TRUE(Contains(bob.Ask("join trip"), "\"ok\":true"));
  ASSERT_TRUE(registered(bob, "\"bob\""));
  // Bob's join gives Ann events 20 (2, his number) and 1.
  const std::string joined =
      ann.AskUntil("events", [](const std::string& a) { return Contains(a, "[20,2,") && Contains(a, "[1,0,"); });
  ASSERT_TRUE(Contains(joined, "[20,2,")) << joined;
  const size_t at = joined.find("[20,2,") + 6;
  const std::string number = joined.substr(at, joined.find(',', at) - at);

  // Ann grants Bob the book; his 34 brings her 21 (0, 2, his number).
  EXPECT_TRUE(Contains(ann.Ask("sync " + number), "\"ok\":true"));
  const std::string synced = "[21,0,2," + number + "]";
  EXPECT_TRUE(Contains(ann.AskUntil("events", [&](const std::string& a) { return Contains(a, synced); }), synced));

  // An edit by one appears in the other's tree after processing.
  EXPECT_TRUE(Contains(ann.Ask("edit 0 Transport by train"), "\"ok\":true"));
  const std::string edited = "[\"0\",\"Transport by train\"]";
  EXPECT_TRUE(Contains(bob.AskUntil("print",
                                    [&](const std::string& a) {
                                      if (Contains(a, edited)) return true;
                                      bob.Ask("process");
                                      return false;
                                    }),
                       edited));

  // With the collaboration server gone, an edit still arrives through the chat room.
  collab.reset();
  EXPECT_TRUE(Contains(bob.Ask("edit 1 Places by the river"), "\"ok\":true"));
  const std::string chatted = "[\"1\",\"Places by the river\"]";
  EXPECT_TRUE(Contains(ann.AskUntil("print",
                                    [&](const std::string& a) {
                                      if (Contains(a, chatted)) return true;
                                      ann.Ask("process");
                                      return false;
                                    }),
                       chatted));

  // A lock by Bob is recorded by Ann's host under his number: his nickname is the one the
  // server assigned him, and his chat-borne edit named him by his user name.
  EXPECT_TRUE(Contains(bob.Ask("lock 1"), "\"ok\":true"));
  const std::string holder = "\"holder\":" + number;
  EXPECT_TRUE(Contains(ann.AskUntil("locked 1", [&](const std::string& a) { return Contains(a, holder); }), holder));

  // Bob leaves: event 10 with his number.
  EXPECT_TRUE(Contains(bob.Ask("leave"), "\"ok\":true"));
  const std::string left = "[10," + number + ",";
  EXPECT_TRUE(Contains(ann.AskUntil("events", [&](const std::string& a) { return Contains(a, left); }), left));
}

}  // namespace

}  // namespace collab_two_hosts_test
