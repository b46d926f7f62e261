// The test kit's own checks: each failure switch works, calls are recorded, and what a test
// leaves alive is reported.
#include <vantorel/object_census.h>
#include <vantorel/testing/leak_check.h>
#include <vantorel/testkit_bindata.h>
#include <vantorel/testkit_mapper.h>
#include <vantorel/testkit_property.h>
#include <vantorel/testkit_xml.h>

#include <gtest/gtest.h>

#include <plastrum/Kx2Archive.h>

namespace host_testkit_test {

namespace {

using namespace vantorel::testkit;

// Sets only type and i32; every other field stays zeroed from value-initialisation.
Kx2::PropertyValue IntValue(uint16_t type, int32_t v) {
  Kx2::PropertyValue value{};
  value.type = type;
  value.i32 = v;
  return value;
}

// Tests using this fixture run under HostLeakCheck's set-up and tear-down.
class HostTestKit : public vantorel::testing::HostLeakCheck {};

TEST_F(HostTestKit, PropertyObjectsKeepValuesChildrenAndArrays) {
  PropertyKit kit;
  IKx2PropertyObject* root = kit.root();
  ASSERT_TRUE(root->SetValue(0x7000, IntValue(6, 3)));
  Kx2::PropertyValue out{};
  ASSERT_TRUE(root->GetValue(0x7000, &out));
  EXPECT_EQ(out.type, 6);
  EXPECT_EQ(out.i32, 3);
  // An id never set reads back as false.
  EXPECT_FALSE(root->GetValue(0x7001, &out));

  // The child comes back with a reference the test gives up with Release. ClassCode reports the
  // class passed at creation, here 0x4004.
  IKx2PropertyObject* child = root->CreateChild(0x7001, 0x4004);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(PropertyKit::ClassCode(child), 0x4004u);
  child->Release();
  IKx2PropertyArray* array = root->CreateArray(0x7002, 2);
  ASSERT_NE(array, nullptr);
  EXPECT_TRUE(array->SetElement(1, IntValue(4, -9)));
  // An array made with 2 elements takes index 1 but refuses index 2, so indices run from 0 to 1.
  EXPECT_FALSE(array->SetElement(2, IntValue(4, 1)));
  array->Release();
  EXPECT_TRUE(root->HasValue(0x7001));
  EXPECT_TRUE(root->HasValue(0x7002));
  // HasValue counts the child at 0x7001 and the array at 0x7002, yet ValueIds lists only the plain
  // value 0x7000.
  EXPECT_EQ(PropertyKit::ValueIds(root), std::vector<uint32_t>{0x7000});

  // Text values are deep copies the object owns.
  Kx2::PropertyValue text{};
  text.type = Kx2::kValueText;
  text.text = SysAllocString(u"kept");
  ASSERT_TRUE(root->SetValue(0x7003, text));
  // The caller's string is freed straight after SetValue, and reading back "kept" afterwards shows
  // the object holds its own copy. GetValue hands out another copy for the caller to free.
  SysFreeString(text.text);
  Kx2::PropertyValue copy{};
  ASSERT_TRUE(root->GetValue(0x7003, &copy));
  EXPECT_EQ(std::u16string(copy.text), u"kept");
  SysFreeString(copy.text);
}

TEST_F(HostTestKit, RefusalSwitchesAndTheCallRecord) {
  PropertyKit kit;
  kit.RefuseValue(0x7000);
  kit.RefuseChild(0x7001);
  kit.RefuseArray(0x7002);
  IKx2PropertyObject* other = kit.NewObject(0x4000);  // switches cover every object of the kit
  for (IKx2PropertyObject* object : {kit.root(), other}) {
    EXPECT_FALSE(object->SetValue(0x7000, IntValue(4, 1)));
    // Only the refused ids fail; 0x7003 is still accepted on both objects.
    EXPECT_TRUE(object->SetValue(0x7003, IntValue(4, 1)));
    EXPECT_EQ(object->CreateChild(0x7001, 0x4000), nullptr);
    EXPECT_EQ(object->CreateArray(0x7002, 1), nullptr);
  }
  // AllowAll clears all three switches at once.
  kit.AllowAll();
  EXPECT_TRUE(other->SetValue(0x7000, IntValue(4, 1)));
  other->Release();
  // Refused calls are recorded too, in order. Root's SetValue 0x7000 is entry 0, its SetValue
  // 0x7003 entry 1, and its CreateChild entry 2.
  EXPECT_EQ(kit.calls().front(), "SetValue 0x7000 type 4");
  EXPECT_EQ(kit.calls()[2], "CreateChild 0x7001 class 0x4000");
}

TEST_F(HostTestKit, BinaryDataStoreCountsComparesAndExchanges) {
  BinDataKit kit;
  IKx2BinDataStore* store = kit.store();
  // a and b hold equal bytes, so SameData is true for them; c differs.
  const uint16_t a = kit.AddData({1, 2, 3});
  const uint16_t b = kit.AddData({1, 2, 3});
  const uint16_t c = kit.AddData({9});
  // AddRefData returns the id it counted, or 0 for an id the store does not know, such as 999.
  EXPECT_EQ(store->AddRefData(a), a);
  EXPECT_EQ(store->AddRefData(999), 0u);
  EXPECT_TRUE(store->SameData(a, b));
  EXPECT_FALSE(store->SameData(a, c));
  EXPECT_TRUE(store->ReleaseData(a));
  // The second release of a finds no reference left. It is counted in BadReleases and does not
  // lower the total, which ends at 0.
  EXPECT_FALSE(store->ReleaseData(a));  // already given back
  EXPECT_EQ(kit.BadReleases(), 1);
  EXPECT_EQ(kit.TotalReferences(), 0);
  EXPECT_FALSE(store->KeepsData());
  kit.SetKeepsData(true);
  EXPECT_TRUE(store->KeepsData());
  // The first recorded call matches the first store call, AddRefData(a).
  EXPECT_EQ(kit.calls().front(), "AddRefData 1");
}

TEST_F(HostTestKit, OuterMapperAnswersAndRecords) {
  OuterMapperKit kit;
  IKx2ShapeMapperCtx* mapper = kit.mapper();
  EXPECT_EQ(mapper->MapIn(265, 3), 3u);  // carried unchanged unless set
  kit.SetMapIn(265, 3, 40);
  kit.SetMapOut(264, 7, 2);
  EXPECT_EQ(mapper->MapIn(265, 3), 40u);
  // MapOut answers with the value set for that pair.
  EXPECT_EQ(mapper->MapOut(264, 7), 2);
  mapper->Register(265, 12);
  mapper->SetCount(264, 5);
  EXPECT_EQ(mapper->GetCount(264), 5);
  // Number 1 gives the mapper itself; 2 gives null.
  EXPECT_EQ(mapper->GetMapper(1), mapper);
  EXPECT_EQ(mapper->GetMapper(2), nullptr);
  EXPECT_EQ(kit.registered(), (std::vector<std::pair<uint32_t, uint32_t>>{{265, 12}}));
  // calls[0] is the first, unset MapIn, so the Set calls leave no entries and calls[1] is the
  // second MapIn.
  EXPECT_EQ(kit.calls()[1], "MapIn 265 3 -> 40");

  StepSinkKit sink;
  sink.sink()->Step(2);
  sink.sink()->Step(2);
  // Step records every value in order, repeats included.
  EXPECT_EQ(sink.steps(), (std::vector<int32_t>{2, 2}));
}

TEST_F(HostTestKit, RefusingFactorySkipsRefusedElements) {
  XmlKit xml;
  xml.RefuseElement(u"m:presentColor");
  IKX2XMLElement* refused = xml.refusingFactory()->CreateElement(u"m:presentColor");
  // Only the refused name yields null; other names are still made.
  EXPECT_EQ(refused, nullptr);
  IKX2XMLElement* made = xml.refusingFactory()->CreateElementNS(u"", u"m:srgbClr");
  ASSERT_NE(made, nullptr);
  made->SetAttribute(u"m:val", u"197121");
  EXPECT_TRUE(xml.root()->AppendChild(made));
  made->Release();
  // An element with no children is written self-closed.
  EXPECT_EQ(XmlKit::Xml(xml.root()), "<root><m:srgbClr m:val=\"197121\"/></root>");

  IKX2XMLElement* parsed = XmlKit::Parse("<a m:x=\"1\"><b/></a>");
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(std::u16string(parsed->GetAttribute(u"m:x")), u"1");
  parsed->Release();
  // An unclosed tag gives null, not a partial tree.
  EXPECT_EQ(XmlKit::Parse("<a>"), nullptr);
}

// With quarantine on, a release past zero is counted in extraReleases. CollectQuarantine runs
// before quarantine is switched off again.
TEST(HostTestKitCensus, ALeakedReferenceIsReported) {
  vantorel::SetQuarantine(true);
  const vantorel::CensusReport before = vantorel::TakeCensus();
  IKx2PropertyObject* leaked;
  {
    PropertyKit kit;
    leaked = kit.root();
    leaked->AddRef();  // a reference the test "forgets"
  }
  const vantorel::CensusReport after = vantorel::TakeCensus();
  // The kit going out of scope leaves root alive by the extra reference, so exactly one more
  // object is live and liveKinds names it.
  EXPECT_EQ(after.liveObjects, before.liveObjects + 1);
  bool named = false;
  for (const auto& kind : after.liveKinds) named |= kind.find("kit property object") != std::string::npos;
  EXPECT_TRUE(named);
  leaked->Release();
  // Giving back the forgotten reference returns the live count to where it began.
  EXPECT_EQ(vantorel::TakeCensus().liveObjects, before.liveObjects);
  leaked->Release();  // one release too many is counted, not a crash
  EXPECT_EQ(vantorel::TakeCensus().extraReleases, before.extraReleases + 1);
  vantorel::CollectQuarantine();
  vantorel::SetQuarantine(false);
}

}  // namespace

}  // namespace host_testkit_test
