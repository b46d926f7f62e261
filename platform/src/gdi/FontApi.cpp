// The font calls: enumeration, metrics, widths, kerning, table bytes, added fonts.
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include <kx2/ByteOrder.h>
#include <kx2/ErrorBoundary.h>
#include <kx2/PathMap.h>
#include <kx2/PointerArgs.h>
#include <win/kernel.h>
#include <win/nls.h>

#include "Dc.h"
#include "FontFaces.h"

namespace kx2::gdi {

int AddFaces(const std::string& file, std::shared_ptr<std::vector<uint8_t>> bytes, const void* owner);
bool RemoveFaces(const std::string& file, const void* owner);
bool CharsetIsCjk(BYTE charset);

// Realizes the DC's font at the absolute vertical scale of the DC's mapping and caches the result
// on the Font. It is realized again only when that scale moves by more than 1e-9, so a change of
// mapping rebuilds the instance.
std::shared_ptr<FontInstance> InstanceOf(Dc& dc) {
  Font& font = *dc.state.font;
  const double scale = std::fabs(dc.ScaleY());
  if (!font.instance || std::fabs(font.instanceScale - scale) > 1e-9) {
    font.instance = RealizeFont(font, scale);
    font.instanceScale = scale;
  }
  return font.instance;
}

namespace {

template <class R, class F>
R WithFont(HDC h, R failure, F&& f) {
  // This is the common frame for the per-DC font calls: it looks up the DC, realizes its font and
  // passes both to f. An unknown DC fails as a bad handle, and a font that cannot be realized
  // fails with ERROR_INVALID_HANDLE.
  return kx2::Guard(failure, [&]() -> R {
    auto dc = LookupDc(h);
    if (!dc) return BadHandle(failure);
    auto inst = InstanceOf(*dc);
    if (!inst) {
      SetLastError(ERROR_INVALID_HANDLE);
      return failure;
    }
    return f(*dc, *inst);
  });
}

// Copies at most units - 1 characters and always adds a terminator, so units must be at least one.
// Copying a six-letter name into four units keeps three letters.
void CopyName(WCHAR* out, const std::u16string& name, size_t units) {
  const size_t n = std::min(name.size(), units - 1);
  std::memcpy(out, name.data(), n * sizeof(WCHAR));
  out[n] = 0;
}

// The code page of a character set.
UINT CodePageOf(BYTE charset) {
  // Maps each listed character set to its ANSI or double-byte code page. Anything unlisted falls
  // back to 1252.
  switch (charset) {
    case EASTEUROPE_CHARSET:
      return 1250;
    case RUSSIAN_CHARSET:
      return 1251;
    case GREEK_CHARSET:
      return 1253;
    case TURKISH_CHARSET:
      return 1254;
    case HEBREW_CHARSET:
      return 1255;
    case ARABIC_CHARSET:
      return 1256;
    case BALTIC_CHARSET:
      return 1257;
    case VIETNAMESE_CHARSET:
      return 1258;
    case THAI_CHARSET:
      return 874;
    case SHIFTJIS_CHARSET:
      return 932;
    case GB2312_CHARSET:
      return 936;
    case HANGUL_CHARSET:
      return 949;
    case CHINESEBIG5_CHARSET:
      return 950;
    case JOHAB_CHARSET:
      return 1361;
    default:
      return 1252;
  }
}

// The code of a character in the code page (a lead byte in the high half for double-byte
// pages), or -1 when the page has no such character.
int CodeOf(UINT codePage, char32_t c) {
  // Characters above the 16-bit range have no code. In 1252, the ASCII range and 0xA0 to 0xFF
  // equal their Unicode values, so they skip conversion.
  if (c > 0xFFFF) return -1;
  if (codePage == 1252 && (c < 0x80 || (c >= 0xA0 && c <= 0xFF))) return static_cast<int>(c);
  const WCHAR wide = static_cast<WCHAR>(c);
  char bytes[4] = {};
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(codePage, 0, &wide, 1, bytes, sizeof bytes, nullptr, &usedDefault);
  // A character that needs the default replacement, or more than two bytes, has no code. A
  // two-byte result puts the lead byte high: lead 0x82 with trail 0xA0 gives 0x82A0.
  if (n <= 0 || n > 2 || usedDefault) return -1;
  return n == 1 ? static_cast<uint8_t>(bytes[0])
                : (static_cast<uint8_t>(bytes[0]) << 8 | static_cast<uint8_t>(bytes[1]));
}

std::vector<KERNINGPAIR> ReadKerningPairs(const FontInstance& inst) {
  std::vector<KERNINGPAIR> out;
  // A marlett instance reports no kerning pairs.
  if (inst.marlett) return out;
  std::lock_guard<std::mutex> guard(FontLock());
  FT_ULong length = 0;
  const FT_ULong tag = FT_MAKE_TAG('k', 'e', 'r', 'n');
  // The first call, with a null buffer, only asks FreeType for the table length. A missing table,
  // one shorter than its 4-byte header, or one over 64 MiB gives no pairs.
  if (FT_Load_Sfnt_Table(inst.face, tag, 0, nullptr, &length) || length < 4 || length > (64u << 20)) return out;
  std::vector<uint8_t> table(length);
  if (FT_Load_Sfnt_Table(inst.face, tag, 0, table.data(), &length)) return out;
  // Codes of the glyphs, in the code page of the font's character set (a symbol font's
  // codes are its characters).
  std::map<unsigned, uint16_t> codeOfGlyph;
  const UINT codePage = CodePageOf(inst.charset);
  const bool symbol = inst.charset == SYMBOL_CHARSET;
  FT_UInt glyph = 0;
  // FreeType walks the character map in ascending character order, so when several characters
  // share a glyph, the first one with a code wins. The walk stops past 0xFFFF because the codes
  // are 16-bit.
  for (FT_ULong c = FT_Get_First_Char(inst.face, &glyph); glyph; c = FT_Get_Next_Char(inst.face, c, &glyph)) {
    if (c > 0xFFFF) break;
    if (codeOfGlyph.count(glyph)) continue;
    const int code = symbol ? static_cast<int>(c) : CodeOf(codePage, static_cast<char32_t>(c));
    if (code >= 0) codeOfGlyph[glyph] = static_cast<uint16_t>(code);
  }
  const size_t n = table.size();
  const unsigned version = LoadBe16(table.data());
  // Only version 0 of the kern table is read. It is a 2-byte version and a 2-byte subtable count,
  // followed by subtables that each start with a 6-byte header of version, length and coverage.
  if (version != 0) return out;
  const unsigned subtables = LoadBe16(table.data() + 2);
  size_t at = 4;
  for (unsigned s = 0; s < subtables && at + 6 <= n; ++s) {
    const size_t subLength = LoadBe16(table.data() + at + 2);
    const unsigned coverage = LoadBe16(table.data() + at + 4);
    const size_t body = at + 6;
    // A subtable is used only in format 0 (high coverage byte zero) with the horizontal bit set.
    // Its body is a pair count and three 2-byte search fields, then 6-byte entries of left glyph,
    // right glyph and signed value. Each entry is read only if it lies fully inside the table.
    if ((coverage >> 8) == 0 && (coverage & 1) && body + 8 <= n) {
      const unsigned pairs = LoadBe16(table.data() + body);
      for (unsigned i = 0; i < pairs && body + 8 + (i + 1) * 6 <= n; ++i) {
        const uint8_t* p = table.data() + body + 8 + i * 6;
        const auto left = codeOfGlyph.find(LoadBe16(p)), right = codeOfGlyph.find(LoadBe16(p + 2));
        // Pairs whose glyphs have no code in the font's code page are dropped.
        if (left == codeOfGlyph.end() || right == codeOfGlyph.end()) continue;
        const auto value = static_cast<int16_t>(LoadBe16(p + 4));
        // Font units become device units: a value of -100 with em 16, unitsPerEm 2048 and xScale 1
        // gives -0.78, which rounds to -1.
        const int amount = static_cast<int>(std::lround(value * inst.em / inst.unitsPerEm * inst.xScale));
        out.push_back(KERNINGPAIR{left->second, right->second, amount});
      }
    }
    // A subtable length below its own header size would stall or step backwards, so the walk ends
    // there.
    if (subLength < 6) break;
    at += subLength;
  }
  return out;
}

const std::vector<KERNINGPAIR>& KerningPairs(FontInstance& inst) {
  // The pairs are read once per instance and cached. This lock is taken before ReadKerningPairs
  // takes FontLock, so concurrent first calls read the table only once.
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  if (!inst.kerning) inst.kerning = std::make_shared<const std::vector<KERNINGPAIR>>(ReadKerningPairs(inst));
  return *inst.kerning;
}

void FillMetrics(const FontInstance& inst, const FaceSource& f, NEWTEXTMETRICEXW* ntm) {
  std::memset(ntm, 0, sizeof *ntm);
  FT_Face face = inst.face;
  const auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  std::memcpy(&ntm->ntmTm, &inst.tm, sizeof(TEXTMETRICW));
  // Regular is flagged only when the face is neither italic nor at least FW_BOLD. Every face is
  // reported as OpenType.
  ntm->ntmTm.ntmFlags = (f.italic ? NTM_ITALIC : 0) | (f.weight >= FW_BOLD ? NTM_BOLD : 0) |
                        (!f.italic && f.weight < FW_BOLD ? NTM_REGULAR : 0) | NTM_TT_OPENTYPE;
  ntm->ntmTm.ntmSizeEM = face->units_per_EM;
  // Cell height and average width are in font units. They come from the OS/2 table when it is
  // present, otherwise from the face height and half the em.
  ntm->ntmTm.ntmCellHeight = os2 ? os2->usWinAscent + os2->usWinDescent : face->height;
  ntm->ntmTm.ntmAvgWidth = os2 ? static_cast<UINT>(os2->xAvgCharWidth) : face->units_per_EM / 2;
  ntm->ntmFontSig = f.signature;
}

}  // namespace
}  // namespace kx2::gdi

