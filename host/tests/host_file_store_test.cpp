// The file store keeps its copies as files of its own, small ones in memory up to a budget,
// and lets each go with the last reference to its key.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <kx2/PathMap.h>
#include <kx2test/TempFiles.h>
#include <hostapi/exports.h>
#include <vantorel/collab_book.h>
#include <vantorel/testing/leak_check.h>

namespace host_file_store_test {

namespace {

namespace fs = std::filesystem;

class FileStoreTest : public vantorel::testing::HostLeakCheck {
 protected:
  // A temporary folder of the test's own, so that copies other runs left behind are not
  // counted as this store's.
  FileStoreTest() { environment_.SetTemporaryFolder(folder_.path.string()); }

  // The store's copies: its files in the temporary folder.
  static std::vector<fs::path> Copies() {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& file : fs::directory_iterator(fs::temp_directory_path(), ec))
      if (file.path().filename().string().rfind("vantorel-file-", 0) == 0) out.push_back(file.path());
    return out;
  }

 private:
  kx2test::TempFolder folder_{"vantorel-file-store"};
  kx2test::ScopedEnvironment environment_;
};

TEST_F(FileStoreTest, CopiesAreFilesThatGoWithTheirLastKey) {
  const fs::path source = fs::temp_directory_path() / "source.bin";
  std::ofstream(source, std::ios::binary) << std::string(100000, 'x');
  IVtlFileStore* store = VtlGetApplication()->GetFileStore();
  const std::u16string path = kx2::ToWindowsPath(source.string());
  const ULONG_PTR key = store->StoreFile(path.c_str(), 0, 1);
  ASSERT_NE(key, 0u);
  fs::remove(source);  // the store has its own copy: the source may go at once

  ASSERT_EQ(Copies().size(), 1u);
  EXPECT_EQ(fs::file_size(Copies()[0]), 100000u);

  EXPECT_EQ(store->KeyForValue(key), key) << "a second reference to the same key";
  EXPECT_TRUE(store->DropKey(key));
  EXPECT_EQ(Copies().size(), 1u) << "one reference is left";
  EXPECT_TRUE(store->DropKey(key));
  EXPECT_TRUE(Copies().empty()) << "the copy goes with the last reference";
  EXPECT_FALSE(store->DropKey(key));

  EXPECT_EQ(store->StoreFile(u"Z:\\no\\such\\file", 0, 1), 0u);
  EXPECT_TRUE(Copies().empty()) << "a file that cannot be stored leaves no copy behind";
  store->Release();
}

// Small files are copied into memory until their budget is spent; the files stored past it
// are copied to files, and dropping keys gives the budget back.
TEST_F(FileStoreTest, SmallCopiesStayInMemoryWithinTheirBudget) {
  const fs::path source = fs::temp_directory_path() / "marker.png";
  std::ofstream(source, std::ios::binary) << std::string(64 * 1024, 'm');
  IVtlFileStore* store = VtlGetApplication()->GetFileStore();
  const std::u16string path = kx2::ToWindowsPath(source.string());
  constexpr int kInBudget = 32 * 16;  // 32 MB of 64 KB copies
  std::vector<ULONG_PTR> keys;
  for (int i = 0; i < kInBudget; ++i) keys.push_back(store->StoreFile(path.c_str(), 0, 1));
  EXPECT_TRUE(Copies().empty());
  for (int i = 0; i < 3; ++i) keys.push_back(store->StoreFile(path.c_str(), 0, 1));
  EXPECT_EQ(Copies().size(), 3u) << "past the budget small files are copied to files";
  fs::remove(source);
  for (ULONG_PTR key : keys) {
    EXPECT_NE(key, 0u);
    EXPECT_TRUE(store->DropKey(key));
  }
  EXPECT_TRUE(Copies().empty());

  std::ofstream(source, std::ios::binary) << "small";
  const ULONG_PTR key = store->StoreFile(path.c_str(), 0, 1);
  EXPECT_NE(key, 0u);
  EXPECT_TRUE(Copies().empty()) << "the budget came back with the dropped keys";
  EXPECT_TRUE(store->DropKey(key));
  EXPECT_EQ(store->StoreFile(kx2::ToWindowsPath(fs::temp_directory_path().string()).c_str(), 0, 1), 0u)
      << "a folder is not stored";
  store->Release();
}

// Bytes a module holds are kept as a small file's copy is, in memory within the same
// budget: what is not small, or finds the budget spent, gets no key (the module stores a
// file then), and a dropped key gives its bytes back to the budget.
TEST_F(FileStoreTest, BytesAreKeptAsASmallFileIsWithinTheSameBudget) {
  IVtlFileStore* store = VtlGetApplication()->GetFileStore();
  auto* memory = dynamic_cast<IVtlFileStoreBytes*>(store);
  ASSERT_NE(memory, nullptr) << "the host's store takes bytes";
  const std::u16string name = u"C:\\Temp\\picture.png";
  const std::string picture = "png bytes";
  const ULONG_PTR key = memory->StoreBytes(name.c_str(), picture.data(), picture.size());
  ASSERT_NE(key, 0u);
  EXPECT_EQ(store->KeyForValue(key), key) << "a key like any other";
  EXPECT_TRUE(store->DropKey(key));
  EXPECT_TRUE(store->DropKey(key));
  EXPECT_FALSE(store->DropKey(key));
  const ULONG_PTR empty = memory->StoreBytes(name.c_str(), nullptr, 0);
  EXPECT_NE(empty, 0u) << "an empty file is kept too";
  EXPECT_TRUE(store->DropKey(empty));

  const std::string large(IVtlFileStoreBytes::kMaxBytes + 1, 'x');
  EXPECT_EQ(memory->StoreBytes(name.c_str(), large.data(), large.size()), 0u) << "past the size of a small copy";
  EXPECT_EQ(memory->StoreBytes(nullptr, picture.data(), picture.size()), 0u);
  EXPECT_EQ(memory->StoreBytes(name.c_str(), nullptr, 1), 0u);

  const std::string small(IVtlFileStoreBytes::kMaxBytes, 's');
  std::vector<ULONG_PTR> keys;
  for (int i = 0; i < 32 * 16; ++i) keys.push_back(memory->StoreBytes(name.c_str(), small.data(), small.size()));
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 0u), 0) << "32 MB of 64 KB copies fill the budget";
  EXPECT_EQ(memory->StoreBytes(name.c_str(), picture.data(), picture.size()), 0u) << "the budget is spent";
  EXPECT_TRUE(Copies().empty()) << "bytes refused make no file";
  EXPECT_TRUE(store->DropKey(keys.back()));
  keys.pop_back();
  keys.push_back(memory->StoreBytes(name.c_str(), small.data(), small.size()));
  EXPECT_NE(keys.back(), 0u) << "a dropped key gave its bytes back";
  for (ULONG_PTR k : keys) EXPECT_TRUE(store->DropKey(k));
  store->Release();
}

