// The edits other users send for one item: packets 24 wait until an edit (kind 0, pieces of
// kind 3, kind 1) is complete, and are then applied to the host's item in one batch. Topic locks (39) and lock requests
// (40) go straight to the host's lock service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tendril/packet.h>
#include <tendril/tendril_interfaces.h>

#include "own_edit_ledger.h"
#include "shared_unknown.h"

namespace TDRL {

class MeetingRoom;

// State flags of an edit (the first value behind a kind-0 packet's member record).
enum EditState : int32_t {
  kEditStateOpen = 0x1,
  kEditStateApplied = 0x2,
  kEditStateFinished = 0xC,  // either bit: the edit is no longer needed
};

class ReceiveBudget;

// Received edits are gathered per sender and way (server link or chat room): the records of one
// member's edit (kind 0, its pieces of kind 3, kind 1) make that edit, whatever other members'
// records, or copies of its own on the other way, arrive between them, so
// that two members editing the item at once cannot break each other's edits. An edit is known by
// its sender, the tick count of its begin and its pieces: a second copy of it (a relay that sent a
// packet twice, or the same edit on both ways) is dropped.
//
// Which edit of a property stands:
// - The chat room's order is the last word. Every occupant takes the room's messages in one
//   order, and a member on the chat room alone applies edits in that order, so an edit whose end
//   comes through the room stands over what the item shows (a copy of an edit taken on the link
//   too, when the item shows another member's since), and an own edit stands again when the
//   room reflects its end after another's. Only a member's own older edit, coming after its
//   later one, never stands: the room carries that member's later one after it.
// - Between edits that came on the link alone, the one begun later (tick count, then user name)
//   stands: one that does not stand over the edit the item shows, an own edit included, is
//   dropped, so that members that took them in different orders end alike.
class ItemReceiveManager : public ItemReceiverBase, public IItemReceiver {
 public:
  // An edit whose queued packets pass this many bytes is dropped whole.
  static constexpr size_t kMaxEditBytes = 16u << 20;
  // The ways a packet comes on: each way's records make their own edits.
  static constexpr int kWayChat = OwnEditLedger::kWayChat;
  static constexpr int kWayLink = OwnEditLedger::kWayLink;
  // Edits remembered per sender to know a second copy or an older one.
  static constexpr size_t kMaxTaken = 64;

  explicit ItemReceiveManager(MeetingRoom* room);
  ~ItemReceiveManager();
  ItemReceiveManager(const ItemReceiveManager&) = delete;
  ItemReceiveManager& operator=(const ItemReceiveManager&) = delete;

  // ItemReceiverBase. A packet shorter than its member record and fields, or whose record's
  // payload length differs from the bytes behind the record, is refused (false).
  bool Receive(Packet& packet) override { return ReceiveOn(packet, kWayLink); }
  // As Receive, for a packet that came on the given way.
  bool ReceiveOn(Packet& packet, int way);
  bool Query() override { return false; }
  void SetHostItem(IVtlCollabItem* item) override;
  void SetRoom(IMeetingRoom* room) override;

  // IItemReceiver
  int IsEmpty() override;
  void ProcessPackets() override;
  bool MarkEdit(IVtlCollabItemData* data, int flags) override;
  int GetEditFlags(IVtlCollabItemData* data) override;
  TDRL_SHARED_UNKNOWN

  // The item sender is about to queue the end of the own edit begun at `tick`, of these
  // properties (the values of its pieces), and withdraws it when the channel refused it.
  void OwnEditSent(const std::vector<int32_t>& properties, int32_t tick);
  void OwnEditWithdrawn();
  // A newcomer's synchronisation finished: own edits made shortly before go again to it (see
  // OwnEditLedger::NewcomerSynchronised).
  void NewcomerSynchronised();
  // The begin of an own edit came back on the way: its end, when it comes, is that edit's.
  void OwnBeginEchoed(int32_t tick, int way);
  // The end of an own edit came back on the way; `wayEpoch`: the epoch of the way the echo
  // came on, read when it arrived. A second copy of an end, or one whose begin did not come
  // back, counts nothing.
  void OwnEditEchoed(uint32_t wayEpoch, int way = kWayLink);
  // The chat room reflected the begin, then the end, of an own edit: the edit has its place in
  // the room's order, after every edit the room brought before it.
  void OwnBeginReflected(int32_t tick);
  void OwnEndReflected();
  // The own last values of the properties that go again now (see OwnEditLedger), in ascending
  // order of property; each is given once.
  using Values = std::vector<std::pair<int32_t, std::vector<unsigned char>>>;
  // Each goes as the edit it was: with the tick count of its own last edit, so that a member
  // that has it takes it as that edit and one that missed it takes it in its place.
  struct Resend {
    int32_t tick;
    Values values;
  };
  std::vector<Resend> TakeResend();
  // This member's own edit set the property to the bytes.
  void NoteOwnValue(int32_t property, std::vector<unsigned char> bytes);
  // The own last values of the properties, of those it has.
  Values OwnValues(const std::vector<int32_t>& properties);

