/*
 * Checks the error path in child processes and through a recording notice. It covers FatalError's
 * exact stderr bytes and exit code 3, hooks that run before its text, the notice text that
 * MReportErrorI and MReportErrorPartsI build, and what goes to stderr when a report arrives during
 * a notice. It also covers the small text, comparison and stack-room helpers. ReportTest installs
 * RecordNotice before each test and removes it afterwards, so the shared `shown` and `answer`
 * globals describe only the current test's calls.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/heap.h"
#include "support/child_process.h"

namespace errors_test {

TEST(FatalError, WritesExactBytesAndExitsWithThree) {
  // RunInChild returns the child's exit code and stderr, so a call that ends the process can still
  // be checked.
  ChildResult r = RunInChild([]() -> int { FatalError("Heap block allocation"); });
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, "\n\aFatal Error: Heap block allocation\nAbnormal program termination\r\n");

  // A null message drops both the text and its newline, which leaves only the termination line
  // after the heading.
  ChildResult null_message = RunInChild([]() -> int { FatalError(nullptr); });
  EXPECT_EQ(null_message.exit_code, 3);
  EXPECT_EQ(null_message.err, "\n\aFatal Error: Abnormal program termination\r\n");
}

TEST(FatalError, RunsHooksBeforeItsText) {
  ChildResult r = RunInChild([]() -> int {
    AddFatalHook([] { ::write(2, "restored|", 9); });
    FatalError("Undefined virtual");
  });
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err.rfind("restored|\n\aFatal Error: Undefined virtual\n", 0), 0u) << r.err;
}

struct Shown {
  std::string text;
  int code = 0;
  int calls = 0;
};
Shown shown;
int answer = 0;

// Stands in for the notice: it keeps the last text and code, counts calls, and returns whatever
// `answer` holds, so each test chooses the reply.
int RecordNotice(const char* text, int code) {
  shown.text = text;
  shown.code = code;
  ++shown.calls;
  return answer;
}

class ReportTest : public testing::Test {
 protected:
  void SetUp() override {
    shown = Shown{};
    SetErrorNotice(RecordNotice);
  }
  void TearDown() override { SetErrorNotice(nullptr); }
};

TEST_F(ReportTest, BuildsTheNoticeText) {
  answer = 0;
  EXPECT_EQ(MReportErrorI("read()", EIO), 0);
  std::string expected = std::string("Failure in read().\n\n") + strerror(EIO) + "\n\nError code ";
  EXPECT_EQ(shown.text, expected);
  EXPECT_EQ(shown.code, EIO);
  // With the notice answering 2 the report returns 1, while an answer of 0 gave 0 above.
  answer = 2;
  EXPECT_EQ(MReportErrorI("open()", ENOENT), 1);
}

TEST_F(ReportTest, UnknownCodeAndParts) {
  answer = 0;
  MReportErrorI("x", 99999);
  EXPECT_NE(shown.text.find("\n\nUnknown error\n\nError code "), std::string::npos) << shown.text;
  // Parts are joined with single spaces and the first null ends the list, so later parts are
  // ignored even when the null comes first.
  MReportErrorPartsI(EIO, "open()", "C:\\A.TXT", nullptr);
  EXPECT_EQ(shown.text.rfind("Failure in open() C:\\A.TXT.\n", 0), 0u) << shown.text;
  MReportErrorPartsI(EIO, "rename(),\n", "C:\\A", "C:\\B");
  EXPECT_EQ(shown.text.rfind("Failure in rename(),\n C:\\A C:\\B.\n", 0), 0u) << shown.text;
  MReportErrorPartsI(EIO, nullptr, "ignored");
  EXPECT_EQ(shown.text.rfind("Failure in .\n", 0), 0u) << shown.text;
  MReportErrorPartsI(EIO, "open()", nullptr, "ignored");
  EXPECT_EQ(shown.text.rfind("Failure in open().\n", 0), 0u) << shown.text;
}

const char* inner_message = nullptr;
// On its first call it reports again from inside the notice, so the outer report is still in
// progress when the inner one starts; later calls only record.
int ReenteringNotice(const char* text, int code) {
  if (inner_message == nullptr) {
    inner_message = "inner()";
    MReportErrorI(inner_message, EIO);
  }
  return RecordNotice(text, code);
}

TEST(Report, ReentryWritesThePreviousErrorFirst) {
  ChildResult r = RunInChild([]() -> int {
    shown = Shown{};
    inner_message = nullptr;
    SetErrorNotice(ReenteringNotice);
    MReportErrorI("outer()", ENOENT);
    return shown.calls;
  });
  EXPECT_EQ(r.exit_code, 2);  // both notices shown
  std::string expected =
      std::string("\nMReportErrorI(): reentry.  Previous error was:  \n\aouter()\n") +
      strerror(ENOENT) + "\n\nPress any key to continue...";
  EXPECT_EQ(r.err.rfind(expected, 0), 0u) << r.err;
}

TEST(TextUtilities, JoinBlankReplaceCompare) {
  EXPECT_EQ(JoinTextP("a", "bc", nullptr, "ignored"), "abc");
  EXPECT_EQ(JoinTextP(nullptr, "x"), "");
  EXPECT_EQ(JoinTextP("1", "2", "3", "4"), "1234");
  EXPECT_EQ(JoinTextP("copy"), "copy");

  EXPECT_EQ(IsBlankI(""), 1);
  EXPECT_EQ(IsBlankI("   "), 1);
  EXPECT_EQ(IsBlankI(nullptr), 1);
  EXPECT_EQ(IsBlankI(" a "), 0);

  char text[] = "a/b/c";
  EXPECT_EQ(ReplaceCharI(text, 5, '/', '\\'), 2);
  EXPECT_STREQ(text, "a\\b\\c");
  EXPECT_EQ(ReplaceCharI(text, 5, 'z', 'y'), 0);
  EXPECT_STREQ(text, "a\\b\\c");

  EXPECT_EQ(CompareLongI(-1, 1), -1);
  EXPECT_EQ(CompareLongI(70000, 5), 1);
  EXPECT_EQ(CompareLongI(5, 5), 0);
  // The extremes' difference would overflow 32 bits, yet the result must still be -1.
  EXPECT_EQ(CompareLongI(INT32_MIN, INT32_MAX), -1);
}

// Each level keeps a page of stack alive across its call, so no tail call can
// reuse the frame.
__attribute__((noinline)) int Recurse(int depth) {
  volatile char pad[4096];
  pad[depth % 4096] = 1;
  // Stops the descent once fewer than 64 KiB of stack remain, returning the depth reached; the
  // other levels pass that depth back unchanged, since pad holds 1.
  if (StackRoomI(64 * 1024) == 0) return depth;
  int deeper = Recurse(depth + 1);
  return deeper + pad[depth % 4096] - 1;
}

TEST(StackRoom, RunsOutOnDeepRecursion) {
  EXPECT_EQ(StackRoomI(1000), 1);
  // Runs in a child so that exhausting the stack stays out of the test process; more than 100
  // levels of a 4 KiB frame must fit before StackRoomI reports no room.
  ChildResult r = RunInChild([] { return Recurse(0) > 100 ? 0 : 1; });
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace errors_test
