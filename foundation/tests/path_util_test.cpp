// Path variables: registration, expansion both ways, and the name helpers.
#include <gtest/gtest.h>

#include <string>

#include <basalt/error.h>
#include <basalt/path_util.h>

namespace path_util_test {

using Basalt::Error::BaseError;
using Basalt::Util::PathUtil;

namespace {

// Both helpers expand into a MAX_PATH buffer and return what was written, which is empty when the
// call refuses.
std::u16string Absolute(const char16_t* path) {
  char16_t out[MAX_PATH];
  PathUtil::_PathToAbsolute(path, out);
  return out;
}

std::u16string Relative(const char16_t* path) {
  char16_t out[MAX_PATH];
  PathUtil::_PathToRelative(path, out);
  return out;
}

// A table of known variables, replaced by the start-up table again afterwards.
class PathVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    PathUtil::_CleanPath();
    // Only App and Temp are known, so any other name is unknown. The error is cleared so each test
    // reads its own code.
    PathUtil::_RegisterPath(u"App", u"C:\\P\\X");
    PathUtil::_RegisterPath(u"Temp", u"C:\\Users\\me\\Temp");
    BaseError::_ClearError();
  }
  void TearDown() override {
    PathUtil::_CleanPath();
    PathUtil::_InitPath();
  }
};

TEST_F(PathVariables, Expansion) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"${Temp}\\a", u"C:\\Users\\me\\Temp\\a"},
      {u"${temp}\\a", u"C:\\Users\\me\\Temp\\a"},  // names fold ASCII case
      {u"x${App}y${Temp}", u"xC:\\P\\XyC:\\Users\\me\\Temp"},
      {u"plain\\path", u"plain\\path"},
      {u"", u""},
  };
  // Trace for the third case: x, then App's value, then y, then Temp's value, with each ${...}
  // replaced in place.
  for (const Case& c : cases) EXPECT_EQ(Absolute(c.in), c.out);
}

TEST_F(PathVariables, UnknownOrUnclosedReferencesFail) {
  // Expanding to "\file" would silently point at a drive root: the result is empty and the
  // thread's record says why.
  for (const char16_t* in : {u"${Nope}\\file", u"x${Nope}y", u"a${Temp", u"abc${"}) {
    // Each input is either an unknown name or a ${ with no closing brace, and each gives error 10.
    BaseError::_ClearError();
    EXPECT_EQ(Absolute(in), u"");
    EXPECT_EQ(BaseError::_GetError(), 10u);
  }
}

TEST_F(PathVariables, ResultsThatDoNotFitAreRefused) {
  // The folder is 3 + 250 = 253 units. Adding \0123456789 makes 264, over the 259 a MAX_PATH
  // buffer holds, while \01234 makes exactly 259.
  std::u16string folder = u"C:\\" + std::u16string(250, u'f');
  ASSERT_EQ(PathUtil::_RegisterPath(u"Long", folder.c_str()), 1);
  EXPECT_EQ(Absolute(u"${Long}\\0123456789"), u"");
  EXPECT_EQ(BaseError::_GetError(), 10u);
  EXPECT_EQ(Absolute(u"${Long}\\01234"), folder + u"\\01234");  // 259 units still fit

  // The relative form grows by the braces; one that would not fit stays empty.
  std::u16string deep = u"C:\\P\\X" + std::u16string(256, u'd');
  // The input is 6 + 256 = 262 units, and its ${App} form is just as long, more than 259, so
  // nothing is written.
  EXPECT_EQ(Relative(deep.c_str()), u"");
}

TEST_F(PathVariables, RelativeForm) {
  // Matching is by case-folded prefix, so C:\P\XY matches App's C:\P\X. A path under no variable
  // gives an empty result.
  EXPECT_EQ(Relative(u"C:\\P\\XY\\a"), u"${App}Y\\a");  // no separator boundary needed
  EXPECT_EQ(Relative(u"c:\\users\\ME\\temp\\f.tmp"), u"${Temp}\\f.tmp");
  EXPECT_EQ(Relative(u"D:\\elsewhere"), u"");
}

