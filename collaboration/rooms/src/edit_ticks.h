// The tick counts an own edit's begin carries. They name the edit to its receivers (a copy of
// it is known by them) and order it among the edits of an item that the ways carried in
// different orders, so they never repeat in the process and move past every tick count taken.
#pragma once

#include <cstdint>

namespace TDRL {

// The clock's milliseconds, or one past the last tick given or taken when that is later.
int32_t NextEditTick();
// Another member's edit begun at `tick` was taken: edits made from now on come after it.
void NoteTickTaken(int32_t tick);

}  // namespace TDRL
