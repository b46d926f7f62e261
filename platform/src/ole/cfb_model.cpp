// The in-memory form of a compound file, and its conversion from and to the file format.
#include "ole/cfb_model.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

#include "kx2/Assert.h"
#include "kx2/Utf.h"

namespace kx2::cfb {

// Scans the children linearly. CompareNames folds case, so "abc" finds "ABC", and names of
// different length never match.
std::shared_ptr<Entry> Entry::Find(std::u16string_view childName) const {
  for (const auto& child : children)
    if (CompareNames(child->name, childName) == 0) return child;
  return nullptr;
}

void Entry::Write(uint64_t offset, const void* bytes, size_t count) {
  // The resize runs before anything is copied, so a std::bad_alloc from it leaves the stream as it
  // was.
  if (count == 0) return;
  const uint64_t end = offset + count;
  if (end > data.size()) data.resize(static_cast<size_t>(end));
  std::memcpy(data.data() + offset, bytes, count);
  // A byte at or past cleanBytes already makes ChangedWithin answer true, so no range is recorded
  // for it.
  if (offset >= cleanBytes) return;  // past the clean start everything counts as changed
  const uint64_t last = std::min(end, cleanBytes);
  // Sequential writes extend the last range; others are merged in order.
  if (!changed.empty() && changed.back().first <= offset && offset <= changed.back().second) {
    changed.back().second = std::max(changed.back().second, last);
  } else {
    // lower_bound keeps the list sorted by start, and the steps below merge ranges that overlap or
    // touch. Example: {[0,10),[20,30),[40,50)} plus [25,45): the new range is inserted at index 2.
    // Its predecessor [20,30) reaches 25, so that predecessor absorbs [25,45) and then [40,50),
    // which leaves {[0,10),[20,50)}.
    auto at = std::lower_bound(changed.begin(), changed.end(), std::make_pair(offset, last));
    at = changed.insert(at, {offset, last});
    if (at != changed.begin() && std::prev(at)->second >= at->first) at = std::prev(at);
    while (std::next(at) != changed.end() && std::next(at)->first <= at->second) {
      at->second = std::max(at->second, std::next(at)->second);
      changed.erase(std::next(at));
    }
    // This step is reached when the new range stood alone at first: if it only now touches its
    // predecessor, it folds into it.
    if (at != changed.begin() && std::prev(at)->second >= at->first) {
      std::prev(at)->second = std::max(std::prev(at)->second, at->second);
      changed.erase(at);
    }
  }
  KX2_ASSERT(std::is_sorted(changed.begin(), changed.end()));
  KX2_ASSERT(changed.back().second <= cleanBytes);
}

void Entry::Resize(uint64_t size) {
  data.resize(static_cast<size_t>(size));
  // What lies past the new end, and what a later growth brings, is new.
  if (size < cleanBytes) {
    cleanBytes = size;
    while (!changed.empty() && changed.back().first >= size) changed.pop_back();
    if (!changed.empty()) changed.back().second = std::min(changed.back().second, size);
  }
}

// The cursor skips ranges that end at or before `from`, so ascending queries walk the list once in
// total. Example: changed {[100,200)}, cleanBytes 8192: [0,512) gives true; [512,1024) moves the
// cursor to 1 and gives false.
bool Entry::ChangedWithin(uint64_t from, uint64_t end, size_t* cursor) const {
  if (end > cleanBytes) return true;
  while (*cursor < changed.size() && changed[*cursor].second <= from) ++*cursor;
  return *cursor < changed.size() && changed[*cursor].first < end;
}

const Entry* Above(const Entry& entry) { return entry.parent ? entry.parent : entry.snapshotOf.get(); }

// Counts the steps through Above, so a transacted copy also counts the levels above the element it
// copies.
int Entry::Depth() const {
  int depth = 0;
  for (const Entry* e = Above(*this); e; e = Above(*e)) ++depth;
  return depth;
}

bool IsGone(const Entry& entry) {
  for (const Entry* e = &entry; e; e = Above(*e))
    if (e->removed) return true;
  return false;
}

// The sector bookkeeping (sectors, cleanBytes, changed, generation) is copied, so the copy can
// commit only what changed. removed, openCount and snapshotOf keep their defaults. The recursion
// is as deep as the tree.
std::shared_ptr<Entry> DeepCopy(const Entry& entry, Entry* parent) {
  auto copy = std::make_shared<Entry>();
  copy->name = entry.name;
  copy->type = entry.type;
  copy->clsid = entry.clsid;
  copy->stateBits = entry.stateBits;
  copy->created = entry.created;
  copy->modified = entry.modified;
  copy->data = entry.data;
  copy->sectors = entry.sectors;
  copy->cleanBytes = entry.cleanBytes;
  copy->changed = entry.changed;
  copy->generation = entry.generation;
  copy->parent = parent;
  copy->children.reserve(entry.children.size());
  for (const auto& child : entry.children) copy->children.push_back(DeepCopy(*child, copy.get()));
  return copy;
}

void ReplaceContent(Entry& to, const Entry& from) {
  std::vector<std::shared_ptr<Entry>> children;
  children.reserve(from.children.size());
  // All copies are built before `to` is touched, so a std::bad_alloc here leaves `to` unchanged.
  for (const auto& child : from.children) children.push_back(DeepCopy(*child, &to));
  // Objects still open on the old children then answer STG_E_REVERTED.
  for (const auto& old : to.children) MarkRemoved(*old);
  to.children = std::move(children);
  to.clsid = from.clsid;
  to.stateBits = from.stateBits;
  to.created = from.created;
  to.modified = from.modified;
  to.data = from.data;
}

void MarkRemoved(Entry& entry) {
  // Breadth first with an explicit list: the tree is bounded in depth, but not in width.
  std::vector<Entry*> pending{&entry};
  while (!pending.empty()) {
    Entry* e = pending.back();
    pending.pop_back();
    e->removed = true;
    e->parent = nullptr;  // the parent may go before objects let go of this entry
    for (const auto& child : e->children) pending.push_back(child.get());
  }
}

// Example: "B" sorts before "AA" because it is shorter; "abc" against "ABD" compares C with D and
// gives -1.
int CompareNames(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    const char16_t x = FoldUpper16(a[i]), y = FoldUpper16(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool IsValidName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxNameUnits) return false;
  return std::none_of(name.begin(), name.end(),
                      [](char16_t c) { return c == u'/' || c == u'\\' || c == u':' || c == u'!'; });
}

uint64_t NewGeneration() {
  // Relaxed order is enough because only uniqueness matters. Starting at 1 keeps 0, the default of
  // Entry::generation and Layout::generation, from ever naming a real layout.
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

std::shared_ptr<Entry> NewRoot() {
  auto root = std::make_shared<Entry>();
  root->name = u"Root Entry";
  root->type = kTypeRoot;
  return root;
}

}  // namespace kx2::cfb
