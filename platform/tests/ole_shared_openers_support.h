// Documents for the tests of two openers sharing one compound file: each opener's own
// version of a document beside a large stream neither touches, and what a file holds.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ole_test_support.h"

namespace ole_shared_test {

using namespace ole_test;

constexpr DWORD kSharedWriter = STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_NONE;
constexpr DWORD kSharedReader = STGM_TRANSACTED | STGM_READ | STGM_SHARE_DENY_NONE;

// Stream name -> content (top-level streams only).
using Contents = std::map<std::u16string, std::vector<uint8_t>>;

// The stream neither opener touches.
inline const std::vector<uint8_t>& Untouched() {
  static const std::vector<uint8_t> bytes = Pattern(100000, 99);
  return bytes;
}

// Version `n` of the document: its own text in "S" (in the mini stream or in sectors of its
// own by turns) and a stream of its own name.
inline Contents Version(int n) {
  Contents c;
  c[u"Keep"] = Untouched();
  c[u"S"] = Pattern(n % 2 ? 2538 : 70000 + 512 * (n % 7), 1000 + n);
  c[u"Only" + std::u16string(1, static_cast<char16_t>(u'A' + n % 26))] = Pattern(100 + n, 2000 + n);
  return c;
}

// Makes the open root hold exactly `contents` (no assertions: children run it too).
inline bool Fill(IStorage* root, const Contents& contents) {
  kx2::Ref<IEnumSTATSTG> items;
  if (root->EnumElements(0, nullptr, 0, items.put()) != S_OK) return false;
  std::vector<std::u16string> old;
  STATSTG stat;
  while (items->Next(1, &stat, nullptr) == S_OK) {
    old.push_back(stat.pwcsName);
    CoTaskMemFree(stat.pwcsName);
  }
  for (const auto& name : old)
    if (!contents.count(name)) root->DestroyElement(name.c_str());
  for (const auto& [name, bytes] : contents) {
    if (name == u"Keep" && std::count(old.begin(), old.end(), name)) continue;  // neither opener writes it
    kx2::Ref<IStream> stream;
    if (root->CreateStream(name.c_str(), kCreate, 0, 0, stream.put()) != S_OK) return false;
    ULONG written = 0;
    if (stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written) != S_OK || written != bytes.size())
      return false;
  }
  return true;
}

// What the file holds; *hr the open's answer.
inline Contents Read(const char16_t* path, HRESULT* hr, DWORD mode = kSharedReader) {
  Contents c;
  kx2::Ref<IStorage> root;
  *hr = StgOpenStorage(path, nullptr, mode, nullptr, 0, root.put());
  if (*hr != S_OK) return c;
  kx2::Ref<IEnumSTATSTG> items;
  if (root->EnumElements(0, nullptr, 0, items.put()) != S_OK) return c;
  STATSTG stat;
  while (items->Next(1, &stat, nullptr) == S_OK) {
    c[stat.pwcsName] = ReadStream(root.get(), stat.pwcsName);
    CoTaskMemFree(stat.pwcsName);
  }
  return c;
}

// A new file holding version 0.
inline bool Create(const char16_t* path) {
  kx2::Ref<IStorage> root;
  return StgCreateDocfile(path, kCreate, 0, root.put()) == S_OK && Fill(root.get(), Version(0)) &&
         root->Commit(STGC_DEFAULT) == S_OK;
}

// An opener with its own version of the document, not yet committed.
inline kx2::Ref<IStorage> OpenWithVersion(const char16_t* path, int n) {
  kx2::Ref<IStorage> root;
  if (StgOpenStorage(path, nullptr, kSharedWriter, nullptr, 0, root.put()) != S_OK || !Fill(root.get(), Version(n)))
    return kx2::Ref<IStorage>();
  return root;
}

}  // namespace ole_shared_test