  size_t QueuedPackets();
  // Held while the host's item applies edits: taken before the item's own lock.
  std::recursive_mutex& Lock() { return lock_; }

 private:
  struct Record {
    Record(Packet&& taken, int32_t editKind) : packet(std::move(taken)), kind(editKind) {}
    Packet packet;
    int32_t kind = 0;
  };
  struct Edit {
    std::u16string user;  // the sender's user name, read from the record
    int way = kWayLink;
    int32_t tick = 0;             // the sender's tick count at its begin
    std::vector<Record> records;  // kind 0, the pieces, kind 1 once complete
    int32_t flags = 0;            // state flags, as also written in the kind-0 packet
    size_t bytes = 0;
    bool fresh = true;     // not yet applied
    bool dropped = false;  // too big to keep: the rest of it is taken, not kept
    Values own;            // an own edit shown again: its values (it has no records)
  };
  void SetFlags(Edit& edit, int32_t flags);

  bool ReceiveLock(Packet& packet);
  bool ReceiveLockRequest(Packet& packet);
  bool ReceiveEdit(Packet& packet, int way);
  void Begin(Packet& packet, std::u16string&& user, int way);
  void Continue(Edit& edit, Packet& packet, int32_t kind);
  // Frees room for one record of `bytes` from the edit's member: the oldest superseded edits
  // of this item go first. False when there is no room all the same.
  bool MakeRoom(const std::u16string& user, size_t bytes);
  bool Superseded(size_t index) const;
  void Forget(Edit& edit);
  void DropOpen(const std::u16string& user, int way);
  // Whether a complete edit was taken before (a second copy); else it is remembered as taken.
  bool TakenBefore(const Edit& edit);
  // Whether its sender's edits of every property it sets taken so far include one begun later
  // (a tick count past its own): a late delivery on the slower way, which would undo that
  // member's later value here alone. Else its tick is noted for each property.
  bool OlderThanTaken(const Edit& edit);
  static uint64_t Digest(const Edit& edit);
  // Whether the edit holds a piece of the same value and bytes as the packet's.
  static bool HasPiece(const Edit& edit, const Packet& packet);
  void Tidy();
  bool ApplyEdit(Edit& edit, IVtlCollabEditHolder* holder, std::vector<IVtlCollabItemData*>& made);
  // The edit holding the kind-3 record that carries the object's bytes; null when none.
  Edit* FindEdit(IVtlCollabItemData* data);
  int MemberNumber(const char16_t* user);
  std::u16string OwnUser();
  // The properties an edit sets, in ascending order and each once.
  static std::vector<int32_t> Properties(const Edit& edit);

  std::recursive_mutex lock_;
  using OpenKey = std::pair<std::u16string, int>;  // sender and way
  std::map<OpenKey, Edit> open_;                   // per sender and way, the edit still arriving
  struct Taken {
    int32_t tick;
    uint64_t digest;
    int way;
    uint64_t order;       // its place among the edits this receiver took
    bool paired = false;  // its copy on the other way has come too
  };
  std::map<std::u16string, std::deque<Taken>> taken_;  // per sender, the last edits taken
  // Per property, the edit whose value the item shows: its begin's tick count and its user (own
  // edits too). An edit that does not stand over it is dropped.
  struct Stamp {
    int32_t tick;
    std::u16string user;
  };
  std::map<int32_t, Stamp> shown_;
  bool StandsOver(const Edit& edit) const;
  // Whether the item shows the edit for every property it sets.
  bool Shows(const Edit& edit) const;
  // Whether a complete edit stands over what the item shows (see the class comment); `copy`: it
  // is a second copy of an edit taken before.
  bool Stands(const Edit& edit, bool copy) const;
  void ShowOwnAgain(int32_t tick);
  bool ApplyOwn(Edit& edit, IVtlCollabEditHolder* holder, std::vector<IVtlCollabItemData*>& made);
  // Per sender and property, the latest tick count of an edit taken.
  std::map<std::u16string, std::map<int32_t, int32_t>> newest_;
  // Per property, the bytes of this member's own last edit, and its begin's tick count.
  std::map<int32_t, std::vector<unsigned char>> own_;
  std::map<int32_t, int32_t> ownTicks_;
  // The tick count of the own begin the chat room reflected last, until its end comes back.
  std::optional<int32_t> reflectedBegin_;
  uint64_t takenCount_ = 0;  // edits taken, of every sender
  std::deque<Edit> done_;    // complete edits, in the order their ends arrived
  IVtlCollabItem* item_ = nullptr;
  MeetingRoom* room_;
  ReceiveBudget* budget_;
  OwnEditLedger ledger_;                    // this item's own edits
  std::vector<IVtlCollabItemData*> batch_;  // room for a batch's edits, kept between calls
};

}  // namespace TDRL
