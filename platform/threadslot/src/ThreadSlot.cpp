// The calling thread's message queue pointer, alone in this library: see kx2/ThreadSlot.h.
#include "kx2/ThreadSlot.h"

namespace kx2::user {

constinit __attribute__((visibility("default"), tls_model("initial-exec"))) thread_local ThreadQueue* t_currentQueue =
    nullptr;

}  // namespace kx2::user