TEST_F(PathVariables, Registration) {
  // Names match without case, so TEMP is the registered Temp and is refused. Empty and null names
  // are refused too.
  EXPECT_EQ(PathUtil::_RegisterPath(u"TEMP", u"D:\\other"), 0);  // the first value stays
  EXPECT_EQ(Absolute(u"${Temp}"), u"C:\\Users\\me\\Temp");
  EXPECT_EQ(PathUtil::_RegisterPath(u"", u"D:\\x"), 0);
  EXPECT_EQ(PathUtil::_RegisterPath(nullptr, u"D:\\x"), 0);

  // Names are cut to 15 units and compared cut.
  EXPECT_EQ(PathUtil::_RegisterPath(u"ABCDEFGHIJKLMNOPQ", u"D:\\n"), 1);
  // The 17-unit name is stored as its first 15 units, ABCDEFGHIJKLMNO, and looked up the same way.
  EXPECT_EQ(PathUtil::_IsRegisterPath(u"abcdefghijklmno"), 1);
  EXPECT_EQ(Absolute(u"${ABCDEFGHIJKLMNO}"), u"D:\\n");

  // Removal folds case as well; the second call finds nothing and returns 0.
  EXPECT_EQ(PathUtil::_UnregisterPath(u"app"), 1);
  EXPECT_EQ(PathUtil::_UnregisterPath(u"app"), 0);
  EXPECT_EQ(PathUtil::_IsRegisterPath(u"App"), 0);
  EXPECT_EQ(Absolute(u"${Temp}\\z"), u"C:\\Users\\me\\Temp\\z");  // the others keep their order
}

TEST(PathTable, WithoutATableTextIsCopiedAsItStands) {
  PathUtil::_CleanPath();
  // With no table, expansion copies the text unchanged and the relative form is empty.
  EXPECT_EQ(Absolute(u"${Temp}\\a"), u"${Temp}\\a");
  EXPECT_EQ(Relative(u"C:\\a"), u"");
  PathUtil::_InitPath();
}

TEST(PathNames, BackSlashes) {
  struct Case {
    const char16_t* in;
    const char16_t* appended;
    const char16_t* removed;
  } cases[] = {
      {u"C:\\", u"C:\\", u"C:\\"},        {u"\\", u"\\", u"\\"}, {u"C:\\a\\", u"C:\\a\\", u"C:\\a"},
      {u"C:\\a/", u"C:\\a/\\", u"C:\\a"}, {u"", u"", u""},       {u"a", u"a\\", u"a"},
  };
  // Roots stay as they are both ways. Append looks only for a backslash, so C:\a/ gains one, while
  // remove also strips a trailing slash.
  for (const Case& c : cases) {
    char16_t buf[MAX_PATH];
    std::char_traits<char16_t>::copy(buf, c.in, std::u16string(c.in).size() + 1);
    PathUtil::_AppendBackSlash(buf);
    EXPECT_EQ(std::u16string(buf), c.appended);
    std::char_traits<char16_t>::copy(buf, c.in, std::u16string(c.in).size() + 1);
    PathUtil::_RemoveBackSlash(buf);
    EXPECT_EQ(std::u16string(buf), c.removed);
  }
  // A full buffer gets nothing appended.
  std::u16string full(MAX_PATH - 1, u'x');
  // 259 units fill the buffer up to its terminator, so no backslash fits.
  char16_t buf[MAX_PATH];
  std::char_traits<char16_t>::copy(buf, full.c_str(), full.size() + 1);
  PathUtil::_AppendBackSlash(buf);
  EXPECT_EQ(std::u16string(buf), full);
}

TEST(PathNames, ReservedAndValidNames) {
  // Reserved device names match without case and only as the whole name: CON.txt and COM10 are not
  // reserved.
  EXPECT_EQ(PathUtil::_PathIsReservedFileName(u"com3"), 1);
  EXPECT_EQ(PathUtil::_PathIsReservedFileName(u"Clock$"), 1);
  EXPECT_EQ(PathUtil::_PathIsReservedFileName(u"CON.txt"), 0);
  EXPECT_EQ(PathUtil::_PathIsReservedFileName(u"COM10"), 0);
  EXPECT_EQ(PathUtil::_PathIsValidDirName(u"Reports 2024"), 1);
  // An empty name, or one holding any of these characters, is not a valid folder name.
  for (const char16_t* bad : {u"", u"a/b", u"a:b", u"a<b", u"a>b", u"a?b", u"a*b", u"a|b", u"a\\b", u"a\"b"})
    EXPECT_EQ(PathUtil::_PathIsValidDirName(bad), 0);
  EXPECT_EQ(PathUtil::_IsUNCPath(u"\\\\srv"), 1);
  // Two backslashes alone are not a UNC path; a server name must follow.
  EXPECT_EQ(PathUtil::_IsUNCPath(u"\\\\"), 0);
  EXPECT_EQ(PathUtil::_PathCmp(u"C:\\A", u"c:\\a"), 0);
}

