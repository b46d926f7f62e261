// Shared by the message-order tests: what a skin sees of a window. Windows are watched
// the way a skin watches them, by subclassing their procedure (from a WH_CBT hook for
// windows the system makes, as dialogs), and the hook's own calls go into the same log,
// so that a test compares one ordered list of what arrived where.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <vector>

#include "user_test_support.h"

namespace ordertest {

// A CBT hook call is logged as this base plus its code (HCBT_ACTIVATE ...), its window
// (the hook's wParam) in place of the receiver.
constexpr UINT kCbt = 0x10000;

struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  UINT swpFlags;  // WM_WINDOWPOSCHANGING / WM_WINDOWPOSCHANGED: the record's flags as sent
};

inline std::vector<Seen>& Log() {
  static std::vector<Seen> log;
  return log;
}

inline std::map<HWND, WNDPROC>& Originals() {
  static std::map<HWND, WNDPROC> originals;
  return originals;
}

// Answers a test gives in place of the watched window's own procedure.
inline std::map<UINT, LRESULT>& Answers() {
  static std::map<UINT, LRESULT> answers;
  return answers;
}

inline LRESULT CALLBACK Watcher(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  UINT flags = 0;
  if ((message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED) && lParam)
    flags = reinterpret_cast<const WINDOWPOS*>(lParam)->flags;
  Log().push_back(Seen{hwnd, message, wParam, lParam, flags});
  const WNDPROC original = Originals().count(hwnd) ? Originals()[hwnd] : &DefWindowProcW;
  if (message == WM_NCDESTROY) Originals().erase(hwnd);
  if (auto it = Answers().find(message); it != Answers().end()) return it->second;
  return CallWindowProcW(original, hwnd, message, wParam, lParam);
}

// Subclasses the window, as a skin does.
inline void Watch(HWND hwnd) {
  Originals()[hwnd] =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Watcher)));
}

// Logs every CBT call; subclasses each window of `watchedClass` as it is made.
inline LPCWSTR& WatchedClass() {
  static LPCWSTR name = nullptr;
  return name;
}

inline LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  Log().push_back(Seen{reinterpret_cast<HWND>(wParam), kCbt + static_cast<UINT>(code), wParam, lParam, 0});
  if (code == HCBT_CREATEWND && WatchedClass()) {
    WCHAR name[64] = {};
    GetClassNameW(reinterpret_cast<HWND>(wParam), name, 64);
    if (std::u16string(name) == WatchedClass()) Watch(reinterpret_cast<HWND>(wParam));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// (window, message) pairs of the log, keeping only the messages named.
inline std::vector<std::pair<HWND, UINT>> Only(std::initializer_list<UINT> kept) {
  std::vector<std::pair<HWND, UINT>> out;
  for (const Seen& s : Log())
    if (std::find(kept.begin(), kept.end(), s.message) != kept.end()) out.emplace_back(s.hwnd, s.message);
  return out;
}

// The log's entries for one message, in order.
inline std::vector<Seen> All(UINT message, HWND hwnd = nullptr) {
  std::vector<Seen> out;
  for (const Seen& s : Log())
    if (s.message == message && (!hwnd || s.hwnd == hwnd)) out.push_back(s);
  return out;
}

inline size_t Count(UINT message, HWND hwnd = nullptr) { return All(message, hwnd).size(); }

class OrderTest : public usertest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Log().clear();
    Answers().clear();
    WatchedClass() = nullptr;
  }
  void TearDown() override {
    if (hook_) UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
    Answers().clear();
    WindowTest::TearDown();
  }
  void HookCbt(LPCWSTR watchedClass = nullptr) {
    WatchedClass() = watchedClass;
    hook_ = SetWindowsHookExW(WH_CBT, &CbtHook, nullptr, GetCurrentThreadId());
  }
  void Unhook() {
    if (hook_) UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
  }
  // Made, watched, drawn and the log cleared.
  HWND Watched(DWORD style, HWND parent = nullptr, RECT r = RECT{10, 20, 210, 170}, DWORD exStyle = 0,
               LPCWSTR cls = u"JournalWindow", UINT_PTR id = 0) {
    HWND h = Make(style, parent, r, exStyle, cls, id);
    if (!h) return nullptr;
    Watch(h);
    usertest::Pump();
    Log().clear();
    return h;
  }

 private:
  HHOOK hook_ = nullptr;
};

}  // namespace ordertest
