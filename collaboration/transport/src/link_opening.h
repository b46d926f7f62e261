// The packet a server link opens with.
#pragma once

#include <mutex>

class IMeetingRoom;

namespace TDRL {

class Packet;

// Type 2: the room's name (narrow) and its own member's user name (wide); false when the room,
// its working information or its own member is missing.
bool BuildOpeningPacket(IMeetingRoom* room, Packet& packet);

// The room's way to the others went (its link closed, or a packet was dropped): own edits sent
// on it are no longer waited for. `echoes`: the way that takes over is known to echo own edits.
// `lost`: what went on the old way may never have reached the others (a closed link loses what
// it had queued and what the server had not relayed yet), so each item's last edit goes again.
void ForgetOwnEdits(IMeetingRoom* room, bool echoes = false, bool lost = false);

// Whether the room's members may be on different ways (IRoomWays::SetWays).
void SetWaysMixed(IMeetingRoom* room, bool mixed);

// The room's way lock (IRoomWays::WayLock), held for the caller's scope; nothing is held
// for a room that is not a meeting room.
std::unique_lock<std::recursive_mutex> LockWay(IMeetingRoom* room);

}  // namespace TDRL
