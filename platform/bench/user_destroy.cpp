// Destroying a visible window with 500 to 4,000 visible children (each with a margin around
// it, the parent not clipping them): the cost must grow linearly with the children. The
// outside peer is Xlib destroying a parent of as many mapped children on an Xvfb server,
// waiting (XSync) until the server has done it; the benchmark starts Xvfb on a free display
// number and skips the peer, saying why, where Xvfb or Xlib is missing.
#include <benchmark/benchmark.h>

#include "win/user.h"

#ifdef KX2_BENCH_XLIB
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;
#endif

namespace {

// A procedure that lets creation go on and answers 0 to the rest (this library alone has no
// default procedure).
LRESULT CALLBACK PlainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_NCCREATE ? TRUE : 0; }

HWND MakeParent(int children) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PlainProc;
    wc.lpszClassName = u"BenchDestroyPlain";
    return RegisterClassW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  constexpr int kColumns = 50, kCell = 20;
  const int rows = (children + kColumns - 1) / kColumns;
  HWND parent = CreateWindowExW(0, u"BenchDestroyPlain", u"", WS_POPUP | WS_VISIBLE, 0, 0, kColumns * kCell,
                                rows * kCell, nullptr, nullptr, nullptr, nullptr);
  for (int i = 0; i < children; ++i) {
    const int x = (i % kColumns) * kCell + 2, y = (i / kColumns) * kCell + 2;
    CreateWindowExW(0, u"BenchDestroyPlain", u"", WS_CHILD | WS_VISIBLE, x, y, kCell - 4, kCell - 4, parent, nullptr,
                    nullptr, nullptr);
  }
  return parent;
}

void BM_DestroyParentWithChildren(benchmark::State& state) {
  const int children = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    HWND parent = MakeParent(children);
    state.ResumeTiming();
    if (!DestroyWindow(parent)) state.SkipWithError("DestroyWindow failed");
  }
  state.SetItemsProcessed(state.iterations() * children);
}
BENCHMARK(BM_DestroyParentWithChildren)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

#ifdef KX2_BENCH_XLIB
// An Xvfb server of the benchmark's own, started on first use and stopped at exit; null
// display (and a reason) where it cannot run.
class XServer {
 public:
  static XServer& Get() {
    static XServer server;
    return server;
  }
  // A connection of its own: each has a limited range of window ids, which thousands of
  // windows a round would use up over one long run.
  // The server may refuse the first connections while it finishes starting: it is given a
  // few seconds.
  Display* Connect() const {
    if (name_.empty()) return nullptr;
    for (int attempt = 0; attempt < 300; ++attempt) {
      if (Display* display = XOpenDisplay(name_.c_str())) return display;
      usleep(10000);
    }
    return nullptr;
  }
  const std::string& why() const { return why_; }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  XServer() {
    // The first display number from 99 up that no server holds (its lock file or socket).
    int number = 99;
    for (; number < 199; ++number) {
      const std::string n = std::to_string(number);
      if (access(("/tmp/.X" + n + "-lock").c_str(), F_OK) != 0 && access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) != 0)
        break;
    }
    const std::string display = ":" + std::to_string(number);
    char* argv[] = {const_cast<char*>("Xvfb"),        const_cast<char*>(display.c_str()),
                    const_cast<char*>("-screen"),     const_cast<char*>("0"),
                    const_cast<char*>("1024x768x24"), const_cast<char*>("-nolisten"),
                    const_cast<char*>("tcp"),         nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = -1;
      why_ = "Xvfb is not installed: the Xlib peer is skipped";
      return;
    }
    name_ = display;
    why_ = "cannot connect to Xvfb at " + name_;
  }
  pid_t pid_ = -1;
  std::string name_;
  std::string why_;
};

// Peer: a mapped parent with as many mapped children in the same grid, destroyed, and the
// server waited for.
void BM_XlibDestroyParentWithChildren(benchmark::State& state) {
  Display* display = XServer::Get().Connect();
  if (!display) {
    state.SkipWithError(XServer::Get().why().c_str());
    return;
  }
  const int children = static_cast<int>(state.range(0));
  constexpr int kColumns = 50, kCell = 20;
  const int rows = (children + kColumns - 1) / kColumns;
  const ::Window root = DefaultRootWindow(display);
  for (auto _ : state) {
    state.PauseTiming();
    const ::Window parent = XCreateSimpleWindow(display, root, 0, 0, kColumns * kCell, rows * kCell, 0, 0, 0);
    for (int i = 0; i < children; ++i)
      XCreateSimpleWindow(display, parent, (i % kColumns) * kCell + 2, (i / kColumns) * kCell + 2, kCell - 4, kCell - 4,
                          0, 0, 0);
    XMapSubwindows(display, parent);
    XMapWindow(display, parent);
    XSync(display, False);
    state.ResumeTiming();
    XDestroyWindow(display, parent);
    XSync(display, False);
  }
  state.SetItemsProcessed(state.iterations() * children);
  XCloseDisplay(display);
}
// The server does the work: real time is what it took.
BENCHMARK(BM_XlibDestroyParentWithChildren)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
