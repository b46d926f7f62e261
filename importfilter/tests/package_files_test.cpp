// Package entries reach the host's file store once per import, their temporary copies go
// at once, and one import's extracted bytes stop at its cap.
#include <foliant/common/package_files.h>
#include <foliant/zip/tq_xml_storage.h>

#include <fstream>
#include <iterator>

#include <hostapi/exports.h>
#include <kx2/PathMap.h>
#include <vantorel/object_census.h>

#include "xmind_test_support.h"

namespace package_files_test {

namespace {

using xmind_test::XMindTest;

class PackageFilesTest : public XMindTest {};

// A file store of the fixed slots alone that hands everything on to the host's, noting what
// it was given: each stored file's bytes as they were when it was stored.
class RecordingStore : public xmind_test::StackObject<IVtlFileStore> {
 public:
  ULONG_PTR KeyForValue(ULONG_PTR value) override { return real_->KeyForValue(value); }
  BOOL DropKey(ULONG_PTR key) override { return real_->DropKey(key); }
  LONG GetAttachmentPath(ULONG_PTR handle, LPWSTR path) override { return real_->GetAttachmentPath(handle, path); }
  ULONG_PTR FindAttachment(const LONG* identifier, LONG a, LONG b) override {
    return real_->FindAttachment(identifier, a, b);
  }
  ULONG_PTR StoreFile(LPCWSTR path, LONG reserved, LONG copy) override {
    std::ifstream in(kx2::ToPosixPath(path).value_or(""), std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return real_->StoreFile(path, reserved, copy);
  }
  LONG AdoptAttachment(const LONG* identifier, LPCWSTR name, LONG reserved, const void* record) override {
    return real_->AdoptAttachment(identifier, name, reserved, record);
  }
  ~RecordingStore() { real_->Release(); }

  std::vector<std::string> files;

 protected:
  IVtlFileStore* real_ = VtlGetApplication()->GetFileStore();
};

// The same store taking bytes from memory, or refusing all it is offered as a store whose
// memory is spent does.
class RecordingBytesStore : public RecordingStore, public IVtlFileStoreBytes {
 public:
  explicit RecordingBytesStore(bool refuses) : refuses_(refuses) {}
  ULONG_PTR StoreBytes(LPCWSTR name, const void* data, uint64_t size) override {
    if (refuses_) return 0;
    names.emplace_back(name);
    bytes.emplace_back(static_cast<const char*>(data), size);
    return dynamic_cast<IVtlFileStoreBytes*>(real_)->StoreBytes(name, data, size);
  }
  std::vector<std::u16string> names;
  std::vector<std::string> bytes;

 private:
  bool refuses_;
};

class StoreApplication : public xmind_test::StackObject<IVtlApplication> {
 public:
  explicit StoreApplication(IVtlFileStore* store) : store_(store) {}
  IVtlDocumentManager* GetDocumentManager() override { return real_->GetDocumentManager(); }
  IVtlFileStore* GetFileStore() override { return store_; }
  IVtlFontList* GetFontList() override { return real_->GetFontList(); }
  IKX2XMLFactory* GetXMLFactory() override { return real_->GetXMLFactory(); }
  IVtlResourceCache* GetResourceCache() override { return real_->GetResourceCache(); }

