// WM_NCPAINT of an 800 x 600 captioned window with a generated skin (caption and edges as
// nine-grid images, image caption buttons, the title) against Cairo composing the same skin
// images into the same frame of an 800 x 600 surface (the outside peer), and the same
// window's classic WM_NCPAINT with the skin removed, in the same run. With
// -DKX2_BENCH_PEERS=ON also GTK 3: an 800 x 600 window whose header bar (the title and three
// buttons), side edges and bottom edge are themed by a CSS sheet drawing the same images as
// nine-grids (border-image), drawn into a Cairo surface.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <kx2/PathMap.h>
#include <win/gdi.h>
#include <win/user.h>

#include "ornatex/core/skin_manager.h"
#ifdef KX2_HAVE_GTK3
#include "kx2test/GtkPeer.h"  // after the window headers, whose names it keeps
#endif

namespace {

COLORREF CaptionPixel(int x, int y) { return RGB(40 + (x * 3) % 120, 60 + (y * 5) % 100, 160); }
COLORREF ButtonPixel(int x, int y) { return RGB(x * 10, (y / 21) * 30, 90); }

// Writes an uncompressed 24-bit BMP: a 14-byte file header and a 40-byte info header, then rows
// padded to 4 bytes. For example, 21 pixels take 63 bytes and pad to 64. A positive height means
// the rows are stored bottom up, so row y goes to h - 1 - y. Header fields left at zero stay zero
// from the vector's initialisation.
void WriteBmp(const std::string& path, int w, int h, const std::function<COLORREF(int, int)>& pixel) {
  const int stride = (w * 3 + 3) & ~3;
  // The vector's size is also the file size written at offset 2.
  std::vector<uint8_t> bytes(54 + static_cast<size_t>(stride) * h, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  bytes[0] = 'B', bytes[1] = 'M';
  put32(2, static_cast<uint32_t>(bytes.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  bytes[26] = 1, bytes[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = pixel(x, y);
      uint8_t* p = &bytes[54 + static_cast<size_t>(h - 1 - y) * stride + x * 3];
      // BMP stores each pixel as blue, green, red.
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The skin folder, written once.
std::u16string SkinFolder() {
  // The static lambda runs once per process, so every skinned run shares one folder. mkdtemp
  // replaces the X's in the pattern's buffer and returns it.
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "benchframe-XXXXXX").string();
    const std::string made = mkdtemp(pattern.data());
    auto gradient = &CaptionPixel;
    WriteBmp(made + "/caption.bmp", 120, 60, gradient);
    WriteBmp(made + "/edge.bmp", 8, 64, gradient);
    WriteBmp(made + "/bottom.bmp", 64, 16, gradient);
    WriteBmp(made + "/button.bmp", 21, 168, &ButtonPixel);
    std::ofstream ini(made + "/skin.ini");
    // The caption height of 29 matches kCaption in the Cairo peer. Each image file is named here
    // with its sizing margins.
    ini << "[SysMetrics]\nCaptionBarHeight = 29\n"
           "[Window]\nImageLayout = 2\nImageCount = 2\nSizingType = 1\n"
           "[Window.1]\nImageFile = caption.bmp\nSizingMargins = 12, 8, 12, 8\n"
           "[Window.7]\nImageFile = edge.bmp\nImageCount = 2\nSizingMargins = 0, 8, 0, 8\n"
           "[Window.8]\nImageFile = edge.bmp\nImageCount = 2\nSizingMargins = 0, 8, 0, 8\n"
           "[Window.9]\nImageFile = bottom.bmp\nImageCount = 2\nSizingMargins = 8, 0, 8, 0\n"
           "[Window.15]\nImageFile = button.bmp\nImageCount = 8\nSizingMargins = 3, 3, 3, 3\n"
           "[Window.17]\nImageFile = button.bmp\nImageCount = 8\nSizingMargins = 3, 3, 3, 3\n"
           "[Window.18]\nImageFile = button.bmp\nImageCount = 8\nSizingMargins = 3, 3, 3, 3\n";
    return made;
  }();
  // The skin manager takes the folder in Windows path form.
  return kx2::ToWindowsPath(folder);
}

HWND MakeWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = u"KtkBenchFrame";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, u"KtkBenchFrame", u"Benchmark window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800,
                              600, nullptr, nullptr, nullptr, nullptr);
  // Sets the size again after creation, so the frame is exactly 800 x 600.
  SetWindowPos(hwnd, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER);  // whatever fitting did
  // Paints any pending update before timing starts, so the loop measures only the WM_NCPAINT it
  // sends.
  UpdateWindow(hwnd);
  return hwnd;
}

void NcPaint(benchmark::State& state, bool skinned) {
  CKtkSkinManager* manager = KtkSkinManager();
  // The run is skipped, not measured, when there is no manager or the skin fails to load.
  if (!manager || (skinned && !manager->LoadSkin(SkinFolder().c_str(), u"skin.ini"))) {
    state.SkipWithError("no skin");
    return;
  }
  // The classic run removes any skin before the window exists, so the window is created unskinned.
  if (!skinned) manager->RemoveSkin();
  HWND hwnd = MakeWindow();
  // A wParam of 1 asks for the whole non-client area to be repainted each time.
  for (auto _ : state) SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  GdiFlush();
  DestroyWindow(hwnd);
  // Leaves no skin behind for the benchmark that runs next.
  manager->RemoveSkin();
}

// The peer's images: Cairo surfaces of the same pixels as the skin's bitmaps.
cairo_surface_t* CairoImage(int w, int h, COLORREF (*pixel)(int, int)) {
  // RGB24 uses 32 bits per pixel with the top byte unused, which is why each pixel is written as
  // one uint32_t at the stride cairo reports.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  auto* rows = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = pixel(x, y);
      reinterpret_cast<uint32_t*>(rows + static_cast<size_t>(y) * stride)[x] =
          (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
    }
  // Required after writing the surface's memory directly, so cairo sees the new pixels.
  cairo_surface_mark_dirty(image);
  return image;
}

// Left, right, top and bottom are the margins kept unscaled at the corners and edges.
struct Piece {
  int x, y, w, h;  // the frame's rectangle in the image
  int left, right, top, bottom;
};

// One nine-grid: corners kept, edges and centre stretched, nearest-neighbour as the skin draws.
void NineGrid(cairo_t* cr, cairo_surface_t* image, const Piece& p, int x, int y, int w, int h) {
  // Four boundaries per axis split the source and the destination into three bands each. For the
  // caption, the source centre runs from 12 to 112, while the destination centre runs from 12 to
  // 792.
  const int sx[4] = {p.x, p.x + p.left, p.x + p.w - p.right, p.x + p.w};
  const int sy[4] = {p.y, p.y + p.top, p.y + p.h - p.bottom, p.y + p.h};
  const int dx[4] = {x, x + p.left, x + w - p.right, x + w};
  const int dy[4] = {y, y + p.top, y + h - p.bottom, y + h};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // A cell is skipped when its source is empty or its destination has no room. The edge piece
      // has zero left and right margins, so only its middle column is drawn.
      if (sx[i + 1] == sx[i] || sy[j + 1] == sy[j] || dx[i + 1] <= dx[i] || dy[j + 1] <= dy[j]) continue;
      cairo_save(cr);
      cairo_rectangle(cr, dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]);
      cairo_clip(cr);
      cairo_translate(cr, dx[i], dy[j]);
      // Scales the source cell to the destination cell. For the caption centre that is 780 / 100 =
      // 7.8 across and (29 - 20) / 10 = 0.9 down. The clip keeps the scaled image inside its cell.
      cairo_scale(cr, double(dx[i + 1] - dx[i]) / (sx[i + 1] - sx[i]), double(dy[j + 1] - dy[j]) / (sy[j + 1] - sy[j]));
      cairo_set_source_surface(cr, image, -sx[i], -sy[j]);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
      cairo_paint(cr);
      cairo_restore(cr);
    }
}

