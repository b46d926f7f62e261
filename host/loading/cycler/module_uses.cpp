// The uses of each module (module_uses.h). The modules' headers give the types of their
// exports, never their code: every function is found with dlsym in the loaded module's scope.
#include "module_uses.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <basalt/xml/document.h>
#include <foliant/filter_info.h>
#include <fennic/Launcher.h>
#include <luminar/Luminar.h>
#include <plastrum/present/shell/present_exports.h>
#include <quel/Quel.h>
#include <renewal/Renewal.h>
#include <sketchery/Sketchery.h>
#include <tendril/tendril_interfaces.h>
#include <win/commctrl.h>
#include <win/gdi.h>
#include <win/user.h>

namespace loading {

namespace {

// An export of the module (or of a library it loaded) as the type of `F`.
template <class F>
F* Find(void* module, const char* name) {
  return reinterpret_cast<F*>(dlsym(module, name));
}

// A window of `className` on this thread, destroyed with this object.
class Window {
 public:
  Window(void* module, const char16_t* className, DWORD style = WS_POPUP, HWND parent = nullptr)
      : destroy_(Find<decltype(DestroyWindow)>(module, "DestroyWindow")) {
    if (auto create = Find<decltype(CreateWindowExW)>(module, "CreateWindowExW"); create && destroy_)
      hwnd_ = create(0, className, u"", style, 0, 0, 120, 80, parent, nullptr, nullptr, nullptr);
  }
  ~Window() {
    if (hwnd_) destroy_(hwnd_);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  HWND hwnd() const { return hwnd_; }

 private:
  decltype(DestroyWindow)* destroy_;
  HWND hwnd_ = nullptr;
};

// The thread's error record set and read, and a small document parsed and dropped (the XML
// reader's thread cursor and its chunk).
bool UseFoundation(void* m) {
  auto setError = Find<void(unsigned)>(m, "_ZN6Basalt5Error9BaseError9_SetErrorEj");
  auto getError = Find<unsigned()>(m, "_ZN6Basalt5Error9BaseError9_GetErrorEv");
  auto make = Find<void(void*)>(m, "_ZN6Basalt6XMLDom11XMLDocumentC1Ev");
  auto load = Find<const char16_t*(void*, const char16_t*, void*)>(
      m, "_ZN6Basalt6XMLDom11XMLDocument4LoadEPKDsPNS0_9ParseInfoE");
  auto root = Find<void*(const void*)>(m, "_ZNK6Basalt6XMLDom11XMLDocument7GetRootEv");
  auto drop = Find<void(void*)>(m, "_ZN6Basalt6XMLDom11XMLDocumentD1Ev");
  if (!setError || !getError || !make || !load || !root || !drop) return false;
  setError(42);
  alignas(Basalt::XMLDom::XMLDocument) unsigned char storage[sizeof(Basalt::XMLDom::XMLDocument)];
  make(storage);
  load(storage, u"<map><node TEXT=\"one\"><node TEXT=\"two\"/></node></map>", nullptr);
  const bool parsed = root(storage) != nullptr;
  drop(storage);
  return getError() == 42 && parsed;
}

// A dialog window with a button on it: the dialog and control classes and the dialog state.
bool UseWindows(void* m) {
  const Window dialog(m, u"#32770");
  const Window button(m, u"Button", WS_CHILD | BS_PUSHBUTTON, dialog.hwnd());
  return dialog.hwnd() && button.hwnd();
}

// A list view and an image list.
bool UseControls(void* m) {
  auto makeList = Find<decltype(ImageList_Create)>(m, "ImageList_Create");
  auto dropList = Find<decltype(ImageList_Destroy)>(m, "ImageList_Destroy");
  if (!makeList || !dropList) return false;
  HIMAGELIST images = makeList(16, 16, ILC_COLOR32, 4, 4);
  const Window view(m, u"SysListView32");
  return images && dropList(images) && view.hwnd();
}

// A render made on a memory DC and destroyed.
bool UseRendering(void* m) {
  auto makeDc = Find<decltype(CreateCompatibleDC)>(m, "CreateCompatibleDC");
  auto dropDc = Find<decltype(DeleteDC)>(m, "DeleteDC");
  auto getRender = Find<decltype(GetNativeRender)>(m, "GetNativeRender");
  auto onDc = Find<decltype(NativeCreateRenderDC)>(m, "NativeCreateRenderDC");
  auto destroy = Find<decltype(NativeDestroyRender)>(m, "NativeDestroyRender");
  auto release = Find<decltype(ReleaseNativeRender)>(m, "ReleaseNativeRender");
  if (!makeDc || !dropDc || !getRender || !onDc || !destroy || !release) return false;
  HDC dc = makeDc(nullptr);
  NativeRender render = getRender();
  const bool drawn = dc && render && onDc(render, dc) && destroy(render);
  if (render) release(render);
  if (dc) dropDc(dc);
  return drawn;
}

bool UseKnobBitmaps(void* m) {
  auto start = Find<decltype(StartupDrawing)>(m, "StartupDrawing");
  auto stop = Find<decltype(ShutdownDrawing)>(m, "ShutdownDrawing");
  if (!start || !stop || !start()) return false;
  stop();
  return true;
}

bool UseEngine(void* m) {
  auto create = Find<decltype(CreatePresentEngine)>(m, "CreatePresentEngine");
  auto destroy = Find<decltype(DestroyPresentEngine)>(m, "DestroyPresentEngine");
  if (!create || !destroy || !create()) return false;
  destroy();
  return true;
}

// The plug-in's filters walked as the host lists them.
bool UseImportFilters(void* m) {
  auto found = Find<std::remove_pointer_t<FoundFilterFunc>>(m, "FoundFilter");
  auto iterate = Find<std::remove_pointer_t<IteratorFilterFunc>>(m, "IteratorFilter");
  if (!found || !iterate) return false;
  int count = 0;
  for (CFilterLibraryItem* cursor = found(); cursor && count < 100; ++count) {
    FilterInfo info{};
    info.size = sizeof info;
    iterate(&cursor, &info);
  }
  return count > 0;
}

bool UseCollaboration(void* m) {
  auto get = Find<decltype(GetTendrilInterface)>(m, "GetTendrilInterface");
  auto destroy = Find<decltype(DestroyTendril)>(m, "DestroyTendril");
  if (!get || !destroy || !get()) return false;
  destroy();
  return true;
}

// The skin manager made on this thread, which hooks the thread; a window made under the
// hook gets its skin object.
bool UseSkinning(void* m) {
  auto manager = Find<void*()>(m, "_Z14KtkSkinManagerv");
  if (!manager || !manager()) return false;
  const Window frame(m, u"#32770");
  return frame.hwnd() != nullptr;
}

LRESULT CALLBACK EditProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_NCCREATE ? TRUE : 0; }

// The bridge's window made for an edit window of the host's own class, and released.
bool UseInputBridge(void* m) {
  auto registerClass = Find<decltype(RegisterClassW)>(m, "RegisterClassW");
  auto unregisterClass = Find<decltype(UnregisterClassW)>(m, "UnregisterClassW");
  auto prepare = Find<decltype(_ExpImPrepare)>(m, "_ExpImPrepare");
  auto release = Find<decltype(_ExpImRelease)>(m, "_ExpImRelease");
  if (!registerClass || !unregisterClass || !prepare || !release) return false;
  WNDCLASSW wc{};
  wc.lpfnWndProc = &EditProc;
  wc.lpszClassName = u"CycleHostEdit";
  if (!registerClass(&wc)) return false;
  bool bridged = false;
  {
    const Window edit(m, u"CycleHostEdit");
    bridged = edit.hwnd() && prepare(edit.hwnd());
    if (edit.hwnd()) release(edit.hwnd());
  }
  return unregisterClass(u"CycleHostEdit", nullptr) && bridged;
}

// The update check against a feed nobody serves fails; only that it answers counts.
bool UseUpdateCheck(void* m) {
  auto check = Find<decltype(CheckOnlineUpdate)>(m, "CheckOnlineUpdate");
  if (!check) return false;
  check(1, 0, 0, 0, 0);
  return true;
}

// No such product is installed: the launcher counts the run and starts nothing.
bool UseUsageReport(void* m) {
  auto run = Find<decltype(Fennic_Run)>(m, "Fennic_Run");
  if (!run) return false;
  run(u"CycleHost", u"1.0", u"ENU", u"std", u"http://127.0.0.1:1");
  return true;
}

// The outside peer: a document parsed and freed, as the foundation's use does.
bool UseOutsideXml(void* m) {
  auto read = Find<void*(const char*, int, const char*, const char*, int)>(m, "xmlReadMemory");
  auto free = Find<void(void*)>(m, "xmlFreeDoc");
  if (!read || !free) return false;
  static const char kText[] = "<map><node TEXT=\"one\"><node TEXT=\"two\"/></node></map>";
  void* doc = read(kText, static_cast<int>(sizeof kText - 1), "cycle.xml", nullptr, 0);
  if (doc) free(doc);
  return doc != nullptr;
}

struct Use {
  const char* file;
  bool (*use)(void*);
};

constexpr Use kUses[] = {
    {"libBasalt.so", UseFoundation},     {"libKx2User32.so", UseWindows},       {"libKx2ComCtl32.so", UseControls},
    {"libLuminar.so", UseRendering},     {"libSketchery.so", UseKnobBitmaps},   {"libPlastrum.so", UseEngine},
    {"TqFoliant.afd", UseImportFilters}, {"libTendril.so", UseCollaboration},   {"libOrnatex.so", UseSkinning},
    {"libQuel.so", UseInputBridge},      {"libRenewal_Enu.so", UseUpdateCheck}, {"libFennicDLL.so", UseUsageReport},
    {"libxml2.so.2", UseOutsideXml},
};

}  // namespace

bool UseModule(const std::string& file, void* module) {
  const std::string name = file.substr(file.find_last_of('/') + 1);
  for (const Use& use : kUses)
    if (name == use.file) return use.use(module);
  return true;
}

std::string PrepareUseEnvironment() {
  setenv("KX2_RENEWAL_BASE", "http://127.0.0.1:1", 0);
  if (const char* named = getenv("KX2_REGISTRY"); named && *named) return {};
  std::string folder = (std::filesystem::temp_directory_path() / "module-cycles-XXXXXX").string();
  if (!mkdtemp(folder.data())) return {};
  setenv("KX2_REGISTRY", folder.c_str(), 1);
  return folder;
}

}  // namespace loading
