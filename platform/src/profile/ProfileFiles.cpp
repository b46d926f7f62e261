// Profile files read and parsed once while they stay unchanged.
//
// A file's times move in the kernel's ticks, milliseconds apart: two changes within one
// tick that leave the size alone leave the times alone as well. A file is therefore kept
// only when its last change lies further back than a few ticks when its reading starts;
// any later change then comes at a later time and shows in the times.
#include "profile/ProfileFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kx2::profile {
namespace {

// Longer than the coarsest kernel tick file times move in (10 ms).
constexpr int64_t kSettledNs = 50'000'000;
// A program reads a handful of profile files; each kept one holds its text in memory.
constexpr size_t kFilesKept = 4;

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// What tells one version of a file from another.
struct Stamp {
  uint64_t dev = 0, ino = 0;
  int64_t size = 0, modified = 0, changed = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const struct stat& st) {
  return Stamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
               Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

// Whether the file's last change lies far enough back for its times to show the next one.
bool Settled(const Stamp& stamp) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t age = Nanoseconds(now) - std::max(stamp.changed, stamp.modified);
  return age >= kSettledNs;  // a clock set back makes the age negative: not settled
}

struct Kept {
  std::string path;
  Stamp stamp;
  std::shared_ptr<const IniFile> ini;
};

// The kept files, the most recently used first.
struct KeptFiles {
  std::mutex mutex;
  std::vector<Kept> files;

  std::shared_ptr<const IniFile> Find(const std::string& path, const Stamp& stamp) {
    std::lock_guard lock(mutex);
    auto it = std::find_if(files.begin(), files.end(), [&](const Kept& k) { return k.path == path; });
    if (it == files.end()) return nullptr;
    if (!(it->stamp == stamp)) {
      files.erase(it);  // that version is gone
      return nullptr;
    }
    std::rotate(files.begin(), it, it + 1);
    return files.front().ini;
  }

  void Keep(const std::string& path, const Stamp& stamp, std::shared_ptr<const IniFile> ini) {
    std::lock_guard lock(mutex);
    std::erase_if(files, [&](const Kept& k) { return k.path == path; });
    files.insert(files.begin(), Kept{path, stamp, std::move(ini)});
    if (files.size() > kFilesKept) files.pop_back();
  }
};

KeptFiles& TheKeptFiles() {
  static KeptFiles* kept = new KeptFiles;  // never destroyed: profile calls may come from late destructors
  return *kept;
}

bool ReadAll(int fd, std::vector<uint8_t>& bytes) {
  uint8_t buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.insert(bytes.end(), buf, buf + n);
  }
}

}  // namespace

ProfileFile ReadProfileFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  if (!S_ISREG(st.st_mode)) return {nullptr, true};
  KeptFiles& kept = TheKeptFiles();
  if (auto ini = kept.Find(path, StampOf(st))) return {std::move(ini), false};
  // Never waits for a writer at the other end: the path may have become a FIFO since.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return {nullptr, true};
  }
  const Stamp before = StampOf(st);
  const bool settled = Settled(before);
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  const bool whole = ReadAll(fd, bytes);
  const bool unchanged = fstat(fd, &st) == 0 && StampOf(st) == before;
  close(fd);
  auto ini = std::make_shared<const IniFile>(IniFile::Parse(std::move(bytes)));
  // A file changed while it was read is read again next time.
  if (whole && unchanged && settled) kept.Keep(path, before, ini);
  return {std::move(ini), false};
}

}  // namespace kx2::profile
