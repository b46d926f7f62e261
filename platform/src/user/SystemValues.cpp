// System metrics, system parameters and the system colours: the classic look at 96 DPI.
#include <cstring>

#include "kx2/PlatformState.h"
#include "kx2/ErrorBoundary.h"
#include "kx2/PointerArgs.h"
#include "kx2/Screen.h"
#include "gdi/SystemObjects.h"
#include "user/Core.h"
#include "win/gdi.h"
#include "win/user_ncmetrics.h"
#include "win/userres.h"

namespace kx2::user {
namespace {

// kColors bounds both per-index arrays and every index accepted by GetSysColor, GetSysColorBrush
// and SetSysColors. An index below 0 or at 31 or above is rejected by the getters and skipped by
// SetSysColors.
constexpr int kColors = 31;

// Index: red, green, blue of the classic scheme.
constexpr COLORREF kClassic[kColors] = {RGB(192, 192, 192), RGB(58, 110, 165),  RGB(0, 0, 128),     RGB(128, 128, 128),
                                        RGB(192, 192, 192), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
                                        RGB(0, 0, 0),       RGB(255, 255, 255), RGB(192, 192, 192), RGB(192, 192, 192),
                                        RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255), RGB(192, 192, 192),
                                        RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
                                        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),
                                        RGB(255, 255, 225), RGB(180, 180, 180), RGB(0, 0, 255),     RGB(16, 132, 208),
                                        RGB(181, 181, 181), RGB(0, 0, 128),     RGB(192, 192, 192)};

// Values is the one process-wide store behind every exported function below. lock guards every
// field, and each reader or writer holds it for the whole access. colors starts as a copy of
// kClassic.
struct Values {
  std::mutex lock;
  COLORREF colors[kColors];
  // brushes are null until GetSysColorBrush first asks for an index. SetSysColors nulls an entry
  // again whenever it changes that colour, so the next request builds a brush from the new value.
  HBRUSH brushes[kColors]{};
  // border feeds the frame size in GetSystemMetrics (frame = 3 + border), so the default 1 gives a
  // frame of 4. SPI_SETBORDER stores 1 in place of 0, so frame never drops below 4.
  UINT border = 1;
  UINT menuShowDelay = 400;
  BOOL dropShadow = TRUE;
  BOOL flatMenu = FALSE;
  // metrics is the record SPI_GETNONCLIENTMETRICS copies out and SPI_SETNONCLIENTMETRICS
  // overwrites. GetSystemMetrics derives its caption, menu and scroll sizes from it, so a set
  // changes those metrics on the next call.
  NONCLIENTMETRICSW metrics{};
  Values() {
    std::memcpy(colors, kClassic, sizeof colors);
    // cbSize always holds the full structure size in the stored copy. GetNonClientMetrics relies
    // on that when it restores the caller's size after copying.
    metrics.cbSize = sizeof metrics;
    metrics.iBorderWidth = 1;
    metrics.iScrollWidth = 16;
    metrics.iScrollHeight = 16;
    metrics.iCaptionWidth = 18;
    metrics.iCaptionHeight = 18;
    metrics.iSmCaptionWidth = 12;
    metrics.iSmCaptionHeight = 15;
    metrics.iMenuWidth = 18;
    metrics.iMenuHeight = 18;
    metrics.iPaddedBorderWidth = 0;
    // All five fonts get the same face and height from Font. The pointer comparison makes only the
    // caption font bold.
    for (LOGFONTW* font : {&metrics.lfCaptionFont, &metrics.lfSmCaptionFont, &metrics.lfMenuFont, &metrics.lfStatusFont,
                           &metrics.lfMessageFont})
      *font = Font(font == &metrics.lfCaptionFont ? FW_BOLD : FW_NORMAL);
  }
  // Font starts from a zeroed LOGFONTW, so every unset field is 0. The negative height selects by
  // character height, not cell height. The face copy includes the terminating zero. IconTitleFont
  // also uses Font as its starting point.
  static LOGFONTW Font(LONG weight) {
    LOGFONTW font{};
    font.lfHeight = -11;
    font.lfWeight = weight;
    font.lfCharSet = ANSI_CHARSET;
    const char16_t face[] = u"Tahoma";
    std::memcpy(font.lfFaceName, face, sizeof face);
    return font;
  }
};

