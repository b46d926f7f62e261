// vantorel render shows what the import carries, on one hand-made map in each of the three
// formats (host/tests/render-maps/): relationships and boundaries between topics whose
// titles have line breaks or no text, titles drawn line by line, wrapped, in their colour and
// slant, and branches in their imported width and shape or not at all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "render_probe.h"

namespace host_vantorel_render_styles_test {

namespace {

using namespace render_probe;

const std::filesystem::path kMaps = std::filesystem::path(KX2_SOURCE_DIR) / "host" / "tests" / "render-maps";

// Zips `entries` (name in the package, source file) into `package` with Python's zipfile.
bool Zip(const std::filesystem::path& package,
         const std::vector<std::pair<std::string, std::filesystem::path>>& entries) {
  std::string script = "import zipfile\nwith zipfile.ZipFile('" + package.string() + "', 'w') as z:\n";
  for (const auto& [name, source] : entries) script += "    z.write('" + source.string() + "', '" + name + "')\n";
  const std::filesystem::path file = package.string() + ".py";
  std::ofstream(file) << script;
  return std::system(("python3 '" + file.string() + "'").c_str()) == 0;
}

struct Format {
  const char* name;
  std::string file;                     // made in the test's folder (or the fixture itself)
  bool edgeShapes;                      // the import carries branch shapes (XMind, MindManager)
  bool edgeWidths;                      // and widths (XMind)
  bool dashes;                          // relationships carry their dash (XMind, MindManager)
  uint32_t boundaryLine;                // the boundaries' line colour
  std::string straight, elbow, hidden;  // ids of the topics whose sub-topic branches are styled
};

class VantorelRenderStyles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("vantorel_styles_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    ASSERT_TRUE(Zip(dir_ / "styles.xmind", {{"content.xml", kMaps / "styles-xmind-content.xml"},
                                            {"styles.xml", kMaps / "styles-xmind-styles.xml"}}));
    std::vector<std::pair<std::string, std::filesystem::path>> mmap = {
        {"Document.xml", kMaps / "styles-mmap-Document.xml"}};
    std::ofstream(dir_ / "schema.xsd") << "<?xml version=\"1.0\"?><schema/>";
    for (const char* name : {"MindManagerDelta", "MindManagerApplication", "MindManagerCore", "MindManagerPrimitive"})
      mmap.push_back({std::string("xsd/") + name + ".xsd", dir_ / "schema.xsd"});
    ASSERT_TRUE(Zip(dir_ / "styles.mmap", mmap));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::vector<Format> Formats() const {
    return {
        {"FreeMind", (kMaps / "styles.mm").string(), false, false, false, 0xC0D0FF, "", "", ""},
        {"XMind", (dir_ / "styles.xmind").string(), true, true, true, 0x3366FF, "5", "6", "7"},
        {"MindManager", (dir_ / "styles.mmap").string(), true, false, true, 0x3366FF, "5", "6", "7"},
    };
  }
  // Renders a map: its --json output and its picture.
  RunResult Render(const Format& f, const std::string& png) const {
    return RunVantorel("render '" + f.file + "' -o '" + (dir_ / png).string() + "' --json");
  }
  std::string Png(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

Box BoxOfId(const std::string& json, const std::string& id, const std::string& key = "box") {
  const std::vector<Box> boxes = BoxesOf(TopicJson(json, id), key);
  return boxes.empty() ? Box{} : boxes.front();
}

int LineCount(const std::string& json, const std::string& id) {
  return static_cast<int>(BoxesOf(TopicJson(json, id), "box").size()) - 1;  // the topic's own box first
}

int CountNear(const Picture& pic, const Box& area, uint32_t rgb, int tolerance) {
  int n = 0;
  for (int y = area.y; y < area.Bottom(); ++y)
    for (int x = area.x; x < area.Right(); ++x) n += pic.Near(x, y, 0, rgb, tolerance) ? 1 : 0;
  return n;
}

// The separate pieces (8-connected) of pixels near `rgb` in `area`: one for a solid line,
// one per dash for a dashed one.
int Pieces(const Picture& pic, const Box& area, uint32_t rgb, int tolerance) {
  std::vector<char> seen(static_cast<size_t>(area.width) * static_cast<size_t>(area.height), 0);
  auto at = [&](int x, int y) -> char& { return seen[static_cast<size_t>(y - area.y) * area.width + (x - area.x)]; };
  int pieces = 0;
  for (int y = area.y; y < area.Bottom(); ++y)
    for (int x = area.x; x < area.Right(); ++x) {
      if (at(x, y) || !pic.Near(x, y, 0, rgb, tolerance)) continue;
      ++pieces;
      std::vector<std::pair<int, int>> todo{{x, y}};
      at(x, y) = 1;
      while (!todo.empty()) {
        const auto [cx, cy] = todo.back();
        todo.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = cx + dx, ny = cy + dy;
            if (nx < area.x || ny < area.y || nx >= area.Right() || ny >= area.Bottom() || at(nx, ny)) continue;
            if (!pic.Near(nx, ny, 0, rgb, tolerance)) continue;
            at(nx, ny) = 1;
            todo.push_back({nx, ny});
          }
      }
    }
  return pieces;
}

