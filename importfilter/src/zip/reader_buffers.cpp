// Byte buffers the package readers reuse from one import to the next.
#include "zip/reader_buffers.h"

#include <mutex>
#include <utility>

#include <kx2/LibraryStatics.h>

namespace foliant {
namespace {

// What the pool keeps: a few buffers.
constexpr size_t kPooledBuffers = 8;

struct Pool {
  std::mutex lock;
  std::vector<ReaderBuffer> buffers;
};

// No static object, so that a reader closed late in the process's exit can still give its
// buffers back; deleted when the plug-in is unloaded.
Pool& ThePool() {
  static Pool* pool = kx2::KeepUntilUnload(new Pool);
  return *pool;
}

}  // namespace

ReaderBuffer TakeReaderBuffer() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> guard(pool.lock);
  if (pool.buffers.empty()) return {};
  ReaderBuffer buffer = std::move(pool.buffers.back());
  pool.buffers.pop_back();
  return buffer;
}

void ReturnReaderBuffer(ReaderBuffer&& buffer) {
  if (buffer.capacity() == 0 || buffer.capacity() > kLargestReaderBuffer) return;
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> guard(pool.lock);
  if (pool.buffers.size() < kPooledBuffers) pool.buffers.push_back(std::move(buffer));
}

}  // namespace foliant