Values& State() {
  // The store is created on the first call. Function-local static initialisation runs exactly
  // once, even when threads race on that first call.
  static auto* values = kx2::KeepUntilPlatformUnload(new Values);
  return *values;
}

}  // namespace
// The metrics that depend on the screen description; only these read it (window creation
// asks for several others on every window).
bool ReadsScreen(int nIndex) {
  // Every index this returns true for must be named in ScreenMetric. An index it lists but
  // ScreenMetric does not name would fall into ScreenMetric's default case and get the
  // SM_CYMAXIMIZED value.
  switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CMONITORS:
    case SM_CXMAXTRACK:
    case SM_CYMAXTRACK:
    case SM_CXMAXIMIZED:
    case SM_CYMAXIMIZED:
      return true;
    default:
      return false;
  }
}

int ScreenMetric(int nIndex, int frame, int captionHeight) {
  // The monitor count is whatever Kx2ScreenMonitors returns when given no buffer and a capacity of
  // 0.
  if (nIndex == SM_CMONITORS) return Kx2ScreenMonitors(nullptr, 0);
  if (nIndex == SM_XVIRTUALSCREEN || nIndex == SM_YVIRTUALSCREEN || nIndex == SM_CXVIRTUALSCREEN ||
      nIndex == SM_CYVIRTUALSCREEN) {
    const RECT all = Kx2ScreenVirtualRect();
    // The virtual metrics give the origin as left/top and the sizes as differences. Example: the
    // rectangle (-1920, 0, 1920, 1080) yields x = -1920 and width = 3840.
    return nIndex == SM_XVIRTUALSCREEN    ? all.left
           : nIndex == SM_YVIRTUALSCREEN  ? all.top
           : nIndex == SM_CXVIRTUALSCREEN ? all.right - all.left
                                          : all.bottom - all.top;
  }
  // Every index that reaches this point queries both the primary and the virtual rectangle, even
  // when only one of them is used.
  const RECT primary = Kx2ScreenPrimaryRect();
  const int screenX = primary.right - primary.left, screenY = primary.bottom - primary.top;
  // The largest a frame can be dragged to refers to the whole desktop, every monitor.
  const RECT desktop = Kx2ScreenVirtualRect();
  const int desktopX = desktop.right - desktop.left, desktopY = desktop.bottom - desktop.top;
  switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
      return screenX;
    case SM_CYSCREEN:
      return screenY;
    case SM_CYFULLSCREEN:
      // The caption bar height is captionHeight + 1, the same value SM_CYCAPTION reports. A
      // 768-high screen with the default 18 gives 768 - 19 = 749.
      return screenY - (captionHeight + 1);
    case SM_CXMAXTRACK:
      // The frame counts on both sides, plus 12. With the default frame of 4 and a desktop 1920
      // wide: 1920 + 8 + 12 = 1940.
      return desktopX + 2 * frame + 12;
    case SM_CYMAXTRACK:
      return desktopY + 2 * frame + 12;
    case SM_CXMAXIMIZED:
      // A maximized window's frame lies off screen on both sides. A 1024-wide primary screen gives
      // 1024 + 2 * 4 = 1032.
      return screenX + 2 * frame;
    default:  // SM_CYMAXIMIZED
      return screenY + 2 * frame;
  }
}

}  // namespace kx2::user

using namespace kx2::user;

