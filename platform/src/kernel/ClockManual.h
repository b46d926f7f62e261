// Private: whether the platform clock runs by hand, for the library's own hot paths (every
// posted message reads the clock) to test inline rather than through the exported call.
#pragma once

#include <atomic>

namespace kx2 {

extern constinit std::atomic<bool> g_clockManual;

inline bool ClockIsManual() { return g_clockManual.load(std::memory_order_acquire); }

}  // namespace kx2