using namespace kx2::gdi;

KX2_EXPORT int EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD) {
  return kx2::Guard(0, [&]() -> int {
    if (kx2::NotAPointer(lpLogfont) || !lpProc) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // One representative face per family: the upright regular one when there is one.
    std::vector<std::shared_ptr<FaceSource>> families;
    for (auto& f : AllFaces()) {
      auto it = std::find_if(families.begin(), families.end(), [&](auto& g) { return g->family == f->family; });
      // Each family is represented by its lowest-scoring face. The score is the weight's distance
      // from FW_NORMAL, plus 1000 for italic and 500 for condensed. A bold upright face scores 300
      // and beats a regular italic at 1000.
      auto score = [](const FaceSource& s) {
        return std::labs(s.weight - FW_NORMAL) + (s.italic ? 1000 : 0) + (s.condensed ? 500 : 0);
      };
      if (it == families.end())
        families.push_back(f);
      else if (score(*f) < score(**it))
        *it = f;
    }
    // The request's face name is forced to end inside the array, so the comparisons below stop
    // within it.
    LOGFONTW want = *lpLogfont;
    want.lfFaceName[LF_FACESIZE - 1] = 0;
    // The result stays 1 if nothing is enumerated. Each callback answer replaces it, and a zero
    // answer stops the enumeration at once with 0.
    int answer = 1;
    for (auto& f : families) {
      for (int twin = 0; twin < 2; ++twin) {
        const std::vector<BYTE> sets = CharsetsOf(*f);
        const bool cjk = std::any_of(sets.begin(), sets.end(), [](BYTE c) { return CharsetIsCjk(c); });
        // The second pass runs only for faces that have a CJK character set.
        if (twin && !cjk) continue;
        // A CJK face has an "@" twin for vertical text.
        const std::u16string name = ((twin ? u"@" : u"") + f->family).substr(0, LF_FACESIZE - 1);
        // Names are compared exactly first, then with only ASCII A to Z folded to lower case. An
        // empty requested name matches every family.
        if (want.lfFaceName[0] && name != std::u16string(want.lfFaceName)) {
          std::u16string a = name, b = want.lfFaceName;
          for (auto* s : {&a, &b})
            for (auto& c : *s)
              if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
          if (a != b) continue;
        }
        Font font;
        CopyName(font.logfont.lfFaceName, name, LF_FACESIZE);
        // Each face is realized at a height of 2048 and a scale of 1.0 to read its metrics. The
        // reported lfHeight and lfWidth come from those metrics.
        font.logfont.lfHeight = -static_cast<LONG>(FT_Long{0} + 2048);
        font.logfont.lfWeight = f->weight;
        font.logfont.lfItalic = f->italic;
        auto inst = RealizeFont(font, 1.0, false);
        if (!inst) continue;
        for (BYTE set : sets) {
          // DEFAULT_CHARSET asks for every character set of the face, with one callback each; any
          // other value matches only that set.
          if (want.lfCharSet != DEFAULT_CHARSET && want.lfCharSet != set) continue;
          ENUMLOGFONTEXW elf{};
          elf.elfLogFont = font.logfont;
          elf.elfLogFont.lfHeight = inst->tm.tmHeight;
          elf.elfLogFont.lfWidth = inst->tm.tmAveCharWidth;
          elf.elfLogFont.lfCharSet = set;
          elf.elfLogFont.lfOutPrecision = OUT_STROKE_PRECIS;
          elf.elfLogFont.lfClipPrecision = 2;
          elf.elfLogFont.lfQuality = DRAFT_QUALITY;
          // The face's pitch and, as its metrics give it, its family.
          elf.elfLogFont.lfPitchAndFamily =
              static_cast<BYTE>((f->fixedPitch ? FIXED_PITCH : VARIABLE_PITCH) | (inst->tm.tmPitchAndFamily & 0xF0));
          // The full name joins family and style with a space, or is the family alone when the
          // style is empty.
          CopyName(elf.elfFullName, f->family + (f->style.empty() ? u"" : u" " + f->style), LF_FULLFACESIZE);
          CopyName(elf.elfStyle, f->style, LF_FACESIZE);
          NEWTEXTMETRICEXW ntm;
          FillMetrics(*inst, *f, &ntm);
          ntm.ntmTm.tmCharSet = set;
          // The NEWTEXTMETRICEXW record is passed through the callback's TEXTMETRICW pointer type,
          // with tmCharSet set to the set being reported.
          answer = lpProc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&ntm), TRUETYPE_FONTTYPE, lParam);
          if (!answer) return 0;
        }
      }
    }
    return answer;
  });
}

