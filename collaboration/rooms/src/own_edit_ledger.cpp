// One item's own edits as the room's ways carry them (the transitions are listed in the header).
#include "own_edit_ledger.h"

#include <algorithm>

#include <kx2/Assert.h>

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
  KX2_ASSERT(HoldsEachOnce(resend_) && HoldsEachOnce(linkOnly_) && HoldsEachOnce(mixed_));
  // Only a property with an own value standing goes again.
  [[maybe_unused]] auto owned = [&](const std::vector<int32_t>& values) {
    return std::all_of(values.begin(), values.end(), [&](int32_t p) { return ownTicks_.count(p) != 0; });
  };
  KX2_ASSERT(owned(resend_) && owned(linkOnly_) && owned(mixed_));
  KX2_ASSERT(!ways_ || epoch_ <= ways_->EchoEpoch());
}

void OwnEditLedger::EnterCurrentEpoch() {
  if (!ways_ || epoch_ == ways_->EchoEpoch()) return;
  if (epoch_ < ways_->LostEpoch()) {
    for (const OwnEdit& edit : pending_) {
      for (int32_t property : edit.properties) {
        if (ownTicks_.count(property)) Keep({property}, resend_);
      }
    }
  }
  epoch_ = ways_->EchoEpoch();
  pending_.clear();
}

void OwnEditLedger::NoteWaysMixed() {
  if (!ways_ || ways_->MixEpoch() == mixEpoch_) return;
  // The ways have become mixed: a member may have left the link while own edits went on it
  // alone. When it left is not known, only that it read the link when the ways were last one:
  // every property sent on the link alone since then goes again, on every way now.
  mixEpoch_ = ways_->MixEpoch();
  Keep(linkOnly_, resend_);
  linkOnly_.clear();
}

void OwnEditLedger::KeepMixed(const std::vector<int32_t>& properties) {
  SettleMixed();
  if (mixed_.empty()) mixedEpoch_ = ways_->SettleEpoch();
  Keep(properties, mixed_);
}

void OwnEditLedger::SettleMixed() {
  if (mixed_.empty() || ways_->SettleEpoch() == mixedEpoch_ || ways_->Current() != Ways::kOne) return;
  // The ways are one again since those edits were made or taken: the shown values go through it.
  Keep(mixed_, resend_);
  mixed_.clear();
}

void OwnEditLedger::Sent(const std::vector<int32_t>& properties, int32_t tick, uint64_t nowMs) {
  if (!ways_) return;
  EnterCurrentEpoch();
  // Counted whether or not echoes are known to come yet: the first echo must find its own
  // edit at the front. A way that never echoes keeps only the latest.
  pending_.push_back(OwnEdit{tick, properties});
  if (pending_.size() > kMaxPending) pending_.pop_front();
  // A change of the ways since the last edit is taken in before this one is noted.
  NoteWaysMixed();
  for (int32_t property : properties) {
    // An edit that goes again keeps the time it was made.
    auto own = ownTicks_.find(property);
    if (own == ownTicks_.end() || own->second.tick != tick) {
      ownTicks_[property] = OwnStamp{tick, nowMs};
    }
  }
  if (ways_->Current() == Ways::kMixed) {
    KeepMixed(properties);
  } else {
    Keep(properties, linkOnly_);
  }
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

void OwnEditLedger::ReachedEveryone(int32_t tick) {
  std::erase_if(pending_, [&](const OwnEdit& own) { return own.tick == tick; });
  CheckInvariants();
}

void OwnEditLedger::OthersTaken(const std::vector<int32_t>& properties, bool onChat, int32_t tick, bool userAfterOwn) {
  if (!ways_) return;
  NoteWaysMixed();
  std::vector<int32_t> standing;
  std::vector<int32_t> passed;
  for (int32_t property : properties) {
    auto own = ownTicks_.find(property);
    if (own == ownTicks_.end()) continue;
    const int32_t ahead = static_cast<int32_t>(static_cast<uint32_t>(tick) - static_cast<uint32_t>(own->second.tick));
    (ahead > 0 || (ahead == 0 && userAfterOwn) ? passed : standing).push_back(property);
  }
  // A later edit of another member: the own value never goes again over it.
  auto drop = [&](std::vector<int32_t>& from) {
    std::erase_if(from, [&](int32_t p) { return std::find(passed.begin(), passed.end(), p) != passed.end(); });
  };
  drop(resend_);
  drop(linkOnly_);
  drop(mixed_);
  for (int32_t property : passed) ownTicks_.erase(property);
  // An earlier one taken on the chat room or while the ways are mixed may have come to other
  // members before the own edit: once the ways are one, the own value goes again.
  if (onChat || ways_->Current() == Ways::kMixed) KeepMixed(standing);
  CheckInvariants();
}

void OwnEditLedger::StandsOverOthers(const std::vector<int32_t>& properties) {
  for (int32_t property : properties) {
    if (ownTicks_.count(property)) Keep({property}, resend_);
  }
  CheckInvariants();
}

bool OwnEditLedger::OwnTick(int32_t property, int32_t& tick) const {
  auto own = ownTicks_.find(property);
  if (own == ownTicks_.end()) return false;
  tick = own->second.tick;
  return true;
}

void OwnEditLedger::NewcomerSynchronised(uint64_t nowMs) {
  for (const auto& [property, own] : ownTicks_) {
    if (nowMs - own.madeAt < kRecentMs) Keep({property}, resend_);
  }
  CheckInvariants();
}

std::vector<int32_t> OwnEditLedger::TakeResend() {
  if (ways_) {
    EnterCurrentEpoch();
    NoteWaysMixed();
    SettleMixed();
  }
  std::vector<int32_t> resend;
  resend.swap(resend_);
  CheckInvariants();
  return resend;
}

}  // namespace TDRL
