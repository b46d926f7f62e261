// Destroying a visible window with 1,000 and with 2,000 visible children (each with a
// margin around it, the parent not clipping them): the cost must grow linearly with the
// children. The outside reference, Xlib destroying as many mapped children on Xvfb, is
// asynchronous and needs an X server, so it is not run here; the same-run figure that
// matters is the ratio of the two sizes.
#include <benchmark/benchmark.h>

#include "win/user.h"

namespace {

// A procedure that lets creation go on and answers 0 to the rest (this library alone has no
// default procedure).
LRESULT CALLBACK PlainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_NCCREATE ? TRUE : 0; }

HWND MakeParent(int children) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PlainProc;
    wc.lpszClassName = u"BenchDestroyPlain";
    return RegisterClassW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  constexpr int kColumns = 50, kCell = 20;
  const int rows = (children + kColumns - 1) / kColumns;
  HWND parent = CreateWindowExW(0, u"BenchDestroyPlain", u"", WS_POPUP | WS_VISIBLE, 0, 0, kColumns * kCell,
                                rows * kCell, nullptr, nullptr, nullptr, nullptr);
  for (int i = 0; i < children; ++i) {
    const int x = (i % kColumns) * kCell + 2, y = (i / kColumns) * kCell + 2;
    CreateWindowExW(0, u"BenchDestroyPlain", u"", WS_CHILD | WS_VISIBLE, x, y, kCell - 4, kCell - 4, parent, nullptr,
                    nullptr, nullptr);
  }
  return parent;
}

void BM_DestroyParentWithChildren(benchmark::State& state) {
  const int children = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    HWND parent = MakeParent(children);
    state.ResumeTiming();
    if (!DestroyWindow(parent)) state.SkipWithError("DestroyWindow failed");
  }
  state.SetItemsProcessed(state.iterations() * children);
}
BENCHMARK(BM_DestroyParentWithChildren)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
