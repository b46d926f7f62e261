// Resource containers compiled from resources/: string tables, languages, binary data,
// enumeration, and containers that are damaged.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx2/PathMap.h"
#include "kx2/ResourceContainer.h"
#include "win/kernel.h"
#include "win/module.h"
#include "win/resource.h"

namespace resource_container_test {

namespace {

// Returns the directory of built artifacts. KX2_BIN_DIR from the environment is used when it is
// set and non-empty; otherwise the value compiled in under the same name is used.
std::string BinDir() {
  const char* env = getenv("KX2_BIN_DIR");
  return env && *env ? env : KX2_BIN_DIR;
}

std::u16string WinPath(const std::string& posix) { return kx2::ToWindowsPath(posix); }

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, which callers
// catch with size assertions.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates the file at path and writes exactly these bytes, so no bytes from an earlier run
// remain.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class TestResources : public ::testing::Test {
 protected:
  // Each test opens the English container as a data file and TearDown closes it. The failure
  // message carries the path and the loader's error.
  void SetUp() override {
    setenv("KX2_LCID", "0x0409", 1);  // neutral requests then prefer US English
    path_ = BinDir() + "/Languages/ENU/Kx2TestRes.ENU";
    module_ = LoadLibraryExW(WinPath(path_).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << path_ << " error " << GetLastError();
  }
  void TearDown() override {
    if (module_) {
      EXPECT_TRUE(FreeLibrary(module_));
    }
  }

  // Loads string id into a buffer of size units plus one spare, pre-filled with '#' so a missing
  // terminator would show. LoadStringW returns the length without the terminator, at most size -
  // 1, so buf[n] must be the zero it wrote. For example, Load(1, 3) copies "On" and puts the zero
  // at index 2.
  std::u16string Load(UINT id, int size = 256) {
    std::vector<char16_t> buf(static_cast<size_t>(size) + 1, u'#');
    int n = LoadStringW(module_, id, buf.data(), size);
    EXPECT_EQ(buf[static_cast<size_t>(n)], u'\0');
    return std::u16string(buf.data(), static_cast<size_t>(n));
  }

  std::string path_;
  HMODULE module_ = nullptr;
};

// String ids are grouped in blocks of sixteen, block id/16 + 1. Ids 1-4 fall in block 1, 17 and 18
// in block 2, and 40 and 41 in block 3. Id 500 falls in block 32, which the container lacks.
TEST_F(TestResources, StringTableLoadsThroughLoadString) {
  struct Case {
    UINT id;
    const char16_t* text;
  } cases[] = {
      {1, u"One"},
      {2, u""},  // present but empty
      {3, u"Smile \u263A and \u00FCmlaut"},
      {4, u""},  // absent from a block that exists
      {17, u"Seventeen"},
      {18, u"Tab\there, quote \" and \"another\", joined"},
      {40, u"Block three"},
      {41, u""},
      {500, u""},  // its block does not exist
  };
  for (const auto& c : cases) EXPECT_EQ(Load(c.id), c.text) << c.id;

  // Clearing the error first shows that this failing lookup itself sets
  // ERROR_RESOURCE_NAME_NOT_FOUND.
  SetLastError(0);
  EXPECT_EQ(Load(500), u"");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(TestResources, LoadStringBufferSizes) {
  EXPECT_EQ(Load(1, 3), u"On") << "truncated to the buffer, terminated";
  // A buffer of one unit has room only for the terminator, so no characters are copied.
  EXPECT_EQ(Load(1, 1), u"");
  // Size 0: a read-only pointer to the string itself, and its length.
  const char16_t* direct = nullptr;
  // With size 0 the buffer argument receives a pointer into the loaded data instead of a copy. The
  // string is not terminated there, so its length comes only from the return value.
  int n = LoadStringW(module_, 17, reinterpret_cast<LPWSTR>(&direct), 0);
  ASSERT_EQ(n, 9);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(std::u16string(direct, 9), u"Seventeen");
  // Id 2 is present but empty, so the returned length is 0.
  EXPECT_EQ(LoadStringW(module_, 2, reinterpret_cast<LPWSTR>(&direct), 0), 0);
}

TEST_F(TestResources, LanguagesAreKeptPerResource) {
  // Block 1 exists in US English and in German; a neutral request prefers English.
  HRSRC german = FindResourceExW(module_, RT_STRING, MAKEINTRESOURCEW(1), 0x0407);
  ASSERT_NE(german, nullptr);
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module_, german)));
  ASSERT_NE(data, nullptr);
  // Entry 0 of the block is empty, entry 1 is "Eins".
  ASSERT_GE(SizeofResource(module_, german), 12u);
  // A block entry is a 16-bit little-endian length followed by that many UTF-16 units. Here that
  // is 2 bytes for the empty entry 0, then 2 + 8 for "Eins", 12 in all.
  EXPECT_EQ(std::memcmp(data, "\0\0\x04\0E\0i\0n\0s\0", 12), 0);
  // 0x040C is not among the block's languages. The error tells a missing language apart from a
  // missing name.
  EXPECT_EQ(FindResourceExW(module_, RT_STRING, MAKEINTRESOURCEW(1), 0x040C), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));

  std::vector<WORD> languages;
  // Languages come back in ascending order, German before US English, whatever the neutral
  // preference set in SetUp.
  ASSERT_TRUE(EnumResourceLanguagesW(
      module_, RT_STRING, MAKEINTRESOURCEW(1),
      [](HMODULE, LPCWSTR, LPCWSTR, WORD lang, LONG_PTR p) -> BOOL {
        reinterpret_cast<std::vector<WORD>*>(p)->push_back(lang);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&languages)));
  EXPECT_EQ(languages, (std::vector<WORD>{0x0407, 0x0409}));
}

