// Font objects: CreateFontIndirectW and the stock fonts.
#include <array>
#include <cstring>

#include <kx2/ErrorBoundary.h>
#include <win/kernel.h>

#include "Font.h"
#include "kx2/PointerArgs.h"
#include "kx2/PlatformState.h"

namespace kx2::gdi {
namespace {

// Copies the whole request and forces the last face-name unit to zero; the caller inserts the font
// into the object table.
std::shared_ptr<Font> MakeFont(const LOGFONTW& lf) {
  auto font = std::make_shared<Font>();
  font->logfont = lf;
  // The face field is bounded: whatever the caller left in it, it ends within 32 units.
  font->logfont.lfFaceName[LF_FACESIZE - 1] = 0;
  return font;
}

// Builds a stock font's request with zero width, escapement and orientation and DEFAULT_CHARSET,
// and inserts it into the object table.
std::shared_ptr<Font> NewStock(const char16_t* face, LONG height, LONG weight, BYTE pitch) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = pitch;
  // At most LF_FACESIZE - 1 units are copied, so the final unit keeps the zero from `lf{}`.
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  auto font = MakeFont(lf);
  font->stock = true;
  InsertObject(font);
  return font;
}

}  // namespace

// Maps OEM_FIXED_FONT through DEFAULT_GUI_FONT to slots 0 to 7: DEFAULT_GUI_FONT (17) minus
// OEM_FIXED_FONT (10) gives slot 7.
std::shared_ptr<Font> StockFont(int index) {
  // Every stock font is a TrueType face: the system fonts are the sans face, the fixed
  // ones its monospaced twin.
  // Kept while the platform is loaded (kx2/PlatformState.h).
  static auto* fonts = [] {
    // Built once on the first call, so every stock font is inserted into the object table at that
    // point.
    auto* f = KeepUntilPlatformUnload(new std::array<std::shared_ptr<Font>, 8>);
    auto& list = *f;
    list[0] = NewStock(u"DejaVu Sans Mono", 16, FW_NORMAL, FIXED_PITCH | FF_MODERN);  // OEM_FIXED_FONT
    list[1] = NewStock(u"DejaVu Sans Mono", 16, FW_NORMAL, FIXED_PITCH | FF_MODERN);  // ANSI_FIXED_FONT
    list[2] = NewStock(u"DejaVu Sans", 16, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);     // ANSI_VAR_FONT
    list[3] = NewStock(u"DejaVu Sans", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);       // SYSTEM_FONT
    list[4] = NewStock(u"DejaVu Sans", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);       // DEVICE_DEFAULT_FONT
    // DEFAULT_PALETTE falls inside the index range but is no font, so its slot stays null and
    // StockFont returns null for it.
    list[5] = nullptr;                                                                // DEFAULT_PALETTE
    list[6] = NewStock(u"DejaVu Sans Mono", 16, FW_NORMAL, FIXED_PITCH | FF_MODERN);  // SYSTEM_FIXED_FONT
    // The negative height asks for an 11-pixel em rather than an 11-pixel cell.
    list[7] = NewStock(u"DejaVu Sans", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);    // DEFAULT_GUI_FONT
    return f;
  }();
  if (index < OEM_FIXED_FONT || index > DEFAULT_GUI_FONT) return nullptr;
  return (*fonts)[index - OEM_FIXED_FONT];
}

}  // namespace kx2::gdi

using namespace kx2::gdi;

// Every call makes a new Font object; realised instances are shared separately by RealizeFont's
// cache.
KX2_EXPORT HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  return kx2::Guard(HFONT{}, [&]() -> HFONT {
    if (kx2::RejectNotAPointer(lplf)) return nullptr;
    return InsertObject(MakeFont(*lplf));
  });
}

// Each DWORD flag is cut to its low byte, so a bItalic of 0x100 becomes 0.
KX2_EXPORT HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                             DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                             DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
  LOGFONTW lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = static_cast<BYTE>(bItalic);
  lf.lfUnderline = static_cast<BYTE>(bUnderline);
  lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  // A bad face pointer returns null before any object is made; a null one leaves the face name
  // empty.
  if (kx2::RejectBadOptional(pszFaceName)) return nullptr;
  for (int i = 0; pszFaceName && pszFaceName[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = pszFaceName[i];
  return CreateFontIndirectW(&lf);
}
