// Reading one skin class's typed properties, with their defaults.
#include "ornatex/schema/skin_class.h"

#include <algorithm>

#include <win/gdi_text.h>
#include <win/nls.h>
#include <win/uxtheme.h>

#include "ornatex/schema/resource_file.h"
#include "ornatex/schema/skin_image.h"

namespace {

// The all-bits-set value stands for "no colour" as a default.
constexpr COLORREF kNoColor = 0xFFFFFFFFu;

KTK_MARGINS MarginsOf(const RECT& r) {
  // Fields are passed in the order left, right, top, bottom, not in RECT order.
  return KTK_MARGINS{static_cast<int>(r.left), static_cast<int>(r.right), static_cast<int>(r.top),
                     static_cast<int>(r.bottom)};
}

void Fill(HDC dc, const RECT& r, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  const COLORREF old = SetBkColor(dc, color);
  // An opaque ExtTextOutW with no text fills the rectangle with the background colour without
  // needing a brush; the old colour is restored after.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

std::u16string Upper(std::u16string s) {
  // Only ASCII letters are uppercased; every other character is kept as it is.
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}

// The frame of a state in a strip: the first frame for state 0 or one beyond the count.
RECT FrameOf(SIZE frame, int state, int count, bool horizontal) {
  // Example: four frames of 20 by 15 laid out horizontally, state 3 gives index 2 and {40, 0, 60,
  // 15}. State 5 falls back to index 0.
  const int index = state < 1 || state > count ? 0 : state - 1;
  return horizontal ? RECT{frame.cx * index, 0, frame.cx * (index + 1), frame.cy}
                    : RECT{0, frame.cy * index, frame.cx, frame.cy * (index + 1)};
}

}  // namespace

CKtkSkinManagerClass::CKtkSkinManagerClass(CKtkSkinManagerSchema* schema, const std::u16string& name, int classCode)
    : m_name(name), m_classCode(classCode), m_pSchema(schema) {}

CKtkSkinManagerClass::~CKtkSkinManagerClass() = default;

// Caches the schema's answer per class, keyed with the id in the low 14 bits, the part from bit 14
// and the state from bit 20. A record whose type differs from the one asked for yields null.
const CKtkSkinManagerSchemaProperty* CKtkSkinManagerClass::Lookup(int part, int state, int id, int type) {
  const uint32_t key =
      static_cast<uint32_t>(id) + (static_cast<uint32_t>(state) << 20) + (static_cast<uint32_t>(part) << 14);
  auto it = cache_.find(key);
  const CKtkSkinManagerSchemaProperty* record = nullptr;
  if (it != cache_.end()) {
    record = it->second;
  } else {
    record = m_pSchema->FindProperty(m_classCode, part, state, id);
    if (record && record->m_type != type) return nullptr;  // a mismatch is not cached
    // A null answer is cached too, so a missing property is searched in the schema only once per
    // class.
    cache_.emplace(key, record);
  }
  return record && record->m_type == type ? record : nullptr;
}

std::u16string CKtkSkinManagerClass::GetString(int part, int state, int id, const std::u16string& defaultValue) {
  const auto* r = Lookup(part, state, id, KTK_PT_STRING);
  // The default is returned when the property is missing, has another type or has no string.
  return r && r->m_string ? std::u16string(r->m_string) : defaultValue;
}

int CKtkSkinManagerClass::GetInt(int part, int state, int id, int defaultValue) {
  const auto* r = Lookup(part, state, id, KTK_PT_INT);
  return r ? r->m_values[0] : defaultValue;
}

BOOL CKtkSkinManagerClass::GetBool(int part, int state, int id, BOOL defaultValue) {
  const auto* r = Lookup(part, state, id, KTK_PT_BOOL);
  return r ? (r->m_values[0] != 0) : defaultValue;
}

COLORREF CKtkSkinManagerClass::GetColor(int part, int state, int id, COLORREF defaultValue) {
  const auto* r = Lookup(part, state, id, KTK_PT_COLOR);
  // Only skin colours pass through the filters; the default is returned unfiltered, so a sentinel
  // default stays recognisable.
  if (!r) return defaultValue;
  COLORREF color = static_cast<COLORREF>(r->m_values[0]);
  m_pSchema->ApplyColorFilters(color);
  return color;
}

RECT CKtkSkinManagerClass::GetRect(int part, int state, int id, const RECT& defaultValue) {
  const auto* r = Lookup(part, state, id, KTK_PT_RECT);
  return r ? RECT{r->m_values[0], r->m_values[1], r->m_values[2], r->m_values[3]} : defaultValue;
}

int CKtkSkinManagerClass::GetEnum(int part, int state, int id, int defaultValue) {
  const auto* r = Lookup(part, state, id, KTK_PT_ENUM);
  return r ? r->m_values[0] : defaultValue;
}

POINT CKtkSkinManagerClass::GetPosition(int part, int state, int id, const POINT& defaultValue) {
  const auto* r = Lookup(part, state, id, KTK_PT_POSITION);
  // Only the first two stored values are used.
  return r ? POINT{r->m_values[0], r->m_values[1]} : defaultValue;
}

// Images are cached per class under the exact, case-sensitive file name, and the class owns each
// one. A failed load is not cached and is retried on the next call; an empty name or a schema
// without a reader gives null.
CKtkSkinImage* CKtkSkinManagerClass::GetImage(const std::u16string& fileName) {
  if (fileName.empty()) return nullptr;
  auto it = images_.find(fileName);
  if (it != images_.end()) return it->second.get();
  if (!m_pSchema->m_pReader) return nullptr;
  CKtkSkinImage* image = m_pSchema->m_pReader->LoadSkinImage(fileName.c_str());
  if (!image) return nullptr;
  images_.emplace(fileName, std::unique_ptr<CKtkSkinImage>(image));
  return image;
}

SIZE CKtkSkinManagerClass::FrameSize(CKtkSkinImage* image, int count, bool horizontal) const {
  const SIZE extent = image->GetExtent();
  // Callers clamp count to at least 1. The integer division drops any remainder: 100 pixels in 3
  // frames gives 33.
  return horizontal ? SIZE{extent.cx / count, extent.cy} : SIZE{extent.cx, extent.cy / count};
}

// Draws the border as four strips, top and bottom full width and the sides between them, then
// fills the inside unless the part is border-only. Without a border colour no border is drawn and
// the fill covers the whole rectangle. Returns 1 in every case.
BOOL CKtkSkinManagerClass::DrawBorderFill(HDC dc, int part, int state, const RECT& rect) {
  RECT r = rect;
  const int b = GetInt(part, state, TMT_BORDERSIZE, 1);
  const COLORREF border = GetColor(part, state, TMT_BORDERCOLOR, kNoColor);
  if (b > 0 && border != kNoColor) {
    Fill(dc, RECT{r.left, r.top, r.right, r.top + b}, border);
    Fill(dc, RECT{r.left, r.bottom - b, r.right, r.bottom}, border);
    Fill(dc, RECT{r.left, r.top + b, r.left + b, r.bottom - b}, border);
    Fill(dc, RECT{r.right - b, r.top + b, r.right, r.bottom - b}, border);
    r = RECT{r.left + b, r.top + b, r.right - b, r.bottom - b};
  }
  const COLORREF fill = GetColor(part, state, TMT_FILLCOLOR, kNoColor);
  if (fill != kNoColor && !GetBool(part, state, TMT_BORDERONLY, FALSE)) Fill(dc, r, fill);
  return 1;
}

BOOL CKtkSkinManagerClass::DrawThemeBackground(HDC dc, int part, int state, const RECT& rect) {
  const int bgType = GetEnum(part, state, TMT_BGTYPE, BT_IMAGEFILE);
  // Background types other than border-fill and image file draw nothing but still report 1. The
  // image path reports 0 only when no image can be loaded.
  if (bgType == BT_BORDERFILL) return DrawBorderFill(dc, part, state, rect);
  if (bgType != BT_IMAGEFILE) return 1;
  const int selectType = GetEnum(part, state, TMT_IMAGESELECTTYPE, 0);
  const int glyphType = GetEnum(part, state, TMT_GLYPHTYPE, 0);
  std::u16string file = selectType == 0 || glyphType != 0 ? GetString(part, state, TMT_IMAGEFILE)
                                                          : GetString(part, state, TMT_IMAGEFILE1);
  if (file.empty()) file = GetString(part, state, TMT_IMAGEFILE);
  CKtkSkinImage* image = GetImage(file);
  if (!image) return 0;
  const int count = std::max(GetInt(part, state, TMT_IMAGECOUNT, 1), 1);
  const bool horizontal = GetEnum(part, state, TMT_IMAGELAYOUT, 1) == 1;
  const SIZE frame = FrameSize(image, count, horizontal);
  // A transparent colour applies only to images without alpha whose part sets TMT_TRANSPARENT; it
  // defaults to RGB(255, 0, 255).
  const COLORREF transparent = !image->m_bAlpha && GetBool(part, state, TMT_TRANSPARENT, FALSE)
                                   ? GetColor(part, state, TMT_TRANSPARENTCOLOR, RGB(255, 0, 255))
                                   : kNoColor;
  const int sizingType = GetEnum(part, state, TMT_SIZINGTYPE, 1);
  KTK_MARGINS margins = MarginsOf(GetRect(part, state, TMT_SIZINGMARGINS, RECT{0, 0, 0, 0}));
  RECT destination = rect;
  // Sizing type 0 draws the frame at its own size, centred, with margins dropped. Example: a
  // 30-pixel frame in a rect from 0 to 100 starts at (0 + 100 - 30) / 2 = 35. The stretch mark
  // clamps the frame to the rectangle, and a vertical alignment of 2 puts it at the bottom.
  if (sizingType == 0) {
    int w = frame.cx, h = frame.cy;
    if (GetInt(part, state, TMT_TRUESIZESTRETCHMARK, 0) > 0) {
      w = std::min<int>(w, rect.right - rect.left);
      h = std::min<int>(h, rect.bottom - rect.top);
    }
    const int left = std::max<int>((rect.left + rect.right - w) / 2, rect.left);
    int top = std::max<int>((rect.top + rect.bottom - h) / 2, rect.top);
    if (GetEnum(part, state, TMT_VALIGN, 0) == 2) top = rect.bottom - h;
    destination = RECT{left, top, left + w, top + h};
    margins = KTK_MARGINS{0, 0, 0, 0};
  }
  const RECT source = FrameOf(frame, state, count, horizontal);
  // The WINDOW class's frame parts 7 to 12 are never drawn border-only.
  const bool frameEdge = m_classCode == KTK_CLASS_WINDOW && part >= 7 && part <= 12;
  const BOOL borderOnly = frameEdge ? FALSE : GetBool(part, state, TMT_BORDERONLY, FALSE);
  // The image object is shared by every part that names the same file, so the mirror flag is set
  // again before each draw.
  image->m_bMirrorAllowed = GetBool(part, state, TMT_MIRRORIMAGE, TRUE);
  image->PrepareSolidBlocks(count, horizontal ? TRUE : FALSE, margins);
  image->DrawImage(dc, destination, source, margins, transparent, sizingType, borderOnly);
  // With glyph type 1 the glyph is drawn over the background, in the full rectangle.
  if (glyphType == 1) DrawGlyph(dc, part, state, rect);
  return 1;
}

// Walks from TMT_IMAGEFILE5 down to TMT_IMAGEFILE1 and returns the first file whose frame fits
// inside the content. TMT_IMAGEFILE1 is returned even when it does not fit. A named file that
// fails to load, or has frames of no size, ends the search with an empty name.
std::u16string CKtkSkinManagerClass::SizeChosenGlyphFile(int part, int state, const RECT& content) {
  const int count = std::max(GetInt(part, state, TMT_IMAGECOUNT, 1), 1);
  const bool horizontal = GetEnum(part, state, TMT_IMAGELAYOUT, 1) == 1;
  for (int id = TMT_IMAGEFILE5; id >= TMT_IMAGEFILE1; --id) {
    const std::u16string file = GetString(part, state, id);
    if (file.empty()) continue;
    CKtkSkinImage* image = GetImage(file);
    const SIZE size = image ? FrameSize(image, count, horizontal) : SIZE{0, 0};
    if (size.cx == 0 && size.cy == 0) return u"";
    if ((size.cx <= content.right - content.left && size.cy <= content.bottom - content.top) || id == TMT_IMAGEFILE1)
      return file;
  }
  return u"";
}

// Centres the glyph frame at its own size inside the content margins. The top is clamped to the
// content but the left is not, so a glyph wider than the content extends past both sides. It
// returns 0 when no glyph image loads.
BOOL CKtkSkinManagerClass::DrawGlyph(HDC dc, int part, int state, const RECT& rect) {
  const RECT m = GetRect(part, state, TMT_CONTENTMARGINS, RECT{0, 0, 0, 0});
  const RECT content{rect.left + m.left, rect.top + m.top, rect.right - m.right, rect.bottom - m.bottom};
  const std::u16string file = GetEnum(part, state, TMT_IMAGESELECTTYPE, 0) == 1
                                  ? SizeChosenGlyphFile(part, state, content)
                                  : GetString(part, state, TMT_GLYPHIMAGEFILE);
  CKtkSkinImage* image = GetImage(file);
  if (!image) return 0;
  const int count = std::max(GetInt(part, state, TMT_IMAGECOUNT, 1), 1);
  const bool horizontal = GetEnum(part, state, TMT_IMAGELAYOUT, 1) == 1;
  const SIZE frame = FrameSize(image, count, horizontal);
  const COLORREF transparent = !image->m_bAlpha && GetBool(part, state, TMT_GLYPHTRANSPARENT, FALSE)
                                   ? GetColor(part, state, TMT_TRANSPARENTCOLOR, RGB(255, 0, 255))
                                   : kNoColor;
  const int left = (content.left + content.right - frame.cx) / 2;
  const int top = std::max<int>((content.top + content.bottom - frame.cy) / 2, content.top);
  image->DrawImage(dc, RECT{left, top, left + frame.cx, top + frame.cy}, FrameOf(frame, state, count, horizontal),
                   KTK_MARGINS{0, 0, 0, 0}, transparent, 1, FALSE);
  return 1;
}

// Answers only for background type 0 with a loadable image. Kind 1 gives the frame size; kind 2
// gives the rectangle's size for stretched parts, or the frame size for sizing type 0. Other kinds
// leave size untouched but still return TRUE. A null size only tests that the image exists.
BOOL CKtkSkinManagerClass::GetPartSize(int part, int state, const RECT* rect, int kind, SIZE* size) {
  if (GetEnum(part, state, TMT_BGTYPE, 0) != 0) return FALSE;
  std::u16string file = GetEnum(part, state, TMT_IMAGESELECTTYPE, 0) != 0 && GetEnum(part, state, TMT_GLYPHTYPE, 0) == 0
                            ? GetString(part, state, TMT_IMAGEFILE1)
                            : GetString(part, state, TMT_IMAGEFILE);
  if (file.empty()) file = GetString(part, state, TMT_IMAGEFILE);
  CKtkSkinImage* image = GetImage(file);
  if (!image) return FALSE;
  const int count = std::max(GetInt(part, state, TMT_IMAGECOUNT, 1), 1);
  const SIZE frame = FrameSize(image, count, GetEnum(part, state, TMT_IMAGELAYOUT, 1) == 1);
  if (!size) return TRUE;
  if (kind == 1) {
    *size = frame;
  } else if (kind == 2) {
    if (GetEnum(part, state, TMT_SIZINGTYPE, 1) != 0) {
      *size = rect ? SIZE{rect->right - rect->left, rect->bottom - rect->top} : SIZE{0, 0};
      // Uniform sizing derives the width from the height: a 20 by 10 frame at height 30 gives a
      // width of 60.
      if (GetBool(part, state, TMT_UNIFORMSIZING, FALSE) && frame.cy > 0)
        size->cx = MulDiv(size->cy, frame.cx, frame.cy);
    } else {
      *size = frame;
    }
  }
  return TRUE;
}

BOOL CKtkSkinManagerClass::DrawText(HDC dc, int part, int state, const std::u16string& text, UINT format,
                                    const RECT& rect) {
  // Text is drawn with a transparent background, and the old background mode is restored at the
  // end.
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const RECT margins = GetRect(part, state, TMT_CAPTIONMARGINS, RECT{0, 0, 0, 0});
  // Caption margins narrow the text rectangle only on the left and right.
  RECT r{rect.left + margins.left, rect.top, rect.right - margins.right, rect.bottom};
  if (GetEnum(part, state, TMT_CONTENTALIGNMENT, 0) == 1) format |= DT_CENTER;
  const COLORREF color = GetColor(part, state, TMT_TEXTCOLOR, GetTextColor(dc));
  const POINT offset = GetPosition(part, state, TMT_TEXTSHADOWOFFSET, POINT{0, 0});
  // The shadow is drawn first, offset and in the shadow colour, and only when the shadow type is 1
  // and the offset is non-zero.
  if (GetEnum(part, state, TMT_TEXTSHADOWTYPE, 0) == 1 && (offset.x != 0 || offset.y != 0)) {
    SetTextColor(dc, GetColor(part, state, TMT_TEXTSHADOWCOLOR, RGB(0, 0, 0)));
    RECT shadow{r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &shadow, format);
  }
  const COLORREF oldColor = SetTextColor(dc, color);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  return TRUE;
}

// Creates class objects on first use and keeps them in the schema under the ASCII-uppercased name,
// so "window" and "WINDOW" share one entry. The object keeps the name as given. An unknown name
// gives null and nothing is stored.
CKtkSkinManagerClass* KtkSchemaClass(CKtkSkinManagerSchema& schema, LPCWSTR className) {
  if (!className) return nullptr;
  const std::u16string name = Upper(className);
  auto it = schema.m_classes.find(name);
  if (it != schema.m_classes.end()) return it->second.get();
  const int code = CKtkSkinManagerSchema::ClassCodeOf(className);
  if (code == 0) return nullptr;
  auto made = std::make_unique<CKtkSkinManagerClass>(&schema, std::u16string(className), code);
  CKtkSkinManagerClass* raw = made.get();
  schema.m_classes.emplace(name, std::move(made));
  return raw;
}
