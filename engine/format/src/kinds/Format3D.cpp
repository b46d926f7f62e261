// The 3-D format: values, record and XML forms, context.
#include <plastrum/format/Present3DFormat.h>

#include <plastrum/format/FormatRecord.h>
#include <plastrum/format/StyleSlot.h>
#include <plastrum/format/XmlConventions.h>

#include <plastrum/format/FormatFields.h>
#include "KindTable.h"

namespace {

using Present::Fields::Field;
using Present::Fields::Width;

// Lists every member of Format3DFields with its storage width and property value type. XferFields,
// IsSameValue, HashValue and PlainFields all walk this table, so its order is the binary record
// order. Adding, removing or reordering an entry changes both record forms.
const Field k3DFormatFields[20] = {
    KX2_FIELD(Format3DFields, bevelTopType, U8, Kx2::kValueUInt8),
    KX2_FIELD(Format3DFields, bevelTopWidth, I32, Kx2::kValueInt32),
    KX2_FIELD(Format3DFields, bevelTopHeight, I32, Kx2::kValueInt32),
    KX2_FIELD(Format3DFields, bevelBottomType, U8, Kx2::kValueUInt8),
    KX2_FIELD(Format3DFields, bevelBottomWidth, I32, Kx2::kValueInt32),
    KX2_FIELD(Format3DFields, bevelBottomHeight, I32, Kx2::kValueInt32),
    KX2_FIELD(Format3DFields, depthColor, Color, Kx2::kValueUInt64),
    KX2_FIELD(Format3DFields, depthValue, I32, Kx2::kValueInt32),
    KX2_FIELD(Format3DFields, contourColor, Color, Kx2::kValueUInt64),
    KX2_FIELD(Format3DFields, contourSize, I32, Kx2::kValueInt32),
    KX2_FIELD(Format3DFields, surfaceMaterial, U8, Kx2::kValueUInt8),
    KX2_FIELD(Format3DFields, surfaceLighting, U8, Kx2::kValueUInt8),
    KX2_FIELD(Format3DFields, surfaceAngle, I16, Kx2::kValueInt16),
    KX2_FIELD(Format3DFields, surfacePreset, U8, Kx2::kValueUInt8),
    KX2_FIELD(Format3DFields, rotationX, I16, Kx2::kValueInt16),
    KX2_FIELD(Format3DFields, rotationY, I16, Kx2::kValueInt16),
    KX2_FIELD(Format3DFields, rotationZ, I16, Kx2::kValueInt16),
    KX2_FIELD(Format3DFields, perspective, I16, Kx2::kValueInt16),
    KX2_FIELD(Format3DFields, keepTextFlat, U8, Kx2::kValueUInt8),
    KX2_FIELD(Format3DFields, objectDistance, I32, Kx2::kValueInt32),
};

// Every field in table order; colours mapped or raw.
int XferFields(CKx2DataBlock& archive, Format3DFields& f, bool mapped) {
  // The loop stops at the first failed transfer, leaving later fields untouched, and the function
  // returns 0. It returns 1 only when every field moved.
  int ok = 1;
  for (const Field& field : k3DFormatFields) {
    if (!ok) break;
    // Each field is reached by its byte offset inside f, and the table's width decides what type
    // that address is treated as. A width that does not match the member's real type would read or
    // write the wrong number of bytes.
    auto* p = reinterpret_cast<unsigned char*>(&f) + field.offset;
    switch (field.width) {
      case Width::U8:
        ok = Present::Xfer(archive, *p);
        break;
      case Width::I16:
        ok = Present::Xfer(archive, *reinterpret_cast<int16_t*>(p));
        break;
      case Width::I32:
        ok = Present::Xfer(archive, *reinterpret_cast<int32_t*>(p));
        break;
      // Colour fields go through PresentColorRef's own exchange: ExchangeMapped for the mapped
      // record form, Exchange for the embedded one.
      case Width::Color: {
        auto& color = *reinterpret_cast<PresentColorRef*>(p);
        ok = mapped ? color.ExchangeMapped(archive) : color.Exchange(archive);
        break;
      }
      // This table uses only U8, I16, I32 and Color. A field of any other width would be skipped
      // silently and would not appear in the record.
      default:
        break;
    }
  }
  return ok;
}

// Formats the value with FormatScaled and a percent suffix into a 32-character buffer, then sets
// it as the named attribute.
void SetTenths(const ShapeXmlArchive& archive, IKX2XMLElement* element, const char16_t* name, int16_t value) {
  char16_t text[32];
  Present::ShapeXml::FormatScaled(text, value, u"%");
  Present::ShapeXml::SetAttribute(archive, element, name, text);
}

// A missing attribute leaves the field as it was. Parsed text is saturated to the int16 range, so
// an out-of-range value clamps instead of wrapping.
void ReadTenths(IKX2XMLElement* element, const char16_t* name, int16_t& field) {
  if (const char16_t* t = element->GetAttribute(name))
    field = Present::ShapeXml::Saturate<int16_t>(Present::ShapeXml::ParseScaled(t));
}

// As with ReadTenths, a missing attribute keeps the field's current value.
void ReadLength(IKX2XMLElement* element, const char16_t* name, int32_t& field) {
  if (const char16_t* t = element->GetAttribute(name)) field = Present::ShapeXml::ParseLength(t);
}

}  // namespace

