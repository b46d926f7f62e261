// The feedback of gestures: the outline highlight, the rubber band, the floating box's icon,
// the moving, dropping and relating boxes. Fixed sizes (the frame margin 5, the pen widths 5
// and 2) are device units, not divided by the zoom; the rubber band's pen and the marker
// bitmaps are.
#include <plastrum/present/painting/Feedback.h>

#include <algorithm>
#include <memory>

#include <sketchery/Sketchery.h>

#include <plastrum/present/drawing/Canvas.h>
#include <plastrum/present/drawing/Diagram.h>
#include <plastrum/present/painting/ImageFiles.h>
#include <plastrum/present/painting/RenderRecords.h>
#include <plastrum/present/painting/RenderingBrushes.h>

namespace Present::Painting {
namespace {

// These painters draw gesture feedback in device units through the current render's DeviceMap.
// Each one returns 21 when there is no render. The local helpers convert points, grow rectangles
// by a margin, frame rectangles and draw bitmap resources centred on points, scaled by the zoom.
// EnginePainters routes its relating and moving callbacks here. PaintControlMarkers and
// PaintConnectionSites draw resource bitmaps 4 and 5 at their points.
std::vector<NativePointF> NativePoints(const std::vector<PointF>& points) {
  std::vector<NativePointF> out;
  out.reserve(points.size());
  for (const PointF& p : points) out.push_back(NativePointF{p.x, p.y});
  return out;
}

// The rectangle grows on every side. For example, {10, 10, 20, 20} grown by 5 becomes {5, 5, 30,
// 30}.
RectF Grown(const RectF& r, float by) { return RectF{r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

void Frame(NativeRender render, const RectF& r, uint32_t argb, float width) {
  Rendering::PenRecord pen(argb, width);
  if (pen.Valid()) NativeRenderDrawRectangle(render, pen.pen, r.x, r.y, r.width, r.height);
}

void Marker(NativeRender render, LONG id, const PointF& at, float zoom) {
  const SketcheryBitmap* bitmap = GetBitmapResource(id);
  if (!bitmap || !bitmap->image) return;
  // A zoom of 0 is read as 1. A missing bitmap draws nothing, and nothing is reported.
  const float z = zoom == 0 ? 1 : zoom;
  const float w = bitmap->width / z, h = bitmap->height / z;
  NativeRenderDrawImageRect(render, bitmap->image, at.x - w / 2, at.y - h / 2, w, h);
}

}  // namespace

int32_t PaintOutlineHighlight(PaintContext& context, const Drawing::Diagram& node, const PaintPosition& at) {
  NativeRender render = CurrentRender(context);
  if (!render) return 21;
  const bool canvasQuiet = context.canvas && (context.canvas->modeFlags & 0x02);
  // Drawing happens only when node flag 0x02 is set, canvas mode flag 0x02 is clear, and 0x100 or
  // 0x200 is set. In every other case the result is 0 and nothing is drawn.
  if (!(node.flags & 0x02) || canvasQuiet || !(node.flags & 0x300)) return 0;
  const DeviceMap map = MapOf(context);
  const std::vector<PointF> points = DeviceOutline(node, map, at);
  // Fewer than two points returns 1.
  if (points.size() < 2) return 1;
  const std::vector<NativePointF> native = NativePoints(points);
  int32_t status = 0;
  // The pick fill and line are drawn first, so the focus outline lies on top.
  if (node.flags & 0x200) {  // pick
    Rendering::SolidColorBrush fill(kHighlightPickFill);
    status = fill.Valid() ? NativeRenderFillPolygon(render, fill.Handle(), native.data(), LONG(native.size()), 0) : 3;
    Rendering::PenRecord hairline(kHighlightPickLine, 0);
    if (hairline.Valid()) NativeRenderDrawPolygon(render, hairline.pen, native.data(), LONG(native.size()));
  }
  if (node.flags & 0x100) {  // focus: at least 2 wide, then 2 more
    Rendering::PenRecord pen(kHighlightFocusLine, FocusOutlineWidth(Drawing::VisibleLineWidth(node), map));
    // When both flags are set, status holds only the focus outline's result.
    status = pen.Valid() ? NativeRenderDrawPolygon(render, pen.pen, native.data(), LONG(native.size())) : 3;
  }
  return status;
}

float FocusOutlineWidth(float lineWidthEmu, const DeviceMap& map) {
  float w = map.Length(lineWidthEmu);
  // Example: a 1-pixel line is raised to 2 and gives 4, while a 3-pixel line gives 5.
  if (w < 2) w = 2;
  return w + 2;
}

int32_t PaintBlindBody(PaintContext& context, const Drawing::Diagram& node, const PaintPosition& at) {
  NativeRender render = CurrentRender(context);
  if (!render) return 21;
  const DeviceMap map = MapOf(context);
  const std::vector<PointF> points = DeviceOutline(node, map, at);
  // Unlike the highlight, fewer than two points returns 0 here.
  if (points.size() < 2) return 0;
  const std::vector<NativePointF> native = NativePoints(points);
  Rendering::SolidColorBrush fill(Drawing::kFeedbackColor);
  if (!fill.Valid()) return 3;
  int32_t status = NativeRenderFillPolygon(render, fill.Handle(), native.data(), LONG(native.size()), 0) == 0 ? 0 : 3;
  Rendering::PenRecord pen(Drawing::kFeedbackColor, map.Length(Drawing::VisibleLineWidth(node)));
  if (!pen.Valid()) return 3;
  // An outline whose first and last points match is drawn as a polygon. Any other outline is drawn
  // as an open polyline.
  const bool closed = points.front().x == points.back().x && points.front().y == points.back().y;
  const LONG drawn = closed ? NativeRenderDrawPolygon(render, pen.pen, native.data(), LONG(native.size()))
                            : NativeRenderDrawLines(render, pen.pen, native.data(), LONG(native.size()));
  if (drawn != 0) status = 3;
  return status;
}

int32_t PaintTextFrameBox(PaintContext& context, const Drawing::Diagram& node, const PaintPosition& at) {
  NativeRender render = CurrentRender(context);
  if (!render) return 21;
  if (!node.geometry) return 0;
  const Drawing::Geometry& g = *node.geometry;
  // Example: textValues {40, 20, 100, 70} give a rectangle at (60, 50) of size 40 by 20.
  RectF text{g.textValues[2] - g.textValues[0], g.textValues[3] - g.textValues[1], g.textValues[0], g.textValues[1]};
  // When the width or height is not positive, the sanctuary's box is used instead. NaN also falls
  // back, because the comparison fails.
  if (!(text.width > 0 && text.height > 0)) text = g.sanctuary.bounds.Box();
  const RectF r = MapOf(context).ToDevice(text, at);
  Rendering::PenRecord hairline(Drawing::kFeedbackColor, 0);
  if (!hairline.Valid()) return 3;
  return NativeRenderDrawRectangle(render, hairline.pen, r.x, r.y, r.width, r.height) == 0 ? 0 : 3;
}

int32_t PaintMovingOutlineLine(PaintContext& context, const PointF* points, int32_t count) {
  NativeRender render = CurrentRender(context);
  if (!render) return 21;
  // Fewer than two points draws nothing and succeeds.
  if (!points || count < 2) return 0;
  const DeviceMap map = MapOf(context);
  std::vector<NativePointF> native;
  native.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const PointF p = map.ToDevice(points[i], PaintPosition{});
    native.push_back(NativePointF{p.x, p.y});
  }
  Rendering::PenRecord hairline(Drawing::kFeedbackColor, 0);
  if (!hairline.Valid()) return 3;
  return NativeRenderDrawLines(render, hairline.pen, native.data(), LONG(native.size())) == 0 ? 0 : 3;
}

int32_t PaintSelectingBand(PaintContext& context, const RectF& box) {
  NativeRender render = CurrentRender(context);
  if (!render) return 21;
  const RectF r = MapOf(context).ToDevice(box, PaintPosition{});
  Rendering::SolidColorBrush fill(kSelectingFill);
  // Failures of the band are reported as 1, not 3.
  if (!fill.Valid() || NativeRenderFillRectangle(render, fill.Handle(), r.x, r.y, r.width, r.height) != 0) return 1;
  const float z = context.zoom == 0 ? 1 : context.zoom;
  // The pen width is divided by the zoom. For example, zoom 2 gives a width of 1.
  Rendering::PenRecord pen(kSelectingLine, 2 / z);
  if (!pen.Valid()) return 1;
  return NativeRenderDrawRectangle(render, pen.pen, r.x, r.y, r.width, r.height) == 0 ? 0 : 1;
}

int32_t PaintFloatingIcon(PaintContext& context, Rendering::Image* icon, const RectF& box) {
  NativeRender render = CurrentRender(context);
  if (!render) return 21;
  if (!icon || !icon->HasArea()) return 25;
  const RectF r = MapOf(context).ToDevice(box, PaintPosition{});
  // The icon side is the smaller of the icon's height and a sixth of scaleY. If that side is not
  // below the box height, it is cut to 0.8 of the box height. The icon is inset equally from the
  // top and left, so a box 30 high with a side of 20 puts the icon 5 in. The native result is
  // returned as it is.
  float s = std::min(float(icon->Height()), 152400.0f / 914400.0f * context.scaleY);
  if (s >= r.height) s = 0.8f * r.height;
  const float d = (r.height - s) * 0.5f;
  return NativeRenderDrawImageRect(render, icon->Handle(), r.x + d, r.y + d, s, s);
}

int32_t PaintMovingFeedback(PaintContext& context, const std::vector<PointF>& branch, int32_t branchSegments,
                            const RectF& movedBounds, const RectF& target, bool flag) {
  NativeRender render = CurrentRender(context);
  if (!render) return 21;
  const DeviceMap map = MapOf(context);
  const uint32_t c = flag ? kMovingFlagged : kMovingPlain;
  // The pen width of 5 is in device units. If either the pen or the brush is missing, nothing is
  // drawn and the result is 0.
  Rendering::PenRecord pen(c, 5);
  Rendering::SolidColorBrush brush(c);
  if (!pen.Valid() || !brush.Valid()) return 0;
  NativePenSetJoinType(pen.pen, 0);
  if (branch.size() >= 2) {
    const std::vector<NativePointF> native = NativePoints(branch);
    // A closed branch of at least 3 segments (a tapered one) is filled, any other stroked.
    const bool closed =
        branchSegments >= 3 && branch.front().x == branch.back().x && branch.front().y == branch.back().y;
    // The segment check keeps a two-segment path whose ends happen to meet from being filled.
    if (closed)
      NativeRenderFillPolygon(render, brush.Handle(), native.data(), LONG(native.size()), 0);
    else
      NativeRenderDrawLines(render, pen.pen, native.data(), LONG(native.size()));
  }
  // The target is filled and framed, and the moved bounds are framed 5 units outside. Native
  // failures are ignored, and the result is 0.
  const RectF t = map.ToDevice(target, PaintPosition{});
  NativeRenderFillRectangle(render, brush.Handle(), t.x, t.y, t.width, t.height);
  NativeRenderDrawRectangle(render, pen.pen, t.x, t.y, t.width, t.height);
  const RectF b = Grown(map.ToDevice(movedBounds, PaintPosition{}), 5);
  NativeRenderDrawRectangle(render, pen.pen, b.x, b.y, b.width, b.height);
  return 0;
}

int32_t PaintDroppingFeedback(PaintContext& context, const Drawing::Diagram* dragged, const PointF& offset,
                              const RectF& target, int32_t mode) {
  NativeRender render = CurrentRender(context);
  if (!render) return 21;
  const DeviceMap map = MapOf(context);
  const PointF d = map.ToDevice(offset, PaintPosition{});
  if (dragged) {
    const RectF bounds = Drawing::NodeBounds(*dragged);
    // x and width go through map.Length, while y and height are divided by 914400 and multiplied
    // by scaleY. The same split is used for the target below.
    Frame(render,
          Grown(RectF{d.x + map.Length(bounds.x), d.y + bounds.y / 914400.0f * map.scaleY, map.Length(bounds.width),
                      bounds.height / 914400.0f * map.scaleY},
                5),
          kDroppingFrame, 5);
  }
  // Mode 5 draws only the dragged node's frame.
  if (mode == 5) return 0;
  const float x = d.x + map.Length(target.x), y = d.y + target.y / 914400.0f * map.scaleY;
  const float w = map.Length(target.width), h = target.height / 914400.0f * map.scaleY;
  // Example: w 100 and h 40 give k 30 and m 20. Mode 1 lights {x+30, y, 40, 20} and mode 2 the
  // same strip below it. Modes 3 and 4 light the left or right strip, each 30 wide.
  const float k = 0.3f * w, m = 0.5f * h;
  Rendering::SolidColorBrush fill(kDroppingTargetFill);
  if (fill.Valid()) NativeRenderFillRectangle(render, fill.Handle(), x, y, w, h);
  Rendering::PenRecord pen(kDroppingTargetLine, 2);
  if (pen.Valid()) NativeRenderDrawRectangle(render, pen.pen, x, y, w, h);
  RectF zone{};
  bool filled = true;
  switch (mode) {
    case 1:
      zone = RectF{x + k, y, w - 2 * k, m};
      break;
    case 2:
      zone = RectF{x + k, y + m, w - 2 * k, m};
      break;
    case 3:
      zone = RectF{x, y, k, h};
      break;
    case 4:
      zone = RectF{x + w - k, y, k, h};
      break;
    default:
      filled = false;
      break;
  }
  if (filled) {
    Rendering::SolidColorBrush hot(kDroppingZoneFill);
    if (hot.Valid()) NativeRenderFillRectangle(render, hot.Handle(), zone.x, zone.y, zone.width, zone.height);
  }
  if (pen.Valid()) {
    // The dividers are drawn for every mode except 5, including modes that have no zone.
    NativeRenderDrawLine(render, pen.pen, x + k, y, x + k, y + h);
    NativeRenderDrawLine(render, pen.pen, x + w - k, y, x + w - k, y + h);
    NativeRenderDrawLine(render, pen.pen, x + k, y + m, x + w - k, y + m);
  }
  return 0;
}

int32_t PaintRelatingFeedback(PaintContext& context, const RectF* source, const RectF* target, const PointF* controls,
                              int32_t count) {
  NativeRender render = CurrentRender(context);
  if (!render) return 21;
  const DeviceMap map = MapOf(context);
  if (source) Frame(render, Grown(map.ToDevice(*source, PaintPosition{}), 5), kRelatingColor, 5);
  if (target) Frame(render, Grown(map.ToDevice(*target, PaintPosition{}), 5), kRelatingColor, 5);
  // A line joins the controls only when there is no target and there are exactly two controls.
  if (!target && controls && count == 2) {
    Rendering::PenRecord pen(kRelatingColor, 2);
    const PointF a = map.ToDevice(controls[0], PaintPosition{}), b = map.ToDevice(controls[1], PaintPosition{});
    if (pen.Valid()) NativeRenderDrawLine(render, pen.pen, a.x, a.y, b.x, b.y);
  }
  // Markers are drawn for any count, including when a target is present.
  PaintControlMarkers(context, controls, count);
  return 0;
}

void PaintControlMarkers(PaintContext& context, const PointF* controls, int32_t count) {
  NativeRender render = CurrentRender(context);
  if (!render) return;
  const DeviceMap map = MapOf(context);
  // Null controls draw nothing, whatever count says.
  for (int32_t i = 0; controls && i < count; ++i)
    Marker(render, 4, map.ToDevice(controls[i], PaintPosition{}), context.zoom);
}

int32_t PaintConnectionSites(PaintContext& context, const Drawing::Diagram& node, const PaintPosition& at) {
  NativeRender render = CurrentRender(context);
  if (!render) return 21;
  if (!node.geometry) return 0;
  const DeviceMap map = MapOf(context);
  // Each connection site gets bitmap 5, offset by at.
  for (const Drawing::ConnectSite& site : node.geometry->sites.items)
    Marker(render, 5, map.ToDevice(site.point, at), context.zoom);
  return 0;
}

}  // namespace Present::Painting
