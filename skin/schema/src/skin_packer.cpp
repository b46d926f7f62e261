// Packing a skin folder into a module skin package.
#include "ornatex/schema/skin_packer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <kx2/ResourceContainer.h>
#include <kx2/Utf.h>

#include "ornatex/schema/resource_file.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file into memory. The extra parentheses around the first iterator keep the
// vector declaration from parsing as a function declaration. Success means the stream is still
// good, or it stopped only at end of file; a file that cannot be opened sets failbit without
// eofbit, so *ok becomes false.
std::vector<uint8_t> ReadAll(const fs::path& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  *ok = static_cast<bool>(in) || in.eof();
  return bytes;
}

// Encodes UTF-16 text as little-endian bytes behind a byte order mark, with the low byte of each
// code unit first. For example u"A" becomes FF FE 41 00.
std::vector<uint8_t> Utf16Le(const std::u16string& text) {
  std::vector<uint8_t> out = {0xFF, 0xFE};
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

// Lowers only ASCII A to Z and leaves every other byte as it was, so the extension and name checks
// below are case-insensitive for ASCII names only.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Writes "path: reason" when the caller gave a failure string and always returns false, so callers
// can stop with a single return Fail(...).
bool Fail(std::string* failure, const fs::path& file, const char* why) {
  if (failure) *failure = file.string() + ": " + why;
  return false;
}

}  // namespace

bool KtkPackSkinFolder(const std::string& folderName, const std::string& output, std::string* failure) {
  const fs::path folder = folderName;
  std::error_code error;
  // A path that does not exist, or cannot be checked, also fails here, because is_directory then
  // returns false.
  if (!fs::is_directory(folder, error)) return Fail(failure, folder, "not a folder");
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error))
    if (entry.is_regular_file()) files.push_back(entry.path());
  // This catches a folder that the iterator could not open, which it reports through error.
  if (error) return Fail(failure, folder, "cannot be listed");
  // Sorting makes the packing order, and the choice of firstIni below, independent of the order
  // the file system lists entries in.
  std::sort(files.begin(), files.end());

  kx2::rsrc::ContainerWriter writer;
  std::u16string firstIni;
  bool hasThemes = false;
  for (const fs::path& file : files) {
    const std::string extension = Lower(file.extension().string());
    // Any file other than these three kinds is skipped without an error.
    if (extension != ".ini" && extension != ".bmp" && extension != ".png") continue;
    std::string relative = fs::relative(file, folder).generic_string();
    // Resource names use backslashes, so "Parts/Button3.bmp" becomes "Parts\Button3.bmp" before it
    // is mapped and upper-cased.
    std::replace(relative.begin(), relative.end(), '/', '\\');
    const std::u16string name = kx2::rsrc::UpperName(KtkSkinResourceName(kx2::Utf8ToUtf16(relative)));
    bool ok = false;
    std::vector<uint8_t> bytes = ReadAll(file, &ok);
    if (!ok) return Fail(failure, file, "cannot be read");
    bool added = false;
    if (extension == ".ini") {
      // This compares the whole relative path, so only a themes.ini at the top of the folder
      // counts, in any letter case; one in a subfolder is packed as an ordinary INI.
      const bool themes = Lower(relative) == "themes.ini";
      if (themes)
        hasThemes = true;
      else if (firstIni.empty())
        firstIni = kx2::Utf8ToUtf16(relative.substr(0, relative.size() - 4));
      added = writer.Add(std::u16string(u"TEXTFILE"), themes ? std::u16string(u"THEMES_INI") : name, 0,
                         Utf16Le(KtkDecodeSkinText(bytes)));
    } else if (extension == ".bmp") {
      // A BMP file must start with "BM" and hold at least the 14-byte file header and the 40-byte
      // info header.
      if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') return Fail(failure, file, "not a BMP file");
      // Type 2 is the standard bitmap resource type, which stores the image without its 14-byte
      // file header, so those bytes are cut off here.
      added = writer.Add(uint16_t{2}, name, 0, std::vector<uint8_t>(bytes.begin() + 14, bytes.end()));
    } else {
      added = writer.Add(std::u16string(u"PNG"), name, 0, std::move(bytes));
    }
    // When Add refuses a name, this is reported as a duplicate, and the pack stops at that file.
    if (!added) return Fail(failure, file, "names a resource twice");
  }
  // With no themes.ini of its own, the package gets one that names the first INI in sorted order,
  // for example "[File.Parts\Main]\r\n".
  if (!hasThemes && !firstIni.empty())
    writer.Add(std::u16string(u"TEXTFILE"), std::u16string(u"THEMES_INI"), 0, Utf16Le(u"[File." + firstIni + u"]\r\n"));
  const std::vector<uint8_t> out = writer.Build();
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  file.close();
  // The stream's failbit stays set after a failed open or write, so one check after close covers
  // both.
  if (!file) return Fail(failure, output, "cannot be written");
  return true;
}
