// A room's item senders and receivers and its attachment files, against a book of the test's
// own items.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <kx2/Clock.h>
#include <kx2/Ref.h>
#include <tendril/link_testing.h>
#include <tendril/packet.h>
#include <tendril/rooms_testing.h>
#include <tendril/tendril_interfaces.h>
#include <hostapi/app_interfaces.h>
#include <vantorel/collab_host.h>

#include "fake_book.h"
#include "recording_sender.h"
#include "room_fixture.h"
#include "rooms_test_paths.h"

namespace rooms_coedit_test {

namespace {

constexpr ItemSelector kFirst{{1, 2, 3, 0}};
constexpr ItemSelector kSecond{{1, 2, 3, 5}};
constexpr ItemSelector kMissing{{1, 2, 3, 9}};
constexpr int32_t kFirstValues[4] = {1, 2, 3, 0};
constexpr int32_t kZeros[4] = {};

// A member record for another user of the room.
class Member : public IMemberInfo {
 public:
  Member(int number, std::u16string name) : number_(number), name_(std::move(name)) {}
  int GetNumber() override { return number_; }
  void SetNumber(int number) override { number_ = number; }
  char16_t* GetUserName() override { return Copy(name_); }
  void SetUserName(const char16_t* name) override { name_ = name; }
  char16_t* GetDomain() override { return Copy(u""); }
  void SetDomain(const char16_t*) override {}
  char16_t* GetResource() override { return Copy(u""); }
  void SetResource(const char16_t*) override {}

 private:
  static char16_t* Copy(const std::u16string& text) {
    auto* out = new char16_t[text.size() + 1];
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    return out;
  }
  int number_;
  std::u16string name_;
};

// A received packet, as the link makes it from the bytes.
TDRL::Packet Incoming(const std::vector<unsigned char>& whole) {
  TDRL::Packet packet;
  const int32_t type = TDRL::LoadInt32LE(whole.data());
  const int32_t argument = TDRL::LoadInt32LE(whole.data() + 4);
  const auto length = static_cast<int32_t>(whole.size() - 12);
  TDRL::CreatePacket(type, argument, whole.data() + 12, length, packet);
  return packet;
}

std::vector<unsigned char> Begin(const char16_t* user = u"bob") {
  return Bytes().Record("r", user, 0, 12, kFirstValues).Int(1).Int(1234).Int(0).Packet(24, 0);
}
std::vector<unsigned char> Data(const std::string& text, int32_t value = 0, const char16_t* user = u"bob") {
  return Bytes().Record("r", user, value, static_cast<int32_t>(text.size()), kFirstValues).Raw(text).Packet(24, 3);
}
std::vector<unsigned char> End(const char16_t* user = u"bob") {
  return Bytes().Record("r", user, 0, 0, kFirstValues).Packet(24, 1);
}
// A whole edit of the first item's property 0, begun at the tick.
std::vector<std::vector<unsigned char>> EditOf(const std::string& text, int32_t tick, const char16_t* user = u"bob") {
  return {Bytes().Record("r", user, 0, 12, kFirstValues).Int(1).Int(tick).Int(0).Packet(24, 0), Data(text, 0, user),
          End(user)};
}

// The texts the journal shows applied to property 0, in order.
std::vector<std::string> TextsApplied(const Journal& journal) {
  std::vector<std::string> applied;
  for (const std::string& line : journal) {
    if (line.rfind("apply 0 ", 0) == 0) applied.push_back(line.substr(8, line.find(" by") - 8));
  }
  return applied;
}

class RoomsCoEditTest : public RoomOverFakeBookTest {
 protected:
  void SetUp() override {
    RoomOverFakeBookTest::SetUp();
    if (HasFatalFailure()) return;
    room_->GetWorkbookSyncManager()->SetBook(&book_);
    Member bob(3, u"bob");
    room_->GetInformationUnit()->AddConnectedUser(&bob);
    coEdit_ = room_->GetCoEditManager();
    journal_.clear();
  }

  // Hands the bytes to the first item's receiver; whether it answered true.
  bool Receive(const std::vector<unsigned char>& whole, ItemSelector selector = kFirst) {
    TDRL::Packet packet = Incoming(whole);
    return TDRL_ReceiveItemPacketForTest(room_, selector, packet);
  }

  // The local user sets the first item's property 0 to the text.
  void EditFirstItem(const char* text) {
    IItemSender* first = coEdit_->GetItemSender(kFirst);
    FakeData piece(0, text, static_cast<LONG>(std::char_traits<char>::length(text)));
    ASSERT_EQ(first->BeginEdit(), 1);
    ASSERT_EQ(first->SendItemData(&piece), 1);
    ASSERT_EQ(first->EndEdit(), 1);
  }

