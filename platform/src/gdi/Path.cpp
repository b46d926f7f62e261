// Paths: shapes and text recorded between BeginPath and EndPath (device units), then
// stroked, filled, flattened or turned into a region.
#include <cairo.h>

#include <cmath>

#include <kx2/ErrorBoundary.h>
#include <win/kernel.h>

#include "Shapes.h"

namespace kx2::gdi {
namespace {

// A finished path is needed by every call that uses one (ERROR_CAN_NOT_COMPLETE on
// Windows; this platform has no such code, the parameter error stands for it).
bool HasClosedPath(const Dc& dc) {
  // A path is ready only after EndPath and before a call uses it up. A path still being recorded
  // fails here, as does one already stroked, filled or turned into a region.
  if (dc.pathOpen || !dc.pathDone) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// Leaves pathOpen alone: AbortPath clears it itself, and every other caller has already found it
// false.
void Discard(Dc& dc) {
  dc.path.clear();
  dc.pathDone = false;
}

// The path with every curve replaced by lines.
std::vector<PathPoint> Flattened(const std::vector<PathPoint>& path) {
  std::vector<PathPoint> out;
  if (path.empty()) return out;
  // Cairo flattens only a path held in a context, so a 1 x 1 surface gives it one; nothing is
  // drawn into it.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  // Curves become lines lying within a quarter of a device unit of them.
  cairo_set_tolerance(cr, 0.25);
  EmitPath(cr, path, 0);
  cairo_path_t* flat = cairo_copy_path_flat(cr);
  // Each record spans header.length entries, with its points following the header. A flat path
  // holds moves, lines and closes; the default case skips any other kind.
  for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
    const cairo_path_data_t* d = &flat->data[i];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        out.push_back(PathPoint{d[1].point.x, d[1].point.y, PathPoint::kMove});
        break;
      case CAIRO_PATH_LINE_TO:
        out.push_back(PathPoint{d[1].point.x, d[1].point.y, PathPoint::kLine});
        break;
      case CAIRO_PATH_CLOSE_PATH:
        // Close points carry (0, 0) and are recognised by their kind alone.
        out.push_back(PathPoint{0, 0, PathPoint::kClose});
        break;
      default:
        break;
    }
  }
  cairo_path_destroy(flat);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return out;
}

// The pixels inside the path under the DC's fill mode.
Rects PathRegion(const Dc& dc) {
  // Each move starts a polygon, and each following point raises its count. Closes are dropped
  // because a polygon closes itself, and points before any move are skipped. Coordinates are
  // rounded to whole pixels: Move(0.4, 2.6), Line(10.5, 2), Close gives one polygon of (0, 3) and
  // (11, 2).
  const std::vector<PathPoint> flat = Flattened(dc.path);
  std::vector<POINT> points;
  std::vector<int> counts;
  for (const PathPoint& p : flat) {
    if (p.kind == PathPoint::kMove) counts.push_back(0);
    if (p.kind == PathPoint::kClose || counts.empty()) continue;
    points.push_back(POINT{static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))});
    ++counts.back();
  }
  std::erase(counts, 0);
  if (points.empty()) return {};
  return PolygonRegion(points.data(), counts.data(), static_cast<int>(counts.size()), dc.state.polyFillMode);
}

}  // namespace
}  // namespace kx2::gdi

using namespace kx2::gdi;

KX2_EXPORT BOOL BeginPath(HDC hdc) {
  return WithDc(hdc, FALSE, [](Dc& dc) -> BOOL {
    // Any earlier path, ended or not, is thrown away.
    dc.path.clear();
    dc.pathOpen = true;
    dc.pathDone = false;
    return TRUE;
  });
}

KX2_EXPORT BOOL EndPath(HDC hdc) {
  return WithDc(hdc, FALSE, [](Dc& dc) -> BOOL {
    if (!dc.pathOpen) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    dc.pathOpen = false;
    dc.pathDone = true;
    return TRUE;
  });
}

KX2_EXPORT BOOL AbortPath(HDC hdc) {
  return WithDc(hdc, FALSE, [](Dc& dc) -> BOOL {
    dc.pathOpen = false;
    Discard(dc);
    return TRUE;
  });
}

KX2_EXPORT BOOL CloseFigure(HDC hdc) {
  return WithDc(hdc, FALSE, [](Dc& dc) -> BOOL {
    if (!dc.pathOpen) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // A close after a close, or on an empty path, adds nothing.
    if (!dc.path.empty() && dc.path.back().kind != PathPoint::kClose)
      dc.path.push_back(PathPoint{0, 0, PathPoint::kClose});
    return TRUE;
  });
}

KX2_EXPORT BOOL StrokePath(HDC hdc) {
  return WithDc(hdc, FALSE, [](Dc& dc) -> BOOL {
    if (!HasClosedPath(dc)) return FALSE;
    Dc::DrawScope scope(dc);
    StrokeCairoPath(dc, dc.path);
    Discard(dc);
    return TRUE;
  });
}

KX2_EXPORT BOOL FillPath(HDC hdc) {
  return WithDc(hdc, FALSE, [](Dc& dc) -> BOOL {
    if (!HasClosedPath(dc)) return FALSE;
    Dc::DrawScope scope(dc);
    FillCairoPath(dc, dc.path, dc.BrushPaint(dc.state.brush.get()));
    Discard(dc);
    return TRUE;
  });
}

KX2_EXPORT BOOL StrokeAndFillPath(HDC hdc) {
  return WithDc(hdc, FALSE, [](Dc& dc) -> BOOL {
    if (!HasClosedPath(dc)) return FALSE;
    Dc::DrawScope scope(dc);
    // The fill goes first, so the outline is drawn over its edge.
    FillCairoPath(dc, dc.path, dc.BrushPaint(dc.state.brush.get()));
    StrokeCairoPath(dc, dc.path);
    Discard(dc);
    return TRUE;
  });
}

KX2_EXPORT BOOL FlattenPath(HDC hdc) {
  return WithDc(hdc, FALSE, [](Dc& dc) -> BOOL {
    if (!HasClosedPath(dc)) return FALSE;
    // The flattened path stays ended and unused, ready for the other calls that take a path.
    dc.path = Flattened(dc.path);
    return TRUE;
  });
}

KX2_EXPORT BOOL SelectClipPath(HDC hdc, int mode) {
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    // The mode is checked before the path, so a bad mode leaves the path in place.
    if (mode < RGN_AND || mode > RGN_COPY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (!HasClosedPath(dc)) return FALSE;
    const Rects region = PathRegion(dc);
    if (mode == RGN_COPY) {
      dc.state.clip = region;
    } else {
      // With no clip set, the DC's whole area stands for it, so RGN_AND with no clip gives the
      // path's region within the DC's bounds.
      const Rects current = dc.state.clip ? *dc.state.clip : RectRegion(dc.Bounds());
      dc.state.clip = CombineRegions(current, region, mode);
    }
    Discard(dc);
    return TRUE;
  });
}

KX2_EXPORT HRGN PathToRegion(HDC hdc) {
  return WithDc(hdc, HRGN{}, [](Dc& dc) -> HRGN {
    if (!HasClosedPath(dc)) return nullptr;
    // The new region's handle goes to the caller, and the path is used up.
    auto region = std::make_shared<Region>();
    region->rects = PathRegion(dc);
    Discard(dc);
    return InsertObject(region);
  });
}
