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
};

void ReadBoxLook(const Value& node, MapTopic& t) {
  // A topic's fill is in its format (FreeMind, MindManager) or in the line-and-fill object
  // attached to it (XMind).
  if (!ColorAt(node, {"format", "fill", "color"}, &t.fillColor))
    ColorAt(node, {"line-and-fill -1", "fill", "color"}, &t.fillColor);
  if (!ColorAt(node, {"format", "line", "line", "color"}, &t.lineColor))
    ColorAt(node, {"format", "line", "color"}, &t.lineColor);
  t.folded = IntOr(node, {"format", "folded"}, 0) != 0;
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
  if (const Value* children = node.Find("children"); children && children->kind() == Value::Kind::Array) {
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

void AddRelationships(const Value& document, const std::map<std::string, int>& byId, MapScene& scene) {
  const Value* rels = document.Find("relationships");
  if (!rels || rels->kind() != Value::Kind::Array) return;
  for (const Value& r : rels->items()) {
    MapRelationship rel;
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

}  // namespace

bool ParseHexColor(const std::string& text, uint32_t* argb) {
  if (text.size() != 7 || text[0] != '#') return false;
  for (size_t i = 1; i < 7; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  *argb = 0xFF000000u | static_cast<uint32_t>(std::strtoul(text.c_str() + 1, nullptr, 16));
  return true;
}

bool SceneFromDescription(const Value& document, MapScene* scene, BranchOwner owner) {
  *scene = MapScene{};
  const Value* root = document.Find("topic");
  if (!root || root->kind() != Value::Kind::Object) return false;
  ImportWalk walk{*scene, owner, {}};
  AddTopic(walk, *root, -1, 0, 0);
  std::map<std::string, int> byId;
  for (size_t i = 0; i < scene->topics.size(); ++i) byId.emplace(scene->topics[i].id, static_cast<int>(i));
  AddRelationships(document, byId, *scene);
  AddBoundaries(document, byId, *scene);
  return true;
}

}  // namespace vantorel::cli
