// The FreeMind node index: identifiers kept in blocks, topics found by hashing.
#include "freemind/node_index.h"

#include <cstring>
#include <new>

namespace foliant::freemind {

namespace {

// Each block holds 16 << 10 = 16384 char16_t units (32 KiB); only an identifier longer than that
// gets a larger block.
constexpr size_t kBlockUnits = size_t{16} << 10;

}  // namespace

void NodeIndex::Reserve(size_t count) { topics_.reserve(count); }

// A new block starts when there is none yet or the identifier does not fit the room left; the rest
// of the old block is then abandoned. The copies carry no terminator. Returns null only when
// allocation fails.
const char16_t* NodeIndex::Keep(std::u16string_view id) {
  if (!blockFree_ || id.size() > blockRoom_) {
    const size_t units = id.size() > kBlockUnits ? id.size() : kBlockUnits;
    std::unique_ptr<char16_t[]> block(new (std::nothrow) char16_t[units]);
    if (!block) return nullptr;
    blockFree_ = block.get();
    blockRoom_ = units;
    blocks_.push_back(std::move(block));
  }
  char16_t* kept = blockFree_;
  if (!id.empty()) std::memcpy(kept, id.data(), id.size() * sizeof(char16_t));
  blockFree_ += id.size();
  blockRoom_ -= id.size();
  return kept;
}

std::u16string_view NodeIndex::Enter(std::u16string_view id, IVtlObject* topic) {
  // The caller's view serves as the key for the look-up; only a fresh entry copies the text.
  const auto [entry, fresh] = topics_.try_emplace(Key{id}, nullptr);
  if (fresh) {
    const char16_t* kept = Keep(id);
    if (!kept) {
      // A failed copy takes the entry out again, so no key is left viewing the caller's text.
      topics_.erase(entry);
      return {};
    }
    entry->first.text = std::u16string_view(kept, id.size());
  }
  // A repeated identifier keeps the first copy of its text and only replaces the topic.
  entry->second = kx2::Ref<IVtlObject>::Share(topic);
  return entry->first.text;
}

IVtlObject* NodeIndex::Find(std::u16string_view id) const {
  const auto found = topics_.find(Key{id});
  return found == topics_.end() ? nullptr : found->second.get();
}

void NodeIndex::Clear() {
  // Keys view the blocks, so the table is emptied before the blocks are freed.
  topics_.clear();
  blocks_.clear();
  blockFree_ = nullptr;
  blockRoom_ = 0;
}

}  // namespace foliant::freemind
