/*
 * Checks the sketchery library's bitmap table through its public calls. Lookups return null before
 * StartupDrawing and after ShutdownDrawing, and they succeed in between for the six drawn ids.
 * Luminar's live image count rises by six on start-up and falls back to its baseline on shutdown.
 * A second test composites the green knob over magenta and compares a corner with the centre.
 */
#include <gtest/gtest.h>

#include "luminar/LuminarTesting.h"
#include "sketchery/Sketchery.h"

namespace sketchery_test {

TEST(Sketchery, BitmapsForItsIdsBetweenStartupAndShutdown) {
  // Only the change from this baseline counts, so images held elsewhere in the process do not
  // matter.
  const LONG images = LuminarLiveHandles(kLuminarImage);
  EXPECT_EQ(GetBitmapResource(3), nullptr);  // before start-up
  ASSERT_TRUE(StartupDrawing());
  for (LONG id : {1, 3, 4, 5, 10, 12}) {
    SketcheryBitmap* b = GetBitmapResource(id);
    ASSERT_NE(b, nullptr) << id;
    EXPECT_EQ(NativeImageGetType(b->image), 1);
    EXPECT_GE(NativeImageGetWidth(b->image), 7u);
    EXPECT_LE(NativeImageGetWidth(b->image), 9u);
    EXPECT_EQ(NativeImageGetHeight(b->image), NativeImageGetWidth(b->image));
  }
  // The ids beside and between the drawn ones, plus a negative one, have no bitmap.
  for (LONG id : {0, 2, 6, 11, 13, -1}) EXPECT_EQ(GetBitmapResource(id), nullptr) << id;
  EXPECT_EQ(LuminarLiveHandles(kLuminarImage), images + 6);
  CleanupResource();
  ShutdownDrawing();
  EXPECT_EQ(GetBitmapResource(4), nullptr);
  EXPECT_EQ(LuminarLiveHandles(kLuminarImage), images);
  // A second start draws them again.
  ASSERT_TRUE(StartupDrawing());
  EXPECT_NE(GetBitmapResource(12), nullptr);
  ShutdownDrawing();
}

TEST(Sketchery, KnobsDrawOpaqueInkOnATransparentGround) {
  ASSERT_TRUE(StartupDrawing());
  SketcheryBitmap* knob = GetBitmapResource(3);
  ASSERT_NE(knob, nullptr);
  // Composited over magenta: the centre is the knob's own colour, a corner the ground.
  HBITMAP bitmap = NativeBitmapGetHPBITMAP(knob->image, 0xFFFF00FF);
  ASSERT_NE(bitmap, nullptr);
  DIBSECTION section;
  ASSERT_EQ(GetObjectW(bitmap, sizeof section, &section), int(sizeof section));
  const uint32_t* bits = static_cast<const uint32_t*>(section.dsBm.bmBits);
  const int w = section.dsBm.bmWidth;
  EXPECT_EQ(bits[0] & 0xFFFFFF, 0xFF00FFu);
  // Indexes rows w pixels long; for a 9-pixel knob the centre is pixel 4 * 9 + 4 = 40.
  EXPECT_NE(bits[(w / 2) * w + w / 2] & 0xFFFFFF, 0xFF00FFu);
  DeleteObject(bitmap);
  ShutdownDrawing();
}

}  // namespace sketchery_test
