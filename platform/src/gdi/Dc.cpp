// Device contexts: making and freeing them, saved states, mapping modes, colours and
// modes, device capabilities.
#include <cairo.h>

#include <cmath>
#include <cstdlib>

#include <kx2/ErrorBoundary.h>
#include <kx2/PlatformState.h>
#include <kx2/Screen.h>
#include <win/kernel.h>

#include "Dc.h"
#include "kx2/PointerArgs.h"
#include "Font.h"
#include "ScreenDc.h"
#include "SystemObjects.h"

namespace kx2::gdi {

// Each bitmap this DC held, now or in a saved state, has its `selectedIn` back-pointer cleared,
// but only where it still names this DC, so a bitmap since selected elsewhere keeps its owner. The
// reference on `outside` was taken in MakeDcForOutside and is dropped here.
Dc::~Dc() {
  if (state.bitmap && state.bitmap->selectedIn == this) state.bitmap->selectedIn = nullptr;
  for (auto& s : saved)
    if (s.bitmap && s.bitmap->selectedIn == this) s.bitmap->selectedIn = nullptr;
  if (outside) cairo_surface_destroy(outside);
}

// Size comes from the selected bitmap first, then from an outside image surface; any other DC
// reports 32767, an effectively unbounded surface.
int Dc::Width() const {
  if (state.bitmap) return state.bitmap->width;
  if (outside && cairo_surface_get_type(outside) == CAIRO_SURFACE_TYPE_IMAGE)
    return cairo_image_surface_get_width(outside);
  return 32767;
}

int Dc::Height() const {
  if (state.bitmap) return state.bitmap->height;
  if (outside && cairo_surface_get_type(outside) == CAIRO_SURFACE_TYPE_IMAGE)
    return cairo_image_surface_get_height(outside);
  return 32767;
}

// An empty result means no clip at all. With only one of the application clip and the system clip
// set, that one applies as is; with both, only their intersection is drawn.
std::optional<Rects> Dc::Clip() const {
  if (!systemClip) return state.clip;
  if (!state.clip) return systemClip;
  return CombineRegions(*state.clip, *systemClip, RGN_AND);
}

// Unlike Clip, the result is always bounded by the surface: with no clip it is the whole of
// Bounds().
Rects Dc::ClipRects() const {
  const Rects whole = RectRegion(Bounds());
  const std::optional<Rects> clip = Clip();
  return clip ? CombineRegions(*clip, whole, RGN_AND) : whole;
}

// The clip's bounding box is cut to Bounds(), so a clip reaching past the surface never reports
// area outside it.
RECT Dc::ClipBox() const {
  const std::optional<Rects> clip = Clip();
  if (!clip) return Bounds();
  return IntersectRects(RegionBox(*clip), Bounds());
}

// Rounding is to nearest with halves away from zero. For example, window origin x 10, scale 2 and
// viewport origin 5 send logical x 13 to (13 - 10) * 2 + 5 = 11.
POINT Dc::ToDevice(int x, int y) const {
  double dx = x, dy = y;
  ToDeviceF(dx, dy);
  return POINT{static_cast<LONG>(std::lround(dx)), static_cast<LONG>(std::lround(dy))};
}

void Dc::ToDeviceF(double& x, double& y) const {
  x = (x - state.windowOrg.x) * ScaleX() + state.viewportOrg.x;
  y = (y - state.windowOrg.y) * ScaleY() + state.viewportOrg.y;
  // Mirroring is applied last, in device space: on a 100-pixel-wide DC, device 11 becomes 89.
  if (Mirrored()) x = Width() - x;
}

// In a mirrored DC, ToDevice gives the pixel's right edge, so one is taken off to get the column
// itself. With an identity mapping and width 100, logical pixel 0 lands at 100 and then at 99, the
// last column.
POINT Dc::PixelToDevice(int x, int y) const {
  POINT p = ToDevice(x, y);
  if (Mirrored()) --p.x;
  return p;
}

// This is the inverse of ToDeviceF, so the mirror is undone first, before the viewport and window
// origins.
POINT Dc::ToLogical(int x, int y) const {
  if (Mirrored()) x = Width() - x;
  const double lx = (x - state.viewportOrg.x) / ScaleX() + state.windowOrg.x;
  const double ly = (y - state.viewportOrg.y) / ScaleY() + state.windowOrg.y;
  return POINT{static_cast<LONG>(std::lround(lx)), static_cast<LONG>(std::lround(ly))};
}

// The absolute value keeps lengths positive on axes whose scale is negative, such as the metric
// modes' upward y.
int Dc::WidthToDevice(int w) const { return static_cast<int>(std::lround(std::fabs(w * ScaleX()))); }

// With no rectangle given, the whole surface counts as touched.
Dc::DrawScope::DrawScope(Dc& dc) : DrawScope(dc, dc.Bounds()) {}

// The DIB's bits for the touched rectangle are brought into the bitmap before anything draws, so
// the raster code works on current pixels.
Dc::DrawScope::DrawScope(Dc& dc, const RECT& touched) : dc_(dc), touched_(touched) {
  if (dc_.state.bitmap) dc_.state.bitmap->ImportDib(touched_);
}

// The drawn pixels go back to the DIB, and a cairo surface is told its memory changed behind
// cairo's back.
Dc::DrawScope::~DrawScope() {
  if (dc_.state.bitmap) dc_.state.bitmap->ExportDib(touched_);
  if (dc_.outside) cairo_surface_mark_dirty(dc_.outside);
}

namespace {

// All screen DCs share this one bitmap, made on the first call at the virtual screen's size, or at
// 1280 by 1024 when that allocation fails.
std::shared_ptr<Bitmap> ScreenBitmap() {
  // Kept for as long as the platform is mapped (kx2/PlatformState.h).
  static std::shared_ptr<Bitmap>* screen = [] {
    auto* s = kx2::KeepUntilPlatformUnload(new std::shared_ptr<Bitmap>(std::make_shared<Bitmap>()));
    const RECT r = Kx2ScreenVirtualRect();
    if (!(*s)->Allocate(r.right - r.left, r.bottom - r.top, 32)) (*s)->Allocate(1280, 1024, 32);
    (*s)->stock = true;
    return s;
  }();
  return *screen;
}

// Every new DC starts with the black pen, the white brush and the system font.
std::shared_ptr<Dc> NewDc(bool memory) {
  auto dc = std::make_shared<Dc>(memory);
  dc->state.pen = StockPen(BLACK_PEN);
  dc->state.brush = StockBrush(WHITE_BRUSH);
  dc->state.font = StockFont(SYSTEM_FONT);
  return dc;
}

// For example, window 10 by 10 and viewport 200 by 100 give sx 20 and sy 10, so viewport cx
// becomes lround(10 * 10) = 100 with its sign kept. Equal scales change nothing.
void FixIsotropic(DcState& s) {
  if (s.mapMode != MM_ISOTROPIC) return;
  // One logical unit is as long on both axes: the larger scale shrinks to the smaller.
  const double sx = std::fabs(double(s.viewportExt.cx) / s.windowExt.cx);
  const double sy = std::fabs(double(s.viewportExt.cy) / s.windowExt.cy);
  if (sx > sy)
    s.viewportExt.cx = static_cast<LONG>((s.viewportExt.cx < 0 ? -1 : 1) * std::lround(sy * std::abs(s.windowExt.cx)));
  else if (sy > sx)
    s.viewportExt.cy = static_cast<LONG>((s.viewportExt.cy < 0 ? -1 : 1) * std::lround(sx * std::abs(s.windowExt.cy)));
  // Rounding a small scale can give 0, for example sy 0.01 times a window cx of 10; an extent of
  // at least 1 keeps the mapping from collapsing.
  if (s.viewportExt.cx == 0) s.viewportExt.cx = 1;
  if (s.viewportExt.cy == 0) s.viewportExt.cy = 1;
}

}  // namespace

// The DC holds its own reference to the surface, which the destructor releases. Only ARGB32 and
// RGB24 image surfaces get a bitmap view; any other surface has none, so its Width and Height
// report 32767.
std::shared_ptr<Dc> MakeDcForOutside(cairo_surface_t* surface) {
  auto dc = NewDc(false);
  dc->outside = cairo_surface_reference(surface);
  if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) {
      // An image surface's pixels are drawn by our own raster code, as a bitmap's.
      cairo_surface_flush(surface);
      auto view = std::make_shared<Bitmap>();
      view->width = cairo_image_surface_get_width(surface);
      view->height = cairo_image_surface_get_height(surface);
      // The view aliases the surface's own memory with no copy. Cairo's stride is in bytes and
      // becomes pixels by dividing by 4.
      view->pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
      view->stride = cairo_image_surface_get_stride(surface) / 4;
      view->selectedIn = dc.get();
      dc->state.bitmap = view;
    }
  }
  return dc;
}

}  // namespace kx2::gdi

