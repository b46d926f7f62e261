// Handle lifetimes, live counts per kind and the drawing journal.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <kx2/ErrorBoundary.h>

#include "Object.h"

namespace {

// Live object count per LuminarKind, raised by each LuminarObject constructor and lowered by its
// destructor; atomic, so concurrent creation and release keep the counts exact.
std::atomic<LONG> g_live[6];

// One mutex guards both the enable flag and the text, so appending, enabling, clearing and reading
// never interleave.
std::mutex g_journalLock;
bool g_journalOn = false;
std::string g_journal;

}  // namespace

LuminarObject::LuminarObject(LuminarKind k) : kind(k) { ++g_live[k]; }
LuminarObject::~LuminarObject() { --g_live[kind]; }

namespace luminar {

// argb holds alpha in the top byte, then red, green and blue; for example 0x80FF0000 gives red
// 1.0, green and blue 0 and alpha 128/255, about 0.5.
cairo_pattern_t* SolidPattern(DWORD argb) {
  return cairo_pattern_create_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                                   (argb >> 24) / 255.0);
}

// Same channel layout as SolidPattern, set straight onto the context as its source.
void SetSourceArgb(cairo_t* cr, DWORD argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

void Journal(const char* format, ...) {
  std::lock_guard<std::mutex> lock(g_journalLock);
  // While the journal is off the format arguments are never expanded.
  if (!g_journalOn) return;
  char line[256];
  va_list args;
  va_start(args, format);
  // A line longer than 255 characters is truncated by vsnprintf; each line then ends with a
  // newline.
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_journal += line;
  g_journal += '\n';
}

LONG Release(NativeHandle h, LuminarKind kind) {
  // Null or a handle of another kind gives -1 without touching any count; otherwise the remaining
  // count is returned and the object is deleted once it reaches zero.
  if (!h || h->kind != kind) return -1;
  const LONG left = --h->refs;
  if (left == 0) delete h;
  return left;
}

SurfacePtr NewImageSurface(int width, int height) {
  // Sizes outside 1 to KX2_IMAGE_MAX_SIDE, or a surface cairo could not create, give null.
  if (width <= 0 || height <= 0 || width > KX2_IMAGE_MAX_SIDE || height > KX2_IMAGE_MAX_SIDE) return nullptr;
  SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return s;
}

void PathData::AddPolygon(const NativePointF* points, LONG count, bool closed) {
  // One op is reserved per point plus one for a possible close; a count of zero or less adds
  // nothing.
  if (count > 0) ops.reserve(ops.size() + size_t(count) + 1);
  for (LONG i = 0; i < count; ++i) {
    if (i == 0)
      MoveTo(points[i].x, points[i].y);
    else
      LineTo(points[i].x, points[i].y);
  }
  if (closed && count > 0) Close();
}

void PathData::AddRectangle(double x, double y, double w, double h) {
  // A negative w or h is allowed and just traces the box in the other direction.
  MoveTo(x, y);
  LineTo(x + w, y);
  LineTo(x + w, y + h);
  LineTo(x, y + h);
  Close();
}

void PathData::AddEllipse(double x, double y, double w, double h) {
  // Four quarter arcs; the control distance 0.5523 is the usual cubic circle constant.
  const double k = 0.5522847498, rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
  // The figure starts at the rightmost point and runs through the bottom, left and top in turn.
  MoveTo(cx + rx, cy);
  CurveTo(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
  CurveTo(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
  CurveTo(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
  CurveTo(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
  Close();
}

void PathData::Apply(cairo_t* cr) const {
  // Ops are appended to whatever path cr already holds; nothing is cleared first.
  for (const Op& op : ops) {
    switch (op.type) {
      case Op::kMove:
        cairo_move_to(cr, op.pts[0], op.pts[1]);
        break;
      case Op::kLine:
        cairo_line_to(cr, op.pts[0], op.pts[1]);
        break;
      case Op::kCurve:
        cairo_curve_to(cr, op.pts[0], op.pts[1], op.pts[2], op.pts[3], op.pts[4], op.pts[5]);
        break;
      case Op::kClose:
        cairo_close_path(cr);
        break;
    }
  }
}

std::vector<std::vector<NativePointF>> PathData::Flatten() const {
  std::vector<std::vector<NativePointF>> out;
  // The 1x1 A8 surface only provides a context on which to build and flatten the path.
  SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
  ContextPtr cr(cairo_create(s.get()));
  // Curves become runs of lines lying within 0.05 units of the true curve.
  cairo_set_tolerance(cr.get(), 0.05);
  Apply(cr.get());
  cairo_path_t* flat = cairo_copy_path_flat(cr.get());
  // Each record advances by its header length; close records add no point, so a closed figure does
  // not end with its start repeated.
  for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
    const cairo_path_data_t* d = &flat->data[i];
    if (d->header.type == CAIRO_PATH_MOVE_TO) {
      out.emplace_back();
      out.back().push_back({static_cast<float>(d[1].point.x), static_cast<float>(d[1].point.y)});
    } else if (d->header.type == CAIRO_PATH_LINE_TO) {
      // A line with no move before it still starts a figure.
      if (out.empty()) out.emplace_back();
      out.back().push_back({static_cast<float>(d[1].point.x), static_cast<float>(d[1].point.y)});
    }
  }
  cairo_path_destroy(flat);
  // A close leaves a lone move back to the figure's start behind it.
  std::erase_if(out, [](const std::vector<NativePointF>& f) { return f.size() < 2; });
  return out;
}

}  // namespace luminar

using namespace luminar;

namespace {

template <class T>
NativeHandle MakeHandle() {
  // Guard's fallback here is a null handle.
  return kx2::Guard(static_cast<NativeHandle>(nullptr), [] { return static_cast<NativeHandle>(new T); });
}

}  // namespace

LUMINAR_API NativeRender GetNativeRender() { return MakeHandle<Render>(); }
LUMINAR_API NativePen GetNativePen() { return MakeHandle<Pen>(); }
LUMINAR_API NativeBrush GetNativeBrush() { return MakeHandle<Brush>(); }
LUMINAR_API NativeImage GetNativeImage() { return MakeHandle<Image>(); }
LUMINAR_API NativePath GetNativePath() { return MakeHandle<Path>(); }
LUMINAR_API NativeRegion GetNativeRegion() { return MakeHandle<Region>(); }

// Unlike Release this makes no kind check; it returns the new count, or -1 for null.
LUMINAR_API LONG NativeAddRef(NativeHandle handle) { return handle ? ++handle->refs : -1; }

LUMINAR_API LONG ReleaseNativeRender(NativeRender h) {
  return kx2::Guard(LONG{-1}, [&] { return Release(h, kLuminarRender); });
}
LUMINAR_API LONG ReleaseNativePen(NativePen h) {
  return kx2::Guard(LONG{-1}, [&] { return Release(h, kLuminarPen); });
}
LUMINAR_API LONG ReleaseNativeBrush(NativeBrush h) {
  return kx2::Guard(LONG{-1}, [&] { return Release(h, kLuminarBrush); });
}
LUMINAR_API LONG ReleaseNativeImage(NativeImage h) {
  return kx2::Guard(LONG{-1}, [&] { return Release(h, kLuminarImage); });
}
LUMINAR_API LONG ReleaseNativePath(NativePath h) {
  return kx2::Guard(LONG{-1}, [&] { return Release(h, kLuminarPath); });
}
LUMINAR_API LONG ReleaseNativeRegion(NativeRegion h) {
  return kx2::Guard(LONG{-1}, [&] { return Release(h, kLuminarRegion); });
}

// Kinds outside 0 to 5 read as 0.
LUMINAR_API LONG LuminarLiveHandles(LONG kind) { return kind >= 0 && kind < 6 ? g_live[kind].load() : 0; }

LUMINAR_API void LuminarJournalEnable(BOOL on) {
  std::lock_guard<std::mutex> lock(g_journalLock);
  // Any nonzero BOOL enables the journal; disabling keeps the text already gathered.
  g_journalOn = on != FALSE;
}

LUMINAR_API void LuminarJournalClear() {
  std::lock_guard<std::mutex> lock(g_journalLock);
  g_journal.clear();
}

LUMINAR_API size_t LuminarJournalRead(char* buffer, size_t size) {
  std::lock_guard<std::mutex> lock(g_journalLock);
  if (buffer && size) {
    // At most size - 1 bytes are copied and the text is always terminated; the return is the full
    // length plus one, so a call with a null buffer sizes the next. Example: a 10-byte journal and
    // size 4 copy 3 bytes and return 11.
    const size_t n = std::min(size - 1, g_journal.size());
    memcpy(buffer, g_journal.data(), n);
    buffer[n] = 0;
  }
  return g_journal.size() + 1;
}
