// The picture format: values with their store references, record and XML forms.
#include <plastrum/format/PresentPicture.h>

#include <vector>

#include <plastrum/format/ArchiveStream.h>
#include <plastrum/format/BinDataStore.h>
#include <plastrum/format/FormatRecord.h>
#include <plastrum/format/PresentEngine.h>
#include <plastrum/format/ShapeMapper.h>
#include <plastrum/format/StyleSlot.h>
#include <plastrum/format/XmlConventions.h>

#include <plastrum/format/FormatFields.h>
#include "KindTable.h"

namespace {

using Present::Fields::Field;

// Field 0, the data identifier, travels as an object reference and is left to the kind.
const Field kPictureFields[6] = {
    KX2_NESTED_FIELD,
    KX2_FIELD(PictureFields, recolor, U8, Kx2::kValueUInt8),
    KX2_FIELD(PictureFields, recolorColor, Color, Kx2::kValueUInt64),
    KX2_FIELD(PictureFields, brightness, I16, Kx2::kValueInt16),
    KX2_FIELD(PictureFields, contrast, I16, Kx2::kValueInt16),
    KX2_FIELD(PictureFields, transparency, I16, Kx2::kValueInt16),
};

// May return null. Every caller in this file checks for that before using the store.
IKx2BinDataStore* DataStore() { return Present::GetBinDataStore(); }

// Collects what the store writes, so that the record can give the data's description before
// the data itself and a reader can take them in that order.
class CollectingStream final : public IKx2DataStream {
 public:
  // The stream only collects writes, so reads always yield nothing.
  int32_t ReadBytes(void*, int32_t) override { return 0; }
  // Appends the bytes in order. A null buffer or a count of zero or less appends nothing and
  // reports 0.
  int32_t WriteBytes(const void* buffer, int32_t n) override {
    if (!buffer || n <= 0) return 0;
    const auto* p = static_cast<const uint8_t*>(buffer);
    bytes.insert(bytes.end(), p, p + n);
    return n;
  }
  // Everything the store wrote, kept in order until the record is written.
  std::vector<uint8_t> bytes;
};

}  // namespace

namespace Present {

// Equal identifiers match without asking the store. If exactly one is 0 they differ. Otherwise the
// store decides, and with no store the answer is false. For example, (3,3) is true, (0,5) is
// false, and (3,7) is up to the store.
bool SamePictureData(uint32_t a, uint32_t b) {
  if (a == b) return true;
  if (a == 0 || b == 0) return false;
  IKx2BinDataStore* store = DataStore();
  return store && store->SameData(a, b);
}

}  // namespace Present

// Goes through AssignValue so the copy takes its own reference on the data.
CPresentPicture::CPresentPicture(const CPresentPicture& other) : CPresentUnknown(), CKx2ShapeRefCnt() {
  AssignValue(other);
}

// Assigning 0 gives the data reference back to the store.
CPresentPicture::~CPresentPicture() {
  SetBinDataId(0);
  styleSlot = -1;
}

// The empty and standard entries differ only in the scheme colour given to recolorColor.
CPresentPicture CPresentPicture::EmptyEntry() {
  CPresentPicture p;
  p.v.recolorColor = PresentColorRef::SchemeColor(4);
  return p;
}

CPresentPicture CPresentPicture::StandardEntry() {
  CPresentPicture p;
  p.v.recolorColor = PresentColorRef::SchemeColor(5);
  return p;
}

// Identifiers above 0xFFFF do not fit the 16-bit field and are treated as 0. The store's
// AddRefData answer is the identifier kept, so it may differ from the one asked for. An answer too
// wide is released again and 0 is kept. With no store, the identifier is kept without a reference.
// An equal identifier returns early, so the count does not change.
void CPresentPicture::SetBinDataId(uint32_t id) {
  if (id == v.binDataId) return;
  IKx2BinDataStore* store = DataStore();
  uint32_t kept = id <= 0xFFFF ? id : 0;
  if (store && kept != 0) {
    const ULONG_PTR answer = store->AddRefData(kept);
    if (answer > 0xFFFF) {
      store->ReleaseData(answer);
      kept = 0;
    } else {
      kept = static_cast<uint32_t>(answer);
    }
  }
  AdoptBinDataId(kept);
}

// Takes over a reference already held for id, from AddRefData or ExchangeData. The old identifier
// is released before the new one is stored. An identifier too wide for 16 bits is released and 0
// is stored.
void CPresentPicture::AdoptBinDataId(uint32_t id) {
  IKx2BinDataStore* store = DataStore();
  if (id > 0xFFFF) {
    if (store) store->ReleaseData(id);
    id = 0;
  }
  if (store && v.binDataId != 0) store->ReleaseData(v.binDataId);
  v.binDataId = static_cast<uint16_t>(id);
}

