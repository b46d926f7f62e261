// A 60-control dialog made from a DLGTEMPLATEEX and painted once, against its peer: the
// same top-level window and 60 controls made with CreateWindowExW at the same pixel
// rectangles, given the same font and painted once. Both are destroyed each round. The
// outside peer: Cairo drawing the same 60 controls (each class's look: text, bevelled
// button, sunken box, drop arrow) at the same pixel rectangles on a surface made and freed
// each round; and, with -DKX2_BENCH_PEERS=ON, GTK 3: a dialog of the same 60 widgets (label,
// button, entry, list box, combo box) at the same pixel rectangles in a GtkFixed, made, laid
// out, drawn into a Cairo surface and destroyed each round.
//
// The controls are the standard classes present in this build (Static, Button, Edit,
// ListBox, ComboBox),
// else a class that fills its client area.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <string>
#include <vector>

#include "../tests/dialog_test_support.h"
#ifdef KX2_HAVE_GTK3
#include "kx2test/GtkPeer.h"
#endif
#include "win/gdi.h"
#include "win/nls.h"

namespace {

// Sixty controls in a 6-by-10 grid, in dialog units: control i sits at x = 5 + (i % 6) * 50, y = 5
// + (i / 6) * 14, 40 wide and 12 high; i = 13 gives column 1, row 2, so x = 55, y = 33.
constexpr int kColumns = 6, kRows = 10;
constexpr SHORT kCellX = 50, kCellY = 14, kWidth = 40, kHeight = 12;

// Fallback control procedure: on WM_PAINT it fills the whole client area with the 3D face colour,
// and every other message goes to the default procedure.
LRESULT CALLBACK FillProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Probes the five standard class names, in this order, with a null instance and keeps those that
// exist; with none, it registers one global fallback class so the list is never empty.
std::vector<std::u16string> ControlClasses() {
  WNDCLASSW wc{};
  std::vector<std::u16string> classes;
  for (const char16_t* name : {u"Static", u"Button", u"Edit", u"ListBox", u"ComboBox"})
    if (GetClassInfoW(nullptr, name, &wc)) classes.emplace_back(name);
  if (classes.empty()) {
    wc = WNDCLASSW{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = &FillProc;
    wc.lpszClassName = u"BenchDialogFill";
    RegisterClassW(&wc);
    classes.emplace_back(u"BenchDialogFill");
  }
  return classes;
}

// Built once and shared by every benchmark in this file: the classes found, the template bytes,
// and the dialog base units that turn dialog units into pixels.
struct Layout {
  std::vector<std::u16string> classes = ControlClasses();
  std::vector<BYTE> bytes;
  SIZE base{};
  HFONT font = nullptr;

  Layout() {
    // The dialog frame is 6 * 50 + 10 = 310 by 10 * 14 + 10 = 150 dialog units, leaving a margin
    // around the grid.
    dlgtest::TemplateWriter t(true, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, kColumns * kCellX + 10,
                              kRows * kCellY + 10, u"Sixty");
    t.Font(8, u"DejaVu Sans");
    for (int i = 0; i < kColumns * kRows; ++i) {
      const SHORT x = static_cast<SHORT>(5 + (i % kColumns) * kCellX),
                  y = static_cast<SHORT>(5 + (i / kColumns) * kCellY);
      // Control ids run from 100 to 159, and classes cycle by i % classes.size(); with all five
      // present, i = 7 gets Button.
      t.Add(dlgtest::Item{WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                          0,
                          x,
                          y,
                          kWidth,
                          kHeight,
                          static_cast<DWORD>(100 + i),
                          classes[static_cast<size_t>(i) % classes.size()],
                          0,
                          u"Item",
                          {}});
    }
    bytes = t.Bytes();
    LOGFONTW lf{};
    // An 8-point font at 96 pixels per inch: MulDiv(8, 96, 72) rounds 10.67 to 11, and the
    // negative sign asks for character height rather than cell height.
    lf.lfHeight = -MulDiv(8, 96, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::u16string(u"DejaVu Sans").copy(lf.lfFaceName, LF_FACESIZE - 1);
    font = CreateFontIndirectW(&lf);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    // Base units: the average width of the 52 letters, rounded, and the font height; a 364-pixel
    // extent gives (364 / 26 + 1) / 2 = 7 pixels.
    GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &extent);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    base = SIZE{(extent.cx / 26 + 1) / 2, tm.tmHeight};
    // The font is needed only for measuring, so it is freed here and the field is left null.
    DeleteObject(font);
    font = nullptr;
  }
};

Layout& TheLayout() {
  static Layout layout;
  return layout;
}

// Returns FALSE for every message, so the dialog manager's own handling applies throughout.
INT_PTR CALLBACK QuietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Invalidates the top window and all its children and paints them before returning, so each round
// pays for exactly one full paint.
void PaintOnce(HWND top) { RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); }

void BM_DialogFromTemplate(benchmark::State& state) {
  const Layout& layout = TheLayout();
  for (auto _ : state) {
    HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(layout.bytes.data()), nullptr,
                                          &QuietProc, 0);
    // A template that cannot be made stops the benchmark instead of timing failed calls.
    if (!dlg) {
      state.SkipWithError("the dialog was not made");
      break;
    }
    PaintOnce(dlg);
    DestroyWindow(dlg);
  }
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
  state.SetLabel(std::to_string(layout.classes.size()) + " control classes");
}
BENCHMARK(BM_DialogFromTemplate)->Unit(benchmark::kMicrosecond);

