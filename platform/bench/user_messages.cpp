// The window core's message paths against their plain peers, in one run:
//  - SendMessageW to a window subclassed twice against calling the same three procedures
//    directly (the cost of the send itself: lookup, depth guard);
//  - same-thread SendMessageW to a plain window against a call through a function pointer;
//  - 1,000,000 PostMessageW / PeekMessageW pairs against a std::deque under a std::mutex;
//  - 1,000 PostMessageW then 1,000 GetMessageW (and DispatchMessageW) against the same deque
//    under a mutex (and a call through a function pointer);
//  - 100,000 posts to a window of another thread, all retrieved there by GetMessageW, against
//    a deque under a mutex with a condition variable waking its consumer thread.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "win/user.h"

namespace {

// Work a real procedure does: look at the message, touch some state.
LRESULT Work(UINT message, WPARAM wParam, LPARAM lParam, LRESULT seed) {
  switch (message) {
    case WM_USER:
      return seed + static_cast<LRESULT>(wParam) * 3 + lParam;
    case WM_USER + 1:
      return seed - 1;
    default:
      return seed;
  }
}

WNDPROC g_previous1 = nullptr;
WNDPROC g_previous2 = nullptr;

LRESULT ClassProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) { return Work(message, wParam, lParam, 1); }

LRESULT Subclass1(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  return Work(message, wParam, lParam, CallWindowProcW(g_previous1, h, message, wParam, lParam));
}

LRESULT Subclass2(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  return Work(message, wParam, lParam, CallWindowProcW(g_previous2, h, message, wParam, lParam));
}

HWND MakeWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &ClassProc;
  wc.lpszClassName = u"BenchWindow";
  RegisterClassW(&wc);
  return CreateWindowExW(0, u"BenchWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

void BM_SendMessageSubclassedTwice(benchmark::State& state) {
  HWND w = MakeWindow();
  g_previous1 = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass1)));
  g_previous2 = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass2)));
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(w, WM_USER, ++i, 2));
  DestroyWindow(w);
}
BENCHMARK(BM_SendMessageSubclassedTwice);

// Peer: the same three procedures, the outermost called directly, through a function
// pointer the compiler cannot see through, as the send calls it: called by name, it was
// inlined into this loop with its message switch folded away, which no procedure reached
// through a window gets, and the difference then measured more than the send.
void BM_ThreeProceduresDirectly(benchmark::State& state) {
  HWND w = MakeWindow();
  g_previous1 = &ClassProc;
  g_previous2 = &Subclass1;
  WNDPROC outermost = &Subclass2;
  benchmark::DoNotOptimize(outermost);
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(outermost(w, WM_USER, ++i, 2));
  DestroyWindow(w);
}
BENCHMARK(BM_ThreeProceduresDirectly);

void BM_PostPeekPairs(benchmark::State& state) {
  HWND w = MakeWindow();
  MSG msg;
  WPARAM i = 0;
  for (auto _ : state) {
    PostMessageW(w, WM_USER, ++i, 0);
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    benchmark::DoNotOptimize(msg.wParam);
  }
  DestroyWindow(w);
}
BENCHMARK(BM_PostPeekPairs)->Iterations(1000000);

// Peer: a queue of the same records under a lock, as a hand-made message queue would be.
void BM_DequeUnderMutexPairs(benchmark::State& state) {
  std::deque<MSG> queue;
  std::mutex lock;
  MSG msg{};
  WPARAM i = 0;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> guard(lock);
      queue.push_back(MSG{nullptr, WM_USER, ++i, 0, 0, POINT{0, 0}});
    }
    {
      std::lock_guard<std::mutex> guard(lock);
      msg = queue.front();
      queue.pop_front();
    }
    benchmark::DoNotOptimize(msg.wParam);
  }
}
BENCHMARK(BM_DequeUnderMutexPairs)->Iterations(1000000);

// The plain send: no subclass, the class procedure alone.
void BM_SendMessagePlain(benchmark::State& state) {
  HWND w = MakeWindow();
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(w, WM_USER, ++i, 2));
  DestroyWindow(w);
}
BENCHMARK(BM_SendMessagePlain);

// Peer: the same procedure called through a function pointer the compiler cannot see through.
void BM_ProcedureThroughPointer(benchmark::State& state) {
  HWND w = MakeWindow();
  WNDPROC proc = &ClassProc;
  benchmark::DoNotOptimize(proc);
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(proc(w, WM_USER, ++i, 2));
  DestroyWindow(w);
}
BENCHMARK(BM_ProcedureThroughPointer);

constexpr int kBatch = 1000;

