// The foundation library loaded, unloaded and loaded again: its start-up state (the module
// record, the path variables, the thread's error record) comes back as on the first load.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <basalt/module.h>

#include "module_loading.h"

namespace foundation_load_test {

namespace {

// The foundation's exports, bound by name as a host binds them.
struct Foundation {
  using SetError = void (*)(uint32_t);
  using GetError = uint32_t (*)();
  using PathToAbsolute = int (*)(const char16_t*, char16_t*);
  using RegisterPath = int (*)(const char16_t*, const char16_t*);
  using IsRegisterPath = int (*)(const char16_t*);
  using FirstModule = void* (*)();
  using NextModule = tagModuleInfo* (*)(void**);

  explicit Foundation(const loading::Module& m)
      : setError(m.Export<SetError>("_ZN6Basalt5Error9BaseError9_SetErrorEj")),
        getError(m.Export<GetError>("_ZN6Basalt5Error9BaseError9_GetErrorEv")),
        pathToAbsolute(m.Export<PathToAbsolute>("_ZN6Basalt4Util8PathUtil15_PathToAbsoluteEPKDsPDs")),
        registerPath(m.Export<RegisterPath>("_ZN6Basalt4Util8PathUtil13_RegisterPathEPKDsS3_")),
        isRegisterPath(m.Export<IsRegisterPath>("_ZN6Basalt4Util8PathUtil15_IsRegisterPathEPKDs")),
        firstModule(m.Export<FirstModule>("_ZN6Basalt4Base6Module15_GetFirstModuleEv")),
        nextModule(m.Export<NextModule>("_ZN6Basalt4Base6Module14_GetNextModuleEPPv")) {}

  bool Bound() const {
    return setError && getError && pathToAbsolute && registerPath && isRegisterPath && firstModule && nextModule;
  }
  std::u16string Registered() const {
    std::u16string ids;
    void* position = firstModule();
    while (tagModuleInfo* module = nextModule(&position)) ids += std::u16string(module->id) + u";";
    return ids;
  }
  std::u16string Languages() const {
    char16_t folder[260] = {};
    pathToAbsolute(u"${Languages}", folder);
    return folder;
  }

  SetError setError;
  GetError getError;
  PathToAbsolute pathToAbsolute;
  RegisterPath registerPath;
  IsRegisterPath isRegisterPath;
  FirstModule firstModule;
  NextModule nextModule;
};

TEST(FoundationLoading, ReloadStartsFromTheFirstLoadsState) {
  if (loading::RunsInParent()) return;
  std::u16string firstLanguages;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    loading::Module basalt("libBasalt.so");
    ASSERT_TRUE(basalt);
    Foundation f(basalt);
    ASSERT_TRUE(f.Bound());
    // Its own record alone, once, whatever an earlier load registered.
    EXPECT_EQ(f.Registered(), u"Kx2Mod.Basalt.Main;");
    // The start-up variables, and none a host added before the unload.
    const std::u16string languages = f.Languages();
    EXPECT_NE(languages.find(u"\\Languages"), std::u16string::npos) << languages.size();
    if (round == 0) firstLanguages = languages;
    EXPECT_EQ(languages, firstLanguages);
    EXPECT_EQ(f.isRegisterPath(u"Probe"), 0);
    EXPECT_EQ(f.registerPath(u"Probe", u"C:\\probe"), 1);
    // A fresh error record.
    EXPECT_EQ(f.getError(), 0u);
    f.setError(42);
    EXPECT_EQ(f.getError(), 42u);
    basalt.Free();
    EXPECT_FALSE(loading::Mapped("libBasalt.so"));
  }
}

// Freed by the host while a module that needs it is still loaded: it stays and keeps
// answering until that module goes, then goes with it.
TEST(FoundationLoading, StaysWhileAModuleNeedsItAndGoesWithIt) {
  if (loading::RunsInParent()) return;
  loading::Module basalt("libBasalt.so");
  ASSERT_TRUE(basalt);
  loading::Module plugin("TqFoliant.afd");
  ASSERT_TRUE(plugin);
  const HMODULE handle = basalt.handle();
  basalt.Free();
  EXPECT_TRUE(loading::Mapped("libBasalt.so"));
  const Foundation f(loading::Module::Borrow(handle));
  ASSERT_TRUE(f.Bound());
  EXPECT_NE(f.Registered().find(u"Kx2Mod.VtlFoliant.Tq;"), std::u16string::npos);
  plugin.Free();
  EXPECT_FALSE(loading::Mapped("libBasalt.so"));
  EXPECT_FALSE(loading::Mapped("TqFoliant.afd"));
  // The handle of a module that is gone is no module any more.
  EXPECT_FALSE(GetProcAddress(handle, "BasaltDllMain"));
}

std::atomic<int> g_made{0}, g_freed{0};
void CountRecords(int delta) { (delta > 0 ? g_made : g_freed) += 1; }

// A thread that made its error record and keeps running while the host unloads the
// foundation: the unload frees that record too, and the thread ends later without calling
// into the library that is gone.
TEST(FoundationLoading, UnloadFreesTheRecordsOfThreadsStillRunning) {
  if (loading::RunsInParent()) return;
  loading::Module basalt("libBasalt.so");
  ASSERT_TRUE(basalt);
  const Foundation f(basalt);
  ASSERT_TRUE(f.Bound());
  using SetObserver = void (*)(void (*)(int));
  auto observe = basalt.Export<SetObserver>("Kx2BasaltSetErrorRecordObserver");
  ASSERT_TRUE(observe);
  f.setError(8);  // this thread's record, made before the count starts
  observe(CountRecords);
  std::mutex lock;
  std::condition_variable changed;
  bool recorded = false, unloaded = false;
  std::thread worker([&] {
    f.setError(7);
    std::unique_lock<std::mutex> hold(lock);
    recorded = true;
    changed.notify_all();
    changed.wait(hold, [&] { return unloaded; });
  });
  {
    std::unique_lock<std::mutex> hold(lock);
    ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(30), [&] { return recorded; }));
  }
  EXPECT_EQ(g_made.load(), 1);
  basalt.Free();
  EXPECT_FALSE(loading::Mapped("libBasalt.so"));
  EXPECT_EQ(g_freed.load(), 2) << "the worker's record and this thread's";
  {
    std::lock_guard<std::mutex> hold(lock);
    unloaded = true;
  }
  changed.notify_all();
  worker.join();
  EXPECT_EQ(g_freed.load(), 2);
}

}  // namespace

}  // namespace foundation_load_test
