// The package reader in both forms: INI lines, resource names, image loading, the folder
// encodings, and packages that must not open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <kx2/PathMap.h>
#include <kx2/ResourceContainer.h>
#include <kx2/Utf.h>

#include "ornatex/schema/resource_file.h"
#include "ornatex/schema/schema.h"
#include "ornatex/schema/skin_image.h"

namespace resource_file_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Returns TMPDIR, or /tmp when it is unset or empty.
std::string Temp() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// Writes each UTF-16 unit low byte first, prefixed by FF FE when mark is set; for example u"["
// becomes 5B 00.
Bytes Utf16(const std::u16string& text, bool mark = false) {
  Bytes v;
  if (mark) v = {0xFF, 0xFE};
  for (char16_t c : text) {
    v.push_back(static_cast<uint8_t>(c));
    v.push_back(static_cast<uint8_t>(c >> 8));
  }
  return v;
}

// A 2 x 2 32-bit DIB of one colour (0xAARRGGBB).
Bytes Dib(uint32_t pixel) {
  // After the 40-byte header, the same pixel is appended four times, each low byte first, so
  // 0x80FF0000 becomes 00 00 FF 80.
  Bytes v(40, 0);
  v[0] = 40, v[4] = 2, v[8] = 2, v[12] = 1, v[14] = 32;
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) v.push_back(static_cast<uint8_t>(pixel >> (8 * b)));
  return v;
}

