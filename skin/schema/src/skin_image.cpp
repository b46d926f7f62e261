// Painting a piece of a skin bitmap into a rectangle: stretched, tiled or by its margins.
#include "ornatex/schema/skin_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <win/gdi_text.h>
#include <win/nls.h>
#include <win/user_draw.h>

#include "ornatex/draw/draw_helpers.h"
#include "ornatex/image/bitmap_routines.h"
#include "ornatex/core/skin_manager.h"

namespace {

constexpr COLORREF kImageNoColor = 0xFFFFFFFFu;
// Every schema of this system asks for alpha images to be premultiplied when loaded.
constexpr bool kSchemaPremultipliesAlpha = true;

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// A bitmap's pixels as 32-bit values, top row first: an alpha image's own pixels, any other
// drawn into a 32-bit section first.
bool ReadPixels(HBITMAP bitmap, bool alpha, int width, int height, std::vector<uint32_t>* out) {
  HBITMAP source = bitmap;
  HBITMAP drawn = nullptr;
  // An image without alpha is drawn with DrawStateW into a fresh 32-bit section and read from
  // there. That copy is deleted once it has been read. An alpha image is read directly.
  if (!alpha) {
    drawn = Create32BitDIB(nullptr, width, height, nullptr);
    HDC dc = drawn ? CreateCompatibleDC(nullptr) : nullptr;
    // If either the section or its DC cannot be made, whatever was made is freed and false is
    // returned with out untouched.
    if (!dc) {
      if (drawn) DeleteObject(drawn);
      return false;
    }
    HGDIOBJ old = SelectObject(dc, drawn);
    DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, 0, 0, width, height, DST_BITMAP);
    SelectObject(dc, old);
    DeleteDC(dc);
    source = drawn;
  }
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  // A negative height asks GetDIBits for top-down rows, so pixel (x, y) sits at index y * width +
  // x, which is how every caller indexes the result.
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  // The count is widened to size_t before multiplying, so a large width times height does not
  // overflow int.
  out->assign(static_cast<size_t>(width) * height, 0);
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, source, 0, static_cast<UINT>(height), out->data(), &bmi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (drawn) DeleteObject(drawn);
  // Success needs every row copied; if fewer are copied, the rest of out stays zero and false is
  // returned.
  return rows == height;
}

// A top-down 32-bit section holding the pixels.
HBITMAP SectionOf(const std::vector<uint32_t>& pixels, int width, int height) {
  // Returns null when the section cannot be made, and Replace ignores null, so a failed rebuild
  // keeps the current bitmap. pixels must hold width * height values, since memcpy copies all of
  // them.
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section && bits) std::memcpy(bits, pixels.data(), pixels.size() * 4);
  return section;
}

// Pixels are 0xAARRGGBB while a COLORREF is 0x00BBGGRR, so the channels are swapped and alpha is
// dropped: 0x80112233 gives RGB(0x11, 0x22, 0x33). FromColorRef reverses this, putting back the
// alpha it is given.
COLORREF ToColorRef(uint32_t pixel) { return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF); }

