// The designer: its canvases and contexts, node slots and image services.
#include <gtest/gtest.h>

#include <cairo.h>
#include <memory>

#include <kx2/GdiCairo.h>
#include <plastrum/present/shell/present_context.h>

#include "present_canvas_support.h"
#include "present_image_support.h"

namespace present_designer_test {

using namespace Present::Drawing;

namespace {

class PresentDesigner : public present_test::EngineFixture {};

constexpr LONG kW = 7200, kH = 3600;

// FreeCanvas and CloneCanvas refuse a canvas made by another Presentation; the designer's own
// canvas is freed once, then refused like null, and CanvasCount goes from 1 back to 0.
TEST_F(PresentDesigner, CanvasesAreFreedOnceAndOnlyByTheirDesigner) {
  IPresentCanvas* canvas = designer_->NewCanvas();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(designer_->CanvasCount(), 1);
  Presentation other;
  IPresentCanvas* foreign = other.NewCanvas();
  EXPECT_FALSE(designer_->FreeCanvas(foreign));
  EXPECT_EQ(designer_->CloneCanvas(foreign), nullptr);
  EXPECT_TRUE(designer_->FreeCanvas(canvas));
  EXPECT_FALSE(designer_->FreeCanvas(canvas));  // already freed: never read
  EXPECT_FALSE(designer_->FreeCanvas(nullptr));
  EXPECT_EQ(designer_->CanvasCount(), 0);
  // The other designer's canvas ends with it.
}

// DeleteDiagram returns whether a canvas listed the node, but either way it marks a node it made
// as deleted and no longer alive; a Figure it never made is refused and left unmarked.
TEST_F(PresentDesigner, DeletingANodeNoCanvasListsLeavesItMarked) {
  PresentCanvas* canvas = NewCanvas();
  PresentNode node = Sync(canvas, 402, kW, kH);
  EXPECT_TRUE(designer_->IsDiagramAlive(node));
  // Taking the node off the canvas first means no list holds it when DeleteDiagram runs.
  ASSERT_TRUE(canvas->RemoveObject(node));
  EXPECT_FALSE(designer_->DeleteDiagram(node));
  EXPECT_EQ(node->deleted, 1);
  EXPECT_FALSE(designer_->IsDiagramAlive(node));
  Figure stranger;
  EXPECT_FALSE(designer_->DeleteDiagram(&stranger));
  EXPECT_EQ(stranger.deleted, 0);
  EXPECT_FALSE(designer_->IsDiagramAlive(nullptr));

  PresentNode listed = Sync(canvas, 402, kW, kH);
  EXPECT_TRUE(designer_->DeleteDiagram(listed));
  EXPECT_FALSE(designer_->IsDiagramAlive(listed));
}

// NextDiagramPoint reads the cursor as a 1-based index into the node's sites: it writes that
// point, advances, and after the last one sets the cursor to 0. Any cursor outside 1 to the count
// writes (0, 0) and resets the cursor to 0.
TEST_F(PresentDesigner, DiagramPointsRunFromOneBackToZero) {
  PresentCanvas* canvas = NewCanvas();
  PresentNode node = Sync(canvas, 402, kW, kH);
  node->geometry->sites.items.clear();
  for (float x : {127.0f, 254.0f, 381.0f}) node->geometry->sites.Add(PointF{x, 2 * x});
  EXPECT_TRUE(designer_->HasDiagramPoints(node));
  EXPECT_EQ(designer_->GetDiagramPointCount(node), 3);
  POINT p{9, 9};
  LONG cursor = 1;
  for (LONG expected : {1, 2, 3}) {
    designer_->NextDiagramPoint(&p, node, &cursor);
    // Sites 127, 254 and 381 come back as 1, 2 and 3, with y doubled, so each coordinate reads
    // back divided by 127.
    EXPECT_EQ(p.x, expected);
    EXPECT_EQ(p.y, 2 * expected);
  }
  EXPECT_EQ(cursor, 0);
  for (LONG start : {0, 4, -3}) {
    cursor = start;
    p = POINT{9, 9};
    designer_->NextDiagramPoint(&p, node, &cursor);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(cursor, 0);
  }
  cursor = 2;
  designer_->NextDiagramPoint(&p, nullptr, &cursor);
  EXPECT_EQ(cursor, 2);  // a null node leaves the cursor
  // A kind-100 node with a four-point frame and zero size reports no diagram points.
  PresentNode branch = Sync(canvas, 100, 0, 0, {{7200, 0}, {4800, 1800}, {2400, 1800}, {0, 3600}});
  EXPECT_FALSE(designer_->HasDiagramPoints(branch));
  EXPECT_EQ(designer_->GetDiagramPointCount(branch), 0);
}

// Sync with kind 401 yields a node whose Kind is 402. For that node SetPicFrameKind accepts 402
// and 405 and refuses 399 and 412. It also refuses a node synced directly as kind 402.
TEST_F(PresentDesigner, PictureFrameKindsChangeWithinTheTopicShapes) {
  PresentCanvas* canvas = NewCanvas();
  PresentNode frame = Sync(canvas, 401, kW, kH);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Kind(), 402u);
  const Geometry* built = frame->geometry.get();
  EXPECT_FALSE(designer_->SetPicFrameKind(frame, 399));
  EXPECT_FALSE(designer_->SetPicFrameKind(frame, 412));
  EXPECT_TRUE(designer_->SetPicFrameKind(frame, 402));
  EXPECT_EQ(frame->geometry.get(), built);  // same kind: no rebuild
  EXPECT_TRUE(designer_->SetPicFrameKind(frame, 405));
  EXPECT_EQ(frame->Kind(), 405u);
  PresentNode topic = Sync(canvas, 402, kW, kH);
  EXPECT_FALSE(designer_->SetPicFrameKind(topic, 405));
}

TEST_F(PresentDesigner, TextRectanglesForAShapeOrATextSize) {
  LONG out[6] = {};
  const PresentTextSize shape{kW, kH, 0};
  PresentTextRectRequest request{405, nullptr, &shape};  // text is the middle 0.6 of the width
  ASSERT_TRUE(designer_->GetTextRect(&request, out));
  EXPECT_EQ(out[0], kW);
  EXPECT_EQ(out[1], kH);
  // For kind 405 the text is 0.6 of 7200, which is 4320 wide, leaving (7200 - 4320) / 2 = 1440 on
  // each side.
  EXPECT_EQ(out[2], 1440);
  EXPECT_EQ(out[4], 4320);
  const PresentTextSize text{2160, 3600, 0};  // half the text width: half the shape
  request.text = &text;
  ASSERT_TRUE(designer_->GetTextRect(&request, out));
  // A 2160-wide text is half of 4320, so the shape halves too: 7200 becomes 3600, and out[4] is
  // the text's own 2160.
  EXPECT_EQ(out[0], 3600);
  EXPECT_EQ(out[4], 2160);
  // Kind 399 gets no text rectangle. A zero-height shape, a request with neither size, and no
  // request at all are also refused.
  request.kind = 399;
  EXPECT_FALSE(designer_->GetTextRect(&request, out));
  request.kind = 405;
  const PresentTextSize flat{kW, 0, 0};
  request.shape = &flat;  // a text rectangle without height cannot be scaled
  EXPECT_FALSE(designer_->GetTextRect(&request, out));
  request.shape = nullptr;
  request.text = nullptr;
  EXPECT_FALSE(designer_->GetTextRect(&request, out));
  EXPECT_FALSE(designer_->GetTextRect(nullptr, out));
}

// A canvas attaches a context only when the context has a device and this designer made it.
// FreeContext ignores a context made elsewhere. DetachRender succeeds once per attachment, and a
// freed context is refused afterwards.
TEST_F(PresentDesigner, ContextsAreTheDesignersOwn) {
  IPresentContext* context = designer_->NewContext();
  ASSERT_NE(context, nullptr);
  PresentContext foreign;
  designer_->FreeContext(&foreign);  // ignored
  IPresentCanvas* canvas = designer_->NewCanvas();
  EXPECT_FALSE(canvas->AttachContext(context));  // no device
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 50, 50);
  HDC dc = Kx2GdiCreateDcForSurface(surface);
  context->SetDevice(dc);
  foreign.SetDevice(dc);
  EXPECT_FALSE(canvas->AttachContext(&foreign));  // not made by this designer
  EXPECT_TRUE(canvas->AttachContext(context));
  EXPECT_TRUE(canvas->DetachRender());
  EXPECT_FALSE(canvas->DetachRender());
  designer_->FreeContext(context);
  EXPECT_FALSE(canvas->AttachContext(context));  // freed: never read
  DeleteDC(dc);
  cairo_surface_destroy(surface);
}

