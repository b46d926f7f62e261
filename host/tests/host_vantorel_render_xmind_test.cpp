// vantorel render on XMind maps: floating topics at their stored offsets without branches,
// summary brackets over their members with the summary topic beside them, labels under
// their titles inside the topic's box and relationship titles on their curves, checked on
// the boxes --json lists and on the picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "render_probe.h"

namespace host_vantorel_render_xmind_test {

namespace {

using namespace render_probe;
namespace fs = std::filesystem;

const fs::path kXmindMaps = fs::path(KX2_SHARED_DIR) / "testdata" / "maps" / "xmind";
constexpr double kPixelsPerHost = 96.0 / 7200.0;  // the default 96 DPI, hundredths of a point

const std::string kBoxPattern =
    "\\{\\s*\"x\": (-?\\d+),\\s*\"y\": (-?\\d+),\\s*\"width\": (\\d+),\\s*\"height\": (\\d+)";

Box BoxFrom(const std::smatch& m, size_t first) {
  return Box{std::stoi(m[first]), std::stoi(m[first + 1]), std::stoi(m[first + 2]), std::stoi(m[first + 3])};
}

double MidX(const Box& b) { return b.x + b.width / 2.0; }
double MidY(const Box& b) { return b.y + b.height / 2.0; }
bool Overlap(const Box& a, const Box& b) {
  return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

int IntAfter(const std::string& text, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("\"" + key + "\": (-?\\d+)"))) return INT32_MIN;
  return std::stoi(m[1]);
}

size_t Count(const std::string& text, const std::regex& re) {
  return static_cast<size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// The part of `json` about the topic at `path`.
std::string PathJson(const std::string& json, const std::string& path) {
  const size_t at = json.find("\"path\": \"" + path + "\"");
  if (at == std::string::npos) return std::string();
  const size_t end = json.find("\"path\":", at + 1);
  return json.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Every visible topic's part of `json`.
std::vector<std::string> VisibleTopics(const std::string& json) {
  std::vector<std::string> out;
  const size_t last = json.find("\"relationships-drawn\"");
  for (size_t at = json.find("\"path\":"); at != std::string::npos && at < last;) {
    const size_t end = std::min(json.find("\"path\":", at + 1), last);
    const std::string topic = json.substr(at, end - at);
    if (topic.find("\"visible\": true") != std::string::npos) out.push_back(topic);
    at = end < last ? end : std::string::npos;
  }
  return out;
}

// The maps the tests read: the XMind example, and the real maps when they are present.
std::vector<std::string> XmindMaps() {
  std::vector<std::string> maps{"garden-project.xmind"};
  if (!fs::is_directory(kXmindMaps)) return maps;
  for (const auto& entry : fs::directory_iterator(kXmindMaps))
    if (entry.path().extension() == ".xmind") maps.push_back(entry.path().string());
  std::sort(maps.begin() + 1, maps.end());
  return maps;
}

// The first document of `vantorel import --json`: the render draws an XMind workbook's
// first sheet.
std::string FirstImportedSheet(const std::string& map) {
  const RunResult r = RunVantorel("import '" + map + "' --json");
  return r.out.substr(0, r.out.find("\"number\": 2,"));
}

class VantorelRenderXmind : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vantorel_render_xmind_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Renders `map` at 96 DPI; the JSON in `out`, the picture at png().
  RunResult Render(const std::string& map) { return RunVantorel("render '" + map + "' -o '" + png() + "' --json"); }
  std::string png() const { return (dir_ / "map.png").string(); }
  fs::path dir_;
};

void SkipWithoutSharedMaps() {
  if (!fs::is_directory(kXmindMaps)) GTEST_SKIP() << kXmindMaps << " is absent: the real XMind maps are not checked";
}

// True, marking the test skipped, for a real map (a path) that is absent.
bool SharedMapMissing(const std::string& map) {
  if (map.find('/') == std::string::npos || fs::exists(map)) return false;
  SkipWithoutSharedMaps();
  return true;
}

// A floating topic's centre lies at the central topic's centre plus its stored offset (the
// package's svg:x and svg:y, read as points) at the map's one scale, or further out along
// that offset where it was moved to keep clear; no branch reaches it.
TEST_F(VantorelRenderXmind, FloatingTopicsSitAtTheirStoredOffsets) {
  struct Case {
    std::string map, root, path;
    double x, y;  // svg:x and svg:y in the map's content.xml
  } cases[] = {
      {"garden-project.xmind", "Garden project", "Garden project/Ideas", 120.5, -80},
      {(kXmindMaps / "xmindsdk-native_elements.xmind").string(), "XMind原生元素", "XMind原生元素/自由主题", 62, 344},
      {(kXmindMaps / "sciareto-xmindOld.xmind").string(), "Avoid ", "Avoid /distraction", 642, 245},
      {(kXmindMaps / "sciareto-xmindOld.xmind").string(), "Avoid ", "Avoid /distractions", 716, -86},
      {(kXmindMaps / "sciareto-xmindOld.xmind").string(), "Avoid ", "Avoid /less productive and sharp", 704, 35},
      {(kXmindMaps / "xmindparser-xmind_pro.xmind").string(), "test", "test/floating test", 369, 248},
      {(kXmindMaps / "xmindsdk-demo.xmind").string(), "root node", "root node/detached topic", 0, 30},
      {(kXmindMaps / "xmind2testcase-template_v1.1.xmind").string(), "产品名称", "产品名称/测试用例模板规则", -13, 491},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (SharedMapMissing(c.map)) continue;
    const RunResult r = Render(c.map);
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string topic = PathJson(r.out, c.path);
    ASSERT_NE(topic.find("\"placement\": \"floating\""), std::string::npos) << topic;
    EXPECT_EQ(IntAfter(topic, "x"), std::lround(c.x * 100)) << "the stored offset, in hundredths of a point";
    EXPECT_EQ(IntAfter(topic, "y"), std::lround(c.y * 100));
    const int scale = IntAfter(r.out, "floating-scale-percent");
    EXPECT_GE(scale, 100);
    Box root, box;
    ASSERT_TRUE(BoxOf(r.out, c.root, "box", &root));
    ASSERT_TRUE(BoxOf(r.out, c.path, "box", &box));
    const double wantX = c.x * 100 * scale / 100 * kPixelsPerHost, wantY = c.y * 100 * scale / 100 * kPixelsPerHost;
    const double gotX = MidX(box) - MidX(root), gotY = MidY(box) - MidY(root);
    if (topic.find("\"moved\": false") != std::string::npos) {
      EXPECT_NEAR(gotX, wantX, 2);
      EXPECT_NEAR(gotY, wantY, 2);
    } else {
      // Further out along the same offset.
      EXPECT_NEAR(gotX * wantY, gotY * wantX, 3 * (std::abs(gotX) + std::abs(gotY)));
      EXPECT_GE(gotX * wantX + gotY * wantY, wantX * wantX + wantY * wantY);
    }
    // No branch ends at the middle of its inner side (the one facing the central topic).
    Picture pic(png());
    ASSERT_TRUE(pic.ok());
    const int inner = MidX(box) > MidX(root) ? box.x - 5 : box.Right() + 5;
    EXPECT_FALSE(pic.Near(inner, static_cast<int>(MidY(box)), 1, 0x808080, 50)) << "a branch reaches it";
  }
  // The example's count: eight topics, and branches only to the five attached ones.
  const RunResult r = Render("garden-project.xmind");
  EXPECT_NE(r.out.find("8 topics, 5 branches"), std::string::npos) << r.out;
}

// A floating topic without an offset of its own is moved off the map's topics rather than
// drawn over them.
TEST_F(VantorelRenderXmind, FloatingTopicsWithoutOffsetsKeepClear) {
  if (!fs::is_directory(kXmindMaps)) GTEST_SKIP() << kXmindMaps << " is absent: the real XMind maps are not checked";
  struct Case {
    std::string map, path, placement;
  } cases[] = {
      {"mekk-test_manual.xmind", "Root subject/Szmulka", "floating"},
      {"mekk-test_manual.xmind", "Root subject/Third item/Another detached", "floating"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const RunResult r = Render((kXmindMaps / c.map).string());
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string topic = PathJson(r.out, c.path);
    EXPECT_NE(topic.find("\"placement\": \"" + c.placement + "\""), std::string::npos) << topic;
    EXPECT_NE(topic.find("\"moved\": true"), std::string::npos) << topic;
    Box box;
    ASSERT_TRUE(BoxOf(r.out, c.path, "box", &box));
    for (const std::string& other : VisibleTopics(r.out)) {
      if (other.rfind("\"path\": \"" + c.path + "\"", 0) == 0) continue;
      const std::vector<Box> boxes = BoxesOf(other, "box");
      ASSERT_FALSE(boxes.empty());
      EXPECT_FALSE(Overlap(box, boxes[0])) << other.substr(0, 80);
    }
  }
}

// Each summary's bracket spans its members' boxes on the side away from their parent, its
// summary topic (the one the package names) beyond it, level with it; the bracket is drawn.
TEST_F(VantorelRenderXmind, SummaryBracketsSpanTheirMembers) {
  struct Case {
    std::string map, summaryTopic;
  } cases[] = {
      {"garden-project.xmind", "Summer crops"},
      {(kXmindMaps / "xmindsdk-native_elements.xmind").string(), "概要-summary topic"},
      {(kXmindMaps / "sciareto-xmindOld.xmind").string(), "System 1"},
      {(kXmindMaps / "xmindparser-xmind_pro.xmind").string(), "aaa"},
  };
  const std::regex summary("\\{\\s*\"members\": \\[([^\\]]*)\\],\\s*\"topic\": \"([0-9/]*)\",\\s*\"bracket\": " +
                           kBoxPattern);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    if (SharedMapMissing(c.map)) continue;
    const RunResult r = Render(c.map);
    ASSERT_EQ(r.code, 0) << r.out;
    Picture pic(png());
    ASSERT_TRUE(pic.ok());
    const std::string drawn = r.out.substr(r.out.find("\"summaries-drawn\""));
    EXPECT_EQ(IntAfter(r.out, "summaries"), 1);
    EXPECT_NE(drawn.find("\"summaries-not-drawn\": []"), std::string::npos) << drawn;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(drawn, m, summary)) << drawn;
    const Box bracket = BoxFrom(m, 3);
    const std::string topic = TopicJson(r.out, m[2]);
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("\"path\": \"[^\"]*/" + c.summaryTopic + "\",\\s*\"id\": \"" + std::string(m[2]) + "\"")))
        << "the summary topic " << m[2];
    EXPECT_NE(topic.find("\"placement\": \"summary\""), std::string::npos) << topic;
    const Box topicBox = BoxesOf(topic, "box")[0];
    const std::string ids = m[1];
    const std::regex id("\"([0-9/]+)\"");
    int members = 0;
    for (auto it = std::sregex_iterator(ids.begin(), ids.end(), id); it != std::sregex_iterator(); ++it, ++members) {
      const std::string member = (*it)[1];
      const std::string parentId = member.find('/') == std::string::npos ? "" : member.substr(0, member.rfind('/'));
      const Box box = BoxesOf(TopicJson(r.out, member), "box")[0];
      const Box parent = BoxesOf(TopicJson(r.out, parentId), "box")[0];
      EXPECT_LE(bracket.y, box.y) << member;
      EXPECT_GE(bracket.Bottom(), box.Bottom()) << member;
      if (MidX(box) > MidX(parent)) {
        EXPECT_GE(bracket.x, box.Right()) << member;
        EXPECT_GE(topicBox.x, bracket.Right()) << member;
      } else {
        EXPECT_LE(bracket.Right(), box.x) << member;
        EXPECT_LE(topicBox.Right(), bracket.x) << member;
      }
    }
    EXPECT_GE(members, 2);
    EXPECT_GE(MidY(topicBox), bracket.y);
    EXPECT_LE(MidY(topicBox), bracket.Bottom());
    // The bracket's two ends and its spine are grey lines.
    const bool right = topicBox.x >= bracket.Right();
    const int nearX = right ? bracket.x + 2 : bracket.Right() - 2;
    EXPECT_TRUE(pic.Near(nearX, bracket.y, 2, 0x808080, 50));
    EXPECT_TRUE(pic.Near(nearX, bracket.Bottom(), 2, 0x808080, 50));
    EXPECT_TRUE(pic.Near(bracket.x + bracket.width / 2, static_cast<int>(MidY(bracket)), 2, 0x808080, 50));
  }
}

