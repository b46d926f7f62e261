// Version predicates, module handles, the module lists and the system-code test.
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <kx2/Module.h>
#include <kx2test/ChildProcess.h>
#include <win/afx.h>
#include <win/afx_wnd.h>
#include <win/kernel.h>
#include <win/module.h>

#include "ornatex/core/module_list.h"
#include "ornatex/core/platform_version.h"

namespace platform_services_test {

namespace {

using Range = std::pair<uintptr_t, uintptr_t>;

// Every object the dynamic linker has loaded that the module layer knows, as the span of
// its loaded segments.
std::set<Range> LoadedObjects() {
  std::set<Range> out;
  // dl_iterate_phdr calls the captureless lambda once per loaded object, and `&out` comes back as
  // `context`; returning 0 keeps the walk going.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* context) {
        // With low at the maximum and high at zero, an object with no PT_LOAD segment leaves low
        // >= high, and the check below skips it.
        uintptr_t low = UINTPTR_MAX, high = 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type != PT_LOAD) continue;
          // Segment addresses are relative to the object's load base dlpi_addr, and the end counts
          // p_memsz; e.g. base 0x7f0000 with segments at 0x1000 (size 0x500) and 0x3000 (size
          // 0x200) gives the span [0x7f1000, 0x7f3200).
          low = std::min<uintptr_t>(low, info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
          high = std::max<uintptr_t>(high, info->dlpi_addr + info->dlpi_phdr[i].p_vaddr + info->dlpi_phdr[i].p_memsz);
        }
        // Only objects that the module layer resolves from their lowest address are kept, so the
        // expected set holds just what the enumerators can report.
        if (low < high && Kx2ModuleFromAddress(reinterpret_cast<const void*>(low)))
          static_cast<std::set<Range>*>(context)->insert({low, high});
        return 0;
      },
      &out);
  return out;
}

// Collects each module's base-to-base-plus-size span by stepping First then Next until one returns
// FALSE; a module whose info cannot be read fails the calling test.
std::set<Range> Walk(CKtkSkinManagerModuleList::CModuleEnumerator& e) {
  std::set<Range> out;
  HMODULE module = nullptr;
  for (BOOL more = e.First(&module); more; more = e.Next(&module)) {
    LPVOID base = nullptr;
    DWORD size = 0;
    // The last argument is nullptr because only the base and the size are compared.
    EXPECT_TRUE(e.GetModuleInfo(module, &base, &size, nullptr));
    out.insert({reinterpret_cast<uintptr_t>(base), reinterpret_cast<uintptr_t>(base) + size});
  }
  return out;
}

TEST(ModuleList, BothEnumeratorsAgreeWithTheDynamicLinker) {
  const std::set<Range> expected = LoadedObjects();
  // More than five objects keeps a near-empty result from passing the set comparisons by chance.
  ASSERT_GT(expected.size(), 5u);
  CPsapiModuleEnumerator psapi(GetCurrentProcessId());
  CToolHelpModuleEnumerator toolhelp(GetCurrentProcessId());
  EXPECT_EQ(Walk(psapi), expected);
  EXPECT_EQ(Walk(toolhelp), expected);
  // With both enumerators available, the process kind reports psapi.
  EXPECT_EQ(CKtkSkinManagerModuleList::ProcessKind(), CKtkSkinManagerModuleList::kPsapi);
  // An enumerator aimed at a process id other than this one yields no first module.
  CPsapiModuleEnumerator other(GetCurrentProcessId() + 1);  // another process cannot be read
  HMODULE module = nullptr;
  EXPECT_FALSE(other.First(&module));
}

// Looks the name up in the library's own export table, so the address is the function's code and
// not a stub in this program.
FARPROC Export(LPCWSTR library, const char* name) { return GetProcAddress(GetModuleHandleW(library), name); }

