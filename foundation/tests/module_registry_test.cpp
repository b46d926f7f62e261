// The module table: slots, module ids, hooks, walking, and refusing a second registration.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <basalt/error.h>
#include <basalt/module.h>
#include <basalt/path_util.h>
#include <basalt/resource.h>
#include <kx2/MessageBoxSink.h>
#include <kx2/PathMap.h>
#include <kx2/Utf.h>
#include <win/module.h>
#include <win/user.h>

#include "module/module_table.h"
#include "module/own_instance.h"
#include "system/user_language.h"

namespace module_registry_test {

using Basalt::Base::Module;

namespace {

// Descriptors that need no language module, unregistered again when the test ends.
class ModuleTable : public ::testing::Test {
 protected:
  // Builds a descriptor the fixture owns until TearDown. The default flags are own resources and
  // quiet, so registering it needs no language module and shows no message.
  tagModuleInfo* Make(int32_t moduleId, const tagModuleHookEntry* hooks = nullptr,
                      uint32_t flags = kModuleFlagOwnResources | kModuleFlagQuiet) {
    auto info = std::make_unique<tagModuleInfo>();
    *info = {u"Kx2Mod.Test", nullptr, nullptr, nullptr, moduleId, flags, hooks};
    // Each descriptor sits behind its own unique_ptr, so the pointer handed out stays valid when
    // made_ grows and the vector moves its elements.
    made_.push_back(std::move(info));
    return made_.back().get();
  }
  void TearDown() override {
    // Exits every descriptor made, whether registered, refused or already exited. The
    // second-registration test shows that exiting an unregistered record does nothing.
    for (auto& m : made_) Module::_ExitModule(m.get());
  }
  std::vector<std::unique_ptr<tagModuleInfo>> made_;
};

// Counts registered records by walking the table. The walk skips empty slots, so each step yields
// one record until pos turns null.
int CountModules() {
  int n = 0;
  void* pos = Module::_GetFirstModule();
  while (pos && Module::_GetNextModule(&pos)) ++n;
  return n;
}

// Slot 0 already holds the foundation, so the loop fills slots 1 to kModuleSlots - 1 with ids 1001
// upward. The table then holds 64 records, the count checked below.
TEST_F(ModuleTable, SixtyFourSlotsCountingTheFoundation) {
  ASSERT_EQ(CountModules(), 1);  // the foundation's own record, in slot 0
  EXPECT_EQ(Module::_GetModuleDef(0)->id, std::u16string(u"Kx2Mod.Basalt.Main"));
  for (int i = 1; i < Basalt::Base::kModuleSlots; ++i) ASSERT_EQ(Module::_InitModule(Make(1000 + i)), 1) << i;
  tagModuleInfo* extra = Make(2000);
  EXPECT_EQ(Module::_InitModule(extra), 0);  // the 65th
  EXPECT_EQ(CountModules(), 64);
  EXPECT_EQ(extra->flags & kModuleFlagFailed, 0u);  // a full table is not a failed start
}

// Slots fill in order: 0 holds the foundation, 1 and 2 take ids 7 and 8, and 3 takes the record
// asked with 500. That id is replaced by 384 plus its slot, giving 387. Id 265 is kept as given,
// and an id no record holds gives null.
TEST_F(ModuleTable, DynamicModuleIdsFollowTheSlot) {
  ASSERT_EQ(Module::_InitModule(Make(7)), 1);
  ASSERT_EQ(Module::_InitModule(Make(8)), 1);
  tagModuleInfo* dynamic = Make(500);
  tagModuleInfo* fixed = Make(265);
  ASSERT_EQ(Module::_InitModule(dynamic), 1);
  ASSERT_EQ(Module::_InitModule(fixed), 1);
  EXPECT_EQ(dynamic->moduleId, 387);  // slot 3
  EXPECT_EQ(fixed->moduleId, 265);
  EXPECT_EQ(Module::_GetModuleDef(387), dynamic);
  EXPECT_EQ(Module::_GetModuleDef(12345), nullptr);
}

// After b leaves slot 2, the walk yields the foundation, a and c, with no entry for the empty
// slot, and then leaves pos null.
TEST_F(ModuleTable, WalkSkipsEmptySlotsAndEndsWithNull) {
  tagModuleInfo* a = Make(11);
  tagModuleInfo* b = Make(12);
  tagModuleInfo* c = Make(13);
  for (auto* m : {a, b, c}) ASSERT_EQ(Module::_InitModule(m), 1);
  Module::_ExitModule(b);
  std::vector<tagModuleInfo*> seen;
  void* pos = Module::_GetFirstModule();
  while (pos) seen.push_back(Module::_GetNextModule(&pos));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1], a);
  EXPECT_EQ(seen[2], c);
  EXPECT_EQ(pos, nullptr);
}

