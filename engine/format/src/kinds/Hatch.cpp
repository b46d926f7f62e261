// The hatch format: values, record and XML forms, context.
#include <plastrum/format/PresentHatch.h>

#include <plastrum/format/FormatRecord.h>
#include <plastrum/format/PresentFill.h>
#include <plastrum/format/ShapeMapper.h>
#include <plastrum/format/StyleSlot.h>
#include <plastrum/format/XmlConventions.h>

#include <plastrum/format/FormatFields.h>
#include "KindTable.h"

namespace {

using Present::Fields::Field;

// Fields in style, foreColor, backColor, rotateWith order. AllSame and PlainFields walk this
// table.
const Field kHatchFields[4] = {
    KX2_FIELD(HatchFields, style, U8, Kx2::kValueUInt8),
    KX2_FIELD(HatchFields, foreColor, Color, Kx2::kValueUInt64),
    KX2_FIELD(HatchFields, backColor, Color, Kx2::kValueUInt64),
    KX2_FIELD(HatchFields, rotateWith, U8, Kx2::kValueUInt8),
};

}  // namespace

// style is always 0. With flag 0 both colours are default-constructed and rotateWith is 0.
// Otherwise they are scheme colours 0 and 1 and rotateWith is 1.
int CPresentHatch::SetDefault(CPresentHatch& value, int flag) {
  value.v.style = 0;
  value.v.foreColor = flag ? PresentColorRef::SchemeColor(0) : PresentColorRef();
  value.v.backColor = flag ? PresentColorRef::SchemeColor(1) : PresentColorRef();
  value.v.rotateWith = flag ? 1 : 0;
  return 1;
}

// Interns value in the hatch table. A negative id returns 0 and leaves fill unchanged. Otherwise
// the fill's previous hatch id is released and the new id is stored, narrowed to uint16.
int CPresentHatch::InternForFill(const CPresentHatch& value, CPresentFill& fill) {
  const int32_t id = PresentHatchTable().Intern(value);
  if (id < 0) return 0;
  PresentHatchTable().Release(fill.v.hatchID);
  fill.v.hatchID = static_cast<uint16_t>(id);
  return 1;
}

auto CPresentHatch::PlainFields() -> const Present::Fields::Field (&)[4] { return kHatchFields; }

bool CPresentHatch::IsSameValue(const CPresentHatch& other) const {
  return Present::Fields::AllSame(&v, &other.v, kHatchFields);
}

// Chains the four fields in table order.
uint64_t CPresentHatch::HashValue() const {
  return Present::ValueHash().Add(v.style).Add(v.foreColor).Add(v.backColor).Add(v.rotateWith).Get();
}

void CPresentHatch::ClearEntry() { Present::FreeStyleRecord(Present::StyleKind::Hatch, styleSlot); }

BOOL CPresentHatch::ExportToSink(IKx2PropertyObject* sink) {
  return Present::ExportThroughContext<CPresentHatchCtx>(*this, sink);
}

// Registers each non-zero colour id with the mapper as a colour reference.
void CPresentHatch::ReportReferences(IKx2ShapeMapperCtx* mapper) const {
  if (!mapper) return;
  if (v.foreColor.colorId) mapper->Register(Present::kKindColor, v.foreColor.colorId);
  if (v.backColor.colorId) mapper->Register(Present::kKindColor, v.backColor.colorId);
}

// Style, both colours mapped, then rotateWith, inside a kRecordTag record. End runs even when a
// transfer fails.
int CPresentHatch::ExchangeMapped(CKx2DataBlock& archive) {
  Present::RecordScope record(archive, kRecordTag);
  if (!record.ok()) return 0;
  const int ok = Present::Xfer(archive, v.style) && v.foreColor.ExchangeMapped(archive) &&
                 v.backColor.ExchangeMapped(archive) && Present::Xfer(archive, v.rotateWith);
  return record.End() && ok ? 1 : 0;
}

// Raw fields first, then the repeated-colour blocks for foreground and then background, each
// flagged by a non-zero colorId.
int CPresentHatch::ExchangeEmbedded(CKx2DataBlock& archive) {
  Present::RecordScope record(archive, kRecordTag);
  if (!record.ok()) return 0;
  const int ok = Present::Xfer(archive, v.style) && v.foreColor.Exchange(archive) && v.backColor.Exchange(archive) &&
                 Present::Xfer(archive, v.rotateWith) &&
                 Present::XferRepeatedColor(archive, v.foreColor, v.foreColor.colorId != 0) &&
                 Present::XferRepeatedColor(archive, v.backColor, v.backColor.colorId != 0);
  return record.End() && ok ? 1 : 0;
}

int CPresentHatch::ExchangeXml(ShapeXmlArchive& archive, int32_t index) {
  using namespace Present::ShapeXml;
  if (!archive.IsReading()) {
    IKX2XMLElement* element = BeginValueElement(archive, kElementName, index);
    if (!element) return 0;
    // The position written first gives way to the style's name.
    WriteVocabulary(archive, element, u"m:id", Present::Vocabulary::HatchStyle, v.style);
    // A 16-character buffer holds the formatted rotateWith.
    char16_t text[16];
    FormatInt(text, v.rotateWith);
    SetAttribute(archive, element, u"m:rotateWith", text);
    // Both colours are written as children of the value element through archive.current, which is
    // then restored.
    IKX2XMLElement* saved = archive.current;
    archive.current = element;
    v.foreColor.ExchangeXml(archive, u"m:foreColor");
    v.backColor.ExchangeXml(archive, u"m:backColor");
    archive.current = saved;
    AppendToCurrent(archive, element);
    return 1;
  }
  Present::XmlRef<IKX2XMLElement> element(FindValueElement(archive, kElementName, index));
  if (!element) return 0;
  // style falls back to 0, and rotateWith is cleared before parsing so an earlier value does not
  // survive a missing attribute.
  v.style = ReadVocabulary(archive, element.get(), u"m:id", Present::Vocabulary::HatchStyle, 0);
  v.rotateWith = 0;
  ParseByte(element->GetAttribute(u"m:rotateWith"), &v.rotateWith);
  // The same swap of current as on write, so the colours are read from the value element.
  IKX2XMLElement* saved = archive.current;
  archive.current = element.get();
  v.foreColor.ExchangeXml(archive, u"m:foreColor");
  v.backColor.ExchangeXml(archive, u"m:backColor");
  archive.current = saved;
  return 1;
}

CKx2ShapeTbl<CPresentHatch>& PresentHatchTable() { return Present::KindTable<CPresentHatch>(Present::kKindHatch); }

// Both fixed entries come from SetDefault, with flags 0 and 1.
int InitHatchTable() {
  CPresentHatch empty, standard;
  CPresentHatch::SetDefault(empty, 0);
  CPresentHatch::SetDefault(standard, 1);
  return PresentHatchTable().InitFixedEntries(empty, &standard);
}

int32_t FreeHatchTable() { return PresentHatchTable().FreeShapeTable(); }
