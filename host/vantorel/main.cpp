// vantorel: the command-line host. It loads the import plug-in the way the host
// application does and prints what it produced (command lines: command_main.cpp).
//
// The program links only the host and the platform and runs `import` and `filters` itself
// (and answers --help, --version and a command line naming no command); every other command
// goes to libVantorelCommands.so, loaded then. An import thus never loads or starts the engine,
// the window and control libraries or the skinning and input-method libraries, which cost
// a process start more than a thousand-topic import does.
#include <cstring>
#include <iostream>

#include <kx2/Module.h>
#include <win/kernel.h>
#include <win/module.h>

#include "commands.h"
#include "usage.h"

namespace {

typedef int (*CommandMain)(int argc, char** argv);

int RunCommandLibrary(int argc, char** argv) {
  HMODULE library = LoadLibraryW(u"libVantorelCommands.so");
  const auto run = library ? kx2::ProcAs<CommandMain>(GetProcAddress(library, "VantorelCommandMain")) : nullptr;
  if (!run) {
    std::cerr << "vantorel: cannot load libVantorelCommands.so (error " << GetLastError()
              << "); build it beside vantorel (scripts/run does)\n";
    return 2;
  }
  // Never freed: the commands' libraries stay until the process ends, as when linked.
  return run(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantorel::cli;
  if (const int answered = AnswerFirstWord(argc, argv); answered >= 0) return answered;
  if (std::strcmp(argv[1], "import") == 0 || std::strcmp(argv[1], "filters") == 0) return RunImportCommand(argc, argv);
  return RunCommandLibrary(argc, argv);
}