TEST(PathNames, FileTitleAndMasks) {
  // The title follows the last \, / or :. With no buffer the call returns 9, the 8 units of
  // name.txt plus a terminator.
  EXPECT_EQ(PathUtil::_GetFileTitle(u"C:\\dir/sub:name.txt", nullptr, 0), 9u);
  char16_t out[MAX_PATH];
  // A 5-unit buffer receives name, and the call returns 0.
  EXPECT_EQ(PathUtil::_GetFileTitle(u"C:\\dir\\name.txt", out, 5), 0u);
  EXPECT_EQ(std::u16string(out), u"name");

  std::u16string masks = u"*.mm;*.xmind;;*.mmap";
  // A non-null list starts a scan of a copy, and nullptr continues it. An empty item returns 0
  // without ending the scan; the end returns 0 with an empty result.
  EXPECT_EQ(PathUtil::_GetNextMask(masks.c_str(), out), 1);
  masks.assign(u"overwritten");  // the scan keeps its own copy
  EXPECT_EQ(std::u16string(out), u"*.mm");
  EXPECT_EQ(PathUtil::_GetNextMask(nullptr, out), 1);
  EXPECT_EQ(std::u16string(out), u"*.xmind");
  EXPECT_EQ(PathUtil::_GetNextMask(nullptr, out), 0);  // the empty item
  EXPECT_EQ(PathUtil::_GetNextMask(nullptr, out), 1);
  EXPECT_EQ(std::u16string(out), u"*.mmap");
  EXPECT_EQ(PathUtil::_GetNextMask(nullptr, out), 0);
  EXPECT_EQ(std::u16string(out), u"");

  // An item longer than the output is cut to MAX_PATH - 1 units.
  std::u16string longMask = std::u16string(400, u'm') + u";*.txt";
  // Items longer than MAX_PATH - 1 are cut, and the scan resumes after the separator.
  EXPECT_EQ(PathUtil::_GetNextMask(longMask.c_str(), out), 1);
  EXPECT_EQ(std::u16string(out), std::u16string(MAX_PATH - 1, u'm'));
  EXPECT_EQ(PathUtil::_GetNextMask(nullptr, out), 1);
  EXPECT_EQ(std::u16string(out), u"*.txt");
}

TEST(PathNames, Abbreviation) {
  struct Case {
    const char16_t* path;
    int max;
    int keepName;
    const char16_t* out;
  } cases[] = {
      {u"C:\\a\\b.txt", 40, 1, u"C:\\a\\b.txt"},
      {u"C:\\first\\second\\third\\file.txt", 25, 1, u"C:\\first\\...\\file.txt"},
      {u"C:\\first\\second\\third\\file.txt", 29, 1, u"C:\\first\\...\\third\\file.txt"},
      {u"C:\\first\\second\\third\\file.txt", 15, 1, u"file.txt"},
      // At the edges: the whole length; root, name and "\\..." just fitting (21) or not (20);
      // a kept component just fitting (27) or not (26); the name just fitting (8) or not (7).
      {u"C:\\first\\second\\third\\file.txt", 30, 1, u"C:\\first\\second\\third\\file.txt"},
      {u"C:\\first\\second\\third\\file.txt", 27, 1, u"C:\\first\\...\\third\\file.txt"},
      {u"C:\\first\\second\\third\\file.txt", 26, 1, u"C:\\first\\...\\file.txt"},
      {u"C:\\first\\second\\third\\file.txt", 21, 1, u"C:\\first\\...\\file.txt"},
      {u"C:\\first\\second\\third\\file.txt", 20, 1, u"file.txt"},
      {u"C:\\first\\second\\third\\file.txt", 8, 0, u"file.txt"},
      {u"C:\\first\\second\\third\\file.txt", 7, 0, u""},
      {u"C:\\first\\second\\third\\file.txt", 5, 1, u"file.txt"},
      {u"C:\\first\\second\\third\\file.txt", 5, 0, u""},
      {u"\\\\server\\share\\dir\\deeper\\f.txt", 26, 1, u"\\\\server\\share\\...\\f.txt"},
      {u"relative/path/without/backslashes.txt", 20, 1, u"backslashes.txt"},
  };
  // Trace at 21: C:\first (8) plus \... (4) plus \file.txt (9) makes 21 of the 30 units. Each
  // component kept before the name, like \third, adds its length, giving 27. Below 21 only the
  // name is left: it is kept even past max when keepName is 1 and dropped otherwise.
  for (const Case& c : cases) {
    char16_t buf[MAX_PATH];
    std::char_traits<char16_t>::copy(buf, c.path, std::u16string(c.path).size() + 1);
    PathUtil::_AbbreviateName(buf, c.max, c.keepName);
    EXPECT_EQ(std::u16string(buf), c.out) << c.max;
    // For max under 40 the result is never longer than the input; 99 bounds the case with max 40.
    EXPECT_LE(std::u16string(buf).size(), static_cast<size_t>(c.max < 40 ? std::u16string(c.path).size() : 99));
  }
}

}  // namespace

}  // namespace path_util_test
