// The shape style: five interned format identifiers, their mapped, value and XML forms.
#include <plastrum/format/PresentShape.h>

#include <plastrum/format/FormatRecord.h>
#include <plastrum/format/ShapeMapper.h>
#include <plastrum/format/StyleSlot.h>
#include <plastrum/format/XmlConventions.h>

#include "NestedFields.h"
#include "KindTable.h"

namespace {

// One of the five formats: its kind code and where the shape holds it.
struct Slot {
  // The kind code that picks the table and the mapper's kind.
  uint32_t kind;
  // Member pointer to the 16-bit identifier inside ShapeIds.
  uint16_t ShapeIds::*id;
  // Attribute name used in XML.
  const char16_t* attribute;
};
const Slot kFill{Present::kKindFill, &ShapeIds::fillID, u"m:fillID"};
const Slot kLine{Present::kKindLine, &ShapeIds::lineID, u"m:lineID"};
const Slot kShadow{Present::kKindShadow, &ShapeIds::shadowID, u"m:shadowID"};
const Slot kPicture{Present::kKindPicture, &ShapeIds::pictureID, u"m:pictureID"};
const Slot k3D{Present::kKind3DFormat, &ShapeIds::format3DID, u"m:format3DID"};

// The mapped record and the presence words; the values that follow the presence words;
// the XML attributes.
const Slot* const kMappedOrder[5] = {&kFill, &kLine, &kShadow, &k3D, &kPicture};
// Picture comes before 3D here but after it in kMappedOrder. A record written in one order cannot
// be read in the other.
const Slot* const kValueOrder[5] = {&kFill, &kLine, &kShadow, &kPicture, &k3D};
const Slot* const kXmlOrder[5] = {&kFill, &kLine, &kShadow, &kPicture, &k3D};

// Assigns an identifier of the slot's kind with references.
void AssignId(ShapeIds& ids, const Slot& slot, uint32_t id) {
  uint16_t& field = ids.*slot.id;
  // An unknown kind leaves the field unchanged.
  switch (slot.kind) {
    case Present::kKindLine:
      PresentLineTable().Assign(field, id);
      break;
    case Present::kKindFill:
      PresentFillTable().Assign(field, id);
      break;
    case Present::kKindShadow:
      PresentShadowTable().Assign(field, id);
      break;
    case Present::kKindPicture:
      PresentPictureTable().Assign(field, id);
      break;
    case Present::kKind3DFormat:
      Present3DFormatTable().Assign(field, id);
      break;
    default:
      break;
  }
}

// A value of the slot's kind in its embedded form: written from the entry, or read, interned
// and assigned.
int ExchangeValue(CKx2DataBlock& archive, ShapeIds& ids, const Slot& slot) {
  uint16_t& field = ids.*slot.id;
  const bool reading = archive.IsReading();
  // An unknown kind returns 0 and fails the exchange.
  switch (slot.kind) {
    case Present::kKindLine:
      return reading ? Present::Nested::ReadEmbedded(archive, PresentLineTable(), field)
                     : Present::Nested::WriteEmbedded(archive, PresentLineTable(), field);
    case Present::kKindFill:
      return reading ? Present::Nested::ReadEmbedded(archive, PresentFillTable(), field)
                     : Present::Nested::WriteEmbedded(archive, PresentFillTable(), field);
    case Present::kKindShadow:
      return reading ? Present::Nested::ReadEmbedded(archive, PresentShadowTable(), field)
                     : Present::Nested::WriteEmbedded(archive, PresentShadowTable(), field);
    case Present::kKindPicture:
      return reading ? Present::Nested::ReadEmbedded(archive, PresentPictureTable(), field)
                     : Present::Nested::WriteEmbedded(archive, PresentPictureTable(), field);
    case Present::kKind3DFormat:
      return reading ? Present::Nested::ReadEmbedded(archive, Present3DFormatTable(), field)
                     : Present::Nested::WriteEmbedded(archive, Present3DFormatTable(), field);
    default:
      return 0;
  }
}

}  // namespace

// Goes through AssignValue so each of the five entries gets a reference of its own.
CPresentShape::CPresentShape(const CPresentShape& other) : CPresentUnknown(), CKx2ShapeRefCnt() { AssignValue(other); }

// Gives back the reference on each of the five entries, then zeroes the identifiers.
CPresentShape::~CPresentShape() {
  Present3DFormatTable().Release(v.format3DID);
  PresentPictureTable().Release(v.pictureID);
  PresentShadowTable().Release(v.shadowID);
  PresentFillTable().Release(v.fillID);
  PresentLineTable().Release(v.lineID);
  v = ShapeIds{};
  styleSlot = -1;
}

// A non-zero flag gives line and fill entry 1, and 0 gives none. Shadow, picture and 3D always
// become 0. Always returns 1.
int CPresentShape::SetDefault(int flag) {
  PresentLineTable().Assign(v.lineID, flag ? 1 : 0);
  PresentFillTable().Assign(v.fillID, flag ? 1 : 0);
  PresentShadowTable().Assign(v.shadowID, 0);
  PresentPictureTable().Assign(v.pictureID, 0);
  Present3DFormatTable().Assign(v.format3DID, 0);
  return 1;
}

