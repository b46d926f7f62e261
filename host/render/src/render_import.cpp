// The scene read back from the document's description: topics with their text style, fill,
// border and branch look, and the relationships and boundaries whose ends are found by their
// places in the tree.
#include <vantorel/render_layout.h>

#include <algorithm>
#include <map>

#include <kx2/Utf.h>

namespace vantorel::cli {
namespace {

const Value* Path(const Value& v, std::initializer_list<const char*> keys) {
  const Value* at = &v;
  for (const char* key : keys) {
    if (!at || at->kind() != Value::Kind::Object) return nullptr;
    at = at->Find(key);
  }
  return at;
}

bool ColorAt(const Value& v, std::initializer_list<const char*> keys, uint32_t* argb) {
  const Value* c = Path(v, keys);
  return c && c->kind() == Value::Kind::String && ParseHexColor(c->text(), argb);
}

bool IntAt(const Value& v, std::initializer_list<const char*> keys, int64_t* out) {
  const Value* c = Path(v, keys);
  if (!c || c->kind() != Value::Kind::Int) return false;
  *out = c->integer();
  return true;
}

int64_t IntOr(const Value& v, std::initializer_list<const char*> keys, int64_t fallback) {
  int64_t value = fallback;
  IntAt(v, keys, &value);
  return value;
}

// Defaults per level where the map says nothing: a bolder, larger root, then plainer levels.
void ApplyLevelDefaults(MapTopic& t) {
  static constexpr int32_t kSizes[] = {1400, 1100, 1000};
  t.size = kSizes[std::min(t.level, 2)];
  t.bold = t.level == 0;
  t.lineColor = t.level == 0 ? 0xFF404040u : 0xFF909090u;
}

// A title's style: the text's own, else the first styled run's (rich titles keep their
// colour and slant on runs).
void ReadTextStyle(const Value& node, MapTopic& t) {
  const Value* runs = node.Find("runs");
  const Value* firstRun = runs && runs->kind() == Value::Kind::Array && !runs->items().empty()
                              ? runs->items().front().Find("style")
                              : nullptr;
  const Value empty = Value::MakeObject();
  const Value& run = firstRun && firstRun->kind() == Value::Kind::Object ? *firstRun : empty;
  auto flag = [&](const char* key, bool* out) {
    int64_t v = 0;
    if (IntAt(node, {"style", key}, &v) || IntAt(run, {key}, &v)) *out = v != 0;
  };
  const Value* face = Path(node, {"style", "face"});
  if (!face || face->kind() != Value::Kind::String) face = run.Find("face");
  if (face && face->kind() == Value::Kind::String && !face->text().empty()) t.face = kx2::Utf8ToUtf16(face->text());
  int64_t size = 0;
  if ((IntAt(node, {"style", "size"}, &size) || IntAt(run, {"size"}, &size)) && size >= 100 && size <= 20000)
    t.size = static_cast<int32_t>(size);
  flag("bold", &t.bold);
  flag("italic", &t.italic);
  flag("underline", &t.underline);
  flag("strike", &t.strike);
  if (!ColorAt(node, {"style", "color"}, &t.textColor)) ColorAt(run, {"color"}, &t.textColor);
}

// The look of branch lines a topic's formats give: colour, width and shape, each when set.
struct BranchLook {
  bool hasColor = false, hasWidth = false, hasShape = false;
  uint32_t color = 0;
  int32_t width = 0;
  int32_t shape = kBranchCurve;
};

BranchLook ReadBranchLook(const Value& node) {
  BranchLook look;
  for (const char* format : {"line-and-fill 1", "line-and-fill -1"}) {
    if (!look.hasColor) look.hasColor = ColorAt(node, {format, "line", "line", "color"}, &look.color);
    int64_t width = 0;
    if (!look.hasWidth && IntAt(node, {format, "line", "width"}, &width) && width > 0 && width <= 10000) {
      look.hasWidth = true;
      look.width = static_cast<int32_t>(width);
    }
  }
  int64_t shape = 0;
  if (IntAt(node, {"format", "line-shape"}, &shape) && shape >= kBranchNone && shape <= kBranchAngle) {
    look.hasShape = true;
    look.shape = static_cast<int32_t>(shape);
  }
  return look;
}

struct ImportWalk {
  MapScene& scene;
  BranchOwner owner;
  std::vector<BranchLook> outgoing;  // per topic, the look its children's branches take
  // Relationship titles by the description's relationship number less one: the import
  // attaches a title to the first end right after the relationship it names.
  std::map<int64_t, std::u16string> relationshipTitles;
};

// A caption's look: the face of the text it belongs to, smaller, in dark grey.
void SetCaptionStyle(MapCaption& caption, const std::u16string& face, int32_t size) {
  caption.face = face;
  caption.size = size;
  caption.textColor = 0xFF404040u;
}

// The labels a topic carries, joined as one line, and the titles of the relationships
// attached to it.
void ReadAttached(ImportWalk& walk, const Value& node, MapTopic& t) {
  const Value* attached = node.Find("attached");
  if (!attached || attached->kind() != Value::Kind::Array) return;
  int64_t lastRelationship = 0;
  for (const Value& a : attached->items()) {
    const Value* role = a.Find("role");
    const std::string name = role && role->kind() == Value::Kind::String ? role->text() : std::string();
    int64_t number = 0;
    if (name == "labels") {
      if (const Value* labels = a.Find("labels"); labels && labels->kind() == Value::Kind::Array)
        for (const Value& label : labels->items()) {
          if (label.kind() != Value::Kind::String || label.text().empty()) continue;
          if (!t.labels.text.empty()) t.labels.text += u", ";
          t.labels.text += kx2::Utf8ToUtf16(label.text());
        }
    } else if (name == "summary-member" && lastRelationship > 0) {
      const Value* title = a.Find("title");
      if (title && title->kind() == Value::Kind::String && !title->text().empty())
        walk.relationshipTitles[lastRelationship - 1] = kx2::Utf8ToUtf16(title->text());
    }
    lastRelationship = name == "relationship" && IntAt(a, {"relationship"}, &number) ? number : 0;
  }
}

// Where the description places a topic: on a branch, floating or as a callout (summary
// topics are floating ones, told apart once the summaries are read).
Placement PlacementOf(const Value& node) {
  const Value* placement = node.Find("placement");
  if (!placement || placement->kind() != Value::Kind::String) return Placement::kAttached;
  if (placement->text() == "floating") return Placement::kFloating;
  if (placement->text() == "callout") return Placement::kCallout;
  return Placement::kAttached;
}

bool FoldedIn(const Value& node) { return IntOr(node, {"format", "folded"}, 0) != 0; }

const Value* ChildrenOf(const Value& node) {
  const Value* children = node.Find("children");
  return children && children->kind() == Value::Kind::Array ? children : nullptr;
}

// Floating topics and callouts keep their stored offset (hundredths of a point).
void ReadPlacement(const Value& node, MapTopic& t) {
  t.placement = PlacementOf(node);
  if (t.Attached()) return;
  constexpr int64_t kFar = 10000000;  // 100,000 points: further is read as that far
  t.offset.x = static_cast<int32_t>(std::clamp<int64_t>(IntOr(node, {"format", "x"}, 0), -kFar, kFar));
  t.offset.y = static_cast<int32_t>(std::clamp<int64_t>(IntOr(node, {"format", "y"}, 0), -kFar, kFar));
}

void ReadBoxLook(const Value& node, MapTopic& t) {
  // A topic's fill is in its format (FreeMind, MindManager) or in the line-and-fill object
  // attached to it (XMind).
  if (!ColorAt(node, {"format", "fill", "color"}, &t.fillColor))
    ColorAt(node, {"line-and-fill -1", "fill", "color"}, &t.fillColor);
  if (!ColorAt(node, {"format", "line", "line", "color"}, &t.lineColor))
    ColorAt(node, {"format", "line", "color"}, &t.lineColor);
  t.folded = FoldedIn(node);
  if (const Value* shape = Path(node, {"format", "shape"}); shape && shape->kind() == Value::Kind::Int)
    t.shape = static_cast<int32_t>(std::clamp<int64_t>(shape->integer(), INT32_MIN + 1, INT32_MAX));
  t.kind = TopicKindOf(t.shape);
  // A shape without border draws no line.
  if (t.shape == -1) t.lineColor = 0;
  // A width of the map's own (MindManager's topic width) is where its titles wrap.
  const int64_t width = IntOr(node, {"format", "width"}, 0);
  if (width > 0 && width <= 1000000) t.wrapWidth = static_cast<int32_t>(width);
}

// The branch into `t`: from its own formats (FreeMind's edge), or from its parent's outgoing
// look. A colour passes down a branch (XMind colours a main topic's whole subtree); a width
// or a shape that no format gives is the default.
void ApplyBranchLook(ImportWalk& walk, const BranchLook& own, MapTopic& t) {
  BranchLook look = own;
  if (walk.owner == BranchOwner::kParent)
    look = t.parent >= 0 ? walk.outgoing[static_cast<size_t>(t.parent)] : BranchLook{};
  if (t.parent >= 0) t.branchColor = walk.scene.topics[static_cast<size_t>(t.parent)].branchColor;
  if (look.hasColor) t.branchColor = look.color;
  if (look.hasWidth) t.branchWidth = look.width;
  if (look.hasShape) t.branchShape = look.shape;
}

void AddTopic(ImportWalk& walk, const Value& node, int parent, int level, size_t place) {
  MapScene& scene = walk.scene;
  MapTopic t;
  const Value* text = node.Find("text");
  const std::string utf8 = text && text->kind() == Value::Kind::String ? text->text() : std::string();
  t.text = kx2::Utf8ToUtf16(utf8);
  std::string name = utf8.substr(0, utf8.find('\n'));
  if (name.empty()) name = "#" + std::to_string(place + 1);
  const MapTopic* up = parent >= 0 ? &scene.topics[static_cast<size_t>(parent)] : nullptr;
  t.path = up ? up->path + "/" + name : name;
  t.id = !up ? std::string() : up->id.empty() ? std::to_string(place) : up->id + "/" + std::to_string(place);
  t.level = level;
  t.parent = parent;
  ApplyLevelDefaults(t);
  ReadTextStyle(node, t);
  ReadBoxLook(node, t);
  ReadAttached(walk, node, t);
  SetCaptionStyle(t.labels, t.face, std::max<int32_t>(700, t.size * 4 / 5));
  ReadPlacement(node, t);
  const BranchLook own = ReadBranchLook(node);
  ApplyBranchLook(walk, own, t);
  // Under the parent's ownership, a topic without a line colour of its own passes on its own
  // branch's colour.
  BranchLook outgoing = own;
  if (!outgoing.hasColor) outgoing.hasColor = true, outgoing.color = t.branchColor;
  const int index = static_cast<int>(scene.topics.size());
  scene.topics.push_back(std::move(t));
  walk.outgoing.push_back(outgoing);
  if (parent >= 0) scene.topics[static_cast<size_t>(parent)].children.push_back(index);
  if (const Value* children = ChildrenOf(node)) {
    size_t i = 0;
    for (const Value& child : children->items()) AddTopic(walk, child, index, level + 1, i++);
  }
}

// A small code of a relationship's or boundary's line (arrowheads, dash); 0 for none or one
// out of range.
uint8_t LineCode(const Value& v, const char* key) {
  const int64_t code = IntOr(v, {"format -1", "line", key}, 0);
  return code > 0 && code < 16 ? static_cast<uint8_t>(code) : 0;
}

// A relationship's or boundary's line width in hundredths of a point, or `fallback` where the
// import gives none (or one past 100 points).
int32_t LineWidth(const Value& v, int32_t fallback) {
  const int64_t width = IntOr(v, {"format -1", "line", "width"}, 0);
  return width > 0 && width <= 10000 ? static_cast<int32_t>(width) : fallback;
}

// "topic 0/2/1" (a relationship's end) or "0/2/1" (a boundary's topic) to a topic index.
int TopicOf(const std::map<std::string, int>& byId, const Value* end) {
  if (!end || end->kind() != Value::Kind::String) return -1;
  std::string id = end->text();
  if (id.rfind("topic ", 0) == 0) id.erase(0, 6);
  const auto it = byId.find(id);
  return it == byId.end() ? -1 : it->second;
}

void AddRelationships(const Value& document, const std::map<std::string, int>& byId, const ImportWalk& walk,
                      MapScene& scene) {
  const Value* rels = document.Find("relationships");
  if (!rels || rels->kind() != Value::Kind::Array) return;
  int64_t number = 0;
  for (const Value& r : rels->items()) {
    MapRelationship rel;
    if (auto title = walk.relationshipTitles.find(number++); title != walk.relationshipTitles.end())
      rel.title.text = title->second;
    SetCaptionStyle(rel.title, TextStyle{}.face, 900);
    rel.from = TopicOf(byId, r.Find("from"));
    rel.to = TopicOf(byId, r.Find("to"));
    if (rel.from < 0 || rel.to < 0) {
      ++scene.unresolved;
      continue;
    }
    ColorAt(r, {"format -1", "line", "line", "color"}, &rel.color);
    rel.width = LineWidth(r, rel.width);
    rel.beginArrow = LineCode(r, "begin-arrow");
    rel.endArrow = LineCode(r, "end-arrow");
    rel.dash = LineCode(r, "dash");
    scene.relationships.push_back(rel);
  }
}

void AddBoundaries(const Value& document, const std::map<std::string, int>& byId, MapScene& scene) {
  const Value* bounds = document.Find("boundaries");
  if (!bounds || bounds->kind() != Value::Kind::Array) return;
  for (const Value& b : bounds->items()) {
    const Value* topics = b.Find("topics");
    MapBoundary boundary;
    if (topics && topics->kind() == Value::Kind::Array)
      for (const Value& end : topics->items())
        if (const int t = TopicOf(byId, &end); t >= 0) boundary.topics.push_back(t);
    if (boundary.topics.empty()) {
      ++scene.unresolved;
      continue;
    }
    for (int t : boundary.topics) scene.topics[static_cast<size_t>(t)].bounded = true;
    ColorAt(b, {"format -1", "line", "line", "color"}, &boundary.lineColor);
    ColorAt(b, {"format -1", "fill", "color"}, &boundary.fillColor);
    boundary.width = LineWidth(b, boundary.width);
    boundary.dash = LineCode(b, "dash");
    scene.boundaries.push_back(std::move(boundary));
  }
}

// The summary topics of a parent: the floating topics the import brought in last, at no
// offset of their own, in the order of the parent's summaries.
std::vector<int> SummaryTopicsOf(const MapScene& scene, int parent) {
  std::vector<int> found;
  const std::vector<int>& children = scene.topics[static_cast<size_t>(parent)].children;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const MapTopic& c = scene.topics[static_cast<size_t>(*it)];
    if (c.placement != Placement::kFloating || c.offset.x != 0 || c.offset.y != 0) break;
    found.insert(found.begin(), *it);
  }
  return found;
}

// Summaries: siblings under one parent (a summary whose members have different parents, or
// none, names no place and is counted as unresolved), each paired with a summary topic.
void AddSummaries(const Value& document, const std::map<std::string, int>& byId, MapScene& scene) {
  const Value* list = document.Find("summaries");
  if (!list || list->kind() != Value::Kind::Array) return;
  std::map<int, std::vector<size_t>> byParent;
  for (const Value& s : list->items()) {
    MapSummary summary;
    if (const Value* topics = s.Find("topics"); topics && topics->kind() == Value::Kind::Array)
      for (const Value& end : topics->items())
        if (const int t = TopicOf(byId, &end); t >= 0) summary.members.push_back(t);
    std::sort(summary.members.begin(), summary.members.end());
    summary.parent = summary.members.empty() ? -1 : scene.topics[static_cast<size_t>(summary.members[0])].parent;
    const bool siblings = std::all_of(summary.members.begin(), summary.members.end(), [&](int m) {
      const MapTopic& t = scene.topics[static_cast<size_t>(m)];
      return t.parent == summary.parent && t.Attached();
    });
    if (summary.parent < 0 || !siblings) {
      ++scene.unresolved;
      continue;
    }
    ColorAt(s, {"format -1", "line", "line", "color"}, &summary.lineColor);
    summary.width = LineWidth(s, summary.width);
    byParent[summary.parent].push_back(scene.summaries.size());
    scene.summaries.push_back(std::move(summary));
  }
  for (const auto& [parent, summaries] : byParent) {
    const std::vector<int> topics = SummaryTopicsOf(scene, parent);
    // More topics than summaries: the summaries' are the last ones.
    const size_t skip = topics.size() > summaries.size() ? topics.size() - summaries.size() : 0;
    for (size_t i = 0; i < summaries.size() && skip + i < topics.size(); ++i) {
      const int topic = topics[skip + i];
      scene.summaries[summaries[i]].topic = topic;
      scene.topics[static_cast<size_t>(topic)].placement = Placement::kSummary;
    }
  }
}

const Value* RootTopic(const Value& document) {
  const Value* root = document.Find("topic");
  return root && root->kind() == Value::Kind::Object ? root : nullptr;
}

}  // namespace

