// Soak: four members of one meeting in this process (four rooms of one name, each over a host
// document of its own), each writing two shared topics from a thread of its own while this
// thread pumps the chat room's events and takes what arrived, through prosody and the
// collaboration test server, which is dropped once on the way. Every map ends the same.
// KX2_COLLAB_EDITS raises the edit count for a manual run. Beside it, the same members meet
// one link closing in the middle of an edit.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <kx2test/PeerLauncher.h>
#include <kx2/Utf.h>
#include <tendril/rooms_testing.h>
#include <tendril/tendril_interfaces.h>
#include <vantorel/collab_book.h>
#include <vantorel/collab_host.h>
#include <hostapi/exports.h>
#include <vantorel/host_api.h>
#include <vantorel/object_census.h>
#include <win/user_message.h>

#include "collab_hosts.h"

namespace coedit_soak_test {

namespace {

using namespace std::chrono_literals;

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Member {
  std::string user;
  int doc = -1;
  IMeetingRoom* room = nullptr;
  // A host makes its edits and takes the others' on one thread; here a member's writer and
  // this test's thread take turns under it.
  std::shared_ptr<std::mutex> turn = std::make_shared<std::mutex>();
};

// One edit of the topic: its text set on the member's own map, and sent.
bool Edit(Member& m, const std::vector<int>& path, const std::u16string& text) {
  std::lock_guard hold(*m.turn);
  LONG selector[4];
  if (!vantorel::TopicSelector(m.doc, path, selector)) return false;
  vantorel::SetTopicText(m.doc, path, text);
  ItemSelector item;
  std::copy_n(selector, 4, item.values);
  IItemSender* sender = m.room->GetCoEditManager()->GetItemSender(item);
  vantorel::ItemData data(vantorel::kCollabTopicText, vantorel::EncodeTextValue(text));
  return sender->BeginEdit() && sender->SendItemData(&data) && sender->EndEdit();
}

class CoEditSoakTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(testing::TempDir()) / ("coedit-soak-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    xmpp_ = kx2test::PeerProcess::StartPythonPeer("prosody_peer.py", {folder_.string()});
    if (!xmpp_) GTEST_SKIP() << "prosody is not installed (scripts/setup installs it)";
    collab_ = kx2test::PeerProcess::StartPythonPeer("collab_server.py", {"--echo"});
    ASSERT_TRUE(collab_);
    ::setenv("KX2_TENDRIL_XMPP", ("127.0.0.1:" + std::to_string(xmpp_->Port())).c_str(), 1);
    ::setenv("KX2_TENDRIL_SERVER", ("127.0.0.1:" + std::to_string(collab_->Port())).c_str(), 1);
    VtlGetApplication();
    vantorel::CloseAllDocuments();
    tendril_ = GetTendrilInterface();
    tendril_->SetHostObject(vantorel::CollabHost());
  }
  void TearDown() override {
    if (tendril_) {
      tendril_->Uninit();
      DestroyTendril();
    }
    vantorel::DropCollabBooks();
    vantorel::CloseAllDocuments();
    vantorel::SetCollabAccount(false, u"");
    ::unsetenv("KX2_TENDRIL_XMPP");
    ::unsetenv("KX2_TENDRIL_SERVER");
  }

  // A member's room over a map of a central topic and two others.
  Member Join(const std::string& user) {
    Member m;
    m.user = user;
    vantorel::SetCollabAccount(true, kx2::Utf8ToUtf16(user + "@example.org"));
    m.doc = vantorel::OpenDocument();
    vantorel::AddTopic(m.doc, {}, u"first");
    vantorel::AddTopic(m.doc, {}, u"second");
    IXmppMeetingManager* manager = tendril_->GetMeetingManager();
    m.room = manager->FindMeetingRoomById(manager->CreateMeetingRoom("soak"));
    m.room->GetWorkbookSyncManager()->SetDocument(vantorel::CollabBookDocument(m.doc), u"book");
    m.room->GetWorkbookSyncManager()->SetBook(vantorel::CollabBook(m.doc));
    return m;
  }

