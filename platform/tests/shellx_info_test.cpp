// Executable kinds, file information, item-id lists, dropped-file lists and the shell's
// settings.
#include <cstring>
#include <string>
#include <vector>

#include "kx2/PathMap.h"
#include "shellx_test_support.h"
#include "win/module.h"
#include "win/ole.h"
#include "win/registry.h"
#include "win/shell.h"

namespace shellx_info_test {

namespace {

// An MZ file whose new header at 0x40 is a PE image with the given optional-header magic,
// file characteristics, subsystem and subsystem version.
std::string PeImage(WORD magic, WORD characteristics, WORD subsystem, BYTE major = 4, BYTE minor = 0) {
  // Builds minimal executable headers and dropped-file blocks in memory, writes them to files or
  // hands them to the shell calls, and checks what comes back: binary kinds from GetBinaryTypeW
  // and SHGetFileInfoW, display names, type names and attribute bits, item-id lists and what they
  // hold, DragQueryFileW over well-formed and broken blocks, and SHGetSettings. PeImage, NeImage
  // and DosImage return byte strings that Put writes into the ShellTest folder before each query.
  // Out values and buffers are preset to junk, so a check passes only if the call wrote the value.
  std::string image(0x40 + 24 + 0xF0, '\0');
  // Writes a 16-bit value low byte first; the buffer is 0x40 + 24 + 0xF0 bytes, so the furthest
  // field written below, at 0x40 + 24 + 68, lies well inside it.
  auto put16 = [&](size_t at, WORD v) {
    image[at] = static_cast<char>(v & 0xFF);
    image[at + 1] = static_cast<char>(v >> 8);
  };
  image[0] = 'M';
  image[1] = 'Z';
  // 0x40 goes into the word at 0x3C, which is where readers of MZ files look for the offset of the
  // new header.
  put16(0x3C, 0x40);
  std::memcpy(&image[0x40], "PE\0\0", 4);
  put16(0x44, 0x14c);          // machine
  // 0xE0 bytes of optional header fit inside the 0xF0 bytes the buffer reserves after the 24 bytes
  // of signature and file header.
  put16(0x40 + 4 + 16, 0xE0);  // size of the optional header
  put16(0x40 + 4 + 18, characteristics);
  put16(0x40 + 24, magic);
  // Major and minor version are written as whole words, though they are passed as bytes.
  put16(0x40 + 24 + 48, major);
  put16(0x40 + 24 + 50, minor);
  put16(0x40 + 24 + 68, subsystem);
  return image;
}

// Builds an NE header at 0x80 the same way: only the flags word, the target byte and the two
// version bytes are set, everything else stays zero.
std::string NeImage(BYTE targetOs, WORD flags = 0) {
  std::string image(0x80 + 0x40, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  image[0x3C] = static_cast<char>(0x80);
  image[0x80] = 'N';
  image[0x81] = 'E';
  image[0x80 + 0x0C] = static_cast<char>(flags & 0xFF);
  image[0x80 + 0x0D] = static_cast<char>(flags >> 8);
  image[0x80 + 0x36] = static_cast<char>(targetOs);
  image[0x80 + 0x3E] = 10;  // Windows 3.10
  image[0x80 + 0x3F] = 3;
  return image;
}

// Only the MZ signature over 0x40 zero bytes; the word at 0x3C stays zero.
std::string DosImage() {
  std::string image(0x40, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  return image;
}

class ShellInfo : public ShellTest {};

TEST_F(ShellInfo, BinaryTypesFromTheHeader) {
  // typeOrError holds the binary type when ok is TRUE and the last error otherwise; exeType is
  // what SHGetFileInfoW returns for SHGFI_EXETYPE with no info buffer.
  struct Case {
    const char* file;
    std::string bytes;
    BOOL ok;
    DWORD typeOrError;
    DWORD_PTR exeType;  // SHGetFileInfoW with SHGFI_EXETYPE
  };
  // In the PE rows with subsystem 2 the high word of exeType follows the version passed to PeImage
  // (4,0 gives 0x0400, 6,1 gives 0x0601), while subsystems 3 and 7 leave it zero. library.dll
  // differs from gui.exe only in its characteristics word and is refused. run.bat is refused by
  // GetBinaryTypeW yet gets the same exeType as the MZ rows, and a file holding only "MZ" still
  // counts as a DOS binary.
  const Case cases[] = {
      {"gui.exe", PeImage(0x10b, 0x0102, 2), TRUE, SCS_32BIT_BINARY, 0x04004550},
      {"console.exe", PeImage(0x10b, 0x0102, 3), TRUE, SCS_32BIT_BINARY, 0x4550},
      {"wide.exe", PeImage(0x20b, 0x0022, 2, 6, 1), TRUE, SCS_64BIT_BINARY, 0x06014550},
      {"posix.exe", PeImage(0x10b, 0x0102, 7), TRUE, SCS_POSIX_BINARY, 0x4550},
      {"library.dll", PeImage(0x10b, 0x2102, 2), FALSE, ERROR_BAD_EXE_FORMAT, 0},
      {"damaged.exe", PeImage(0x999, 0x0102, 2), FALSE, ERROR_BAD_EXE_FORMAT, 0},
      {"win16.exe", NeImage(2), TRUE, SCS_WOW_BINARY, 0x030A454E},
      {"os2.exe", NeImage(1), TRUE, SCS_OS216_BINARY, 0x030A454E},
      {"win16.dll", NeImage(2, 0x8000), FALSE, ERROR_BAD_EXE_FORMAT, 0},
      {"dos.exe", DosImage(), TRUE, SCS_DOS_BINARY, 0x5A4D},
      {"short.exe", "MZ", TRUE, SCS_DOS_BINARY, 0x5A4D},
      {"program.com", "\xB4\x4C\xCD\x21", TRUE, SCS_DOS_BINARY, 0x5A4D},
      {"shortcut.pif", "pif", TRUE, SCS_PIF_BINARY, 0},
      {"run.bat", "@echo off", FALSE, ERROR_BAD_EXE_FORMAT, 0x5A4D},
      {"elf",
       std::string("\x7f"
                   "ELF\x02\x01\x01",
                   7) +
           std::string(57, '\0'),
       FALSE, ERROR_BAD_EXE_FORMAT, 0},
      {"script.sh", "#!/bin/sh\necho hi\n", FALSE, ERROR_BAD_EXE_FORMAT, 0},
      {"empty.exe", "", FALSE, ERROR_BAD_EXE_FORMAT, 0},
  };
  for (const Case& c : cases) {
    // Each row's bytes go into a file of that name at the root of C:.
    Put(c.file, c.bytes);
    std::u16string path = u"C:\\" + kx2::Utf8ToUtf16(c.file);
    // type and the last error are preset so a call that leaves them untouched cannot match the
    // wanted value.
    DWORD type = 0xDEAD;
    SetLastError(0);
    EXPECT_EQ(GetBinaryTypeW(path.c_str(), &type), c.ok) << c.file;
    // One column serves both outcomes: the written type on success, the last error on failure.
    EXPECT_EQ(c.ok ? type : GetLastError(), c.typeOrError) << c.file;
    EXPECT_EQ(SHGetFileInfoW(path.c_str(), 0, nullptr, 0, SHGFI_EXETYPE), c.exeType) << c.file;
  }
  DWORD type = 0;
  EXPECT_FALSE(GetBinaryTypeW(u"C:\\missing.exe", &type));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Putting a file inside creates the folder; asking for the folder's type then gives
  // ERROR_ACCESS_DENIED rather than a format error.
  Put("folder/x", "");
  EXPECT_FALSE(GetBinaryTypeW(u"C:\\folder", &type));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(GetBinaryTypeW(nullptr, &type));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // This very program is an ELF file: not something Windows would start.
  char16_t self[MAX_PATH];
  // The test program's own path, checked as a real file that is not a Windows executable.
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  EXPECT_FALSE(GetBinaryTypeW(self, &type));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

TEST_F(ShellInfo, FileInformation) {
  Put("docs/notes.txt", "n");
  Put("docs/map.kxm", "m");
  Put("docs/inner/x", "");
  // A name starting with a dot; the table expects it reported hidden and typed by the text after
  // the dot.
  Put("docs/.hidden", "");
  Put("leaf/x", "");
  // Only notes.txt is read-only: the first row wants SFGAO_READONLY and the second row wants it
  // clear.
  MakeReadOnly("docs/notes.txt");
  // A registered type: ".kxm" names a program id whose default value describes it.
  HKEY key;
  ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, u".kxm", &key), ERROR_SUCCESS);
  // The size is in bytes without the terminator: "Kx2.Map" is 7 UTF-16 characters, 14 bytes; the
  // 12-character description below gives 24 the same way.
  ASSERT_EQ(RegSetValueW(key, nullptr, REG_SZ, u"Kx2.Map", 14), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, u"Kx2.Map", &key), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueW(key, nullptr, REG_SZ, u"Kx2 Mind Map", 24), ERROR_SUCCESS);
  RegCloseKey(key);

  // Every bit in has must be set and every bit in lacks clear; extraFlags and givenAttributes let
  // the last two rows describe paths that do not exist.
  struct Case {
    const char16_t* path;
    UINT extraFlags;
    DWORD givenAttributes;
    const char16_t* display;
    const char16_t* type;
    SFGAOF has;
    SFGAOF lacks;
  };
  constexpr SFGAOF kFile = SFGAO_FILESYSTEM | SFGAO_STREAM | SFGAO_CANCOPY | SFGAO_CANDELETE | SFGAO_CANRENAME;
  // Unregistered extensions are typed as the extension in capitals plus " File" ("TXT File",
  // "HIDDEN File"), and plain "File" when there is none. docs holds the folder inner, so it has
  // subfolders; leaf holds only a file. The drive root is named "Local Disk (C:)" and cannot be
  // deleted. With SHGFI_USEFILEATTRIBUTES the missing paths under nowhere are described from the
  // given attribute alone.
  const Case cases[] = {
      {u"C:\\docs\\notes.txt", 0, 0, u"notes.txt", u"TXT File", kFile | SFGAO_READONLY, SFGAO_FOLDER | SFGAO_HIDDEN},
      {u"C:\\docs\\map.kxm", 0, 0, u"map.kxm", u"Kx2 Mind Map", kFile, SFGAO_READONLY},
      {u"C:\\docs\\.hidden", 0, 0, u".hidden", u"HIDDEN File", kFile | SFGAO_HIDDEN, 0},
      {u"C:\\docs\\inner\\x", 0, 0, u"x", u"File", kFile, SFGAO_FOLDER},
      {u"C:\\docs\\", 0, 0, u"docs", u"File folder", SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR,
       SFGAO_STREAM},
      {u"C:\\leaf", 0, 0, u"leaf", u"File folder", SFGAO_FOLDER, SFGAO_HASSUBFOLDER},
      {u"C:\\", 0, 0, u"Local Disk (C:)", u"Local Disk", SFGAO_FOLDER | SFGAO_FILESYSTEM, SFGAO_CANDELETE},
      {u"C:\\nowhere\\report.doc", SHGFI_USEFILEATTRIBUTES, FILE_ATTRIBUTE_NORMAL, u"report.doc", u"DOC File", kFile,
       SFGAO_FOLDER},
      {u"C:\\nowhere\\box", SHGFI_USEFILEATTRIBUTES, FILE_ATTRIBUTE_DIRECTORY, u"box", u"File folder", SFGAO_FOLDER,
       SFGAO_HASSUBFOLDER},
  };
  for (const Case& c : cases) {
    SHFILEINFOW info{};
    std::u16string name(c.path);
    // A successful query with these flags returns 1; the path is turned to UTF-8 only for the
    // failure message.
    ASSERT_EQ(SHGetFileInfoW(c.path, c.givenAttributes, &info, sizeof info,
                             c.extraFlags | SHGFI_DISPLAYNAME | SHGFI_TYPENAME | SHGFI_ATTRIBUTES),
              1u)
        << kx2::Utf16ToUtf8(name);
    EXPECT_EQ(std::u16string(info.szDisplayName), c.display) << kx2::Utf16ToUtf8(name);
    EXPECT_EQ(std::u16string(info.szTypeName), c.type) << kx2::Utf16ToUtf8(name);
    // Both are mask tests, so bits outside has and lacks are not checked.
    EXPECT_EQ(info.dwAttributes & c.has, c.has) << kx2::Utf16ToUtf8(name);
    EXPECT_EQ(info.dwAttributes & c.lacks, 0u) << kx2::Utf16ToUtf8(name);
  }

  SHFILEINFOW info{};
  info.dwAttributes = SFGAO_FOLDER | SFGAO_READONLY;
  // With SHGFI_ATTR_SPECIFIED the preset dwAttributes selects the bits to report: of FOLDER and
  // READONLY only READONLY applies to this file, so only it comes back.
  EXPECT_EQ(SHGetFileInfoW(u"C:\\docs\\notes.txt", 0, &info, sizeof info, SHGFI_ATTRIBUTES | SHGFI_ATTR_SPECIFIED), 1u);
  EXPECT_EQ(info.dwAttributes, static_cast<DWORD>(SFGAO_READONLY));
  // hIcon is preset to a nonzero value; the call still returns 1 but hands back no icon.
  info.hIcon = reinterpret_cast<HICON>(1);
  EXPECT_EQ(SHGetFileInfoW(u"C:\\docs\\notes.txt", 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON), 1u);
  EXPECT_EQ(info.hIcon, nullptr);
  // A system icon index request makes the call return 0 even with SHGFI_DISPLAYNAME in the same
  // flags.
  EXPECT_EQ(SHGetFileInfoW(u"C:\\docs\\notes.txt", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_DISPLAYNAME), 0u);
  EXPECT_EQ(std::u16string(info.szDisplayName), u"notes.txt");  // filled all the same
  EXPECT_EQ(SHGetFileInfoW(u"C:\\docs\\gone.txt", 0, &info, sizeof info, SHGFI_DISPLAYNAME), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A size one byte short of SHFILEINFOW is refused, and so is a null buffer for a type name,
  // although the EXETYPE query in the first test needed no buffer.
  EXPECT_EQ(SHGetFileInfoW(u"C:\\docs\\notes.txt", 0, &info, sizeof info - 1, SHGFI_DISPLAYNAME), 0u);
  EXPECT_EQ(SHGetFileInfoW(u"C:\\docs\\notes.txt", 0, nullptr, 0, SHGFI_TYPENAME), 0u);
}

TEST_F(ShellInfo, ItemIdListsHoldAPath) {
  Put("docs/notes.txt", "12345");
  PIDLIST_ABSOLUTE list = nullptr;
  SFGAOF attributes = 0;
  // Asked for FOLDER and FILESYSTEM, only FILESYSTEM is reported for a plain file.
  ASSERT_EQ(SHParseDisplayName(u"C:\\docs\\notes.txt", nullptr, &list, SFGAO_FOLDER | SFGAO_FILESYSTEM, &attributes),
            S_OK);
  EXPECT_EQ(attributes, static_cast<SFGAOF>(SFGAO_FILESYSTEM));
  // 2 + 4 + 2 × (17 + 1) + 2 = 44 bytes, where 17 is the length of "C:\docs\notes.txt": the item
  // carries the whole path in UTF-16 with its terminator, and the final 2 bytes end the list,
  // which is all the desktop's empty list holds.
  EXPECT_EQ(ILGetSize(list), 2u + 4 + 2 * (17 + 1) + 2);
  char16_t path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListW(list, path));
  EXPECT_EQ(std::u16string(path), u"C:\\docs\\notes.txt");

  WIN32_FIND_DATAW found{};
  // The name and the size of the five bytes written above come back.
  ASSERT_EQ(SHGetDataFromIDListW(nullptr, list, SHGDFIL_FINDDATA, &found, sizeof found), S_OK);
  EXPECT_EQ(std::u16string(found.cFileName), u"notes.txt");
  EXPECT_EQ(found.nFileSizeLow, 5u);
  SHDESCRIPTIONID id{};
  ASSERT_EQ(SHGetDataFromIDListW(nullptr, list, SHGDFIL_DESCRIPTIONID, &id, sizeof id), S_OK);
  EXPECT_EQ(id.dwDescriptionId, static_cast<DWORD>(SHDID_FS_FILE));
  // A buffer one byte short and the NETRESOURCE form are both refused with E_INVALIDARG.
  EXPECT_EQ(SHGetDataFromIDListW(nullptr, list, SHGDFIL_FINDDATA, &found, sizeof found - 1), E_INVALIDARG);
  EXPECT_EQ(SHGetDataFromIDListW(nullptr, list, SHGDFIL_NETRESOURCE, &found, sizeof found), E_INVALIDARG);
  Put("docs/notes.txt", "");
  // With the file gone, the same list now gives ERROR_FILE_NOT_FOUND, so the find data is read
  // from disk at query time and not from the list.
  std::filesystem::remove(Posix("docs/notes.txt"));
  EXPECT_EQ(SHGetDataFromIDListW(nullptr, list, SHGDFIL_FINDDATA, &found, sizeof found),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  ILFree(list);

  ASSERT_EQ(SHParseDisplayName(u"C:\\", nullptr, &list, 0, nullptr), S_OK);
  ASSERT_EQ(SHGetDataFromIDListW(nullptr, list, SHGDFIL_DESCRIPTIONID, &id, sizeof id), S_OK);
  // The drive root is described as a fixed drive of the computer, not as a file.
  EXPECT_EQ(id.dwDescriptionId, static_cast<DWORD>(SHDID_COMPUTER_FIXED));
  ILFree(list);

  // The empty name is the desktop: the empty list, whose path is the desktop folder.
  ASSERT_EQ(SHParseDisplayName(u"", nullptr, &list, 0, nullptr), S_OK);
  EXPECT_EQ(ILGetSize(list), 2u);
  ASSERT_TRUE(SHGetPathFromIDListW(list, path));
  EXPECT_EQ(std::u16string(path), kx2::ToWindowsPath(Posix("desktop")));
  ILFree(list);

  // The pointer is preset so the test can see the failed parse reset it to null.
  list = reinterpret_cast<PIDLIST_ABSOLUTE>(1);
  EXPECT_EQ(SHParseDisplayName(u"C:\\docs\\missing", nullptr, &list, 0, nullptr),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(list, nullptr);

  // Lists made elsewhere are not ours to read.
  const BYTE foreign[] = {8, 0, 0x1F, 0x50, 0xE0, 0x4F, 0xD0, 0x20, 0, 0};
  path[0] = u'x';
  EXPECT_FALSE(SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(foreign), path));
  EXPECT_EQ(path[0], 0);

  // A path too long for MAX_PATH is kept in the list but cannot be given back.
  std::string deep = "long/" + std::string(200, 'a') + "/" + std::string(100, 'b');
  Put(deep + "/f", "");
  // The folder is parsed, not the file f; f is there only so Put creates the folders.
  ASSERT_EQ(SHParseDisplayName(kx2::ToWindowsPath(Posix(deep)).c_str(), nullptr, &list, 0, nullptr), S_OK);
  EXPECT_FALSE(SHGetPathFromIDListW(list, path));
  EXPECT_EQ(path[0], 0);
  SHFILEINFOW info{};
  // SHGFI_PIDL passes the list in place of a path; the display name, the last component of 100
  // 'b's, still comes back.
  EXPECT_EQ(SHGetFileInfoW(reinterpret_cast<LPCWSTR>(list), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME), 1u);
  EXPECT_EQ(std::u16string(info.szDisplayName), std::u16string(100, u'b'));
  ILFree(list);
}

// A dropped-file block: the head, padding, then the names as given (terminators included).
HGLOBAL DropBlock(BOOL wide, const std::string& names, DWORD offset = sizeof(DROPFILES)) {
  // GHND gives moveable, zero-filled memory, so the bytes between the head and offset are zero;
  // nothing follows names, so each caller supplies its own terminators.
  HGLOBAL block = GlobalAlloc(GHND, offset + names.size());
  auto* bytes = static_cast<BYTE*>(GlobalLock(block));
  // pFiles is offset, the drop point is (5, 6), fNC is FALSE and fWide is the given flag.
  DROPFILES head{offset, {5, 6}, FALSE, wide};
  std::memcpy(bytes, &head, sizeof head);
  std::memcpy(bytes + offset, names.data(), names.size());
  GlobalUnlock(block);
  return block;
}

// Reinterprets UTF-16 text as raw bytes, two per character in the machine's byte order, with no
// terminator added.
std::string Wide(std::u16string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

TEST_F(ShellInfo, DroppedFiles) {
  // Length 19 keeps the embedded zeros: two 8-character names, each ended by a zero, then the zero
  // that ends the list.
  HDROP drop = DropBlock(TRUE, Wide(std::u16string(u"C:\\a.txt\0C:\\dir\\b\0\0", 19)));
  // Index 0xFFFFFFFF asks for the count; a null buffer asks for one name's length without its
  // terminator.
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  EXPECT_EQ(DragQueryFileW(drop, 0, nullptr, 0), 8u);
  char16_t name[MAX_PATH];
  EXPECT_EQ(DragQueryFileW(drop, 1, name, MAX_PATH), 8u);
  EXPECT_EQ(std::u16string(name), u"C:\\dir\\b");
  // A 5-character buffer takes 4 characters and a terminator, and the return counts the 4 copied.
  EXPECT_EQ(DragQueryFileW(drop, 0, name, 5), 4u);  // cut to the buffer
  EXPECT_EQ(std::u16string(name), u"C:\\a");
  EXPECT_EQ(DragQueryFileW(drop, 2, name, MAX_PATH), 0u);
  POINT at{};
  // The point comes from the head; with fNC FALSE the call reports TRUE.
  EXPECT_TRUE(DragQueryPoint(drop, &at));
  EXPECT_EQ(at.x, 5);
  EXPECT_EQ(at.y, 6);
  DragFinish(drop);

  struct Case {
    const char* what;
    HGLOBAL block;
    UINT count;
    const char16_t* first;
  };
  // The ANSI block is 12 bytes: "caf", the byte 0xE9, ".txt", a zero, "b" and two zeros, and 0xE9
  // comes back as U+00E9. Offset 21 leaves the wide names at an odd address. In the last two rows
  // a name with no zero before the block ends is not counted.
  const Case cases[] = {
      {"ANSI names", DropBlock(FALSE, std::string("caf\xe9.txt\0b\0\0", 12)), 2, u"caf\u00e9.txt"},
      {"names at an odd offset", DropBlock(TRUE, Wide(std::u16string(u"x\0\0", 3)), 21), 1, u"x"},
      {"a last name never ended", DropBlock(TRUE, Wide(std::u16string(u"x\0yy", 4))), 1, u"x"},
      {"names past the block", DropBlock(TRUE, Wide(u"x"), 20), 0, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DragQueryFileW(c.block, 0xFFFFFFFF, nullptr, 0), c.count) << c.what;
    if (c.first) {
      ASSERT_GT(DragQueryFileW(c.block, 0, name, MAX_PATH), 0u) << c.what;
      EXPECT_EQ(std::u16string(name), c.first) << c.what;
    }
    // DragFinish releases each block made by DropBlock.
    DragFinish(c.block);
  }
  // A head that points beyond the block names nothing.
  HGLOBAL bad = DropBlock(TRUE, "");
  auto* head = static_cast<DROPFILES*>(GlobalLock(bad));
  // pFiles is rewritten to point far past the head and the empty name list.
  head->pFiles = 4096;
  GlobalUnlock(bad);
  EXPECT_EQ(DragQueryFileW(bad, 0xFFFFFFFF, nullptr, 0), 0u);
  DragFinish(bad);
  // A null handle also gives a count of 0.
  EXPECT_EQ(DragQueryFileW(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
}

TEST(ShellSettings, FixedDefaultsOnlyWhereAsked) {
  SHELLFLAGSTATE state;
  // Every byte is set first, so fields the call leaves alone read as 1.
  std::memset(&state, 0xFF, sizeof state);
  // Only the two fields named in the mask are written: extensions shown, hidden objects not shown.
  SHGetSettings(&state, SSF_SHOWEXTENSIONS | SSF_SHOWALLOBJECTS);
  EXPECT_EQ(state.fShowExtensions, 1u);
  EXPECT_EQ(state.fShowAllObjects, 0u);
  EXPECT_EQ(state.fShowSysFiles, 1u);  // not asked for: left alone
  std::memset(&state, 0, sizeof state);
  // With every mask bit set, fixed defaults are written over the zeroed record.
  SHGetSettings(&state, 0xFFFFFFFF);
  EXPECT_EQ(state.fShowInfoTip, 1u);
  EXPECT_EQ(state.fDoubleClickInWebView, 1u);
  EXPECT_EQ(state.fNoConfirmRecycle, 0u);
  EXPECT_EQ(state.fShowSysFiles, 0u);
  // A null record only has to return; nothing is checked after it.
  SHGetSettings(nullptr, 0xFFFFFFFF);
}

}  // namespace

}  // namespace shellx_info_test