// Drops all five references, then frees the style record slot.
void CPresentShape::Clear() {
  PresentFillTable().Assign(v.fillID, 0);
  PresentLineTable().Assign(v.lineID, 0);
  PresentShadowTable().Assign(v.shadowID, 0);
  PresentPictureTable().Assign(v.pictureID, 0);
  Present3DFormatTable().Assign(v.format3DID, 0);
  Present::FreeStyleRecord(Present::StyleKind::Shape, styleSlot);
}

// Compares identifiers only. Unlike IsEqual, two different line identifiers always differ here.
bool CPresentShape::IsSameValue(const CPresentShape& other) const {
  return v.lineID == other.v.lineID && v.fillID == other.v.fillID && v.shadowID == other.v.shadowID &&
         v.pictureID == other.v.pictureID && v.format3DID == other.v.format3DID;
}

int CPresentShape::AssignValue(const CPresentShape& other) {
  PresentFillTable().Assign(v.fillID, other.v.fillID);
  PresentLineTable().Assign(v.lineID, other.v.lineID);
  PresentShadowTable().Assign(v.shadowID, other.v.shadowID);
  PresentPictureTable().Assign(v.pictureID, other.v.pictureID);
  Present3DFormatTable().Assign(v.format3DID, other.v.format3DID);
  return 1;
}

uint64_t CPresentShape::HashValue() const {
  return Present::ValueHash().Add(v.lineID).Add(v.fillID).Add(v.shadowID).Add(v.pictureID).Add(v.format3DID).Get();
}

BOOL CPresentShape::ExportToSink(IKx2PropertyObject* sink) {
  return Present::ExportThroughContext<CPresentShapeCtx>(*this, sink);
}

IPresentLine* CPresentShape::GetLine() { return PresentLineTable().GetEntry(v.lineID); }
IPresentFill* CPresentShape::GetFill() { return PresentFillTable().GetEntry(v.fillID); }
IPresentShadow* CPresentShape::GetShadow() { return PresentShadowTable().GetEntry(v.shadowID); }
IPresentPicture* CPresentShape::GetPicture() { return PresentPictureTable().GetEntry(v.pictureID); }
IPresent3DFormat* CPresentShape::Get3DFormat() { return Present3DFormatTable().GetEntry(v.format3DID); }

// The other four identifiers must match exactly. Lines with different identifiers can still count
// as equal by value. For example, lineID 3 and 5 whose entries are IsSameValue give TRUE.
BOOL CPresentShape::IsEqual(IPresentShape* other) {
  if (!other) return FALSE;
  const auto& o = static_cast<const CPresentShape&>(*other);
  if (v.fillID != o.v.fillID || v.shadowID != o.v.shadowID || v.pictureID != o.v.pictureID ||
      v.format3DID != o.v.format3DID)
    return FALSE;
  if (v.lineID == o.v.lineID) return TRUE;
  const CPresentLine* a = PresentLineTable().GetEntry(v.lineID);
  const CPresentLine* b = PresentLineTable().GetEntry(o.v.lineID);
  return a && b && a->IsSameValue(*b) ? TRUE : FALSE;
}

// Registers what the nested formats refer to first: the fill's references, the line's fill and its
// references, the shadow colour, the picture's references and the 3D colours. The five identifiers
// of the shape follow. A null mapper registers nothing.
void CPresentShape::CollectIds(IKx2ShapeMapperCtx* mapper) {
  if (!mapper) return;
  if (v.fillID)
    if (const CPresentFill* fill = PresentFillTable().GetEntry(v.fillID)) fill->ReportReferences(mapper);
  if (v.lineID) {
    if (const CPresentLine* line = PresentLineTable().GetEntry(v.lineID); line && line->v.fillID) {
      if (const CPresentFill* fill = PresentFillTable().GetEntry(line->v.fillID)) fill->ReportReferences(mapper);
      mapper->Register(Present::kKindFill, line->v.fillID);
    }
  }
  if (v.shadowID)
    if (const CPresentShadow* shadow = PresentShadowTable().GetEntry(v.shadowID); shadow && shadow->v.color.colorId)
      mapper->Register(Present::kKindColor, shadow->v.color.colorId);
  if (v.pictureID)
    if (const CPresentPicture* picture = PresentPictureTable().GetEntry(v.pictureID)) picture->ReportReferences(mapper);
  if (v.format3DID) {
    if (const CPresent3DFormat* f = Present3DFormatTable().GetEntry(v.format3DID)) {
      if (f->v.depthColor.colorId) mapper->Register(Present::kKindColor, f->v.depthColor.colorId);
      if (f->v.contourColor.colorId) mapper->Register(Present::kKindColor, f->v.contourColor.colorId);
    }
  }
  // The shape's own non-zero identifiers are registered after everything they refer to.
  for (const Slot* slot : {&kFill, &kLine, &kShadow, &kPicture, &k3D})
    if (v.*slot->id) mapper->Register(slot->kind, v.*slot->id);
}

