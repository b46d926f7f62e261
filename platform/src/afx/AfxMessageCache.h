// Which entry of a window's message-map chain handles a message, remembered per thread.
//
// Dispatch walks the chain of maps from the most derived class's to CWnd's for every message,
// and most messages reach no entry at all. The answer depends only on the most derived map and
// the message, except for WM_COMMAND and WM_NOTIFY (which also match codes and ids) and maps
// holding a registered message, whose number is read from a variable at dispatch: those are
// walked every time.
//
// A map lives in the module that defines its class, and a module can be unloaded (by any
// thread) while a thread keeps answers about its maps; another module mapped at the same place
// afterwards would then be taken for it. So every module with a map asks, as its first map is
// used, to be told when it goes (the C runtime's exit handlers of that module, which run as it
// is unloaded), and each thread forgets all its answers before its next lookup once any such
// module has gone. A thread never reads a remembered map or entry it did not find in a live
// chain since the last unload; the maps' own memory is only read while walking a live chain.
#pragma once

#include <win/afx.h>

namespace kx2::afx {

// The entry of `map`'s chain that handles `message` (as OnWndMsg matches it: `wanted` is the
// message a map names, WM_CTLCOLOR for the WM_CTLCOLOR* family), or null.
[[nodiscard]] const AFX_MSGMAP_ENTRY* HandlerEntry(const AFX_MSGMAP* map, UINT message, UINT wanted, WPARAM wParam,
                                                   LPARAM lParam);

// How often a module holding message maps has been unloaded.
[[nodiscard]] unsigned long long MessageMapUnloads();

}  // namespace kx2::afx
