// Painting a shape's coverage: Cairo draws the shape into an 8-bit coverage mask, our own
// code applies the pen or brush colour under the clip and the ROP2 mode, writing 0 into
// the fourth byte as GDI does. A DC over a surface that is not an image is drawn by Cairo.
#include <cairo.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "Dc.h"

namespace kx2::gdi {
namespace {

// The ROP2 code less 1 is a four-bit truth table over pen and destination: bit i is set when the
// result is 1 for pen bit (i & 2) and destination bit (i & 1). R2_COPYPEN, 13, gives 12, bits 2
// and 3: p & ~d | p & d = p. R2_XORPEN, 7, gives 6, bits 1 and 2: the exclusive or. The result is
// kept to 24 bits so the fourth byte stays 0.
uint32_t Rop2(int code, uint32_t p, uint32_t d) {
  const unsigned table = static_cast<unsigned>(code - 1) & 0xF;
  uint32_t r = 0;
  for (unsigned i = 0; i < 4; ++i)
    if (table >> i & 1) r |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
  return r & 0xFFFFFF;
}

// s over d with coverage m (0..255), red and blue in one word, green in another.
inline uint32_t Blend(uint32_t s, uint32_t d, unsigned m) {
  // Each sum of products is at most 255 x 255 = 65025, below 65536, so red in the top half and
  // blue in the bottom half of one word never carry into each other. Adding 128 and the high byte
  // before shifting by 8 divides by 255 with rounding. For green at full coverage: 65025 + 128 =
  // 65153, plus 254, shifted right by 8, is 255.
  const unsigned n = 255 - m;
  uint32_t rb = (s & 0xFF00FF) * m + (d & 0xFF00FF) * n;
  uint32_t g = ((s >> 8) & 0xFF) * m + ((d >> 8) & 0xFF) * n;
  rb = ((rb + 0x800080 + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
  g = ((g + 0x80 + ((g + 0x80) >> 8)) >> 8) & 0xFF;
  return rb | g << 8;
}

#if defined(__SSE2__)
// Blends `s` over row[x..end) four pixels at a time, as Blend does one; returns where the
// four-pixel steps stopped.
int BlendFour(uint32_t* row, const uint8_t* m, int x, int end, uint32_t s) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i solid = _mm_set1_epi32(static_cast<int>(s));
  const __m128i s16 = _mm_unpacklo_epi8(solid, zero);
  const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xFF));
  // Works four pixels per step; the caller's scalar loop finishes the up to three left before
  // `end`.
  for (; x + 4 <= end; x += 4) {
    // Outlines and glyphs leave most of their box uncovered, and shapes drawn without
    // antialiasing cover pixels wholly or not at all: sixteen such pixels at a time, the
    // covered ones written without reading the rest (which may not be in the cache).
    while (x + 16 <= end) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x));
      const unsigned bare = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
      unsigned covered = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, opaque)));
      // Any byte that is partly covered ends the sixteen-pixel steps, and the four-pixel steps
      // below handle it.
      if ((bare | covered) != 0xFFFF) break;
      // Each set bit of `covered` names a fully covered pixel. Clearing the lowest bit each turn
      // visits them in order without touching the others.
      for (; covered; covered &= covered - 1) row[x + __builtin_ctz(covered)] = s;
      x += 16;
    }
    if (x + 4 > end) break;
    uint32_t c4;
    std::memcpy(&c4, m + x, 4);
    // With no coverage in these four pixels, the destination is not read.
    if (!c4) continue;
    auto* p = reinterpret_cast<__m128i*>(row + x);
    if (c4 == 0xFFFFFFFFu) {
      _mm_storeu_si128(p, solid);
      continue;
    }
    // ((c4 & 0x80808080) >> 7) * 0xFF turns every byte whose top bit is set into 0xFF, so the
    // equality holds only when each byte is 0 or 255. For example, 0x00FF00FF passes and its two
    // covered pixels are written; 0x00800080 fails and is blended.
    if (c4 == ((c4 & 0x80808080u) >> 7) * 0xFFu) {
      for (int k = 0; k < 4; ++k)
        if (m[x + k]) row[x + k] = s;
      continue;
    }
    const __m128i d = _mm_loadu_si128(p);
    // Each coverage byte is copied four times, so every channel of pixel k is weighed by m[x + k]
    // in the 16-bit lanes that follow.
    __m128i cv = _mm_cvtsi32_si128(static_cast<int>(c4));
    cv = _mm_unpacklo_epi8(cv, cv);
    cv = _mm_unpacklo_epi16(cv, cv);
    const __m128i mlo = _mm_unpacklo_epi8(cv, zero), mhi = _mm_unpackhi_epi8(cv, zero);
    const __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(s16, mlo), _mm_mullo_epi16(dlo, _mm_sub_epi16(full, mlo)));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(s16, mhi), _mm_mullo_epi16(dhi, _mm_sub_epi16(full, mhi)));
    // The same rounded division by 255 as Blend's green; the final mask clears each pixel's fourth
    // byte.
    lo = _mm_add_epi16(lo, half);
    hi = _mm_add_epi16(hi, half);
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
    _mm_storeu_si128(p, _mm_and_si128(_mm_packus_epi16(lo, hi), colour));
  }
  return x;
}
#endif

