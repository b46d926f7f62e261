// Reading the lines of a skin's INI text into the schema's property table.
#include "ornatex/schema/skin_loader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <win/gdi.h>
#include <win/uxtheme.h>

#include <kx2/Utf.h>

#include "ornatex/draw/draw_helpers.h"

namespace {

// Ties an identifier's text form to its numeric id and to the value type its text must parse as.
struct Known {
  const char16_t* name;
  int id;
  int type;
};

// The identifiers the drawing and metrics read, with their types.
constexpr Known kKnown[] = {
    {u"CaptionFont", TMT_CAPTIONFONT, KTK_PT_FONT},
    {u"SmallCaptionFont", TMT_SMALLCAPTIONFONT, KTK_PT_FONT},
    {u"MenuFont", TMT_MENUFONT, KTK_PT_FONT},
    {u"ScrollbarWidth", TMT_SCROLLBARWIDTH, KTK_PT_INT},
    {u"ScrollbarHeight", TMT_SCROLLBARHEIGHT, KTK_PT_INT},
    {u"CaptionBarHeight", TMT_CAPTIONBARHEIGHT, KTK_PT_INT},
    {u"SmCaptionBarHeight", TMT_SMCAPTIONBARHEIGHT, KTK_PT_INT},
    {u"Scrollbar", TMT_SCROLLBAR, KTK_PT_COLOR},
    {u"Background", TMT_BACKGROUND, KTK_PT_COLOR},
    {u"ActiveCaption", TMT_ACTIVECAPTION, KTK_PT_COLOR},
    {u"InactiveCaption", TMT_INACTIVECAPTION, KTK_PT_COLOR},
    {u"Menu", TMT_MENU, KTK_PT_COLOR},
    {u"Window", TMT_WINDOW, KTK_PT_COLOR},
    {u"WindowFrame", TMT_WINDOWFRAME, KTK_PT_COLOR},
    {u"MenuText", TMT_MENUTEXT, KTK_PT_COLOR},
    {u"WindowText", TMT_WINDOWTEXT, KTK_PT_COLOR},
    {u"CaptionText", TMT_CAPTIONTEXT, KTK_PT_COLOR},
    {u"ActiveBorder", TMT_ACTIVEBORDER, KTK_PT_COLOR},
    {u"InactiveBorder", TMT_INACTIVEBORDER, KTK_PT_COLOR},
    {u"AppWorkspace", TMT_APPWORKSPACE, KTK_PT_COLOR},
    {u"Highlight", TMT_HIGHLIGHT, KTK_PT_COLOR},
    {u"HighlightText", TMT_HIGHLIGHTTEXT, KTK_PT_COLOR},
    {u"BtnFace", TMT_BTNFACE, KTK_PT_COLOR},
    {u"BtnShadow", TMT_BTNSHADOW, KTK_PT_COLOR},
    {u"GrayText", TMT_GRAYTEXT, KTK_PT_COLOR},
    {u"BtnText", TMT_BTNTEXT, KTK_PT_COLOR},
    {u"InactiveCaptionText", TMT_INACTIVECAPTIONTEXT, KTK_PT_COLOR},
    {u"BtnHighlight", TMT_BTNHIGHLIGHT, KTK_PT_COLOR},
    {u"DkShadow3d", TMT_DKSHADOW3D, KTK_PT_COLOR},
    {u"Light3d", TMT_LIGHT3D, KTK_PT_COLOR},
    {u"InfoText", TMT_INFOTEXT, KTK_PT_COLOR},
    {u"InfoBk", TMT_INFOBK, KTK_PT_COLOR},
    {u"ButtonAlternateFace", TMT_BUTTONALTERNATEFACE, KTK_PT_COLOR},
    {u"HotTracking", TMT_HOTTRACKING, KTK_PT_COLOR},
    {u"GradientActiveCaption", TMT_GRADIENTACTIVECAPTION, KTK_PT_COLOR},
    {u"GradientInactiveCaption", TMT_GRADIENTINACTIVECAPTION, KTK_PT_COLOR},
    {u"MenuHilight", TMT_MENUHILIGHT, KTK_PT_COLOR},
    {u"MenuBar", TMT_MENUBAR, KTK_PT_COLOR},
    {u"Transparent", TMT_TRANSPARENT, KTK_PT_BOOL},
    {u"BorderOnly", TMT_BORDERONLY, KTK_PT_BOOL},
    {u"GlyphTransparent", TMT_GLYPHTRANSPARENT, KTK_PT_BOOL},
    {u"MirrorImage", TMT_MIRRORIMAGE, KTK_PT_BOOL},
    {u"UniformSizing", TMT_UNIFORMSIZING, KTK_PT_BOOL},
    {u"ImageCount", TMT_IMAGECOUNT, KTK_PT_INT},
    {u"BorderSize", TMT_BORDERSIZE, KTK_PT_INT},
    {u"TrueSizeStretchMark", TMT_TRUESIZESTRETCHMARK, KTK_PT_INT},
    {u"ImageFile", TMT_IMAGEFILE, KTK_PT_STRING},
    {u"ImageFile1", TMT_IMAGEFILE1, KTK_PT_STRING},
    {u"ImageFile2", TMT_IMAGEFILE2, KTK_PT_STRING},
    {u"ImageFile3", TMT_IMAGEFILE3, KTK_PT_STRING},
    {u"ImageFile4", TMT_IMAGEFILE4, KTK_PT_STRING},
    {u"ImageFile5", TMT_IMAGEFILE5, KTK_PT_STRING},
    {u"GlyphImageFile", TMT_GLYPHIMAGEFILE, KTK_PT_STRING},
    {u"TextShadowOffset", TMT_TEXTSHADOWOFFSET, KTK_PT_POSITION},
    {u"SizingMargins", TMT_SIZINGMARGINS, KTK_PT_RECT},
    {u"ContentMargins", TMT_CONTENTMARGINS, KTK_PT_RECT},
    {u"CaptionMargins", TMT_CAPTIONMARGINS, KTK_PT_RECT},
    {u"BorderColor", TMT_BORDERCOLOR, KTK_PT_COLOR},
    {u"FillColor", TMT_FILLCOLOR, KTK_PT_COLOR},
    {u"TextColor", TMT_TEXTCOLOR, KTK_PT_COLOR},
    {u"TransparentColor", TMT_TRANSPARENTCOLOR, KTK_PT_COLOR},
    {u"TextShadowColor", TMT_TEXTSHADOWCOLOR, KTK_PT_COLOR},
    {u"BgType", TMT_BGTYPE, KTK_PT_ENUM},
    {u"SizingType", TMT_SIZINGTYPE, KTK_PT_ENUM},
    {u"ContentAlignment", TMT_CONTENTALIGNMENT, KTK_PT_ENUM},
    {u"VAlign", TMT_VALIGN, KTK_PT_ENUM},
    {u"TextShadowType", TMT_TEXTSHADOWTYPE, KTK_PT_ENUM},
    {u"ImageLayout", TMT_IMAGELAYOUT, KTK_PT_ENUM},
    {u"GlyphType", TMT_GLYPHTYPE, KTK_PT_ENUM},
    {u"ImageSelectType", TMT_IMAGESELECTTYPE, KTK_PT_ENUM},
};

// Only spaces and tabs are removed at the front, but carriage returns and line feeds are also
// removed at the back, so lines read with their endings come out clean.
std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\r' || s.back() == u'\n'))
    s.remove_suffix(1);
  return s;
}

