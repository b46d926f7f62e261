// The process's table of open files (share modes, delete-on-close) and byte-range locks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "FileObject.h"
#include "kx2/Time.h"
#include "kx2/Win32Error.h"
#include "kx2/PlatformState.h"

namespace kx2 {
namespace {

// A byte-range lock. Invariant of a file's list: an exclusive range overlaps no other range;
// shared ranges overlap each other and exclusive ranges of their own handle only.
struct LockRange {
  uint64_t offset;
  uint64_t length;
  const FileObject* owner;
  bool exclusive;
};

struct OpenFile {
  std::vector<FileObject*> handles;
  std::vector<LockRange> locks;
  bool deletePending = false;
  std::string deletePath;
};

std::mutex g_lock;
std::map<FileId, OpenFile>& Table() {
  static auto* table = KeepUntilPlatformUnload(new std::map<FileId, OpenFile>);
  return *table;
}

bool Conflicts(const AccessRights& a, DWORD aShare, const AccessRights& b, DWORD bShare) {
  bool aWrites = a.write || a.appendOnly, bWrites = b.write || b.appendOnly;
  return (a.read && !(bShare & FILE_SHARE_READ)) || (aWrites && !(bShare & FILE_SHARE_WRITE)) ||
         (a.del && !(bShare & FILE_SHARE_DELETE)) || (b.read && !(aShare & FILE_SHARE_READ)) ||
         (bWrites && !(aShare & FILE_SHARE_WRITE)) || (b.del && !(aShare & FILE_SHARE_DELETE));
}

bool Overlaps(uint64_t aOff, uint64_t aLen, uint64_t bOff, uint64_t bLen) {
  if (aLen == 0 || bLen == 0) return false;
  uint64_t aEnd = aOff + aLen - 1, bEnd = bOff + bLen - 1;  // inclusive, so 2^64-1 fits
  if (aEnd < aOff) aEnd = UINT64_MAX;
  if (bEnd < bOff) bEnd = UINT64_MAX;
  return aOff <= bEnd && bOff <= aEnd;
}

// Ranges an off_t can express are published to other processes as open-file-description
// locks (which a dead holder loses); others are kept in-process only.
bool Publishable(uint64_t offset, uint64_t length) {
  return length > 0 && offset <= static_cast<uint64_t>(INT64_MAX) &&
         length <= static_cast<uint64_t>(INT64_MAX) - offset;
}

// One lock call on the system; 0 or its errno.
int SetSystemLock(int fd, short type, uint64_t offset, uint64_t length, bool wait) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  while (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

bool HeldByAnother(int error) { return error == EAGAIN || error == EACCES; }

// The descriptor a handle's locks go to the system on, chosen at its first lock (table lock
// held). A handle opened for reading alone cannot take a write lock on its own descriptor,
// so its exclusive locks would not exclude other processes' shared ones: it gets a second
// descriptor of the same file, opened for reading and writing and used for nothing but
// locks. Where the user may not write the file that open fails, and the handle's exclusive
// locks reach other processes as shared ones (they still exclude every writer).
int LockDescriptor(FileObject* file) {
  if (file->lockFd_ >= 0) return file->lockFd_;
  file->lockFd_ = file->fd();
  const int flags = fcntl(file->fd(), F_GETFL);
  file->lockAccess_ = flags < 0 ? O_RDONLY : (flags & O_ACCMODE);
  if (file->regular_ && file->lockAccess_ != O_RDWR) {
    const std::string self = "/proc/self/fd/" + std::to_string(file->fd());
    const int again = open(self.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (again >= 0) {
      file->lockFd_ = again;
      file->lockFdOwned_ = true;
      file->lockAccess_ = O_RDWR;
    }
  }
  return file->lockFd_;
}

short SystemLockType(const FileObject& file, bool exclusive) {
  if (exclusive) return file.lockAccess_ == O_RDONLY ? F_RDLCK : F_WRLCK;
  return file.lockAccess_ == O_WRONLY ? F_WRLCK : F_RDLCK;
}

// A piece of a range, cut where the handle's own published locks begin and end, and which
// of them cover it.
struct Piece {
  uint64_t offset;
  uint64_t length;
  bool shared;
  bool exclusive;
};

std::vector<Piece> PiecesOf(const OpenFile& f, const FileObject* file, uint64_t offset, uint64_t length) {
  const uint64_t end = offset + length;
  std::vector<uint64_t> cuts{offset, end};
  for (const LockRange& r : f.locks) {
    if (r.owner != file || !Publishable(r.offset, r.length) || !Overlaps(r.offset, r.length, offset, length)) continue;
    if (r.offset > offset) cuts.push_back(r.offset);
    if (r.offset + r.length < end) cuts.push_back(r.offset + r.length);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<Piece> pieces;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    Piece piece{cuts[i], cuts[i + 1] - cuts[i], false, false};
    for (const LockRange& r : f.locks) {
      if (r.owner != file || !Publishable(r.offset, r.length)) continue;
      if (r.offset <= piece.offset && r.offset + r.length >= piece.offset + piece.length)
        (r.exclusive ? piece.exclusive : piece.shared) = true;
    }
    pieces.push_back(piece);
  }
  return pieces;
}

// The pieces of a range that none of the handle's own locks covers: the system holds the
// covered ones for the handle already, and a shared lock must not downgrade its exclusive ones.
std::vector<Piece> UncoveredPieces(const OpenFile& f, const FileObject* file, uint64_t offset, uint64_t length) {
  std::vector<Piece> pieces = PiecesOf(f, file, offset, length);
  std::erase_if(pieces, [](const Piece& p) { return p.shared || p.exclusive; });
  return pieces;
}

// Makes the system's locks of the handle over a range match its locks in the table again
// (after one went): each piece as the strongest lock of its own that still covers it.
void Republish(const OpenFile& f, FileObject* file, uint64_t offset, uint64_t length) {
  const int fd = LockDescriptor(file);
  for (const Piece& p : PiecesOf(f, file, offset, length)) {
    const short type = p.exclusive ? SystemLockType(*file, true) : p.shared ? SystemLockType(*file, false) : F_UNLCK;
    (void)SetSystemLock(fd, type, p.offset, p.length, false);
  }
}

// Takes the system's lock of the pieces no own lock covers; false when another handle or
// process holds some of them (none is kept then). A file system without locks leaves the
// table the only judge.
bool Publish(const OpenFile& f, FileObject* file, uint64_t offset, uint64_t length, bool exclusive) {
  const int fd = LockDescriptor(file);
  const std::vector<Piece> pieces = UncoveredPieces(f, file, offset, length);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const int error = SetSystemLock(fd, SystemLockType(*file, exclusive), pieces[i].offset, pieces[i].length, false);
    if (error == 0) continue;
    if (!HeldByAnother(error)) return true;
    for (size_t k = 0; k < i; ++k) (void)SetSystemLock(fd, F_UNLCK, pieces[k].offset, pieces[k].length, false);
    return false;
  }
  return true;
}

// Whether the table lets the handle lock the range that way.
bool Grantable(const OpenFile& f, const FileObject* file, uint64_t offset, uint64_t length, bool exclusive) {
  for (const LockRange& r : f.locks)
    if (Overlaps(r.offset, r.length, offset, length) && (exclusive || (r.exclusive && r.owner != file))) return false;
  return true;
}

}  // namespace

AccessRights RightsFrom(DWORD access) {
  AccessRights r;
  r.read = (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA | FILE_EXECUTE | GENERIC_EXECUTE)) != 0;
  bool writeData = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA)) != 0;
  r.write = writeData;
  r.appendOnly = !writeData && (access & FILE_APPEND_DATA) != 0;
  r.del = (access & (DELETE | GENERIC_ALL)) != 0;
  return r;
}

