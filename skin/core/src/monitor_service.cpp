// Finding monitor areas through the multi-monitor functions when present, the screen otherwise.
#include "ornatex/core/monitor_service.h"

#include <memory>

#include <kx2/LibraryStatics.h>
#include <kx2/Module.h>
#include <win/module.h>
#include <win/user_system.h>

#include "ornatex/core/platform_version.h"
#include "process_objects.h"

namespace {

// Types for the multi-monitor functions fetched from USER32 at run time. ProcAs casts the stored
// FARPROCs to them.
typedef HMONITOR (*MonitorFromWindowProc)(HWND, DWORD);
typedef HMONITOR (*MonitorFromPointProc)(POINT, DWORD);
typedef BOOL (*GetMonitorInfoProc)(HMONITOR, LPMONITORINFO);

std::unique_ptr<CKtkMultiMonitor>& MonitorSlot() {
  // Emptied by the library stop, deleted after the library's last static destructor.
  static auto* slot = kx2::KeepUntilUnload(new std::unique_ptr<CKtkMultiMonitor>);
  return *slot;
}

}  // namespace

// Creates the service on the first call, and again on the next call after ReleaseMonitorService
// has reset the slot.
CKtkMultiMonitor& KtkMultiMonitor() {
  auto& slot = MonitorSlot();
  if (!slot) slot = std::make_unique<CKtkMultiMonitor>();
  return *slot;
}

namespace ornatex {

void ReleaseMonitorService() { MonitorSlot().reset(); }

}  // namespace ornatex

// The five pointers are kept only if every lookup succeeded. One missing clears them all, so each
// method tests only its own pointer before it also calls getMonitorInfo_. The W form is chosen
// when KtkIsNT4OrLater holds.
CKtkMultiMonitor::CKtkMultiMonitor() {
  HMODULE user32 = GetModuleHandleW(u"User32.dll");
  if (!user32) return;
  getSystemMetrics_ = GetProcAddress(user32, "GetSystemMetrics");
  monitorFromWindow_ = GetProcAddress(user32, "MonitorFromWindow");
  monitorFromRect_ = GetProcAddress(user32, "MonitorFromRect");
  monitorFromPoint_ = GetProcAddress(user32, "MonitorFromPoint");
  getMonitorInfo_ = GetProcAddress(user32, KtkIsNT4OrLater() ? "GetMonitorInfoW" : "GetMonitorInfoA");
  if (!getSystemMetrics_ || !monitorFromWindow_ || !monitorFromRect_ || !monitorFromPoint_ || !getMonitorInfo_)
    getSystemMetrics_ = monitorFromWindow_ = monitorFromRect_ = monitorFromPoint_ = getMonitorInfo_ = nullptr;
}

// Falls back to the work area from SystemParametersInfo in three cases: the functions are absent,
// the window is on no monitor (MONITOR_DEFAULTTONULL), or the info call fails. If that call fails
// too, the rect stays all zero.
RECT CKtkMultiMonitor::GetWorkArea(HWND window) const {
  if (monitorFromWindow_) {
    HMONITOR monitor = kx2::ProcAs<MonitorFromWindowProc>(monitorFromWindow_)(window, MONITOR_DEFAULTTONULL);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor && kx2::ProcAs<GetMonitorInfoProc>(getMonitorInfo_)(monitor, &info)) return info.rcWork;
  }
  RECT work{0, 0, 0, 0};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// Uses the same fallback shape. A point on no monitor gives the screen size from the origin, e.g.
// 1920 by 1080 yields {0, 0, 1920, 1080}.
RECT CKtkMultiMonitor::GetMonitorArea(POINT point) const {
  if (monitorFromPoint_) {
    HMONITOR monitor = kx2::ProcAs<MonitorFromPointProc>(monitorFromPoint_)(point, MONITOR_DEFAULTTONULL);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor && kx2::ProcAs<GetMonitorInfoProc>(getMonitorInfo_)(monitor, &info)) return info.rcMonitor;
  }
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}
