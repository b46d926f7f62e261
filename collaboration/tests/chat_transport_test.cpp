// The chat transport apart from the XMPP library: the room address, packets going as chunks
// when the TCP link does not take them, and the chat-room handler's members, events and
// reassembled packets.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <tendril/base64.h>
#include <tendril/chat_transport.h>
#include <tendril/link_readers.h>
#include <tendril/link_testing.h>
#include <tendril/packet.h>
#include <tendril/rooms_testing.h>
#include <tendril/tendril_interfaces.h>
#include <vantorel/collab_book.h>
#include <vantorel/collab_host.h>
#include <hostapi/exports.h>
#include <vantorel/host_api.h>
#include <vantorel/object_census.h>

#include "recording_sender.h"
#include "text_edit_chunks.h"
#include "ui_events.h"

namespace chat_transport_test {

namespace {

class RecordingChat : public TDRL::IChatRoomLink {
 public:
  bool InRoom() override { return inRoom; }
  void SendGroupChat(const std::string& body) override { sent.push_back(body); }
  bool OthersOffLink() override { return othersOffLink; }
  bool inRoom = true;
  bool othersOffLink = false;
  std::vector<std::string> sent;
};

TDRL::Packet Built(int32_t type, const std::string& body) {
  TDRL::Packet packet;
  TDRL::CreatePacket(type, 0, nullptr, 0, packet);
  if (!body.empty()) packet.AppendBytes(body.size(), body.data());
  return packet;
}

// An edit packet of the item whose selector starts with `item`: kind, and a piece's property.
TDRL::Packet EditPacket(int32_t item, int32_t kind, int32_t property = 0) {
  TDRL::MemberRecord record{};
  record.itemSelector.values[0] = item;
  record.value = property;
  TDRL::Packet packet;
  TDRL::CreatePacket(24, 0, nullptr, 0, packet);
  packet.AppendMemberRecord(record);
  packet.WriteLengthField();
  packet.SetEditKind(kind);
  return packet;
}

// A whole edit of the item's property (begin, one piece, end) through the sender.
void SendEdit(TDRL::ChatPacketSender& sender, int32_t item, int32_t property) {
  for (auto [kind, value] : {std::pair{0, 0}, std::pair{3, property}, std::pair{1, 0}}) {
    TDRL::Packet packet = EditPacket(item, kind, value);
    ASSERT_TRUE(sender.Send(packet));
  }
}

// Through a chat room that reflects each message later: the messages in flight stay within the
// window; an edit that waits whole gives way to a later edit of the same item and property
// (one of another item, or of another property, or one that started to go, does not).
TEST(ChatTransport, AWaitingEditGivesWayToALaterOneOfTheSameItemAndProperty) {
  RecordingChat chat;
  // One chunk of a packet of 816 bytes is 1,088 characters: 3 chunks; window of 2 chunks.
  TDRL::ChatPacketSender sender([](TDRL::Packet&) { return false; }, &chat, 1000);
  auto edit = [&](int32_t item, int32_t property) { SendEdit(sender, item, property); };
  edit(1, 7);
  uint64_t now = 0;
  // The first edit starts to go: two chunks fill the window.
  std::vector<std::string> sent = sender.TakeReady(now);
  ASSERT_EQ(sent.size(), 2u);
  for (size_t i = 0; i < sent.size(); ++i) sender.Echoed(now);
  edit(1, 7);  // waits whole: gives way to the last below
  edit(2, 7);  // another item
  edit(1, 8);  // another property
  edit(1, 7);  // the last value of item 1, property 7
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> ready = sender.TakeReady(now);
    // Each message goes while what is in flight is under the window.
    size_t flight = 0;
    for (size_t i = 0; i + 1 < ready.size(); ++i) flight += ready[i].size();
    EXPECT_LT(flight, 1000u);
    for (size_t i = 0; i < ready.size(); ++i) sender.Echoed(now);
    sent.insert(sent.end(), ready.begin(), ready.end());
  }
  // Four edits of nine chunks each: the first, item 2's, property 8's and the last.
  ASSERT_EQ(sent.size(), 4u * 9u);
  // Their message counters, in order: 1 to 3, 7 to 9, 10 to 12 and 13 to 15.
  for (const auto& [index, counter] :
       {std::pair{0, "{1}"}, std::pair{9, "{7}"}, std::pair{18, "{10}"}, std::pair{27, "{13}"}}) {
    EXPECT_EQ(sent[static_cast<size_t>(index)].rfind(counter, 0), 0u) << index;
  }
  // Echoes that never come are given up after a while: the rest then goes.
  edit(3, 7);
  EXPECT_FALSE(sender.TakeReady(now).empty());
  EXPECT_TRUE(sender.TakeReady(now + 10).empty());
  EXPECT_FALSE(sender.TakeReady(now + TDRL::ChatOutbox::kEchoWaitMs).empty());
}

// Another member's later edit of an item and properties already ordered on the server link: the
// waiting chat copy of an own edit of them never goes after it. An edit that went to the chat
// room alone is ordered there and goes, as does one that started to go.
TEST(ChatTransport, AWaitingCopyGivesWayToAnotherMembersLaterEdit) {
  RecordingChat chat;
  chat.othersOffLink = true;  // what the link takes goes to the chat room too
  bool linkOpen = false;
  TDRL::ChatPacketSender sender([&](TDRL::Packet&) { return linkOpen; }, &chat, 1000);
  auto edit = [&](int32_t item, int32_t property) { SendEdit(sender, item, property); };
  edit(1, 7);  // starts to go
  ASSERT_EQ(sender.TakeReady(0).size(), 2u);
  edit(1, 8);  // the chat room alone: ordered there, it stays
  linkOpen = true;
  edit(2, 7);  // the copy of what the link took: waits whole, and gives way
  sender.Outbox().DropEdits({1, 0, 0, 0}, {8});
  sender.Outbox().DropEdits({2, 0, 0, 0}, {7});
  std::vector<std::string> sent = {"", ""};
  for (int round = 0; round < 100; ++round) {
    for (int i = 0; i < 4; ++i) sender.Echoed(0);
    std::vector<std::string> ready = sender.TakeReady(0);
    sent.insert(sent.end(), ready.begin(), ready.end());
  }
  // The first two edits: nine chunks each, counters 1 to 3 and 4 to 6.
  ASSERT_EQ(sent.size(), 2u * 9u);
  EXPECT_EQ(sent[9].rfind("{4}", 0), 0u);
}

// Where a member's packets arrive tells whether it reads the server link: one of its own on the
// chat room says it does not, one on the link that it does. A chat packet of the same bytes as
// one that came on the link says nothing: the chat copy of a packet sent both ways, or an edit
// sent again as it was after its sender left the link (an edit's end is the same every time).
TEST(ChatTransport, AMemberIsOffTheLinkFromAPacketOfItsOwnOnTheChatRoomUntilOneComesOnTheLink) {
  // The digest of bob's edit packet of the kind, a begin carrying the tick count.
  auto digest = [](int32_t tick, int32_t kind = 0) {
    TDRL::MemberRecord record{};
    std::copy_n(u"bob", 3, record.userName);
    TDRL::Packet named;
    TDRL::CreatePacket(24, 0, nullptr, 0, named);
    named.AppendMemberRecord(record);
    named.WriteLengthField();
    if (kind == 0) named.AppendInt32Triple(1, tick, 0);
    named.SetEditKind(kind);
    return TDRL::PacketDigest(named);
  };
  TDRL::LinkReaders readers;
  // Bob's edit comes on the link, and then its chat copy: bob reads the link.
  EXPECT_FALSE(readers.LinkPacket(u"bob", digest(10)));
  EXPECT_FALSE(readers.LinkPacket(u"bob", digest(0, 1)));
  EXPECT_FALSE(readers.ChatPacket("b1", u"bob", digest(10)));
  EXPECT_EQ(readers.OffLink(), 0u);
  // His link closed: a new edit comes on the chat room alone, then the first edit again as it was.
  EXPECT_TRUE(readers.ChatPacket("b1", u"bob", digest(20)));
  EXPECT_FALSE(readers.ChatPacket("b1", u"bob", digest(10)));
  EXPECT_FALSE(readers.ChatPacket("b1", u"bob", digest(0, 1)));
  EXPECT_EQ(readers.OffLink(), 1u);
  // Back on the link.
  EXPECT_TRUE(readers.LinkPacket(u"bob", digest(30)));
  EXPECT_EQ(readers.OffLink(), 0u);
  // A chat copy that comes before its link copy counts until the link copy comes.
  EXPECT_TRUE(readers.ChatPacket("b1", u"bob", digest(40)));
  EXPECT_TRUE(readers.LinkPacket(u"bob", digest(40)));
  EXPECT_TRUE(readers.ChatPacket("b1", u"bob", digest(50)));
  EXPECT_TRUE(readers.Left("b1"));
  EXPECT_EQ(readers.OffLink(), 0u);
}

TEST(ChatTransport, RoomAddressesAreLowerCaseAndRefuseWhatNoAddressHolds) {
  EXPECT_EQ(TDRL::ChatRoomAddress("Trip-Plan", "collab.test"), "trip-plan@conference.collab.test");
  for (const char* bad : {"", "a@b", "a/b", "a\"b", "a'b", "a b", "a\tb", "a\x7f", "a<b"}) {
    EXPECT_EQ(TDRL::ChatRoomAddress(bad, "collab.test"), "") << bad;
  }
}

TEST(ChatTransport, PacketsGoAsChunksOnlyWhenTheLinkDoesNotTakeThem) {
  RecordingChat chat;
  bool linkOpen = false;
  TDRL::ChatPacketSender sender([&](TDRL::Packet&) { return linkOpen; }, &chat);
  // 12 bytes: 16 characters, one chunk [1_1].
  TDRL::Packet empty = Built(14, "");
  ASSERT_TRUE(sender.Send(empty));
  ASSERT_EQ(chat.sent.size(), 1u);
  EXPECT_EQ(chat.sent[0], "{1}[1_1]DgAAAAAAAAAAAAAA");
  // 384 bytes are 512 characters: one chunk; 387 bytes are 516: two, the second of 4.
  TDRL::Packet exact = Built(14, std::string(384 - 12, 'x'));
  sender.Send(exact);
  ASSERT_EQ(chat.sent.size(), 2u);
  EXPECT_EQ(chat.sent[1].rfind("{2}[1_1]", 0), 0u);
  EXPECT_EQ(chat.sent[1].size(), 8u + 512u);
  TDRL::Packet over = Built(14, std::string(387 - 12, 'x'));
  sender.Send(over);
  ASSERT_EQ(chat.sent.size(), 4u);
  EXPECT_EQ(chat.sent[2].rfind("{3}[1_2]", 0), 0u);
  EXPECT_EQ(chat.sent[3].substr(0, 8), "{3}[2_2]");
  EXPECT_EQ(chat.sent[3].size(), 8u + 4u);
  // With the link open no chat message goes and the counter stays.
  linkOpen = true;
  TDRL::Packet linked = Built(14, "");
  sender.Send(linked);
  EXPECT_EQ(chat.sent.size(), 4u);
  EXPECT_EQ(sender.Counter(), 3u);
  // Outside the room the packet is dropped; the counter still advances.
  linkOpen = false;
  chat.inRoom = false;
  TDRL::Packet dropped = Built(14, "");
  sender.Send(dropped);
  EXPECT_EQ(chat.sent.size(), 4u);
  EXPECT_EQ(sender.Counter(), 4u);
}

class ChatRoomHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VtlGetApplication();
    vantorel::CloseAllDocuments();
    vantorel::SetCollabAccount(true, u"ann@example.org");
    tendril_ = GetTendrilInterface();
    tendril_->SetHostObject(vantorel::CollabHost());
    IXmppMeetingManager* manager = tendril_->GetMeetingManager();
    room_ = manager->FindMeetingRoomById(manager->CreateMeetingRoom("r"));
    TDRL_SetRoomSenderForTest(room_, &sent_);
    id_ = room_->GetInformationUnit()->GetWorkingRoomInfo()->GetId();
    Events();
  }
  void TearDown() override {
    tendril_->Uninit();
    DestroyTendril();
    vantorel::DropCollabBooks();
    vantorel::CloseAllDocuments();
    vantorel::SetCollabAccount(false, u"");
  }
  std::vector<TendrilUIEvent> Events() { return TakeUIEvents(tendril_->GetUIService()); }
  void GiveBook() {
    const int doc = vantorel::OpenDocument();
    vantorel::AddTopic(doc, {}, u"topic");
    room_->GetWorkbookSyncManager()->SetBook(vantorel::CollabBook(doc));
  }

  ITendril* tendril_ = nullptr;
  IMeetingRoom* room_ = nullptr;
  RecordingSender sent_;
  int id_ = 0;
};

