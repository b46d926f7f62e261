// The XML reading state the importers share: the attribute namespace rule and the current document and element.
#include <foliant/import_base.h>

#include <basalt/string_util.h>
#include <foliant/common/xml_walk.h>

namespace {

using Basalt::Util::StringUtil;
using foliant::AsElement;

// A null pointer and an empty string both count as empty, so the getters below treat an attribute
// written as "" the same as one that is absent.
bool IsEmpty(LPCWSTR text) { return !text || !*text; }

// "true"/"TRUE" -> 1, "false"/"FALSE" -> 0, anything else -> -1.
int TruthOf(LPCWSTR text) {
  // A null text is read as empty and so gives -1; only the all-lowercase and all-uppercase
  // spellings match, so "True" or "1" also give -1.
  std::u16string_view t = text ? text : u"";
  if (t == u"true" || t == u"TRUE") return 1;
  if (t == u"false" || t == u"FALSE") return 0;
  return -1;
}

// The first element named `name` from `node` on through its following siblings. The
// reference `node` came with is passed along: the element found keeps it, every node
// passed over is released.
IKX2XMLElement* FirstElementNamed(IKX2XMLNode* node, LPCWSTR name) {
  while (node) {
    if (IKX2XMLElement* e = AsElement(node); e && foliant::TagIs(e, name)) return e;
    // The next sibling is fetched before the current node is released, because that node is needed
    // to reach it.
    IKX2XMLNode* next = node->GetNextSibling();
    node->Release();
    node = next;
  }
  return nullptr;
}

}  // namespace

// ReleasePath erases each entry it releases, so this loop ends once held_ is empty.
ImportBase::~ImportBase() {
  // Paths an importer left held are released with the context.
  while (!held_.empty()) ReleasePath(held_.begin()->first);
}

void ImportBase::SetNamespace(LONG flag, LPCWSTR prefix) {
  namespaceFlag_ = flag;
  // The prefix is cut to at most 259 code units, and a null prefix clears it; GetAttributeText
  // looks only at whether it is empty.
  prefix_ = prefix ? std::u16string(prefix).substr(0, 259) : std::u16string();
}

LPCWSTR ImportBase::GetAttributeText(IKX2XMLElement* element, LPCWSTR name) {
  if (!element || !name) return nullptr;
  // With the flag set and a prefix stored, the lookup uses the empty namespace URI instead of the
  // plain name; the prefix text itself is not passed.
  if (namespaceFlag_ && !prefix_.empty()) return element->GetAttributeNS(u"", name);
  return element->GetAttribute(name);
}

bool ImportBase::GetChildElementText(IKX2XMLElement* element, LPCWSTR name, std::u16string* text) {
  IKX2XMLNodeList* list = nullptr;
  IKX2XMLElement* child = FirstChildNamed(element, name, &list);
  // Only the first child of that name is read, and the list is no longer needed once the child has
  // been taken from it.
  if (list) list->Release();
  if (!child) return false;
  // True is returned whenever the child exists, even when its text is null, in which case the text
  // reads as empty.
  if (text) {
    LPCWSTR t = child->GetText();
    *text = t ? t : u"";
  }
  child->Release();
  return true;
}

bool ImportBase::GetAttributeLong(IKX2XMLElement* element, LPCWSTR name, LONG* value) {
  // The out value is zeroed first, so a caller sees 0 on every false return; these direct getters
  // bypass the namespace rule in GetAttributeText.
  if (value) *value = 0;
  LPCWSTR text = element && name ? element->GetAttribute(name) : nullptr;
  if (IsEmpty(text)) return false;
  if (value) *value = StringUtil::atol_fmt(text);
  return true;
}

bool ImportBase::GetAttributeBool(IKX2XMLElement* element, LPCWSTR name, bool* value) {
  if (value) *value = false;
  LPCWSTR text = element && name ? element->GetAttribute(name) : nullptr;
  // For example, "TRUE" gives truth 1, so *value is true and the call returns true; "yes" gives
  // -1, so *value stays false and the call returns false.
  const int truth = IsEmpty(text) ? -1 : TruthOf(text);
  if (truth < 0) return false;
  if (value) *value = truth == 1;
  return true;
}

bool ImportBase::GetAttributeDouble(IKX2XMLElement* element, LPCWSTR attribute, double* value) {
  if (value) *value = 0.0;
  LPCWSTR text = element && attribute ? element->GetAttribute(attribute) : nullptr;
  if (IsEmpty(text)) return false;
  if (value) *value = StringUtil::atof_fmt(text);
  return true;
}

// The previous element is handed back so that a caller can restore it after working on a nested
// one; no reference counts change here.
IKX2XMLElement* ImportBase::SetCurrentElement(IKX2XMLElement* element) {
  IKX2XMLElement* previous = current_;
  current_ = element;
  return previous;
}

