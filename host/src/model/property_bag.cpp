// Storing a model object's properties by identifier, and giving them out and back.
#include "model/property_bag.h"

#include <algorithm>
#include <new>

namespace vantorel::detail {

PropertyBag::PropertyBag(PropertyBag&& other) noexcept { TakeFrom(other); }

PropertyBag& PropertyBag::operator=(PropertyBag&& other) noexcept {
  if (this != &other) TakeFrom(other);
  return *this;
}

// Copies only the slots marked used (the others are never read) and moves the chain of further
// blocks over, then clears `from`'s mask and count so it no longer reaches any record; the
// records' owned payloads now belong to this bag.
void PropertyBag::TakeFrom(PropertyBag& from) {
  first_.used = from.first_.used;
  for (unsigned i = 0; i < kSlots; ++i)
    if (first_.used & (1u << i)) {
      first_.ids[i] = from.first_.ids[i];
      first_.values[i] = from.first_.values[i];
    }
  first_.next = std::move(from.first_.next);
  count_ = from.count_;
  from.first_.used = 0;
  from.count_ = 0;
}

PropertyValue* PropertyBag::Find(USHORT id) {
  // An empty bag answers at once, with no walk over the first block's slots.
  if (count_ == 0) return nullptr;
  for (Block* b = &first_; b; b = b->next.get())
    for (unsigned i = 0; i < kSlots; ++i)
      if ((b->used & (1u << i)) && b->ids[i] == id) return &b->values[i];
  return nullptr;
}

PropertyValue* PropertyBag::Emplace(USHORT id) {
  // One pass looks for the property and for the first free place (in block order, then
  // slot order), where a new one goes; a chain with no free place grows at its end.
  Block* room = nullptr;
  unsigned i = 0;
  Block* last = &first_;
  // The walk goes on after a free place is found, because the property may still be in a later
  // block. Example: first block holds id 5 in slot 0 with slot 1 free, and a second block holds id
  // 7 in slot 1; Emplace(7) returns that existing record, and Emplace(9) takes slot 1 of the first
  // block.
  for (Block* b = &first_; b; b = b->next.get()) {
    last = b;
    for (unsigned slot = 0; slot < kSlots; ++slot) {
      if (b->used & (1u << slot)) {
        if (b->ids[slot] == id) return &b->values[slot];
      } else if (!room) {
        room = b;
        i = slot;
      }
    }
  }
  if (!room) {
    // A failed allocation leaves the chain and the count as they were.
    last->next.reset(new (std::nothrow) Block);
    if (!last->next) return nullptr;
    room = last->next.get();
    i = 0;
  }
  return Occupy(room, i, id);
}

PropertyValue* PropertyBag::Occupy(Block* b, unsigned i, USHORT id) {
  b->used = static_cast<uint8_t>(b->used | (1u << i));
  b->ids[i] = id;
  // The new record starts empty, so no payload left behind in the slot is taken as the new
  // property's.
  b->values[i] = PropertyValue{};
  ++count_;
  return &b->values[i];
}

PropertyValue* PropertyBag::Filler::Next(USHORT id) {
  // Reuses a block already chained after a full one, which an empty bag may keep after Take,
  // before it allocates a new one.
  if (slot_ == kSlots) {
    if (!block_->next) {
      block_->next.reset(new (std::nothrow) Block);
      if (!block_->next) return nullptr;
    }
    block_ = block_->next.get();
    slot_ = 0;
  }
  return bag_.Occupy(block_, slot_++, id);
}

bool PropertyBag::Take(USHORT id, PropertyValue* out) {
  for (Block* b = &first_; b; b = b->next.get())
    for (unsigned i = 0; i < kSlots; ++i)
      if ((b->used & (1u << i)) && b->ids[i] == id) {
        *out = b->values[i];
        // The slot is emptied and marked free, but its block stays in the chain, so records in
        // other slots keep their addresses.
        b->values[i] = PropertyValue{};
        b->used = static_cast<uint8_t>(b->used & ~(1u << i));
        --count_;
        return true;
      }
  return false;
}

std::vector<std::pair<USHORT, const PropertyValue*>> PropertyBag::InIdOrder() const {
  std::vector<std::pair<USHORT, const PropertyValue*>> out;
  // The pointers point into the bag and hold only until a property is added or removed; sorting
  // happens after ForEach because ForEach goes in block order.
  out.reserve(count_);
  ForEach([&](USHORT id, const PropertyValue& value) { out.emplace_back(id, &value); });
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

}  // namespace vantorel::detail
