// Text contexts: the pool, binding a device context and the coordinate conversions.
#include <kx2/LibraryStatics.h>
#include <plastrum/present/text/TextContext.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include <basalt/error.h>
#include <basalt/text_encoding.h>

#include "TextUnits.h"

namespace Present::Text {
namespace {

// Up to this many contexts are kept for reuse; any further ones are made and deleted per use.
constexpr size_t kContextPool = 5;

std::vector<TextContext*>& Pool() {
  static auto* pool = kx2::KeepUntilUnload(new std::vector<TextContext*>());
  return *pool;
}

// The per-take reset of a context.
void Take(TextContext* c) {
  // Clears the per-use state: no DC, mapping code 1, unit extents and unit scales.
  c->poolFlags &= ~kContextTaken;
  c->dc = nullptr;
  c->logicalOrigin = POINT{0, 0};
  c->deviceOrigin = POINT{0, 0};
  c->unitsPerInchX = c->unitsPerInchY = 0;
  c->options = 0;
  c->colorSource = nullptr;
  c->mappingCode = 1;
  c->logicalExtent = SIZE{1, 1};
  c->deviceExtent = SIZE{1, 1};
  c->scaleX = c->scaleY = 1;
}

int Truncate(double v) {
  // Out-of-range values saturate: 3e9 gives INT32_MAX and -3e9 gives INT32_MIN. NaN fails both
  // tests and gives INT32_MIN.
  if (!(v > -2147483648.0 && v < 2147483648.0)) return v > 0 ? INT32_MAX : INT32_MIN;
  return static_cast<int>(v);
}

}  // namespace

TextContext* AcquireTextContext() {
  auto& pool = Pool();
  TextContext* c = nullptr;
  // The first pooled context not in use is taken.
  for (TextContext* p : pool)
    if (!(p->poolFlags & kContextInUse)) {
      c = p;
      c->poolFlags |= kContextInUse;
      break;
    }
  if (!c) {
    c = new (std::nothrow) TextContext{};
    if (!c) {
      Basalt::Error::BaseError::_SetError(2);
      return nullptr;
    }
    // A new context joins the pool while there is room. If the push fails it stays unpooled and is
    // deleted on give-back.
    if (pool.size() < kContextPool) {
      try {
        pool.push_back(c);
        c->poolFlags = kContextInUse | kContextPooled;
      } catch (const std::bad_alloc&) {
        c->poolFlags = 0;
      }
    } else {
      c->poolFlags = 0;
    }
  }
  Take(c);
  return c;
}

void GiveBackTextContext(TextContext* context) {
  if (!context) return;
  context->dc = nullptr;
  context->object = nullptr;
  // Pooled contexts are only marked free; all others are deleted.
  if (context->poolFlags & kContextPooled)
    context->poolFlags &= ~kContextInUse;
  else
    delete context;
}

void ReleaseTextContextPool() {
  // Every pooled context is deleted, whether in use or not, and then stray fonts are released.
  for (TextContext* c : Pool()) delete c;
  Pool().clear();
  ReleaseStrayTextFonts();
}

int PooledTextContextCount() { return static_cast<int>(Pool().size()); }

void ClearTextFontState(TextContext* context) {
  context->key = TextSelectionKey{};
  context->keyValid = false;
  context->font = nullptr;
  context->lineHeight = 0;
  context->instance = -1;
  for (auto& r : context->recent) r = TextContext::RecentFont{};
  context->selected = nullptr;
}

HDC AttachTextContext(HDC dc, TextContext* c) {
  HDC previous = c->dc;
  c->dc = dc;
  c->selected = nullptr;
  // A null DC only detaches; the previous DC is returned either way.
  if (!dc) return previous;
  GetViewportOrgEx(dc, &c->deviceOrigin);
  GetWindowOrgEx(dc, &c->logicalOrigin);
  GetViewportExtEx(dc, &c->deviceExtent);
  GetWindowExtEx(dc, &c->logicalExtent);
  // The mode is remembered in mappingCode and the DC is then put into MM_TEXT; the conversions
  // below use the remembered mode and extents.
  const int mode = GetMapMode(dc);
  if (mode != c->mappingCode) {
    c->mappingCode = mode;
    // For modes other than 7 and 8, the extents are read again after the mode is set.
    if (mode != 7 && mode != 8) {
      SetMapMode(dc, mode);
      GetViewportExtEx(dc, &c->deviceExtent);
      GetWindowExtEx(dc, &c->logicalExtent);
    }
  }
  SetMapMode(dc, MM_TEXT);
  c->textFlags = 0;
  c->textColor = GetTextColor(dc);
  c->backColor = GetBkColor(dc);
  c->backMode = GetBkMode(dc);
  return previous;
}

int SetTextScale(TextContext* c, int cx, int cy, float scaleX, float scaleY) {
  // Only contexts attached in mode 7 or 8 take a scale. A zero scale falls back to the extent, so
  // SetTextScale(c, 200, 100, 0, 0) gives scales 200 and 100.
  if (!c || !c->dc || (c->mappingCode != 7 && c->mappingCode != 8)) return 0;
  c->deviceExtent = SIZE{cx, cy};
  c->scaleX = scaleX != 0 ? scaleX : static_cast<float>(cx);
  c->scaleY = scaleY != 0 ? scaleY : static_cast<float>(cy);
  return 1;
}

void LogicalToDevice(const TextContext* c, POINT* points, int count) {
  if (c->mappingCode == 1) return;
  for (int i = 0; i < count; ++i) {
    // A zero logical extent is treated as 1. Example: scale 200, logical extent 100 and both
    // origins 0 map x = 10 to 20.
    const double lx = c->logicalExtent.cx ? c->logicalExtent.cx : 1, ly = c->logicalExtent.cy ? c->logicalExtent.cy : 1;
    points[i].x =
        c->deviceOrigin.x + Truncate(c->scaleX * (static_cast<double>(points[i].x) - c->logicalOrigin.x) / lx);
    points[i].y =
        c->deviceOrigin.y + Truncate(c->scaleY * (static_cast<double>(points[i].y) - c->logicalOrigin.y) / ly);
  }
}

void DeviceToLogical(const TextContext* c, POINT* points, int count) {
  if (c->mappingCode == 1) return;
  // The inverse of LogicalToDevice: with the same numbers, device x = 20 gives back 10.
  for (int i = 0; i < count; ++i) {
    // A zero scale leaves the point as it is.
    if (c->scaleX != 0)
      points[i].x = c->logicalOrigin.x +
                    Truncate((static_cast<double>(points[i].x) - c->deviceOrigin.x) * c->logicalExtent.cx / c->scaleX);
    if (c->scaleY != 0)
      points[i].y = c->logicalOrigin.y +
                    Truncate((static_cast<double>(points[i].y) - c->deviceOrigin.y) * c->logicalExtent.cy / c->scaleY);
  }
}

int LengthToDeviceX(const TextContext* c, int v) {
  // Mode 1 leaves lengths unchanged. Otherwise v is scaled by device extent over logical extent
  // through MulDivOr, and the logical conversions use the inverse ratio.
  return c->mappingCode == 1 ? v : MulDivOr(v, c->deviceExtent.cx, c->logicalExtent.cx);
}
int LengthToDeviceY(const TextContext* c, int v) {
  return c->mappingCode == 1 ? v : MulDivOr(v, c->deviceExtent.cy, c->logicalExtent.cy);
}
int LengthToLogicalX(const TextContext* c, int v) {
  return c->mappingCode == 1 ? v : MulDivOr(v, c->logicalExtent.cx, c->deviceExtent.cx);
}
int LengthToLogicalY(const TextContext* c, int v) {
  return c->mappingCode == 1 ? v : MulDivOr(v, c->logicalExtent.cy, c->deviceExtent.cy);
}

}  // namespace Present::Text
