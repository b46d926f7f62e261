// The importers against a host that keeps the very objects it is handed and hands out its
// own (the strict model, vantorel::SetStrictModel): an XMind title's and note run's text
// style is a new object based on the topic's, each child topic is inserted with a format of
// its own, and every real map reads the same against the strict host as against the plain
// one.
#include <filesystem>
#include <vector>

#include <vantorel/object_census.h>

#include "real_map_import.h"
#include "xmind_test_support.h"

namespace strict_host_test {

namespace {

using namespace xmind_test;
namespace fs = std::filesystem;

// The model mode for the documents a test opens, back to plain at its end.
class StrictModel {
 public:
  explicit StrictModel(bool strict) { vantorel::SetStrictModel(strict); }
  ~StrictModel() { vantorel::SetStrictModel(false); }
};

class StrictHost : public XMindTest {};

const Value* Format(const Value* topic) { return Member(topic, "format"); }
const Value* RunStyle(const Value* holder, size_t i) { return Member(Item(Member(holder, "runs"), i), "style"); }

TEST_F(StrictHost, XMindStylesAndFormatsStayWithTheirOwnText) {
  StrictModel strict(true);
  ASSERT_EQ(ImportTopic(R"x(<topic><title>C</title><children><topics type="attached">
        <topic style-id="t1" branch="folded" structure-class="org.xmind.ui.logic.right"><title>A</title>
          <notes><html><xhtml:p><xhtml:span style-id="s1">one</xhtml:span><xhtml:span style-id="s2">two</xhtml:span>
          </xhtml:p></html></notes></topic>
        <topic><title>B</title></topic></topics>
      <topics type="detached"><topic><title>D</title></topic></topics></children></topic>)x",
                        R"x(<style id="t1" type="topic"><topic-properties fo:font-weight="bold" fo:font-size="18pt"
          fo:color="#FF0000" fo:text-align="right"/></style>
        <style id="s1" type="text"><text-properties fo:font-style="italic" fo:font-family="Courier"/></style>
        <style id="s2" type="text"><text-properties fo:text-decoration="underline"/></style>)x"),
            1);
  const Value document = Document();
  const Value* a = TopicAt(document, {0});
  // The title is written with a style of its own; the topic's own text style is untouched.
  EXPECT_EQ(Int(Member(RunStyle(a, 0), "bold")), 1);
  EXPECT_EQ(Int(Member(RunStyle(a, 0), "size")), 1800);
  EXPECT_EQ(Text(Member(RunStyle(a, 0), "color")), "#FF0000");
  EXPECT_EQ(Member(a, "style"), nullptr);
  EXPECT_EQ(Int(Member(Item(Member(a, "paragraphs"), 0), "align")), 2);
  // Each note run keeps what its own style sets, and nothing of the other's.
  const Value* notes = Attached(a, "notes");
  ASSERT_EQ(Count(Member(notes, "runs")), 2u);
  EXPECT_EQ(Text(Member(Item(Member(notes, "runs"), 0), "text")), "one");
  EXPECT_EQ(Int(Member(RunStyle(notes, 0), "italic")), 1);
  EXPECT_EQ(Text(Member(RunStyle(notes, 0), "face")), "Courier");
  EXPECT_EQ(Member(RunStyle(notes, 0), "underline"), nullptr);
  EXPECT_EQ(Int(Member(RunStyle(notes, 1), "underline")), 1);
  EXPECT_EQ(Member(RunStyle(notes, 1), "italic"), nullptr);
  EXPECT_EQ(Member(notes, "italic"), nullptr);
  // The folding and structure A's format takes stay A's.
  EXPECT_EQ(Int(Member(Format(a), "folded")), 1);
  const Value* b = TopicAt(document, {1});
  EXPECT_EQ(Member(Format(b), "folded"), nullptr);
  EXPECT_EQ(Member(Format(b), "structure"), nullptr);
  EXPECT_EQ(Member(b, "runs"), nullptr);
  EXPECT_EQ(Int(Member(Item(Member(b, "paragraphs"), 0), "align")), 1);
  // A floating topic is inserted at the origin.
  const Value* d = TopicAt(document, {2});
  EXPECT_EQ(Text(Member(d, "placement")), "floating");
  EXPECT_EQ(Int(Member(Format(d), "x")), 0);
  EXPECT_EQ(Int(Member(Format(d), "y")), 0);
}

// Every map of the shared test data and the examples, imported by its importer into one new
// document; the description of every document then open.
std::string ImportAndDescribe(const fs::path& map) {
  const vantorel::DescribeOptions options = real_map_import::ImportMap(map);
  std::string described = vantorel::FormatJson(vantorel::DescribeDocuments(options));
  vantorel::CloseAllDocuments();
  return described;
}

TEST_F(StrictHost, EveryRealMapReadsTheSameAgainstBothHosts) {
  if (!fs::is_directory(fs::path(KX2_SHARED_DIR) / "testdata" / "maps"))
    GTEST_SKIP() << "no shared test maps under " << KX2_SHARED_DIR;
  const std::vector<fs::path> maps = real_map_import::MapsAndExamples();
  ASSERT_GT(maps.size(), 30u);
  size_t imported = 0;  // maps that give more than an empty document (some are refused)
  for (const fs::path& map : maps) {
    SCOPED_TRACE(map.filename().string());
    std::string plain, strict;
    {
      StrictModel mode(false);
      plain = ImportAndDescribe(map);
    }
    {
      StrictModel mode(true);
      strict = ImportAndDescribe(map);
    }
    if (plain.size() > 1000) ++imported;
    EXPECT_TRUE(plain == strict) << "the strict host's description differs";
    EXPECT_EQ(TemporaryFiles(), 0u);
  }
  EXPECT_GT(imported, 25u);
}

}  // namespace

}  // namespace strict_host_test
