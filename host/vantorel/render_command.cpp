// vantorel render: the imported map laid out by the host and painted by the engine, driven
// in the order the host application drives it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <vector>

#include <kx2/OutputFile.h>

#include <vantorel/host_api.h>
#include <vantorel/render_scene.h>

#include "commands.h"
#include "plugin.h"
#include "usage.h"

namespace vantorel::cli {
namespace {

Value PixelBox(const PixelMap& map, const MapBox& b) {
  Value v = Value::MakeObject();
  const long x0 = std::lround(map.X(b.x)), y0 = std::lround(map.Y(b.y));
  v.Set("x", int64_t(x0));
  v.Set("y", int64_t(y0));
  v.Set("width", int64_t(std::lround(map.X(b.Right())) - x0));
  v.Set("height", int64_t(std::lround(map.Y(b.Bottom())) - y0));
  return v;
}

Value PointJson(const PixelMap& map, const MapPoint& p) {
  Value v = Value::MakeObject();
  v.Set("x", int64_t(std::lround(map.X(p.x))));
  v.Set("y", int64_t(std::lround(map.Y(p.y))));
  return v;
}

const char* PlacementName(Placement p) {
  switch (p) {
    case Placement::kFloating:
      return "floating";
    case Placement::kCallout:
      return "callout";
    case Placement::kSummary:
      return "summary";
    default:
      return "attached";
  }
}

// Where a topic apart from the tree sits and why: its stored offset (hundredths of a point)
// and whether it was moved on to keep clear.
void AddPlacement(Value& b, const MapTopic& t) {
  if (t.Attached()) return;
  b.Set("placement", PlacementName(t.placement));
  if (t.placement == Placement::kSummary) return;
  Value offset = Value::MakeObject();
  offset.Set("x", int64_t(t.offset.x));
  offset.Set("y", int64_t(t.offset.y));
  b.Set("offset", std::move(offset));
  b.Set("moved", t.moved);
}

Value TopicJson(const PixelMap& map, const MapTopic& t) {
  Value b = Value::MakeObject();
  b.Set("text", PrintableUtf8(t.text));
  b.Set("path", t.path);
  b.Set("id", t.id);
  b.Set("visible", t.visible);
  b.Set("folded", t.folded && !t.children.empty());
  AddPlacement(b, t);
  if (t.visible) {
    b.Set("box", PixelBox(map, t.box));
    MapBox text{t.box.x + t.textX, t.box.y + t.textY, t.textWidth, t.textHeight};
    b.Set("text-box", PixelBox(map, text));
    Value lines = Value::MakeArray();
    for (size_t i = 0; i < t.lines.size(); ++i) {
      Value line = Value::MakeObject();
      line.Set("text", PrintableUtf8(t.lines[i]));
      const int32_t top = text.y + static_cast<int32_t>(i) * t.lineHeight;
      line.Set("box", PixelBox(map, MapBox{text.x, top, t.lineWidths[i], t.lineHeight}));
      lines.Push(std::move(line));
    }
    b.Set("lines", std::move(lines));
    if (!t.labels.Empty()) {
      b.Set("labels", PrintableUtf8(t.labels.text));
      b.Set("labels-box", PixelBox(map, MapBox{t.box.x + t.labels.box.x, t.box.y + t.labels.box.y, t.labels.box.width,
                                               t.labels.box.height}));
    }
  }
  return b;
}

Value RelationshipJson(const PixelMap& map, const MapScene& scene, const MapRelationship& r) {
  Value v = Value::MakeObject();
  v.Set("from", scene.topics[static_cast<size_t>(r.from)].id);
  v.Set("to", scene.topics[static_cast<size_t>(r.to)].id);
  Value curve = Value::MakeArray();
  for (const MapPoint& p : r.curve) curve.Push(PointJson(map, p));
  v.Set("curve", std::move(curve));
  if (!r.title.Empty()) {
    v.Set("title", PrintableUtf8(r.title.text));
    v.Set("title-box", PixelBox(map, r.title.box));
  }
  return v;
}

// Each summary drawn: its members, its topic and its bracket's box; those not drawn, why.
void AddSummaries(Value& root, const MapScene& scene, const PixelMap& map) {
  Value drawn = Value::MakeArray(), left = Value::MakeArray();
  for (const MapSummary& s : scene.summaries) {
    Value v = Value::MakeObject();
    Value members = Value::MakeArray();
    for (int m : s.members) members.Push(scene.topics[static_cast<size_t>(m)].id);
    v.Set("members", std::move(members));
    if (s.topic >= 0) v.Set("topic", scene.topics[static_cast<size_t>(s.topic)].id);
    if (s.visible) {
      v.Set("bracket", PixelBox(map, s.bracket));
      drawn.Push(std::move(v));
    } else {
      v.Set("why", "hidden");
      left.Push(std::move(v));
    }
  }
  root.Set("summaries-drawn", std::move(drawn));
  root.Set("summaries-not-drawn", std::move(left));
}

// The indexes below `count` that `drawn` (ascending) does not hold.
std::vector<size_t> NotDrawn(size_t count, const std::vector<int>& drawn) {
  std::vector<size_t> left;
  size_t next = 0;
  for (size_t i = 0; i < count; ++i) {
    if (next < drawn.size() && static_cast<size_t>(drawn[next]) == i) {
      ++next;
      continue;
    }
    left.push_back(i);
  }
  return left;
}

// Exactly what was drawn: every topic's boxes, and the relationships and boundaries painted;
// and those left out, with why.
Value DrawnJson(const MapScene& scene, const Painted& painted, const std::u16string& filter) {
  const SyncCounts& n = painted.counts;
  Value root = Value::MakeObject();
  root.Set("filter", PrintableUtf8(filter));
  root.Set("topics", n.topics);
  root.Set("branches", n.branches);
  root.Set("relationships", n.relationships);
  root.Set("boundaries", n.boundaries);
  root.Set("summaries", n.summaries);
  root.Set("floating-scale-percent", scene.floatingScalePercent);
  root.Set("width", painted.width);
  root.Set("height", painted.height);
  Value boxes = Value::MakeArray();
  for (const MapTopic& t : scene.topics) boxes.Push(TopicJson(painted.map, t));
  root.Set("boxes", std::move(boxes));
  Value relationships = Value::MakeArray();
  for (int i : painted.relationshipsDrawn)
    relationships.Push(RelationshipJson(painted.map, scene, scene.relationships[static_cast<size_t>(i)]));
  root.Set("relationships-drawn", std::move(relationships));
  Value bounds = Value::MakeArray();
  for (int i : painted.boundariesDrawn) {
    const MapBoundary& b = scene.boundaries[static_cast<size_t>(i)];
    Value v = PixelBox(painted.map, b.box);
    Value topics = Value::MakeArray();
    for (int t : b.topics) topics.Push(scene.topics[static_cast<size_t>(t)].id);
    v.Set("topics", std::move(topics));
    bounds.Push(std::move(v));
  }
  root.Set("boundary-boxes", std::move(bounds));
  AddSummaries(root, scene, painted.map);
  // What was not drawn, and why: every topic it joins or encloses is hidden under a folded
  // topic (an end the map does not hold is counted apart, as "unresolved").
  Value relationshipsLeft = Value::MakeArray();
  for (size_t i : NotDrawn(scene.relationships.size(), painted.relationshipsDrawn)) {
    const MapRelationship& r = scene.relationships[i];
    Value v = Value::MakeObject();
    v.Set("from", scene.topics[static_cast<size_t>(r.from)].id);
    v.Set("to", scene.topics[static_cast<size_t>(r.to)].id);
    v.Set("why", "hidden");
    relationshipsLeft.Push(std::move(v));
  }
  root.Set("relationships-not-drawn", std::move(relationshipsLeft));
  Value boundariesLeft = Value::MakeArray();
  for (size_t i : NotDrawn(scene.boundaries.size(), painted.boundariesDrawn)) {
    Value v = Value::MakeObject();
    Value topics = Value::MakeArray();
    for (int t : scene.boundaries[i].topics) topics.Push(scene.topics[static_cast<size_t>(t)].id);
    v.Set("topics", std::move(topics));
    v.Set("why", "hidden");
    boundariesLeft.Push(std::move(v));
  }
  root.Set("boundaries-not-drawn", std::move(boundariesLeft));
  root.Set("unresolved", scene.unresolved);
  return root;
}

// Maps this large take seconds to read or to lay out: the command says what it is doing.
constexpr uintmax_t kLargeMapBytes = 4000000;
constexpr size_t kLargeMapTopics = 10000;

void Progress(const std::string& file, const std::string& what) {
  std::cerr << "vantorel: " << file << ": " << what << "\n" << std::flush;
}

enum class Format { kPng, kSvg };

// Where a picture may go and in which format: a regular file or a new one by its name's
// extension, a device or a pipe in the format of the option that named it; empty, with the
// mistake said, where no picture can go. Nothing is written or replaced here.
std::string CheckOutput(const std::string& path, Format option, Format* format) {
  using Kind = kx2::OutputFile::Kind;
  const Kind kind = kx2::OutputFile::KindOf(path);
  std::error_code ec;
  switch (kind) {
    case Kind::kStream:
      *format = option;
      return {};
    case Kind::kNoFolder: {
      std::filesystem::path folder = std::filesystem::path(path).parent_path();
      return path + ": cannot be written: the folder " + (folder.empty() ? "." : folder.string()) +
             " does not exist; make it first or name another";
    }
    case Kind::kOther:
      return path + ": cannot be written: " +
             (std::filesystem::is_directory(path, ec)
                  ? "it is a folder; name a file in it, as " + (std::filesystem::path(path) / "map.png").string()
                  : "it is neither a file nor a device");
    case Kind::kAbsent:
    case Kind::kRegular:
      break;
  }
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".png" || extension == ".svg") {
    *format = extension == ".png" ? Format::kPng : Format::kSvg;
    return {};
  }
  return path + ": vantorel render writes PNG (.png) or SVG (.svg) files; end the name in one of them";
}

// The picture's files, in the paint request's two slots; the mistake when they cannot go
// there (a bad target, or two of one format).
std::string PlaceOutputs(const RenderRequest& request, PaintRequest* paint) {
  const std::pair<const std::string*, Format> named[] = {{&request.output, Format::kPng}, {&request.svg, Format::kSvg}};
  for (const auto& [path, option] : named) {
    if (path->empty()) continue;
    Format format = option;
    if (std::string mistake = CheckOutput(*path, option, &format); !mistake.empty()) return mistake;
    std::string& slot = format == Format::kPng ? paint->png : paint->svg;
    if (!slot.empty())
      return "two " + std::string(format == Format::kPng ? "PNG" : "SVG") + " pictures asked for: " + slot + " and " +
             *path;
    slot = *path;
  }
  return {};
}

}  // namespace

