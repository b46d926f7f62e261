// The texture format: values holding a picture reference, record and XML forms, context.
#include <plastrum/format/PresentTexture.h>

#include <plastrum/format/FormatRecord.h>
#include <plastrum/format/ShapeMapper.h>
#include <plastrum/format/StyleSlot.h>
#include <plastrum/format/XmlConventions.h>

#include <plastrum/format/FormatFields.h>
#include "KindTable.h"

namespace {

using Present::Fields::Field;

// Entry 0 stands for the nested picture and entries 1 to 13 are the scalar fields in record order;
// the same table drives comparing, copying, hashing, storing and loading, and state index 0 is the
// picture's.
const Field kTextureFields[14] = {
    KX2_NESTED_FIELD,  // the picture, as a nested context
    KX2_FIELD(TextureFields, mode, U8, Kx2::kValueUInt8),
    KX2_FIELD(TextureFields, offsetX, I32, Kx2::kValueInt32),
    KX2_FIELD(TextureFields, scaleX, U16, Kx2::kValueInt16),
    KX2_FIELD(TextureFields, offsetY, I32, Kx2::kValueInt32),
    KX2_FIELD(TextureFields, scaleY, U16, Kx2::kValueInt16),
    KX2_FIELD(TextureFields, alignment, U8, Kx2::kValueUInt8),
    KX2_FIELD(TextureFields, mirrorType, U8, Kx2::kValueUInt8),
    KX2_FIELD(TextureFields, offsetLeft, U16, Kx2::kValueInt16),
    KX2_FIELD(TextureFields, offsetRight, U16, Kx2::kValueInt16),
    KX2_FIELD(TextureFields, offsetTop, U16, Kx2::kValueInt16),
    KX2_FIELD(TextureFields, offsetBottom, U16, Kx2::kValueInt16),
    KX2_FIELD(TextureFields, transparency, U16, Kx2::kValueInt16),
    KX2_FIELD(TextureFields, rotateWith, U8, Kx2::kValueUInt8),
};

// Returns null when the ID has no entry in the picture table.
const CPresentPicture* PictureEntry(uint32_t id) { return PresentPictureTable().GetEntry(id); }

// Everything from the mode on, in record order.
int XferBody(CKx2DataBlock& archive, TextureFields& f) {
  using Present::Xfer;
  // The same order is used for reading and writing, and the chain stops at the first failed
  // transfer.
  return Xfer(archive, f.mode) && Xfer(archive, f.offsetX) && Xfer(archive, f.scaleX) && Xfer(archive, f.offsetY) &&
         Xfer(archive, f.scaleY) && Xfer(archive, f.alignment) && Xfer(archive, f.mirrorType) &&
         Xfer(archive, f.offsetLeft) && Xfer(archive, f.offsetRight) && Xfer(archive, f.offsetTop) &&
         Xfer(archive, f.offsetBottom) && Xfer(archive, f.transparency) && Xfer(archive, f.rotateWith);
}

}  // namespace

// Both bases are default-constructed, and AssignValue then takes the picture through SetPicture so
// the table's reference count follows the copied ID.
CPresentTexture::CPresentTexture(const CPresentTexture& other) : CPresentUnknown(), CKx2ShapeRefCnt() {
  AssignValue(other);
}

// Gives back the picture reference held by this value and marks the style slot as unused.
CPresentTexture::~CPresentTexture() {
  PresentPictureTable().Release(v.pictureID);
  v.pictureID = 0;
  styleSlot = -1;
}

// Both scales are set to 1000; every other field keeps its default-constructed value.
CPresentTexture CPresentTexture::EmptyEntry() {
  CPresentTexture t;
  t.v.scaleX = 1000;
  t.v.scaleY = 1000;
  return t;
}

// Differs from EmptyEntry only in rotateWith being 1.
CPresentTexture CPresentTexture::StandardEntry() {
  CPresentTexture t = EmptyEntry();
  t.v.rotateWith = 1;
  return t;
}

void CPresentTexture::SetPicture(CPresentTexture& value, uint32_t id) {
  // Goes through the table's Assign so the reference moves from the old ID to the new one.
  PresentPictureTable().Assign(value.v.pictureID, id);
}

bool CPresentTexture::IsSameValue(const CPresentTexture& other) const {
  // The picture is compared by ID, not by the picture's contents.
  return v.pictureID == other.v.pictureID && Present::Fields::AllSame(&v, &other.v, kTextureFields);
}

int CPresentTexture::AssignValue(const CPresentTexture& other) {
  // Always returns 1.
  SetPicture(*this, other.v.pictureID);
  Present::Fields::CopyAll(&v, &other.v, kTextureFields);
  return 1;
}

