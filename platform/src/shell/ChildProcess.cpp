// Watching the children the platform starts, so each one's exit is collected and waitable.
#include "shell/ChildProcess.h"

#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "kx2/Utf.h"
#include "win/kernel.h"
#include "win/shell_execute.h"

namespace kx2::shell {

// The words of a parameter text, split by the Windows rules.
std::vector<std::string> ParameterWords(const char16_t* parameters) {
  std::vector<std::string> words;
  std::u16string_view text = kx2::View16(parameters);
  if (text.find_first_not_of(u" \t") == std::u16string_view::npos) return words;
  // A stand-in program name, so that the first word is split like the others.
  std::u16string line = u"x " + std::u16string(text);
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  if (!argv) return words;
  for (int i = 1; i < count; ++i) words.push_back(kx2::Utf16ToUtf8(kx2::View16(argv[i])));
  LocalFree(argv);
  return words;
}

std::shared_ptr<ProcessObject> WatchChild(pid_t pid) {
  auto process = std::make_shared<ProcessObject>(pid);
  std::thread([process] {
    int status = 0;
    pid_t got;
    while ((got = waitpid(process->Pid(), &status, 0)) < 0 && errno == EINTR) {}
    DWORD code = 1;
    if (got > 0) {
      if (WIFEXITED(status))
        code = static_cast<DWORD>(WEXITSTATUS(status));
      else if (WIFSIGNALED(status))
        code = 128u + static_cast<DWORD>(WTERMSIG(status));
    }
    {
      std::lock_guard<std::mutex> hold(WaitLock());
      process->SetExited(code);
    }
    NotifyWaiters();
  }).detach();
  return process;
}

}  // namespace kx2::shell

KX2_EXPORT BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  auto process = kx2::LookupHandleAs<kx2::shell::ProcessObject>(hProcess);
  if (!process || !lpExitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(kx2::WaitLock());
  *lpExitCode = process->Exited() ? process->ExitCode() : static_cast<DWORD>(STILL_ACTIVE);
  return TRUE;
}