// A downloaded attachment is kept as a copy of its file, like a stored file of any size, and
// read when its bytes are asked for; a newer download of the same attachment replaces it.
TEST_F(FileStoreTest, AdoptedAttachmentIsACopiedFileReadWhenAsked) {
  const LONG id[4] = {7, 8, 9, 10};
  const fs::path download = fs::temp_directory_path() / "download.bin";
  IVtlFileStore* store = VtlGetApplication()->GetFileStore();
  const std::u16string path = kx2::ToWindowsPath(download.string());
  std::vector<unsigned char> bytes;
  bool adopted = false;
  for (const std::string& content : {std::string(300000, 'a'), std::string("second download")}) {
    SCOPED_TRACE(content.size());
    std::ofstream(download, std::ios::binary) << content;
    ASSERT_EQ(store->AdoptAttachment(id, path.c_str(), 0, nullptr), 1);
    fs::remove(download);  // the downloader removes its file once the store has it
    ASSERT_EQ(Copies().size(), 1u) << "one copy per attachment, the older one gone";
    EXPECT_EQ(fs::file_size(Copies()[0]), content.size());

    ASSERT_TRUE(vantorel::AttachmentBytes(id, &bytes, &adopted));
    EXPECT_TRUE(adopted);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
    WCHAR found[MAX_PATH] = {};
    ASSERT_EQ(store->GetAttachmentPath(store->FindAttachment(id, 0, 0), found), 1);
    EXPECT_EQ(kx2::ToPosixPath(found).value_or(""), Copies()[0].string());
  }

  EXPECT_EQ(store->AdoptAttachment(id, u"Z:\\no\\such\\file", 0, nullptr), 0);
  ASSERT_TRUE(vantorel::AttachmentBytes(id, &bytes, &adopted));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second download") << "a failed adoption keeps the last one";

  // The host's own file takes the attachment's place: the store's copy goes.
  const fs::path own = fs::temp_directory_path() / "own.bin";
  std::ofstream(own, std::ios::binary) << "own";
  vantorel::AddAttachmentFile(id, kx2::ToWindowsPath(own.string()));
  EXPECT_TRUE(Copies().empty());
  ASSERT_TRUE(vantorel::AttachmentBytes(id, &bytes, &adopted));
  EXPECT_FALSE(adopted);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "own");
  store->Release();
}

}  // namespace

}  // namespace host_file_store_test
