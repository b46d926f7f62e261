// The Tendril object, its UI service, the meeting manager and the rooms with their units.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <kx2test/ChildProcess.h>
#include <tendril/chat_message_info.h>
#include <tendril/packet.h>
#include <tendril/packet_types.h>
#include <tendril/rooms_testing.h>
#include <tendril/tendril_interfaces.h>
#include <vantorel/collab_host.h>
#include <hostapi/exports.h>

#include "recording_sender.h"
#include "ui_events.h"
#include "rooms_test_paths.h"

namespace rooms_test {

namespace {

// A fresh object with the host object set, destroyed after the test.
class RoomsTest : public ::testing::Test {
 protected:
  // Resets the host's switches before each test (notices taken, no account, no document) so no
  // test inherits another's settings, then binds the object to the host and keeps its manager and
  // UI service for the tests.
  void SetUp() override {
    VtlGetApplication();  // the library binds the host by ordinal: keep it loaded
    vantorel::SetRoomsTakeNotices(true);
    vantorel::SetCollabAccount(false, u"");
    vantorel::SetCollabDocument(false, 0);
    // The same process-wide object comes back on every call until DestroyTendril, as the first
    // test checks.
    tendril_ = GetTendrilInterface();
    ASSERT_NE(tendril_, nullptr);
    // Rooms made after this take their own member's name and domain from this host object, and
    // notices and document state are asked of it, so it is set before any room exists.
    tendril_->SetHostObject(vantorel::CollabHost());
    manager_ = tendril_->GetMeetingManager();
    ui_ = tendril_->GetUIService();
  }
  // Uninit removes the co-edit folder and forgets the state flag word; DestroyTendril then drops
  // the object so the next test's GetTendrilInterface makes a fresh one. tendril_ is null only
  // when SetUp stopped at its assertion.
  void TearDown() override {
    if (tendril_) tendril_->Uninit();
    DestroyTendril();
  }

  // CreateMeetingRoom returns a process-wide id, for example 1, 2, then 3 even across objects, and
  // the lookup by that id gives the room's interface.
  IMeetingRoom* MakeRoom(const char* name) {
    const int id = manager_->CreateMeetingRoom(name);
    return manager_->FindMeetingRoomById(id);
  }

  // Empties the UI queue and returns its records in order, so a test can throw away what room
  // creation pushed before checking its own events.
  std::vector<TendrilUIEvent> Drain() { return TakeUIEvents(ui_); }

