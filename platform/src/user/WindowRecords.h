// Where window records live: a free list of their own, in front of the C library's heap.
//
// Destroying a parent frees thousands of records in a row. Handed back to the heap, they
// merge into one free stretch at its end, and the heap gives that back to the system in the
// middle of the destroy (a brk call that unmaps the pages, in a virtual machine several
// times the cost of the destroy itself), only to ask for the pages again, zeroed, when the
// next windows are made. Kept here, a record freed is one store into memory that is in the
// cache already, and the next window made takes it back. Up to kKeptRecords records (some
// 4 MB) are kept; the heap gets the rest.
//
// Under AddressSanitizer the records come from the heap as they are, so that a use of a
// freed window is still caught.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>

namespace kx2::user {

#if defined(__SANITIZE_ADDRESS__)
#define KX2_KEEP_WINDOW_RECORDS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX2_KEEP_WINDOW_RECORDS 0
#endif
#endif
#ifndef KX2_KEEP_WINDOW_RECORDS
#define KX2_KEEP_WINDOW_RECORDS 1
#endif

// Blocks of one size and alignment, kept on a list once freed.
template <std::size_t Size, std::size_t Align>
class KeptBlocks {
 public:
  static constexpr std::size_t kKeptRecords = 8192;

  static void* Take() {
    if constexpr (KX2_KEEP_WINDOW_RECORDS) {
      std::lock_guard<std::mutex> guard(list_.lock);
      if (Free* block = list_.open ? list_.free : nullptr) {
        list_.free = block->next;
        --list_.count;
        return block;
      }
    }
    return ::operator new (Size, std::align_val_t{Align});
  }

  static void Give(void* p) {
    if constexpr (KX2_KEEP_WINDOW_RECORDS) {
      std::lock_guard<std::mutex> guard(list_.lock);
      if (list_.open && list_.count < kKeptRecords) {
        list_.free = ::new (p) Free{list_.free};
        ++list_.count;
        return;
      }
    }
    ::operator delete (p, std::align_val_t{Align});
  }

 private:
  struct Free {
    Free* next;
  };
  static_assert(Size >= sizeof(Free) && Align >= alignof(Free));

  // The kept blocks go back to the heap when the library is unloaded (or the process ends),
  // so that loading and unloading it leaves nothing behind; a record freed later in the same
  // teardown goes to the heap directly.
  struct List {
    std::mutex lock;
    Free* free = nullptr;
    std::size_t count = 0;
    bool open = true;
    ~List() {
      std::lock_guard<std::mutex> guard(lock);
      open = false;
      while (Free* block = free) {
        free = block->next;
        ::operator delete (block, std::align_val_t{Align});
      }
      count = 0;
    }
  };
  static inline List list_;
};

// The allocator std::allocate_shared is given for a window: the record and its reference
// counts are one block, taken from KeptBlocks.
template <class T>
struct RecordAllocator {
  using value_type = T;
  RecordAllocator() = default;
  template <class U>
  RecordAllocator(const RecordAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n != 1) return std::allocator<T>{}.allocate(n);
    return static_cast<T*>(KeptBlocks<sizeof(T), alignof(T)>::Take());
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n != 1) return std::allocator<T>{}.deallocate(p, n);
    KeptBlocks<sizeof(T), alignof(T)>::Give(p);
  }
  template <class U>
  bool operator==(const RecordAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
std::shared_ptr<T> MakeRecord() {
  return std::allocate_shared<T>(RecordAllocator<T>{});
}

}  // namespace kx2::user
