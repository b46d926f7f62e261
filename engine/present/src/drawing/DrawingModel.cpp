// The shared node lists of one map, counted by the canvases that show it.
#include <plastrum/present/drawing/DrawingModel.h>

#include <algorithm>
#include <new>

namespace Present::Drawing {

// Deletes every node still held, listed or removed, through Clear.
DrawingModel::~DrawingModel() { Clear(); }

// Counts one canvas letting go; the call that drops the count to zero or below deletes the model,
// so nothing may touch it afterwards.
void DrawingModel::Release() {
  if (--refCount > 0) return;
  delete this;
}

// Accepts only non-null nodes whose family is 1 to kFamilies. If the list append runs out of
// memory, the node is taken back out of all_, so the set and the lists stay in step.
bool DrawingModel::Add(Diagram* node) {
  if (!node) return false;
  const int family = FamilyOf(node->category);
  if (family < 1 || family > kFamilies) return false;
  try {
    all_.insert(node);
    lists_[static_cast<size_t>(family - 1)].push_back(node);
  } catch (const std::bad_alloc&) {
    all_.erase(node);
    return false;
  }
  return true;
}

// The node is only marked deleted and moved to removed_, not freed, so pointers to it held
// elsewhere stay valid until Clear. It is queued before it is erased from the list, so a failed
// allocation cannot lose it.
bool DrawingModel::Remove(Diagram* node) {
  if (!Owns(node)) return false;
  const int family = FamilyOf(node->category);
  if (family < 1 || family > kFamilies) return false;
  auto& list = lists_[static_cast<size_t>(family - 1)];
  const auto found = std::find(list.begin(), list.end(), node);
  if (found == list.end()) return false;
  node->deleted = 1;
  if (KeepNodes()) return true;
  try {
    removed_.push_back(node);
  } catch (const std::bad_alloc&) {
    return true;  // stays listed, marked deleted: never painted or hit, freed with the model
  }
  list.erase(found);
  return true;
}

bool DrawingModel::Holds(const Diagram* node) const { return Owns(node) && !node->deleted; }

// Only the listed and removed nodes are deleted; all_ is just emptied.
void DrawingModel::Clear() {
  for (auto& list : lists_) {
    for (Diagram* node : list) delete node;
    list.clear();
  }
  for (Diagram* node : removed_) delete node;
  removed_.clear();
  all_.clear();
}

}  // namespace Present::Drawing