  ICoEditManager* coEdit_ = nullptr;
};

TEST_F(RoomsCoEditTest, SenderPacketsCarryTheRecordAndTheirFields) {
  // An edit's begin carries the clock, and no tick twice in the process: the clock is set later
  // than any tick an edit earlier in this process may have given or taken (a day on).
  const auto tick = static_cast<int32_t>(Kx2ClockNow() + 86400000);
  Kx2ClockSetManual(TRUE, static_cast<ULONGLONG>(tick));
  IItemSender* sender = coEdit_->GetItemSender(kFirst);
  EXPECT_EQ(sender->BeginEdit(), 1);
  FakeData piece(7, "abc", 3);
  EXPECT_EQ(sender->SendItemData(&piece), 1);
  EXPECT_EQ(piece.sent_, 1);
  EXPECT_EQ(sender->EndEdit(), 1);
  EXPECT_EQ(sender->LockTopic(kSecond, 9), 1);
  // No item in the book: the record's selector is zeros.
  EXPECT_EQ(coEdit_->GetItemSender(kMissing)->EndEdit(), 1);
  Kx2ClockSetManual(FALSE, 0);

  ASSERT_EQ(sender_.sent.size(), 5u);
  EXPECT_EQ(sender_.sent[0], Bytes().Record("r", u"ann", 0, 12, kFirstValues).Int(1).Int(tick).Int(0).Packet(24, 0));
  EXPECT_EQ(sender_.sent[1], Bytes().Record("r", u"ann", 7, 3, kFirstValues).Raw("abc").Packet(24, 3));
  EXPECT_EQ(sender_.sent[2], Bytes().Record("r", u"ann", 0, 0, kFirstValues).Packet(24, 1));
  EXPECT_EQ(sender_.sent[3],
            Bytes().Record("r", u"ann", 0, 0, kFirstValues).Int(1).Int(2).Int(3).Int(5).Int(9).Packet(39));
  EXPECT_EQ(sender_.sent[4], Bytes().Record("r", u"ann", 0, 0, kZeros).Packet(24, 1));
}

// When the ways become mixed, own edits of the seconds before go again (a member may have
// just left the way they went on); one sent after it went every way and goes once.
TEST_F(RoomsCoEditTest, OnlyOwnEditsSentBeforeTheWaysMixedGoAgain) {
  Kx2ClockSetManual(TRUE, 100000);
  // The room has no server nor chat room: its transport has told it its ways are mixed.
  TDRL_SetRoomWaysMixedForTest(room_, false);
  IItemSender* first = coEdit_->GetItemSender(kFirst);
  IItemSender* second = coEdit_->GetItemSender(kSecond);
  auto edit = [](IItemSender* sender, const char* text) {
    FakeData piece(0, text, 2);
    ASSERT_EQ(sender->BeginEdit(), 1);
    ASSERT_EQ(sender->SendItemData(&piece), 1);
    ASSERT_EQ(sender->EndEdit(), 1);
  };
  edit(first, "a1");
  Kx2ClockAdvance(1000);
  TDRL_SetRoomWaysMixedForTest(room_, true);
  Kx2ClockAdvance(1000);
  edit(second, "b1");
  sender_.sent.clear();
  room_->ForwardToCoEdit(2);
  Kx2ClockSetManual(FALSE, 0);
  // The first item's last value again, as a new edit; nothing of the second.
  ASSERT_EQ(sender_.sent.size(), 3u);
  EXPECT_EQ(sender_.sent[1], Bytes().Record("r", u"ann", 0, 2, kFirstValues).Raw("a1").Packet(24, 3));
}

// Own edits sent while the members were on different ways go again, once, when the ways are
// one again, and this member shows them too.
TEST_F(RoomsCoEditTest, OwnEditsSentWhileTheWaysWereMixedGoAgainOnceTheyAreOne) {
  Kx2ClockSetManual(TRUE, 100000);
  TDRL_SetRoomWaysMixedForTest(room_, true);
  ASSERT_NO_FATAL_FAILURE(EditFirstItem("a1"));
  sender_.sent.clear();
  room_->ForwardToCoEdit(2);
  EXPECT_TRUE(sender_.sent.empty());  // still mixed
  TDRL_SetRoomWaysMixedForTest(room_, false);
  room_->ForwardToCoEdit(2);
  room_->ForwardToCoEdit(2);
  Kx2ClockSetManual(FALSE, 0);
  ASSERT_EQ(sender_.sent.size(), 3u);
  EXPECT_EQ(sender_.sent[1], Bytes().Record("r", u"ann", 0, 2, kFirstValues).Raw("a1").Packet(24, 3));
  // Shown as this member's own value: no member number is given to it.
  EXPECT_EQ(journal_, (Journal{"begin", "apply 0 a1 by -2", "end"}));
}

// The tick count an own edit's begin carries.
int32_t BeginTick(const std::vector<unsigned char>& begin) {
  return TDRL::LoadInt32LE(begin.data() + 12 + TDRL::kMemberRecordSize + 4);
}

// The ways carried an own edit and another member's in different orders: each member may have
// taken the other's after its own. Of the two, the one begun later (by tick count, then by user
// name) stands everywhere: its writer sends it again once the ways are one, while the writer of
// the other never sends its value over it.
TEST_F(RoomsCoEditTest, OfTwoEditsTheWaysOrderedDifferentlyTheLaterGoesAgainAndNeverTheEarlier) {
  struct Case {
    const char* what;
    int32_t otherAfterOwn;  // the other's tick count less the own edit's
    const char16_t* other;
    bool resent;
  } cases[] = {
      {"the other's begun later", 10, u"bob", false},
      {"the other's begun earlier", -5, u"bob", true},
      {"the same tick, the other's user after", 0, u"bob", false},
      {"the same tick, the other's user before", 0, u"abe", true},
  };
  Member abe(4, u"abe");
  room_->GetInformationUnit()->AddConnectedUser(&abe);
  int round = 0;
  for (const Case& c : cases) {
    const ItemSelector item{{1, 2, 3, 10 + round}};
    const int32_t values[4] = {1, 2, 3, 10 + round};
    // Each case's own value is its own: an earlier case's item may go again meanwhile.
    const std::string own = "a" + std::to_string(round++);
    TDRL_SetRoomWaysMixedForTest(room_, true);
    sender_.sent.clear();
    IItemSender* sender = coEdit_->GetItemSender(item);
    FakeData piece(0, own.c_str(), 2);
    ASSERT_TRUE(sender->BeginEdit() && sender->SendItemData(&piece) && sender->EndEdit());
    const int32_t tick = BeginTick(sender_.sent[0]);
    const std::vector<std::vector<unsigned char>> other = {
        Bytes().Record("r", c.other, 0, 12, values).Int(1).Int(tick + c.otherAfterOwn).Int(0).Packet(24, 0),
        Bytes().Record("r", c.other, 0, 2, values).Raw("b2").Packet(24, 3),
        Bytes().Record("r", c.other, 0, 0, values).Packet(24, 1)};
    for (const auto& bytes : other) {
      TDRL::Packet packet = Incoming(bytes);
      ASSERT_TRUE(TDRL_ReceiveItemPacketForTest(room_, item, packet, true)) << c.what;
    }
    sender_.sent.clear();
    TDRL_SetRoomWaysMixedForTest(room_, false);
    room_->ForwardToCoEdit(2);
    // The book has no such item: the sender's records name none.
    const auto again = Bytes().Record("r", u"ann", 0, 2, kZeros).Raw(own).Packet(24, 3);
    EXPECT_EQ(std::find(sender_.sent.begin(), sender_.sent.end(), again) != sender_.sent.end(), c.resent) << c.what;
  }
}

// Another member's edit that comes after an own edit sent while the ways were mixed, begun after
// it, is the later value: the own one never goes again over it, whatever the ways do afterwards.
TEST_F(RoomsCoEditTest, ALaterEditOfAnotherMemberIsNeverUndoneByAResend) {
  Kx2ClockSetManual(TRUE, 100000);
  TDRL_SetRoomWaysMixedForTest(room_, true);
  ASSERT_NO_FATAL_FAILURE(EditFirstItem("a1"));
  const int32_t tick = BeginTick(sender_.sent[0]);
  Kx2ClockAdvance(10000);
  for (const auto& packet : EditOf("b2", tick + 10)) ASSERT_TRUE(Receive(packet));
  room_->ForwardToCoEdit(2);
  // The room does not know yet whether its way echoes own edits: the edit waits at most 3 s.
  Kx2ClockAdvance(3000);
  room_->ForwardToCoEdit(2);
  EXPECT_EQ(journal_, (Journal{"begin", "apply 0 b2 by 3", "end"}));
  journal_.clear();
  sender_.sent.clear();
  TDRL_SetRoomWaysMixedForTest(room_, false);
  room_->ForwardToCoEdit(2);
  TDRL_SetRoomWaysMixedForTest(room_, true);
  room_->ForwardToCoEdit(2);
  Kx2ClockSetManual(FALSE, 0);
  EXPECT_TRUE(sender_.sent.empty());
  EXPECT_TRUE(journal_.empty());
}

// A newcomer's synchronisation finished (another member's 34): the book it was given may lack
// own edits made shortly before, which go again as the edits they were; an older one, and one
// another member's later edit replaced, do not.
TEST_F(RoomsCoEditTest, OwnEditsOfTheLastHalfMinuteGoAgainOnceANewcomerIsSynchronised) {
  Kx2ClockSetManual(TRUE, Kx2ClockNow() + 86400000);
  TDRL_SetRoomWaysMixedForTest(room_, false);
  // The tick count of the local user's edit of the item's property.
  auto edit = [&](ItemSelector item, LONG property, const std::string& text) {
    sender_.sent.clear();
    IItemSender* sender = coEdit_->GetItemSender(item);
    FakeData piece(property, text.data(), static_cast<LONG>(text.size()));
    EXPECT_TRUE(sender->BeginEdit() && sender->SendItemData(&piece) && sender->EndEdit());
    return sender_.sent.empty() ? 0 : BeginTick(sender_.sent[0]);
  };
  edit(kSecond, 0, "older");
  Kx2ClockAdvance(40000);
  const int32_t recent = edit(kFirst, 0, "recent");
  Kx2ClockAdvance(1000);
  const int32_t replaced = edit(kFirst, 7, "replaced");
  for (const auto& bytes :
       {Bytes().Record("r", u"bob", 0, 12, kFirstValues).Int(1).Int(replaced + 10).Int(0).Packet(24, 0),
        Bytes().Record("r", u"bob", 7, 3, kFirstValues).Raw("bob").Packet(24, 3),
        Bytes().Record("r", u"bob", 0, 0, kFirstValues).Packet(24, 1)}) {
    ASSERT_TRUE(Receive(bytes));
  }
  Kx2ClockAdvance(9000);
  sender_.sent.clear();
  room_->ForwardToCoEdit(2);
  EXPECT_TRUE(sender_.sent.empty());
  auto finished = [](const char16_t* user) {
    TDRL::Packet packet = Incoming(Bytes().Narrow("r").Wide(user).Packet(34));
    return packet;
  };
  TDRL::Packet own = finished(u"ann");
  TDRL::TDRL_DispatchForTest(&sender_, own);
  room_->ForwardToCoEdit(2);
  EXPECT_TRUE(sender_.sent.empty());  // its own synchronisation: nothing
  TDRL::Packet bobs = finished(u"bob");
  TDRL::TDRL_DispatchForTest(&sender_, bobs);
  room_->ForwardToCoEdit(2);
  room_->ForwardToCoEdit(2);
  Kx2ClockSetManual(FALSE, 0);
  EXPECT_EQ(sender_.sent, (std::vector<std::vector<unsigned char>>{
                              Bytes().Record("r", u"ann", 0, 12, kFirstValues).Int(1).Int(recent).Int(0).Packet(24, 0),
                              Bytes().Record("r", u"ann", 0, 6, kFirstValues).Raw("recent").Packet(24, 3),
                              Bytes().Record("r", u"ann", 0, 0, kFirstValues).Packet(24, 1)}));
}

// Two members' edits of a property reach members on different ways in different orders. The
// chat room brings its messages to every occupant in one order, a member on it alone applying
// them so: an edit coming through it stands over what came before. Between edits on the link
// alone, the one begun later stands, whichever came first.
TEST_F(RoomsCoEditTest, TheChatRoomsOrderOrElseTheEditBegunLaterStands) {
  Member cid(5, u"cid");
  room_->GetInformationUnit()->AddConnectedUser(&cid);
  struct Arrival {
    const char16_t* user;
    const char* text;
    int32_t tick;
    bool onChat;
  };
  struct Case {
    const char* what;
    Arrival first, second;
    bool secondStands;
  } cases[] = {
      {"on the link, the earlier first", {u"cid", "earlier", 5000, false}, {u"bob", "later", 5001, false}, true},
      {"on the link, the later first", {u"bob", "later", 5001, false}, {u"cid", "earlier", 5000, false}, false},
      {"the earlier through the room after", {u"bob", "later", 5001, false}, {u"cid", "earlier", 5000, true}, true},
      {"the later on the link after", {u"cid", "earlier", 5000, true}, {u"bob", "later", 5001, false}, true},
      {"both through the room, the later first", {u"bob", "later", 5001, true}, {u"cid", "earlier", 5000, true}, true},
  };
  int round = 0;
  for (const Case& c : cases) {
    const ItemSelector item{{1, 2, 3, 20 + round}};
    const int32_t values[4] = {1, 2, 3, 20 + round++};
    for (const Arrival& a : {c.first, c.second}) {
      const std::vector<std::vector<unsigned char>> edit = {
          Bytes().Record("r", a.user, 0, 12, values).Int(1).Int(a.tick).Int(0).Packet(24, 0),
          Bytes()
              .Record("r", a.user, 0, static_cast<int32_t>(std::string(a.text).size()), values)
              .Raw(a.text)
              .Packet(24, 3),
          Bytes().Record("r", a.user, 0, 0, values).Packet(24, 1)};
      for (const auto& bytes : edit) {
        TDRL::Packet packet = Incoming(bytes);
        ASSERT_TRUE(TDRL_ReceiveItemPacketForTest(room_, item, packet, a.onChat)) << c.what;
      }
    }
    // The book has the first item only: what stands is seen in what the receiver keeps.
    EXPECT_EQ(TDRL_QueuedItemPacketsForTest(room_, item), c.secondStands ? 6u : 3u) << c.what;
  }
}

// An own edit whose way closed before it came back goes again, unless the chat room reflected it:
// then every occupant has taken it, and a second copy would reach a member that drops none.
TEST_F(RoomsCoEditTest, AnOwnEditTheChatRoomReflectedIsNotSentAgainWhenItsWayCloses) {
  Kx2ClockSetManual(TRUE, 300000);
  TDRL_SetRoomWaysMixedForTest(room_, true);
  for (const bool reflected : {true, false}) {
    SCOPED_TRACE(reflected ? "reflected" : "not reflected");
    sender_.sent.clear();
    const std::string own = reflected ? "r1" : "n1";
    ASSERT_NO_FATAL_FAILURE(EditFirstItem(own.c_str()));
    if (reflected) TDRL_ReflectOwnEditForTest(room_, kFirst, BeginTick(sender_.sent[0]));
    sender_.sent.clear();
    TDRL_RoomWayChangedForTest(room_, true, true);
    room_->ForwardToCoEdit(2);
    const auto again = Bytes().Record("r", u"ann", 0, 2, kFirstValues).Raw(own).Packet(24, 3);
    EXPECT_EQ(std::count(sender_.sent.begin(), sender_.sent.end(), again), reflected ? 0 : 1);
  }
  Kx2ClockSetManual(FALSE, 0);
}

// A copy through the chat room of an edit taken on the link first: the room brings it after the
// edit the item shows when that is another member's, so it stands again, as on a member on the
// room alone; after its own sender's later edit it is that sender's older one and goes.
TEST_F(RoomsCoEditTest, ACopyThroughTheChatRoomStandsAgainAfterAnotherMembersEdit) {
  Member cid(5, u"cid");
  room_->GetInformationUnit()->AddConnectedUser(&cid);
  auto receive = [&](const std::vector<std::vector<unsigned char>>& edit, bool onChat) {
    for (const auto& bytes : edit) {
      TDRL::Packet packet = Incoming(bytes);
      ASSERT_TRUE(TDRL_ReceiveItemPacketForTest(room_, kFirst, packet, onChat));
    }
  };
  receive(EditOf("b", 7000), false);
  receive(EditOf("c", 7001, u"cid"), false);
  receive(EditOf("c", 7001, u"cid"), true);  // the room brings cid's first: it shows already
  receive(EditOf("b", 7000), true);          // then bob's: it stands again
  receive(EditOf("b2", 7002), false);
  receive(EditOf("b", 7000), true);  // a second copy after bob's later edit: older, it goes
  receive(EditOf("c2", 7003, u"cid"), false);
  receive(EditOf("b3", 7004), false);
  receive(EditOf("c2", 7003, u"cid"), true);  // the room brings cid's c2 after bob's b2 ...
  receive(EditOf("b3", 7004), true);          // ... and bob's b3 after c2: it stands again
  room_->ForwardToCoEdit(2);
  const std::vector<std::string> applied = TextsApplied(journal_);
  EXPECT_EQ(applied, (std::vector<std::string>{"b", "c", "b", "b2", "c2", "b3", "c2", "b3"}));
}

// An own edit the chat room reflects after another member's edit it brought first is the later
// one on every occupant: this member shows its own value again. Reflected before it, the own
// edit stays replaced.
TEST_F(RoomsCoEditTest, AnOwnEditTheChatRoomReflectsAfterAnothersShowsAgain) {
  Kx2ClockSetManual(TRUE, 200000);
  TDRL_SetRoomWaysMixedForTest(room_, true);
  for (const bool reflectedFirst : {false, true}) {
    SCOPED_TRACE(reflectedFirst ? "reflected before the other's" : "reflected after the other's");
    sender_.sent.clear();
    journal_.clear();
    const std::string own = reflectedFirst ? "a2" : "a1";
    ASSERT_NO_FATAL_FAILURE(EditFirstItem(own.c_str()));
    const int32_t tick = BeginTick(sender_.sent[0]);
    if (reflectedFirst) TDRL_ReflectOwnEditForTest(room_, kFirst, tick);
    for (const auto& packet : EditOf("d" + own, tick + 5, u"cid")) {
      TDRL::Packet incoming = Incoming(packet);
      ASSERT_TRUE(TDRL_ReceiveItemPacketForTest(room_, kFirst, incoming, true));
    }
    if (!reflectedFirst) TDRL_ReflectOwnEditForTest(room_, kFirst, tick);
    room_->ForwardToCoEdit(2);
    const std::vector<std::string> applied = TextsApplied(journal_);
    const std::vector<std::string> expected =
        reflectedFirst ? std::vector<std::string>{"d" + own} : std::vector<std::string>{"d" + own, own};
    EXPECT_EQ(applied, expected);
  }
  Kx2ClockSetManual(FALSE, 0);
}

// An own edit that stands over another member's dropped here goes again, as the edit it was:
// that member may never take it otherwise (it joined after it went) and would keep its own.
TEST_F(RoomsCoEditTest, AnOwnEditStandingOverADroppedOneGoesAgainAsTheSameEdit) {
  ASSERT_NO_FATAL_FAILURE(EditFirstItem("a1"));
  const int32_t tick = BeginTick(sender_.sent[0]);
  const std::vector<unsigned char> begin = sender_.sent[0];
  sender_.sent.clear();
  for (const auto& packet : EditOf("b2", tick - 100)) ASSERT_TRUE(Receive(packet));
  room_->ForwardToCoEdit(2);
  EXPECT_EQ(std::find(journal_.begin(), journal_.end(), "apply 0 b2 by 3"), journal_.end());
  ASSERT_EQ(sender_.sent.size(), 3u);
  EXPECT_EQ(sender_.sent[0], begin);
  EXPECT_EQ(sender_.sent[1], Bytes().Record("r", u"ann", 0, 2, kFirstValues).Raw("a1").Packet(24, 3));
}

// A member's edit that comes on the slower way after a later edit of the same member came on the
// faster one is a late delivery: applied, it would undo that member's later value here alone.
TEST_F(RoomsCoEditTest, AnOlderEditOfAMemberArrivingAfterItsLaterOneIsDropped) {
  for (const auto& bytes : EditOf("later", 2000)) {
    TDRL::Packet packet = Incoming(bytes);
    ASSERT_TRUE(TDRL_ReceiveItemPacketForTest(room_, kFirst, packet, false));
  }
  for (const auto& bytes : EditOf("earlier", 1999)) {
    TDRL::Packet packet = Incoming(bytes);
    ASSERT_TRUE(TDRL_ReceiveItemPacketForTest(room_, kFirst, packet, true));
  }
  room_->ForwardToCoEdit(2);
  EXPECT_EQ(journal_, (Journal{"begin", "apply 0 later by 3", "end"}));
}

// An edit is known by its sender, its begin's tick count and its pieces, and by the way it came:
// its copy on the other way and a relay's second copy go, but a member whose clock moves in
// coarse steps may write A, B, A within one tick, and each of them applies.
TEST_F(RoomsCoEditTest, CopiesOfAnEditGoButTheSameValueAgainWithinOneTickApplies) {
  struct Step {
    bool onChat;
    const char* text;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> applied;
  } cases[] = {
      {"the copy on the other way", {{false, "A"}, {true, "A"}}, {"A"}},
      {"a relay's second copy", {{false, "A"}, {false, "A"}}, {"A"}},
      {"A, B, A within one tick", {{false, "A"}, {false, "B"}, {false, "A"}}, {"A", "B", "A"}},
      {"A, B, A within one tick, each on both ways",
       {{false, "A"}, {true, "A"}, {true, "B"}, {false, "B"}, {false, "A"}, {true, "A"}},
       {"A", "B", "A"}},
      {"the copies after the next edit", {{false, "A"}, {false, "B"}, {true, "A"}, {true, "B"}}, {"A", "B"}},
  };
  int32_t tick = 1000;
  for (const Case& c : cases) {
    ++tick;  // each case its own tick, within which all its edits are made
    journal_.clear();
    for (const Step& step : c.steps) {
      for (const auto& bytes : EditOf(step.text, tick)) {
        TDRL::Packet packet = Incoming(bytes);
        ASSERT_TRUE(TDRL_ReceiveItemPacketForTest(room_, kFirst, packet, step.onChat)) << c.what;
      }
    }
    room_->ForwardToCoEdit(2);
    const std::vector<std::string> applied = TextsApplied(journal_);
    EXPECT_EQ(applied, c.applied) << c.what;
  }
  // Each edit taken came after every own edit of its item (there is none): the room's sender
  // hears of it, so that no own value older than it goes to the chat room after it.
  ASSERT_FALSE(sender_.othersEdits.empty());
  EXPECT_EQ(sender_.othersEdits.back().first, (std::vector<int32_t>{1, 2, 3, 0}));
  EXPECT_EQ(sender_.othersEdits.back().second, (std::vector<int32_t>{0}));
}

TEST_F(RoomsCoEditTest, DataBeyondOnePacketIsNotSentNorMarkedSent) {
  IItemSender* sender = coEdit_->GetItemSender(kFirst);
  const std::string big(TDRL::kMaxPacketBody - TDRL::kMemberRecordSize + 1, 'a');
  FakeData tooBig(1, big.data(), static_cast<LONG>(big.size()));
  EXPECT_EQ(sender->SendItemData(&tooBig), 0);
  EXPECT_EQ(tooBig.sent_, 0);
  FakeData negative(1, big.data(), -1);
  EXPECT_EQ(sender->SendItemData(&negative), 0);
  FakeData fits(1, big.data(), static_cast<LONG>(big.size() - 1));
  EXPECT_EQ(sender->SendItemData(&fits), 1);
  ASSERT_EQ(sender_.sent.size(), 1u);
  EXPECT_EQ(sender_.sent[0].size(), static_cast<size_t>(TDRL::kMaxPacketSize));
}

TEST_F(RoomsCoEditTest, OneSenderPerSelectorAndRebuildFromTheBook) {
  IItemSender* first = coEdit_->GetItemSender(kFirst);
  EXPECT_EQ(coEdit_->GetItemSender(kFirst), first);
  EXPECT_NE(coEdit_->GetItemSender(kMissing), first);  // only the last value differs
  EXPECT_EQ(TDRL_ItemSenderCountForTest(room_), 2u);
  second_.takesPart = 0;
  EXPECT_EQ(coEdit_->RebuildItemSenders(), 1);
  EXPECT_EQ(TDRL_ItemSenderCountForTest(room_), 1u);
  second_.takesPart = 1;
  EXPECT_EQ(coEdit_->RebuildItemSenders(), 2);
}

TEST_F(RoomsCoEditTest, ManySelectorsEachKeepTheirOwnSender) {
  // Selectors alike but for one word, in each word in turn: the list's index grows and its
  // probes pass one another.
  std::vector<ItemSelector> selectors;
  for (int word = 0; word < 4; ++word) {
    for (int32_t v = 0; v < 100; ++v) {
      ItemSelector s{{7, 7, 7, 7}};
      s.values[word] = v * 0x10001;
      if (std::find(selectors.begin(), selectors.end(), s) == selectors.end()) selectors.push_back(s);
    }
  }
  std::vector<IItemSender*> senders;
  for (const ItemSelector& s : selectors) senders.push_back(coEdit_->GetItemSender(s));
  EXPECT_EQ(TDRL_ItemSenderCountForTest(room_), selectors.size());
  for (size_t i = 0; i < selectors.size(); ++i) {
    ASSERT_EQ(coEdit_->GetItemSender(selectors[i]), senders[i]) << i;
  }
  EXPECT_EQ(TDRL_ItemSenderCountForTest(room_), selectors.size());
  // A rebuild forgets them all: the book's two items are found again, anything else is new.
  EXPECT_EQ(coEdit_->RebuildItemSenders(), 2);
  coEdit_->GetItemSender(selectors[0]);
  coEdit_->GetItemSender(kFirst);
  EXPECT_EQ(TDRL_ItemSenderCountForTest(room_), 3u);
}

TEST_F(RoomsCoEditTest, PeersNamingItemsTheBookLacksMakeBoundedSenders) {
  // Through the handlers, as a link delivers them: every packet answers 0 (the link stays).
  auto dispatch = [&](const std::vector<unsigned char>& whole) {
    TDRL::Packet packet = Incoming(whole);
    return TDRL::TDRL_DispatchForTest(&sender_, packet);
  };
  auto beginOf = [](int32_t item) {
    const int32_t values[4] = {9, item, 0, 0};
    return Bytes().Record("r", u"bob", 0, 12, values).Int(1).Int(1234).Int(0).Packet(24, 0);
  };
  const size_t bound = TDRL_MaxUnknownSendersForTest();
  for (size_t i = 0; i < bound + 50; ++i) ASSERT_EQ(dispatch(beginOf(static_cast<int32_t>(i))), 0) << i;
  EXPECT_EQ(TDRL_ItemSenderCountForTest(room_), bound);
  // An item of the book still gets its sender, and its edit applies.
  EXPECT_EQ(dispatch(Begin()), 0);
  EXPECT_EQ(dispatch(Data("one", 10)), 0);
  EXPECT_EQ(dispatch(End()), 0);
  EXPECT_EQ(TDRL_ItemSenderCountForTest(room_), bound + 1);
  room_->ForwardToCoEdit(2);
  EXPECT_EQ(journal_, (Journal{"begin", "apply 10 one by 3", "end"}));
  // The host's own asking is never refused, and a rebuild from the book makes room again.
  coEdit_->GetItemSender(kMissing);
  EXPECT_EQ(TDRL_ItemSenderCountForTest(room_), bound + 2);
  EXPECT_EQ(coEdit_->RebuildItemSenders(), 2);
  EXPECT_EQ(dispatch(beginOf(-1)), 0);
  EXPECT_EQ(TDRL_ItemSenderCountForTest(room_), 3u);
  EXPECT_EQ(TDRL_QueuedItemPacketsForTest(room_, ItemSelector{{9, -1, 0, 0}}), 1u);
}

TEST_F(RoomsCoEditTest, ReceivedEditAppliesAsOneBatchAtItsEnd) {
  ASSERT_TRUE(Receive(Begin()));
  ASSERT_TRUE(Receive(Data("one", 10)));
  ASSERT_TRUE(Receive(Data("two", 11)));
  room_->ForwardToCoEdit(2);
  EXPECT_TRUE(journal_.empty());  // not complete yet
  ASSERT_TRUE(Receive(End()));
  room_->ForwardToCoEdit(1);  // only 2 processes the receivers
  EXPECT_TRUE(journal_.empty());
  room_->ForwardToCoEdit(2);
  EXPECT_EQ(journal_, (Journal{"begin", "apply 10 one by 3", "apply 11 two by 3", "end"}));

  IItemReceiver* receiver = coEdit_->GetItemReceiver(kFirst);
  ASSERT_EQ(first_.Holder().edits.size(), 2u);
  FakeData* applied = first_.Holder().edits[0].get();
  EXPECT_EQ(receiver->GetEditFlags(applied), 3);  // open and applied
  FakeData stranger(0, "one", 3);
  EXPECT_FALSE(receiver->MarkEdit(&stranger, 4));
  EXPECT_EQ(receiver->GetEditFlags(&stranger), 0);
  // A finished edit is tidied away.
  EXPECT_TRUE(receiver->MarkEdit(applied, 4));
  EXPECT_EQ(receiver->IsEmpty(), 0);
  receiver->ProcessPackets();
  EXPECT_EQ(receiver->IsEmpty(), 1);
}

TEST_F(RoomsCoEditTest, LeadingDataIsDroppedAndNoItemProcessesNothing) {
  ASSERT_TRUE(Receive(Data("stray")));
  IItemReceiver* receiver = coEdit_->GetItemReceiver(kFirst);
  receiver->ProcessPackets();
  EXPECT_EQ(receiver->IsEmpty(), 1);
  EXPECT_TRUE(journal_.empty());

  for (const auto& packet : {Begin(), Data("x"), End()}) ASSERT_TRUE(Receive(packet, kMissing));
  IItemReceiver* orphan = coEdit_->GetItemReceiver(kMissing);
  orphan->ProcessPackets();
  EXPECT_TRUE(journal_.empty());
  // The receiver's lock is free for another thread.
  auto other = std::async(std::launch::async, [orphan] { return orphan->IsEmpty(); });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(other.get(), 0);
}

TEST_F(RoomsCoEditTest, MalformedDataSkipsTheRestOfItsEdit) {
  for (const auto& packet : {Begin(), Data("Xbad"), Data("good"), End()}) ASSERT_TRUE(Receive(packet));
  room_->ForwardToCoEdit(2);
  EXPECT_EQ(journal_, (Journal{"refuse"}));
  journal_.clear();
  for (const auto& packet : {Begin(), Data("next", 2), End()}) ASSERT_TRUE(Receive(packet));
  room_->ForwardToCoEdit(2);
  EXPECT_EQ(journal_, (Journal{"begin", "apply 2 next by 3", "end"}));
}

TEST_F(RoomsCoEditTest, RefusedPacketsStayWithTheCaller) {
  const std::string unterminated(260, 'r');
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"shorter than its record", Bytes().Raw("abc").Packet(24, 0)},
      {"payload length not the bytes behind", Bytes().Record("r", u"bob", 0, 5, kFirstValues).Raw("abc").Packet(24, 3)},
      {"payload length beyond the bytes", Bytes().Record("r", u"bob", 0, 12, kFirstValues).Packet(24, 0)},
      {"opening without its values", Bytes().Record("r", u"bob", 0, 4, kFirstValues).Int(1).Packet(24, 0)},
      {"room name without terminator", Bytes().Record(unterminated, u"bob", 0, 0, kFirstValues).Packet(24, 1)},
      {"user name without terminator",
       Bytes().Record("r", std::u16string(260, u'b'), 0, 3, kFirstValues).Raw("abc").Packet(24, 3)},
      {"lock without its fields", Bytes().Record("r", u"bob", 0, 0, kFirstValues).Int(1).Packet(39)},
      {"lock request without its code", Bytes().Record("r", u"bob", 0, 0, kFirstValues).Packet(40)},
      {"another type", Bytes().Narrow("r").Packet(13)},
  };
  for (auto& c : cases) {
    TDRL::Packet packet = Incoming(c.bytes);
    EXPECT_FALSE(TDRL_ReceiveItemPacketForTest(room_, kFirst, packet)) << c.what;
    EXPECT_NE(packet.Block(), nullptr) << c.what;
  }
  EXPECT_EQ(coEdit_->GetItemReceiver(kFirst)->IsEmpty(), 1);
}