// Releases the picture and then frees the style record held at styleSlot.
void CPresentTexture::ClearEntry() {
  PresentPictureTable().Release(v.pictureID);
  v.pictureID = 0;
  Present::FreeStyleRecord(Present::StyleKind::Texture, styleSlot);
}

uint64_t CPresentTexture::HashValue() const {
  Present::ValueHash h;
  h.Add(v.pictureID);
  // The loop starts at 1 to skip the nested picture entry; each scalar field is widened to 64 bits
  // and added after the picture ID, the same inputs IsSameValue compares.
  for (size_t k = 1; k < 14; ++k) h.Add(static_cast<uint64_t>(Present::Fields::GetInt(&v, kTextureFields[k])));
  return h.Get();
}

BOOL CPresentTexture::ExportToSink(IKx2PropertyObject* sink) {
  return Present::ExportThroughContext<CPresentTextureCtx>(*this, sink);
}

IPresentPicture* CPresentTexture::GetPicture() { return PresentPictureTable().GetEntry(v.pictureID); }

// The picture's own references are reported before the picture itself is registered; a zero
// picture ID reports nothing.
void CPresentTexture::ReportReferences(IKx2ShapeMapperCtx* mapper) const {
  if (!mapper) return;
  if (v.pictureID) {
    if (const CPresentPicture* picture = PictureEntry(v.pictureID)) picture->ReportReferences(mapper);
    mapper->Register(Present::kKindPicture, v.pictureID);
  }
}

int CPresentTexture::ExchangeMapped(CKx2DataBlock& archive) {
  Present::RecordScope record(archive, kRecordTag);
  if (!record.ok()) return 0;
  IKx2ShapeMapperCtx* mapper = Present::ArchiveMapper(archive);
  // The picture ID passes through the mapper on the way out and back through it on reading, and it
  // is sent ahead of the body.
  uint32_t picture = Present::MappedFieldOut(mapper, Present::kKindPicture, v.pictureID);
  int ok = Present::Xfer(archive, picture);
  if (record.reading()) SetPicture(*this, Present::MappedFieldIn(mapper, Present::kKindPicture, picture));
  ok = ok && XferBody(archive, v);
  // End is evaluated before ok, so the record is always closed, even after a failed transfer.
  return record.End() && ok ? 1 : 0;
}

int CPresentTexture::ExchangeEmbedded(CKx2DataBlock& archive) {
  Present::RecordScope record(archive, kRecordTag);
  if (!record.ok()) return 0;
  // Transferred through a local, so reading leaves v.pictureID unchanged until a picture has been
  // read and interned.
  uint32_t picture = v.pictureID;
  int ok = Present::Xfer(archive, picture) && XferBody(archive, v);
  ok = record.End() && ok;
  // A failed exchange or a zero ID means no picture record follows the texture record.
  if (!ok || picture == 0) return ok ? 1 : 0;
  if (!record.reading()) {
    const CPresentPicture* entry = PictureEntry(v.pictureID);
    // When writing, a nonzero ID whose entry is missing returns 0.
    return entry ? const_cast<CPresentPicture*>(entry)->ExchangeEmbedded(archive) : 0;
  }
  // The identifier only tells that a picture follows; the picture itself is interned.
  CPresentPicture fresh;
  if (!fresh.ExchangeEmbedded(archive)) return 0;
  // Interning the fresh picture gives the ID under which it is held; the old reference is released
  // only after that succeeds.
  const int32_t id = PresentPictureTable().Intern(fresh);
  if (id < 0) return 1;  // the table is full: the texture keeps its picture
  PresentPictureTable().Release(v.pictureID);
  v.pictureID = static_cast<uint16_t>(id);
  return 1;
}