// Truncates and rewrites the file, so each call replaces what an earlier test left at the same
// path.
void Write(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The reader's Open takes paths in Windows form, so every POSIX temp path goes through this.
std::u16string Win(const std::string& posix) { return kx2::ToWindowsPath(posix); }

// Reads until ReadLine fails; the expected lists show that lines come back without their line
// ends.
std::vector<std::u16string> AllLines(CKtkSkinManagerResourceFile& reader) {
  std::vector<std::u16string> lines;
  for (std::u16string line; reader.ReadLine(line);) lines.push_back(line);
  return lines;
}

// Rebuilt on every call at the same path: THEMES_INI names the default INI in its [File.Normal]
// section, NORMAL_INI and SMALL_INI hold the text, and a type 2 resource holds the image.
std::string ModulePackage() {
  kx2::rsrc::ContainerWriter w;
  w.Add(std::u16string(u"TEXTFILE"), std::u16string(u"THEMES_INI"), 0,
        Utf16(u"[Documentation]\r\n[File.Normal]\r\nColorSchemes = Blue\r\n", true));
  // CR LF, a lone LF, a lone CR, and a last line without a line end.
  w.Add(std::u16string(u"TEXTFILE"), std::u16string(u"NORMAL_INI"), 0,
        Utf16(u"[Button]\r\nImageFile = Blue\\Button.bmp\nBorderColor = 1, 2, 3\rImageCount = 2", true));
  // SMALL_INI has no byte-order mark yet reads back as "[Edit]", so module text is taken as UTF-16
  // with or without one.
  w.Add(std::u16string(u"TEXTFILE"), std::u16string(u"SMALL_INI"), 0, Utf16(u"[Edit]\r\n"));
  // Type 2 is the Win32 bitmap resource type; the image is later found by Blue\Button.bmp, so the
  // resource name is the path upper-cased with its separator and dot turned into underscores.
  w.Add(uint16_t{2}, std::u16string(u"BLUE_BUTTON_BMP"), 0, Dib(0x80FF0000));
  const std::string path = Temp() + "/package.rsrc";
  Write(path, w.Build());
  return path;
}

TEST(SkinPackage, ModuleFormLinesNamesAndImages) {
  CKtkSkinManagerResourceFile reader;
  ASSERT_TRUE(reader.Open(Win(ModulePackage()).c_str(), u""));
  EXPECT_FALSE(reader.IsFolderForm());
  // An empty INI name takes the default from THEMES_INI: [File.Normal] gives "Normal_ini".
  EXPECT_EQ(reader.m_iniName, u"Normal_ini");
  EXPECT_EQ(reader.GetDefaultIniName(), u"Normal_ini");
  EXPECT_EQ(AllLines(reader), (std::vector<std::u16string>{u"[Button]", u"ImageFile = Blue\\Button.bmp",
                                                           u"BorderColor = 1, 2, 3", u"ImageCount = 2"}));
  std::unique_ptr<CKtkSkinImage> image(reader.LoadSkinImage(u"Blue\\Button.bmp"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetExtent().cx, 2);
  // The 0x80 alpha byte of the pixel makes the image count as carrying alpha.
  EXPECT_TRUE(image->m_bAlpha);
  EXPECT_EQ(reader.LoadSkinImage(u"Blue\\Missing.bmp"), nullptr);
  // A dotted INI name is the flat resource name.
  ASSERT_TRUE(reader.Open(Win(ModulePackage()).c_str(), u"small.ini"));
  EXPECT_EQ(AllLines(reader), (std::vector<std::u16string>{u"[Edit]"}));
  // An INI name with no matching resource fails Open, and so does an empty package path.
  EXPECT_FALSE(reader.Open(Win(ModulePackage()).c_str(), u"none.ini"));
  EXPECT_FALSE(reader.Open(u"", u""));
}

TEST(SkinPackage, SchemaFromAPackage) {
  CKtkSkinManagerResourceFile reader;
  ASSERT_TRUE(reader.Open(Win(ModulePackage()).c_str(), u""));
  std::unique_ptr<CKtkSkinManagerSchema> schema(KtkLoadSkinSchema(reader));
  ASSERT_NE(schema, nullptr);
  int count = 0;
  // ImageCount = 2 under [Button] is read back as identifier 2401 of class 7; part 1 state 1 has
  // no record of its own and falls back to the class-wide one.
  EXPECT_EQ(schema->GetIntValue(7, 1, 1, 2401, &count), S_OK);
  EXPECT_EQ(count, 2);
  // The schema keeps a pointer to the reader, so the reader must outlive it; declaring it first
  // makes it destroyed last.
  EXPECT_EQ(schema->m_pReader, &reader);
}

// Creates the folder and its Blue subfolder, ignoring mkdir failures so a folder left by an
// earlier run is reused, and writes Blue/Button.bmp as a file header followed by Dib(0xFF00FF00).
std::string Folder(const std::string& name) {
  const std::string folder = Temp() + "/" + name;
  mkdir(folder.c_str(), 0700);
  mkdir((folder + "/Blue").c_str(), 0700);
  Write(folder + "/Blue/Button.bmp", [] {
    Bytes file = {'B', 'M'};
    const Bytes dib = Dib(0xFF00FF00);
    // The file size field is the 14-byte file header plus the DIB.
    const uint32_t size = static_cast<uint32_t>(14 + dib.size());
    for (int b = 0; b < 4; ++b) file.push_back(static_cast<uint8_t>(size >> (8 * b)));
    for (int i = 0; i < 4; ++i) file.push_back(0);
    // The pixel offset 54 is the 14-byte file header plus the 40 bytes Dib writes before its
    // pixels.
    file.push_back(54), file.push_back(0), file.push_back(0), file.push_back(0);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
  }());
  return folder;
}

TEST(SkinPackage, FolderFormReadsEveryEncodingAlike) {
  const std::u16string text = u"[Button]\r\nImageFile = Blue\\Button.bmp\nFontFace = Caf\u00e9";
  const std::string utf8 = "[Button]\r\nImageFile = Blue\\Button.bmp\nFontFace = Caf\xc3\xa9";
  const std::string marked = "\xEF\xBB\xBF" + utf8;
  const std::string cp1252 = "[Button]\r\nImageFile = Blue\\Button.bmp\nFontFace = Caf\xe9";
  // The same text in four encodings: UTF-16 with a mark, UTF-8 without and with EF BB BF, and a
  // single-byte form where é is E9; the first line ends in CR LF, the second in LF, the last in
  // nothing, and all must give the same three lines.
  const std::vector<Bytes> encodings = {
      Utf16(text, true),
      Bytes(utf8.begin(), utf8.end()),
      Bytes(marked.begin(), marked.end()),
      Bytes(cp1252.begin(), cp1252.end()),
  };
  const std::string folder = Folder("skinfolder");
  for (size_t i = 0; i < encodings.size(); ++i) {
    Write(folder + "/skin.ini", encodings[i]);
    CKtkSkinManagerResourceFile reader;
    ASSERT_TRUE(reader.Open(Win(folder).c_str(), u"skin.ini")) << i;
    EXPECT_TRUE(reader.IsFolderForm());
    EXPECT_EQ(AllLines(reader),
              (std::vector<std::u16string>{u"[Button]", u"ImageFile = Blue\\Button.bmp", u"FontFace = Caf\u00e9"}))
        << i;
  }
  CKtkSkinManagerResourceFile reader;
  ASSERT_TRUE(reader.Open(Win(folder).c_str(), u"skin.ini"));
  std::unique_ptr<CKtkSkinImage> image(reader.LoadSkinImage(u"Blue\\Button.bmp"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetExtent().cy, 2);
  // Each name leads outside the skin folder, uses a drive, a root or a variable, or names a
  // folder; all must give null, even the two with ".." that would resolve to the existing image.
  for (const char16_t* outside : {u"..\\skinfolder\\Blue\\Button.bmp", u"Blue\\..\\Blue\\Button.bmp",
                                  u"\\tmp\\Button.bmp", u"Z:\\tmp\\Button.bmp", u"${Temp}\\Button.bmp", u"Blue"})
    EXPECT_EQ(reader.LoadSkinImage(outside), nullptr) << kx2::Utf16ToUtf8(outside);
}

TEST(SkinPackage, MissingFolderIniFallsBackToTheModuleForm) {
  CKtkSkinManagerResourceFile reader;
  // The package is a module: "normal.ini" is no file beside it, so the module's resource
  // of that name is read.
  ASSERT_TRUE(reader.Open(Win(ModulePackage()).c_str(), u"normal.ini"));
  EXPECT_FALSE(reader.IsFolderForm());
  EXPECT_EQ(AllLines(reader).size(), 4u);
  const std::string folder = Folder("emptyfolder");
  EXPECT_FALSE(reader.Open(Win(folder).c_str(), u"missing.ini"));  // nor is a folder a module
}

TEST(SkinPackage, ALibraryIsNoPackageAndItsCodeNeverRuns) {
  // The variable passes the mark path to the library; removing the file first keeps a mark left by
  // an earlier run from failing the check at the end.
  const std::string mark = Temp() + "/probe-ran";
  unlink(mark.c_str());
  setenv("KX2_PROBE_FILE", mark.c_str(), 1);
  CKtkSkinManagerResourceFile reader;
  const std::string library = std::string(KX2_BIN_DIR) + "/libOrnatexProbeLibrary.so";
  // Asserting the library exists keeps the test from passing only because there was nothing to
  // open.
  ASSERT_EQ(access(library.c_str(), R_OK), 0) << library;
  EXPECT_FALSE(reader.Open(Win(library).c_str(), u""));
  EXPECT_FALSE(reader.Open(Win(library).c_str(), u"normal.ini"));
  // After both failed opens, no file may exist at the mark path.
  EXPECT_NE(access(mark.c_str(), F_OK), 0);
  unsetenv("KX2_PROBE_FILE");
}

TEST(SkinPackage, ThemesTextWithoutItsBracketNamesNothing) {
  kx2::rsrc::ContainerWriter w;
  // "[File.Normal" lacks its closing bracket, so no default INI name is found and an Open with an
  // empty INI name fails.
  w.Add(std::u16string(u"TEXTFILE"), std::u16string(u"THEMES_INI"), 0, Utf16(u"[File.Normal"));
  const std::string path = Temp() + "/nobracket.rsrc";
  Write(path, w.Build());
  CKtkSkinManagerResourceFile reader;
  EXPECT_FALSE(reader.Open(Win(path).c_str(), u""));
  EXPECT_EQ(reader.GetDefaultIniName(), u"");
}

}  // namespace

namespace {

// Every record of a schema as comparable text.
std::vector<std::string> Records(const CKtkSkinManagerSchema& schema) {
  std::vector<std::string> out;
  // Each record becomes "key:type:values," followed by its string or font face and height; sorting
  // makes the comparison independent of the store's order.
  for (const auto& [key, r] : schema.m_properties) {
    std::string text = std::to_string(key) + ":" + std::to_string(r.m_type) + ":";
    for (LONG v : r.m_values) text += std::to_string(v) + ",";
    if (r.m_string) text += kx2::Utf16ToUtf8(r.m_string);
    if (r.m_font) text += kx2::Utf16ToUtf8(r.m_font->lfFaceName) + std::to_string(r.m_font->lfHeight);
    out.push_back(text);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Runs the packing tool with its diagnostics discarded and returns its exit status, or -1 when it
// did not exit normally, such as when a signal ended it.
int Pack(const std::string& folder, const std::string& output) {
  const std::string command = std::string(KX2_BIN_DIR) + "/kx2skinpack " + folder + " " + output + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SkinPackage, FolderAndModuleFormsGiveEqualTables) {
  const std::string folder = Folder("packfolder");
  // A comment line, a Button section, a part 2 state 3 section and SysMetrics, with six value
  // lines between them.
  const std::string ini =
      "; a skin\n[Button]\nImageFile = Blue\\Button.bmp\nSizingMargins = 1, 2, 3, 4\n[Button.2(3)]\n"
      "BorderColor = 9, 8, 7\nTransparent = false\n[SysMetrics]\nCaptionFont = DejaVu Sans, 10\nWindow = 1, 2, 3\n";
  Write(folder + "/normal.ini", Bytes(ini.begin(), ini.end()));
  const std::string package = Temp() + "/packed.rsrc";
  ASSERT_EQ(Pack(folder, package), 0);

  CKtkSkinManagerResourceFile folderReader, moduleReader;
  ASSERT_TRUE(folderReader.Open(Win(folder).c_str(), u"normal.ini"));
  ASSERT_TRUE(moduleReader.Open(Win(package).c_str(), u""));
  // The packed resource takes its name from the file, lower-case "normal_ini", unlike "Normal_ini"
  // from THEMES_INI in the hand-built package.
  EXPECT_EQ(moduleReader.m_iniName, u"normal_ini");
  std::unique_ptr<CKtkSkinManagerSchema> a(KtkLoadSkinSchema(folderReader)), b(KtkLoadSkinSchema(moduleReader));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // One record per value line: the comment and section lines add none.
  EXPECT_EQ(a->PropertyCount(), 6u);
  EXPECT_EQ(Records(*a), Records(*b));
  std::unique_ptr<CKtkSkinImage> fromFolder(folderReader.LoadSkinImage(u"Blue\\Button.bmp"));
  std::unique_ptr<CKtkSkinImage> fromModule(moduleReader.LoadSkinImage(u"Blue\\Button.bmp"));
  ASSERT_NE(fromFolder, nullptr);
  ASSERT_NE(fromModule, nullptr);
  EXPECT_EQ(fromFolder->GetExtent().cx, fromModule->GetExtent().cx);
}

TEST(SkinPackage, PackingNamesTheFileItCannotUse) {
  const std::string folder = Folder("badpack");
  Write(folder + "/broken.bmp", Bytes{'B', 'M', 1, 2});
  // Unlike Pack, stderr is merged into the pipe so the tool's message can be searched.
  const std::string command = std::string(KX2_BIN_DIR) + "/kx2skinpack " + folder + " " + Temp() + "/bad.rsrc 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[512] = {};
  // At most 511 bytes are read, leaving the last byte of the zeroed buffer as a terminator for the
  // failure message.
  const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
  const int status = pclose(pipe);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(std::string(buffer, n).find("broken.bmp"), std::string::npos) << buffer;
  // A folder that does not exist also makes the tool exit with 1.
  EXPECT_EQ(Pack(Temp() + "/no-such-folder", Temp() + "/none.rsrc"), 1);
}

}  // namespace

}  // namespace resource_file_test