TEST_F(RoomsCoEditTest, AnEditPastTheQueueBoundIsDroppedWhole) {
  ASSERT_TRUE(Receive(Begin()));
  // Seventeen pieces of their own (a piece the edit holds already would be a second copy).
  for (int i = 0; i < 17; ++i) ASSERT_TRUE(Receive(Data(std::string(1000000, static_cast<char>('a' + i)))));
  IItemReceiver* receiver = coEdit_->GetItemReceiver(kFirst);
  EXPECT_EQ(receiver->IsEmpty(), 1);
  // The rest of that edit is taken and let go.
  TDRL::Packet end = Incoming(End());
  EXPECT_TRUE(TDRL_ReceiveItemPacketForTest(room_, kFirst, end));
  EXPECT_NE(end.Block(), nullptr);
  EXPECT_EQ(receiver->IsEmpty(), 1);
  for (const auto& packet : {Begin(), Data("after", 1), End()}) ASSERT_TRUE(Receive(packet));
  room_->ForwardToCoEdit(2);
  EXPECT_EQ(journal_, (Journal{"begin", "apply 1 after by 3", "end"}));
}

TEST_F(RoomsCoEditTest, LocksAndLockRequestsReachTheLockService) {
  auto lock = [&](const char16_t* user, int32_t flag) {
    return Receive(Bytes().Record("r", user, 0, 0, kFirstValues).Int(1).Int(2).Int(3).Int(5).Int(flag).Packet(39));
  };
  auto request = [&](int32_t code) {
    return Receive(Bytes().Record("r", u"bob", 0, 0, kFirstValues).Int(code).Packet(40));
  };
  EXPECT_TRUE(lock(u"bob", 1));
  EXPECT_TRUE(lock(u"bob", 0));
  first_.Holder().localMember = 3;
  EXPECT_FALSE(lock(u"bob", 0));  // the holder's own member is never unlocked by another's word
  EXPECT_TRUE(request(1));
  EXPECT_TRUE(request(2));
  EXPECT_EQ(journal_, (Journal{"lock 3 5 40", "unlock 3 5 40", "unlock 3 0 41"}));
  first_.Holder().withLocks = false;
  EXPECT_TRUE(lock(u"bob", 1));  // no lock service: nothing to record
  EXPECT_FALSE(request(2));
  first_.withHolder = false;
  EXPECT_FALSE(request(1));
}

