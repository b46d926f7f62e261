// The module's application object: MFC's start-up and nothing else.
#include "ornatex/filedialog/ornatex_app.h"

#include <kx2/LibraryStatics.h>
#include <kx2/Module.h>

namespace {

// The MFC module state that OrnatexAppAttach hands to AfxWinModuleAttach and OrnatexModuleState
// returns.
AFX_MODULE_STATE g_state;
// Null until attached and again after detach; both functions test it, so repeated calls do
// nothing.
COrnatexApp* g_app = nullptr;

// Runs when the library is loaded, so the application exists before any exported code runs.
__attribute__((constructor)) void AttachApp() { OrnatexAppAttach(); }
__attribute__((destructor)) void DetachApp() {
  if (kx2::LibraryStaticsGone()) return;  // process exit: see kx2/LibraryStatics.h
  OrnatexAppDetach();
}

}  // namespace

COrnatexApp::COrnatexApp() : CWinApp(u"Ornatex") {}

BOOL COrnatexApp::InitInstance() {
  CWinApp::InitInstance();
  return TRUE;
}

BOOL OrnatexAppAttach() {
  if (g_app) return TRUE;
  g_app = new COrnatexApp;
  // The attach result comes back to the caller; g_app is already set even if it fails.
  return AfxWinModuleAttach(&g_state, g_app, Kx2ThisModule());
}

void OrnatexAppDetach() {
  if (!g_app) return;
  // The state is detached before the application it points to is deleted.
  AfxWinModuleDetach(&g_state);
  delete g_app;
  g_app = nullptr;
}

// Null while no application is attached.
AFX_MODULE_STATE* OrnatexModuleState() { return g_app ? &g_state : nullptr; }