KX2_EXPORT int GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
  return WithFont(hdc, 0, [&](Dc& dc, FontInstance& inst) -> int {
    std::u16string name =
        dc.state.font->logfont.lfFaceName[0] ? std::u16string(dc.state.font->logfont.lfFaceName) : inst.source->family;
    // The logical font's face name is reported only if it equals the realized family or starts
    // with "@". Any other name reports the realized family.
    if (name != inst.source->family && (name.empty() || name[0] != u'@')) name = inst.source->family;
    // A null buffer asks for the length including the null. Otherwise the count copied, without
    // the null, is returned: c = 4 with a five-letter name copies three letters and returns 3.
    if (!lpName) return static_cast<int>(name.size()) + 1;
    if (c <= 0 || kx2::RejectNotAPointer(lpName)) return 0;
    CopyName(lpName, name, static_cast<size_t>(c));
    return static_cast<int>(std::min<size_t>(name.size(), static_cast<size_t>(c) - 1));
  });
}

KX2_EXPORT BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  return WithFont(hdc, FALSE, [&](Dc& dc, FontInstance& inst) -> BOOL {
    if (kx2::RejectNotAPointer(lptm)) return FALSE;
    *lptm = inst.tm;
    // Device sizes back in logical units.
    const double sy = std::fabs(dc.ScaleY()), sx = std::fabs(dc.ScaleX());
    // A scale of one skips the conversion. Otherwise heights are divided by the vertical scale and
    // widths by the horizontal scale: tmHeight 32 at scale 2 reports 16.
    if (sy != 1 || sx != 1) {
      for (LONG* v :
           {&lptm->tmHeight, &lptm->tmAscent, &lptm->tmDescent, &lptm->tmInternalLeading, &lptm->tmExternalLeading})
        *v = static_cast<LONG>(std::lround(*v / sy));
      lptm->tmAveCharWidth = static_cast<LONG>(std::lround(lptm->tmAveCharWidth / sx));
      lptm->tmMaxCharWidth = static_cast<LONG>(std::lround(lptm->tmMaxCharWidth / sx));
    }
    return TRUE;
  });
}

