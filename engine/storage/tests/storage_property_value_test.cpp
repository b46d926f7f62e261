/*
 * Tests Kx2::PropertyValue::Clear, which frees what the value holds according to its type tag and
 * then leaves type, flags, payload and owner all zero. Owner counts AddRef and Release and records
 * each key handed to ReleaseReference, so the test sees which release path a type took. Text,
 * 16-unit blocks, interfaces and references are each cleared in turn on the same value, and a
 * ScopedPropertyValue shows the same release happening when it leaves its scope.
 */
#include <plastrum/PropertyValue.h>

#include <gtest/gtest.h>

namespace storage_property_value_test {

namespace {

class Owner : public IKx2ReferenceOwner {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // refs starts at 1, so a single Release by Clear brings it to 0.
  ULONG Release() override { return --refs; }
  LONG_PTR Reserved3() override { return 0; }
  ULONG_PTR AddReference(ULONG_PTR value) override { return value; }
  LONG_PTR Reserved5() override { return 0; }
  // Keeps every released key in order, so a second release of the same value would show up as a
  // duplicate.
  BOOL ReleaseReference(ULONG_PTR key) override {
    released.push_back(key);
    return TRUE;
  }
  ULONG refs = 1;
  std::vector<ULONG_PTR> released;
};

// The cleared state the test expects after each Clear: all four fields zero.
bool IsEmpty(const Kx2::PropertyValue& v) { return v.type == 0 && v.flags == 0 && v.u64 == 0 && !v.owner; }

TEST(StoragePropertyValue, ClearReleasesByType) {
  Owner owner;
  Kx2::PropertyValue v{};

  v.type = Kx2::kValueText;
  v.text = SysAllocString(u"owned");
  v.Clear();  // freed (ASan reports a leak otherwise)
  EXPECT_TRUE(IsEmpty(v));

  BSTR kept = SysAllocString(u"not owned");
  v.type = Kx2::kValueText;
  // kValueNotOwned makes Clear forget the BSTR without freeing it.
  v.flags = Kx2::kValueNotOwned;
  v.text = kept;
  v.Clear();
  EXPECT_TRUE(IsEmpty(v));
  EXPECT_EQ(SysStringLen(kept), 9u);  // still alive
  SysFreeString(kept);

  v.type = Kx2::kValueBlock16;
  v.block = new Kx2::ValueBlock16{};
  v.Clear();
  EXPECT_TRUE(IsEmpty(v));

  v.type = Kx2::kValueUnknown;
  // An interface payload is released through the interface itself: refs goes from 1 to 0.
  v.iface = &owner;
  v.Clear();
  EXPECT_EQ(owner.refs, 0u);

  v.type = Kx2::kValueReference;
  v.key = 77;
  v.Clear();  // no owner: nothing to call
  EXPECT_TRUE(owner.released.empty());
  v.type = Kx2::kValueReference;
  v.key = 78;
  v.owner = &owner;
  // With an owner set, the key goes to ReleaseReference; the second Clear finds an empty value and
  // calls nothing.
  v.Clear();
  v.Clear();  // twice is harmless
  EXPECT_EQ(owner.released, std::vector<ULONG_PTR>{78});
  EXPECT_TRUE(IsEmpty(v));

  {
    // Clears when it goes out of scope, which releases key 79 and brings the list to two keys.
    Kx2::ScopedPropertyValue scoped;
    scoped->type = Kx2::kValueReference;
    scoped->key = 79;
    scoped->owner = &owner;
  }
  EXPECT_EQ(owner.released.size(), 2u);
}

}  // namespace

}  // namespace storage_property_value_test
