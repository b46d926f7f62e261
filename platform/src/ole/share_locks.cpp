// The share modes of a compound file, and the order of its commits and reads, kept by locks
// on bytes past any real data.
//
// The file itself is opened sharing reading and writing, so that a plain handle that
// shares everything (a backup tool, an indexer) never stops a compound-file opener, and
// the STGM_SHARE_* modes are kept among the compound-file openers by byte-range locks. Each
// kind of claim has a row of slots: an opener takes one free slot in each row that names
// what it does (reads, writes) and what it denies (reading, writing), and is refused when a
// row it conflicts with has a slot taken. Checking the rows and taking the slots happens
// while the opener holds the gate byte, so that of two openers that conflict one sees the
// other's slots. The locks go with the opener's handle.
//
// The document byte orders commits and reads: a commit holds it exclusively, a reader
// shares it.
#include <win/fileapi.h>

#include "kx2/Assert.h"
#include "ole/storage_document.h"

namespace kx2::cfb {
namespace {

// Rows of slots, just below the byte CKx2MainStorage's hold locks; the gate and the
// document byte after them.
constexpr DWORD kRowsHigh = KX2_STG_HOLD_LOCK_OFFSET_HIGH;
constexpr DWORD kRowsLow = KX2_STG_HOLD_LOCK_OFFSET_LOW - 0x400;
constexpr DWORD kSlots = 128;
enum Row : DWORD { kReaders = 0, kWriters = 1, kDenyRead = 2, kDenyWrite = 3 };
constexpr DWORD kGateByte = kRowsLow + 4 * kSlots;
constexpr DWORD kDocumentByte = kGateByte + 1;
static_assert(kDocumentByte < KX2_STG_HOLD_LOCK_OFFSET_LOW, "the lock bytes lie below the hold byte");

DWORD RowOffset(Row row) { return kRowsLow + row * kSlots; }

OVERLAPPED At(DWORD offset) {
  OVERLAPPED at = {};
  at.Offset = offset;
  at.OffsetHigh = kRowsHigh;
  return at;
}

// True when no opener holds a slot of the row.
bool RowFree(HANDLE file, Row row) {
  if (!LockFile(file, RowOffset(row), kRowsHigh, kSlots, 0)) return false;
  UnlockFile(file, RowOffset(row), kRowsHigh, kSlots, 0);
  return true;
}

bool TakeSlot(HANDLE file, Row row) {
  for (DWORD slot = 0; slot < kSlots; ++slot)
    if (LockFile(file, RowOffset(row) + slot, kRowsHigh, 1, 0)) return true;
  return false;
}

// Holds the gate byte for a scope (waiting for it).
class Gate {
 public:
  explicit Gate(HANDLE file) : file_(file), at_(At(kGateByte)) {
    held_ = LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at_) != FALSE;
  }
  ~Gate() {
    if (held_) UnlockFileEx(file_, 0, 1, 0, &at_);
  }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  bool Held() const { return held_; }

 private:
  HANDLE file_;
  OVERLAPPED at_;
  bool held_ = false;
};

}  // namespace

HRESULT TakeShareLocks(HANDLE file, DWORD mode) {
  const bool reads = CanRead(mode), writes = CanWrite(mode);
  const DWORD share = mode & 0x70;
  const bool deniesRead = share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_READ;
  const bool deniesWrite = share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_WRITE;
  const Gate gate(file);
  if (!gate.Held()) return STG_E_LOCKVIOLATION;
  if ((reads && !RowFree(file, kDenyRead)) || (writes && !RowFree(file, kDenyWrite)) ||
      (deniesRead && !RowFree(file, kReaders)) || (deniesWrite && !RowFree(file, kWriters)))
    return STG_E_SHAREVIOLATION;
  if ((reads && !TakeSlot(file, kReaders)) || (writes && !TakeSlot(file, kWriters)) ||
      (deniesRead && !TakeSlot(file, kDenyRead)) || (deniesWrite && !TakeSlot(file, kDenyWrite)))
    return STG_E_TOOMANYOPENFILES;
  return S_OK;
}

HRESULT LockDocumentBytes(HANDLE file, bool exclusive) {
  OVERLAPPED at = At(kDocumentByte);
  if (LockFileEx(file, exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &at)) return S_OK;
  return STG_E_LOCKVIOLATION;
}

void UnlockDocumentBytes(HANDLE file) {
  OVERLAPPED at = At(kDocumentByte);
  const BOOL unlocked = UnlockFileEx(file, 0, 1, 0, &at);
  KX2_ASSERT(unlocked);  // only a holder unlocks
}

}  // namespace kx2::cfb
