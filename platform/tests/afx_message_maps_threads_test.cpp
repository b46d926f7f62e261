// Message-map dispatch while other threads dispatch, load and unload modules: a thread that
// learnt which entry of a module's map handles a message never uses that after the module
// has been unloaded by another thread, even when a new map lies where the old one was; two
// threads dispatching through the same maps at once each get their own answers.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#include <win/afx.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kx2/Module.h"
#include "kx2/PathMap.h"

namespace afx_message_maps_threads_test {

namespace {

std::string BinDir() {
  const char* env = getenv("KX2_BIN_DIR");
  return env && *env ? env : KX2_BIN_DIR;
}

std::u16string ProbePath() {
  return kx2::ToWindowsPath(std::filesystem::canonical(BinDir() + "/libKx2AfxMapProbe.so").string());
}

// The probe library (platform/tools/afx_map_probe) and its exports.
struct MapProbe {
  HMODULE module = nullptr;
  CWnd* (*make)() = nullptr;
  void (*free)(CWnd*) = nullptr;
  const AFX_MSGMAP* (*map)() = nullptr;

  bool Load() {
    module = LoadLibraryW(ProbePath().c_str());
    if (!module) return false;
    make = kx2::ProcAs<decltype(make)>(GetProcAddress(module, "AfxMapProbeMake"));
    free = kx2::ProcAs<decltype(free)>(GetProcAddress(module, "AfxMapProbeFree"));
    map = kx2::ProcAs<decltype(map)>(GetProcAddress(module, "AfxMapProbeMap"));
    return make && free && map;
  }
};

HWND PlainWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = u"Kx2AfxMapsPlain";
  AfxRegisterClass(&wc);
  return CreateWindowExW(0, u"Kx2AfxMapsPlain", u"", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
}

// A window object whose most derived map is one the test lays out where it wants.
class PlacedMapWnd : public CWnd {
 public:
  explicit PlacedMapWnd(const AFX_MSGMAP* map) : map_(map) {}
  static LRESULT Answer77(CWnd*, WPARAM, LPARAM) { return 77; }

 protected:
  const AFX_MSGMAP* GetMessageMap() const override { return map_; }

 private:
  const AFX_MSGMAP* map_;
};

TEST(AfxMessageMapsThreads, AMapWhoseModuleAnotherThreadUnloadedIsNeverAnsweredFromWhatWasLearnt) {
  MapProbe probe;
  ASSERT_TRUE(probe.Load()) << GetLastError();
  const AFX_MSGMAP* oldMap = probe.map();
  {
    HWND window = PlainWindow();
    ASSERT_NE(window, nullptr);
    CWnd* wnd = probe.make();
    ASSERT_TRUE(wnd->SubclassWindow(window));
    EXPECT_EQ(SendMessageW(window, WM_USER + 1, 5, 0), 1005) << "the probe's map answers";
    EXPECT_EQ(SendMessageW(window, WM_USER + 1, 6, 0), 1006) << "and again, now from what dispatch learnt";
    wnd->UnsubclassWindow();
    probe.free(wnd);
    DestroyWindow(window);
  }
  std::thread([&] { EXPECT_TRUE(FreeLibrary(probe.module)); }).join();
  Dl_info info{};
  ASSERT_EQ(dladdr(oldMap, &info), 0) << "the probe library is still mapped";

  // A new map where the old one was: it handles WM_USER + 2 and not WM_USER + 1. Dispatch
  // that still trusted its answer about the old map would call the old entry, which is gone.
  const long pageSize = sysconf(_SC_PAGESIZE);
  void* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(oldMap) & ~static_cast<uintptr_t>(pageSize - 1));
  void* placed = mmap(page, static_cast<size_t>(pageSize), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (placed != page) {
    if (placed != MAP_FAILED) munmap(placed, static_cast<size_t>(pageSize));
    GTEST_SKIP() << "the unloaded map's place was taken by another mapping";
  }
  static const AFX_MSGMAP_ENTRY entries[] = {{WM_USER + 2, 0, 0, 0, nullptr, &PlacedMapWnd::Answer77},
                                             {0, 0, 0, 0, nullptr, nullptr}};
  auto* newMap = new (const_cast<AFX_MSGMAP*>(oldMap)) AFX_MSGMAP{nullptr, &entries[0]};
  HWND window = PlainWindow();
  PlacedMapWnd wnd(newMap);
  ASSERT_TRUE(wnd.SubclassWindow(window));
  EXPECT_EQ(SendMessageW(window, WM_USER + 1, 5, 0), 0) << "no entry of the new map handles it";
  EXPECT_EQ(SendMessageW(window, WM_USER + 2, 5, 0), 77);
  wnd.UnsubclassWindow();
  DestroyWindow(window);
  munmap(page, static_cast<size_t>(pageSize));
}

// A window object handling a user message, a colour message and a command, each answer
// telling which window answered.
class CountingWnd : public CWnd {
 public:
  explicit CountingWnd(int tag) : tag_(tag) {}
  DECLARE_MESSAGE_MAP()