FileObject::~FileObject() {
  std::string doomed;
  if (registered_) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Table().find(id_);
    if (it != Table().end()) {
      OpenFile& f = it->second;
      std::erase(f.handles, this);
      std::erase_if(f.locks, [&](const LockRange& r) { return r.owner == this; });
      if (deleteOnClose_) {
        f.deletePending = true;
        f.deletePath = path_;
      }
      if (f.handles.empty()) {
        if (f.deletePending) doomed = f.deletePath;
        Table().erase(it);
      }
    }
  }
  if (lockFdOwned_) close(lockFd_);
  if (ownsFd_ && fd_ >= 0) close(fd_);
  if (!doomed.empty()) unlink(doomed.c_str());
}

bool RegisterOpenFile(FileObject* file) {
  std::lock_guard<std::mutex> guard(g_lock);
  OpenFile& f = Table()[file->id_];
  for (FileObject* other : f.handles)
    if (Conflicts(file->rights_, file->share_, other->rights_, other->share_)) return false;
  f.handles.push_back(file);
  file->registered_ = true;
  return true;
}

bool WouldConflict(const FileId& id, const AccessRights& rights, DWORD share) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = Table().find(id);
  if (it == Table().end()) return false;
  for (FileObject* other : it->second.handles)
    if (Conflicts(rights, share, other->rights_, other->share_)) return true;
  return false;
}

bool IsOpenWithoutDeleteSharing(const FileId& id) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = Table().find(id);
  if (it == Table().end()) return false;
  for (FileObject* other : it->second.handles)
    if (!(other->share_ & FILE_SHARE_DELETE) &&
        (other->rights_.read || other->rights_.write || other->rights_.appendOnly || other->rights_.del))
      return true;
  return false;
}

bool AddLock(FileObject* file, uint64_t offset, uint64_t length) { return AddLock(file, offset, length, true); }

