// The topics of a FreeMind map by their node identifiers, for the links resolved after the
// walk.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include <hostapi/exports.h>
#include <kx2/Ref.h>

namespace foliant::freemind {

// The identifiers' texts lie end to end in large blocks and the table holds views of them,
// found by open addressing: entering a node costs no heap block of its own, and clearing
// the index frees a few blocks instead of one or two per node.
class NodeIndex {
 public:
  NodeIndex() = default;
  NodeIndex(const NodeIndex&) = delete;
  NodeIndex& operator=(const NodeIndex&) = delete;

  // Makes room for `count` nodes at once: a table grown during the walk would make the
  // heap gather every small piece the walk has freed.
  void Reserve(size_t count);
  // Enters `topic` (a reference of its own) under `id`; a later node of the same
  // identifier takes the place of an earlier one. Gives the identifier as the index keeps
  // it, valid until Clear; empty with a null data pointer when memory fails.
  [[nodiscard]] std::u16string_view Enter(std::u16string_view id, IVtlObject* topic);
  // The topic entered last under `id`, or null.
  [[nodiscard]] IVtlObject* Find(std::u16string_view id) const;
  void Clear();

 private:
  // A slot is free while its identifier's data pointer is null (an empty identifier
  // entered points into a block).
  struct Slot {
    std::u16string_view id;
    kx2::Ref<IVtlObject> topic;
  };
  // The slot of `id`, or the free slot where it would go. The table is never full.
  size_t SlotOf(std::u16string_view id) const;
  // Doubles the table (or makes its first) and places every entry again.
  bool Grow(size_t atLeast);
  // A copy of the identifier's text in the blocks.
  const char16_t* Keep(std::u16string_view id);

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  size_t used_ = 0;
  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  char16_t* blockFree_ = nullptr;  // the unused end of the last block
  size_t blockRoom_ = 0;
};

}  // namespace foliant::freemind