TEST_F(ChatRoomHandlerTest, TheFirstInTheRoomIsItsMaster) {
  TDRL::TendrilXmppChatroomHandler handler(room_, &sent_);
  handler.EnteredStatus(1, {}, "ann");  // a failed entry changes nothing
  EXPECT_EQ(room_->GetFirstFlag(), 0);
  handler.EnteredStatus(0, {}, "ann");
  EXPECT_EQ(room_->GetFirstFlag(), 1);
  EXPECT_EQ(room_->GetCollaborationUnit()->IsCoEditing(), 1);
  // No host document: the book synchronisation is not asked for (21 with 2).
  EXPECT_EQ(Events(), (std::vector<TendrilUIEvent>{MakeUIEvent(20, id_, 1), MakeUIEvent(21, id_, 2, 1)}));
  IInformationUnit* info = room_->GetInformationUnit();
  EXPECT_EQ(info->GetOwnMemberInfo()->GetNumber(), 0);
  EXPECT_EQ(info->GetWorkingRoomInfo()->GetSecondNumber(), 1);
}

TEST_F(ChatRoomHandlerTest, MembersAreNumberedOnceAndTheirEventsPosted) {
  GiveBook();
  TDRL::TendrilXmppChatroomHandler handler(room_, &sent_);
  handler.EnteredStatus(0, {"bob", "carol"}, "ann");
  IInformationUnit* info = room_->GetInformationUnit();
  EXPECT_EQ(info->GetMemberNumber(u"bob"), 0);
  EXPECT_EQ(info->GetMemberNumber(u"carol"), 1);
  EXPECT_EQ(info->GetOwnMemberInfo()->GetNumber(), 2);
  EXPECT_EQ(room_->GetFirstFlag(), 0);
  EXPECT_TRUE(Events().empty());

  room_->SetFirstFlag(1);  // now the master
  handler.MemberEntered("dave");
  EXPECT_EQ(info->GetMemberNumber(u"dave"), 3);
  EXPECT_EQ(Events(), (std::vector<TendrilUIEvent>{MakeUIEvent(20, id_, 2, 3), MakeUIEvent(1, id_)}));
  handler.MemberEntered("erin");  // announced too, while dave still waits for his book
  EXPECT_EQ(Events(), (std::vector<TendrilUIEvent>{MakeUIEvent(20, id_, 2, 4), MakeUIEvent(1, id_)}));
  handler.MemberExited("bob");
  EXPECT_EQ(Events(), (std::vector<TendrilUIEvent>{MakeUIEvent(10, id_, 0)}));
  EXPECT_EQ(info->GetMemberNumber(u"bob"), -1);
  // Bob's number is not given again while the others keep theirs.
  handler.MemberEntered("bob");
  EXPECT_EQ(info->GetMemberNumber(u"bob"), 5);
  EXPECT_EQ(info->GetMemberNumber(u"erin"), 4);
  EXPECT_TRUE(sent_.sent.empty());
}

