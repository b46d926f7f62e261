// LockFileEx: a shared or exclusive byte-range lock that may wait for the range to come free.
//
// Locks taken here live in the same table as LockFile's (OpenFiles.cpp) and are published
// to other processes as open-file-description locks, which a dead holder loses. Waiting
// blocks in the kernel on the published locks, which conflict with other handles of this
// process as well as with other processes. Handles here are synchronous, so a lock that is
// not free is waited for here (never ERROR_IO_PENDING).
#include <cstdint>

#include "FileObject.h"

KX2_EXPORT BOOL LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD, DWORD nNumberOfBytesToLockLow,
                           DWORD nNumberOfBytesToLockHigh, LPOVERLAPPED lpOverlapped) {
  using namespace kx2;
  if (!lpOverlapped) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto f = FileFromHandle(hFile);
  if (!f) return FALSE;
  const uint64_t offset = (static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset;
  const uint64_t length = (static_cast<uint64_t>(nNumberOfBytesToLockHigh) << 32) | nNumberOfBytesToLockLow;
  const bool exclusive = (dwFlags & LOCKFILE_EXCLUSIVE_LOCK) != 0;
  if (AddLock(f.get(), offset, length, exclusive)) return TRUE;
  if (dwFlags & LOCKFILE_FAIL_IMMEDIATELY) {
    SetLastError(ERROR_LOCK_VIOLATION);
    return FALSE;
  }
  return WaitAndAddLock(f.get(), offset, length, exclusive) ? TRUE : FALSE;
}

KX2_EXPORT BOOL UnlockFileEx(HANDLE hFile, DWORD, DWORD nNumberOfBytesToUnlockLow, DWORD nNumberOfBytesToUnlockHigh,
                             LPOVERLAPPED lpOverlapped) {
  if (!lpOverlapped) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return UnlockFile(hFile, lpOverlapped->Offset, lpOverlapped->OffsetHigh, nNumberOfBytesToUnlockLow,
                    nNumberOfBytesToUnlockHigh);
}
