// What tests reach of the rooms' co-editing objects beyond their interfaces.
#include <tendril/rooms_testing.h>

#include "item_sender.h"
#include "meeting_room.h"

// Each helper below casts to MeetingRoom and does nothing, or returns false or zero, for any other
// room.
bool TDRL_ReceiveItemPacketForTest(IMeetingRoom* room, ItemSelector selector, TDRL::Packet& packet, bool onChat) {
  auto* meeting = dynamic_cast<TDRL::MeetingRoom*>(room);
  if (!meeting) return false;
  auto* manager = static_cast<TDRL::CoEditManager*>(meeting->GetCoEditManager());
  using Receiver = TDRL::ItemReceiveManager;
  // The packet goes to the receiver of the selector's sender as if it came on the chat room when
  // onChat, else on the server link.
  return manager->Sender(selector)->Receiver().ReceiveOn(packet, onChat ? Receiver::kWayChat : Receiver::kWayLink);
}

void TDRL_ReflectOwnEditForTest(IMeetingRoom* room, ItemSelector selector, int32_t tick) {
  auto* meeting = dynamic_cast<TDRL::MeetingRoom*>(room);
  if (!meeting) return;
  TDRL::ItemReceiveManager& receiver =
      static_cast<TDRL::CoEditManager*>(meeting->GetCoEditManager())->Sender(selector)->Receiver();
  // The begin is reflected before the end, as the chat room reflects an own edit, so the end finds
  // its begin.
  receiver.OwnBeginReflected(tick);
  receiver.OwnEndReflected();
}

void TDRL_RoomWayChangedForTest(IMeetingRoom* room, bool echoes, bool lost) {
  // The echo epoch moves on as a real way change would; lost marks the way as gone with own edits
  // unechoed.
  if (auto* meeting = dynamic_cast<TDRL::MeetingRoom*>(room)) meeting->Ways().WayChanged(echoes, lost);
}

size_t TDRL_ItemSenderCountForTest(IMeetingRoom* room) {
  auto* meeting = dynamic_cast<TDRL::MeetingRoom*>(room);
  return meeting ? static_cast<TDRL::CoEditManager*>(meeting->GetCoEditManager())->SenderCount() : 0;
}

size_t TDRL_MaxUnknownSendersForTest() { return TDRL::CoEditManager::kMaxUnknownSenders; }

size_t TDRL_QueuedItemPacketsForTest(IMeetingRoom* room, ItemSelector selector) {
  auto* meeting = dynamic_cast<TDRL::MeetingRoom*>(room);
  // FindSender is used, so a selector with no sender found counts zero queued packets.
  auto sender = meeting ? meeting->CoEdit().FindSender(selector) : nullptr;
  return sender ? sender->Receiver().QueuedPackets() : 0;
}

int TDRL_RoomLoginErrorForTest(IMeetingRoom* room) {
  auto* meeting = dynamic_cast<TDRL::MeetingRoom*>(room);
  // The login error of the room's current XMPP client, or zero for a room that is not a
  // MeetingRoom.
  return meeting ? meeting->Peer().LoginError() : 0;
}

bool TDRL_SendThroughRoomForTest(IMeetingRoom* room, TDRL::Packet& packet) {
  auto* meeting = dynamic_cast<TDRL::MeetingRoom*>(room);
  // The packet goes through the room's collaboration queue; false when the room is not a
  // MeetingRoom or Queue refuses it.
  return meeting && meeting->Collaboration().Queue(packet);
}

uint32_t TDRL_RoomWayEpochForTest(IMeetingRoom* room) {
  auto* meeting = dynamic_cast<TDRL::MeetingRoom*>(room);
  return meeting ? meeting->Ways().EchoEpoch() : 0;
}

void TDRL_SetRoomWaysMixedForTest(IMeetingRoom* room, bool mixed) {
  if (auto* meeting = dynamic_cast<TDRL::MeetingRoom*>(room))
    meeting->Ways().SetWaysForTest(mixed ? TDRL::Ways::kMixed : TDRL::Ways::kOne);
}

bool TDRL_RoomWaysMixedForTest(IMeetingRoom* room) {
  auto* meeting = dynamic_cast<TDRL::MeetingRoom*>(room);
  return meeting && meeting->Ways().Current() == TDRL::Ways::kMixed;
}
