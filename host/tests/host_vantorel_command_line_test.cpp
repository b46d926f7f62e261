// vantorel as a person meets it: --help answers every command with its own usage and exit 0,
// a mistake says what was wrong with exit 2, and an output path is never replaced unless it
// is a regular file or nothing yet (a link is followed, a pipe or a device written through).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <kx2test/TempFiles.h>
#include <kx2test/VantorelRun.h>

#include "shell_run.h"

namespace host_vantorel_command_line_test {
namespace {

namespace fs = std::filesystem;
using hosttest::Has;
using hosttest::Outcome;
using hosttest::RunShell;

const std::string kVantorel = "'" KX2_BIN_DIR "/vantorel'";

// vantorel run in `folder` with the shell words `args`.
Outcome Vantorel(const fs::path& folder, const std::string& args) { return RunShell(folder, kVantorel + " " + args); }

mode_t TypeOf(const fs::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// A map of two topics: rendered in a moment, its PNG fits in a pipe's buffer.
void WriteSmallMap(const fs::path& file) {
  std::ofstream(file) << "<map version=\"1.0.1\"><node TEXT=\"Trip\"><node TEXT=\"Train\"/></node></map>\n";
}

TEST(VantorelCommandLine, HelpAndMistakes) {
  kx2test::TempFolder folder("vantorel-cli");
  WriteSmallMap(folder.path / "m.mm");
  std::ofstream(folder.path / "broken.mm") << "<map version=\"1.0.1\"><node TEXT=\"Trip\"></map>\n";
  fs::create_directory(folder.path / "folder");
  const struct {
    const char* args;
    int exit;
    const char* says;     // on standard output for exit 0, on standard error otherwise
    const char* saysNot;  // nowhere in what it prints
  } cases[] = {
      {"--help", 0, "usage: vantorel filters", nullptr},
      {"-h", 0, "vantorel skin-demo -o FILE.png", nullptr},
      {"help render", 0, "--dpi N", "vantorel import"},
      {"--version", 0, "vantorel 0.", "usage"},
      {"render --help", 0, "usage: vantorel render FILE", "vantorel import"},
      {"import -h", 0, "usage: vantorel import FILE", "vantorel render"},
      {"filters --help", 0, "usage: vantorel filters", "vantorel render"},
      {"type --help", 0, "usage: vantorel type SCRIPT", "vantorel render"},
      {"collab --help", 0, "\"reason\"", "vantorel render"},
      {"file-dialog --help", 0, "usage: vantorel file-dialog", "vantorel render"},
      {"skin-make --help", 0, "usage: vantorel skin-make DIR", "vantorel render"},
      {"skin-demo --help", 0, "usage: vantorel skin-demo", "vantorel render"},
      {"", 2, "no command given", nullptr},
      {"rendr m.mm", 2, "no command 'rendr'; did you mean render?", nullptr},
      {"--verbose", 2, "'--verbose' is no command", nullptr},
      {"render m.mm", 2, "no -o OUT.png given", nullptr},
      {"render m.mm -o", 2, "-o needs a file name", nullptr},
      {"render m.mm -o x.png --dpi 5", 2, "--dpi takes a number from 24 to 1200, not '5'", nullptr},
      {"render m.mm m.mm -o x.png", 2, "a second map 'm.mm'", nullptr},
      {"render -o x.png", 2, "no map file given", nullptr},
      {"import", 2, "vantorel import: no map file given", nullptr},
      {"import m.mm --bogus", 2, "no option --bogus", nullptr},
      {"filters m.mm", 2, "filters takes no file", nullptr},
      {"collab m.mm", 2, "no --user ADDRESS given", nullptr},
      {"collab m.mm --user ann", 2, "an address with '@'", nullptr},
      {"type", 2, "no script file given", nullptr},
      {"skin-demo --menu x -o a.png", 2, "--menu takes a number", nullptr},
      {"skin-make", 2, "no folder given", nullptr},
      {"file-dialog --state x", 2, "--state takes a number", nullptr},
      // Outputs refused before anything is imported or written.
      {"render m.mm -o m.jpg", 2, "writes PNG (.png) or SVG (.svg) files", nullptr},
      {"render m.mm -o none/x.png", 2, "the folder none does not exist", nullptr},
      {"render m.mm -o folder", 2, "it is a folder", nullptr},
      {"render m.mm -o a.png --svg b.png", 2, "two PNG pictures asked for", nullptr},
      {"render m.mm -o x.png --svg none/x.svg", 2, "the folder none does not exist", nullptr},
      // The reader's complaint about a broken map, from the command and never again from the
      // plug-in's message box.
      {"import broken.mm", 1, "broken.mm: Premature end of data in tag map", nullptr},
      {"render broken.mm -o x.png", 1, "broken.mm: Premature end of data in tag map", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome run = Vantorel(folder.path, c.args);
    EXPECT_EQ(run.exit, c.exit) << run.out << run.err;
    EXPECT_TRUE(Has(c.exit == 0 ? run.out : run.err, c.says)) << run.out << run.err;
    if (c.exit == 0) {
      EXPECT_EQ(run.err, "");
    } else {
      // A mistake is said once.
      const std::string said = c.says;
      const std::string reason = said.substr(said.find(": ") == std::string::npos ? 0 : said.find(": ") + 2);
      const std::string all = run.out + run.err;
      EXPECT_EQ(all.find(reason), all.rfind(reason)) << all;
    }
    if (c.saysNot) {
      EXPECT_FALSE(Has(run.out + run.err, c.saysNot)) << run.out << run.err;
    }
  }
  EXPECT_EQ(TypeOf(folder.path / "folder"), S_IFDIR);
  for (const char* name : {"m.jpg", "x.png", "a.png", "b.png", "none"})
    EXPECT_FALSE(fs::exists(folder.path / name)) << name;
}

// vantorel's picture as it comes out of the pipe `pipe` of the folder, read by a reader that
// gives up at a deadline should nothing ever open the pipe for writing.
Outcome RenderIntoPipe(const fs::path& folder, const std::string& options, std::string* got) {
  const Outcome run = RunShell(folder, "timeout 20 cat pipe > from-pipe.bin & " + kVantorel + " render m.mm " +
                                           options + "; code=$?; wait; (exit $code)");
  *got = kx2test::ReadWholeFile((folder / "from-pipe.bin").string());
  return run;
}

TEST(VantorelCommandLine, OutputsAreReplacedOnlyWhenRegularFiles) {
  kx2test::TempFolder folder("vantorel-out");
  const fs::path& f = folder.path;
  WriteSmallMap(f / "m.mm");

  // A file already there is replaced whole; the extension chooses the format.
  std::ofstream(f / "old.png") << "old";
  Outcome run = Vantorel(f, "render m.mm -o old.png");
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(kx2test::ReadWholeFile((f / "old.png").string()).substr(1, 3), "PNG");
  run = Vantorel(f, "render m.mm -o pic.svg");
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_TRUE(Has(kx2test::ReadWholeFile((f / "pic.svg").string()), "<svg"));

  // A link in the folder: followed, and left a link.
  std::ofstream(f / "target.png") << "old";
  fs::create_symlink("target.png", f / "link.png");
  run = Vantorel(f, "render m.mm -o link.png");
  ASSERT_EQ(run.exit, 0) << run.err;
  ASSERT_EQ(TypeOf(f / "link.png"), S_IFLNK) << "the link must stay a link";
  EXPECT_EQ(kx2test::ReadWholeFile((f / "target.png").string()).substr(1, 3), "PNG");

  // A pipe in the folder: written through in the option's format, and left a pipe.
  ASSERT_EQ(mkfifo((f / "pipe").c_str(), 0600), 0);
  std::string got;
  run = RenderIntoPipe(f, "-o pipe", &got);
  ASSERT_EQ(run.exit, 0) << run.err;
  ASSERT_EQ(TypeOf(f / "pipe"), S_IFIFO) << "the pipe must stay a pipe";
  EXPECT_EQ(got.substr(1, 3), "PNG");
  run = RenderIntoPipe(f, "--svg pipe", &got);
  ASSERT_EQ(run.exit, 0) << run.err;
  ASSERT_EQ(TypeOf(f / "pipe"), S_IFIFO);
  EXPECT_TRUE(Has(got, "<svg")) << "--svg on a pipe writes SVG";

  // Only now, with a link and a pipe of the test's own known to come through, links to the
  // system's devices: a writer that replaced its target would replace the link here first.
  ASSERT_EQ(TypeOf("/dev/null"), S_IFCHR);
  fs::create_symlink("/dev/null", f / "null.png");
  run = Vantorel(f, "render m.mm -o null.png");
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(TypeOf(f / "null.png"), S_IFLNK);
  EXPECT_EQ(TypeOf("/dev/null"), S_IFCHR) << "/dev/null must stay a device";
  if (TypeOf("/dev/full") == S_IFCHR) {
    // An SVG that cannot be written leaves no PNG behind.
    fs::create_symlink("/dev/full", f / "full.svg");
    run = Vantorel(f, "render m.mm -o after-full.png --svg full.svg");
    EXPECT_EQ(run.exit, 2) << run.out << run.err;
    EXPECT_TRUE(Has(run.err, "full.svg: cannot be written: the disk or device is full")) << run.err;
    EXPECT_FALSE(fs::exists(f / "after-full.png"));
    EXPECT_EQ(TypeOf("/dev/full"), S_IFCHR) << "/dev/full must stay a device";
  }
}

}  // namespace
}  // namespace host_vantorel_command_line_test