// Where a branch leaves the parent and meets the child (the middles of their facing sides).
struct Ends {
  int ax, ay, dx, dy;
};
Ends BranchEnds(const Box& parent, const Box& child) {
  const bool right = child.x > parent.x;
  return {right ? parent.Right() : parent.x, parent.y + parent.height / 2, right ? child.x : child.Right(),
          child.y + child.height / 2};
}

// The vertical run of non-white pixels through (x, y).
int InkRun(const Picture& pic, int x, int y) {
  auto ink = [&](int yy) { return pic.At(x, yy) != 0xFFFFFFu; };
  if (!ink(y)) return 0;
  int top = y, bottom = y;
  while (top > y - 20 && ink(top - 1)) --top;
  while (bottom < y + 20 && ink(bottom + 1)) ++bottom;
  return bottom - top + 1;
}

// How far right the ink of a text's top quarter lies from that of its bottom quarter (pixels),
// over the rows that have ink.
double Slant(const Picture& pic, const Box& text) {
  int top = text.Bottom(), bottom = text.y;
  for (int y = text.y; y < text.Bottom(); ++y)
    for (int x = text.x; x < text.Right(); ++x)
      if (Picture::Ink(pic.At(x, y))) top = std::min(top, y), bottom = std::max(bottom, y + 1);
  auto meanX = [&](int y0, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = text.x; x < text.Right(); ++x)
        if (Picture::Ink(pic.At(x, y))) sum += x, ++n;
    return n ? sum / n : 0.0;
  };
  const int quarter = std::max(1, (bottom - top) / 4);
  return meanX(top, top + quarter) - meanX(bottom - quarter, bottom);
}

