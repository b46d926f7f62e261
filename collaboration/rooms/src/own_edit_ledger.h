// One item's own edits as the room's ways carry them: the item's part of the room's own-edit
// ledger (the room's part, its ways and their epochs, is RoomWays).
//
// - pending: own edits sent on the current way and not echoed back yet, oldest first;
// - lost: properties whose last own value goes again (a way went with it unechoed, the ways
//   became mixed just after it went, or it went while they were mixed and they are one again);
// - mixed: properties of own edits sent while the ways were mixed, with the settle epoch;
// - recent: own edits of the last seconds, oldest first.
//
// Transitions (the room's changes are taken in lazily, at the next operation):
//
//   event                    | effect
//   -------------------------+-------------------------------------------------------------
//   way changed (new epoch)  | pending of a way that went unechoed (lost epoch) -> lost;
//                            | pending emptied
//   ways became mixed        | recent sent in the seconds before that moment -> lost;
//                            | recent emptied
//   Sent(properties, tick)   | pending += edit; recent += edit (older than the window go)
//   Withdrawn                | the last pending goes (its packet never went)
//   BeginEchoed(tick, way)   | the way's awaited begin is that tick
//   Echoed(epoch, way)       | pending up to the awaited begin's edit go
//   SentMixed(properties, s) | mixed += properties (mixed of another settle epoch -> lost)
//   OthersLater(properties)  | the properties leave lost, mixed and recent: another member's
//                            | later value of them is never undone by an own one sent again
//   TakeLost                 | the ways are one again since mixed went -> lost; lost handed out
//
// Invariants, asserted after each: pending holds at most kMaxPending edits of the current or an
// earlier epoch; recent at most kMaxRecent, oldest first; lost and mixed hold each property once.
// Not locked: the item's receiver holds its own lock around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace TDRL {

class RoomWays;

class OwnEditLedger {
 public:
  static constexpr size_t kMaxPending = 4096;
  static constexpr size_t kMaxRecent = 64;
  // Own edits this recent go again when the room's ways become mixed.
  static constexpr uint64_t kRecentMs = 5000;
  // The ways an echo comes back on.
  static constexpr int kWayChat = 0;
  static constexpr int kWayLink = 1;

  void SetWays(RoomWays* ways) { ways_ = ways; }

  // Whether an own edit of the same properties is on its way (sent, not echoed yet), and
  // whether the way is known to echo.
  enum class Pending { kNone, kEchoed, kUnknown };
  Pending PendingFor(const std::vector<int32_t>& properties) const;

  // `properties` in ascending order, each once.
  void Sent(const std::vector<int32_t>& properties, int32_t tick);
  void Withdrawn();
  void BeginEchoed(int32_t tick, int way);
  // True when an own edit was echoed: edits that waited for it were relayed before it.
  bool Echoed(uint32_t wayEpoch, int way);
  void SentMixed(const std::vector<int32_t>& properties, uint32_t settleEpoch);
  void OthersLater(const std::vector<int32_t>& properties);
  std::vector<int32_t> TakeLost();

 private:
  struct OwnEdit {
    int32_t tick;
    std::vector<int32_t> properties;
  };
  struct RecentEdit {
    uint64_t sentMs;
    std::vector<int32_t> properties;
  };
  void EnterCurrentEpoch();
  void NoteWaysMixed();
  static void Keep(const std::vector<int32_t>& properties, std::vector<int32_t>& into);
  void CheckInvariants() const;

  RoomWays* ways_ = nullptr;
  std::deque<OwnEdit> pending_;
  uint32_t epoch_ = 0;  // the room's echo epoch the pending edits went in
  // Per way, the tick of the own begin whose end is awaited back.
  int32_t echoedBegin_[2] = {};
  bool beginEchoed_[2] = {};
  std::vector<int32_t> lost_;
  std::vector<int32_t> mixed_;
  uint32_t mixedEpoch_ = 0;  // the settle epoch the mixed edits went in
  std::deque<RecentEdit> recent_;
  uint32_t mixEpoch_ = 0;  // the room's mix epoch last taken in
};

}  // namespace TDRL
