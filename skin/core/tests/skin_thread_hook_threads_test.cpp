// Each thread's window-creation hook: the thread that makes the manager is hooked and its
// new windows get skin objects; the library's stop, run on a third thread, takes every
// thread's hook away, so a thread hooked before the stop no longer attaches objects once a
// new manager lives on another thread; and a hooked thread that ends leaves nothing behind.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <win/user.h>

#include "ornatex/core/process.h"
#include "ornatex/core/skin_manager.h"

namespace skin_thread_hook_threads_test {

namespace {

// A thread that runs the tasks handed to it, one at a time, until it is destroyed.
class TaskThread {
 public:
  TaskThread() : thread_([this] { Loop(); }) {}
  ~TaskThread() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;

  // Runs `task` on the thread and waits for it.
  void Run(std::function<void()> task) {
    std::unique_lock<std::mutex> hold(lock_);
    task_ = std::move(task);
    wake_.notify_all();
    wake_.wait(hold, [&] { return !task_; });
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [&] { return task_ || ending_; });
      if (!task_) return;
      task_();
      task_ = nullptr;
      wake_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::function<void()> task_;
  bool ending_ = false;
  std::thread thread_;
};

// Whether a button made on this thread gets a skin object from the current manager. The
// button goes again at once: the manager's end sends to every skinned window, and these
// threads do not take messages while the test waits on them.
bool NewButtonSkinned() {
  HWND button = CreateWindowExW(0, u"Button", u"", WS_POPUP, 0, 0, 40, 20, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(button, nullptr);
  CKtkSkinManager* manager = KtkSkinManagerIfMade();
  const bool skinned = manager && manager->Lookup(button) != nullptr;
  DestroyWindow(button);
  return skinned;
}

TEST(SkinThreadHook, EachThreadHooksOnItsOwnAndTheStopUnhooksEveryThread) {
  OrnatexProcessDetach();  // no manager from an earlier test
  TaskThread first, second;
  first.Run([] {
    ASSERT_NE(KtkSkinManager(), nullptr);  // made here: this thread is hooked
    EXPECT_TRUE(NewButtonSkinned());
  });
  // Only the thread that made the manager is hooked.
  second.Run([] { EXPECT_FALSE(NewButtonSkinned()); });

  OrnatexProcessDetach();  // on this thread: every thread's hook goes with the manager
  second.Run([] {
    ASSERT_NE(KtkSkinManager(), nullptr);  // a new manager, made and hooked here
    EXPECT_TRUE(NewButtonSkinned());
  });
  // The first thread's hook did not outlive the stop.
  first.Run([] { EXPECT_FALSE(NewButtonSkinned()); });
  OrnatexProcessDetach();
}

TEST(SkinThreadHook, HookedThreadThatEndsTakesItsStateAlong) {
  OrnatexProcessDetach();
  {
    TaskThread hooked;
    hooked.Run([] {
      ASSERT_NE(KtkSkinManager(), nullptr);
      EXPECT_TRUE(NewButtonSkinned());
    });
  }  // the thread ends with the manager alive: its state and hook go with it
  // A thread made later is not hooked; the stop finds no state left to remove.
  TaskThread later;
  later.Run([] { EXPECT_FALSE(NewButtonSkinned()); });
  OrnatexProcessDetach();
}

}  // namespace

}  // namespace skin_thread_hook_threads_test