// The data is compared through the store, so two identifiers for equal data count as the same
// value. The remaining fields are compared through the field table.
bool CPresentPicture::IsSameValue(const CPresentPicture& other) const {
  return Present::SamePictureData(v.binDataId, other.v.binDataId) &&
         Present::Fields::AllSame(&v, &other.v, kPictureFields);
}

// Takes a reference on the other value's data, then copies the listed fields.
int CPresentPicture::AssignValue(const CPresentPicture& other) {
  SetBinDataId(other.v.binDataId);
  Present::Fields::CopyAll(&v, &other.v, kPictureFields);
  return 1;
}

// Gives up the data reference and frees this value's style record slot.
void CPresentPicture::ClearEntry() {
  SetBinDataId(0);
  Present::FreeStyleRecord(Present::StyleKind::Picture, styleSlot);
}

// The signed fields are hashed by their 16-bit patterns.
uint64_t CPresentPicture::HashValue() const {
  // Equal data may go by two identifiers, so only whether there is data at all is hashed.
  return Present::ValueHash()
      .Add(v.binDataId != 0)
      .Add(v.recolor)
      .Add(v.recolorColor)
      .Add(static_cast<uint16_t>(v.brightness))
      .Add(static_cast<uint16_t>(v.contrast))
      .Add(static_cast<uint16_t>(v.transparency))
      .Get();
}

BOOL CPresentPicture::ExportToSink(IKx2PropertyObject* sink) {
  return Present::ExportThroughContext<CPresentPictureCtx>(*this, sink);
}

// The data identifier is registered under kind 0 and the recolour colour under the colour kind.
// Zero identifiers are not registered, and a null mapper registers nothing.
void CPresentPicture::ReportReferences(IKx2ShapeMapperCtx* mapper) const {
  if (!mapper) return;
  if (v.binDataId) mapper->Register(0, v.binDataId);
  if (v.recolorColor.colorId) mapper->Register(Present::kKindColor, v.recolorColor.colorId);
}

// The record holds a 16-bit data identifier, then recolor, brightness, contrast, transparency and
// the mapped colour.
int CPresentPicture::ExchangeMapped(CKx2DataBlock& archive) {
  using Present::Xfer;
  Present::RecordScope record(archive, kRecordTag);
  if (!record.ok()) return 0;
  IKx2ShapeMapperCtx* mapper = Present::ArchiveMapper(archive);
  int ok = 1;
  if (record.reading()) {
    // Read directly rather than through Xfer, so ok stays 1 when reading.
    const uint16_t fileId = archive.ReadU16();
    uint32_t id = fileId;
    if (fileId != 0 && mapper) {
      // Only non-zero identifiers are mapped in. With no mapper, the file's identifier is used as
      // it stands. A mapped result above 0xFFFF becomes 0.
      id = mapper->MapIn(0, fileId);
      if (id > 0xFFFF) id = 0;
    }
    SetBinDataId(id);
  } else {
    // When writing, the mapped-out identifier is cut to 16 bits by the cast.
    uint16_t fileId = static_cast<uint16_t>(Present::MapIdOut(mapper, 0, v.binDataId));
    ok = Xfer(archive, fileId);
  }
  // The chain stops at the first failed transfer. End below still closes the record.
  ok = ok && Xfer(archive, v.recolor) && Xfer(archive, v.brightness) && Xfer(archive, v.contrast) &&
       Xfer(archive, v.transparency) && v.recolorColor.ExchangeMapped(archive);
  return record.End() && ok ? 1 : 0;
}

