// One shared item's sending side: the local user's edits and locks as packets 24 and 39.
#include "item_sender.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <utility>

#include <tendril/packet.h>
#include <tendril/packet_types.h>
#include <kx2/Clock.h>

#include "edit_ticks.h"
#include "meeting_room.h"

namespace TDRL {
namespace {

// A user name fills at most 259 units of the record and keeps its terminator.
constexpr size_t kRecordUserUnits = 259;

}  // namespace

ItemSender::ItemSender(MeetingRoom* room, IAttachmentRoom* attachments)
    : room_(room), receiver_(room), binSender_(attachments), binReceiver_(attachments) {
  binReceiver_.SetRoom(room);
}

void ItemSender::SetHostItem(IVtlCollabItem* item) {
  item_ = item;
  resolved_ = item;
  hasItem_ = item != nullptr;
  receiver_.SetHostItem(item);
  binReceiver_.SetHostItem(item);
}

void ItemSender::Resolve(const ItemSelector& selector, IVtlCollabItem* item) {
  std::lock_guard hold(lock_);
  if (item) {
    SetHostItem(item);
    hasPending_ = false;
  } else {
    pending_ = selector;
    hasPending_ = true;
  }
}

void ItemSender::CompletePending() {
  std::lock_guard hold(lock_);
  if (resolved_ || !hasPending_ || !room_->GetCollaborationUnit()->IsStarted()) return;
  IVtlCollabBook* book = room_->GetWorkbookSyncManager()->GetBook();
  IVtlCollabItem* item = book ? book->FindItem(reinterpret_cast<const LONG*>(pending_.values)) : nullptr;
  if (!item) return;
  SetHostItem(item);
  hasPending_ = false;
}

template <class Build>
int ItemSender::Queue(int32_t type, int32_t kind, int32_t value, int32_t payloadLength, int32_t behindRecord,
                      Build build) {
  MemberRecord record{};
  {
    std::lock_guard roomHold(room_->Lock());
    const char* roomName = room_->Information().Working().GetRoomName();
    std::strncpy(record.roomName, roomName, sizeof record.roomName - 1);
    const std::u16string user = Utf8ToWide(room_->Information().OwnUserName());
    std::copy_n(user.begin(), std::min(user.size(), kRecordUserUnits), record.userName);
  }
  record.value = value;
  record.payloadLength = payloadLength;
  if (item_) {
    if (const LONG* selector = item_->GetSelector()) std::copy_n(selector, 4, record.itemSelector.values);
  }
  std::lock_guard roomHold(room_->Lock());
  PacketLockScope packetHold(PacketLock::Get());
  Packet packet;
  // Made at its final size: a packet grown field by field keeps twice the room it needs, and
  // a burst of edits queued on a slow link holds thousands of them at once.
  const int32_t body = static_cast<int32_t>(kMemberRecordSize) + behindRecord;
  if (!CreatePacket(type, 0, nullptr, body, packet)) return 0;
  packet.AppendMemberRecord(record);
  packet.WriteLengthField();
  build(packet);
  if (type == kPacketEditMessage) packet.SetEditKind(kind);
  if (!packet.IsUsable()) return 0;
  return room_->Collaboration().Queue(packet) ? 1 : 0;
}

int ItemSender::BeginEdit() {
  std::lock_guard hold(lock_);
  return BeginEditLocked();
}

int ItemSender::BeginEditLocked(std::optional<int32_t> again) {
  std::lock_guard way(room_->Ways().WayLock());
  beginEpoch_ = room_->Ways().EchoEpoch();
  const int32_t tick = again ? *again : NextEditTick();
  beginTick_ = tick;
  editProperties_.clear();
  return Queue(kPacketEditMessage, kEditBegin, 0, 12, 12,
               [&](Packet& packet) { packet.AppendInt32Triple(kEditStateOpen, tick, 0); });
}

int ItemSender::SendItemData(IVtlCollabItemData* data) {
  std::lock_guard hold(lock_);
  if (!data) return 0;
  const void* bytes = nullptr;
  LONG length = 0;
  data->GetData(&bytes, &length);
  if (length < 0 || (length > 0 && !bytes) || static_cast<size_t>(length) > kMaxPacketBody - kMemberRecordSize) {
    return 0;
  }
  const unsigned char* first = static_cast<const unsigned char*>(bytes);
  if (!SendPiece(data->GetValue(), std::vector<unsigned char>(first, first + length))) return 0;
  data->SetSent(1);
  return 1;
}

bool ItemSender::SendPiece(int32_t value, std::vector<unsigned char> bytes) {
  const auto length = static_cast<int32_t>(bytes.size());
  const int sent = Queue(kPacketEditMessage, kEditData, value, length, length, [&](Packet& packet) {
    if (length > 0) packet.AppendBytes(bytes.size(), bytes.data());
  });
  if (sent == 0) return false;
  editProperties_.push_back(value);
  receiver_.NoteOwnValue(value, std::move(bytes));
  return true;
}

void ItemSender::ResendLostEdits() {
  for (ItemReceiveManager::Resend& resend : receiver_.TakeResend()) {
    {
      std::lock_guard hold(lock_);
      if (!SendValuesLocked(resend.values, resend.tick) || !EndEditLocked()) return;
    }
    // This member shows them too.
    ShowValues(resend.values);
  }
}

void ItemSender::ShowValues(const ItemReceiveManager::Values& values) {
  IVtlCollabEditHolder* holder = item_ ? item_->GetEditHolder() : nullptr;
  if (!holder) return;
  // The receiver's lock comes before the host item's, as when it applies the others' edits.
  std::lock_guard order(receiver_.Lock());
  std::vector<IVtlCollabItemData*> made;
  for (const auto& [property, bytes] : values) {
    IVtlCollabItemData* data = holder->MakeEdit(property, bytes.data(), static_cast<LONG>(bytes.size()));
    if (data) made.push_back(data);
  }
  if (made.empty()) return;
  holder->BeginBatch();
  for (IVtlCollabItemData* data : made) holder->ApplyEdit(data);
  holder->EndBatch();
}

bool ItemSender::SendValuesLocked(ItemReceiveManager::Values values, int32_t tick) {
  if (!BeginEditLocked(tick)) return false;
  for (auto& [property, bytes] : values) {
    if (!SendPiece(property, std::move(bytes))) return false;
  }
  return true;
}

int ItemSender::EndEdit() {
  std::lock_guard hold(lock_);
  return EndEditLocked();
}

int ItemSender::EndEditLocked() {
  // The end is counted and queued on one way: no way opens or closes in between.
  std::lock_guard way(room_->Ways().WayLock());
  // The way changed since the edit began: its begin and pieces may have gone with the old way
  // (a closed link drops what it had queued), so the whole edit goes again on this one.
  if (room_->Ways().EchoEpoch() != beginEpoch_ && !SendValuesLocked(receiver_.OwnValues(editProperties_), beginTick_))
    return 0;
  // Counted before it goes: its echo may come back before Queue returns.
  receiver_.OwnEditSent(editProperties_, beginTick_);
  const int sent = Queue(kPacketEditMessage, kEditEnd, 0, 0, 0, [](Packet&) {});
  if (!sent) receiver_.OwnEditWithdrawn();
  return sent;
}

int ItemSender::LockTopic(ItemSelector selector, int value) {
  std::lock_guard hold(lock_);
  return Queue(kPacketLockTopic, 0, 0, 0, static_cast<int32_t>(sizeof(Int32Quad) + sizeof(int32_t)),
               [&](Packet& packet) {
                 Int32Quad quad;
                 std::copy_n(selector.values, 4, quad.values);
                 packet.AppendInt32Quad(quad);
                 packet.WriteLengthField();
                 packet.AppendInt32(value);
               });
}

}  // namespace TDRL
