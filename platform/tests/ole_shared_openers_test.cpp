// Two processes on one compound file: commits at the same moment leave one whole save, a
// reader opening beside commits sees one whole document, and share modes hold between
// processes, read-only exclusive openers' included. The second process is this test program
// started afresh (kx2test/ChildProcess.h), so that it shares none of this one's open files.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kx2test/ChildProcess.h"
#include "ole_shared_openers_support.h"

namespace ole_shared_openers_test {

using namespace ole_shared_test;

namespace {

constexpr const char16_t* kPath = u"T:\\doc.stg";
constexpr int kReaderCommits = 24;

// HRESULTs a child reports.
int Code(HRESULT hr) {
  if (hr == S_OK) return 0;
  if (hr == STG_E_NOTCURRENT) return 1;
  if (hr == STG_E_SHAREVIOLATION) return 2;
  return 3;
}

int Number(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::atoi(value) : -1;
}

// The child's answer: the number after the last "answer " of its output, or -1.
int AnswerOf(const kx2test::ChildResult& result) {
  const size_t at = result.output.rfind("answer ");
  return at == std::string::npos ? -1 : std::atoi(result.output.c_str() + at + 7);
}

// Lets the parent and a child start a step at the same moment: the child says it is ready
// and waits for the parent's word, over pipes the child inherits.
class Handshake {
 public:
  Handshake() {
    if (pipe(ready_) != 0 || pipe(go_) != 0) ready_[0] = -1;
  }
  ~Handshake() {
    for (int fd : {ready_[0], ready_[1], go_[0], go_[1]}) close(fd);
  }
  kx2test::Environment Environment() const {
    return {{"OLE_READY_FD", std::to_string(ready_[1])}, {"OLE_GO_FD", std::to_string(go_[0])}};
  }
  bool AwaitReady() {
    char c;
    return ready_[0] >= 0 && read(ready_[0], &c, 1) == 1;
  }
  void Go() { (void)!write(go_[1], "g", 1); }
  // In the child.
  static void ReadyThenWait() {
    char c = 'r';
    (void)!write(Number("OLE_READY_FD"), &c, 1);
    (void)!read(Number("OLE_GO_FD"), &c, 1);
  }