// A topic's labels are drawn in a box of their own under its title, inside the topic's box;
// every labelled topic of the first sheet shows them.
TEST_F(VantorelRenderXmind, LabelsSitUnderTheirTitleInsideTheBox) {
  const std::regex labelled("\"role\": \"labels\"");
  size_t drawn = 0;
  for (const std::string& map : XmindMaps()) {
    SCOPED_TRACE(map);
    const RunResult r = Render(map);
    if (r.code != 0) continue;  // refused (newer XMind maps)
    Picture pic(png());
    ASSERT_TRUE(pic.ok());
    size_t here = 0;
    for (const std::string& topic : VisibleTopics(r.out)) {
      if (topic.find("\"labels-box\"") == std::string::npos) continue;
      ++here;
      const Box box = BoxesOf(topic, "box")[0];
      const Box text = BoxesOf(topic, "text-box")[0];
      const Box labels = BoxesOf(topic, "labels-box")[0];
      EXPECT_TRUE(box.Contains(labels)) << topic;
      EXPECT_GE(labels.y, text.Bottom()) << topic;
      EXPECT_LT(labels.x, text.Right()) << topic;
      EXPECT_GT(labels.Right(), text.x) << topic;
      int ink = 0;
      for (int y = labels.y + 1; y < labels.Bottom() - 1; ++y)
        for (int x = labels.x + 1; x < labels.Right() - 1; ++x) ink += Picture::Ink(pic.At(x, y)) ? 1 : 0;
      EXPECT_GT(ink, 10) << "no text in the labels' box: " << topic;
    }
    EXPECT_EQ(here, Count(FirstImportedSheet(map), labelled));
    drawn += here;
  }
  const RunResult garden = Render("garden-project.xmind");
  EXPECT_NE(PathJson(garden.out, "Garden project/Buy seeds").find("\"labels\": \"shopping\""), std::string::npos);
  if (fs::is_directory(kXmindMaps)) {
    EXPECT_GE(drawn, 8u);  // seven in the real maps' first sheets, one in the example
  }
}

