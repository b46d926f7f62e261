// The font table and the two configuration files: default faces, classes, substitution and
// its cache, the "@font" value, and the file rules (mark, header, sections, keys, lines).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <win/kernel.h>
#include <win/registry.h>

#include <basalt/error.h>
#include <basalt/path_util.h>
#include <plastrum/present/text/FontConfig.h>

#include "text_test_support.h"

namespace text_font_config_test {

using namespace Present::Text;
using texttest::kConfig1Header;
using texttest::kConfig2Header;

namespace {

std::u16string Subst(const char16_t* face) {
  WCHAR out[kFaceUnits] = {};
  return SubstituteFace(face, out, kFaceUnits) ? std::u16string(out) : std::u16string(u"<none>");
}

// The smallest first file the loader accepts: the header, then [MAIN] and [SUB] with one REGULAR
// key each. Cases that only test the second file reuse it unchanged.
const std::string kPlain1 =
    std::string(kConfig1Header) + "[MAIN]\nREGULAR=DejaVu Sans\n\n[SUB]\nREGULAR=WenQuanYi Micro Hei\n";
// The smallest second file: one class line, Sans, in [REGULAR] and an empty [SUBST], so no face
// has a substitute.
const std::string kPlain2 = std::string(kConfig2Header) + "[REGULAR]\nSans=DejaVu Sans\n\n[SUBST]\n";

// One row of the table: the two file bodies, whether ConfigFont1.cfg is written with its mark, the
// value InitFontConfiguration must return, and an optional check that runs after the load.
struct ConfigCase {
  const char* name;
  std::string config1;
  std::string config2;
  bool mark1 = true;
  int result = 0;
  std::function<void()> check;
};

}  // namespace

// The registry and application scopes last for the whole table. Each case writes over the same two
// files in the same folder, then runs its own InitFontConfiguration.
TEST(TextFontConfig, EdgeCasesOfTheConfigurationFiles) {
  texttest::ScopedRegistry registry;
  texttest::ScopedApp app;
  // The case below puts "x=" before this filler and glues the Arial rule to its end, making one
  // overlong physical line. It expects that line's tail, rule included, to be dropped and not read
  // as a line of its own.
  const std::string longTail(509, 'x');
  const std::vector<ConfigCase> cases = {
      {"a file without the mark fails", kPlain1, kPlain2, false, -1, nullptr},
      {"the second header in ConfigFont1.cfg fails", std::string(kConfig2Header) + "[MAIN]\nREGULAR=DejaVu Sans\n",
       kPlain2, true, -1, nullptr},
      {"REGULAR before the locale key answers the locale lookup",
       std::string(kConfig1Header) + "[MAIN]\nREGULAR=DejaVu Serif\nREGULAR ENU=DejaVu Sans\n\n[SUB]\nREGULAR=x\n",
       kPlain2, true, 0,
       [] {
         // The plain REGULAR key comes before the locale-suffixed one in [MAIN], and its face is
         // the one taken.
         EXPECT_EQ(std::u16string(GetDefaultFace(kMainFace).faceName), u"DejaVu Serif");
         // The sub list names nothing installed: the first East-Asian capable face of the table.
         EXPECT_EQ(GetDefaultFace(kSubFace).sortedIndex, 0);
       }},
      {"the locale key alone is found; sections and keys ignore case",
       std::string(kConfig1Header) + "  [ main ]\n\tregular enu=DejaVu Sans Mono\n", kPlain2, true, 0,
       [] { EXPECT_EQ(std::u16string(GetDefaultFace(kMainFace).faceName), u"DejaVu Sans Mono"); }},
      {"a blank line ends [SUBST]", kPlain1,
       std::string(kConfig2Header) + "[SUBST]\nmapFont=Arial,DejaVu Serif\n\nmapFont=Helvetica,DejaVu Serif\n", true, 0,
       [] {
         // The blank line closes [SUBST]. The Helvetica rule after it then sits in no section and
         // is never loaded.
         EXPECT_EQ(Subst(u"Arial"), u"DejaVu Serif");
         EXPECT_EQ(Subst(u"Helvetica"), u"<none>");
       }},
      {"mapFontClass of an unknown class is ignored; a repeated class keeps its first line", kPlain1,
       std::string(kConfig2Header) +
           "[REGULAR]\nSerifs=DejaVu Serif\nSerifs=DejaVu Sans\n\n[SUBST]\nmapFontClass=Arial,Nowhere\n"
           "mapFontClass=Georgia,Serifs\nmapFont=arial,DejaVu Sans\n",
       true, 0,
       [] {
         // Serifs is the only class defined. The mapFontClass rule that names Nowhere adds no
         // class.
         ASSERT_EQ(FontClasses().size(), 1u);
         // The second Serifs line is dropped, so the class keeps the face from its first line
         // only.
         EXPECT_EQ(FontClasses()[0].members.size(), 1u);
         // Georgia maps through the class to its one member.
         EXPECT_EQ(Subst(u"Georgia"), u"DejaVu Serif");
         // Rule keys and faces compare with case.
         EXPECT_EQ(Subst(u"Arial"), u"<none>");
         // Two rules are stored, the Georgia class rule and the lowercase arial rule. The rule
         // naming Nowhere is not stored.
         EXPECT_EQ(SubstRules().size(), 2u);
       }},
      {"a face no rule maps is cached as none", kPlain1,
       std::string(kConfig2Header) + "[SUBST]\nmapFont=Arial,DejaVu Sans\n", true, 0,
       [] {
         // Before its first lookup the unmapped face is not cached. That lookup answers none and
         // records the answer, and the second lookup is answered from the cache.
         EXPECT_FALSE(IsSubstitutionCached(u"Wingdings"));
         EXPECT_EQ(Subst(u"Wingdings"), u"<none>");
         EXPECT_TRUE(IsSubstitutionCached(u"Wingdings"));
         EXPECT_EQ(Subst(u"Wingdings"), u"<none>");
       }},
      {"the tail of a 600-character line is not a line of its own", kPlain1,
       std::string(kConfig2Header) + "[SUBST]\nx=" + longTail +
           "mapFont=Arial,DejaVu Serif\nmapFont=Tahoma,DejaVu Sans\n",
       true, 0,
       [] {
         // The Arial rule was lost with the dropped tail. The Tahoma rule on the next line loads,
         // so it is the only rule stored.
         EXPECT_EQ(Subst(u"Arial"), u"<none>");
         EXPECT_EQ(Subst(u"Tahoma"), u"DejaVu Sans");
         EXPECT_EQ(SubstRules().size(), 1u);
       }},
      {"mapAllFont walks its list without going back", kPlain1,
       std::string(kConfig2Header) + "[SUBST]\nmapAllFont=Gone,DejaVu Sans,DejaVu Serif,DejaVu Sans Mono\n", true, 0,
       [] {
         // A mapAllFont list maps each name to the one after it: the second name to the third, the
         // third to the fourth, and the last to nothing. The first name, which is not installed,
         // maps to the second.
         EXPECT_EQ(Subst(u"DejaVu Sans"), u"DejaVu Serif");
         EXPECT_EQ(Subst(u"DejaVu Serif"), u"DejaVu Sans Mono");
         EXPECT_EQ(Subst(u"DejaVu Sans Mono"), u"<none>");
         EXPECT_EQ(Subst(u"Gone"), u"DejaVu Sans");
       }},
      {"a face settled as having no substitute can still be chosen", kPlain1,
       std::string(kConfig2Header) + "[SUBST]\nmapFont=Arial,DejaVu Sans\n", true, 0,
       [] {
         // Asking for DejaVu Sans first settles it as having no substitute. Arial must still
         // resolve to it afterwards.
         EXPECT_EQ(Subst(u"DejaVu Sans"), u"<none>");
         EXPECT_EQ(Subst(u"Arial"), u"DejaVu Sans");
       }},
      {"comments and a key without '=' are skipped; a missing section reads as empty", kPlain1,
       std::string(kConfig2Header) + "[SUBST]\n; mapFont=Arial,DejaVu Serif\nmapFont\nmapFont=Arial,DejaVu Sans Mono\n",
       true, 0, [] { EXPECT_EQ(Subst(u"Arial"), u"DejaVu Sans Mono"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // When mark1 is false the first file is written without its mark, and that case expects -1.
    app.WriteText("ConfigFont1.cfg", c.config1, c.mark1);
    app.WriteText("ConfigFont2.cfg", c.config2);
    EXPECT_EQ(InitFontConfiguration(), c.result);
    // Whatever the files say, text keeps default faces to draw with.
    EXPECT_EQ(GetDefaultFace(kMainFace).flag, 1);
    EXPECT_GE(GetDefaultFace(kSubFace).sortedIndex, 0);
    if (c.check) c.check();
  }
}

// Only the first file is written. The error record is cleared beforehand so that an older error
// cannot satisfy the check. The load returns -1, and the low 16 bits of the record read 10.
TEST(TextFontConfig, MissingFileReportsTheFileError) {
  texttest::ScopedRegistry registry;
  texttest::ScopedApp app;
  app.WriteText("ConfigFont1.cfg", kPlain1);
  Basalt::Error::BaseError::_ClearError();
  EXPECT_EQ(InitFontConfiguration(), -1);
  EXPECT_EQ(Basalt::Error::BaseError::_GetError() & 0xFFFF, 10u);
}

// The engine's start only names the folder; the first read loads from that folder even when
// "${App}" has moved since, and the load's own failures (here the missing ConfigFont2.cfg)
// stay out of the reader's error records.
TEST(TextFontConfig, StartedConfigurationLoadsOnFirstReadFromTheFolderOfTheStart) {
  texttest::ScopedRegistry registry;
  texttest::ScopedApp app;
  app.WriteText("ConfigFont1.cfg", std::string(kConfig1Header) + "[MAIN]\nREGULAR=DejaVu Serif\n");
  // After the start the configuration already counts as initialised, before anything has been
  // read.
  StartFontConfiguration();
  EXPECT_TRUE(FontConfigurationInitialised());
  // "App" is moved to a folder that does not exist. The read below still finds DejaVu Serif, so
  // the folder named at the start is the one used.
  Basalt::Util::PathUtil::_UnregisterPath(u"App");
  Basalt::Util::PathUtil::_RegisterPath(u"App", u"Z:\\nowhere");
  // Sentinel values in the engine's error record and in the thread's last error, checked again
  // after the first read.
  Basalt::Error::BaseError::_SetError(77);
  SetLastError(1234);
  EXPECT_EQ(std::u16string(GetDefaultFace(kMainFace).faceName), u"DejaVu Serif");
  EXPECT_EQ(Basalt::Error::BaseError::_GetError(), 77u);
  EXPECT_EQ(GetLastError(), 1234u);
  // The first read loads the face table too, not only the default faces.
  EXPECT_GE(FindFace(u"DejaVu Sans"), 0);

  // A configuration started and freed unread is never loaded.
  StartFontConfiguration();
  // Freeing clears the initialised mark, empties the table and returns the main default's flag to
  // 0. A loaded configuration sets that flag to 1.
  FreeFontConfiguration();
  EXPECT_FALSE(FontConfigurationInitialised());
  EXPECT_EQ(FontTableEntries().size(), 0u);
  EXPECT_EQ(GetDefaultFace(kMainFace).flag, 0);
}

// There is no application scope here, so both files come from the default folder. Each expected
// face is installed on the test machine.
TEST(TextFontConfig, ShippedFilesMapRealFaces) {
  texttest::ScopedRegistry registry;
  ASSERT_EQ(InitFontConfiguration(), 0);
  EXPECT_EQ(std::u16string(GetDefaultFace(kMainFace).faceName), u"DejaVu Sans");
  EXPECT_EQ(std::u16string(GetDefaultFace(kSubFace).faceName), u"WenQuanYi Micro Hei");
  EXPECT_EQ(Subst(u"Arial"), u"DejaVu Sans");
  EXPECT_EQ(Subst(u"SimSun"), u"WenQuanYi Micro Hei");
  EXPECT_EQ(Subst(u"Courier New"), u"DejaVu Sans Mono");
  EXPECT_EQ(Subst(u"Segoe UI"), u"DejaVu Sans");
  EXPECT_EQ(Subst(u"Times New Roman"), u"DejaVu Serif");
  EXPECT_EQ(Subst(u"微软雅黑"), u"WenQuanYi Micro Hei");
  EXPECT_EQ(Subst(u"맑은 고딕"), u"WenQuanYi Micro Hei");
  // One font folder is configured, and its list ends with a ';' separator.
  EXPECT_EQ(FontFolderCount(), 1);
  EXPECT_EQ(FontFolderList().back(), u';');
}

TEST(TextFontConfig, VerticalFacesOnlyWithTheAtFontValue) {
  texttest::ScopedRegistry registry;
  // Collects each face name EnumerateFaces passes to the callback. The vector travels as the
  // LONG_PTR user value, and the callback returns 1 every time.
  auto listed = [] {
    std::vector<std::u16string> names;
    EnumerateFaces(
        false,
        [](const WCHAR* face, LONG_PTR user) {
          reinterpret_cast<std::vector<std::u16string>*>(user)->push_back(face);
          return 1;
        },
        reinterpret_cast<LONG_PTR>(&names));
    return names;
  };
  // Without the "@font" value, no name in the table or in the enumeration starts with '@'.
  InitFontConfiguration();
  for (const auto& f : FontTableEntries()) EXPECT_NE(f.faceName[0], u'@');
  for (const auto& f : listed()) EXPECT_NE(f[0], u'@');

  HKEY key = nullptr;
  // Sets the "@font" DWORD to 1 under the user fonts key, then reloads so that the loader reads
  // it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Taloria\\Shared\\Fonts", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD on = 1;
  ASSERT_EQ(RegSetValueExW(key, u"@font", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on), ERROR_SUCCESS);
  RegCloseKey(key);
  InitFontConfiguration();
  // With the value on, the '@' form of the Han face is in the table and is enumerated.
  EXPECT_GE(FindFace(u"@WenQuanYi Micro Hei"), 0);
  const auto names = listed();
  EXPECT_NE(std::find(names.begin(), names.end(), u"@WenQuanYi Micro Hei"), names.end());
  // "@" faces sort last.
  EXPECT_EQ(FontTableEntries().back().faceName[0], u'@');
  InitFontConfiguration();  // the registry goes with the fixture; read it again without the value
}

TEST(TextFontConfig, TableOrderAndLookups) {
  // Digits and '_' sort before letters, '@' names sort after plain names, and letters compare
  // without case: "arial" sorts before "Bitstream", and "ARIAL" is not less than "arial".
  EXPECT_TRUE(FaceNameLess(u"9 Faces", u"Arial"));
  EXPECT_TRUE(FaceNameLess(u"_x", u"a"));
  EXPECT_TRUE(FaceNameLess(u"zeta", u"@Alpha"));
  EXPECT_TRUE(FaceNameLess(u"arial", u"Bitstream"));
  EXPECT_FALSE(FaceNameLess(u"ARIAL", u"arial"));
  const auto& table = FontTableEntries();
  ASSERT_GE(table.size(), 2u);
  // For each entry, sortedIndex equals its position and FindFace returns that position. Neighbours
  // are in strict FaceNameLess order, so the table is sorted and has no two names that differ only
  // in case.
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].sortedIndex, static_cast<int>(i));
    EXPECT_EQ(FindFace(table[i].faceName), static_cast<int>(i));
    if (i) {
      EXPECT_TRUE(FaceNameLess(table[i - 1].faceName, table[i].faceName));
    }
  }
  // FindFace ignores case. An unknown name and a null name both give -1.
  EXPECT_EQ(FindFace(u"dejavu sans"), FindFace(u"DejaVu Sans"));
  EXPECT_EQ(FindFace(u"No Such Face"), -1);
  EXPECT_EQ(FindFace(nullptr), -1);
  const FontEntry* mono = FontAt(FindFace(u"DejaVu Sans Mono"));
  ASSERT_NE(mono, nullptr);
  EXPECT_TRUE(mono->flags & kFontFixedPitch);
  EXPECT_FALSE(FontAt(FindFace(u"DejaVu Sans"))->flags & kFontFixedPitch);
  const FontEntry* wqy = FontAt(FindFace(u"WenQuanYi Micro Hei"));
  ASSERT_NE(wqy, nullptr);
  // CharsetRowOf turns charset 134 into the bit of its row, and that bit is set in the Han face's
  // mask.
  EXPECT_TRUE(wqy->charsetMask & (1u << CharsetRowOf(134)));
  EXPECT_GT(wqy->emSize, 0);
  EXPECT_GT(wqy->averageWidth, 0);
}

TEST(TextFontConfig, CharsetQueryAndPrimaryCharset) {
  struct Row {
    uint32_t mask;
    BYTE charset;
  } rows[] = {{0, 0}, {1, 0}, {2, 128}, {1u << 2 | 1, 134}, {1u << 13, 186}, {1u << 14, 1}, {0x80000000u, 1}};
  // Worked rows: an empty mask or bit 0 alone gives 0, and bit 1 gives 128. With bits 0 and 2 set,
  // bit 2's charset 134 is chosen over bit 0's. Bit 13 gives 186, and bits 14 and 31 give 1.
  for (const auto& r : rows) EXPECT_EQ(PrimaryCharset(r.mask), r.charset) << r.mask;

  FontCharsetQuery q{};
  // QueryCharset returns 0 for a null query, for mode 0, and for a query whose face name is empty.
  EXPECT_EQ(QueryCharset(8, nullptr), 0);
  EXPECT_EQ(QueryCharset(0, &q), 0);
  EXPECT_EQ(QueryCharset(8, &q), 0);  // no name
  CopyFaceName(q.faceName, u"WenQuanYi Micro Hei", kFaceUnits);
  // Mode 8 fills the mask from the face name and the code page from the table row of the charset
  // it settles on.
  ASSERT_EQ(QueryCharset(8, &q), 1);
  EXPECT_EQ(q.charsetMask, CharsetMaskOf(u"WenQuanYi Micro Hei"));
  EXPECT_EQ(q.codePage, CharsetTable()[CharsetRowOf(static_cast<BYTE>(q.charset))].codePage);
  q.charsetMask = 1u << 3;
  // Mode 1 starts from the mask given: bit 3 yields charset 129 and code page 949.
  ASSERT_EQ(QueryCharset(1, &q), 1);
  EXPECT_EQ(q.charset, 129u);
  EXPECT_EQ(q.codePage, 949u);
  q.charset = 77;  // not in the table
  // Mode 2 looks up the code page of the charset given. Charset 77 has no row, so the code page is
  // 0.
  ASSERT_EQ(QueryCharset(2, &q), 1);
  EXPECT_EQ(q.codePage, 0u);
}

TEST(TextFontConfig, FullNamesAndClasses) {
  FontFullName name{};
  ASSERT_EQ(GetFontFullName(u"DejaVu Sans", &name), 1);
  EXPECT_EQ(std::u16string(name.name), u"DejaVu Sans");
  EXPECT_EQ(name.language, 1033u);
  WCHAR face[LF_FACESIZE] = {};
  // FaceForFullName ignores case and writes the table's spelling. An empty name returns 0.
  EXPECT_EQ(FaceForFullName(u"dejavu sans", face, LF_FACESIZE), 1);
  EXPECT_EQ(std::u16string(face), u"DejaVu Sans");
  EXPECT_EQ(FaceForFullName(u"", face, LF_FACESIZE), 0);

  // The shipped class "Sans" holds DejaVu Sans and WenQuanYi Micro Hei.
  std::vector<std::u16string> members;
  WCHAR member[LF_FACESIZE];
  while (NextClassMember(u"DejaVu Sans", false, member, LF_FACESIZE)) members.push_back(member);
  EXPECT_EQ(members, (std::vector<std::u16string>{u"DejaVu Sans", u"WenQuanYi Micro Hei"}));
  // The walk starts again after its end.
  EXPECT_EQ(NextClassMember(u"DejaVu Sans", false, member, LF_FACESIZE), 1);
  // A face in no class returns 0 at once.
  EXPECT_EQ(NextClassMember(u"Nowhere", false, member, LF_FACESIZE), 0);
}

}  // namespace text_font_config_test
