// Which occupants of the room's chat room read the server link, as what they send tells: a
// member sends on the chat room only what its link did not take, so an occupant whose packets
// arrive there is off the link until its packets come through the server again. Members say
// nothing else of their link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include <tendril/export.h>

namespace TDRL {

class Packet;

// The user a packet names as its sender: the member record's (types 24, 25, 39, 40) or the
// user behind the room name (types 28, 29, 31, 32, 33, 34); false for a packet naming none or
// one that does not read.
TENDRIL_API bool PacketSenderUser(const Packet& packet, std::u16string& user);
// The packet's bytes, header and body, as a digest: the same packet on both ways is one.
TENDRIL_API uint64_t PacketDigest(const Packet& packet);

class TENDRIL_API LinkReaders {
 public:
  // Link packets remembered to know their copies on the chat room (which a paced chat way may
  // carry long after).
  static constexpr size_t kRememberedLinkPackets = 4096;

  // A packet of the occupant `nick` (its records naming `user`) came on the chat room: unless
  // it is a copy of one that came on the link, its sender does not read the link (until a
  // packet of its comes there). True when the count of occupants off the link changed.
  bool ChatPacket(const std::string& nick, const std::u16string& user, uint64_t digest);
  // A packet naming `user` came on the server link: that member reads it.
  bool LinkPacket(const std::u16string& user, uint64_t digest);
  // The occupant left the chat room, or all did (the chat connection went).
  bool Left(const std::string& nick);
  void Clear();
  size_t OffLink();

 private:
  struct Seen {
    std::u16string user;
    uint64_t digest;
  };
  std::mutex lock_;                            // the link's reactor thread and the chat room's thread both tell
  std::map<std::string, std::u16string> off_;  // occupants off the link, and the user they name
  std::deque<Seen> link_;                      // the last packets that came on the link
};

}  // namespace TDRL
