// The host's model objects: their properties, sub-objects, attachments and lists.
#include "model/model_object.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "core/bstr.h"
#include "core/guid_source.h"
#include "model/property_copy.h"

namespace vantorel::detail {

namespace {

// A large map makes several model objects per topic, and short-lived ones besides: they are
// counted by kind without the census's lock.
CensusTally& ObjectTally() {
  static CensusTally tally("model object");
  return tally;
}

CensusTally& TopicTally() {
  static CensusTally tally("topic");
  return tally;
}

}  // namespace

// Plain model objects are counted in the shared "model object" tally. No GUID is given here:
// guid() gives one on first use.
VtlObject::VtlObject(LONG classId) : RefCounted<IVtlObject>(ObjectTally()), classId_(classId) {}

VtlObject::VtlObject(LONG classId, CensusTally& tally) : RefCounted<IVtlObject>(tally), classId_(classId) {}

// Destruction empties the object in the same way as Dispose.
VtlObject::~VtlObject() { DropContents(); }

// Returns at once when nothing is held. Otherwise every container is moved into a local before
// anything is released, so a release that calls back into this object finds it already empty.
void VtlObject::DropContents() {
  // Most objects let go of hold nothing more by then (a style or format applied and
  // copied): there is nothing to move out.
  if (props_.empty() && subs_.empty() && attachments_.empty() && paragraphs_.empty() && !rare_) return;
  // Moved out first: releasing a held object may come back to this one.
  auto props = std::move(props_);
  auto subs = std::move(subs_);
  auto attachments = std::move(attachments_);
  auto paragraphs = std::move(paragraphs_);
  auto rare = std::move(rare_);
  // A moved-from container is valid but its contents are unspecified. Clearing leaves this
  // object's own containers empty while the locals still hold what they held.
  subs_.clear(), attachments_.clear(), paragraphs_.clear();
  // Property values may own memory or references, so each is cleared from the local copy.
  // Sub-objects, attachments, paragraphs and the Rare block are released when the locals leave
  // scope at the end.
  props.ForEach([](USHORT, PropertyValue& value) { ClearOwnedValue(value); });
  if (rare)
    for (auto& value : rare->list) ClearOwnedValue(value);
}

// Unlike DropContents, this also forgets the GUID, so the next guid() call takes a new one from
// NextGuid.
void VtlObject::Clear() {
  DropContents();
  hasGuid_ = false;
  guid_ = GUID{};
}

VtlObject::Rare* VtlObject::EnsureRare() {
  // Nothrow allocation: on failure rare_ stays null and the caller gets null, which KeepFormat and
  // CreateList turn into failure.
  if (!rare_) rare_.reset(new (std::nothrow) Rare);
  return rare_.get();
}

const std::vector<PropertyValue>& VtlObject::listElements() const {
  // An object with no Rare block answers with one shared empty list, so callers never need to
  // check for null.
  static const std::vector<PropertyValue> kNone;
  return rare_ ? rare_->list : kNone;
}

const VtlObject::Formats& VtlObject::formats() const {
  static const Formats kNone;
  return rare_ ? rare_->formats : kNone;
}

VtlObject* VtlObject::FindFormat(LONG index) const {
  // Linear scan of the few kept formats. The pointer is borrowed and no reference is added.
  for (const auto& [at, format] : formats())
    if (at == index) return format.get();
  return nullptr;
}

bool VtlObject::KeepFormat(LONG index, Ref<VtlObject> format) {
  Rare* rare = EnsureRare();
  if (!rare) return false;
  auto& formats = rare->formats;
  // Formats stay sorted by index, and lower_bound finds either the entry for the index or the
  // place for a new one. Example: kept {1, 3} plus a new 2 gives offset 1 and then {1, 2, 3}.
  auto at = std::lower_bound(formats.begin(), formats.end(), index,
                             [](const auto& entry, LONG key) { return entry.first < key; });
  if (at != formats.end() && at->first == index) {
    // The old format goes after the new one is in place: releasing it may come back here.
    Ref<VtlObject> old = std::move(at->second);
    at->second = std::move(format);
    return true;
  }
  // A topic keeps two line formats: room for both at once.
  const auto offset = at - formats.begin();
  // The offset was taken before this line because reserve may move the elements, which would make
  // `at` invalid.
  if (formats.capacity() == 0) formats.reserve(2);
  formats.insert(formats.begin() + offset, {index, std::move(format)});
  return true;
}

const GUID& VtlObject::guid() {
  // The first call takes a GUID from NextGuid, and every later call returns that same one until
  // Clear.
  if (!hasGuid_) setGuid(NextGuid());
  return guid_;
}

// A plain object is its own target, returned with a reference added for the caller. VtlTopic
// answers with its format target instead.
IVtlObject* VtlObject::GetTarget(LONG) {
  AddRef();
  return this;
}

BOOL VtlObject::GetGuid(GUID* out) {
  if (!out) return FALSE;
  *out = guid();
  return TRUE;
}

BOOL VtlObject::SetListElement(LONG index, const PropertyValue* value) {
  const size_t count = listElements().size();
  // Fails for a non-list object, a null value, or an index outside the list that CreateList sized;
  // this call never changes the size. When count exceeds index the list is not empty, so rare_
  // exists when it is used below.
  if (classId_ != kClassList || !value || index < 0 || static_cast<size_t>(index) >= count) return FALSE;
  PropertyValue copy;
  // The copy is made before the old element is cleared, so a failed copy leaves the element as it
  // was.
  if (!CopyPropertyValue(copy, *value)) return FALSE;
  auto& list = rare_->list;
  ClearOwnedValue(list[index]);
  list[index] = copy;
  return TRUE;
}

BOOL VtlObject::GetProperty(USHORT id, PropertyValue* out) {
  if (!out) return FALSE;
  const PropertyValue* held = props_.Find(id);
  if (!held) return FALSE;
  // The caller gets its own copy. GetPropertyRecord instead points into the bag.
  return CopyPropertyValue(*out, *held) ? TRUE : FALSE;
}

const PropertyValue* VtlObject::GetPropertyRecord(USHORT id) { return props_.Find(id); }

VtlObject::SubObjects::iterator VtlObject::SubSlot(USHORT id) {
  // Binary search over subs_, which is kept sorted by id.
  return std::lower_bound(subs_.begin(), subs_.end(), id,
                          [](const auto& entry, USHORT key) { return entry.first < key; });
}

VtlObject* VtlObject::SubObject(USHORT id, LONG classId) {
  auto at = SubSlot(id);
  if (at != subs_.end() && at->first == id) return at->second.get();
  // A missing sub-object is made with `classId` and inserted at its sorted slot. The returned
  // pointer is borrowed.
  auto* sub = new (std::nothrow) VtlObject(classId);
  if (!sub) return nullptr;
  subs_.insert(at, {id, Ref<VtlObject>(sub)});
  return sub;
}

IVtlObject* VtlObject::GetSubObject(USHORT id) {
  // A missing id is made as a sub-record. The pointer handed out carries a reference that the
  // caller releases.
  VtlObject* sub = SubObject(id, kClassSubRecord);
  if (sub) sub->AddRef();
  return sub;
}

BOOL VtlObject::SetProperty(USHORT id, const PropertyValue* value) {
  if (!value) return FALSE;
  PropertyValue copy;
  // Copy first, then make the slot. If the slot cannot be made, the copy is cleared and the bag is
  // unchanged.
  if (!CopyPropertyValue(copy, *value)) return FALSE;
  PropertyValue* held = props_.Emplace(id);
  if (!held) {
    ClearOwnedValue(copy);
    return FALSE;
  }
  // The old value goes after the new one is in place: releasing it may come back here.
  PropertyValue old = *held;
  *held = copy;
  ClearOwnedValue(old);
  return TRUE;
}

ULONG_PTR VtlObject::FindAttached(ULONG tag) {
  // Positions are 1-based so that 0 can mean not found. GetObject takes a position back together
  // with its tag.
  for (size_t i = 0; i < attachments_.size(); ++i)
    if (attachments_[i].tag == tag) return i + 1;
  return 0;
}

IVtlObject* VtlObject::GetObject(ULONG_PTR first, ULONG second) {
  // A role tag makes `first` a FindAttached position, and the attachment there must carry that
  // tag. Otherwise `first` is a sub-object id and `second` the class for a sub-object made on
  // demand.
  if (IsRoleTag(second)) {
    if (first == 0 || first > attachments_.size()) return nullptr;
    const Attachment& a = attachments_[first - 1];
    if (a.tag != second) return nullptr;
    return ShareOut(a.object);
  }
  // Sub-object ids are USHORT, so a larger `first` cannot name one and would be cut short by the
  // cast.
  if (first > 0xFFFF) return nullptr;
  VtlObject* sub = SubObject(static_cast<USHORT>(first), static_cast<LONG>(second));
  if (sub) sub->AddRef();
  return sub;
}

IVtlObject* VtlObject::CreateList(USHORT id, LONG count) {
  // A negative count, or one above the limit, gives null before anything is made.
  if (count < 0 || count > 0x100000) return nullptr;
  auto* list = new (std::nothrow) VtlObject(kClassList);
  if (!list || !list->EnsureRare()) {
    if (list) list->Release();
    return nullptr;
  }
  // Elements start value-initialised.
  list->rare_->list.resize(static_cast<size_t>(count));
  auto at = SubSlot(id);
  // Any object already kept under `id` is replaced. The old one is released only when `old` leaves
  // scope, after the list is in place. The slot shares the list, and the return value carries the
  // list's first reference to the caller.
  if (at != subs_.end() && at->first == id) {
    Ref<VtlObject> old = std::move(at->second);
    at->second = Ref<VtlObject>::Share(list);
  } else {
    subs_.insert(at, {id, Ref<VtlObject>::Share(list)});
  }
  return list;
}

BOOL VtlObject::RemoveProperty(USHORT id) {
  PropertyValue old;
  // Take removes the value from the bag before it is cleared.
  if (!props_.Take(id, &old)) return FALSE;
  ClearOwnedValue(old);
  return TRUE;
}

BOOL VtlObject::InitFrom(IVtlObject* base) {
  auto* from = AsModelObject(base);
  // Only a host model object can serve as a base; any other object gives FALSE.
  if (!from) return FALSE;
  return MergeFrom(*from) ? TRUE : FALSE;
}

bool VtlObject::MergeFrom(const VtlObject& from) {
  // Merging an object into itself would copy each value over itself, so it returns at once.
  if (&from == this) return true;
  bool copied = true;
  // An empty bag is filled by appending in the source's order, with no lookup per property. After
  // a failed copy the rest are skipped, and the properties already copied stay.
  if (props_.empty()) {
    // A copy into an object holding no property (a new sub-object, a clone): the places
    // come one after the other, in the order a property at a time would take them.
    PropertyBag::Filler filler(props_);
    from.props_.ForEach([&](USHORT id, const PropertyValue& value) {
      if (!copied) return;
      PropertyValue copy{};
      PropertyValue* held = CopyPropertyValue(copy, value) ? filler.Next(id) : nullptr;
      if (!held) {
        ClearOwnedValue(copy);
        copied = false;
        return;
      }
      *held = copy;
    });
  } else {
    // A bag that already holds properties takes each one through SetProperty: same ids are
    // replaced and the others are kept.
    from.props_.ForEach([&](USHORT id, const PropertyValue& value) {
      if (copied && !SetProperty(id, &value)) copied = false;
    });
  }
  if (!copied) return false;
  // Sub-objects merge recursively; any that are missing are made with the source's class. The
  // first failure returns false and leaves the partial merge.
  for (const auto& [id, sub] : from.subs_) {
    VtlObject* mine = SubObject(id, sub->classId_);
    if (!mine) return false;
    // List elements are replaced, not merged: the old ones are cleared and the list is resized to
    // the source's count. Example: a 3-element source over a 5-element list leaves 3 copies.
    if (sub->classId_ == kClassList) {
      const std::vector<PropertyValue>& from = sub->listElements();
      Rare* rare = mine->EnsureRare();
      if (!rare) return false;
      for (auto& v : rare->list) ClearOwnedValue(v);
      rare->list.assign(from.size(), PropertyValue{});
      for (size_t i = 0; i < from.size(); ++i)
        if (!CopyPropertyValue(rare->list[i], from[i])) return false;
    }
    if (!mine->MergeFrom(*sub)) return false;
  }
  return true;
}

// Copies only properties and sub-objects. Attachments, paragraphs, kept formats, the object's own
// list elements and its GUID stay behind. A failed copy gives null, and the partial copy is
// released.
Ref<VtlObject> VtlObject::Clone() const {
  auto copy = Ref<VtlObject>(new (std::nothrow) VtlObject(classId_));
  if (!copy || !copy->MergeFrom(*this)) return nullptr;
  return copy;
}

namespace {

bool SamePlainValue(const PropertyValue& a, const PropertyValue& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case kPropText: {
      // Texts compare by length, then by characters, so a null text equals an empty one (both have
      // length 0).
      const UINT length = a.text ? BstrLength(a.text) : 0;
      return length == (b.text ? BstrLength(b.text) : 0) &&
             (length == 0 || std::u16string_view(a.text, length) == std::u16string_view(b.text, length));
    }
    case kPropGuid:
      // Two GUID pointers compare by value when both are set; otherwise they are equal only when
      // both are null.
      return a.guid && b.guid ? *a.guid == *b.guid : a.guid == b.guid;
    case kPropUnknown:
    case kPropDispatch:
    case kPropKey:
      return false;  // a reference, never taken for another
    default:
      return a.u64 == b.u64;
  }
}

}  // namespace

