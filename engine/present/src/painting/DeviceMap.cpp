// Mapping a node's outline from canvas units to device pixels for the painters.
#include <plastrum/present/painting/Painters.h>

#include <plastrum/present/drawing/Diagram.h>
#include <plastrum/present/drawing/Outline.h>

namespace Present::Painting {

// The painters share this mapping from canvas units to device pixels. MapOf copies the context's
// scale and origin. CurrentRender gives the native render of the current render record, or null.
// DeviceOutline flattens a node's geometry and maps each point through the DeviceMap at the paint
// position.
DeviceMap MapOf(const PaintContext& context) {
  DeviceMap map;
  map.scaleX = context.scaleX;
  map.scaleY = context.scaleY;
  const bool recording = context.render && context.render->recordingOn;
  // While the render is recording, the origin is zero, so recorded drawing does not include the
  // context's origin.
  map.originX = recording ? 0 : context.originX;
  map.originY = recording ? 0 : context.originY;
  return map;
}

NativeRender CurrentRender(const PaintContext& context) {
  if (!context.render || !context.render->current) return nullptr;
  const Rendering::RenderRecord& record = *context.render->current;
  // A render record that is not valid gives null, the same as having no record at all.
  return record.Valid() ? record.render : nullptr;
}

std::vector<PointF> DeviceOutline(const Drawing::Diagram& node, const DeviceMap& map, const PaintPosition& at) {
  std::vector<PointF> out;
  // A node without geometry gives an empty outline. Callers treat fewer than two points as nothing
  // to draw.
  if (!node.geometry) return out;
  Drawing::FlatOutline flat(node.geometry->segments);
  out.reserve(static_cast<size_t>(flat.Count()));
  for (int32_t i = 0; i < flat.Count(); ++i) out.push_back(map.ToDevice(flat.Points()[i], at));
  return out;
}

}  // namespace Present::Painting
