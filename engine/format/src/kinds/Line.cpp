// The line format: values holding a fill reference, record and XML forms, context.
#include <plastrum/format/PresentLine.h>

#include <plastrum/format/FormatRecord.h>
#include <plastrum/format/ShapeMapper.h>
#include <plastrum/format/StyleSlot.h>
#include <plastrum/format/XmlConventions.h>

#include <plastrum/format/FormatFields.h>
#include "NestedFields.h"
#include "KindTable.h"

namespace {

using Present::Fields::Field;

// Index 0 is the fill and the rest are plain fields. The Fields helpers walk this table to
// compare, copy, store, load, apply and merge. The context's states_ are indexed the same way, so
// IsCommon(0) asks about the fill.
const Field kLineFields[10] = {
    KX2_NESTED_FIELD,  // the fill, as a nested context
    KX2_FIELD(LineFields, width, I32, Kx2::kValueInt32),
    KX2_FIELD(LineFields, compoundType, U8, Kx2::kValueUInt8),
    KX2_FIELD(LineFields, dashType, U8, Kx2::kValueUInt8),
    KX2_FIELD(LineFields, capType, U8, Kx2::kValueUInt8),
    KX2_FIELD(LineFields, joinType, U8, Kx2::kValueUInt8),
    KX2_FIELD(LineFields, beginArrowType, U8, Kx2::kValueUInt8),
    KX2_FIELD(LineFields, beginArrowSize, U8, Kx2::kValueUInt8),
    KX2_FIELD(LineFields, endArrowType, U8, Kx2::kValueUInt8),
    KX2_FIELD(LineFields, endArrowSize, U8, Kx2::kValueUInt8),
};

// Pairs an XML attribute name with the vocabulary table that turns one byte code into a word and
// back.
struct CodeName {
  const char16_t* name;
  const Present::VocabularyTable* table;
};
// Entry i describes Codes(f)[i], so the order must match the eight byte fields from compoundType
// to endArrowSize. The begin and end arrows share the same two vocabularies.
const CodeName kCodes[8] = {
    {u"m:compoundType", &Present::Vocabulary::LineCompound}, {u"m:dashType", &Present::Vocabulary::LineDash},
    {u"m:capType", &Present::Vocabulary::LineCap},           {u"m:joinType", &Present::Vocabulary::LineJoin},
    {u"m:beginArrowType", &Present::Vocabulary::ArrowType},  {u"m:beginArrowSize", &Present::Vocabulary::ArrowSize},
    {u"m:endArrowType", &Present::Vocabulary::ArrowType},    {u"m:endArrowSize", &Present::Vocabulary::ArrowSize},
};

// Treats the eight one-byte codes as an array that starts at compoundType. Only the static_assert
// below makes indexing 0 to 7 valid.
uint8_t* Codes(LineFields& f) { return &f.compoundType; }

// Writes or reads width and then the eight codes in array order. The loop stops at the first
// failed transfer and returns 0.
int XferBody(CKx2DataBlock& archive, LineFields& f) {
  int ok = Present::Xfer(archive, f.width);
  for (int i = 0; ok && i < 8; ++i) ok = Present::Xfer(archive, Codes(f)[i]);
  return ok;
}

}  // namespace

// A span of 7 bytes from compoundType to endArrowSize means the eight one-byte codes sit with no
// gap. Codes(f)[i] depends on that.
static_assert(offsetof(LineFields, endArrowSize) - offsetof(LineFields, compoundType) == 7,
              "the eight codes lie together");

// The bases are built fresh and the value comes through AssignValue, so the fill reference is
// taken through SetFill rather than copied as a bare identifier.
CPresentLine::CPresentLine(const CPresentLine& other) : CPresentUnknown(), CKx2ShapeRefCnt() { AssignValue(other); }

// Assigning fill 0 gives up the reference this value holds on its fill entry.
CPresentLine::~CPresentLine() {
  SetFill(*this, 0);
  styleSlot = -1;
}

// Uses fill entry 1, width 200 and both arrow sizes 4. Every other field keeps its
// default-constructed value.
CPresentLine CPresentLine::StandardEntry() {
  CPresentLine line;
  SetFill(line, 1);
  line.v.width = 200;
  line.v.beginArrowSize = 4;
  line.v.endArrowSize = 4;
  return line;
}

// Every change to fillID goes through the fill table's Assign, which moves the reference from the
// old entry to the new one.
void CPresentLine::SetFill(CPresentLine& value, uint32_t id) { PresentFillTable().Assign(value.v.fillID, id); }

// Compares the two values field by field, as kLineFields lists them.
bool CPresentLine::EqualFields(const CPresentLine& a, const CPresentLine& b) {
  return Present::Fields::AllSame(&a.v, &b.v, kLineFields);
}