// *list is always set, so callers release it whenever it is non-null; the caller owns the list and
// any returned child.
IKX2XMLElement* ImportBase::FirstChildNamed(IKX2XMLElement* element, LPCWSTR name, IKX2XMLNodeList** list) {
  *list = nullptr;
  if (!element || !name) return nullptr;
  *list = element->GetChildren(name);
  if (!*list || (*list)->GetCount() < 1) return nullptr;
  IKX2XMLNode* item = (*list)->GetItem(0);
  IKX2XMLElement* child = AsElement(item);
  // Only an item that is not an element is released here, and nullptr is returned; an element's
  // reference passes to the caller.
  if (!child && item) item->Release();
  return child;
}

std::optional<std::u16string> ImportBase::GetChildAttributeText(IKX2XMLElement* element, LPCWSTR child,
                                                                LPCWSTR attribute) {
  IKX2XMLNodeList* list = nullptr;
  IKX2XMLElement* found = FirstChildNamed(element, child, &list);
  if (list) list->Release();
  if (!found) return std::nullopt;
  std::optional<std::u16string> result;
  // A null attribute leaves the result empty even though the child was found, so nullopt covers
  // both a missing child and a missing attribute.
  if (LPCWSTR text = GetAttributeText(found, attribute)) result = std::u16string(text);
  found->Release();
  return result;
}

bool ImportBase::GetChildAttributeLong(IKX2XMLElement* element, LPCWSTR child, LPCWSTR attribute, LONG* value) {
  IKX2XMLNodeList* list = nullptr;
  IKX2XMLElement* found = FirstChildNamed(element, child, &list);
  if (list) list->Release();
  if (!found) return false;
  LPCWSTR text = GetAttributeText(found, attribute);
  // An empty attribute counts as absent: *value becomes 0 and false is returned, although the
  // child exists.
  bool ok = !IsEmpty(text);
  if (value) *value = ok ? StringUtil::atol_fmt(text) : 0;
  found->Release();
  return ok;
}

bool ImportBase::GetChildAttributeBool(IKX2XMLElement* element, LPCWSTR child, LPCWSTR attribute, bool* value) {
  IKX2XMLNodeList* list = nullptr;
  IKX2XMLElement* found = FirstChildNamed(element, child, &list);
  if (list) list->Release();
  // When the child is missing, *value is left untouched, unlike in GetAttributeBool.
  if (!found) return false;
  LPCWSTR text = GetAttributeText(found, attribute);
  const int truth = IsEmpty(text) ? -1 : TruthOf(text);
  if (value) *value = truth == 1;
  found->Release();
  return truth >= 0;
}

IKX2XMLElement* ImportBase::FindChildElementByName(IKX2XMLElement* element, LPCWSTR name) {
  if (!element || !name) return nullptr;
  // The first child's reference is handed to FirstElementNamed, which releases every non-matching
  // node it passes.
  return FirstElementNamed(element->GetFirstChild(), name);
}

IKX2XMLElement* ImportBase::FindNextSiblingElementByName(IKX2XMLNode* start, LPCWSTR name) {
  if (!start || !name) return nullptr;
  // The start node itself is neither tested nor released.
  return FirstElementNamed(start->GetNextSibling(), name);
}

IKX2XMLElement* ImportBase::FindElementByPath(IKX2XMLElement* element, std::initializer_list<LPCWSTR> names,
                                              int* handle) {
  return FindElementByPath(element, std::vector<LPCWSTR>(names), handle);
}

IKX2XMLElement* ImportBase::FindElementByPath(IKX2XMLElement* element, const std::vector<LPCWSTR>& names, int* handle) {
  // The handle is written before any check, even for a null element; nextHandle_ advances only
  // when a path is stored.
  if (handle) *handle = nextHandle_;
  if (!element) return nullptr;
  std::vector<IVtlUnknown*> hold;
  auto drop = [&hold] {
    // References are released newest first, so each child goes before the list it came from.
    for (auto it = hold.rbegin(); it != hold.rend(); ++it) (*it)->Release();
  };
  IKX2XMLElement* at = element;
  for (LPCWSTR name : names) {
    IKX2XMLNodeList* list = nullptr;
    IKX2XMLElement* child = FirstChildNamed(at, name, &list);
    // Every list and child on the way is kept. For names {A, B}, the path holds listA, childA,
    // listB and childB, and childB is returned.
    if (list) hold.push_back(list);
    if (!child) {
      drop();
      return nullptr;
    }
    hold.push_back(child);
    at = child;
  }
  // Each path keeps its own handle, so that paths held at the same time are each released
  // exactly once.
  held_[nextHandle_++] = std::move(hold);
  // The returned element belongs to the held path; the caller gives it up through
  // ReleasePath(handle), not by releasing it directly.
  return at;
}

int ImportBase::ReleasePath(int handle) {
  auto it = held_.find(handle);
  // An unknown or already released handle returns 0, so a second release of the same handle does
  // nothing.
  if (it == held_.end()) return 0;
  // The entry is taken out of held_ before its references are released.
  std::vector<IVtlUnknown*> hold = std::move(it->second);
  held_.erase(it);
  for (auto r = hold.rbegin(); r != hold.rend(); ++r) (*r)->Release();
  return 1;
}
