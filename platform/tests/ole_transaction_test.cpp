// Transacted compound files: two openers of one file, objects kept past their root, and
// transacted sub-storages, answering as IStorage's documentation says.
#include <win/ole.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ole_test_support.h"

namespace ole_transaction_test {

using namespace ole_test;

namespace {

constexpr DWORD kShared = STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_NONE;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Replaces the stream's content with `text`.
void Rewrite(IStorage* storage, const char16_t* name, const std::string& text) {
  WriteStream(storage, name, Bytes(text));
}

std::vector<std::u16string> Names(IStorage* storage) {
  std::vector<std::u16string> names;
  kx2::Ref<IEnumSTATSTG> items;
  if (storage->EnumElements(0, nullptr, 0, items.put()) != S_OK) return names;
  STATSTG stat;
  while (items->Next(1, &stat, nullptr) == S_OK) {
    names.push_back(stat.pwcsName);
    CoTaskMemFree(stat.pwcsName);
  }
  return names;
}

class OleTransaction : public TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    kx2::Ref<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(u"T:\\doc.stg", kCreate, 0, root.put()), S_OK);
    Rewrite(root.get(), u"S", "aaa");
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }

  std::string OnDisk(const char16_t* name) {
    kx2::Ref<IStorage> root;
    EXPECT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, STGM_TRANSACTED | STGM_READ | STGM_SHARE_DENY_NONE, nullptr, 0,
                             root.put()),
              S_OK);
    return root ? Text(ReadStream(root.get(), name)) : std::string();
  }
};

// A commit with STGC_ONLYIFCURRENT is refused once another opener has committed since this
// one opened; the file keeps the other's commit. Revert returns to this opener's own last
// commit, and a plain commit then overwrites.
TEST_F(OleTransaction, AStaleWriterIsRefusedAndRevertsToItsOwnLastCommit) {
  kx2::Ref<IStorage> a, b;
  ASSERT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, kShared, nullptr, 0, a.put()), S_OK);
  ASSERT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, kShared, nullptr, 0, b.put()), S_OK);
  Rewrite(a.get(), u"S", "ccc");
  ASSERT_EQ(a->Commit(STGC_ONLYIFCURRENT), S_OK);
  Rewrite(b.get(), u"S", "bbb");
  EXPECT_EQ(b->Commit(STGC_ONLYIFCURRENT), STG_E_NOTCURRENT);
  EXPECT_EQ(OnDisk(u"S"), "ccc");

  ASSERT_EQ(b->Revert(), S_OK);
  EXPECT_EQ(Text(ReadStream(b.get(), u"S")), "aaa");
  // A's own commits stay current for A.
  Rewrite(a.get(), u"S", "ddd");
  EXPECT_EQ(a->Commit(STGC_ONLYIFCURRENT), S_OK);
  EXPECT_EQ(OnDisk(u"S"), "ddd");
  // Without the flag the stale writer's commit is taken.
  Rewrite(b.get(), u"S", "eee");
  EXPECT_EQ(b->Commit(STGC_DEFAULT), S_OK);
  EXPECT_EQ(OnDisk(u"S"), "eee");
  // And B is current again after its own commit.
  Rewrite(b.get(), u"S", "fff");
  EXPECT_EQ(b->Commit(STGC_ONLYIFCURRENT), S_OK);
  EXPECT_EQ(OnDisk(u"S"), "fff");
}

// Objects kept past their transacted root answer STG_E_REVERTED: nothing they would write
// could be committed any more.
TEST_F(OleTransaction, ObjectsKeptPastATransactedRootAreReverted) {
  kx2::Ref<IStream> stream;
  kx2::Ref<IStorage> sub;
  {
    kx2::Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, STGM_TRANSACTED | kReadWrite, nullptr, 0, root.put()), S_OK);
    ASSERT_EQ(root->CreateStream(u"Late", kCreate, 0, 0, stream.put()), S_OK);
    ASSERT_EQ(root->CreateStorage(u"Sub", kCreate, 0, 0, sub.put()), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  ULONG done = 99;
  EXPECT_EQ(stream->Write("late", 4, &done), STG_E_REVERTED);
  EXPECT_EQ(done, 0u);
  char byte;
  EXPECT_EQ(stream->Read(&byte, 1, &done), STG_E_REVERTED);
  EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), STG_E_REVERTED);
  STATSTG stat = {};
  EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), STG_E_REVERTED);
  EXPECT_EQ(sub->Stat(&stat, STATFLAG_NONAME), STG_E_REVERTED);
  EXPECT_EQ(sub->SetStateBits(1, 1), STG_E_REVERTED);
  stream.reset();
  sub.reset();
  kx2::Ref<IStorage> root;
  ASSERT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, kRead, nullptr, 0, root.put()), S_OK);
  EXPECT_TRUE(ReadStream(root.get(), u"Late").empty());
}

