// OutputFile (see kx2/OutputFile.h).
#include "kx2/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "kx2/Win32Error.h"
#include "win/kernel.h"

namespace kx2 {
namespace {

// As many links as the kernel follows in one lookup.
constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows the links at the path's end (the kernel follows those in its folders itself);
// false for a loop or a link that cannot be read. `st` is the final path's, or errno in
// `missing` when nothing is there.
bool FollowLinks(std::string* path, struct stat* st, int* missing) {
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    if (lstat(path->c_str(), st) != 0) {
      *missing = errno;
      return true;
    }
    if (!S_ISLNK(st->st_mode)) {
      *missing = 0;
      return true;
    }
    char link[PATH_MAX];
    const ssize_t n = readlink(path->c_str(), link, sizeof link - 1);
    if (n < 0) return false;
    link[n] = 0;
    *path = link[0] == '/' ? std::string(link) : FolderOf(*path) + "/" + link;
  }
  return false;
}

}  // namespace

OutputFile::Kind OutputFile::KindOf(const std::string& posixPath, std::string* resolved) {
  if (resolved) *resolved = posixPath;
  if (posixPath.empty()) return Kind::kOther;
  // What the kernel finds, its own links (/proc/self/fd/1) included: a device or a pipe is
  // opened by the name given.
  struct stat st {};
  if (stat(posixPath.c_str(), &st) == 0) {
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)) return Kind::kStream;
    if (!S_ISREG(st.st_mode)) return Kind::kOther;
  } else if (errno != ENOENT && errno != ENOTDIR) {
    return Kind::kOther;  // a loop of links, a name too long, a folder that may not be searched
  }
  // A regular file is replaced, and a new one made, where the links lead.
  std::string path = posixPath;
  int missing = 0;
  if (!FollowLinks(&path, &st, &missing)) return Kind::kOther;
  if (resolved) *resolved = path;
  if (missing == 0) return S_ISREG(st.st_mode) ? Kind::kRegular : Kind::kOther;
  struct stat folder {};
  const bool hasFolder = missing == ENOENT && stat(FolderOf(path).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode);
  return hasFolder ? Kind::kAbsent : Kind::kNoFolder;
}

OutputFile::OutputFile(const std::string& posixPath) {
  const Kind kind = KindOf(posixPath, &target_);
  int fd = -1;
  switch (kind) {
    case Kind::kAbsent:
    case Kind::kRegular:
      // A name of our own beside the target: created here (never an existing file or a
      // link someone left under that name), and renamed over the target by Commit.
      for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary_ = target_ + ".tmp" + std::to_string(getpid()) + (attempt ? "-" + std::to_string(attempt) : "");
        fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) break;
      }
      if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
        temporary_.clear();
        return;
      }
      break;
    case Kind::kStream:
      // Neither created nor truncated: what is there takes the bytes.
      fd = open(posixPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return;
      }
      break;
    case Kind::kNoFolder:
      SetLastError(ERROR_PATH_NOT_FOUND);
      return;
    case Kind::kOther:
      SetLastError(ERROR_ACCESS_DENIED);
      return;
  }
  file_ = fdopen(fd, "wb");
  if (!file_) {
    SetLastErrorFromErrno(errno);
    close(fd);
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
  }
}

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool OutputFile::Commit() {
  if (!file_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  int err = std::fflush(file_) != 0 ? errno : 0;
  // A write that failed before (its cause gone with its errno) is a write fault.
  if (!err && std::ferror(file_)) err = EIO;
  if (std::fclose(file_) != 0 && !err) err = errno;
  file_ = nullptr;
  if (!err && !temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0) err = errno;
  if (err) {
    // A short write's cause: a full disk says so; any other is a write fault.
    SetLastError(err == ENOSPC ? ERROR_DISK_FULL : err == EIO ? ERROR_WRITE_FAULT : Win32ErrorFromErrno(err));
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace kx2