using namespace kx2::gdi;

// A null source is accepted. A non-null one must be a live DC, and only its DPI is copied. The new
// DC begins with the default bitmap selected.
KX2_EXPORT HDC CreateCompatibleDC(HDC hdc) {
  return kx2::Guard(HDC{}, [&]() -> HDC {
    if (hdc && !LookupDc(hdc)) return BadHandle(HDC{});
    auto dc = NewDc(true);
    dc->state.bitmap = DefaultBitmap();
    if (auto from = hdc ? LookupDc(hdc) : nullptr) dc->dpiX = from->dpiX, dc->dpiY = from->dpiY;
    return InsertObject(dc);
  });
}

// This only removes the handle. The Dc is destroyed, and its bitmaps released, once no other
// shared_ptr holds it.
KX2_EXPORT BOOL DeleteDC(HDC hdc) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    auto dc = LookupDc(hdc);
    if (!dc) return BadHandle(FALSE);
    RemoveObject(hdc);
    return TRUE;
  });
}

// Marking the DC as a screen DC lets ReleaseScreenDc accept it and makes DeviceSizeOf report the
// primary screen.
HDC kx2::gdi::CreateScreenDc() {
  return kx2::Guard(HDC{}, [&]() -> HDC {
    auto dc = NewDc(false);
    dc->screen = true;
    dc->state.bitmap = ScreenBitmap();
    return InsertObject(dc);
  });
}

