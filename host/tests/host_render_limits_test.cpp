// A picture too large is refused as soon as its size is known: from the described tree
// alone, before the scene is made or a text measured, when the least extent the tree can
// take is already too large; else once laid out. The least extent never exceeds the map as
// laid out, whatever its shapes, folds and floating topics.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <vantorel/render_scene.h>

namespace host_render_limits_test {
namespace {

using namespace vantorel;
using namespace vantorel::cli;

// A topic as the description gives it: its title, and optionally a shape, a fold, a
// placement apart from the branches and sub-topics.
struct Node {
  std::string text;
  int shape = -2;  // none
  bool folded = false;
  const char* placement = nullptr;
  std::vector<Node> children;

  Value Describe() const {
    Value t = Value::MakeObject();
    t.Set("text", text);
    Value format = Value::MakeObject();
    if (shape != -2) format.Set("shape", shape);
    if (folded) format.Set("folded", 1);
    if (placement) {
      t.Set("placement", placement);
      format.Set("x", 9000);
      format.Set("y", -6000);
    }
    t.Set("format", std::move(format));
    if (!children.empty()) {
      Value list = Value::MakeArray();
      for (const Node& c : children) list.Push(c.Describe());
      t.Set("children", std::move(list));
    }
    return t;
  }
};

// DescribeDocuments's answer for one document whose central topic is `root`.
Value Described(const Node& root) {
  Value document = Value::MakeObject();
  document.Set("topic", root.Describe());
  Value documents = Value::MakeArray();
  documents.Push(std::move(document));
  Value all = Value::MakeObject();
  all.Set("documents", std::move(documents));
  return all;
}

// A central topic with `branches` main topics of `leaves` sub-topics each; every main topic
// folded when `folded`.
Value Broad(int branches, int leaves, bool folded = false) {
  Node root{"Plan"};
  for (int b = 0; b < branches; ++b) {
    Node branch{"Part " + std::to_string(b)};
    branch.folded = folded;
    for (int l = 0; l < leaves; ++l) branch.children.push_back(Node{"Step " + std::to_string(l)});
    root.children.push_back(std::move(branch));
  }
  return Described(root);
}

// A layout that counts its runs and measures every title as one line of a fixed size.
struct CountingLayout {
  int runs = 0, measured = 0;
  int32_t lineHeight = 1200, lineWidth = 3000;
  void operator()(MapScene* scene) {
    ++runs;
    LayOutScene(scene, [this](MapTopic& t) {
      ++measured;
      t.lines = {t.text};
      t.lineWidths = {lineWidth};
      t.lineHeight = lineHeight;
      t.textWidth = lineWidth;
      t.textHeight = lineHeight;
    });
  }
};

SceneOutcome Make(const Value& described, const PaintRequest& request, CountingLayout* layout, MapScene* scene,
                  std::string* refusal) {
  return SceneForPicture(described, BranchOwner::kChild, request, scene, refusal,
                         [layout](MapScene* s) { (*layout)(s); });
}

TEST(RenderLimits, APictureTooLargeIsRefusedFromItsTreeBeforeAnythingIsLaidOut) {
  // 10,000 topics stacked on branches: at least 60,000 pixels high at 96 DPI.
  const Value tall = Broad(10, 1000);
  MapScene scene;
  std::string refusal;
  CountingLayout layout;
  EXPECT_EQ(Make(tall, PaintRequest{}, &layout, &scene, &refusal), SceneOutcome::kTooLarge);
  EXPECT_EQ(layout.runs, 0);
  EXPECT_TRUE(scene.topics.empty());
  EXPECT_NE(refusal.find("needs a picture of at least"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("more than 32767 pixels a side"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("fold part of the map"), std::string::npos) << refusal;

  // At a higher resolution a smaller map is refused the same way, with the highest
  // resolution that could fit it: only an upper bound, as the texts are not measured.
  PaintRequest fine;
  fine.dpi = 600;
  EXPECT_EQ(Make(Broad(10, 100), fine, &layout, &scene, &refusal), SceneOutcome::kTooLarge);
  EXPECT_EQ(layout.runs, 0);
  // At least 1,182 x 79,124 pixels: 32,767 of 79,124 of 600 DPI, less a twentieth.
  EXPECT_NE(refusal.find("at least 1182x79124 pixels at 600 DPI"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("; try --dpi 236 or lower"), std::string::npos) << refusal;

  // The same topics folded away fit: laid out once, measuring only the 11 shown.
  layout.runs = 0;
  EXPECT_EQ(Make(Broad(10, 1000, true), PaintRequest{}, &layout, &scene, &refusal), SceneOutcome::kLaidOut);
  EXPECT_EQ(layout.runs, 1);
  EXPECT_EQ(layout.measured, 11);
  EXPECT_TRUE(refusal.empty()) << refusal;
  EXPECT_EQ(scene.topics.size(), 10011u);
}

TEST(RenderLimits, APictureTheTreeCannotShowTooLargeIsRefusedOnceLaidOut) {
  // Its least extent fits 2,000 pixels a side; with titles of a unit it fits, with titles
  // 12 points high it does not.
  PaintRequest request;
  request.maxSide = 2000;
  const Value map = Broad(2, 60);
  MapScene scene;
  std::string refusal;
  CountingLayout small, large;
  small.lineHeight = small.lineWidth = 1;
  EXPECT_EQ(Make(map, request, &small, &scene, &refusal), SceneOutcome::kLaidOut) << refusal;
  EXPECT_EQ(Make(map, request, &large, &scene, &refusal), SceneOutcome::kTooLarge);
  EXPECT_EQ(large.runs, 1);
  EXPECT_NE(refusal.find("more than 2000 pixels a side; try --dpi "), std::string::npos) << refusal;
  EXPECT_EQ(refusal.find("or lower"), std::string::npos) << refusal;
  // A picture past 268 million pixels is refused though each side is within the limit:
  // about 21,000 x 19,500 pixels at 1,200 DPI.
  request.maxSide = 32767;
  request.dpi = 1200;
  CountingLayout wide;
  wide.lineWidth = 20000;
  EXPECT_EQ(Make(Broad(2, 38), request, &wide, &scene, &refusal), SceneOutcome::kTooLarge);
  EXPECT_EQ(wide.runs, 1);
  EXPECT_NE(refusal.find("more than 268 million pixels"), std::string::npos) << refusal;
}

TEST(RenderLimits, NoTopicNoScene) {
  MapScene scene;
  std::string refusal;
  CountingLayout layout;
  EXPECT_EQ(Make(Value::MakeObject(), PaintRequest{}, &layout, &scene, &refusal), SceneOutcome::kNoTopic);
  Value noDocument = Value::MakeObject();
  noDocument.Set("documents", Value::MakeArray());
  EXPECT_EQ(Make(noDocument, PaintRequest{}, &layout, &scene, &refusal), SceneOutcome::kNoTopic);
  EXPECT_EQ(layout.runs, 0);
}

// Maps of every kind of tree the layout places differently, laid out with the engine's own
// measuring and shapes, and with titles of the least size a measure can give.
TEST(RenderLimits, TheLeastExtentNeverExceedsTheLaidOutMap) {
  std::vector<std::pair<std::string, Value>> maps;
  maps.emplace_back("a central topic alone", Described(Node{"Alone"}));
  maps.emplace_back("one branch", Broad(1, 5));
  maps.emplace_back("two branches", Broad(2, 3));
  maps.emplace_back("many branches", Broad(9, 4));
  {
    Node chain{"Level 11", 6};
    for (int level = 10; level >= 0; --level) {
      Node up{"Level " + std::to_string(level), level % 8 - 1};
      up.children.push_back(std::move(chain));
      chain = std::move(up);
    }
    Node root{"Deep"};
    root.children.push_back(std::move(chain));
    maps.emplace_back("a deep chain of every shape", Described(root));
  }
  {
    Node root{"Shapes", 5};
    for (int shape = -1; shape <= 6; ++shape) {
      Node branch{"A title\nof two lines", shape, shape == 3};
      for (int l = 0; l < 3; ++l) branch.children.push_back(Node{"", shape});
      root.children.push_back(std::move(branch));
    }
    root.children.push_back(Node{"Floating", -2, false, "floating"});
    Node callout{"Callout", -2, false, "callout"};
    callout.children.push_back(Node{"Under the callout"});
    root.children.push_back(std::move(callout));
    maps.emplace_back("shapes, folds, floating topics and callouts", Described(root));
  }
  {
    Node root{"Folded", -2, true};
    root.children.push_back(Node{"Hidden"});
    maps.emplace_back("a folded central topic", Described(root));
  }
  for (const auto& [name, described] : maps) {
    SCOPED_TRACE(name);
    TreeShape tree;
    ASSERT_TRUE(TreeShapeFromDescription(described.Find("documents")->items().front(), &tree));
    const MapExtent least = LeastExtent(tree);
    const std::function<void(MapScene*)> layouts[] = {
        MeasureAndLayOut,
        [](MapScene* s) {
          LayOutScene(s, [](MapTopic& t) {
            t.lines = {t.text};
            t.lineWidths = {1};
            t.lineHeight = 1;
            t.textWidth = t.textHeight = 1;
          });
        },
    };
    for (const auto& layOut : layouts) {
      MapScene scene;
      std::string refusal;
      ASSERT_EQ(SceneForPicture(described, BranchOwner::kChild, PaintRequest{}, &scene, &refusal, layOut),
                SceneOutcome::kLaidOut)
          << refusal;
      EXPECT_EQ(tree.nodes.size(), scene.topics.size());
      EXPECT_LE(least.width, scene.bounds.width);
      EXPECT_LE(least.height, scene.bounds.height);
    }
  }
}

}  // namespace
}  // namespace host_render_limits_test
