// Private: the kernel object behind a file HANDLE, and the process-wide tables of open
// files (for share modes and delete-on-close) and byte-range locks.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "kx2/KernelObject.h"
#include "win/fileapi.h"

namespace kx2 {

struct FileId {
  uint64_t dev = 0;
  uint64_t ino = 0;
  bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino; }
  bool operator<(const FileId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

inline FileId FileIdOf(const struct stat& st) {
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// What one handle may do, reduced from its desired access.
struct AccessRights {
  bool read = false;
  bool write = false;
  bool appendOnly = false;  // FILE_APPEND_DATA without FILE_WRITE_DATA
  bool del = false;
};
AccessRights RightsFrom(DWORD desiredAccess);

class FileObject : public KernelObject {
 public:
  FileObject(int fd, bool ownsFd) : fd_(fd), ownsFd_(ownsFd) {}
  ~FileObject() override;

  int fd() const { return fd_; }
  int fd_;
  bool ownsFd_;
  bool isDirectory_ = false;
  bool regular_ = false;
  bool registered_ = false;  // entered in the open-file table
  AccessRights rights_;
  DWORD share_ = 0;
  FileId id_;
  std::string path_;  // POSIX path at open time
  bool deleteOnClose_ = false;
  // Where a transfer at an offset left the file pointer, while the descriptor's own position
  // has not been moved there (-1: the descriptor's position is the pointer). Moving it is a
  // system call, made only when a call uses that position (FileHandle.cpp).
  std::atomic<int64_t> pendingPosition_{-1};
  // The descriptor this handle's byte-range locks are published on to other processes
  // (OpenFiles.cpp): -1 until the first lock. It may take write locks where one can be had,
  // so that a read-only handle's exclusive lock excludes other processes too.
  int lockFd_ = -1;
  bool lockFdOwned_ = false;
  int lockAccess_ = 0;  // O_RDONLY, O_WRONLY or O_RDWR: the lock kinds lockFd_ can take
};

// Open-file table. Both calls take the table lock themselves.
// Returns false (ERROR_SHARING_VIOLATION) when the access and share mode conflict with a
// handle already open on the same file; on success the handle is entered.
bool RegisterOpenFile(FileObject* file);
// True when some open handle of the file lacks FILE_SHARE_DELETE (so deleting or renaming
// it must fail with ERROR_SHARING_VIOLATION).
bool IsOpenWithoutDeleteSharing(const FileId& id);
// Would opening the file with these rights and share mode conflict?
bool WouldConflict(const FileId& id, const AccessRights& rights, DWORD share);

// Byte-range locks. Ranges are [offset, offset + length). An exclusive lock overlaps no
// other lock; a shared one overlaps other shared ones, and exclusive ones of its own handle.
// AddLock without `exclusive` takes an exclusive lock (LockFile's).
bool AddLock(FileObject* file, uint64_t offset, uint64_t length);
bool AddLock(FileObject* file, uint64_t offset, uint64_t length, bool exclusive);
// Waits, outside the table, until this handle holds the range against other handles and
// processes, then enters it as AddLock does. False with ERROR_LOCK_VIOLATION when the
// handle's own locks stand in the way (it would wait for itself), or with the system's error.
bool WaitAndAddLock(FileObject* file, uint64_t offset, uint64_t length, bool exclusive);
// Removes the lock of exactly that range (the exclusive one first, where the handle holds
// the range both ways).
bool RemoveLock(FileObject* file, uint64_t offset, uint64_t length);
// True when [offset, offset + length) overlaps a range that another handle has locked
// exclusively: the range cannot be read through this handle.
bool LockedByOther(const FileObject* file, uint64_t offset, uint64_t length);
// True when the range cannot be written through this handle: another handle locked some of
// it, or any handle (this one too) holds a shared lock on some of it.
bool WriteLockedOut(const FileObject* file, uint64_t offset, uint64_t length);
// True when another handle holds a lock of some bytes of the file: only then can a read or
// write run into one.
bool OthersHoldLocks(const FileObject* file);
// True when some lock may refuse a write through this handle (another handle's, or a
// shared one of its own).
bool LocksMayRefuseWrite(const FileObject* file);

// The file object of a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<FileObject> FileFromHandle(HANDLE h);

// The Win32 error for a failed lookup of a path that does not exist: ERROR_PATH_NOT_FOUND
// when its folder is missing too, else ERROR_FILE_NOT_FOUND.
DWORD MissingPathError(const std::string& posixPath);

// FILE_ATTRIBUTE_* of a file from its status and name.
DWORD AttributesOf(const struct stat& st, std::string_view name);

// Creation time (birth time where the file system keeps it, else the change time) and
// the access and write times, as FILETIMEs.
void FileTimesOf(int dirfd, const char* path, int flags, const struct stat& st, FILETIME* creation, FILETIME* access,
                 FILETIME* write);

}  // namespace kx2