uint32_t FromColorRef(COLORREF c, uint32_t alpha) {
  return (alpha << 24) | (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

// ExtTextOutW with ETO_OPAQUE and no text paints r in the background colour. That colour is then
// restored, leaving the DC as it was.
void FillSolidRect(HDC dc, const RECT& r, COLORREF color) {
  const COLORREF old = SetBkColor(dc, color);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

// Margins from a skin may be negative or larger than the picture: each is kept between 0
// and the source's size along its axis.
KTK_MARGINS Clamped(const KTK_MARGINS& m, const RECT& source) {
  // A negative source width or height counts as 0. With a source 10 wide, a left margin of 14
  // becomes 10 and one of -3 becomes 0. The sum of a pair can still exceed the size, which the
  // callers check.
  const int w = std::max(Width(source), 0), h = std::max(Height(source), 0);
  return KTK_MARGINS{std::clamp(m.cxLeftWidth, 0, w), std::clamp(m.cxRightWidth, 0, w), std::clamp(m.cyTopHeight, 0, h),
                     std::clamp(m.cyBottomHeight, 0, h)};
}

}  // namespace

CKtkSkinImage::~CKtkSkinImage() {
  if (m_hBitmap) DeleteObject(m_hBitmap);
}

// Takes ownership of bitmap: on every path it ends up either held or deleted. The old bitmap is
// freed and the state cleared first, so a null or unreadable bitmap leaves an empty image and
// returns 0.
BOOL CKtkSkinImage::Adopt(HBITMAP bitmap, BOOL alpha) {
  if (m_hBitmap) DeleteObject(m_hBitmap);
  m_hBitmap = nullptr;
  m_bAlpha = FALSE;
  m_width = m_height = 0;
  if (!bitmap) return 0;
  // When premultiplying succeeds, the copy replaces the original and alpha stays on only if
  // PremultiplyAlpha answers 1. When it fails, the original is kept with the caller's alpha flag.
  if (alpha && kSchemaPremultipliesAlpha) {
    int answer = 0;
    HBITMAP premultiplied = PremultiplyAlpha(bitmap, &answer);
    if (premultiplied) {
      DeleteObject(bitmap);
      bitmap = premultiplied;
      alpha = answer == 1;
    }
  }
  BITMAP bm{};
  // If GetObjectW fails, the handle is deleted here, so ownership is still honoured.
  if (!GetObjectW(bitmap, sizeof bm, &bm)) {
    DeleteObject(bitmap);
    return 0;
  }
  m_hBitmap = bitmap;
  m_bAlpha = alpha;
  m_width = bm.bmWidth;
  m_height = bm.bmHeight;
  return 1;
}

BOOL CKtkSkinImage::LoadFromFile(LPCWSTR path) {
  BOOL alpha = FALSE;
  HBITMAP bitmap = LoadBitmapFromFile(path, &alpha);
  return Adopt(bitmap, alpha);
}

BOOL CKtkSkinImage::LoadFromResource(HMODULE module, LPCWSTR name) {
  BOOL alpha = FALSE;
  HBITMAP bitmap = LoadBitmapResourceRaw(module, name, &alpha);
  return Adopt(bitmap, alpha);
}

// Reports 0 by 0 whenever no bitmap is held.
SIZE CKtkSkinImage::GetExtent() const { return m_hBitmap ? SIZE{m_width, m_height} : SIZE{0, 0}; }

// Takes ownership of bitmap and ignores null. Width, height and the alpha flag are kept, so the
// new bitmap must match the old one's size.
void CKtkSkinImage::Replace(HBITMAP bitmap) {
  if (!bitmap) return;
  if (m_hBitmap) DeleteObject(m_hBitmap);
  m_hBitmap = bitmap;
}

// Runs at most once per image: the flag is set before the manager check, so an image first drawn
// while no filters exist is never filtered afterwards. Each pixel except leaveAlone goes through
// the manager's filters with its alpha byte kept, and the bitmap is rebuilt as a 32-bit section.
void CKtkSkinImage::ApplyColorFilters(COLORREF leaveAlone) {
  if (!m_hBitmap || m_bColorFiltered) return;
  m_bColorFiltered = TRUE;
  if (!m_pManager || !m_pManager->HasColorFilters()) return;
  std::vector<uint32_t> pixels;
  if (!ReadPixels(m_hBitmap, m_bAlpha, m_width, m_height, &pixels)) return;
  for (uint32_t& p : pixels) {
    COLORREF c = ToColorRef(p);
    // Skipping the colour key keeps those pixels equal to the key that is later passed to
    // TransparentDraw, even after the filters move every other colour.
    if (c == leaveAlone) continue;
    m_pManager->ApplyColorFilters(c);
    p = FromColorRef(c, p >> 24);
  }
  Replace(SectionOf(pixels, m_width, m_height));
}

// Gathers, once per image, the frames and nine-grid pieces whose pixels are all one colour, so
// DrawImage and StretchOrTile can fill them instead of copying. Colours are stored as read and
// FillFromBlock filters them at paint time, so blocks are only taken from an image not yet
// colour-filtered.
void CKtkSkinImage::PrepareSolidBlocks(int frameCount, BOOL horizontal, const KTK_MARGINS& margins) {
  if (!m_hBitmap || frameCount < 1 || m_bColorFiltered || m_bSolidBlocksPrepared) return;
  m_bSolidBlocksPrepared = TRUE;
  m_solidBlocks.clear();
  // A multi-frame strip laid out horizontally yields no blocks; the list stays empty but the work
  // still counts as done.
  if (frameCount != 1 && horizontal) return;
  std::vector<uint32_t> pixels;
  if (!ReadPixels(m_hBitmap, m_bAlpha, m_width, m_height, &pixels)) return;
  // The block's colour when every pixel in it has the same one.
  auto test = [&](const RECT& r) {
    // Raw margins can put a piece outside its frame or leave it with no size; such pieces are
    // skipped rather than read out of bounds.
    if (Empty(r) || r.left < 0 || r.top < 0 || r.right > m_width || r.bottom > m_height) return false;
    // Without alpha, only the RGB bytes are compared and the stored colour gets no alpha byte.
    // With alpha, all four bytes must match and alpha goes into the top byte, so 0x80112233 is
    // stored as 0x80332211.
    const uint32_t mask = m_bAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    const uint32_t first = pixels[static_cast<size_t>(r.top) * m_width + r.left] & mask;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if ((pixels[static_cast<size_t>(y) * m_width + x] & mask) != first) return false;
    m_solidBlocks.push_back(KtkSkinSolidBlock{r, ToColorRef(first) | (m_bAlpha ? first & 0xFF000000u : 0u)});
    return true;
  };
  // Frames are stacked vertically with equal heights, and rows left over by the division are never
  // scanned. A height of 50 with 4 frames gives frames 12 high at 0, 12, 24 and 36, leaving rows
  // 48 and 49.
  const int c = m_height / frameCount;
  const int l = margins.cxLeftWidth, rgt = margins.cxRightWidth, t = margins.cyTopHeight, b = margins.cyBottomHeight;
  for (int d = 0; d < frameCount; ++d) {
    const int top = c * d, bottom = c * (d + 1);
    // A frame of one colour covers every piece inside it, so its pieces are not tested. Corners
    // are never tested, because PaintNineGrid copies them with PlainCopy, which does not look up
    // blocks.
    if (test(RECT{0, top, m_width, bottom})) continue;
    if (l == 0 && rgt == 0 && t == 0 && b == 0) continue;
    test(RECT{0, top + t, l, bottom - b});                    // left edge
    test(RECT{l, top, m_width - rgt, top + t});               // top edge
    test(RECT{m_width - rgt, top + t, m_width, bottom - b});  // right edge
    test(RECT{l, bottom - b, m_width - rgt, bottom});         // bottom edge
    test(RECT{l, top + t, m_width - rgt, bottom - b});        // centre
  }
}

// Returns the first block that wholly contains s, in bitmap coordinates, scanning linearly in the
// order the blocks were found.
const KtkSkinSolidBlock* CKtkSkinImage::SolidBlockFor(const RECT& s) const {
  for (const KtkSkinSolidBlock& block : m_solidBlocks)
    if (s.left >= block.rect.left && s.top >= block.rect.top && s.right <= block.rect.right &&
        s.bottom <= block.rect.bottom)
      return &block;
  return nullptr;
}

// Returns true when the destination is handled, whether painted or deliberately left alone, and
// false when the caller must copy pixels. The key colour never goes through the filters, so it
// still matches transparent. Without alpha, a key-coloured block is skipped only when
// skipTransparent asks. With alpha, a clear block draws nothing, an opaque one is filled, and a
// partly clear one falls back to blending.
bool CKtkSkinImage::FillFromBlock(HDC dc, const RECT& destination, const KtkSkinSolidBlock& block, COLORREF transparent,
                                  bool skipTransparent) {
  COLORREF color = block.color & 0x00FFFFFF;
  const bool isTransparent = color == transparent;
  if (!isTransparent && m_pManager) m_pManager->ApplyColorFilters(color);
  if (!m_bAlpha) {
    if (!(skipTransparent && isTransparent)) FillSolidRect(dc, destination, color);
    return true;
  }
  const uint32_t alpha = block.color >> 24;
  if (alpha == 0) return true;
  if (alpha == 255) {
    FillSolidRect(dc, destination, color);
    return true;
  }
  return false;
}

// Clamps the margins, then tries a single solid fill for the whole source. Without a colour key,
// or for an alpha image, the nine grid is painted directly. Otherwise the grid is painted into an
// offscreen bitmap pre-filled with the key colour, and TransparentDraw copies it to dc without the
// key-coloured pixels.
void CKtkSkinImage::DrawImage(HDC dc, const RECT& destination, const RECT& source, const KTK_MARGINS& rawMargins,
                              COLORREF transparent, int sizingType, BOOL borderOnly) {
  if (!dc || !m_hBitmap) return;
  const KTK_MARGINS margins = Clamped(rawMargins, source);
  // After clamping, each margin fits on its own, but the pair may not: a source 10 high with top
  // and bottom margins of 6 draws nothing.
  if (Height(source) < margins.cyTopHeight + margins.cyBottomHeight) return;
  if (const KtkSkinSolidBlock* block = SolidBlockFor(source))
    if (FillFromBlock(dc, destination, *block, transparent, true)) return;
  m_lastTransparent = transparent;
  if (transparent == kImageNoColor || m_bAlpha) {
    PaintNineGrid(dc, destination, source, margins, sizingType, borderOnly, transparent);
    return;
  }
  // Filtering happens only once, so this call runs before PaintNineGrid's, which spares no colour.
  // An image first drawn without a key therefore keeps its key pixels filtered on later keyed
  // draws.
  ApplyColorFilters(transparent);
  const int w = Width(destination), h = Height(destination);
  if (w <= 0 || h <= 0) return;
  HBITMAP work = CreateCompatibleBitmap(dc, w, h);
  HDC workDc = work ? CreateCompatibleDC(dc) : nullptr;
  if (workDc) {
    HGDIOBJ old = SelectObject(workDc, work);
    // Areas that no piece covers, such as the centre when borderOnly is set, keep the key colour
    // and so come out transparent.
    FillSolidRect(workDc, RECT{0, 0, w, h}, transparent);
    PaintNineGrid(workDc, RECT{0, 0, w, h}, source, margins, sizingType, borderOnly, transparent);
    TransparentDraw(dc, destination, workDc, RECT{0, 0, w, h}, transparent);
    SelectObject(workDc, old);
    DeleteDC(workDc);
  }
  if (work) DeleteObject(work);
}

// Splits source and destination into a three-by-three grid by the margins. Corners keep their size
// unless the destination is too small; edges and centre are stretched or tiled.
void CKtkSkinImage::PaintNineGrid(HDC dc, const RECT& d, const RECT& sourceRect, const KTK_MARGINS& m, int sizingType,
                                  BOOL borderOnly, COLORREF transparent) {
  // Applies the same guard as DrawImage for callers that come here directly.
  if (!m_hBitmap || Height(sourceRect) < m.cyTopHeight + m.cyBottomHeight) return;
  ApplyColorFilters(kImageNoColor);
  // COLORONCOLOR drops or repeats rows and columns when stretching, rather than blending them.
  SetStretchBltMode(dc, COLORONCOLOR);
  // Tiling, when chosen, starts on for both axes; a too-small destination turns one axis off
  // below.
  bool tileX = sizingType == KTK_SIZING_TILE, tileY = tileX;

  CDC target;
  target.Attach(dc);
  const BOOL dcMirrored = m_bMirrorAllowed ? CKtkDrawHelpers::IsDCMirrored(&target) : FALSE;
  target.Detach();
  // An alpha image is kept in the orientation of the DC it is drawn into.
  if (m_bAlpha && m_bMirrorAllowed && (m_bMirrored != 0) != (dcMirrored != 0)) {
    // The flag changes only when MirrorDIB succeeds, so the flip is cached and a later draw into a
    // DC with the same layout does nothing here.
    if (HBITMAP mirrored = MirrorDIB(m_hBitmap)) {
      Replace(mirrored);
      m_bMirrored = !m_bMirrored;
    }
  }
  // Source coordinates follow the bitmap's orientation, so a strip's frame stays the same
  // pixels in either.
  RECT s = sourceRect;
  KTK_MARGINS sm = m;
  // In a flipped bitmap 100 wide, a frame from 10 to 30 lies at 70 to 90 and its left margin is
  // now on the right, so the two side margins are swapped.
  if (m_bMirrored) {
    s.left = m_width - sourceRect.right;
    s.right = m_width - sourceRect.left;
    std::swap(sm.cxLeftWidth, sm.cxRightWidth);
  }

  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, m_hBitmap);
  if (dcMirrored && !m_bAlpha) SetLayout(memory, 0);  // GDI mirrors it onto the DC

  // With no margins, the whole piece is a single stretched or tiled cell.
  if (sm.cxLeftWidth == 0 && sm.cxRightWidth == 0 && sm.cyTopHeight == 0 && sm.cyBottomHeight == 0) {
    StretchOrTile(dc, memory, d, s, tileX, tileY, transparent);
  } else {
    const int dw = Width(d), dh = Height(d);
    int dt = sm.cyTopHeight, db = sm.cyBottomHeight, dl = sm.cxLeftWidth, dr = sm.cxRightWidth;
    const int tb = sm.cyTopHeight + sm.cyBottomHeight, lr = sm.cxLeftWidth + sm.cxRightWidth;
    // When the destination is no taller than the two margins, or the source has no middle band,
    // the height is shared out by the margins' ratio and vertical tiling is dropped. The bottom
    // share is raised by one when its parity differs from the source margin. Height 7 with margins
    // 4 and 4 gives 4 and 3, raised to 4, so the pieces overlap by a row and the empty middle row
    // is skipped.
    if (dh <= tb || Height(s) == tb) {
      if (tb > 0) {
        dt = MulDiv(dh, sm.cyTopHeight, tb);
        db = dh - dt;
        if ((db & 1) != (sm.cyBottomHeight & 1)) db += 1;
      }
      tileY = false;
    }
    // The width is shared the same way, without the parity step: width 5 with margins 3 and 3
    // gives MulDiv's rounded 3 and the remaining 2.
    if (dw <= lr || Width(s) == lr) {
      if (lr > 0) {
        dl = MulDiv(dw, sm.cxLeftWidth, lr);
        dr = dw - dl;
      }
      tileX = false;
    }
    // These are the grid lines for source and destination; cell (i, j) spans lines i to i + 1 on
    // each axis.
    const int sx[4] = {s.left, s.left + sm.cxLeftWidth, s.right - sm.cxRightWidth, s.right};
    const int sy[4] = {s.top, s.top + sm.cyTopHeight, s.bottom - sm.cyBottomHeight, s.bottom};
    const int dx[4] = {d.left, d.left + dl, d.right - dr, d.right};
    const int dy[4] = {d.top, d.top + dt, d.bottom - db, d.bottom};
    auto src = [&](int i, int j) { return RECT{sx[i], sy[j], sx[i + 1], sy[j + 1]}; };
    auto dst = [&](int i, int j) { return RECT{dx[i], dy[j], dx[i + 1], dy[j + 1]}; };
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 3; ++i) {
        // Corners go through PlainCopy, which stretches them only when the sharing above changed
        // their size. The centre is left out when borderOnly is set.
        const bool corner = i != 1 && j != 1;
        if (corner)
          PlainCopy(dc, memory, dst(i, j), src(i, j));
        else if (!(i == 1 && j == 1 && borderOnly))
          StretchOrTile(dc, memory, dst(i, j), src(i, j), tileX, tileY, transparent);
      }
    }
  }
  SelectObject(memory, old);
  DeleteDC(memory);
}