// Writing builds one value element with textureTile and textureStretch children, releasing each
// child after it is appended; reading leaves a tile or stretch field unchanged when its attribute
// or its child element is missing.
int CPresentTexture::ExchangeXml(ShapeXmlArchive& archive, int32_t index) {
  using namespace Present::ShapeXml;
  IKx2ShapeMapperCtx* mapper = Present::XmlMapper(archive);
  char16_t text[32];
  if (!archive.IsReading()) {
    IKX2XMLElement* element = BeginValueElement(archive, kElementName, index);
    if (!element) return 0;
    WriteVocabulary(archive, element, u"m:position", Present::Vocabulary::TextureMode, v.mode);
    FormatInt(text, v.rotateWith);
    SetAttribute(archive, element, u"m:rotateWith", text);
    Present::FormatIdAttribute(text, mapper, Present::kKindPicture, v.pictureID);
    SetAttribute(archive, element, u"m:pictureID", text);
    if (IKX2XMLElement* tile = CreateElement(archive, u"m:textureTile")) {
      SetAttribute(archive, tile, u"m:offsetX", FormatLength(archive, v.offsetX));
      FormatScaled(text, v.scaleX, u"%");
      SetAttribute(archive, tile, u"m:scaleX", text);
      SetAttribute(archive, tile, u"m:offsetY", FormatLength(archive, v.offsetY));
      FormatScaled(text, v.scaleY, u"%");
      SetAttribute(archive, tile, u"m:scaleY", text);
      WriteVocabulary(archive, tile, u"m:alignment", Present::Vocabulary::TextureAlignment, v.alignment);
      WriteVocabulary(archive, tile, u"m:mirrorType", Present::Vocabulary::FlipMode, v.mirrorType);
      element->AppendChild(tile);
      tile->Release();
    }
    if (IKX2XMLElement* stretch = CreateElement(archive, u"m:textureStretch")) {
      // Values and names are kept in the same order, so value i is written under name i.
      const uint16_t values[5] = {v.offsetLeft, v.offsetRight, v.offsetTop, v.offsetBottom, v.transparency};
      const char16_t* names[5] = {u"m:offsetLeft", u"m:offsetRight", u"m:offsetTop", u"m:offsetBottom",
                                  u"m:transparency"};
      for (int i = 0; i < 5; ++i) {
        FormatScaled(text, values[i], u"%");
        SetAttribute(archive, stretch, names[i], text);
      }
      element->AppendChild(stretch);
      stretch->Release();
    }
    AppendToCurrent(archive, element);
    return 1;
  }
  Present::XmlRef<IKX2XMLElement> element(FindValueElement(archive, kElementName, index));
  if (!element) return 0;
  // Mode, alignment and mirrorType are read with 0 as the fallback, unlike the tile offsets and
  // scales.
  v.mode = ReadVocabulary(archive, element.get(), u"m:position", Present::Vocabulary::TextureMode, 0);
  // Cleared first so a missing or unparsed attribute leaves rotateWith at 0.
  v.rotateWith = 0;
  ParseByte(element->GetAttribute(u"m:rotateWith"), &v.rotateWith);
  SetPicture(*this, Present::ParseIdAttribute(element->GetAttribute(u"m:pictureID"), mapper, Present::kKindPicture));
  if (Present::XmlRef<IKX2XMLElement> tile{Present::XmlChildElement(element.get(), u"m:textureTile")}) {
    if (const char16_t* t = tile->GetAttribute(u"m:offsetX")) v.offsetX = ParseLength(t);
    // The parsed value is passed through Saturate<uint16_t> before being stored in the 16-bit
    // field.
    if (const char16_t* t = tile->GetAttribute(u"m:scaleX")) v.scaleX = Saturate<uint16_t>(ParseScaled(t));
    if (const char16_t* t = tile->GetAttribute(u"m:offsetY")) v.offsetY = ParseLength(t);
    if (const char16_t* t = tile->GetAttribute(u"m:scaleY")) v.scaleY = Saturate<uint16_t>(ParseScaled(t));
    v.alignment = ReadVocabulary(archive, tile.get(), u"m:alignment", Present::Vocabulary::TextureAlignment, 0);
    v.mirrorType = ReadVocabulary(archive, tile.get(), u"m:mirrorType", Present::Vocabulary::FlipMode, 0);
  }
  if (Present::XmlRef<IKX2XMLElement> stretch{Present::XmlChildElement(element.get(), u"m:textureStretch")}) {
    uint16_t* fields[5] = {&v.offsetLeft, &v.offsetRight, &v.offsetTop, &v.offsetBottom, &v.transparency};
    const char16_t* names[5] = {u"m:offsetLeft", u"m:offsetRight", u"m:offsetTop", u"m:offsetBottom",
                                u"m:transparency"};
    for (int i = 0; i < 5; ++i)
      if (const char16_t* t = stretch->GetAttribute(names[i])) *fields[i] = Saturate<uint16_t>(ParseScaled(t));
  }
  return 1;
}

// ---- Context ---------------------------------------------------------------------------------

CPresentTextureCtx::CPresentTextureCtx(const CPresentTexture& value) : CPresentFormatCtx(value) {
  // The nested picture stays default-constructed when the ID has no entry.
  if (const CPresentPicture* entry = PictureEntry(v.pictureID)) picture.ResetFrom(*entry);
}

CPresentTextureCtx::CPresentTextureCtx(const CPresentTextureCtx& other)
    : CPresentFormatCtx(other), picture(other.picture) {}

