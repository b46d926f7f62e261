// A topic's layout elements: folding, distances, growth and alignment, connection styles,
// shape and margins, text and image position, colours, position, callout shape, and the
// numbering of its sub-topics.
#include "mindmanager/mindmanager_reader.h"

#include <algorithm>

#include <foliant/host_binding.h>
#include <foliant/property_values.h>
#include <foliant/common/xml_walk.h>
#include <win/crt.h>

#include "mindmanager/mm_values.h"

using namespace foliant::mindmanager;

namespace {

using namespace vantorel;

// Format properties of the layout (class 538).
enum : USHORT {
  kPropWidth = 0x4001,
  kPropHeight = 0x4002,
  // First of four consecutive margin ids: ApplyLayout adds 0 to 3 for LeftMargin, RightMargin,
  // TopMargin and BottomMargin, in that order.
  kPropMarginLeft = 0x4003,
  kPropShape = 0x4007,
  kPropLineShape = 0x4009,
  kPropConnectionPoint = 0x400e,
  kPropDistanceFromParent = 0x4015,
  kPropDistanceBetweenSiblings = 0x4016,
  kPropHorizontalAlignment = 0x4018,
  kPropVerticalAlignment = 0x4019,
};

// Sets kind 1 (colour given), the colour and its transparency on a fill or line record.
bool SetColorRecord(IVtlObject* record, DWORD argb) {
  // A missing record fails the caller, so a format without its line or fill sub-object stops the
  // layout.
  if (!record) return false;
  record->AddRef();
  PropertyHolder holder(record);
  // The three sets run in order and the first failure skips the rest; the transparency comes from
  // the same ARGB value as the colour.
  return holder.SetPropertyValue(kPropSubLine, kPropEnum, 1) &&
         holder.SetPropertyValue(kPropSubFill, kPropWide, ColorWord(argb), foliant::kHostColorSecondWord) &&
         holder.SetPropertyValue(kPropSubTransparency, kPropShort, static_cast<DWORD>(TransparencyOf(argb)));
}

// The colour holder of a line-and-fill format's line (its line record, 0x7000 twice).
kx2::Ref<IVtlObject> LineColorHolder(IVtlObject* format) {
  // The format's line sub-object, then that line's own sub-object under the same id; a null at the
  // first level gives a null holder, which SetColorRecord rejects.
  kx2::Ref<IVtlObject> line(format->GetSubObject(kPropSubLine));
  return kx2::Ref<IVtlObject>(line ? line->GetSubObject(kPropSubLine) : nullptr);
}

// Both line-and-fill formats get the same colour; a failure on the second leaves the first already
// written.
bool SetLineColor(IVtlObject* const lines[2], DWORD argb) {
  for (int i = 0; i < 2; ++i)
    if (!SetColorRecord(LineColorHolder(lines[i]).get(), argb)) return false;
  return true;
}

// "ap:Color": the fill colour of both line-and-fill formats, and the line colour, which the
// topic then hands down to its children.
bool ApplyColor(IKX2XMLElement* color, IVtlObject* const lines[2], MindManagerReader::TopicRecord& record,
                bool& colorSet) {
  // An unparseable fill colour is skipped without failing; the fill is not recorded for children,
  // unlike the line colour below.
  if (LPCWSTR fill = color->GetAttribute(u"FillColor"))
    if (auto argb = ParseArgbColor(fill))
      for (int i = 0; i < 2; ++i)
        if (!SetColorRecord(kx2::Ref<IVtlObject>(lines[i]->GetSubObject(kPropSubFill)).get(), *argb)) return false;
  if (LPCWSTR line = color->GetAttribute(u"LineColor"))
    if (auto argb = ParseArgbColor(line)) {
      // colorSet tells InheritLine not to overwrite this colour, and the record keeps the colour
      // in the two-word form InheritLine later writes for the children.
      if (!SetLineColor(lines, *argb)) return false;
      colorSet = true;
      record.noLineColor = false;
      record.lineColor[0] = ColorWord(*argb);
      record.lineColor[1] = foliant::kHostColorSecondWord;
    }
  return true;
}

// What the topic does not give itself, it takes from its parent's line settings.
bool InheritLine(PropertyHolder& holder, IVtlObject* const lines[2], const MindManagerReader::TopicRecord& inherited,
                 bool styleSet, bool colorSet) {
  // A parent record with shapeGiven set hands down neither line style nor line colour.
  if (inherited.shapeGiven) return true;
  // The parent's style is used only when this topic's own "ap:SubTopicsShape" mapped none.
  if (!styleSet && inherited.hasLineStyle &&
      !holder.SetPropertyValue(kPropLineShape, kPropEnum, static_cast<DWORD>(inherited.lineStyle)))
    return false;
  // The parent's colour is written unless this topic set its own or the parent had none; unlike
  // SetColorRecord, no transparency is written.
  if (!colorSet && !inherited.noLineColor) {
    for (int i = 0; i < 2; ++i) {
      kx2::Ref<IVtlObject> color(LineColorHolder(lines[i]));
      if (!color) return false;
      color->AddRef();
      PropertyHolder line(color.get());
      if (!line.SetPropertyValue(kPropSubLine, kPropEnum, 1) ||
          !line.SetPropertyValue(kPropSubFill, kPropWide, inherited.lineColor[0], inherited.lineColor[1]))
        return false;
    }
  }
  return true;
}

}  // namespace