TEST_F(VantorelRenderStyles, RelationshipsAndBoundariesAreFoundByPlace) {
  for (const Format& f : Formats()) {
    SCOPED_TRACE(f.name);
    const RunResult r = Render(f, "ends.png");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("2 relationships, 2 boundaries"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("not drawn"), std::string::npos) << r.out;
    // Between the two topics with line breaks, and between the two untitled ones.
    const std::regex drawn("\"from\": \"([0-9/]*)\",\\s*\"to\": \"([0-9/]*)\"");
    std::vector<std::string> pairs;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), drawn); it != std::sregex_iterator(); ++it)
      pairs.push_back((*it)[1].str() + ">" + (*it)[2].str());
    EXPECT_EQ(pairs, (std::vector<std::string>{"0>3", "1>2"}));
    Picture pic(Png("ends.png"));
    ASSERT_TRUE(pic.ok());
    const Box all{0, 0, pic.width(), pic.height()};
    EXPECT_GT(CountNear(pic, all, 0x00AA00, 40), 40) << "the green relationship";
    EXPECT_GT(CountNear(pic, all, 0x0000CC, 40), 40) << "the blue relationship";
    // The blue one bows out beyond the untitled topics' outer (left) edges: dashed where the
    // import carries its dash, else one piece.
    const Box u1 = BoxOfId(r.out, "1"), u2 = BoxOfId(r.out, "2");
    const Box bow{std::min(u1.x, u2.x) - 90, u1.y + u1.height / 2, 90, u2.y - u1.y};
    const int pieces = Pieces(pic, bow, 0x0000CC, 60);
    if (f.dashes)
      EXPECT_GE(pieces, 4) << "dashed";
    else
      EXPECT_EQ(pieces, 1) << "solid";

    // Each untitled topic in its own boundary; the two neighbours' boundaries apart.
    const std::string tail = r.out.substr(r.out.find("\"boundary-boxes\""));
    std::vector<Box> boundaries;
    const std::regex boundary(
        "\\{\\s*\"x\": (-?\\d+),\\s*\"y\": (-?\\d+),\\s*\"width\": (\\d+),\\s*\"height\": (\\d+)");
    for (auto it = std::sregex_iterator(tail.begin(), tail.end(), boundary); it != std::sregex_iterator(); ++it)
      boundaries.push_back(Box{std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])});
    ASSERT_EQ(boundaries.size(), 2u) << tail;
    EXPECT_TRUE(boundaries[0].Contains(BoxOfId(r.out, "1")));
    EXPECT_TRUE(boundaries[1].Contains(BoxOfId(r.out, "2")));
    const Box &a = boundaries[0], &b = boundaries[1];
    EXPECT_TRUE(a.Bottom() < b.y || b.Bottom() < a.y || a.Right() < b.x || b.Right() < a.x) << "boundaries overlap";
    for (const Box& e : boundaries) {
      EXPECT_TRUE(pic.Near(e.x + e.width / 2, e.y, 2, f.boundaryLine, 70)) << "boundary line at its top";
      // XMind's boundary is 4 points wide (5 pixels), MindManager's the default point;
      // FreeMind's cloud is filled in its line's colour.
      int thick = 0;
      for (int y = e.y - 6; y <= e.y + 6; ++y) thick += pic.Near(e.x + e.width / 2, y, 0, f.boundaryLine, 70) ? 1 : 0;
      if (f.edgeWidths) {
        EXPECT_GE(thick, 5) << "boundary width";
      } else if (f.edgeShapes) {
        EXPECT_LE(thick, 3) << "boundary width";
      }
    }
  }
}

TEST_F(VantorelRenderStyles, TitlesAreDrawnLineByLineInTheirColourAndSlant) {
  for (const Format& f : Formats()) {
    SCOPED_TRACE(f.name);
    const RunResult r = Render(f, "titles.png");
    ASSERT_EQ(r.code, 0) << r.out;
    Picture pic(Png("titles.png"));
    ASSERT_TRUE(pic.ok());
    // Titles with a line break: two lines, each with ink, the text box as high as both.
    for (const char* id : {"", "0", "3"}) {
      ASSERT_EQ(LineCount(r.out, id), 2) << id;
      const std::vector<Box> boxes = BoxesOf(TopicJson(r.out, id), "box");
      const Box text = BoxOfId(r.out, id, "text-box");
      EXPECT_EQ(boxes[2].y, boxes[1].Bottom()) << id;
      EXPECT_NEAR(text.height, boxes[1].height + boxes[2].height, 1) << id;
      for (int line = 1; line <= 2; ++line) {
        int ink = 0;
        const Box& b = boxes[static_cast<size_t>(line)];
        for (int y = b.y; y < b.Bottom(); ++y)
          for (int x = b.x; x < b.Right(); ++x) ink += pic.At(x, y) != 0xFFFFFFu && pic.At(x, y) != 0xFFFFCCu ? 1 : 0;
        EXPECT_GT(ink, 15) << id << " line " << line;
      }
    }
    // The long title wraps at 30 em of its 11 points (440 pixels), its box around the lines.
    EXPECT_GE(LineCount(r.out, "4"), 2);
    const Box wrapped = BoxOfId(r.out, "4", "text-box");
    EXPECT_LE(wrapped.width, 441);
    EXPECT_GT(wrapped.width, 300);
    EXPECT_TRUE(BoxOfId(r.out, "4").Contains(wrapped));
    // "Beta" in its red: the glyphs of its first line.
    const Box beta = BoxesOf(TopicJson(r.out, "3"), "box")[1];
    EXPECT_GT(CountNear(pic, beta, 0xCC0000, 50), 20);
    // The italic twin leans right; its upright twin does not.
    const std::string upright = f.edgeShapes ? "8" : "6", italic = f.edgeShapes ? "9" : "7";
    const double straight = Slant(pic, BoxOfId(r.out, upright, "text-box"));
    const double leaning = Slant(pic, BoxOfId(r.out, italic, "text-box"));
    EXPECT_GT(leaning, straight + 2.0) << straight << " upright, " << leaning << " italic";
  }
}

