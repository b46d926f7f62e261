// What the shape-format model reaches through the engine: the module-wide engine pointer,
// the option that carries the binary-data store, the mapper and style-cache makers.
#include <plastrum/format/ArchiveStream.h>
#include <plastrum/format/PresentEngine.h>
#include <plastrum/format/PresentUnknown.h>

#include <gtest/gtest.h>

#include <vantorel/testkit_bindata.h>
#include <vantorel/testkit_mapper.h>

#include "format_test_support.h"

namespace format_engine_test {

namespace {

// Holds the outer mapper context that MakeMapper last received, so the test can check that the
// engine passes its argument through unchanged.
IKx2ShapeMapperCtx* g_outerSeen = nullptr;
// These counters grow over the whole process and nothing resets them, so the exact counts checked
// below assume each test body runs once.
int g_mappersDestroyed = 0;
int g_cachesMade = 0, g_cachesDestroyed = 0;
// A fixed non-null address that this file only compares, so DestroyCache can tell whether it got
// back exactly the pointer MakeCache returned.
StyleCache* const kFakeCache = reinterpret_cast<StyleCache*>(0x1000);

// Installed through SetShapeMapperMaker. It returns the outer pointer reinterpreted, so its result
// is non-null whenever outer is.
IKx2SubShapeMapperCtx* MakeMapper(IKx2ShapeMapperCtx* outer) {
  g_outerSeen = outer;
  return reinterpret_cast<IKx2SubShapeMapperCtx*>(outer);  // a stand-in pointer, never called
}
void DestroyMapper(IKx2SubShapeMapperCtx*) { ++g_mappersDestroyed; }
// A comma expression: it counts the call first, then yields kFakeCache.
StyleCache* MakeCache() { return ++g_cachesMade, kFakeCache; }
// Adds one only when handed kFakeCache, so a destroy with any other pointer leaves the count
// unchanged.
void DestroyCache(StyleCache* cache) { g_cachesDestroyed += cache == kFakeCache; }

TEST(FormatEngine, TheEnginePointerLivesBetweenCreateAndDestroy) {
  EXPECT_EQ(Present::GetPresentEngine(), nullptr);
  EXPECT_EQ(Present::GetBinDataStore(), nullptr);
  Present::DestroyPresentEngineObject();  // nothing to destroy

  // Clearing the cache maker only around creation, then restoring it, means this engine gets no
  // style cache whatever other tests registered. The null GetStyleCache check relies on this.
  const auto registeredCache = Present::SetStyleCacheMaker({});
  CPresentEngine* engine = Present::CreatePresentEngineObject();
  Present::SetStyleCacheMaker(registeredCache);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(Present::GetPresentEngine(), engine);
  EXPECT_EQ(Present::GetStyleCache(), nullptr);  // no cache maker registered
  EXPECT_EQ(Present::GetBinDataStore(), nullptr);

  vantorel::testkit::BinDataKit store;
  // The option word carries the store pointer cast to LONG_PTR. Passing 0 afterwards clears the
  // store the getter reports.
  engine->SetOption(reinterpret_cast<LONG_PTR>(store.store()));
  EXPECT_EQ(Present::GetBinDataStore(), store.store());
  engine->SetOption(0);
  EXPECT_EQ(Present::GetBinDataStore(), nullptr);

  Present::DestroyPresentEngineObject();
  EXPECT_EQ(Present::GetPresentEngine(), nullptr);
  // A second destroy, after the pointer is already null, must be accepted.
  Present::DestroyPresentEngineObject();
}

TEST(FormatEngine, MappersAndTheStyleCacheComeFromTheirMakers) {
  CPresentEngine bare;
  vantorel::testkit::OuterMapperKit outer;
  // With no mapper maker, NewShapeMapper yields null and FreeShapeMapper accepts null. The earlier
  // maker is put back before the counting makers go in.
  const auto registeredMapper = Present::SetShapeMapperMaker({});
  EXPECT_EQ(bare.NewShapeMapper(outer.mapper()), nullptr);  // no maker: no mapper
  bare.FreeShapeMapper(nullptr);
  Present::SetShapeMapperMaker(registeredMapper);

  // Each setter returns the previous maker pair. Both are restored at the end so later tests see
  // the registration they had before.
  const auto previousMapper = Present::SetShapeMapperMaker({&MakeMapper, &DestroyMapper});
  const auto previousCache = Present::SetStyleCacheMaker({&MakeCache, &DestroyCache});
  {
    // The engine is scoped so its destructor runs before the counters are checked. The cache is
    // made at construction and destroyed with the engine.
    CPresentEngine engine;
    EXPECT_EQ(engine.GetPresentation().GetStyleCache(), kFakeCache);
    IKx2SubShapeMapperCtx* mapper = engine.NewShapeMapper(outer.mapper());
    EXPECT_EQ(g_outerSeen, outer.mapper());
    engine.FreeShapeMapper(mapper);
    // Freeing null must not reach DestroyMapper, so two frees still count one destruction.
    engine.FreeShapeMapper(nullptr);
    EXPECT_EQ(g_mappersDestroyed, 1);
  }
  EXPECT_EQ(g_cachesMade, 1);
  EXPECT_EQ(g_cachesDestroyed, 1);
  Present::SetShapeMapperMaker(previousMapper);
  Present::SetStyleCacheMaker(previousCache);
}

TEST(FormatEngine, InterfacesAnswerNoInterfaceAndCountNothing) {
  struct Value : CPresentUnknown<IUnknown> {};
  Value value;
  // out starts non-null so the test can see QueryInterface clear it on refusal.
  void* out = &value;
  // Even IID_IUnknown is refused. AddRef and Release both report 1, so this base does no lifetime
  // counting.
  EXPECT_EQ(value.QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(value.QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(value.AddRef(), 1u);
  EXPECT_EQ(value.Release(), 1u);
}

}  // namespace

namespace {

// The kit's store writes picture bytes into a record through the archive's stream and reads
// them back: equal data comes back as the identifier that holds it, with one more reference.
TEST(FormatEngine, BinaryDataTravelsThroughTheArchiveStream) {
  vantorel::testkit::BinDataKit kit;
  // Five bytes go into the kit's store, and their identifier is what the write is expected to
  // return.
  const uint16_t id = kit.AddData({7, 8, 9, 10, 11});
  Kx2::ValueBlock16 block{};
  uint32_t word = 0;
  const auto bytes = format_test::WriteArchive([&](CKx2DataBlock& ar) {
    ar.BeginRecord(998);
    ArchiveDataStream stream(ar);
    // TRUE selects writing. The store also fills word with the data length, 5, checked after the
    // archive closes.
    EXPECT_EQ(kit.store()->ExchangeData(&stream, id, &block, &word, TRUE), id);
    ar.EndRecord();
  });
  EXPECT_EQ(word, 5u);
  // Nine bytes are a 4-byte record header followed by the five data bytes.
  ASSERT_EQ(bytes.size(), 9u);

  format_test::ReadArchive reader(bytes);
  reader->OpenRecord(998);
  ArchiveDataStream stream(*reader);
  // Reading passes identifier 0, and the store answers with the identifier of the equal data it
  // already holds.
  EXPECT_EQ(kit.store()->ExchangeData(&stream, 0, &block, &word, FALSE), id);
  EXPECT_EQ(kit.RefCount(id), 1);
  // Giving back the reference the read added leaves the store empty, which the final
  // TotalReferences check relies on.
  EXPECT_TRUE(kit.store()->ReleaseData(id));

  // Data shorter than its word describes is refused.
  format_test::ReadArchive shortReader(bytes);
  shortReader->OpenRecord(998);
  ArchiveDataStream shortStream(*shortReader);
  uint32_t longer = 6;
  // A length word of 6 against five stored bytes makes the read return 0 and take no reference.
  EXPECT_EQ(kit.store()->ExchangeData(&shortStream, 0, &block, &longer, FALSE), 0u);
  EXPECT_EQ(kit.TotalReferences(), 0);
}

}  // namespace

}  // namespace format_engine_test
