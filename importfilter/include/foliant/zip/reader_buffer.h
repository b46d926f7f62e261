// The byte buffer of the package readers: one that grows without clearing what it adds.
// Every user writes a buffer before it reads it (a file read, a decoded entry), and the
// buffers are pooled from one reader to the next, so clearing the bytes a resize adds would
// only sweep up to 64 KB of memory several times per package for nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace foliant {

// std::allocator, except that an element made without a value is left as the memory holds
// it (default-initialised) rather than zeroed.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() noexcept = default;
  template <class U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

using ReaderBuffer = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

}  // namespace foliant
