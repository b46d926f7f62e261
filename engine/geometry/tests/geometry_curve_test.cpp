/*
 * Checks the curve helpers on small inputs whose answers can be worked by hand: spline control
 * points, zigzag counts and sides, arc sweeps, Bezier end points and corner-cut rectangles. Zigzag
 * results are heap lists owned by PointList. The other helpers write into arrays that the test
 * supplies.
 */
#include "plastrum/geometry/CurveFlattening.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace geometry_curve_test {

using namespace Present::Geometry;

namespace {

struct PointList {
  PointF* points = nullptr;
  int count = 0;
  ~PointList() { FreePointList(points); }
};

// Perpendicular distance from p to the infinite line through a and b, found as the cross product
// of ab and ap divided by |ab|; a and b must therefore differ. Example: p (0, 1), a (0, 0), b (2,
// 0) gives |0 - 2| / 2 = 1.
float DistanceToLine(PointF p, PointF a, PointF b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return std::fabs(dy * (p.x - a.x) - dx * (p.y - a.y)) / std::hypot(dx, dy);
}

}  // namespace

TEST(GeometrySpline, ControlPointsOfCollinearAndTwoKnots) {
  const PointF knots[4] = {{0, 0}, {1, 2}, {3, 6}, {4, 8}};
  PointF first[3], second[3];
  ASSERT_TRUE(BezierSplineControlPoints(knots, 4, first, second));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(DistanceToLine(first[i], knots[0], knots[3]), 0, 1e-5) << i;
    EXPECT_NEAR(DistanceToLine(second[i], knots[0], knots[3]), 0, 1e-5) << i;
  }
  // A smooth spline: the tangent is continuous at the inner knots.
  const PointF curve[3] = {{0, 0}, {5, 5}, {10, 0}};
  PointF f2[2], s2[2];
  ASSERT_TRUE(BezierSplineControlPoints(curve, 3, f2, s2));
  // BezierSplineControlPoints sets second[i] to 2 * k[i+1] - first[i+1], which makes each inner
  // knot the midpoint of its two neighbouring control points.
  EXPECT_NEAR(curve[1].x - s2[0].x, f2[1].x - curve[1].x, 1e-5);
  EXPECT_NEAR(curve[1].y - s2[0].y, f2[1].y - curve[1].y, 1e-5);

  PointF f1[1], s1[1];
  const PointF line[2] = {{0, 0}, {3, 6}};
  // Two knots take the straight branch: first = (2 * (0, 0) + (3, 6)) / 3 = (1, 2) and second =
  // ((0, 0) + 2 * (3, 6)) / 3 = (2, 4).
  ASSERT_TRUE(BezierSplineControlPoints(line, 2, f1, s1));
  EXPECT_FLOAT_EQ(f1[0].x, 1);
  EXPECT_FLOAT_EQ(f1[0].y, 2);
  EXPECT_FLOAT_EQ(s1[0].x, 2);
  EXPECT_FLOAT_EQ(s1[0].y, 4);
  EXPECT_FALSE(BezierSplineControlPoints(line, 1, f1, s1));
}