// `count` pixels set to `pixel`, sixteen bytes a store where the processor allows.
void FillRow(uint32_t* row, int count, uint32_t pixel) {
  // A count of 0 or less writes nothing.
  int x = 0;
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
  for (; x + 8 <= count; x += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), four);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), four);
  }
#endif
  for (; x < count; ++x) row[x] = pixel;
}

// A bit that no 0x00RRGGBB colour uses. PatternPixel returns it for a hatch gap under the
// TRANSPARENT background mode, and the painters skip those pixels.
constexpr uint32_t kTransparent = 0x80000000u;

bool HatchBit(int hatch, int x, int y) {
  // Hatches repeat every 8 pixels. Masking with 7 keeps negative positions in 0..7 as well, so -1
  // becomes 7.
  x &= 7, y &= 7;
  switch (hatch) {
    case HS_HORIZONTAL:
      return y == 7;
    case HS_VERTICAL:
      return x == 7;
    case HS_FDIAGONAL:
      return x == y;
    case HS_BDIAGONAL:
      return x + y == 7;
    case HS_CROSS:
      return x == 7 || y == 7;
    case HS_DIAGCROSS:
      return x == y || x + y == 7;
    default:
      return false;
  }
}

void SetSourceColour(cairo_t* cr, uint32_t pixel) {
  cairo_set_source_rgb(cr, ((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0, (pixel & 0xFF) / 255.0);
}

}  // namespace

uint32_t Dc::PatternPixel(const Brush& brush, int x, int y) const {
  switch (brush.style) {
    case BS_HATCHED:
      if (HatchBit(brush.hatch, x - state.brushOrg.x, y - state.brushOrg.y)) return PixelOf(brush.color);
      return state.bkMode == OPAQUE ? PixelOf(state.bkColor) : kTransparent;
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT: {
      if (brush.pattern.empty()) return PixelOf(brush.color);
      // Positions are taken relative to the brush origin. C++ % keeps the dividend's sign, so a
      // position 3 left of the origin in an 8-wide pattern gives -3, which is moved to 5.
      int px = (x - state.brushOrg.x) % brush.patternWidth, py = (y - state.brushOrg.y) % brush.patternHeight;
      if (px < 0) px += brush.patternWidth;
      if (py < 0) py += brush.patternHeight;
      const uint32_t p = brush.pattern[static_cast<size_t>(py) * brush.patternWidth + px];
      // A 1-bit pattern takes the DC's text (0) and background (1) colours.
      if (brush.patternMono) return PixelOf((p & 0xFFFFFF) ? state.bkColor : state.textColor);
      return p & 0xFFFFFF;
    }
    default:
      return PixelOf(brush.color);
  }
}

Paint Dc::BrushPaint(const Brush* brush) const {
  Paint p;
  // No brush, or a null brush, gives the default Paint. The stock DC brush is recognised by its
  // handle and paints the DC's dcBrushColor. A solid brush becomes one pixel; any other style
  // keeps the brush so PatternPixel can read it per pixel.
  if (!brush || brush->style == BS_NULL) return p;
  if (brush->handle == GetStockObject(DC_BRUSH)) {
    p.kind = Paint::kSolid;
    p.pixel = PixelOf(state.dcBrushColor);
    return p;
  }
  if (brush->style == BS_SOLID) {
    p.kind = Paint::kSolid;
    p.pixel = PixelOf(brush->color);
  } else {
    p.kind = Paint::kBrush;
    p.brush = brush;
  }
  return p;
}

Paint Dc::PenPaint() const {
  Paint p;
  const Pen* pen = state.pen.get();
  // Only the pen's colour is used here. A null pen gives the default Paint, and the stock DC pen
  // paints the DC's dcPenColor.
  if (!pen || pen->Kind() == PS_NULL) return p;
  p.kind = Paint::kSolid;
  p.pixel = PixelOf(pen->handle == GetStockObject(DC_PEN) ? state.dcPenColor : pen->color);
  return p;
}

void Dc::PaintShape(RECT bounds, const Paint& paint, bool antialias, const std::function<void(cairo_t*)>& emit) {
  if (paint.kind == Paint::kNone) return;
  // A target bitmap is drawn through a coverage mask covering only the bounds within the clip box.
  // Without a target, a DC over an outside surface is drawn by Cairo itself, clipped to the DC's
  // rectangles, and there a patterned brush paints as its plain colour.
  Bitmap* target = Target();
  if (!target) {
    if (!outside) return;
    // An outside surface that is not an image: Cairo draws directly.
    cairo_t* cr = cairo_create(outside);
    if (const std::optional<Rects> clip = Clip()) {
      for (const RECT& r : *clip) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
      cairo_clip(cr);
    }
    SetSourceColour(cr, paint.kind == Paint::kSolid ? paint.pixel : PixelOf(paint.brush->color));
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    emit(cr);
    cairo_destroy(cr);
    return;
  }
  const RECT box = IntersectRects(bounds, ClipBox());
  if (EmptyRect(box)) return;
  const int w = box.right - box.left, h = box.bottom - box.top;
  const int maskStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
  // Kept per thread and reused, so painting does not allocate a new mask each time; assign zeroes
  // it at its new size.
  thread_local std::vector<uint8_t> mask;
  mask.assign(static_cast<size_t>(maskStride) * static_cast<size_t>(h), 0);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(mask.data(), CAIRO_FORMAT_A8, w, h, maskStride);
  cairo_t* cr = cairo_create(surface);
  // The mask's origin is the box's corner, so `emit` draws in device coordinates.
  cairo_translate(cr, -box.left, -box.top);
  // An opaque source leaves each mask byte holding the shape's coverage of that pixel.
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  emit(cr);
  cairo_destroy(cr);
  // Cairo's drawing is flushed into `mask` before the mask is read.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);

  // Only the clip's rectangles within the box are painted, because the mask covers the box alone.
  const Rects clip = CombineRegions(ClipRects(), RectRegion(box), RGN_AND);
  PaintCoverage(mask.data(), maskStride, box, paint, clip);
}

void Dc::PaintCoverage(const uint8_t* coverage, ptrdiff_t pitch, const RECT& area, const Paint& paint,
                       const Rects& clip) {
  // `coverage` holds one byte per pixel of `area`, with rows `pitch` apart; `m` is shifted by
  // area.left so that m[x] is indexed by device x. On a 1-bit target, and under any mode but
  // R2_COPYPEN, a pixel is drawn only when at least half covered (128). On a 1-bit target that
  // pixel counts as wholly covered. Partial coverage blends only under R2_COPYPEN.
  Bitmap* target = Target();
  if (!target || paint.kind == Paint::kNone) return;
  const bool mono = Mono();
  const int rop2 = state.rop2;
  if (paint.kind == Paint::kSolid && !mono && rop2 == R2_COPYPEN) {
    // The common case (text and shapes in one colour) in a loop of its own.
    const uint32_t s = paint.pixel & 0xFFFFFF;
    for (const RECT& c : clip) {
      const RECT r = IntersectRects(c, area);
      for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t* m = coverage + static_cast<ptrdiff_t>(y - area.top) * pitch - area.left;
        uint32_t* row = target->Row(y);
        int x = r.left;
#if defined(__SSE2__)
        x = BlendFour(row, m, x, r.right, s);
#endif
        for (; x < r.right; ++x) {
          const unsigned cover = m[x];
          if (cover == 255)
            row[x] = s;
          else if (cover)
            row[x] = Blend(s, row[x], cover);
        }
      }
    }
    return;
  }
  for (const RECT& c : clip) {
    const RECT r = IntersectRects(c, area);
    for (int y = r.top; y < r.bottom; ++y) {
      const uint8_t* m = coverage + static_cast<ptrdiff_t>(y - area.top) * pitch - area.left;
      uint32_t* row = target->Row(y);
      for (int x = r.left; x < r.right; ++x) {
        unsigned cover = m[x];
        if (!cover) continue;
        uint32_t s = paint.kind == Paint::kSolid ? paint.pixel : PatternPixel(*paint.brush, x, y);
        // Gaps of a transparent hatch leave the destination as it was.
        if (s & kTransparent) continue;
        if (mono) {
          s = MonoOf(s);
          if (cover < 128) continue;
          cover = 255;
        }
        const uint32_t d = row[x] & 0xFFFFFF;
        if (rop2 == R2_COPYPEN)
          row[x] = cover == 255 ? s : Blend(s, d, cover);
        else if (cover >= 128)
          row[x] = Rop2(rop2, s, d);
      }
    }
  }
}

