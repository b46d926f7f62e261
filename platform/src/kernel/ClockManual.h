// Private: what the library's own hot paths read of the platform clock inline rather than
// through the exported calls (every posted message reads the clock): whether it runs by
// hand, and the coarse monotonic clock that stamps message times.
#pragma once

#include <time.h>

#include <atomic>

namespace kx2 {

extern constinit std::atomic<bool> g_clockManual;

inline bool ClockIsManual() { return g_clockManual.load(std::memory_order_acquire); }

// The coarse clock is read through the kernel's own entry (the vDSO) when the process has
// one: the C library's clock_gettime wraps that same entry, and the wrapper cost half as
// much again as the reading. Found when the library loads (kernel/Clock.cpp); before
// that, and where there is none, clock_gettime.
using ClockReader = int (*)(clockid_t, timespec*);
extern constinit std::atomic<ClockReader> g_coarseClockReader;

inline void ReadCoarseClock(timespec* ts) {
  g_coarseClockReader.load(std::memory_order_relaxed)(CLOCK_MONOTONIC_COARSE, ts);
}

}  // namespace kx2
