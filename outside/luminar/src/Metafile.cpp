// Recording metafiles and playing back the EMF and WMF records we read.
#include "Metafile.h"

#include <cmath>
#include <cstring>
#include <map>

#include <kx2/ByteOrder.h>
#include <kx2/ErrorBoundary.h>
#include <kx2/ImageCodec.h>
#include <win/fileapi.h>

#include "Pixels.h"

using namespace luminar;

namespace luminar {
namespace {

// Little-endian readers for record fields; the signed forms reinterpret the same bits.
uint16_t U16(const uint8_t* p) { return kx2::LoadLe16(p); }
int16_t S16(const uint8_t* p) { return int16_t(U16(p)); }
uint32_t U32(const uint8_t* p) { return kx2::LoadLe32(p); }
int32_t S32(const uint8_t* p) { return int32_t(U32(p)); }

// The writers append the low byte first; Set32 patches four bytes already present, so at + 4 must
// not exceed the vector's size.
void Put16(std::vector<uint8_t>& o, uint32_t v) { o.push_back(uint8_t(v)), o.push_back(uint8_t(v >> 8)); }
void Put32(std::vector<uint8_t>& o, uint32_t v) { Put16(o, v & 0xFFFF), Put16(o, v >> 16); }
void Set32(std::vector<uint8_t>& o, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) o[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// EMF record types that playback handles or the writers emit.
constexpr uint32_t kEmrHeader = 1, kEmrPolygon = 3, kEmrPolyline = 4, kEmrEof = 14, kEmrMoveTo = 27,
                   kEmrSelectObject = 37, kEmrCreatePen = 38, kEmrCreateBrush = 39, kEmrDeleteObject = 40,
                   kEmrEllipse = 42, kEmrRectangle = 43, kEmrLineTo = 54, kEmrStretchDiBits = 81, kEmrPolygon16 = 86,
                   kEmrPolyline16 = 87;
// WMF function numbers that playback handles or the writers emit.
constexpr uint16_t kMetaEof = 0, kMetaSetWindowOrg = 0x020B, kMetaSetWindowExt = 0x020C, kMetaLineTo = 0x0213,
                   kMetaMoveTo = 0x0214, kMetaSelectObject = 0x012D, kMetaDeleteObject = 0x01F0, kMetaEllipse = 0x0418,
                   kMetaRectangle = 0x041B, kMetaPolygon = 0x0324, kMetaPolyline = 0x0325, kMetaCreatePen = 0x02FA,
                   kMetaCreateBrush = 0x02FC, kMetaStretchDib = 0x0F43, kMetaDibStretchBlt = 0x0B41;
// Marks a placeable WMF header in front of the standard one.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;

// What the basic records draw with: GDI pens and brushes as colours (null ones skip).
struct Tool {
  // pen picks the slot Select fills, null skips painting with the tool, colorref uses COLORREF
  // layout with red in the low byte, and width matters only for pens.
  bool pen = false;
  bool null = false;
  DWORD colorref = 0;
  double width = 1;
};

// Playback state: the context is borrowed, objects maps an EMF handle index or a WMF slot to its
// tool, the pen and brush start as black width 1 and white, and x, y is the current position used
// by LineTo.
struct Player {
  cairo_t* cr;
  std::map<uint32_t, Tool> objects;
  Tool pen{true, false, 0, 1};
  Tool brush{false, false, 0xFFFFFF, 0};
  double x = 0, y = 0;

  // COLORREF keeps red in the low byte, the reverse of the ARGB order in SolidPattern; colours
  // always come out opaque.
  void SetColor(DWORD colorref) {
    cairo_set_source_rgb(cr, (colorref & 0xFF) / 255.0, ((colorref >> 8) & 0xFF) / 255.0,
                         ((colorref >> 16) & 0xFF) / 255.0);
  }
  // Fills then outlines the current path.
  void Paint(bool fill) {
    // Both steps use the preserve forms so the one path serves the fill and the outline;
    // cairo_new_path then drops it.
    if (fill && !brush.null) {
      SetColor(brush.colorref);
      cairo_fill_preserve(cr);
    }
    if (!pen.null) {
      SetColor(pen.colorref);
      // A width of zero or less is stroked one unit wide.
      cairo_set_line_width(cr, pen.width > 0 ? pen.width : 1);
      cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
  }
  // A line from the current position, which then moves to its end.
  void LineTo(double toX, double toY) {
    // Each segment is stroked at once and never filled.
    cairo_move_to(cr, x, y);
    x = toX, y = toY;
    cairo_line_to(cr, x, y);
    Paint(false);
  }
  // A rectangle, or the ellipse inscribed in it, filled and outlined.
  void Box(bool ellipse, double l, double t, double r, double b) {
    // Rectangles take the corners as given, so r < l or b < t still trace a box.
    if (!ellipse) {
      cairo_rectangle(cr, l, t, r - l, b - t);
    } else if (r != l && b != t) {
      // The scale only shapes the unit circle; restoring before Paint keeps the stroke width
      // unscaled.
      cairo_save(cr);
      cairo_translate(cr, (l + r) / 2, (t + b) / 2);
      cairo_scale(cr, (r - l) / 2, (b - t) / 2);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr);
    }
    Paint(true);
  }
  // The next point of a polyline or polygon; a polygon is closed and filled at its end.
  void PolyPoint(bool first, double px, double py) { first ? cairo_move_to(cr, px, py) : cairo_line_to(cr, px, py); }
  void EndPoly(bool closed) {
    if (closed) cairo_close_path(cr);
    Paint(closed);
  }
  void Select(uint32_t index) {
    // Stock brushes are 0 white, 1 to 3 one grey and 4 black, 5 is the null brush, 6 and 7 are
    // white and black pens and 8 the null pen; other stock numbers change nothing.
    if (index & 0x80000000u) {  // stock objects
      const uint32_t stock = index & 0x7FFFFFFF;
      if (stock <= 4) brush = Tool{false, false, stock == 0 ? 0xFFFFFFu : stock == 4 ? 0u : 0x808080u, 0};
      if (stock == 5) brush.null = true;
      if (stock == 6) pen = Tool{true, false, 0xFFFFFF, 1};
      if (stock == 7) pen = Tool{true, false, 0, 1};
      if (stock == 8) pen.null = true;
      return;
    }
    // An unknown index is ignored; a found tool replaces the pen or the brush according to its pen
    // flag.
    auto it = objects.find(index);
    if (it == objects.end()) return;
    (it->second.pen ? pen : brush) = it->second;
  }
  // Draws a packed DIB stretched into the destination rectangle.
  void Dib(const uint8_t* dib, size_t size, double dx, double dy, double dw, double dh) {
    // A 14-byte BMP file header is put in front of the packed DIB so Kx2DecodeImage can read it.
    std::vector<uint8_t> file(14 + size);
    file[0] = 'B', file[1] = 'M';
    Set32(file, 2, uint32_t(file.size()));
    Set32(file, 10, 0);  // the bits follow the header and colour table
    memcpy(file.data() + 14, dib, size);
    Kx2DecodedImage decoded;
    if (!Kx2DecodeImage(file.data(), file.size(), &decoded)) return;
    SurfacePtr s = SurfaceFromStraight(decoded.pixels, decoded.width, decoded.height, ptrdiff_t(decoded.width) * 4,
                                       decoded.hasAlpha != FALSE);
    const int w = decoded.width, h = decoded.height;
    Kx2FreeDecodedImage(&decoded);
    // A failed surface or a zero destination size draws nothing; the decoded pixels have been
    // freed by then either way.
    if (!s || dw == 0 || dh == 0) return;
    cairo_save(cr);
    cairo_translate(cr, dx, dy);
    // Maps the w by h source onto dw by dh; negative destination sizes mirror it.
    cairo_scale(cr, dw / w, dh / h);
    cairo_set_source_surface(cr, s.get(), 0, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_restore(cr);
  }
};

DWORD CreateObjectSlot(const std::map<uint32_t, Tool>& objects) {
  // Returns the lowest unused index, the way WMF object slots are assigned; with 0, 1 and 3 taken
  // it returns 2, and a deleted slot is reused.
  uint32_t i = 0;
  while (objects.count(i)) ++i;
  return i;
}

bool PlayEmf(const uint8_t* d, size_t n, Player& p) {
  size_t at = 0;
  // Each record is a type and a byte size; the size must be at least 8, a multiple of 4 and fit in
  // what remains, or playback fails.
  while (at + 8 <= n) {
    const uint32_t type = U32(d + at), size = U32(d + at + 4);
    if (size < 8 || size % 4 || size > n - at) return false;
    const uint8_t* r = d + at + 8;
    const size_t len = size - 8;
    switch (type) {
      case kEmrEof:
        // Only an end record makes playback succeed.
        return true;
      case kEmrCreatePen:
        // Handle index, then pen style with 5 in the low four bits meaning a null pen, the width
        // from the first field of the width point, and the colour at offset 16.
        if (len >= 20) p.objects[U32(r)] = Tool{true, (U32(r + 4) & 0xF) == 5, U32(r + 16), double(S32(r + 8))};
        break;
      case kEmrCreateBrush:
        // Brush style 1 marks a null brush; the colour follows the style.
        if (len >= 16) p.objects[U32(r)] = Tool{false, U32(r + 4) == 1, U32(r + 8), 0};
        break;
      case kEmrSelectObject:
        if (len >= 4) p.Select(U32(r));
        break;
      case kEmrDeleteObject:
        if (len >= 4) p.objects.erase(U32(r));
        break;
      case kEmrMoveTo:
        if (len >= 8) p.x = S32(r), p.y = S32(r + 4);
        break;
      case kEmrLineTo:
        if (len >= 8) p.LineTo(S32(r), S32(r + 4));
        break;
      case kEmrRectangle:
      case kEmrEllipse:
        if (len >= 16) p.Box(type == kEmrEllipse, S32(r), S32(r + 4), S32(r + 8), S32(r + 12));
        break;
      case kEmrPolygon:
      case kEmrPolyline:
      case kEmrPolygon16:
      case kEmrPolyline16:
        // The first 16 bytes are a bounding box that playback ignores; the point count at offset
        // 16 comes before the points.
        if (len >= 20) {
          const bool small = type == kEmrPolygon16 || type == kEmrPolyline16;
          const uint32_t count = U32(r + 16);
          const size_t each = small ? 4 : 8;
          // The count must fit the record: with len 36 and 8-byte points at most 2 fit, so a count
          // of 3 fails the whole playback.
          if (count > (len - 20) / each) return false;
          for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* q = r + 20 + i * each;
            const double px = small ? S16(q) : S32(q), py = small ? S16(q + 2) : S32(q + 4);
            p.PolyPoint(i == 0, px, py);
          }
          // A count of zero still calls EndPoly, which paints an empty path.
          p.EndPoly(type == kEmrPolygon || type == kEmrPolygon16);
        }
        break;
      case kEmrStretchDiBits:
        // These offsets count from the record's start, so the header offset must be at least 80,
        // the record's fixed part.
        if (len >= 72) {
          const double xd = S32(r + 16), yd = S32(r + 20);
          const uint32_t offBmi = U32(r + 40), cbBmi = U32(r + 44), offBits = U32(r + 48), cbBits = U32(r + 52);
          const double cxd = S32(r + 64), cyd = S32(r + 68);
          // The header and bits must both lie inside the record, header first.
          if (offBmi < 80 || offBits < offBmi + cbBmi || offBits > size || cbBits > size - offBits) return false;
          if (offBits != offBmi + cbBmi) break;  // a gap between header and bits: not ours to guess
          // With header and bits contiguous, one span of cbBmi + cbBits covers the whole DIB.
          p.Dib(d + at + offBmi, cbBmi + cbBits, xd, yd, cxd, cyd);
        }
        break;
      default:
        break;  // records we do not draw are skipped
    }
    at += size;
  }
  return false;  // no end record: truncated
}

bool PlayWmf(const uint8_t* d, size_t n, Player& p) {
  size_t at = 0;
  while (at + 6 <= n) {
    // WMF sizes count 16-bit words; widening to 64 bits keeps the doubling from overflowing.
    const uint64_t size = uint64_t(U32(d + at)) * 2;
    const uint16_t func = U16(d + at + 4);
    // A record must hold at least its 6-byte header and fit in what remains.
    if (size < 6 || size > n - at) return false;
    const uint8_t* r = d + at + 6;
    const size_t len = size_t(size) - 6;
    switch (func) {
      case kMetaEof:
        return true;
      case kMetaCreatePen:
        // Pens and brushes take the lowest free slot; a pen holds style, width x, width y, then
        // colour.
        if (len >= 10)
          p.objects[CreateObjectSlot(p.objects)] = Tool{true, (U16(r) & 0xF) == 5, U32(r + 6), double(S16(r + 2))};
        break;
      case kMetaCreateBrush:
        if (len >= 8) p.objects[CreateObjectSlot(p.objects)] = Tool{false, U16(r) == 1, U32(r + 2), 0};
        break;
      case kMetaSelectObject:
        if (len >= 2) p.Select(U16(r));
        break;
      case kMetaDeleteObject:
        if (len >= 2) p.objects.erase(U16(r));
        break;
      case kMetaMoveTo:
        // Like LineTo, the record holds y, then x.
        if (len >= 4) p.y = S16(r), p.x = S16(r + 2);
        break;
      case kMetaLineTo:
        if (len >= 4) p.LineTo(S16(r + 2), S16(r));  // the record holds y, then x
        break;
      case kMetaRectangle:
      case kMetaEllipse:
        if (len >= 8)
          p.Box(func == kMetaEllipse, S16(r + 6), S16(r + 4), S16(r + 2), S16(r));  // held as bottom, right, top, left
        break;
      case kMetaPolygon:
      case kMetaPolyline:
        if (len >= 2) {
          const uint16_t count = U16(r);
          // Each point takes 4 bytes after the 2-byte count; a count that overruns the record
          // fails playback.
          if (count > (len - 2) / 4) return false;
          for (uint16_t i = 0; i < count; ++i) {
            const double px = S16(r + 2 + i * 4), py = S16(r + 4 + i * 4);
            p.PolyPoint(i == 0, px, py);
          }
          p.EndPoly(func == kMetaPolygon);
        }
        break;
      case kMetaStretchDib:
        if (len >= 22) {  // rop(4) usage srcH srcW ySrc xSrc dstH dstW yDst xDst, DIB
          const double dh = S16(r + 14), dw = S16(r + 16), yd = S16(r + 18), xd = S16(r + 20);
          p.Dib(r + 22, len - 22, xd, yd, dw, dh);
        }
        break;
      case kMetaDibStretchBlt:
        if (len >= 20) {  // rop(4) srcH srcW ySrc xSrc dstH dstW yDst xDst, DIB
          // This record has no colour-usage field, so its destination fields sit 2 bytes earlier
          // than in StretchDib.
          const double dh = S16(r + 12), dw = S16(r + 14), yd = S16(r + 16), xd = S16(r + 18);
          p.Dib(r + 20, len - 20, xd, yd, dw, dh);
        }
        break;
      default:
        break;
    }
    at += size_t(size);
  }
  return false;
}

bool MakeRecording(Image* img, int width, int height, float dpiX, float dpiY) {
  // Same size limits as NewImageSurface; img is reset only once the recording surface exists, so a
  // failure leaves it as it was.
  if (width <= 0 || height <= 0 || width > KX2_IMAGE_MAX_SIDE || height > KX2_IMAGE_MAX_SIDE) return false;
  const cairo_rectangle_t extents{0, 0, double(width), double(height)};
  SurfacePtr s(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return false;
  img->Reset();
  img->surface = std::move(s);
  // The extents start at 0,0 and the size and DPI come straight from the arguments.
  img->type = 2;
  img->width = width, img->height = height;
  img->dpiX = dpiX, img->dpiY = dpiY;
  return true;
}

bool LoadEmf(Image* img, const uint8_t* d, size_t n) {
  // Needs at least the 88 header bytes read below, a header record type and the EMF signature at
  // offset 40.
  if (n < 88 || U32(d) != kEmrHeader || U32(d + 40) != 0x464D4520u) return false;
  const int32_t l = S32(d + 8), t = S32(d + 12), r = S32(d + 16), b = S32(d + 20);
  // Bounds are inclusive, so l 0 and r 99 give a width of 100; 64-bit arithmetic keeps extreme
  // bounds from overflowing.
  const long long w = (long long)r - l + 1, h = (long long)b - t + 1;
  if (w <= 0 || h <= 0 || w > KX2_IMAGE_MAX_SIDE || h > KX2_IMAGE_MAX_SIDE) return false;
  float dpiX = 96, dpiY = 96;
  const int32_t devX = S32(d + 72), devY = S32(d + 76), mmX = S32(d + 80), mmY = S32(d + 84);
  // DPI is the reference device's pixels over its millimetres: 1024 pixels over 320 mm gives
  // 81.28; otherwise 96 is used.
  if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0) dpiX = float(devX * 25.4 / mmX), dpiY = float(devY * 25.4 / mmY);
  // Playback goes into a scratch image, so malformed records leave img unchanged.
  Image scratch;
  if (!MakeRecording(&scratch, int(w), int(h), dpiX, dpiY)) return false;
  ContextPtr cr(cairo_create(scratch.surface.get()));
  // Shifts the bounds' top-left corner to 0,0.
  cairo_translate(cr.get(), -l, -t);
  Player player{cr.get()};
  if (!PlayEmf(d, n, player)) return false;
  cr.reset();
  // A fresh recording sets img's size and DPI, then its surface is swapped for the played one; the
  // comma expression makes the result true.
  return MakeRecording(img, int(w), int(h), dpiX, dpiY) && (img->surface = std::move(scratch.surface), true);
}

bool LoadWmf(Image* img, const uint8_t* d, size_t n) {
  double scale = 1, left = 0, top = 0;
  long long w = 0, h = 0;
  size_t at = 0;
  // The placeable header has bounds at offset 6 and logical units per inch at 14, and scale maps
  // them to 96 per inch; 1440 units per inch with r - l of 14400 give scale 1/15 and a width of
  // 960.
  if (n >= 22 && U32(d) == kPlaceableKey) {
    const int16_t l = S16(d + 6), t = S16(d + 8), r = S16(d + 10), b = S16(d + 12);
    const uint16_t inch = U16(d + 14);
    if (!inch) return false;
    scale = 96.0 / inch, left = l, top = t;
    w = std::llround((r - l) * scale), h = std::llround((b - t) * scale);
    at = 22;
  }
  // The standard header must follow: type 1 or 2 and a header size of 9 words.
  if (n - at < 18 || (U16(d + at) != 1 && U16(d + at) != 2) || U16(d + at + 2) != 9) return false;
  const uint8_t* records = d + at + 18;
  const size_t length = n - at - 18;
  // Also taken when the placeable box has zero width or height.
  if (!w || !h) {  // no placeable header: the window origin and extent size the picture
    size_t k = 0;
    bool sized = false;
    while (k + 10 <= length) {
      const uint64_t size = uint64_t(U32(records + k)) * 2;
      if (size < 6 || size > length - k) return false;
      const uint16_t func = U16(records + k + 4);
      // The window extent holds y then x; the last one before the end record wins, and origin
      // records supply the offset.
      if (func == kMetaSetWindowExt && size >= 10) h = S16(records + k + 6), w = S16(records + k + 8), sized = true;
      if (func == kMetaSetWindowOrg && size >= 10) top = S16(records + k + 6), left = S16(records + k + 8);
      if (func == kMetaEof) break;
      k += size_t(size);
    }
    if (!sized) return false;
  }
  // A negative extent counts by its magnitude.
  if (w < 0) w = -w;
  if (h < 0) h = -h;
  if (w <= 0 || h <= 0 || w > KX2_IMAGE_MAX_SIDE || h > KX2_IMAGE_MAX_SIDE) return false;
  Image scratch;
  if (!MakeRecording(&scratch, int(w), int(h), 96, 96)) return false;
  ContextPtr cr(cairo_create(scratch.surface.get()));
  // Scaling first and translating second maps the logical point left, top to 0,0 before the scale
  // applies.
  cairo_scale(cr.get(), scale, scale);
  cairo_translate(cr.get(), -left, -top);
  Player player{cr.get()};
  if (!PlayWmf(records, length, player)) return false;
  cr.reset();
  return MakeRecording(img, int(w), int(h), 96, 96) && (img->surface = std::move(scratch.surface), true);
}

// A packed DIB of the picture: 40-byte header, 32-bit bottom-up rows. Metafile readers
// take raster records as opaque, so the picture is composited over white first.
std::vector<uint8_t> PackedDib(const Image& img) {
  // Without a raster or a surface the result is empty, which SaveMetafile treats as failure.
  SurfacePtr raster = RasterOf(img);
  std::vector<uint8_t> o;
  if (!raster) return o;
  SurfacePtr flat = NewImageSurface(img.width, img.height);
  if (!flat) return o;
  ContextPtr cr(cairo_create(flat.get()));
  // White is painted first and the picture over it.
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_set_source_surface(cr.get(), raster.get(), 0, 0);
  cairo_paint(cr.get());
  cr.reset();
  const std::vector<uint8_t> px = StraightPixels(flat.get());
  // A 40-byte header with positive height, 1 plane, 32 bits, no compression, the pixel byte count,
  // the DPI as pixels per metre and no colour table.
  Put32(o, 40), Put32(o, uint32_t(img.width)), Put32(o, uint32_t(img.height));
  Put16(o, 1), Put16(o, 32), Put32(o, 0), Put32(o, uint32_t(img.width * img.height * 4));
  Put32(o, Kx2PelsPerMeter(img.dpiX)), Put32(o, Kx2PelsPerMeter(img.dpiY)), Put32(o, 0), Put32(o, 0);
  // Rows are copied last to first, making the DIB bottom-up; each row is taken as width * 4 bytes.
  for (int y = img.height - 1; y >= 0; --y)
    o.insert(o.end(), px.begin() + ptrdiff_t(y) * img.width * 4, px.begin() + ptrdiff_t(y + 1) * img.width * 4);
  return o;
}

std::vector<uint8_t> EmfBytes(const Image& img, const std::vector<uint8_t>& dib) {
  std::vector<uint8_t> o;
  const int w = img.width, h = img.height;
  const double mmPerPixelX = 25.4 / img.dpiX, mmPerPixelY = 25.4 / img.dpiY;
  // Header: bounds in pixels, frame in 0.01 mm, the reference device at the picture's DPI.
  Put32(o, kEmrHeader), Put32(o, 108);
  // The header record is 108 bytes, with these pixel bounds inclusive; its total size field is
  // patched once the whole file is built.
  Put32(o, 0), Put32(o, 0), Put32(o, uint32_t(w - 1)), Put32(o, uint32_t(h - 1));
  // The frame is in 0.01 mm: 96 pixels at 96 DPI span 25.4 mm, so its right edge is 2540 - 1 =
  // 2539.
  Put32(o, 0), Put32(o, 0), Put32(o, uint32_t(std::lround(w * mmPerPixelX * 100) - 1)),
      Put32(o, uint32_t(std::lround(h * mmPerPixelY * 100) - 1));
  // Signature, version, the size placeholder and a record count of 3: header, raster and end.
  Put32(o, 0x464D4520u), Put32(o, 0x10000), Put32(o, 0 /* bytes, set below */), Put32(o, 3);
  Put16(o, 1), Put16(o, 0), Put32(o, 0), Put32(o, 0), Put32(o, 0);
  // A fixed 1024 by 768 reference device whose millimetres and micrometres derive from the
  // picture's DPI, so LoadEmf recovers that DPI on reading.
  const int32_t devX = 1024, devY = 768;
  Put32(o, uint32_t(devX)), Put32(o, uint32_t(devY));
  Put32(o, uint32_t(std::lround(devX * mmPerPixelX))), Put32(o, uint32_t(std::lround(devY * mmPerPixelY)));
  Put32(o, 0), Put32(o, 0), Put32(o, 0);
  Put32(o, uint32_t(std::lround(devX * mmPerPixelX * 1000))),
      Put32(o, uint32_t(std::lround(devY * mmPerPixelY * 1000)));
  // The raster record.
  const uint32_t bits = uint32_t(dib.size() - 40);
  Put32(o, kEmrStretchDiBits), Put32(o, uint32_t(80 + dib.size()));
  Put32(o, 0), Put32(o, 0), Put32(o, uint32_t(w - 1)), Put32(o, uint32_t(h - 1));
  Put32(o, 0), Put32(o, 0), Put32(o, 0), Put32(o, 0), Put32(o, uint32_t(w)), Put32(o, uint32_t(h));
  // Offsets from the record start: the 40-byte header at 80, just after this record's fixed part,
  // and the bits at 120; PlayEmf reads these same fields.
  Put32(o, 80), Put32(o, 40), Put32(o, 120), Put32(o, bits);
  Put32(o, 0 /* DIB_RGB_COLORS */), Put32(o, 0x00CC0020 /* SRCCOPY */), Put32(o, uint32_t(w)), Put32(o, uint32_t(h));
  o.insert(o.end(), dib.begin(), dib.end());
  // The end record.
  Put32(o, kEmrEof), Put32(o, 20), Put32(o, 0), Put32(o, 16), Put32(o, 20);
  // After the 20-byte end record with no palette, offset 48 receives the header's total byte
  // count.
  Set32(o, 48, uint32_t(o.size()));
  return o;
}

std::vector<uint8_t> WmfBytes(const Image& img, const std::vector<uint8_t>& dib) {
  std::vector<uint8_t> o;
  const int w = img.width, h = img.height;
  // Placeable header: the box in logical units at 96 per inch, so one unit is one pixel.
  Put32(o, kPlaceableKey), Put16(o, 0);
  // After the key and a zero handle field comes the box 0,0,w,h, then 96 units per inch.
  Put16(o, 0), Put16(o, 0), Put16(o, uint32_t(w)), Put16(o, uint32_t(h));
  Put16(o, 96), Put32(o, 0);
  uint16_t checksum = 0;
  // The checksum XORs the first ten 16-bit words of the header.
  for (int i = 0; i < 10; ++i) checksum ^= U16(o.data() + i * 2);
  Put16(o, checksum);
  // The raster record is its 6-byte header, 22 bytes of parameters and the DIB, counted in words;
  // the total adds the 9-word header and the 3-word end record.
  const uint32_t rasterWords = uint32_t((6 + 22 + dib.size()) / 2);
  const uint32_t totalWords = 9 + rasterWords + 3;
  Put16(o, 1), Put16(o, 9), Put16(o, 0x0300), Put32(o, totalWords), Put16(o, 0), Put32(o, rasterWords), Put16(o, 0);
  // The raster record holds SRCCOPY, colour usage 0, the source size and origin, then the
  // destination size and origin, each height before width.
  Put32(o, rasterWords), Put16(o, kMetaStretchDib);
  Put32(o, 0x00CC0020), Put16(o, 0);
  Put16(o, uint32_t(h)), Put16(o, uint32_t(w)), Put16(o, 0), Put16(o, 0);
  Put16(o, uint32_t(h)), Put16(o, uint32_t(w)), Put16(o, 0), Put16(o, 0);
  o.insert(o.end(), dib.begin(), dib.end());
  Put32(o, 3), Put16(o, kMetaEof);
  return o;
}

}  // namespace

// The origin is reported as stored; a width or height of zero or less is reported as 1.
void RecordingBounds(const Image& img, double* x, double* y, double* w, double* h) {
  *x = img.originX, *y = img.originY;
  *w = img.width > 0 ? img.width : 1, *h = img.height > 0 ? img.height : 1;
}

bool LoadMetafile(Image* img, const uint8_t* data, size_t size) {
  // EMF is tried first, and WMF only if that fails.
  return LoadEmf(img, data, size) || LoadWmf(img, data, size);
}

bool SaveMetafile(const Image& img, LPCWSTR path, bool enhanced) {
  // WMF coordinates are 16-bit.
  if (img.width <= 0 || img.height <= 0 || (!enhanced && (img.width > 32767 || img.height > 32767))) return false;
  // The DIB is built first, so an image without pixels fails before any file is touched.
  const std::vector<uint8_t> dib = PackedDib(img);
  if (dib.empty()) return false;
  const std::vector<uint8_t> bytes = enhanced ? EmfBytes(img, dib) : WmfBytes(img, dib);
  // Opened for writing with no sharing, replacing any existing file.
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // Success needs every byte written; the handle is closed either way.
  const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return ok;
}

}  // namespace luminar

LUMINAR_API BOOL NativeMetafileRecordMetafile(NativeImage image, HDC hdc, const NativeRectF* rect) {
  return kx2::Guard(FALSE, [&] {
    Image* img = As<Image>(image, kLuminarImage);
    if (!img || !rect || !Finite(rect->x) || !Finite(rect->y) || !Finite(rect->width) || !Finite(rect->height))
      return false;
    // The size is rounded up, so a width of 10.2 gives 11.
    const int w = int(std::ceil(rect->width)), h = int(std::ceil(rect->height));
    if (w <= 0 || h <= 0 || w > KX2_IMAGE_MAX_SIDE || h > KX2_IMAGE_MAX_SIDE) return false;
    float dpiX = 96, dpiY = 96;
    // A device context supplies its logical DPI; without one, or when it reports none, 96 is used.
    if (hdc) {
      const int dx = GetDeviceCaps(hdc, LOGPIXELSX), dy = GetDeviceCaps(hdc, LOGPIXELSY);
      if (dx > 0 && dy > 0) dpiX = float(dx), dpiY = float(dy);
    }
    // The recording covers the rectangle in the caller's coordinates.
    const cairo_rectangle_t extents{rect->x, rect->y, rect->width, rect->height};
    SurfacePtr s(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return false;
    img->Reset();
    img->surface = std::move(s);
    img->type = 2;
    img->width = w, img->height = h;
    // The origin lets DrawImage and RecordingBounds place the recording at the rectangle's corner.
    img->originX = rect->x, img->originY = rect->y;
    img->dpiX = dpiX, img->dpiY = dpiY;
    return true;
  });
}