Rects Dc::VisibleParts(const RECT& rect) const {
  // The rectangle within the DC's bounds, cut further by the clip when one is set.
  const std::optional<Rects> clip = Clip();
  return clip ? CombineRegions(*clip, RectRegion(IntersectRects(rect, Bounds())), RGN_AND)
              : RectRegion(IntersectRects(rect, Bounds()));
}

bool Dc::FillSectionBits(const RECT& rect, const Paint& paint) {
  // Returns true, having filled through the section's own FillDib, only for a solid colour copied
  // onto a colour DIB section that is not shared. False asks the caller to paint another way.
  Bitmap* target = Target();
  if (!target || !target->IsDibSection() || target->shared || paint.kind != Paint::kSolid || Mono() ||
      state.rop2 != R2_COPYPEN)
    return false;
  for (const RECT& r : VisibleParts(rect))
    if (!EmptyRect(r)) target->FillDib(r, paint.pixel & 0xFFFFFF);
  return true;
}

void Dc::PaintRect(const RECT& rect, const Paint& paint) {
  Bitmap* target = Target();
  if (!target || paint.kind == Paint::kNone) return;
  // Every pixel of the rectangle is fully covered: no mask is needed, only the clip.
  const Rects parts = VisibleParts(rect);
  const bool mono = Mono();
  const int rop2 = state.rop2;
  // A solid colour copied onto a colour target fills whole rows. Anything else goes pixel by pixel
  // through patterns, 1-bit conversion and the ROP2 mode.
  const bool plain = paint.kind == Paint::kSolid && !mono && rop2 == R2_COPYPEN;
  for (const RECT& r : parts) {
    if (EmptyRect(r)) continue;
    for (int y = r.top; y < r.bottom; ++y) {
      uint32_t* row = target->Row(y);
      if (plain) {
        FillRow(row + r.left, r.right - r.left, paint.pixel & 0xFFFFFF);
        continue;
      }
      for (int x = r.left; x < r.right; ++x) {
        uint32_t s = paint.kind == Paint::kSolid ? paint.pixel : PatternPixel(*paint.brush, x, y);
        if (s & kTransparent) continue;
        if (mono) s = MonoOf(s);
        row[x] = rop2 == R2_COPYPEN ? s : Rop2(rop2, s, row[x] & 0xFFFFFF);
      }
    }
  }
}