TEST_F(TestResources, EnumerationListsTypesThenNames) {
  std::vector<std::u16string> seen;
  ASSERT_TRUE(EnumResourceTypesW(
      module_,
      [](HMODULE, LPWSTR type, LONG_PTR p) -> BOOL {
        auto* out = reinterpret_cast<std::vector<std::u16string>*>(p);
        // Integer types are formatted as "#n" so named and numbered types fit in one list of
        // strings.
        if (IS_INTRESOURCE(type)) {
          std::string id = "#" + std::to_string(LOWORD(type));
          out->push_back(std::u16string(id.begin(), id.end()));
        } else {
          out->push_back(type);
        }
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&seen)));
  // Named types first, then numbers: "PNG", RT_STRING (6), RT_RCDATA (10).
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"PNG", u"#6", u"#10"}));

  std::vector<UINT> blocks;
  ASSERT_TRUE(EnumResourceNamesW(
      module_, RT_STRING,
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR p) -> BOOL {
        // Block ids are integer names, so the low word is the id.
        reinterpret_cast<std::vector<UINT>*>(p)->push_back(LOWORD(name));
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&blocks)));
  EXPECT_EQ(blocks, (std::vector<UINT>{1, 2, 3}));

  // A callback that stops the enumeration makes the call fail with the user-stop code.
  EXPECT_FALSE(EnumResourceTypesW(
      module_, [](HMODULE, LPWSTR, LONG_PTR) -> BOOL { return FALSE; }, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_ENUM_USER_STOP));
  // RT_BITMAP appears nowhere in the container, so listing its names fails with the type-not-found
  // error.
  EXPECT_FALSE(EnumResourceNamesW(
      module_, RT_BITMAP, [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR) -> BOOL { return TRUE; }, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

TEST_F(TestResources, BinaryDataFromFilesAndInline) {
  // The expected bytes come from the source tree, so the blob in the container must equal the file
  // it was built from.
  auto picture = ReadFile(std::string(KX2_SOURCE_DIR) + "/resources/Kx2TestRes/dot.png");
  ASSERT_FALSE(picture.empty());
  // The same file under a numeric id, under names in any case, and as "#id".
  struct Lookup {
    LPCWSTR name;
    LPCWSTR type;
  } lookups[] = {{MAKEINTRESOURCEW(201), RT_RCDATA}, {u"#201", RT_RCDATA}, {u"dot", u"png"}, {u"DOT", u"#0"}};
  // Only the first three lookups must succeed: the numeric id, "#201" as a string, and lower-case
  // names for a type listed as "PNG". The fourth uses "#0" as its type, which is refused as an
  // invalid parameter rather than as a missing resource.
  for (size_t i = 0; i < 3; ++i) {
    HRSRC r = FindResourceW(module_, lookups[i].name, lookups[i].type);
    ASSERT_NE(r, nullptr) << i;
    ASSERT_EQ(SizeofResource(module_, r), picture.size());
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(module_, r)), picture.data(), picture.size()), 0);
  }
  EXPECT_EQ(FindResourceW(module_, lookups[3].name, lookups[3].type), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // 202 is an unused id next to 201, so this lookup fails by name.
  EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(202), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));

  HRSRC inlineData = FindResourceW(module_, MAKEINTRESOURCEW(7), RT_RCDATA);
  ASSERT_NE(inlineData, nullptr);
  // The inline blob is compared byte for byte, including its trailing zero, and its size must
  // match exactly.
  const uint8_t expected[] = {0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 'a', 'b', 'c', 0};
  ASSERT_EQ(SizeofResource(module_, inlineData), sizeof expected);
  EXPECT_EQ(std::memcmp(LockResource(LoadResource(module_, inlineData)), expected, sizeof expected), 0);
  // An HRSRC of one module means nothing to another.
  EXPECT_EQ(LoadResource(nullptr, inlineData), nullptr);
}

