// Routing the designer's window messages for pointer input to the current motion.
#include <plastrum/present/gesture/PresentGesture.h>

#include <cstdlib>
#include <new>

#include <win/user_input.h>
#include <win/user_message.h>
#include <hostapi/present_host.h>

#include <plastrum/present/canvas/PresentCanvas.h>
#include <plastrum/present/designer/Designer.h>
#include <plastrum/present/gesture/Handler.h>

namespace {

// PresentGesture owns every PresentMotion it creates and keeps a current and a default motion, and
// it routes one canvas's pointer messages to the current motion. RouteMouse calls Match, which
// looks up the designer's canvas, falls back from the current to the default motion, and requires
// the motion's owner key to equal the canvas owner's address. RouteMouse then decodes the point,
// and Dispatch runs a Route: the sink's before-call, then the handler's slot, then the sink's
// after-call. A sink may free the motion during these calls, so Holds is checked before the motion
// is read again. IsDoubleClick keeps the last press position and time between calls.
constexpr UINT kCancelMode = 31;
constexpr UINT kSetCursor = 32;
constexpr UINT kMove = 512;
constexpr UINT kLeftDown = 513;
constexpr UINT kLeftUp = 514;
constexpr UINT kRightDown = 516;
constexpr UINT kRightUp = 517;
constexpr UINT kMiddleDown = 519;
constexpr UINT kMiddleUp = 520;

// GetKeyState sets the high bit while the button is down. Dispatch uses this to ignore a press
// made while another button is already held.
bool ButtonHeld(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// The sink's before- and after-calls and the handler's slot of one pointer event.
struct Route {
  BOOL (IPresentGestureSink::*before)(const POINT*);
  bool (Present::Gesture::Handler::*handler)(POINT);
  BOOL (IPresentGestureSink::*after)(const POINT*);
};

using Sink = IPresentGestureSink;
using H = Present::Gesture::Handler;
// Only left and right presses have a repeated route, so a quick second middle press is routed as
// an ordinary middle press.
constexpr Route kMoveRoute{&Sink::Move, &H::OnMove, &Sink::AfterMove};
constexpr Route kLeftRepeatedRoute{&Sink::LeftRepeated, &H::OnLeftRepeated, &Sink::AfterLeftRepeated};
constexpr Route kLeftDownRoute{&Sink::LeftDown, &H::OnLeftDown, &Sink::AfterLeftDown};
constexpr Route kLeftUpRoute{&Sink::LeftUp, &H::OnLeftUp, &Sink::AfterLeftUp};
constexpr Route kRightRepeatedRoute{&Sink::RightRepeated, &H::OnRightRepeated, &Sink::AfterRightRepeated};
constexpr Route kRightDownRoute{&Sink::RightDown, &H::OnRightDown, &Sink::AfterRightDown};
constexpr Route kRightUpRoute{&Sink::RightUp, &H::OnRightUp, &Sink::AfterRightUp};
constexpr Route kMiddleDownRoute{&Sink::MiddleDown, &H::OnMiddleDown, &Sink::AfterMiddleDown};
constexpr Route kMiddleUpRoute{&Sink::MiddleUp, &H::OnMiddleUp, &Sink::AfterMiddleUp};

// Sink and handler are read once: the host may free the motion from inside its sink.
void Run(PresentMotion& motion, const Route& route, const POINT& point) {
  IPresentGestureSink* sink = motion.GetSink();
  H* handler = motion.Handler();
  // Each call is skipped when its party is missing, so a motion that has only a sink, or only a
  // handler, still gets the event.
  if (sink) (sink->*route.before)(&point);
  if (handler) (handler->*route.handler)(point);
  if (sink) (sink->*route.after)(&point);
}

}  // namespace

PresentGesture::~PresentGesture() {
  // The router owns its motions: each one NewMotion made is deleted here, unless FreeMotion
  // already removed it.
  for (PresentMotion* motion : motions_) delete motion;
}

// This is a linear scan of the set, so its cost grows with the number of live motions.
PresentMotion* PresentGesture::Known(IPresentMotion* motion) const {
  // Compared as interface pointers: a pointer the router did not make, or one already
  // freed, is never cast or read.
  if (!motion) return nullptr;
  for (PresentMotion* known : motions_)
    if (static_cast<IPresentMotion*>(known) == motion) return known;
  return nullptr;
}

bool PresentGesture::Holds(const PresentMotion* motion) const {
  // The const_cast is needed only because the set's key is a non-const pointer. Only the address
  // is compared, and nothing is read through it.
  return motions_.count(const_cast<PresentMotion*>(motion)) != 0;
}

// The current motion wins over the default one. When neither is set, the result is null.
IPresentMotion* PresentGesture::GetMotion() { return current_ ? current_ : default_; }

void PresentGesture::SetMotion(IPresentMotion* motion, BYTE makeDefault) {
  // An unknown or already freed pointer clears the current motion rather than keeping it dangling.
  // With makeDefault nonzero, the default becomes the same result, even when that result is null.
  current_ = Known(motion);
  if (makeDefault) default_ = current_;
}

IPresentMotion* PresentGesture::NewMotion(BYTE type) {
  // The nothrow new makes allocation failure return null instead of throwing. The handler is
  // chosen by type through HandlerOfType.
  auto* motion = new (std::nothrow) PresentMotion(Present::Gesture::HandlerOfType(type));
  if (!motion) return nullptr;
  try {
    // The insert can throw bad_alloc. In that case the motion is deleted here, so it never lives
    // outside the set.
    motions_.insert(motion);
  } catch (const std::bad_alloc&) {
    delete motion;
    return nullptr;
  }
  return motion;
}

// A pointer the router does not hold returns FALSE and changes nothing, so freeing the same motion
// a second time returns FALSE.
BOOL PresentGesture::FreeMotion(IPresentMotion* motion) {
  PresentMotion* known = Known(motion);
  if (!known) return FALSE;
  // The router must never route to a freed motion, whatever the host forgot to reset.
  if (current_ == known) current_ = nullptr;
  if (default_ == known) default_ = nullptr;
  motions_.erase(known);
  delete known;
  return TRUE;
}

PresentMotion* PresentGesture::Match(IPresentCanvas* canvas, PresentCanvas** matched) {
  // Match gives null unless four things hold: the designer knows the canvas, the canvas has a
  // drawing, the canvas has an owner, and a motion is available.
  PresentCanvas* known = designer_ ? designer_->FindCanvas(canvas) : nullptr;
  if (!known || !known->Drawing()) return nullptr;
  IPresentCanvasOwner* owner = known->GetOwner();
  if (!owner) return nullptr;
  // The fallback is stored, so from here on current_ is the default motion until SetMotion or
  // FreeMotion changes it.
  if (!current_) current_ = default_;
  if (!current_) return nullptr;
  // The owner key is the canvas owner's address, kept whole on this build.
  if (current_->GetOwner() != reinterpret_cast<LONG_PTR>(owner)) return nullptr;
  // The handler is re-bound to this canvas's drawing on every match. A motion shared by several
  // canvases of one owner therefore follows the canvas routed last.
  if (Present::Gesture::Handler* handler = current_->Handler()) handler->canvas = known->Drawing();
  // matched is optional. RelayRefresh and RouteMouse pass it because they need the canvas owner
  // afterwards.
  if (matched) *matched = known;
  return current_;
}

// Each relay returns FALSE when no motion matches or the motion has no sink. Otherwise it passes
// the arguments on unchanged and returns the sink's answer.
BOOL PresentGesture::RelayToSink0(IPresentCanvas* canvas, LONG_PTR a, LONG_PTR b, LONG_PTR c) {
  PresentMotion* motion = Match(canvas);
  if (!motion || !motion->GetSink()) return FALSE;
  return motion->GetSink()->Relay0(a, b, c);
}

BOOL PresentGesture::RelayToSink2(IPresentCanvas* canvas, LONG_PTR value) {
  PresentMotion* motion = Match(canvas);
  if (!motion || !motion->GetSink()) return FALSE;
  return motion->GetSink()->Relay2(value);
}

BOOL PresentGesture::RelayToSink5(IPresentCanvas* canvas, LONG_PTR a, LONG_PTR b) {
  PresentMotion* motion = Match(canvas);
  if (!motion || !motion->GetSink()) return FALSE;
  return motion->GetSink()->Relay5(a, b);
}

BOOL PresentGesture::RelayRefresh(IPresentCanvas* canvas, BYTE flag) {
  PresentCanvas* known = nullptr;
  PresentMotion* motion = Match(canvas, &known);
  if (!motion) return FALSE;
  // owner is not null here, because Match returns a motion only after it has checked the owner.
  IPresentCanvasOwner* owner = known->GetOwner();
  // With flag set and the pointer inside the client area, a move at the pointer's current position
  // runs first, so the motion is up to date before it refreshes.
  if (flag && owner->IsPointerInClient(1)) {
    POINT point{0, 0};
    owner->GetPointerPosition(&point);
    Run(*motion, kMoveRoute, point);
    // The move may have freed the motion. In that case FALSE is returned without touching it.
    if (!Holds(motion)) return FALSE;
  }
  return motion->GetSink() ? motion->GetSink()->Refresh() : FALSE;
}

bool PresentGesture::IsDoubleClick(LONG x, LONG y) {
  // GetMessageTime gives the time of the message being handled, not the time now.
  const LONG t = GetMessageTime();
  // The double-click time is read lazily on the first press. Zero means it has not been read yet.
  if (doubleClickTime_ == 0) doubleClickTime_ = GetDoubleClickTime();
  bool repeated = false;
  const int64_t dx = static_cast<int64_t>(x) - lastX_, dy = static_cast<int64_t>(y) - lastY_;
  // The unsigned subtraction stays correct when the millisecond counter wraps around. For example,
  // a last time of 0xFFFFFFF0 and a new time of 0x10 give an elapsed time of 0x20.
  const uint32_t elapsed = static_cast<uint32_t>(t) - static_cast<uint32_t>(lastTime_);
  // A repeat must fall within 3 units on each axis and within the double-click time. clicks_ then
  // cycles 1, 2, 3, 0, so in five quick presses at one spot, presses two to four are repeats and
  // the fifth is a plain press again.
  if (std::llabs(dx) < 4 && std::llabs(dy) < 4 && elapsed < doubleClickTime_) {
    clicks_ = static_cast<uint8_t>((clicks_ + 1) % 4);
    repeated = clicks_ != 0;
  } else {
    clicks_ = 0;
  }
  // Every press is stored, repeated or not, so each press is measured against the one just before
  // it.
  lastX_ = x;
  lastY_ = y;
  lastTime_ = t;
  return repeated;
}

BOOL PresentGesture::RouteMouse(IPresentCanvas* canvas, UINT message, WPARAM, LPARAM param) {
  PresentCanvas* known = nullptr;
  PresentMotion* motion = Match(canvas, &known);
  if (!motion) return FALSE;
  // Cancel mode reaches only the sink. The handler is not told, and FALSE is returned.
  if (message == kCancelMode) {
    if (motion->GetSink()) motion->GetSink()->CancelMode();
    return FALSE;
  }
  POINT point{0, 0};
  if (message == kSetCursor) {
    // Set-cursor is handled only when the low word of param is 1. Its point comes from the owner's
    // pointer position, not from param.
    if ((param & 0xFFFF) != 1) return FALSE;
    known->GetOwner()->GetPointerPosition(&point);
  } else if (message == kMove || message == kLeftDown || message == kLeftUp || message == kRightDown ||
             message == kRightUp || message == kMiddleDown || message == kMiddleUp) {
    // The coordinates are the low and high words of param read as signed 16-bit values. For
    // example, a low word of 0xFFFB gives x = -5.
    point.x = static_cast<int16_t>(static_cast<uint16_t>(param & 0xFFFF));
    point.y = static_cast<int16_t>(static_cast<uint16_t>((param >> 16) & 0xFFFF));
  } else {
    return FALSE;
  }
  // The flag is cleared before every routed event, so the flag Dispatch returns is only what the
  // sink or handler set during this event.
  motion->SetFlag(0);
  return Dispatch(*motion, message, point);
}

BOOL PresentGesture::Dispatch(PresentMotion& motion, UINT message, POINT point) {
  switch (message) {
    case kMove:
      Run(motion, kMoveRoute, point);
      break;
    case kLeftDown:
      // A press made while another button is held returns TRUE at once. No route runs, and the
      // click counter is not touched.
      if (ButtonHeld(VK_RBUTTON) || ButtonHeld(VK_MBUTTON)) return TRUE;
      // The click state is shared by left and right presses. A quick right press at the spot of a
      // left press is therefore routed as a repeat.
      Run(motion, IsDoubleClick(point.x, point.y) ? kLeftRepeatedRoute : kLeftDownRoute, point);
      break;
    case kLeftUp:
      Run(motion, kLeftUpRoute, point);
      break;
    case kRightDown:
      if (ButtonHeld(VK_LBUTTON) || ButtonHeld(VK_MBUTTON)) return TRUE;
      Run(motion, IsDoubleClick(point.x, point.y) ? kRightRepeatedRoute : kRightDownRoute, point);
      break;
    case kRightUp:
      Run(motion, kRightUpRoute, point);
      break;
    case kMiddleDown:
      if (ButtonHeld(VK_LBUTTON) || ButtonHeld(VK_RBUTTON)) return TRUE;
      Run(motion, kMiddleDownRoute, point);
      break;
    case kMiddleUp:
      Run(motion, kMiddleUpRoute, point);
      break;
    case kSetCursor: {
      IPresentGestureSink* sink = motion.GetSink();
      // The handler is asked only when there is no sink, or when the sink's SetCursor returned
      // FALSE. The handler's answer is then returned directly, without reading the flag.
      if (!sink || !sink->SetCursor(&point)) {
        Present::Gesture::Handler* handler = motion.Handler();
        return handler && handler->OnSetCursor(point) ? TRUE : FALSE;
      }
      break;
    }
    default:
      return FALSE;
  }
  // A motion the sink freed meanwhile has no flag to give.
  return Holds(&motion) ? motion.GetFlag() : FALSE;
}
