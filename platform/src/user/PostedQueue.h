// Private: a thread's posted messages, oldest first, in fixed blocks of records. Posting
// and retrieving in the common order (at the back, from the front) move nothing; a block
// emptied at the front goes to a few kept spares, which the back takes again, so a queue in
// steady use allocates nothing. A flood takes more blocks, each small enough for the
// allocator's free lists, and gives them back as it drains: no growing ring copied into
// freshly mapped pages, which is what a new thread's queue flooded by a fast poster paid.
// Filtered retrieval and purging take records from the middle, keeping the order of the rest.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "win/user.h"

namespace kx2::user {

class PostedQueue {
 public:
  PostedQueue() = default;
  PostedQueue(const PostedQueue&) = delete;
  PostedQueue& operator=(const PostedQueue&) = delete;

  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  // The i-th oldest record.
  MSG& operator[](size_t i) {
    const size_t k = HeadOffset() + i;
    return blocks_[k / kBlock][k % kBlock];
  }
  MSG& front() { return *head_; }

  // A new record at the back, for the caller to fill.
  [[gnu::always_inline]] MSG& emplace_back() {
    if (tail_ == tailEnd_) AddBlock();
    ++count_;
    if (tailEnd_ - tail_ > kAhead) PrefetchForWrite(tail_ + kAhead);
    return *tail_++;
  }

  void pop_front() {
    ++head_;
    --count_;
    if (count_ == 0 || head_ == headEnd_) [[unlikely]]
      LeaveFront();
  }

  // Takes out the i-th oldest record; those after it move up one place.
  void erase(size_t i) {
    for (size_t k = i; k + 1 < count_; ++k) (*this)[k] = (*this)[k + 1];
    Shrink(count_ - 1);
  }

  // Takes out every record the predicate picks, keeping the order of the rest.
  template <class Pred>
  void remove_if(Pred pick) {
    size_t kept = 0;
    for (size_t k = 0; k < count_; ++k)
      if (!pick((*this)[k])) (*this)[kept++] = (*this)[k];
    Shrink(kept);
  }

  void clear() { Shrink(0); }

  // Moves every record of `from` behind these, in order, and leaves `from` empty. An empty
  // queue takes the other's blocks whole, giving it its own: the common case, a reader
  // taking all that arrived since it last looked, moves no record.
  void splice_back(PostedQueue& from) {
    if (from.empty()) return;
    if (empty()) {
      swap(from);
      return;
    }
    for (size_t k = 0; k < from.count_; ++k) emplace_back() = from[k];
    from.clear();
  }

  void swap(PostedQueue& other) noexcept {
    std::swap(head_, other.head_);
    std::swap(headEnd_, other.headEnd_);
    std::swap(tail_, other.tail_);
    std::swap(tailEnd_, other.tailEnd_);
    std::swap(count_, other.count_);
    blocks_.swap(other.blocks_);
    spares_.swap(other.spares_);
  }

 private:
  // 256 records of 48 bytes: 12 KB, under the size the allocator maps pages for.
  static constexpr size_t kBlock = 256;
  // Enough for a burst of a thousand messages to cycle without allocating.
  static constexpr size_t kSpares = 4;
  // How far ahead of the next record posting asks for its line, to write it.
  static constexpr std::ptrdiff_t kAhead = 8;

  // The line is fetched for writing while posting goes on: a block taken again was read last
  // by the thread the posts are for, often on another core, and a write to it would otherwise
  // wait for that core to give the line up, with the queue's lock held.
  static void PrefetchForWrite(const MSG* at) {
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*reinterpret_cast<const char*>(at)));
#else
    __builtin_prefetch(at, 1);
#endif
  }

  size_t HeadOffset() const { return static_cast<size_t>(head_ - blocks_.front().get()); }
  void SetHead(MSG* block) {
    head_ = block;
    headEnd_ = block + kBlock;
  }
  void SetTail(MSG* block, size_t used) {
    tail_ = block + used;
    tailEnd_ = block + kBlock;
  }

  void AddBlock() {
    if (spares_.empty()) {
      blocks_.push_back(std::make_unique_for_overwrite<MSG[]>(kBlock));
    } else {
      blocks_.push_back(std::move(spares_.back()));
      spares_.pop_back();
    }
    SetTail(blocks_.back().get(), 0);
    if (blocks_.size() == 1) SetHead(blocks_.back().get());
  }

  void Release(std::unique_ptr<MSG[]> block) {
    if (spares_.size() < kSpares) spares_.push_back(std::move(block));
  }

  // After pop_front emptied the queue or its first block; out of line, so that taking a
  // record is a few instructions where it is called.
  [[gnu::noinline]] void LeaveFront() {
    if (count_ == 0) {
      Restart();
    } else {
      Release(std::move(blocks_.front()));
      blocks_.pop_front();
      SetHead(blocks_.front().get());
    }
  }

  // Emptied: the one block left starts again at its first record.
  void Restart() {
    SetHead(blocks_.front().get());
    SetTail(blocks_.front().get(), 0);
  }

  // After records were taken from the middle or the back: `count` are left, and the blocks
  // past the last of them go back (one is kept for the next post).
  void Shrink(size_t count) {
    count_ = count;
    if (blocks_.empty()) return;
    const size_t end = count_ ? HeadOffset() + count_ : 0;
    const size_t used = std::max<size_t>(1, (end + kBlock - 1) / kBlock);
    while (blocks_.size() > used) {
      Release(std::move(blocks_.back()));
      blocks_.pop_back();
    }
    if (count_ == 0) {
      Restart();
    } else {
      SetTail(blocks_.back().get(), end - (used - 1) * kBlock);
    }
  }

  // The oldest record and the end of its block; the next record's place and the end of the
  // last block. All null until the first post. First, on one line with what its owner puts
  // before it: taking a record reads nothing else.
  MSG* head_ = nullptr;
  MSG* headEnd_ = nullptr;
  MSG* tail_ = nullptr;
  MSG* tailEnd_ = nullptr;
  size_t count_ = 0;
  std::deque<std::unique_ptr<MSG[]>> blocks_;  // in order; the first holds the oldest record
  std::vector<std::unique_ptr<MSG[]>> spares_;
};

}  // namespace kx2::user