 private:
  int ready_[2] = {-1, -1};
  int go_[2] = {-1, -1};
};

// The children's parts, run only in a child.
TEST(OleSharedOpenersChild, Commit) {
  if (!kx2test::InChild()) return;
  kx2::Ref<IStorage> root = OpenWithVersion(kPath, Number("OLE_VERSION"));
  ASSERT_TRUE(root);
  Handshake::ReadyThenWait();
  std::printf("answer %d\n", Code(root->Commit(static_cast<DWORD>(Number("OLE_FLAGS")))));
}

TEST(OleSharedOpenersChild, Read) {
  if (!kx2test::InChild()) return;
  std::vector<Contents> versions;
  for (int n = 0; n <= kReaderCommits; ++n) versions.push_back(Version(n));
  Handshake::ReadyThenWait();
  int bad = 0;
  for (bool last = false; !last;) {
    HRESULT hr = E_FAIL;
    const Contents seen = Read(kPath, &hr);
    if (hr != S_OK || std::find(versions.begin(), versions.end(), seen) == versions.end()) ++bad;
    last = hr == S_OK && seen == versions.back();
  }
  std::printf("answer %d\n", bad);
}

TEST(OleSharedOpenersChild, Open) {
  if (!kx2test::InChild()) return;
  kx2::Ref<IStorage> root;
  std::printf("answer %d\n",
              Code(StgOpenStorage(kPath, nullptr, static_cast<DWORD>(Number("OLE_MODE")), nullptr, 0, root.put())));
}

class OleSharedOpeners : public TempDrive {};

TEST_F(OleSharedOpeners, TwoProcessesCommittingAtOnceLeaveOneWholeSave) {
  for (const DWORD flags : {DWORD{STGC_ONLYIFCURRENT}, DWORD{STGC_DEFAULT}}) {
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE("flags " + std::to_string(flags) + ", trial " + std::to_string(trial));
      ASSERT_TRUE(Create(kPath));
      const int mine = 1 + 2 * trial, theirs = 2 + 2 * trial;
      Handshake handshake;
      kx2test::Environment environment = handshake.Environment();
      environment.push_back({"OLE_VERSION", std::to_string(theirs)});
      environment.push_back({"OLE_FLAGS", std::to_string(flags)});
      kx2test::ChildProcess child("OleSharedOpenersChild.Commit", environment);
      kx2::Ref<IStorage> root = OpenWithVersion(kPath, mine);
      ASSERT_TRUE(root);
      ASSERT_TRUE(handshake.AwaitReady());
      handshake.Go();
      const HRESULT answer = root->Commit(flags);
      const kx2test::ChildResult& result = child.Wait();
      ASSERT_TRUE(result.Passed()) << result.output;
      const int childAnswer = AnswerOf(result);

      HRESULT hr = E_FAIL;
      const Contents after = Read(kPath, &hr);
      ASSERT_EQ(hr, S_OK) << "the file was damaged";
      const bool minesWhole = after == Version(mine), theirsWhole = after == Version(theirs);
      EXPECT_TRUE(minesWhole || theirsWhole) << "the file holds neither save whole";
      if (flags == STGC_ONLYIFCURRENT) {
        EXPECT_NE(answer == S_OK, childAnswer == 0) << "answers " << answer << " and child " << childAnswer;
        EXPECT_TRUE(answer == STG_E_NOTCURRENT || childAnswer == 1);
        EXPECT_EQ(answer == S_OK, minesWhole) << "the file holds the refused save";
      } else {
        EXPECT_EQ(answer, S_OK);
        EXPECT_EQ(childAnswer, 0);
      }
    }
  }
}

TEST_F(OleSharedOpeners, AReaderInAnotherProcessSeesOneWholeDocument) {
  ASSERT_TRUE(Create(kPath));
  kx2::Ref<IStorage> writer;
  ASSERT_EQ(StgOpenStorage(kPath, nullptr, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, nullptr, 0,
                           writer.put()),
            S_OK);
  // The reader opens until the last commit is in the file.
  Handshake handshake;
  kx2test::ChildProcess reader("OleSharedOpenersChild.Read", handshake.Environment());
  ASSERT_TRUE(handshake.AwaitReady());
  handshake.Go();
  for (int n = 1; n <= kReaderCommits; ++n) {
    ASSERT_TRUE(Fill(writer.get(), Version(n)));
    ASSERT_EQ(writer->Commit(STGC_DEFAULT), S_OK);
  }
  const kx2test::ChildResult& result = reader.Wait();
  ASSERT_TRUE(result.Passed()) << result.output;
  EXPECT_EQ(AnswerOf(result), 0) << "opens that were refused or saw a mixed document";
}

// A mode held here, and what another process asking for another mode is answered.
TEST_F(OleSharedOpeners, ShareModesHoldBetweenProcesses) {
  ASSERT_TRUE(Create(kPath));
  struct Case {
    const char* name;
    DWORD held;
    DWORD asked;
    int answer;  // Code()
  };
  const DWORD readExclusive = STGM_READ | STGM_SHARE_EXCLUSIVE;
  const DWORD readDenyWrite = STGM_READ | STGM_SHARE_DENY_WRITE;
  const Case cases[] = {
      {"read-only exclusive, then read-only exclusive", readExclusive, readExclusive, 2},
      {"read-only exclusive, then a shared reader", readExclusive, kSharedReader, 2},
      {"shared reader, then read-only exclusive", kSharedReader, readExclusive, 2},
      {"read denying writers, twice", readDenyWrite, readDenyWrite, 0},
      {"read denying writers, then a shared writer", readDenyWrite, kSharedWriter, 2},
      {"shared writer, twice", kSharedWriter, kSharedWriter, 0},
      {"exclusive writer, then a shared reader", kReadWrite, kSharedReader, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kx2::Ref<IStorage> held;
    ASSERT_EQ(StgOpenStorage(kPath, nullptr, c.held, nullptr, 0, held.put()), S_OK);
    const kx2test::ChildResult result =
        kx2test::RunInChild("OleSharedOpenersChild.Open", {{"OLE_MODE", std::to_string(c.asked)}});
    ASSERT_TRUE(result.Passed()) << result.output;
    EXPECT_EQ(AnswerOf(result), c.answer);
  }
}

}  // namespace

}  // namespace ole_shared_openers_test
