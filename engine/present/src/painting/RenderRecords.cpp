// Setting up and tearing down the render target (and optional metafile recording) of a paint context.
#include <plastrum/present/painting/RenderRecords.h>

namespace Present::Rendering {

// The handle may be null; Valid and AttachDevice check for that before use.
RenderRecord::RenderRecord() : render(GetNativeRender()) {}

RenderRecord::~RenderRecord() {
  if (render) ReleaseNativeRender(render);
}

bool RenderRecord::Valid() const { return render && NativeIsValid(render); }

// Destroys the native render only when it is valid, but always resets kind. The handle itself is
// released only by the destructor.
void RenderRecord::Detach() {
  if (Valid()) NativeDestroyRender(render);
  kind = kNone;
}

PaintRenderBlock::~PaintRenderBlock() { delete metafile; }

namespace {

// Reads the DPI from the render, so it must follow the native create call. Smoothing mode is 1
// only when flag1 is set.
void Configure(RenderRecord& record, uint8_t kind, const ContextRecord& settings) {
  record.kind = kind;
  record.dpiX = NativeRenderGetDpiX(record.render);
  record.dpiY = NativeRenderGetDpiY(record.render);
  NativeRenderSetSmoothingMode(record.render, settings.flag1 ? 1 : 0);
}

}  // namespace

// Uses the device form when settings.target is set and the DC form otherwise. A missing HDC or
// handle, or a failed create, returns kRenderNoTarget, and a failed create also resets kind.
int32_t AttachDevice(RenderRecord& record, const ContextRecord& settings) {
  HDC hdc = static_cast<HDC>(settings.device);
  if (!hdc || !record.render) return kRenderNoTarget;
  const bool withDevice = settings.target != nullptr;
  const bool made = withDevice ? NativeCreateRenderDevice(record.render, hdc, settings.target)
                               : NativeCreateRenderDC(record.render, hdc);
  if (!made) {
    record.kind = RenderRecord::kNone;
    return kRenderNoTarget;
  }
  Configure(record, withDevice ? RenderRecord::kDevice : RenderRecord::kDeviceContext, settings);
  // Only applied when a factor differs from exactly 1, so the default zoom leaves the render
  // untouched.
  if (settings.zoomX != 1.0f || settings.zoomY != 1.0f)
    NativeRenderSetZoom(record.render, settings.zoomX, settings.zoomY);
  return kRenderDone;
}

// Redirects painting into a metafile sized by block.offset on the device HDC. Returns 23 while a
// recording is on or a metafile is still held.
int32_t BeginRecording(PaintRenderBlock& block) {
  if (block.recordingOn || block.metafile) return 23;
  block.metafile = Metafile::Record(static_cast<HDC>(block.settings.device), block.offset);
  if (!block.metafile) {
    // When the metafile cannot be made, the device record is detached as well, leaving the block
    // without a valid target.
    block.device.Detach();
    return kRenderOutOfMemory;
  }
  if (!block.recording.render || !NativeCreateRenderImage(block.recording.render, block.metafile->Handle())) {
    delete block.metafile;
    // Nulling the pointer keeps a later BeginRecording from returning 23, and keeps EndRecording
    // from drawing a metafile that has been freed.
    block.metafile = nullptr;
    return kRenderNoTarget;
  }
  Configure(block.recording, RenderRecord::kImage, block.settings);
  block.recordingOn = true;
  block.current = &block.recording;
  return kRenderDone;
}

// Sends painting back to the device even when nothing was recorded. The result is the draw call's
// status, or kRenderDone when no metafile is held.
int32_t EndRecording(PaintRenderBlock& block) {
  if (block.recording.Valid()) block.recording.Detach();
  block.current = &block.device;
  block.recordingOn = false;
  int32_t status = kRenderDone;
  if (block.metafile) {
    // The metafile is drawn at the offset moved by extraX and extraY, with the offset's own size.
    status = NativeRenderDrawImageRect(block.device.render, block.metafile->Handle(), block.offset.x + block.extraX,
                                       block.offset.y + block.extraY, block.offset.width, block.offset.height);
    delete block.metafile;
    block.metafile = nullptr;
  }
  return status;
}

// With a brush, color is set to opaque black and the pen is built from the brush; the argb value
// is then unused. If pen creation fails, the pen is released and nulled.
PenRecord::PenRecord(uint32_t argb, float width_, NativeBrush brush_)
    : color(brush_ ? 0xFF000000u : argb), width(width_), brush(brush_), pen(GetNativePen()) {
  if (!pen) return;
  const bool made = brush ? NativeCreatePen(pen, brush, width) : NativeCreatePenWithColor(pen, argb, width);
  if (!made) {
    ReleaseNativePen(pen);
    pen = nullptr;
  }
}

PenRecord::~PenRecord() {
  // The record releases the brush it was given, so the brush passes into its ownership.
  if (brush) ReleaseNativeBrush(brush);
  if (pen) ReleaseNativePen(pen);
}

// Sets the thickness every time. Arrows are re-applied with the new width unless
// NativePenIsEqualArrowRevision reports true, and arrow type 0 is skipped.
void ArrowRecord::SetWidth(NativePen pen, float newWidth) {
  width = newWidth;
  NativePenSetThickness(pen, newWidth);
  if (NativePenIsEqualArrowRevision(pen, newWidth)) return;
  if (beginType != 0) NativePenSetBeginArrow(pen, beginType, beginSize, newWidth);
  if (endType != 0) NativePenSetEndArrow(pen, endType, endSize, newWidth);
}

}  // namespace Present::Rendering
