// The collaboration library loaded, its entry object made and released, unloaded and
// loaded again. ACE stays mapped (the C library never unloads it), so nothing of the
// collaboration library may be left in ACE's hands: the second load starts as the first.
#include <gtest/gtest.h>

#include "module_loading.h"

namespace collaboration_load_test {

namespace {

using GetTendrilFn = void* (*)();
using DestroyTendrilFn = void (*)();

TEST(CollaborationLoading, MakesItsObjectUnloadsAndMakesItAgain) {
  if (loading::RunsInParent()) return;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    loading::Module tendril("libTendril.so");
    ASSERT_TRUE(tendril) << GetLastError();
    auto get = tendril.Export<GetTendrilFn>("GetTendrilInterface");
    auto destroy = tendril.Export<DestroyTendrilFn>("DestroyTendril");
    ASSERT_TRUE(get && destroy);
    void* object = get();
    EXPECT_TRUE(object);
    EXPECT_EQ(get(), object);  // one per process
    destroy();
    tendril.Free();
    EXPECT_FALSE(loading::Mapped("libTendril.so"));
    EXPECT_FALSE(loading::Mapped("libBasalt.so"));
  }
}

}  // namespace

}  // namespace collaboration_load_test
