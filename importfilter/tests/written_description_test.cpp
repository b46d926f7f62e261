// The description vantorel prints of an imported map, written as the topics are walked,
// reads byte for byte as the description built whole and printed: on every real map, in
// both printed forms.
#include <gtest/gtest.h>

#include <vantorel/testing/description_check.h>
#include <vantorel/testing/leak_check.h>

#include "real_map_import.h"

namespace written_description_test {

namespace {

namespace fs = std::filesystem;

class WrittenDescription : public vantorel::testing::HostLeakCheck {};

TEST_F(WrittenDescription, EveryRealMapReadsAsItsBuiltDescription) {
  if (!fs::is_directory(real_map_import::SharedMaps()))
    GTEST_SKIP() << "no shared test maps under " << real_map_import::SharedMaps();
  vantorel::Value head = vantorel::Value::MakeObject();
  head.Set("filter", "TEST");
  size_t described = 0;  // maps that give more than an empty document (some are refused)
  for (const fs::path& map : real_map_import::MapsAndExamples()) {
    SCOPED_TRACE(map.filename().string());
    const vantorel::DescribeOptions options = real_map_import::ImportMap(map);
    if (vantorel::FormatTree(vantorel::DescribeDocuments(options)).size() > 1000) ++described;
    vantorel::testing::ExpectWrittenAsBuilt(options, head);
    vantorel::CloseAllDocuments();
  }
  EXPECT_GT(described, 25u);
}

}  // namespace

}  // namespace written_description_test
