// Two rooms in one process wired back to back: what one sends reaches the other's receivers
// as the network would hand it over, over two documents of the host stand-in; attachments go
// through the HTTP test server.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <kx2/PathMap.h>
#include <kx2test/PeerLauncher.h>
#include <tendril/packet.h>
#include <tendril/rooms_testing.h>
#include <tendril/tendril_interfaces.h>
#include <vantorel/collab_book.h>
#include <vantorel/collab_host.h>
#include <hostapi/exports.h>
#include <vantorel/host_api.h>
#include <vantorel/object_census.h>

#include "recording_sender.h"

namespace rooms_two_rooms_test {

namespace {

namespace fs = std::filesystem;

// Keeps every item packet for the other room's receiver; Deliver hands them over for the
// record's selector, rebuilt from their bytes as a link would (after the send, as a link does).
class BackToBack : public TDRL::ISender {
 public:
  // Keeps the whole packet, header and body, and reports success; nothing reaches the peer until
  // Deliver.
  bool Send(TDRL::Packet& packet) override {
    sent.emplace_back(packet.Data(), packet.Data() + packet.TotalSize());
    return true;
  }
  void Deliver() {
    // The index of what has been handed over makes repeated calls pass on only packets sent since
    // the last one.
    for (; delivered < sent.size(); ++delivered) Hand(sent[delivered]);
  }
  void Hand(const std::vector<unsigned char>& bytes) {
    TDRL::Packet received;
    // The 12-byte header gives the type at offset 0 and a second value at offset 4; the body
    // follows it.
    TDRL::CreatePacket(TDRL::LoadInt32LE(bytes.data()), TDRL::LoadInt32LE(bytes.data() + 4), bytes.data() + 12,
                       static_cast<int32_t>(bytes.size() - 12), received);
    ItemSelector selector;
    // The record's selector sits at a fixed offset in the body, read as four little-endian ints.
    for (int i = 0; i < 4; ++i) selector.values[i] = TDRL::LoadInt32LE(bytes.data() + 12 + 788 + 4 * i);
    // With no peer set, the packet is dropped.
    if (peer) TDRL_ReceiveItemPacketForTest(peer, selector, received);
  }
  IMeetingRoom* peer = nullptr;
  size_t delivered = 0;
  std::vector<std::vector<unsigned char>> sent;
};

// A member record naming a user of the other room.
class Member : public IMemberInfo {
 public:
  Member(int number, std::u16string name) : number_(number), name_(std::move(name)) {}
  int GetNumber() override { return number_; }
  void SetNumber(int number) override { number_ = number; }
  // Returns a new[] buffer that the caller frees; the domain and resource return the same name.
  char16_t* GetUserName() override {
    auto* out = new char16_t[name_.size() + 1];
    std::copy(name_.begin(), name_.end(), out);
    out[name_.size()] = 0;
    return out;
  }
  void SetUserName(const char16_t* name) override { name_ = name; }
  char16_t* GetDomain() override { return GetUserName(); }
  void SetDomain(const char16_t*) override {}
  char16_t* GetResource() override { return GetUserName(); }
  void SetResource(const char16_t*) override {}

 private:
  int number_;
  std::u16string name_;
};

class TwoRoomsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps runs in parallel processes apart; the server keeps
    // its files under "server".
    folder_ = fs::path(testing::TempDir()) / ("two-rooms-" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "server");
    server_ = kx2test::PeerProcess::StartPythonPeer("http_server.py", {(folder_ / "server").string()});
    ASSERT_TRUE(server_) << "the HTTP test server did not start";
    ::setenv("KX2_TENDRIL_HTTP", ("127.0.0.1:" + std::to_string(server_->Port())).c_str(), 1);

    VtlGetApplication();
    // Documents left open by an earlier test would shift the numbers of the two opened below.
    vantorel::CloseAllDocuments();
    vantorel::SetCollabAccount(true, u"ann@example.org");
    // Both documents get the same two topics, so the same topic path gives the same selector in
    // each.
    for (int* doc : {&docA_, &docB_}) {
      *doc = vantorel::OpenDocument();
      ASSERT_TRUE(vantorel::AddTopic(*doc, {}, u"Day 1"));
      ASSERT_TRUE(vantorel::AddTopic(*doc, {}, u"Day 2"));
    }
    tendril_ = GetTendrilInterface();
    tendril_->SetHostObject(vantorel::CollabHost());
    IXmppMeetingManager* manager = tendril_->GetMeetingManager();
    roomA_ = manager->FindMeetingRoomById(manager->CreateMeetingRoom("trip"));
    // Both rooms share one name as the two ends of one meeting; their ids still differ.
    roomB_ = manager->FindMeetingRoomById(manager->CreateMeetingRoom("trip"));
    // Each room's link delivers to the other room, and each sees the other's member number as a
    // connected user.
    Wire(roomA_, linkA_, roomB_, 1, u"ann", 2, u"bob", docA_);
    Wire(roomB_, linkB_, roomA_, 2, u"bob", 1, u"ann", docB_);
  }
  // A test that destroys the object itself nulls tendril_, and TearDown then skips it.
  void TearDown() override {
    if (tendril_) {
      tendril_->Uninit();
      DestroyTendril();
    }
    vantorel::DropCollabBooks();
    vantorel::CloseAllDocuments();
    vantorel::SetCollabAccount(false, u"");
    ::unsetenv("KX2_TENDRIL_HTTP");
  }

