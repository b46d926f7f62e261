// Posts across threads: a thread takes what others posted in batches, and the order stays
// that of posting, a send still goes before posts the thread already took in, and a window
// another thread destroys takes its posts with it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "user_test_support.h"

namespace user_posts_threads_test {

namespace {

using Clock = std::chrono::steady_clock;

LRESULT CALLBACK Quiet(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

HWND MakeWindow(DWORD style = WS_POPUP, HWND parent = nullptr, DWORD exStyle = 0) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &Quiet;
  wc.lpszClassName = u"PostsAcrossThreads";
  RegisterClassW(&wc);
  return CreateWindowExW(exStyle, u"PostsAcrossThreads", u"", style, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
}

// Waits, yielding, until `done` says so; false after 10 s.
template <class Done>
bool Await(Done done) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Three threads post in bursts to one window and its thread, each burst once the receiver
// has had everyone's one before (so that it runs dry, looks for more and blocks in between);
// every message arrives once, and each poster's in the order it posted them, whichever way.
TEST(UserPosts, PostsFromManyThreadsArriveInTheOrderEachPostedThem) {
  constexpr int kPosters = 3, kBursts = 20, kBurst = 100;
  constexpr int kTotal = kPosters * kBursts * kBurst;
  std::atomic<int> received{0};
  std::vector<WPARAM> got;
  std::promise<std::pair<HWND, DWORD>> made;
  std::thread receiver([&] {
    HWND w = MakeWindow();
    made.set_value({w, GetCurrentThreadId()});
    MSG msg;
    while (received.load() < kTotal && GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.message != WM_USER || (msg.hwnd != nullptr && msg.hwnd != w)) continue;
      got.push_back(msg.wParam);
      received.fetch_add(1);
    }
    DestroyWindow(w);
  });
  const std::pair<HWND, DWORD> receiving = made.get_future().get();
  const HWND window = receiving.first;
  const DWORD thread = receiving.second;
  std::vector<std::thread> posters;
  std::atomic<int> failures{0};
  for (int p = 0; p < kPosters; ++p)
    posters.emplace_back([&, p] {
      for (int b = 0; b < kBursts; ++b) {
        for (int i = 0; i < kBurst; ++i) {
          const WPARAM tag = static_cast<WPARAM>(p) << 24 | static_cast<WPARAM>(b * kBurst + i);
          const BOOL ok = i % 3 ? PostMessageW(window, WM_USER, tag, 0) : PostThreadMessageW(thread, WM_USER, tag, 0);
          if (!ok) ++failures;
        }
        if (!Await([&] { return received.load() >= (b + 1) * kBurst * kPosters; })) ++failures;
      }
    });
  for (auto& t : posters) t.join();
  receiver.join();
  EXPECT_EQ(failures.load(), 0);
  ASSERT_EQ(got.size(), static_cast<size_t>(kTotal));
  std::vector<WPARAM> next(kPosters, 0);
  for (WPARAM tag : got) {
    const size_t poster = tag >> 24;
    ASSERT_LT(poster, static_cast<size_t>(kPosters));
    ASSERT_EQ(tag & 0xFFFFFF, next[poster]) << "poster " << poster;
    ++next[poster];
  }
}

// Steps two threads take in turn, each waiting for the other's.
class Steps {
 public:
  void Reach(int step) { step_.store(step); }
  bool Await(int step) {
    return user_posts_threads_test::Await([&] { return step_.load() >= step; });
  }

 private:
  std::atomic<int> step_{0};
};

thread_local std::vector<UINT>* t_handled = nullptr;

LRESULT CALLBACK Handles(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= WM_USER && t_handled) t_handled->push_back(m);
  return DefWindowProcW(h, m, w, l);
}

// A thread that looked at its posts (and so took them in from the queue others post to)
// still handles a message sent after them first, and a post after that last.
TEST(UserPosts, AMessageSentAfterPostsTheThreadLookedAtStillGoesFirst) {
  Steps steps;
  std::vector<UINT> handled;
  std::promise<HWND> made;
  std::thread receiver([&] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Handles;
    wc.lpszClassName = u"PostsThenSend";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"PostsThenSend", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    t_handled = &handled;
    made.set_value(w);
    MSG msg;
    if (steps.Await(1)) {
      EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
      EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
      steps.Reach(2);
      if (steps.Await(3))
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    t_handled = nullptr;
    DestroyWindow(w);
  });
  HWND window = made.get_future().get();
  for (UINT m = WM_USER + 1; m <= WM_USER + 3; ++m) PostMessageW(window, m, 0, 0);
  steps.Reach(1);
  if (steps.Await(2)) {
    EXPECT_TRUE(SendNotifyMessageW(window, WM_USER + 4, 0, 0));
    EXPECT_TRUE(PostMessageW(window, WM_USER + 5, 0, 0));
  }
  steps.Reach(3);
  receiver.join();
  const std::vector<UINT> expected{WM_USER + 4, WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 5};
  EXPECT_EQ(handled, expected);
}

// A child made by another thread, destroyed with its parent here, takes with it the posts
// its thread had already taken in; that thread's other posts stay, in order.
TEST(UserPosts, AWindowDestroyedByAnotherThreadTakesItsPostsWithIt) {
  Steps steps;
  HWND parent = MakeWindow();
  ASSERT_NE(parent, nullptr);
  std::vector<std::pair<HWND, WPARAM>> left;
  HWND child = nullptr, kept = nullptr;
  std::thread other([&] {
    child = MakeWindow(WS_CHILD, parent, WS_EX_NOPARENTNOTIFY);
    kept = MakeWindow();
    for (WPARAM i = 0; i < 6; ++i) PostMessageW(i % 2 ? kept : child, WM_USER, i, 0);
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, child);
    steps.Reach(1);
    // Serves the destruction's sends (a look for a message nobody posts) until it is over.
    const bool over = user_posts_threads_test::Await([&] {
      PeekMessageW(&msg, nullptr, WM_APP + 100, WM_APP + 100, PM_NOREMOVE);
      return !IsWindow(parent);
    });
    EXPECT_TRUE(over);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) left.emplace_back(msg.hwnd, msg.wParam);
    DestroyWindow(kept);
  });
  ASSERT_TRUE(steps.Await(1));
  EXPECT_TRUE(DestroyWindow(parent));
  other.join();
  EXPECT_FALSE(IsWindow(child));
  const std::vector<std::pair<HWND, WPARAM>> expected{{kept, 1}, {kept, 3}, {kept, 5}};
  EXPECT_EQ(left, expected);
}

}  // namespace

}  // namespace user_posts_threads_test