// A flag byte comes first. Flag 0 is followed by the 32-bit identifier alone. Otherwise a 32-bit
// length word, a 16-byte block and that many data bytes follow. With no store, or a store that
// keeps data itself, only the identifier is written.
int CPresentPicture::ExchangeEmbedded(CKx2DataBlock& archive) {
  using Present::Xfer;
  Present::RecordScope record(archive, kRecordTag);
  if (!record.ok()) return 0;
  IKx2BinDataStore* store = DataStore();
  const bool keeps = !store || store->KeepsData();
  int ok = 1;
  if (record.reading()) {
    const uint8_t flag = archive.ReadU8();
    // A zero flag, or a store that keeps data, reads only the 32-bit identifier.
    if (flag == 0 || (store && keeps)) {
      SetBinDataId(archive.ReadU32());
    } else if (!store) {
      // Data without a store to keep it: passed over, the picture shows none.
      const uint32_t word = archive.ReadU32();
      // Skips the 16-byte block, then the data length. The length is capped at 0x7FFFFFFF so it
      // fits the signed skip count.
      archive.Skip(16);
      archive.Skip(static_cast<int32_t>(word > 0x7FFFFFFF ? 0x7FFFFFFF : word));
      SetBinDataId(0);
    } else {
      // A store that does not keep data reads the data itself from the archive. The identifier it
      // returns carries its own reference, so it is adopted rather than referenced again.
      const uint32_t word = archive.ReadU32();
      Kx2::ValueBlock16 block;
      archive.Read16Bytes(block.bytes);
      const int32_t before = archive.GetPosition();
      uint32_t readWord = word;
      ArchiveDataStream stream(archive);
      AdoptBinDataId(static_cast<uint32_t>(store->ExchangeData(&stream, 0, &block, &readWord, FALSE)));
      // Whatever the store left of its data is passed over, so that the fields after it
      // stay in step.
      const int64_t left = static_cast<int64_t>(word) - (archive.GetPosition() - before);
      // For example, a length word of 100 with 60 bytes consumed skips 40. If the store consumed
      // more than the word, nothing is skipped.
      if (left > 0) archive.Skip(static_cast<int32_t>(left > 0x7FFFFFFF ? 0x7FFFFFFF : left));
    }
  } else if (keeps || v.binDataId == 0) {
    // Flag 0 and the identifier. This branch also covers a picture with no data.
    ok = archive.WriteU8(0) && archive.WriteU32(v.binDataId);
  } else {
    // The store writes into a buffer first, so the length word and the block are known. They are
    // written before the data bytes, in the order the reader expects.
    CollectingStream data;
    Kx2::ValueBlock16 block{};
    uint32_t word = 0;
    store->ExchangeData(&data, v.binDataId, &block, &word, TRUE);
    ok = archive.WriteU8(1) && archive.WriteU32(word) && archive.Write16Bytes(block.bytes);
    // The write must report every byte, or the exchange fails.
    if (ok && !data.bytes.empty())
      ok = archive.Write(data.bytes.data(), static_cast<int32_t>(data.bytes.size())) ==
           static_cast<int32_t>(data.bytes.size());
  }
  // The tail order differs from the mapped record: the colour comes right after recolor. A
  // repeated colour is exchanged last only when the colour names an identifier.
  ok = ok && Xfer(archive, v.recolor) && v.recolorColor.Exchange(archive) && Xfer(archive, v.brightness) &&
       Xfer(archive, v.contrast) && Xfer(archive, v.transparency) &&
       Present::XferRepeatedColor(archive, v.recolorColor, v.recolorColor.colorId != 0);
  return record.End() && ok ? 1 : 0;
}

// The data identifier travels in XML only when there is a mapper. The other fields always do.
int CPresentPicture::ExchangeXml(ShapeXmlArchive& archive, int32_t index) {
  using namespace Present::ShapeXml;
  IKx2ShapeMapperCtx* mapper = Present::XmlMapper(archive);
  char16_t text[32];
  if (!archive.IsReading()) {
    IKX2XMLElement* element = BeginValueElement(archive, kElementName, index);
    if (!element) return 0;
    if (mapper) {
      // The mapped-out identifier is written as decimal text.
      FormatInt(text, Present::MapIdOut(mapper, 0, v.binDataId));
      SetAttribute(archive, element, u"m:binDataid", text);
    }
    WriteVocabulary(archive, element, u"m:recolor", Present::Vocabulary::RecolorMode, v.recolor);
    FormatScaled(text, v.brightness, u"%");
    SetAttribute(archive, element, u"m:brightness", text);
    FormatScaled(text, v.contrast, u"%");
    SetAttribute(archive, element, u"m:contrast", text);
    FormatScaled(text, v.transparency, u"%");
    SetAttribute(archive, element, u"m:transparency", text);
    // The colour writes into this element because archive.current points at it for the call. The
    // saved pointer is restored afterwards.
    IKX2XMLElement* saved = archive.current;
    archive.current = element;
    v.recolorColor.ExchangeXml(archive, nullptr);
    archive.current = saved;
    AppendToCurrent(archive, element);
    return 1;
  }
  Present::XmlRef<IKX2XMLElement> element(FindValueElement(archive, kElementName, index));
  if (!element) return 0;
  if (mapper) {
    const char16_t* idText = element->GetAttribute(u"m:binDataid");
    // A missing or empty attribute gives 0. The data is then left as it is, since only identifiers
    // from 1 to 0x7FFFFFFF are mapped in.
    const int64_t fileId = idText && *idText ? ParseInteger(idText) : 0;
    if (fileId > 0 && fileId <= 0x7FFFFFFF) {
      const uint32_t id = mapper->MapIn(0, static_cast<int32_t>(fileId));
      SetBinDataId(id <= 0xFFFF ? id : 0);
    }
  }
  v.recolor = ReadVocabulary(archive, element.get(), u"m:recolor", Present::Vocabulary::RecolorMode, 0);
  // Each percentage is saturated to 16 bits. An absent attribute leaves its field unchanged.
  if (const char16_t* t = element->GetAttribute(u"m:brightness")) v.brightness = Saturate<int16_t>(ParseScaled(t));
  if (const char16_t* t = element->GetAttribute(u"m:contrast")) v.contrast = Saturate<int16_t>(ParseScaled(t));
  if (const char16_t* t = element->GetAttribute(u"m:transparency")) v.transparency = Saturate<int16_t>(ParseScaled(t));
  IKX2XMLElement* saved = archive.current;
  // The colour reads from this element for the call, and the previous current element is put back
  // afterwards.
  archive.current = element.get();
  v.recolorColor.ExchangeXml(archive, nullptr);
  archive.current = saved;
  return 1;
}

