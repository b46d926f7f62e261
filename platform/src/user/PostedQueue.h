// Private: a thread's posted messages, oldest first, in a ring of records that grows by
// doubling. Posting and retrieving in the common order (at the back, from the front) move
// nothing and allocate nothing once the ring is large enough, where a deque allocated and
// freed a block every few messages; filtered retrieval and purging take records from the
// middle, keeping the order of the rest.
#pragma once

#include <cstddef>
#include <memory>

#include "win/user.h"

namespace kx2::user {

class PostedQueue {
 public:
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  // The i-th oldest record.
  MSG& operator[](size_t i) { return slots_[(head_ + i) & mask_]; }
  const MSG& operator[](size_t i) const { return slots_[(head_ + i) & mask_]; }
  MSG& front() { return slots_[head_]; }

  // A new record at the back, for the caller to fill.
  MSG& emplace_back() {
    if (count_ == capacity_) Grow();
    MSG& slot = slots_[(head_ + count_) & mask_];
    ++count_;
    return slot;
  }

  void pop_front() {
    head_ = (head_ + 1) & mask_;
    if (--count_ == 0) Settle();
  }

  // Takes out the i-th oldest record; those after it move up one place.
  void erase(size_t i) {
    for (size_t k = i; k + 1 < count_; ++k) (*this)[k] = (*this)[k + 1];
    if (--count_ == 0) Settle();
  }

  // Takes out every record the predicate picks, keeping the order of the rest.
  template <class Pred>
  void remove_if(Pred pick) {
    size_t kept = 0;
    for (size_t k = 0; k < count_; ++k)
      if (!pick((*this)[k])) (*this)[kept++] = (*this)[k];
    count_ = kept;
    if (count_ == 0) Settle();
  }

  void clear() {
    count_ = 0;
    Settle();
  }

 private:
  // An emptied ring starts again at its first slot; one grown past 65,536 records by a flood
  // gives its memory back instead of keeping it for the thread's life.
  void Settle() {
    head_ = 0;
    if (capacity_ > kKeptCapacity) {
      slots_.reset();
      capacity_ = 0;
      mask_ = 0;
    }
  }

  void Grow() {
    const size_t capacity = capacity_ ? capacity_ * 2 : kFirstCapacity;
    std::unique_ptr<MSG[]> slots(new MSG[capacity]);
    for (size_t k = 0; k < count_; ++k) slots[k] = (*this)[k];
    slots_ = std::move(slots);
    capacity_ = capacity;
    mask_ = capacity - 1;
    head_ = 0;
  }

  static constexpr size_t kFirstCapacity = 64;
  static constexpr size_t kKeptCapacity = size_t{1} << 16;
  std::unique_ptr<MSG[]> slots_;
  size_t capacity_ = 0;
  size_t mask_ = 0;
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace kx2::user