// The peer: what the template describes, made by hand.
void BM_SameWindowsByCreateWindowEx(benchmark::State& state) {
  Layout& layout = TheLayout();
  WNDCLASSW wc{};
  wc.lpfnWndProc = &DefWindowProcW;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
  wc.lpszClassName = u"BenchDialogPeer";
  RegisterClassW(&wc);
  // Dialog units to pixels, as the dialog manager converts them: x * cx / 4 and y * cy / 8,
  // rounded by MulDiv; with cy = 13, a height of 12 becomes 156 / 8 = 19.5, rounded to 20.
  auto px = [&](int x) { return MulDiv(x, layout.base.cx, 4); };
  auto py = [&](int y) { return MulDiv(y, layout.base.cy, 8); };
  for (auto _ : state) {
    LOGFONTW lf{};
    lf.lfHeight = -MulDiv(8, 96, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::u16string(u"DejaVu Sans").copy(lf.lfFaceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&lf);
    // The client size comes from dialog units; AdjustWindowRectEx then grows it by the caption and
    // border so the client area matches the template dialog's.
    RECT frame{0, 0, px(kColumns * kCellX + 10), py(kRows * kCellY + 10)};
    AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION, FALSE, 0);
    HWND top = CreateWindowExW(0, u"BenchDialogPeer", u"Sixty", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0,
                               frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < kColumns * kRows; ++i) {
      const int x = 5 + (i % kColumns) * kCellX, y = 5 + (i / kColumns) * kCellY;
      // WS_EX_NOPARENTNOTIFY stops each child from sending WM_PARENTNOTIFY to the top window when
      // it is created and destroyed.
      HWND control =
          CreateWindowExW(WS_EX_NOPARENTNOTIFY, layout.classes[static_cast<size_t>(i) % layout.classes.size()].c_str(),
                          u"Item", WS_CHILD | WS_VISIBLE | WS_TABSTOP, px(x), py(y), px(kWidth), py(kHeight), top,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(100 + i)), nullptr, nullptr);
      // FALSE asks for no redraw, so the only painting is the single PaintOnce below.
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    PaintOnce(top);
    DestroyWindow(top);
    // The font is freed only after the windows that use it are destroyed.
    DeleteObject(font);
  }
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_SameWindowsByCreateWindowEx)->Unit(benchmark::kMicrosecond);

