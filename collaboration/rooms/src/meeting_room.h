// A meeting room: one collaboration meeting on one shared map, with its units and its
// network peer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <kx2/Clock.h>
#include <tendril/tendril_interfaces.h>

#include "chat_message_queue.h"
#include "co_edit_manager.h"
#include "information_unit.h"
#include "receive_budget.h"
#include "network_peer.h"
#include "shared_unknown.h"
#include "sync_managers.h"

namespace TDRL {

class MeetingRoom;
class Packet;

class CollaborationUnit : public ICollaborationUnit {
 public:
  explicit CollaborationUnit(MeetingRoom* room) : room_(room) {}

  BYTE IsCoEditing() override { return coEditing_; }
  ICollaborationUnit* SetCoEditing(int value) override {
    coEditing_ = static_cast<BYTE>(value);
    return this;
  }
  // The co-editing packets 35 and 36 are not sent: a 36 relayed to the others would end
  // their co-editing too.
  void StartCoEdit(bool) override { started_ = 1; }
  void EndCoEdit() override { started_ = 0; }
  BYTE IsStarted() override { return started_; }
  TDRL_SHARED_UNKNOWN

  void SetChannel(NetworkPeer* peer) { channel_ = peer; }
  // Hands the packet to the peer's client; false when the room has no client.
  bool Queue(Packet& packet);

 private:
  NetworkPeer* channel_ = nullptr;
  // Set by the server link's handlers on the reactor thread, read by the host.
  std::atomic<BYTE> coEditing_{0};
  std::atomic<BYTE> started_{0};
  MeetingRoom* room_;
};

class MeetingRoom : public IMeetingRoom {
 public:
  explicit MeetingRoom(ITendril* tendril);
  ~MeetingRoom() override;
  MeetingRoom(const MeetingRoom&) = delete;
  MeetingRoom& operator=(const MeetingRoom&) = delete;

  ICollaborationUnit* GetCollaborationUnit() override { return &collaboration_; }
  IInformationUnit* GetInformationUnit() override { return &information_; }
  bool NotifySyncBookFinished() override;
  BYTE GetSecondFlag() override { return secondFlag_; }
  BYTE GetFirstFlag() override { return firstFlag_; }
  bool SetFirstFlag(int value) override {
    firstFlag_ = value != 0 ? 1 : 0;
    return value != 0;
  }
  BYTE GetThirdFlag() override { return thirdFlag_; }
  IMeetingRoom* SetThirdFlag(int value) override {
    thirdFlag_ = static_cast<BYTE>(value);
    return this;
  }
  IWorkbookSyncManager* GetWorkbookSyncManager() override { return &workbook_; }
  ICoEditManager* GetCoEditManager() override { return &coEdit_; }
  IChatMessageQueue* GetChatMessageQueue() override { return &chat_; }
  void ForwardToCoEdit(int value) override;
  ITendril* GetTendril() override { return tendril_; }
  TDRL_SHARED_UNKNOWN

  // Opening by the meeting manager: identifier, lower-case name, own record, connection.
  void Open(int id, const char* roomName, const XmppSettings& settings, XmppRuntime* runtime);
  InformationUnit& Information() { return information_; }
  // Room name (8-bit, terminated) and own user name (wide, terminated): the head of the
  // room's synchronisation packets. PacketLock is held.
  void AppendRoomAndUser(Packet& packet);
  CollaborationUnit& Collaboration() { return collaboration_; }
  CoEditManager& CoEdit() { return coEdit_; }
  // The room's XMPP connection opened: the second flag goes up.
  void MarkOpened() { secondFlag_ = 1; }
  NetworkPeer& Peer() { return peer_; }
  bool IsConnected() const { return connected_; }
  // The room's own lock: taken before a member map's lock and before PacketLock.
  std::recursive_mutex& Lock() { return lock_; }
  // Uses by the server link's handlers: a room is deleted only once none is running.
  void AddUse();
  void EndUse();
  void WaitUnused();

