// What vantorel and each of its commands take, as `--help` shows it, and how a mistake on
// the command line is answered: what was wrong, then the usage, on standard error, exit 2.
#pragma once

#include <string>
#include <string_view>

namespace vantorel::cli {

inline constexpr int kExitMistake = 2;

// True for a request for help: --help or -h.
[[nodiscard]] bool IsHelp(std::string_view arg);
// True when `name` is one of the commands.
[[nodiscard]] bool IsCommand(std::string_view name);
// The usage of `command` and what each of its options does (every command's usage lines for
// an empty name), on standard output; returns 0.
int PrintHelp(std::string_view command);
// "vantorel COMMAND: WHAT" and the command's usage lines (every command's for an empty
// name), on standard error; returns kExitMistake.
int Mistake(std::string_view command, const std::string& what);
// Whatever the first word of the command line is, when it is not a command to run: help,
// the version, or what was wrong. -1 when it is a command.
int AnswerFirstWord(int argc, char** argv);

// Walks a command's arguments, after its name, and keeps what was wrong with them.
class ArgWalk {
 public:
  ArgWalk(int argc, char** argv) : argc_(argc), argv_(argv) {}
  // True when --help or -h stands anywhere among the arguments.
  [[nodiscard]] bool AsksHelp() const;
  [[nodiscard]] bool More() const { return next_ < argc_; }
  std::string Take() { return argv_[next_++]; }
  // The value after `option` (just taken); false, with the mistake kept, when none follows.
  [[nodiscard]] bool ValueOf(const std::string& option, const char* what, std::string* out);
  // The value after `option` as a whole number from `lowest` to `highest`.
  [[nodiscard]] bool NumberOf(const std::string& option, long lowest, long highest, long* out);

  std::string mistake;  // empty while every argument was right

 private:
  int argc_;
  char** argv_;
  int next_ = 2;
};

}  // namespace vantorel::cli
