// The rectangle a radial or rectangular gradient fills for a figure's bounds and direction.
#include <plastrum/present/painting/RadialLayout.h>

#include <cmath>

namespace Present::Rendering {

// Works from the diagonal d of the bounds, so a circle of radius d about any corner of b reaches
// the opposite corner. Direction 2 centres the result on b. Every other direction builds a
// rectangle around a corner of b. Example: b = {0,0,3,4} with direction 2 and ellipse gives d = 5
// and {-1,-0.5,5,5}.
NativeRectF RadialLayoutRect(const NativeRectF& b, uint8_t direction, bool ellipse) {
  const float d = static_cast<float>(std::hypot(b.width, b.height));
  if (direction == 2) {
    if (!ellipse) return b;
    return {b.x + b.width / 2 - d / 2, b.y + b.height / 2 - d / 2, d, d};
  }
  NativeRectF r{b.x, b.y, 2 * b.width, 2 * b.height};
  // The ellipse form is a square of side 2d centred on (x+width, y+height). That is the same
  // centre as the 2w by 2h rectangle above, but its radius d reaches the far corner of b.
  if (ellipse) r = {b.x - (d - b.width), b.y - (d - b.height), 2 * d, 2 * d};
  // The shifts move the centre from the right edge to the left edge for directions 1 and 4, and
  // from the bottom edge to the top edge for directions 3 and 4.
  if (direction == 1 || direction == 4) r.x -= b.width;
  if (direction == 3 || direction == 4) r.y -= b.height;
  return r;
}

// Fills the path with an ellipse or a rectangle over rect, builds a path gradient brush from it
// and puts the centre point in the middle of rect. Returns false as soon as any step fails; the
// later steps are then skipped.
bool MakeRadialPathBrush(NativeBrush brush, const NativeRectF& rect, bool ellipse) {
  NativePath path = GetNativePath();
  if (!path) return false;
  bool ok = NativeCreateEmptyPath(path, 0) &&
            (ellipse ? NativePathAddEllipse(path, rect.x, rect.y, rect.width, rect.height)
                     : NativePathAddRectangle(path, rect.x, rect.y, rect.width, rect.height)) == kNativeOk &&
            NativeCreatePathGradientBrushFromPath(brush, path);
  if (ok) {
    const NativePointF centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
    ok = NativePathBrushSetCenterPoint(brush, &centre) == kNativeOk;
  }
  // Runs on success and failure alike, once a path was obtained.
  ReleaseNativePath(path);
  return ok;
}

}  // namespace Present::Rendering