// Walks the topic element's children in order; each handler returns false only when a property
// cannot be set, which stops the walk and fails the layout, and unknown children are skipped. The
// record enters holding the parent's line settings and leaves holding this topic's.
bool MindManagerReader::ApplyLayout(ImportBase& context, IKX2XMLElement* element, int kind, IVtlObject* topic,
                                    IVtlObject* format, IVtlObject* const lines[2], TopicRecord& record) {
  format->AddRef();
  PropertyHolder holder(format);
  // Copied before the walk, because ApplyColor and the connection-style branch overwrite record
  // while it runs.
  const TopicRecord inherited = record;
  record.shapeGiven = false;
  bool styleSet = false, colorSet = false;

  // A "urn:mindjet:" value through a vocabulary of the mapper; unknown values set nothing.
  auto mapped = [&](std::initializer_list<int> vocabularies, LPCWSTR text, LONG* value) {
    TqMapRecord found{};
    for (int vocabulary : vocabularies)
      if (text && mapper_.Find(vocabulary, text, &found)) {
        *value = found.value;
        return true;
      }
    return false;
  };
  // A missing or unmapped value counts as success; only a failing set fails.
  auto setMapped = [&](std::initializer_list<int> vocabularies, LPCWSTR text, USHORT id) {
    LONG value = 0;
    return !mapped(vocabularies, text, &value) || holder.SetPropertyValue(id, kPropEnum, static_cast<DWORD>(value));
  };
  // An absent or unreadable length counts as success as well.
  auto setLength = [&](IKX2XMLElement* from, LPCWSTR name, USHORT id) {
    auto length = LengthAttribute(from, name);
    return !length || holder.SetPropertyValue(id, kPropInt, static_cast<DWORD>(*length));
  };

  const bool laidOut = foliant::ForEachChildElement(element, [&](IKX2XMLElement* child) {
    using foliant::TagIsNoCase;
    if (TagIsNoCase(child, u"ap:TopicViewGroup")) {
      // Only a present, true "Collapsed" sets the property; a false or missing one sets nothing.
      bool collapsed = false;
      return !context.GetChildAttributeBool(child, u"ap:Collapsed", u"Collapsed", &collapsed) || !collapsed ||
             holder.SetPropertyValue(kPropFormatCollapsed, kPropEnum, 1);
    }
    if (TagIsNoCase(child, u"ap:SubTopicsShape")) {
      if (!setLength(child, u"DistanceFromParent", kPropDistanceFromParent) ||
          !setLength(child, u"DistanceBetweenSiblings", kPropDistanceBetweenSiblings))
        return false;
      LPCWSTR growth = child->GetAttribute(u"SubTopicsGrowth");
      // Only the exact value "urn:mindjet:Vertical" selects the vertical attribute names below.
      const bool vertical = growth && std::u16string_view(growth) == u"urn:mindjet:Vertical";
      if (growth) {
        LPCWSTR alignment = child->GetAttribute(vertical ? u"SubTopicsVerticalAlignment" : u"SubTopicsAlignment");
        LPCWSTR direction =
            child->GetAttribute(vertical ? u"SubTopicsVerticalGrowthDirection" : u"SubTopicsGrowthDirection");
        if (alignment && direction) {
          // Example: growth "urn:mindjet:Vertical", alignment X and direction Y are looked up as
          // "urn:mindjet:Vertical/X/Y"; if either part is missing, no structure is set.
          const std::u16string layout = std::u16string(growth) + u"/" + alignment + u"/" + direction;
          if (!setMapped({TqResourceMapper::kLayout}, layout.c_str(), kPropFormatStructure)) return false;
        }
      }
      // Both styles are branch line shapes; MindManager writes both on every layout, and
      // the vertical one counts only where the sub-topics grow vertically.
      LONG style = 0;
      bool haveStyle =
          mapped({TqResourceMapper::kBranchLine}, child->GetAttribute(u"SubTopicsConnectionStyle"), &style);
      // When vertical, a mapped vertical style overwrites the horizontal one; an unmapped vertical
      // style leaves the horizontal one and its haveStyle in place.
      if (vertical)
        haveStyle =
            mapped({TqResourceMapper::kBranchLine}, child->GetAttribute(u"VerticalSubTopicsConnectionStyle"), &style) ||
            haveStyle;
      if (haveStyle) {
        if (!holder.SetPropertyValue(kPropLineShape, kPropEnum, static_cast<DWORD>(style))) return false;
        styleSet = true;
        record.hasLineStyle = true;
        record.lineStyle = style;
      }
      // Both attributes write the same property, so a mapped tree connection point replaces the
      // first.
      return setMapped({TqResourceMapper::kAlignment}, child->GetAttribute(u"SubTopicsConnectionPoint"),
                       kPropConnectionPoint) &&
             setMapped({TqResourceMapper::kAlignment}, child->GetAttribute(u"SubTopicsTreeConnectionPoint"),
                       kPropConnectionPoint);
    }
    if (TagIsNoCase(child, u"ap:SubTopicShape")) {
      LPCWSTR shape = child->GetAttribute(u"SubTopicShape");
      if (!setMapped({TqResourceMapper::kTopicShape}, shape, kPropShape)) return false;
      // An absent shape becomes an empty name, which matches neither size-bearing shape.
      const std::u16string_view name = shape ? shape : u"";
      // Width and height are read only for circle and image shapes.
      if ((name == u"urn:mindjet:Circle" || name == u"urn:mindjet:Image") &&
          (!setLength(child, u"Width", kPropWidth) || !setLength(child, u"Height", kPropHeight)))
        return false;
      const char16_t* margins[] = {u"LeftMargin", u"RightMargin", u"TopMargin", u"BottomMargin"};
      for (USHORT i = 0; i < 4; ++i)
        if (!setLength(child, margins[i], static_cast<USHORT>(kPropMarginLeft + i))) return false;
      return true;
    }
    if (TagIsNoCase(child, u"ap:TopicLayout")) {
      // Positions read Left (Top) 0, Center 1, Right (Bottom) 2.
      return setMapped({TqResourceMapper::kTextImagePosition}, child->GetAttribute(u"TopicTextAndImagePosition"),
                       kPropFormatImagePlacement) &&
             setMapped({TqResourceMapper::kTextImagePosition, TqResourceMapper::kAlignment},
                       child->GetAttribute(u"TopicLayoutHorizontalAlignment"), kPropHorizontalAlignment) &&
             setMapped({TqResourceMapper::kTextImagePosition, TqResourceMapper::kAlignment},
                       child->GetAttribute(u"TopicLayoutVerticalAlignment"), kPropVerticalAlignment) &&
             setLength(child, u"Width", kPropWidth);
    }
    if (TagIsNoCase(child, u"ap:Color")) return ApplyColor(child, lines, record, colorSet);
    if (TagIsNoCase(child, u"ap:Offset"))
      return setLength(child, u"CX", kPropFormatPositionX) && setLength(child, u"CY", kPropFormatPositionY);
    if (TagIsNoCase(child, u"ap:CalloutFloatingTopicShape")) {
      // Callout shapes apply only from kTopicFloating on; lower kinds skip the element without
      // failing.
      if (kind < kTopicFloating) return true;
      return setMapped({TqResourceMapper::kCalloutShape}, child->GetAttribute(u"CalloutFloatingTopicShape"),
                       kPropShape);
    }
    if (TagIsNoCase(child, u"cor:Custom")) return ApplyNumbering(child, topic, format);
    return true;
  });
  // Inheritance runs only after a successful walk, so it sees which style and colour this topic
  // set itself.
  return laidOut && InheritLine(holder, lines, inherited, styleSet, colorSet);
}

