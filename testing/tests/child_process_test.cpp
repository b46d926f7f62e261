/*
 * Tests the helpers that rerun one GoogleTest test of this binary as a separate process. The
 * ChildProcessChild tests skip unless InChild reports a child run. The ChildProcess tests start
 * them by full name, with optional environment variables, through RunInChild or a ChildProcess
 * object. They then check the exit code, Passed and the captured output, and Wait on a
 * ChildProcess gives a result with the same Passed and output.
 */
#include <kx2test/ChildProcess.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace child_process_test {

namespace {

// The child half: checks what the parent set and prints a marker the parent looks for.
TEST(ChildProcessChild, SeesItsVariables) {
  // A plain run of the whole binary reports both child tests as skipped, so Fails fails only when
  // a parent starts it.
  if (!kx2test::InChild()) GTEST_SKIP() << "runs only in a child of ChildProcess tests";
  EXPECT_EQ(kx2test::ChildTestName(), "ChildProcessChild.SeesItsVariables");
  const char* value = std::getenv("KX2TEST_SAMPLE");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "sample value");
  const char* replaced = std::getenv("KX2_TEST_OUTPUT");
  ASSERT_NE(replaced, nullptr);
  EXPECT_STREQ(replaced, "/replaced");
  // The parent looks for this line in the captured output, which shows the child ran this body.
  std::printf("child-marker\n");
}

TEST(ChildProcessChild, Fails) {
  if (!kx2test::InChild()) GTEST_SKIP() << "runs only in a child of ChildProcess tests";
  ADD_FAILURE() << "failing on purpose";
}

TEST(ChildProcess, RunsOneTestWithVariablesSetAndCollectsItsOutput) {
  ASSERT_FALSE(kx2test::InChild());
  const kx2test::ChildResult child = kx2test::RunInChild(
      "ChildProcessChild.SeesItsVariables", {{"KX2TEST_SAMPLE", "sample value"}, {"KX2_TEST_OUTPUT", "/replaced"}});
  EXPECT_EQ(child.exitCode, 0) << child.output;
  EXPECT_TRUE(child.Passed()) << child.output;
  EXPECT_NE(child.output.find("child-marker"), std::string::npos) << child.output;
  // The variables were given to the child only.
  EXPECT_EQ(std::getenv("KX2TEST_SAMPLE"), nullptr) << "the parent's environment stays as it was";
}

TEST(ChildProcess, AFailingChildIsNoPass) {
  const kx2test::ChildResult child = kx2test::RunInChild("ChildProcessChild.Fails");
  EXPECT_NE(child.exitCode, 0);
  EXPECT_FALSE(child.Passed());
  EXPECT_NE(child.output.find("failing on purpose"), std::string::npos) << child.output;
}

TEST(ChildProcess, ATestNameMatchingNothingIsNoPass) {
  const kx2test::ChildResult child = kx2test::RunInChild("ChildProcessChild.NoSuchTest");
  // An exit code of 0 is not enough: Passed must still be false when no test ran.
  EXPECT_EQ(child.exitCode, 0) << "GoogleTest exits 0 when its filter matches nothing";
  EXPECT_FALSE(child.Passed());
}

TEST(ChildProcess, TwoChildrenRunAtOnce) {
  kx2test::ChildProcess a("ChildProcessChild.SeesItsVariables",
                          {{"KX2TEST_SAMPLE", "sample value"}, {"KX2_TEST_OUTPUT", "/replaced"}});
  kx2test::ChildProcess b("ChildProcessChild.Fails");
  ASSERT_TRUE(a.Started());
  ASSERT_TRUE(b.Started());
  // b is waited on first while a is still running, so both processes live at the same time.
  EXPECT_FALSE(b.Wait().Passed());
  EXPECT_TRUE(a.Wait().Passed()) << a.Wait().output;
}

}  // namespace

}  // namespace child_process_test
