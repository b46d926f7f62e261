// Where a room's packets leave. Kept apart from the interfaces so that the server link, whose
// ACE headers do not mix with the platform's Windows headers, can implement it.
#pragma once

#include <cstdint>
#include <vector>

class IMeetingRoom;

namespace TDRL {
class Packet;

// Where a room's packets leave: the server link, the chat transport (or a test's recorder).
// A sender that keeps the packet takes its block; whatever is left in the packet is released by
// its owner. Send is the fourth operation; the three before it answer 0.
class ISender {
 public:
  virtual int Reserved1() { return 0; }
  virtual int Reserved2() { return 0; }
  virtual int Reserved3() { return 0; }
  virtual bool Send(Packet& packet) = 0;
  // The room whose packets this sender carries, when it is one room's (its link or chat room).
  virtual IMeetingRoom* SenderRoom() { return nullptr; }
  // Whether this is a server link (else a chat room, or a test's): each way's packets make
  // their own edits at a receiver.
  virtual bool IsServerLink() { return false; }
  // Another member's edit of the item and these properties (ascending) came after every own
  // edit of them: an own one still waiting to go to the chat room is older, and sent after it
  // there it would leave members on the chat room with the older value.
  virtual void OthersEditArrived(const int32_t (&item)[4], const std::vector<int32_t>& properties) {
    (void)item;
    (void)properties;
  }

 protected:
  ~ISender() = default;
};
}  // namespace TDRL
