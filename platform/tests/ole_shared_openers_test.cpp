// Two processes on one compound file: commits at the same moment leave one whole save, a
// reader opening beside commits sees one whole document, and share modes hold between
// processes, read-only exclusive openers' included.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "ole_shared_openers_support.h"

namespace ole_shared_openers_test {

using namespace ole_shared_test;

namespace {

constexpr const char16_t* kPath = u"T:\\doc.stg";

// A child process running `body`, its exit code its answer; the pipes let the two start a
// step at the same moment.
class Child {
 public:
  template <class Body>
  explicit Child(Body body) {
    if (pipe(ready_) != 0 || pipe(go_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready_[0]);
      close(go_[1]);
      _exit(body(*this));
    }
    close(ready_[1]);
    close(go_[0]);
  }
  ~Child() {
    if (pid_ > 0 && !waited_) Wait();
    for (int fd : {ready_[0], go_[1]}) close(fd);
  }
  // In the child: tells the parent it is ready and waits for its word.
  void ReadyThenWait() {
    (void)!write(ready_[1], "r", 1);
    char c;
    (void)!read(go_[0], &c, 1);
  }
  // In the parent.
  bool AwaitReady() {
    char c;
    return read(ready_[0], &c, 1) == 1;
  }
  void Go() { (void)!write(go_[1], "g", 1); }
  int Wait() {
    int status = 0;
    waited_ = true;
    if (waitpid(pid_, &status, 0) != pid_ || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

 private:
  pid_t pid_ = -1;
  int ready_[2] = {-1, -1};
  int go_[2] = {-1, -1};
  bool waited_ = false;
};

// HRESULTs a child can exit with.
int Code(HRESULT hr) {
  if (hr == S_OK) return 0;
  if (hr == STG_E_NOTCURRENT) return 1;
  if (hr == STG_E_SHAREVIOLATION) return 2;
  return 3;
}

class OleSharedOpeners : public TempDrive {};

TEST_F(OleSharedOpeners, TwoProcessesCommittingAtOnceLeaveOneWholeSave) {
  for (const DWORD flags : {DWORD{STGC_ONLYIFCURRENT}, DWORD{STGC_DEFAULT}}) {
    for (int trial = 0; trial < 6; ++trial) {
      SCOPED_TRACE("flags " + std::to_string(flags) + ", trial " + std::to_string(trial));
      ASSERT_TRUE(Create(kPath));
      const int mine = 1 + 2 * trial, theirs = 2 + 2 * trial;
      Child child([&](Child& self) {
        kx2::Ref<IStorage> root = OpenWithVersion(kPath, theirs);
        self.ReadyThenWait();
        return root ? Code(root->Commit(flags)) : 4;
      });
      kx2::Ref<IStorage> root = OpenWithVersion(kPath, mine);
      ASSERT_TRUE(root);
      ASSERT_TRUE(child.AwaitReady());
      child.Go();
      const HRESULT answer = root->Commit(flags);
      const int childAnswer = child.Wait();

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
  constexpr int kCommits = 24;
  std::vector<Contents> versions;
  for (int n = 0; n <= kCommits; ++n) versions.push_back(Version(n));
  kx2::Ref<IStorage> writer;
  ASSERT_EQ(StgOpenStorage(kPath, nullptr, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, nullptr, 0,
                           writer.put()),
            S_OK);
  // The reader opens until the parent's last commit is in the file; 0: every open whole.
  Child reader([&](Child& self) {
    self.ReadyThenWait();
    int bad = 0;
    for (bool last = false; !last;) {
      HRESULT hr = E_FAIL;
      const Contents seen = Read(kPath, &hr);
      if (hr != S_OK || std::find(versions.begin(), versions.end(), seen) == versions.end()) ++bad;
      last = hr == S_OK && seen == versions.back();
    }
    return std::min(bad, 100);
  });
  ASSERT_TRUE(reader.AwaitReady());
  reader.Go();
  for (int n = 1; n <= kCommits; ++n) {
    ASSERT_TRUE(Fill(writer.get(), versions[n]));
    ASSERT_EQ(writer->Commit(STGC_DEFAULT), S_OK);
  }
  EXPECT_EQ(reader.Wait(), 0) << "opens that were refused or saw a mixed document";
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
      {"shared writer, then read denying writers", kSharedWriter, readDenyWrite, 2},
      {"shared writer, twice", kSharedWriter, kSharedWriter, 0},
      {"exclusive writer, then a shared reader", kReadWrite, kSharedReader, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kx2::Ref<IStorage> held;
    ASSERT_EQ(StgOpenStorage(kPath, nullptr, c.held, nullptr, 0, held.put()), S_OK);
    Child other([&](Child&) {
      kx2::Ref<IStorage> root;
      return Code(StgOpenStorage(kPath, nullptr, c.asked, nullptr, 0, root.put()));
    });
    EXPECT_EQ(other.Wait(), c.answer);
  }
}

}  // namespace

}  // namespace ole_shared_openers_test