// The fill is set first so its reference moves, then the listed fields are copied. Always returns
// 1.
int CPresentLine::AssignValue(const CPresentLine& other) {
  SetFill(*this, other.v.fillID);
  Present::Fields::CopyAll(&v, &other.v, kLineFields);
  return 1;
}

// Gives up the fill reference and frees this value's style record slot.
void CPresentLine::ClearEntry() {
  SetFill(*this, 0);
  Present::FreeStyleRecord(Present::StyleKind::Line, styleSlot);
}

// Packs the eight codes into one word with compoundType in the top byte. For example, compoundType
// 1 with the other codes 0 gives 0x0100000000000000. Width is hashed by its bit pattern, so
// negative widths still hash.
uint64_t CPresentLine::HashValue() const {
  Present::ValueHash h;
  h.Add(v.fillID).Add(static_cast<uint32_t>(v.width));
  uint64_t codes = 0;
  for (int i = 0; i < 8; ++i) codes = codes << 8 | (&v.compoundType)[i];
  return h.Add(codes).Get();
}

// Builds a line context from this value and lets it write the properties to the sink.
BOOL CPresentLine::ExportToSink(IKx2PropertyObject* sink) {
  return Present::ExportThroughContext<CPresentLineCtx>(*this, sink);
}

IPresentFill* CPresentLine::GetFill() { return PresentFillTable().GetEntry(v.fillID); }

// The record holds the fill word, then width, then the eight codes. The fill identifier passes
// through the archive's mapper in both directions.
int CPresentLine::ExchangeMapped(CKx2DataBlock& archive) {
  Present::RecordScope record(archive, kRecordTag);
  if (!record.ok()) return 0;
  IKx2ShapeMapperCtx* mapper = Present::ArchiveMapper(archive);
  // When writing, this is the mapped-out identifier. When reading, the value read replaces it.
  uint32_t fill = Present::MappedFieldOut(mapper, Present::kKindFill, v.fillID);
  int ok = Present::Xfer(archive, fill);
  // When reading, the file's identifier is mapped in before it is assigned, so the reference lands
  // on the fill entry used in this session.
  if (record.reading()) SetFill(*this, Present::MappedFieldIn(mapper, Present::kKindFill, fill));
  ok = ok && XferBody(archive, v);
  // End runs even after a failed transfer, so the record is always closed.
  return record.End() && ok ? 1 : 0;
}

// The record holds the fill word and the body. When the fill word is non-zero, the whole fill
// value follows after the record. When reading, the word serves only as a presence flag.
// ReadEmbedded interns the fill value and sets v.fillID itself.
int CPresentLine::ExchangeEmbedded(CKx2DataBlock& archive) {
  Present::RecordScope record(archive, kRecordTag);
  if (!record.ok()) return 0;
  uint32_t fill = v.fillID;
  int ok = Present::Xfer(archive, fill) && XferBody(archive, v);
  ok = record.End() && ok;
  // A zero fill word means no nested fill value was written, so none is read.
  if (!ok || fill == 0) return ok ? 1 : 0;
  return record.reading() ? Present::Nested::ReadEmbedded(archive, PresentFillTable(), v.fillID)
                          : Present::Nested::WriteEmbedded(archive, PresentFillTable(), v.fillID);
}

// Writing builds one element with the fill identifier mapped out, width as a length and the eight
// codes as vocabulary words. Reading finds the element by name and index.
int CPresentLine::ExchangeXml(ShapeXmlArchive& archive, int32_t index) {
  using namespace Present::ShapeXml;
  IKx2ShapeMapperCtx* mapper = Present::XmlMapper(archive);
  if (!archive.IsReading()) {
    IKX2XMLElement* element = BeginValueElement(archive, kElementName, index);
    if (!element) return 0;
    char16_t text[16];
    Present::FormatIdAttribute(text, mapper, Present::kKindFill, v.fillID);
    SetAttribute(archive, element, u"m:fillID", text);
    SetAttribute(archive, element, u"m:width", FormatLength(archive, v.width));
    for (int i = 0; i < 8; ++i) WriteVocabulary(archive, element, kCodes[i].name, *kCodes[i].table, Codes(v)[i]);
    AppendToCurrent(archive, element);
    return 1;
  }
  Present::XmlRef<IKX2XMLElement> element(FindValueElement(archive, kElementName, index));
  if (!element) return 0;
  // When reading, the fill is reassigned whatever the attribute holds.
  SetFill(*this, Present::ParseIdAttribute(element->GetAttribute(u"m:fillID"), mapper, Present::kKindFill));
  // Width is changed only when the attribute is present.
  if (const char16_t* t = element->GetAttribute(u"m:width")) v.width = ParseLength(t);
  // Each code is read with 0 passed as the fallback value.
  for (int i = 0; i < 8; ++i) Codes(v)[i] = ReadVocabulary(archive, element.get(), kCodes[i].name, *kCodes[i].table, 0);
  return 1;
}

