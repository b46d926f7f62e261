// Fuzzes the profile calls over an INI file of any bytes: every list and lookup, and a
// write of a new section, which must keep the file's bytes in front of it and be read back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kx2/PathMap.h"
#include "kx2/Utf.h"
#include "win/profile.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/kx2-fuzz-ini-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) __builtin_trap();
    return std::string(made);
  }();
  return folder;
}

std::string ReadAll(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

constexpr const char16_t* kAdded = u"Fuzz Added Section";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Folder() + "/fuzz.ini";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) __builtin_trap();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  const std::u16string file = kx2::ToWindowsPath(path);

  std::vector<char16_t> list(4096), buf(4096);
  const DWORD cap = static_cast<DWORD>(buf.size());
  const DWORD names = GetPrivateProfileSectionNamesW(list.data(), cap, file.c_str());
  if (names > cap - 1) __builtin_trap();
  // The first section's keys, each key's value and the whole section.
  const std::u16string section(list.data());
  if (!section.empty()) {
    std::vector<char16_t> keys(4096);
    const DWORD n = GetPrivateProfileStringW(section.c_str(), nullptr, u"", keys.data(), cap, file.c_str());
    if (n > cap - 1) __builtin_trap();
    for (const char16_t* k = keys.data(); *k && k < keys.data() + n; k += std::u16string(k).size() + 1)
      GetPrivateProfileStringW(section.c_str(), k, u"", buf.data(), cap, file.c_str());
    GetPrivateProfileSectionW(section.c_str(), buf.data(), cap, file.c_str());
    GetPrivateProfileIntW(section.c_str(), u"k", 0, file.c_str());
  }

  // A new section goes after everything there is: the bytes before it stay (but for the
  // odd last byte of a UTF-16 file, which stays last).
  bool present = names >= cap - 2;  // a cut list may hide it
  for (size_t i = 0; i < names;) {  // empty names among them
    const std::u16string_view name(list.data() + i);
    present |= kx2::EqualsI16(name, kAdded);
    i += name.size() + 1;
  }
  std::string before = ReadAll(path);
  if (!WritePrivateProfileStringW(kAdded, u"Key", u"Value", file.c_str())) __builtin_trap();
  const std::string after = ReadAll(path);
  const bool wide =
      before.size() >= 2 && (before.compare(0, 2, "\xFF\xFE") == 0 || before.compare(0, 2, "\xFE\xFF") == 0);
  if (wide && before.size() % 2) before.pop_back();
  if (!present && after.compare(0, before.size(), before) != 0) __builtin_trap();
  if (GetPrivateProfileStringW(kAdded, u"Key", u"", buf.data(), cap, file.c_str()) != 5) __builtin_trap();
  return 0;
}
