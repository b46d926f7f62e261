// Tick counts of own edits: the clock, moved past every tick count given or taken.
#include "edit_ticks.h"

#include <atomic>

#include <kx2/Clock.h>

namespace TDRL {
namespace {

std::atomic<uint32_t> lastTick{0};

// Tick counts wrap: one is later than another when the difference is positive.
bool Later(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

}  // namespace

int32_t NextEditTick() {
  const auto now = static_cast<uint32_t>(Kx2ClockNow());
  uint32_t previous = lastTick.load();
  uint32_t next = 0;
  do {
    next = Later(now, previous) ? now : previous + 1;
  } while (!lastTick.compare_exchange_weak(previous, next));
  return static_cast<int32_t>(next);
}

void NoteTickTaken(int32_t tick) {
  const auto taken = static_cast<uint32_t>(tick);
  uint32_t previous = lastTick.load();
  while (Later(taken, previous) && !lastTick.compare_exchange_weak(previous, taken)) {}
}

}  // namespace TDRL
