// Private to the platform: where a thread finds its message queue (user/Core.h, Current()).
//
// Every message call starts by reading this pointer. In the platform library a thread-local
// variable takes the default (dynamic) model, because the library may be loaded late (by
// dlopen, or by another program's loader such as Python's ctypes), and each read is then a
// call to __tls_get_addr. An initial-exec variable is one load from the thread pointer, but
// the loader must place the whole thread-local block of the library that defines it in the
// static block every thread has; for a library loaded late that comes out of a small spare
// area (the C library keeps a few hundred bytes for the purpose), and the platform's own
// block, some 20 KB, would not fit: loading it late would fail. So the pointer lives alone
// in this library, whose whole block is these 8 bytes.
#pragma once

namespace kx2::user {

struct ThreadQueue;

// Trivially made and destroyed (constinit, a plain pointer): the library runs no code per
// thread. Null until the thread first needs a queue; Queue.cpp sets and clears it.
extern constinit
    __attribute__((visibility("default"), tls_model("initial-exec"))) thread_local ThreadQueue* t_currentQueue;

}  // namespace kx2::user
