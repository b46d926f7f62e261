// The answers of the storage functions and objects to modes, rights, names and reserved
// arguments, as a table: each expected value is what the documentation of StgCreateDocfile,
// StgOpenStorage, IStorage and the STGM constants gives.
#include <win/fileapi.h>
#include <win/ole.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ole_test_support.h"

namespace ole_modes_test {

using namespace ole_test;

namespace {

struct Case {
  const char* what;
  HRESULT got, expected;
};

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

class OleModes : public TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    kx2::Ref<IStorage> root, sub;
    ASSERT_EQ(StgCreateDocfile(u"T:\\doc.stg", kCreate, 0, root.put()), S_OK);
    WriteStream(root.get(), u"Exists", Pattern(10, 1));
    ASSERT_EQ(root->CreateStorage(u"Sub", kCreate, 0, 0, sub.put()), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
};

// A transacted root opened for reading takes changes into its snapshot: elements open for
// writing. A direct one judges a writable mode before the name, and existence before the
// right to create.
TEST_F(OleModes, RightsAndExistence) {
  kx2::Ref<IStream> stream;
  kx2::Ref<IStorage> storage;
  {
    kx2::Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, STGM_TRANSACTED | kRead, nullptr, 0, root.put()), S_OK);
    Check({
        {"transacted reader opens a stream to write", root->OpenStream(u"Exists", nullptr, kReadWrite, 0, stream.put()),
         S_OK},
        {"transacted reader opens a storage to write",
         root->OpenStorage(u"Sub", nullptr, kReadWrite, nullptr, 0, storage.put()), S_OK},
    });
    stream.reset();
    storage.reset();
  }
  kx2::Ref<IStorage> root;
  ASSERT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, kRead, nullptr, 0, root.put()), S_OK);
  Check({
      {"missing name", root->OpenStream(u"Missing", nullptr, kRead, 0, stream.put()), STG_E_FILENOTFOUND},
      {"missing name to write", root->OpenStream(u"Missing", nullptr, kReadWrite, 0, stream.put()), STG_E_INVALIDFLAG},
      {"storage over an existing name", root->CreateStorage(u"Sub", kReadWrite, 0, 0, storage.put()),
       STG_E_FILEALREADYEXISTS},
      {"write on a read-only direct storage", root->OpenStream(u"Exists", nullptr, kReadWrite, 0, stream.put()),
       STG_E_INVALIDFLAG},
      {"new stream in a read-only storage", root->CreateStream(u"New", kCreate, 0, 0, stream.put()),
       STG_E_ACCESSDENIED},
  });
}

// A read-only creator names a valid mode: it is refused for the file that is there, else for
// want of the right to write, and creates nothing.
TEST_F(OleModes, ReadOnlyCreators) {
  kx2::Ref<IStorage> root;
  constexpr DWORD kReadOnlyCreate = STGM_READ | STGM_SHARE_EXCLUSIVE;
  Check({
      {"over an existing file", StgCreateDocfile(u"T:\\doc.stg", kReadOnlyCreate, 0, root.put()),
       STG_E_FILEALREADYEXISTS},
      {"replacing an existing file", StgCreateDocfile(u"T:\\doc.stg", kReadOnlyCreate | STGM_CREATE, 0, root.put()),
       STG_E_ACCESSDENIED},
      {"a new file", StgCreateDocfile(u"T:\\new.stg", kReadOnlyCreate, 0, root.put()), STG_E_ACCESSDENIED},
      {"a new transacted file", StgCreateDocfile(u"T:\\new.stg", kReadOnlyCreate | STGM_TRANSACTED, 0, root.put()),
       STG_E_ACCESSDENIED},
  });
  EXPECT_FALSE(std::filesystem::exists(Host("new.stg")));
  EXPECT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, kRead, nullptr, 0, root.put()), S_OK);
}

// A storage is not copied into a storage it holds, even where that one is a transacted
// copy opened two levels down.
TEST_F(OleModes, ARootIsNotCopiedIntoItsOwnTransactedGrandchild) {
  kx2::Ref<IStorage> root, sub, inner;
  ASSERT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, kReadWrite, nullptr, 0, root.put()), S_OK);
  ASSERT_EQ(root->OpenStorage(u"Sub", nullptr, kReadWrite, nullptr, 0, sub.put()), S_OK);
  ASSERT_EQ(sub->CreateStorage(u"Inner", kCreate | STGM_TRANSACTED, 0, 0, inner.put()), S_OK);
  EXPECT_EQ(root->CopyTo(0, nullptr, nullptr, inner.get()), STG_E_ACCESSDENIED);
  EXPECT_EQ(sub->CopyTo(0, nullptr, nullptr, inner.get()), STG_E_ACCESSDENIED);
}

