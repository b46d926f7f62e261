// What a room's item receivers may keep of received edits, per member and in all, so no member fills memory.
#include "receive_budget.h"

namespace TDRL {

bool ReceiveBudget::Charge(const std::u16string& member, size_t bytes) {
  std::lock_guard hold(lock_);
  Use& use = members_[member];
  // All four limits are checked before anything is counted, so a refused charge changes nothing:
  // with 4096 records kept for a member, the next charge fails whatever its size.
  if (use.records + 1 > limits_.memberRecords || use.bytes + bytes > limits_.memberBytes ||
      total_.records + 1 > limits_.totalRecords || total_.bytes + bytes > limits_.totalBytes) {
    // The lookup above created an entry for a member not yet charged; a refused first charge
    // erases it, so refusals leave no empty entries.
    if (use.records == 0) members_.erase(member);
    return false;
  }
  ++use.records;
  use.bytes += bytes;
  ++total_.records;
  total_.bytes += bytes;
  return true;
}

void ReceiveBudget::Refund(const std::u16string& member, size_t records, size_t bytes) {
  std::lock_guard hold(lock_);
  auto it = members_.find(member);
  if (it == members_.end()) return;
  Use& use = it->second;
  // Amounts are clamped to what the member holds, so refunding more than was charged never wraps
  // the member's or the total counts below zero.
  records = std::min(records, use.records);
  bytes = std::min(bytes, use.bytes);
  use.records -= records;
  use.bytes -= bytes;
  total_.records -= std::min(records, total_.records);
  total_.bytes -= std::min(bytes, total_.bytes);
  // A member with no records left leaves the map; an unknown member's refund returned early above.
  if (use.records == 0) members_.erase(it);
}

size_t ReceiveBudget::TotalRecords() {
  std::lock_guard hold(lock_);
  return total_.records;
}

size_t ReceiveBudget::TotalBytes() {
  std::lock_guard hold(lock_);
  return total_.bytes;
}

void ReceiveBudget::SetLimits(Limits limits) {
  std::lock_guard hold(lock_);
  limits_ = limits;
}

}  // namespace TDRL
