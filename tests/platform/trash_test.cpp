#include "platform/trash.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace trash_test {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A home trash inside the tree, so that it is on the tree's file system.
class TrashTest : public testing::Test {
 protected:
  TrashTest() : data_home_("XDG_DATA_HOME", tree_.Path("data")) {
    tree_.Dir("data");
    tree_.Dir("dir");
  }

  // Moves an entry of the tree's "dir" to the trash under its own name.
  int Trash(const std::string& name, const std::string& original = "") {
    int fd = ::open(tree_.Path("dir").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    int error = MoveToTrashAt(fd, tree_.Path("dir"), name, original.empty() ? name : original);
    ::close(fd);
    return error;
  }

  std::string Info(const std::string& trash_name) {
    return ReadText(tree_.Path("data/Trash/info/" + trash_name + ".trashinfo"));
  }

  std::string RealDir() { return std::filesystem::canonical(tree_.Path("dir")).string(); }

  TempTree tree_;
  ScopedEnv data_home_;
};

TEST_F(TrashTest, AnEntryGoesToTheHomeTrashWithItsInfo) {
  tree_.File("dir/old.txt", "old");
  ASSERT_EQ(Trash("old.txt"), 0);
  EXPECT_FALSE(tree_.Exists("dir/old.txt"));
  EXPECT_EQ(tree_.Read("data/Trash/files/old.txt"), "old");
  const std::regex info(
      "\\[Trash Info\\]\nPath=(.*)\nDeletionDate="
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
  std::smatch match;
  std::string text = Info("old.txt");
  ASSERT_TRUE(std::regex_match(text, match, info)) << text;
  EXPECT_EQ(match[1].str(), RealDir() + "/old.txt");
  // The trash directories are private.
  struct stat st;
  ASSERT_EQ(::stat(tree_.Path("data/Trash").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A second entry of a name already in the trash gets a name of its own; neither is
// lost.
TEST_F(TrashTest, NamesInTheTrashAreUnique) {
  for (const char* content : {"one", "two", "three"}) {
    tree_.File("dir/same", content);
    ASSERT_EQ(Trash("same"), 0);
  }
  EXPECT_EQ(tree_.Read("data/Trash/files/same"), "one");
  EXPECT_EQ(tree_.Read("data/Trash/files/same.2"), "two");
  EXPECT_EQ(tree_.Read("data/Trash/files/same.3"), "three");
  for (const char* name : {"same", "same.2", "same.3"}) {
    EXPECT_NE(Info(name).find("Path=" + RealDir() + "/same\n"), std::string::npos) << name;
  }
}

// The original path is URL-escaped byte by byte; an entry set aside under another name
// keeps its original one.
TEST_F(TrashTest, TheOriginalPathIsEscaped) {
  struct Case {
    std::string name;
    std::string escaped;
  } cases[] = {
      {"a b%c.txt", "a%20b%25c.txt"},
      {"caf\xc3\xa9", "caf%C3%A9"},
      {"line\nbreak", "line%0Abreak"},
      {"x#?&=+", "x%23%3F%26%3D%2B"},
  };
  for (const Case& c : cases) {
    tree_.File("dir/.aside", c.name);
    ASSERT_EQ(Trash(".aside", c.name), 0) << c.name;
    EXPECT_EQ(tree_.Read("data/Trash/files/" + c.name), c.name);
    EXPECT_NE(Info(c.name).find("Path=" + RealDir() + "/" + c.escaped + "\n"), std::string::npos)
        << Info(c.name);
  }
}

TEST_F(TrashTest, ALinkGoesAsALinkAndADirectoryWhole) {
  tree_.File("target.txt", "target");
  tree_.Symlink("dir/link", "../target.txt");
  tree_.File("dir/sub/inner.txt", "inner");
  ASSERT_EQ(Trash("link"), 0);
  ASSERT_EQ(Trash("sub"), 0);
  EXPECT_EQ(std::filesystem::read_symlink(tree_.Path("data/Trash/files/link")), "../target.txt");
  EXPECT_EQ(tree_.Read("target.txt"), "target");
  EXPECT_EQ(tree_.Read("data/Trash/files/sub/inner.txt"), "inner");
}

// A missing data directory is made, private, when the directory above it exists.
TEST_F(TrashTest, AMissingDataDirectoryIsMadeOnlyOneLevelDeep) {
  ScopedEnv fresh("XDG_DATA_HOME", tree_.Path("fresh"));
  tree_.File("dir/old.txt", "old");
  ASSERT_EQ(Trash("old.txt"), 0);
  EXPECT_EQ(tree_.Read("fresh/Trash/files/old.txt"), "old");
  struct stat st;
  ASSERT_EQ(::stat(tree_.Path("fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// trash-cli, a FreeDesktop trash client, lists what went to the trash under its original
// path and restores it there.
TEST_F(TrashTest, AFreeDesktopClientListsAndRestoresIt) {
  const std::string name = "a b%c caf\xc3\xa9";
  tree_.File("dir/" + name, "old");
  ASSERT_EQ(Trash(name), 0);
  const std::string list = tree_.Path("list.txt");
  ASSERT_EQ(std::system(("trash-list > '" + list + "'").c_str()), 0);
  // Other trashes of the machine may be listed too: ours is the line with its path.
  const std::string listed = ReadText(list);
  const std::string ending = " " + RealDir() + "/" + name + "\n";
  const size_t end = listed.find(ending);
  ASSERT_NE(end, std::string::npos) << listed;
  const size_t start =
      listed.rfind('\n', end) == std::string::npos ? 0 : listed.rfind('\n', end) + 1;
  EXPECT_TRUE(std::regex_match(listed.substr(start, end - start),
                               std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")))
      << listed;

  const std::string restore = "cd '" + tree_.Path("dir") + "' && echo 0 | trash-restore >/dev/null";
  ASSERT_EQ(std::system(restore.c_str()), 0);
  EXPECT_EQ(tree_.Read("dir/" + name), "old");
  EXPECT_FALSE(tree_.Exists("data/Trash/files/" + name));
}

TEST_F(TrashTest, TheHomeTrashFollowsXdgDataHomeElseHome) {
  EXPECT_EQ(HomeTrashPath(), tree_.Path("data") + "/Trash");
  ScopedEnv no_xdg("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", "/home/ann");
  EXPECT_EQ(HomeTrashPath(), "/home/ann/.local/share/Trash");
  ScopedEnv relative("XDG_DATA_HOME", "relative");
  EXPECT_EQ(HomeTrashPath(), "/home/ann/.local/share/Trash");
}

}  // namespace trash_test
