// Painting the dialog of common controls (a 30-button toolbar, tabs, a header, list and
// tree views, a trackbar, a progress bar, a spin with its buddy and a status bar) with a
// generated skin, against painting the same dialog classic with the skin removed, and
// against the outside peer: Cairo composing the same skin fills and texts at the same
// control rectangles, in the same run; with -DKX2_BENCH_PEERS=ON also GTK 3 drawing the
// same controls (toolbar, notebook, tree view headers, list and tree, scale, progress bar,
// spin button, status bar) at the same rectangles, themed by a CSS sheet of the skin's
// colours, into a Cairo surface.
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
#ifdef KX2_HAVE_GTK3
#include "kx2test/GtkPeer.h"  // after the window headers, whose names it keeps
#endif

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

#ifdef KX2_HAVE_GTK3
std::string Css(COLORREF c) { return kx2test::GtkCssRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The skin's fills as a CSS theme of the same controls.
std::string SkinCss() {
  using namespace comctl_dialog;
  const std::string plain = "; background-image: none; border: none; box-shadow: none; ";
  return "* { font: 11px Sans; }\n window, statusbar { background-color: " + Css(kFace) + "; }\n" +
         "toolbar button { background-color: " + Css(ToolbarColour(1)) + plain + "min-width: 23px; padding: 0; }\n" +
         "toolbar button:checked { background-color: " + Css(ToolbarColour(5)) + "; }\n" +
         "toolbar button:disabled { background-color: " + Css(ToolbarColour(4)) + "; }\n" +
         "notebook > stack { background-color: " + Css(kPane) + "; }\n" +
         "notebook tab { background-color: " + Css(TabColour(1)) + plain + "}\n" +
         "notebook tab:checked { background-color: " + Css(TabColour(3)) + "; }\n" +
         "treeview header button { background-color: " + Css(HeaderColour(1)) + plain + "}\n" +
         "treeview.view { background-color: " + Css(kWindow) + "; color: " + Css(kWindowText) + "; }\n" +
         "scale trough { background-color: " + Css(kChannel) + "; }\n" +
         "scale slider { background-color: " + Css(ThumbColour(1)) + plain + "}\n" +
         "progressbar trough { background-color: " + Css(kBar) + "; min-height: 20px; }\n" +
         "progressbar progress { background-color: " + Css(kChunk) + plain + "min-height: 16px; }\n" +
         "spinbutton entry { background-color: " + Css(kWindow) + "; color: " + Css(kWindowText) + "; }\n" +
         "spinbutton button { background-color: " + Css(SpinColour(1)) + plain + "}\n";
}

// A tree view of one column over `rows` rows of `text`, with its header shown or not.
GtkWidget* Tree(const char* header, const char* text, int rows, bool nested) {
  GtkTreeStore* store = gtk_tree_store_new(1, G_TYPE_STRING);
  GtkTreeIter parent;
  for (int i = 0; i < rows; ++i) {
    GtkTreeIter row;
    gtk_tree_store_insert_with_values(store, &row, nested && i > 0 ? &parent : nullptr, -1, 0, text, -1);
    if (i == 0) parent = row;
  }
  GtkWidget* tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  g_object_unref(store);
  gtk_tree_view_append_column(GTK_TREE_VIEW(tree), gtk_tree_view_column_new_with_attributes(
                                                       header, gtk_cell_renderer_text_new(), "text", 0, nullptr));
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(tree), header != nullptr);
  gtk_tree_view_expand_all(GTK_TREE_VIEW(tree));
  return tree;
}

GtkWidget* Toolbar() {
  GtkWidget* toolbar = gtk_toolbar_new();
  gtk_toolbar_set_style(GTK_TOOLBAR(toolbar), GTK_TOOLBAR_ICONS);
  for (int i = 0; i < comctl_dialog::kButtons; ++i) {
    GtkToolItem* item;
    if (i > 4 && i % 7 == 0)
      item = gtk_separator_tool_item_new();
    else if (i == 3 || i == 4)
      item = gtk_menu_tool_button_new(nullptr, nullptr);
    else if (i == 1 || (i > 4 && i % 2 == 0)) {
      item = gtk_toggle_tool_button_new();
      gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(item), TRUE);
    } else
      item = gtk_tool_button_new(nullptr, nullptr);
    if (i == 2) gtk_widget_set_sensitive(GTK_WIDGET(item), FALSE);
    gtk_toolbar_insert(GTK_TOOLBAR(toolbar), item, -1);
  }
  return toolbar;
}

GtkWidget* GtkControls() {
  using kx2test::GtkPut;
  GtkWidget* fixed = gtk_fixed_new();
  GtkPut(fixed, Toolbar(), 0, 0, 900, 36);
  GtkWidget* tabs = gtk_notebook_new();
  for (const char* tab : {"First", "Second", "Third"})
    gtk_notebook_append_page(GTK_NOTEBOOK(tabs), gtk_label_new(""), gtk_label_new(tab));
  GtkPut(fixed, tabs, 10, 40, 300, 120);
  GtkWidget* header = Tree("Column", "", 0, false);  // the header: two columns and the filler
  gtk_tree_view_append_column(GTK_TREE_VIEW(header), gtk_tree_view_column_new_with_attributes(
                                                         "Column", gtk_cell_renderer_text_new(), "text", 0, nullptr));
  GtkPut(fixed, header, 320, 40, 300, 24);
  GtkPut(fixed, Tree(nullptr, "Item", 5, false), 320, 70, 260, 120);
  GtkPut(fixed, Tree(nullptr, "Node", 3, true), 590, 70, 260, 120);
  GtkWidget* scale = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 10, 1);
  gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
  for (int t = 0; t <= 10; ++t) gtk_scale_add_mark(GTK_SCALE(scale), t, GTK_POS_BOTTOM, nullptr);
  GtkPut(fixed, scale, 10, 200, 300, 40);
  GtkWidget* progress = gtk_progress_bar_new();
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress), 0.5);
  GtkPut(fixed, progress, 10, 250, 300, 20);
  GtkWidget* spin = gtk_spin_button_new_with_range(0, 100, 1);
  gtk_entry_set_width_chars(GTK_ENTRY(spin), 1);
  GtkPut(fixed, spin, 320, 250, 78, 22);
  GtkWidget* status = gtk_statusbar_new();
  gtk_statusbar_push(GTK_STATUSBAR(status), 0, "Ready");
  GtkPut(fixed, status, 0, 510, 900, 22);
  return kx2test::GtkOffscreen(fixed, 900, 560);
}

void BM_DialogGtkCssPeer(benchmark::State& state) {
  kx2test::DrawGtkPeerRounds(state, SkinCss(), GtkControls, 900, 560);
}
BENCHMARK(BM_DialogGtkCssPeer)->Unit(benchmark::kMicrosecond);
#endif

void BM_DialogClassic(benchmark::State& state) { PaintDialog(state, false); }
void BM_DialogSkinned(benchmark::State& state) { PaintDialog(state, true); }
BENCHMARK(BM_DialogClassic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogSkinned)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogCairoPeer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