// Alpha images use AlphaBlend with per-pixel alpha and full constant alpha when the helper
// provides it and the call succeeds, and ManualAlphaBlend otherwise. Other images use BitBlt when
// sizes match and StretchBlt when they differ.
void CKtkSkinImage::PlainCopy(HDC dc, HDC memory, const RECT& d, const RECT& s) {
  if (Empty(d) || Empty(s)) return;
  if (m_bAlpha) {
    if (auto blend = KtkDrawHelpers().m_pfnAlphaBlend) {
      BLENDFUNCTION f{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      if (blend(dc, d.left, d.top, Width(d), Height(d), memory, s.left, s.top, Width(s), Height(s), f)) return;
    }
    ManualAlphaBlend(dc, d.left, d.top, Width(d), Height(d), memory, s.left, s.top, Width(s), Height(s));
    return;
  }
  if (Width(d) == Width(s) && Height(d) == Height(s))
    BitBlt(dc, d.left, d.top, Width(d), Height(d), memory, s.left, s.top, SRCCOPY);
  else
    StretchBlt(dc, d.left, d.top, Width(d), Height(d), memory, s.left, s.top, Width(s), Height(s), SRCCOPY);
}

// Fills the piece from a solid block when one covers it; otherwise copies it once or as tiles.
void CKtkSkinImage::StretchOrTile(HDC dc, HDC memory, const RECT& d, const RECT& s, bool tileX, bool tileY,
                                  COLORREF transparent) {
  if (Empty(d) || Empty(s)) return;
  // Solid blocks are found in the bitmap's own orientation.
  RECT lookup = s;
  // With the bitmap flipped, s is in flipped coordinates and is mapped back: at width 100, s from
  // 70 to 90 looks up 10 to 30.
  if (m_bMirrored) lookup = RECT{m_width - s.right, s.top, m_width - s.left, s.bottom};
  if (const KtkSkinSolidBlock* block = SolidBlockFor(lookup))
    if (FillFromBlock(dc, d, *block, transparent, false)) return;
  const int sw = Width(s), sh = Height(s), dw = Width(d), dh = Height(d);
  // A single stretched copy is enough when there is no tiling, or when the source is one pixel, a
  // one-pixel column already as tall as the destination, or a one-pixel row already as wide.
  // Stretching these gives the same pixels as tiling.
  if ((!tileX && !tileY) || (sw == 1 && sh == 1) || (sw == 1 && sh == dh) || (sh == 1 && sw == dw)) {
    PlainCopy(dc, memory, d, s);
    return;
  }
  // An axis tiles only when tiling is on and the source is smaller than the destination; otherwise
  // one cell spans the whole destination and that axis is stretched.
  const int cellH = tileY && sh < dh ? sh : dh;
  const int cellW = tileX && sw < dw ? sw : dw;
  for (int y = d.top; y < d.bottom; y += cellH) {
    const int bottom = std::min(y + cellH, static_cast<int>(d.bottom));
    // The last tile is cut rather than squeezed: a source 8 wide across 20 gives tiles of 8, 8 and
    // 4, and the last copies only 4 source columns.
    const int srcH = tileY && sh < dh ? bottom - y : sh;
    for (int x = d.left; x < d.right; x += cellW) {
      const int right = std::min(x + cellW, static_cast<int>(d.right));
      const int srcW = tileX && sw < dw ? right - x : sw;
      PlainCopy(dc, memory, RECT{x, y, right, bottom}, RECT{s.left, s.top, s.left + srcW, s.top + srcH});
    }
  }
}
