// What waits to go to the chat room, and the few messages in flight.
#include <tendril/chat_outbox.h>

#include <algorithm>
#include <utility>

#include <tendril/packet.h>
#include <tendril/packet_types.h>

namespace TDRL {
namespace {

bool SameItem(const int32_t (&a)[4], const int32_t (&b)[4]) { return std::equal(a, a + 4, b); }

}  // namespace

ChatOutbox::Shape ChatOutbox::Describe(const Packet& packet) {
  Shape shape;
  if (packet.Type() != kPacketEditMessage || !packet.Data()) return shape;
  if (packet.TotalSize() < kPacketHeaderSize + kMemberRecordSize) return shape;
  const unsigned char* record = packet.Data() + kPacketHeaderSize;
  for (int i = 0; i < 4; ++i) shape.item[i] = LoadInt32LE(record + kRecordItemOffset + 4 * i);
  shape.value = LoadInt32LE(record + kRecordValueOffset);
  shape.kind = packet.EditKind();
  shape.edit = true;
  return shape;
}

ChatOutbox::Unit* ChatOutbox::OpenEdit(const int32_t (&item)[4]) {
  for (auto it = units_.rbegin(); it != units_.rend(); ++it) {
    if (it->edit && !it->closed && SameItem(it->item, item)) return &*it;
  }
  return nullptr;
}

void ChatOutbox::Queue(const Shape& packet, std::vector<std::string> messages) {
  std::lock_guard hold(lock_);
  const bool edit = packet.edit;
  const int32_t kind = packet.kind;
  const int32_t value = packet.value;
  const int32_t(&item)[4] = packet.item;
  Unit* open = edit ? OpenEdit(item) : nullptr;
  if (edit && kind == kEditBegin) {
    // A new edit of the item: one still open never ends.
    if (open) open->closed = true;
    Unit unit;
    unit.edit = true;
    unit.closed = false;
    unit.copy = packet.copy;
    std::copy_n(item, 4, unit.item);
    units_.push_back(std::move(unit));
    open = &units_.back();
  }
  if (!open || !IsItemEditKind(kind)) {
    Unit unit;
    unit.messages.assign(std::make_move_iterator(messages.begin()), std::make_move_iterator(messages.end()));
    units_.push_back(std::move(unit));
    return;
  }
  open->messages.insert(open->messages.end(), std::make_move_iterator(messages.begin()),
                        std::make_move_iterator(messages.end()));
  if (kind == kEditData) open->properties.push_back(value);
  if (kind != kEditEnd) return;
  open->closed = true;
  std::sort(open->properties.begin(), open->properties.end());
  open->properties.erase(std::unique(open->properties.begin(), open->properties.end()), open->properties.end());
  DropSuperseded(*open);
}

void ChatOutbox::DropEdits(const int32_t (&item)[4], const std::vector<int32_t>& properties) {
  std::lock_guard hold(lock_);
  std::erase_if(units_, [&](const Unit& unit) {
    return unit.edit && unit.copy && unit.closed && !unit.started && SameItem(unit.item, item) &&
           unit.properties == properties;
  });
}

void ChatOutbox::DropSuperseded(const Unit& last) {
  // Erasing from a deque's middle moves its elements: the last edit is found by its place.
  size_t end = 0;
  while (end < units_.size() && &units_[end] != &last) ++end;
  if (end == units_.size()) return;
  for (size_t i = end; i-- > 0;) {
    const Unit& unit = units_[i];
    if (unit.edit && unit.closed && !unit.started && SameItem(unit.item, units_[end].item) &&
        unit.properties == units_[end].properties) {
      units_.erase(units_.begin() + static_cast<std::ptrdiff_t>(i));
      --end;
    }
  }
}

std::vector<std::string> ChatOutbox::Take(uint64_t nowMs) {
  std::lock_guard hold(lock_);
  std::vector<std::string> ready;
  if (!flight_.empty() && nowMs - lastProgress_ >= kEchoWaitMs) {
    // The echoes do not come (a room that does not reflect, or they were lost): what is in
    // flight is taken as gone.
    flight_.clear();
    flightBytes_ = 0;
  }
  while (!units_.empty() && (window_ == 0 || flightBytes_ < window_)) {
    Unit& front = units_.front();
    if (front.messages.empty()) {
      // An edit whose next packet is still to come holds back what follows it, unless more
      // was queued behind it (its sender has gone on without ending it).
      if (!front.closed && units_.size() == 1) break;
      units_.pop_front();
      continue;
    }
    front.started = true;
    std::string message = std::move(front.messages.front());
    front.messages.pop_front();
    if (window_ != 0) {
      if (flight_.empty()) lastProgress_ = nowMs;
      flight_.push_back(message.size());
      flightBytes_ += message.size();
    }
    ready.push_back(std::move(message));
  }
  return ready;
}

void ChatOutbox::Echoed(uint64_t nowMs) {
  std::lock_guard hold(lock_);
  if (flight_.empty()) return;
  flightBytes_ -= flight_.front();
  flight_.pop_front();
  lastProgress_ = nowMs;
}

void ChatOutbox::ForgetInFlight() {
  std::lock_guard hold(lock_);
  flight_.clear();
  flightBytes_ = 0;
}

bool ChatOutbox::InFlight() {
  std::lock_guard hold(lock_);
  return !flight_.empty();
}

size_t ChatOutbox::WaitingUnits() {
  std::lock_guard hold(lock_);
  return units_.size();
}

}  // namespace TDRL
