// The engine's slots and its shape handler, over the module's tables.
#include <gtest/gtest.h>

#include <plastrum/format/PresentEngine.h>
#include <plastrum/format/PresentLine.h>
#include <plastrum/format/PresentShape.h>
#include <plastrum/format/ShapeHandler.h>
#include <plastrum/present/shell/module_lifecycle.h>
#include <plastrum/present/shell/present_exports.h>

namespace present_engine_slots_test {

namespace {

// Each test starts with no engine objects, a started module, a new engine and that engine's shape
// handler. TearDown destroys the engine objects and frees the handed-out shape objects, so
// HandedOutShapeObjects counts only the current test's.
class PresentEngineSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    Present::DestroyAllPresentEngineObjects();
    if (!Present::IsModuleStarted()) {
      Present::StopModule();
      ASSERT_EQ(Present::StartModule(), 0);
    }
    engine_ = CreatePresentEngine();
    ASSERT_NE(engine_, nullptr);
    handler_ = engine_->GetShapeHandler();
    ASSERT_NE(handler_, nullptr);
  }
  void TearDown() override {
    Present::DestroyAllPresentEngineObjects();
    Present::FreeHandedOutShapeObjects();
  }

  // A line of its own in the line table (one reference, the caller's).
  static uint16_t OwnLine(float width) {
    // The standard entry with a changed width is interned as an entry of its own. Its id must be 2
    // or more, past the fixed entries 0 and 1.
    CPresentLine line = CPresentLine::StandardEntry();
    line.v.width = width;
    const int32_t id = PresentLineTable().Intern(line);
    EXPECT_GE(id, 2);
    return static_cast<uint16_t>(id);
  }
  static int32_t LineRefs(uint16_t id) { return PresentLineTable().GetEntry(id)->refCount; }
  static int32_t ShapeRefs(int32_t id) { return PresentShapeTable().GetEntry(static_cast<uint32_t>(id))->refCount; }

  IPresentEngine* engine_ = nullptr;
  IPresentShapeHandler* handler_ = nullptr;
};

// Each engine has its own designer, and the handler's reserved slots return 0 and false. SetOption
// stores a value that GetOption returns, and the option is put back to 0 at the end.
TEST_F(PresentEngineSlots, PartsAreTheEnginesOwn) {
  EXPECT_NE(engine_->GetDesigner(), nullptr);
  EXPECT_NE(engine_->GetColorCtx(), nullptr);
  EXPECT_EQ(engine_->GetShapeHandler(), handler_);
  IPresentEngine* second = CreatePresentEngine();
  EXPECT_NE(second->GetDesigner(), engine_->GetDesigner());
  EXPECT_EQ(handler_->Reserved3(), 0);
  EXPECT_FALSE(handler_->Reserved4(42));
  engine_->SetOption(0x1234);
  EXPECT_EQ(static_cast<CPresentEngine*>(engine_)->GetOption(), 0x1234);
  engine_->SetOption(0);
}

// OwnLine leaves 1 reference, and Assign into source makes 2. NewShape copies the shape and takes
// a third, and FreeShape gives it back, leaving 2. Freeing twice, freeing a shape the engine never
// handed out, or freeing null changes nothing.
TEST_F(PresentEngineSlots, NewShapeCopiesWithReferencesAndFreeShapeGivesThemBack) {
  const uint16_t line = OwnLine(7001);
  CPresentShape source;
  PresentLineTable().Assign(source.v.lineID, line);
  EXPECT_EQ(LineRefs(line), 2);

  CPresentShape* copy = engine_->NewShape(&source);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->v.lineID, line);
  EXPECT_EQ(LineRefs(line), 3);

  CPresentShape* fresh = engine_->NewShape(nullptr);
  ASSERT_NE(fresh, nullptr);
  const ShapeIds none{};
  // A shape made from null has ids byte-equal to a value-initialised ShapeIds.
  EXPECT_EQ(0, memcmp(&fresh->v, &none, sizeof none));

  engine_->FreeShape(copy);
  EXPECT_EQ(LineRefs(line), 2);
  engine_->FreeShape(copy);     // already given back: ignored
  engine_->FreeShape(&source);  // never handed out: ignored, not deleted
  engine_->FreeShape(nullptr);
  EXPECT_EQ(LineRefs(line), 2);
  engine_->FreeShape(fresh);
  EXPECT_EQ(Present::HandedOutShapeObjects(), 0);
  PresentLineTable().Release(line);
}

