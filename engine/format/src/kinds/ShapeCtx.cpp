// The shape context: a shape style with full contexts of its five formats.
#include <plastrum/format/PresentShape.h>

#include <new>

#include "NestedFields.h"

namespace {

// The host holds one more reference on its object for the length of a call.
class HostHold {
 public:
  // Takes one reference on a non-null host and gives it back in the destructor, so the host stays
  // alive until the calling method returns on any path; a null host is allowed and does nothing.
  explicit HostHold(IKx2PropertyObject* host) : host_(host) {
    if (host_) host_->AddRef();
  }
  ~HostHold() {
    if (host_) host_->Release();
  }
  // Copying is deleted because a copy would call Release a second time for the single AddRef.
  HostHold(const HostHold&) = delete;
  HostHold& operator=(const HostHold&) = delete;

 private:
  IKx2PropertyObject* host_;
};

}  // namespace

CPresentShapeCtx::CPresentShapeCtx() = default;

// Every format starts as common through the base constructor, and ResetNested then fills the five
// nested contexts from the entries the copied shape names.
CPresentShapeCtx::CPresentShapeCtx(const CPresentShape& shape) : CPresentShape(shape), CPresentBaseCtx(kStateCommon) {
  ResetNested();
}

// A nested context is reset only when its ID names a table entry; an ID with no entry leaves that
// nested context as it was.
void CPresentShapeCtx::ResetNested() {
  if (const CPresentLine* e = PresentLineTable().GetEntry(v.lineID)) line.ResetFrom(*e);
  if (const CPresentFill* e = PresentFillTable().GetEntry(v.fillID)) fill.ResetFrom(*e);
  if (const CPresentShadow* e = PresentShadowTable().GetEntry(v.shadowID)) shadow.ResetFrom(*e);
  if (const CPresentPicture* e = PresentPictureTable().GetEntry(v.pictureID)) picture.ResetFrom(*e);
  if (const CPresent3DFormat* e = Present3DFormatTable().GetEntry(v.format3DID)) format3d.ResetFrom(*e);
}

CPresentShapeCtx* CPresentShapeCtx::Create(const CPresentShape* shape) {
  // A null shape gives a default context; with nothrow allocation, a failed allocation returns
  // null instead of throwing.
  return shape ? new (std::nothrow) CPresentShapeCtx(*shape) : new (std::nothrow) CPresentShapeCtx();
}

// Copies the value and the per-format states, then each nested context in the order line, fill,
// shadow, 3D, picture; the first failing copy stops the chain, and the partial copy is deleted so
// the caller gets null.
CPresentShapeCtx* CPresentShapeCtx::Clone(const CPresentShapeCtx* source) {
  if (!source) return nullptr;
  auto* copy = new (std::nothrow) CPresentShapeCtx();
  if (!copy) return nullptr;
  copy->AssignValue(*source);
  copy->states_ = source->States();
  const bool ok = CPresentLineCtx::CopyFrom(copy->line, source->line) &&
                  CPresentFillCtx::CopyFrom(copy->fill, source->fill) && copy->shadow.CopyFrom(source->shadow) &&
                  copy->format3d.CopyFrom(source->format3d) && copy->picture.CopyFrom(source->picture);
  if (!ok) {
    delete copy;
    return nullptr;
  }
  return copy;
}

// Stores only the formats whose state is common; a failed nested store returns 0 at once, and the
// formats stored before it stay written on the host.
int CPresentShapeCtx::Store(IKx2PropertyObject* host) {
  if (!host) return 0;
  HostHold hold(host);
  if (IsCommon(kLine) && !StoreNested(host, kLine, Kx2::kPropertyClassLine, line)) return 0;
  if (IsCommon(kFill) && !StoreNested(host, kFill, Kx2::kPropertyClassFill, fill)) return 0;
  if (IsCommon(kShadow) && !StoreNested(host, kShadow, Kx2::kPropertyClassShadow, shadow)) return 0;
  if (IsCommon(k3DFormat) && !StoreNested(host, k3DFormat, Kx2::kPropertyClass3DFormat, format3d)) return 0;
  if (IsCommon(kPicture) && !StoreNested(host, kPicture, Kx2::kPropertyClassPicture, picture)) return 0;
  return 1;
}

int CPresentShapeCtx::Load(IKx2PropertyObject* host, int* nothingFound) {
  // Preset to 1 so that a null host, which returns 0, also reports that nothing was found.
  if (nothingFound) *nothingFound = 1;
  if (!host) return 0;
  HostHold hold(host);
  bool found = false, any = false;
  // Loads stop at the first failure, but any still records each attempted load, so nothingFound
  // can be 0 while the return value is 0.
  int ok = LoadNested(host, kLine, line, PresentLineTable(), v.lineID, &found);
  any = any || found;
  if (ok) ok = LoadNested(host, kFill, fill, PresentFillTable(), v.fillID, &found), any = any || found;
  if (ok) ok = LoadNested(host, kShadow, shadow, PresentShadowTable(), v.shadowID, &found), any = any || found;
  if (ok) ok = LoadNested(host, k3DFormat, format3d, Present3DFormatTable(), v.format3DID, &found), any = any || found;
  if (ok) ok = LoadNested(host, kPicture, picture, PresentPictureTable(), v.pictureID, &found), any = any || found;
  if (nothingFound) *nothingFound = any ? 0 : 1;
  return ok;
}