// Elements inside one open document: replacing an open stream reverts its object; a
// sub-storage is opened by one object at a time and not renamed while open.
TEST_F(OleModes, ElementsOpenInADocument) {
  kx2::Ref<IStorage> root;
  ASSERT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, kReadWrite, nullptr, 0, root.put()), S_OK);
  kx2::Ref<IStream> open, replacement, stream;
  ASSERT_EQ(root->OpenStream(u"Exists", nullptr, kReadWrite, 0, open.put()), S_OK);
  kx2::Ref<IStorage> sub, again;
  ASSERT_EQ(root->OpenStorage(u"Sub", nullptr, kReadWrite, nullptr, 0, sub.put()), S_OK);
  Check({
      {"create over an open stream", root->CreateStream(u"Exists", kCreate, 0, 0, replacement.put()), S_OK},
      {"a sub-storage opened twice", root->OpenStorage(u"Sub", nullptr, kReadWrite, nullptr, 0, again.put()),
       STG_E_ACCESSDENIED},
      {"a sub-storage renamed while open", root->RenameElement(u"Sub", u"Other"), STG_E_ACCESSDENIED},
      {"null name", root->CreateStream(nullptr, kCreate, 0, 0, stream.put()), STG_E_INVALIDNAME},
      {"reserved argument", root->CreateStream(u"New", kCreate, 1, 0, stream.put()), STG_E_INVALIDPARAMETER},
      {"reserved pointer", root->OpenStream(u"Exists", &again, kRead, 0, stream.put()), STG_E_INVALIDPARAMETER},
      {"undefined mode bit", root->CreateStream(u"New", kCreate | 0x80, 0, 0, stream.put()), STG_E_INVALIDFLAG},
  });
  char byte;
  ULONG done = 0;
  EXPECT_EQ(open->Read(&byte, 1, &done), STG_E_REVERTED);
  sub.reset();
  EXPECT_EQ(root->RenameElement(u"Sub", u"Other"), S_OK);
}

// Share modes are kept among compound-file openers, not by the system's sharing: a plain
// handle that shares everything stops no one, while the openers' modes exclude each other.
TEST_F(OleModes, SharingIsKeptAmongTheOpeners) {
  auto sharingRefused = [](HRESULT hr) { return hr == STG_E_SHAREVIOLATION || hr == STG_E_LOCKVIOLATION; };
  HANDLE plain = CreateFileW(u"T:\\doc.stg", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(plain, INVALID_HANDLE_VALUE);
  {
    kx2::Ref<IStorage> exclusive, other;
    EXPECT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, kReadWrite, nullptr, 0, exclusive.put()), S_OK);
    EXPECT_TRUE(sharingRefused(StgOpenStorage(
        u"T:\\doc.stg", nullptr, STGM_TRANSACTED | STGM_READ | STGM_SHARE_DENY_NONE, nullptr, 0, other.put())));
  }
  CloseHandle(plain);
  constexpr DWORD kReadDenyWrite = STGM_TRANSACTED | STGM_READ | STGM_SHARE_DENY_WRITE;
  kx2::Ref<IStorage> first, second, writer;
  EXPECT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, kReadDenyWrite, nullptr, 0, first.put()), S_OK);
  EXPECT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, kReadDenyWrite, nullptr, 0, second.put()), S_OK);
  const DWORD sharedWriter = STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_NONE;
  EXPECT_TRUE(sharingRefused(StgOpenStorage(u"T:\\doc.stg", nullptr, sharedWriter, nullptr, 0, writer.put())));
  first.reset();
  second.reset();
  EXPECT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, sharedWriter, nullptr, 0, writer.put()), S_OK);
}

// What StgCreateDocfile and StgOpenStorage refuse before touching the file.
TEST_F(OleModes, RootFlagsAndArguments) {
  kx2::Ref<IStorage> root;
  Check({
      {"create with mode 0", StgCreateDocfile(u"T:\\new.stg", 0, 0, root.put()), STG_E_INVALIDFLAG},
      {"create with an undefined bit", StgCreateDocfile(u"T:\\new.stg", kCreate | 0x80, 0, root.put()),
       STG_E_INVALIDFLAG},
      {"create with a reserved argument", StgCreateDocfile(u"T:\\new.stg", kCreate, 1, root.put()),
       STG_E_INVALIDPARAMETER},
      {"open with STGM_CREATE",
       StgOpenStorage(u"T:\\doc.stg", nullptr, kReadWrite | STGM_CREATE, nullptr, 0, root.put()), STG_E_INVALIDFLAG},
      {"direct writer sharing the file",
       StgOpenStorage(u"T:\\doc.stg", nullptr, STGM_READWRITE | STGM_SHARE_DENY_WRITE, nullptr, 0, root.put()),
       STG_E_INVALIDFLAG},
      {"open with a reserved argument", StgOpenStorage(u"T:\\doc.stg", nullptr, kRead, nullptr, 1, root.put()),
       STG_E_INVALIDPARAMETER},
      {"open a null name", StgOpenStorage(nullptr, nullptr, kRead, nullptr, 0, root.put()), STG_E_INVALIDNAME},
  });
  EXPECT_EQ(root.get(), nullptr);
  // A transacted writer may share the file.
  EXPECT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, nullptr,
                           0, root.put()),
            S_OK);
}

}  // namespace

}  // namespace ole_modes_test