TEST(GeometryZigzag, StepCountsAndAlternation) {
  struct Case {
    float length, step;
    int points;
  };
  // Steps per segment are even and at least 2: 10/3 -> 3 -> 4; 10/20 -> 0 -> 2.
  const Case cases[] = {{10, 3, 5}, {10, 20, 3}, {10, 2.5f, 5}, {10, 1, 11}};
  // The other two cases: 10 / 2.5 gives 4 steps and 5 points, and 10 / 1 gives 10 steps and 11
  // points, since the point count is the steps plus one.
  for (const Case& c : cases) {
    const PointF line[2] = {{0, 0}, {c.length, 0}};
    PointList z;
    z.points = ZigzagPolyline(line, 2, c.step, 1, false, z.count);
    ASSERT_NE(z.points, nullptr);
    EXPECT_EQ(z.count, c.points) << c.step;
    for (int i = 0; i < z.count; ++i) EXPECT_FLOAT_EQ(std::fabs(z.points[i].y), i % 2 == 0 ? 0 : 1) << i;
    EXPECT_EQ(z.points[z.count - 1], line[1]);
  }

  const PointF l[3] = {{0, 0}, {10, 0}, {10, 10}};
  PointList on;
  // Both segments are 10 long with step 3, so each has 4 steps and the list has 1 + 4 + 4 = 9
  // points. startOnOffset makes the offset the base, so the list starts at (0, 1) and ends at x =
  // 9, with side 1 inside the left turn.
  on.points = ZigzagPolyline(l, 3, 3, 1, true, on.count);
  ASSERT_NE(on.points, nullptr);
  EXPECT_EQ(on.count, 9);
  EXPECT_NEAR(on.points[0].y, 1, 1e-5);  // starts on the offset line
  EXPECT_NEAR(on.points[8].x, 9, 1e-5);
}

TEST(GeometryZigzag, AroundMidlineSwingsBetweenBothEdges) {
  const PointF line[2] = {{0, 0}, {8, 0}};
  PointList z;
  z.points = ZigzagAroundMidline(line, 2, 2, 4, z.count);
  ASSERT_NE(z.points, nullptr);
  // Length 8 over step 2 gives 4 steps and 5 points. Even points sit on the midline at 4 / 2 = 2,
  // and odd ones sit on the given line (0) and the far edge (4) in turn.
  ASSERT_EQ(z.count, 5);
  const float wantY[5] = {2, 0, 2, 4, 2};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(z.points[i].y, wantY[i]) << i;
}

TEST(GeometryZigzag, RefusesBadSteps) {
  const PointF line[3] = {{0, 0}, {10, 0}, {10, 10}};
  // Every bad step except 1e-30 fails ValidInput; 1e-30 passes it and is refused by SegmentSteps,
  // since 10 / 1e-30 is over kMaxZigzagPoints.
  const float bad[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       1e-30f};
  for (float step : bad) {
    int count = -1;
    EXPECT_EQ(ZigzagPolyline(line, 3, step, 1, false, count), nullptr) << step;
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ZigzagAroundMidline(line, 3, step, 1, count), nullptr) << step;
  }
  int count = -1;
  EXPECT_EQ(ZigzagPolyline(line, 1, 1, 1, false, count), nullptr);
  const PointF huge[2] = {{0, 0}, {3e38f, 3e38f}};
  // SegmentSteps takes the length in double, about 4.2e38, which stays finite, and the quotient
  // over step 1 then fails the cap test.
  EXPECT_EQ(ZigzagPolyline(huge, 2, 1, 1, false, count), nullptr);
  const PointF nan[2] = {{0, 0}, {NAN, 1}};
  EXPECT_EQ(ZigzagPolyline(nan, 2, 1, 1, false, count), nullptr);
}

TEST(GeometryArc, SweepsOfAnyLength) {
  const PointF centre{0, 0}, p1{10, 0}, p2{0, 10};
  std::vector<PointF> out(400, PointF{-7, -7});
  // Points advance in 3-degree steps: 90 degrees gives 30 points, the last at 87. A 2-degree sweep
  // yields none, so out keeps its filler.
  EXPECT_EQ(FlattenArc(centre, out.data(), p2, p1, 0, 2), 0);
  EXPECT_EQ(out[0], (PointF{-7, -7}));

  ASSERT_EQ(FlattenArc(centre, out.data(), p2, p1, 0, 90), 30);
  EXPECT_FLOAT_EQ(out[0].x, 10);
  EXPECT_FLOAT_EQ(out[29].x, 10 * CosDegrees(87));
  EXPECT_FLOAT_EQ(out[29].y, 10 * SinDegrees(87));

  // Full circles and beyond: every point lies on the circle, the second turn repeats the first.
  ASSERT_EQ(FlattenArc(centre, out.data(), p2, p1, 300, 720), 240);
  for (int i = 0; i < 240; ++i) EXPECT_NEAR(std::hypot(out[i].x, out[i].y), 10, 1e-4) << i;
  // 720 degrees at 3 degrees a point is 240 points; point 120 is one full turn after point 0 and
  // must match it exactly.
  EXPECT_EQ(out[0], out[120]);

  // A negative sweep runs clockwise from the start.
  ASSERT_EQ(FlattenArc(centre, out.data(), p2, p1, 0, -9), 3);
  EXPECT_FLOAT_EQ(out[1].y, 10 * SinDegrees(-3));
  EXPECT_LT(out[1].y, 0);
}

