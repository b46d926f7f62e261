// The platform clock (see kx2/Clock.h).
#include "kx2/Clock.h"
#include "kernel/ClockManual.h"

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "win/kernel.h"
#include "kx2/PlatformState.h"

namespace {

// Readers (every message posted reads the clock) take no lock; writers change the values
// and the listener list under it.
struct ClockState {
  std::mutex lock;
  std::atomic<ULONGLONG> manualNow{0};
  std::vector<std::pair<Kx2ClockListener, void*>> listeners;
};

ClockState& State() {
  static ClockState* state = kx2::KeepUntilPlatformUnload(new ClockState);
  return *state;
}

ULONGLONG RealMilliseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000u + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000u;
}

}  // namespace

constinit std::atomic<bool> kx2::g_clockManual{false};

constinit std::atomic<kx2::ClockReader> kx2::g_coarseClockReader{&clock_gettime};

namespace {

// The vDSO's entry is looked for when the library loads, never by a reading: the first
// reading may come under a queue's lock (a WM_QUIT's time), and asking the loader there
// could wait on a thread that holds the loader's lock and posts to that queue.
bool FindCoarseClockReader() {
  if (void* vdso = dlopen("linux-vdso.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
    if (void* entry = dlsym(vdso, "__vdso_clock_gettime"))
      kx2::g_coarseClockReader.store(reinterpret_cast<kx2::ClockReader>(entry), std::memory_order_relaxed);
    dlclose(vdso);  // the vDSO stays mapped for the life of the process
  }
  return true;
}

const bool g_coarseClockReaderFound = FindCoarseClockReader();

}  // namespace

KX2_EXPORT void Kx2ClockSetManual(BOOL manual, ULONGLONG startMs) {
  ClockState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.manualNow = startMs;
  kx2::g_clockManual.store(manual != 0, std::memory_order_release);
}

KX2_EXPORT void Kx2ClockAdvance(ULONGLONG ms) {
  ClockState& s = State();
  std::vector<std::pair<Kx2ClockListener, void*>> listeners;
  ULONGLONG now;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (!kx2::ClockIsManual()) return;
    now = s.manualNow.load() + ms;
    s.manualNow.store(now, std::memory_order_release);
    listeners = s.listeners;
  }
  // Listeners run outside the lock: a timer callback may read the clock or add timers.
  for (auto& [listener, context] : listeners) listener(now, context);
}

KX2_EXPORT ULONGLONG Kx2ClockNow() {
  ClockState& s = State();
  if (kx2::ClockIsManual()) return s.manualNow.load(std::memory_order_acquire);
  return RealMilliseconds();
}

KX2_EXPORT BOOL Kx2ClockIsManual() { return kx2::ClockIsManual(); }

KX2_EXPORT void Kx2ClockAddListener(Kx2ClockListener listener, void* context) {
  ClockState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.listeners.emplace_back(listener, context);
}

KX2_EXPORT void Kx2ClockRemoveListener(Kx2ClockListener listener, void* context) {
  ClockState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  auto& v = s.listeners;
  v.erase(std::remove(v.begin(), v.end(), std::make_pair(listener, context)), v.end());
}

KX2_EXPORT DWORD GetTickCount() { return static_cast<DWORD>(Kx2ClockNow()); }
KX2_EXPORT ULONGLONG GetTickCount64() { return Kx2ClockNow(); }

KX2_EXPORT BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (!lpPerformanceCount) return FALSE;
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  lpPerformanceCount->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  return TRUE;
}

KX2_EXPORT BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (!lpFrequency) return FALSE;
  lpFrequency->QuadPart = 1000000000LL;
  return TRUE;
}
