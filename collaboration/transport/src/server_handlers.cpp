// The server message handlers, one class per packet type, each reading its packet with the checked readers.
#include "server_handlers.h"

#include <string>
#include <string_view>

#include <tendril/packet_types.h>
#include <win/types.h>

#include "debug_trace.h"
#include "handler_scope.h"
#include "item_sender.h"
#include "meeting_room.h"

namespace TDRL::ClientModule {
namespace {

void Trace(const char* text) { DebugTrace(text); }

// Copies the four 32-bit values one by one, so the wire's item selector and the book's selector
// keep the same order of values.
ItemSelector ToSelector(const Int32Quad& quad) {
  ItemSelector selector;
  for (int i = 0; i < 4; ++i) selector.values[i] = quad.values[i];
  return selector;
}

std::u16string_view RecordUser(const MemberRecord& record) {
  return std::u16string_view(record.userName);  // terminated within its 260 units (checked)
}

// The char-pointer constructor measures to the first zero byte, so the view covers the room name
// only up to its terminator.
std::string_view RecordRoom(const MemberRecord& record) { return std::string_view(record.roomName); }

// The state flags and tick count behind the record of an edit's begin.
bool ReadBeginTick(const Packet& packet, int32_t& state, int32_t& tick) {
  // The begin's state and tick follow directly after the member record as two little-endian 32-bit
  // values, at `at` and `at + 4`. A packet shorter than `at + 8` bytes returns false and leaves
  // both outputs untouched.
  constexpr size_t at = kPacketHeaderSize + kMemberRecordSize;
  if (!packet.Data() || packet.TotalSize() < at + 8) return false;
  state = LoadInt32LE(packet.Data() + at);
  tick = LoadInt32LE(packet.Data() + at + 4);
  return true;
}

// The room name and user name at the head of the synchronisation packets.
struct Head {
  std::string_view room;
  WideText user;
};

// The room is read first; `&&` skips the user when the room does not read. The read position ends
// past both, where each caller reads its further fields.
bool ReadHead(Packet& packet, Head& head) {
  return packet.ReadNarrowString(head.room) && packet.ReadWideString(head.user);
}

}  // namespace

// Nothing is read and 0 is returned, so the packet is taken and dropped.
int ClientOpeningIS::Service() { return 0; }

int EnforceMasterChanged::Service() { return 0; }

// The name is read without the packet lock. An unknown room changes nothing; a known one gets its
// first flag set to 1, the same mark the chat handler gives the first member of a room.
int EnforceYouAreMaster::Service() {
  std::string_view name;
  if (!packet_->ReadNarrowString(name)) return 0;
  RoomScope scope(name, sender_);
  if (scope) scope.room()->SetFirstFlag(1);
  return 0;
}

// Own edits that come back only record where their begin or end lands. Others' item edits go to
// the peer sender's receiver, and attachment edits go to its downloads. A record that does not
// read, an unknown room, or a kind of neither family returns -1; when Dispatch passes that on,
// DoService fails and handle_input ends the link.
int EnforceSendingEditMessage::Service() {
  MemberRecord record;
  {
    PacketLockScope hold(PacketLock::Get());
    if (!packet_->ReadMemberRecord(record)) return -1;
    // Rewound after the record is read, so the receivers below read the whole packet again from
    // its head.
    packet_->RewindRead();
  }
  RoomScope scope(RecordRoom(record), sender_);
  if (!scope) {
    Trace("return FAILED");
    return -1;
  }
  const ItemSelector selector = ToSelector(record.itemSelector);
  const int32_t kind = packet_->EditKind();
  if (scope.IsLocalUser(RecordUser(record))) {
    Trace("own edit message came back");
    // The end of an own edit marks its place in the order the others receive edits.
    // It comes on the reactor's thread after the link opened, and the link closes on that
    // thread too: the room's epoch is the link's.
    if (kind == kEditBegin || kind == kEditEnd) {
      if (std::shared_ptr<ItemSender> own = scope.room()->CoEdit().FindSender(selector)) {
        if (kind == kEditEnd) {
          own->Receiver().OwnEditEchoed(scope.room()->Ways().EchoEpoch(), Way());
        } else if (int32_t state = 0, tick = 0; ReadBeginTick(*packet_, state, tick)) {
          own->Receiver().OwnBeginEchoed(tick, Way());
        }
      }
    }
    return 0;
  }
  ItemReceiverBase* receiver = nullptr;
  // The sender is held while its receiver works: a rebuild on another thread does not delete it.
  std::shared_ptr<ItemSender> sender;
  const bool known = IsItemEditKind(kind) || IsAttachmentEditKind(kind);
  if (known) sender = scope.room()->CoEdit().PeerSender(selector);
  if (known && !sender) {
    // An item the book lacks while many such wait already: dropped, the link kept.
    Trace("edit of an unknown item dropped");
    return 0;
  }
  // Item edits return here, so `receiver` is only ever set on the attachment path.
  if (IsItemEditKind(kind)) {
    return sender->Receiver().ReceiveOn(*packet_, Way()) ? 0 : -1;
  } else if (IsAttachmentEditKind(kind)) {
    receiver = &sender->Downloads();
  }
  // Reached only for kinds outside both families.
  if (!receiver) {
    Trace("return FAILED");
    return -1;
  }
  return receiver->Receive(*packet_) ? 0 : -1;
}

// Every outcome returns 0: an unreadable packet, a non-attachment argument, an unknown room or an
// unknown item is ignored. The skipped value is only read past, to reach the answer value.
int EnforceEditInfoReceived::Service() {
  MemberRecord record;
  int32_t skipped = 0, value = 0;
  {
    PacketLockScope hold(PacketLock::Get());
    if (!packet_->ReadMemberRecord(record) || !packet_->ReadInt32(skipped) || !packet_->ReadInt32(value)) return 0;
  }
  const int32_t argument = packet_->Argument();
  // The argument is tested after the reads, so even an ignored packet must carry a full record and
  // two values.
  if (!IsAttachmentEditKind(argument)) return 0;
  RoomScope scope(RecordRoom(record), sender_);
  if (!scope) return 0;
  if (std::shared_ptr<ItemSender> sender = scope.room()->CoEdit().PeerSender(ToSelector(record.itemSelector)))
    sender->Attachments().OnTransferAnswer(value);
  return 0;
}

// The pair's two values and the quad's selector go to SetItemValue as they are read; an unknown
// room drops them.
int EnforceRestartHistory::Service() {
  std::string_view name;
  Int32Pair pair;
  Int32Quad quad;
  {
    PacketLockScope hold(PacketLock::Get());
    if (!packet_->ReadNarrowString(name) || !packet_->ReadInt32Pair(pair) || !packet_->ReadInt32Quad(quad)) return 0;
  }
  RoomScope scope(name, sender_);
  if (scope) scope.room()->CoEdit().SetItemValue(ToSelector(quad), pair.first, pair.second);
  return 0;
}

// A query from another member, answered with the queue's result. Own queries and unknown rooms are
// ignored.
int EnforceSyncRedoPos::Service() {
  Head head;
  Int32Quad quad;
  Int32Pair pair;
  uint8_t flag = 0;
  {
    PacketLockScope hold(PacketLock::Get());
    if (!ReadHead(*packet_, head) || !packet_->ReadInt32Quad(quad) || !packet_->ReadInt32Pair(pair) ||
        !packet_->ReadByte(flag)) {
      return 0;
    }
  }
  RoomScope scope(head.room, sender_);
  // Kept as a string because the answer below is built from its buffer after the packet lock is
  // released.
  const std::u16string user = head.user.ToString();
  if (!scope || scope.IsLocalUser(user)) return 0;
  const int queued =
      scope.room()->CoEdit().GetUndoRedoSyncManager()->QueueRedoPos(ToSelector(quad), pair.first, pair.second, flag, 0);
  // The answer: the same room, user, selector and pair, and the queue's answer.
  std::lock_guard roomHold(scope.room()->Lock());
  // The room lock is taken before the packet lock while the answer is built and sent.
  PacketLockScope hold(PacketLock::Get());
  Packet answer;
  if (!CreatePacket(kPacketSyncRedoPosResult, 0, nullptr, 0, answer)) return 0;
  // The room goes out as its bytes plus a zero byte, and the user as its units plus the terminator
  // (`size() + 1`).
  answer.AppendBytes(head.room.size(), head.room.data()).AppendByte(0);
  answer.AppendWString(user.c_str(), user.size() + 1);
  answer.AppendInt32Quad(quad);
  // The length field is written after the quad, so the pair and the result byte follow it
  // unmeasured. Only the result's low byte is sent: 0x1FF becomes 0xFF.
  answer.WriteLengthField();
  answer.AppendInt32Pair(pair).AppendByte(static_cast<uint8_t>(queued & 0xFF));
  scope.Send(answer);
  return 0;
}

// Applies a query's result when it names the local user. The skipped pair is only read past.
int EnforceSyncRedoPosResult::Service() {
  Head head;
  Int32Quad quad;
  Int32Pair skipped;
  uint8_t first = 0, second = 0;
  {
    PacketLockScope hold(PacketLock::Get());
    if (!ReadHead(*packet_, head) || !packet_->ReadInt32Quad(quad) || !packet_->ReadInt32Pair(skipped) ||
        !packet_->ReadByte(first)) {
      return 0;
    }
    // Sent with one byte, read with two: a missing second byte reads 0.
    if (!packet_->ReadByte(second)) second = 0;
  }
  RoomScope scope(head.room, sender_);
  if (!scope || !scope.IsLocalUser(head.user.ToString())) return 0;
  // The bytes are passed as signed in the order second, first. For example, a first byte of 0xFF
  // arrives as -1, and a missing second byte as 0.
  scope.room()->CoEdit().GetUndoRedoSyncManager()->ApplyRedoPosResult(ToSelector(quad), static_cast<int8_t>(second),
                                                                      static_cast<int8_t>(first));
  return 0;
}

// Another member's selection makes this client ask for its redo position; own selections are
// ignored.
int EnforceSyncSelectedID::Service() {
  Head head;
  Int32Quad quad;
  Int32Pair pair;
  {
    PacketLockScope hold(PacketLock::Get());
    if (!ReadHead(*packet_, head) || !packet_->ReadInt32Quad(quad) || !packet_->ReadInt32Pair(pair)) return 0;
  }
  RoomScope scope(head.room, sender_);
  if (!scope || scope.IsLocalUser(head.user.ToString())) return 0;
  scope.room()->CoEdit().GetUndoRedoSyncManager()->QueryRedoPos(ToSelector(quad), pair.first, pair.second);
  return 0;
}

// Sent to the local user: it becomes master, asks for the book, turns co-editing on and tells the
// UI (first 0, second 1). It then answers with a finished packet naming the same room and user.
int EnforceSyncBook::Service() {
  Head head;
  {
    PacketLockScope hold(PacketLock::Get());
    if (!ReadHead(*packet_, head)) return 0;
  }
  RoomScope scope(head.room, sender_);
  const std::u16string user = head.user.ToString();
  if (!scope || !scope.IsLocalUser(user)) return 0;
  MeetingRoom* room = scope.room();
  room->SetFirstFlag(1);
  room->GetWorkbookSyncManager()->RequestBookSync();
  room->GetCollaborationUnit()->SetCoEditing(1);
  scope.Post(kUIEventSyncBook, 0, 1);
  // Same lock order as the redo answer: room lock first, then packet lock.
  std::lock_guard roomHold(room->Lock());
  PacketLockScope hold(PacketLock::Get());
  Packet finished;
  if (!CreatePacket(kPacketSyncBookFinished, 0, nullptr, 0, finished)) return 0;
  finished.AppendBytes(head.room.size(), head.room.data()).AppendByte(0);
  finished.AppendWString(user.c_str(), user.size() + 1);
  scope.Send(finished);
  return 0;
}

// The UI event's first value 2 marks failure, where 0 marks success in the finished path above.
int EnforceSyncBookFailed::Service() {
  Head head;
  {
    PacketLockScope hold(PacketLock::Get());
    if (!ReadHead(*packet_, head)) return 0;
  }
  RoomScope scope(head.room, sender_);
  if (scope && scope.IsLocalUser(head.user.ToString())) scope.Post(kUIEventSyncBook, 2, 1);
  return 0;
}

// Another member's book arrived. That member stops being awaited, and the UI learns its number. A
// name not found among connected users changes nothing.
int EnforceSyncBookFinished::Service() {
  Head head;
  {
    PacketLockScope hold(PacketLock::Get());
    if (!ReadHead(*packet_, head)) return 0;
  }
  RoomScope scope(head.room, sender_);
  const std::u16string user = head.user.ToString();
  if (!scope || scope.IsLocalUser(user)) return 0;
  IMemberInfo* member = scope.room()->Information().FindConnectedUserByName(user.c_str());
  if (!member) return 0;
  const int number = member->GetNumber();
  scope.room()->CoEdit().EndAwaitSync(number);
  scope.room()->CoEdit().NewcomerSynchronised();
  // The low half carries 2 and the high half carries the number's low 16 bits; number 5 gives 2 |
  // 5 << 16 = 327682.
  scope.Post(kUIEventSyncBook, 0, 2 | static_cast<int32_t>(static_cast<uint32_t>(number & 0xFFFF) << 16));
  return 0;
}

// The room name is read without the packet lock; an unknown room returns 0 with nothing done.
int EnforceEndCoEdit::Service() {
  std::string_view name;
  if (!packet_->ReadNarrowString(name)) return 0;
  RoomScope scope(name, sender_);
  if (!scope) return 0;
  scope.room()->GetCollaborationUnit()->SetCoEditing(1);
  scope.Post(kUIEventCoEditEnded, 0, 0);
  return 0;
}

// The first quad names the attachment asked for and the second names its item; `value` goes with
// the upload. An unknown room or item does nothing.
int EnforceRequestBinData::Service() {
  std::string_view name;
  Int32Quad request, quad;
  int32_t value = 0;
  {
    PacketLockScope hold(PacketLock::Get());
    if (!packet_->ReadNarrowString(name) || !packet_->ReadInt32Quad(request) || !packet_->ReadInt32Quad(quad) ||
        !packet_->ReadInt32(value)) {
      return 0;
    }
  }
  RoomScope scope(name, sender_);
  if (!scope) return 0;
  if (std::shared_ptr<ItemSender> sender = scope.room()->CoEdit().PeerSender(ToSelector(quad)))
    sender->Attachments().UploadAttachment(ToSelector(request), value);
  return 0;
}

int EnforceLockTopic::Service() {
  MemberRecord record;
  {
    PacketLockScope hold(PacketLock::Get());
    if (!packet_->ReadMemberRecord(record)) return 0;
    // Rewound so the receiver reads the packet from its head, record included. Locks from the
    // local user are ignored below.
    packet_->RewindRead();
  }
  RoomScope scope(RecordRoom(record), sender_);
  if (!scope || scope.IsLocalUser(RecordUser(record))) return 0;
  if (std::shared_ptr<ItemSender> sender = scope.room()->CoEdit().PeerSender(ToSelector(record.itemSelector)))
    sender->Receiver().Receive(*packet_);
  return 0;
}

}  // namespace TDRL::ClientModule
