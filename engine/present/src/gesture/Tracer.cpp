// One drag from press to release: the resize, adjust and move tracers and the outline they show.
#include <plastrum/present/gesture/Tracer.h>

#include <algorithm>
#include <new>

namespace Present::Gesture {
namespace {

// Plain pointers, so that no static destructor runs before the module's stop frees them.
ResizeTracer* g_resize = nullptr;
// Tracers follow one drag. Bind records the canvas, node, handle index, start point and the Ctrl
// and Shift state. Begin prepares the state for its kind, and it relies on Bind having run first.
// Update records each new pointer position. Apply changes the preview or the node to match, and
// End writes the ResultRecord. Each tracer is a lazily made singleton held in these pointers, so
// only one drag of each kind is tracked at a time. ForgetTracerCanvas detaches the tracers from a
// canvas that is going away, and DestroyTracers frees them.
PositionAdjustTracer* g_adjust = nullptr;

}  // namespace

void Tracer::Bind(Drawing::Canvas* canvas_, Drawing::Diagram* node_, int32_t index_, Drawing::PointF start) {
  canvas = canvas_;
  node = node_;
  index = index_;
  startX = currentX = start.x;
  startY = currentY = start.y;
  // The modifiers are sampled again on every Update, so pressing Ctrl in the middle of a drag
  // changes the scales from the next Update onwards.
  ctrl = CtrlDown() ? 1 : 0;
  shift = ShiftDown() ? 1 : 0;
}

void Tracer::Update(Drawing::PointF current) {
  currentX = current.x;
  currentY = current.y;
  ctrl = CtrlDown() ? 1 : 0;
  shift = ShiftDown() ? 1 : 0;
}

ResizeTracer* ResizeTracer::Instance() {
  // If the allocation fails, null is returned, and the next call tries again.
  if (!g_resize) g_resize = new (std::nothrow) ResizeTracer();
  return g_resize;
}

int32_t ResizeTracer::Begin() {
  scaleX = scaleY = 1.0f;
  anchorX = anchorY = 0;
  result = ResultRecord{};
  startWidth = node ? node->frame.width : 0;
  startHeight = node ? node->frame.height : 0;
  // Indices 0 to 3 resize on both axes, 4 and 7 only vertically, and 5 and 6 only horizontally.
  // Indices 0, 3 and 5 move the left side, and indices 0, 1 and 4 move the top.
  movesLeft = index == 0 || index == 3 || index == 5;
  movesTop = index == 0 || index == 1 || index == 4;
  vertical = index == 4 || index == 7 || (index >= 0 && index <= 3);
  horizontal = index == 5 || index == 6 || (index >= 0 && index <= 3);
  return 0;
}

void ResizeTracer::ComputeScales() {
  scaleX = scaleY = 1.0f;
  // Scaling applies only to nodes whose category belongs to family 1, and only once the pointer
  // has moved. Otherwise both scales stay at 1.
  if (!node || Drawing::FamilyOf(node->category) != 1 || (currentX == startX && currentY == startY)) return;
  // A side of zero cannot be scaled from: that axis keeps its size.
  if (horizontal && startWidth != 0) {
    // Example: a width of 100 with a left-moving handle dragged from x 50 to 40 gives dx = 10, a
    // scale of 1.1 and anchor 1. With Ctrl held, dx doubles to 20, giving a scale of 1.2 about
    // anchor 0.5.
    const float dx = (currentX - startX) * (movesLeft ? -1.0f : 1.0f) * (ctrl ? 2.0f : 1.0f);
    scaleX = (startWidth + dx) / startWidth;
    anchorX = ctrl ? 0.5f : movesLeft ? 1.0f : 0.0f;
  }
  if (vertical && startHeight != 0) {
    const float dy = (currentY - startY) * (movesTop ? -1.0f : 1.0f) * (ctrl ? 2.0f : 1.0f);
    scaleY = (startHeight + dy) / startHeight;
    anchorY = ctrl ? 0.5f : movesTop ? 1.0f : 0.0f;
  }
  // When both axes are active and Shift is held, or the node is a picture frame, both scales take
  // the larger value. For example, 1.1 and 0.9 both become 1.1.
  if (horizontal && vertical && (shift || node->category == Drawing::kCategoryPicFrame))
    scaleX = scaleY = std::max(scaleX, scaleY);
}

int32_t ResizeTracer::Apply() {
  if (!canvas || !node) return 1;
  ComputeScales();
  if (scaleX == 1.0f && scaleY == 1.0f) return 0;
  // Every etude in the canvas preview is scaled by the same factors about the same anchor.
  for (Drawing::Etude& etude : canvas->preview.etudes) etude.Scale(scaleX, scaleY, anchorX, anchorY);
  return 0;
}

int32_t ResizeTracer::End() {
  // The scales are computed again here, so the result matches the last Update even if Apply never
  // ran for it.
  ComputeScales();
  result = ResultRecord{};
  // Kind 1 is set only when something actually scaled. Otherwise the freshly reset record stays
  // kind 0.
  result.kind = scaleX != 1.0f || scaleY != 1.0f ? 1 : 0;
  result.scaleX = scaleX;
  result.scaleY = scaleY;
  return 0;
}

PositionAdjustTracer* PositionAdjustTracer::Instance() {
  if (!g_adjust) g_adjust = new (std::nothrow) PositionAdjustTracer();
  return g_adjust;
}

Drawing::PointF PositionAdjustTracer::SketchOffset() const {
  // Handles are kept relative to the node's sketch; the drag runs in model points.
  if (canvas && node)
    if (const Drawing::Sketch* sketch = canvas->sketches.Find(node)) return Drawing::PointF{sketch->x, sketch->y};
  return Drawing::PointF{0, 0};
}

int32_t PositionAdjustTracer::Begin() {
  handle = nullptr;
  result = ResultRecord{};
  // On failure, Begin returns 1 and leaves handle null, which makes every later Apply return 1
  // early.
  if (!canvas || !node || !node->geometry) return 1;
  const auto& items = node->geometry->handles.items;
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return 1;
  handle = items[static_cast<size_t>(index)].get();
  const Drawing::PointF offset = SketchOffset();
  handleStart = Drawing::PointF{handle->point.x + offset.x, handle->point.y + offset.y};
  // The drag starts from the handle's own position rather than from the pointer, replacing the
  // start point Bind stored.
  startX = currentX = handleStart.x;
  startY = currentY = handleStart.y;
  return 0;
}

int32_t PositionAdjustTracer::Apply() {
  if (!canvas || !node || !handle || node->deleted) return 1;
  if (currentX == startX && currentY == startY) return 0;
  // The frame's points are indexed by the same index as the handles.
  if (index < 0 || index >= node->frame.PointCount()) return 1;
  const Drawing::PointF offset = SketchOffset();
  // The point is stored back relative to the sketch by removing the offset that Begin added.
  node->frame.points[index] = ::Present::Geometry::PointF{currentX - offset.x, currentY - offset.y};
  // The rebuild replaces the handles: the one held goes with the old geometry.
  const bool rebuilt = Drawing::RebuildGeometry(*node);
  handle = rebuilt && static_cast<size_t>(index) < node->geometry->handles.items.size()
               ? node->geometry->handles.items[static_cast<size_t>(index)].get()
               : nullptr;
  // If the rebuild fails, handle becomes null, so the rest of the drag's Apply calls return 1.
  return rebuilt ? 0 : 1;
}

int32_t PositionAdjustTracer::End() {
  result = ResultRecord{};
  // A drag that did not move leaves the reset record at kind 0.
  if (currentX == startX && currentY == startY) return 0;
  result.kind = 2;
  result.value = index;
  // The lengths are the drag's delta. GetHandlerRecord later converts them through its EMU
  // conversion.
  result.lengths[0] = currentX - startX;
  result.lengths[1] = currentY - startY;
  return 0;
}

void ForgetTracerCanvas(const Drawing::Canvas* gone) {
  // Only the tracers bound to the departing canvas lose their canvas and node.
  for (Tracer* tracer : {static_cast<Tracer*>(g_resize), static_cast<Tracer*>(g_adjust)})
    if (tracer && tracer->canvas == gone) {
      tracer->canvas = nullptr;
      tracer->node = nullptr;
    }
  // The adjust tracer's handle is cleared whenever its canvas is null, whether the canvas was just
  // forgotten or was never bound.
  if (g_adjust && !g_adjust->canvas) g_adjust->handle = nullptr;
}

void DestroyTracers() {
  delete g_resize;
  // Resetting the pointers lets Instance make fresh tracers on demand after this.
  g_resize = nullptr;
  delete g_adjust;
  g_adjust = nullptr;
}

}  // namespace Present::Gesture