// Distance from (x, y) to the cubic through four points, and where on it (0..1) that is.
double DistanceToCubic(const double* px, const double* py, double x, double y, double* at) {
  double best = 1e18;
  for (int i = 0; i <= 1000; ++i) {
    const double u = i / 1000.0, v = 1 - u;
    const double cx = v * v * v * px[0] + 3 * v * v * u * px[1] + 3 * v * u * u * px[2] + u * u * u * px[3];
    const double cy = v * v * v * py[0] + 3 * v * v * u * py[1] + 3 * v * u * u * py[2] + u * u * u * py[3];
    const double d = std::hypot(cx - x, cy - y);
    if (d < best) best = d, *at = u;
  }
  return best;
}

// A relationship's title is centred on its curve, in the curve's middle half (its middle,
// unless a topic lies there), and its text is drawn; every titled relationship shows it.
TEST_F(VantorelRenderXmind, RelationshipTitlesSitOnTheirCurves) {
  const std::string point = "\\{\\s*\"x\": (-?\\d+),\\s*\"y\": (-?\\d+)\\s*\\},?\\s*";
  const std::regex titled("\"curve\": \\[\\s*" + point + point + point + point + "\\],\\s*\"title\": \"[^\"]*\",\\s*" +
                          "\"title-box\": " + kBoxPattern);
  const std::regex imported("\"relationship\": \\d+\\s*\\},\\s*\\{\\s*\"role\": \"summary-member\",[^}]*\"title\"");
  size_t drawn = 0;
  for (const std::string& map : XmindMaps()) {
    SCOPED_TRACE(map);
    const RunResult r = Render(map);
    if (r.code != 0) continue;
    Picture pic(png());
    ASSERT_TRUE(pic.ok());
    const std::string relationships =
        r.out.substr(r.out.find("\"relationships-drawn\""),
                     r.out.find("\"boundary-boxes\"") - r.out.find("\"relationships-drawn\""));
    size_t here = 0;
    for (auto it = std::sregex_iterator(relationships.begin(), relationships.end(), titled);
         it != std::sregex_iterator(); ++it, ++here) {
      const std::smatch& m = *it;
      double px[4], py[4];
      for (int i = 0; i < 4; ++i) px[i] = std::stoi(m[1 + 2 * i]), py[i] = std::stoi(m[2 + 2 * i]);
      const Box title = BoxFrom(m, 9);
      double at = 0;
      EXPECT_LE(DistanceToCubic(px, py, MidX(title), MidY(title), &at), 2.0) << m[0];
      EXPECT_GE(at, 0.25) << m[0];
      EXPECT_LE(at, 0.75) << m[0];
      int ink = 0;
      for (int y = title.y; y < title.Bottom(); ++y)
        for (int x = title.x; x < title.Right(); ++x) ink += Picture::Ink(pic.At(x, y)) ? 1 : 0;
      EXPECT_GT(ink, 10) << "no text in the title's box: " << m[0];
    }
    EXPECT_EQ(here, Count(FirstImportedSheet(map), imported));
    drawn += here;
  }
  if (fs::is_directory(kXmindMaps)) {
    EXPECT_GE(drawn, 5u);  // four in the real maps, one in the example
  }
}

// On every XMind map the topics (floating and summary topics among them) keep apart, each
// title inside its box, and no relationship title or summary bracket lies over a topic.
TEST_F(VantorelRenderXmind, NothingOverlaps) {
  for (const std::string& map : XmindMaps()) {
    SCOPED_TRACE(map);
    const RunResult r = Render(map);
    if (r.code != 0) continue;
    std::vector<Box> boxes;
    for (const std::string& topic : VisibleTopics(r.out)) {
      const Box box = BoxesOf(topic, "box")[0];
      EXPECT_TRUE(box.Contains(BoxesOf(topic, "text-box")[0])) << topic;
      boxes.push_back(box);
    }
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t k = i + 1; k < boxes.size(); ++k) EXPECT_FALSE(Overlap(boxes[i], boxes[k])) << i << " " << k;
    const std::string tail = r.out.substr(r.out.find("\"relationships-drawn\""));
    for (const char* key : {"title-box", "bracket"})
      for (const Box& other : BoxesOf(tail, key))
        for (const Box& box : boxes) EXPECT_FALSE(Overlap(other, box)) << key;
  }
}

}  // namespace

}  // namespace host_vantorel_render_xmind_test