// "cor:Custom" with "cst0:Depth" or "cst0:Numbering": the numbering of the sub-topics.
// Other custom elements (MindManager keeps add-in data in them) are no numbering.
bool MindManagerReader::ApplyNumbering(IKX2XMLElement* custom, IVtlObject* topic, IVtlObject* format) {
  LPCWSTR depthText = custom->GetAttribute(u"cst0:Depth");
  LPCWSTR numbering = custom->GetAttribute(u"cst0:Numbering");
  // A custom element with neither attribute sets nothing and succeeds.
  if (!depthText && !numbering) return true;
  format->AddRef();
  PropertyHolder holder(format);
  // Examples: a missing depth gives 0, "12" gives 9, "-3" gives 0, and non-numeric text reads as
  // 0.
  const LONG depth = std::clamp(depthText ? _wtoi(depthText) : 0, 0, 9);
  GUID owner{};
  // Numbering is switched on, and the owner is set to this topic's GUID, before the pattern is
  // checked, so a malformed pattern still leaves numbering on.
  if (!topic->GetGuid(&owner) || !holder.SetPropertyValue(kPropFormatNumbering, kPropEnum, 1) ||
      !holder.SetPropertyValue(kPropFormatNumberingDepth, kPropEnum, static_cast<DWORD>(depth)) ||
      !holder.SetPropertyGuid(kPropFormatNumberingOwner, owner))
    return false;

  // Five styles written "1*A*a*I*i"; anything shorter leaves every level unset.
  const std::u16string_view pattern = numbering ? numbering : u"";
  // "1*A*a*I*i" is exactly 9 characters; characters past the ninth are ignored.
  if (pattern.size() < 9) return true;
  LONG styles[5];
  for (int i = 0; i < 5; ++i) {
    // Positions 1, 3, 5 and 7 must be '*'; any other character returns success with no levels
    // written.
    if (i < 4 && pattern[2 * i + 1] != u'*') return true;
    auto style = numberStyles_.find(pattern[2 * i]);
    // Looked up in the table filled by Init ('1' 0, 'A' 1, 'a' 2, 'I' 3, 'i' 4); an unknown
    // character falls back to 0.
    styles[i] = style == numberStyles_.end() ? 0 : style->second;
  }
  std::u16string separators;
  // '*' is dropped and '_' stands for a blank: ".*)*_" gives ".", ")" and " " for levels 1 to 3.
  if (LPCWSTR text = custom->GetAttribute(u"cst0:Separators"))
    for (const char16_t* c = text; *c; ++c)
      if (*c != u'*') separators += *c == u'_' ? u' ' : *c;

  PropertyHolder levels(format->GetObject(kClassNumbering, kClassNumbering));
  if (!levels) return false;
  // At most five levels are written: depth 0 writes none, depth 9 writes five.
  for (LONG i = 0; i < std::min<LONG>(depth, 5); ++i) {
    std::u16string text;
    // Level i reads "cst0:Level1Text" through "cst0:Level5Text".
    const std::u16string levelName = u"cst0:Level" + std::u16string(1, static_cast<char16_t>(u'1' + i)) + u"Text";
    // Example: prefix "Chapter" with separator "." gives "Chapter #1." for level 1; without a
    // prefix it is "#1.".
    if (LPCWSTR prefix = custom->GetAttribute(levelName.c_str())) text = std::u16string(prefix) + u" ";
    text += u'#';
    text += static_cast<char16_t>(u'1' + i);
    if (static_cast<size_t>(i) < separators.size()) text += separators[static_cast<size_t>(i)];
    // Level i's style and text go to consecutive ids from these two bases; a failing set stops
    // with later levels unwritten.
    if (!levels.SetPropertyValue(static_cast<USHORT>(0x405a + i), kPropEnum, static_cast<DWORD>(styles[i])) ||
        !levels.SetPropertyString(static_cast<USHORT>(0x4050 + i), text.c_str()))
      return false;
  }
  return true;
}