TEST(SystemCode, SystemProceduresAreTheOnesInUser32AndComCtl32) {
  // Addresses from the libraries themselves: a program's own reference to an imported
  // function may be its PLT entry.
  const void* defWindowProc = reinterpret_cast<const void*>(Export(u"user32", "DefWindowProcW"));
  // DllGetVersion serves only as a code address inside comctl32.
  const void* comctl = reinterpret_cast<const void*>(Export(u"comctl32", "DllGetVersion"));
  ASSERT_NE(defWindowProc, nullptr);
  ASSERT_NE(comctl, nullptr);
  EXPECT_TRUE(IsSystemModuleAddress(defWindowProc));
  EXPECT_TRUE(IsSystemModuleAddress(comctl));
  // This test's own function and the framework's window procedure are code, but not system code.
  EXPECT_FALSE(IsSystemModuleAddress(reinterpret_cast<const void*>(&LoadedObjects)));
  EXPECT_FALSE(IsSystemModuleAddress(reinterpret_cast<const void*>(&AfxWndProc)));
  EXPECT_FALSE(IsSystemModuleAddress(reinterpret_cast<const void*>(uintptr_t{0xFFFF0000})));
  // The address sixteen below the top of the address space and the null address are not system
  // code either.
  EXPECT_FALSE(IsSystemModuleAddress(reinterpret_cast<const void*>(UINTPTR_MAX - 16)));
  EXPECT_FALSE(IsSystemModuleAddress(nullptr));

  // A second copy of the common controls: both copies' code is system code.
  HMODULE second = Kx2ModuleLoadSecondCopy(u"comctl32");
  ASSERT_NE(second, nullptr);
  // Looking the name up now finds the second copy and not the first.
  ASSERT_EQ(GetModuleHandleW(u"COMCTL32.DLL"), second);
  const void* secondCode = reinterpret_cast<const void*>(GetProcAddress(second, "DllGetVersion"));
  // A distinct address shows the second copy is a separate mapping.
  ASSERT_NE(secondCode, comctl);
  // The second copy, the first copy and user32 all stay system code, so loading another copy adds
  // to the set and drops nothing.
  EXPECT_TRUE(IsSystemModuleAddress(secondCode));
  EXPECT_TRUE(IsSystemModuleAddress(comctl));
  EXPECT_TRUE(IsSystemModuleAddress(defWindowProc));
  // Resets the module layer's switches so that later tests see the normal module set.
  Kx2ModuleResetSwitches();
}

TEST(SystemCode, NothingIsSystemCodeWithoutAModuleList) {
  // The parent only runs this test again in a child and checks its result, so the modules marked
  // absent there never touch this process.
  if (!kx2test::InChild()) {
    auto child = kx2test::RunInChild("SystemCode.NothingIsSystemCodeWithoutAModuleList");
    EXPECT_TRUE(child.Passed()) << child.output;
    return;
  }
  const void* defWindowProc = reinterpret_cast<const void*>(Export(u"user32", "DefWindowProcW"));
  Kx2ModuleSetAbsent(u"psapi", TRUE);
  Kx2ModuleSetExportAbsent("CreateToolhelp32Snapshot", TRUE);
  // With psapi absent and the toolhelp snapshot export missing, no enumerator is left, and the
  // kind is kNone.
  EXPECT_EQ(CKtkSkinManagerModuleList::ProcessKind(), CKtkSkinManagerModuleList::kNone);
  CKtkSkinManagerModuleList list(GetCurrentProcessId());
  HMODULE module = nullptr;
  // Without an enumerator the list yields no module and no module info, and even user32's window
  // procedure is not system code.
  EXPECT_FALSE(list.First(&module));
  EXPECT_FALSE(list.GetModuleInfo(GetModuleHandleW(u"user32"), nullptr, nullptr, nullptr));
  EXPECT_FALSE(IsSystemModuleAddress(defWindowProc));
  EXPECT_FALSE(IsSystemModuleAddress(reinterpret_cast<const void*>(uintptr_t{0xFFFF0000})));
}

TEST(SystemCode, ToolHelpServesWithoutPsapi) {
  if (!kx2test::InChild()) {
    auto child = kx2test::RunInChild("SystemCode.ToolHelpServesWithoutPsapi");
    EXPECT_TRUE(child.Passed()) << child.output;
    return;
  }
  Kx2ModuleSetAbsent(u"psapi", TRUE);
  // With only psapi removed, the process kind falls back to toolhelp, and user32's code is still
  // recognised.
  EXPECT_EQ(CKtkSkinManagerModuleList::ProcessKind(), CKtkSkinManagerModuleList::kToolHelp);
  EXPECT_TRUE(IsSystemModuleAddress(reinterpret_cast<const void*>(Export(u"user32", "DefWindowProcW"))));
}

// The predicates over every version the platform can report.
struct VersionRow {
  const char* winver;
  // Expected result of each predicate for the version in `winver`; the 1s and 0s in the table
  // become bool.
  bool win95, win9x, nt4OrLater, w2000OrLater, exactlyNt4, xpOrLater, vistaOrLater;
};
constexpr VersionRow kVersions[] = {
    {"95", 1, 1, 0, 0, 0, 0, 0},   {"98", 0, 1, 0, 0, 0, 0, 0},    {"me", 0, 1, 0, 0, 0, 0, 0},
    {"nt4", 0, 0, 1, 0, 1, 0, 0},  {"2000", 0, 0, 1, 1, 0, 0, 0},  {"xp", 0, 0, 1, 1, 0, 1, 0},
    {"2003", 0, 0, 1, 1, 0, 1, 0}, {"vista", 0, 0, 1, 1, 0, 1, 1}, {"7", 0, 0, 1, 1, 0, 1, 1},
    {"8", 0, 0, 1, 1, 0, 1, 1},
};

