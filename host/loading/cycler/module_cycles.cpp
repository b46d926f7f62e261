// A host that did not load the platform first: it loads the modules at run time, uses them a
// little, unloads them and with them the platform, cycle after cycle, and prints its
// resident memory after the first and the last cycle.
//
//   module_cycles loadlibrary CYCLES   the platform by dlopen, the modules through its
//                                      LoadLibraryW and FreeLibrary, then the platform closed
//   module_cycles dlopen CYCLES        the modules by plain dlopen and dlclose, as a
//                                      scripting language's loader does
//   module_cycles alone CYCLES         the platform alone, by dlopen: system libraries'
//                                      handles taken, looked in and freed (the window
//                                      library's by its system name too, and asked for by
//                                      name while loaded), a fibre-local value stored and
//                                      its slot freed, a file, an event and GDI objects
//                                      made and closed, then the platform closed
//   module_cycles handover FILE CYCLES one module alone, by plain dlopen on the main thread,
//                                      then used and closed by dlclose on a thread of its
//                                      own, as a host does that loads a module when a
//                                      feature is first used and unloads it from another
//                                      thread when the feature closes; the platform goes
//                                      with the module (FILE beside the program, or a
//                                      library the loader finds by name, as an outside peer)
//
// Prints "cycle N resident K" after every cycle, and "mapped FILE after cycle N" for any
// module or platform library still mapped after a cycle. In the first three ways each
// cycle's use runs on a thread of its own that ends before the unload, as a host's worker
// would.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "module_uses.h"
#include "process_view.h"