// Lengths are compared first, so the helper reads exactly a.size() characters of each view and
// neither view needs a terminator.
bool SameName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && CompareNoCaseW(a.data(), b.data(), a.size()) == 0;
}

// A decimal number within [low, high].
bool Number(std::u16string_view text, long low, long high, long* out) {
  text = Trim(text);
  if (text.empty() || text.size() > 11) return false;
  bool negative = false;
  size_t i = 0;
  if (text[0] == u'-' || text[0] == u'+') negative = text[0] == u'-', i = 1;
  if (i == text.size()) return false;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    value = value * 10 + (text[i] - u'0');
  }
  if (negative) value = -value;
  if (value < low || value > high) return false;
  *out = static_cast<long>(value);
  return true;
}

// A whole number of any length, saturated far beyond every bound a value is held to;
// false when the text is not a number.
bool SaturatedNumber(std::u16string_view text, long long* out) {
  // Each step is capped at 10^12, so twenty nines yield 10^12 and a later range check can hold and
  // report it. A bare sign or empty text is not a number.
  text = Trim(text);
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) negative = text[0] == u'-', i = 1;
  if (i == text.size()) return false;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    value = std::min<long long>(value * 10 + (text[i] - u'0'), 1'000'000'000'000LL);
  }
  *out = negative ? -value : value;
  return true;
}

// The range test relies on the six ImageFile identifiers being consecutive.
bool IsImageName(int id) { return (id >= TMT_IMAGEFILE && id <= TMT_IMAGEFILE5) || id == TMT_GLYPHIMAGEFILE; }