// This returns 0 for unknown handles and for DCs not made by CreateScreenDc, so memory DCs have to
// go through DeleteDC.
int kx2::gdi::ReleaseScreenDc(HDC hDC) {
  auto dc = LookupDc(hDC);
  if (!dc || !dc->screen) return 0;
  RemoveObject(hDC);
  return 1;
}

// The whole state is copied onto the stack. The result is the new depth, so the first save returns
// 1.
KX2_EXPORT int SaveDC(HDC hdc) {
  return WithDc(hdc, 0, [](Dc& dc) {
    dc.saved.push_back(dc.state);
    return static_cast<int>(dc.saved.size());
  });
}

// A positive number is a 1-based position and a negative one counts from the top. With 3 saved, -1
// and 3 both give index 2, while 1 gives index 0. The chosen state and every state above it are
// dropped.
KX2_EXPORT BOOL RestoreDC(HDC hdc, int nSavedDC) {
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    const int count = static_cast<int>(dc.saved.size());
    const int index = nSavedDC < 0 ? count + nSavedDC : nSavedDC - 1;
    if (nSavedDC == 0 || index < 0 || index >= count) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    DcState restored = dc.saved[static_cast<size_t>(index)];
    // A different bitmap is selected through SelectBitmap so that selection bookkeeping stays
    // right. If that fails, neither the state nor the stack is changed. A null saved bitmap skips
    // this step.
    if (restored.bitmap != dc.state.bitmap && restored.bitmap) {
      if (!SelectBitmap(dc, restored.bitmap)) return FALSE;
    }
    dc.state = std::move(restored);
    dc.saved.resize(static_cast<size_t>(index));
    return TRUE;
  });
}

