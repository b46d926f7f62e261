// Drawing the rows of sample shapes the host shows as plain bitmaps.
#include <plastrum/present/painting/ObjectBitmaps.h>

#include <memory>

#include <kx2/ImageCodec.h>
#include <hostapi/present_host.h>

#include <plastrum/present/drawing/Diagram.h>
#include <plastrum/present/drawing/NodePainter.h>
#include <plastrum/present/painting/ImageEffects.h>
#include <plastrum/present/painting/PaintColors.h>
#include <plastrum/present/painting/RadialLayout.h>
#include <plastrum/present/painting/RenderRecords.h>
#include <plastrum/present/painting/RenderingBrushes.h>
#include <plastrum/present/painting/RenderingImages.h>

namespace Present::Painting {
namespace {

using Drawing::PointF;

// The shared frame: an image of the row's size with a render on it, filled with the
// background; the handle is made from it at the end.
class Row {
 public:
  // The sizes arrive as int64 so that cell width times count cannot overflow before being checked
  // against KX2_IMAGE_MAX_SIDE and narrowed to int32. Every failure leaves image_ null, so Valid()
  // is false.
  Row(int64_t width, int64_t height, uint32_t background) : background_(background) {
    if (width <= 0 || height <= 0 || width > KX2_IMAGE_MAX_SIDE || height > KX2_IMAGE_MAX_SIDE) return;
    image_.reset(Rendering::Bitmap::Create(int32_t(width), int32_t(height), true));
    if (!image_ || !block_.device.render || !NativeCreateRenderImage(block_.device.render, image_->Handle())) {
      image_.reset();
      return;
    }
    block_.device.kind = Rendering::RenderRecord::kImage;
    block_.device.dpiX = NativeRenderGetDpiX(block_.device.render);
    block_.device.dpiY = NativeRenderGetDpiY(block_.device.render);
    Rendering::SolidColorBrush fill(background);
    // The whole row is filled with the background first; any nonzero status counts as failure.
    if (!fill.Valid() ||
        NativeRenderFillRectangle(block_.device.render, fill.Handle(), 0, 0, float(width), float(height)) != 0) {
      image_.reset();
      return;
    }
    // Smoothing is set after the background fill and applies to everything painted later.
    NativeRenderSetSmoothingMode(block_.device.render, 1);
  }
  bool Valid() const { return image_ != nullptr; }
  NativeRender Render() const { return block_.device.render; }
  Rendering::PaintRenderBlock& Block() { return block_; }
  // A DPI that is not positive falls back to 96, so the pixel-to-unit divisions in callers never
  // divide by zero.
  float DpiX() const { return block_.device.dpiX > 0 ? block_.device.dpiX : 96; }
  float DpiY() const { return block_.device.dpiY > 0 ? block_.device.dpiY : 96; }
  // Detaches the render, then converts the image. Call it only when painting is done; it gives
  // nullptr for an invalid row.
  HBITMAP Finish() {
    block_.device.Detach();
    return image_ ? NativeBitmapGetHPBITMAP(image_->Handle(), background_) : nullptr;
  }