void BM_NcPaintCairoPeer(benchmark::State& state) {
  // The frame sizes match the skin: a 29-pixel caption and 8-pixel edges. The caption, edges and
  // bottom each use the top frame of their image.
  constexpr int kW = 800, kH = 600, kCaption = 29, kEdge = 8;
  cairo_surface_t* caption = CairoImage(120, 60, &CaptionPixel);
  cairo_surface_t* edge = CairoImage(8, 64, &CaptionPixel);
  cairo_surface_t* bottom = CairoImage(64, 16, &CaptionPixel);
  cairo_surface_t* button = CairoImage(21, 168, &ButtonPixel);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
  cairo_t* cr = cairo_create(target);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 12);
  for (auto _ : state) {
    NineGrid(cr, caption, {0, 0, 120, 30, 12, 8, 12, 8}, 0, 0, kW, kCaption);
    NineGrid(cr, edge, {0, 0, 8, 32, 0, 0, 8, 8}, 0, kCaption, kEdge, kH - kCaption - kEdge);
    NineGrid(cr, edge, {0, 0, 8, 32, 0, 0, 8, 8}, kW - kEdge, kCaption, kEdge, kH - kCaption - kEdge);
    NineGrid(cr, bottom, {0, 0, 64, 8, 8, 8, 0, 0}, 0, kH - kEdge, kW, kEdge);
    // Buttons are 21 pixels wide with 23-pixel steps, at x 723, 746 and 769 and y 4. The 2-pixel
    // gap matches margin-left in the GTK sheet.
    for (int b = 0; b < 3; ++b) NineGrid(cr, button, {0, 0, 21, 21, 3, 3, 3, 3}, kW - kEdge - 23 * (3 - b), 4, 21, 21);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, 12, 19);
    cairo_show_text(cr, "Benchmark window");
    // Flushes each round, so the drawing is finished inside the timed loop.
    cairo_surface_flush(target);
  }
  cairo_destroy(cr);
  for (cairo_surface_t* s : {caption, edge, bottom, button, target}) cairo_surface_destroy(s);
}
BENCHMARK(BM_NcPaintCairoPeer)->Unit(benchmark::kMicrosecond);