  void Wire(IMeetingRoom* room, BackToBack& link, IMeetingRoom* peer, int ownNumber, const char16_t* own,
            int otherNumber, const char16_t* other, int doc) {
    IInformationUnit* info = room->GetInformationUnit();
    // The records are locals; AddConnectedUser keeps its own copy of the member.
    Member self(ownNumber, own);
    info->SetOwnMemberInfo(&self);
    Member member(otherNumber, other);
    info->AddConnectedUser(&member);
    link.peer = peer;
    ASSERT_TRUE(TDRL_SetRoomSenderForTest(room, &link));
    // Ties the room's workbook sync to the host document it edits.
    room->GetWorkbookSyncManager()->SetBook(vantorel::CollabBook(doc));
  }

  fs::path folder_;
  std::unique_ptr<kx2test::PeerProcess> server_;
  int docA_ = 0, docB_ = 0;
  ITendril* tendril_ = nullptr;
  IMeetingRoom* roomA_ = nullptr;
  IMeetingRoom* roomB_ = nullptr;
  BackToBack linkA_, linkB_;
};

ItemSelector Selector(int doc, const std::vector<int>& path) {
  ItemSelector s;
  vantorel::TopicSelector(doc, path, reinterpret_cast<LONG*>(s.values));
  return s;
}

TEST_F(TwoRoomsTest, AnEditedTopicTextAppearsInTheOtherDocument) {
  const ItemSelector topic = Selector(docA_, {1});
  EXPECT_EQ(topic, Selector(docB_, {1}));  // the same map gives the same selectors
  EXPECT_NE(topic, Selector(docA_, {0}));

  const std::u16string text = u"Day 2: Sintra";
  // The first document is edited locally before the edit is sent, as the host would do.
  ASSERT_TRUE(vantorel::SetTopicText(docA_, {1}, text));
  vantorel::ItemData data(vantorel::kCollabTopicText, vantorel::EncodeTextValue(text));
  IItemSender* sender = roomA_->GetCoEditManager()->GetItemSender(topic);
  ASSERT_EQ(sender->BeginEdit(), 1);
  ASSERT_EQ(sender->SendItemData(&data), 1);
  EXPECT_TRUE(data.Sent());
  ASSERT_EQ(sender->EndEdit(), 1);
  // Delivery comes after EndEdit, as a link hands packets over only after the send.
  linkA_.Deliver();

  // Delivered packets wait in the receiver, and the second document changes only when
  // ForwardToCoEdit runs.
  EXPECT_EQ(vantorel::TopicText(docB_, {1}), u"Day 2");
  roomB_->ForwardToCoEdit(2);
  EXPECT_EQ(vantorel::TopicText(docB_, {1}), text);
  EXPECT_EQ(vantorel::TopicText(docB_, {0}), u"Day 1");
  EXPECT_EQ(vantorel::LastEditor(docB_, {1}), 1);  // the editor's member number

  // A lock by the first is recorded by the second's host.
  ASSERT_EQ(sender->LockTopic(topic, 1), 1);
  linkA_.Deliver();
  EXPECT_EQ(vantorel::LockHolder(docB_, reinterpret_cast<const LONG*>(topic.values)), 1);
}

TEST_F(TwoRoomsTest, AnAttachmentTravelsThroughTheHttpServer) {
  const ItemSelector topic = Selector(docA_, {0});
  const ItemSelector attachment{{0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10}};
  const fs::path own = folder_ / "own-attachment.bin";
  std::ofstream(own, std::ios::binary) << "the first host's own file";
  // Registers the host's own file for this attachment selector, under its Windows path.
  vantorel::AddAttachmentFile(reinterpret_cast<const LONG*>(attachment.values), kx2::ToWindowsPath(own.string()));

  roomA_->GetCoEditManager()->UploadAttachment(attachment, topic);
  // The upload goes on asynchronously, so the test waits for the server's line saying it stored
  // the file.
  ASSERT_TRUE(server_->WaitForLine([](const std::string& l) { return l.find("\"stored\"") != l.npos; }));
  EXPECT_TRUE(fs::exists(folder_ / "server" / "attachments" / "{01020304-0708-0506-0C0B-0A09100F0E0D}.tmp"));

  roomB_->GetCoEditManager()->DownloadAttachment(attachment, topic);
  // Handed over: the store holds its copy and the downloaded file is gone.
  std::vector<unsigned char> bytes;
  bool adopted = false;
  // The download also finishes later: polled until the host holds its copy and the room no longer
  // reports the downloaded file.
  auto handedOver = [&] {
    return vantorel::AttachmentBytes(reinterpret_cast<const LONG*>(attachment.values), &bytes, &adopted) && adopted &&
           !roomB_->GetCoEditManager()->IsAttachmentDownloaded(attachment, topic);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!handedOver() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(handedOver()) << "the download did not reach the file store";
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the first host's own file");

  // The object is destroyed here and tendril_ nulled so TearDown skips it; the host's own file
  // must survive the Uninit.
  tendril_->Uninit();
  DestroyTendril();
  tendril_ = nullptr;
  EXPECT_TRUE(fs::exists(own));
}

}  // namespace

}  // namespace rooms_two_rooms_test