// Returns 0 on a null archive or on any exception from the exchange.
int CPresentShape::ArchiveIds(CKx2DataBlock* archive) {
  if (!archive) return 0;
  // The archive's throw mode ends the exchange here: no exception leaves the library.
  try {
    return MapIds(*archive);
  } catch (...) {
    return 0;
  }
}

// Each slot in kMappedOrder travels as a signed 32-bit word, with -1 for no entry. When reading,
// -1 assigns 0. Any other word is mapped in and assigned with a reference.
int CPresentShape::MapIds(CKx2DataBlock& archiveRef) {
  CKx2DataBlock* archive = &archiveRef;
  Present::RecordScope record(*archive, kRecordTag);
  if (!record.ok()) return 0;
  IKx2ShapeMapperCtx* mapper = Present::ArchiveMapper(*archive);
  int ok = 1;
  for (const Slot* slot : kMappedOrder) {
    const uint16_t id = v.*slot->id;
    int32_t word = id == 0 ? -1 : static_cast<int32_t>(Present::MapIdOut(mapper, slot->kind, id));
    // Putting ok last keeps every word in step after a failure. Assignment stops once anything has
    // failed.
    ok = Present::Xfer(*archive, word) && ok;
    if (record.reading() && ok)
      AssignId(v, *slot, word == -1 ? 0 : Present::MapIdIn(mapper, slot->kind, static_cast<uint32_t>(word)));
  }
  return record.End() && ok ? 1 : 0;
}

// A presence record holds the five identifiers in kMappedOrder. After the record, the full value
// of each present slot follows in kValueOrder. When reading, only whether a word is non-zero
// matters.
int CPresentShape::ExchangeValues(CKx2DataBlock& archive) {
  uint32_t presence[5];
  {
    Present::RecordScope record(archive, kRecordTag);
    if (!record.ok()) return 0;
    int ok = 1;
    for (int i = 0; i < 5; ++i) {
      // When writing, each word is the current identifier. When reading, it is replaced by the
      // file's word.
      presence[i] = v.*kMappedOrder[i]->id;
      ok = Present::Xfer(archive, presence[i]) && ok;
    }
    if (!record.End() || !ok) return 0;
  }
  // Finds a slot's presence word by its place in kMappedOrder, since the values follow a different
  // order. For example, kPicture is word 4 but the fourth value.
  auto present = [&](const Slot* slot) {
    for (int i = 0; i < 5; ++i)
      if (kMappedOrder[i] == slot) return presence[i] != 0;
    return false;
  };
  int ok = 1;
  for (const Slot* slot : kValueOrder)
    if (ok && present(slot)) ok = ExchangeValue(archive, v, *slot);
  return ok;
}

// Returns 0 on a null archive or on any exception from the exchange.
int CPresentShape::ArchiveValues(CKx2DataBlock* archive) {
  if (!archive) return 0;
  try {
    return ExchangeValues(*archive);
  } catch (...) {
    return 0;
  }
}

// Writing gives all five identifiers as mapped-out attributes in kXmlOrder. Reading reassigns all
// five from the element found by name and index.
int CPresentShape::ExchangeXml(ShapeXmlArchive* archive, int32_t index) {
  using namespace Present::ShapeXml;
  if (!archive) return 0;
  IKx2ShapeMapperCtx* mapper = Present::XmlMapper(*archive);
  if (!archive->IsReading()) {
    // The element is made with CreateElement, so index is not used when writing.
    IKX2XMLElement* element = CreateElement(*archive, kElementName);
    if (!element) return 0;
    char16_t text[16];
    for (const Slot* slot : kXmlOrder) {
      Present::FormatIdAttribute(text, mapper, slot->kind, v.*slot->id);
      SetAttribute(*archive, element, slot->attribute, text);
    }
    AppendToCurrent(*archive, element);
    return 1;
  }
  Present::XmlRef<IKX2XMLElement> element(FindValueElement(*archive, kElementName, index));
  // A missing element is not an error. The shape keeps its identifiers and the result is 1.
  if (!element) return 1;
  for (const Slot* slot : kXmlOrder)
    AssignId(v, *slot, Present::ParseIdAttribute(element->GetAttribute(slot->attribute), mapper, slot->kind));
  return 1;
}

CKx2ShapeTbl<CPresentShape>& PresentShapeTable() { return Present::KindTable<CPresentShape>(Present::kKindShape); }

// The standard entry points at line entry 1 and fill entry 1. The empty entry points at nothing.
int InitShapeTable() {
  CPresentShape empty, standard;
  standard.SetDefault(1);
  return PresentShapeTable().InitFixedEntries(empty, &standard);
}

int32_t FreeShapeStyleTable() { return PresentShapeTable().FreeShapeTable(); }