#ifdef KX2_HAVE_GTK3
// The skin's images as PNG files and the CSS that draws them as the same nine-grids.
std::string FrameCss() {
  // A new folder is made on each call; nothing is cached here.
  std::string pattern = (std::filesystem::temp_directory_path() / "benchframe-gtk-XXXXXX").string();
  const std::string folder = mkdtemp(pattern.data());
  struct Image {
    const char* name;
    int w, h;
    COLORREF (*pixel)(int, int);
  };
  // Each PNG holds one frame at the size the Cairo peer reads from its bitmap.
  for (const Image& image : {Image{"caption", 120, 30, &CaptionPixel}, Image{"edge", 8, 32, &CaptionPixel},
                             Image{"bottom", 64, 8, &CaptionPixel}, Image{"button", 21, 21, &ButtonPixel}}) {
    cairo_surface_t* surface = CairoImage(image.w, image.h, image.pixel);
    cairo_surface_write_to_png(surface, (folder + "/" + image.name + ".png").c_str());
    cairo_surface_destroy(surface);
  }
  // GTK 3 leaves out border-image's centre: the whole image stretched beneath stands in for it.
  auto grid = [&](const char* name, const char* slices) {
    // The border-image slices follow CSS order: top, right, bottom, left.
    const std::string url = "url(\"file://" + folder + "/" + name + ".png\")";
    return "border-image: " + url + " " + slices + " stretch; border-style: solid; background-image: " + url +
           "; background-size: 100% 100%;";
  };
  // The minimum sizes plus the borders give the same frame as the Cairo peer: 13 + 8 + 8 = 29 for
  // the caption height, and 15 + 3 + 3 = 21 for each button.
  return "window { background: none; }\n"
         ".caption { " +
         grid("caption", "8 12 8 12") +
         " border-width: 8px 12px 8px 12px; min-height: 13px; padding: 0; }\n"
         ".caption label { color: white; font: bold 12px Sans; }\n"
         ".caption button { " +
         grid("button", "3") +
         " border-width: 3px; min-width: 15px; min-height: 15px; padding: 0; margin-left: 2px; "
         "box-shadow: none; }\n"
         ".edge { " +
         grid("edge", "8 0 8 0") + " border-width: 8px 0 8px 0; min-width: 8px; }\n" + ".bottom { " +
         grid("bottom", "0 8 0 8") + " border-width: 0 8px 0 8px; min-height: 8px; }\n";
}

// Returns the widget so that calls can nest inside the packing calls.
GtkWidget* Styled(GtkWidget* widget, const char* css_class) {
  gtk_style_context_add_class(gtk_widget_get_style_context(widget), css_class);
  return widget;
}

GtkWidget* GtkFrameWindow() {
  // The label is packed at the start and the three buttons at the end, so the buttons sit at the
  // right as in the Cairo peer.
  GtkWidget* caption = Styled(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0), "caption");
  gtk_box_pack_start(GTK_BOX(caption), gtk_label_new("Benchmark window"), FALSE, FALSE, 0);
  for (int b = 0; b < 3; ++b) gtk_box_pack_end(GTK_BOX(caption), gtk_button_new(), FALSE, FALSE, 0);
  GtkWidget* middle = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_box_pack_start(GTK_BOX(middle), Styled(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0), "edge"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(middle), gtk_drawing_area_new(), TRUE, TRUE, 0);  // the client area
  gtk_box_pack_start(GTK_BOX(middle), Styled(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0), "edge"), FALSE, FALSE, 0);
  GtkWidget* frame = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(frame), caption, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(frame), middle, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(frame), Styled(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0), "bottom"), FALSE, FALSE, 0);
  // The rows form the frame: caption, then edge, client area and edge, then bottom. The whole
  // frame is drawn off screen at 800 x 600.
  return kx2test::GtkOffscreen(frame, 800, 600);
}

void BM_NcPaintGtkCssPeer(benchmark::State& state) {
  // Passes the sheet and the window builder, at the same 800 x 600, to kx2test::DrawGtkPeerRounds.
  kx2test::DrawGtkPeerRounds(state, FrameCss(), GtkFrameWindow, 800, 600);
}
BENCHMARK(BM_NcPaintGtkCssPeer)->Unit(benchmark::kMicrosecond);
#endif

// The two window runs share NcPaint and differ only in whether the skin is loaded. Classic is
// registered first.
void BM_NcPaintSkinned(benchmark::State& state) { NcPaint(state, true); }
void BM_NcPaintClassic(benchmark::State& state) { NcPaint(state, false); }
BENCHMARK(BM_NcPaintClassic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NcPaintSkinned)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
