// The room's co-editing: one item sender per edited item (with its receiver and attachment
// transfers), item values, finished attachment downloads and the pending-synchronisation
// counter.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <tendril/attachment_room.h>
#include <tendril/tendril_interfaces.h>

#include "selector_index.h"
#include "shared_unknown.h"
#include "sync_managers.h"

namespace TDRL {

class ItemSender;
class MeetingRoom;

class CoEditManager : public ICoEditManager, public IAttachmentApplier {
 public:
  explicit CoEditManager(MeetingRoom* room);
  ~CoEditManager();
  CoEditManager(const CoEditManager&) = delete;
  CoEditManager& operator=(const CoEditManager&) = delete;

  IItemSender* GetItemSender(ItemSelector selector) override;
  IItemReceiver* GetItemReceiver(ItemSelector selector) override;
  IBinDataSender* GetBinDataSender(ItemSelector selector) override;
  IBinDataReceiver* GetBinDataReceiver(ItemSelector selector) override;
  int RebuildItemSenders() override;
  void UploadAttachment(ItemSelector attachment, ItemSelector selector) override;
  void DownloadAttachment(ItemSelector attachment, ItemSelector selector) override;
  void UploadAttachmentFile(const char16_t* localPath, ItemSelector attachment, ItemSelector selector) override;
  void DownloadAttachmentFile(char16_t* name, int size, ItemSelector attachment, ItemSelector selector) override;
  bool IsAttachmentDownloaded(ItemSelector attachment, ItemSelector selector) override;
  int ApplyAttachmentFile(ItemSelector attachment, const char16_t* fileName) override;
  IUndoRedoSyncManager* GetUndoRedoSyncManager() override { return &undoRedo_; }
  UndoRedoSyncManager& UndoRedo() { return undoRedo_; }
  void SetItemValue(ItemSelector selector, int first, int second) override;
  void ChangeCounter(int flag) override;
  int IsCounterSet() override { return counter_.load() != 0 ? 1 : 0; }
  TDRL_SHARED_UNKNOWN

  // A finished download, from its transfer's thread.
  void ApplyAttachmentFile(const Int32Quad& attachment, const char16_t* localPath) override;

  // The sender of the selector, made first when there is none. Whoever holds the answer may
  // use it after RebuildItemSenders has forgotten it: a sender goes with its last holder.
  std::shared_ptr<ItemSender> Sender(const ItemSelector& selector);
  // The sender of an item a peer's packet names: made only for an item of the book, or, while
  // fewer than kMaxUnknownSenders wait for an item the book does not have (yet), for any; null
  // otherwise, so that a peer naming ever new selectors cannot make the room grow without end.
  std::shared_ptr<ItemSender> PeerSender(const ItemSelector& selector);
  static constexpr size_t kMaxUnknownSenders = 256;
  // The sender of the selector when there is one; null otherwise.
  std::shared_ptr<ItemSender> FindSender(const ItemSelector& selector);
  size_t SenderCount();
  // The room's broadcast to its co-editing objects.
  void Forward(int value);
  // Deletes every sender (the room's teardown).
  void DropSenders();
  // A member that joined waits for its book until its synchronisation finishes or fails, or it
  // leaves: the counter counts each waiting member once, whatever the order of these.
  void AwaitSync(int member);
  void EndAwaitSync(int member);
  // Another member's synchronisation finished: the book it was given may lack own edits made
  // shortly before (one a relay has not brought to the member that saved the book yet), which
  // go again at the next forwarding.
  void NewcomerSynchronised();

 private:
  // Finished downloads reach the manager through this link (the transfers' room interface).
  class AttachmentLink : public IAttachmentRoom {
   public:
    explicit AttachmentLink(CoEditManager* manager) : manager_(manager) {}
    IAttachmentApplier* GetCoEditManager() override { return manager_; }

   private:
    CoEditManager* manager_;
  };

  std::shared_ptr<ItemSender> MakeSender(const ItemSelector& selector, IVtlCollabItem* item);
  // Adds a made sender unless another thread was first; the one listed.
  std::shared_ptr<ItemSender> Add(const ItemSelector& selector, std::shared_ptr<ItemSender> made);
  // Whether another sender for an item the book lacks may be made; lock_ is held.
  bool UnknownSenderAllowed();
  // The sender of the selector, made first when there is none, for the operations that answer
  // a bare pointer: no holder's count is taken.
  ItemSender& SenderOf(const ItemSelector& selector);

  UndoRedoSyncManager undoRedo_;
  MeetingRoom* room_;
  std::atomic<int> counter_{0};
  std::mutex awaitingLock_;
  std::set<int> awaiting_;  // members waiting for their book, each counted once
  AttachmentLink link_;
  std::mutex lock_;  // guards the list and its index, which the reactor thread grows too
  std::vector<std::shared_ptr<ItemSender>> senders_;  // in the order they were made
  SelectorIndex index_;                               // the list's positions by selector
  size_t unknown_ = 0;  // senders made for items the book lacked (some may have found theirs since)
};

}  // namespace TDRL
