// One item's own edits as the room's ways carry them (the transitions are listed in the header).
#include "own_edit_ledger.h"

#include <algorithm>

#include <kx2/Assert.h>
#include <kx2/Clock.h>

#include "room_ways.h"

namespace TDRL {
namespace {

[[maybe_unused]] bool HoldsEachOnce(std::vector<int32_t> values) {
  std::sort(values.begin(), values.end());
  return std::adjacent_find(values.begin(), values.end()) == values.end();
}

}  // namespace

void OwnEditLedger::Keep(const std::vector<int32_t>& properties, std::vector<int32_t>& into) {
  for (int32_t property : properties) {
    if (std::find(into.begin(), into.end(), property) == into.end()) into.push_back(property);
  }
}

void OwnEditLedger::CheckInvariants() const {
  KX2_ASSERT(pending_.size() <= kMaxPending);
  KX2_ASSERT(recent_.size() <= kMaxRecent);
  KX2_ASSERT(std::is_sorted(recent_.begin(), recent_.end(),
                            [](const RecentEdit& a, const RecentEdit& b) { return a.sentMs < b.sentMs; }));
  KX2_ASSERT(HoldsEachOnce(lost_) && HoldsEachOnce(mixed_));
  KX2_ASSERT(!ways_ || epoch_ <= ways_->EchoEpoch());
}

OwnEditLedger::Pending OwnEditLedger::PendingFor(const std::vector<int32_t>& properties) const {
  if (!ways_ || epoch_ != ways_->EchoEpoch()) return Pending::kNone;
  for (const OwnEdit& own : pending_) {
    if (own.properties == properties) return ways_->EchoesOwnEdits() ? Pending::kEchoed : Pending::kUnknown;
  }
  return Pending::kNone;
}

void OwnEditLedger::EnterCurrentEpoch() {
  if (!ways_ || epoch_ == ways_->EchoEpoch()) return;
  if (epoch_ < ways_->LostEpoch()) {
    for (const OwnEdit& edit : pending_) Keep(edit.properties, lost_);
  }
  epoch_ = ways_->EchoEpoch();
  pending_.clear();
}

void OwnEditLedger::NoteWaysMixed() {
  if (!ways_ || ways_->MixEpoch() == mixEpoch_) return;
  // The ways have become mixed: a member may have left the link while the last edits before
  // that moment went on it alone. Those sent since went every way and need not go again (sent
  // again later, they would come after, and undo, what others wrote meanwhile).
  mixEpoch_ = ways_->MixEpoch();
  const uint64_t mixedAt = ways_->MixedAtMs();
  for (const RecentEdit& edit : recent_) {
    if (edit.sentMs <= mixedAt && mixedAt - edit.sentMs <= kRecentMs) Keep(edit.properties, lost_);
  }
  recent_.clear();
}

void OwnEditLedger::Sent(const std::vector<int32_t>& properties, int32_t tick) {
  if (!ways_) return;
  EnterCurrentEpoch();
  // Counted whether or not echoes are known to come yet: the first echo must find its own
  // edit at the front. A way that never echoes keeps only the latest.
  pending_.push_back(OwnEdit{tick, properties});
  if (pending_.size() > kMaxPending) pending_.pop_front();
  // A change of the ways since the last edit is taken in before that edit is noted as recent.
  NoteWaysMixed();
  const uint64_t now = Kx2ClockNow();
  while (!recent_.empty() && (now - recent_.front().sentMs > kRecentMs || recent_.size() >= kMaxRecent)) {
    recent_.pop_front();
  }
  // A clock set back (a test's) starts the window again.
  if (!recent_.empty() && recent_.back().sentMs > now) recent_.clear();
  recent_.push_back(RecentEdit{now, properties});
  CheckInvariants();
}

void OwnEditLedger::Withdrawn() {
  if (ways_ && epoch_ == ways_->EchoEpoch() && !pending_.empty()) pending_.pop_back();
  CheckInvariants();
}

void OwnEditLedger::BeginEchoed(int32_t tick, int way) {
  const int w = way == kWayChat ? kWayChat : kWayLink;
  echoedBegin_[w] = tick;
  beginEchoed_[w] = true;
}

bool OwnEditLedger::Echoed(uint32_t wayEpoch, int way) {
  if (!ways_) return false;
  if (wayEpoch == ways_->EchoEpoch()) ways_->NoteOwnEcho();
  // The end belongs to the begin that came back before it on its way; a second copy of the
  // end finds that begin already counted.
  const int w = way == kWayChat ? kWayChat : kWayLink;
  if (!beginEchoed_[w]) return false;
  beginEchoed_[w] = false;
  const int32_t tick = echoedBegin_[w];
  // An echo of a way other than the one whose edits are counted is of none of them.
  if (epoch_ != wayEpoch) return false;
  // Echoes come back in the order the edits went; an edit a later one replaced before it went
  // never comes back: everything up to the echoed edit is through.
  auto echoed = std::find_if(pending_.begin(), pending_.end(), [&](const OwnEdit& own) { return own.tick == tick; });
  if (echoed == pending_.end()) return false;
  pending_.erase(pending_.begin(), echoed + 1);
  CheckInvariants();
  return true;
}

void OwnEditLedger::SentMixed(const std::vector<int32_t>& properties, uint32_t settleEpoch) {
  if (!mixed_.empty() && mixedEpoch_ != settleEpoch) {
    Keep(mixed_, lost_);
    mixed_.clear();
  }
  mixedEpoch_ = settleEpoch;
  Keep(properties, mixed_);
  CheckInvariants();
}

void OwnEditLedger::OthersLater(const std::vector<int32_t>& properties) {
  // Own edits of a gone epoch become lost first, so that they are forgotten here too.
  EnterCurrentEpoch();
  auto drop = [&](std::vector<int32_t>& from) {
    std::erase_if(from, [&](int32_t p) { return std::binary_search(properties.begin(), properties.end(), p); });
  };
  drop(lost_);
  drop(mixed_);
  for (RecentEdit& edit : recent_) drop(edit.properties);
  CheckInvariants();
}

std::vector<int32_t> OwnEditLedger::TakeLost() {
  EnterCurrentEpoch();
  NoteWaysMixed();
  // The ways are one again since those edits went: their last values go through it.
  if (!mixed_.empty() && ways_ && ways_->Current() == Ways::kOne && ways_->SettleEpoch() != mixedEpoch_) {
    Keep(mixed_, lost_);
    mixed_.clear();
  }
  std::vector<int32_t> lost;
  lost.swap(lost_);
  CheckInvariants();
  return lost;
}

}  // namespace TDRL
