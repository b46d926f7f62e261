// vantorel render's engine road on a generated 1,000-topic map (depth 4, text lengths
// varied): the layout once, then the map handed to the engine and painted (engine, canvas,
// objects and sketches, context on a DIB section, PaintView, frees), and PaintView alone,
// beside the same scene
// (rounded boxes, curves, colours, glyph runs) drawn with plain Cairo calls. Then the whole
// `vantorel render` of the shared map with the largest picture (wisemapping-bug3.mm, about
// 25 megapixels at 96 DPI) as a process, beside that map's paint alone (imported and laid
// out once in this process) and libpng writing its picture at level 1 with the UP filter.
// Last, a generated 50 MB map far too large to paint, refused by `vantorel render` (its time
// and peak memory), beside xmllint only parsing the same file.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <foliant/freemind/freemind_import.h>
#include <hostapi/exports.h>
#include <kx2/ImageCodec.h>
#include <kx2/PathMap.h>
#include <kx2/Utf.h>
#include <vantorel/host_api.h>
#include <vantorel/object_census.h>
#include <vantorel/render_scene.h>

// The process environment, passed on to each child that posix_spawn starts.
extern char** environ;

namespace {

using namespace vantorel::cli;

// Builds 1 root, 10 main topics, 100 under them and 900 leaves, 1,011 in all. The running number n
// makes every text unique and picks its word from kWords by n % 6, so text lengths vary from topic
// to topic.
MapScene MakeScene() {
  MapScene scene;
  static const char* kWords[] = {
      "plan", "budget review", "call the suppliers about the delivery", "x", "a rather longer topic text to measure",
      "notes"};
  // Appends a topic and links it to its parent's children by index. The index is taken after
  // push_back, and parents are named by index rather than by reference, so growth of the vector
  // breaks no link. A parent of -1 marks the root.
  auto add = [&](int parent, int level, int n) {
    MapTopic t;
    const std::string text = std::string(kWords[n % 6]) + " " + std::to_string(n);
    t.text = kx2::Utf8ToUtf16(text);
    t.path = text;
    t.level = level;
    t.parent = parent;
    t.size = level == 0 ? 1400 : level == 1 ? 1100 : 1000;
    t.bold = level == 0;
    t.fillColor = level == 0 ? 0xFFFFFFCCu : 0xFFFFFFFFu;
    scene.topics.push_back(t);
    const int index = int(scene.topics.size()) - 1;
    if (parent >= 0) scene.topics[size_t(parent)].children.push_back(index);
    return index;
  };
  int n = 0;
  const int root = add(-1, 0, n++);
  for (int a = 0; a < 10; ++a) {
    const int ia = add(root, 1, n++);
    for (int b = 0; b < 10; ++b) {
      const int ib = add(ia, 2, n++);
      for (int c = 0; c < 9; ++c) add(ib, 3, n++);
    }
  }
  return scene;
}

// A function-local static, so the layout runs once, on first use, for every benchmark that shares
// it. Its time is printed once and counted in no benchmark.
const MapScene& LaidOutScene() {
  static const MapScene scene = [] {
    MapScene s = MakeScene();
    const auto start = std::chrono::steady_clock::now();
    MeasureAndLayOut(&s);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("layout of %zu topics: %.2f ms (measuring included)\n", s.topics.size(), ms);
    return s;
  }();
  return scene;
}

constexpr int kDpi = 24;  // keeps the 1,000-topic picture within a few thousand pixels

// Each iteration runs the whole PaintScene and reuses one Painted. The pixels counter comes from
// the last iteration.
void BM_EngineRoad(benchmark::State& state) {
  const MapScene& scene = LaidOutScene();
  PaintRequest request;
  request.dpi = kDpi;
  Painted painted;
  for (auto _ : state) {
    std::string error;
    if (PaintScene(scene, request, &painted, &error) != 0) state.SkipWithError(error.c_str());
  }
  state.counters["pixels"] = double(painted.width) * painted.height;
}

void BM_PlainCairo(benchmark::State& state) {
  const MapScene& scene = LaidOutScene();
  // This scale takes 7200 scene units per inch, so at 24 DPI a box 72,000 units wide spans 240
  // pixels.
  const double s = kDpi / 7200.0;
  const double x0 = scene.bounds.x, y0 = scene.bounds.y;
  const int w = int(std::ceil(scene.bounds.width * s)) + 2 * kMarginPixels;
  const int h = int(std::ceil(scene.bounds.height * s)) + 2 * kMarginPixels;
  // Shifting by the bounds' origin puts the scene's top-left at the margin.
  auto X = [&](double v) { return (v - x0) * s + kMarginPixels; };
  auto Y = [&](double v) { return (v - y0) * s + kMarginPixels; };
  std::vector<std::string> texts;
  for (const MapTopic& t : scene.topics) texts.push_back(kx2::Utf16ToUtf8(t.text));
  // Only the low 24 bits are used, so the alpha byte of an ARGB colour is ignored.
  auto rgb = [](cairo_t* cr, uint32_t argb) {
    cairo_set_source_rgb(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
  };
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_width(cr, 2 * s * 75);
    // Starts at 1 because topic 0 is the root, which has no parent branch. Branches are drawn
    // before boxes, so the boxes cover the branch ends.
    for (size_t i = 1; i < scene.topics.size(); ++i) {
      const MapTopic& t = scene.topics[i];
      if (!t.visible) continue;
      const MapBox& p = scene.topics[size_t(t.parent)].box;
      // A branch leaves the parent's right edge for a topic on side > 0 and its left edge
      // otherwise, and ends at the child's near edge. Both control points sit at the horizontal
      // midpoint, which gives an S-shaped curve.
      const double ax = X(t.side > 0 ? p.Right() : p.x), ay = Y(p.MidY());
      const double dx = X(t.side > 0 ? t.box.x : t.box.Right()), dy = Y(t.box.MidY());
      cairo_move_to(cr, ax, ay);
      cairo_curve_to(cr, (ax + dx) / 2, ay, (ax + dx) / 2, dy, dx, dy);
      rgb(cr, t.branchColor);
      cairo_stroke(cr);
    }
    for (size_t i = 0; i < scene.topics.size(); ++i) {
      const MapTopic& t = scene.topics[i];
      if (!t.visible) continue;
      const double bx = X(t.box.x), by = Y(t.box.y), bw = t.box.width * s, bh = t.box.height * s;
      // The corner radius is 5 points at kDpi, about 1.67 px at 24 DPI. It is capped at half of
      // each box side, so arcs never overlap on small boxes.
      const double r = std::min({5.0 * kDpi / 72, bw / 2, bh / 2});
      cairo_new_sub_path(cr);
      // The four corner arcs run clockwise from the top right.
      cairo_arc(cr, bx + bw - r, by + r, r, -M_PI / 2, 0);
      cairo_arc(cr, bx + bw - r, by + bh - r, r, 0, M_PI / 2);
      cairo_arc(cr, bx + r, by + bh - r, r, M_PI / 2, M_PI);
      cairo_arc(cr, bx + r, by + r, r, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr);
      rgb(cr, t.fillColor);
      // Fill with preserve keeps the path, so the same outline can then be stroked in the line
      // colour.
      cairo_fill_preserve(cr);
      rgb(cr, t.lineColor);
      cairo_stroke(cr);
      cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                             t.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
      // The size is in hundredths of a point: 1000 is 10 pt, which gives 10 * 24 / 72 ≈ 3.33 px.
      cairo_set_font_size(cr, t.size / 100.0 * kDpi / 72.0);
      rgb(cr, t.textColor);
      // The baseline is placed 0.8 of the text height below the text's top.
      cairo_move_to(cr, X(t.box.x + t.textX), Y(t.box.y + t.textY + t.textHeight * 0.8));
      cairo_show_text(cr, texts[i].c_str());
    }
    cairo_destroy(cr);
    // Flushing and reading the surface's data ends each iteration with the drawing finished before
    // the surface is freed.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    cairo_surface_destroy(surface);
  }
}

// PaintView alone, timed inside the road.
void BM_PaintView(benchmark::State& state) {
  const MapScene& scene = LaidOutScene();
  PaintRequest request;
  request.dpi = kDpi;
  Painted painted;
  for (auto _ : state) {
    std::string error;
    if (PaintScene(scene, request, &painted, &error) != 0) state.SkipWithError(error.c_str());
    // Manual time: each iteration counts only the paint seconds the engine reports, which needs
    // UseManualTime at registration.
    state.SetIterationTime(painted.paintSeconds);
  }
}

const std::filesystem::path kLargestMap =
    std::filesystem::path(KX2_SHARED_DIR) / "testdata" / "maps" / "mm" / "wisemapping-bug3.mm";
// BM_WholeRenderOfTheLargestMap writes this file and BM_LibpngWriteOfTheLargestPicture reads it,
// so their registration order matters.
const std::string kWholePng = (std::filesystem::temp_directory_path() / "bench_render_largest.png").string();

// The largest map imported, described and laid out as the command does; empty when absent.
const MapScene& LargestScene() {
  // When the file is absent the scene stays empty, which the paint benchmark takes as a skip.
  // Cleanup runs whether or not Init succeeded. Only the first described document is used. The
  // documents are closed before layout, so the scene keeps only what the description gave it.
  static const MapScene scene = [] {
    MapScene s;
    if (!std::filesystem::exists(kLargestMap)) return s;
    VtlGetApplication();
    vantorel::OpenDocument(true);
    FreemindImport importer;
    const std::u16string path = kx2::ToWindowsPath(kLargestMap.string());
    bool imported = false;
    if (importer.Init() == 1) imported = importer.Import(vantorel::DocumentManager(), path.c_str()) != 0;
    importer.Cleanup();
    if (imported) {
      vantorel::DescribeOptions describe;
      describe.indexPaths = true;
      const vantorel::Value all = vantorel::DescribeDocuments(describe);
      const vantorel::Value* docs = all.Find("documents");
      if (docs && !docs->items().empty()) SceneFromDescription(docs->items().front(), &s);
    }
    vantorel::CloseAllDocuments();
    MeasureAndLayOut(&s);
    return s;
  }();
  return scene;
}

void BM_WholeRenderOfTheLargestMap(benchmark::State& state) {
  if (!std::filesystem::exists(kLargestMap)) return state.SkipWithError("the shared maps are absent");
  // Paths are single-quoted for the shell and all output is discarded. Each iteration's time
  // includes starting the process.
  const std::string command =
      "'" KX2_BIN_DIR "/vantorel' render '" + kLargestMap.string() + "' -o '" + kWholePng + "' > /dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("vantorel render failed");
}

void BM_PaintOfTheLargestMap(benchmark::State& state) {
  const MapScene& scene = LargestScene();
  if (scene.topics.empty()) return state.SkipWithError("the shared maps are absent");
  // The request keeps its defaults instead of kDpi, unlike the 1,000-topic runs.
  PaintRequest request;
  Painted painted;
  for (auto _ : state) {
    std::string error;
    if (PaintScene(scene, request, &painted, &error) != 0) state.SkipWithError(error.c_str());
  }
  state.counters["pixels"] = double(painted.width) * painted.height;
}

// libpng at level 1 with the UP filter on the picture the whole render wrote.
void BM_LibpngWriteOfTheLargestPicture(benchmark::State& state) {
  Kx2DecodedImage image{};
  // The picture has to exist from an earlier run of the whole render, otherwise the benchmark is
  // skipped.
  if (!std::filesystem::exists(kWholePng) || !Kx2DecodeImageFile(kx2::ToWindowsPath(kWholePng).c_str(), &image))
    return state.SkipWithError("run BM_WholeRenderOfTheLargestMap first");
  const std::string out = (std::filesystem::temp_directory_path() / "bench_render_libpng.png").string();
  for (auto _ : state) {
    FILE* file = std::fopen(out.c_str(), "wb");
    if (!file) return state.SkipWithError("cannot write");
    // A 1 MiB buffer for the file, so libpng's writes are not each a small write to the disk.
    std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // On an error libpng jumps back to this point with a nonzero value, which skips the writes and
    // goes straight to freeing.
    if (!setjmp(png_jmpbuf(png))) {
      png_init_io(png, file);
      png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_set_compression_level(png, 1);
      png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
      png_write_info(png, info);
      // Source rows are four bytes per pixel with blue first. These two calls make libpng swap to
      // RGB and drop the fourth byte, so the rows are written as 8-bit RGB from a stride of width
      // * 4.
      png_set_bgr(png);
      png_set_filler(png, 0, PNG_FILLER_AFTER);
      for (int y = 0; y < image.height; ++y) png_write_row(png, image.pixels + size_t(y) * image.width * 4);
      png_write_end(png, info);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
  }
  state.counters["pixels"] = double(image.width) * image.height;
  Kx2FreeDecodedImage(&image);
  // The written copy is removed once timing is over.
  std::filesystem::remove(out);
}

// ---- A map far too large to paint ------------------------------------------------------

// About 50 MB of FreeMind map: 300,000 topics under ten main topics, each title a sentence
// long, made once in the temporary folder and removed when the program ends.
struct HugeMapFile {
  // 10 parts, each of 100 steps with 300 leaves: 300,000 leaves and 301,111 nodes in all. CREATED,
  // ID and MODIFIED grow with n, so no two leaves carry the same attributes. Odd parts go left and
  // even parts go right.
  std::filesystem::path path = std::filesystem::temp_directory_path() / "bench_render_huge.mm";
  HugeMapFile() {
    std::ofstream out(path, std::ios::binary);
    out << "<map version=\"1.0.1\">\n<node TEXT=\"Plan\">\n";
    int n = 0;
    for (int b = 0; b < 10; ++b) {
      out << "<node TEXT=\"Part " << b << "\" POSITION=\"" << (b % 2 ? "left" : "right") << "\">\n";
      for (int m = 0; m < 100; ++m) {
        out << "<node TEXT=\"Step " << b << "." << m << "\">\n";
        for (int l = 0; l < 300; ++l, ++n)
          out << "<node CREATED=\"" << 1300000000000LL + n << "\" ID=\"ID_" << 100000000 + n << "\" MODIFIED=\""
              << 1300000500000LL + n << "\" TEXT=\"Topic " << n
              << ": a few words on what this part of the plan is about, and why\"/>\n";
        out << "</node>\n";
      }
      out << "</node>\n";
    }
    out << "</node>\n</map>\n";
  }
  // The error_code overload keeps the destructor from throwing when the file is already gone.
  ~HugeMapFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

// A function-local static, so the file is written on first use, only once, and removed when the
// program exits.
const std::filesystem::path& HugeMap() {
  static const HugeMapFile file;
  return file.path;
}

// A child process's wall time and peak memory, and whether it exited with `expected`.
bool RunChild(const std::vector<std::string>& args, int expected, double* seconds, double* peakMb) {
  // argv points into the strings of args, so it stays valid only while args lives. posix_spawn
  // needs the closing nullptr.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout and stderr go to /dev/null, so its output neither mixes with the benchmark
  // report nor adds terminal time.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // posix_spawn uses argv[0] as a path without searching PATH, which is why callers pass full
  // paths.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  rusage usage{};
  // wait4 also returns the child's resource usage. On Linux ru_maxrss is in kilobytes, so dividing
  // by 1024 gives megabytes.
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *peakMb = usage.ru_maxrss / 1024.0;
  return WIFEXITED(status) && WEXITSTATUS(status) == expected;
}

void RunHugeMapChild(benchmark::State& state, const std::vector<std::string>& args, int expected) {
  double seconds = 0, peakMb = 0;
  for (auto _ : state) {
    // A spawn failure, a failed wait or an exit code other than the expected one skips the
    // benchmark.
    if (!RunChild(args, expected, &seconds, &peakMb)) return state.SkipWithError("the child failed");
    state.SetIterationTime(seconds);
  }
  // Both counters come from the last iteration. The file size is read from the generated map.
  state.counters["peak_mb"] = peakMb;
  state.counters["file_mb"] = double(std::filesystem::file_size(HugeMap())) / 1e6;
}

// `vantorel render` refusing the huge map: it reads the map, describes it and refuses it from
// its tree, beside libxml2's xmllint only parsing the same file, the least any refusal must do.
void BM_RefusalOfAHugeMap(benchmark::State& state) {
  // The run counts as passing only when the command exits with 1, its refusal. The output picture
  // is not expected to be written.
  RunHugeMapChild(state, {KX2_BIN_DIR "/vantorel", "render", HugeMap().string(), "-o", kWholePng + ".huge.png"}, 1);
}

void BM_XmllintOfTheHugeMap(benchmark::State& state) {
  // --noout makes xmllint parse without printing the document, so only parsing is timed.
  if (access("/usr/bin/xmllint", X_OK) != 0) return state.SkipWithError("xmllint (libxml2-utils) is not installed");
  RunHugeMapChild(state, {"/usr/bin/xmllint", "--noout", HugeMap().string()}, 0);
}

// Benchmarks run in the order they are registered. The slow process and large-map runs are fixed
// at 3 or 2 iterations.
BENCHMARK(BM_EngineRoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintView)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRenderOfTheLargestMap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PaintOfTheLargestMap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LibpngWriteOfTheLargestPicture)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RefusalOfAHugeMap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_XmllintOfTheHugeMap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