// ---- Context ---------------------------------------------------------------------------------

int CPresentPictureCtx::Store(IKx2PropertyObject* host) {
  // Fails with 0 on a null host, or when the data state is common and there is no store.
  if (!host) return 0;
  BeginStore(host);
  if (IsCommon(0)) {
    IKx2BinDataStore* store = DataStore();
    if (!store) return 0;
    Kx2::ScopedPropertyValue value;
    value->type = Kx2::kValueReference;
    // The property value carries a fresh reference on the data, with the store as its owner.
    // Identifier 0 gives key 0 and no reference.
    value->key = v.binDataId ? store->AddRefData(v.binDataId) : 0;
    value->owner = store;
    if (!host->SetValue(PropertyId(0), *value)) return 0;
  }
  return Present::Fields::Store(host, &v, states_.data(), kPictureFields);
}

// Accepts the data key either as a reference or as any integer type from kValueInt8 to
// kValueULong. Keys above 0xFFFF become 0. Always returns 1.
int CPresentPictureCtx::Load(IKx2PropertyObject* host, int* nothingFound) {
  bool any = false;
  if (host) {
    Kx2::ScopedPropertyValue value;
    if (host->GetValue(PropertyId(0), value.get())) {
      ULONG_PTR key = 0;
      if (value->type == Kx2::kValueReference)
        key = value->key;
      else if (value->type >= Kx2::kValueInt8 && value->type <= Kx2::kValueULong)
        key = value->u32;
      // A found key makes the data state common, even when the key was cut to 0.
      SetBinDataId(key <= 0xFFFF ? static_cast<uint32_t>(key) : 0);
      SetState(0, kStateCommon);
      any = true;
    }
    // The field load comes first in the expression, so it always runs whether or not the data key
    // was found.
    any = Present::Fields::Load(host, &v, states_.data(), kPictureFields) || any;
  }
  if (nothingFound) *nothingFound = any ? 0 : 1;
  return 1;
}

void CPresentPictureCtx::Apply(CPresentPicture& target) {
  // The data is set on the target only when its state is common.
  if (IsCommon(0)) target.SetBinDataId(v.binDataId);
  Present::Fields::Apply(&target.v, &v, states_.data(), kPictureFields);
}

// The first value merged fixes the data and makes its state common. Later values with different
// data, as SamePictureData judges, turn the state mixed. A mixed state stays mixed.
void CPresentPictureCtx::Merge(const CPresentPicture& value) {
  if (GetState(0) == kStateUnset) {
    SetBinDataId(value.v.binDataId);
    SetState(0, kStateCommon);
  } else if (GetState(0) == kStateCommon && !Present::SamePictureData(v.binDataId, value.v.binDataId)) {
    SetState(0, kStateMixed);
  }
  Present::Fields::Merge(&v, &value.v, states_.data(), kPictureFields);
}

int CPresentPictureCtx::IsEqual(const CPresentPicture& value) {
  // Different data fails the check only when the data state is common.
  if (IsCommon(0) && !Present::SamePictureData(v.binDataId, value.v.binDataId)) return 0;
  return Present::Fields::Equal(&v, &value.v, states_.data(), kPictureFields) ? 1 : 0;
}

// ---- Table -------------------------------------------------------------------------------------

CKx2ShapeTbl<CPresentPicture>& PresentPictureTable() {
  return Present::KindTable<CPresentPicture>(Present::kKindPicture);
}

// Both fixed entries come from their factory functions, so even the empty entry carries a scheme
// recolour colour.
int InitPictureTable() {
  const CPresentPicture empty = CPresentPicture::EmptyEntry();
  const CPresentPicture standard = CPresentPicture::StandardEntry();
  return PresentPictureTable().InitFixedEntries(empty, &standard);
}

int32_t FreePictureTable() { return PresentPictureTable().FreeShapeTable(); }
