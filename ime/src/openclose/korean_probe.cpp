// The Korean input-method probe, through the foundation's registry wrappers (store 0: the
// platform registry).
#include "openclose/korean_probe.h"

#include <basalt/base_api.h>
#include <basalt/base_registry.h>
#include <kx2/ByteOrder.h>
#include <kx2/ErrorBoundary.h>

namespace quel {

// Version codes 1 and 4 share one key and 6 has its own; every other code, including 0 and any
// unknown value, falls to the last key.
const char16_t* KoreanProbeKey(unsigned versionCode) {
  switch (versionCode) {
    case 1:
    case 4:
      return u"Software\\Microsoft\\Windows\\CurrentVersion\\MSIME95K";
    case 6:
      return u"Software\\Microsoft\\Windows\\IMEKR\\6.1";
    default:
      return u"Software\\Microsoft\\Windows\\CurrentVersion\\IME\\Korea\\IMEKR98U";
  }
}

int ProbeKoreanInputMethod() {
  return kx2::Guard(0, [] {
    using Basalt::Base::BaseRegistry;
    HKEY key = nullptr;
    if (BaseRegistry::_RegOpenKeyEx(HKEY_CURRENT_USER, KoreanProbeKey(_Kx2GetWinVersion()), 0, KEY_QUERY_VALUE, &key,
                                    0) != ERROR_SUCCESS)
      return 0;
    DWORD type = 0;
    BYTE data[4] = {};
    DWORD size = sizeof data;
    const LONG status = BaseRegistry::_RegQueryValueEx(key, u"InputMethod", nullptr, &type, data, &size, 0);
    // The key is closed before the status is checked, so the failure return below never leaves an
    // opened key behind.
    BaseRegistry::_RegCloseKey(key, 0);
    // Only a number counts: a text "3" is no input method 51.
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) return 0;
    const DWORD value = kx2::LoadLe32(data);
    // Values of 100 and above lose 100 and smaller ones are kept, so both 103 and 3 give 3.
    const DWORD number = value >= 100 ? value - 100 : value;
    return static_cast<int>(number);
  });
}

}  // namespace quel