TEST_F(RoomsCoEditTest, DownloadedAttachmentGoesToTheStoreAndTheFileGoes) {
  const ItemSelector attachment{{0x0A0B0C0D, 0x11112222, 0x33334444, 0x55556666}};
  const std::filesystem::path file = TempFolder() / "{0A0B0C0D-2222-1111-4444-333366665555}.tmp";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << "attached bytes";
  char16_t name[260] = {};
  char16_t path[260] = {};
  IBinDataReceiver* downloads = coEdit_->GetBinDataReceiver(kFirst);
  ASSERT_EQ(downloads->MakeAttachmentPath(attachment, name, 260, path, 260), 0);
  EXPECT_EQ(std::u16string(name), u"{0A0B0C0D-2222-1111-4444-333366665555}.tmp");
  EXPECT_TRUE(coEdit_->IsAttachmentDownloaded(attachment, kFirst));
  char16_t small[8] = {};
  EXPECT_EQ(downloads->MakeAttachmentPath(attachment, nullptr, 0, small, 8), static_cast<int>(0x8007007A));

  room_->GetWorkbookSyncManager()->SetBook(nullptr);
  EXPECT_EQ(coEdit_->ApplyAttachmentFile(attachment, path), -1);  // nowhere to go: the file stays
  EXPECT_TRUE(std::filesystem::exists(file));
  room_->GetWorkbookSyncManager()->SetBook(&book_);
  journal_.clear();
  second_.takesPart = 0;
  EXPECT_EQ(coEdit_->ApplyAttachmentFile(attachment, path), 0);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(journal_, (Journal{"attach " + std::to_string(0x0A0B0C0D), "changed 1"}));
  kx2::Ref<IVtlFileStore> store(VtlGetApplication()->GetFileStore());
  EXPECT_NE(store->FindAttachment(reinterpret_cast<const LONG*>(attachment.values), 1, 1), 0u);
}

}  // namespace

}  // namespace rooms_coedit_test