KX2_EXPORT UINT GetOutlineTextMetricsW(HDC hdc, UINT cjCopy, LPOUTLINETEXTMETRICW potm) {
  return WithFont(hdc, UINT{0}, [&](Dc& dc, FontInstance& inst) -> UINT {
    const FaceSource& f = *inst.source;
    const std::u16string full = f.family + (f.style.empty() ? u"" : u" " + f.style);
    const std::u16string names[4] = {f.family, full, f.style, full};
    size_t size = sizeof(OUTLINETEXTMETRICW);
    // The record is followed by four null-terminated UTF-16 names: family, full name as face name,
    // style, and full name again. A five-letter family and a four-letter style need 6 + 11 + 5 +
    // 11 = 33 units, which is 66 bytes past the record.
    for (auto& n : names) size += (n.size() + 1) * 2;
    // A null buffer asks for the size. A buffer smaller than the fixed record fails, and a larger
    // one gets min(cjCopy, size) bytes, so the names may be cut short.
    if (!potm) return static_cast<UINT>(size);
    if (kx2::RejectNotAPointer(potm)) return 0;
    if (cjCopy < sizeof(OUTLINETEXTMETRICW)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    // The record is built zeroed in a full-size buffer, so fields without a source stay zero and
    // the names' terminators are already in place.
    std::vector<uint8_t> buffer(size, 0);
    auto* o = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    FT_Face face = inst.face;
    const auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    const auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // Values in font units are multiplied by em over unitsPerEm and rounded.
    const double k = inst.em / inst.unitsPerEm;
    auto scaled = [&](double v) { return static_cast<int>(std::lround(v * k)); };
    o->otmSize = static_cast<UINT>(size);
    // These are filled through GetTextMetricsW on the same DC, so they are in logical units, as
    // that call reports them.
    GetTextMetricsW(hdc, &o->otmTextMetrics);
    if (os2) std::memcpy(&o->otmPanoseNumber, os2->panose, sizeof(PANOSE));
    o->otmfsSelection = os2 ? os2->fsSelection : 0;
    o->otmfsType = os2 ? os2->fsType : 0;
    o->otmsCharSlopeRise = hhea ? hhea->caret_Slope_Rise : 1;
    o->otmsCharSlopeRun = hhea ? hhea->caret_Slope_Run : 0;
    // The post table's angle is 16.16 fixed point. The shift keeps the whole degrees (flooring
    // negative values), and the record wants tenths: -12.0 becomes -120.
    o->otmItalicAngle = post ? static_cast<int>(post->italicAngle >> 16) * 10 : 0;
    o->otmEMSquare = inst.unitsPerEm;
    // Ascent and descent as the OS/2 table's Windows values.
    o->otmAscent = os2 ? scaled(os2->usWinAscent) : inst.tm.tmAscent;
    o->otmDescent = os2 ? -scaled(os2->usWinDescent) : -inst.tm.tmDescent;
    o->otmLineGap = hhea ? static_cast<UINT>(std::max(0, scaled(hhea->Line_Gap))) : 0;
    o->otmsCapEmHeight = os2 && os2->version >= 2 ? static_cast<UINT>(scaled(os2->sCapHeight)) : 0;
    o->otmsXHeight = os2 && os2->version >= 2 ? static_cast<UINT>(scaled(os2->sxHeight)) : 0;
    // The font box puts the top at yMax and the bottom at yMin.
    o->otmrcFontBox =
        RECT{scaled(face->bbox.xMin), scaled(face->bbox.yMax), scaled(face->bbox.xMax), scaled(face->bbox.yMin)};
    o->otmMacAscent = hhea ? scaled(hhea->Ascender) : 0;
    o->otmMacDescent = hhea ? scaled(hhea->Descender) : 0;
    o->otmMacLineGap = o->otmLineGap;
    o->otmusMinimumPPEM = 9;
    if (os2) {
      o->otmptSubscriptSize = POINT{scaled(os2->ySubscriptXSize), scaled(os2->ySubscriptYSize)};
      o->otmptSubscriptOffset = POINT{scaled(os2->ySubscriptXOffset), scaled(os2->ySubscriptYOffset)};
      o->otmptSuperscriptSize = POINT{scaled(os2->ySuperscriptXSize), scaled(os2->ySuperscriptYSize)};
      o->otmptSuperscriptOffset = POINT{scaled(os2->ySuperscriptXOffset), scaled(os2->ySuperscriptYOffset)};
      o->otmsStrikeoutSize = static_cast<UINT>(scaled(os2->yStrikeoutSize));
      o->otmsStrikeoutPosition = scaled(os2->yStrikeoutPosition);
    }
    if (post) {
      o->otmsUnderscoreSize = scaled(post->underlineThickness);
      o->otmsUnderscorePosition = scaled(post->underlinePosition);
    }
    size_t at = sizeof(OUTLINETEXTMETRICW);
    LPSTR* fields[4] = {&o->otmpFamilyName, &o->otmpFaceName, &o->otmpStyleName, &o->otmpFullName};
    for (int i = 0; i < 4; ++i) {
      *fields[i] = reinterpret_cast<LPSTR>(at);  // an offset from the record's start
      std::memcpy(buffer.data() + at, names[i].data(), names[i].size() * 2);
      // Each name advances by its length plus one terminating unit, which matches the size
      // computed above.
      at += (names[i].size() + 1) * 2;
    }
    const size_t n = std::min<size_t>(cjCopy, size);
    std::memcpy(potm, buffer.data(), n);
    (void)dc;
    return static_cast<UINT>(n);
  });
}

KX2_EXPORT BOOL GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  return WithFont(hdc, FALSE, [&](Dc& dc, FontInstance& inst) -> BOOL {
    // An empty or reversed range, or one wider than the Unicode range, is rejected before anything
    // is written. The buffer must hold iLast - iFirst + 1 entries.
    if (kx2::NotAPointer(lpBuffer) || iLast < iFirst || iLast - iFirst > 0x10FFFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const double sx = std::fabs(dc.ScaleX());
    for (UINT c = iFirst; c <= iLast; ++c) {
      // LinkedGlyph may take the glyph from another font, and that font's advance is then used.
      // Device advances are divided by the horizontal scale: 14 at scale 2 gives 7.
      const FontInstance::Linked linked = inst.LinkedGlyph(c);
      const int device = linked.font->Advance(linked.glyph);
      lpBuffer[c - iFirst] = sx == 1 ? device : static_cast<int>(std::lround(device / sx));
    }
    return TRUE;
  });
}

KX2_EXPORT BOOL GetCharWidthW(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  return GetCharWidth32W(hdc, iFirst, iLast, lpBuffer);
}

KX2_EXPORT BOOL GetCharABCWidthsW(HDC hdc, UINT first, UINT last, ABC* abc) {
  return WithFont(hdc, FALSE, [&](Dc&, FontInstance& inst) -> BOOL {
    if (kx2::NotAPointer(abc) || last < first || last - first > 0x10FFFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    for (UINT c = first; c <= last; ++c) {
      const FontInstance::Linked linked = inst.LinkedGlyph(c);
      const int advance = linked.font->Advance(linked.glyph);
      int a = 0, b = 0;
      linked.font->Bearings(linked.glyph, &a, &b);
      // B is clamped at zero, while C uses the unclamped B: an advance of 10 with A 1 and B 7
      // gives C 2.
      abc[c - first] = ABC{a, static_cast<UINT>(std::max(0, b)), advance - a - b};
    }
    return TRUE;
  });
}

KX2_EXPORT DWORD GetKerningPairsW(HDC hdc, DWORD nPairs, LPKERNINGPAIR lpKernPair) {
  return WithFont(hdc, DWORD{0}, [&](Dc&, FontInstance& inst) -> DWORD {
    const std::vector<KERNINGPAIR>& pairs = KerningPairs(inst);
    // A null buffer asks for the pair count. Otherwise up to nPairs pairs are copied, and the
    // number copied is returned.
    if (!lpKernPair) return static_cast<DWORD>(pairs.size());
    if (kx2::RejectNotAPointer(lpKernPair)) return 0;
    const DWORD n = std::min<DWORD>(nPairs, static_cast<DWORD>(pairs.size()));
    if (n) std::memcpy(lpKernPair, pairs.data(), n * sizeof(KERNINGPAIR));
    return n;
  });
}

KX2_EXPORT DWORD GetFontLanguageInfo(HDC hdc) {
  return WithFont(hdc, GDI_ERROR_DWORD, [&](Dc&, FontInstance& inst) -> DWORD {
    DWORD info = 0;
    // The flags follow the realized character set and whether any kerning pairs exist; checking
    // for pairs reads the kern table on first use.
    if (CharsetIsCjk(inst.charset)) info |= GCP_DBCS;
    if (!KerningPairs(inst).empty()) info |= GCP_USEKERNING;
    if (inst.charset == HEBREW_CHARSET || inst.charset == ARABIC_CHARSET) info |= GCP_REORDER;
    return info;
  });
}

KX2_EXPORT DWORD GetFontData(HDC hdc, DWORD dwTable, DWORD dwOffset, PVOID pvBuffer, DWORD cjBuffer) {
  return WithFont(hdc, GDI_ERROR_DWORD, [&](Dc&, FontInstance& inst) -> DWORD {
    // The tag is stored with its first character in the low byte.
    const FT_ULong tag = dwTable == 0 ? 0
                                      : (FT_ULong(dwTable & 0xFF) << 24 | FT_ULong((dwTable >> 8) & 0xFF) << 16 |
                                         FT_ULong((dwTable >> 16) & 0xFF) << 8 | FT_ULong(dwTable >> 24));
    // The bytes are reversed into FreeType's order, with the first character in the high byte. A
    // table of 0 asks FreeType for the whole font file.
    FT_ULong length = 0;
    std::lock_guard<std::mutex> guard(FontLock());
    // The first load only measures. An offset past the end fails, and an offset equal to the
    // length leaves 0 bytes available.
    if (FT_Load_Sfnt_Table(inst.face, tag, 0, nullptr, &length) || dwOffset > length) return GDI_ERROR_DWORD;
    const FT_ULong available = length - dwOffset;
    // A null or zero-length buffer asks how many bytes remain from the offset onward.
    if (!pvBuffer || cjBuffer == 0) return static_cast<DWORD>(available);
    if (kx2::RejectNotAPointer(pvBuffer)) return GDI_ERROR_DWORD;
    FT_ULong n = std::min<FT_ULong>(available, cjBuffer);
    // Copies at most cjBuffer bytes starting at dwOffset and returns the number copied.
    if (n && FT_Load_Sfnt_Table(inst.face, tag, dwOffset, static_cast<FT_Byte*>(pvBuffer), &n)) return GDI_ERROR_DWORD;
    return static_cast<DWORD>(n);
  });
}

KX2_EXPORT DWORD GetGlyphIndicesW(HDC hdc, LPCWSTR lpstr, int c, LPWORD pgi, DWORD fl) {
  return WithFont(hdc, GDI_ERROR_DWORD, [&](Dc&, FontInstance& inst) -> DWORD {
    if (kx2::RejectNotAPointer(lpstr) || kx2::RejectNotAPointer(pgi) || c < 0) return GDI_ERROR_DWORD;
    for (int i = 0; i < c; ++i) {
      // Each UTF-16 unit is looked up on its own. Glyph 0 is the missing glyph, and it is reported
      // as 0xFFFF when GGI_MARK_NONEXISTING_GLYPHS is set.
      const unsigned g = inst.GlyphOf(lpstr[i]);
      pgi[i] = static_cast<WORD>(g == 0 && (fl & GGI_MARK_NONEXISTING_GLYPHS) ? 0xFFFF : g);
    }
    return static_cast<DWORD>(c);
  });
}

KX2_EXPORT int AddFontResourceExW(LPCWSTR name, DWORD, PVOID) {
  return kx2::Guard(0, [&]() -> int {
    if (kx2::RejectNotAPointer(name)) return 0;
    const auto path = kx2::ToPosixPath(name);
    if (!path) return 0;
    // A file is added with no byte buffer and no owner. The return is the count from AddFaces.
    return AddFaces(*path, nullptr, nullptr);
  });
}

KX2_EXPORT BOOL RemoveFontResourceExW(LPCWSTR name, DWORD, PVOID) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    if (kx2::RejectNotAPointer(name)) return FALSE;
    const auto path = kx2::ToPosixPath(name);
    return path && RemoveFaces(*path, nullptr);
  });
}