TEST_F(VantorelRenderStyles, BranchesTakeTheirImportedWidthShapeAndColour) {
  for (const Format& f : Formats()) {
    SCOPED_TRACE(f.name);
    const RunResult r = Render(f, "branches.png");
    ASSERT_EQ(r.code, 0) << r.out;
    Picture pic(Png("branches.png"));
    ASSERT_TRUE(pic.ok());
    if (!f.edgeShapes) {
      // FreeMind carries the edge's colour only: the orange edge into "orange child".
      const Ends e = BranchEnds(BoxOfId(r.out, "5"), BoxOfId(r.out, "5/0"));
      EXPECT_TRUE(pic.Near((e.ax + e.dx) / 2, (e.ay + e.dy) / 2, 2, 0xFF8800, 50));
      continue;
    }
    // Straight: ink a quarter of the way along the line, in the style's orange.
    const Ends s = BranchEnds(BoxOfId(r.out, f.straight), BoxOfId(r.out, f.straight + "/0"));
    const int sx = s.ax + (s.dx - s.ax) / 4, sy = s.ay + (s.dy - s.ay) / 4;
    EXPECT_TRUE(pic.Near(sx, sy, 1, 0xFF8800, 60)) << "straight branch";
    // Elbow: along the parent's level, then at right angles; not on the straight line.
    const Ends el = BranchEnds(BoxOfId(r.out, f.elbow), BoxOfId(r.out, f.elbow + "/0"));
    const int ex = el.ax + (el.dx - el.ax) / 4;
    EXPECT_TRUE(pic.Near(ex, el.ay, 1, 0x008888, 60)) << "elbow branch";
    EXPECT_FALSE(pic.Near(ex, el.ay + (el.dy - el.ay) / 4, 1, 0x008888, 60)) << "elbow drawn straight";
    if (f.edgeWidths) {
      EXPECT_GE(InkRun(pic, sx, sy), 5) << "4 points wide";
      EXPECT_LE(InkRun(pic, ex, el.ay), 3) << "1 point wide";
    }
    // None: nothing between "No line" and its sub-topics.
    for (const char* child : {"/0", "/1"}) {
      const Ends n = BranchEnds(BoxOfId(r.out, f.hidden), BoxOfId(r.out, f.hidden + child));
      for (int k = 1; k < 4; ++k) {
        const int x = n.ax + (n.dx - n.ax) * k / 4, y = n.ay + (n.dy - n.ay) * k / 4;
        EXPECT_EQ(InkRun(pic, x, y), 0) << "hidden branch at " << x << "," << y;
      }
    }
  }
}