// The Values lock is held for the whole call, including ScreenMetric's screen queries. An unknown
// index returns 0 and sets no last error.
KX2_EXPORT int GetSystemMetrics(int nIndex) {
  Values& v = State();
  std::lock_guard<std::mutex> guard(v.lock);
  const NONCLIENTMETRICSW& m = v.metrics;
  const int border = static_cast<int>(v.border);
  // Example: after SPI_SETBORDER with 5, frame is 3 + 5 = 8, and every frame-based metric below
  // grows with it.
  const int frame = 3 + border;  // SM_CXFRAME: the fixed frame plus the sizing border
  // Screen indices are routed out first, so the fixed metrics below never query the screen.
  if (ReadsScreen(nIndex)) return ScreenMetric(nIndex, frame, m.iCaptionHeight);
  switch (nIndex) {
    case SM_CXVSCROLL:
    case SM_CXHSCROLL:
    case SM_CXHTHUMB:
      return m.iScrollWidth;
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CYVTHUMB:
      return m.iScrollHeight;
    case SM_CYCAPTION:
      // The caption and menu bar heights add 1 to the stored values: the default 18 gives 19.
      return m.iCaptionHeight + 1;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return frame;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CYMENU:
      return m.iMenuHeight + 1;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_SAMEDISPLAYFORMAT:
      return 1;
    case SM_CMOUSEBUTTONS:
      return 3;
    case SM_CXSIZE:
      return m.iCaptionWidth;
    case SM_CYSIZE:
      return m.iCaptionHeight;
    case SM_CXMINTRACK:
      return 112;
    case SM_CYMINTRACK:
      // The minimum track height is the caption bar plus the frame above and below: 19 + 2 * 4 =
      // 27 at the defaults.
      return m.iCaptionHeight + 1 + 2 * frame;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
      return 75;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXMINSPACING:
      return 160;
    case SM_CYMINSPACING:
      return 24;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYSMCAPTION:
      return m.iSmCaptionHeight + 1;
    case SM_CXSMSIZE:
      return m.iSmCaptionWidth;
    case SM_CYSMSIZE:
      return m.iSmCaptionHeight;
    case SM_CXMENUSIZE:
      return m.iMenuWidth;
    case SM_CYMENUSIZE:
      return m.iMenuHeight;
    case SM_ARRANGE:
      return 8;
    case SM_CXMINIMIZED:
      return 160;
    case SM_CYMINIMIZED:
      return 24;
    case SM_NETWORK:
      return 3;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
      return 13;
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER:
      return 1;
    default:
      return 0;
  }
}

namespace {

// InvalidParameter sets the error and returns FALSE, so callers can fail in one statement.
BOOL InvalidParameter() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// The caller's structure may be the older one, without the padded border.
BOOL GetNonClientMetrics(const Values& v, NONCLIENTMETRICSW* out) {
  // kOldSize is the full structure minus its last int. Only these two sizes are accepted. Copying
  // exactly cbSize bytes keeps the older, smaller structure from receiving the padded border
  // field.
  constexpr UINT kOldSize = sizeof(NONCLIENTMETRICSW) - sizeof(int);
  if (!out || (out->cbSize != sizeof(NONCLIENTMETRICSW) && out->cbSize != kOldSize)) return InvalidParameter();
  const UINT size = out->cbSize;
  std::memcpy(out, &v.metrics, size);
  // The copy brought the stored full size into cbSize, so the caller's own size is written back.
  out->cbSize = size;
  return TRUE;
}

BOOL SetNonClientMetrics(Values& v, const NONCLIENTMETRICSW* in) {
  // Any cbSize of at least the older size is accepted. Exactly cbSize bytes are copied, then the
  // stored size is forced back to full.
  if (!in || in->cbSize < sizeof(NONCLIENTMETRICSW) - sizeof(int)) return InvalidParameter();
  std::memcpy(&v.metrics, in, in->cbSize);
  v.metrics.cbSize = sizeof v.metrics;
  return TRUE;
}

// size may be 0 or any value of at least sizeof(LOGFONTW). The font keeps Font's normal weight and
// charset, with a different face and a height of -12.
BOOL IconTitleFont(UINT size, PVOID out) {
  if (!out || (size != 0 && size < sizeof(LOGFONTW))) return InvalidParameter();
  LOGFONTW font = Values::Font(FW_NORMAL);
  const char16_t face[] = u"DejaVu Sans";
  // The whole face array is cleared first, so nothing from Tahoma remains after the new
  // terminator.
  std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
  std::memcpy(font.lfFaceName, face, sizeof face);
  font.lfHeight = -12;
  std::memcpy(out, &font, sizeof font);
  return TRUE;
}

// The work area is the entire primary screen rectangle; nothing is subtracted from it.
BOOL WorkArea(PVOID out) {
  if (!out) return InvalidParameter();
  const RECT area = Kx2ScreenPrimaryRect();
  std::memcpy(out, &area, sizeof area);
  return TRUE;
}

}  // namespace