// ---- Damaged containers -------------------------------------------------------------

class DamagedContainer : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so pattern holds the new directory's name afterwards.
    char pattern[] = "/tmp/kx2-rsrc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Every damage starts from the real built container, not a hand-made one.
    good_ = ReadFile(BinDir() + "/Languages/ENU/Kx2TestRes.ENU");
    ASSERT_GT(good_.size(), 64u);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Loads bytes as a data file; the module or null, and the error.
  HMODULE Try(const std::vector<uint8_t>& bytes, DWORD* error, const char* name = "damaged.ENU") {
    std::string path = dir_ + "/" + name;
    WriteFile(path, bytes);
    // Clearing the error means a load that fails without setting one shows 0 instead of a stale
    // value.
    SetLastError(0);
    HMODULE h = LoadLibraryExW(kx2::ToWindowsPath(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    *error = GetLastError();
    // The file is removed even when the load succeeds, so a returned module must work without its
    // file. WrittenContainersReadBack relies on this.
    std::filesystem::remove(path);
    return h;
  }

  // Writes v little-endian at byte offset at; for example, 0x10000000 becomes 00 00 00 10. The
  // caller must make sure at + 4 fits in b.
  static void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
  }

  std::string dir_;
  std::vector<uint8_t> good_;
};

TEST_F(DamagedContainer, EveryTruncationIsRefused) {
  // Every prefix, from 0 bytes to one byte short of the full file, must be refused with
  // ERROR_BAD_EXE_FORMAT. ASSERT stops at the first length that is accepted.
  for (size_t n = 0; n < good_.size(); ++n) {
    DWORD error = 0;
    HMODULE h = Try(std::vector<uint8_t>(good_.begin(), good_.begin() + static_cast<long>(n)), &error);
    ASSERT_EQ(h, nullptr) << "length " << n;
    ASSERT_EQ(error, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT)) << "length " << n;
  }
}

