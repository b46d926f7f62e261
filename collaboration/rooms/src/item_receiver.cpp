// The edits other users send for one item, held until each is complete, then applied to the host's item.
#include "item_receiver.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <kx2/Clock.h>
#include <tendril/packet_types.h>

#include "edit_ticks.h"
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
int32_t EditValue(Packet& packet) { return LoadInt32LE(packet.MutableData() + kPacketHeaderSize + kRecordValueOffset); }
int32_t EditLength(Packet& packet) {
  return LoadInt32LE(packet.MutableData() + kPacketHeaderSize + kRecordPayloadLengthOffset);
}

const LONG* SelectorValues(const Int32Quad& quad) { return reinterpret_cast<const LONG*>(quad.values); }
static_assert(sizeof(LONG) == sizeof(int32_t));

}  // namespace

ItemReceiveManager::ItemReceiveManager(MeetingRoom* room) : room_(room), budget_(room ? &room->Budget() : nullptr) {
  ledger_.SetWays(room ? &room->Ways() : nullptr);
}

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
  ledger_.SetWays(room_ ? &room_->Ways() : nullptr);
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

std::u16string ItemReceiveManager::OwnUser() {
  return room_ ? Utf8ToWide(room_->Information().OwnUserName()) : std::u16string();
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
  for (const auto& [property, bytes] : edit.own) values.push_back(property);
  for (const Record& r : edit.records) {
    if (r.kind == kEditData) values.push_back(LoadInt32LE(r.packet.Data() + kPacketHeaderSize + kRecordValueOffset));
  }
  return SortedProperties(std::move(values));
}

bool ItemReceiveManager::HasPiece(const Edit& edit, const Packet& packet) {
  // The record's value and everything behind the record.
  const size_t size = packet.TotalSize() - kPacketHeaderSize - kRecordValueOffset;
  const unsigned char* bytes = packet.Data() + kPacketHeaderSize + kRecordValueOffset;
  for (const Record& r : edit.records) {
    if (r.kind != kEditData || r.packet.TotalSize() != packet.TotalSize()) continue;
    const unsigned char* kept = r.packet.Data() + kPacketHeaderSize + kRecordValueOffset;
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
    mix(record + kRecordValueOffset, 4);
    mix(record + kMemberRecordSize, r.packet.TotalSize() - kPacketHeaderSize - kMemberRecordSize);
  }
  return hash;
}

bool ItemReceiveManager::TakenBefore(const Edit& edit) {
  const uint64_t digest = Digest(edit);
  std::deque<Taken>& taken = taken_[edit.user];
  auto same = [&](const Taken& t) { return t.tick == edit.tick && t.digest == digest; };
  // The copy that came the other way: each edit taken on one way pairs with one copy on the
  // other. A sender whose clock moves in coarse steps writes A, B, A within one tick count, and
  // the second A is no copy of the first. (An edit its sender sent on one way only, overtaken
  // by a later one on the other, is mended by the sender: once its ways are one again, it
  // sends its last values again.)
  for (Taken& t : taken) {
    if (t.way != edit.way && !t.paired && same(t)) {
      t.paired = true;
      return true;
    }
  }
  // A relay that sent the edit twice on one way: the same edit again, nothing taken between.
  for (auto t = taken.rbegin(); t != taken.rend(); ++t) {
    if (t->way != edit.way) continue;
    if (t->order == takenCount_ && same(*t)) return true;
    break;
  }
  taken.push_back(Taken{edit.tick, digest, edit.way, ++takenCount_});
  if (taken.size() > kMaxTaken) taken.pop_front();
  return false;
}

bool ItemReceiveManager::OlderThanTaken(const Edit& edit) {
  const std::vector<int32_t> properties = Properties(edit);
  if (properties.empty()) return false;
  std::map<int32_t, int32_t>& newest = newest_[edit.user];
  // Tick counts wrap: one is later than another when the difference is positive.
  auto later = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) > 0;
  };
  const bool older = std::all_of(properties.begin(), properties.end(), [&](int32_t p) {
    auto seen = newest.find(p);
    return seen != newest.end() && later(seen->second, edit.tick);
  });
  if (older) return true;
  for (int32_t p : properties) {
    auto seen = newest.find(p);
    if (seen == newest.end() || later(edit.tick, seen->second)) newest[p] = edit.tick;
  }
  return false;
}

