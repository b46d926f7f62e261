// Keyboard layouts: the installed list, each thread's active layout, keyboard types.
#include <map>
#include <mutex>

#include "kx2/ErrorBoundary.h"
#include "kx2/PointerArgs.h"
#include "kx2/ImeScript.h"
#include "user/Keyboard.h"
#include "win/nls.h"
#include "kx2/PlatformState.h"

namespace kx2::user {
namespace {

// The order of this table sets both the HKL_NEXT/HKL_PREV cycle and the list order. The low word
// is the language. Entries with high word 0xE001 have the third field set to true.
constexpr LayoutInfo kLayouts[] = {
    {0x04090409, 0, false},   {0x04110411, 128, false}, {0xE0010411, 128, true},
    {0x04120412, 129, false}, {0xE0010412, 129, true},  {0x08040804, 134, false},
    {0xE0010804, 134, true},  {0x04040404, 136, false}, {0xE0010404, 136, true},
};
constexpr DWORD kUs = 0x04090409;

// The handle is simply the layout id as a pointer value.
HKL AsHkl(DWORD id) { return reinterpret_cast<HKL>(static_cast<uintptr_t>(id)); }
// A value too wide for 32 bits gives 0, which matches no layout.
DWORD IdOf(HKL hkl) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(hkl);
  return value > 0xFFFFFFFFu ? 0 : static_cast<DWORD>(value);
}

// Shared by all threads and guarded by lock. Each thread also keeps its own copy in t_layout.
struct Layouts {
  std::mutex lock;
  // Lets GetKeyboardLayout answer for other threads.
  std::map<DWORD, DWORD> byThread;                    // thread id -> layout id
  // Filled by Kx2SetKeyboardType and read by GetKeyboardType.
  std::map<DWORD, std::pair<int, int>> typeOverride;  // layout id -> type, subtype
};

Layouts& LayoutState() {
  static auto* state = kx2::KeepUntilPlatformUnload(new Layouts);
  return *state;
}

// The input-method layout of the user's language, else US.
DWORD StartingLayout() {
  // The low word of the LCID is the LANGID. Its low 10 bits are the primary language: 0x11 is
  // Japanese, 0x12 Korean and 0x04 Chinese.
  const LANGID lang = static_cast<LANGID>(GetUserDefaultLCID() & 0xFFFF);
  switch (lang & 0x3FF) {
    case 0x11:
      return 0xE0010411;
    case 0x12:
      return 0xE0010412;
    case 0x04:
      // Simplified for China and Singapore; Traditional for Taiwan, Hong Kong, Macao.
      return (lang == 0x0804 || lang == 0x1004) ? 0xE0010804 : 0xE0010404;
    default:
      return kUs;
  }
}

// 0 means not chosen yet. Kx2ResetKeyboardLayout sets it back to 0.
thread_local DWORD t_layout = 0;

// The first call on a thread picks the starting layout and records it in byThread, so other
// threads can see it.
DWORD ThreadLayout() {
  if (!t_layout) {
    t_layout = StartingLayout();
    std::lock_guard<std::mutex> guard(LayoutState().lock);
    LayoutState().byThread[GetCurrentThreadId()] = t_layout;
  }
  return t_layout;
}

}  // namespace

// Matches only a handle whose whole pointer value equals a table id.
const LayoutInfo* FindLayout(HKL hkl) {
  const DWORD id = IdOf(hkl);
  for (const LayoutInfo& layout : kLayouts)
    if (layout.id == id && reinterpret_cast<uintptr_t>(hkl) == id) return &layout;
  return nullptr;
}

HKL CurrentLayout() { return AsHkl(ThreadLayout()); }

// False for US and for any handle not in the table.
bool CurrentLayoutIsIme() {
  const LayoutInfo* layout = FindLayout(CurrentLayout());
  return layout && layout->ime;
}

// The primary language. For example, 0x04110411 gives 0x11.
WORD LayoutLanguage(HKL hkl) { return static_cast<WORD>(IdOf(hkl) & 0x3FF); }

}  // namespace kx2::user

using namespace kx2::user;