 protected:
  LRESULT OnSum(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w + l) * 10 + tag_; }
  HBRUSH OnCtlColor(CDC*, CWnd*, UINT type) { return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(100 + type)); }
  void OnOpen() { ++opened; }

 public:
  int opened = 0;

 private:
  int tag_;
};

BEGIN_MESSAGE_MAP(CountingWnd, CWnd)
ON_MESSAGE(WM_USER + 7, OnSum)
ON_WM_CTLCOLOR()
ON_COMMAND(300, OnOpen)
END_MESSAGE_MAP()

TEST(AfxMessageMapsThreads, TwoThreadsDispatchThroughTheSameMapsWhileAThirdLoadsAndUnloadsAModule) {
  std::atomic<bool> stop{false};
  std::atomic<int> unloads{0};
  std::thread loader([&] {
    // Modules with maps come and go, so the dispatching threads keep forgetting what they learnt.
    while (!stop.load()) {
      MapProbe probe;
      if (!probe.Load()) {
        stop = true;
        break;
      }
      CWnd* wnd = probe.make();  // the probe's map is used, so its module is watched
      probe.free(wnd);
      FreeLibrary(probe.module);
      ++unloads;
    }
  });
  auto dispatch = [&](int tag, std::vector<std::string>* faults) {
    HWND window = PlainWindow();
    CountingWnd wnd(tag);
    if (!window || !wnd.SubclassWindow(window)) {
      faults->push_back("no window");
      return;
    }
    // At least a few thousand rounds, and on until the loader has unloaded twice.
    int opened = 0;
    for (int i = 0; i < 3000 || (unloads.load() < 2 && !stop.load() && i < 10000000); ++i) {
      const LRESULT sum = SendMessageW(window, WM_USER + 7, static_cast<WPARAM>(i), 1);
      if (sum != static_cast<LRESULT>(i + 1) * 10 + tag) faults->push_back("sum " + std::to_string(i));
      const LRESULT brush = SendMessageW(window, WM_CTLCOLORBTN, 0, reinterpret_cast<LPARAM>(window));
      if (brush != 100 + CTLCOLOR_BTN) faults->push_back("colour " + std::to_string(i));
      if (SendMessageW(window, WM_USER + 8, 1, 1) != 0) faults->push_back("unhandled " + std::to_string(i));
      SendMessageW(window, WM_COMMAND, MAKEWPARAM(i % 2 ? 300 : 301, 0), 0);
      opened += i % 2;
    }
    if (wnd.opened != opened) faults->push_back("opened " + std::to_string(wnd.opened));
    wnd.UnsubclassWindow();
    DestroyWindow(window);
  };
  std::vector<std::string> faultsA, faultsB;
  std::thread a(dispatch, 1, &faultsA), b(dispatch, 2, &faultsB);
  a.join();
  b.join();
  stop = true;
  loader.join();
  EXPECT_EQ(faultsA, std::vector<std::string>{});
  EXPECT_EQ(faultsB, std::vector<std::string>{});
  EXPECT_GE(unloads.load(), 2);
}

}  // namespace

}  // namespace afx_message_maps_threads_test
