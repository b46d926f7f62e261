// The share modes of a compound file, kept by locks on bytes past any real data.
//
// The file itself is opened sharing reading and writing, so that a plain handle that
// shares everything (a backup tool, an indexer) never stops a compound-file opener, and
// the STGM_SHARE_* modes are kept among the compound-file openers by byte-range locks. The
// byte-range locks here are exclusive only, so each kind of claim has a row of slots: an
// opener takes one free slot in each row that names what it does (reads, writes) and what
// it denies (reading, writing), and is refused when a row it conflicts with has a slot
// taken. The locks go with the opener's handle.
#include <win/fileapi.h>

#include "ole/storage_document.h"

namespace kx2::cfb {
namespace {

// Rows of slots, just below the byte CKx2MainStorage's hold locks.
constexpr DWORD kRowsHigh = KX2_STG_HOLD_LOCK_OFFSET_HIGH;
constexpr DWORD kRowsLow = KX2_STG_HOLD_LOCK_OFFSET_LOW - 0x400;
constexpr DWORD kSlots = 128;
enum Row : DWORD { kReaders = 0, kWriters = 1, kDenyRead = 2, kDenyWrite = 3 };

DWORD RowOffset(Row row) { return kRowsLow + row * kSlots; }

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

}  // namespace

HRESULT TakeShareLocks(HANDLE file, DWORD mode) {
  const bool reads = CanRead(mode), writes = CanWrite(mode);
  const DWORD share = mode & 0x70;
  const bool deniesRead = share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_READ;
  const bool deniesWrite = share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_WRITE;
  if ((reads && !RowFree(file, kDenyRead)) || (writes && !RowFree(file, kDenyWrite)) ||
      (deniesRead && !RowFree(file, kReaders)) || (deniesWrite && !RowFree(file, kWriters)))
    return STG_E_SHAREVIOLATION;
  if ((reads && !TakeSlot(file, kReaders)) || (writes && !TakeSlot(file, kWriters)) ||
      (deniesRead && !TakeSlot(file, kDenyRead)) || (deniesWrite && !TakeSlot(file, kDenyWrite)))
    return STG_E_TOOMANYOPENFILES;
  return S_OK;
}

}  // namespace kx2::cfb