// Every newcomer is announced to the master once, however close together members join and
// whatever became of an earlier grant; the room counts a member as waiting for its book from its
// join until its synchronisation finishes, is refused, or it leaves.
TEST_F(ChatRoomHandlerTest, EveryNewcomerIsAnnouncedAndWaitsForItsBookUntilGrantedRefusedOrGone) {
  GiveBook();
  TDRL::TendrilXmppChatroomHandler handler(room_, &sent_);
  handler.EnteredStatus(0, {}, "ann");
  Events();
  ICoEditManager* coEdit = room_->GetCoEditManager();
  IWorkbookSyncManager* workbook = room_->GetWorkbookSyncManager();
  auto joined = [&](const char* nick, const char16_t* user) {
    handler.MemberEntered(nick);
    const int number = room_->GetInformationUnit()->GetMemberNumber(user);
    EXPECT_EQ(Events(), (std::vector<TendrilUIEvent>{MakeUIEvent(20, id_, 2, number), MakeUIEvent(1, id_)})) << nick;
    return number;
  };
  const int bob = joined("bob", u"bob");
  joined("dan", u"dan");  // while bob waits
  EXPECT_EQ(coEdit->IsCounterSet(), 1);
  // Bob's grant fails: he is refused, and the room waits for dan alone.
  ASSERT_TRUE(workbook->SendBookSyncResult(0, bob));
  EXPECT_EQ(sent_.sent.back(), Bytes().Narrow("r").Wide(u"bob").Packet(33));
  joined("carl", u"carl");  // after a failed grant
  // Carl leaves before his book came; dan finishes (34).
  handler.MemberExited("carl");
  Events();
  EXPECT_EQ(coEdit->IsCounterSet(), 1);
  auto dispatch = [&](const std::vector<unsigned char>& whole) {
    TDRL::Packet packet;
    TDRL::CreatePacket(34, 0, whole.data() + 12, static_cast<int32_t>(whole.size() - 12), packet);
    return TDRL::TDRL_DispatchForTest(&sent_, packet);
  };
  EXPECT_EQ(dispatch(Bytes().Narrow("r").Wide(u"dan").Packet(34)), 0);
  EXPECT_EQ(coEdit->IsCounterSet(), 0);
  // A second 34 for dan changes nothing; the next newcomer waits again.
  EXPECT_EQ(dispatch(Bytes().Narrow("r").Wide(u"dan").Packet(34)), 0);
  EXPECT_EQ(coEdit->IsCounterSet(), 0);
  Events();
  joined("erin", u"erin");
  EXPECT_EQ(coEdit->IsCounterSet(), 1);
}

