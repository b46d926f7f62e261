// Painting and picking agree: a map placed far from the model's corner is painted into a
// 200 x 200 render with its content at the host's origin, and clicks on painted pixels of a
// branch, a topic's edge and a knob find what was painted there.
#include <gtest/gtest.h>

#include <cmath>

#include <plastrum/present/gesture/Tracer.h>

#include "present_dib_support.h"
#include "present_gesture_support.h"

namespace present_paint_pick_test {

namespace {

using Present::Drawing::Diagram;

// Hundredths of a point: the content's corner lies some 3 inches right and 2 down.
constexpr LONG kAtX = 20000, kAtY = 15000;
constexpr LONG kTopicW = 7200, kTopicH = 3600;  // 96 x 48 px

class PaintPick : public present_test::GestureFixture {
 protected:
  void SetUp() override {
    GestureFixture::SetUp();
    context_ = designer_->NewContext();
    context_->SetDevice(target_.dc());
    ASSERT_TRUE(canvas_->AttachContext(context_));
    const uint32_t style = present_test::SolidShape(0xFFFFFFFFu, 0xFF000000u, 150);
    topic_ = Sync(canvas_, 402, kTopicW, kTopicH, {}, nullptr, LONG(style));
    const std::vector<POINT> line = {{kTopicW, 1800}, {9000, 1800}, {10800, 1800}, {12600, 1800}};
    branch_ = Sync(canvas_, 100, 0, 0, line);
    ASSERT_TRUE(topic_ && branch_);
    ASSERT_TRUE(Place(canvas_, topic_, kAtX, kAtY, kTopicW, kTopicH));
    ASSERT_TRUE(Place(canvas_, branch_, kAtX, kAtY, 0, 0, line));
  }
  void TearDown() override {
    designer_->FreeContext(context_);
    GestureFixture::TearDown();
  }

  // Paints the map with the content's corner 20 px in from the render's corner.
  void Paint() {
    PresentViewInfo view{};
    view.originX = view.originY = 1500;
    view.extentX = view.extentY = 15000;
    ASSERT_TRUE(canvas_->PaintView(&view));
  }
  bool Inked(int x, int y) const { return target_.At(x, y) != 0xFFFFFFu; }
  // The first painted pixel of the row from the left, or -1.
  int FirstInkInRow(int y, int from) const {
    for (int x = from; x < 200; ++x)
      if (Inked(x, y)) return x;
    return -1;
  }

  present_test::WhiteDib<200> target_;
  IPresentContext* context_ = nullptr;
  PresentNode topic_ = nullptr;
  PresentNode branch_ = nullptr;
};

TEST_F(PaintPick, ClicksOnPaintedPixelsHitWhatWasPaintedThere) {
  Paint();
  // The topic's left edge, on its middle row, near the render's left (not 266 px right,
  // where the model puts it).
  const int middle = 20 + 24;
  const int edge = FirstInkInRow(middle, 0);
  ASSERT_GE(edge, 10);
  ASSERT_LT(edge, 40);
  // The branch, beyond the topic's right edge on the same row.
  const int branchX = edge + 96 + 30;
  ASSERT_TRUE(Inked(branchX, middle));

  IPresentMotion* general = Motion(1);
  gesture_->SetMotion(general, 0);
  Route(513, edge, middle);
  EXPECT_EQ(general->GetTarget(), topic_);
  const BYTE edgeKind = general->GetHitKind();
  EXPECT_TRUE(edgeKind == 7 || edgeKind == 6) << int(edgeKind);  // the stroke, or just inside it
  Route(513, branchX, middle);
  EXPECT_EQ(general->GetTarget(), branch_);
  Route(513, edge + 48, middle);  // the topic's inside
  EXPECT_EQ(general->GetTarget(), topic_);
  EXPECT_EQ(general->GetHitKind(), 6);
  Route(513, 190, 190);  // painted nothing
  EXPECT_EQ(general->GetTarget(), nullptr);
}

TEST_F(PaintPick, AKnobIsFoundWhereItIsPainted) {
  ASSERT_TRUE(canvas_->SetObjectSelected(topic_, 1));
  topic_->flags |= 0x800;  // the frame and its knobs
  Paint();
  // Knob 2, the bottom-right corner: the topic's last inked column and row on its frame.
  const int middle = 20 + 24;
  const int left = FirstInkInRow(middle, 0);
  ASSERT_GT(left, 0);
  const int right = left + 96, bottom = 20 + 48;
  bool inked = false;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) inked |= Inked(right + dx, bottom + dy);
  ASSERT_TRUE(inked) << "no knob painted at the corner";

  IPresentMotion* editor = Motion(2);
  gesture_->SetMotion(editor, 0);
  Route(512, right, bottom);
  EXPECT_EQ(editor->GetHandlerState(), 5);
  EXPECT_EQ(editor->GetHitKind(), 3);
  EXPECT_EQ(editor->GetHitIndex(), 2);
  EXPECT_EQ(editor->GetTarget(), topic_);
}

TEST_F(PaintPick, PicksUseTheOriginOfTheLastPaint) {
  Paint();
  const Present::Drawing::ViewRecord& view = canvas_->Drawing()->view;
  const Present::Drawing::PointF painted = view.paintOrigin;
  // The host moves its origin without painting again: the pixels still show the last paint.
  PresentViewInfo moved{};
  moved.originX = moved.originY = 9000;
  canvas_->SetView(&moved);
  EXPECT_EQ(view.HitOrigin().x, painted.x);
  IPresentMotion* general = Motion(1);
  gesture_->SetMotion(general, 0);
  const int middle = 20 + 24;
  Route(513, FirstInkInRow(middle, 0) + 48, middle);
  EXPECT_EQ(general->GetTarget(), topic_);
}

}  // namespace

}  // namespace present_paint_pick_test