namespace {

// The device a DC draws for, in pixels and millimetres: a memory DC is made compatible with
// the display, so it reports the display's, whatever bitmap it holds.
struct DeviceSize {
  int pixelsX, pixelsY, millimetresX, millimetresY;
};

// Screen and memory DCs report the primary screen's size; other DCs use Width and Height, which
// can be 32767. Millimetres are pixels * 25.4 / dpi, so 1920 pixels at 96 dpi give 508.
DeviceSize DeviceSizeOf(const Dc& dc) {
  const bool display = dc.screen || dc.type == OBJ_MEMDC;
  const RECT screen = Kx2ScreenPrimaryRect();
  const int w = display ? screen.right - screen.left : dc.Width();
  const int h = display ? screen.bottom - screen.top : dc.Height();
  return DeviceSize{w, h, static_cast<int>(std::lround(w * 25.4 / dc.dpiX)),
                    static_cast<int>(std::lround(h * 25.4 / dc.dpiY))};
}

}  // namespace

// These are fixed answers for a raster display. An unknown index returns 0, as does a bad handle.
KX2_EXPORT int GetDeviceCaps(HDC hdc, int index) {
  return WithDc(hdc, 0, [&](Dc& dc) -> int {
    const DeviceSize size = DeviceSizeOf(dc);
    switch (index) {
      case DRIVERVERSION:
        return 0x4000;
      case TECHNOLOGY:
        return DT_RASDISPLAY;
      case HORZSIZE:
        return size.millimetresX;
      case VERTSIZE:
        return size.millimetresY;
      case HORZRES:
      case DESKTOPHORZRES:
        return size.pixelsX;
      case VERTRES:
      case DESKTOPVERTRES:
        return size.pixelsY;
      case BITSPIXEL:
        // A memory DC answers for the display it is compatible with, not for its bitmap.
        return Kx2ScreenBitsPerPixel();
      case PLANES:
        return 1;
      case NUMBRUSHES:
      case NUMPENS:
      case NUMCOLORS:
        return -1;
      case ASPECTX:
      case ASPECTY:
        return 36;
      case ASPECTXY:
        return 51;
      case LOGPIXELSX:
        return static_cast<int>(dc.dpiX);
      case LOGPIXELSY:
        return static_cast<int>(dc.dpiY);
      case SIZEPALETTE:
      case NUMRESERVED:
        return 0;
      case COLORRES:
        return 24;
      case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
      case SHADEBLENDCAPS:
        return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
      case VREFRESH:
        return 60;
      default:
        return 0;
    }
  });
}

namespace {

// The fixed metric modes map the device's size in their units onto its size in pixels, y
// growing upwards.
void SetMetricExtents(DcState& s, const DeviceSize& size, int mode) {
  // Logical units per 25.4 millimetres (one inch), over 254 so that each is exact.
  int perInch = 0;
  // Any mode not listed falls to the twips value; SetMapMode only calls this for the five metric
  // modes.
  switch (mode) {
    case MM_LOMETRIC:
      perInch = 254;
      break;
    case MM_HIMETRIC:
      perInch = 2540;
      break;
    case MM_LOENGLISH:
      perInch = 100;
      break;
    case MM_HIENGLISH:
      perInch = 1000;
      break;
    default:
      perInch = 1440;  // MM_TWIPS
      break;
  }
  // For example, 508 millimetres give 508 * 254 / 25.4 = 5080 units in MM_LOMETRIC, and 28800 in
  // twips.
  const auto units = [&](int millimetres) {
    return static_cast<LONG>(std::lround(double(millimetres) * perInch / 25.4));
  };
  s.windowExt = {units(size.millimetresX), units(size.millimetresY)};
  // The negative viewport height is what makes logical y grow upwards.
  s.viewportExt = {size.pixelsX, -size.pixelsY};
  // A device of no measurable size keeps a usable mapping.
  if (s.windowExt.cx == 0) s.windowExt.cx = 1;
  if (s.windowExt.cy == 0) s.windowExt.cy = 1;
  if (s.viewportExt.cx == 0) s.viewportExt.cx = 1;
  // A zero height falls back to -1, not 1, so y still grows upwards.
  if (s.viewportExt.cy == 0) s.viewportExt.cy = -1;
}

}  // namespace