  // What the room's item receivers keep, per member and in all.
  ReceiveBudget& Budget() { return budget_; }
  // Own edits coming back: whether the current way to the others (server link or chat room)
  // echoes them, and the epoch of that way. Edits sent on a way that has gone never come back,
  // so a new epoch forgets them. A new way's echo is learnt from its first echo, unless it is
  // known to echo from the start (`echoes`): a chat room reflects every message to its sender.
  // A way that went with own edits on it not yet echoed (`lost`: a link closed) may have lost
  // them: the first epoch after it is `LostEpoch()`, and each item sends its last edit again.
  bool EchoesOwnEdits() const { return echoes_.load(); }
  uint32_t EchoEpoch() const { return echoEpoch_.load(); }
  uint32_t LostEpoch() const { return lostEpoch_.load(); }
  void NoteOwnEcho() { echoes_ = true; }
  void ForgetOwnEdits(bool echoes, bool lost) {
    echoes_ = echoes;
    const uint32_t epoch = ++echoEpoch_;
    if (lost) lostEpoch_ = epoch;
  }
  // Whether the room's members may be on different ways (this member on the chat room alone,
  // or some occupant of the chat room off the link): own edits then go where not every member
  // may order them alike. Once all are on the link again, the settle epoch moves on, and each
  // item edited meanwhile sends its last values again through the one way (and shows them).
  // When they become mixed, the mix epoch moves on: own edits of the last seconds went on the
  // one way and may have missed a member that has just left it, so they go again as well.
  bool WaysMixed() const { return waysMixed_.load(); }
  uint32_t SettleEpoch() const { return settleEpoch_.load(); }
  uint32_t MixEpoch() const { return mixEpoch_.load(); }
  // When the ways last became mixed (the clock's milliseconds): own edits sent after it went
  // every way already.
  uint64_t MixedAtMs() const { return mixedAtMs_.load(); }
  void SetWaysMixed(bool mixed) {
    std::lock_guard hold(waysLock_);
    if (!waysSetByTest_) ApplyWaysMixed(mixed);
  }
  void SetWaysMixedForTest(bool mixed) {
    std::lock_guard hold(waysLock_);
    waysSetByTest_ = true;
    ApplyWaysMixed(mixed);
  }
  // Held while an own edit is counted and handed to the way, and while a link opens or closes
  // with its new epoch: an edit then always goes on the way of the epoch it was counted in,
  // and an echo is counted in the epoch of the way it came on. Taken before the room's lock
  // and the link's state; a dropped packet's new epoch (queued under the room's lock) does
  // without it, as that way carries nothing to count.
  std::recursive_mutex& WayLock() { return wayLock_; }

 private:
  void ApplyWaysMixed(bool mixed) {
    const bool was = waysMixed_.exchange(mixed);
    if (was && !mixed) ++settleEpoch_;
    if (!was && mixed) {
      mixedAtMs_ = Kx2ClockNow();
      ++mixEpoch_;
    }
  }

  std::recursive_mutex lock_;
  std::mutex useLock_;
  std::condition_variable useEnded_;
  int uses_ = 0;
  ReceiveBudget budget_;          // before the co-edit manager, whose receivers refund it
  std::recursive_mutex wayLock_;  // before the collaboration unit, whose link takes it to close
  std::atomic<bool> echoes_{false};
  std::atomic<uint32_t> echoEpoch_{0};
  std::atomic<uint32_t> lostEpoch_{0};
  std::atomic<bool> waysMixed_{false};
  std::atomic<uint32_t> settleEpoch_{0};
  std::atomic<uint32_t> mixEpoch_{0};
  std::atomic<uint64_t> mixedAtMs_{0};
  std::mutex waysLock_;         // one change of the ways at a time
  bool waysSetByTest_ = false;  // the ways are the test's to say (SetWaysMixedForTest)
  CollaborationUnit collaboration_;
  InformationUnit information_;
  WorkbookSyncManager workbook_;
  CoEditManager coEdit_;
  ChatMessageQueue chat_;
  NetworkPeer peer_;
  bool connected_ = false;
  ITendril* tendril_;
  // The handlers set the first flag on the reactor thread.
  std::atomic<BYTE> firstFlag_{0};
  std::atomic<BYTE> secondFlag_{0};
  std::atomic<BYTE> thirdFlag_{0};
};

}  // namespace TDRL
