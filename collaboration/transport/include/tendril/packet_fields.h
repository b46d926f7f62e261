// The fields collaboration packets carry, in their wire widths, and little-endian access to
// them; without the message block, so that code which never touches one need not include ACE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <kx2/ByteOrder.h>

namespace TDRL {

// Little-endian field access shared by the readers, the assembler and the chunk codec,
// through the platform's one set of loads and stores.
inline int32_t LoadInt32LE(const unsigned char* p) { return static_cast<int32_t>(kx2::LoadLe32(p)); }
inline void StoreInt32LE(unsigned char* p, int32_t value) { kx2::StoreLe32(p, static_cast<uint32_t>(value)); }

struct Int32Pair {
  int32_t first = 0;
  int32_t second = 0;
};

// Four values naming one item of the shared map (the item selector) or a request.
struct Int32Quad {
  int32_t values[4] = {};
};

// The fixed head of the bodies of types 24, 25, 39 and 40. Kept here in its wire layout so
// that the offsets are checked; it still travels field by field, little-endian.
struct MemberRecord {
  char roomName[260];
  char16_t userName[260];
  int32_t value;
  int32_t payloadLength;
  Int32Quad itemSelector;
};
static_assert(offsetof(MemberRecord, roomName) == 0);
static_assert(offsetof(MemberRecord, userName) == 260);
static_assert(offsetof(MemberRecord, value) == 780);
static_assert(offsetof(MemberRecord, payloadLength) == 784);
static_assert(offsetof(MemberRecord, itemSelector) == 788);
static_assert(sizeof(MemberRecord) == 804);
inline constexpr size_t kMemberRecordSize = 804;
// Where the record's fields lie from its first byte (readers of packets in place use them).
inline constexpr size_t kRecordUserOffset = offsetof(MemberRecord, userName);
inline constexpr size_t kRecordValueOffset = offsetof(MemberRecord, value);
inline constexpr size_t kRecordPayloadLengthOffset = offsetof(MemberRecord, payloadLength);
inline constexpr size_t kRecordItemOffset = offsetof(MemberRecord, itemSelector);

// The edit kinds of packet 24 (its header's argument).
enum EditKind : int32_t {
  kEditBegin = 0,       // the record, then state flags, the sender's tick count, 0
  kEditEnd = 1,         // the record alone
  kEditData = 3,        // the record, then a piece of the item's data
  kEditAttachment = 4,  // attachment transfers (the item's attachment receiver)
  kEditAttachmentDone = 5,
};
inline constexpr bool IsItemEditKind(int32_t kind) {
  return kind == kEditBegin || kind == kEditEnd || kind == kEditData;
}
inline constexpr bool IsAttachmentEditKind(int32_t kind) {
  return kind == kEditAttachment || kind == kEditAttachmentDone;
}

// Whether the kMemberRecordSize bytes at p hold a record whose room and user names are both
// terminated, as a reader requires; `userUnits` then counts the user name's units.
inline bool MemberRecordNamesTerminated(const unsigned char* p, size_t& userUnits) {
  if (!std::memchr(p, 0, offsetof(MemberRecord, userName))) return false;
  const unsigned char* user = p + offsetof(MemberRecord, userName);
  for (size_t i = 0; i < sizeof(MemberRecord::userName) / 2; ++i) {
    if (user[2 * i] == 0 && user[2 * i + 1] == 0) {
      userUnits = i;
      return true;
    }
  }
  return false;
}

}  // namespace TDRL
