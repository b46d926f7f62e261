// The in-memory form of a compound file, and its conversion from and to the file format.
#include "ole/cfb_model.h"

#include <algorithm>
#include <atomic>

#include "kx2/Utf.h"

namespace kx2::cfb {

std::shared_ptr<Entry> Entry::Find(std::u16string_view childName) const {
  for (const auto& child : children)
    if (CompareNames(child->name, childName) == 0) return child;
  return nullptr;
}

namespace {

// The storage an entry lies in: its parent, or for a transacted copy's top the parent of
// the element it copies.
const Entry* Above(const Entry& entry) { return entry.parent ? entry.parent : entry.snapshotOf.get(); }

}  // namespace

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
  copy->generation = entry.generation;
  copy->parent = parent;
  copy->children.reserve(entry.children.size());
  for (const auto& child : entry.children) copy->children.push_back(DeepCopy(*child, copy.get()));
  return copy;
}

void ReplaceContent(Entry& to, const Entry& from) {
  std::vector<std::shared_ptr<Entry>> children;
  children.reserve(from.children.size());
  for (const auto& child : from.children) children.push_back(DeepCopy(*child, &to));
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
