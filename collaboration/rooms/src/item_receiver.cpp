// The edits other users send for one item, held until each is complete, then applied to the host's item.
#include "item_receiver.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <kx2/Clock.h>
#include <tendril/packet_types.h>

#include "meeting_room.h"
#include "receive_budget.h"

namespace TDRL {
namespace {

// Where an edit's state flags lie in its kind-0 packet: the first value behind the record.
constexpr size_t kStateOffset = kPacketHeaderSize + kMemberRecordSize;
// What a kind-0 packet carries behind its record: state flags, tick count, 0.
constexpr size_t kBeginPayload = 12;

size_t BodySize(const Packet& packet) {
  return packet.TotalSize() > kPacketHeaderSize ? packet.TotalSize() - kPacketHeaderSize : 0;
}

std::vector<int32_t> SortedProperties(std::vector<int32_t> values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// A queued packet's block is the queue's alone (the receiver took it from its deliverer), and
// the receiver's lock guards the queue: its bytes need no PacketLock.
void SetStateFlags(Packet& packet, int32_t flags) { StoreInt32LE(packet.MutableData() + kStateOffset, flags); }

// The bytes of a kind-3 packet behind its record (checked when the packet was queued).
const unsigned char* EditData(Packet& packet) { return packet.MutableData() + kPacketHeaderSize + kMemberRecordSize; }
int32_t EditValue(Packet& packet) { return LoadInt32LE(packet.MutableData() + kPacketHeaderSize + 780); }
int32_t EditLength(Packet& packet) { return LoadInt32LE(packet.MutableData() + kPacketHeaderSize + 784); }

const LONG* SelectorValues(const Int32Quad& quad) { return reinterpret_cast<const LONG*>(quad.values); }
static_assert(sizeof(LONG) == sizeof(int32_t));

}  // namespace

ItemReceiveManager::ItemReceiveManager(MeetingRoom* room) : room_(room), budget_(room ? &room->Budget() : nullptr) {}

ItemReceiveManager::~ItemReceiveManager() {
  std::lock_guard hold(lock_);
  for (auto& [user, edit] : open_) Forget(edit);
  for (Edit& edit : done_) Forget(edit);
}

void ItemReceiveManager::SetHostItem(IVtlCollabItem* item) {
  std::lock_guard hold(lock_);
  item_ = item;
}

void ItemReceiveManager::SetRoom(IMeetingRoom* room) {
  std::lock_guard hold(lock_);
  room_ = dynamic_cast<MeetingRoom*>(room);
}

int ItemReceiveManager::IsEmpty() {
  std::lock_guard hold(lock_);
  if (!done_.empty()) return 0;
  for (const auto& [user, edit] : open_) {
    if (!edit.records.empty()) return 0;
  }
  return 1;
}

size_t ItemReceiveManager::QueuedPackets() {
  std::lock_guard hold(lock_);
  size_t count = 0;
  for (const auto& [user, edit] : open_) count += edit.records.size();
  for (const Edit& edit : done_) count += edit.records.size();
  return count;
}

int ItemReceiveManager::MemberNumber(const char16_t* user) {
  return room_ ? room_->Information().GetMemberNumber(user) : -1;
}

void ItemReceiveManager::SetFlags(Edit& edit, int32_t flags) {
  edit.flags = flags;
  if (!edit.records.empty()) SetStateFlags(edit.records.front().packet, flags);
}

std::vector<int32_t> ItemReceiveManager::Properties(const Edit& edit) {
  std::vector<int32_t> values;
  for (const Record& r : edit.records) {
    if (r.kind == kEditData) values.push_back(LoadInt32LE(r.packet.Data() + kPacketHeaderSize + 780));
  }
  return SortedProperties(std::move(values));
}

bool ItemReceiveManager::HasPiece(const Edit& edit, const Packet& packet) {
  // The record's value and everything behind the record.
  const size_t size = packet.TotalSize() - kPacketHeaderSize - 780;
  const unsigned char* bytes = packet.Data() + kPacketHeaderSize + 780;
  for (const Record& r : edit.records) {
    if (r.kind != kEditData || r.packet.TotalSize() != packet.TotalSize()) continue;
    const unsigned char* kept = r.packet.Data() + kPacketHeaderSize + 780;
    if (std::memcmp(kept, bytes, 4) == 0 && std::memcmp(kept + 8, bytes + 8, size - 8) == 0) return true;
  }
  return false;
}

uint64_t ItemReceiveManager::Digest(const Edit& edit) {
  // FNV-1a over the pieces' values and bytes, in order.
  uint64_t hash = 14695981039346656037ull;
  auto mix = [&](const unsigned char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  };
  for (const Record& r : edit.records) {
    if (r.kind != kEditData) continue;
    const unsigned char* record = r.packet.Data() + kPacketHeaderSize;
    mix(record + 780, 4);
    mix(record + kMemberRecordSize, r.packet.TotalSize() - kPacketHeaderSize - kMemberRecordSize);
  }
  return hash;
}

bool ItemReceiveManager::TakenBefore(const Edit& edit) {
  const uint64_t digest = Digest(edit);
  std::deque<Taken>& taken = taken_[edit.user];
  // The same edit again: one sent twice, or the copy that came the other way. (An edit its
  // sender sent on one way only, overtaken by a later one on the other, is mended by the
  // sender: once its ways are one again, it sends its last values again.)
  for (const Taken& t : taken) {
    if (t.tick == edit.tick && t.digest == digest) return true;
  }
  taken.push_back(Taken{edit.tick, digest});
  if (taken.size() > kMaxTaken) taken.pop_front();
  return false;
}

void ItemReceiveManager::OwnEditSent(const std::vector<int32_t>& sent, int32_t tick) {
  std::lock_guard hold(lock_);
  const std::vector<int32_t> properties = SortedProperties(sent);
  // What arrived before the own edit went was relayed before it: the own edit is the later
  // value of those properties, and an edit of them not applied yet never will be.
  for (size_t i = 0; i < done_.size();) {
    if (done_[i].fresh && Properties(done_[i]) == properties) {
      Forget(done_[i]);
      done_.erase(done_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  if (!room_) return;
  EnterCurrentEpoch();
  // Counted whether or not echoes are known to come yet: the first echo must find its own
  // edit at the front. A way that never echoes keeps only the latest.
  ownPending_.push_back(OwnEdit{tick, properties});
  // A change of the ways since the last edit is taken in before that edit is noted as recent.
  NoteWaysMixed();
  const uint64_t now = Kx2ClockNow();
  while (!recent_.empty() && (now - recent_.front().sentMs > kRecentMs || recent_.size() >= kMaxTaken)) {
    recent_.pop_front();
  }
  recent_.push_back(RecentEdit{now, properties});
  if (ownPending_.size() > kMaxOwnPending) ownPending_.pop_front();
}

void ItemReceiveManager::OwnEditWithdrawn() {
  std::lock_guard hold(lock_);
  if (room_ && ownEpoch_ == room_->EchoEpoch() && !ownPending_.empty()) ownPending_.pop_back();
}

void ItemReceiveManager::OwnBeginEchoed(int32_t tick, int way) {
  std::lock_guard hold(lock_);
  const int w = way == kWayChat ? kWayChat : kWayLink;
  echoedBegin_[w] = tick;
  beginEchoed_[w] = true;
}

void ItemReceiveManager::OwnEditEchoed(uint32_t wayEpoch, int way) {
  std::lock_guard hold(lock_);
  if (!room_) return;
  if (wayEpoch == room_->EchoEpoch()) room_->NoteOwnEcho();
  // The end belongs to the begin that came back before it on its way; a second copy of the
  // end finds that begin already counted.
  const int w = way == kWayChat ? kWayChat : kWayLink;
  if (!beginEchoed_[w]) return;
  beginEchoed_[w] = false;
  const int32_t tick = echoedBegin_[w];
  // An echo of a way other than the one whose edits are counted is of none of them.
  if (ownEpoch_ != wayEpoch) return;
  // Echoes come back in the order the edits went; an edit a later one replaced before it went
  // never comes back: everything up to the echoed edit is through.
  auto echoed =
      std::find_if(ownPending_.begin(), ownPending_.end(), [&](const OwnEdit& own) { return own.tick == tick; });
  if (echoed == ownPending_.end()) return;
  ownPending_.erase(ownPending_.begin(), echoed + 1);
  // Held edits completed while an own edit of theirs was on its way, which comes back only
  // now: they were relayed before it.
  for (size_t i = 0; i < done_.size();) {
    if (done_[i].held) {
      Forget(done_[i]);
      done_.erase(done_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void ItemReceiveManager::EnterCurrentEpoch() {
  if (!room_ || ownEpoch_ == room_->EchoEpoch()) return;
  if (ownEpoch_ < room_->LostEpoch()) KeepLostProperties();
  ownEpoch_ = room_->EchoEpoch();
  ownPending_.clear();
}

void ItemReceiveManager::KeepLostProperties() {
  for (const OwnEdit& edit : ownPending_) KeepProperties(edit.properties, lost_);
}

void ItemReceiveManager::OwnEditSentMixed(const std::vector<int32_t>& properties, uint32_t epoch) {
  std::lock_guard hold(lock_);
  if (!mixed_.empty() && mixedEpoch_ != epoch) KeepProperties(std::exchange(mixed_, {}), lost_);
  mixedEpoch_ = epoch;
  KeepProperties(properties, mixed_);
}

void ItemReceiveManager::KeepProperties(const std::vector<int32_t>& properties, std::vector<int32_t>& into) {
  for (int32_t property : properties) {
    if (std::find(into.begin(), into.end(), property) == into.end()) into.push_back(property);
  }
}

void ItemReceiveManager::NoteWaysMixed() {
  if (!room_ || room_->MixEpoch() == mixEpoch_) return;
  // The ways have become mixed: a member may have left the link while the last edits before
  // that moment went on it alone. Those sent since went every way and need not go again (sent
  // again later, they would come after, and undo, what others wrote meanwhile).
  mixEpoch_ = room_->MixEpoch();
  const uint64_t mixedAt = room_->MixedAtMs();
  for (const RecentEdit& edit : recent_) {
    if (edit.sentMs <= mixedAt && mixedAt - edit.sentMs <= kRecentMs) KeepProperties(edit.properties, lost_);
  }
  recent_.clear();
}

std::vector<int32_t> ItemReceiveManager::TakeLostOwnEdits() {
  std::lock_guard hold(lock_);
  EnterCurrentEpoch();
  NoteWaysMixed();
  // The ways are one again since those edits went: their last values go through it.
  if (!mixed_.empty() && room_ && !room_->WaysMixed() && room_->SettleEpoch() != mixedEpoch_) {
    KeepProperties(std::exchange(mixed_, {}), lost_);
  }
  return std::exchange(lost_, {});
}

ItemReceiveManager::OwnPending ItemReceiveManager::OwnEditPending(const std::vector<int32_t>& properties) const {
  if (!room_ || ownEpoch_ != room_->EchoEpoch()) return OwnPending::kNone;
  for (const auto& own : ownPending_) {
    if (own.properties == properties) return room_->EchoesOwnEdits() ? OwnPending::kEchoed : OwnPending::kUnknown;
  }
  return OwnPending::kNone;
}

bool ItemReceiveManager::ReceiveOn(Packet& packet, int way) {
  std::lock_guard hold(lock_);
  if (!packet.Block()) return false;
  switch (packet.Type()) {
    case kPacketLockTopic:
      return ReceiveLock(packet);
    case kPacketLockTopicRequest:
      return ReceiveLockRequest(packet);
    case kPacketEditMessage:
      return ReceiveEdit(packet, way == kWayChat ? kWayChat : kWayLink);
    default:
      return false;
  }
}

bool ItemReceiveManager::ReceiveLock(Packet& packet) {
  MemberRecord record;
  Int32Quad selector;
  int32_t flag = 0;
  {
    PacketLockScope hold(PacketLock::Get());
    packet.RewindRead();
    if (!packet.ReadMemberRecord(record) || !packet.ReadInt32Quad(selector) || !packet.ReadInt32(flag)) return false;
  }
  if (!item_) return false;
  IVtlCollabEditHolder* holder = item_->GetEditHolder();
  IVtlCollabLockService* locks = holder ? holder->GetLockService() : nullptr;
  if (!locks) return true;
  // The item the record names, in the book of the room the holder is shared in.
  auto* room = static_cast<IMeetingRoom*>(holder->GetRoom());
  IWorkbookSyncManager* workbook = room ? room->GetWorkbookSyncManager() : nullptr;
  IVtlCollabBook* book = workbook ? workbook->GetBook() : nullptr;
  IVtlCollabItem* named = book ? book->FindItem(SelectorValues(record.itemSelector)) : nullptr;
  if (!named) return false;
  const LONG value = named->GetLockValue(0);
  const int member = room->GetInformationUnit()->GetMemberNumber(record.userName);
  if (flag != 0) return locks->Lock(member, SelectorValues(selector), value) != 0;
  if (member == holder->GetLocalMember()) return false;
  return locks->Unlock(member, SelectorValues(selector), value, 0) != 0;
}

bool ItemReceiveManager::ReceiveLockRequest(Packet& packet) {
  MemberRecord record;
  int32_t code = 0;
  {
    PacketLockScope hold(PacketLock::Get());
    packet.RewindRead();
    if (!packet.ReadMemberRecord(record) || !packet.ReadInt32(code)) return false;
  }
  IVtlCollabEditHolder* holder = item_ ? item_->GetEditHolder() : nullptr;
  if (code != 2) return holder != nullptr;
  IVtlCollabLockService* locks = holder ? holder->GetLockService() : nullptr;
  IVtlCollabItem* item = holder ? holder->GetItem() : nullptr;
  if (!locks || !item) return false;
  const LONG value = item->GetLockValue(1);
  // The lock service keys locks by member number: the requester is named by its number.
  const LONG zeros[4] = {};
  return locks->Unlock(MemberNumber(record.userName), zeros, value, 0) != 0;
}

bool ItemReceiveManager::ReceiveEdit(Packet& packet, int way) {
  // The record is read in place: of its 804 bytes an edit needs the payload length and the
  // sender's name. The packet is the deliverer's until queued, then the queue's.
  packet.RewindRead();
  if (BodySize(packet) < kMemberRecordSize) return false;
  const unsigned char* record = packet.MutableData() + kPacketHeaderSize;
  size_t userUnits = 0;
  if (!MemberRecordNamesTerminated(record, userUnits)) return false;
  // The record's payload length is what ProcessPackets hands the host: it must be the bytes
  // that are really there.
  const size_t payload = BodySize(packet) - kMemberRecordSize;
  const int32_t payloadLength = LoadInt32LE(record + offsetof(MemberRecord, payloadLength));
  if (payloadLength < 0 || static_cast<size_t>(payloadLength) != payload) return false;
  const int32_t kind = packet.EditKind();
  if (kind == kEditBegin && payload < kBeginPayload) return false;

  std::u16string user = WideText{record + offsetof(MemberRecord, userName), userUnits}.ToString();
  if (kind == kEditBegin) {
    Begin(packet, std::move(user), way);
    return true;
  }
  // A piece or an end with no edit of its sender open belongs to nothing kept: taken, dropped.
  auto open = open_.find(OpenKey(user, way));
  if (open == open_.end()) return true;
  Continue(open->second, packet, kind);
  return true;
}

void ItemReceiveManager::Begin(Packet& packet, std::u16string&& user, int way) {
  const int32_t tick = LoadInt32LE(packet.Data() + kStateOffset + 4);
  auto open = open_.find(OpenKey(user, way));
  // A second copy of the begin of the edit arriving: the edit goes on.
  if (open != open_.end() && open->second.tick == tick) return;
  // An edit of the same member still open never ends: it goes.
  DropOpen(user, way);
  Edit edit;
  edit.user = std::move(user);
  edit.way = way;
  edit.tick = tick;
  const size_t bytes = packet.TotalSize();
  if (!MakeRoom(edit.user, bytes)) {
    edit.dropped = true;
  } else {
    edit.bytes = bytes;
    edit.records.emplace_back(std::move(packet), kEditBegin);
    SetFlags(edit, kEditStateOpen);
  }
  OpenKey key(edit.user, way);
  open_.emplace(std::move(key), std::move(edit));
}

void ItemReceiveManager::Continue(Edit& edit, Packet& packet, int32_t kind) {
  if (kind == kEditData && HasPiece(edit, packet)) return;  // a second copy of a piece
  const size_t bytes = packet.TotalSize();
  if (!edit.dropped && (edit.bytes + bytes > kMaxEditBytes || !MakeRoom(edit.user, bytes))) {
    // Too big to keep, or its member has no room left: the whole edit goes, and what follows
    // of it until its end.
    Forget(edit);
    edit.records.clear();
    edit.dropped = true;
  }
  if (!edit.dropped) {
    edit.bytes += bytes;
    edit.records.emplace_back(std::move(packet), kind);
  }
  if (kind != kEditEnd) return;
  auto node = open_.extract(OpenKey(edit.user, edit.way));
  Edit& ended = node.mapped();
  if (ended.dropped || TakenBefore(ended)) {
    Forget(ended);
    return;
  }
  switch (OwnEditPending(Properties(ended))) {
    case OwnPending::kEchoed:
      // Relayed before an own edit still on its way: the own edit is the later value.
      Forget(ended);
      return;
    case OwnPending::kUnknown:
      // Whether the way echoes own edits is not known yet: the edit waits for the first echo
      // (which drops it) or, when none comes, is applied after all.
      ended.held = true;
      ended.heldTick = static_cast<uint32_t>(Kx2ClockNow());
      break;
    case OwnPending::kNone:
      break;
  }
  done_.push_back(std::move(ended));
}

bool ItemReceiveManager::MakeRoom(const std::u16string& user, size_t bytes) {
  if (!budget_) return true;
  for (;;) {
    if (budget_->Charge(user, bytes)) return true;
    // The oldest superseded edit of this item goes first: an item needs only its last value.
    size_t victim = done_.size();
    for (size_t i = 0; i < done_.size(); ++i) {
      if (Superseded(i)) {
        victim = i;
        break;
      }
    }
    if (victim == done_.size()) return false;
    Forget(done_[victim]);
    done_.erase(done_.begin() + static_cast<std::ptrdiff_t>(victim));
  }
}

bool ItemReceiveManager::Superseded(size_t index) const {
  const Edit& edit = done_[index];
  if (!edit.fresh) return true;  // applied: the host has it
  // A later complete edit setting the same properties replaces this one.
  const std::vector<int32_t> mine = Properties(edit);
  for (size_t later = index + 1; later < done_.size(); ++later) {
    if (Properties(done_[later]) == mine) return true;
  }
  return false;
}

void ItemReceiveManager::Forget(Edit& edit) {
  if (budget_ && !edit.records.empty()) budget_->Refund(edit.user, edit.records.size(), edit.bytes);
  edit.bytes = 0;
}

void ItemReceiveManager::DropOpen(const std::u16string& user, int way) {
  auto open = open_.find(OpenKey(user, way));
  if (open == open_.end()) return;
  Forget(open->second);
  open_.erase(open);
}

void ItemReceiveManager::Tidy() {
  for (size_t i = 0; i < done_.size();) {
    Edit& edit = done_[i];
    int32_t flags = edit.flags;
    if ((flags & kEditStateApplied) && room_ && room_->GetFirstFlag()) {
      for (Record& r : edit.records) r.packet.RewindRead();
      flags &= ~kEditStateApplied;
      SetFlags(edit, flags);
    }
    if (flags & kEditStateFinished) {
      Forget(edit);
      done_.erase(done_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
}

void ItemReceiveManager::ProcessPackets() {
  std::lock_guard hold(lock_);
  if (!item_) return;
  Tidy();
  IVtlCollabEditHolder* holder = item_->GetEditHolder();
  if (!holder) return;
  // The batch's vector is the receiver's, kept between calls for its room; a host calling back
  // in while a batch applies finds none and makes its own.
  std::vector<IVtlCollabItemData*> made;
  made.swap(batch_);
  // Every complete edit, in the order the server relayed it: each one batch. A held edit
  // stops the walk (what follows it comes after it) until its wait is over.
  const auto now = static_cast<uint32_t>(Kx2ClockNow());
  for (size_t i = 0; i < done_.size(); ++i) {
    if (done_[i].held) {
      if (now - done_[i].heldTick < kHoldMs) break;
      done_[i].held = false;
    }
    if (!done_[i].fresh) continue;
    done_[i].fresh = false;
    ApplyEdit(done_[i], holder, made);
  }
  made.clear();
  batch_.swap(made);
}

bool ItemReceiveManager::ApplyEdit(Edit& edit, IVtlCollabEditHolder* holder, std::vector<IVtlCollabItemData*>& made) {
  made.clear();
  int number = -1;
  bool numbered = false;
  for (Record& r : edit.records) {
    if (r.kind != kEditData) continue;
    IVtlCollabItemData* data = holder->MakeEdit(EditValue(r.packet), EditData(r.packet), EditLength(r.packet));
    // The host refuses the data: the edit is not applied.
    if (!data) return false;
    if (!numbered) {
      number = MemberNumber(edit.user.c_str());
      numbered = true;
    }
    data->SetMemberNumber(number);
    made.push_back(data);
  }
  if (made.empty()) return false;
  holder->BeginBatch();
  for (IVtlCollabItemData* data : made) {
    MarkEdit(data, kEditStateApplied);
    holder->ApplyEdit(data);
  }
  holder->EndBatch();
  return true;
}

ItemReceiveManager::Edit* ItemReceiveManager::FindEdit(IVtlCollabItemData* data) {
  if (!data) return nullptr;
  const void* bytes = nullptr;
  LONG length = 0;
  data->GetData(&bytes, &length);
  auto holds = [&](Edit& edit) {
    for (Record& r : edit.records) {
      if (r.kind == kEditData && EditData(r.packet) == bytes && EditLength(r.packet) == length) return true;
    }
    return false;
  };
  for (Edit& edit : done_) {
    if (holds(edit)) return &edit;
  }
  for (auto& [user, edit] : open_) {
    if (holds(edit)) return &edit;
  }
  return nullptr;
}

bool ItemReceiveManager::MarkEdit(IVtlCollabItemData* data, int flags) {
  std::lock_guard hold(lock_);
  Edit* edit = FindEdit(data);
  if (!edit) return false;
  SetFlags(*edit, edit->flags | flags);
  return true;
}

int ItemReceiveManager::GetEditFlags(IVtlCollabItemData* data) {
  std::lock_guard hold(lock_);
  Edit* edit = FindEdit(data);
  return edit ? edit->flags : 0;
}

}  // namespace TDRL