bool ParseHexColor(const std::string& text, uint32_t* argb) {
  if (text.size() != 7 || text[0] != '#') return false;
  for (size_t i = 1; i < 7; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  *argb = 0xFF000000u | static_cast<uint32_t>(std::strtoul(text.c_str() + 1, nullptr, 16));
  return true;
}

bool TreeShapeFromDescription(const Value& document, TreeShape* tree) {
  tree->nodes.clear();
  const Value* root = RootTopic(document);
  if (!root) return false;
  std::vector<std::pair<const Value*, int>> pending{{root, -1}};  // a topic and its parent's index
  while (!pending.empty()) {
    const auto [node, parent] = pending.back();
    pending.pop_back();
    const int index = static_cast<int>(tree->nodes.size());
    tree->nodes.push_back(TreeShape::Node{parent, FoldedIn(*node), PlacementOf(*node) == Placement::kAttached});
    if (const Value* children = ChildrenOf(*node))
      for (const Value& child : children->items()) pending.emplace_back(&child, index);
  }
  return true;
}

bool SceneFromDescription(const Value& document, MapScene* scene, BranchOwner owner) {
  *scene = MapScene{};
  const Value* root = RootTopic(document);
  if (!root) return false;
  ImportWalk walk{*scene, owner, {}};
  // Every topic's place made at once: a large map's topics are never moved as their list
  // grows, which would hold the list twice.
  TreeShape shape;
  TreeShapeFromDescription(document, &shape);
  const size_t count = shape.nodes.size();
  scene->topics.reserve(count);
  walk.outgoing.reserve(count);
  AddTopic(walk, *root, -1, 0, 0);
  std::map<std::string, int> byId;
  for (size_t i = 0; i < scene->topics.size(); ++i) byId.emplace(scene->topics[i].id, static_cast<int>(i));
  AddRelationships(document, byId, walk, *scene);
  AddBoundaries(document, byId, *scene);
  AddSummaries(document, byId, *scene);
  return true;
}

}  // namespace vantorel::cli