// Underline and strike-out: a row of the text's colour across the whole line, low in the
// line and through its middle (XMind and MindManager carry them; FreeMind's font has neither).
TEST_F(VantorelRenderStyles, UnderlineAndStrikeOutCrossTheLine) {
  for (const Format& f : Formats()) {
    if (!f.edgeShapes) continue;
    SCOPED_TRACE(f.name);
    const RunResult r = Render(f, "decorations.png");
    ASSERT_EQ(r.code, 0) << r.out;
    Picture pic(Png("decorations.png"));
    ASSERT_TRUE(pic.ok());
    const std::string id = f.name == std::string("XMind") ? "10" : "11";
    const std::vector<Box> boxes = BoxesOf(TopicJson(r.out, id), "box");
    ASSERT_EQ(boxes.size(), 2u) << TopicJson(r.out, id);
    const Box& line = boxes[1];
    std::vector<int> crossed;  // rows inked blue across nine tenths of the line
    for (int y = line.y; y < line.Bottom(); ++y) {
      int blue = 0;
      for (int x = line.x; x < line.Right(); ++x) blue += pic.Near(x, y, 0, 0x0000CC, 60) ? 1 : 0;
      if (blue * 10 >= line.width * 9) crossed.push_back(y);
    }
    ASSERT_FALSE(crossed.empty());
    EXPECT_LT(crossed.front(), line.y + line.height * 7 / 10) << "strike-out through the middle";
    EXPECT_GT(crossed.back(), line.y + line.height * 8 / 10) << "underline low in the line";
  }
}

// MindManager's topic width is where its title wraps.
TEST_F(VantorelRenderStyles, AMapsOwnWidthWrapsItsTitle) {
  const Format f = Formats()[2];
  const RunResult r = Render(f, "width.png");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_GE(LineCount(r.out, "10"), 2);
  EXPECT_LE(BoxOfId(r.out, "10", "text-box").width, 95);  // 25 mm at 96 DPI
}

// A folded topic's mark, outside its box, lies inside the boundary around it (on the
// boundary's line it read as a knot in it); the sub-topics it hides, and so a boundary
// around only them, are not drawn, and --json says so.
TEST_F(VantorelRenderStyles, BoundariesHoldFoldMarksAndSayWhatIsHidden) {
  const std::string map = (dir_ / "folded.mm").string();
  std::ofstream(map) << "<map version=\"1.0.1\"><node TEXT=\"Root\">"
                        "<node TEXT=\"Folded\" FOLDED=\"true\" POSITION=\"right\"><cloud COLOR=\"#c0ffc0\"/>"
                        "<node TEXT=\"hidden\"><cloud/><arrowlink DESTINATION=\"V\"/></node></node>"
                        "<node ID=\"V\" TEXT=\"Shown\" POSITION=\"right\"/></node></map>";
  const RunResult r = RunVantorel("render '" + map + "' -o '" + Png("folded.png") + "' --json");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("0 relationships, 1 boundaries"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2 relationships or boundaries are not drawn"), std::string::npos) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\"from\": \"0/0\",\\s*\"to\": \"1\",\\s*\"why\": \"hidden\"")))
      << r.out;
  const Box folded = BoxOfId(r.out, "0");
  const std::regex boundary(
      "\"boundary-boxes\": \\[\\s*\\{\\s*\"x\": (\\d+),\\s*\"y\": (\\d+),\\s*\"width\": (\\d+),\\s*\"height\": (\\d+)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, boundary)) << r.out;
  const Box cloud{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
  Picture pic(Png("folded.png"));
  ASSERT_TRUE(pic.ok());
  const int markY = folded.y + folded.height / 2;
  EXPECT_TRUE(pic.Near(folded.Right() + 15, markY, 2, 0x0E9DD7, 60)) << "the fold mark's far side";
  EXPECT_GT(cloud.Right(), folded.Right() + 19) << "the boundary clears the mark";
  EXPECT_FALSE(pic.Near(cloud.Right(), markY, 2, 0x0E9DD7, 60)) << "the mark on the boundary's line";
}

}  // namespace

}  // namespace host_vantorel_render_styles_test
