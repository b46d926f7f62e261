// Painting the dialog of common controls (a 30-button toolbar, tabs, a header, list and
// tree views, a trackbar, a progress bar, a spin with its buddy and a status bar) with a
// generated skin, against painting the same dialog classic with the skin removed, and
// against the outside peer: Cairo composing the same skin fills and texts at the same
// control rectangles, in the same run.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <kx2/PathMap.h>
#include <kx2/Utf.h>
#include <win/gdi.h>
#include <win/user.h>

#include "../tests/comctl_dialog.h"
#include "ornatex/core/skin_manager.h"

namespace {

// The skin folder, written once.
std::u16string SkinFolder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "benchcomctl-XXXXXX").string();
    const std::string made = mkdtemp(pattern.data());
    std::ofstream ini(made + "/skin.ini", std::ios::binary);
    for (const auto& line : comctl_dialog::SkinLines()) ini << kx2::Utf16ToUtf8(line) << "\r\n";
    return made;
  }();
  return kx2::ToWindowsPath(folder);
}

void PaintDialog(benchmark::State& state, bool skinned) {
  CKtkSkinManager* manager = KtkSkinManager();
  if (!manager || (skinned && !manager->LoadSkin(SkinFolder().c_str(), u"skin.ini"))) {
    state.SkipWithError("no skin");
    return;
  }
  if (!skinned) manager->RemoveSkin();
  HWND dialog = comctl_dialog::Create();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 900, 560);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (auto _ : state) comctl_dialog::PaintControls(dialog, dc);
  GdiFlush();
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DestroyWindow(dialog);
  manager->RemoveSkin();
}

void Fill(cairo_t* cr, COLORREF c, double x, double y, double w, double h) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

void Text(cairo_t* cr, const char* text, double x, double y) {
  using namespace comctl_dialog;
  cairo_set_source_rgb(cr, GetRValue(kWindowText) / 255.0, GetGValue(kWindowText) / 255.0,
                       GetBValue(kWindowText) / 255.0);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text);
}

void ComposeControls(cairo_t* cr) {
  using namespace comctl_dialog;
  Fill(cr, kFace, 0, 0, 900, 560);
  for (int i = 0, x = 0; i < kButtons; ++i) {  // the toolbar: checked, disabled, split and drop-down buttons
    if (i > 4 && i % 7 == 0) {
      x += 8;
      continue;
    }
    const int state = i == 2 ? 4 : (i == 1 || (i > 4 && i % 2 == 0)) ? 5 : 1;
    Fill(cr, i == 4 ? DropColour(state) : ToolbarColour(state), x, 2, 23, 22);
    if (i == 3) Fill(cr, SplitColour(state), x + 23, 2, 12, 22);
    x += i == 3 ? 35 : 23;
  }
  Fill(cr, kPane, 10, 62, 300, 98);  // the tabs
  const char* const tabs[] = {"First", "Second", "Third"};
  for (int i = 0; i < 3; ++i) {
    Fill(cr, TabColour(i == 0 ? 3 : 1), 10 + 70 * i, 40, 68, 22);
    Text(cr, tabs[i], 16 + 70 * i, 56);
  }
  for (int i = 0; i < 2; ++i) {  // the header
    Fill(cr, HeaderColour(1), 320 + 100 * i, 40, 100, 24);
    Text(cr, "Column", 326 + 100 * i, 56);
  }
  Fill(cr, kHeaderFiller, 520, 40, 100, 24);
  Fill(cr, kWindow, 320, 70, 260, 120);  // the list and the tree
  for (int i = 0; i < 5; ++i) Text(cr, "Item", 324, 84 + 16 * i);
  Fill(cr, kWindow, 590, 70, 260, 120);
  for (int i = 0; i < 3; ++i) Text(cr, "Node", 610, 84 + 16 * i);
  Fill(cr, kChannel, 18, 210, 284, 4);  // the trackbar: channel, ticks and thumb
  for (int t = 0; t <= 10; ++t) Fill(cr, kWindowText, 18 + t * 28.4, 230, 1, 4);
  Fill(cr, ThumbColour(1), 14, 202, 11, 20);
  Fill(cr, kBar, 10, 250, 300, 20);  // the progress bar and its chunk
  Fill(cr, kChunk, 12, 252, 148, 16);
  Fill(cr, kWindow, 320, 250, 60, 22);  // the buddy and its spin
  Text(cr, "0", 324, 266);
  Fill(cr, SpinColour(1), 380, 250, 18, 11);
  Fill(cr, SpinColour(1), 380, 261, 18, 11);
  Fill(cr, kFace, 0, 510, 900, 22);  // the status bar
  Text(cr, "Ready", 6, 526);
}

void BM_DialogCairoPeer(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 900, 560);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 11);
  for (auto _ : state) {
    ComposeControls(cr);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void BM_DialogClassic(benchmark::State& state) { PaintDialog(state, false); }
void BM_DialogSkinned(benchmark::State& state) { PaintDialog(state, true); }
BENCHMARK(BM_DialogClassic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogSkinned)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogCairoPeer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