int CPresentTextureCtx::Store(IKx2PropertyObject* host) {
  // BeginStore runs first, then the picture only if common, then the scalar fields with their own
  // states; a failed picture store returns before any field is written.
  if (!host) return 0;
  BeginStore(host);
  if (IsCommon(0) && !StoreNested(host, 0, Kx2::kPropertyClassPicture, picture)) return 0;
  return Present::Fields::Store(host, &v, states_.data(), kTextureFields);
}

int CPresentTextureCtx::Load(IKx2PropertyObject* host, int* nothingFound) {
  bool found = false, any = false;
  int ok = 1;
  // A null host returns 1 and reports that nothing was found.
  if (host) {
    ok = LoadNested(host, 0, picture, PresentPictureTable(), v.pictureID, &found);
    any = Present::Fields::Load(host, &v, states_.data(), kTextureFields);
  }
  if (nothingFound) *nothingFound = found || any ? 0 : 1;
  return ok;
}

// When the picture is common, a copy of the target's current picture gets the nested overrides, is
// interned, and replaces the target's ID; a target with no picture entry or a full table keeps its
// picture.
void CPresentTextureCtx::Apply(CPresentTexture& target) {
  if (IsCommon(0)) {
    if (const CPresentPicture* entry = PictureEntry(target.v.pictureID)) {
      CPresentPicture copy(*entry);
      picture.Apply(copy);
      const int32_t id = PresentPictureTable().Intern(copy);
      if (id >= 0) {
        PresentPictureTable().Release(target.v.pictureID);
        target.v.pictureID = static_cast<uint16_t>(id);
      }
    }
  }
  Present::Fields::Apply(&target.v, &v, states_.data(), kTextureFields);
}

void CPresentTextureCtx::Merge(const CPresentTexture& value) {
  const CPresentPicture* theirs = PictureEntry(value.v.pictureID);
  // State 0 tracks the picture: unset becomes common with the first value's picture, and common
  // becomes mixed once a value names a different entry, compared by entry pointer; for example IDs
  // 7 then 7 stay common, 7 then 9 turn mixed.
  if (GetState(0) == kStateUnset) {
    // The first value also gives the context its picture, so that a later value naming the
    // same entry counts as equal.
    SetPicture(*this, value.v.pictureID);
    SetState(0, kStateCommon);
    if (theirs) picture.Merge(*theirs);
  } else if (GetState(0) == kStateCommon && theirs != PictureEntry(v.pictureID)) {
    SetState(0, kStateMixed);
    if (theirs) picture.Merge(*theirs);
  }
  // Once mixed, later values no longer merge their pictures, while the scalar fields are merged
  // every time.
  Present::Fields::Merge(&v, &value.v, states_.data(), kTextureFields);
}

int CPresentTextureCtx::IsEqual(const CPresentTexture& value) {
  // A value whose picture ID has no entry does not make the result unequal.
  if (IsCommon(0)) {
    const CPresentPicture* theirs = PictureEntry(value.v.pictureID);
    if (theirs && !picture.IsEqual(*theirs)) return 0;
  }
  return Present::Fields::Equal(&v, &value.v, states_.data(), kTextureFields) ? 1 : 0;
}

int CPresentTextureCtx::Archive(CKx2DataBlock& archive) {
  // After the exchange, the nested picture follows whatever entry v.pictureID now names.
  const int ok = ArchiveWithStates(archive, kStatesTag, [this](CKx2DataBlock& ar) { return ExchangeEmbedded(ar); });
  if (const CPresentPicture* entry = PictureEntry(v.pictureID)) picture.ResetFrom(*entry);
  return ok;
}

int CPresentTextureCtx::CopyFrom(CPresentTextureCtx& target, const CPresentTextureCtx& source) {
  // Copies the value, then the states, then the nested picture, and returns the nested copy's
  // result.
  if (!target.AssignValue(source)) return 0;
  target.states_ = source.States();
  return target.picture.CopyFrom(source.picture);
}

void CPresentTextureCtx::ResetFrom(const CPresentTexture& value) {
  AssignValue(value);
  // Every state is set to common, including the picture's.
  SetAllStates(kStateCommon);
  if (const CPresentPicture* entry = PictureEntry(v.pictureID)) picture.ResetFrom(*entry);
}

// ---- Table -------------------------------------------------------------------------------------

CKx2ShapeTbl<CPresentTexture>& PresentTextureTable() {
  return Present::KindTable<CPresentTexture>(Present::kKindTexture);
}

int InitTextureTable() {
  const CPresentTexture empty = CPresentTexture::EmptyEntry();
  const CPresentTexture standard = CPresentTexture::StandardEntry();
  // The empty and standard entries become the table's fixed entries.
  return PresentTextureTable().InitFixedEntries(empty, &standard);
}

int32_t FreeTextureTable() { return PresentTextureTable().FreeShapeTable(); }