// The mode is checked before any extents change, and the previous mode is returned. The origins
// are never touched here.
KX2_EXPORT int SetMapMode(HDC hdc, int iMode) {
  return WithDc(hdc, 0, [&](Dc& dc) -> int {
    if (iMode < MM_TEXT || iMode > MM_ANISOTROPIC) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    const int old = dc.state.mapMode;
    DcState& s = dc.state;
    // A mirrored DC has no plain text mode: its mapping stays the freely scaled one, one
    // unit a pixel.
    s.mapMode = iMode == MM_TEXT && (dc.layout & LAYOUT_RTL) ? MM_ANISOTROPIC : iMode;
    switch (iMode) {
      case MM_TEXT:
        s.windowExt = {1, 1}, s.viewportExt = {1, 1};
        break;
      case MM_LOMETRIC:
      case MM_HIMETRIC:
      case MM_LOENGLISH:
      case MM_HIENGLISH:
      case MM_TWIPS:
        SetMetricExtents(s, DeviceSizeOf(dc), iMode);
        break;
      case MM_ISOTROPIC:
        // Coming from MM_ANISOTROPIC, the current extents are kept and only evened out. From any
        // other mode, both start at 10 by 10. MM_ANISOTROPIC itself falls to the default case and
        // leaves the extents as they are.
        if (old != MM_ANISOTROPIC) s.windowExt = {10, 10}, s.viewportExt = {10, 10};
        FixIsotropic(s);
        break;
      default:
        break;
    }
    return old;
  });
}

KX2_EXPORT int GetMapMode(HDC hdc) {
  return WithDc(hdc, 0, [](Dc& dc) { return dc.state.mapMode; });
}

namespace {

// This serves window, viewport and brush origins alike. The old value is stored before the change,
// and the offset form adds to the origin where the plain form replaces it.
BOOL SetPointField(HDC hdc, POINT DcState::*field, int x, int y, LPPOINT old, bool offset) {
  if (kx2::RejectBadOptional(old)) return FALSE;
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    POINT& p = dc.state.*field;
    if (old) *old = p;
    if (offset)
      p.x += x, p.y += y;
    else
      p = POINT{x, y};
    return TRUE;
  });
}

// In the fixed modes, the old extent is reported and TRUE returned, but nothing changes. A zero on
// either axis is refused. Each set re-runs FixIsotropic, so setting the window extent and then the
// viewport extent refits the viewport both times.
BOOL SetExtent(HDC hdc, SIZE DcState::*field, int x, int y, SIZE* old) {
  if (kx2::RejectBadOptional(old)) return FALSE;
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    SIZE& s = dc.state.*field;
    if (old) *old = s;
    if (dc.state.mapMode != MM_ISOTROPIC && dc.state.mapMode != MM_ANISOTROPIC) return TRUE;
    if (x == 0 || y == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    s = SIZE{x, y};
    FixIsotropic(dc.state);
    return TRUE;
  });
}

}  // namespace