namespace {

using loading::Mapped;
using loading::ResidentKiB;
using HMODULE = void*;
using LoadLibraryWFn = HMODULE (*)(const char16_t*);
using FreeLibraryFn = int (*)(HMODULE);
using GetProcAddressFn = void* (*)(HMODULE, const char*);

// The host's order (the window and control libraries are asked for by file name, so they go
// with their last FreeLibrary as every other module does).
constexpr const char* kModules[] = {
    "libBasalt.so",  "libKx2User32.so", "libKx2ComCtl32.so", "libLuminar.so", "libSketchery.so",   "libPlastrum.so",
    "TqFoliant.afd", "libTendril.so",   "libOrnatex.so",     "libQuel.so",    "libRenewal_Enu.so", "libFennicDLL.so",
};
constexpr const char* kPlatformFiles[] = {"libKx2Platform.so", "libKx2ThreadSlot.so"};

std::string Folder() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string path(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.find_last_of('/'));
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A little of what a host does with each module: the foundation's error record, the engine
// made and destroyed.
void Use(const std::vector<HMODULE>& modules, void* (*find)(HMODULE, const char*)) {
  std::thread worker([&] {
    if (auto setError =
            reinterpret_cast<void (*)(unsigned)>(find(modules[0], "_ZN6Basalt5Error9BaseError9_SetErrorEj")))
      setError(42);
    auto create = reinterpret_cast<void* (*)()>(find(modules[5], "CreatePresentEngine"));
    auto destroy = reinterpret_cast<void (*)()>(find(modules[5], "DestroyPresentEngine"));
    if (create && destroy && create()) destroy();
  });
  worker.join();
}

GetProcAddressFn g_getProcAddress = nullptr;
void* ByPlatform(HMODULE module, const char* name) { return g_getProcAddress(module, name); }
void* ByLoader(HMODULE module, const char* name) { return dlsym(module, name); }

bool CycleThroughPlatform(const std::string& folder) {
  void* platform = dlopen((folder + "/libKx2Platform.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!platform) return std::fprintf(stderr, "platform: %s\n", dlerror()), false;
  auto load = reinterpret_cast<LoadLibraryWFn>(dlsym(platform, "LoadLibraryW"));
  auto unload = reinterpret_cast<FreeLibraryFn>(dlsym(platform, "FreeLibrary"));
  g_getProcAddress = reinterpret_cast<GetProcAddressFn>(dlsym(platform, "GetProcAddress"));
  bool ok = load && unload && g_getProcAddress;
  std::vector<HMODULE> modules;
  for (const char* file : kModules) {
    if (!ok) break;
    HMODULE module = load(Wide(file).c_str());  // found beside the program
    if (!module) std::fprintf(stderr, "LoadLibraryW %s failed\n", file), ok = false;
    modules.push_back(module);
  }
  if (ok) Use(modules, ByPlatform);
  while (!modules.empty()) {
    if (modules.back()) unload(modules.back());
    modules.pop_back();
  }
  dlclose(platform);
  return ok;
}

bool CycleThroughLoader(const std::string& folder) {
  std::vector<HMODULE> modules;
  bool ok = true;
  for (const char* file : kModules) {
    HMODULE module = dlopen((folder + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) std::fprintf(stderr, "dlopen %s: %s\n", file, dlerror()), ok = false;
    modules.push_back(module);
    if (!ok) break;
  }
  if (ok) Use(modules, ByLoader);
  while (!modules.empty()) {
    if (modules.back()) dlclose(modules.back());
    modules.pop_back();
  }
  return ok;
}

// A file written and deleted, an event made, and a brush selected into a memory DC: the
// platform's handle, file, path and GDI object tables in use.
bool UseFilesAndDrawing(HMODULE kernel, HMODULE gdi, GetProcAddressFn find) {
  auto createFile = reinterpret_cast<void* (*)(const char16_t*, unsigned, unsigned, void*, unsigned, unsigned, void*)>(
      find(kernel, "CreateFileW"));
  auto writeFile = reinterpret_cast<int (*)(void*, const void*, unsigned, unsigned*, void*)>(find(kernel, "WriteFile"));
  auto closeHandle = reinterpret_cast<int (*)(void*)>(find(kernel, "CloseHandle"));
  auto deleteFile = reinterpret_cast<int (*)(const char16_t*)>(find(kernel, "DeleteFileW"));
  auto createEvent = reinterpret_cast<void* (*)(void*, int, int, const char16_t*)>(find(kernel, "CreateEventW"));
  auto commandLine = reinterpret_cast<char16_t* (*)()>(find(kernel, "GetCommandLineW"));
  auto createDc = reinterpret_cast<void* (*)(void*)>(find(gdi, "CreateCompatibleDC"));
  auto createBrush = reinterpret_cast<void* (*)(unsigned)>(find(gdi, "CreateSolidBrush"));
  auto select = reinterpret_cast<void* (*)(void*, void*)>(find(gdi, "SelectObject"));
  auto deleteObject = reinterpret_cast<int (*)(void*)>(find(gdi, "DeleteObject"));
  auto deleteDc = reinterpret_cast<int (*)(void*)>(find(gdi, "DeleteDC"));
  if (!createFile || !writeFile || !closeHandle || !deleteFile || !createEvent || !commandLine || !createDc ||
      !createBrush || !select || !deleteObject || !deleteDc)
    return false;
  const std::u16string path = u"Z:\\tmp\\module-cycles-" + Wide(std::to_string(getpid())) + u".txt";
  constexpr unsigned kGenericWrite = 0x40000000, kCreateAlways = 2, kNormal = 0x80;
  void* file = createFile(path.c_str(), kGenericWrite, 0, nullptr, kCreateAlways, kNormal, nullptr);
  unsigned written = 0;
  bool ok = file != reinterpret_cast<void*>(-1) && writeFile(file, "cycle", 5, &written, nullptr) && written == 5;
  if (file != reinterpret_cast<void*>(-1)) ok = closeHandle(file) && deleteFile(path.c_str()) && ok;
  void* event = createEvent(nullptr, 1, 0, nullptr);
  ok = ok && event && closeHandle(event) && commandLine();
  void* dc = createDc(nullptr);
  void* brush = createBrush(0x0000FF);
  void* old = dc && brush ? select(dc, brush) : nullptr;
  ok = ok && old;
  if (old) select(dc, old);
  if (brush) ok = deleteObject(brush) && ok;
  if (dc) ok = deleteDc(dc) && ok;
  return ok;
}

// The window library loaded by its system name, asked for by name while loaded and looked in,
// then freed: GetModuleHandleW takes no reference (as on Windows), so the library, and the
// platform it needs, go with the FreeLibrary and the platform's last dlclose.
bool UseWindowLibraryByName(HMODULE kernel, LoadLibraryWFn load, FreeLibraryFn unload, GetProcAddressFn find) {
  auto handleOf = reinterpret_cast<HMODULE (*)(const char16_t*)>(find(kernel, "GetModuleHandleW"));
  HMODULE user32 = handleOf ? load(u"user32.dll") : nullptr;
  if (!user32) return false;
  const bool ok = handleOf(u"USER32.DLL") == user32 && find(user32, "DefWindowProcW") != nullptr;
  return unload(user32) && ok;
}

// The platform used on its own, as a program that reaches Windows' functions through it.
bool CycleAlone(const std::string& folder) {
  void* platform = dlopen((folder + "/libKx2Platform.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!platform) return std::fprintf(stderr, "platform: %s\n", dlerror()), false;
  auto load = reinterpret_cast<LoadLibraryWFn>(dlsym(platform, "LoadLibraryW"));
  auto unload = reinterpret_cast<FreeLibraryFn>(dlsym(platform, "FreeLibrary"));
  auto find = reinterpret_cast<GetProcAddressFn>(dlsym(platform, "GetProcAddress"));
  bool ok = load && unload && find;
  HMODULE kernel = ok ? load(u"kernel32.dll") : nullptr;
  auto flsAlloc = reinterpret_cast<unsigned (*)(void (*)(void*))>(kernel ? find(kernel, "FlsAlloc") : nullptr);
  auto flsSet = reinterpret_cast<int (*)(unsigned, void*)>(kernel ? find(kernel, "FlsSetValue") : nullptr);
  auto flsFree = reinterpret_cast<int (*)(unsigned)>(kernel ? find(kernel, "FlsFree") : nullptr);
  ok = ok && flsAlloc && flsSet && flsFree;
  if (ok) {
    static int value = 0;
    const unsigned slot = flsAlloc(nullptr);
    ok = flsSet(slot, &value) && flsFree(slot);
  }
  HMODULE gdi = ok ? load(u"gdi32.dll") : nullptr;
  ok = ok && gdi && UseFilesAndDrawing(kernel, gdi, find);
  if (gdi) ok = unload(gdi) && ok;
  ok = ok && UseWindowLibraryByName(kernel, load, unload, find);
  if (kernel) ok = unload(kernel) && ok;
  dlclose(platform);
  if (!ok) std::fprintf(stderr, "the platform's functions failed\n");
  return ok;
}

// One module loaded on this thread, used and unloaded on another.
bool CycleHandedOver(const std::string& path) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return std::fprintf(stderr, "dlopen %s: %s\n", path.c_str(), dlerror()), false;
  bool used = false;
  int closed = -1;
  std::thread worker([&] {
    used = loading::UseModule(path, module);
    closed = dlclose(module);
  });
  worker.join();
  if (!used) std::fprintf(stderr, "using %s failed\n", path.c_str());
  if (closed != 0) std::fprintf(stderr, "dlclose %s: %s\n", path.c_str(), dlerror());
  return used && closed == 0;
}

// A file beside the program by its full path; any other by name, as the loader finds it.
std::string PathOf(const std::string& folder, const std::string& file) {
  const std::string beside = folder + "/" + file;
  return std::filesystem::exists(beside) ? beside : file;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string way = argc >= 3 ? argv[1] : "";
  const std::string folder = Folder();
  const bool handover = way == "handover" && argc == 4;
  const std::string handedOver = handover ? PathOf(folder, argv[2]) : "";
  std::function<bool()> cycleOnce;
  if (handover)
    cycleOnce = [&] { return CycleHandedOver(handedOver); };
  else if (argc == 3 && (way == "loadlibrary" || way == "dlopen" || way == "alone"))
    cycleOnce = [&, cycle = way == "loadlibrary" ? CycleThroughPlatform
                            : way == "dlopen"    ? CycleThroughLoader
                                                 : CycleAlone] { return cycle(folder); };
  if (!cycleOnce) {
    std::fprintf(stderr,
                 "usage: module_cycles loadlibrary|dlopen|alone CYCLES\n"
                 "       module_cycles handover FILE CYCLES\n");
    return 2;
  }
  const int cycles = std::atoi(argv[argc - 1]);
  const std::string ownRegistry = handover ? loading::PrepareUseEnvironment() : "";
  const auto removeRegistry = [&] {
    std::error_code ignored;
    if (!ownRegistry.empty()) std::filesystem::remove_all(ownRegistry, ignored);
  };
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    if (!cycleOnce()) {
      std::fprintf(stderr, "cycle %d failed\n", cycle);
      removeRegistry();
      return 1;
    }
    for (const char* file : kModules)
      if (Mapped(file)) std::printf("mapped %s after cycle %d\n", file, cycle);
    for (const char* file : kPlatformFiles)
      if (Mapped(file)) std::printf("mapped %s after cycle %d\n", file, cycle);
    std::printf("cycle %d resident %ld\n", cycle, ResidentKiB());
    std::fflush(stdout);
  }
  removeRegistry();
  return 0;
}
