// A room's chat transport against a prosody of the test's own: anonymous login, the chat room
// entered, members coming and going, and packets going both ways as chunks while no TCP link is
// up. A bare gloox client on a thread of the test is the other member.
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/message.h>
#include <gloox/mucroom.h>
#include <gloox/mucroomhandler.h>
#include <gtest/gtest.h>

#include <kx2test/PeerLauncher.h>
#include <tendril/base64.h>
#include <tendril/chat_transport.h>
#include <tendril/packet.h>
#include <tendril/rooms_testing.h>
#include <tendril/tendril_interfaces.h>
#include <vantorel/collab_book.h>
#include <vantorel/collab_host.h>
#include <hostapi/exports.h>
#include <vantorel/host_api.h>
#include <vantorel/object_census.h>
#include <win/user_message.h>

#include "recording_sender.h"
#include "text_edit_chunks.h"
#include "ui_events.h"

namespace xmpp_transport_test {

namespace {

using namespace std::chrono_literals;

// Pumps this thread's messages (where the chat-room events run) until done() or 10 s.
template <class Done>
bool PumpUntil(Done done, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Another member of the chat room: a bare gloox client on a thread of its own. The client is
// that thread's alone; the lock guards only what the test thread reads or queues, and is never
// held while the thread waits on the socket, or the test thread (which must keep pumping for
// the room to answer) could wait on it for as long as the socket stays busy.
class Peer : public gloox::ConnectionListener, public gloox::MUCRoomHandler {
 public:
  // An empty nick: the peer joins under the user part the server assigned its anonymous login.
  Peer(uint16_t port, const std::string& room, const std::string& nick) : client_("collab.test") {
    client_.setServer("127.0.0.1");
    client_.setPort(port);
    client_.setSASLMechanisms(gloox::SaslMechAnonymous);
    client_.setTls(gloox::TLSDisabled);
    client_.setCompression(false);
    client_.disableRoster();
    client_.registerConnectionListener(this);
    room_ = std::make_unique<gloox::MUCRoom>(
        &client_, gloox::JID(room + "@conference.collab.test/" + (nick.empty() ? "pending" : nick)), this, nullptr);
    assignedNick_ = nick.empty();
    client_.connect(false);
    thread_ = std::thread([this] {
      while (!stop_) {
        // 20 ms at most: what the test queues goes out that soon.
        if (const gloox::ConnectionError error = client_.recv(20000); error != gloox::ConnNoError) {
          error_ = error;
          break;
        }
        std::vector<std::string> outbox;
        {
          std::lock_guard hold(lock_);
          outbox.swap(outbox_);
        }
        for (auto& text : outbox) room_->send(text);
        if (leave_ && joined_) {
          room_->leave();
          leave_ = false;
        }
      }
    });
  }
  ~Peer() override {
    stop_ = true;
    thread_.join();
    client_.disconnect();
  }
  bool Joined() const { return joined_; }
  // Why the client stopped reading, for a failure's message: gloox's ConnectionError, 0 while
  // it reads.
  int Error() const { return error_; }
  void Say(const std::string& text) {
    std::lock_guard hold(lock_);
    outbox_.push_back(text);
  }
  void Leave() { leave_ = true; }
  // The nickname the last whole packet came from.
  std::string LastSender() {
    std::lock_guard hold(lock_);
    return lastSender_;
  }
  // The packets that came whole as chunks from the room's other members.
  std::vector<std::vector<unsigned char>> Packets() {
    std::lock_guard hold(lock_);
    return packets_;
  }

  void onConnect() override {
    if (assignedNick_) {
      std::lock_guard hold(lock_);
      nick_ = client_.jid().username();
      room_->setNick(nick_);
    }
    room_->join();
  }
  // The nickname the peer joined under (the assigned user part, once connected).
  std::string Nick() {
    std::lock_guard hold(lock_);
    return assignedNick_ ? nick_ : room_->nick();
  }
  void onDisconnect(gloox::ConnectionError) override {}
  bool onTLSConnect(const gloox::CertInfo&) override { return false; }
  void handleMUCParticipantPresence(gloox::MUCRoom*, const gloox::MUCRoomParticipant p,
                                    const gloox::Presence&) override {
    if (p.flags & gloox::UserSelf) joined_ = true;
  }
  void handleMUCMessage(gloox::MUCRoom*, const gloox::Message& msg, bool) override {
    if (msg.from().resource() == room_->nick()) return;
    TDRL::Packet packet;
    if (reassembler_.Add(msg.from().resource(), msg.body(), 0, packet) == TDRL::ChunkReassembler::Result::kComplete) {
      std::lock_guard hold(lock_);
      packets_.emplace_back(packet.Data(), packet.Data() + packet.TotalSize());
      lastSender_ = msg.from().resource();
    }
  }
  bool handleMUCRoomCreation(gloox::MUCRoom*) override { return true; }
  void handleMUCSubject(gloox::MUCRoom*, const std::string&, const std::string&) override {}
  void handleMUCInviteDecline(gloox::MUCRoom*, const gloox::JID&, const std::string&) override {}
  void handleMUCError(gloox::MUCRoom*, gloox::StanzaError) override {}
  void handleMUCInfo(gloox::MUCRoom*, int, const std::string&, const gloox::DataForm*) override {}
  void handleMUCItems(gloox::MUCRoom*, const gloox::Disco::ItemList&) override {}

 private:
  gloox::Client client_;
  std::unique_ptr<gloox::MUCRoom> room_;
  std::thread thread_;
  std::atomic<bool> stop_{false}, joined_{false}, leave_{false};
  std::atomic<int> error_{gloox::ConnNoError};
  TDRL::ChunkReassembler reassembler_;  // the client's thread's
  bool assignedNick_ = false;
  std::string nick_;  // under lock_
  std::mutex lock_;
  std::vector<std::string> outbox_;                  // under lock_
  std::vector<std::vector<unsigned char>> packets_;  // under lock_
  std::string lastSender_;                           // under lock_
};

class XmppTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(testing::TempDir()) / ("xmpp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    server_ = kx2test::PeerProcess::StartPythonPeer("prosody_peer.py", {folder_.string()});
    if (!server_) GTEST_SKIP() << "prosody is not installed (scripts/setup installs it)";
    ::setenv("KX2_TENDRIL_XMPP", ("127.0.0.1:" + std::to_string(server_->Port())).c_str(), 1);
    ::setenv("KX2_TENDRIL_SERVER", "127.0.0.1:1", 1);  // no TCP link: packets go through the chat room
    VtlGetApplication();
    vantorel::CloseAllDocuments();
    vantorel::SetCollabAccount(true, u"ann@example.org");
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
    ::unsetenv("KX2_TENDRIL_DOMAIN");
  }
  std::vector<TendrilUIEvent> Events() { return TakeUIEvents(tendril_->GetUIService()); }

  std::filesystem::path folder_;
  std::unique_ptr<kx2test::PeerProcess> server_;
  ITendril* tendril_ = nullptr;
};

bool Has(const std::vector<TendrilUIEvent>& events, const TendrilUIEvent& e) {
  return std::find(events.begin(), events.end(), e) != events.end();
}

TEST_F(XmppTransportTest, ARoomEntersItsChatRoomAndTalksThroughIt) {
  IXmppMeetingManager* manager = tendril_->GetMeetingManager();
  IMeetingRoom* room = manager->FindMeetingRoomById(manager->CreateMeetingRoom("Trip"));
  const int id = room->GetInformationUnit()->GetWorkingRoomInfo()->GetId();
  // The first in the room is its master.
  ASSERT_TRUE(PumpUntil([&] { return room->GetFirstFlag() == 1; })) << "the room was not entered";
  EXPECT_EQ(room->GetSecondFlag(), 1);  // the XMPP connection opened
  std::vector<TendrilUIEvent> events = Events();
  EXPECT_TRUE(Has(events, MakeUIEvent(20, id, 1)));
  const int doc = vantorel::OpenDocument();
  vantorel::AddTopic(doc, {}, u"topic");
  room->GetWorkbookSyncManager()->SetBook(vantorel::CollabBook(doc));

  // Another member comes (to the lower-case room): events 20 (2, number) and 1.
  Peer bob(server_->Port(), "trip", "bob");
  ASSERT_TRUE(PumpUntil([&] { return room->GetInformationUnit()->GetMemberNumber(u"bob") >= 0; }))
      << "bob's connection error: " << bob.Error();
  const int number = room->GetInformationUnit()->GetMemberNumber(u"bob");
  ASSERT_TRUE(PumpUntil([&] { return tendril_->GetUIService()->IsUIEventQueueEmpty() == 0; }));
  events = Events();
  EXPECT_TRUE(Has(events, MakeUIEvent(20, id, 2, number)));
  EXPECT_TRUE(Has(events, MakeUIEvent(1, id)));

  // A packet of the room goes as chunks: the book synchronisation finished (34).
  room->NotifySyncBookFinished();
  ASSERT_TRUE(PumpUntil([&] { return !bob.Packets().empty(); }))
      << "no chunk reached the other member; its connection error: " << bob.Error();
  EXPECT_EQ(bob.Packets()[0], Bytes().Narrow("trip").Wide(u"ann").Packet(34));

  // A packet of the other member comes as chunks: a position request (28), answered with a 29.
  TDRL::Packet request;
  {
    TDRL::CreatePacket(28, 0, nullptr, 0, request);
    const auto body = Bytes().Narrow("trip").Wide(u"bob").Int(1).Int(2).Int(3).Int(4).Int(5).Int(6).Byte(9).data;
    request.AppendBytes(body.size(), body.data());
  }
  for (const std::string& chunk : TDRL::MakeChunks(1, TDRL::EncodePacketText(request))) bob.Say(chunk);
  ASSERT_TRUE(PumpUntil([&] { return bob.Packets().size() >= 2; }))
      << "no answer came back; bob's connection error: " << bob.Error();
  EXPECT_EQ(bob.Packets()[1],
            Bytes().Narrow("trip").Wide(u"bob").Int(1).Int(2).Int(3).Int(4).Int(5).Int(6).Byte(1).Packet(29));

  // The member leaves: event 10 with its number.
  Events();
  bob.Leave();
  ASSERT_TRUE(PumpUntil([&] { return room->GetInformationUnit()->GetMemberNumber(u"bob") < 0; }))
      << "bob's connection error: " << bob.Error();
  EXPECT_TRUE(Has(Events(), MakeUIEvent(10, id, number)));
}

// A peer of the chat room's protocol that joins under its server-assigned user part and
// names itself by its own user name in its records edits the map; records naming another
// occupant, or another user than the sender's first records named, are dropped.
TEST_F(XmppTransportTest, EditsCountOnlyUnderTheUserTheirSendersRecordsName) {
  IXmppMeetingManager* manager = tendril_->GetMeetingManager();
  IMeetingRoom* room = manager->FindMeetingRoomById(manager->CreateMeetingRoom("trip"));
  ASSERT_TRUE(PumpUntil([&] { return room->GetFirstFlag() == 1; })) << "the room was not entered";
  const int doc = vantorel::OpenDocument();
  vantorel::AddTopic(doc, {}, u"first");
  vantorel::AddTopic(doc, {}, u"second");
  room->GetWorkbookSyncManager()->SetBook(vantorel::CollabBook(doc));
  Peer bob(server_->Port(), "trip", "bob");
  Peer anonymous(server_->Port(), "trip", "");
  ASSERT_TRUE(PumpUntil([&] { return bob.Joined() && anonymous.Joined(); }));
  const std::string nick = anonymous.Nick();
  ASSERT_FALSE(nick.empty());
  const std::u16string wideNick(nick.begin(), nick.end());
  ASSERT_TRUE(PumpUntil([&] { return room->GetInformationUnit()->GetMemberNumber(wideNick.c_str()) >= 0; }));

  uint32_t counter = 0;
  auto edit = [&](const std::u16string& user, const std::vector<int>& path, const std::u16string& text) {
    LONG selector[4];
    ASSERT_TRUE(vantorel::TopicSelector(doc, path, selector));
    const int32_t values[4] = {selector[0], selector[1], selector[2], selector[3]};
    for (const std::string& chunk : TextEditChunks("trip", user, values, text, counter)) anonymous.Say(chunk);
  };
  auto topic = [&](const std::vector<int>& path) { return vantorel::TopicText(doc, path); };
  // Under another occupant's name: dropped.
  edit(u"bob", {1}, u"forged by name");
  // Under its own user name: applied, and after the one above, which came first.
  edit(u"dan", {0}, u"by the peer");
  // Its nickname is bound to that user now: under another name its records are dropped.
  edit(u"zed", {1}, u"under another name");
  edit(wideNick, {1}, u"under its nickname");
  edit(u"dan", {0}, u"by the peer again");
  ASSERT_TRUE(PumpUntil([&] {
    room->ForwardToCoEdit(2);
    return topic({0}) == u"by the peer again";
  })) << "the peer's own edits were not applied";
  EXPECT_EQ(topic({1}), u"second");
  // The room knows the peer by the user its records name.
  EXPECT_EQ(room->GetInformationUnit()->GetMemberNumber(u"dan"),
            room->GetInformationUnit()->GetMemberNumber(wideNick.c_str()));
}

// A peer that cuts its packets into chunks of 300 characters, and whose chunks reach the room
// out of order, still edits the map: chunks are placed by their index, whatever their length.
TEST_F(XmppTransportTest, ChunksOfAPeersOwnLengthMakeItsEdits) {
  IXmppMeetingManager* manager = tendril_->GetMeetingManager();
  IMeetingRoom* room = manager->FindMeetingRoomById(manager->CreateMeetingRoom("trip"));
  ASSERT_TRUE(PumpUntil([&] { return room->GetFirstFlag() == 1; })) << "the room was not entered";
  const int doc = vantorel::OpenDocument();
  vantorel::AddTopic(doc, {}, u"first");
  room->GetWorkbookSyncManager()->SetBook(vantorel::CollabBook(doc));
  Peer bob(server_->Port(), "trip", "bob");
  ASSERT_TRUE(PumpUntil([&] { return room->GetInformationUnit()->GetMemberNumber(u"bob") >= 0; }));

  LONG selector[4];
  ASSERT_TRUE(vantorel::TopicSelector(doc, {0}, selector));
  const int32_t values[4] = {selector[0], selector[1], selector[2], selector[3]};
  const std::vector<unsigned char> data = vantorel::EncodeTextValue(u"in 300-character chunks");
  const std::string raw(data.begin(), data.end());
  uint32_t counter = 0;
  for (const auto& packet :
       {Bytes().Record("trip", u"bob", 0, 12, values).Int(1).Int(7).Int(0).Packet(24, 0),
        Bytes()
            .Record("trip", u"bob", vantorel::kCollabTopicText, static_cast<int32_t>(raw.size()), values)
            .Raw(raw)
            .Packet(24, 3),
        Bytes().Record("trip", u"bob", 0, 0, values).Packet(24, 1)}) {
    const std::string text = TDRL::Base64Encode(packet.data(), packet.size());
    const int count = static_cast<int>((text.size() + 299) / 300);
    ASSERT_GE(count, 3);
    // The second chunk first, then the others in order.
    std::vector<int> order{2, 1};
    for (int index = 3; index <= count; ++index) order.push_back(index);
    ++counter;
    for (int index : order) {
      const std::string head =
          "{" + std::to_string(counter) + "}[" + std::to_string(index) + "_" + std::to_string(count) + "]";
      bob.Say(head + text.substr(static_cast<size_t>(index - 1) * 300, 300));
    }
  }
  ASSERT_TRUE(PumpUntil([&] {
    room->ForwardToCoEdit(2);
    return vantorel::TopicText(doc, {0}) == u"in 300-character chunks";
  })) << "the peer's edit was not applied";
}

// The room's nickname is the user part the server assigned the anonymous login, whatever the
// own user name: an occupant already called by that user name keeps nobody out, and the own
// user name stays what the records carry.
TEST_F(XmppTransportTest, TheNicknameIsTheUserPartTheServerAssigned) {
  Peer other(server_->Port(), "trip", "ann");
  ASSERT_TRUE(PumpUntil([&] { return other.Joined(); })) << "its connection error: " << other.Error();
  IXmppMeetingManager* manager = tendril_->GetMeetingManager();
  IMeetingRoom* room = manager->FindMeetingRoomById(manager->CreateMeetingRoom("trip"));
  // Entered (and not the master): the other "ann" is a member of its own.
  ASSERT_TRUE(PumpUntil([&] {
    IInformationUnit* info = room->GetInformationUnit();
    return info->GetConnectedUserCount() == 2 && info->FindConnectedUserByName(u"ann") != nullptr;
  })) << "the room was not entered";
  EXPECT_EQ(room->GetFirstFlag(), 0);
  std::unique_ptr<char16_t[]> name(room->GetInformationUnit()->GetOwnMemberInfo()->GetUserName());
  EXPECT_EQ(std::u16string(name.get()), u"ann");
  // The other member sees this one under a nickname that is not the user name.
  room->NotifySyncBookFinished();
  ASSERT_TRUE(PumpUntil([&] { return !other.Packets().empty(); })) << "no chunk reached the other member";
  EXPECT_EQ(other.Packets()[0], Bytes().Narrow("trip").Wide(u"ann").Packet(34));
  EXPECT_NE(other.LastSender(), "ann");
  EXPECT_FALSE(other.LastSender().empty());
}

TEST_F(XmppTransportTest, ALoginWithoutAnonymousMechanismEndsWithError6) {
  tendril_->Uninit();
  DestroyTendril();
  ::setenv("KX2_TENDRIL_DOMAIN", "password.test", 1);  // passwords only
  tendril_ = GetTendrilInterface();
  tendril_->SetHostObject(vantorel::CollabHost());
  IXmppMeetingManager* manager = tendril_->GetMeetingManager();
  IMeetingRoom* room = manager->FindMeetingRoomById(manager->CreateMeetingRoom("trip"));
  ASSERT_TRUE(PumpUntil([&] { return TDRL_RoomLoginErrorForTest(room) == 6; }));
  EXPECT_EQ(room->GetSecondFlag(), 0);  // never opened
}

TEST_F(XmppTransportTest, ARoomNameThatIsNoAddressNeverJoins) {
  IXmppMeetingManager* manager = tendril_->GetMeetingManager();
  IMeetingRoom* room = manager->FindMeetingRoomById(manager->CreateMeetingRoom("a/b"));
  ASSERT_NE(room, nullptr);
  PumpUntil([] { return false; }, 300ms);
  EXPECT_EQ(room->GetFirstFlag(), 0);
  EXPECT_EQ(room->GetSecondFlag(), 0);
}

}  // namespace

}  // namespace xmpp_transport_test
