// The per-thread answers of message-map lookups (AfxMessageCache.h).
#include "AfxMessageCache.h"

#include <atomic>
#include <cstdint>

extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* dso);

namespace kx2::afx {
namespace {

// Bumped as each module holding a watched map is unloaded (and at process exit).
std::atomic<unsigned long long> g_mapUnloads{0};

void MapModuleGoes(void*) { g_mapUnloads.fetch_add(1, std::memory_order_acq_rel); }

// One remembered answer: the chain's most derived map, the message and its entry (null: none).
struct Answer {
  const AFX_MSGMAP* map;
  UINT message;
  const AFX_MSGMAP_ENTRY* entry;
};

// A thread's answers, direct-mapped. Plain data with no destructor, so that the thread's end
// (or the platform's unload) has nothing to run for it.
struct ThreadAnswers {
  static constexpr size_t kSlots = 512;
  unsigned long long unloads;  // the count the answers were found under
  Answer slots[kSlots];
};

constinit thread_local ThreadAnswers t_answers{};

size_t SlotOf(const AFX_MSGMAP* map, UINT message) {
  const auto key = (reinterpret_cast<uintptr_t>(map) >> 3) ^ (uintptr_t{message} * 0x9E3779B1u);
  return (key ^ (key >> 11)) & (ThreadAnswers::kSlots - 1);
}

// Whether the answer for this message can depend on more than the map and the message.
bool AnsweredByParameters(UINT wanted) { return wanted == WM_COMMAND || wanted == WM_NOTIFY; }

bool Matches(const AFX_MSGMAP_ENTRY& e, UINT message, UINT wanted, WPARAM wParam, LPARAM lParam) {
  if (e.pnRegistered) {
    if (*e.pnRegistered == 0 || *e.pnRegistered != message) return false;
  } else if (e.nMessage != wanted) {
    return false;
  }
  if (wanted == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || header->code != e.nCode || header->idFrom < e.nID || header->idFrom > e.nLastID) return false;
  }
  if (wanted == WM_COMMAND) {
    // Menus and accelerators (codes 0 and 1) reach ON_COMMAND entries.
    const UINT code = HIWORD(wParam), id = LOWORD(wParam);
    if ((e.nCode == 0 ? code > 1 : code != e.nCode) || id < e.nID || id > e.nLastID) return false;
  }
  return true;
}

// Walks the chain, most derived map first; `registered` tells whether a registered message's
// entry was passed on the way (its variable may change, so the answer is not kept).
const AFX_MSGMAP_ENTRY* WalkChain(const AFX_MSGMAP* map, UINT message, UINT wanted, WPARAM wParam, LPARAM lParam,
                                  bool& registered) {
  registered = false;
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      registered = registered || e->pnRegistered;
      if (Matches(*e, message, wanted, wParam, lParam)) return e;
    }
  }
  return nullptr;
}

}  // namespace

unsigned long long MessageMapUnloads() { return g_mapUnloads.load(std::memory_order_acquire); }

const AFX_MSGMAP_ENTRY* HandlerEntry(const AFX_MSGMAP* map, UINT message, UINT wanted, WPARAM wParam, LPARAM lParam) {
  bool registered = false;
  if (!map || AnsweredByParameters(wanted)) return WalkChain(map, message, wanted, wParam, lParam, registered);
  ThreadAnswers& answers = t_answers;
  const unsigned long long unloads = MessageMapUnloads();
  if (answers.unloads != unloads) {
    // A module with maps went since these were found: none of them is looked at again.
    for (Answer& a : answers.slots) a = Answer{};
    answers.unloads = unloads;
  }
  Answer& slot = answers.slots[SlotOf(map, message)];
  if (slot.map == map && slot.message == message) return slot.entry;
  const AFX_MSGMAP_ENTRY* entry = WalkChain(map, message, wanted, wParam, lParam, registered);
  if (!registered) slot = Answer{map, message, entry};
  return entry;
}

}  // namespace kx2::afx

KX2_AFX_API bool Kx2AfxWatchMessageMaps(void* moduleHandle) {
  return __cxa_atexit(&kx2::afx::MapModuleGoes, nullptr, moduleHandle) == 0;
}