bool VtlObject::SameContent(const VtlObject& other) const {
  if (&other == this) return true;
  // An object with a GUID, attachments, text, list elements or kept formats never matches, not
  // even a copy of itself.
  auto bare = [](const VtlObject& o) {
    return !o.hasGuid_ && o.attachments_.empty() && o.paragraphs_.empty() &&
           (!o.rare_ || (o.rare_->list.empty() && o.rare_->formats.empty()));
  };
  if (classId_ != other.classId_ || !bare(*this) || !bare(other)) return false;
  // Equal sizes, plus every id of this object found in `other` with an equal value, means both
  // hold the same set.
  if (props_.size() != other.props_.size() || subs_.size() != other.subs_.size()) return false;
  bool same = true;
  props_.ForEach([&](USHORT id, const PropertyValue& value) {
    const PropertyValue* theirs = same ? other.props_.Find(id) : nullptr;
    same = theirs && SamePlainValue(value, *theirs);
  });
  if (!same) return false;
  // Both sub-object lists are sorted by id, so they are compared position by position,
  // recursively.
  for (size_t i = 0; i < subs_.size(); ++i)
    if (subs_[i].first != other.subs_[i].first || !subs_[i].second->SameContent(*other.subs_[i].second)) return false;
  return true;
}

// Styles are ignored. Example: paragraphs with runs "a","b" and "c" give "ab\nc".
std::u16string VtlObject::PlainText() const {
  std::u16string text;
  for (size_t i = 0; i < paragraphs_.size(); ++i) {
    if (i) text += u'\n';
    for (const TextRun& run : paragraphs_[i].runs) text += run.text;
  }
  return text;
}

