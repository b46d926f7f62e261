// What tests give a room in place of its chat transport.
#pragma once

#include <cstddef>
#include <cstdint>

#include <tendril/tendril_interfaces.h>

// Gives the room's network peer a sender of the test's own in place of the chat client (null
// takes it away); false for an object that is not one of this library's rooms.
TENDRIL_API bool TDRL_SetRoomSenderForTest(IMeetingRoom* room, TDRL::ISender* sender);

// The statistics transfers the UI service has running.
TENDRIL_API size_t TDRL_RunningStatisticsForTest(ITendrilUIService* ui);

namespace TDRL {
class Packet;
}

// Hands a received packet to the item receiver of the room's sender for the selector (made
// first when missing), as the server link's handlers do (or the chat room's, `onChat`); the
// receiver's answer. The receiver takes the packet's block when it keeps the packet.
TENDRIL_API bool TDRL_ReceiveItemPacketForTest(IMeetingRoom* room, ItemSelector selector, TDRL::Packet& packet,
                                               bool onChat = false);
// The room's item senders.
TENDRIL_API size_t TDRL_ItemSenderCountForTest(IMeetingRoom* room);
// How many item senders a room makes for items its book lacks when peers' packets name them.
TENDRIL_API size_t TDRL_MaxUnknownSendersForTest();
// Packets waiting in the item receiver of the selector's sender; 0 when there is no sender.
TENDRIL_API size_t TDRL_QueuedItemPacketsForTest(IMeetingRoom* room, ItemSelector selector);
// 6 once the room's XMPP login was refused, else 0.
TENDRIL_API int TDRL_RoomLoginErrorForTest(IMeetingRoom* room);
// Queues the packet on the room's sending channel, as the room's own objects do.
TENDRIL_API bool TDRL_SendThroughRoomForTest(IMeetingRoom* room, TDRL::Packet& packet);
// The epoch of the room's way to the others: it changes whenever the server link opens or
// closes, or a packet finds no way at all.
TENDRIL_API uint32_t TDRL_RoomWayEpochForTest(IMeetingRoom* room);
// Tells the room whether its members are on different ways, as its chat transport does; from
// then on the test alone says it (the transport's own attempts to reach a server it was never
// given would otherwise change it at moments of their own).
TENDRIL_API void TDRL_SetRoomWaysMixedForTest(IMeetingRoom* room, bool mixed);
// The chat room reflects the begin and the end of the own edit begun at `tick` of the item, as
// its transport tells the item's receiver.
TENDRIL_API void TDRL_ReflectOwnEditForTest(IMeetingRoom* room, ItemSelector selector, int32_t tick);
// The room's way to the others changes, as when its link opens or closes (`lost`: the old way
// went with own edits on it not yet echoed).
TENDRIL_API void TDRL_RoomWayChangedForTest(IMeetingRoom* room, bool echoes, bool lost);
// Whether the room's members are on different ways, as its transport last told it.
TENDRIL_API bool TDRL_RoomWaysMixedForTest(IMeetingRoom* room);
