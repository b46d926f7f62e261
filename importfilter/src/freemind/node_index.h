// The topics of a FreeMind map by their node identifiers, for the links resolved after the
// walk.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <hostapi/exports.h>
#include <kx2/Ref.h>

namespace foliant::freemind {

// The identifiers' texts lie end to end in large blocks and the table holds views of them:
// entering a node costs one small block, the table's entry, which the heap takes from what
// the walk has freed of the map's XML, and clearing the index frees a few blocks of text
// instead of one per node.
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
  // A copy of the identifier's text in the blocks.
  const char16_t* Keep(std::u16string_view id);

  // A key is entered as the caller's text and then made to view the index's own copy of
  // it, which hashes and compares the same: one look-up per node.
  struct Key {
    mutable std::u16string_view text;
    bool operator==(const Key& other) const { return text == other.text; }
  };
  struct KeyHash {
    size_t operator()(const Key& key) const { return std::hash<std::u16string_view>()(key.text); }
  };
  std::unordered_map<Key, kx2::Ref<IVtlObject>, KeyHash> topics_;
  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  char16_t* blockFree_ = nullptr;  // the unused end of the last block
  size_t blockRoom_ = 0;
};

}  // namespace foliant::freemind
