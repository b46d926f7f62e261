// The FreeMind node index: identifiers kept in blocks, topics found by open addressing.
#include "freemind/node_index.h"

#include <cstring>
#include <functional>
#include <new>

namespace foliant::freemind {

namespace {

constexpr size_t kBlockUnits = size_t{16} << 10;
constexpr size_t kFirstSlots = 64;

size_t HashOf(std::u16string_view id) { return std::hash<std::u16string_view>()(id); }

}  // namespace

void NodeIndex::Reserve(size_t count) {
  if (count * 2 > slots_.size()) (void)Grow(count * 2);
}

size_t NodeIndex::SlotOf(std::u16string_view id) const {
  const size_t mask = slots_.size() - 1;
  size_t at = HashOf(id) & mask;
  while (slots_[at].id.data() && slots_[at].id != id) at = (at + 1) & mask;
  return at;
}

bool NodeIndex::Grow(size_t atLeast) {
  size_t size = slots_.empty() ? kFirstSlots : slots_.size() * 2;
  while (size < atLeast) size *= 2;
  std::vector<Slot> old;
  try {
    old = std::exchange(slots_, std::vector<Slot>(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (Slot& slot : old)
    if (slot.id.data()) slots_[SlotOf(slot.id)] = std::move(slot);
  return true;
}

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
  if ((used_ + 1) * 2 > slots_.size() && !Grow((used_ + 1) * 2)) return {};
  Slot& slot = slots_[SlotOf(id)];
  if (!slot.id.data()) {
    const char16_t* kept = Keep(id);
    if (!kept) return {};
    slot.id = std::u16string_view(kept, id.size());
    ++used_;
  }
  slot.topic = kx2::Ref<IVtlObject>::Share(topic);
  return slot.id;
}

IVtlObject* NodeIndex::Find(std::u16string_view id) const {
  if (slots_.empty()) return nullptr;
  return slots_[SlotOf(id)].topic.get();
}

void NodeIndex::Clear() {
  slots_ = std::vector<Slot>();
  used_ = 0;
  blocks_.clear();
  blockFree_ = nullptr;
  blockRoom_ = 0;
}

}  // namespace foliant::freemind