// ---- Context ---------------------------------------------------------------------------------

CPresentLineCtx::CPresentLineCtx(const CPresentLine& value) : CPresentFormatCtx(value) {
  // The nested fill context starts from the fill entry the line names, if that entry is found.
  if (const CPresentFill* e = PresentFillTable().GetEntry(v.fillID)) fill.ResetFrom(*e);
}

CPresentLineCtx::CPresentLineCtx(const CPresentLineCtx& other) : CPresentFormatCtx(other), fill(other.fill) {}

// Fails with 0 on a null host. The fill is stored as a nested property of the fill class only when
// its state is common. The plain fields follow, guided by their states.
int CPresentLineCtx::Store(IKx2PropertyObject* host) {
  if (!host) return 0;
  BeginStore(host);
  if (IsCommon(0) && !StoreNested(host, 0, Kx2::kPropertyClassFill, fill)) return 0;
  return Present::Fields::Store(host, &v, states_.data(), kLineFields);
}

// Loads the nested fill first, then the plain fields. The return value is the result of the nested
// load. With a null host it returns 1 and reports that nothing was found.
int CPresentLineCtx::Load(IKx2PropertyObject* host, int* nothingFound) {
  bool found = false, any = false;
  int ok = 1;
  if (host) {
    ok = LoadNested(host, 0, fill, PresentFillTable(), v.fillID, &found);
    any = Present::Fields::Load(host, &v, states_.data(), kLineFields);
  }
  // Reports 1 only when neither the fill nor any plain field was found.
  if (nothingFound) *nothingFound = found || any ? 0 : 1;
  return ok;
}

// The fill is applied to the target only when its state is common. Each plain field is applied
// according to its own state.
void CPresentLineCtx::Apply(CPresentLine& target) {
  Present::Nested::Apply(IsCommon(0), PresentFillTable(), target.v.fillID, fill);
  Present::Fields::Apply(&target.v, &v, states_.data(), kLineFields);
}

// Merges the fill identifiers and the fill context for state 0, then each plain field into its
// state.
void CPresentLineCtx::Merge(const CPresentLine& value) {
  Present::Nested::Merge(*this, 0, PresentFillTable(), v.fillID, value.v.fillID, fill);
  Present::Fields::Merge(&v, &value.v, states_.data(), kLineFields);
}

// Both the fill and the plain fields must match, each checked under its state.
int CPresentLineCtx::IsEqual(const CPresentLine& value) {
  return Present::Nested::Equal(IsCommon(0), PresentFillTable(), value.v.fillID, fill) &&
                 Present::Fields::Equal(&v, &value.v, states_.data(), kLineFields)
             ? 1
             : 0;
}

// Exchanges the states and the embedded value, then rebuilds the nested fill context from the fill
// entry the line now names.
int CPresentLineCtx::Archive(CKx2DataBlock& archive) {
  const int ok = ArchiveWithStates(archive, kStatesTag, [this](CKx2DataBlock& ar) { return ExchangeEmbedded(ar); });
  // The nested fill context follows the fill the line now names (entry 0 for none), with
  // every state common.
  if (const CPresentFill* e = PresentFillTable().GetEntry(v.fillID)) {
    // A fresh context made from the entry has every state common. It is copied over the old one.
    CPresentFillCtx fresh(*e);
    CPresentFillCtx::CopyFrom(fill, fresh);
  }
  return ok;
}

// Copies the value, then the states, then the nested fill context. Stops with 0 if the value copy
// fails.
int CPresentLineCtx::CopyFrom(CPresentLineCtx& target, const CPresentLineCtx& source) {
  if (!target.AssignValue(source)) return 0;
  target.states_ = source.States();
  return CPresentFillCtx::CopyFrom(target.fill, source.fill);
}

// Every state becomes common, and the fill context is rebuilt from the current fill entry.
void CPresentLineCtx::ResetFrom(const CPresentLine& value) {
  AssignValue(value);
  SetAllStates(kStateCommon);
  if (const CPresentFill* e = PresentFillTable().GetEntry(v.fillID)) fill.ResetFrom(*e);
}

// ---- Table -------------------------------------------------------------------------------------

CKx2ShapeTbl<CPresentLine>& PresentLineTable() { return Present::KindTable<CPresentLine>(Present::kKindLine); }

// Hands the default value as the empty entry and StandardEntry as the standard one to the table's
// fixed entries.
int InitLineTable() {
  const CPresentLine empty;
  const CPresentLine standard = CPresentLine::StandardEntry();
  return PresentLineTable().InitFixedEntries(empty, &standard);
}

int32_t FreeLineTable() { return PresentLineTable().FreeShapeTable(); }
