// `vantorel collab` run as child processes for tests: each a host with its own temporary
// folder and registry, driven one command line at a time (one JSON line answers each).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <kx2test/PeerLauncher.h>

extern char** environ;

namespace collabtest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One `vantorel collab` process: a command line in, one JSON line out.
class Host {
 public:
  Host(const fs::path& home, const std::string& user, const std::vector<std::string>& settings) {
    fs::create_directories(home / "tmp");
    fs::create_directories(home / "config");
    fs::create_directories(home / "data");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      const std::string name = entry.substr(0, entry.find('='));
      if (name == "TMPDIR" || name == "TMP" || name == "TEMP" || name == "XDG_CONFIG_HOME" || name == "XDG_DATA_HOME" ||
          name == "KX2_LOCAL_APPDATA" || name == "KX2_REGISTRY" || name.rfind("KX2_TENDRIL_", 0) == 0) {
        continue;
      }
      env.push_back(entry);
    }
    for (const char* name : {"TMPDIR=", "TMP=", "TEMP="}) env.push_back(name + (home / "tmp").string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    // Each host a user of its own (its local application data, and with it its "${Temp}"),
    // unless the settings name the data of a user it shares.
    if (std::none_of(settings.begin(), settings.end(),
                     [](const std::string& s) { return s.rfind("XDG_DATA_HOME=", 0) == 0; })) {
      env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    }
    env.push_back("KX2_REGISTRY=" + (home / "config" / "registry").string());
    env.insert(env.end(), settings.begin(), settings.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string program = std::string(KX2_BIN_DIR) + "/vantorel";
    const std::string map = std::string(KX2_SOURCE_DIR) + "/examples/lisbon-trip.mm";
    std::vector<std::string> args = {program, "collab", map, "--user", user};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    ready_ = Line().find("ready") != std::string::npos;
  }
  ~Host() {
    if (pid_ > 0 && !ended_) {
      Ask("quit");
      ::close(input_);
      // Every host ends by itself once its input is closed; one that hangs is stopped.
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      int status = 0;
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::yield();
      }
    }
    if (output_ >= 0) ::close(output_);
  }
  bool Ready() const { return ready_; }
  pid_t Pid() const { return pid_; }
  // Whether the process still runs; once it has ended, its wait status is kept in `status`.
  bool Alive(int* status = nullptr) {
    if (pid_ <= 0) return false;
    if (ended_) {
      if (status) *status = status_;
      return false;
    }
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      ended_ = true;
      if (status) *status = status_;
      return false;
    }
    return true;
  }

  std::string Ask(const std::string& command) {
    const std::string line = command + "\n";
    if (ended_) return {};
    if (::write(input_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
    return Line();
  }
  // Asks again until the answer satisfies done (30 s at most: a bound for a host that never
  // gets there, far beyond what a loaded machine under a sanitizer takes).
  std::string AskUntil(const std::string& command, const std::function<bool(const std::string&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::string answer;
    std::string all;
    while (std::chrono::steady_clock::now() < deadline) {
      answer = Ask(command);
      all += answer;
      if (done(all)) return all;
      std::this_thread::yield();
    }
    return all;
  }

 private:
  std::string Line() {
    std::string line;
    // A host under a sanitizer on a loaded machine may take seconds to start or to join.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
      const size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{output_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char chunk[4096];
      const ssize_t n = ::read(output_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  int input_ = -1;
  int output_ = -1;
  bool ready_ = false;
  std::string buffer_;
};

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The raw value of a field of a server event line ("conn", "arg", "body").
inline std::string Field(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\": ";
  size_t at = line.find(key);
  if (at == std::string::npos) return {};
  at += key.size();
  if (line[at] == '"') return line.substr(at + 1, line.find('"', at + 1) - at - 1);
  return line.substr(at, line.find_first_of(",}", at) - at);
}

// The text of the topic at `path` ("0", "1/2") in a `print` answer; "?" when it has none.
inline std::string TopicIn(const std::string& printed, const std::string& path) {
  const std::string key = "[\"" + path + "\",\"";
  const size_t at = printed.find(key);
  if (at == std::string::npos) return "?";
  const size_t begin = at + key.size();
  return printed.substr(begin, printed.find("\"]", begin) - begin);
}

// prosody and the collaboration and HTTP test servers on loopback, each with its folder under
// `folder`, and the settings that point a host at them.
struct Servers {
  // False when prosody is not installed; the others are then not started.
  [[nodiscard]] bool Start(const fs::path& folder) {
    fs::create_directories(folder / "prosody");
    fs::create_directories(folder / "http");
    xmpp = kx2test::PeerProcess::StartPythonPeer("prosody_peer.py", {(folder / "prosody").string()});
    if (!xmpp) return false;
    collab = kx2test::PeerProcess::StartPythonPeer("collab_server.py");
    http = kx2test::PeerProcess::StartPythonPeer("http_server.py", {(folder / "http").string()});
    return true;
  }
  bool Running() const { return xmpp && collab && http; }
  std::vector<std::string> Settings() const {
    return {
        "KX2_TENDRIL_XMPP=127.0.0.1:" + std::to_string(xmpp->Port()),
        "KX2_TENDRIL_SERVER=127.0.0.1:" + std::to_string(collab->Port()),
        "KX2_TENDRIL_HTTP=127.0.0.1:" + std::to_string(http->Port()),
    };
  }

  std::unique_ptr<kx2test::PeerProcess> xmpp, collab, http;
};

}  // namespace collabtest
