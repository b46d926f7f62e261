// Occupants of the chat room off the server link, learnt from where their packets arrive.
#include <tendril/link_readers.h>

#include <algorithm>
#include <cstring>

#include <kx2/ByteOrder.h>
#include <kx2/Utf.h>
#include <tendril/packet.h>
#include <tendril/packet_types.h>

namespace TDRL {
namespace {

// A wide string of at most `units` units at p, up to its terminator; false without one.
bool ReadWide(const unsigned char* p, size_t units, std::u16string& text) {
  text.clear();
  for (size_t i = 0; i < units; ++i) {
    const auto unit = static_cast<char16_t>(kx2::LoadLe16(p + 2 * i));
    if (unit == 0) return true;
    text.push_back(unit);
  }
  return false;
}

}  // namespace

bool PacketSenderUser(const Packet& packet, std::u16string& user) {
  if (!packet.Data() || packet.DataSize() < kPacketHeaderSize) return false;
  const unsigned char* body = packet.Data() + kPacketHeaderSize;
  const size_t size = packet.DataSize() - kPacketHeaderSize;
  switch (packet.Type()) {
    case kPacketEditMessage:
    case kPacketEditInfo:
    case kPacketLockTopic:
    case kPacketLockTopicRequest: {
      size_t units = 0;
      if (size < kMemberRecordSize || !MemberRecordNamesTerminated(body, units)) return false;
      return ReadWide(body + offsetof(MemberRecord, userName), units + 1, user);
    }
    case kPacketSyncRedoPos:
    case kPacketSyncRedoPosResult:
    case kPacketSyncSelectedId:
    case kPacketSyncBook:
    case kPacketSyncBookFailed:
    case kPacketSyncBookFinished: {
      const auto* end = static_cast<const unsigned char*>(std::memchr(body, 0, size));
      if (!end) return false;
      const size_t at = static_cast<size_t>(end - body) + 1;
      return ReadWide(body + at, (size - at) / 2, user);
    }
    default:
      return false;
  }
}

uint64_t PacketDigest(const Packet& packet) {
  // FNV-1a over every byte of the packet.
  uint64_t hash = 14695981039346656037ull;
  const unsigned char* bytes = packet.Data();
  for (size_t i = 0; bytes && i < packet.DataSize(); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

bool LinkReaders::ChatPacket(const std::string& nick, const std::u16string& user, uint64_t digest) {
  std::lock_guard hold(lock_);
  // The same bytes as a packet of the member's that came on the link say nothing of its link
  // now: the chat copy of a packet sent both ways, or one sent again as it was (an edit a closed
  // link may have lost goes again with the tick count it had; an edit's end carries no tick
  // count at all) after its sender left the link. Only a packet of its own says where it went.
  const bool copy = std::any_of(link_.begin(), link_.end(),
                                [&](const Seen& seen) { return seen.digest == digest && seen.user == user; });
  if (copy) return false;
  return off_.insert_or_assign(nick, user).second;
}

bool LinkReaders::LinkPacket(const std::u16string& user, uint64_t digest) {
  std::lock_guard hold(lock_);
  link_.push_back(Seen{user, digest});
  if (link_.size() > kRememberedLinkPackets) link_.pop_front();
  const size_t before = off_.size();
  std::erase_if(off_, [&](const auto& entry) { return entry.second == user || kx2::Utf8ToUtf16(entry.first) == user; });
  return off_.size() != before;
}

bool LinkReaders::Left(const std::string& nick) {
  std::lock_guard hold(lock_);
  return off_.erase(nick) != 0;
}

void LinkReaders::Clear() {
  std::lock_guard hold(lock_);
  off_.clear();
  link_.clear();
}

size_t LinkReaders::OffLink() {
  std::lock_guard hold(lock_);
  return off_.size();
}

}  // namespace TDRL
