// One WM_PAINT of a report view holding 100,000 items against the same view holding only
// the rows it shows: painting visits only the visible rows, so the two stay close. The
// outside peers: Cairo painting the same report view (header, the rows that fit, two clipped
// columns) over a 100,000-row std::vector model, and, with -DKX2_BENCH_PEERS=ON, a GTK 3
// GtkTreeView over a 100,000-row GtkListStore doing the same work: filling the list, drawing
// its page into a Cairo surface, and scrolling to a far row and drawing the page there.
#include <benchmark/benchmark.h>
#include <cairo.h>
#ifdef KX2_HAVE_GTK3
#include "kx2test/GtkPeer.h"
#endif

#include <string>
#include <vector>

#include "win/commctrl.h"

namespace {

// The small view's row count. At 18-pixel rows below a 20-pixel header, PaintCairoReport fits rows
// k = 0..43 (44 rows) on its 800-pixel page.
constexpr int kVisibleRows = 40;

// Only the last decimal digit varies, so the texts repeat every ten items: item 123 reads "Topic
// number 3".
std::u16string ItemText(int i) { return u"Topic number " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)); }

// Each item is inserted at index i, which appends only while the list holds exactly i items, so
// callers start from an empty list. The same LVITEMW then carries the second column's text.
void FillList(HWND list, int count) {
  for (int i = 0; i < count; ++i) {
    std::u16string text = ItemText(i);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = text.data();
    // text and sub live until the end of the iteration, so the pointers stay valid through both
    // sends.
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    std::u16string sub = u"42 KB";
    // Only iSubItem changes: iItem still names the row, and wParam i repeats it for
    // LVM_SETITEMTEXTW.
    item.iSubItem = 1;
    item.pszText = sub.data();
    SendMessageW(list, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
  }
}

// Far rows in a fixed order, for the scrolling benchmarks of ours and the peer alike.
int FarRow(int64_t step) { return static_cast<int>((step * 37813) % 100000); }

// Holds a parent popup and a report list, both 640 x 800, with two columns and N items, plus a
// memory DC holding a 640 x 800 32-bit DIB. A WM_PAINT that carries that DC in wParam paints into
// it without any on-screen update.
struct View {
  explicit View(int count) {
    // The library registers its classes when it loads; this call only makes sure of it before
    // WC_LISTVIEWW is used.
    InitCommonControls();
    WNDCLASSW wc{};
    // The parent only hosts the list, so DefWindowProcW serves as its whole procedure.
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = u"BenchListParent";
    RegisterClassW(&wc);
    parent = CreateWindowExW(0, u"BenchListParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 800, nullptr, nullptr,
                             nullptr, nullptr);
    list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 640, 800, parent, nullptr,
                           nullptr, nullptr);
    std::u16string name = u"Name", size = u"Size";
    // Aggregate order is mask, fmt, cx, pszText, cchTextMax, iSubItem, giving a 300-pixel column
    // titled "Name".
    LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 300, name.data(), 0, 0};
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    // The second column reuses the record with only its title changed, so it is also 300 pixels
    // wide.
    column.pszText = size.data();
    SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
    FillList(list, count);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 640;
    // A negative height makes the DIB top-down, with row 0 at the top as in window coordinates.
    info.bmiHeader.biHeight = -800;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    // The DC's original object is kept so the destructor can select it back before deleting the
    // DC.
    old = SelectObject(dc, bitmap);
    SendMessageW(list, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);  // settles the layout once
  }
  // Teardown runs in reverse order: the DIB is deselected before the DC and the bitmap go, and
  // destroying the parent takes the list with it.
  ~View() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    DestroyWindow(parent);
  }
  HWND parent = nullptr;
  HWND list = nullptr;
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
};

void Paint(benchmark::State& state, int count) {
  View view(count);
  // A list that was not created or did not take every item would time the wrong work, so the run
  // stops with an error.
  if (!view.list || SendMessageW(view.list, LVM_GETITEMCOUNT, 0, 0) != count) {
    state.SkipWithError("the list view was not made");
    return;
  }
  // Nothing is invalidated between iterations; each WM_PAINT with the memory DC draws the visible
  // page again.
  for (auto _ : state) SendMessageW(view.list, WM_PAINT, reinterpret_cast<WPARAM>(view.dc), 0);
}