int RenderMap(const RenderRequest& request) {
  PaintRequest paint;
  paint.dpi = request.dpi;
  // The outputs are checked before anything is imported or painted.
  if (std::string mistake = PlaceOutputs(request, &paint); !mistake.empty()) {
    std::cerr << "vantorel render: " << mistake << "\n";
    return kExitMistake;
  }
  const std::string& file = request.import.file;
  std::error_code ec;
  if (const uintmax_t bytes = std::filesystem::file_size(file, ec); !ec && bytes >= kLargeMapBytes) {
    char size[32];
    std::snprintf(size, sizeof size, "%.1f", double(bytes) / 1e6);
    Progress(file, "reading " + std::string(size) + " MB of map");
  }
  ImportPlugin plugin;
  std::u16string path, filter;
  CensusReport census;
  if (const int code = ImportIntoDocument(request.import, plugin, &path, &filter, &census)) return code;
  DescribeOptions describe;
  describe.indexPaths = true;
  Value described = DescribeDocuments(describe);
  // The description holds all the picture needs: the documents go before the scene is made.
  CloseAllDocuments();
  // FreeMind's edges are the nodes' own; XMind's and MindManager's line styles are a topic's
  // for the lines to its sub-topics.
  const BranchOwner owner = filter == u"FREEMIND" ? BranchOwner::kChild : BranchOwner::kParent;
  auto layOut = [&](MapScene* scene) {
    // Labels are XMind's: the other imports make labels of what their maps show otherwise
    // (FreeMind's attribute values, MindManager's text labels), which the picture leaves out.
    if (filter != u"XMIND")
      for (MapTopic& t : scene->topics) t.labels.text.clear();
    if (scene->topics.size() >= kLargeMapTopics)
      Progress(file, "laying out " + std::to_string(scene->topics.size()) + " topics");
    MeasureAndLayOut(scene);
  };
  // The map's size is checked before the engine is handed a single object: from its tree
  // alone when that shows it too large, before its texts are measured.
  MapScene scene;
  std::string refusal;
  switch (SceneForPicture(std::move(described), owner, paint, &scene, &refusal, layOut)) {
    case SceneOutcome::kNoTopic:
      std::cerr << "vantorel: " << file << ": the map has no topic\n";
      CheckNothingLeft(census);
      return 1;
    case SceneOutcome::kTooLarge:
      std::cerr << "vantorel: " << file << ": " << refusal << "\n";
      CheckNothingLeft(census);
      return 1;
    case SceneOutcome::kLaidOut:
      break;
  }
  Painted painted;
  std::string error;
  const int code = PaintScene(scene, paint, &painted, &error);
  if (!error.empty()) std::cerr << "vantorel: " << request.import.file << ": " << error << "\n";
  const bool clean = CheckNothingLeft(census) && !painted.leaks;
  if (code != 0) return code;
  const SyncCounts& n = painted.counts;
  std::cout << n.topics << " topics, " << n.branches << " branches, " << n.relationships << " relationships, "
            << n.boundaries << " boundaries, " << painted.width << "x" << painted.height << " pixels\n";
  const size_t hidden = scene.relationships.size() - painted.relationshipsDrawn.size() + scene.boundaries.size() -
                        painted.boundariesDrawn.size();
  if (hidden > 0)
    std::cout << hidden
              << " relationships or boundaries are not drawn: the topics they join or enclose are hidden "
                 "under folded topics\n";
  if (scene.unresolved > 0)
    std::cout << scene.unresolved << " relationships or boundaries name no topic of the map and are not drawn\n";
  if (request.import.json) std::cout << FormatJson(DrawnJson(scene, painted, filter));
  return clean ? 0 : 3;
}

}  // namespace vantorel::cli