TEST(GeometryBezier, EndsAndAliasing) {
  PointF out[2];
  FlattenCubicBezier(2, {1, 2}, {3, 9}, {7, -4}, {10, 5}, out);
  EXPECT_EQ(out[0], (PointF{1, 2}));
  EXPECT_NEAR(out[1].x, 10, 1e-5);
  EXPECT_NEAR(out[1].y, 5, 1e-5);

  // The start point may live in the output list itself.
  std::vector<PointF> list(11);
  list[0] = PointF{0, 0};
  // Point 5 of 11 is at t = 0.5: 0.25 * (0, 0) + 0.5 * (5, 10) + 0.25 * (10, 0) = (5, 5).
  FlattenQuadraticBezier(11, list[0], {5, 10}, {10, 0}, list.data());
  EXPECT_EQ(list[0], (PointF{0, 0}));
  EXPECT_NEAR(list[5].x, 5, 1e-5);
  EXPECT_NEAR(list[5].y, 5, 1e-5);
  EXPECT_NEAR(list[10].x, 10, 1e-4);

  PointF one[1];
  FlattenCubicBezier(1, {4, 4}, {0, 0}, {0, 0}, {9, 9}, one);
  EXPECT_EQ(one[0], (PointF{4, 4}));
}

TEST(GeometryCorners, CutOutline) {
  PointF out[8];
  ASSERT_TRUE(RectCornerOutline({0, 0, 10, 20}, out, 0));
  const PointF corners[8] = {{0, 0}, {10, 0}, {10, 0}, {10, 20}, {10, 20}, {0, 20}, {0, 20}, {0, 0}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], corners[i]) << i;

  // Ratio 0.5 on a 10 by 10 square cuts 5 along each edge, so neighbouring cuts meet at the edge
  // midpoints.
  ASSERT_TRUE(RectCornerOutline({0, 0, 10, 10}, out, 0.5f));
  EXPECT_EQ(out[0], (PointF{5, 0}));
  EXPECT_EQ(out[1], (PointF{5, 0}));
  EXPECT_EQ(out[2], (PointF{10, 5}));
  EXPECT_EQ(out[7], (PointF{0, 5}));

  // Wide rectangle: corners cut by ratio times the shorter side (the height) along both edges.
  ASSERT_TRUE(RectCornerOutline({0, 0, 40, 10}, out, 0.2f));
  for (const PointF& p : out) {
    const bool onVertical = p.x == 0 || p.x == 40;
    const bool onHorizontal = p.y == 0 || p.y == 10;
    EXPECT_TRUE(onVertical != onHorizontal);
    if (onVertical) {
      EXPECT_TRUE(std::fabs(p.y - 2) < 1e-5 || std::fabs(p.y - 8) < 1e-5) << p.y;
    } else {
      EXPECT_TRUE(std::fabs(p.x - 2) < 1e-5 || std::fabs(p.x - 38) < 1e-5) << p.x;
    }
  }

  // Ratio 0.5 was accepted above; 0.6, a negative ratio and NaN are refused.
  EXPECT_FALSE(RectCornerOutline({0, 0, 10, 10}, out, 0.6f));
  EXPECT_FALSE(RectCornerOutline({0, 0, 10, 10}, out, -0.1f));
  EXPECT_FALSE(RectCornerOutline({0, 0, 10, 10}, out, NAN));
}

}  // namespace geometry_curve_test
