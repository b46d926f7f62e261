// How a system control lives as a window, for the standard controls here and the common
// controls built over them: its state object kept in the window's first extra slot from
// WM_NCCREATE to WM_NCDESTROY, its class registered as a global class when the library
// loads, and painting into the DC given in wParam of WM_PAINT and WM_PRINTCLIENT.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "kx2/ErrorBoundary.h"
#include "win/user.h"
#include "win/userres.h"

namespace kx2::user32 {

// A control's state as its window holds it: how many calls into it are under way on its
// thread, and whether its window has gone. A handler may send to code outside the control (a
// notification, the MDI frame's title), and that code may destroy the control's window: the
// state then outlives WM_NCDESTROY until the outermost call into it returns, as the handler
// goes on using it. The slot holds the State itself (the base at the same address), which is
// how code outside the procedure reads it.
template <class State>
struct HeldControl final : State {
  using State::State;
  int callsUnderWay = 0;
  bool windowGone = false;
};

// A control's state reached by a call under way: from its own procedure, or from outside it,
// as the MDI child's and frame's default procedures reach their client. Held as long as the
// call, whatever the code it sends to on the way does to the control's window.
template <class State>
class HeldState {
 public:
  HeldState() = default;
  explicit HeldState(State* state) : held_(static_cast<HeldControl<State>*>(state)) {
    if (held_) ++held_->callsUnderWay;
  }
  HeldState(HeldState&& other) noexcept : held_(std::exchange(other.held_, nullptr)) {}
  HeldState(const HeldState&) = delete;
  HeldState& operator=(const HeldState&) = delete;
  HeldState& operator=(HeldState&&) = delete;
  ~HeldState() {
    if (held_ && --held_->callsUnderWay == 0 && held_->windowGone) delete held_;
  }

  State* get() const { return held_; }
  State* operator->() const { return held_; }
  explicit operator bool() const { return held_ != nullptr; }

 private:
  HeldControl<State>* held_ = nullptr;
};

// A control's procedure over its State: State(HWND, const CREATESTRUCTW&) and
// LRESULT State::Handle(UINT, WPARAM, LPARAM). A State with void Destroyed() hears of
// WM_NCDESTROY first, while its window still answers (an edit gives up the caret there).
template <class State>
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  using Held = HeldControl<State>;
  return kx2::Guard(LRESULT{0}, [&]() -> LRESULT {
    if (message == WM_NCCREATE) {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (!cs) return FALSE;
      auto held = std::make_unique<Held>(hwnd, *cs);
      SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(static_cast<State*>(held.release())));
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    auto* held = static_cast<Held*>(reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, 0)));
    if (!held) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
      if constexpr (requires { held->Destroyed(); }) held->Destroyed();
      SetWindowLongPtrW(hwnd, 0, 0);
      if (held->callsUnderWay == 0)
        delete held;
      else
        held->windowGone = true;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    const HeldState<State> call(held);
    return call->Handle(message, wParam, lParam);
  });
}

template <class State>
void RegisterControl(LPCWSTR name, UINT style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LPCWSTR cursor = IDC_ARROW) {
  WNDCLASSW wc{};
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = &ControlProc<State>;
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = LoadCursorW(nullptr, cursor);
  wc.lpszClassName = name;
  RegisterClassW(&wc);  // a second registration fails harmlessly
}

// Registers a control class when the library loads: one static object per class.
struct RegisterAtLoad {
  explicit RegisterAtLoad(void (*registerClass)()) {
    kx2::Guard([&] { registerClass(); });
  }
};

// Paints through the callback into the DC in wParam when there is one, else between
// BeginPaint and EndPaint.
template <class Paint>
LRESULT PaintMessage(HWND hwnd, WPARAM wParam, Paint&& paint) {
  if (wParam) {
    paint(reinterpret_cast<HDC>(wParam));
    return 0;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) paint(dc);
  EndPaint(hwnd, &ps);
  return 0;
}

// The answer to WM_PAINT and WM_PRINTCLIENT (painted through the callback, as
// PaintMessage does) and to WM_ERASEBKGND (1: the painting covers all the control shows,
// so an erase before it would only flicker); nothing for any other message.
template <class Paint>
std::optional<LRESULT> PaintingAnswer(HWND hwnd, UINT message, WPARAM wParam, Paint&& paint) {
  switch (message) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return PaintMessage(hwnd, wParam, std::forward<Paint>(paint));
    case WM_ERASEBKGND:
      return 1;
    default:
      return std::nullopt;
  }
}

inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

inline RECT ClientRect(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

}  // namespace kx2::user32
