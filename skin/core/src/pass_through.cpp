// Keeping windows working whose skin left while another subclasser sat above it.
#include "pass_through.h"

#include <mutex>
#include <unordered_map>

#include <kx2/LibraryStatics.h>

#include "ornatex/core/api_hook.h"

namespace {

std::mutex& Lock() {
  // No static object: windows may outlive the library's stop. Deleted when it is unloaded.
  static auto* lock = kx2::KeepUntilUnload(new std::mutex);
  return *lock;
}

std::unordered_map<HWND, WNDPROC>& Table() {
  static auto* table = kx2::KeepUntilUnload(new std::unordered_map<HWND, WNDPROC>);
  return *table;
}

}  // namespace

namespace ornatex {

void AddPassThrough(HWND window, WNDPROC previous) {
  std::lock_guard<std::mutex> hold(Lock());
  Table()[window] = previous;
}

bool TakePassThrough(HWND window, WNDPROC* previous) {
  std::lock_guard<std::mutex> hold(Lock());
  auto it = Table().find(window);
  if (it == Table().end()) return false;
  *previous = it->second;
  Table().erase(it);
  return true;
}

LRESULT CallPassThrough(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous = nullptr;
  {
    std::lock_guard<std::mutex> hold(Lock());
    auto it = Table().find(window);
    if (it == Table().end()) return 0;
    previous = it->second;
    if (message == WM_NCDESTROY) Table().erase(it);
  }
  return KtkCallWindowProc(previous, window, message, wParam, lParam);
}

void ForgetPassThroughs() {
  std::lock_guard<std::mutex> hold(Lock());
  Table().clear();
}

}  // namespace ornatex