// Get actions return from inside the switch while still holding the lock. Set actions break out,
// the lock is released, and only then is the change broadcast. The whole call runs in Guard with
// FALSE as its fallback result.
KX2_EXPORT BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    Values& v = State();
    // The actions that read or fill a record; the others may carry a value in pvParam.
    const bool record = uiAction == SPI_GETNONCLIENTMETRICS || uiAction == SPI_SETNONCLIENTMETRICS ||
                        uiAction == SPI_GETICONTITLELOGFONT || uiAction == SPI_GETWORKAREA;
    // Record actions check pvParam here, before the lock is taken. Value actions check it inside
    // answer.
    if (record && kx2::RejectNotAPointer(pvParam)) return FALSE;
    // answer writes a UINT-sized value, so BOOL settings are written through it as UINT.
    auto answer = [&](UINT value) {
      if (kx2::NotAPointer(pvParam)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      std::memcpy(pvParam, &value, sizeof value);
      return TRUE;
    };
    // changed carries a successful set out of the locked block, so PostMessageW runs without the
    // Values lock held.
    BOOL changed = FALSE;
    {
      std::lock_guard<std::mutex> guard(v.lock);
      switch (uiAction) {
        case SPI_GETNONCLIENTMETRICS:
          return GetNonClientMetrics(v, static_cast<NONCLIENTMETRICSW*>(pvParam));
        case SPI_SETNONCLIENTMETRICS:
          if (!SetNonClientMetrics(v, static_cast<const NONCLIENTMETRICSW*>(pvParam))) return FALSE;
          changed = TRUE;
          break;
        case SPI_GETICONTITLELOGFONT:
          return IconTitleFont(uiParam, pvParam);
        case SPI_GETBORDER:
          return answer(v.border);
        case SPI_SETBORDER:
          // A uiParam of 0 is stored as 1, keeping frame at least 4.
          v.border = uiParam ? uiParam : 1;
          changed = TRUE;
          break;
        case SPI_GETMENUSHOWDELAY:
          return answer(v.menuShowDelay);
        case SPI_SETMENUSHOWDELAY:
          // Any delay, 0 included, is stored as given.
          v.menuShowDelay = uiParam;
          changed = TRUE;
          break;
        case SPI_GETDROPSHADOW:
          return answer(static_cast<UINT>(v.dropShadow));
        case SPI_SETDROPSHADOW:
          // Drop shadow and flat menu take their value from the pvParam pointer itself: non-null
          // means TRUE, and uiParam is ignored.
          v.dropShadow = pvParam ? TRUE : FALSE;
          changed = TRUE;
          break;
        case SPI_GETFLATMENU:
          return answer(static_cast<UINT>(v.flatMenu));
        case SPI_SETFLATMENU:
          v.flatMenu = pvParam ? TRUE : FALSE;
          changed = TRUE;
          break;
        case SPI_GETWORKAREA:
          return WorkArea(pvParam);
        case SPI_GETKEYBOARDDELAY:
          return answer(1);
        case SPI_GETKEYBOARDSPEED:
          return answer(31);
        case SPI_GETMOUSEHOVERWIDTH:
        case SPI_GETMOUSEHOVERHEIGHT:
          return answer(4);
        case SPI_GETMOUSEHOVERTIME:
          return answer(400);
        case SPI_GETWHEELSCROLLLINES:
          return answer(3);
        case SPI_GETKEYBOARDCUES:
        case SPI_GETACTIVEWINDOWTRACKING:
        case SPI_GETSCREENREADER:
        case SPI_GETHIGHCONTRAST:  // a HIGHCONTRASTW would be needed; no program here asks
          // High contrast always fails with ERROR_INVALID_PARAMETER, while the other three in this
          // group answer FALSE.
          if (uiAction == SPI_GETHIGHCONTRAST) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
          }
          return answer(FALSE);
        case SPI_GETDRAGFULLWINDOWS:
        case SPI_GETMENUANIMATION:
        case SPI_GETCOMBOBOXANIMATION:
        case SPI_GETLISTBOXSMOOTHSCROLLING:
        case SPI_GETGRADIENTCAPTIONS:
        case SPI_GETHOTTRACKING:
        case SPI_GETMENUFADE:
        case SPI_GETSELECTIONFADE:
        case SPI_GETTOOLTIPANIMATION:
        case SPI_GETTOOLTIPFADE:
        case SPI_GETCURSORSHADOW:
        case SPI_GETUIEFFECTS:
        case SPI_GETCLIENTAREAANIMATION:
        case SPI_GETFONTSMOOTHING:
        case SPI_GETSHOWIMEUI:
          return answer(TRUE);
        // Any action not listed fails with ERROR_INVALID_PARAMETER, set actions included.
        default:
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
      }
    }
    // Only SPIF_SENDCHANGE is looked at. The action goes out as wParam, with lParam 0.
    if (changed && (fWinIni & SPIF_SENDCHANGE)) {
      PostMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, uiAction, 0);
    }
    return TRUE;
  });
}