// The count of 2 is the foundation plus m. Refusing the second call keeps m in one slot only, so
// one exit empties it.
TEST_F(ModuleTable, SecondRegistrationOfTheSameRecordIsRefused) {
  tagModuleInfo* m = Make(20);
  ASSERT_EQ(Module::_InitModule(m), 1);
  EXPECT_EQ(Module::_InitModule(m), 0);
  EXPECT_EQ(CountModules(), 2);
  Module::_ExitModule(m);
  EXPECT_EQ(CountModules(), 1);  // nothing left pointing at it
  Module::_ExitModule(m);        // unregistered: nothing happens
}

// Records each hook call as (sub, command) in call order. The expected sequences show command 0
// for start and 1 for stop. The hooks are plain function pointers, hence the global.
std::vector<std::pair<int, int>> g_calls;

int Accept(tagModuleInfo*, int sub, int command, void*, int) {
  g_calls.emplace_back(sub, command);
  return 0;
}
int Refuse(tagModuleInfo*, int sub, int command, void*, int) {
  g_calls.emplace_back(sub, command);
  // Refuses only the start command and accepts the stop that follows.
  return command == kModuleHookStart ? -1 : 0;
}

TEST_F(ModuleTable, RefusedStartStopsTheHooksBeforeItInOrder) {
  // Trace: start goes to sub 0, skips sub 5 whose function is null, and is refused by sub 1. Stop
  // then reaches only sub 0, the hook before the refusal, and sub 2 is never called. The -1 entry
  // ends the list.
  const tagModuleHookEntry hooks[] = {{0, Accept}, {5, nullptr}, {1, Refuse}, {2, Accept}, {-1, nullptr}};
  tagModuleInfo* m = Make(30, hooks);
  g_calls.clear();
  EXPECT_EQ(Module::_InitModule(m), 0);
  EXPECT_EQ(g_calls, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}}));
  // The refused record carries the failed flag and takes no slot.
  EXPECT_NE(m->flags & kModuleFlagFailed, 0u);
  EXPECT_EQ(CountModules(), 1);
  g_calls.clear();
  Module::_ExitModule(m);  // a failed module is ignored
  EXPECT_TRUE(g_calls.empty());

  // With every start accepted, stop runs over the hooks in the same order as start, not reversed:
  // 0 then 3.
  const tagModuleHookEntry good[] = {{0, Accept}, {3, Accept}, {-1, nullptr}};
  tagModuleInfo* ok = Make(31, good);
  g_calls.clear();
  ASSERT_EQ(Module::_InitModule(ok), 1);
  Module::_ExitModule(ok);
  EXPECT_EQ(g_calls, (std::vector<std::pair<int, int>>{{0, 0}, {3, 0}, {0, 1}, {3, 1}}));
  // _GetSubModuleFunc finds a hook by its sub number; a number not in the list gives null.
  EXPECT_EQ(Module::_GetSubModuleFunc(ok, 3), &Accept);
  EXPECT_EQ(Module::_GetSubModuleFunc(ok, 4), nullptr);
}

// Whatever the language, even 0 and 0xFFFF, the extension is ENU. The buffer is filled with x
// first so that a missing write or terminator would show.
TEST(ModuleResourceExt, AlwaysEnu) {
  for (unsigned short language : {0x409, 0x407, 0x0, 0xFFFF}) {
    char16_t ext[8] = u"xxxxxxx";
    Module::_GetResourceExt(language, ext);
    EXPECT_EQ(std::u16string(ext), u"ENU");
  }
}

}  // namespace

// Language modules: the probe order and what a missing one does.
namespace fs = std::filesystem;

namespace {

// The language the replacement reader reports; each test sets it before registering.
uint32_t g_language = 0x409;
bool ReadLanguage(uint32_t* lcid) {
  *lcid = g_language;
  return true;
}

// Points ${Languages} at a fresh folder per test and restores the earlier value afterwards, with
// the user language read from g_language.
class LanguageModules : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("basalt-lang-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    const fs::path bin = fs::path(KX2_BIN_DIR) / "Languages";
    source_[u"ENU"] = bin / "ENU" / "BasaltTestRes.ENU";
    source_[u"DEU"] = bin / "DEU" / "BasaltTestRes.DEU";
    // Test modules are built as BasaltTestRes.<ext> under <bin>/Languages/<ext>. Install copies
    // them under the TestRes name that info_ asks for.
    ASSERT_TRUE(fs::exists(source_[u"ENU"]) && fs::exists(source_[u"DEU"])) << "test language modules not built";
    char16_t saved[MAX_PATH];
    // The old value is saved by expanding the variable. The name is then unregistered first,
    // because registering an existing name keeps its first value.
    Basalt::Util::PathUtil::_PathToAbsolute(u"${Languages}", saved);
    savedLanguages_ = saved;
    Basalt::Util::PathUtil::_UnregisterPath(u"Languages");
    Basalt::Util::PathUtil::_RegisterPath(u"Languages", kx2::ToWindowsPath(root_.string()).c_str());
    Basalt::Util::detail::SetUserLanguageReader(ReadLanguage);
    Basalt::Error::BaseError::_ClearError();
    kx2::TakeMessageBoxes();
  }
  void TearDown() override {
    // Only a descriptor that loaded a module holds resourceInstance, so one whose start failed is
    // not exited.
    if (info_.resourceInstance) Module::_ExitModule(&info_);
    Basalt::Util::detail::SetUserLanguageReader(nullptr);
    Basalt::Util::PathUtil::_UnregisterPath(u"Languages");
    Basalt::Util::PathUtil::_RegisterPath(u"Languages", savedLanguages_.c_str());
    fs::remove_all(root_);
  }
  void Install(const std::u16string& language) {
    fs::create_directories(root_ / kx2::Utf16ToUtf8(language));
    fs::copy_file(source_[language], root_ / kx2::Utf16ToUtf8(language) / ("TestRes." + kx2::Utf16ToUtf8(language)));
  }
  std::u16string Marker() {
    char16_t buf[32] = {};
    // String 100 differs between the test modules, "Deutsch" or "English", and so tells which one
    // was loaded.
    Basalt::Util::Resource::_LoadString(info_.resourceInstance, 100, buf, 32);
    return buf;
  }

