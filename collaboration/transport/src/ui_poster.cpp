// Runs work on the thread that made the poster, as posted messages to a hidden window of that thread.
#include "ui_poster.h"

#include <mutex>

#include <win/user.h>
#include <win/user_message.h>
#include <win/user_window.h>

namespace TDRL {
namespace {

constexpr UINT kWorkMessage = WM_APP + 0x154;
constexpr const char16_t* kClassName = u"TendrilChatEvents";

}  // namespace

struct UiPosterAccess {
  static void RunNext(UiPoster* poster) { poster->RunNext(); }
};

namespace {

// wParam carries the poster that posted the message, and each message runs one queued item.
// WM_NCCREATE returns 1 so creation goes on; every other message returns 0 without default
// handling.
LRESULT PosterProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == kWorkMessage) {
    UiPosterAccess::RunNext(reinterpret_cast<UiPoster*>(wParam));
    return 0;
  }
  return message == WM_NCCREATE ? 1 : 0;
}

void RegisterPosterClass() {
  // `call_once` registers the class once per process, even when posters are made on several
  // threads.
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PosterProc;
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);
  });
}

}  // namespace

UiPoster::UiPoster() {
  RegisterPosterClass();
  // `HWND_MESSAGE` makes a message-only window owned by this thread, so work runs in this thread's
  // message loop.
  window_ = CreateWindowExW(0, kClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

UiPoster::~UiPoster() {
  if (!window_) return;
  auto* window = static_cast<HWND>(window_);
  // Work still queued for the window goes unrun.
  MSG msg;
  // Pending work messages are removed so none reach the destroyed window; their items stay in
  // `work_` and go with the poster.
  while (PeekMessageW(&msg, window, kWorkMessage, kWorkMessage, PM_REMOVE)) {}
  DestroyWindow(window);
}

// Each message takes one item from the front, in posting order. The item runs outside the lock, so
// it may post more work.
void UiPoster::RunNext() {
  std::function<void()> work;
  {
    std::lock_guard hold(lock_);
    if (work_.empty()) return;
    work = std::move(work_.front());
    work_.pop_front();
  }
  work();
}

bool UiPoster::Post(std::function<void()> work) {
  if (!window_) return false;
  std::lock_guard hold(lock_);
  // The message is posted and the item pushed under the same lock that RunNext takes. The item is
  // therefore queued before its message can be handled. A failed post queues nothing and returns
  // false.
  if (!PostMessageW(static_cast<HWND>(window_), kWorkMessage, reinterpret_cast<WPARAM>(this), 0)) return false;
  work_.push_back(std::move(work));
  return true;
}

}  // namespace TDRL
