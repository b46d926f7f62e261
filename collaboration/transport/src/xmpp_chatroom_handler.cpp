// A room's XMPP chat room: packets sent as chunked messages, received chunks put together and handled.
#include <tendril/chat_transport.h>

#include <cctype>
#include <cstring>
#include <memory>

#include <kx2/Clock.h>
#include <tendril/link_readers.h>
#include <tendril/packet.h>
#include <tendril/packet_types.h>

#include "callback_service.h"
#include "debug_trace.h"
#include "item_sender.h"
#include "meeting_room.h"

namespace TDRL {
namespace {

// Unfinished chunk sequences older than this are forgotten.
constexpr uint32_t kStaleChunksMs = 5 * 60 * 1000;

uint32_t Now() { return static_cast<uint32_t>(Kx2ClockNow()); }

// The user a packet's member record names (types 24, 25, 39, 40); false when the packet has
// no such record or it does not read.
bool RecordUser(const Packet& packet, std::u16string& user) {
  const int32_t type = packet.Type();
  const bool record = type == kPacketEditMessage || type == kPacketEditInfo || type == kPacketLockTopic ||
                      type == kPacketLockTopicRequest;
  return record && PacketSenderUser(packet, user);
}

void Post(MeetingRoom* room, int32_t type, int32_t first, int32_t secondAndThird = 0) {
  const int id = room->Information().Working().GetId();
  room->GetTendril()->GetUIService()->PushUIEvent(MakeUIEvent(type, id, first, secondAndThird));
}

}  // namespace

std::string ChatRoomAddress(const std::string& roomName, const std::string& domain) {
  if (roomName.empty()) return {};
  std::string address;
  for (char c : roomName) {
    const auto u = static_cast<unsigned char>(c);
    // Characters an address's local part may not hold, and control characters.
    if (u < 0x20 || u == 0x7F || std::strchr(" \"&'/:<>@", c)) return {};
    address.push_back(static_cast<char>(std::tolower(u)));
  }
  return address + "@conference." + domain;
}

TendrilXmppChatroomHandler::TendrilXmppChatroomHandler(IMeetingRoom* room, ISender* self)
    : room_(dynamic_cast<MeetingRoom*>(room)), self_(self) {}

void TendrilXmppChatroomHandler::EnteredStatus(int status, const std::vector<std::string>& occupants,
                                               const std::string& ownNick) {
  if (status != 0 || !room_) return;
  ownNick_ = ownNick;
  InformationUnit& info = room_->Information();
  const int count = static_cast<int>(occupants.size());
  if (count == 0) {
    // The first in the room is its master and owns the book.
    room_->SetFirstFlag(1);
    Post(room_, kUIEventJoinedIdle, 1);
    const int asked = room_->GetWorkbookSyncManager()->RequestBookSync();
    room_->GetCollaborationUnit()->SetCoEditing(1);
    Post(room_, kUIEventSyncBook, asked == 1 ? 0 : 2, 1);
  }
  for (const std::string& nick : occupants) {
    MemberInfo member;
    member.SetNumber(nextNumber_++);
    member.Settings().user = nick;
    info.AddConnectedUser(&member);
  }
  info.Own().SetNumber(nextNumber_++);
  info.Working().SetSecondNumber(count + 1);
}

void TendrilXmppChatroomHandler::NicknameChosen(const std::string& nick) {
  if (room_) room_->Information().SetOwnNickname(nick);
}

void TendrilXmppChatroomHandler::Opened() {
  if (room_) room_->MarkOpened();
}

void TendrilXmppChatroomHandler::MakeWayKnown() {
  if (room_) room_->CoEdit().UndoRedo().SendNoSelection();
}

void TendrilXmppChatroomHandler::Renamed(const std::string& nick) {
  ownNick_ = nick;
  if (!room_) return;
  std::lock_guard hold(room_->Lock());
  room_->Information().SetOwnUserName(nick);
}

void TendrilXmppChatroomHandler::MemberEntered(const std::string& nick) {
  if (!room_) return;
  InformationUnit& info = room_->Information();
  const int number = nextNumber_++;
  MemberInfo member;
  member.SetNumber(number);
  member.Settings().user = nick;
  info.AddConnectedUser(&member);
  info.Working().SetSecondNumber(number);
  CoEditManager& coEdit = room_->CoEdit();
  coEdit.AwaitSync(number);
  if (room_->GetFirstFlag()) {
    if (!room_->GetWorkbookSyncManager()->GetBook()) {
      // No book to give: the newcomer is refused its synchronisation.
      {
        std::lock_guard roomHold(room_->Lock());
        PacketLockScope hold(PacketLock::Get());
        Packet refused;
        if (CreatePacket(kPacketSyncBookFailed, 0, nullptr, 0, refused)) {
          const char* name = info.Working().GetRoomName();
          refused.AppendBytes(std::strlen(name) + 1, name);
          const std::u16string user = Utf8ToWide(nick);
          refused.AppendWString(user.c_str(), user.size() + 1);
          room_->Collaboration().Queue(refused);
        }
      }
      info.RemoveConnectedUser(number);
      coEdit.EndAwaitSync(number);
      return;
    }
    // Every newcomer is announced, also while another one waits for its book: members joining
    // close together would otherwise never be given the map, nor anyone after them.
    Post(room_, kUIEventJoinedIdle, 2, number & 0xFFFF);
  }
  Post(room_, kUIEventMemberJoined, 0);
}

void TendrilXmppChatroomHandler::MemberExited(const std::string& nick) {
  reassembler_.DropSender(nick);
  bindings_.Release(nick);
  if (!room_) return;
  InformationUnit& info = room_->Information();
  const int number = info.GetMemberNumber(Utf8ToWide(nick).c_str());
  info.RemoveConnectedUser(number);
  // A member that leaves waits for no book.
  room_->CoEdit().EndAwaitSync(number);
  Post(room_, kUIEventMemberLeft, number);
}

void TendrilXmppChatroomHandler::MessageReceived(const ChatRoomMessage& message) {
  if (message.type != "groupchat" || message.delayed) return;
  const uint32_t now = Now();
  reassembler_.DropStale(now, kStaleChunksMs);
  Packet packet;
  if (reassembler_.Add(message.sender, message.body, now, packet) != ChunkReassembler::Result::kComplete) return;
  if (packet.Type() == kPacketRejected) return;
  if (message.sender == ownNick_) {
    // The room's echo of an own packet: only an edit's end is looked at, for its place in the
    // order the others receive edits.
    OwnEcho(packet);
    return;
  }
  // A member's nickname may be the part of its address the server assigned while its records
  // carry its own user name: each nickname is bound to the first user its records name, and a
  // record naming another user than its nickname's, one bound to another nickname, or another
  // present member is another member's edit or lock made up by this one.
  std::u16string named;
  if (RecordUser(packet, named)) {
    const std::u16string own = Utf8ToWide(ownNick_);
    auto namesOtherMember = [&](const std::u16string& user) {
      return user == own ||
             (user != Utf8ToWide(message.sender) && room_ && room_->Information().GetMemberNumber(user.c_str()) >= 0);
    };
    if (bindings_.Check(message.sender, named, namesOtherMember) != NicknameBindings::Verdict::kAccepted) {
      DebugTrace("chat packet naming another user than its sender's dropped");
      return;
    }
    if (room_) room_->Information().SetRecordUser(message.sender, WideToUtf8(named.c_str()));
  }
  if (othersPacket_) othersPacket_(message.sender, packet);
  // The handlers' answers have no link to close here; a receiver keeps the packet by taking
  // its block, and whatever is left goes with the packet.
  ClientModule::ClientCallbackServiceForIS::Instance().Dispatch(self_, packet);
}

void TendrilXmppChatroomHandler::OwnEcho(const Packet& packet) {
  if (!room_ || packet.Type() != kPacketEditMessage) return;
  const int32_t kind = packet.EditKind();
  if (kind != kEditBegin && kind != kEditEnd) return;
  if (packet.DataSize() < kPacketHeaderSize + kMemberRecordSize) return;
  const unsigned char* record = packet.Data() + kPacketHeaderSize + kRecordItemOffset;
  ItemSelector selector;
  for (int i = 0; i < 4; ++i) selector.values[i] = LoadInt32LE(record + 4 * i);
  std::shared_ptr<ItemSender> own = room_->CoEdit().FindSender(selector);
  if (!own) return;
  // The begin's tick count: the end that follows it on this way is that edit's.
  const bool hasTick = packet.DataSize() >= kPacketHeaderSize + kMemberRecordSize + 8;
  const int32_t tick = hasTick ? LoadInt32LE(packet.Data() + kPacketHeaderSize + kMemberRecordSize + 4) : 0;
  ItemReceiveManager& receiver = own->Receiver();
  // Whatever way the own edit took first, its place in the room's order is where every
  // occupant, a member on the room alone included, takes it.
  if (kind == kEditEnd) {
    receiver.OwnEndReflected();
  } else if (hasTick) {
    receiver.OwnBeginReflected(tick);
  }
  uint32_t wayEpoch = 0;
  {
    // While the link is open the room's own edits go on it, and the chat room's echoes are of
    // edits sent before it opened; the link opens under the way lock.
    std::lock_guard way(room_->Ways().WayLock());
    if (linkOpen_ && linkOpen_()) return;
    wayEpoch = room_->Ways().EchoEpoch();
  }
  if (kind == kEditEnd) {
    receiver.OwnEditEchoed(wayEpoch, ItemReceiveManager::kWayChat);
  } else if (hasTick) {
    receiver.OwnBeginEchoed(tick, ItemReceiveManager::kWayChat);
  }
}

bool ChatPacketSender::Send(Packet& packet) {
  // While some occupant of the room does not read the link, what the link takes goes to the
  // room as well (its text is taken first: the link takes the block); a member on both ways
  // drops the second copy.
  const bool both = chat_ && chat_->InRoom() && chat_->OthersOffLink() && packet.IsUsable();
  std::string text;
  ChatOutbox::Shape shape = paced_ ? ChatOutbox::Describe(packet) : ChatOutbox::Shape();
  if (both) text = EncodePacketText(packet);
  const bool linked = link_ && link_(packet);
  if (linked && !both) return true;
  shape.copy = linked;
  const uint32_t counter = ++counter_;
  if (!linked) {
    // Not in the room: the packet is dropped, the counter still advances.
    if (!chat_ || !chat_->InRoom() || !packet.IsUsable()) {
      if (dropped_) dropped_();
      return true;
    }
    text = EncodePacketText(packet);
    wentChatAlone_ = true;
  }
  std::vector<std::string> chunks = MakeChunks(counter, text);
  if (paced_) {
    outbox_.Queue(shape, std::move(chunks));
    chat_->Wake();
    return true;
  }
  for (const std::string& chunk : chunks) chat_->SendGroupChat(chunk);
  return true;
}

}  // namespace TDRL