 private:
  uint32_t background_;
  Rendering::PaintRenderBlock block_;
  std::unique_ptr<Rendering::Bitmap> image_;
};

// Sets the node's frame inside a cell, with margin offsets mx and my and inner size w by h. Kinds
// 400..411 get only a size. Kinds 100..107 and 200..203 get four points from the bottom-left to
// the top-right corner; for example mx = my = 0, w = 10, h = 4 gives (0,4), (5,4), (5,0), (10,0)
// for the first range. Kinds 300..304 get seven points, with the last repeating the first. Any
// other kind returns false.
bool SetFrame(Drawing::Diagram& node, float mx, float my, float w, float h) {
  const uint32_t k = node.kind;
  Drawing::ShapeFrame frame;
  if (k >= 400 && k <= 411) {
    frame.width = w;
    frame.height = h;
  } else if (k >= 100 && k <= 107) {
    const PointF p[4] = {{mx, my + h}, {mx + w / 2, my + h}, {mx + w / 2, my}, {mx + w, my}};
    if (!frame.SetPoints(p, 4)) return false;
  } else if (k >= 200 && k <= 203) {
    const PointF p[4] = {{mx, my + h}, {mx + 0.1f * w, my + 0.5f * h}, {mx + 0.5f * w, my + 0.1f * h}, {mx + w, my}};
    if (!frame.SetPoints(p, 4)) return false;
  } else if (k >= 300 && k <= 304) {
    const PointF p[7] = {{mx, my + 0.3f * h},     {mx + 0.6f * w, my}, {mx + w, my},       {mx + w, my + h},
                         {mx + 0.6f * w, my + h}, {mx, my + 0.7f * h}, {mx, my + 0.3f * h}};
    if (!frame.SetPoints(p, 7)) return false;
  } else {
    return false;
  }
  // The frame is replaced only after all points are accepted, and the result of rebuilding the
  // geometry decides success.
  node.frame = std::move(frame);
  return Drawing::RebuildGeometry(node);
}

}  // namespace

// The number of cells each strip type draws: type 0 has 8 linear cells, types 1 and 2 have 5
// radial cells, type 3 has 1 + 8 + 5 = 14, and type 4 has 1 + 2 * 13 = 27. Any other type gives 0.
int32_t StripCells(uint8_t type) {
  static constexpr int32_t kCells[5] = {8, 5, 5, 14, 27};
  return type <= 4 ? kCells[type] : 0;
}

// One node is built from info->kind and reused for every cell, restyled with shapeIds[i] before
// each paint. info->bitmap is cleared first, so every failure leaves it null.
bool RenderObjectBitmap(PresentObjectBitmapInfo* info, StyleCache* cache, IPresentCanvasOwner* owner,
                        ColorPalette12 palette) {
  if (!info) return false;
  info->bitmap = nullptr;
  if (info->count <= 0 || !info->shapeIds || info->cellWidth == 0 || info->cellHeight == 0) return false;
  std::unique_ptr<Drawing::Diagram> node(Drawing::MakeNode(static_cast<uint32_t>(info->kind)));
  if (!node) return false;
  Row row(int64_t{info->cellWidth} * info->count, info->cellHeight, info->background);
  if (!row.Valid()) return false;
  const float dx = row.DpiX(), dy = row.DpiY();
  // Pixels become inches through the row's DPI and are then multiplied by 914400; a 4 px margin at
  // 96 dpi becomes 4 / 96 * 914400 = 38100.
  const float mx = info->marginX / dx * 914400, my = info->marginY / dy * 914400;
  const float cw = info->cellWidth / dx * 914400;
  // The drawable size inside the cell, with margins removed on both sides.
  const float w = cw - 2 * mx, h = info->cellHeight / dy * 914400 - 2 * my;
  if (!SetFrame(*node, mx, my, w, h)) {
    row.Finish();
    return false;
  }
  Drawing::PaintContext context;
  context.render = &row.Block();
  context.scaleX = dx;
  context.scaleY = dy;
  context.palette = palette;
  context.effector = &Drawing::PaintDefaultEffector::Instance();
  const bool topic = Drawing::FamilyOf(node->category) == 1;
  // The paint position is offset by the margins only for family-1 nodes; for the others the
  // margins are given to SetFrame alone.
  Drawing::PaintPosition at{topic ? mx : 0, topic ? my : 0, 0};
  for (LONG i = 0; i < info->count; ++i) {
    if (info->picFrameKinds && node->category == Drawing::kCategoryPicFrame) {
      auto* frame = static_cast<Drawing::PicFrame*>(node.get());
      const uint32_t kind = static_cast<uint32_t>(info->picFrameKinds[i]);
      // The frame kind changes only for values in 400..411 that differ from the current one, so
      // equal consecutive kinds do not rebuild the geometry.
      if (kind >= 400 && kind <= 411 && kind != frame->picFrameKind) {
        frame->picFrameKind = kind;
        Drawing::RebuildGeometry(*frame);
      }
    }
    node->BindStyle(cache, static_cast<uint32_t>(info->shapeIds[i]));
    node->PaintFirst(context, at);
    // The step is the cell width in the same scaled units as the frame, not in pixels.
    at.x += cw;
  }
  // These marks use pixel coordinates. A 6 px circle is placed at each cell's inner bottom-left
  // and top-right corners, with the -3 offsets centring it on the corner.
  if (node->category == Drawing::kCategoryTwig) {
    Rendering::SolidColorBrush mark(kMarkColor);
    Rendering::PenRecord outline(kMarkOutlineColor, 1);
    // Marking stops for all cells if either the brush or the pen is invalid.
    for (LONG i = 0; i < info->count && mark.Valid() && outline.Valid(); ++i) {
      const float x0 = float(i) * info->cellWidth;
      const PointF ends[2] = {{x0 + info->marginX - 3.0f, float(info->cellHeight) - info->marginY - 3.0f},
                              {x0 + info->cellWidth - info->marginX - 3.0f, info->marginY - 3.0f}};
      for (const PointF& e : ends) {
        NativeRenderFillEllipse(row.Render(), mark.Handle(), e.x, e.y, 6, 6);
        NativeRenderDrawEllipse(row.Render(), outline.pen, e.x, e.y, 6, 6);
      }
    }
  }
  info->bitmap = row.Finish();
  return info->bitmap != nullptr;
}

// Cells whose value is 0, whose shape has no picture, or whose file cannot be loaded keep the
// row's background. These skips are not reported, so the call can succeed with empty cells.
bool RenderImageBitmap(PresentImageBitmapInfo* info, StyleCache* cache, IPresentCanvasOwner* owner,
                       ColorPalette12 palette) {
  if (!info) return false;
  info->bitmap = nullptr;
  if (!owner || info->count <= 0 || !info->values || info->cellWidth == 0 || info->cellHeight == 0) return false;
  Row row(int64_t{info->cellWidth} * info->count, info->cellHeight, kMarkColor);
  if (!row.Valid()) return false;
  for (LONG i = 0; i < info->count; ++i) {
    const LONG value = info->values[i];
    if (value == 0 || !cache) continue;
    const Style::ShapeRecord* shape = cache->BuildShape(static_cast<uint32_t>(value));
    if (!shape || !shape->picture || shape->picture->binDataId == 0) continue;
    // Passing nullptr still lets the placeholder file be used, but such a cell cannot be told
    // apart from a real picture.
    std::unique_ptr<Rendering::Image> image(Rendering::PictureFileImage(shape->picture, owner, nullptr));
    if (!image) continue;
    // The picture's adjustments at the cell's size.
    if (PictureStyle::HasAdjustments(*shape->picture)) {
      // The record is built at the cell's size, so the recoloured copy is already cell-sized.
      const NativeRecolorRecord record =
          Rendering::RecolorRecordOf(*shape->picture, LONG(info->cellWidth), LONG(info->cellHeight), palette);
      // Released before the call because RecolorImage may delete it and return a different image.
      image.reset(Rendering::RecolorImage(record, image.release()));
    }
    if (image && image->HasArea())
      NativeRenderDrawImageRect(row.Render(), image->Handle(), float(i) * info->cellWidth, 0, float(info->cellWidth),
                                float(info->cellHeight));
  }
  info->bitmap = row.Finish();
  return info->bitmap != nullptr;
}

namespace {

// The cell painter: the cell's square inset by a tenth of its side, filled with the brush.
bool FillCell(NativeRender render, NativeBrush brush, int32_t cell, float side) {
  // For side 40 the inset is 4, giving a 32x32 square at x = cell * 40 + 4.
  const float inset = side * 0.1f;
  return NativeRenderFillRectangle(render, brush, cell * side + inset, inset, side - 2 * inset, side - 2 * inset) == 0;
}

// `angle` indexes kAngles and must be 0..7. The brush spans the full cell, and stops are read from
// `set`. The stop count is capped at 10, and with fewer than 2 stops the brush keeps its two
// constructor colours.
bool LinearSample(NativeRender render, const PresentStripInfo& info, int set, int angle, int32_t cell, float side) {
  static constexpr float kAngles[8] = {45, 90, 135, 0, 180, 315, 270, 225};
  const NativeRectF r{cell * side, 0, side, side};
  Rendering::LinearGradientBrush brush(r, 0xFF0000FFu, 0xFFFF0000u, kAngles[angle]);
  if (!brush.Valid()) return false;
  const LONG n = info.stopCount > 10 ? 10 : info.stopCount;
  if (n >= 2) brush.SetPresetBlend(info.stopColors[set], info.stopPositions[set], n);
  return FillCell(render, brush.Handle(), cell, side);
}

bool RadialSample(NativeRender render, const PresentStripInfo& info, int set, int k, bool ellipse, int32_t cell,
                  float side) {
  const NativeRectF r{cell * side, 0, side, side};
  // k is passed to the brush as a uint8_t, and `ellipse` selects the brush's elliptical form.
  Rendering::RadialGradientBrush brush(r, ellipse, static_cast<uint8_t>(k));
  if (!brush.Valid()) return false;
  const LONG n = info.stopCount > 10 ? 10 : info.stopCount;
  if (n >= 2) brush.SetPresetBlend(info.stopColors[set], info.stopPositions[set], n);
  return FillCell(render, brush.Handle(), cell, side);
}

}  // namespace

// info->drawn counts only the cells that painted successfully and is set even on partial success.
// The result is true only when a bitmap exists and every cell from StripCells was drawn.
bool RenderStripImage(PresentStripInfo* info) {
  if (!info) return false;
  info->bitmap = nullptr;
  info->drawn = 0;
  const int32_t cells = StripCells(info->type);
  // Types above 4 are rejected here because StripCells returns 0 for them.
  if (info->stopCount < 1 || info->cellSize <= 2 || cells == 0) return false;
  const float side = float(info->cellSize);
  Row row(int64_t{info->cellSize} * cells, info->cellSize, info->background);
  if (!row.Valid()) return false;
  NativeRender render = row.Render();
  int32_t drawn = 0;
  auto count = [&](bool ok) { drawn += ok ? 1 : 0; };
  const uint8_t t = info->type;
  if (t == 0) {
    for (int i = 0; i < 8; ++i) count(LinearSample(render, *info, 0, i, i, side));
  } else if (t == 1 || t == 2) {
    // Type 1 draws the elliptical form and type 2 the other.
    for (int k = 0; k < 5; ++k) count(RadialSample(render, *info, 0, k, t == 1, k, side));
  } else {
    // Cell 0 is the solid colour. Together these tables cover cells 1..13 exactly once, and type 4
    // repeats the layout with stop set 1 shifted into cells 14..26.
    static constexpr int32_t kLinearCells[8] = {1, 2, 3, 6, 8, 11, 12, 13};
    static constexpr int32_t kRadialCells[5] = {4, 5, 7, 9, 10};
    Rendering::SolidColorBrush solid(info->solidColor);
    count(solid.Valid() && FillCell(render, solid.Handle(), 0, side));
    for (int set = 0; set < (t == 4 ? 2 : 1); ++set) {
      const int32_t shift = set * 13;
      for (int i = 0; i < 8; ++i) count(LinearSample(render, *info, set, i, kLinearCells[i] + shift, side));
      for (int k = 0; k < 5; ++k) count(RadialSample(render, *info, set, k, true, kRadialCells[k] + shift, side));
    }
  }
  info->drawn = drawn;
  info->bitmap = row.Finish();
  return info->bitmap != nullptr && drawn == cells;
}

}  // namespace Present::Painting
