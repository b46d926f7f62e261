// The control classes, registered as global classes once per load of the library: when it
// loads, and again (harmlessly) when a caller asks; taken back when it unloads.
#include <mutex>

#include "Registration.h"
#include "kx2/ErrorBoundary.h"
#include "kx2/LibraryStatics.h"
#include "kx2/PointerArgs.h"

namespace comctl {

void RegisterControlClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterProgressClass();
    RegisterTrackbarClass();
    RegisterTabClass();
    RegisterHeaderClass();
    RegisterUpDownClass();
    RegisterStatusBarClass();
    RegisterToolbarClass();
    RegisterMonthCalClass();
    RegisterDateTimeClass();
    RegisterTooltipClass();
    RegisterListViewClass();
    RegisterTreeViewClass();
  });
}

namespace {

// The classes exist as soon as the library does, as the system's do.
struct RegisterAtLoad {
  RegisterAtLoad() {
    kx2::Guard([] { RegisterControlClasses(); });
  }
} registerAtLoad;

constexpr LPCWSTR kControlClassNames[] = {
    PROGRESS_CLASSW,   TRACKBAR_CLASSW, WC_TABCONTROLW,      WC_HEADERW,      UPDOWN_CLASSW, STATUSCLASSNAMEW,
    TOOLBARCLASSNAMEW, MONTHCAL_CLASSW, DATETIMEPICK_CLASSW, TOOLTIPS_CLASSW, WC_LISTVIEWW,  WC_TREEVIEWW,
};

// A library's classes outlive it unless it takes them back: a class left behind would send
// its windows into unmapped code, and the next load could not register over it. At process
// exit the window system is going too and is left alone.
__attribute__((destructor)) void UnregisterControlClassesAtUnload() {
  if (kx2::LibraryStaticsGone()) return;
  kx2::Guard([] {
    for (LPCWSTR name : kControlClassNames) UnregisterClassW(name, nullptr);
  });
}

}  // namespace

}  // namespace comctl

KX2_EXPORT void InitCommonControls() {
  kx2::Guard([] { comctl::RegisterControlClasses(); });
}

KX2_EXPORT BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    if (kx2::RejectNotAPointer(picce)) return FALSE;
    if (picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    comctl::RegisterControlClasses();
    return TRUE;
  });
}