// Set against BM_ListViewPaintVisibleRowsOnly, this shows what 99,960 off-page rows add to one
// paint.
void BM_ListViewPaint100000Items(benchmark::State& state) { Paint(state, 100000); }
// The peer: the same view holding only the rows it shows.
void BM_ListViewPaintVisibleRowsOnly(benchmark::State& state) { Paint(state, kVisibleRows); }

// Emptying the view is not timed; filling it with 100,000 items of two columns is.
void BM_ListViewFill100000Items(benchmark::State& state) {
  // The list starts empty so that FillList's index-i inserts append; LVM_DELETEALLITEMS empties it
  // again, untimed, before the next iteration.
  View view(0);
  for (auto _ : state) {
    FillList(view.list, 100000);
    state.PauseTiming();
    SendMessageW(view.list, LVM_DELETEALLITEMS, 0, 0);
    state.ResumeTiming();
  }
}

void BM_ListViewScrollAndPaint100000Items(benchmark::State& state) {
  View view(100000);
  int64_t step = 0;
  for (auto _ : state) {
    // 37813 shares no factor with 100000, so steps 0, 1, 2, 3 reach rows 0, 37813, 75626, 13439,
    // and every row comes once per 100,000 steps. step is 64-bit because step * 37813 passes the
    // int range after about 56,800 steps. FALSE asks for the row to be wholly in view.
    SendMessageW(view.list, LVM_ENSUREVISIBLE, FarRow(step++), FALSE);
    // The paint follows at once, so the page at the new position is drawn within the same timed
    // iteration.
    SendMessageW(view.list, WM_PAINT, reinterpret_cast<WPARAM>(view.dc), 0);
  }
}

// The Cairo peer's model row, holding both columns' text as narrow strings.
struct Row {
  std::string name, size;
};

// Draws a 640 x 800 page: a white fill, a 20-pixel grey header with the two titles, then 18-pixel
// rows from top downward. Column edges at 0, 300 and 600 bound each cell's clip, so text past 300
// in the first column is cut off and cells end at 600.
void PaintCairoReport(cairo_t* cr, const std::vector<Row>& rows, size_t top) {
  constexpr double kWidth = 640, kHeight = 800, kHeader = 20, kRow = 18, kColumns[] = {0, 300, 600};
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
  cairo_rectangle(cr, 0, 0, kWidth, kHeader);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  const char* const titles[] = {"Name", "Size"};
  for (int c = 0; c < 2; ++c) {
    // Titles sit 6 pixels in from their column edge, with the baseline at y = 14 in the 20-pixel
    // header.
    cairo_move_to(cr, kColumns[c] + 6, 14);
    cairo_show_text(cr, titles[c]);
  }
  // The loop ends at the first row whose top reaches 800, so the work depends on the page, not on
  // rows.size(): from top 0, row 43 starts at 20 + 43 * 18 = 794, and row 44, at 812, stops it.
  for (size_t i = top; i < rows.size(); ++i) {
    const double y = kHeader + static_cast<double>(i - top) * kRow;
    if (y >= kHeight) break;
    const std::string* cells[] = {&rows[i].name, &rows[i].size};
    for (int c = 0; c < 2; ++c) {
      // cairo_clip narrows the current clip. Without save and restore, each cell would be clipped
      // inside the one before, and later cells would draw nothing.
      cairo_save(cr);
      cairo_rectangle(cr, kColumns[c], y, kColumns[c + 1] - kColumns[c], kRow);
      cairo_clip(cr);
      // A baseline 13 pixels below the row top keeps the text inside the 18-pixel row.
      cairo_move_to(cr, kColumns[c] + 6, y + 13);
      cairo_show_text(cr, cells[c]->c_str());
      cairo_restore(cr);
    }
  }
}

