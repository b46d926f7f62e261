// The room's part of its own-edit ledger: the ways to the others and their epochs.
//
// Transitions (every one under the ledger's lock, its invariants asserted after it):
//
//   event                 | ways before | ways after | epochs
//   ----------------------+-------------+------------+------------------------------------------
//   WayChanged(e, lost)   | any         | unchanged  | echo epoch + 1; lost: lost epoch = echo
//                         |             |            | epoch; echoes = e
//   NoteOwnEcho           | any         | unchanged  | echoes = true
//   SetWays(kMixed)       | kOne        | kMixed     | mix epoch + 1
//   SetWays(kOne)         | kMixed      | kOne       | settle epoch + 1
//   SetWays(same)         | x           | x          | none
//   SetWays, set by test  | x           | x          | none (SetWaysForTest changes as SetWays)
//
// Invariants: the lost epoch is never past the echo epoch; the ways are mixed exactly while the
// mix epoch is one past the settle epoch (they are equal while the ways are one).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include <tendril/room_ways.h>

namespace TDRL {

class RoomWays final : public IRoomWays {
 public:
  // IRoomWays
  void WayChanged(bool echoes, bool lost) override;
  void SetWays(Ways ways) override;
  // From now on the test alone says the ways: the transport's own attempts to reach a server it
  // was never given would otherwise change them at moments of their own.
  void SetWaysForTest(Ways ways);
  uint32_t EchoEpoch() const override { return echoEpoch_.load(); }
  std::recursive_mutex& WayLock() override { return wayLock_; }

  // Whether the current way echoes own edits (learnt from its first echo unless known).
  bool EchoesOwnEdits() const { return echoes_.load(); }
  void NoteOwnEcho();
  // The first epoch after a way went with own edits on it not yet echoed.
  uint32_t LostEpoch() const { return lostEpoch_.load(); }
  Ways Current() const { return mixed_.load() ? Ways::kMixed : Ways::kOne; }
  // Moves on each time the ways become one again: items edited while they were mixed send
  // the values they show again through the one way.
  uint32_t SettleEpoch() const { return settleEpoch_.load(); }
  // Moves on each time the ways become mixed: own edits sent on the link alone since the ways
  // were last one may have missed a member that has just left it.
  uint32_t MixEpoch() const { return mixEpoch_.load(); }

 private:
  void ApplyWays(Ways ways);
  void CheckInvariants() const;

  std::mutex lock_;               // every transition; readers read the atomics alone
  std::recursive_mutex wayLock_;  // see IRoomWays::WayLock
  std::atomic<bool> echoes_{false};
  std::atomic<uint32_t> echoEpoch_{0};
  std::atomic<uint32_t> lostEpoch_{0};
  std::atomic<bool> mixed_{false};
  std::atomic<uint32_t> settleEpoch_{0};
  std::atomic<uint32_t> mixEpoch_{0};
  bool waysSetByTest_ = false;  // under lock_
};

}  // namespace TDRL