// A transacted sub-storage keeps its changes to itself until it commits them to its parent;
// Revert drops what was made since. Opened for reading it still takes changes, but may not
// commit them.
TEST_F(OleTransaction, TransactedSubStoragesCommitAndRevertOnTheirOwn) {
  {
    kx2::Ref<IStorage> root, sub;
    ASSERT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, kReadWrite, nullptr, 0, root.put()), S_OK);
    ASSERT_EQ(root->CreateStorage(u"Sub", kCreate | STGM_TRANSACTED, 0, 0, sub.put()), S_OK);
    Rewrite(sub.get(), u"Kept", "kept");
    ASSERT_EQ(sub->Commit(STGC_DEFAULT), S_OK);
    kx2::Ref<IStream> dropped;
    ASSERT_EQ(sub->CreateStream(u"Dropped", kCreate, 0, 0, dropped.put()), S_OK);
    ASSERT_EQ(sub->Revert(), S_OK);
    EXPECT_EQ(Names(sub.get()), std::vector<std::u16string>{u"Kept"});
    ULONG done = 0;
    EXPECT_EQ(dropped->Write("x", 1, &done), STG_E_REVERTED);
    Rewrite(sub.get(), u"Never", "uncommitted");  // released without its commit
    sub.reset();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  {
    kx2::Ref<IStorage> root, sub;
    ASSERT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, kReadWrite, nullptr, 0, root.put()), S_OK);
    ASSERT_EQ(root->OpenStorage(u"Sub", nullptr, kRead, nullptr, 0, sub.put()), S_OK);
    EXPECT_EQ(Names(sub.get()), std::vector<std::u16string>{u"Kept"});
    EXPECT_EQ(Text(ReadStream(sub.get(), u"Kept")), "kept");
    sub.reset();

    ASSERT_EQ(root->OpenStorage(u"Sub", nullptr, kRead | STGM_TRANSACTED, nullptr, 0, sub.put()), S_OK);
    kx2::Ref<IStorage> inner;
    EXPECT_EQ(sub->CreateStorage(u"Inner", kCreate, 0, 0, inner.put()), S_OK);
    EXPECT_EQ(sub->Commit(STGC_DEFAULT), STG_E_ACCESSDENIED);
    inner.reset();
    sub.reset();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  kx2::Ref<IStorage> root, sub;
  ASSERT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, kRead, nullptr, 0, root.put()), S_OK);
  ASSERT_EQ(root->OpenStorage(u"Sub", nullptr, kRead, nullptr, 0, sub.put()), S_OK);
  EXPECT_EQ(Names(sub.get()), std::vector<std::u16string>{u"Kept"});
}

// A transacted sub-storage kept open while its root commits and compacts the file: what it
// commits afterwards is written where the file now has room, never into sectors that moved.
TEST_F(OleTransaction, ATransactedSubStorageOutlivesACompaction) {
  const std::vector<uint8_t> inner = Pattern(100000, 5);
  kx2::Ref<IStorage> root, sub;
  ASSERT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, kReadWrite, nullptr, 0, root.put()), S_OK);
  WriteStream(root.get(), u"Huge", Pattern(3000000, 6));
  ASSERT_EQ(root->CreateStorage(u"Sub", kCreate, 0, 0, sub.put()), S_OK);
  WriteStream(sub.get(), u"Inner", inner);
  sub.reset();
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  ASSERT_EQ(root->OpenStorage(u"Sub", nullptr, kReadWrite | STGM_TRANSACTED, nullptr, 0, sub.put()), S_OK);
  ASSERT_EQ(root->DestroyElement(u"Huge"), S_OK);
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);  // most of the file is free now: it compacts
  Rewrite(sub.get(), u"Note", "after");
  ASSERT_EQ(sub->Commit(STGC_DEFAULT), S_OK);
  sub.reset();
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  root.reset();
  ASSERT_EQ(StgOpenStorage(u"T:\\doc.stg", nullptr, kRead, nullptr, 0, root.put()), S_OK);
  ASSERT_EQ(root->OpenStorage(u"Sub", nullptr, kRead, nullptr, 0, sub.put()), S_OK);
  EXPECT_EQ(ReadStream(sub.get(), u"Inner"), inner);
  EXPECT_EQ(Text(ReadStream(sub.get(), u"Note")), "after");
}

}  // namespace

}  // namespace ole_transaction_test
