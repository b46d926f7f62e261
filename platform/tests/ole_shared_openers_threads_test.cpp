// Two threads of one process on one compound file: commits at the same moment leave one
// whole save (STGC_ONLYIFCURRENT refuses the other, STGC_DEFAULT lets the last win whole),
// a reader opening beside commits sees one whole document, and of two exclusive opens at
// once one is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <latch>
#include <thread>

#include "ole_shared_openers_support.h"

namespace ole_shared_openers_threads_test {

using namespace ole_shared_test;

namespace {

constexpr const char16_t* kPath = u"T:\\doc.stg";

class OleSharedOpenersThreads : public TempDrive {};

// Each trial starts from a fresh file holding version 0, and two openers each fill in their own
// version before either commits. The versions are odd for opener 0 and even for opener 1, so the
// two saves always differ; trial 3, for example, races versions 7 and 8.
TEST_F(OleSharedOpenersThreads, TwoCommitsAtOnceLeaveOneWholeSave) {
  for (const DWORD flags : {DWORD{STGC_ONLYIFCURRENT}, DWORD{STGC_DEFAULT}}) {
    for (int trial = 0; trial < 12; ++trial) {
      SCOPED_TRACE("flags " + std::to_string(flags) + ", trial " + std::to_string(trial));
      ASSERT_TRUE(Create(kPath));
      const int versions[2] = {1 + 2 * trial, 2 + 2 * trial};
      kx2::Ref<IStorage> openers[2] = {OpenWithVersion(kPath, versions[0]), OpenWithVersion(kPath, versions[1])};
      ASSERT_TRUE(openers[0] && openers[1]);
      HRESULT answers[2] = {E_FAIL, E_FAIL};
      // Both threads must arrive before either is released, so the two Commit calls start as close
      // together as the scheduler allows.
      std::latch start(2);
      std::thread second([&] {
        start.arrive_and_wait();
        answers[1] = openers[1]->Commit(flags);
      });
      start.arrive_and_wait();
      answers[0] = openers[0]->Commit(flags);
      second.join();

      HRESULT hr = E_FAIL;
      const Contents after = Read(kPath, &hr);
      ASSERT_EQ(hr, S_OK) << "the file was damaged";
      // `first` and `last` say whose version the file holds (opener 0's or opener 1's), not which
      // commit finished first.
      const bool first = after == Version(versions[0]), last = after == Version(versions[1]);
      EXPECT_TRUE(first || last) << "the file holds neither save whole";
      if (flags == STGC_ONLYIFCURRENT) {
        EXPECT_EQ(std::count(answers, answers + 2, S_OK), 1) << "both saves were answered S_OK";
        EXPECT_EQ(std::count(answers, answers + 2, STG_E_NOTCURRENT), 1);
        // With STGC_ONLYIFCURRENT, the opener answered S_OK must be the one whose version ended up
        // in the file.
        EXPECT_EQ(answers[0] == S_OK, first) << "the file holds the refused save";
      } else {
        EXPECT_EQ(answers[0], S_OK);
        EXPECT_EQ(answers[1], S_OK);
      }
    }
  }
}

// The writer commits version after version until the reader has opened the file many
// times; every open must answer S_OK with one of the versions, whole.
TEST_F(OleSharedOpenersThreads, AReaderOpeningBesideCommitsSeesOneWholeDocument) {
  ASSERT_TRUE(Create(kPath));
  // The writer cycles through these eight versions, and Create already wrote version 0, so every
  // whole state the reader can open is in `versions`.
  constexpr int kVersions = 8, kOpens = 400;
  std::vector<Contents> versions;
  for (int n = 0; n < kVersions; ++n) versions.push_back(Version(n));
  kx2::Ref<IStorage> writer;
  ASSERT_EQ(StgOpenStorage(kPath, nullptr, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, nullptr, 0,
                           writer.put()),
            S_OK);
  std::atomic<int> opens{0};
  // Only the reader thread touches these counters, and they are read only after join, so they need
  // no atomics.
  int damaged = 0, torn = 0;
  std::thread reader([&] {
    // The count is shared with the writer loop below, which stops committing once the reader has
    // made kOpens opens.
    for (; opens.load() < kOpens; ++opens) {
      HRESULT hr = E_FAIL;
      const Contents seen = Read(kPath, &hr);
      if (hr != S_OK)
        ++damaged;
      else if (std::find(versions.begin(), versions.end(), seen) == versions.end())
        ++torn;
    }
  });
  // This starts at 1 because the file already holds version 0; `n % kVersions` wraps after version
  // 7 back to 0.
  for (int n = 1; opens.load() < kOpens; ++n) {
    ASSERT_TRUE(Fill(writer.get(), versions[n % kVersions]));
    ASSERT_EQ(writer->Commit(STGC_DEFAULT), S_OK);
  }
  reader.join();
  EXPECT_EQ(damaged, 0) << "of " << kOpens << " opens";
  EXPECT_EQ(torn, 0) << "of " << kOpens << " opens";
}

TEST_F(OleSharedOpenersThreads, OfTwoExclusiveOpensAtOnceOneIsRefused) {
  ASSERT_TRUE(Create(kPath));
  constexpr int kTrials = 1500;
  // Three phases per trial. The first lines up the two opens. The second makes both answers
  // visible before thread 0 checks them. The third keeps either root from being released until the
  // check is done. The next trial's first phase then waits until both roots are released.
  std::barrier line(2);
  HRESULT answers[2] = {};
  kx2::Ref<IStorage> roots[2];
  std::atomic<int> bothOpened{0};
  auto open = [&](int who) {
    for (int trial = 0; trial < kTrials; ++trial) {
      line.arrive_and_wait();
      answers[who] = StgOpenStorage(kPath, nullptr, kReadWrite, nullptr, 0, roots[who].put());
      line.arrive_and_wait();
      if (who == 0) {
        // Only thread 0 checks, between the second and third phases, so neither answer is being
        // written while it reads them.
        bothOpened += answers[0] == S_OK && answers[1] == S_OK;
        EXPECT_TRUE(answers[0] == S_OK || answers[1] == S_OK);
        EXPECT_TRUE(answers[0] == STG_E_SHAREVIOLATION || answers[1] == STG_E_SHAREVIOLATION);
      }
      line.arrive_and_wait();
      roots[who].reset();
    }
  };
  std::thread other(open, 1);
  open(0);
  other.join();
  EXPECT_EQ(bothOpened.load(), 0) << "two exclusive openers held the file at once";
}

}  // namespace

}  // namespace ole_shared_openers_threads_test