// The comma-separated fields of a value. No value type has more than four, so a few more
// are kept in place and any beyond only count (such a value is refused by its size).
class FieldList {
 public:
  size_t size() const { return count_; }
  std::u16string_view operator[](size_t i) const { return fields_[i]; }
  // Fields past the eighth are counted but not stored, so operator[] is only valid below the
  // smaller of size() and eight.
  void push_back(std::u16string_view field) {
    if (count_ < kKept) fields_[count_] = field;
    ++count_;
  }

 private:
  static constexpr size_t kKept = 8;
  std::u16string_view fields_[kKept];
  size_t count_ = 0;
};

// Text with no comma is one field, and empty text is one empty field. "a,,b" gives three fields
// with an empty middle, and a trailing comma adds an empty last field. Each field is trimmed.
FieldList Fields(std::u16string_view text) {
  FieldList out;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(u',', start);
    out.push_back(
        Trim(text.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start)));
    if (comma == std::u16string_view::npos) return out;
    start = comma + 1;
  }
}

// The length and four sampled characters, mixed: the known names already differ there,
// and a hash over every character would cost more than the lookup it serves.
constexpr size_t kNameSlots = 256;

// An empty name hashes to 0, and in a one-character name all four samples are that character. The
// multiply and shifts push the mixed bits into the low bits that the table mask keeps.
size_t NameHash(std::u16string_view name) {
  const size_t n = name.size();
  if (n == 0) return 0;
  uint64_t h = (n * 0x9E3779B97F4A7C15ull) ^ name[0] ^ (static_cast<uint64_t>(name[n / 3]) << 16) ^
               (static_cast<uint64_t>(name[n / 2]) << 32) ^ (static_cast<uint64_t>(name[n - 1]) << 48);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<size_t>(h ^ (h >> 32));
}

}  // namespace