bool ItemReceiveManager::StandsOver(const Edit& edit) const {
  for (int32_t property : Properties(edit)) {
    auto shown = shown_.find(property);
    if (shown == shown_.end()) return true;
    const Stamp& last = shown->second;
    const auto ahead = static_cast<int32_t>(static_cast<uint32_t>(edit.tick) - static_cast<uint32_t>(last.tick));
    // Within one tick a member's later edit is the one that came later (A, B, A); between
    // members the user name decides.
    if (ahead > 0 || (ahead == 0 && edit.user >= last.user)) return true;
  }
  return false;
}

bool ItemReceiveManager::Shows(const Edit& edit) const {
  const std::vector<int32_t> properties = Properties(edit);
  return std::all_of(properties.begin(), properties.end(), [&](int32_t property) {
    auto shown = shown_.find(property);
    return shown != shown_.end() && shown->second.tick == edit.tick && shown->second.user == edit.user;
  });
}

bool ItemReceiveManager::Stands(const Edit& edit, bool copy) const {
  if (edit.way != kWayChat) return !copy && StandsOver(edit);
  if (!copy) return true;
  // A copy of an edit taken on the link: the room places it after what the item shows, unless
  // that is this edit or a later one of its own sender (the room carries a member's edits in
  // the order they were made).
  for (int32_t property : Properties(edit)) {
    auto shown = shown_.find(property);
    if (shown == shown_.end() || shown->second.user != edit.user) return true;
    const auto ahead =
        static_cast<int32_t>(static_cast<uint32_t>(edit.tick) - static_cast<uint32_t>(shown->second.tick));
    if (ahead > 0) return true;
  }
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
  ledger_.Sent(properties, tick, Kx2ClockNow());
  const std::u16string own = OwnUser();
  for (int32_t property : properties) {
    shown_[property] = Stamp{tick, own};
    ownTicks_[property] = tick;
  }
}

void ItemReceiveManager::NewcomerSynchronised() {
  std::lock_guard hold(lock_);
  ledger_.NewcomerSynchronised(Kx2ClockNow());
}

void ItemReceiveManager::OwnEditWithdrawn() {
  std::lock_guard hold(lock_);
  ledger_.Withdrawn();
}

void ItemReceiveManager::OwnBeginEchoed(int32_t tick, int way) {
  std::lock_guard hold(lock_);
  ledger_.BeginEchoed(tick, way);
}

void ItemReceiveManager::OwnEditEchoed(uint32_t wayEpoch, int way) {
  std::lock_guard hold(lock_);
  ledger_.Echoed(wayEpoch, way);
}

void ItemReceiveManager::OwnBeginReflected(int32_t tick) {
  std::lock_guard hold(lock_);
  reflectedBegin_ = tick;
}

void ItemReceiveManager::OwnEndReflected() {
  std::lock_guard hold(lock_);
  if (!reflectedBegin_) return;  // a second copy of the end, or one whose begin never came back
  const int32_t tick = *reflectedBegin_;
  reflectedBegin_.reset();
  ledger_.ReachedEveryone(tick);
  ShowOwnAgain(tick);
}

void ItemReceiveManager::ShowOwnAgain(int32_t tick) {
  // The properties this edit was the own last edit of, whose item shows another edit now: the
  // room brought that one before this, so the own value stands again, as on every occupant.
  const std::u16string user = OwnUser();
  Edit again;
  again.user = user;
  again.tick = tick;
  for (const auto& [property, ownTick] : ownTicks_) {
    if (ownTick != tick) continue;
    auto shown = shown_.find(property);
    if (shown != shown_.end() && shown->second.tick == tick && shown->second.user == user) continue;
    auto bytes = own_.find(property);
    if (bytes == own_.end()) continue;
    again.own.emplace_back(property, bytes->second);
    shown_[property] = Stamp{tick, user};
  }
  if (!again.own.empty()) done_.push_back(std::move(again));
}