// An out-of-range index returns 0 and sets no last error. The index is checked before the lock is
// taken.
KX2_EXPORT DWORD GetSysColor(int nIndex) {
  if (nIndex < 0 || nIndex >= kColors) return 0;
  std::lock_guard<std::mutex> guard(State().lock);
  return State().colors[nIndex];
}

// Brushes are built lazily per index from the current colour and cached. The same handle comes
// back until SetSysColors changes that colour.
KX2_EXPORT HBRUSH GetSysColorBrush(int nIndex) {
  return kx2::Guard(HBRUSH{nullptr}, [&]() -> HBRUSH {
    if (nIndex < 0 || nIndex >= kColors) return nullptr;
    Values& v = State();
    std::lock_guard<std::mutex> guard(v.lock);
    // Shared by every caller: DeleteObject leaves it alone.
    if (!v.brushes[nIndex]) v.brushes[nIndex] = kx2::gdi::CreateSystemBrush(v.colors[nIndex]);
    return v.brushes[nIndex];
  });
}

// A negative count fails. A count of 0 needs no arrays and still sends WM_SYSCOLORCHANGE. Colours
// change under the Values lock, top-level handles are collected under the tree lock, and the
// messages are sent with neither lock held.
KX2_EXPORT BOOL SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    if (cElements < 0 || (cElements && (kx2::NotAPointer(lpaElements) || kx2::NotAPointer(lpaRgbValues)))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    {
      std::lock_guard<std::mutex> guard(State().lock);
      for (int i = 0; i < cElements; ++i) {
        const int index = lpaElements[i];
        // An invalid index is skipped without error; the valid entries around it still apply.
        if (index < 0 || index >= kColors) continue;
        // The mask keeps the low three bytes and clears the top one: 0x01FF0000 is stored as
        // 0x00FF0000.
        State().colors[index] = lpaRgbValues[i] & 0xFFFFFF;
        // The old brush stays valid for whoever holds it; the next request makes a new one.
        State().brushes[index] = nullptr;
      }
    }
    std::vector<HWND> tops;
    {
      std::lock_guard<std::mutex> guard(TreeLock());
      // Message-only windows are not sent WM_SYSCOLORCHANGE.
      for (Window* w : DesktopLocked()->children)
        if (!w->messageOnly) tops.push_back(w->handle);
    }
    // IsWindow is checked again because a handle collected earlier may no longer be a window by
    // the time its turn comes.
    for (HWND h : tops)
      if (IsWindow(h)) SendMessageW(h, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
  });
}
