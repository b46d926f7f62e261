// SHFileOperationW: copies, moves, deletes and renames of files and folders, wildcards,
// collisions answered without any user interface, the trash, and links.
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "shellx_test_support.h"
#include "win/shell.h"

namespace shellx_fileop_test {

namespace {

// Drives SHFileOperationW against a scratch tree under root_ and checks the files left on disk
// afterwards. Fill rebuilds the same four files, Run fills an SHFILEOPSTRUCTW and makes the call,
// and Expect compares each listed path with a wanted content, kFolder or kAbsent. The table test
// restores the tree before each row, applies the row's read-only marks, then runs and checks; the
// other tests cover name mappings, the trash, symbolic links and a move between file systems. Each
// row depends on Fill running first, so no row sees what an earlier one left.
const std::string kFolder = "<folder>";
// These are markers, not contents: Expect tests for both strings before comparing content, so a
// file whose text equals either marker cannot be checked by content.
const std::string kAbsent = "<absent>";
// Neither flag answers a collision, so the first table row still ends in ERROR_CANCELLED; only
// adding FOF_NOCONFIRMATION makes the same copy replace.
constexpr FILEOP_FLAGS kQuiet = FOF_SILENT | FOF_NOERRORUI;

// One row of the table: the function code, source and target lists, flags, the wanted return value
// and the paths to check; readOnly defaults to empty so most rows can leave it out.
struct FileOpCase {
  const char* name;
  UINT func;
  std::u16string from;  // built with List
  std::u16string to;
  FILEOP_FLAGS flags;
  int result;
  // Checked in order by Expect; an empty list leaves only the return value and the two struct
  // fields to check.
  std::vector<std::pair<std::string, std::string>> expect;  // path -> content, kFolder or kAbsent
  std::vector<std::string> readOnly = {};                   // made read-only before the call
};

class ShellFileOp : public ShellTest {
 protected:
  // The base set-up has to run first, because Fill works inside root_.
  void SetUp() override {
    ShellTest::SetUp();
    Fill();
  }
  // src\a.txt "A", src\b.log "B", src\sub\c.txt "C", dst\a.txt "old"; nothing else.
  void Fill() {
    namespace fs = std::filesystem;
    // Errors land in ec and are ignored, so a missing or half-removed entry does not stop the
    // rebuild.
    std::error_code ec;
    // Every top-level entry except the desktop folder is removed, so the desktop folder survives
    // from case to case.
    for (auto& e : fs::directory_iterator(root_, ec))
      if (e.path().filename() != "desktop") {
        // Owner permissions are added to the entry and everything below it first, because rows
        // mark files and folders read-only (one marks src/sub), and a folder without write
        // permission would stop remove_all from deleting what is inside it.
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto& f : fs::recursive_directory_iterator(e.path(), ec))
          fs::permissions(f.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(e.path(), ec);
      }
    // src gets two files and a subfolder, and dst already has an a.txt whose content "old" tells a
    // kept target from a replaced one.
    Put("src/a.txt", "A");
    Put("src/b.log", "B");
    Put("src/sub/c.txt", "C");
    Put("dst/a.txt", "old");
  }
  // Returns SHFileOperationW's result; when op is given the call writes into the caller's struct,
  // so fAnyOperationsAborted and hNameMappings can be read afterwards.
  int Run(UINT func, const std::u16string& from, const std::u16string& to, FILEOP_FLAGS flags,
          SHFILEOPSTRUCTW* op = nullptr) {
    SHFILEOPSTRUCTW local{};
    SHFILEOPSTRUCTW& o = op ? *op : local;
    o.wFunc = func;
    o.pFrom = from.c_str();
    // An empty target becomes a null pTo: this is how delete rows pass no destination, and how the
    // "no destination" copy row gets DE_INVALIDFILES.
    o.pTo = to.empty() ? nullptr : to.c_str();
    o.fFlags = flags;
    o.fAnyOperationsAborted = TRUE;  // a call that is not cancelled clears it
    return SHFileOperationW(&o);
  }
  // Each failure is reported with the case name and path so the failing table row can be found
  // from the log.
  void Expect(const std::vector<std::pair<std::string, std::string>>& expect, const char* name) {
    for (const auto& [path, want] : expect) {
      // symlink_status does not follow links, so a dangling link still counts as present; the
      // check passes only when nothing at all exists at the path.
      if (want == kAbsent)
        EXPECT_FALSE(std::filesystem::symlink_status(Posix(path)).type() != std::filesystem::file_type::not_found)
            << name << ": " << path;
      else if (want == kFolder)
        EXPECT_TRUE(IsFolder(path)) << name << ": " << path;
      else
        EXPECT_EQ(Get(path), want) << name << ": " << path;
    }
  }
};

TEST_F(ShellFileOp, TableOfOperations) {
  // Every row starts from the tree Fill builds. Example: "a read-only target is replaced too"
  // marks dst/a.txt read-only, copies src/a.txt into dst with only FOF_NOCONFIRMATION, wants 0,
  // and then wants dst/a.txt to read "A". Rows wanting an error often also list a path that must
  // stay absent, such as out or new, to show nothing was done before the failure.
  const FileOpCase cases[] = {
      // Copies.
      {"collision is not answered yes",
       FO_COPY,
       List({u"C:\\src\\a.txt"}),
       List({u"C:\\dst"}),
       kQuiet,
       ERROR_CANCELLED,
       {{"dst/a.txt", "old"}}},
      {"collision with NOCONFIRMATION replaces",
       FO_COPY,
       List({u"C:\\src\\a.txt"}),
       List({u"C:\\dst"}),
       kQuiet | FOF_NOCONFIRMATION,
       0,
       {{"dst/a.txt", "A"}, {"src/a.txt", "A"}}},
      {"a read-only target is replaced too",
       FO_COPY,
       List({u"C:\\src\\a.txt"}),
       List({u"C:\\dst"}),
       FOF_NOCONFIRMATION,
       0,
       {{"dst/a.txt", "A"}},
       {"dst/a.txt"}},
      {"collision with RENAMEONCOLLISION",
       FO_COPY,
       List({u"C:\\src\\a.txt"}),
       List({u"C:\\dst"}),
       kQuiet | FOF_RENAMEONCOLLISION,
       0,
       {{"dst/a.txt", "old"}, {"dst/a (2).txt", "A"}}},
      {"a folder with everything below it",
       FO_COPY,
       List({u"C:\\src"}),
       List({u"C:\\dst"}),
       kQuiet,
       0,
       {{"dst/src/a.txt", "A"}, {"dst/src/sub/c.txt", "C"}, {"src/sub/c.txt", "C"}}},
      {"NORECURSION takes the files only",
       FO_COPY,
       List({u"C:\\src"}),
       List({u"C:\\dst"}),
       FOF_NORECURSION,
       0,
       {{"dst/src/a.txt", "A"}, {"dst/src/sub", kAbsent}}},
      {"a wildcard into a folder that is made",
       FO_COPY,
       List({u"C:\\src\\*.txt"}),
       List({u"C:\\new"}),
       kQuiet,
       0,
       {{"new/a.txt", "A"}, {"new/b.log", kAbsent}}},
      {"FILESONLY leaves matching folders",
       FO_COPY,
       List({u"C:\\src\\*"}),
       List({u"C:\\new"}),
       FOF_FILESONLY,
       0,
       {{"new/a.txt", "A"}, {"new/b.log", "B"}, {"new/sub", kAbsent}}},
      {"a wildcard matching nothing", FO_COPY, List({u"C:\\src\\*.zzz"}), List({u"C:\\new"}), 0, 0, {{"new", kAbsent}}},
      {"one file to a new name in new folders",
       FO_COPY,
       List({u"C:\\src\\a.txt"}),
       List({u"C:\\deep\\x\\renamed.txt"}),
       kQuiet,
       0,
       {{"deep/x/renamed.txt", "A"}}},
      {"several items into a new folder",
       FO_COPY,
       List({u"C:\\src\\a.txt", u"C:\\src\\sub"}),
       List({u"C:\\two"}),
       0,
       0,
       {{"two/a.txt", "A"}, {"two/sub/c.txt", "C"}}},
      {"MULTIDESTFILES pairs the names",
       FO_COPY,
       List({u"C:\\src\\a.txt", u"C:\\src\\b.log"}),
       List({u"C:\\m1.txt", u"C:\\m2.txt"}),
       FOF_MULTIDESTFILES,
       0,
       {{"m1.txt", "A"}, {"m2.txt", "B"}}},
      {"MULTIDESTFILES with too few names",
       FO_COPY,
       List({u"C:\\src\\a.txt", u"C:\\src\\b.log"}),
       List({u"C:\\m1.txt"}),
       FOF_MULTIDESTFILES,
       DE_MANYDEST,
       {{"m1.txt", kAbsent}}},
      {"a missing item stops everything before it starts",
       FO_COPY,
       List({u"C:\\src\\a.txt", u"C:\\src\\nope"}),
       List({u"C:\\out"}),
       0,
       ERROR_FILE_NOT_FOUND,
       {{"out", kAbsent}}},
      {"a folder into its own subtree",
       FO_COPY,
       List({u"C:\\src"}),
       List({u"C:\\src\\sub"}),
       0,
       DE_DESTSUBTREE,
       {{"src/sub/src", kAbsent}}},
      {"a file onto itself",
       FO_COPY,
       List({u"C:\\src\\a.txt"}),
       List({u"C:\\src"}),
       0,
       DE_SAMEFILE,
       {{"src/a.txt", "A"}}},
      {"a file onto itself with RENAMEONCOLLISION",
       FO_COPY,
       List({u"C:\\src\\a.txt"}),
       List({u"C:\\src"}),
       FOF_RENAMEONCOLLISION,
       0,
       {{"src/a (2).txt", "A"}}},
      {"a folder onto a file",
       FO_COPY,
       List({u"C:\\src\\sub"}),
       List({u"C:\\dst\\a.txt"}),
       FOF_NOCONFIRMATION,
       DE_FLDDESTISFILE,
       {{"dst/a.txt", "old"}}},
      {"no destination", FO_COPY, List({u"C:\\src\\a.txt"}), u"", 0, DE_INVALIDFILES, {}},
      // Moves.
      {"a file to a new name",
       FO_MOVE,
       List({u"C:\\src\\a.txt"}),
       List({u"C:\\moved.txt"}),
       0,
       0,
       {{"moved.txt", "A"}, {"src/a.txt", kAbsent}}},
      {"contents merge into a folder",
       FO_MOVE,
       List({u"C:\\src\\*"}),
       List({u"C:\\dst"}),
       FOF_NOCONFIRMATION,
       0,
       {{"dst/a.txt", "A"}, {"dst/b.log", "B"}, {"dst/sub/c.txt", "C"}, {"src", kFolder}, {"src/a.txt", kAbsent}}},
      {"a move that would replace is cancelled",
       FO_MOVE,
       List({u"C:\\src\\a.txt"}),
       List({u"C:\\dst"}),
       0,
       ERROR_CANCELLED,
       {{"src/a.txt", "A"}, {"dst/a.txt", "old"}}},
      {"a folder into its own subtree",
       FO_MOVE,
       List({u"C:\\src"}),
       List({u"C:\\src\\sub"}),
       0,
       DE_DESTSUBTREE,
       {{"src/a.txt", "A"}}},
      // Deletes.
      {"a folder with everything below it", FO_DELETE, List({u"C:\\src"}), u"", kQuiet, 0, {{"src", kAbsent}}},
      {"a read-only file is not deleted unasked",
       FO_DELETE,
       List({u"C:\\src"}),
       u"",
       kQuiet,
       ERROR_CANCELLED,
       {{"src/b.log", "B"}},
       {"src/b.log"}},
      {"a read-only file with NOCONFIRMATION",
       FO_DELETE,
       List({u"C:\\src"}),
       u"",
       FOF_NOCONFIRMATION,
       0,
       {{"src", kAbsent}},
       {"src/b.log", "src/sub"}},
      {"a wildcard", FO_DELETE, List({u"C:\\src\\*.txt"}), u"", 0, 0, {{"src/a.txt", kAbsent}, {"src/b.log", "B"}}},
      {"a drive root never", FO_DELETE, List({u"C:\\"}), u"", FOF_NOCONFIRMATION, DE_ROOTDIR, {{"src/a.txt", "A"}}},
      {"a missing item", FO_DELETE, List({u"C:\\nope"}), u"", 0, ERROR_FILE_NOT_FOUND, {}},
      // Renames.
      {"a bare new name stays in the folder",
       FO_RENAME,
       List({u"C:\\src\\a.txt"}),
       List({u"z.txt"}),
       0,
       0,
       {{"src/z.txt", "A"}, {"src/a.txt", kAbsent}}},
      {"a change of case only",
       FO_RENAME,
       List({u"C:\\src\\a.txt"}),
       List({u"A.TXT"}),
       0,
       0,
       {{"src/A.TXT", "A"}, {"src/a.txt", kAbsent}}},
      {"into another folder",
       FO_RENAME,
       List({u"C:\\src\\a.txt"}),
       List({u"C:\\dst\\z.txt"}),
       0,
       DE_DIFFDIR,
       {{"src/a.txt", "A"}}},
      {"onto an existing name",
       FO_RENAME,
       List({u"C:\\src\\a.txt"}),
       List({u"b.log"}),
       FOF_NOCONFIRMATION,
       ERROR_ALREADY_EXISTS,
       {{"src/b.log", "B"}}},
      {"two items at once",
       FO_RENAME,
       List({u"C:\\src\\a.txt", u"C:\\src\\b.log"}),
       List({u"z"}),
       0,
       DE_MANYSRC1DEST,
       {}},
      {"an unknown function", 9, List({u"C:\\src\\a.txt"}), u"", 0, ERROR_INVALID_PARAMETER, {{"src/a.txt", "A"}}},
  };
  // Fill runs again for every row, after the one in SetUp, so deletes, moves and renames cannot
  // leak into the next row; the read-only marks come after it because Fill clears them.
  for (const FileOpCase& c : cases) {
    Fill();
    for (const std::string& rel : c.readOnly) MakeReadOnly(rel);
    // A fresh struct per row, handed to Run so its fields can be read back.
    SHFILEOPSTRUCTW op{};
    EXPECT_EQ(Run(c.func, c.from, c.to, c.flags, &op), c.result) << c.name;
    // Only a cancelled call may leave the flag set; for any other result, success or error, the
    // preset TRUE must have been cleared.
    EXPECT_EQ(op.fAnyOperationsAborted, c.result == ERROR_CANCELLED) << c.name;
    // No row asks for FOF_WANTMAPPINGHANDLE, so no mapping handle may come back, not even from the
    // RENAMEONCOLLISION rows.
    EXPECT_EQ(op.hNameMappings, nullptr) << c.name;
    Expect(c.expect, c.name);
  }
}

TEST_F(ShellFileOp, NameMappingsListTheRenamedItems) {
  SHFILEOPSTRUCTW op{};
  // Both files go into dst with renaming on collision; only a.txt meets an existing name, so the
  // list holds one entry.
  ASSERT_EQ(Run(FO_COPY, List({u"C:\\src\\a.txt", u"C:\\src\\b.log"}), List({u"C:\\dst"}),
                FOF_RENAMEONCOLLISION | FOF_WANTMAPPINGHANDLE, &op),
            0);
  ASSERT_NE(op.hNameMappings, nullptr);
  auto* header = static_cast<SHNAMEMAPPINGHEADERW*>(op.hNameMappings);
  ASSERT_EQ(header->cNumOfMappings, 1u);  // b.log had no namesake
  // The old path is the colliding target name in dst, not the source path in src.
  EXPECT_EQ(std::u16string(header->lpNM[0].pszOldPath), u"C:\\dst\\a.txt");
  EXPECT_EQ(std::u16string(header->lpNM[0].pszNewPath), u"C:\\dst\\a (2).txt");
  // The count is the characters of "C:\dst\a (2).txt" without its terminator: 16.
  EXPECT_EQ(header->lpNM[0].cchNewPath, 16);
  // The mapping list is released before the last check; b.log was copied under its own name.
  SHFreeNameMappings(op.hNameMappings);
  EXPECT_EQ(Get("dst/b.log"), "B");
}

TEST_F(ShellFileOp, AllowUndoMovesToTheTrash) {
  // A space in the name lets the trash record be checked for percent-encoding.
  Put("src/my file.txt", "M");
  ASSERT_EQ(Run(FO_DELETE, List({u"C:\\src\\my file.txt", u"C:\\src\\sub"}), u"", FOF_ALLOWUNDO), 0);
  EXPECT_FALSE(Exists("src/my file.txt"));
  // Deleted items land under data/Trash in root_: the item itself in files, a .trashinfo record
  // per item in info; a folder arrives with its subtree.
  EXPECT_EQ(Get("data/Trash/files/my file.txt"), "M");
  EXPECT_EQ(Get("data/Trash/files/sub/c.txt"), "C");
  std::string info = Get("data/Trash/info/my file.txt.trashinfo");
  // rfind from position 0 is a prefix test: the record must begin with the header line followed by
  // Path=.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
  // The space is stored as %20, and the deletion date starts on the line right after the path.
  EXPECT_NE(info.find("/src/my%20file.txt\nDeletionDate="), std::string::npos) << info;

  // A second item of the same name gets a name of its own in the trash.
  Put("src/my file.txt", "N");
  ASSERT_EQ(Run(FO_DELETE, List({u"C:\\src\\my file.txt"}), u"", FOF_ALLOWUNDO), 0);
  // The second item of the same name gets ".2" before its extension, so the first one's "M" is not
  // overwritten.
  EXPECT_EQ(Get("data/Trash/files/my file.2.txt"), "N");
  EXPECT_TRUE(Exists("data/Trash/info/my file.2.txt.trashinfo"));

  // The folder that holds the trash cannot go into it.
  EXPECT_EQ(Run(FO_DELETE, List({u"C:\\data"}), u"", FOF_ALLOWUNDO), DE_DESTSUBTREE);
  // The refused delete leaves the trash content from earlier as it was.
  EXPECT_EQ(Get("data/Trash/files/my file.txt"), "M");
}

TEST_F(ShellFileOp, LinksAreDeletedButNeverFollowed) {
  Put("outside/keep.txt", "K");
  // src/link points at a folder outside src that holds keep.txt.
  ASSERT_EQ(symlink(Posix("outside").c_str(), Posix("src/link").c_str()), 0);
  ASSERT_EQ(Run(FO_DELETE, List({u"C:\\src"}), u"", FOF_NOCONFIRMATION), 0);
  // The delete removes the link along with src, while the folder it pointed at keeps its file.
  EXPECT_FALSE(Exists("src"));
  EXPECT_EQ(Get("outside/keep.txt"), "K");
}

TEST_F(ShellFileOp, ACopyStopsAtALinkBackToItsOwnFolder) {
  // src/sub/loop points back at src, so following it while copying would descend without end.
  ASSERT_EQ(symlink(Posix("src").c_str(), Posix("src/sub/loop").c_str()), 0);
  EXPECT_EQ(Run(FO_COPY, List({u"C:\\src"}), List({u"C:\\copy"}), FOF_NOCONFIRMATION), ERROR_CANT_RESOLVE_FILENAME);
  // No level below the link was copied before the call gave up.
  EXPECT_FALSE(Exists("copy/src/sub/loop/sub"));
}

TEST_F(ShellFileOp, FoldersMoveAcrossFileSystems) {
  struct stat tmp, shm;
  // Device numbers are compared: the test only means something when /dev/shm and root_ lie on
  // different file systems, so it is skipped when they match or either stat fails.
  if (stat("/dev/shm", &shm) != 0 || stat(root_.c_str(), &tmp) != 0 || tmp.st_dev == shm.st_dev)
    GTEST_SKIP() << "needs /dev/shm on a file system apart from the temporary folder";
  char pattern[] = "/dev/shm/kx2_shell_XXXXXX";
  // mkdtemp fills in the XXXXXX of pattern in place and creates the folder.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string other = pattern;
  setenv("KX2_DRIVES", ("C=" + root_ + ";D=" + other).c_str(), 1);
  // A move between devices cannot be a single rename; the read-only file inside the folder must
  // not stop it.
  MakeReadOnly("src/b.log");
  EXPECT_EQ(Run(FO_MOVE, List({u"C:\\src"}), List({u"D:\\"}), 0), 0);
  EXPECT_FALSE(Exists("src"));
  EXPECT_TRUE(std::filesystem::exists(other + "/src/sub/c.txt"));
  std::error_code ec;
  // The moved file is still read-only, so write permission is added back before remove_all clears
  // the temporary folder.
  std::filesystem::permissions(other + "/src/b.log", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(other, ec);
}

}  // namespace

}  // namespace shellx_fileop_test