TEST_F(DamagedContainer, BadFieldsAreRefused) {
  using namespace kx2::rsrc;
  // Header fields are written at 0 (magic), 4 (version), 6 (entry size), 8 (entry count) and 12
  // (file size). The first entry starts right after the header, with type at +0, name at +4, data
  // offset at +12 and data size at +16. A name with kNamedFlag is an offset into the file, so an
  // out-of-range or odd offset is refused.
  const size_t entry0 = kHeaderSize;
  struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
  } damages[] = {
      {"magic", [](auto& b) { b[0] = 'X'; }},
      {"version", [](auto& b) { b[4] = 2; }},
      {"entry size", [](auto& b) { b[6] = 20; }},
      {"entry count past the end", [](auto& b) { Put32(b, 8, 0x10000000); }},
      {"file size", [](auto& b) { Put32(b, 12, static_cast<uint32_t>(b.size() + 1)); }},
      {"data offset past the end", [&](auto& b) { Put32(b, entry0 + 12, static_cast<uint32_t>(b.size())); }},
      {"data size past the end", [&](auto& b) { Put32(b, entry0 + 16, 0xFFFFFFF0u); }},
      {"type id zero", [&](auto& b) { Put32(b, entry0, 0); }},
      {"type id too large", [&](auto& b) { Put32(b, entry0, 0x10000); }},
      {"name offset past the end",
       [&](auto& b) { Put32(b, entry0 + 4, kNamedFlag | static_cast<uint32_t>(b.size())); }},
      {"name offset odd", [&](auto& b) { Put32(b, entry0 + 4, kNamedFlag | 17); }},
      {"the same resource twice",
       [&](auto& b) { std::copy_n(b.begin() + entry0 + kEntrySize, 12, b.begin() + entry0); }},
  };
  for (const auto& d : damages) {
    // Each damage is applied alone to a fresh copy, so a refusal can only come from that one
    // change. Copying entry 1's first 12 bytes over entry 0 gives two entries with the same type,
    // name and field at +8.
    std::vector<uint8_t> bytes = good_;
    d.apply(bytes);
    DWORD error = 0;
    EXPECT_EQ(Try(bytes, &error), nullptr) << d.what;
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT)) << d.what;
  }
  DWORD error = 0;
  // Five bytes of text under a .dll name are refused as a bad format. A path with no file behind
  // it gives ERROR_MOD_NOT_FOUND instead.
  EXPECT_EQ(Try({'h', 'e', 'l', 'l', 'o'}, &error, "text.dll"), nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  EXPECT_EQ(LoadLibraryExW(kx2::ToWindowsPath(dir_ + "/absent.ENU").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(DamagedContainer, WrittenContainersReadBack) {
  // The writer tests and tools use: a name longer than one unit, and an empty blob.
  kx2::rsrc::ContainerWriter w;
  // Add takes type, name, language and bytes, as the lookups below show. Here the type is "Layout"
  // and the name is 3, in language 0x0411.
  ASSERT_TRUE(w.Add(std::u16string(u"Layout"), uint16_t{3}, 0x0411, {1, 2, 3}));
  ASSERT_TRUE(w.Add(uint16_t{10}, std::u16string(u"empty"), 0, {}));
  EXPECT_FALSE(w.Add(uint16_t{10}, std::u16string(u"EMPTY"), 0, {9})) << "names are upper-cased";
  DWORD error = 0;
  HMODULE h = Try(w.Build(), &error);
  ASSERT_NE(h, nullptr) << error;
  // The lower-case "layout" finds the entry stored from "Layout", because names are compared after
  // upper-casing.
  HRSRC r = FindResourceExW(h, u"layout", MAKEINTRESOURCEW(3), 0x0411);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(h, r), 3u);
  r = FindResourceW(h, u"Empty", RT_RCDATA);
  ASSERT_NE(r, nullptr);
  // The empty blob is still an entry, with size 0.
  EXPECT_EQ(SizeofResource(h, r), 0u);
  EXPECT_TRUE(FreeLibrary(h));
}

}  // namespace

namespace {

// A name used by several resources (a type such as "PNG") is stored once and every entry
// refers to it as a name.
TEST(ResourceContainerWriter, ARepeatedNameStaysANameInEveryEntry) {
  kx2::rsrc::ContainerWriter writer;
  writer.Add(std::u16string(u"TEXTFILE"), std::u16string(u"ONE"), 0, {1, 2});
  writer.Add(std::u16string(u"TEXTFILE"), std::u16string(u"TWO"), 0, {3, 4});
  const auto bytes = writer.Build();
  for (int entry = 0; entry < 2; ++entry) {
    const size_t at = kx2::rsrc::kHeaderSize + kx2::rsrc::kEntrySize * entry;
    // Reads each entry's first 32-bit field little-endian. Both entries share the type "TEXTFILE",
    // so both must carry kNamedFlag.
    const uint32_t type = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32_t{bytes[at + 3]} << 24);
    EXPECT_NE(type & kx2::rsrc::kNamedFlag, 0u) << entry;
  }
}

}  // namespace

}  // namespace resource_container_test
