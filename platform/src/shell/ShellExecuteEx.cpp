// ShellExecuteExW: programs started here, everything else through ShellExecuteW.
#include <spawn.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "kx2/KernelObject.h"
#include "kx2/PathMap.h"
#include "kx2/Utf.h"
#include "kx2/Win32Error.h"
#include "shell/ChildProcess.h"
#include "shell/ShellPaths.h"
#include "win/fileapi.h"
#include "win/kernel.h"
#include "win/shell_execute.h"

// Passed to posix_spawn so the program inherits this process's environment.
extern char** environ;

namespace {

// No verb, an empty verb or "open" in any case counts as open.
bool IsOpenVerb(LPCWSTR verb) { return !verb || !*verb || kx2::EqualsI16(kx2::View16(verb), u"open"); }

// More than four units are needed, so ".exe" alone does not count.
bool EndsWithExe(std::u16string_view file) {
  return file.size() > 4 && kx2::EqualsI16(file.substr(file.size() - 4), u".exe");
}

// The program's POSIX path when the file names a .exe that can be run here.
std::optional<std::string> RunnableProgram(const SHELLEXECUTEINFOW& info) {
  std::u16string_view file = kx2::View16(info.lpFile);
  if (!EndsWithExe(file)) return std::nullopt;
  std::u16string_view directory = kx2::View16(info.lpDirectory);
  // The caller has already checked that the file is non-empty, so file[0] exists. A drive letter
  // or a leading slash or backslash makes a name absolute, and any other name is joined to
  // lpDirectory when one is given.
  bool relative = !(file.size() >= 2 && file[1] == u':') && file[0] != u'\\' && file[0] != u'/';
  std::u16string name = relative && !directory.empty() ? kx2::shell::Join(directory, file) : std::u16string(file);
  DWORD error = 0;
  std::optional<std::u16string> full = kx2::shell::FullPath(name, &error);
  if (!full) return std::nullopt;
  std::optional<std::string> mapped = kx2::ToPosixPath(*full, &error);
  // Null unless the mapped file exists and can be executed by this process.
  if (!mapped || access(mapped->c_str(), X_OK) != 0) return std::nullopt;
  return mapped;
}

// The child's id, or -1 with errno's value in *error.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& folder, int* error) {
  // The child starts with no signal blocked and every signal at its default, the same setup
  // ShellExecuteW uses. The program path is used as given, with no PATH search.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // The folder change takes place in the child before the program starts.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  *error = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return *error ? -1 : child;
}

}  // namespace

// Only an .exe with the open verb is spawned here. Everything else goes to ShellExecuteW, which
// counts as success when its result is above 32.
KX2_EXPORT BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  try {
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Cleared so that a failure never leaves a stale handle behind.
    info->hProcess = nullptr;
    std::optional<std::string> program;
    if (IsOpenVerb(info->lpVerb) && info->lpFile && *info->lpFile) program = RunnableProgram(*info);
    if (!program) {
      info->hInstApp =
          ShellExecuteW(info->hwnd, info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory, info->nShow);
      return reinterpret_cast<intptr_t>(info->hInstApp) > 32 ? TRUE : FALSE;
    }
    std::string folder;
    if (info->lpDirectory && *info->lpDirectory) {
      std::optional<std::string> mapped = kx2::ToPosixPath(kx2::View16(info->lpDirectory));
      // Only the mapping is checked here, not whether the folder exists.
      if (!mapped) {
        info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(SE_ERR_PNF));
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
      }
      folder = *mapped;
    }
    int error = 0;
    pid_t child = Spawn(*program, kx2::shell::ParameterWords(info->lpParameters), folder, &error);
    if (child < 0) {
      info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(SE_ERR_NOASSOC));
      SetLastError(kx2::Win32ErrorFromErrno(error));
      return FALSE;
    }
    // The child is watched in every case, but a handle goes back to the caller only with
    // SEE_MASK_NOCLOSEPROCESS.
    auto process = kx2::shell::WatchChild(child);
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = kx2::InsertHandle(process);
    info->hInstApp = reinterpret_cast<HINSTANCE>(kx2::shell::kExecuteStarted);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  } catch (...) {
    // Any exception is reported as running out of memory.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