// A default-constructed value with only surfaceMaterial and surfaceLighting set. These are the
// same two numbers ExchangeXml falls back to when those attributes are missing, so a missing
// attribute reads back as the empty entry's value.
CPresent3DFormat CPresent3DFormat::EmptyEntry() {
  CPresent3DFormat f;
  f.v.surfaceMaterial = 11;
  f.v.surfaceLighting = 15;
  return f;
}

// The empty entry plus scheme colours for depth and contour. Init3DFormatTable installs both
// entries as the table's fixed entries.
CPresent3DFormat CPresent3DFormat::StandardEntry() {
  CPresent3DFormat f = EmptyEntry();
  f.v.depthColor = PresentColorRef::SchemeColor(3);
  f.v.contourColor = PresentColorRef::SchemeColor(0);
  return f;
}

// Gives generic code the field table. The reference-to-array return type keeps the count of 20 in
// the type.
auto CPresent3DFormat::PlainFields() -> const Present::Fields::Field (&)[20] { return k3DFormatFields; }

// Compares every field in the table, colour fields included.
bool CPresent3DFormat::IsSameValue(const CPresent3DFormat& other) const {
  return Present::Fields::AllSame(&v, &other.v, k3DFormatFields);
}

// Releases the style record held in styleSlot under the Format3D style kind.
void CPresent3DFormat::ClearEntry() { Present::FreeStyleRecord(Present::StyleKind::Format3D, styleSlot); }

// Hashes the same field list that IsSameValue compares.
uint64_t CPresent3DFormat::HashValue() const { return Present::Fields::HashAll(&v, k3DFormatFields); }

BOOL CPresent3DFormat::ExportToSink(IKx2PropertyObject* sink) {
  return Present::ExportThroughContext<CPresent3DFormatCtx>(*this, sink);
}

// The mapped record holds all fields in table order inside a record tagged kRecordTag, with
// colours exchanged mapped. End runs even after a field fails, so the record scope is always
// closed once it opened. A failure in either step gives 0.
int CPresent3DFormat::ExchangeMapped(CKx2DataBlock& archive) {
  Present::RecordScope record(archive, kRecordTag);
  if (!record.ok()) return 0;
  const int ok = XferFields(archive, v, true);
  return record.End() && ok ? 1 : 0;
}

