// Painting a dialog of the standard controls (push button, check box, radio button, group
// box, edit, scroll bars, date-time picker, month calendar, list box and the three combo box
// styles) with every control's skin object drawing from a generated skin, against the same
// dialog painted by the controls themselves with the skin removed, and against the outside
// peer: Cairo composing the same skin fills (each class, part and state's probe colour),
// borders and texts at the same control rectangles, in the same run; with
// -DKX2_BENCH_PEERS=ON also GTK 3 drawing the same controls (button, check and radio
// buttons, frame, entries, lists, scroll bars, calendar, combo boxes) at the same rectangles,
// themed by a CSS sheet of the skin's colours, into a Cairo surface.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include <kx2/PathMap.h>
#include <kx2/Utf.h>
#include <win/gdi.h>
#include <win/user.h>

#include "../tests/skin_dialog_fixture.h"
#include "ornatex/core/skin_manager.h"
#ifdef KX2_HAVE_GTK3
#include "kx2test/GtkPeer.h"  // after the window headers, whose names it keeps
#endif

namespace {

// The skin folder, written once.
std::u16string SkinFolder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "benchcontrols-XXXXXX").string();
    const std::string made = mkdtemp(pattern.data());
    std::ofstream ini(made + "/skin.ini", std::ios::binary);
    for (const std::u16string& line : ornatex_test::ProbeSkinLines()) ini << kx2::Utf16ToUtf8(line) << "\r\n";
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
  {
    ornatex_test::ProbeDialog dialog;
    if (!dialog.dialog) {
      state.SkipWithError("no dialog");
      return;
    }
    for (auto _ : state) dialog.Paint();
    GdiFlush();
  }
  manager->RemoveSkin();
}

void Fill(cairo_t* cr, COLORREF c, double x, double y, double w, double h) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

void Frame(cairo_t* cr, COLORREF c, double x, double y, double w, double h) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
  cairo_stroke(cr);
}

void Text(cairo_t* cr, const char* text, double x, double y) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text);
}

// A scroll bar of the skin's parts: arrows at both ends, the track and the thumb.
void ScrollBar(cairo_t* cr, bool vertical, double x, double y, double length) {
  using namespace ornatex_test;
  const double a = 17;
  auto at = [&](double along, double size, int part) {
    vertical ? Fill(cr, ProbeColour(kProbeScrollBar, part, 1), x, y + along, a, size)
             : Fill(cr, ProbeColour(kProbeScrollBar, part, 1), x + along, y, size, a);
  };
  at(0, a, 1);
  at(a, length - 2 * a, vertical ? 7 : 5);
  at(a, (length - 2 * a) / 10, vertical ? 2 : 3);
  at(length - a, a, 1);
}

void ComposeDialog(cairo_t* cr) {
  using namespace ornatex_test;
  Fill(cr, kProbeFace, 0, 0, 600, 400);
  Fill(cr, ProbeColour(kProbeButton, 1, 1), 10, 10, 100, 30);
  Text(cr, "Push", 46, 29);
  Fill(cr, ProbeColour(kProbeButton, 3, 1), 10, 53, 13, 13);
  Text(cr, "Check", 28, 64);
  Fill(cr, ProbeColour(kProbeButton, 2, 1), 10, 83, 13, 13);
  Text(cr, "Radio", 28, 94);
  Frame(cr, ProbeColour(kProbeButton, 4, 1), 140, 16, 130, 94);
  Fill(cr, kProbeFace, 148, 10, 40, 12);
  Text(cr, "Group", 150, 20);
  for (const auto& [x, y, w, h, border] : {std::tuple{10, 120, 120, 24, kProbeEditBorder},
                                           std::tuple{140, 120, 110, 24, ProbeColour(kProbeComboBox, 0, 1)},
                                           std::tuple{480, 10, 110, 80, kProbeListBorder}}) {
    Fill(cr, kProbeWindow, x, y, w, h);
    Frame(cr, border, x, y, w, h);
  }
  Text(cr, "text", 14, 136);
  Text(cr, "2026-12-12", 144, 136);
  Text(cr, "one", 484, 24);
  Text(cr, "two", 484, 40);
  ScrollBar(cr, true, 10, 160, 120);
  ScrollBar(cr, false, 40, 260, 200);
  Fill(cr, kProbeWindow, 250, 120, 220, 170);
  for (int day = 0; day < 42; ++day)
    Text(cr, std::to_string(1 + day % 31).c_str(), 256 + (day % 7) * 30, 150 + (day / 7) * 22);
  for (int y : {100, 200, 240}) {
    Frame(cr, ProbeColour(kProbeComboBox, 0, 1), 480, y, 110, 24);
    Fill(cr, ProbeColour(kProbeComboBox, 1, 1), 570, y + 2, 18, 20);
    Text(cr, "one", 484, y + 16);
  }
  Fill(cr, kProbeWindow, 480, 124, 110, 66);
  Text(cr, "one", 484, 140);
  Text(cr, "two", 484, 156);
}

