// What a host does with each module between loading it and unloading it: a little of each
// module's own work, enough to make what the module and the platform make on first use
// (thread records, window classes and windows, drawing state, the skin manager and its
// thread hook, the plug-in's filters). The functions are found in the module's own scope,
// as dlsym finds them, so the caller needs to link nothing.
#pragma once

#include <string>

namespace loading {

// Runs the use of the module whose file name is `file`, loaded as `module`. True when every
// call answered as it should; a module without a use of its own (or an unknown file) is
// only loaded and unloaded.
[[nodiscard]] bool UseModule(const std::string& file, void* module);

// Sets the environment the uses need where the caller has not: the update check's feed on a
// loopback port nobody listens on, and a registry folder of the program's own (returned, to
// be removed at the end; empty when the caller named one). Before any thread starts.
[[nodiscard]] std::string PrepareUseEnvironment();

}  // namespace loading