// The parent starts one child per table row with KX2_WINVER set to that row's name, and each child
// checks the predicates against its own row.
TEST(PlatformVersion, PredicatesOverEveryVersion) {
  if (kx2test::InChild()) {
    const char* winver = std::getenv("KX2_WINVER");
    ASSERT_NE(winver, nullptr);
    for (const VersionRow& row : kVersions) {
      // A child checks only the row whose name matches its environment and then returns.
      if (std::string(row.winver) != winver) continue;
      EXPECT_EQ(KtkIsWindows95() != 0, row.win95);
      EXPECT_EQ(KtkIsWindows9x() != 0, row.win9x);
      EXPECT_EQ(KtkIsNT4OrLater() != 0, row.nt4OrLater);
      EXPECT_EQ(KtkIsWindows2000OrLater() != 0, row.w2000OrLater);
      EXPECT_EQ(KtkIsExactlyNT4() != 0, row.exactlyNt4);
      EXPECT_EQ(KtkIsXPOrLater() != 0, row.xpOrLater);
      EXPECT_EQ(KtkIsVistaOrLater() != 0, row.vistaOrLater);
      return;
    }
    // Reached only when KX2_WINVER names a version that has no row in the table.
    FAIL() << "no row for " << winver;
  }
  // Every child is built before any is waited on, and they are waited on in table order, so index
  // i names the row in a failure message.
  std::vector<std::unique_ptr<kx2test::ChildProcess>> children;
  for (const VersionRow& row : kVersions)
    children.push_back(std::make_unique<kx2test::ChildProcess>("PlatformVersion.PredicatesOverEveryVersion",
                                                               kx2test::Environment{{"KX2_WINVER", row.winver}}));
  for (size_t i = 0; i < children.size(); ++i) {
    const auto& result = children[i]->Wait();
    EXPECT_TRUE(result.Passed()) << kVersions[i].winver << "\n" << result.output;
  }
}

TEST(PlatformVersion, CommonControlsVersion) {
  if (kx2test::InChild()) {
    // In the child KX2_COMCTL_VERSION is "5.82", and the result is 0x50052: 5 in the high word and
    // 0x52 = 82 in the low.
    EXPECT_EQ(KtkGetComCtlVersion(), 0x50052u);
    return;
  }
  // Without the override the version is 0x6000A, i.e. 6.10, which matches the major and minor read
  // back in the next test.
  EXPECT_EQ(KtkGetComCtlVersion(), 0x6000Au);
  auto child = kx2test::RunInChild("PlatformVersion.CommonControlsVersion", {{"KX2_COMCTL_VERSION", "5.82"}});
  EXPECT_TRUE(child.Passed()) << child.output;
}

TEST(ModuleHandle, MinimumVersionsAskTheModulesVersionRecord) {
  CKtkModuleHandle comctl(u"COMCTL32.DLL");
  ASSERT_NE(comctl.GetHandle(), nullptr);
  // kFoundLoaded: the handle came from a module already in the process.
  EXPECT_EQ(comctl.m_origin, CKtkModuleHandle::kFoundLoaded);
  DWORD major = 0, minor = 0;
  ASSERT_TRUE(comctl.GetVersion(&major, &minor));
  EXPECT_EQ(major, 6u);
  EXPECT_EQ(minor, 10u);
  // A minimum version compares the major first: 6.10 and 5.82 pass (82 > 10 does not matter once 5
  // < 6), while 6.11 and 7.0 exceed 6.10 and return null.
  EXPECT_NE(comctl.GetProcAddress("DllGetVersion", 6, 10), nullptr);
  EXPECT_NE(comctl.GetProcAddress("DllGetVersion", 5, 82), nullptr);
  EXPECT_EQ(comctl.GetProcAddress("DllGetVersion", 6, 11), nullptr);
  EXPECT_EQ(comctl.GetProcAddress("DllGetVersion", 7, 0), nullptr);

  // A module without a version record finds its functions only when no minimum is asked.
  CKtkModuleHandle gdi(u"GDI32.DLL");
  ASSERT_NE(gdi.GetHandle(), nullptr);
  // With no version record, GetVersion fails, and any minimum, even 1.0, returns null, while a
  // plain lookup still succeeds.
  EXPECT_FALSE(gdi.GetVersion(&major, &minor));
  EXPECT_NE(gdi.GetProcAddress("BitBlt"), nullptr);
  EXPECT_EQ(gdi.GetProcAddress("BitBlt", 1, 0), nullptr);

  // A library that cannot be found gives a null handle and a null result for every name.
  CKtkModuleHandle missing(u"NoSuchLibrary.dll");
  EXPECT_EQ(missing.GetHandle(), nullptr);
  EXPECT_EQ(missing.GetProcAddress("Anything"), nullptr);
}

}  // namespace

}  // namespace platform_services_test