void BM_CairoComposedDialog(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 600, 400);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 11);
  cairo_set_line_width(cr, 1);
  for (auto _ : state) {
    ComposeDialog(cr);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

#ifdef KX2_HAVE_GTK3
std::string Css(COLORREF c) { return kx2test::GtkCssRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The skin's fills and borders as a CSS theme of the same controls.
std::string SkinCss() {
  using namespace ornatex_test;
  return "* { font: 11px Sans; color: black; }\n"
         "window, frame { background-color: " +
         Css(kProbeFace) + "; }\n" +
         "button { background-image: none; background-color: " + Css(ProbeColour(kProbeButton, 1, 1)) +
         "; min-height: 0; padding: 0; }\n" +
         "check { background-image: none; background-color: " + Css(ProbeColour(kProbeButton, 3, 1)) + "; }\n" +
         "radio { background-image: none; background-color: " + Css(ProbeColour(kProbeButton, 2, 1)) + "; }\n" +
         "frame > border { border-color: " + Css(ProbeColour(kProbeButton, 4, 1)) + "; }\n" +
         "entry { background-color: " + Css(kProbeWindow) + "; border-color: " + Css(kProbeEditBorder) +
         "; min-height: 0; }\n" + "list, list row, calendar { background-color: " + Css(kProbeWindow) + "; }\n" +
         "scrolledwindow { border: 1px solid " + Css(kProbeListBorder) + "; }\n" +
         "scrollbar { background-color: " + Css(ProbeColour(kProbeScrollBar, 7, 1)) + "; }\n" +
         "scrollbar slider { background-color: " + Css(ProbeColour(kProbeScrollBar, 2, 1)) + "; }\n" +
         "scrollbar button { background-color: " + Css(ProbeColour(kProbeScrollBar, 1, 1)) + "; }\n" +
         "combobox button { border-color: " + Css(ProbeColour(kProbeComboBox, 0, 1)) + "; }\n" +
         "combobox arrow { background-color: " + Css(ProbeColour(kProbeComboBox, 1, 1)) + "; }\n";
}

GtkWidget* List(std::initializer_list<const char*> rows) {
  GtkWidget* list = gtk_list_box_new();
  for (const char* row : rows) gtk_container_add(GTK_CONTAINER(list), gtk_label_new(row));
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(scrolled), list);
  return scrolled;
}

GtkWidget* Combo() {
  GtkWidget* combo = gtk_combo_box_text_new();
  for (const char* item : {"one", "two"}) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), item);
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 0);
  return combo;
}

GtkWidget* Entry(const char* text) {
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), text);
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
  return entry;
}

// The dialog's controls at their rectangles; the date-time picker is an entry showing the
// date, and the simple combo box's list a list box under it.
GtkWidget* GtkDialog() {
  using kx2test::GtkPut;
  GtkWidget* fixed = gtk_fixed_new();
  GtkPut(fixed, gtk_button_new_with_label("Push"), 10, 10, 100, 30);
  GtkPut(fixed, gtk_check_button_new_with_label("Check"), 10, 50, 100, 20);
  GtkPut(fixed, gtk_radio_button_new_with_label(nullptr, "Radio"), 10, 80, 100, 20);
  GtkPut(fixed, gtk_frame_new("Group"), 140, 10, 130, 100);
  GtkPut(fixed, Entry("text"), 10, 120, 120, 24);
  GtkPut(fixed, Entry("2026-12-12"), 140, 120, 110, 24);
  GtkPut(fixed, List({"one", "two"}), 480, 10, 110, 80);
  GtkAdjustment* range = gtk_adjustment_new(0, 0, 100, 1, 10, 10);
  GtkPut(fixed, gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, range), 10, 160, 17, 120);
  GtkPut(fixed, gtk_scrollbar_new(GTK_ORIENTATION_HORIZONTAL, range), 40, 260, 200, 17);
  GtkWidget* calendar = gtk_calendar_new();
  gtk_calendar_select_month(GTK_CALENDAR(calendar), 11, 2026);
  GtkPut(fixed, calendar, 250, 120, 220, 170);
  for (int y : {100, 200, 240}) GtkPut(fixed, Combo(), 480, y, 110, 24);
  GtkPut(fixed, List({"one", "two"}), 480, 124, 110, 66);
  return kx2test::GtkOffscreen(fixed, 600, 400);
}

void BM_GtkCssDialog(benchmark::State& state) { kx2test::DrawGtkPeerRounds(state, SkinCss(), GtkDialog, 600, 400); }
BENCHMARK(BM_GtkCssDialog)->Unit(benchmark::kMicrosecond);
#endif

void BM_PaintDialogClassic(benchmark::State& state) { PaintDialog(state, false); }
void BM_PaintDialogSkinned(benchmark::State& state) { PaintDialog(state, true); }
BENCHMARK(BM_PaintDialogClassic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintDialogSkinned)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoComposedDialog)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
