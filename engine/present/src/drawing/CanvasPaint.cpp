// A canvas's paint passes, its render binding and the blit of its off-screen image.
//
// Pass 0 the page background; 1 boundaries, relations, branches; 2 topics; 3 the
// relations again (they draw nothing then); then, unless the context stops there, pass 4
// the selection (only without etudes) and pass 5 the preview: blind, floating, moving,
// moving outline, callout, dropping and relating boxes, the etudes, the selecting box.
// A node's failure stops only that node; the paint goes on and answers 0.
#include <plastrum/present/drawing/Canvas.h>

#include <algorithm>
#include <cmath>

#include <plastrum/present/drawing/NodePainter.h>
#include <plastrum/present/painting/RenderingBrushes.h>

namespace Present::Drawing {
namespace {

// The blind box's second drawing: its own colours at alpha 25, no shadow.
class BlindEffector final : public PaintEffector {
 public:
  // Keeps the low 24 bits of every fill and line colour and replaces the top byte, so each colour
  // keeps its channels and takes the fixed alpha. The loops stop at kMaxPaintColors even when a
  // count is larger, so they never index past the arrays.
  int32_t Apply(FigurePaint& record) const override {
    Painting::PaintRecord& c = record.colors;
    for (int32_t i = 0; i < c.fillColorCount && i < Painting::kMaxPaintColors; ++i)
      c.fillColors[i] = (c.fillColors[i] & 0x00FFFFFFu) | 0x19000000u;
    for (int32_t i = 0; i < c.lineColorCount && i < Painting::kMaxPaintColors; ++i)
      c.lineColors[i] = (c.lineColors[i] & 0x00FFFFFFu) | 0x19000000u;
    c.fillAlpha = 25;
    // Clears only the shadow bit and leaves the record's other flags as they were.
    record.flags &= static_cast<uint8_t>(~FigurePaint::kShadow);
    return 0;
  }
  int32_t Mode() const override { return 0; }
};

// Bit 4 of the paint flags picks the default effector; any other value picks the editing one. Both
// are shared instances, so the reference stays valid after the call.
const PaintEffector& PreviewEffector(int32_t paintFlags) {
  if (paintFlags & 4) return PaintDefaultEffector::Instance();
  return PaintEditingEffector::Instance();
}

void PaintList(PaintContext& context, const std::vector<Sketch>& list) {
  for (const Sketch& sketch : list) sketch.Paint(context);
}

}  // namespace

// Builds the context and also changes the view: it refreshes paintOrigin and marks the view
// painted. Each scale is resolution times zoom on its own axis; for example, resolutionX 96 and
// zoomX 1.5 give scaleX 144. context.zoom takes only zoomX.
PaintContext Canvas::MakePaintContext() {
  PaintContext context;
  context.canvas = this;
  context.render = &render;
  context.attached = &render.settings;
  context.zoom = view.zoomX;
  context.scaleX = view.resolutionX * view.zoomX;
  context.scaleY = view.resolutionY * view.zoomY;
  view.paintOrigin = view.CurrentPaintOrigin();
  view.painted = true;
  context.originX = view.paintOrigin.x;
  context.originY = view.paintOrigin.y;
  context.palette = PalettePointers();
  context.effector = &PaintDefaultEffector::Instance();
  return context;
}

int32_t Canvas::PaintAll(PaintContext& context) {
  NodePainter& painters = Painters();
  context.effector = &PaintDefaultEffector::Instance();
  context.pass = 0;
  // The background is drawn only when the page style exists and either its fill or its line is
  // visible.
  if (const Style::ShapeRecord* page = view.PageStyle(); page && (FillVisible(page) || LineVisible(page)))
    painters.PaintPageBackground(context, *page, view.rect);

  // Lists run from index 3 down to 1 in this pass, so later lists draw over earlier ones.
  context.pass = 1;
  PaintList(context, sketches.lists[3]);
  PaintList(context, sketches.lists[2]);
  PaintList(context, sketches.lists[1]);
  context.pass = 2;
  PaintList(context, sketches.lists[0]);
  // Pass must be 3 before list 2 is revisited, because Relation::PaintBody tests exactly that
  // value to skip drawing.
  context.pass = 3;
  PaintList(context, sketches.lists[2]);
  // The caller then gets 0, and the selection and previews stay unpainted.
  if (context.stopAfterSketches) return 0;
  return PaintOverlay(context);
}

int32_t Canvas::PaintOverlay(PaintContext& context) {
  NodePainter& painters = Painters();
  context.effector = &PaintDefaultEffector::Instance();
  context.pass = 4;
  if (preview.etudes.empty()) {
    // selectionCount shrinks only when the stale entry is the last one. With a count of 3, a stale
    // entry 2 leaves a count of 2. A stale entry 0 stays behind as an empty slot, which the
    // null-node check skips.
    for (int32_t i = 0; i < selectionCount; ++i) {
      SelectionEntry& entry = selection[static_cast<size_t>(i)];
      if (!entry.node) continue;
      if (!entry.placed || !entry.node->Alive()) {
        // A node gone since the entry was made: the entry goes too.
        entry = SelectionEntry{};
        if (i == selectionCount - 1) --selectionCount;
        continue;
      }
      entry.node->PaintSecond(context, PaintPosition{entry.x, entry.y, entry.state});
    }
  }

  context.pass = 5;
  const int32_t flags = context.paintFlags;
  // The blind node is painted twice: first the feedback, then the node itself under BlindEffector.
  // The effector is static because it holds no state.
  if (preview.blind.position.state && preview.blind.node && preview.blind.node->Paintable()) {
    static const BlindEffector blind;
    painters.PaintBlindFeedback(context, *preview.blind.node, preview.blind.position);
    context.effector = &blind;
    preview.blind.node->PaintFirst(context, preview.blind.position);
  }
  // Every preview after the blind box starts from the effector chosen by the flags, not from
  // BlindEffector.
  context.effector = &PreviewEffector(flags);
  if (preview.floating.active && preview.floating.node) {
    const RectF& r = preview.floating.rect;
    preview.floating.node->PaintFirst(context, PaintPosition{r.x, r.y, 0});
    painters.PaintFloatingIcon(context, preview.floating.iconPath.c_str(), r);
  }
  // The moving box draws with the default effector, then puts the flag-chosen one back for the
  // previews after it.
  if (preview.moving.active && preview.moving.node && preview.moving.node->Paintable()) {
    MovingBox& m = preview.moving;
    context.effector = &PaintDefaultEffector::Instance();
    m.node->PaintFirst(context, PaintPosition{m.dx, m.dy, 0});
    painters.PaintMovingBranch(context, *m.node, PointF{m.dx, m.dy}, RectF{m.dx, m.dy, m.width, m.height}, m.flag != 0);
    context.effector = &PreviewEffector(flags);
  }
  if (preview.outline.active && !preview.outline.points.empty())
    painters.PaintMovingOutline(context, preview.outline.points.data(),
                                static_cast<int32_t>(preview.outline.points.size()), preview.outline.value);
  if (preview.callout.active && preview.callout.node && preview.callout.node->Paintable())
    preview.callout.node->PaintFirst(context, PaintPosition{preview.callout.rect.x, preview.callout.rect.y, 0});
  if (preview.dropping.active) {
    const DroppingBox& d = preview.dropping;
    painters.PaintDroppingBox(context, d.node, PointF{d.x, d.y},
                              RectF{d.lengths[0], d.lengths[1], d.lengths[2], d.lengths[3]}, d.mode);
  }
  if (preview.relating.active) {
    RelatingBox& r = preview.relating;
    if (r.connector && r.connector->Paintable()) r.connector->PaintFirst(context, PaintPosition{});
    painters.PaintRelatingBox(context, r.from, r.to, r.ends, 2, r.mode);
  }
  // Each etude picks its effector from its own paintFlags, not from the context's.
  for (Etude& etude : preview.etudes) {
    context.effector = &PreviewEffector(etude.paintFlags);
    etude.Paint(context);
  }
  // The selecting box comes last and uses the default effector, so it lies over every other
  // preview.
  context.effector = &PaintDefaultEffector::Instance();
  if (preview.selecting.active) painters.PaintSelectingBox(context, preview.selecting.Rect());
  // Writes back the flags read at pass 5, so the caller sees the value it passed in.
  context.paintFlags = flags;
  return 0;
}

// The settings and current are stored before the device attaches, so they are set even when the
// attach fails. On failure the code is returned and the view's resolution and zoom keep their old
// values.
int32_t Canvas::AttachContext(const ContextRecord& settings) {
  render.settings = settings;
  render.current = &render.device;
  view.hasCanvas = view.pageValues[0] != 0 && view.pageValues[1] != 0;
  const int32_t code = Rendering::AttachDevice(render.device, settings);
  if (code != 0) return code;
  view.resolutionX = render.device.dpiX;
  view.resolutionY = render.device.dpiY;
  view.zoomX = settings.zoomX;
  view.zoomY = settings.zoomY;
  return 0;
}

// Fits the cached image inside the target with its aspect kept and centres it over a background
// fill. For example, with a 201×101 target and a 400×100 image: w=200, h=100,
// scale=min(0.5,1)=0.5, dw=200, dh=50, and the image is drawn at (0.5, 25.5). The result is true
// only when the draw status is 0.
bool Canvas::BlitImage(const ContextRecord& target, int32_t width, int32_t height) {
  if (!cachedImage || !cachedImage->HasArea() || width <= 0 || height <= 0) return false;
  Rendering::RenderRecord record;
  if (Rendering::AttachDevice(record, target) != 0) return false;
  NativeRenderSetSmoothingMode(record.render, 1);
  Rendering::SolidColorBrush background(kFeedbackColor);
  NativeRenderFillRectangle(record.render, background.Handle(), 0, 0, float(width), float(height));
  const float w = float(width) - 1, h = float(height) - 1;  // inset by 0.5 on every side
  const float iw = float(cachedImage->Width()), ih = float(cachedImage->Height());
  const float scale = std::min(w / iw, h / ih);
  const float dw = iw * scale, dh = ih * scale;
  const LONG status =
      NativeRenderDrawImageRect(record.render, cachedImage->Handle(), 0.5f + (w - dw) / 2, 0.5f + (h - dh) / 2, dw, dh);
  record.Detach();
  return status == 0;
}

}  // namespace Present::Drawing