// Raw fields first, then the repeated-colour blocks for depth and then contour, each flagged by a
// non-zero colorId. Reading must follow the same sequence. After a failure, && skips the remaining
// transfers.
int CPresent3DFormat::ExchangeEmbedded(CKx2DataBlock& archive) {
  Present::RecordScope record(archive, kRecordTag);
  if (!record.ok()) return 0;
  const int ok = XferFields(archive, v, false) &&
                 Present::XferRepeatedColor(archive, v.depthColor, v.depthColor.colorId != 0) &&
                 Present::XferRepeatedColor(archive, v.contourColor, v.contourColor.colorId != 0);
  return record.End() && ok ? 1 : 0;
}

// Writes when the archive is not reading and reads otherwise. In both directions the value element
// at index holds two optional children, one for the format and one for the rotation.
int CPresent3DFormat::ExchangeXml(ShapeXmlArchive& archive, int32_t index) {
  using namespace Present::ShapeXml;
  using Present::Vocabulary::BevelType;
  if (!archive.IsReading()) {
    IKX2XMLElement* element = BeginValueElement(archive, kElementName, index);
    if (!element) return 0;
    // If this child cannot be created it is left out, but the write still returns 1.
    if (IKX2XMLElement* format = CreateElement(archive, u"m:present3DFormat")) {
      WriteVocabulary(archive, format, u"m:bevelTopType", BevelType, v.bevelTopType);
      SetAttribute(archive, format, u"m:bevelTopWidth", FormatLength(archive, v.bevelTopWidth));
      SetAttribute(archive, format, u"m:bevelTopHeight", FormatLength(archive, v.bevelTopHeight));
      WriteVocabulary(archive, format, u"m:bevelBottomType", BevelType, v.bevelBottomType);
      SetAttribute(archive, format, u"m:bevelBottomWidth", FormatLength(archive, v.bevelBottomWidth));
      SetAttribute(archive, format, u"m:bevelBottomHeight", FormatLength(archive, v.bevelBottomHeight));
      SetAttribute(archive, format, u"m:depthValue", FormatLength(archive, v.depthValue));
      SetAttribute(archive, format, u"m:contourSize", FormatLength(archive, v.contourSize));
      WriteVocabulary(archive, format, u"m:surfaceMaterial", Present::Vocabulary::MaterialType, v.surfaceMaterial);
      WriteVocabulary(archive, format, u"m:surfaceLighting", Present::Vocabulary::LightRigType, v.surfaceLighting);
      SetTenths(archive, format, u"m:surfaceAngle", v.surfaceAngle);
      // Colour ExchangeXml works against archive.current, so current is pointed at the format
      // child for the two colours and restored afterwards. Without restoring it, later writes
      // would land under the wrong parent.
      IKX2XMLElement* saved = archive.current;
      archive.current = format;
      v.depthColor.ExchangeXml(archive, u"m:depthColor");
      v.contourColor.ExchangeXml(archive, u"m:contourColor");
      archive.current = saved;
      // After appending, this function drops its own reference to the child.
      element->AppendChild(format);
      format->Release();
    }
    if (IKX2XMLElement* rotation = CreateElement(archive, u"m:present3DRotation")) {
      WriteVocabulary(archive, rotation, u"m:surfacePreset", Present::Vocabulary::CameraPreset, v.surfacePreset);
      SetTenths(archive, rotation, u"m:rotationX", v.rotationX);
      SetTenths(archive, rotation, u"m:rotationY", v.rotationY);
      SetTenths(archive, rotation, u"m:rotationZ", v.rotationZ);
      SetTenths(archive, rotation, u"m:perspective", v.perspective);
      char16_t text[16];
      FormatInt(text, v.keepTextFlat);
      SetAttribute(archive, rotation, u"m:keepTextFlat", text);
      SetAttribute(archive, rotation, u"m:objectDistance", FormatLength(archive, v.objectDistance));
      element->AppendChild(rotation);
      rotation->Release();
    }
    // The value element joins the current parent only after both children are built.
    AppendToCurrent(archive, element);
    return 1;
  }
  // Reading returns 0 when no value element exists at index.
  Present::XmlRef<IKX2XMLElement> element(FindValueElement(archive, kElementName, index));
  if (!element) return 0;
  if (Present::XmlRef<IKX2XMLElement> format{Present::XmlChildElement(element.get(), u"m:present3DFormat")}) {
    IKX2XMLElement* f = format.get();
    // The top bevel's type, width and height are always overwritten; the type falls back to 0 when
    // its attribute is missing.
    v.bevelTopType = ReadVocabulary(archive, f, u"m:bevelTopType", BevelType, 0);
    v.bevelTopWidth = ParseLength(f->GetAttribute(u"m:bevelTopWidth"));
    v.bevelTopHeight = ParseLength(f->GetAttribute(u"m:bevelTopHeight"));
    // The bottom bevel changes only where its attributes are there.
    if (GetVocabularyAttribute(archive, f, u"m:bevelBottomType"))
      v.bevelBottomType = ReadVocabulary(archive, f, u"m:bevelBottomType", BevelType, 0);
    ReadLength(f, u"m:bevelBottomWidth", v.bevelBottomWidth);
    ReadLength(f, u"m:bevelBottomHeight", v.bevelBottomHeight);
    // Depth and contour sizes also keep their current values when their attributes are absent.
    ReadLength(f, u"m:depthValue", v.depthValue);
    ReadLength(f, u"m:contourSize", v.contourSize);
    // The fallbacks 11 and 15 match EmptyEntry.
    v.surfaceMaterial = ReadVocabulary(archive, f, u"m:surfaceMaterial", Present::Vocabulary::MaterialType, 11);
    v.surfaceLighting = ReadVocabulary(archive, f, u"m:surfaceLighting", Present::Vocabulary::LightRigType, 15);
    ReadTenths(f, u"m:surfaceAngle", v.surfaceAngle);
    // The same swap of archive.current as on write, so the colours are read from the format child.
    IKX2XMLElement* saved = archive.current;
    archive.current = f;
    v.depthColor.ExchangeXml(archive, u"m:depthColor");
    v.contourColor.ExchangeXml(archive, u"m:contourColor");
    archive.current = saved;
  }
  // Without a rotation child, every rotation field keeps its current value.
  if (Present::XmlRef<IKX2XMLElement> rotation{Present::XmlChildElement(element.get(), u"m:present3DRotation")}) {
    IKX2XMLElement* r = rotation.get();
    v.surfacePreset = ReadVocabulary(archive, r, u"m:surfacePreset", Present::Vocabulary::CameraPreset, 0);
    ReadTenths(r, u"m:rotationX", v.rotationX);
    ReadTenths(r, u"m:rotationY", v.rotationY);
    ReadTenths(r, u"m:rotationZ", v.rotationZ);
    ReadTenths(r, u"m:perspective", v.perspective);
    // Cleared first so an earlier value does not survive when the attribute is missing.
    v.keepTextFlat = 0;
    ParseByte(r->GetAttribute(u"m:keepTextFlat"), &v.keepTextFlat);
    ReadLength(r, u"m:objectDistance", v.objectDistance);
  }
  // Reading succeeds even if neither child is present.
  return 1;
}

// The shared table for this kind, fetched from KindTable by kKind3DFormat.
CKx2ShapeTbl<CPresent3DFormat>& Present3DFormatTable() {
  return Present::KindTable<CPresent3DFormat>(Present::kKind3DFormat);
}

// Installs the empty and standard entries as the table's fixed entries and returns the result of
// that call.
int Init3DFormatTable() {
  const CPresent3DFormat empty = CPresent3DFormat::EmptyEntry();
  const CPresent3DFormat standard = CPresent3DFormat::StandardEntry();
  return Present3DFormatTable().InitFixedEntries(empty, &standard);
}

int32_t Free3DFormatTable() { return Present3DFormatTable().FreeShapeTable(); }
