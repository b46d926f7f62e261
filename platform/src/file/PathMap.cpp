// Windows path <-> POSIX path mapping (see kx2/PathMap.h).
//
// Names match without regard to case, but a path that exists as given is settled with one
// stat, and a new name in a folder that exists with one stat and one read of the folder (for
// the name in another case); a name to be made only where none like it exists (CREATE_NEW)
// with the read alone. Only the rest walk the path name by name. The caller gets what the
// mapping saw (`PathLook`), so that it need not look at the same name again.
#include "kx2/PathMap.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "kx2/Utf.h"
#include "win/errors.h"
#include "kx2/PlatformState.h"

namespace kx2 {
namespace {

struct DriveTable {
  std::string source;                                   // the KX2_DRIVES value the table was built from
  std::array<std::optional<std::string>, 26> roots;     // as configured
  std::array<std::optional<std::string>, 26> resolved;  // with symbolic links resolved
};

std::string TrimTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

DriveTable ParseDrives(const std::string& spec) {
  DriveTable t;
  t.source = spec;
  size_t pos = 0;
  while (pos <= spec.size()) {
    size_t end = spec.find(';', pos);
    if (end == std::string::npos) end = spec.size();
    std::string entry = spec.substr(pos, end - pos);
    pos = end + 1;
    // "C=/dir"; a letter is accepted in either case, and "C:=/dir" is forgiven.
    size_t eq = entry.find('=');
    if (eq == std::string::npos || eq == 0 || entry.size() == eq + 1) continue;
    char letter = entry[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    if (letter < 'A' || letter > 'Z') continue;
    if (!(eq == 1 || (eq == 2 && entry[1] == ':'))) continue;
    std::string root = TrimTrailingSlashes(entry.substr(eq + 1));
    if (root.empty() || root[0] != '/') continue;
    t.roots[letter - 'A'] = root;
  }
  if (!t.roots['Z' - 'A']) t.roots['Z' - 'A'] = std::string("/");
  for (size_t i = 0; i < 26; ++i) {
    if (!t.roots[i]) continue;
    char buf[PATH_MAX];
    if (realpath(t.roots[i]->c_str(), buf)) t.resolved[i] = TrimTrailingSlashes(buf);
  }
  return t;
}

std::mutex g_drivesLock;

// The table for the current KX2_DRIVES value, rebuilt when the value changes. Every path
// mapping asks for it, so callers share the table instead of copying its 52 strings; one
// still in use when the value changes lives on until its last user lets go.
std::shared_ptr<const DriveTable> Drives() {
  static auto* cached = KeepUntilPlatformUnload(new std::shared_ptr<const DriveTable>());
  const char* env = getenv("KX2_DRIVES");
  const std::string_view value = env ? env : "";
  std::lock_guard<std::mutex> guard(g_drivesLock);
  if (!*cached || (*cached)->source != value)
    *cached = std::make_shared<const DriveTable>(ParseDrives(std::string(value)));
  return *cached;
}

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

// Where the characters Windows refuses in names stand on the Windows side.
constexpr char16_t kStandInBase = 0xF000;

bool RefusedInWindowsNames(char16_t c) {
  return (c > 0 && c < 0x20) || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
         c == u'>' || c == u'|';
}
bool IsStandIn(char16_t c, bool trailing) {
  if (c <= kStandInBase || c >= kStandInBase + 0x80) return false;
  const char16_t plain = static_cast<char16_t>(c - kStandInBase);
  return RefusedInWindowsNames(plain) || (trailing && (plain == u' ' || plain == u'.'));
}
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
char16_t UpperLetter(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool Exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}
bool Exists(const std::string& p, struct stat* st) { return lstat(p.c_str(), st) == 0; }

std::string JoinPosix(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The entry of dir whose name equals name without regard to case, if any. *opened (when
// given) tells whether dir could be read as a folder at all. The folder is read with
// getdents64 into a buffer of our own: opendir would ask for the folder's status first,
// one more system call for every name looked for.
std::optional<std::string> FindCaseless(const std::string& dir, std::u16string_view name, bool* opened = nullptr) {
  const int fd = open(dir.empty() ? "/" : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened) *opened = fd >= 0;
  if (fd < 0) return std::nullopt;
  constexpr size_t kBufferBytes = 32 * 1024;
  const std::unique_ptr<char[]> buffer(new char[kBufferBytes]);
  std::optional<std::string> found;
  ssize_t got = 0;
  while (!found && (got = getdents64(fd, buffer.get(), kBufferBytes)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer.get() + at);
      at += e->d_reclen;
      std::string_view entry(e->d_name);
      if (entry == "." || entry == "..") continue;
      // An ASCII name keeps its length on the Windows side: one of another length is no
      // match, and is not converted to be compared.
      if (entry.size() != name.size() &&
          std::all_of(entry.begin(), entry.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        continue;
      if (EqualsI16(WindowsNameOf(entry), name)) {
        found = std::string(entry);
        break;
      }
    }
  }
  // A folder that fails part way was not read: as with readdir, what was seen stands.
  close(fd);
  return found;
}

}  // namespace

std::u16string WindowsNameOf(std::string_view posixName) {
  std::u16string name = Utf8ToUtf16(posixName);
  if (name == u"." || name == u"..") return name;
  for (char16_t& c : name)
    if (RefusedInWindowsNames(c)) c = static_cast<char16_t>(kStandInBase + c);
  for (size_t i = name.size(); i > 0 && (name[i - 1] == u' ' || name[i - 1] == u'.'); --i)
    name[i - 1] = static_cast<char16_t>(kStandInBase + name[i - 1]);
  return name;
}

std::string PosixNameOf(std::u16string_view windowsName) {
  std::u16string name(windowsName);
  // Spaces and dots stand in only at the end of a name: elsewhere those private-use
  // characters are the name's own.
  size_t trailing = name.size();
  while (trailing > 0 && IsStandIn(name[trailing - 1], true) &&
         (name[trailing - 1] == kStandInBase + u' ' || name[trailing - 1] == kStandInBase + u'.'))
    --trailing;
  for (size_t i = 0; i < name.size(); ++i)
    if (IsStandIn(name[i], i >= trailing)) name[i] = static_cast<char16_t>(name[i] - kStandInBase);
  return Utf16ToUtf8(name);
}

std::optional<std::string> DriveRoot(char16_t letter) {
  if (!IsLetter(letter)) return std::nullopt;
  return Drives()->roots[UpperLetter(letter) - u'A'];
}

std::optional<std::u16string> FullWindowsPath(std::u16string_view path, DWORD* error) {
  auto fail = [&](DWORD code) -> std::optional<std::u16string> {
    if (error) *error = code;
    return std::nullopt;
  };
  if (path.empty()) return fail(ERROR_PATH_NOT_FOUND);
  std::u16string p(path);
  // "\\?\C:\..." only switches off Win32 parsing on Windows; here it is the same path.
  if (p.size() >= 4 && IsSep(p[0]) && IsSep(p[1]) && p[2] == u'?' && IsSep(p[3])) p.erase(0, 4);
  if (p.size() >= 2 && IsSep(p[0]) && IsSep(p[1])) return fail(ERROR_BAD_NETPATH);

  char16_t drive;
  std::u16string rest;
  if (p.size() >= 2 && IsLetter(p[0]) && p[1] == u':') {
    drive = UpperLetter(p[0]);
    std::u16string_view tail = std::u16string_view(p).substr(2);
    if (!tail.empty() && IsSep(tail[0])) {
      rest = tail;
    } else {
      std::u16string cwd = CurrentDirectory();
      rest = (UpperLetter(cwd[0]) == drive ? cwd.substr(2) : std::u16string()) + u"\\" + std::u16string(tail);
    }
  } else {
    std::u16string cwd = CurrentDirectory();
    drive = UpperLetter(cwd[0]);
    rest = IsSep(p[0]) ? p : cwd.substr(2) + u"\\" + p;
  }
  for (char16_t c : rest)
    if (c < 0x20 || c == u'<' || c == u'>' || c == u'|' || c == u'"' || c == u':' || c == u'*' || c == u'?') {
      // Wildcards are the caller's to reject (FindFirstFileW accepts them).
      if (c != u'*' && c != u'?') return fail(ERROR_INVALID_NAME);
    }

  std::vector<std::u16string> parts;
  parts.reserve(static_cast<size_t>(std::count_if(rest.begin(), rest.end(), IsSep)) + 1);
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && IsSep(rest[i])) ++i;
    size_t start = i;
    while (i < rest.size() && !IsSep(rest[i])) ++i;
    std::u16string name = rest.substr(start, i - start);
    if (name.empty() || name == u".") continue;
    if (name == u"..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    // Windows drops trailing dots and spaces from names ("a.txt." is "a.txt").
    while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
    if (!name.empty()) parts.push_back(std::move(name));
  }
  std::u16string out;
  out.push_back(drive);
  out += u":\\";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out.push_back(u'\\');
    out += parts[k];
  }
  if (!parts.empty() && IsSep(rest.back())) out.push_back(u'\\');
  return out;
}

std::optional<std::string> ToPosixPath(std::u16string_view windowsPath, DWORD* error) {
  return ToPosixPath(windowsPath, error, nullptr);
}

namespace {

// A Windows path taken apart for the mapping: its drive's root folder, its names, and the
// POSIX path of those names exactly as given, with the folder that holds the last one.
struct LiteralPath {
  std::u16string full;
  std::string root;
  std::vector<std::u16string_view> names;  // views into `full`
  std::string exact;
  std::string parent;
};

bool TakeApart(std::u16string_view windowsPath, DWORD* error, LiteralPath* out) {
  std::optional<std::u16string> full = FullWindowsPath(windowsPath, error);
  if (!full) return false;
  std::optional<std::string> root = DriveRoot((*full)[0]);
  if (!root) {
    if (error) *error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  out->full = std::move(*full);
  out->root = std::move(*root);
  const std::u16string_view rest = std::u16string_view(out->full).substr(3);
  out->names.reserve(static_cast<size_t>(std::count(rest.begin(), rest.end(), u'\\')) + 1);
  for (size_t i = 0; i < rest.size();) {
    const size_t start = i;
    while (i < rest.size() && rest[i] != u'\\') ++i;
    if (i > start) out->names.push_back(rest.substr(start, i - start));
    ++i;
  }
  out->exact = out->root;
  for (size_t k = 0; k < out->names.size(); ++k) {
    if (k + 1 == out->names.size()) out->parent = out->exact;
    out->exact = JoinPosix(out->exact, PosixNameOf(out->names[k]));
  }
  return true;
}

}  // namespace

std::optional<std::string> LiteralPosixPath(std::u16string_view windowsPath, DWORD* error) {
  LiteralPath path;
  if (!TakeApart(windowsPath, error, &path)) return std::nullopt;
  return std::move(path.exact);
}

std::optional<std::string> ToPosixPath(std::u16string_view windowsPath, DWORD* error, PathLook* look) {
  if (look) look->seen = PathLook::Seen::kNothing;
  LiteralPath literal;
  if (!TakeApart(windowsPath, error, &literal)) return std::nullopt;
  const std::vector<std::u16string_view>& names = literal.names;
  std::optional<std::string> root = std::move(literal.root);
  // Nearly every path names a file that exists with the case given, or one about to be made
  // in a folder that does: one or two stats settle those. When a path exists, so does each
  // of its prefixes, which is what the walk below would have found name by name.
  std::string exact = std::move(literal.exact);
  const std::string& parent = literal.parent;
  // A name about to be made where none like it may exist is looked for in its folder
  // alone: the folder's entries hold it too when it exists as given.
  const bool forNewName = look && look->forNewName && !names.empty();
  if (!forNewName) {
    struct stat st;
    if (names.empty() || Exists(exact, &st)) {
      if (look && !names.empty()) look->seen = PathLook::Seen::kPresent, look->st = st;
      return exact;
    }
  }
  // A new name in a folder that exists: reading the folder for the name in another case
  // is the one look needed (a folder that reads exists).
  bool folderRead = false;
  if (std::optional<std::string> other = FindCaseless(parent, names.back(), &folderRead))
    return JoinPosix(parent, *other);
  if (folderRead) {
    if (look) look->seen = PathLook::Seen::kAbsent;
    return exact;
  }

  std::string out = std::move(*root);
  bool searching = true;  // false once a component is missing: nothing below it exists
  for (std::u16string_view name : names) {
    std::string given = JoinPosix(out, PosixNameOf(name));
    if (searching && !Exists(given)) {
      if (std::optional<std::string> other = FindCaseless(out, name)) {
        out = JoinPosix(out, *other);
        continue;
      }
      searching = false;
    }
    out = std::move(given);
  }
  return out;
}

std::u16string ToWindowsPath(std::string_view posixPath) {
  std::string p(posixPath);
  if (p.empty() || p[0] != '/') {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) p = JoinPosix(buf, p);
  }
  const std::shared_ptr<const DriveTable> drives = Drives();
  const DriveTable& t = *drives;
  int best = -1;
  size_t bestLen = 0;
  auto consider = [&](int index, const std::optional<std::string>& root) {
    if (!root) return;
    const std::string& r = *root;
    bool inside = r == "/" || (p.compare(0, r.size(), r) == 0 && (p.size() == r.size() || p[r.size()] == '/'));
    if (inside && (best < 0 || r.size() > bestLen)) best = index, bestLen = r.size();
  };
  for (int k = 0; k < 26; ++k) consider(k, t.roots[k]);
  for (int k = 0; k < 26; ++k) consider(k, t.resolved[k]);
  if (best < 0) best = 'Z' - 'A', bestLen = 0;  // Z: was set elsewhere: keep the full path under it
  std::string tail = bestLen == 1 ? p.substr(1) : p.substr(bestLen);
  std::u16string out;
  out.push_back(static_cast<char16_t>(u'A' + best));
  out += u":\\";
  size_t i = 0;
  while (i < tail.size()) {
    size_t end = tail.find('/', i);
    if (end == std::string::npos) end = tail.size();
    if (end > i) {
      if (out.back() != u'\\') out.push_back(u'\\');
      out += WindowsNameOf(std::string_view(tail).substr(i, end - i));
    }
    i = end + 1;
  }
  if (out.size() > 3 && out.back() == u'\\') out.pop_back();
  return out;
}

std::u16string CurrentDirectory() {
  // The process's working directory is the platform's current directory, so POSIX code
  // in the same process and Win32 callers agree on relative paths.
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return u"Z:\\";
  return ToWindowsPath(buf);
}

void SetCurrentDirectoryPath(std::u16string_view absoluteWindowsPath) {
  if (std::optional<std::string> p = ToPosixPath(absoluteWindowsPath)) (void)chdir(p->c_str());
}

}  // namespace kx2
