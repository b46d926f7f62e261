// vantorel's usage texts (see usage.h): one place for every command's synopsis and options.
#include "usage.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace vantorel::cli {
namespace {

// Printed by --version.
constexpr const char* kVersion = "0.1.0";

struct Command {
  std::string_view name;
  const char* synopsis;  // the usage lines, each starting "vantorel NAME"
  const char* details;   // what it does and what each option means
};

// The order here is the order of the combined usage lines, and it decides which name a misspelling
// is matched to when several are close.
constexpr Command kCommands[] = {
    {"filters", "vantorel filters [--json]\n",
     "Lists the import plug-in's filters.\n"
     "  --json          as JSON rather than an indented tree\n"},
    {"import", "vantorel import FILE [--filter NAME] [--json]\n",
     "Imports a FreeMind (.mm), MindManager (.mmap) or XMind (.xmind) map into a document of its own and\n"
     "prints it as an indented tree.\n"
     "  --filter NAME   the filter to read it with (FREEMIND, MINDMANAGER, XMIND; see vantorel filters);\n"
     "                  without it each is tried in turn\n"
     "  --json          as JSON rather than an indented tree\n"},
    {"render", "vantorel render FILE -o OUT.png [--svg OUT.svg] [--filter NAME] [--dpi N] [--json]\n",
     "Lays the imported map out, has the presentation engine paint it and writes the picture.\n"
     "  -o OUT          the picture: OUT.png as PNG, OUT.svg as SVG; a device or a pipe takes PNG\n"
     "  --svg OUT       the same paint as SVG (a device or a pipe takes SVG); -o may then be left out\n"
     "  --filter NAME   the filter to read the map with (see vantorel filters)\n"
     "  --dpi N         the picture's resolution, 24 to 1200 (96)\n"
     "  --json          also every topic's pixel box and what was drawn, as JSON\n"
     "A regular file at OUT is replaced whole once the picture is complete; a link is followed;\n"
     "a folder is refused.\n"},
    {"type", "vantorel type SCRIPT [-o FILE.png]\n",
     "Types an input-method script (one step a line) into the host's edit window and prints every\n"
     "notification the window receives, then its text.\n"
     "  -o FILE.png     also write the window as it shows the text at the end\n"},
    {"collab", "vantorel collab FILE --user ADDRESS\n",
     "Co-edits the map with other hosts: signs in as ADDRESS (the servers from KX2_TENDRIL_SERVER,\n"
     "KX2_TENDRIL_HTTP and KX2_TENDRIL_XMPP; scripts/collab-servers prints them) and answers line\n"
     "commands on standard input with one JSON line each:\n"
     "  join ROOM, edit PATH TEXT, lock PATH, locked PATH, sync NUMBER, synced, process, events,\n"
     "  print, selector PATH, leave, quit   (PATH: child indexes from the central topic, as 0/1)\n"
     "An answer {\"ok\":false} says why in \"reason\".\n"},
    {"file-dialog",
     "vantorel file-dialog [--save] [--choices] [--filter DESC PATTERN FORMAT EXT]... [--state N FOLDER]\n"
     "                     [--script STEPS]\n",
     "Runs the file dialog as the host does and prints the chosen path, format, extension and open type.\n"
     "  --save          a Save dialog rather than an Open one\n"
     "  --choices       the open choices, labelled from the host's menu\n"
     "  --filter ...    a file type: description, pattern, format name, extension\n"
     "  --state N DIR   the engine's initial folder for state N\n"
     "  --script STEPS  the user's steps, ';' between them (kx2/FileDialogScript.h)\n"},
    {"skin-make", "vantorel skin-make DIR [--module FILE]\n",
     "Writes the demo skin into the folder DIR.\n"
     "  --module FILE   also pack it into a skin module\n"},
    {"skin-demo", "vantorel skin-demo -o FILE.png [--skin PACKAGE [--ini NAME]] [--menu N] [--hover ID]\n",
     "Builds the demo dialog with every control and writes its capture.\n"
     "  -o FILE.png     the capture\n"
     "  --skin PACKAGE  a skin folder or module to load first\n"
     "  --ini NAME      the skin's INI file (with --skin)\n"
     "  --menu N        capture the screen with menu N of the bar open\n"
     "  --hover ID      the pointer over control ID first\n"},
};

// A linear search by exact name; null for an unknown or empty name.
const Command* Find(std::string_view name) {
  for (const Command& c : kCommands)
    if (c.name == name) return &c;
  return nullptr;
}

void Synopses(std::ostream& out) {
  const char* lead = "usage: ";
  // Only the very first line gets "usage: "; every later line, across all commands, gets seven
  // spaces, the width of that prefix.
  for (const Command& c : kCommands) {
    // Continuation lines of a synopsis keep their place under the first.
    for (std::string_view text = c.synopsis; !text.empty();) {
      // Each synopsis ends in a newline, so each pass takes one line with its newline.
      const size_t end = text.find('\n') + 1;
      out << lead << text.substr(0, end);
      text.remove_prefix(end);
      lead = "       ";
    }
  }
}

// The commands a misspelt name comes closest to: those differing in at most two letters.
size_t Distance(std::string_view a, std::string_view b) {
  // One row of the edit-distance table: d[j] is the distance from the first i letters of a to the
  // first j letters of b.
  std::basic_string<size_t> d(b.size() + 1, 0);
  for (size_t j = 0; j <= b.size(); ++j) d[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // diagonal keeps the previous row's d[j-1] before it is overwritten.
    size_t diagonal = d[0];
    d[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = d[j];
      // The cheapest of deleting, inserting or substituting one letter: "tpye" against "type"
      // takes two substitutions, distance 2.
      d[j] = std::min({d[j] + 1, d[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return d[b.size()];
}

}  // namespace

// next_ starts at 2, just past the program and command names; the value is taken and consumed, and
// on failure the mistake reads like "--dpi needs a number".
bool ArgWalk::ValueOf(const std::string& option, const char* what, std::string* out) {
  if (next_ >= argc_) {
    mistake = option + " needs " + what;
    return false;
  }
  *out = argv_[next_++];
  return true;
}

bool ArgWalk::NumberOf(const std::string& option, long lowest, long highest, long* out) {
  std::string text;
  if (!ValueOf(option, "a number", &text)) return false;
  char* end = nullptr;
  // Base 10; end is left on the first character not read.
  const long number = std::strtol(text.c_str(), &end, 10);
  // An empty value, trailing characters or a number outside the bounds is refused: with bounds 24
  // to 1200, "12x" stops at 'x' and fails.
  if (text.empty() || *end || number < lowest || number > highest) {
    mistake = option + " takes a number from " + std::to_string(lowest) + " to " + std::to_string(highest) + ", not '" +
              text + "'";
    return false;
  }
  *out = number;
  return true;
}

bool ArgWalk::AsksHelp() const {
  // From index 2, so help counts anywhere after the command name, even where an option's value
  // would stand.
  for (int i = 2; i < argc_; ++i)
    if (IsHelp(argv_[i])) return true;
  return false;
}

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

bool IsCommand(std::string_view name) { return Find(name) != nullptr; }

int PrintHelp(std::string_view command) {
  if (const Command* c = Find(command)) {
    // A known command gets its synopsis, a blank line and its details; an empty or unknown name
    // gets every synopsis.
    std::cout << "usage: " << c->synopsis << "\n" << c->details;
    return 0;
  }
  Synopses(std::cout);
  std::cout << "\n'vantorel COMMAND --help' says what a command and its options do.\n";
  return 0;
}

int Mistake(std::string_view command, const std::string& what) {
  // With no command the space is left out, giving "vantorel: WHAT".
  std::cerr << "vantorel" << (command.empty() ? "" : " ") << command << ": " << what << "\n";
  if (const Command* c = Find(command)) {
    std::cerr << "usage: " << c->synopsis << "'vantorel " << command << " --help' says more.\n";
  } else {
    Synopses(std::cerr);
  }
  return kExitMistake;
}

int AnswerFirstWord(int argc, char** argv) {
  if (argc < 2) return Mistake("", "no command given");
  const std::string_view first = argv[1];
  // "help render" shows render's help, while "--help render" and "help" alone show every synopsis,
  // since argv[2] is only passed on after "help".
  if (IsHelp(first) || first == "help") return PrintHelp(argc > 2 && first == "help" ? argv[2] : "");
  if (first == "--version") {
    std::cout << "vantorel " << kVersion << "\n";
    return 0;
  }
  // -1 tells the caller to run the command itself.
  if (IsCommand(first)) return -1;
  // A word starting with a dash gets no suggestion.
  if (!first.empty() && first[0] == '-') return Mistake("", "'" + std::string(first) + "' is no command");
  std::string near;
  for (const Command& c : kCommands)
    if (Distance(first, c.name) <= 2) near = std::string(c.name);
  return Mistake("", "no command '" + std::string(first) + "'" + (near.empty() ? "" : "; did you mean " + near + "?"));
}

}  // namespace vantorel::cli