void Dc::FillDeviceRect(const RECT& r, const Paint& paint) {
  if (EmptyRect(r)) return;
  // An image target is painted directly. Otherwise PaintShape draws on an outside surface, or
  // returns when there is none.
  if (Target()) return PaintRect(r, paint);
  PaintShape(r, paint, false, [&](cairo_t* cr) {
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
  });
}

void Dc::PaintPixels(std::vector<POINT>& pixels, const Paint& paint) {
  Bitmap* target = Target();
  if (!target || paint.kind == Paint::kNone || pixels.empty()) return;
  const bool mono = Mono();
  const int rop2 = state.rop2;
  // A mode that reads the destination must see each pixel once, where a line crosses itself
  // or ends on its start.
  if (rop2 != R2_COPYPEN) {
    // Sorting by row, then column, brings duplicates together for unique; under R2_XORPEN a pixel
    // listed twice would otherwise be put back as it was. The caller's `pixels` is left reordered.
    std::sort(pixels.begin(), pixels.end(),
              [](const POINT& a, const POINT& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    pixels.erase(std::unique(pixels.begin(), pixels.end(),
                             [](const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }),
                 pixels.end());
  }
  const Rects clip = ClipRects();
  if (clip.empty()) return;
  const RECT box = RegionBox(clip);
  // A clip of one rectangle is its own box, so the box test alone decides; a clip of more
  // rectangles also needs RegionContains.
  const bool whole = clip.size() == 1;
  for (const POINT& p : pixels) {
    if (p.x < box.left || p.x >= box.right || p.y < box.top || p.y >= box.bottom) continue;
    if (!whole && !RegionContains(clip, p.x, p.y)) continue;
    uint32_t s = paint.kind == Paint::kSolid ? paint.pixel : PatternPixel(*paint.brush, p.x, p.y);
    if (s & kTransparent) continue;
    s &= 0xFFFFFF;
    if (mono) s = MonoOf(s);
    uint32_t& d = target->Row(p.y)[p.x];
    d = rop2 == R2_COPYPEN ? s : Rop2(rop2, s, d & 0xFFFFFF);
  }
}

}  // namespace kx2::gdi
