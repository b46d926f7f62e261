// The host's own layout of an imported map for `vantorel render`: topics as boxes in
// hundredths of a point, the root in the middle, its children split left and right by
// subtree height, each level a fixed gap further out, siblings stacked and centred on their
// parent. Folded topics hide their subtrees.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <vantorel/report_value.h>

namespace vantorel::cli {

struct MapBox {
  int32_t x = 0, y = 0, width = 0, height = 0;  // hundredths of a point
  int32_t Right() const { return x + width; }
  int32_t Bottom() const { return y + height; }
  int32_t MidY() const { return y + height / 2; }
  int32_t MidX() const { return x + width / 2; }
};

inline constexpr int32_t kUnknownShape = INT32_MIN;

// The host's branch line shapes, as the importers map their formats' own to them; a topic
// whose import gives none takes the curve.
enum BranchShape : int32_t {
  kBranchNone = -1,
  kBranchStraight = 0,
  kBranchArc = 1,
  kBranchCurve = 2,
  kBranchElbow = 3,
  kBranchRoundedElbow = 4,
  kBranchShearedElbow = 5,
  kBranchAngle = 6,
};

struct MapPoint {
  int32_t x = 0, y = 0;  // hundredths of a point
};

// How a text looks: its font and colour.
struct TextStyle {
  std::u16string face = u"DejaVu Sans";
  int32_t size = 1000;  // hundredths of a point
  bool bold = false;
  bool italic = false, underline = false, strike = false;
  uint32_t textColor = 0xFF000000u;  // ARGB
};

// A text drawn in a small box of its own: a topic's labels, a relationship's title.
struct MapCaption : TextStyle {
  std::u16string text;  // empty: none
  std::vector<std::u16string> lines;
  std::vector<int32_t> lineWidths;
  int32_t lineHeight = 0;
  int32_t textWidth = 0, textHeight = 0;
  int32_t textX = 0, textY = 0;  // the text's corner inside the box
  MapBox box;                    // a topic's labels: inside the topic's box, from its corner
  bool Empty() const { return text.empty(); }
};

// Where a topic sits: on a branch from its parent, or apart from the tree (XMind's floating
// topics and callouts, at their stored offsets; summary topics, beside their bracket).
enum class Placement { kAttached, kFloating, kCallout, kSummary };

struct MapTopic : TextStyle {
  std::u16string text;
  std::string path;                  // first lines of the titles from the root joined by "/" ("#N": untitled)
  std::string id;                    // child indexes from the root ("" the root, "0/2", ...), as the import names ends
  uint32_t fillColor = 0xFFFFFFFFu;  // ARGB; 0 none
  uint32_t lineColor = 0xFF7F7F7Fu;  // ARGB
  uint32_t branchColor = 0xFF808080u;  // the branch from the parent
  int32_t branchWidth = 150;           // hundredths of a point
  int32_t branchShape = kBranchCurve;
  int32_t wrapWidth = 0;  // hundredths of a point the map asks titles to wrap at; 0 none
  bool folded = false;
  int32_t shape = kUnknownShape;  // the host's topic shape value, as the import set it
  int32_t kind = 403;             // the engine's topic kind drawing it
  int level = 0;
  int parent = -1;
  int side = 1;  // +1 right of the root, -1 left
  bool visible = true;
  std::vector<int> children;
  std::vector<std::u16string> lines;      // the title as drawn: its own lines, wrapped
  std::vector<int32_t> lineWidths;        // measured, hundredths of a point
  int32_t lineHeight = 0;                 // measured, hundredths of a point
  int32_t textWidth = 0, textHeight = 0;  // measured, hundredths of a point
  int32_t textX = 0, textY = 0;           // the text's corner inside the box
  MapBox box;
  int64_t subtreeHeight = 0;
  bool bounded = false;  // a boundary encloses this subtree: siblings keep clear of its margin
  MapCaption labels;     // under the title, inside the box
  Placement placement = Placement::kAttached;
  MapPoint offset;     // floating and callout: the stored position, from the central topic's (a
                       // callout: its parent's) centre to its own
  bool moved = false;  // pushed further out along its offset to keep clear of the map
  // Stacking room kept before and after this subtree among its siblings, for a summary
  // topic taller than the members its bracket spans.
  int64_t roomBefore = 0, roomAfter = 0;
  bool Attached() const { return placement == Placement::kAttached; }
};

struct MapRelationship {
  int from = -1, to = -1;
  uint32_t color = 0xFF808080u;
  int32_t width = 150;  // hundredths of a point
  uint8_t beginArrow = 0, endArrow = 0;
  uint8_t dash = 0;   // the engine's dash codes: 0 solid, 1 round dot, 3 dash, 4 dash-dot ...
  MapCaption title;   // at the curve's middle
  MapPoint curve[4];  // the cubic from the first end to the second, placed with the topics
};

// A bracket over sibling topics (their subtrees), on the side away from their parent, with
// the summary topic beside it.
struct MapSummary {
  std::vector<int> members;  // siblings, in their order under the parent
  int parent = -1;
  int topic = -1;  // the summary topic; -1 none
  uint32_t lineColor = 0xFF808080u;
  int32_t width = 100;  // hundredths of a point
  int side = 1;
  MapBox bracket;  // the bracket's box: its tip on the far edge, at the middle
  bool visible = false;
};

struct MapBoundary {
  std::vector<int> topics;  // siblings (or one topic) whose subtrees it encloses
  uint32_t lineColor = 0xFF808080u;
  uint32_t fillColor = 0;
  int32_t width = 100;  // hundredths of a point
  uint8_t dash = 0;
  MapBox box;
  bool visible = false;  // some topic it encloses is shown
};

struct MapScene {
  std::vector<MapTopic> topics;  // the root first
  std::vector<MapRelationship> relationships;
  std::vector<MapBoundary> boundaries;
  std::vector<MapSummary> summaries;
  MapBox bounds;
  int floatingScalePercent = 100;  // the one scale of every floating topic's stored offset
  // What the description named that the scene could not place (ends not found): counted so
  // that the command can say what it left out.
  int unresolved = 0;
};

// Which topic's formats carry the look of the branch between a parent and a child: the
// child's own (FreeMind: the edge into a node) or the parent's (XMind and MindManager: a
// topic's line style is that of the lines to its sub-topics).
enum class BranchOwner { kChild, kParent };

// Builds the scene from the document description the import produced (DescribeDocuments's
// first document, described with `indexPaths`: relationship and boundary ends are found by
// place, never by title). False when the document has no topic.
bool SceneFromDescription(const Value& document, MapScene* scene, BranchOwner owner = BranchOwner::kChild);

// Text measuring: the topic's title cut into the lines it is drawn as (its own lines,
// wrapped), their height and the width and height of the whole, in hundredths of a point.
using MeasureTextFn = std::function<void(MapTopic&)>;
// The same for a caption (unwrapped lines).
using MeasureCaptionFn = std::function<void(MapCaption&)>;

// Shape sizing: the box of a topic's kind around its padded text (width and height in
// hundredths of a point), and where the text's corner lies in it. False keeps the plain
// rectangle: the box is the padded text.
using ShapeAroundTextFn =
    std::function<bool(int32_t kind, int32_t width, int32_t height, MapBox* box, int32_t* textX, int32_t* textY)>;

// Wraps a line of text at `maxWidth` given the running advance after each UTF-16 unit:
// after the last blank that fits, or between any two characters of CJK text, else after the
// last unit that fits (a word longer than the width). The pieces drop the blanks they break at.
std::vector<std::u16string> WrapLine(const std::u16string& line, const std::vector<int32_t>& advances,
                                     int32_t maxWidth);
// A title's own lines: split at line and paragraph breaks, tabs made blanks, other control
// characters dropped.
std::vector<std::u16string> SplitLines(const std::u16string& text);

// Measures and places every visible topic (hidden ones are neither) and the boundaries; the
// scene's bounds enclose everything drawn.
void LayOutScene(MapScene* scene, const MeasureTextFn& measure, const ShapeAroundTextFn& shapeAround = nullptr,
                 const MeasureCaptionFn& measureCaption = nullptr);

// A size in hundredths of a point, wide enough for any map.
struct MapExtent {
  int64_t width = 0, height = 0;
};

// A map's tree as its branches stack it: each topic's parent, whether it is folded and
// whether it hangs on a branch (floating topics, callouts and summary topics do not). The
// root first, every topic after its parent.
struct TreeShape {
  struct Node {
    int parent = -1;
    bool folded = false;
    bool onBranch = true;
  };
  std::vector<Node> nodes;
};

// The tree of the document description SceneFromDescription reads, read the way it reads it;
// false when the document has no topic.
bool TreeShapeFromDescription(const Value& document, TreeShape* tree);

// The least width and height a scene of the tree can take once laid out, whatever its texts
// measure: every topic shown on a branch is at least its padding large, siblings a sibling
// gap apart and each level a level gap further out. Texts, floating topics, summaries and
// boundaries only add to it. The root's children go to two sides, so the taller side holds
// at least half of their stack.
MapExtent LeastExtent(const TreeShape& tree);

// The engine's topic kind for a host topic shape value; the rounded rectangle for values
// the host does not know.
int32_t TopicKindOf(int32_t shape);

// The box a relationship's cubic itself passes through, not that of its control points.
MapBox CurveBounds(const MapPoint* curve);

// Parses "#RRGGBB" into opaque ARGB; false for anything else.
bool ParseHexColor(const std::string& text, uint32_t* argb);

// Layout constants shared with the painter road.
inline constexpr int32_t kPadX = 800, kPadY = 500;  // text to box edge
inline constexpr int32_t kLevelGap = 4500;          // parent edge to child edge
inline constexpr int32_t kSiblingGap = 900;         // between stacked subtrees
inline constexpr int32_t kBoundaryMargin = 600;     // boundary around its subtree
inline constexpr int32_t kWrapEms = 30;        // titles wrap at 30 em of their font without a width of the map's own
inline constexpr int32_t kSceneMargin = 1500;  // around the whole picture
// The least box of a topic: its padding around a text of at least one unit, less a unit the
// shape's sizing may round away (a shape's text rectangle lies inside the shape).
inline constexpr int32_t kLeastTopicWidth = 2 * kPadX, kLeastTopicHeight = 2 * kPadY;
// A folded topic's mark sits just outside its outer edge, where the hidden branches would
// leave: its centre this far out, this radius.
inline constexpr int32_t kFoldMarkOffset = 600;
inline constexpr int32_t kFoldMarkRadius = 525;
// Labels: a smaller box under the title, its text this far in.
inline constexpr int32_t kCaptionPadX = 300, kCaptionPadY = 120;
inline constexpr int32_t kLabelGap = 300;  // title to labels box
// A summary's bracket: this far beyond the subtrees it spans, this deep; its topic as far
// beyond its tip.
inline constexpr int32_t kBracketGap = 600, kBracketDepth = 900;

}  // namespace vantorel::cli