bool AddLock(FileObject* file, uint64_t offset, uint64_t length, bool exclusive) {
  std::lock_guard<std::mutex> guard(g_lock);
  OpenFile& f = Table()[file->id_];
  if (!Grantable(f, file, offset, length, exclusive)) return false;
  if (Publishable(offset, length) && !Publish(f, file, offset, length, exclusive)) return false;
  f.locks.push_back(LockRange{offset, length, file, exclusive});
  return true;
}

bool WaitAndAddLock(FileObject* file, uint64_t offset, uint64_t length, bool exclusive) {
  if (!Publishable(offset, length)) {
    SetLastError(ERROR_LOCK_VIOLATION);
    return false;
  }
  int fd = -1;
  short type = F_UNLCK;
  std::vector<Piece> pieces;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    OpenFile& f = Table()[file->id_];
    for (const LockRange& r : f.locks) {
      if (r.owner == file && exclusive && Overlaps(r.offset, r.length, offset, length)) {
        SetLastError(ERROR_LOCK_VIOLATION);  // it would wait for itself
        return false;
      }
    }
    fd = LockDescriptor(file);
    type = SystemLockType(*file, exclusive);
    pieces = UncoveredPieces(f, file, offset, length);
  }
  // Whoever holds the range now, in this process or another, holds it at the system level
  // too: wait there, then enter it in the table.
  for (const Piece& p : pieces) {
    if (const int error = SetSystemLock(fd, type, p.offset, p.length, true); error != 0) {
      std::lock_guard<std::mutex> guard(g_lock);
      Republish(Table()[file->id_], file, offset, length);
      SetLastErrorFromErrno(error);
      return false;
    }
  }
  std::lock_guard<std::mutex> guard(g_lock);
  OpenFile& f = Table()[file->id_];
  if (Grantable(f, file, offset, length, exclusive)) {
    f.locks.push_back(LockRange{offset, length, file, exclusive});
    return true;
  }
  Republish(f, file, offset, length);
  SetLastError(ERROR_LOCK_VIOLATION);
  return false;
}

bool RemoveLock(FileObject* file, uint64_t offset, uint64_t length) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = Table().find(file->id_);
  if (it == Table().end()) return false;
  auto& locks = it->second.locks;
  // Where the handle holds the range both ways, the exclusive lock goes first.
  auto match = [&](bool exclusive) {
    return std::find_if(locks.begin(), locks.end(), [&](const LockRange& r) {
      return r.owner == file && r.offset == offset && r.length == length && r.exclusive == exclusive;
    });
  };
  auto found = match(true);
  if (found == locks.end()) found = match(false);
  if (found == locks.end()) return false;
  locks.erase(found);
  if (Publishable(offset, length)) Republish(it->second, file, offset, length);
  return true;
}

// True when some lock of the file passes the test (table lock taken here).
template <class Test>
bool AnyLock(const FileObject* file, Test test) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = Table().find(file->id_);
  if (it == Table().end()) return false;
  return std::any_of(it->second.locks.begin(), it->second.locks.end(), test);
}

bool OthersHoldLocks(const FileObject* file) {
  return AnyLock(file, [&](const LockRange& r) { return r.owner != file && r.length; });
}

bool LocksMayRefuseWrite(const FileObject* file) {
  return AnyLock(file, [&](const LockRange& r) { return r.length && (r.owner != file || !r.exclusive); });
}

bool LockedByOther(const FileObject* file, uint64_t offset, uint64_t length) {
  return AnyLock(file, [&](const LockRange& r) {
    return r.owner != file && r.exclusive && Overlaps(r.offset, r.length, offset, length);
  });
}

bool WriteLockedOut(const FileObject* file, uint64_t offset, uint64_t length) {
  return AnyLock(file, [&](const LockRange& r) {
    return (r.owner != file || !r.exclusive) && Overlaps(r.offset, r.length, offset, length);
  });
}

std::shared_ptr<FileObject> FileFromHandle(HANDLE h) {
  auto file = LookupHandleAs<FileObject>(h);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

DWORD MissingPathError(const std::string& posixPath) {
  size_t slash = posixPath.find_last_of('/');
  if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
  std::string parent = slash == 0 ? "/" : posixPath.substr(0, slash);
  struct stat st;
  return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

DWORD AttributesOf(const struct stat& st, std::string_view name) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode))
    a |= FILE_ATTRIBUTE_DIRECTORY;
  else
    a |= FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  if (name.size() > 1 && name[0] == '.' && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

void FileTimesOf(int dirfd, const char* path, int flags, const struct stat& st, FILETIME* creation, FILETIME* access,
                 FILETIME* write) {
  int64_t born = UnixToTicks(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  struct statx sx;
  if (creation && statx(dirfd, path, flags, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    born = UnixToTicks(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  if (creation) *creation = TicksToFileTime(born);
  if (access) *access = TicksToFileTime(UnixToTicks(st.st_atim.tv_sec, st.st_atim.tv_nsec));
  if (write) *write = TicksToFileTime(UnixToTicks(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
}

}  // namespace kx2