  bool AllRegistered(const std::vector<Member>& members, std::chrono::seconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
      Pump();
      size_t seen = 0;
      const std::vector<std::string> lines = collab_->Lines();
      for (const Member& m : members) {
        for (const std::string& line : lines) {
          if (Contains(line, "\"registered\"") && Contains(line, "\"user\": \"" + m.user + "\"")) {
            ++seen;
            break;
          }
        }
      }
      if (seen == members.size()) return true;
      std::this_thread::yield();
    }
    return false;
  }

  std::filesystem::path folder_;
  std::unique_ptr<kx2test::PeerProcess> xmpp_;
  std::unique_ptr<kx2test::PeerProcess> collab_;
  ITendril* tendril_ = nullptr;
};

TEST_F(CoEditSoakTest, FourMembersWritingTwoTopicsConvergeThroughAServerDrop) {
  const auto hangGuard = std::chrono::steady_clock::now() + 560s;
  std::vector<Member> members;
  for (const char* user : {"m0", "m1", "m2", "m3"}) members.push_back(Join(user));
  ASSERT_TRUE(AllRegistered(members, 20s)) << "not every member's link came up";
  // Every member is in the chat room once each room counts the three others.
  const auto entered = std::chrono::steady_clock::now() + 20s;
  auto allIn = [&] {
    for (Member& m : members) {
      if (m.room->GetInformationUnit()->GetConnectedUserCount() != 4) return false;
    }
    return true;
  };
  while (!allIn() && std::chrono::steady_clock::now() < entered) Pump();
  ASSERT_TRUE(allIn()) << "not every member entered the chat room";
  const char* count = std::getenv("KX2_COLLAB_EDITS");
  const int edits = count && std::atoi(count) > 0 ? std::atoi(count) : 500;
  std::atomic<int> done{0}, sent{0}, paused{0};
  std::atomic<bool> dropped{false};
  std::vector<std::thread> writers;
  for (Member& m : members) {
    writers.emplace_back([&, member = &m] {
      for (int i = 0; i < edits; ++i) {
        if (i == edits / 4) {
          // A quarter has gone through the server: it is dropped before the rest goes.
          ++paused;
          while (!dropped.load()) std::this_thread::yield();
        }
        const std::u16string text = kx2::Utf8ToUtf16(member->user + "-" + std::to_string(i));
        if (Edit(*member, {i % 2}, text)) ++sent;
      }
      ++done;
    });
  }
  // This thread is the hosts' UI thread: it pumps the chat room's events and takes what
  // arrived, and drops the server once every writer has sent a quarter of its edits.
  while (done.load() < 4) {
    Pump();
    for (Member& m : members) {
      std::lock_guard hold(*m.turn);
      m.room->ForwardToCoEdit(2);
    }
    if (!dropped.load() && paused.load() == 4) {
      collab_->Send("drop all");
      int closed = 0;
      while (closed < 4 && collab_->WaitForLine([](const std::string& l) { return Contains(l, "\"closed\""); }, 10s)) {
        ++closed;
      }
      EXPECT_EQ(closed, 4);
      dropped = true;
    }
    std::this_thread::yield();
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(sent.load(), 4 * edits);

  auto texts = [&](const Member& m) {
    return vantorel::TopicText(m.doc, {0}) + u"|" + vantorel::TopicText(m.doc, {1});
  };
  // Every edit after the drop goes through the chat room, nine messages an edit, each reflected
  // to four members: a slow (sanitized, shared) machine takes minutes for that, and while a
  // member's own last edit has not come back it shows no change. So the only limit is a hang
  // guard, kept under the test runner's ten minutes for the whole test.
  bool same = false;
  while (!same && std::chrono::steady_clock::now() < hangGuard) {
    Pump();
    for (Member& m : members) m.room->ForwardToCoEdit(2);
    same = true;
    for (const Member& m : members) same = same && texts(m) == texts(members[0]);
    if (!same) std::this_thread::yield();
  }
  std::string all;
  for (const Member& m : members) {
    all +=
        m.user + ": " + kx2::Utf16ToUtf8(texts(m)) + (TDRL_RoomWaysMixedForTest(m.room) ? " (ways mixed)" : "") + "\n";
  }
  ASSERT_TRUE(same) << all;
  // Each topic holds one of the members' last edits of it.
  const std::string first = kx2::Utf16ToUtf8(vantorel::TopicText(members[0].doc, {0}));
  const std::string second = kx2::Utf16ToUtf8(vantorel::TopicText(members[0].doc, {1}));
  EXPECT_TRUE(Contains(first, "-" + std::to_string(edits - 2))) << first;
  EXPECT_TRUE(Contains(second, "-" + std::to_string(edits - 1))) << second;
}

// An edit whose begin and piece went on a link that closed before its end (the server never
// read them) is not lost: its end finds the way changed, and the whole edit goes again
// through the chat room.
TEST_F(CoEditSoakTest, AnEditWhoseLinkClosedBeforeItsEndGoesWholeThroughTheChatRoom) {
  std::vector<Member> members;
  for (const char* user : {"m0", "m1"}) members.push_back(Join(user));
  ASSERT_TRUE(AllRegistered(members, 20s)) << "not every member's link came up";
  // Both are in the chat room, which is to carry the edit.
  auto bothIn = [&] {
    for (Member& m : members) {
      if (m.room->GetInformationUnit()->GetConnectedUserCount() != 2) return false;
    }
    return true;
  };
  const auto entered = std::chrono::steady_clock::now() + 20s;
  while (!bothIn() && std::chrono::steady_clock::now() < entered) Pump();
  ASSERT_TRUE(bothIn()) << "not every member entered the chat room";
  std::string connection;
  for (const std::string& line : collab_->Lines()) {
    if (Contains(line, "\"registered\"") && Contains(line, "\"user\": \"m0\"")) {
      connection = collabtest::Field(line, "conn");
    }
  }
  ASSERT_FALSE(connection.empty());
  collab_->Send("pause " + connection);
  collab_->Send("ping paused");
  ASSERT_TRUE(collab_->WaitForLine([](const std::string& l) { return Contains(l, "\"pong\""); }, 10s));

  Member& m0 = members[0];
  LONG selector[4];
  ASSERT_TRUE(vantorel::TopicSelector(m0.doc, {0}, selector));
  ItemSelector item;
  std::copy_n(selector, 4, item.values);
  IItemSender* sender = m0.room->GetCoEditManager()->GetItemSender(item);
  vantorel::SetTopicText(m0.doc, {0}, u"across the close");
  vantorel::ItemData data(vantorel::kCollabTopicText, vantorel::EncodeTextValue(u"across the close"));
  ASSERT_TRUE(sender->BeginEdit() && sender->SendItemData(&data));
  const uint32_t linkEpoch = TDRL_RoomWayEpochForTest(m0.room);
  collab_->Send("drop " + connection);
  const auto closed = std::chrono::steady_clock::now() + 10s;
  while (TDRL_RoomWayEpochForTest(m0.room) == linkEpoch && std::chrono::steady_clock::now() < closed) Pump();
  ASSERT_NE(TDRL_RoomWayEpochForTest(m0.room), linkEpoch) << "the member never saw its link close";
  ASSERT_TRUE(sender->EndEdit());

  // A deadline only: on a loaded machine the chat room may take a while to carry it.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (vantorel::TopicText(members[1].doc, {0}) != u"across the close" &&
         std::chrono::steady_clock::now() < deadline) {
    Pump();
    for (Member& m : members) m.room->ForwardToCoEdit(2);
  }
  EXPECT_EQ(kx2::Utf16ToUtf8(vantorel::TopicText(members[1].doc, {0})), "across the close");
}

}  // namespace

}  // namespace coedit_soak_test
