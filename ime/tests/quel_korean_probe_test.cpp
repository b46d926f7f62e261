// The Korean input-method probe over version codes and the values it may find.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <basalt/base_api.h>
#include <kx2test/ChildProcess.h>
#include <win/registry.h>

#include "openclose/korean_probe.h"

namespace quel_korean_probe_test {

namespace {

// Three keys the probe may read. Each key lives under HKEY_CURRENT_USER, which lets ClearKeys
// remove all of them, and kVersions picks one key for each version code by its index here.
const char16_t* const kKeys[] = {u"Software\\Microsoft\\Windows\\CurrentVersion\\MSIME95K",
                                 u"Software\\Microsoft\\Windows\\IMEKR\\6.1",
                                 u"Software\\Microsoft\\Windows\\CurrentVersion\\IME\\Korea\\IMEKR98U"};

// Creates the key if it is missing and writes the value "InputMethod" with exactly the given type
// and bytes. The size is passed through unchanged, so the "short number" case stores a REG_DWORD
// only two bytes long. A failed ASSERT here returns from this helper only, and the calling case
// still runs.
void SetValue(const char16_t* keyName, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"InputMethod", 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

void ClearKeys() {
  // The result of each delete is ignored, because a key may already be absent.
  for (const char16_t* key : kKeys) RegDeleteKeyW(HKEY_CURRENT_USER, key);
}

// Every key holds a decoy number but the one for this version, which holds the case's value.
void RunValueTable(const std::u16string& expectedKey) {
  // The version code of this process must choose the key under test before any value is tried on
  // it.
  EXPECT_EQ(std::u16string(quel::KoreanProbeKey(_Kx2GetWinVersion())), expectedKey);
  // Every other key gets this decoy, so each case's result can come only from the expected key.
  // Seven is not among the expected results.
  const DWORD decoy = 7;
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;  // empty with type 0: no value
    int expected;
  };
  const DWORD three = 3, hundredThree = 103, hundred = 100;
  // Only a four-byte REG_DWORD yields a number: 3 gives 3, 103 gives 3 and 100 gives 0. The same
  // four bytes as REG_BINARY, the text "3", a two-byte REG_DWORD and an absent value all give 0.
  const Case cases[] = {
      {"none", 0, "", 0},
      {"3", REG_DWORD, std::string(reinterpret_cast<const char*>(&three), 4), 3},
      {"103", REG_DWORD, std::string(reinterpret_cast<const char*>(&hundredThree), 4), 3},
      {"100", REG_DWORD, std::string(reinterpret_cast<const char*>(&hundred), 4), 0},
      {"text 3", REG_SZ, std::string("3\0\0\0", 4), 0},
      {"four binary bytes", REG_BINARY, std::string(reinterpret_cast<const char*>(&three), 4), 0},
      {"short number", REG_DWORD, std::string("\x03\x00", 2), 0},
  };
  // Each case starts from cleared keys and then writes the decoys. After that it writes the case's
  // own value, and with type 0 the expected key stays absent.
  for (const Case& c : cases) {
    ClearKeys();
    for (const char16_t* key : kKeys)
      if (expectedKey != key) SetValue(key, REG_DWORD, &decoy, sizeof decoy);
    if (c.type) SetValue(expectedKey.c_str(), c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
    EXPECT_EQ(quel::ProbeKoreanInputMethod(), c.expected) << c.name;
  }
  // Leaves no keys behind for the next version row.
  ClearKeys();
}

struct VersionRow {
  const char* winver;  // KX2_WINVER
  unsigned code;
  int key;  // index in kKeys
};
// 95 and nt4 share key 0, xp reads key 1, and 7 and 8 read key 2.
const VersionRow kVersions[] = {{"95", 1, 0}, {"nt4", 4, 0}, {"xp", 6, 1}, {"7", 9, 2}, {"8", 10, 2}};

TEST(QuelKoreanProbe, KeyAndNumberByVersion) {
  // A child runs only the row named by its KX2_WINVER, because the version code holds for the
  // whole process.
  if (kx2test::InChild()) {
    const char* winver = getenv("KX2_WINVER");
    for (const VersionRow& row : kVersions) {
      if (std::string(winver) != row.winver) continue;
      ASSERT_EQ(_Kx2GetWinVersion(), row.code);
      RunValueTable(kKeys[row.key]);
    }
    return;
  }
  const char* tmp = getenv("TMPDIR");
  // Every child gets the same registry location, taken from TMPDIR or /tmp when TMPDIR is unset or
  // empty.
  const std::string registry = std::string(tmp && *tmp ? tmp : "/tmp") + "/quel-probe-registry";
  for (const VersionRow& row : kVersions) {
    auto child = kx2test::RunInChild("QuelKoreanProbe.KeyAndNumberByVersion",
                                     {{"KX2_WINVER", row.winver}, {"KX2_REGISTRY", registry}});
    EXPECT_TRUE(child.Passed()) << "KX2_WINVER=" << row.winver << "\n" << child.output;
  }
}

}  // namespace

}  // namespace quel_korean_probe_test