void CPresentShapeCtx::Apply(CPresentShape& target) {
  // Each format's common flag goes to the shared helper together with the target's ID field, so
  // the helper decides per format whether the target's entry is replaced.
  Present::Nested::Apply(IsCommon(kLine), PresentLineTable(), target.v.lineID, line);
  Present::Nested::Apply(IsCommon(kFill), PresentFillTable(), target.v.fillID, fill);
  Present::Nested::Apply(IsCommon(kShadow), PresentShadowTable(), target.v.shadowID, shadow);
  Present::Nested::Apply(IsCommon(k3DFormat), Present3DFormatTable(), target.v.format3DID, format3d);
  Present::Nested::Apply(IsCommon(kPicture), PresentPictureTable(), target.v.pictureID, picture);
}

void CPresentShapeCtx::Merge(const CPresentShape& shape) {
  // The context itself is passed so the helper can change the state of each format as shapes are
  // folded in one after another.
  Present::Nested::Merge(*this, kLine, PresentLineTable(), v.lineID, shape.v.lineID, line);
  Present::Nested::Merge(*this, kFill, PresentFillTable(), v.fillID, shape.v.fillID, fill);
  Present::Nested::Merge(*this, kShadow, PresentShadowTable(), v.shadowID, shape.v.shadowID, shadow);
  Present::Nested::Merge(*this, k3DFormat, Present3DFormatTable(), v.format3DID, shape.v.format3DID, format3d);
  Present::Nested::Merge(*this, kPicture, PresentPictureTable(), v.pictureID, shape.v.pictureID, picture);
}

int CPresentShapeCtx::IsEqual(const CPresentShape& shape) {
  // Returns 1 only when all five formats compare equal; the chain stops at the first difference.
  return Present::Nested::Equal(IsCommon(kLine), PresentLineTable(), shape.v.lineID, line) &&
                 Present::Nested::Equal(IsCommon(kFill), PresentFillTable(), shape.v.fillID, fill) &&
                 Present::Nested::Equal(IsCommon(kShadow), PresentShadowTable(), shape.v.shadowID, shadow) &&
                 Present::Nested::Equal(IsCommon(k3DFormat), Present3DFormatTable(), shape.v.format3DID, format3d) &&
                 Present::Nested::Equal(IsCommon(kPicture), PresentPictureTable(), shape.v.pictureID, picture)
             ? 1
             : 0;
}

int CPresentShapeCtx::Archive(CKx2DataBlock& archive) {
  // The nested contexts are re-synchronised even when the exchange failed; unlike ResetNested, a
  // zero ID skips the lookup entirely.
  const int ok = ArchiveWithStates(archive, kRecordTag, [this](CKx2DataBlock& ar) { return ExchangeValues(ar); });
  // Each nested context follows the entry its format now names.
  if (v.lineID)
    if (const CPresentLine* e = PresentLineTable().GetEntry(v.lineID)) line.ResetFrom(*e);
  if (v.fillID)
    if (const CPresentFill* e = PresentFillTable().GetEntry(v.fillID)) fill.ResetFrom(*e);
  if (v.shadowID)
    if (const CPresentShadow* e = PresentShadowTable().GetEntry(v.shadowID)) shadow.ResetFrom(*e);
  if (v.pictureID)
    if (const CPresentPicture* e = PresentPictureTable().GetEntry(v.pictureID)) picture.ResetFrom(*e);
  if (v.format3DID)
    if (const CPresent3DFormat* e = Present3DFormatTable().GetEntry(v.format3DID)) format3d.ResetFrom(*e);
  return ok;
}

int CPresentShapeCtx::Archive(CKx2DataBlock* archive) {
  // A null archive returns 0 without an exchange.
  if (!archive) return 0;
  // The archive's throw mode ends the exchange here: no exception leaves the library.
  try {
    return Archive(*archive);
  } catch (...) {
    return 0;
  }
}

void CPresentShapeCtx::SetState(uint32_t propertyId, uint8_t state) {
  // Property IDs 0x7000 to 0x7004 map to state indexes 0 to 4, so 0x7002 sets index 2; any other
  // ID is ignored.
  if (propertyId >= 0x7000 && propertyId <= 0x7004)
    CPresentBaseCtx::SetState(static_cast<int>(propertyId - 0x7000), state);
}

int CPresentShapeCtx::Assign(CPresentShape* shape) {
  // This and the following pointer overloads return 0 for null and otherwise 1, except IsEqual,
  // which passes on the comparison result.
  if (!shape) return 0;
  AssignValue(*shape);
  return 1;
}

int CPresentShapeCtx::Apply(CPresentShape* target) {
  if (!target) return 0;
  Apply(*target);
  return 1;
}

int CPresentShapeCtx::Merge(CPresentShape* shape) {
  if (!shape) return 0;
  Merge(*shape);
  return 1;
}

int CPresentShapeCtx::IsEqual(CPresentShape* shape) { return shape ? IsEqual(*shape) : 0; }

// Gives this context's line the fill of the shape's line entry, then interns the context's line
// and makes v.lineID name the result; returns -1 for a null shape or a failed line intern.
int CPresentShapeCtx::TakeLineFill(CPresentShape* shape) {
  if (!shape) return -1;
  const CPresentLine* theirs = PresentLineTable().GetEntry(shape->v.lineID);
  const CPresentFill* theirFill = theirs ? PresentFillTable().GetEntry(theirs->v.fillID) : nullptr;
  if (theirFill) {
    const int32_t fillId = PresentFillTable().Intern(*theirFill);
    // A failed fill intern leaves the line with its own fill, and the method goes on.
    if (fillId >= 0) {
      PresentFillTable().Release(line.v.fillID);
      line.v.fillID = static_cast<uint16_t>(fillId);
    }
  }
  // Each new ID is interned before the old one is released, so when both are the same entry it is
  // not released before being taken again.
  const int32_t lineId = PresentLineTable().Intern(static_cast<const CPresentLine&>(line));
  if (lineId < 0) return -1;
  PresentLineTable().Release(v.lineID);
  v.lineID = static_cast<uint16_t>(lineId);
  return 1;
}
