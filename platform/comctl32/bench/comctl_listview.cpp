// One WM_PAINT of a report view holding 100,000 items against the same view holding only
// the rows it shows: painting visits only the visible rows, so the two stay close. The
// outside peer: Cairo painting the same report view (header, the rows that fit, two clipped
// columns) over a 100,000-row std::vector model.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <string>
#include <vector>

#include "win/commctrl.h"

namespace {

constexpr int kVisibleRows = 40;

struct View {
  explicit View(int count) {
    InitCommonControls();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = u"BenchListParent";
    RegisterClassW(&wc);
    parent = CreateWindowExW(0, u"BenchListParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 800, nullptr, nullptr,
                             nullptr, nullptr);
    list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 640, 800, parent, nullptr,
                           nullptr, nullptr);
    std::u16string name = u"Name", size = u"Size";
    LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 300, name.data(), 0, 0};
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    column.pszText = size.data();
    SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
    for (int i = 0; i < count; ++i) {
      std::u16string text = u"Topic number " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = i;
      item.pszText = text.data();
      SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      std::u16string sub = u"42 KB";
      item.iSubItem = 1;
      item.pszText = sub.data();
      SendMessageW(list, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 640;
    info.bmiHeader.biHeight = -800;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
    SendMessageW(list, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);  // settles the layout once
  }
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
  if (!view.list || SendMessageW(view.list, LVM_GETITEMCOUNT, 0, 0) != count) {
    state.SkipWithError("the list view was not made");
    return;
  }
  for (auto _ : state) SendMessageW(view.list, WM_PAINT, reinterpret_cast<WPARAM>(view.dc), 0);
}

void BM_ListViewPaint100000Items(benchmark::State& state) { Paint(state, 100000); }
// The peer: the same view holding only the rows it shows.
void BM_ListViewPaintVisibleRowsOnly(benchmark::State& state) { Paint(state, kVisibleRows); }

struct Row {
  std::string name, size;
};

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
    cairo_move_to(cr, kColumns[c] + 6, 14);
    cairo_show_text(cr, titles[c]);
  }
  for (size_t i = top; i < rows.size(); ++i) {
    const double y = kHeader + static_cast<double>(i - top) * kRow;
    if (y >= kHeight) break;
    const std::string* cells[] = {&rows[i].name, &rows[i].size};
    for (int c = 0; c < 2; ++c) {
      cairo_save(cr);
      cairo_rectangle(cr, kColumns[c], y, kColumns[c + 1] - kColumns[c], kRow);
      cairo_clip(cr);
      cairo_move_to(cr, kColumns[c] + 6, y + 13);
      cairo_show_text(cr, cells[c]->c_str());
      cairo_restore(cr);
    }
  }
}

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
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

BENCHMARK(BM_ListViewPaint100000Items)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListViewPaintVisibleRowsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoReport100000Rows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
