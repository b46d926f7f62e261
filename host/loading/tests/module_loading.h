// Loading modules the way the host does (LoadLibraryW, GetProcAddress, FreeLibrary) in a
// process that was not linked with them, and seeing what stays behind.
//
// Each test reruns itself in a child process of its own (RunsInParent), so that the modules
// it loads meet a process that has never held them and the child's normal return from main
// (static destructors, the loader's unload at exit, the leak check under AddressSanitizer)
// is part of what the test checks.
#pragma once

#include <string>

#include <kx2/Module.h>
#include <kx2test/ChildProcess.h>
#include <win/kernel.h>
#include <win/module.h>

#include "../cycler/process_view.h"

namespace loading {

// In the parent: runs the current test in a child with `environment` added, expects it to
// pass and exit 0, and returns true (the caller returns). In the child: false.
bool RunsInParent(const kx2test::Environment& environment = {}, int timeoutMs = 120000);

// The Windows path of a file in the build's binary folder.
std::u16string BinPath(const std::string& file);

// A free loopback port nobody listens on (taken from the system, then given back).
int ClosedLoopbackPort();

// A module loaded by its full path in the binary folder; FreeLibrary at Free or at the end.
class Module {
 public:
  explicit Module(const std::string& file);
  // A handle someone else holds: never freed through this object.
  static Module Borrow(HMODULE handle) { return Module(handle); }
  Module(Module&& other) noexcept : handle_(other.handle_), owned_(other.owned_) { other.handle_ = nullptr; }
  ~Module() { Free(); }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  HMODULE handle() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void Free();

  // An export as its own function type; null when absent.
  template <class F>
  F Export(const char* name) const {
    return handle_ ? kx2::ProcAs<F>(GetProcAddress(handle_, name)) : nullptr;
  }

 private:
  explicit Module(HMODULE borrowed) : handle_(borrowed), owned_(false) {}
  HMODULE handle_ = nullptr;
  bool owned_ = true;
};

}  // namespace loading