VtlTopic::VtlTopic(VtlModel* model, VtlTopic* parent, LONG insertKind)
    : VtlObject(kClassTopic, TopicTally()), model_(model), parent_(parent), insertKind_(insertKind) {
  // A topic gets its GUID as soon as it is made, where a plain object waits for first use.
  setGuid(NextGuid());
  // The format target and the line-and-fill formats are made when first asked for: most
  // topics of a large map never have one, and a read of one not kept yet gives nothing.
  text_ = Ref<VtlObject>(new VtlObject(kClassTextStyle));
  // The text object is held in text_ and is also attached under the text-style role tag, where
  // FindAttached and GetObject reach it.
  attachments().push_back({kRoleTextStyle, Ref<IVtlObject>::Share(text_.get())});
}

VtlObject* VtlTopic::EnsureFormat() {
  // Returns null only when allocation fails.
  if (!format_) format_ = Ref<VtlObject>(new (std::nothrow) VtlObject(kClassFormat));
  return format_.get();
}

// Hands out the format target, made on first request, and not the topic itself.
IVtlObject* VtlTopic::GetTarget(LONG) { return ShareOut(Ref<VtlObject>::Share(EnsureFormat())); }

// The child shares this topic's model and keeps its insert kind, which is also recorded in the
// Child entry.
VtlTopic* VtlTopic::AddChild(LONG kind) {
  auto* child = new (std::nothrow) VtlTopic(model_, this, kind);
  if (!child) return nullptr;
  // Room for a few at once: a list grown one child at a time is made anew at 1, 2 and 4.
  if (children_.capacity() == 0) children_.reserve(4);
  children_.push_back({Ref<VtlTopic>(child), kind});
  return child;
}

// Children are moved out first and each subtree is emptied depth first. The format and text
// objects are emptied even if something else still holds them, and then let go.
void VtlTopic::DropTree() {
  auto children = std::move(children_);
  children_.clear();
  for (Child& c : children) c.topic->DropTree();
  if (format_) format_->DropContents();
  if (text_) text_->DropContents();
  format_.reset();
  text_.reset();
  DropContents();
}

// Makes only the listed classes. Topics, lists and sub-records come from elsewhere, and any other
// class gives null.
VtlObject* NewModelObject(LONG classId) {
  switch (classId) {
    case kClassTextStyle:
    case kClassParagraphStyle:
    case kClassTableEntry:
    case kClassTableGroup:
    case kClassMarker:
    case kClassLabels:
    case kClassTaskSchedule:
    case kClassTask:
    case kClassFormat:
    case kClassImage:
    case kClassHyperlink:
    case kClassNumbering:
    case kClassRelationship:
    case kClassBoundary:
    case kClassSummaryMember:
    case kClassNotes:
    case kClassAttachment:
    case kClassPictureFormat:
      return new (std::nothrow) VtlObject(classId);
    default:
      return nullptr;
  }
}

}  // namespace vantorel::detail