namespace {

std::mutex& MemoryLock() {
  // The lock and the map are heap objects that this code never deletes, so they stay usable while
  // other statics are destroyed.
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::map<uintptr_t, int>& MemoryFonts() {
  static auto* fonts = new std::map<uintptr_t, int>;
  return *fonts;
}

}  // namespace

KX2_EXPORT HANDLE AddFontMemResourceEx(PVOID pFileView, DWORD cjSize, PVOID, DWORD* pNumFonts) {
  return kx2::Guard(HANDLE{}, [&]() -> HANDLE {
    if (kx2::NotAPointer(pFileView) || cjSize == 0 || kx2::NotAPointer(pNumFonts)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // The caller's bytes are copied, so the view may be released after the call.
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<uint8_t*>(pFileView),
                                                        static_cast<uint8_t*>(pFileView) + cjSize);
    // Handles are counters, not addresses: the first call gets 0x7F000000 and the next gets
    // 0x7F000004. The same value owns the faces in AddFaces and keys the map.
    static std::atomic<uintptr_t> next{0x7F000000};
    const uintptr_t token = next.fetch_add(4);
    const int added = AddFaces(std::string(), bytes, reinterpret_cast<const void*>(token));
    if (!added) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    *pNumFonts = static_cast<DWORD>(added);
    std::lock_guard<std::mutex> guard(MemoryLock());
    // The map records each live handle, so RemoveFontMemResourceEx can reject handles it never
    // issued or has already removed.
    MemoryFonts()[token] = added;
    return reinterpret_cast<HANDLE>(token);
  });
}

KX2_EXPORT BOOL RemoveFontMemResourceEx(HANDLE h) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    {
      std::lock_guard<std::mutex> guard(MemoryLock());
      // The handle is erased under the lock before its faces are removed, so a second removal of
      // the same handle fails as a bad handle.
      if (!MemoryFonts().erase(reinterpret_cast<uintptr_t>(h))) return BadHandle(FALSE);
    }
    // The handle value is the owner token that the faces were added with.
    RemoveFaces(std::string(), h);
    return TRUE;
  });
}
