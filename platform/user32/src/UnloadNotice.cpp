// The window core keeps the address of this library's DefWindowProcW between messages, and
// holds no reference that would keep the library mapped: as the library goes, it tells the
// core, so that the next message left to the system looks the procedure up again.
#include "kx2/UserCore.h"

namespace {

__attribute__((destructor)) void TellTheCoreThisLibraryGoes() { Kx2SystemProceduresUnloading(); }

}  // namespace