// 1,000 posts queued, then 1,000 retrievals; with dispatch, each goes to the procedure.
void PostThenGet(benchmark::State& state, bool dispatch) {
  HWND w = MakeWindow();
  MSG msg;
  WPARAM i = 0;
  LRESULT sum = 0;
  for (auto _ : state) {
    for (int n = 0; n < kBatch; ++n) PostMessageW(w, WM_USER, ++i, 0);
    for (int n = 0; n < kBatch; ++n) {
      GetMessageW(&msg, nullptr, 0, 0);
      sum += dispatch ? DispatchMessageW(&msg) : static_cast<LRESULT>(msg.wParam);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
  DestroyWindow(w);
}
void BM_PostThenGetMessage(benchmark::State& state) { PostThenGet(state, false); }
void BM_PostThenGetDispatch(benchmark::State& state) { PostThenGet(state, true); }
BENCHMARK(BM_PostThenGetMessage);
BENCHMARK(BM_PostThenGetDispatch);

// Peer: the same records through a deque under a mutex; with dispatch, each handed to the
// class procedure through a function pointer.
void DequeThenPop(benchmark::State& state, bool dispatch) {
  std::deque<MSG> queue;
  std::mutex lock;
  WNDPROC proc = &ClassProc;
  benchmark::DoNotOptimize(proc);
  HWND w = MakeWindow();
  WPARAM i = 0;
  LRESULT sum = 0;
  for (auto _ : state) {
    for (int n = 0; n < kBatch; ++n) {
      std::lock_guard<std::mutex> guard(lock);
      queue.push_back(MSG{w, WM_USER, ++i, 0, 0, POINT{0, 0}});
    }
    for (int n = 0; n < kBatch; ++n) {
      MSG msg;
      {
        std::lock_guard<std::mutex> guard(lock);
        msg = queue.front();
        queue.pop_front();
      }
      sum += dispatch ? proc(msg.hwnd, msg.message, msg.wParam, msg.lParam) : static_cast<LRESULT>(msg.wParam);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
  DestroyWindow(w);
}
void BM_DequeThenPop(benchmark::State& state) { DequeThenPop(state, false); }
void BM_DequeThenPopCall(benchmark::State& state) { DequeThenPop(state, true); }
BENCHMARK(BM_DequeThenPop);
BENCHMARK(BM_DequeThenPopCall);

constexpr int kCrossPosts = 100000;

// A thread with a window of its own that retrieves until it has seen every post, then quits.
void BM_CrossThreadPosts(benchmark::State& state) {
  for (auto _ : state) {
    std::mutex lock;
    std::condition_variable ready;
    HWND target = nullptr;
    std::thread consumer([&] {
      HWND w = MakeWindow();
      {
        std::lock_guard<std::mutex> guard(lock);
        target = w;
      }
      ready.notify_one();
      MSG msg;
      WPARAM sum = 0;
      for (int n = 0; n < kCrossPosts && GetMessageW(&msg, nullptr, 0, 0) > 0; ++n) sum += msg.wParam;
      benchmark::DoNotOptimize(sum);
      DestroyWindow(w);
    });
    {
      std::unique_lock<std::mutex> guard(lock);
      ready.wait(guard, [&] { return target != nullptr; });
    }
    for (int n = 0; n < kCrossPosts; ++n) PostMessageW(target, WM_USER, static_cast<WPARAM>(n), 0);
    consumer.join();
  }
  state.SetItemsProcessed(state.iterations() * kCrossPosts);
}
BENCHMARK(BM_CrossThreadPosts)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: the same records through a deque under a mutex, its consumer thread woken by a
// condition variable when it finds the deque empty.
void BM_CrossThreadDeque(benchmark::State& state) {
  for (auto _ : state) {
    std::deque<MSG> queue;
    std::mutex lock;
    std::condition_variable wake;
    bool waiting = false;
    std::thread consumer([&] {
      WPARAM sum = 0;
      for (int n = 0; n < kCrossPosts; ++n) {
        std::unique_lock<std::mutex> guard(lock);
        waiting = true;
        wake.wait(guard, [&] { return !queue.empty(); });
        waiting = false;
        sum += queue.front().wParam;
        queue.pop_front();
      }
      benchmark::DoNotOptimize(sum);
    });
    for (int n = 0; n < kCrossPosts; ++n) {
      std::lock_guard<std::mutex> guard(lock);
      queue.push_back(MSG{nullptr, WM_USER, static_cast<WPARAM>(n), 0, 0, POINT{0, 0}});
      if (waiting) wake.notify_one();
    }
    consumer.join();
  }
  state.SetItemsProcessed(state.iterations() * kCrossPosts);
}
BENCHMARK(BM_CrossThreadDeque)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
