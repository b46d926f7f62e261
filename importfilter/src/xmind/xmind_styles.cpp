// The styles of "styles.xml" and what they set on the host's nodes, texts and lines.
#include "xmind/xmind_styles.h"

#include <foliant/common/xml_walk.h>

#include "xmind/xmind_values.h"

namespace foliant::xmind {
namespace {

using namespace vantorel;

// The style properties XMind writes that the importer reads.
constexpr std::u16string_view kStyleNames[] = {
    u"angle",           u"arrow-begin-class",   u"arrow-end-class",
    u"background",      u"fo:background-color", u"fo:color",
    u"svg:fill",        u"fo:text-decoration",  u"fo:font-family",
    u"fo:font-size",    u"fo:font-style",       u"fo:font-weight",
    u"svg:height",      u"line-class",          u"line-color",
    u"line-corner",     u"line-pattern",        u"line-tapered",
    u"line-width",      u"fo:margin-bottom",    u"fo:margin-left",
    u"fo:margin-right", u"fo:margin-top",       u"multi-line-colors",
    u"svg:opacity",     u"shape-class",         u"shape-corner",
    u"spacing-major",   u"spacing-minor",       u"fo:text-align",
    u"fo:text-bullet",  u"svg:width",           u"svg:x",
    u"svg:y",
};

// The kept name an attribute name stands for, without regard to ASCII case; empty for
// one the importer does not read.
std::u16string_view KeptName(LPCWSTR name) {
  // A null name reads as unknown, so ReadProperties skips it.
  if (!name) return {};
  const std::u16string_view given(name);
  // Comparing lengths first spares EqualsNoCase on names that cannot match. The table's own
  // spelling is returned, so "SVG:Width" is stored as "svg:width" and lookups by the lower-case
  // name find it.
  for (std::u16string_view kept : kStyleNames)
    if (kept.size() == given.size() && EqualsNoCase(given, kept)) return kept;
  return {};
}

// Attributes the importer does not read are dropped, and a null value is stored as empty text.
// FindStyle calls this for each child of a style into one map, so a name given again, in the same
// child or a later one, overwrites the earlier value.
void ReadProperties(IKX2XMLElement* element, StyleMap& into) {
  const LONG count = element->GetAttributeCount();
  for (LONG i = 0; i < count; ++i) {
    LPCWSTR name = element->GetAttributeName(i);
    const std::u16string_view kept = KeptName(name);
    if (kept.empty()) continue;
    LPCWSTR value = element->GetAttribute(name);
    auto it = into.find(kept);
    // The key string is built only the first time a name is seen.
    if (it == into.end()) it = into.emplace(std::u16string(kept), std::u16string()).first;
    it->second = value ? value : u"";
  }
}

// A mapped style value of a category, when the style names one the mapper knows.
bool Mapped(const TqResourceMapper& mapper, int category, const StyleMap& style, const char16_t* name, LONG* value) {
  const std::u16string* text = StyleValue(style, name);
  TqMapRecord record{};
  if (!text || !mapper.Find(category, text->c_str(), &record)) return false;
  *value = record.value;
  return true;
}

bool NonEmpty(const std::u16string* text) { return text && !text->empty(); }

}  // namespace

// Only the element is kept, unread; FindStyle reads it on first use. A second style with the same
// id replaces the first.
void ReadStyles(IKX2XMLElement* styles, std::unordered_map<std::u16string, StyleRecord>& table) {
  ForEachChildElement(styles, [&](IKX2XMLElement* style) {
    if (!TagIs(style, u"style")) return true;
    StyleRecord record;
    record.element = kx2::Ref<IKX2XMLElement>::Share(style);
    table[AttributeText(style, u"id")] = std::move(record);
    return true;
  });
}

// Reads a style once, on the first call for its id, then releases its element so the XML is no
// longer held. read is set even when there was no element, so the read is never retried.
const StyleMap* FindStyle(const ImportState& state, const std::u16string& id,
                          std::initializer_list<const char16_t*> families) {
  if (id.empty()) return nullptr;
  auto it = state.styles.find(id);
  if (it == state.styles.end()) return nullptr;
  StyleRecord& style = it->second;
  if (!style.read) {
    if (IKX2XMLElement* element = style.element.get()) {
      style.family = AttributeText(element, u"type");
      ForEachChildElement(element, [&](IKX2XMLElement* properties) {
        ReadProperties(properties, style.properties);
        return true;
      });
    }
    style.element.reset();
    style.read = true;
  }
  // With no families given, any style matches. Otherwise the style's "type" must equal one of
  // them, ignoring case, so a topic style asked for as "summary" gives null.
  if (families.size() == 0) return &style.properties;
  for (const char16_t* family : families)
    if (EqualsNoCase(style.family, family)) return &style.properties;
  return nullptr;
}

// std::less<> lets a view be looked up without building a string.
const std::u16string* StyleValue(const StyleMap& style, std::u16string_view name) {
  auto it = style.find(name);
  return it == style.end() ? nullptr : &it->second;
}

// parts chooses which half to fill: kLine skips the fill, and kFill returns right after it. The
// result tells whether anything was set, so the caller writes the format back only in that case.
bool FillLineAndFill(IVtlObject* format, const StyleMap& style, const TqResourceMapper& mapper,
                     const char16_t* defaultPattern, LineAndFillParts parts) {
  if (!format) return false;
  bool changed = false;
  const std::u16string* fill = parts != LineAndFillParts::kLine ? StyleValue(style, u"svg:fill") : nullptr;
  if (NonEmpty(fill)) {
    ObjectRef sub(format->GetSubObject(kPropSubFill));
    // For "none", the fill's enum gets 0. A colour sets the colour and enum 1. Text that does not
    // parse as a colour changes nothing.
    if (EqualsNoCase(*fill, u"none")) {
      changed |= SetNumber(sub.get(), kPropSubLine, kPropEnum, 0);
    } else if (auto color = ColorFromText(*fill)) {
      changed |= SetColor(sub.get(), kPropSubFill, *color);
      changed |= SetNumber(sub.get(), kPropSubLine, kPropEnum, 1);
    }
  }
  if (parts == LineAndFillParts::kFill) return changed;
  const std::u16string* color = StyleValue(style, u"line-color");
  const std::u16string* width = StyleValue(style, u"line-width");
  LONG pattern = 0;
  bool hasPattern = Mapped(mapper, TqResourceMapper::kLinePattern, style, u"line-pattern", &pattern);
  // The default pattern is used only when the style's own pattern is absent or unknown to the
  // mapper, and only if the mapper knows the default name.
  if (!hasPattern && defaultPattern) {
    TqMapRecord record{};
    hasPattern = mapper.Find(TqResourceMapper::kLinePattern, defaultPattern, &record) != 0;
    pattern = record.value;
  }
  std::optional<DWORD> lineColor = NonEmpty(color) ? ColorFromText(*color) : std::nullopt;
  // A line-color that does not parse counts as absent. With no colour, width or pattern, the line
  // object is not touched.
  if (!lineColor && !NonEmpty(width) && !hasPattern) return changed;
  ObjectRef line(format->GetSubObject(kPropSubLine));
  if (!line) return changed;
  if (lineColor) {
    ObjectRef holder(line->GetSubObject(kPropSubLine));
    changed |= SetColor(holder.get(), kPropSubFill, *lineColor);
  }
  if (NonEmpty(width)) changed |= SetNumber(line.get(), kPropSubFill, kPropInt, LengthFromText(*width));
  if (hasPattern) changed |= SetNumber(line.get(), 0x7003, kPropEnum, pattern);
  return changed;
}

// The target's current format at index is read first, so properties the style does not set keep
// their values. The format is written back only when something changed.
void ApplyLineAndFill(IVtlModel* model, IVtlObject* target, LONG index, const StyleMap& style,
                      const TqResourceMapper& mapper, const char16_t* defaultPattern, LineAndFillParts parts) {
  ObjectRef format = NewObject(kClassPictureFormat);
  if (!model || !target || !format) return;
  model->GetFormat(target, format.get(), index);
  if (FillLineAndFill(format.get(), style, mapper, defaultPattern, parts))
    model->SetFormat(0, target, format.get(), index);
}

void ApplyNodeStyle(IVtlModel* model, IVtlObject* node, const StyleMap& style, const TqResourceMapper& mapper) {
  // Most topics have no style of their own: nothing to make.
  if (!model || !node || style.empty()) return;
  // The format is made for a style that maps a shape or a branch line: most name neither.
  LONG shape = 0, line = 0;
  const bool hasShape = Mapped(mapper, TqResourceMapper::kTopicShape, style, u"shape-class", &shape);
  const bool hasLine = Mapped(mapper, TqResourceMapper::kBranchLine, style, u"line-class", &line);
  ObjectRef format = hasShape || hasLine ? NewObject(kClassFormat) : ObjectRef();
  bool changed = false;
  if (format && hasShape) changed |= SetNumber(format.get(), 0x4007, kPropEnum, shape);
  if (format && hasLine) changed |= SetNumber(format.get(), 0x4009, kPropEnum, line);
  // The shape and branch line go to the node's target 0 through ApplyFormat, and only when a
  // number was set.
  if (changed) {
    ObjectRef target(node->GetTarget(0));
    if (target) model->ApplyFormat(0, target.get(), format.get());
  }
  // The topic's own fill, and its branch line to the parent.
  if (StyleValue(style, u"svg:fill"))
    ApplyLineAndFill(model, node, -1, style, mapper, nullptr, LineAndFillParts::kFill);
  // The presence of a key is enough here. If the values are empty or unmapped, FillLineAndFill
  // sets nothing and no format is written.
  if (StyleValue(style, u"line-color") || StyleValue(style, u"line-width") || StyleValue(style, u"line-pattern"))
    ApplyLineAndFill(model, node, 1, style, mapper, nullptr, LineAndFillParts::kLine);
}

// Starts from the list's entry 0, so properties not named here keep the current style. Called with
// an empty map, it reapplies entry 0 (when that exists), which the notes rely on to end a styled
// span.
bool ApplyTextStyle(IVtlModel* model, const StyleMap& style) {
  if (!model) return false;
  kx2::Ref<IVtlStyleTarget> styles(model->GetTextStyleList());
  ObjectRef text = NewObject(kClassTextStyle);
  if (!styles || !text) return false;
  // The host's entry 0 may be the placed text's own style object itself: it is only read.
  if (ObjectRef base{styles->GetStyle(0)}) text->InitFrom(base.get());
  // A style holds a few properties: they are picked out in one pass, and set in this order.
  const std::u16string *family = nullptr, *size = nullptr, *weight = nullptr, *slant = nullptr, *decoration = nullptr,
                       *color = nullptr;
  for (const auto& [name, value] : style) {
    const std::u16string_view key = name;
    if (key == u"fo:font-family")
      family = &value;
    else if (key == u"fo:font-size")
      size = &value;
    else if (key == u"fo:font-weight")
      weight = &value;
    else if (key == u"fo:font-style")
      slant = &value;
    else if (key == u"fo:text-decoration")
      decoration = &value;
    else if (key == u"fo:color")
      color = &value;
  }
  if (NonEmpty(family)) {
    SetText(text.get(), kPropTextFace, *family);
    SetText(text.get(), kPropTextFaceAlt, *family);
  }
  if (NonEmpty(size)) SetNumber(text.get(), kPropTextSize, kPropInt, LengthFromText(*size));
  // Only the exact words count: "bold" sets bold, but "700" or "Bold" does not. The same holds for
  // "italic".
  if (weight && *weight == u"bold") SetNumber(text.get(), kPropTextBold, kPropEnum, 1);
  if (slant && *slant == u"italic") SetNumber(text.get(), kPropTextItalic, kPropEnum, 1);
  if (decoration) {
    size_t start = 0;
    // Splits on single spaces. "underline line-through" yields "underline" (start 0, end 9) and
    // "line-through" (start 10, end 22); start then becomes 23, which ends the loop, and both are
    // set. Empty words from doubled spaces or empty text match nothing.
    while (start <= decoration->size()) {
      size_t end = decoration->find(u' ', start);
      if (end == std::u16string::npos) end = decoration->size();
      const std::u16string_view word = std::u16string_view(*decoration).substr(start, end - start);
      if (word == u"underline") SetNumber(text.get(), kPropTextUnderline, kPropEnum, 1);
      if (word == u"line-through") SetNumber(text.get(), kPropTextStrike, kPropEnum, 1);
      start = end + 1;
    }
  }
  if (NonEmpty(color))
    if (auto argb = ColorFromText(*color)) SetColor(text.get(), kPropTextColor, *argb);
  // The result is the host's ApplyStyle outcome alone.
  return styles->ApplyStyle(text.get()) != FALSE;
}

bool ApplyParagraphAlignment(IVtlModel* model, const StyleMap& style) {
  if (!model) return false;
  kx2::Ref<IVtlStyleTarget> target(model->GetParagraphStyleTarget());
  ObjectRef paragraph = NewObject(kClassParagraphStyle);
  if (!target || !paragraph) return false;
  const std::u16string* align = StyleValue(style, u"fo:text-align");
  // "center" gives 3 and "right" gives 2. Anything else gives 1: "left", any other text, or no
  // value. A paragraph style is applied even when the style names no alignment.
  const LONG alignment = align && *align == u"center" ? 3 : align && *align == u"right" ? 2 : 1;
  SetNumber(paragraph.get(), kPropParagraphAlign, kPropEnum, alignment);
  return target->ApplyStyle(paragraph.get()) != FALSE;
}

}  // namespace foliant::xmind