KX2_EXPORT BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetPointField(hdc, &DcState::windowOrg, x, y, lppt, false);
}
KX2_EXPORT BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetPointField(hdc, &DcState::windowOrg, x, y, lppt, true);
}
KX2_EXPORT BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetPointField(hdc, &DcState::viewportOrg, x, y, lppt, false);
}
KX2_EXPORT BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetPointField(hdc, &DcState::viewportOrg, x, y, lppt, true);
}
KX2_EXPORT BOOL GetWindowOrgEx(HDC hdc, LPPOINT p) {
  if (kx2::RejectNotAPointer(p)) return FALSE;
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL { return p ? (*p = dc.state.windowOrg, TRUE) : FALSE; });
}
KX2_EXPORT BOOL GetViewportOrgEx(HDC hdc, LPPOINT p) {
  if (kx2::RejectNotAPointer(p)) return FALSE;
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL { return p ? (*p = dc.state.viewportOrg, TRUE) : FALSE; });
}
KX2_EXPORT BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* old) {
  return SetExtent(hdc, &DcState::windowExt, x, y, old);
}
KX2_EXPORT BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* old) {
  return SetExtent(hdc, &DcState::viewportExt, x, y, old);
}
KX2_EXPORT BOOL GetWindowExtEx(HDC hdc, SIZE* s) {
  if (kx2::RejectNotAPointer(s)) return FALSE;
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL { return s ? (*s = dc.state.windowExt, TRUE) : FALSE; });
}
KX2_EXPORT BOOL GetViewportExtEx(HDC hdc, SIZE* s) {
  if (kx2::RejectNotAPointer(s)) return FALSE;
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL { return s ? (*s = dc.state.viewportExt, TRUE) : FALSE; });
}

// The points are converted in place, each rounded on its own, so an LPtoDP followed by DPtoLP need
// not restore the input. A count of 0 succeeds and a negative count fails.
KX2_EXPORT BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  if (c > 0 && kx2::RejectNotAPointer(lppt)) return FALSE;
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    if (c < 0 || (c > 0 && !lppt)) return FALSE;
    for (int i = 0; i < c; ++i) lppt[i] = dc.ToDevice(lppt[i].x, lppt[i].y);
    return TRUE;
  });
}

KX2_EXPORT BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c) {
  if (c > 0 && kx2::RejectNotAPointer(lppt)) return FALSE;
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    if (c < 0 || (c > 0 && !lppt)) return FALSE;
    for (int i = 0; i < c; ++i) lppt[i] = dc.ToLogical(lppt[i].x, lppt[i].y);
    return TRUE;
  });
}

namespace {

// V is the API's type and T the field's. The failure value comes back when the handle does not
// resolve.
template <class T, class V>
V Swap(HDC hdc, V failure, T DcState::*field, V value) {
  return WithDc(hdc, failure, [&](Dc& dc) -> V {
    const V old = static_cast<V>(dc.state.*field);
    dc.state.*field = static_cast<T>(value);
    return old;
  });
}

template <class T, class V>
V Read(HDC hdc, V failure, T DcState::*field) {
  return WithDc(hdc, failure, [&](Dc& dc) -> V { return static_cast<V>(dc.state.*field); });
}

}  // namespace