// For another thread with no record yet, this gives the layout that thread would start with,
// without recording it.
KX2_EXPORT HKL GetKeyboardLayout(DWORD idThread) {
  if (idThread == 0 || idThread == GetCurrentThreadId()) return CurrentLayout();
  std::lock_guard<std::mutex> guard(LayoutState().lock);
  auto it = LayoutState().byThread.find(idThread);
  return AsHkl(it != LayoutState().byThread.end() ? it->second : StartingLayout());
}

KX2_EXPORT HKL ActivateKeyboardLayout(HKL hkl, UINT Flags) {
  (void)Flags;
  return kx2::Guard(HKL{nullptr}, [&]() -> HKL {
    const DWORD previous = ThreadLayout();
    DWORD next = 0;
    const uintptr_t raw = reinterpret_cast<uintptr_t>(hkl);
    // Cycles through kLayouts and wraps at both ends. From index 8, HKL_NEXT gives index 0. From
    // index 0, HKL_PREV gives index 8.
    if (raw == HKL_NEXT || raw == HKL_PREV) {
      constexpr size_t count = sizeof kLayouts / sizeof kLayouts[0];
      size_t at = 0;
      while (at < count && kLayouts[at].id != previous) ++at;
      at = raw == HKL_NEXT ? (at + 1) % count : (at + count - 1) % count;
      next = kLayouts[at].id;
    } else if (FindLayout(hkl)) {
      next = IdOf(hkl);
    } else {
      // An unknown handle leaves the layout unchanged.
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    t_layout = next;
    {
      std::lock_guard<std::mutex> guard(LayoutState().lock);
      LayoutState().byThread[GetCurrentThreadId()] = next;
    }
    // Returns the layout that was active before the switch.
    return AsHkl(previous);
  });
}

KX2_EXPORT int GetKeyboardLayoutList(int nBuff, HKL* lpList) {
  constexpr int count = static_cast<int>(sizeof kLayouts / sizeof kLayouts[0]);
  // With no buffer, returns the full count (9) so the caller can size one.
  if (nBuff <= 0 || !lpList) return count;
  if (kx2::RejectNotAPointer(lpList)) return 0;
  // A short buffer gets the first nBuff entries in table order.
  const int copied = nBuff < count ? nBuff : count;
  for (int i = 0; i < copied; ++i) lpList[i] = AsHkl(kLayouts[i].id);
  return copied;
}

KX2_EXPORT int GetKeyboardType(int nTypeFlag) {
  const DWORD layout = ThreadLayout();
  // A Japanese layout gives 7/2, Korean gives 8/3, and any other gives 4/0. An override for the
  // layout wins. Flag 2 always gives 12, and other flags give 0.
  int type = 4, subtype = 0;
  switch (layout & 0x3FF) {
    case 0x11:
      type = 7;
      subtype = 2;
      break;
    case 0x12:
      type = 8;
      subtype = 3;
      break;
    default:
      break;
  }
  {
    std::lock_guard<std::mutex> guard(LayoutState().lock);
    auto it = LayoutState().typeOverride.find(layout);
    if (it != LayoutState().typeOverride.end()) std::tie(type, subtype) = it->second;
  }
  switch (nTypeFlag) {
    case 0:
      return type;
    case 1:
      return subtype;
    case 2:
      return 12;
    default:
      return 0;
  }
}

// A negative type removes the override. Any id is stored without being checked against the table.
KX2_EXPORT void Kx2SetKeyboardType(HKL hkl, int type, int subtype) {
  std::lock_guard<std::mutex> guard(LayoutState().lock);
  const DWORD id = IdOf(hkl);
  if (type < 0)
    LayoutState().typeOverride.erase(id);
  else
    LayoutState().typeOverride[id] = {type, subtype};
}

// Only the calling thread's layout is reset. The type overrides are cleared for every layout.
KX2_EXPORT void Kx2ResetKeyboardLayout() {
  t_layout = 0;
  std::lock_guard<std::mutex> guard(LayoutState().lock);
  LayoutState().byThread.erase(GetCurrentThreadId());
  LayoutState().typeOverride.clear();
}