std::vector<ItemReceiveManager::Resend> ItemReceiveManager::TakeResend() {
  std::lock_guard hold(lock_);
  std::map<int32_t, std::vector<int32_t>> byTick;
  for (int32_t property : ledger_.TakeResend()) {
    int32_t tick = 0;
    if (ledger_.OwnTick(property, tick)) byTick[tick].push_back(property);
  }
  std::vector<Resend> resends;
  for (auto& [tick, properties] : byTick) {
    Values values = OwnValues(properties);
    if (!values.empty()) resends.push_back(Resend{tick, std::move(values)});
  }
  return resends;
}

void ItemReceiveManager::NoteOwnValue(int32_t property, std::vector<unsigned char> bytes) {
  std::lock_guard hold(lock_);
  own_[property] = std::move(bytes);
}

ItemReceiveManager::Values ItemReceiveManager::OwnValues(const std::vector<int32_t>& properties) {
  std::lock_guard hold(lock_);
  Values values;
  for (int32_t property : SortedProperties(properties)) {
    auto own = own_.find(property);
    if (own != own_.end()) values.emplace_back(property, own->second);
  }
  return values;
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
  const bool copy = !ended.dropped && TakenBefore(ended);
  const bool older = !ended.dropped && !copy && OlderThanTaken(ended);
  if (ended.dropped || older || (copy && !Stands(ended, true))) {
    Forget(ended);
    return;
  }
  // An own edit it passes is replaced for good; one it does not pass, taken before it
  // elsewhere, goes again (see OwnEditLedger).
  NoteTickTaken(ended.tick);
  const std::vector<int32_t> properties = Properties(ended);
  ledger_.OthersTaken(properties, ended.way == kWayChat, ended.tick, ended.user > OwnUser());
  // The chat room's order, or on the link alone the edit begun later, decides what stands (see
  // the class comment); an edit that does not stand is dropped.
  if (!Stands(ended, copy)) {
    // Its sender shows it still when it never takes the edit that stands (one made before it
    // joined, or that its way lost): an own value that stands goes again to it.
    ledger_.StandsOverOthers(properties);
    Forget(ended);
    return;
  }
  for (int32_t property : properties) shown_[property] = Stamp{ended.tick, ended.user};
  // An own copy still waiting for the chat room is older than an edit the link brought that
  // stands over it, and stays out of the room. One the room brought is before it in the room's
  // order: the own copy goes, and stands again when the room reflects it.
  if (room_ && ended.way != kWayChat) {
    int32_t item[4];
    const unsigned char* record = ended.records.front().packet.Data() + kPacketHeaderSize;
    for (int i = 0; i < 4; ++i) item[i] = LoadInt32LE(record + kRecordItemOffset + 4 * i);
    room_->Collaboration().OthersEditArrived(item, properties);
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
  // Every complete edit, in the order it was taken: each one batch.
  for (size_t i = 0; i < done_.size(); ++i) {
    if (!done_[i].fresh) continue;
    done_[i].fresh = false;
    if (!done_[i].own.empty()) {
      ApplyOwn(done_[i], holder, made);
      continue;
    }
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

bool ItemReceiveManager::ApplyOwn(Edit& edit, IVtlCollabEditHolder* holder, std::vector<IVtlCollabItemData*>& made) {
  // Shown as the own edit was when it was made; nothing is kept of it once applied.
  SetFlags(edit, kEditStateFinished);
  made.clear();
  for (const auto& [property, bytes] : edit.own) {
    IVtlCollabItemData* data = holder->MakeEdit(property, bytes.data(), static_cast<LONG>(bytes.size()));
    if (data) made.push_back(data);
  }
  if (made.empty()) return false;
  holder->BeginBatch();
  for (IVtlCollabItemData* data : made) holder->ApplyEdit(data);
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
