// The skinning library loaded, its manager made with the demo skin loaded and removed,
// unloaded and loaded again: the second load has no manager until asked and skins again.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <kx2/PathMap.h>
#include <kx2test/TempFiles.h>
#include <ornatex/core/skin_manager.h>

#include "module_loading.h"

namespace skin_load_test {

namespace {

// Bound by name as a host binds them; the member functions take the object first.
using WriteDemoSkinFn = bool (*)(const std::string&, std::string*);
using ManagerFn = CKtkSkinManager* (*)();
using LoadSkinFn = BOOL (*)(CKtkSkinManager*, LPCWSTR, LPCWSTR);
using RemoveSkinFn = void (*)(CKtkSkinManager*);

// The INI file the package's "themes.ini" names first.
std::u16string FirstIni(const std::string& folder) {
  std::ifstream themes(folder + "/themes.ini", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(themes)), std::istreambuf_iterator<char>());
  const size_t start = text.find("[File.");
  const size_t end = start == std::string::npos ? start : text.find(']', start);
  if (end == std::string::npos) return u"";
  const std::string name = text.substr(start + 6, end - start - 6) + ".ini";
  return std::u16string(name.begin(), name.end());
}

TEST(SkinLoading, LoadsTheDemoSkinUnloadsAndLoadsItAgain) {
  if (loading::RunsInParent()) return;
  kx2test::TempFolder folder("skin-load");
  const std::string package = folder.File("demo");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    loading::Module ornatex("libOrnatex.so");
    ASSERT_TRUE(ornatex) << GetLastError();
    auto write = ornatex.Export<WriteDemoSkinFn>(
        "_Z16KtkWriteDemoSkinRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEPS4_");
    auto made = ornatex.Export<ManagerFn>("_Z20KtkSkinManagerIfMadev");
    auto manager = ornatex.Export<ManagerFn>("_Z14KtkSkinManagerv");
    auto load = ornatex.Export<LoadSkinFn>("_ZN15CKtkSkinManager8LoadSkinEPKDsS1_");
    auto remove = ornatex.Export<RemoveSkinFn>("_ZN15CKtkSkinManager10RemoveSkinEv");
    ASSERT_TRUE(write && made && manager && load && remove);
    std::string failure;
    if (round == 0) {
      ASSERT_TRUE(write(package, &failure)) << failure;
    }
    EXPECT_EQ(made(), nullptr);  // the earlier load's manager went with it
    CKtkSkinManager* skins = manager();
    ASSERT_TRUE(skins);
    EXPECT_FALSE(skins->m_enabled);
    EXPECT_TRUE(load(skins, kx2::ToWindowsPath(package).c_str(), FirstIni(package).c_str()));
    EXPECT_TRUE(skins->m_enabled);
    EXPECT_TRUE(skins->GetSchema());
    remove(skins);
    EXPECT_FALSE(skins->m_enabled);
    ornatex.Free();
    EXPECT_FALSE(loading::Mapped("libOrnatex.so"));
  }
}

}  // namespace

}  // namespace skin_load_test
