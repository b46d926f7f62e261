// vantorel skin-demo as a process, skinned (the demo skin's folder loaded, the dialog made,
// painted, captured and written as PNG) beside the same demo in the classic look, and beside
// the outside peer: Cairo loading the same skin images from the same folder, composing each
// into its own cell of a picture of the capture's size with a caption of the dialog's font
// size, and writing that picture as PNG (in this process: the peer has no process start).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder with the demo skin in it, made once for the run.
const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() /
                 ("bench-vantorel-skin-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(f);
    const std::string make = "cd '" + f.string() + "' && '" KX2_BIN_DIR "/vantorel' skin-make demo-skin >/dev/null";
    if (std::system(make.c_str()) != 0) std::abort();
    return f;
  }();
  return folder;
}

void RunDemo(benchmark::State& state, const std::string& args) {
  const std::string command =
      "cd '" + Folder().string() + "' && '" KX2_BIN_DIR "/vantorel' skin-demo -o demo.png " + args + " >/dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("vantorel skin-demo failed");
}

void BM_PlainDemo(benchmark::State& state) { RunDemo(state, ""); }
void BM_SkinnedDemo(benchmark::State& state) { RunDemo(state, "--skin demo-skin"); }

// The size of the skinned capture, as the demo writes it.
bool CaptureSize(int& width, int& height) {
  const std::string command =
      "cd '" + Folder().string() + "' && '" KX2_BIN_DIR "/vantorel' skin-demo -o size.png --skin demo-skin >/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  cairo_surface_t* png = cairo_image_surface_create_from_png((Folder() / "size.png").c_str());
  const bool ok = cairo_surface_status(png) == CAIRO_STATUS_SUCCESS;
  width = cairo_image_surface_get_width(png);
  height = cairo_image_surface_get_height(png);
  cairo_surface_destroy(png);
  return ok && width > 0 && height > 0;
}

void BM_CairoComposedSkin(benchmark::State& state) {
  int width = 0, height = 0;
  if (!CaptureSize(width, height)) {
    state.SkipWithError("vantorel skin-demo failed");
    return;
  }
  std::vector<std::string> images;
  for (const auto& entry : fs::recursive_directory_iterator(Folder() / "demo-skin")) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (entry.is_regular_file() && ext == ".png") images.push_back(entry.path().string());
  }
  if (images.empty()) {
    state.SkipWithError("the demo skin has no images");
    return;
  }
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(images.size()))));
  const double cellW = static_cast<double>(width) / columns;
  const double cellH = static_cast<double>(height) / columns;
  const std::string out = (Folder() / "cairo.png").string();
  for (auto _ : state) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    cairo_paint(cr);
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    for (size_t i = 0; i < images.size(); ++i) {
      cairo_surface_t* image = cairo_image_surface_create_from_png(images[i].c_str());
      const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
      const double x = static_cast<double>(i % static_cast<size_t>(columns)) * cellW;
      const double y = static_cast<double>(i / static_cast<size_t>(columns)) * cellH;
      if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && w > 0 && h > 0) {
        cairo_save(cr);
        cairo_rectangle(cr, x, y, cellW, cellH);
        cairo_clip(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, cellW / w, cellH / h);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
      }
      cairo_surface_destroy(image);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_move_to(cr, x + 4, y + cellH / 2);
      cairo_show_text(cr, "Caption");
    }
    cairo_destroy(cr);
    if (cairo_surface_write_to_png(target, out.c_str()) != CAIRO_STATUS_SUCCESS) state.SkipWithError("write failed");
    cairo_surface_destroy(target);
  }
  state.counters["images"] = static_cast<double>(images.size());
}

struct RemoveFolder {
  ~RemoveFolder() {
    std::error_code error;
    fs::remove_all(Folder(), error);
  }
} removeFolder;

}  // namespace

BENCHMARK(BM_PlainDemo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SkinnedDemo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_CairoComposedSkin)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_MAIN();