// Edit, ListBox and ComboBox get a white box and Button a grey one, each outlined half a pixel
// inside so the 1-pixel line covers whole pixels; ComboBox adds a drop arrow; any other class, the
// fallback included, draws text alone.
void CairoControl(cairo_t* cr, const std::u16string& kind, double x, double y, double w, double h) {
  const bool box = kind == u"Edit" || kind == u"ListBox" || kind == u"ComboBox";
  if (kind == u"Button" || box) {
    box ? cairo_set_source_rgb(cr, 1, 1, 1) : cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
    cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
    cairo_stroke(cr);
  }
  if (kind == u"ComboBox") {
    cairo_move_to(cr, x + w - 10, y + h / 2 - 2);
    cairo_line_to(cr, x + w - 4, y + h / 2 - 2);
    cairo_line_to(cr, x + w - 7, y + h / 2 + 2);
    cairo_close_path(cr);
    // The arrow is filled with the dark grey still set from the outline.
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  // The clip is saved and restored so it does not carry over to the next control.
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_text_extents_t e;
  cairo_text_extents(cr, "Item", &e);
  // Button text is centred by its advance width, while other text starts 3 pixels in; the baseline
  // sits 4 pixels below the middle.
  cairo_move_to(cr, kind == u"Button" ? x + (w - e.x_advance) / 2 : x + 3, y + h / 2 + 4);
  cairo_show_text(cr, "Item");
  cairo_restore(cr);
}

void BM_CairoSixtyControls(benchmark::State& state) {
  Layout& layout = TheLayout();
  auto px = [&](int x) { return MulDiv(x, layout.base.cx, 4); };
  auto py = [&](int y) { return MulDiv(y, layout.base.cy, 8); };
  for (auto _ : state) {
    // The surface has the dialog's client size in pixels, made and freed each round like the
    // windows.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, px(kColumns * kCellX + 10), py(kRows * kCellY + 10));
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // Size 11, the same pixel height as the LOGFONT above.
    cairo_set_font_size(cr, MulDiv(8, 96, 72));
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    cairo_paint(cr);
    for (int i = 0; i < kColumns * kRows; ++i) {
      const int x = 5 + (i % kColumns) * kCellX, y = 5 + (i / kColumns) * kCellY;
      CairoControl(cr, layout.classes[static_cast<size_t>(i) % layout.classes.size()], px(x), py(y), px(kWidth),
                   py(kHeight));
    }
    // Drawing is flushed before the context and surface are freed, so all of it is done inside the
    // timed round.
    cairo_surface_flush(surface);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_CairoSixtyControls)->Unit(benchmark::kMicrosecond);

#ifdef KX2_HAVE_GTK3
// Maps each control class to a GTK widget showing the same text; Static, and the fallback class,
// become a plain label.
GtkWidget* GtkControl(const std::u16string& kind) {
  if (kind == u"Button") return gtk_button_new_with_label("Item");
  if (kind == u"Edit") {
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), "Item");
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);  // the rectangle sets its width, as an edit's does
    return entry;
  }
  if (kind == u"ListBox") {
    GtkWidget* list = gtk_list_box_new();
    gtk_container_add(GTK_CONTAINER(list), gtk_label_new("Item"));
    return list;
  }
  if (kind == u"ComboBox") {
    GtkWidget* combo = gtk_combo_box_text_new();
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), "Item");
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 0);
    return combo;
  }
  return gtk_label_new("Item");
}

void BM_GtkSixtyWidgetDialog(benchmark::State& state) {
  // Returns without timing anything when GtkPeerReady reports false.
  if (!kx2test::GtkPeerReady(state)) return;
  // The dialog font, and controls as compact as the dialog units make ours.
  kx2test::GtkPeer::Get().UseCss(
      "* { font: 8pt \"DejaVu Sans\"; } button, entry, combobox button { min-height: 0; min-width: 0; "
      "padding: 0 2px; }");
  Layout& layout = TheLayout();
  auto px = [&](int x) { return MulDiv(x, layout.base.cx, 4); };
  auto py = [&](int y) { return MulDiv(y, layout.base.cy, 8); };
  // The same client size in pixels as the Cairo peer and the hand-made window.
  const int width = px(kColumns * kCellX + 10), height = py(kRows * kCellY + 10);
  for (auto _ : state) {
    GtkWidget* fixed = gtk_fixed_new();
    for (int i = 0; i < kColumns * kRows; ++i) {
      const int x = 5 + (i % kColumns) * kCellX, y = 5 + (i / kColumns) * kCellY;
      kx2test::GtkPut(fixed, GtkControl(layout.classes[static_cast<size_t>(i) % layout.classes.size()]), px(x), py(y),
                      px(kWidth), py(kHeight));
    }
    // All 60 widgets are placed before the offscreen window is made, so layout and drawing cover
    // the full dialog.
    GtkWidget* window = kx2test::GtkOffscreen(fixed, width, height);
    gtk_window_set_title(GTK_WINDOW(window), "Sixty");
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    kx2test::GtkDraw(window, cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    gtk_widget_destroy(window);
  }
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_GtkSixtyWidgetDialog)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
