// What a server message handler holds while it drives a room: the Tendril object and the room, kept alive.
#include "handler_scope.h"

#include <tendril/sender.h>

#include "meeting_room.h"
#include "tendril_object.h"

namespace TDRL::ClientModule {

RoomScope::RoomScope(std::string_view roomName, ISender* via) {
  tendril_ = HoldTendril();
  if (!tendril_) return;
  room_ = tendril_->Manager().UseRoomByName(std::string(roomName).c_str(), via ? via->SenderRoom() : nullptr);
}

RoomScope::~RoomScope() {
  if (room_) room_->EndUse();
  if (tendril_) ReleaseTendril();
}

bool RoomScope::IsLocalUser(std::u16string_view user) const {
  if (!room_) return false;
  if (Utf8ToWide(room_->Information().OwnUserName()) == user) return true;
  // A member known by the nickname the server assigned this one is named by it (a master's
  // book synchronisation names the member to synchronise so).
  const std::string nickname = room_->Information().OwnNickname();
  return !nickname.empty() && Utf8ToWide(nickname) == user;
}

int RoomScope::RoomId() const { return room_ ? room_->Information().Working().GetId() : 0; }

void RoomScope::Post(int type, int first, int secondAndThird) {
  if (tendril_) tendril_->UI().PushUIEvent(MakeUIEvent(type, RoomId(), first, secondAndThird));
}

bool RoomScope::Send(Packet& packet) { return room_ && room_->Collaboration().Queue(packet); }

}  // namespace TDRL::ClientModule
