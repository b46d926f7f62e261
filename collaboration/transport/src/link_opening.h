// The packet a server link opens with.
#pragma once

class IMeetingRoom;

namespace TDRL {

class Packet;

// Type 2: the room's name (narrow) and its own member's user name (wide); false when the room,
// its working information or its own member is missing.
bool BuildOpeningPacket(IMeetingRoom* room, Packet& packet);

// The room's way to the others went (its link closed, or a packet was dropped): own edits sent
// on it are no longer waited for. `echoes`: the way that takes over is known to echo own edits.
void ForgetOwnEdits(IMeetingRoom* room, bool echoes = false);

}  // namespace TDRL
