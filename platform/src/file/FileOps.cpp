// Operations on files and folders by name: delete, move, copy, folders, the current
// directory and attributes.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "FileObject.h"
#include "kx2/PathMap.h"
#include "kx2/Utf.h"
#include "kx2/Win32Error.h"

using namespace kx2;

namespace {

// Sets the thread's last error and returns FALSE, so a failing call can report its code and return
// in a single statement.
BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Maps a path, reporting the Win32 error of a failed mapping; `look` (when given) gets
// what the mapping saw of the name.
bool Map(LPCWSTR name, std::string* out, PathLook* look = nullptr) {
  // A null name is a bad parameter, while an empty one is reported as a missing path. Both are
  // decided before any mapping is tried.
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  DWORD error = 0;
  std::optional<std::string> p = ToPosixPath(name, &error, look);
  // A failed mapping leaves its Win32 code in `error`, and that code becomes the last error
  // unchanged.
  if (!p) {
    SetLastError(error);
    return false;
  }
  *out = std::move(*p);
  return true;
}

// Stats an existing path or sets the Win32 error for a missing one.
bool StatExisting(const std::string& path, struct stat* st) {
  // lstat comes first so that a dangling symbolic link still counts as existing, keeping the
  // link's own status. A link whose target exists reports the target's status, so its type, mode
  // and size are the target's.
  if (lstat(path.c_str(), st) == 0) {
    if (S_ISLNK(st->st_mode)) {
      struct stat target;
      if (stat(path.c_str(), &target) == 0) *st = target;
    }
    return true;
  }
  // ENOTDIR means some component of the folder is not a folder, so the path is not found.
  // Otherwise MissingPathError chooses between file-not-found and path-not-found, depending on
  // whether the parent folder exists.
  SetLastError(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : MissingPathError(path));
  return false;
}

// Maps a path that must exist and stats it: the mapping's own look at the name, when it
// found it, stands for the first of StatExisting's.
bool MapExisting(LPCWSTR name, std::string* path, struct stat* st) {
  PathLook look;
  if (!Map(name, path, &look)) return false;
  // When the mapping did not see the name as present, the full lstat path runs. Otherwise the
  // mapping's status is reused, saving a system call, and a link is followed just as StatExisting
  // does.
  if (look.seen != PathLook::Seen::kPresent) return StatExisting(*path, st);
  *st = look.st;
  if (S_ISLNK(st->st_mode)) {
    struct stat target;
    if (stat(path->c_str(), &target) == 0) *st = target;
  }
  return true;
}

std::string LeafOf(const std::string& path) {
  // Takes the text after the last slash, or the whole path when there is no slash. For example,
  // "/home/u/.cfg" gives ".cfg", which AttributesOf then marks hidden.
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The POSIX path a new name should get: its folder resolved without regard to case, its
// last component exactly as written (so a rename can change only the case of a name).
bool MapForNewName(LPCWSTR name, std::string* out) {
  std::optional<std::u16string> full = FullWindowsPath(View16(name));
  if (!full) return Map(name, out);
  size_t cut = full->find_last_of(u'\\');
  // With no backslash, or with a trailing one that leaves no leaf to keep, the whole name is
  // mapped the ordinary way.
  if (cut == std::u16string::npos || cut + 1 >= full->size()) return Map(name, out);
  std::u16string folder = full->substr(0, cut + 1), leaf = full->substr(cut + 1);
  std::string parent;
  if (!Map(folder.c_str(), &parent)) return false;
  *out = parent + (parent.empty() || parent.back() != '/' ? "/" : "") + PosixNameOf(leaf);
  return true;
}

bool CopyContents(const std::string& from, const std::string& to, bool failIfExists) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return SetLastErrorFromErrno(errno), false;
  struct stat st;
  fstat(in, &st);
  // With failIfExists, O_EXCL makes an existing target fail in the open itself, and EEXIST becomes
  // ERROR_FILE_EXISTS. Otherwise the target is truncated. Its final mode is set by fchmod below.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC), 0666);
  if (out < 0) {
    int err = errno;
    close(in);
    SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(err));
    return false;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    // A read interrupted by a signal is retried. A return of 0 is end of file and counts as
    // success, while a negative return is an error.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // Short writes are resumed. If 40000 of 65536 bytes go out, off becomes 40000 and the
    // remaining 25536 bytes are written next.
    for (ssize_t off = 0; off < n;) {
      ssize_t w = write(out, buf + off, static_cast<size_t>(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      off += w;
    }
    if (!ok) break;
  }
  // A write that returns 0 leaves errno unset, so EIO stands in as the error.
  if (!ok) SetLastErrorFromErrno(errno ? errno : EIO);
  // Copies keep the attributes (read-only included) and the write time, as on Windows.
  timespec times[2] = {st.st_atim, st.st_mtim};
  // The times are set after every write, because each write would move the write time again.
  futimens(out, times);
  fchmod(out, st.st_mode & 07777);
  close(out);
  close(in);
  return ok;
}

}  // namespace

KX2_EXPORT BOOL DeleteFileW(LPCWSTR lpFileName) {
  std::string path;
  struct stat st;
  if (!MapExisting(lpFileName, &path, &st)) return FALSE;
  // Folders and files without the owner's write bit are refused as access denied, before open
  // handles are consulted.
  if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
  if (IsOpenWithoutDeleteSharing(FileIdOf(st))) return Fail(ERROR_SHARING_VIOLATION);
  if (unlink(path.c_str()) != 0) return Fail(Win32ErrorFromErrno(errno));
  return TRUE;
}

KX2_EXPORT BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  if (!lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);  // deleting at reboot is not offered
  std::string from, to;
  struct stat src, dst;
  if (!MapExisting(lpExistingFileName, &from, &src)) return FALSE;
  if (!Map(lpNewFileName, &to)) return FALSE;
  // Any handle of the source that does not share delete blocks the move.
  if (IsOpenWithoutDeleteSharing(FileIdOf(src))) return Fail(ERROR_SHARING_VIOLATION);
  if (lstat(to.c_str(), &dst) == 0) {
    // The target names the source file itself, for example "a.txt" moved to "A.TXT" when both map
    // to one file. The target is remapped so that its leaf keeps the exact new spelling.
    if (FileIdOf(dst) == FileIdOf(src)) {
      // The same file under another spelling: a change of case only.
      if (!MapForNewName(lpNewFileName, &to)) return FALSE;
      if (rename(from.c_str(), to.c_str()) != 0) return Fail(Win32ErrorFromErrno(errno));
      return TRUE;
    }
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
    // Replacing needs the flag, neither side may be a folder, and the target must carry the
    // owner's write bit.
    if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode) || !(dst.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    if (IsOpenWithoutDeleteSharing(FileIdOf(dst))) return Fail(ERROR_SHARING_VIOLATION);
  }
  // Without MOVEFILE_REPLACE_EXISTING the kernel refuses to replace, so a target that
  // appears meanwhile is never overwritten.
  unsigned flags = (dwFlags & MOVEFILE_REPLACE_EXISTING) ? 0 : RENAME_NOREPLACE;
  int rc = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
  // EINVAL with RENAME_NOREPLACE means the file system does not take that flag. The existence
  // check is then made here before a plain rename.
  if (rc != 0 && errno == EINVAL && flags) {
    if (lstat(to.c_str(), &dst) == 0) return Fail(ERROR_ALREADY_EXISTS);
    rc = rename(from.c_str(), to.c_str());
  }
  if (rc == 0) return TRUE;
  int err = errno;
  if (err == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
  if (err == ENOENT || err == ENOTDIR) return Fail(ERROR_PATH_NOT_FOUND);
  // The move crosses file systems. With MOVEFILE_COPY_ALLOWED, a file that is not a folder is
  // copied and then its source is unlinked, and O_EXCL keeps the no-replace rule.
  if (err == EXDEV) {
    if (!(dwFlags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(src.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE);
    if (!CopyContents(from, to, !(dwFlags & MOVEFILE_REPLACE_EXISTING))) return FALSE;
    if (unlink(from.c_str()) != 0) return Fail(Win32ErrorFromErrno(errno));
    return TRUE;
  }
  return Fail(Win32ErrorFromErrno(err));
}

KX2_EXPORT BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  // MOVEFILE_REPLACE_EXISTING is not passed, so this call never overwrites an existing target.
  return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

KX2_EXPORT BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  std::string from, to;
  struct stat src, dst;
  if (!MapExisting(lpExistingFileName, &from, &src)) return FALSE;
  if (!Map(lpNewFileName, &to)) return FALSE;
  if (S_ISDIR(src.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  AccessRights reader;
  reader.read = true;
  // The copy acts as a reader sharing read only. It is refused when an open handle writes or
  // deletes, or does not share reading.
  if (WouldConflict(FileIdOf(src), reader, FILE_SHARE_READ)) return Fail(ERROR_SHARING_VIOLATION);
  if (stat(to.c_str(), &dst) == 0) {
    if (bFailIfExists) return Fail(ERROR_FILE_EXISTS);
    // Copying a file onto itself is refused before CopyContents could truncate the very data it is
    // about to read.
    if (FileIdOf(dst) == FileIdOf(src)) return Fail(ERROR_SHARING_VIOLATION);
    if (S_ISDIR(dst.st_mode) || !(dst.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    AccessRights writer;
    writer.write = true;
    // A writer sharing nothing conflicts with any open handle that has read, write or delete
    // rights, or that lacks FILE_SHARE_WRITE.
    if (WouldConflict(FileIdOf(dst), writer, 0)) return Fail(ERROR_SHARING_VIOLATION);
  }
  return CopyContents(from, to, bFailIfExists) ? TRUE : FALSE;
}

KX2_EXPORT BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  std::string path;
  if (!Map(lpPathName, &path)) return FALSE;
  if (mkdir(path.c_str(), 0777) == 0) return TRUE;
  int err = errno;
  if (err == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
  if (err == ENOENT || err == ENOTDIR) return Fail(ERROR_PATH_NOT_FOUND);
  return Fail(Win32ErrorFromErrno(err));
}

KX2_EXPORT BOOL CreateDirectoryExW(LPCWSTR lpTemplateDirectory, LPCWSTR lpNewDirectory, LPSECURITY_ATTRIBUTES sa) {
  std::string templ, created;
  struct stat st;
  if (!MapExisting(lpTemplateDirectory, &templ, &st)) return FALSE;
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  if (!CreateDirectoryW(lpNewDirectory, sa)) return FALSE;
  // The template's permission bits are copied. The folder already exists at this point, so a
  // failed remap or chmod still returns TRUE.
  if (Map(lpNewDirectory, &created)) chmod(created.c_str(), st.st_mode & 07777);
  return TRUE;
}

KX2_EXPORT BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
  std::string path;
  struct stat st;
  if (!MapExisting(lpPathName, &path, &st)) return FALSE;
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  if (!(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
  // Windows keeps the current directory open, so it cannot be removed.
  struct stat cwd;
  // The current directory is matched by device and inode, not by name, so any spelling of it is
  // caught.
  if (stat(".", &cwd) == 0 && FileIdOf(cwd) == FileIdOf(st)) return Fail(ERROR_SHARING_VIOLATION);
  if (rmdir(path.c_str()) == 0) return TRUE;
  int err = errno;
  // POSIX lets rmdir report a non-empty folder as either ENOTEMPTY or EEXIST, and both map to
  // ERROR_DIR_NOT_EMPTY.
  if (err == ENOTEMPTY || err == EEXIST) return Fail(ERROR_DIR_NOT_EMPTY);
  return Fail(Win32ErrorFromErrno(err));
}

KX2_EXPORT DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::u16string cwd = CurrentDirectory();
  // When the buffer is missing or too small, the size needed including the terminator is returned.
  // A 10-character directory with a 10-unit buffer returns 11, while an 11-unit buffer gets the
  // text and returns 10.
  if (!lpBuffer || nBufferLength <= cwd.size()) return static_cast<DWORD>(cwd.size() + 1);
  CopyTo16(lpBuffer, nBufferLength, cwd);
  return static_cast<DWORD>(cwd.size());
}

KX2_EXPORT BOOL SetCurrentDirectoryW(LPCWSTR lpPathName) {
  std::string path;
  struct stat st;
  if (!MapExisting(lpPathName, &path, &st)) return FALSE;
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  if (chdir(path.c_str()) != 0) return Fail(Win32ErrorFromErrno(errno));
  return TRUE;
}

KX2_EXPORT DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  std::string path;
  struct stat st;
  if (!MapExisting(lpFileName, &path, &st)) return INVALID_FILE_ATTRIBUTES;
  return AttributesOf(st, LeafOf(path));
}

KX2_EXPORT BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                     LPVOID lpFileInformation) {
  if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) return Fail(ERROR_INVALID_PARAMETER);
  std::string path;
  struct stat st;
  if (!MapExisting(lpFileName, &path, &st)) return FALSE;
  auto* data = static_cast<LPWIN32_FILE_ATTRIBUTE_DATA>(lpFileInformation);
  data->dwFileAttributes = AttributesOf(st, LeafOf(path));
  FileTimesOf(AT_FDCWD, path.c_str(), 0, st, &data->ftCreationTime, &data->ftLastAccessTime, &data->ftLastWriteTime);
  // Folders report size 0 whatever st_size holds, and the 64-bit size is split into high and low
  // DWORDs.
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  return TRUE;
}

KX2_EXPORT BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  std::string path;
  struct stat st;
  if (!MapExisting(lpFileName, &path, &st)) return FALSE;
  mode_t mode = st.st_mode & 07777;
  // Only the read-only attribute has a POSIX counterpart; the others are accepted as set.
  if (dwFileAttributes & FILE_ATTRIBUTE_READONLY)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  // chmod runs only when the mode changes. Clearing read-only restores only the owner's write bit,
  // so 0444 becomes 0644, and setting it turns 0664 into 0444.
  if (mode != (st.st_mode & 07777) && chmod(path.c_str(), mode) != 0) return Fail(Win32ErrorFromErrno(errno));
  return TRUE;
}
