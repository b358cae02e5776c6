// Reading a file whole: every change to it while it is read is found afterwards.
#include "platform/host_file_read.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace host_file_read_test {

// Result of one read: the errno-style code and every byte the callback received.
struct Read {
  int error = 0;
  std::string bytes;
};

// Reads the file, running `meanwhile` after its last byte and before the check.
Read ReadWith(const std::string& host, const std::function<void()>& meanwhile) {
  // The hook is process-wide, so it is cleared again at 769 and cannot reach later tests.
  SetHostFileReadHookForTest([&meanwhile](const std::string&) {
    if (meanwhile) meanwhile();
  });
  Read read;
  // Appends each chunk as it arrives, so read.bytes holds exactly what was read before the check.
  read.error = ReadHostFileI(host, [&read](const unsigned char* bytes, std::size_t size) {
    read.bytes.append(reinterpret_cast<const char*>(bytes), size);
    return true;
  });
  SetHostFileReadHookForTest(nullptr);
  return read;
}

// Every change made after the last byte must yield kHostFileChanged. That holds even when size and
// time are put back, and when the file is swapped by rename for one with the same bytes and time.
TEST(HostFileRead, AChangeWhileReadingIsFound) {
  const time_t when = 1700000000;
  struct Case {
    const char* what;
    std::function<void(TempTree&)> change;
    int error;
  };
  const std::vector<Case> cases = {
      {"left alone", [](TempTree&) {}, 0},
      {"rewritten with its size and time put back",
       [when](TempTree& t) {
         t.File("f", "ABCDEFGH");
         t.SetMtime("f", when);
       },
       kHostFileChanged},
      {"grown", [](TempTree& t) { t.File("f", "abcdefghij"); }, kHostFileChanged},
      {"replaced by another file of the same bytes and time",
       [when](TempTree& t) {
         t.File("g", "abcdefgh");
         t.SetMtime("g", when);
         ASSERT_EQ(::rename(t.Path("g").c_str(), t.Path("f").c_str()), 0);
       },
       kHostFileChanged},
      {"removed", [](TempTree& t) { ASSERT_EQ(::unlink(t.Path("f").c_str()), 0); },
       kHostFileChanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    tree.File("f", "abcdefgh");
    tree.SetMtime("f", when);
    const Read read = ReadWith(tree.Path("f"), [&] { c.change(tree); });
    EXPECT_EQ(read.error, c.error);
    // The bytes are always the eight read before the change, whether or not the check then fails.
    EXPECT_EQ(read.bytes, "abcdefgh");
  }
}

// Fifos and directories are refused with EINVAL before any read; a missing name gives ENOENT.
TEST(HostFileRead, OnlyRegularFilesAreRead) {
  TempTree tree;
  tree.Fifo("pipe");
  tree.Dir("dir");
  HostFileIdentity identity;
  EXPECT_EQ(ReadWith(tree.Path("pipe"), nullptr).error, EINVAL);
  EXPECT_EQ(StatHostFileI(tree.Path("pipe"), identity), EINVAL);
  EXPECT_EQ(StatHostFileI(tree.Path("dir"), identity), EINVAL);
  EXPECT_EQ(StatHostFileI(tree.Path("none"), identity), ENOENT);
}

}  // namespace host_file_read_test
