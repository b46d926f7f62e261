// Copying and resizing the frame (size, angle, adjust points) a shape is built from.
#include "plastrum/present/drawing/ShapeFrame.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace Present::Drawing {

// The points come from malloc in SetPoints, so they are released with free.
ShapeFrame::~ShapeFrame() { std::free(points); }

ShapeFrame::ShapeFrame(const ShapeFrame& other) : width(other.width), height(other.height), angle(other.angle) {
  // A copy that cannot get memory for the points has none rather than a shared array.
  SetPoints(other.points, other.PointCount());
}

// Self-assignment is skipped. If the copy cannot get memory, the frame ends up with no points
// instead of keeping its old ones.
ShapeFrame& ShapeFrame::operator=(const ShapeFrame& other) {
  if (this != &other) {
    width = other.width;
    height = other.height;
    angle = other.angle;
    if (!SetPoints(other.points, other.PointCount())) SetPoints(nullptr, 0);
  }
  return *this;
}

// The source is left with no points, so its destructor frees nothing that this frame now owns.
ShapeFrame::ShapeFrame(ShapeFrame&& other) noexcept
    : width(other.width),
      height(other.height),
      angle(other.angle),
      points(std::exchange(other.points, nullptr)),
      count(std::exchange(other.count, 0)) {}

ShapeFrame& ShapeFrame::operator=(ShapeFrame&& other) noexcept {
  if (this != &other) {
    std::free(points);
    width = other.width;
    height = other.height;
    angle = other.angle;
    points = std::exchange(other.points, nullptr);
    count = std::exchange(other.count, 0);
  }
  return *this;
}

// A null source or a count of 0 or less clears the points and succeeds. Otherwise the new block is
// filled before the old one is freed, so a failed allocation returns false and leaves the old
// points in place.
bool ShapeFrame::SetPoints(const ::Present::Geometry::PointF* source, int32_t n) {
  if (source == nullptr || n <= 0) {
    std::free(points);
    points = nullptr;
    count = 0;
    return true;
  }
  auto* copy = static_cast<::Present::Geometry::PointF*>(
      std::malloc(sizeof(::Present::Geometry::PointF) * static_cast<size_t>(n)));
  if (copy == nullptr) return false;
  std::memcpy(copy, source, sizeof(::Present::Geometry::PointF) * static_cast<size_t>(n));
  std::free(points);
  points = copy;
  count = n;
  return true;
}

// Sizes and angle are compared exactly. Points are compared bytewise, so 0 and -0 differ while
// equal NaN bit patterns match. The n == 0 check keeps memcmp away from null arrays.
bool FrameEqual(const ShapeFrame& a, const ShapeFrame& b) {
  if (a.width != b.width || a.height != b.height || a.angle != b.angle) return false;
  if (a.PointCount() != b.PointCount()) return false;
  const int32_t n = a.PointCount();
  return n == 0 || std::memcmp(a.points, b.points, sizeof(::Present::Geometry::PointF) * static_cast<size_t>(n)) == 0;
}

}  // namespace Present::Drawing