  ITendril* tendril_ = nullptr;
  IXmppMeetingManager* manager_ = nullptr;
  ITendrilUIService* ui_ = nullptr;
};

// The extra value of 7 must not survive destruction: the fresh object starts at 0, with no host
// and no rooms.
TEST_F(RoomsTest, EntryKeepsOneObjectAndMakesAFreshOneAfterDestroy) {
  EXPECT_EQ(GetTendrilInterface(), tendril_);
  tendril_->SetExtraValue(7);
  EXPECT_EQ(tendril_->GetExtraValue(), 7);
  // This room is left in the list on purpose, to show that destruction takes it with the object.
  manager_->CreateMeetingRoom("left");
  // Destroying without Uninit takes the rooms with the object.
  DestroyTendril();
  DestroyTendril();  // no object: nothing happens
  ITendril* fresh = GetTendrilInterface();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetExtraValue(), 0);
  EXPECT_EQ(fresh->GetHostObject(), nullptr);
  EXPECT_EQ(fresh->GetMeetingManager()->GetFirstMeetingRoom(), nullptr);
  // TearDown's Uninit and DestroyTendril must run on the live object, not the destroyed one, so
  // the fresh object replaces it and gets a host like SetUp's.
  tendril_ = fresh;
  tendril_->SetHostObject(vantorel::CollabHost());
}

TEST_F(RoomsTest, EveryInterfaceRefusesQueryInterfaceAndCountsNothing) {
  IMeetingRoom* room = MakeRoom("q");
  ASSERT_NE(room, nullptr);
  // Erases each interface's type behind void pointers so one loop can probe QueryInterface and the
  // reference count of all six.
  struct Probe {
    const char* name;
    HRESULT (*query)(void*, void**);
    ULONG (*addRef)(void*);
    void* object;
  };
  // The generic lambda takes T from the pointer it is given; its inner lambdas capture nothing, so
  // they convert to the plain function pointers of Probe.
  auto probe = [](auto* object) {
    using T = std::remove_pointer_t<decltype(object)>;
    return Probe{"", [](void* o, void** out) { return static_cast<T*>(o)->QueryInterface(IID_IUnknown, out); },
                 [](void* o) { return static_cast<T*>(o)->AddRef() + static_cast<T*>(o)->Release() - 1; }, object};
  };
  const Probe probes[] = {probe(tendril_),
                          probe(ui_),
                          probe(manager_),
                          probe(room),
                          probe(room->GetCollaborationUnit()),
                          probe(room->GetInformationUnit())};
  for (const Probe& p : probes) {
    // A non-null start value proves that QueryInterface writes null itself rather than leaving the
    // output untouched.
    void* out = reinterpret_cast<void*>(1);
    // E_NOINTERFACE, the standard HRESULT for an interface not supported.
    EXPECT_EQ(static_cast<uint32_t>(p.query(p.object, &out)), 0x80004002u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(p.addRef(p.object), 1u);
    // The same answer twice shows that the count never moves between calls.
    EXPECT_EQ(p.addRef(p.object), 1u);
  }
}

TEST_F(RoomsTest, NotifyAllRoomsAsksTheHostAndNeedsARoom) {
  // The count of rooms notified: 0 with no room, 0 when the host refuses notices, and 1 for the
  // single room once it takes them.
  EXPECT_EQ(tendril_->NotifyAllRooms(2), 0);  // no room
  MakeRoom("n");
  vantorel::SetRoomsTakeNotices(false);
  EXPECT_EQ(tendril_->NotifyAllRooms(2), 0);
  vantorel::SetRoomsTakeNotices(true);
  EXPECT_EQ(tendril_->NotifyAllRooms(2), 1);
}

TEST_F(RoomsTest, InitEmptiesTheCoEditFolderAndUninitRemovesIt) {
  const std::filesystem::path folder = CoEditFolder();
  // The folder must already exist here, before Init, for the checks below to mean anything.
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  {
    // A stray file shows that Init empties the folder rather than only creating it.
    std::FILE* f = std::fopen((folder / "left.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  EXPECT_TRUE(tendril_->Init());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_TRUE(tendril_->Uninit());
  // Uninit removes the folder itself, not just its contents, and the second Init below makes it
  // again, so the two can be called in turns.
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(tendril_->Init());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(RoomsTest, LocalAddressIsDottedOrEmpty) {
  const std::u16string address = tendril_->GetLocalAddress();
  // An empty address passes this loop as well as a dotted one.
  for (char16_t c : address) EXPECT_TRUE((c >= u'0' && c <= u'9') || c == u'.');
}

// Identifiers count for the whole process: a child starts from 0.
TEST(RoomIdentifiers, CountOnAcrossTendrilObjects) {
  // The parent re-runs this one test in a child process, where the id counter starts afresh, and
  // checks only that the child passed.
  if (!kx2test::InChild()) {
    auto child = kx2test::RunInChild("RoomIdentifiers.CountOnAcrossTendrilObjects");
    EXPECT_TRUE(child.Passed()) << child.output;
    return;
  }
  ITendril* first = GetTendrilInterface();
  EXPECT_EQ(first->GetMeetingManager()->CreateMeetingRoom("a"), 1);
  EXPECT_EQ(first->GetMeetingManager()->CreateMeetingRoom("b"), 2);
  first->Uninit();
  DestroyTendril();
  ITendril* second = GetTendrilInterface();
  // Uninit and destruction of the first object do not reset the counter: the third room gets 3.
  EXPECT_EQ(second->GetMeetingManager()->CreateMeetingRoom("c"), 3);
  second->Uninit();
  DestroyTendril();
}

TEST_F(RoomsTest, LookupsMatchTheLowerCaseNameExactly) {
  IMeetingRoom* mixed = MakeRoom("Project-Plan");
  IMeetingRoom* other = MakeRoom("other");
  ASSERT_NE(mixed, nullptr);
  // Names are stored lower-cased, so a room created as "Project-Plan" is stored as "project-plan".
  EXPECT_STREQ(mixed->GetInformationUnit()->GetWorkingRoomInfo()->GetRoomName(), "project-plan");
  struct Case {
    const char* name;
    IMeetingRoom* found;
  } cases[] = {{"project-plan", mixed}, {"Project-Plan", nullptr}, {"project", nullptr}, {"other", other},
               {"", nullptr},           {"project-plan2", nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(manager_->FindMeetingRoomByName(c.name), c.found) << c.name;
    // Where the lookup by name gives null, GetMeetingRoomId gives -1.
    const int id = c.found ? c.found->GetInformationUnit()->GetWorkingRoomInfo()->GetId() : -1;
    EXPECT_EQ(manager_->GetMeetingRoomId(c.name), id) << c.name;
  }
  // Rooms are walked in the order they were created, and the walk ends with null.
  EXPECT_EQ(manager_->GetFirstMeetingRoom(), mixed);
  EXPECT_EQ(manager_->GetNextMeetingRoom(mixed), other);
  EXPECT_EQ(manager_->GetNextMeetingRoom(other), nullptr);
  // A pointer that is not in the list is ignored and the list stays as it was.
  manager_->RemoveMeetingRoom(reinterpret_cast<IMeetingRoom*>(&cases));  // not in the list
  EXPECT_EQ(manager_->GetFirstMeetingRoom(), mixed);
  manager_->RemoveMeetingRoom(mixed);
  EXPECT_EQ(manager_->GetFirstMeetingRoom(), other);
  EXPECT_EQ(manager_->FindMeetingRoomByName("project-plan"), nullptr);
}

std::u16string OwnName(IMeetingRoom* room) {
  // The caller owns the returned buffer, so unique_ptr<char16_t[]> frees it with delete[] after
  // the text has been copied into the string.
  std::unique_ptr<char16_t[]> name(room->GetInformationUnit()->GetOwnMemberInfo()->GetUserName());
  return name.get();
}
std::u16string OwnResource(IMeetingRoom* room) {
  std::unique_ptr<char16_t[]> name(room->GetInformationUnit()->GetOwnMemberInfo()->GetResource());
  return name.get();
}

TEST_F(RoomsTest, OwnMemberComesFromTheAccountOrTheLocalAddress) {
  vantorel::SetCollabAccount(true, u"plainuser");
  EXPECT_EQ(OwnName(MakeRoom("a")), u"plainuser");
  // With an account, the own name is the part before the '@', with its non-ASCII characters kept,
  // and the resource is a fixed name.
  vantorel::SetCollabAccount(true, u"Jürgen.ß@example.org");
  IMeetingRoom* named = MakeRoom("b");
  EXPECT_EQ(OwnName(named), u"Jürgen.ß");
  EXPECT_EQ(OwnResource(named), u"Taloria");
  std::unique_ptr<char16_t[]> domain(named->GetInformationUnit()->GetOwnMemberInfo()->GetDomain());
  EXPECT_EQ(std::u16string(domain.get()), u"collab.test");
  // Without an account the address given here is ignored and the own name falls back to the local
  // address.
  vantorel::SetCollabAccount(false, u"ignored@example.org");
  EXPECT_EQ(OwnName(MakeRoom("c")), tendril_->GetLocalAddress());
}

TEST(RoomSettings, PublicMailUsersGetTheGoogleResource) {
  if (!kx2test::InChild()) {
    // The two variables are set only in the child, so they cannot reach the other tests of this
    // process.
    auto child =
        kx2test::RunInChild("RoomSettings.PublicMailUsersGetTheGoogleResource",
                            {{"KX2_TENDRIL_PUBLIC_MAIL", "mail.example"}, {"KX2_TENDRIL_DOMAIN", "chat.example"}});
    EXPECT_TRUE(child.Passed()) << child.output;
    return;
  }
  VtlGetApplication();
  ITendril* tendril = GetTendrilInterface();
  tendril->SetHostObject(vantorel::CollabHost());
  // An account in the public mail domain set by the first variable gets a resource with a suffix,
  // and its domain comes from the second variable, not from the account.
  vantorel::SetCollabAccount(true, u"someone@mail.example");
  IMeetingRoom* room =
      tendril->GetMeetingManager()->FindMeetingRoomById(tendril->GetMeetingManager()->CreateMeetingRoom("g"));
  EXPECT_EQ(OwnResource(room), u"Taloria_GOOGLE");
  std::unique_ptr<char16_t[]> domain(room->GetInformationUnit()->GetOwnMemberInfo()->GetDomain());
  EXPECT_EQ(std::u16string(domain.get()), u"chat.example");
  tendril->Uninit();
  DestroyTendril();
}

TEST_F(RoomsTest, QueueDropsOnlyARepeatOfTheNewestRecord) {
  TendrilUIEvent e;
  // Popping an empty queue leaves a record of type -1, which is how callers detect the end.
  ui_->PopUIEvent(&e);
  EXPECT_EQ(e.type, -1);
  EXPECT_EQ(ui_->IsUIEventQueueEmpty(), 1);
  const TendrilUIEvent a = MakeUIEvent(20, 1, 2, 5);
  const TendrilUIEvent b = MakeUIEvent(21, 1, 0, 1);
  // 5 | (3 << 16) = 0x30005 puts 3 into the record's third field, checked below, so this record
  // differs from a only there.
  const TendrilUIEvent aThird = MakeUIEvent(20, 1, 2, 5 | (3 << 16));  // differs in bytes 14-15 only
  struct Case {
    std::vector<TendrilUIEvent> pushed;
    size_t queued;
  } cases[] = {{{a, a}, 1}, {{a, b, a}, 3}, {{a, aThird}, 2}, {{b}, 1}};
  for (const Case& c : cases) {
    for (const TendrilUIEvent& pushed : c.pushed) ui_->PushUIEvent(pushed);
    EXPECT_EQ(ui_->IsUIEventQueueEmpty(), 0);
    // The drain empties the queue, so each case starts from an empty one.
    const std::vector<TendrilUIEvent> popped = Drain();
    ASSERT_EQ(popped.size(), c.queued);
    EXPECT_EQ(popped.front(), c.pushed.front());
  }
  EXPECT_EQ(aThird.third, 3);
  ui_->PushUIEvent(a);
  // ClearUIEvents empties the queue without popping.
  ui_->ClearUIEvents();
  EXPECT_EQ(ui_->IsUIEventQueueEmpty(), 1);
}

TEST_F(RoomsTest, StateFlagWordIsMadeOnFirstUseAndForgottenByUninit) {
  // Makes sure no flag word exists, whatever SetUp left.
  tendril_->Uninit();  // no word
  // Clearing with no word first creates one at 0 and returns a pointer to it, even though there
  // was nothing to clear.
  int* word = ui_->ClearStateFlags(0xFF);
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(*word, 0);
  EXPECT_EQ(*ui_->SetStateFlags(0x6), 0x6);
  // 0x6 with bit 0x2 cleared leaves 0x4.
  EXPECT_EQ(*ui_->ClearStateFlags(0x2), 0x4);
  EXPECT_EQ(ui_->GetStateFlags(), 0x4);
  tendril_->Uninit();
  // Uninit forgets the word, and reading with no word gives 0.
  EXPECT_EQ(ui_->GetStateFlags(), 0);
  EXPECT_TRUE(ui_->AcceptAll(1, 2, 3, 4));
  // Only the low byte is kept: 0x1FF is stored as 0xFF. Each setter returns the service, so the
  // get can be chained.
  EXPECT_EQ(ui_->SetHostFlag(0x1FF)->GetHostFlag(), 0xFF);
  EXPECT_EQ(ui_->SetHostValue(-9)->GetHostValue(), -9);
}

TEST_F(RoomsTest, DocumentStateFollowsTheWholeChain) {
  // The state is asked of the host, then of its document; if either is missing the answer is 0.
  EXPECT_EQ(ui_->QueryHostDocumentState(), 0);  // no document
  vantorel::SetCollabDocument(true, 7);
  EXPECT_EQ(ui_->QueryHostDocumentState(), 7);
  // Clearing the host object breaks the chain and the answer falls back to 0, even with a document
  // open.
  tendril_->SetHostObject(nullptr);
  EXPECT_EQ(ui_->QueryHostDocumentState(), 0);
}

TEST_F(RoomsTest, InformationUnitKeepsMembersByNumber) {
  IMeetingRoom* room = MakeRoom("m");
  IInformationUnit* info = room->GetInformationUnit();
  // A fresh room counts its own member, so the count is 1 and the unit reports being alone.
  EXPECT_EQ(info->GetConnectedUserCount(), 1);
  EXPECT_EQ(info->IsAlone(), 1);
  EXPECT_EQ(info->GetMemberNumber(u"nobody"), -1);
  IMemberInfo* own = info->GetOwnMemberInfo();
  own->SetNumber(4);
  own->SetUserName(u"me");
  // The own record is found by its number and name like any member.
  EXPECT_EQ(info->GetConnectedUser(4), own);
  EXPECT_EQ(info->GetMemberNumber(u"me"), 4);

  // Two names in another script stay apart (UTF-8, not the ANSI code page).
  const int ownNumber = own->GetNumber();
  struct Member {
    int number;
    const char16_t* name;
  } members[] = {{9, u"Анна"}, {2, u"Борис"}, {5, u"李"}};
  for (const Member& m : members) {
    // An information unit copies number and name from any member record.
    IMemberInfo* record = info->GetConnectedUser(ownNumber);
    const int savedNumber = record->GetNumber();
    std::unique_ptr<char16_t[]> savedName(record->GetUserName());
    record->SetNumber(m.number);
    record->SetUserName(m.name);
    info->AddConnectedUser(record);
    record->SetNumber(savedNumber);
    record->SetUserName(savedName.get());
  }
  // The own member plus the three added make 4.
  EXPECT_EQ(info->GetConnectedUserCount(), 4);
  EXPECT_EQ(info->IsAlone(), 0);
  EXPECT_EQ(info->GetMemberNumber(u"Анна"), 9);
  EXPECT_EQ(info->GetMemberNumber(u"Борис"), 2);
  // A prefix of a name finds no one.
  EXPECT_EQ(info->FindConnectedUserByName(u"Бори"), nullptr);
  IMemberInfo* first = info->GetFirstConnectedUser();
  ASSERT_NE(first, nullptr);
  // The walk goes in rising number order, 2, 5 then 9, and does not include the own record
  // numbered 4.
  EXPECT_EQ(first->GetNumber(), 2);
  EXPECT_EQ(info->GetNextConnectedUser(first)->GetNumber(), 5);
  EXPECT_EQ(info->GetNextConnectedUser(info->GetConnectedUser(9)), nullptr);
  EXPECT_TRUE(info->RemoveConnectedUser(5));
  // A number already removed gives false.
  EXPECT_FALSE(info->RemoveConnectedUser(5));
  info->GetWorkingRoomInfo()->SetSecondNumber(8);
  // Clearing keeps the own member, so the count returns to 1, and resets the room's second number
  // to 0.
  info->ClearConnectedUsers();
  EXPECT_EQ(info->GetConnectedUserCount(), 1);
  EXPECT_EQ(info->GetWorkingRoomInfo()->GetSecondNumber(), 0);
}

TEST_F(RoomsTest, MemberNamesMatchOnlyWholeAndExact) {
  IInformationUnit* info = MakeRoom("m")->GetInformationUnit();
  IMemberInfo* own = info->GetOwnMemberInfo();
  own->SetNumber(1);
  own->SetUserName(u"jos\u00e9");
  IMemberInfo* record = info->GetConnectedUser(1);
  record->SetNumber(2);
  record->SetUserName(u"jose");
  info->AddConnectedUser(record);  // the unit keeps its own copy
  record->SetNumber(1);
  record->SetUserName(u"jos\u00e9");
  const struct {
    const char16_t* name;
    int number;
  } cases[] = {{u"jose", 2},  {u"jos\u00e9", 1},  {u"jos", -1},       {u"josef", -1},
               {u"Jose", -1}, {u"jos\u00c9", -1}, {u"jos\u0165", -1}, {u"", -1}};
  // The failure message shows the first three code units of the name, each narrowed to one byte.
  for (const auto& c : cases) EXPECT_EQ(info->GetMemberNumber(c.name), c.number) << std::string(c.name, c.name + 3);
  EXPECT_EQ(info->FindConnectedUserByName(u"jose")->GetNumber(), 2);
  EXPECT_EQ(info->FindConnectedUserByName(u"jos\u00e9"), nullptr);  // the own record is not a connected user
}

TEST_F(RoomsTest, WorkingInformationCopiesWithinCapacityAndPushes25Then1) {
  IMeetingRoom* target = MakeRoom("target");
  IMeetingRoom* source = MakeRoom("source");
  IWorkingRoomInfo* from = source->GetInformationUnit()->GetWorkingRoomInfo();
  from->SetTitle(std::u16string(300, u't').c_str());
  // Each field is cut to its capacity: a title of 300 keeps 254 characters, a short text of 18
  // keeps 15, and a room name of 80 keeps 63, lower-cased.
  EXPECT_EQ(std::u16string(from->GetTitle()).size(), 254u);
  from->SetShortText(u"0123456789abcdefgh");
  EXPECT_EQ(std::u16string(from->GetShortText()), u"0123456789abcde");
  from->SetRoomName(std::string(80, 'N').c_str());
  EXPECT_EQ(std::string(from->GetRoomName()), std::string(63, 'n'));
  from->SetFirstNumber(11);
  from->SetOwnerValue(0x1234);
  from->SetExtraNumber(5);
  IWorkingRoomInfo* to = target->GetInformationUnit()->GetWorkingRoomInfo();
  // The target's extra number is not copied over, as the check below shows.
  to->SetExtraNumber(77);
  // Discards the events of the two room creations, so only the copy's events remain.
  Drain();
  EXPECT_EQ(target->GetInformationUnit()->SetWorkingRoomInfo(from), 1);
  EXPECT_EQ(to->GetExtraNumber(), 77);
  // The target takes the source's id along with the other copied fields.
  EXPECT_EQ(to->GetId(), from->GetId());
  EXPECT_EQ(to->GetFirstNumber(), 11);
  EXPECT_EQ(to->GetOwnerValue(), 0x1234);
  EXPECT_EQ(std::u16string(to->GetTitle()).size(), 254u);
  const std::vector<TendrilUIEvent> events = Drain();
  // A copy pushes exactly two events for the copied id: 25 first, then 1.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], MakeUIEvent(25, from->GetId()));
  EXPECT_EQ(events[1], MakeUIEvent(1, from->GetId()));
}

TEST_F(RoomsTest, RoomFlagsAndUnits) {
  IMeetingRoom* room = MakeRoom("f");
  // Any non-zero value is stored as 1 and answered with true; 0 is answered with false.
  EXPECT_TRUE(room->SetFirstFlag(5));
  EXPECT_EQ(room->GetFirstFlag(), 1);
  EXPECT_FALSE(room->SetFirstFlag(0));
  // Only the low byte is kept: 0x102 becomes 2.
  EXPECT_EQ(room->SetThirdFlag(0x102)->GetThirdFlag(), 2);
  EXPECT_EQ(room->GetSecondFlag(), 0);
  EXPECT_EQ(room->GetTendril(), tendril_);
  ICollaborationUnit* unit = room->GetCollaborationUnit();
  RecordingSender sender;
  // The room's packets now go to the recording sender instead of a link.
  ASSERT_TRUE(TDRL_SetRoomSenderForTest(room, &sender));
  EXPECT_EQ(unit->SetCoEditing(1)->IsCoEditing(), 1);
  unit->StartCoEdit(true);
  EXPECT_EQ(unit->IsStarted(), 1);
  unit->EndCoEdit();
  EXPECT_EQ(unit->IsStarted(), 0);
  EXPECT_TRUE(sender.sent.empty());  // co-editing start and end send nothing
  // The room outlives this local sender until TearDown, so it is detached before the sender is
  // destroyed.
  TDRL_SetRoomSenderForTest(room, nullptr);
}

TEST_F(RoomsTest, SyncBookFinishedCarriesRoomAndUserName) {
  // The account is set before the room is made, because the own user name is fixed when the room
  // is created.
  vantorel::SetCollabAccount(true, u"ann@example.org");
  IMeetingRoom* room = MakeRoom("Room");
  RecordingSender sender;
  ASSERT_TRUE(TDRL_SetRoomSenderForTest(room, &sender));
  EXPECT_TRUE(room->NotifySyncBookFinished());
  ASSERT_EQ(sender.sent.size(), 1u);
  const std::vector<unsigned char> expected = {34,  0,   0,   0, 0,   0, 0,   0, 13,  0, 0, 0, 'r',
                                               'o', 'o', 'm', 0, 'a', 0, 'n', 0, 'n', 0, 0, 0};
  // The whole packet is compared, header included; the room's name goes out lower-cased, as
  // stored.
  EXPECT_EQ(sender.sent[0], expected);
  TDRL_SetRoomSenderForTest(room, nullptr);
  EXPECT_TRUE(room->NotifySyncBookFinished());  // no client: goes nowhere
}

// The reactor thread pushes and looks rooms up while the host's thread pops, creates and
// removes rooms.
TEST_F(RoomsTest, PushesAndLookupsRaceCreationAndRemoval) {
  std::atomic<bool> stop{false};
  std::atomic<int> pushed{0};
  // Each worker tags its records with its seed and a running number, so no push repeats the newest
  // record and none is dropped as a repeat.
  auto worker = [&](int seed) {
    int n = 0;
    while (!stop.load()) {
      ui_->PushUIEvent(MakeUIEvent(1, seed, n++));
      manager_->FindMeetingRoomByName("busy");
      manager_->GetMeetingRoomId("busy");
      ui_->IsUIEventQueueEmpty();
      pushed.fetch_add(1);
    }
  };
  std::thread a(worker, 1), b(worker, 2);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int i = 0; i < 200 && std::chrono::steady_clock::now() < deadline; ++i) {
    // The workers look up the name "busy", so their lookups race this room's creation and removal.
    IMeetingRoom* room = MakeRoom("busy");
    // A bounded pop: two pushers can outpace one popper, and an unbounded drain would then
    // never end.
    for (int popped = 0; popped < 10000; ++popped) {
      TendrilUIEvent e;
      ui_->PopUIEvent(&e);
      // Type -1 means the queue is empty for now.
      if (e.type == -1) break;
    }
    manager_->RemoveMeetingRoom(room);
  }
  // The workers may have been starved while rooms came and went on a loaded machine: give
  // them their own, longer deadline to reach the count rather than the room loop's.
  const auto pushDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (pushed.load() < 1000 && std::chrono::steady_clock::now() < pushDeadline) std::this_thread::yield();
  // The workers are stopped and joined before the last drain, so nothing is pushed after it.
  stop.store(true);
  a.join();
  b.join();
  Drain();
  // Every room made in the loop was removed.
  EXPECT_EQ(manager_->GetFirstMeetingRoom(), nullptr);
  EXPECT_GE(pushed.load(), 1000);
}

TEST_F(RoomsTest, ChatMessagesGoAs21OrAs22WithAnAddressee) {
  IMeetingRoom* room = MakeRoom("chat");
  RecordingSender sender;
  ASSERT_TRUE(TDRL_SetRoomSenderForTest(room, &sender));
  IChatMessageQueue* chat = room->GetChatMessageQueue();
  const LONG first = 3, second = -2, addressee = 7;
  // A message without an addressee goes as type 21: first value, second value, text and name.
  IVtlChatMessage* plain = vantorel::CreateChatMessage({&first, &second, nullptr, u"hi", u"Ann"});
  EXPECT_EQ(chat->SendChatMessage(plain), 1u);  // the host's own reference is left
  // With an addressee it goes as type 22: the addressee first, 0 for the missing first value, and
  // an empty name for the missing one.
  IVtlChatMessage* addressed = vantorel::CreateChatMessage({nullptr, &second, &addressee, u"psst", nullptr});
  chat->SendChatMessage(addressed);
  // Sending did not take over the host's references, so they are released here.
  plain->Release();
  addressed->Release();
  ASSERT_EQ(sender.sent.size(), 2u);
  const std::vector<unsigned char> body21 = Bytes().Int(3).Int(-2).Wide(u"hi").Wide(u"Ann").data;
  const std::vector<unsigned char> body22 = Bytes().Int(7).Int(0).Int(-2).Wide(u"psst").Wide(u"").data;
  // Each packet is built as type, a 0, then the body's length, followed by the body itself.
  std::vector<unsigned char> packet21 = Bytes().Int(21).Int(0).Int(static_cast<int32_t>(body21.size())).data;
  packet21.insert(packet21.end(), body21.begin(), body21.end());
  std::vector<unsigned char> packet22 = Bytes().Int(22).Int(0).Int(static_cast<int32_t>(body22.size())).data;
  packet22.insert(packet22.end(), body22.begin(), body22.end());
  EXPECT_EQ(sender.sent[0], packet21);
  EXPECT_EQ(sender.sent[1], packet22);
  TDRL_SetRoomSenderForTest(room, nullptr);
}

TEST_F(RoomsTest, ChatQueueKeepsCopiesInArrivalOrder) {
  IChatMessageQueue* chat = MakeRoom("c")->GetChatMessageQueue();
  EXPECT_EQ(chat->GetFrontMessage(), nullptr);
  chat->DropFrontMessage();  // empty: nothing happens
  {
    TDRL::ChatMessageInfo one(u"a", u"b", u"c", 5);
    TDRL::ChatMessageInfo empty;
    // The originals go out of scope at the end of this block, so anything the queue kept must be
    // its own copies.
    chat->AppendMessage(&one);
    chat->AppendMessage(&empty);
  }  // the queue keeps its own copies
  IChatMessageInfo* front = chat->GetFrontMessage();
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(std::u16string(front->GetThirdText()), u"c");
  EXPECT_EQ(front->GetKind(), 5);
  chat->DropFrontMessage();
  ASSERT_NE(chat->GetFrontMessage(), nullptr);
  // A default-constructed message has kind 2 and empty texts.
  EXPECT_EQ(chat->GetFrontMessage()->GetKind(), 2);
  EXPECT_EQ(std::u16string(chat->GetFrontMessage()->GetFirstText()), u"");
  chat->DropFrontMessage();
  EXPECT_EQ(chat->GetFrontMessage(), nullptr);
  // Messages left in a room go with it.
  TDRL::ChatMessageInfo left(u"x", u"y", u"z", 1);
  chat->AppendMessage(&left);
}

}  // namespace

}  // namespace rooms_test
