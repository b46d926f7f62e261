// vantorel's commands: every command line that the program itself does not run (see
// main.cpp) comes here, in libVantorelCommands.so, with the libraries those commands need.
// Each command answers --help with its own usage (usage.cpp) and a mistake with what was
// wrong, exit 2.
//
// Exit codes: 0 done; 1 no filter reads the file, or the import failed; 2 wrong command
// line, missing file, or the plug-in cannot be loaded; 3 the import ran but the plug-in
// kept host objects or file keys, or released objects more often than it held them.
#include <array>
#include <iostream>
#include <string>

#include <win/types.h>

#include "commands.h"
#include "usage.h"

namespace vantorel::cli {
namespace {

int CollabCommand(int argc, char** argv) {
  ArgWalk args(argc, argv);
  // Help is checked before any argument is parsed, so a help request is answered even if other
  // arguments on the same line are wrong.
  if (args.AsksHelp()) return PrintHelp("collab");
  std::string file, user;
  // The loop stops at the first recorded mistake, so only the first error is reported and later
  // arguments are never looked at.
  while (args.More() && args.mistake.empty()) {
    const std::string arg = args.Take();
    if (arg == "--user") {
      if (args.ValueOf(arg, "an address, as ann@example.org", &user) && user.find('@') == std::string::npos)
        args.mistake = "--user takes an address with '@', as ann@example.org, not '" + user + "'";
    } else if (!arg.empty() && arg[0] == '-') {
      args.mistake = "no option " + arg;
    } else if (file.empty()) {
      // The first argument not starting with '-' becomes the map; any later such argument is a
      // mistake.
      file = arg;
    } else {
      args.mistake = "a second map '" + arg + "': collab co-edits one";
    }
  }
  // Checks run in this order, so if both the map and --user are missing, only "no map file given"
  // is reported.
  if (args.mistake.empty() && file.empty()) args.mistake = "no map file given";
  if (args.mistake.empty() && user.empty()) args.mistake = "no --user ADDRESS given";
  if (!args.mistake.empty()) return Mistake("collab", args.mistake);
  return CollabSession(file, user);
}

int SkinMakeCommand(int argc, char** argv) {
  ArgWalk args(argc, argv);
  if (args.AsksHelp()) return PrintHelp("skin-make");
  std::string folder, module;
  while (args.More() && args.mistake.empty()) {
    const std::string arg = args.Take();
    if (arg == "--module") {
      // An empty --module value is refused, but leaving --module out entirely is allowed and
      // passes an empty module on to MakeDemoSkin.
      if (args.ValueOf(arg, "a file name", &module) && module.empty()) args.mistake = "--module needs a file name";
    } else if (!arg.empty() && arg[0] == '-') {
      args.mistake = "no option " + arg;
    } else if (folder.empty()) {
      folder = arg;
    } else {
      args.mistake = "a second folder '" + arg + "': skin-make writes one";
    }
  }
  if (args.mistake.empty() && folder.empty()) args.mistake = "no folder given";
  if (!args.mistake.empty()) return Mistake("skin-make", args.mistake);
  return MakeDemoSkin(folder, module);
}

int SkinDemoCommand(int argc, char** argv) {
  ArgWalk args(argc, argv);
  if (args.AsksHelp()) return PrintHelp("skin-demo");
  SkinDemoRequest demo;
  // The resource path is a compile-time concatenation of the examples directory and a fixed name;
  // no option here changes it.
  demo.resources = VANTOREL_EXAMPLES_DIR "/skin-demo.xml";
  while (args.More() && args.mistake.empty()) {
    const std::string arg = args.Take();
    // The number is reset for each argument and copied into the request only when NumberOf accepts
    // it.
    long number = 0;
    if (arg == "-o") {
      (void)args.ValueOf(arg, "a file name", &demo.output);
    } else if (arg == "--skin") {
      (void)args.ValueOf(arg, "a skin folder or module", &demo.skin);
    } else if (arg == "--ini") {
      (void)args.ValueOf(arg, "an INI file name", &demo.ini);
    } else if (arg == "--menu") {
      // A menu may be 0 but a hover starts at 1; both upper bounds of 0xFFFF fit an int, so the
      // casts cannot overflow.
      if (args.NumberOf(arg, 0, 0xFFFF, &number)) demo.menu = static_cast<int>(number);
    } else if (arg == "--hover") {
      if (args.NumberOf(arg, 1, 0xFFFF, &number)) demo.hover = static_cast<int>(number);
    } else {
      // skin-demo takes no positional argument, so any word that is not an option is reported as
      // one too many.
      args.mistake = (!arg.empty() && arg[0] == '-' ? "no option " : "an argument too many: ") + arg;
    }
  }
  if (args.mistake.empty() && demo.output.empty()) args.mistake = "no -o FILE.png given";
  // These checks run after the loop, so "--ini a.ini --skin s" and "--skin s --ini a.ini" are
  // treated the same.
  if (args.mistake.empty() && !demo.ini.empty() && demo.skin.empty()) args.mistake = "--ini needs --skin";
  if (!args.mistake.empty()) return Mistake("skin-demo", args.mistake);
  return SkinDemo(demo);
}

int FileDialogCommand(int argc, char** argv) {
  ArgWalk args(argc, argv);
  if (args.AsksHelp()) return PrintHelp("file-dialog");
  FileDialogRequest dialog;
  while (args.More() && args.mistake.empty()) {
    const std::string arg = args.Take();
    if (arg == "--save") {
      dialog.save = true;
    } else if (arg == "--choices") {
      dialog.choices = true;
    } else if (arg == "--filter") {
      // --filter takes the next four values as one entry, for example "--filter Maps *.mm FREEMIND
      // mm"; giving --filter again adds another entry.
      std::array<std::string, 4> filter;
      const char* parts[4] = {"a description", "a pattern", "a format name", "an extension"};
      // The loop body is empty: it stops at the first value ValueOf cannot supply, and the filter
      // is stored only if no mistake was recorded.
      for (int i = 0; i < 4 && args.ValueOf(arg, parts[i], &filter[i]); ++i) {}
      if (args.mistake.empty()) dialog.filters.push_back(filter);
    } else if (arg == "--state") {
      long state = 0;
      std::string folder;
      // A state needs both a number from 0 to 0x7FFFFFFF and a folder after it; the pair is added
      // only when both are read.
      if (args.NumberOf(arg, 0, 0x7FFFFFFF, &state) && args.ValueOf(arg, "a folder after the state", &folder))
        dialog.states.emplace_back(static_cast<int>(state), folder);
    } else if (arg == "--script") {
      (void)args.ValueOf(arg, "the steps", &dialog.script);
    } else {
      args.mistake = (!arg.empty() && arg[0] == '-' ? "no option " : "an argument too many: ") + arg;
    }
  }
  // file-dialog requires no argument, so a bare command runs with the request's default settings.
  if (!args.mistake.empty()) return Mistake("file-dialog", args.mistake);
  return RunFileDialog(dialog);
}

int RenderCommand(int argc, char** argv) {
  ArgWalk args(argc, argv);
  if (args.AsksHelp()) return PrintHelp("render");
  RenderRequest render;
  while (args.More() && args.mistake.empty()) {
    const std::string arg = args.Take();
    long dpi = 0;
    if (arg == "-o") {
      (void)args.ValueOf(arg, "a file name, as OUT.png", &render.output);
    } else if (arg == "--svg") {
      (void)args.ValueOf(arg, "a file name, as OUT.svg", &render.svg);
    } else if (arg == "--dpi") {
      // The resolution must lie between 24 and 1200; if it is out of range, render.dpi keeps its
      // default.
      if (args.NumberOf(arg, 24, 1200, &dpi)) render.dpi = static_cast<int>(dpi);
    } else if (arg == "--json") {
      render.import.json = true;
    } else if (arg == "--filter") {
      (void)args.ValueOf(arg, "a filter name (see vantorel filters)", &render.import.filterName);
    } else if (!arg.empty() && arg[0] == '-') {
      args.mistake = "no option " + arg;
    } else if (render.import.file.empty()) {
      render.import.file = arg;
    } else {
      args.mistake = "a second map '" + arg + "': render paints one";
    }
  }
  if (args.mistake.empty() && render.import.file.empty()) args.mistake = "no map file given";
  // Either -o or --svg is enough; only a render that has neither is refused.
  if (args.mistake.empty() && render.output.empty() && render.svg.empty())
    args.mistake = "no -o OUT.png given: where should the picture go?";
  if (!args.mistake.empty()) return Mistake("render", args.mistake);
  return RenderMap(render);
}

int TypeCommand(int argc, char** argv) {
  ArgWalk args(argc, argv);
  if (args.AsksHelp()) return PrintHelp("type");
  std::string script, picture;
  while (args.More() && args.mistake.empty()) {
    const std::string arg = args.Take();
    if (arg == "-o") {
      (void)args.ValueOf(arg, "a file name, as FILE.png", &picture);
    } else if (!arg.empty() && arg[0] == '-') {
      args.mistake = "no option " + arg;
    } else if (script.empty()) {
      script = arg;
    } else {
      args.mistake = "a second script '" + arg + "': type plays one";
    }
  }
  if (args.mistake.empty() && script.empty()) args.mistake = "no script file given";
  if (!args.mistake.empty()) return Mistake("type", args.mistake);
  return TypeScript(script, picture);
}

}  // namespace
}  // namespace vantorel::cli

KX2_EXPORT int VantorelCommandMain(int argc, char** argv) {
  using namespace vantorel::cli;
  // A non-negative result from AnswerFirstWord is returned as the exit code; a negative one lets
  // the first word be dispatched below, where argv[1] is read.
  if (const int answered = AnswerFirstWord(argc, argv); answered >= 0) return answered;
  const std::string command = argv[1];
  // Each handler gets the whole command line, including the command word, and builds its own
  // ArgWalk over it.
  if (command == "collab") return CollabCommand(argc, argv);
  if (command == "skin-make") return SkinMakeCommand(argc, argv);
  if (command == "skin-demo") return SkinDemoCommand(argc, argv);
  if (command == "file-dialog") return FileDialogCommand(argc, argv);
  if (command == "render") return RenderCommand(argc, argv);
  if (command == "type") return TypeCommand(argc, argv);
  // import and filters: the program runs them itself.
  return RunImportCommand(argc, argv);
}
