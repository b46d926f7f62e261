// The room's ways to the other members as its transport tells them: the one interface through
// which the transport reaches the room's own-edit ledger.
#pragma once

#include <cstdint>
#include <mutex>

class IMeetingRoom;

namespace TDRL {

// Whether every member reads the one way to the others (the server link), or some member is on
// the chat room alone (this one, or an occupant whose packets come there).
enum class Ways : uint8_t { kOne, kMixed };

class IRoomWays {
 public:
  // The way own packets take changed (the link opened or closed, or a packet went nowhere):
  // own edits sent on the old way are no longer waited for. `echoes`: the new way is known to
  // echo own edits (a chat room reflects every message). `lost`: what went on the old way may
  // never have reached the others, so each item's last own edit goes again.
  virtual void WayChanged(bool echoes, bool lost) = 0;
  virtual void SetWays(Ways ways) = 0;
  // The epoch of the current way, which an echo is counted in.
  virtual uint32_t EchoEpoch() const = 0;
  // Held while an own edit is counted and handed to the way, and while a way opens or closes:
  // an edit then always goes on the way of the epoch it was counted in.
  virtual std::recursive_mutex& WayLock() = 0;

 protected:
  ~IRoomWays() = default;
};

// The ways of one of this library's rooms; null for any other object.
IRoomWays* RoomWaysOf(IMeetingRoom* room);

}  // namespace TDRL