  fs::path root_;
  std::map<std::u16string, fs::path> source_;
  std::u16string savedLanguages_;
  // Id 700 and no flags: registration must find a TestRes language module, and a failure is not
  // quiet.
  tagModuleInfo info_ = {u"Kx2Mod.Test", u"TestRes", Basalt::Base::detail::OwnInstance(), nullptr, 700, 0, nullptr};
};

TEST_F(LanguageModules, GermanUserProbesDeuThenEnu) {
  // 0x407 probes DEU before ENU. Exit clears resourceInstance. With DEU removed, the next start
  // falls back to ENU, whose full path _GetResourcePath then reports for the name TestRes.
  g_language = 0x407;
  Install(u"DEU");
  Install(u"ENU");
  ASSERT_EQ(Module::_InitModule(&info_), 1);
  EXPECT_EQ(Marker(), u"Deutsch");
  EXPECT_EQ(info_.moduleId, 384 + Basalt::Base::detail::FindModuleSlot(&info_));
  Module::_ExitModule(&info_);
  EXPECT_EQ(info_.resourceInstance, nullptr);

  fs::remove_all(root_ / "DEU");
  ASSERT_EQ(Module::_InitModule(&info_), 1);
  EXPECT_EQ(Marker(), u"English");

  char16_t path[MAX_PATH] = u"TestRes";
  ASSERT_EQ(Module::_GetResourcePath(nullptr, path), 1);
  EXPECT_EQ(std::u16string(path), kx2::ToWindowsPath(root_.string()) + u"\\ENU\\TestRes.ENU");
}

TEST_F(LanguageModules, LanguageFolderTooLongForAPathFindsNothing) {
  Install(u"ENU");
  Basalt::Util::PathUtil::_UnregisterPath(u"Languages");
  std::u16string deep = u"C:\\" + std::u16string(240, u'l');
  // With Languages set to a folder of 240 'l' units, the probe finds nothing and sets error 9, the
  // same code a missing module sets.
  Basalt::Util::PathUtil::_RegisterPath(u"Languages", deep.c_str());
  char16_t path[MAX_PATH] = u"TestRes";
  EXPECT_EQ(Module::_GetResourcePath(nullptr, path), 0);
  EXPECT_EQ(Basalt::Error::BaseError::_GetError(), 9u);
}

TEST_F(LanguageModules, SublanguageFallsBackToItsPrimaryLanguage) {
  g_language = 0x807;  // German (Switzerland): DES, then DEU, then ENU
  Install(u"DEU");
  ASSERT_EQ(Module::_InitModule(&info_), 1);
  EXPECT_EQ(Marker(), u"Deutsch");
}

TEST_F(LanguageModules, MissingModuleFailsWithErrorNineAndAMessage) {
  ASSERT_EQ(Module::_InitModule(&info_), 0);
  EXPECT_NE(info_.flags & kModuleFlagFailed, 0u);
  EXPECT_EQ(info_.resourceInstance, nullptr);
  EXPECT_EQ(Basalt::Error::BaseError::_GetError(), 9u);

  char16_t ownFile[MAX_PATH];
  // The error record's text and the message box both name the registering module's own file, taken
  // from info_.instance.
  GetModuleFileNameW(info_.instance, ownFile, MAX_PATH);
  Basalt::Error::tagKx2ErrorBuf buf;
  Basalt::Error::BaseError::_StoreError(&buf);
  EXPECT_EQ(std::u16string(buf.text), ownFile);

  auto boxes = kx2::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Initialization Error");
  EXPECT_EQ(boxes[0].text, u"Resource file for module\n( " + std::u16string(ownFile) + u" )\nis missing or corrupt.");

  // Quiet modules fail the same way without a message.
  tagModuleInfo quiet = {u"Kx2Mod.Quiet", u"TestRes", info_.instance, nullptr, 701, kModuleFlagQuiet, nullptr};
  // Drains earlier boxes so that only a box shown by the quiet start would count.
  kx2::TakeMessageBoxes();
  EXPECT_EQ(Module::_InitModule(&quiet), 0);
  EXPECT_TRUE(kx2::TakeMessageBoxes().empty());
}

}  // namespace

}  // namespace module_registry_test