// NewShapeCtx copies the given shape, so the context's shape carries the same line id.
// CloneShapeCtx makes a distinct context around an equal shape. A context made elsewhere is
// neither cloned nor freed.
TEST_F(PresentEngineSlots, ShapeContextsCloneAndFreeOnlyWhatTheEngineMade) {
  EXPECT_EQ(engine_->CloneShapeCtx(nullptr), nullptr);
  IPresentShapeCtx* context = engine_->NewShapeCtx(nullptr);
  ASSERT_NE(context, nullptr);
  const uint16_t line = OwnLine(7002);
  CPresentShape shape;
  PresentLineTable().Assign(shape.v.lineID, line);
  IPresentShapeCtx* fromShape = engine_->NewShapeCtx(&shape);
  ASSERT_NE(fromShape, nullptr);
  EXPECT_EQ(static_cast<CPresentShape*>(fromShape->GetShape())->v.lineID, line);

  IPresentShapeCtx* clone = engine_->CloneShapeCtx(fromShape);
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, fromShape);
  EXPECT_EQ(static_cast<CPresentShape*>(clone->GetShape())->v.lineID, line);

  CPresentShapeCtx foreign;
  EXPECT_EQ(engine_->CloneShapeCtx(&foreign), nullptr);  // not made here: never read through
  engine_->FreeShapeCtx(&foreign);                       // ignored

  // The three handed out are context, fromShape and clone; the stack-made foreign context is not
  // counted.
  EXPECT_EQ(Present::HandedOutShapeObjects(), 3);
  // Contexts belong to their holder, not to the engine: they outlive it.
  DestroyPresentEngine();
  EXPECT_EQ(Present::HandedOutShapeObjects(), 3);
  // A later engine can free them, and the second free of clone is ignored, which brings the count
  // to 0.
  IPresentEngine* next = CreatePresentEngine();
  next->FreeShapeCtx(context);
  next->FreeShapeCtx(fromShape);
  next->FreeShapeCtx(clone);
  next->FreeShapeCtx(clone);
  EXPECT_EQ(Present::HandedOutShapeObjects(), 0);
  PresentLineTable().Release(line);
}

// Entries 0 and 1 are fixed: AddRef and Release leave entry 1's count unchanged, and an id past
// the table reads entry 0. Interning an equal value returns the same id with one more reference.
// Releasing to zero gives the entry's line reference back, and releases never go below zero.
TEST_F(PresentEngineSlots, HandlerCountsEntriesButNeverTheFixedOnes) {
  for (int32_t id : {0, 1, -1}) {
    SCOPED_TRACE(id);
    // Only entry 1's count is compared; ids 0 and -1 just have to pass through the calls.
    const int32_t before = id == 1 ? ShapeRefs(1) : 0;
    handler_->AddRefShape(id);
    handler_->ReleaseShape(id);
    handler_->ReleaseShape(id);
    if (id == 1) {
      EXPECT_EQ(ShapeRefs(1), before);
    }
  }
  EXPECT_EQ(handler_->GetShape(0x7FFFFFFF), handler_->GetShape(0));  // beyond the table: entry 0
  EXPECT_EQ(handler_->InternShape(nullptr), -1);

  const uint16_t line = OwnLine(7003);
  CPresentShape value;
  PresentLineTable().Assign(value.v.lineID, line);
  const int32_t id = handler_->InternShape(&value);
  ASSERT_GE(id, 2);
  EXPECT_EQ(handler_->InternShape(&value), id);  // the equal entry, one more reference
  EXPECT_EQ(ShapeRefs(id), 2);
  EXPECT_EQ(LineRefs(line), 3);  // ours, the value's, the entry's
  handler_->AddRefShape(id);
  EXPECT_EQ(ShapeRefs(id), 3);
  for (int i = 0; i < 3; ++i) handler_->ReleaseShape(id);
  EXPECT_EQ(ShapeRefs(id), 0);
  EXPECT_EQ(LineRefs(line), 2);  // the cleared entry gave its line back
  handler_->ReleaseShape(id);    // never below zero
  EXPECT_EQ(ShapeRefs(id), 0);
  value.Clear();
  PresentLineTable().Release(line);
}

// NewShapeSlot reserves an entry past the fixed ones and marks it tentative. ReplaceShape fills a
// tentative slot once and returns its id. After that it returns -1 for that slot, and also for a
// null value.
TEST_F(PresentEngineSlots, TentativeSlotsAreFilledByReplace) {
  const int32_t slot = handler_->NewShapeSlot();
  ASSERT_GE(slot, 2);
  EXPECT_TRUE(handler_->GetShape(slot)->IsTentative());
  CPresentShape value;
  value.SetDefault(1);
  EXPECT_EQ(handler_->ReplaceShape(slot, &value), slot);
  EXPECT_FALSE(handler_->GetShape(slot)->IsTentative());
  EXPECT_EQ(handler_->ReplaceShape(slot, &value), -1);  // no longer tentative
  EXPECT_EQ(handler_->ReplaceShape(slot, nullptr), -1);
  handler_->ReleaseShape(slot);
}

}  // namespace

}  // namespace present_engine_slots_test