TEST_F(ChatRoomHandlerTest, AMasterWithoutABookRefusesTheNewcomer) {
  TDRL::TendrilXmppChatroomHandler handler(room_, &sent_);
  handler.EnteredStatus(0, {}, "ann");
  Events();
  handler.MemberEntered("bob");
  ASSERT_EQ(sent_.sent.size(), 1u);
  EXPECT_EQ(sent_.sent[0], Bytes().Narrow("r").Wide(u"bob").Packet(33));
  EXPECT_EQ(room_->GetInformationUnit()->GetMemberNumber(u"bob"), -1);
  EXPECT_EQ(room_->GetCoEditManager()->IsCounterSet(), 0);
  EXPECT_TRUE(Events().empty());
}

// A member's nickname may be the part of its address the server assigned while its records
// name its own user: the first record of a nickname binds the two. A record naming another
// user than its nickname's, a user another nickname is bound to, or another member present
// (by nickname, or this room's own user or nickname) is dropped; a member that leaves frees
// its user name.
TEST_F(ChatRoomHandlerTest, EachNicknameIsBoundToTheFirstUserItsRecordsName) {
  const int doc = vantorel::OpenDocument();
  vantorel::AddTopic(doc, {}, u"topic");
  room_->GetWorkbookSyncManager()->SetBook(vantorel::CollabBook(doc));
  TDRL::TendrilXmppChatroomHandler handler(room_, &sent_);
  handler.EnteredStatus(0, {"n-bob", "n-dan", "n-eve"}, "n-ann");
  IInformationUnit* info = room_->GetInformationUnit();
  LONG selector[4];
  ASSERT_TRUE(vantorel::TopicSelector(doc, {0}, selector));
  const int32_t values[4] = {selector[0], selector[1], selector[2], selector[3]};
  uint32_t counter = 0;
  // One edit of the topic to `text`, sent by `nick` under `user`; answers the topic's text
  // once what arrived has been applied.
  auto edit = [&](const std::string& nick, const std::u16string& user, const std::u16string& text) {
    for (const std::string& chunk : TextEditChunks("r", user, values, text, counter)) {
      handler.MessageReceived(TDRL::ChatRoomMessage{nick, "groupchat", false, chunk});
    }
    room_->ForwardToCoEdit(2);
    return vantorel::TopicText(doc, {0});
  };
  struct Case {
    const char* nick;
    std::u16string user;
    bool applied;
  };
  const Case cases[] = {
      {"n-dan", u"dan", true},                               // the first record binds n-dan to dan
      {"n-dan", u"dan", true},    {"n-dan", u"zed", false},  // n-dan's records name dan
      {"n-eve", u"dan", false},                              // dan is n-dan's
      {"n-eve", u"n-bob", false},                            // another member present
      {"n-eve", u"ann", false},                              // this room's own user
      {"n-eve", u"n-ann", false},                            // and its nickname
      {"n-bob", u"n-bob", true},                             // a member naming itself by its nickname
  };
  int step = 0;
  for (const Case& c : cases) {
    const std::u16string text = u"step " + std::u16string(1, static_cast<char16_t>(u'0' + step++));
    const std::u16string before = vantorel::TopicText(doc, {0});
    EXPECT_EQ(edit(c.nick, c.user, text), c.applied ? text : before) << c.nick << " " << step;
  }
  // The room knows the member by the user its records name.
  EXPECT_EQ(info->GetMemberNumber(u"dan"), info->GetMemberNumber(u"n-dan"));
  // Once n-dan has left, its user name is free for another nickname.
  handler.MemberExited("n-dan");
  EXPECT_EQ(info->GetMemberNumber(u"dan"), -1);
  EXPECT_EQ(edit("n-eve", u"dan", u"dan again"), u"dan again");
  EXPECT_EQ(info->GetMemberNumber(u"dan"), info->GetMemberNumber(u"n-eve"));
}