 private:
  IVtlFileStore* store_;
  IVtlApplication* real_ = VtlGetApplication();
};

// A small entry reaches a store that takes bytes from memory, under the temporary name it
// would have had and with no temporary file; a large one, or any entry for a store of the
// fixed slots or one that refuses the bytes, reaches it as a file, gone once stored.
TEST_F(PackageFilesTest, SmallEntriesReachAStoreThatTakesBytesFromMemory) {
  const std::string small = "small picture";
  const std::string large(IVtlFileStoreBytes::kMaxBytes + 1, 'L');
  const std::u16string path = Package("files.zip", {{"small.png", small}, {"large.bin", large}, {"empty.txt", ""}});
  TqXMLStorage package;
  ASSERT_TRUE(package.Open(path.c_str()));
  enum class Kind { kFixedSlots, kTakesBytes, kRefusesBytes };
  for (Kind kind : {Kind::kFixedSlots, Kind::kTakesBytes, Kind::kRefusesBytes}) {
    SCOPED_TRACE(static_cast<int>(kind));
    RecordingBytesStore bytesStore(kind == Kind::kRefusesBytes);
    RecordingStore fixedStore;
    RecordingStore& store = kind == Kind::kFixedSlots ? fixedStore : bytesStore;
    StoreApplication application(&store);
    {
      foliant::PackageFiles files(u"ETq", u"Taloria1\\XML\\", 1 << 20, &application);
      for (const char16_t* entry : {u"small.png", u"large.bin", u"empty.txt"}) {
        const foliant::StoredFile* stored = files.Store(package, entry, u"tmp");
        ASSERT_NE(stored, nullptr);
        EXPECT_NE(stored->key(), 0u);
        EXPECT_FALSE(files.TemporaryName(entry).empty());
      }
      EXPECT_EQ(TemporaryFiles(), 0u);
      if (kind == Kind::kTakesBytes) {
        EXPECT_EQ(bytesStore.bytes, (std::vector<std::string>{small, ""}));
        EXPECT_EQ(bytesStore.names,
                  (std::vector<std::u16string>{files.TemporaryName(u"small.png"), files.TemporaryName(u"empty.txt")}));
        EXPECT_EQ(store.files, std::vector<std::string>{large});
      } else {
        EXPECT_TRUE(bytesStore.bytes.empty());
        EXPECT_EQ(store.files, (std::vector<std::string>{small, large, ""}));
      }
      EXPECT_EQ(files.ExtractedBytes(), small.size() + large.size());
      files.Clear();
    }
    EXPECT_EQ(vantorel::TakeCensus().liveFileKeys, 0u);
  }
  package.Close();
}

TEST_F(PackageFilesTest, EachEntryIsStoredOnceAndTheCapCountsDistinctEntries) {
  const std::u16string path = Package(
      "files.zip", {{"a.bin", std::string(10, 'a')}, {"b.bin", std::string(20, 'b')}, {"c.bin", std::string(5, 'c')}});
  TqXMLStorage package;
  ASSERT_TRUE(package.Open(path.c_str()));
  {
    foliant::PackageFiles files(u"ETq", u"Taloria1\\XML\\", 16);
    const foliant::StoredFile* a = files.Store(package, u"a.bin", u"tmp");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->key(), 0u);
    EXPECT_EQ(TemporaryFiles(), 0u) << "the temporary copy goes as soon as the store has it";
    EXPECT_EQ(files.Store(package, u"a.bin", u"tmp"), a) << "a second reference shares the stored copy";
    EXPECT_EQ(files.ExtractedBytes(), 10u);
    EXPECT_FALSE(files.TooLarge());

    EXPECT_EQ(files.Store(package, u"missing.bin", u"tmp"), nullptr);
    EXPECT_FALSE(files.TooLarge()) << "a missing entry is no reason to stop";
    EXPECT_EQ(files.Store(package, u"b.bin", u"tmp"), nullptr);
    EXPECT_TRUE(files.TooLarge()) << "10 + 20 bytes pass the cap of 16";
    EXPECT_NE(files.Store(package, u"c.bin", u"tmp"), nullptr) << "a smaller entry still fits";
    EXPECT_EQ(files.ExtractedBytes(), 15u);
    EXPECT_EQ(vantorel::TakeCensus().liveFileKeys, 2u) << "one stored key per entry";
    files.Clear();
    EXPECT_EQ(vantorel::TakeCensus().liveFileKeys, 0u) << "the import's keys go with it";
  }
  package.Close();
  EXPECT_EQ(TemporaryFiles(), 0u);
}

}  // namespace

}  // namespace package_files_test
