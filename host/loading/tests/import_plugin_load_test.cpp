// The import plug-in loaded, used, unloaded and loaded again as the host does: its filter
// items are registered once per load and the second load imports as the first did.
#include <gtest/gtest.h>

#include <string>

#include <foliant/filter_info.h>
#include <hostapi/exports.h>
#include <kx2/PathMap.h>
#include <vantorel/host_api.h>
#include <vantorel/object_census.h>

#include "module_loading.h"

namespace import_plugin_load_test {

namespace {

// CFilterLibraryItem has no body here because the test only passes pointers to it between
// FoundFilter and IteratorFilter.
class CFilterLibraryItem;
using FoundFilterFn = CFilterLibraryItem* (*)();
using IteratorFilterFn = void (*)(CFilterLibraryItem**, FilterInfo*);
using DiscoveryFilterFn = int (*)(LPCWSTR, LPCWSTR);
using ImportExportExFn = int (*)(int, IVtlDocumentManager*, LPCWSTR, LPCWSTR, ULONG_PTR);

// Walks the plug-in's filter list: FoundFilter gives the first item, and each IteratorFilter call
// fills a fresh FilterInfo and moves the cursor on through its address. The walk stops at a null
// cursor or after 100 items, so a list that never ends still returns. A list of three items yields
// 3, and a plug-in lacking either export yields -1.
int CountFilters(const loading::Module& plugin) {
  auto found = plugin.Export<FoundFilterFn>("FoundFilter");
  auto iterate = plugin.Export<IteratorFilterFn>("IteratorFilter");
  if (!found || !iterate) return -1;
  int count = 0;
  for (CFilterLibraryItem* cursor = found(); cursor && count < 100; ++count) {
    FilterInfo info{};
    info.size = sizeof info;
    iterate(&cursor, &info);
  }
  return count;
}

TEST(ImportPluginLoading, ImportsUnloadsAndImportsAgain) {
  // In the parent this reruns the test in a child and returns, so the body below only runs in a
  // fresh child process.
  if (loading::RunsInParent()) return;
  const std::u16string map = kx2::ToWindowsPath(std::string(KX2_SOURCE_DIR) + "/examples/lisbon-trip.mm");
  VtlGetApplication();
  int firstFilters = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    loading::Module plugin("TqFoliant.afd");
    ASSERT_TRUE(plugin) << GetLastError();
    const int filters = CountFilters(plugin);
    EXPECT_GT(filters, 0);
    // Round 0 records the count and round 1 must match it, so a second load that registered its
    // items again would fail here.
    if (round == 0) firstFilters = filters;
    EXPECT_EQ(filters, firstFilters);

    auto discover = plugin.Export<DiscoveryFilterFn>("DiscoveryFilter");
    auto import = plugin.Export<ImportExportExFn>("ImportExportEx");
    ASSERT_TRUE(discover && import);
    // The census is taken before the document opens, so the count after closing can be compared
    // with a baseline that holds none of the import's objects.
    const vantorel::CensusReport before = vantorel::TakeCensus();
    vantorel::OpenDocument(true);
    EXPECT_EQ(discover(map.c_str(), u"FREEMIND"), 1);
    EXPECT_NE(import(1, vantorel::DocumentManager(), map.c_str(), u"FREEMIND", 0), 0);
    EXPECT_GT(vantorel::TakeCensus().liveObjects, before.liveObjects);  // topics arrived
    vantorel::CloseAllDocuments();
    // Closing all documents must bring the live objects back to the baseline, so nothing the
    // import made may outlive its document.
    EXPECT_EQ(vantorel::TakeCensus().liveObjects, before.liveObjects);

    // After Free, neither the plug-in nor libBasalt.so may stay mapped, so the next round meets
    // both unloaded.
    plugin.Free();
    EXPECT_FALSE(loading::Mapped("TqFoliant.afd"));
    EXPECT_FALSE(loading::Mapped("libBasalt.so"));
  }
}

}  // namespace

}  // namespace import_plugin_load_test