// Accepts a property's name in any ASCII case, or its decimal identifier, and returns the
// identifier and type from kKnown. Returns false when neither matches.
bool KtkSkinPropertyByName(std::u16string_view name, int* id, int* type) {
  // The table by lower-case name (open addressing in a power-of-two table kept under a
  // third full: a lookup is a mask and a compare or two) and by identifier, made once.
  struct Index {
    // A slot with no known entry is free and ends a probe, so the table must never fill.
    struct Slot {
      std::u16string name;
      const Known* known = nullptr;
    };
    std::array<Slot, kNameSlots> byName;
    std::unordered_map<int, const Known*> byId;
    Index() {
      static_assert(std::size(kKnown) * 3 < kNameSlots, "the name table stays under a third full");
      for (const Known& k : kKnown) {
        std::u16string lower(k.name);
        for (char16_t& c : lower)
          if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        // Uses linear probing: a taken slot passes the entry on to the next one, wrapping at the
        // end.
        size_t i = NameHash(lower) & (kNameSlots - 1);
        while (byName[i].known) i = (i + 1) & (kNameSlots - 1);
        byName[i] = Slot{std::move(lower), &k};
        // If two names ever shared an id, emplace would keep the first.
        byId.emplace(k.id, &k);
      }
    }
    const Known* Find(std::u16string_view lower) const {
      for (size_t i = NameHash(lower) & (kNameSlots - 1); byName[i].known; i = (i + 1) & (kNameSlots - 1))
        if (byName[i].name == lower) return byName[i].known;
      return nullptr;
    }
  };
  // Built on the first call; a function-local static is initialised only once, even with
  // concurrent callers.
  static const Index index;
  const Known* known = nullptr;
  long number = 0;
  name = Trim(name);
  // Text starting with a digit or a sign is only ever treated as an identifier. If it is not a
  // number in range, or not a known id, the names are not tried.
  const bool numeric = !name.empty() && ((name[0] >= u'0' && name[0] <= u'9') || name[0] == u'+' || name[0] == u'-');
  if (numeric && Number(name, 1, KTK_MAX_PROPERTY_ID, &number)) {
    auto it = index.byId.find(static_cast<int>(number));
    if (it != index.byId.end()) known = it->second;
  } else if (!numeric) {
    const std::u16string_view trimmed = name;
    char16_t lower[48];
    // Names too long for the buffer are refused before copying. The rest are lower-cased in ASCII
    // only, matching how the table was built.
    if (trimmed.size() > std::size(lower)) return false;  // longer than every known name
    for (size_t i = 0; i < trimmed.size(); ++i) {
      const char16_t c = trimmed[i];
      lower[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    }
    known = index.Find(std::u16string_view(lower, trimmed.size()));
  }
  if (!known) return false;
  *id = known->id;
  *type = known->type;
  return true;
}

// Records the error at the current line and returns false, so a caller can return it directly.
bool CKtkSkinPropertyLoader::Refuse(const char* reason) {
  errors_.push_back(KtkSkinLoadError{line_, reason, {}});
  return false;
}

// Records a note without stopping the line, unlike Refuse.
void CKtkSkinPropertyLoader::Report(const char* reason, std::string name) {
  errors_.push_back(KtkSkinLoadError{line_, reason, std::move(name)});
}

// A number outside [low, high] is held to the nearer end and reported with its text and the held
// value, for example "-3 -> 0" with low 0. Text that is not a number returns false with no report,
// leaving the refusal to the caller.
bool CKtkSkinPropertyLoader::Bounded(std::u16string_view text, long low, long high, long* out) {
  long long value = 0;
  if (!SaturatedNumber(text, &value)) return false;
  if (value < low || value > high) {
    const long held = value < low ? low : high;
    Report(value < low ? "a value below its range, held to its least" : "a value above its range, held to its most",
           kx2::Utf16ToUtf8(Trim(text)) + " -> " + std::to_string(held));
    value = held;
  }
  *out = static_cast<long>(value);
  return true;
}

// Counts every line, including blank and comment lines, so reported line numbers match the text. A
// line is blank, a ';' comment, a [section] header or a key = value entry. Entries are split at
// the first '=', so a value may itself contain one.
bool CKtkSkinPropertyLoader::LoadLine(std::u16string_view raw) {
  ++line_;
  const std::u16string_view line = Trim(raw);
  if (line.empty() || line[0] == u';') return true;
  if (line[0] == u'[') {
    if (line.back() != u']') return Refuse("a section without its closing bracket");
    return Section(line.substr(1, line.size() - 2));
  }
  const size_t equals = line.find(u'=');
  if (equals == std::u16string_view::npos) return Refuse("neither a section nor a key = value line");
  // A value needs a current section; class_ is 0 before the first one and after a refused one.
  if (class_ == 0) return Refuse("a value before any section");
  return Entry(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
}

// Parses Class, Class.part or Class.part(state): Button.1(3) gives class Button, part 1 and state
// 3, while Button alone leaves part and state at 0. Parentheses without a dot stay part of the
// class name.
bool CKtkSkinPropertyLoader::Section(std::u16string_view text) {
  text = Trim(text);
  long part = 0, state = 0;
  std::u16string_view name = text;
  const size_t dot = text.find(u'.');
  if (dot != std::u16string_view::npos) {
    name = text.substr(0, dot);
    std::u16string_view rest = text.substr(dot + 1);
    const size_t open = rest.find(u'(');
    if (open != std::u16string_view::npos) {
      // The state must close at the last character and be a number within the limit. The part is
      // whatever precedes the parenthesis, so Button.(3) is refused for its empty part.
      if (rest.back() != u')' || !Number(rest.substr(open + 1, rest.size() - open - 2), 0, KTK_MAX_PART_STATE, &state))
        return Refuse("a state that is not a number from 0 to 63");
      rest = rest.substr(0, open);
    }
    if (!Number(rest, 0, KTK_MAX_PART_STATE, &part)) return Refuse("a part that is not a number from 0 to 63");
  }
  const std::u16string className(Trim(name));
  const int code = CKtkSkinManagerSchema::ClassCodeOf(className.c_str());
  // A refused section leaves no section current, so its keys are refused too.
  class_ = 0;
  if (code == 0) return Refuse("an unknown class");
  class_ = code;
  // validSections_ counts accepted headers only.
  ++validSections_;
  part_ = static_cast<int>(part);
  state_ = static_cast<int>(state);
  return true;
}

// A key is either a known name or id:type with both numbers given. The value is parsed by its type
// and stored under the current class, part and state.
bool CKtkSkinPropertyLoader::Entry(std::u16string_view key, std::u16string_view value) {
  int id = 0, type = 0;
  bool known = true;
  const size_t colon = key.find(u':');
  if (colon != std::u16string_view::npos) {
    long number = 0, kind = 0;
    if (!Number(key.substr(0, colon), 1, KTK_MAX_PROPERTY_ID, &number)) return Refuse("an identifier out of range");
    if (!Number(key.substr(colon + 1), 1, 9, &kind) || kind == 7) return Refuse("an unknown type");
    id = static_cast<int>(number);
    type = static_cast<int>(kind);
    int knownId = 0, knownType = 0;
    // An id:type key counts as known only when the id is in the table with the same type;
    // otherwise its sizes and margins may be negative.
    known = KtkSkinPropertyByName(key.substr(0, colon), &knownId, &knownType) && knownType == type;
  } else if (!KtkSkinPropertyByName(key, &id, &type)) {
    return Refuse("an unknown property");
  }
  // Strings are kept whole, commas included, and image names are also recorded with their line.
  if (type == KTK_PT_STRING) {
    schema_.SetProperty(class_, part_, state_, id).SetString(value);
    if (IsImageName(id)) images_.push_back(KtkSkinImageName{line_, std::u16string(value)});
    return true;
  }
  const auto fields = Fields(value);
  // Unused slots stay 0, because all four are stored whatever the type.
  LONG values[4] = {};
  // numbers refuses anything out of range, while bounded below holds it to the range and reports
  // it; so colour parts are strict while sizes are clamped.
  auto numbers = [&](size_t count, long low, long high) {
    if (fields.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
      long n = 0;
      if (!Number(fields[i], low, high, &n)) return false;
      values[i] = static_cast<LONG>(n);
    }
    return true;
  };
  // Sizes, counts and margins held to a sane range: the known ones are never negative.
  const long least = known ? 0 : -kKtkSkinMaxSize;
  auto bounded = [&](size_t count, long low, long high) {
    if (fields.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
      long n = 0;
      if (!Bounded(fields[i], low, high, &n)) return false;
      values[i] = static_cast<LONG>(n);
    }
    return true;
  };
  switch (type) {
    case KTK_PT_INT:
    case KTK_PT_ENUM:
      if (!bounded(1, least, kKtkSkinMaxSize)) return Refuse("not a whole number");
      break;
    case KTK_PT_BOOL:
      // Only true or false is accepted, in any case; false leaves values[0] at 0.
      if (SameName(value, u"true"))
        values[0] = 1;
      else if (!SameName(value, u"false"))
        return Refuse("not true or false");
      break;
    case KTK_PT_COLOR:
      if (!numbers(3, 0, 255)) return Refuse("not a colour: red, green, blue from 0 to 255");
      // The three parts are packed into one COLORREF in values[0]: 255, 0, 0 gives RGB(255, 0, 0),
      // which is 0x000000FF.
      values[0] = static_cast<LONG>(RGB(values[0], values[1], values[2]));
      values[1] = values[2] = 0;
      break;
    case KTK_PT_RECT:
      if (!bounded(4, least, kKtkSkinMaxSize)) return Refuse("not four numbers");
      break;
    case KTK_PT_POSITION:
      if (!bounded(2, -kKtkSkinMaxSize, kKtkSkinMaxSize)) return Refuse("not two numbers");
      break;
    case KTK_PT_FONT: {
      long points = 0;
      // A font is a face, a point size from 1 to 1000 and up to two styles. The face must be
      // shorter than LF_FACESIZE so that the zeroed tail of lfFaceName terminates it.
      if (fields.size() < 2 || fields.size() > 4 || fields[0].empty() || fields[0].size() >= LF_FACESIZE ||
          !Number(fields[1], 1, 1000, &points))
        return Refuse("not a font: face, points[, bold][, italic]");
      LOGFONTW font{};
      // Points become pixels at 96 per inch, rounded half up: 10 points gives (960 + 36) / 72 =
      // 13. A negative height asks GDI for that character height rather than cell height.
      font.lfHeight = -static_cast<LONG>((points * 96 + 36) / 72);
      font.lfWeight = FW_NORMAL;
      // Styles may come in either order, and repeating one has no further effect.
      for (size_t i = 2; i < fields.size(); ++i) {
        if (SameName(fields[i], u"bold"))
          font.lfWeight = FW_BOLD;
        else if (SameName(fields[i], u"italic"))
          font.lfItalic = 1;
        else
          return Refuse("a font style other than bold or italic");
      }
      std::memcpy(font.lfFaceName, fields[0].data(), fields[0].size() * sizeof(char16_t));
      schema_.SetProperty(class_, part_, state_, id).SetFont(font);
      return true;
    }
    default:
      return Refuse("an unknown type");
  }
  // Every type other than string and font ends here, stored with its type and all four value
  // slots.
  schema_.SetProperty(class_, part_, state_, id).SetValues(type, values, 4);
  return true;
}
