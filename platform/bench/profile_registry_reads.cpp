// Reads that a program repeats: a profile value read from an INI file that does not
// change, and every value of a registry key listed by index.
//
// Profile: a file of 100,000 sections (2.4 MB). "Kept" reads it again and again unchanged;
// "Changed" touches the file before each read, so each read parses it, beside GLib's
// GKeyFile loading the same file and looking up the same value (an outside INI reader,
// which parses at each load).
//
// Registry: 20,000 values of one key listed by RegEnumValueW, index after index, beside
// SQLite itself stepping through the same rows in one query of a table of the same shape
// (the cost one query has).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "kx2/PathMap.h"
#include "kx2/Registry.h"
#include "kx2/Utf.h"
#include "win/profile.h"
#include "win/registry.h"

#if KX2_HAVE_GLIB
#include <glib.h>
#endif

namespace {

constexpr int kSections = 100000;
constexpr DWORD kValues = 20000;

std::string Folder() {
  static const std::string folder = [] {
    const std::string path = (std::filesystem::temp_directory_path() / "kx2-bench-profile-registry").string();
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    setenv("KX2_PROFILES", (path + "/profiles").c_str(), 1);
    setenv("KX2_REGISTRY", (path + "/registry").c_str(), 1);
    return path;
  }();
  return folder;
}

const std::string& IniPath() {
  static const std::string path = [] {
    const std::string file = Folder() + "/big.ini";
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < kSections; ++i) out << "[Section" << i << "]\r\nkey=value " << i << "\r\n";
    return file;
  }();
  return path;
}

void ReadLast(const std::u16string& file) {
  char16_t buf[64];
  const std::u16string section = u"Section" + kx2::Utf8ToUtf16(std::to_string(kSections - 1));
  const DWORD n = GetPrivateProfileStringW(section.c_str(), u"key", u"", buf, 64, file.c_str());
  if (n == 0) std::abort();
  benchmark::DoNotOptimize(buf);
}

void BM_ProfileReadKept(benchmark::State& state) {
  const std::u16string file = kx2::ToWindowsPath(IniPath());
  // A file changed a moment ago is read again at each call, until its change settles.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ReadLast(file);
  for (auto _ : state) ReadLast(file);
}
BENCHMARK(BM_ProfileReadKept)->Unit(benchmark::kMicrosecond);

void BM_ProfileReadChanged(benchmark::State& state) {
  const std::u16string file = kx2::ToWindowsPath(IniPath());
  for (auto _ : state) {
    utimensat(AT_FDCWD, IniPath().c_str(), nullptr, 0);  // a change: the file is read again
    ReadLast(file);
  }
}
BENCHMARK(BM_ProfileReadChanged)->Unit(benchmark::kMillisecond);

#if KX2_HAVE_GLIB
void BM_ProfileReadGKeyFile(benchmark::State& state) {
  const std::string section = "Section" + std::to_string(kSections - 1);
  for (auto _ : state) {
    GKeyFile* f = g_key_file_new();
    if (!g_key_file_load_from_file(f, IniPath().c_str(), G_KEY_FILE_NONE, nullptr)) std::abort();
    gchar* value = g_key_file_get_value(f, section.c_str(), "key", nullptr);
    if (!value) std::abort();
    benchmark::DoNotOptimize(value);
    g_free(value);
    g_key_file_free(f);
  }
}
BENCHMARK(BM_ProfileReadGKeyFile)->Unit(benchmark::kMillisecond);
#endif

HKEY FilledKey() {
  static HKEY key = [] {
    Folder();
    HKEY k = nullptr;
    if (RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Kx2Bench\\Walk", &k) != ERROR_SUCCESS) std::abort();
    Kx2RegBeginUpdate(HKEY_CURRENT_USER);
    for (DWORD i = 0; i < kValues; ++i) {
      const std::u16string name = u"Value" + kx2::Utf8ToUtf16(std::to_string(i));
      RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4);
    }
    Kx2RegEndUpdate(HKEY_CURRENT_USER, TRUE);
    return k;
  }();
  return key;
}

void BM_RegistryWalkOurs(benchmark::State& state) {
  HKEY key = FilledKey();
  for (auto _ : state) {
    for (DWORD i = 0; i < kValues; ++i) {
      char16_t name[32];
      DWORD cch = 32, value = 0, size = 4;
      if (RegEnumValueW(key, i, name, &cch, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != 0 ||
          value != i)
        std::abort();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kValues);
}
BENCHMARK(BM_RegistryWalkOurs)->Unit(benchmark::kMillisecond);

void BM_RegistryWalkSqlite(benchmark::State& state) {
  const std::string file = Folder() + "/peer.db";
  std::filesystem::remove(file);
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) std::abort();
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; CREATE TABLE vals(key INTEGER NOT NULL, fold BLOB NOT NULL, seq INTEGER NOT "
               "NULL, name BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold)) WITHOUT "
               "ROWID; CREATE INDEX vals_by_seq ON vals(key, seq); BEGIN",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO vals VALUES(7, ?1, ?2, ?1, 4, ?3)", -1, &insert, nullptr);
  for (DWORD i = 0; i < kValues; ++i) {
    const std::u16string name = u"VALUE" + kx2::Utf8ToUtf16(std::to_string(i));
    sqlite3_bind_blob(insert, 1, name.data(), static_cast<int>(name.size() * 2), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, i + 1);
    sqlite3_bind_blob(insert, 3, &i, 4, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* walk = nullptr;
  sqlite3_prepare_v2(db, "SELECT name, type, data FROM vals WHERE key = 7 AND seq > 0 ORDER BY seq", -1, &walk,
                     nullptr);
  for (auto _ : state) {
    DWORD i = 0;
    while (sqlite3_step(walk) == SQLITE_ROW) {
      DWORD value = 0;
      std::memcpy(&value, sqlite3_column_blob(walk, 2), 4);
      if (value != i++) std::abort();
      benchmark::DoNotOptimize(sqlite3_column_blob(walk, 0));
    }
    sqlite3_reset(walk);
    if (i != kValues) std::abort();
  }
  sqlite3_finalize(walk);
  sqlite3_close(db);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kValues);
}
BENCHMARK(BM_RegistryWalkSqlite)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
