// One shared item's sending side: the local user's edits and locks of the item as packets 24
// and 39, and the item's receiver and attachment sender and receiver.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <tendril/attachment_room.h>
#include <tendril/tendril_interfaces.h>

#include "bin_data.h"
#include "item_receiver.h"
#include "shared_unknown.h"

namespace TDRL {

class MeetingRoom;
class Packet;

class ItemSender final : public IItemSender {
 public:
  // `attachments` is where finished downloads are handed (the room's co-edit manager).
  ItemSender(MeetingRoom* room, IAttachmentRoom* attachments);
  ItemSender(const ItemSender&) = delete;
  ItemSender& operator=(const ItemSender&) = delete;

  int BeginEdit() override;
  int SendItemData(IVtlCollabItemData* data) override;
  int EndEdit() override;
  int LockTopic(ItemSelector selector, int value) override;
  TDRL_SHARED_UNKNOWN

  // The item the room's book has for the selector, or null: then the selector is kept pending
  // until a later forwarding finds the item.
  void Resolve(const ItemSelector& selector, IVtlCollabItem* item);
  // Looks a pending selector up again once the room's co-editing has started.
  void CompletePending();
  // Sends again, as one edit, the own last values of the properties that may differ on another
  // member (an own edit a gone way may have lost, edits the ways carried in different orders),
  // and shows them.
  void ResendLostEdits();

  ItemReceiveManager& Receiver() { return receiver_; }
  BinDataSender& Attachments() { return binSender_; }
  BinDataReceiver& Downloads() { return binReceiver_; }
  // Held while the sender builds and queues a packet.
  // Whether the sender has its host item (else it waits for the book to have it).
  // Read without the sender's lock: the manager asks under its own.
  bool IsResolved() const { return hasItem_.load(); }
  std::mutex& Lock() { return lock_; }

 private:
  // Builds a packet 24 of the kind (or 39) with the member record and `build`'s fields (which
  // take `behindRecord` bytes), and queues it on the room's channel; 1 when the channel took it.
  template <class Build>
  int Queue(int32_t type, int32_t kind, int32_t value, int32_t payloadLength, int32_t behindRecord, Build build);
  void SetHostItem(IVtlCollabItem* item);
  // Begins an edit; `again`: the tick count of an own edit that goes again.
  int BeginEditLocked(std::optional<int32_t> again = std::nullopt);
  int EndEditLocked();
  // Begins the own edit of the tick count again and queues the values as its pieces; false
  // when the channel refused a packet.
  bool SendValuesLocked(ItemReceiveManager::Values values, int32_t tick);
  // Queues a kind-3 packet of the property's value; it is noted as the own last value.
  bool SendPiece(int32_t value, std::vector<unsigned char> bytes);
  // Applies the values to the host's item as an edit of this member's.
  void ShowValues(const ItemReceiveManager::Values& values);

  MeetingRoom* room_;
  IVtlCollabItem* item_ = nullptr;
  ItemReceiveManager receiver_;
  BinDataSender binSender_;
  BinDataReceiver binReceiver_;
  IVtlCollabItem* resolved_ = nullptr;
  std::atomic<bool> hasItem_{false};  // resolved_ is set
  ItemSelector pending_;
  bool hasPending_ = false;
  std::vector<int32_t> editProperties_;  // the values of the pieces of the edit being sent
  uint32_t beginEpoch_ = 0;              // the room's way when the edit began
  int32_t beginTick_ = 0;                // the tick count the edit's begin carries
  std::mutex lock_;
};

}  // namespace TDRL
