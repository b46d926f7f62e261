// The room's ways to the others and their epochs (the transitions are listed in the header).
#include "room_ways.h"

#include <kx2/Assert.h>

#include "meeting_room.h"

namespace TDRL {

void RoomWays::WayChanged(bool echoes, bool lost) {
  std::lock_guard hold(lock_);
  echoes_ = echoes;
  // Each call moves the echo epoch by one; a lost way sets the lost epoch to that new value, so
  // the lost epoch never passes the echo epoch.
  const uint32_t epoch = ++echoEpoch_;
  if (lost) lostEpoch_ = epoch;
  CheckInvariants();
}

void RoomWays::NoteOwnEcho() {
  std::lock_guard hold(lock_);
  echoes_ = true;
  CheckInvariants();
}

void RoomWays::SetWays(Ways ways) {
  std::lock_guard hold(lock_);
  // Once a test has set the ways, the transport's calls are ignored.
  if (!waysSetByTest_) ApplyWays(ways);
  CheckInvariants();
}

void RoomWays::SetWaysForTest(Ways ways) {
  std::lock_guard hold(lock_);
  waysSetByTest_ = true;
  ApplyWays(ways);
  CheckInvariants();
}

// Runs under lock_, taken by both callers.
void RoomWays::ApplyWays(Ways ways) {
  const bool mixed = ways == Ways::kMixed;
  // Only a real change moves an epoch: from mix 0 and settle 0, becoming mixed gives mix 1,
  // becoming one again gives settle 1.
  if (mixed_.load() != mixed) {
    if (mixed) {
      ++mixEpoch_;
    } else {
      ++settleEpoch_;
    }
    mixed_ = mixed;
  }
}

void RoomWays::CheckInvariants() const {
  KX2_ASSERT(lostEpoch_.load() <= echoEpoch_.load());
  KX2_ASSERT(mixEpoch_.load() == settleEpoch_.load() + (mixed_.load() ? 1u : 0u));
}

IRoomWays* RoomWaysOf(IMeetingRoom* room) {
  // A room that is not a MeetingRoom has no ways, and the result is null.
  auto* meeting = dynamic_cast<MeetingRoom*>(room);
  return meeting ? &meeting->Ways() : nullptr;
}

}  // namespace TDRL
