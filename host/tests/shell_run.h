// A shell script run by a test in a folder, with its standard output and error kept apart.
#pragma once

#include <filesystem>
#include <string>

#include <kx2test/CommandOutput.h>
#include <kx2test/VantorelRun.h>

namespace hosttest {

struct Outcome {
  int exit = -1;  // the exit code of the script's last command; -1 when no shell ran
  std::string out, err;
};

inline Outcome RunShell(const std::filesystem::path& folder, const std::string& script) {
  const std::string err = (folder / "stderr.txt").string();
  const std::string command = "cd '" + folder.string() + "' && { " + script + "; } 2>'" + err + "'; echo \"exit $?\"";
  Outcome outcome;
  std::string out;
  if (!kx2test::ReadCommandOutput(command, out)) return outcome;
  const size_t at = out.rfind("exit ");
  outcome.exit = std::stoi(out.substr(at + 5));
  outcome.out = out.substr(0, at);
  outcome.err = kx2test::ReadWholeFile(err);
  std::filesystem::remove(err);
  return outcome;
}

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace hosttest
