// The engine library (with the drawing libraries under it) loaded, used, unloaded and
// loaded again: the second load makes and frees a canvas as the first did, and all three go.
#include <gtest/gtest.h>

#include <plastrum/format/PresentEngine.h>
#include <plastrum/present/designer/Designer.h>

#include "module_loading.h"

namespace engine_load_test {

namespace {

using CreateEngineFn = IPresentEngine* (*)();
using GetEngineFn = IPresentEngine* (*)();
using DestroyEngineFn = void (*)();

TEST(EngineLoading, MakesACanvasUnloadsAndMakesOneAgain) {
  if (loading::RunsInParent()) return;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    loading::Module engine("libPlastrum.so");
    ASSERT_TRUE(engine) << GetLastError();
    auto create = engine.Export<CreateEngineFn>("CreatePresentEngine");
    auto get = engine.Export<GetEngineFn>("VtlGetPresentEngine");
    auto destroy = engine.Export<DestroyEngineFn>("DestroyPresentEngine");
    ASSERT_TRUE(create && get && destroy);
    EXPECT_EQ(get(), nullptr);  // no engine of the earlier load survives it
    IPresentEngine* made = create();
    ASSERT_TRUE(made);
    IPresentDesigner* designer = made->GetDesigner();
    ASSERT_TRUE(designer);
    IPresentCanvas* canvas = designer->NewCanvas();
    EXPECT_TRUE(canvas);
    if (canvas) {
      EXPECT_TRUE(designer->FreeCanvas(canvas));
    }
    // The default shape comes from the fixed entries of the format tables.
    CPresentShape* shape = made->NewShape(nullptr);
    EXPECT_TRUE(shape);
    if (shape) made->FreeShape(shape);
    destroy();
    engine.Free();
    for (const char* file : {"libPlastrum.so", "libLuminar.so", "libSketchery.so", "libBasalt.so"})
      EXPECT_FALSE(loading::Mapped(file)) << file;
  }
}

}  // namespace

}  // namespace engine_load_test