// Writes a 30 by 20 PNG in a temp folder and passes its path, as UTF-16 from WinPath, through the
// designer's image calls.
TEST_F(PresentDesigner, ImageSlotsGoThroughTheWrappers) {
  present_test::TempFolder folder;
  const std::string source = folder.File("picture.png");
  present_test::WritePng(source, 30, 20, {{0, 0, 30, 20, 0xFF00FF00}});
  const std::u16string path = present_test::WinPath(source);
  SIZE size{};
  ASSERT_TRUE(designer_->GetImageFileSize(path.c_str(), &size, 96, 96));
  EXPECT_EQ(size.cx, 30);
  EXPECT_EQ(size.cy, 20);
  // The size scales with resolution over 96: 192 horizontally doubles the width to 60, while 96
  // vertically keeps the height at 20.
  ASSERT_TRUE(designer_->GetImageFileSize(path.c_str(), &size, 192, 96));
  EXPECT_EQ(size.cx, 60);
  EXPECT_EQ(size.cy, 20);
  EXPECT_FALSE(designer_->GetImageFileSize(u"Z:\\no\\such.png", &size, 96, 96));
  EXPECT_TRUE(designer_->InitImaging(1, 2));
  EXPECT_NE(designer_->GetTypography(), nullptr);

  const LONG qualities[] = {0, 1, 2, 3, 4, 7};
  const int32_t modes[] = {0, 0, 1, 2, 3, 0};
  // Qualities 0 and 1 give mode 0, and 2 to 4 give modes 1 to 3. Quality 7, outside that range,
  // falls back to 0.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ResizeModeOfQuality(qualities[i]), modes[i]);

  const std::string target = folder.File("out.png");
  // Only the width of the written file is checked: 10 after resizing and 15 after converting.
  ASSERT_TRUE(designer_->ResizeImageFile(path.c_str(), present_test::WinPath(target).c_str(), 0x99, 10, 10, 4));
  EXPECT_EQ(present_test::ReadPng(target).width, 10);
  ASSERT_TRUE(designer_->ConvertImageFile(path.c_str(), present_test::WinPath(target).c_str(), 0x12, 15));
  EXPECT_EQ(present_test::ReadPng(target).width, 15);

  HBITMAP bitmap = designer_->LoadImageBitmap(path.c_str(), 12, 8, 0x0000FF);
  ASSERT_NE(bitmap, nullptr);
  const std::string saved = folder.File("saved.bmp");
  EXPECT_TRUE(designer_->SaveBitmapHandle(bitmap, present_test::WinPath(saved).c_str(), 0x11));
  DeleteObject(bitmap);
  HBITMAP handle = designer_->LoadImageHandle(path.c_str(), 0);
  ASSERT_NE(handle, nullptr);
  DeleteObject(handle);
}

}  // namespace

}  // namespace present_designer_test
