// A room's chat transport, apart from the XMPP library: the chat-room handler that keeps the
// room's members in step with the chat room's occupants and hands reassembled packets to the
// handler table, and the sending side that offers each packet to the room's TCP link first and
// else sends it as chunks of Base64 text to the chat room.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <tendril/chat_outbox.h>
#include <tendril/chunk_codec.h>
#include <tendril/export.h>
#include <tendril/nickname_bindings.h>
#include <tendril/sender.h>

class IMeetingRoom;

namespace TDRL {

class MeetingRoom;
class Packet;

// The chat room as the transport uses it (the XMPP library's room in the client).
class IChatRoomLink {
 public:
  // Whether the room has been entered: chunks can go.
  virtual bool InRoom() = 0;
  // One group-chat message to the room.
  virtual void SendGroupChat(const std::string& body) = 0;
  // Whether some occupant of the room does not read the server link (its packets come on the
  // chat room): then what goes on the link goes to the room as well.
  virtual bool OthersOffLink() { return false; }
  // Messages wait in the sender's outbox: they are to be taken (`TakeReady`) and sent.
  virtual void Wake() {}

 protected:
  ~IChatRoomLink() = default;
};

// The chat room's address: the room name lower-cased, "@conference." and the domain. Empty
// for a name that is no valid room address (blank, "@", "/", quotes, spaces or control
// characters): such a room never joins.
TENDRIL_API std::string ChatRoomAddress(const std::string& roomName, const std::string& domain);

// A message of the chat room as the handler sees it.
struct ChatRoomMessage {
  std::string sender;    // the sender's nickname in the room
  std::string type;      // "groupchat", "chat" ...
  bool delayed = false;  // history the room replays
  std::string body;
};

class TENDRIL_API TendrilXmppChatroomHandler {
 public:
  // `self` is the transport's sender, which the handlers answer through.
  TendrilXmppChatroomHandler(IMeetingRoom* room, ISender* self);

  // The room was entered (status 0) with these other occupants, in the room's order, under the
  // nickname `ownNick`.
  void EnteredStatus(int status, const std::vector<std::string>& occupants, const std::string& ownNick);
  void MemberEntered(const std::string& nick);
  void MemberExited(const std::string& nick);
  // Reassembles chunks per sender and dispatches a complete packet. Messages that are not
  // group chat and history the room replays are ignored; of the room's echo of this client's
  // own messages only an edit's end is looked at (its place among the others' edits). A packet
  // whose member record names another user than its sender's nickname is bound to, or another
  // present member, is dropped (NicknameBindings).
  void MessageReceived(const ChatRoomMessage& message);

  // The room is about to be joined under `nick`, or again under another one (the transport's
  // thread): from now on a packet naming it names the own member, whichever thread reads it.
  void NicknameChosen(const std::string& nick);
  // The room's XMPP connection opened (the room's second flag goes up).
  void Opened();
  // The chat room gave the own user this nickname (the wanted one was taken): it is the own
  // user name from now on, so that the room's packets and its members agree.
  void Renamed(const std::string& nick);

  // Sends the room's selection of no item (a packet of its own bytes that changes nothing) on
  // the way own packets take now: a member that has left the link, or come back to it, makes
  // its way known to the others, who learn it from where its packets arrive.
  void MakeWayKnown();

  // Whether the room's server link is open: then own packets go that way, and an echo of one
  // that went through the chat room before says nothing about the link's order.
  void SetLinkOpen(std::function<bool()> linkOpen) { linkOpen_ = std::move(linkOpen); }
  // Told of every packet another member sent that came through the chat room, before it is
  // handled: where a member's packets arrive says whether it reads the link.
  void OnOthersPacket(std::function<void(const std::string&, const Packet&)> seen) { othersPacket_ = std::move(seen); }

  const std::string& OwnNick() const { return ownNick_; }
  size_t PendingChunks() const { return reassembler_.PendingEntries(); }

 private:
  void OwnEcho(const Packet& packet);

  MeetingRoom* room_;
  ISender* self_;
  std::string ownNick_;
  std::function<bool()> linkOpen_;
  std::function<void(const std::string&, const Packet&)> othersPacket_;
  ChunkReassembler reassembler_;
  NicknameBindings bindings_;
  // Member numbers come from a counter that never gives one twice, so that a number freed by
  // a departure is not given to the next member while another still holds it.
  int nextNumber_ = 0;
};

// The sending side: the TCP link first, else chunks to the chat room; to both while some
// occupant of the room does not read the link.
class TENDRIL_API ChatPacketSender {
 public:
  // `link` offers the packet to the room's TCP link and answers whether it took it.
  // `windowBytes`: chunk bytes sent to the room and not reflected back yet at most (0: no
  // bound); the rest waits in the outbox until `TakeReady` hands it out.
  ChatPacketSender(std::function<bool(Packet&)> link, IChatRoomLink* chat, size_t windowBytes = 0)
      : link_(std::move(link)), chat_(chat), outbox_(windowBytes), paced_(windowBytes != 0) {}

  // True when the packet went (or was dropped because the chat room is not entered).
  bool Send(Packet& packet);
  // With a window: the chunks that may go to the room now, and the room's echo of one.
  std::vector<std::string> TakeReady(uint64_t nowMs) { return outbox_.Take(nowMs); }
  void Echoed(uint64_t nowMs) { outbox_.Echoed(nowMs); }
  ChatOutbox& Outbox() { return outbox_; }
  uint32_t Counter() const { return counter_.load(); }
  // Told when a packet goes nowhere (neither link nor chat room takes it).
  void OnDropped(std::function<void()> dropped) { dropped_ = std::move(dropped); }
  // Whether a packet went to the chat room alone (the others then take this member for one off
  // the link) since the last call.
  bool TakeWentChatAlone() { return wentChatAlone_.exchange(false); }

 private:
  std::function<bool(Packet&)> link_;
  std::function<void()> dropped_;
  IChatRoomLink* chat_;
  ChatOutbox outbox_;
  bool paced_;
  std::atomic<uint32_t> counter_{0};  // two threads send
  std::atomic<bool> wentChatAlone_{false};
};

}  // namespace TDRL