TEST_F(ChatRoomHandlerTest, ChunksFromAMemberAreJoinedAndDispatched) {
  TDRL::TendrilXmppChatroomHandler handler(room_, &sent_);
  handler.EnteredStatus(0, {"bob"}, "ann");
  Events();
  // A 13 naming the room raises its first flag; its chunks come out of order.
  TDRL::Packet master = Built(13, std::string("r\0", 2));
  const std::string text = TDRL::EncodePacketText(master);
  ASSERT_EQ(text.size(), 20u);
  std::vector<std::string> chunks = TDRL::MakeChunks(7, text);
  ASSERT_EQ(chunks.size(), 1u);
  auto message = [](const std::string& sender, const std::string& body, const char* type = "groupchat",
                    bool delayed = false) {
    return TDRL::ChatRoomMessage{sender, type, delayed, body};
  };
  // Ignored: a private chat, replayed history, and the room's echo of our own message.
  handler.MessageReceived(message("bob", chunks[0], "chat"));
  handler.MessageReceived(message("bob", chunks[0], "groupchat", true));
  handler.MessageReceived(message("ann", chunks[0]));
  EXPECT_EQ(room_->GetFirstFlag(), 0);
  // A body without a chunk header is one whole packet.
  handler.MessageReceived(message("bob", text));
  EXPECT_EQ(room_->GetFirstFlag(), 1);

  room_->SetFirstFlag(0);
  TDRL::Packet big = Built(13, std::string("r\0", 2) + std::string(1000, 'z'));
  const std::vector<std::string> pieces = TDRL::MakeChunks(8, TDRL::EncodePacketText(big));
  ASSERT_EQ(pieces.size(), 3u);
  handler.MessageReceived(message("bob", pieces[1]));
  handler.MessageReceived(message("bob", pieces[0]));
  EXPECT_EQ(room_->GetFirstFlag(), 0);
  handler.MessageReceived(message("bob", pieces[2]));
  EXPECT_EQ(room_->GetFirstFlag(), 1);

  // A member who leaves takes the chunks it had begun with it.
  handler.MessageReceived(message("bob", pieces[0]));
  EXPECT_EQ(handler.PendingChunks(), 1u);
  handler.MemberExited("bob");
  EXPECT_EQ(handler.PendingChunks(), 0u);
}

}  // namespace

}  // namespace chat_transport_test
