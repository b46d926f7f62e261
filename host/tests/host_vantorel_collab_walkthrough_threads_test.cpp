// The README's co-editing walk-through, typed as a person types it: two hosts against the
// servers on loopback, each line typed once, with pauses between them and no extra line. The
// pauses wait for what the servers report, never for a fixed time: a host must send and take
// in what it has while its user types nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <kx2test/PeerLauncher.h>

#include "../../collaboration/tests/collab_hosts.h"

namespace host_vantorel_collab_walkthrough_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using collabtest::Contains;
using collabtest::Host;

TEST(CollabWalkthrough, BobSeesAnnsEditWithoutAnExtraLine) {
  const fs::path folder = fs::path(testing::TempDir()) / ("walkthrough-" + std::to_string(::getpid()));
  collabtest::Servers servers;
  if (!servers.Start(folder)) GTEST_SKIP() << "prosody is not installed (scripts/setup installs it)";
  ASSERT_TRUE(servers.Running());
  auto& collab = servers.collab;
  const std::vector<std::string> settings = servers.Settings();
  // The server's event line of `what` for `user`, within the deadline.
  auto server = [&](const std::string& what, const std::string& user) {
    return collab->WaitForLine(
        [&](const std::string& l) { return Contains(l, "\"" + what + "\"") && (user.empty() || Contains(l, user)); },
        60s);
  };

  // 1. ann: join trip. Her host registers with the server while she types nothing more.
  Host ann(folder / "ann", "ann@example.org", settings);
  ASSERT_TRUE(ann.Ready());
  ASSERT_TRUE(Contains(ann.Ask("join trip"), "\"ok\":true"));
  ASSERT_TRUE(server("registered", "ann")) << "ann's host did not reach the server between her lines";
  // 2. bob: join trip.
  Host bob(folder / "bob", "bob@example.org", settings);
  ASSERT_TRUE(bob.Ready());
  ASSERT_TRUE(Contains(bob.Ask("join trip"), "\"ok\":true"));
  ASSERT_TRUE(server("registered", "bob"));
  // 3. ann: edit 0 By train. The edit leaves her host with no further line from her.
  ASSERT_TRUE(Contains(ann.Ask("edit 0 By train"), "\"ok\":true"));
  ASSERT_TRUE(server("relayed", "\"type\": 24")) << "ann's edit did not leave her host";
  // 4. bob: process, print. His host took the edit in while he typed nothing; should his
  // lines come before it has, he types them again.
  const std::string edited = "[\"0\",\"By train\"]";
  std::string printed;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  do {
    EXPECT_TRUE(Contains(bob.Ask("process"), "\"ok\":true"));
    printed = bob.Ask("print");
  } while (!Contains(printed, edited) && std::chrono::steady_clock::now() < deadline);
  EXPECT_TRUE(Contains(printed, edited)) << printed;
  // Every refusal says why.
  const std::string refused = bob.Ask("sync 99");
  EXPECT_TRUE(Contains(refused, "\"ok\":false,\"reason\":\"no member 99")) << refused;
  EXPECT_TRUE(Contains(bob.Ask("frobnicate"), "\"reason\":\"no command 'frobnicate'"));
  EXPECT_TRUE(Contains(bob.Ask("edit 9/9 x"), "\"reason\":\"no topic at 9/9"));
}

}  // namespace
}  // namespace host_vantorel_collab_walkthrough_test