KX2_EXPORT COLORREF SetTextColor(HDC hdc, COLORREF c) {
  return Swap(hdc, COLORREF{CLR_INVALID}, &DcState::textColor, c);
}
KX2_EXPORT COLORREF GetTextColor(HDC hdc) { return Read(hdc, COLORREF{CLR_INVALID}, &DcState::textColor); }
KX2_EXPORT COLORREF SetBkColor(HDC hdc, COLORREF c) { return Swap(hdc, COLORREF{CLR_INVALID}, &DcState::bkColor, c); }
KX2_EXPORT COLORREF GetBkColor(HDC hdc) { return Read(hdc, COLORREF{CLR_INVALID}, &DcState::bkColor); }
KX2_EXPORT COLORREF SetDCBrushColor(HDC hdc, COLORREF c) {
  return Swap(hdc, COLORREF{CLR_INVALID}, &DcState::dcBrushColor, c);
}
KX2_EXPORT COLORREF SetDCPenColor(HDC hdc, COLORREF c) {
  return Swap(hdc, COLORREF{CLR_INVALID}, &DcState::dcPenColor, c);
}
KX2_EXPORT int SetBkMode(HDC hdc, int mode) {
  // The mode is checked before the handle, so a bad mode is reported as an invalid parameter even
  // for a bad DC.
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Swap(hdc, 0, &DcState::bkMode, mode);
}
KX2_EXPORT int GetBkMode(HDC hdc) { return Read(hdc, 0, &DcState::bkMode); }
KX2_EXPORT int SetROP2(HDC hdc, int rop2) {
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Swap(hdc, 0, &DcState::rop2, rop2);
}
KX2_EXPORT int GetROP2(HDC hdc) { return Read(hdc, 0, &DcState::rop2); }
KX2_EXPORT int SetPolyFillMode(HDC hdc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Swap(hdc, 0, &DcState::polyFillMode, mode);
}
KX2_EXPORT int GetPolyFillMode(HDC hdc) { return Read(hdc, 0, &DcState::polyFillMode); }
KX2_EXPORT int SetStretchBltMode(HDC hdc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Swap(hdc, 0, &DcState::stretchMode, mode);
}
KX2_EXPORT int GetStretchBltMode(HDC hdc) { return Read(hdc, 0, &DcState::stretchMode); }
KX2_EXPORT UINT SetTextAlign(HDC hdc, UINT align) {
  return Swap(hdc, UINT{GDI_ERROR_DWORD}, &DcState::textAlign, align);
}
KX2_EXPORT UINT GetTextAlign(HDC hdc) { return Read(hdc, UINT{GDI_ERROR_DWORD}, &DcState::textAlign); }
KX2_EXPORT int SetTextCharacterExtra(HDC hdc, int extra) {
  return Swap(hdc, static_cast<int>(0x80000000), &DcState::charExtra, extra);
}
KX2_EXPORT BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return SetPointField(hdc, &DcState::brushOrg, x, y, old, false);
}

namespace kx2::gdi {

// A null region removes the system clip. Otherwise the region's rectangles are copied, so later
// changes to the region do not reach the DC.
bool SetSystemClip(HDC hdc, HRGN region) {
  auto dc = LookupDc(hdc);
  if (!dc) return false;
  if (!region) {
    dc->systemClip.reset();
    return true;
  }
  auto r = LookupAs<Region>(region);
  if (!r) return false;
  dc->systemClip = r->rects;
  return true;
}

bool SetSystemClip(HDC hdc, std::vector<RECT> rects) {
  auto dc = LookupDc(hdc);
  if (!dc) return false;
  dc->systemClip = std::move(rects);
  return true;
}

// An unknown handle yields an empty list.
std::vector<RECT> RegionRects(HRGN region) {
  auto r = LookupAs<Region>(region);
  return r ? r->rects : std::vector<RECT>{};
}

}  // namespace kx2::gdi

// Only the two layout flags are kept. Setting RTL forces MM_ANISOTROPIC, but clearing it later
// does not bring back the earlier mode. The previous layout is returned.
KX2_EXPORT DWORD SetLayout(HDC hdc, DWORD l) {
  return kx2::Guard(DWORD{GDI_ERROR}, [&]() -> DWORD {
    auto dc = LookupDc(hdc);
    if (!dc) return BadHandle(DWORD{GDI_ERROR});
    const DWORD old = dc->layout;
    dc->layout = l & (LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED);
    // A mirrored layout is a mapping of its own: the DC leaves the fixed modes for the
    // freely scaled one, keeping its extents.
    if (dc->layout & LAYOUT_RTL) dc->state.mapMode = MM_ANISOTROPIC;
    return old;
  });
}

KX2_EXPORT DWORD GetLayout(HDC hdc) {
  return kx2::Guard(DWORD{GDI_ERROR}, [&]() -> DWORD {
    auto dc = LookupDc(hdc);
    if (!dc) return BadHandle(DWORD{GDI_ERROR});
    return dc->layout;
  });
}