// Builds the same 100,000 texts that FillList gives its items, outside the timing. Font face and
// size are set once on cr, and every iteration paints the page from row 0.
void BM_CairoReport100000Rows(benchmark::State& state) {
  std::vector<Row> rows;
  rows.reserve(100000);
  for (int i = 0; i < 100000; ++i)
    rows.push_back({"Topic number " + std::string(1, static_cast<char>('0' + i % 10)), "42 KB"});
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 800);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  for (auto _ : state) {
    PaintCairoReport(cr, rows, 0);
    // Flushing makes Cairo finish the page into the image before the next iteration.
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

#ifdef KX2_HAVE_GTK3
// The GTK peer: a two-column GtkTreeView (fixed row heights, as a report view's are) in a
// 640 x 800 scrolled window, over a GtkListStore.
struct GtkView {
  // Builds a store with two string columns and a tree view over it with two fixed 300-pixel
  // columns and label headers. The tree view goes into a scrolled window, the scrolled window into
  // a 640 x 800 window from kx2test::GtkOffscreen, and a Cairo surface is made for Draw to paint
  // into.
  GtkView() {
    store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_STRING);
    tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    const char* const titles[] = {"Name", "Size"};
    for (int c = 0; c < 2; ++c) {
      GtkTreeViewColumn* column =
          gtk_tree_view_column_new_with_attributes(titles[c], gtk_cell_renderer_text_new(), "text", c, nullptr);
      // Fixed height mode, turned on after the loop, requires every column to use fixed sizing,
      // hence GTK_TREE_VIEW_COLUMN_FIXED on both columns.
      gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
      gtk_tree_view_column_set_fixed_width(column, 300);
      GtkWidget* title = gtk_label_new(titles[c]);
      gtk_widget_show(title);
      gtk_tree_view_column_set_widget(column, title);
      gtk_tree_view_append_column(GTK_TREE_VIEW(tree), column);
    }
    // In fixed height mode, GTK takes the row height as the same for every row rather than
    // measuring all 100,000.
    gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(tree), TRUE);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(scrolled), tree);
    window = kx2test::GtkOffscreen(scrolled, 640, 800);
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 800);
    cr = cairo_create(surface);
  }
  // The tree view holds its own reference to the store, so the reference from gtk_list_store_new
  // is released here on its own, after the window.
  ~GtkView() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    gtk_widget_destroy(window);
    g_object_unref(store);
  }
  void Fill(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string name = "Topic number " + std::string(1, static_cast<char>('0' + i % 10));
      // Position i appends while the store holds i rows; the -1 ends the list of column and value
      // pairs.
      gtk_list_store_insert_with_values(store, nullptr, i, 0, name.c_str(), 1, "42 KB", -1);
    }
  }
  void Draw() { kx2test::GtkDraw(window, cr); }
  GtkListStore* store = nullptr;
  GtkWidget* tree = nullptr;
  GtkWidget* window = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
};

void BM_GtkListStoreFill100000Rows(benchmark::State& state) {
  // When kx2test::GtkPeerReady answers false, the benchmark returns before building any widgets.
  if (!kx2test::GtkPeerReady(state)) return;
  GtkView view;
  for (auto _ : state) {
    view.Fill(100000);
    state.PauseTiming();
    // Clearing and settling run while timing is paused, so only the 100,000 inserts are timed.
    gtk_list_store_clear(view.store);
    kx2test::GtkSettle();
    state.ResumeTiming();
  }
}

void BM_GtkTreeViewDraw100000Rows(benchmark::State& state) {
  if (!kx2test::GtkPeerReady(state)) return;
  GtkView view;
  view.Fill(100000);
  // The window is laid out once before timing, so each Draw paints a page that is already
  // arranged.
  kx2test::GtkLayOut(view.window);
  for (auto _ : state) view.Draw();
}

void BM_GtkTreeViewScrollAndDraw100000Rows(benchmark::State& state) {
  if (!kx2test::GtkPeerReady(state)) return;
  GtkView view;
  view.Fill(100000);
  kx2test::GtkLayOut(view.window);
  int64_t step = 0;
  for (auto _ : state) {
    // FarRow gives the same far-row order as the list view benchmark, so both scroll to the same
    // rows; the path is freed right after the one call that uses it.
    GtkTreePath* path = gtk_tree_path_new_from_indices(FarRow(step++), -1);
    // With use_align FALSE, the view scrolls only as far as needed to bring the row in, and the 0,
    // 0 alignments are not used.
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(view.tree), path, nullptr, FALSE, 0, 0);
    gtk_tree_path_free(path);
    kx2test::GtkLayOut(view.window);  // the tree view scrolls when it is next laid out
    view.Draw();
  }
}
#endif

// Registration comes after all benchmark functions, with the GTK ones only when KX2_HAVE_GTK3 is
// defined; fills are reported in milliseconds and paints in microseconds.
BENCHMARK(BM_ListViewPaint100000Items)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListViewPaintVisibleRowsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoReport100000Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListViewFill100000Items)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewScrollAndPaint100000Items)->Unit(benchmark::kMicrosecond);
#ifdef KX2_HAVE_GTK3
BENCHMARK(BM_GtkListStoreFill100000Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GtkTreeViewDraw100000Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GtkTreeViewScrollAndDraw100000Rows)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
