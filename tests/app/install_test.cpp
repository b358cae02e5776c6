// `cmake --install` puts the program where it finds its archivers and its manual.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/program_paths.h"
#include "project_files.h"
#include "support/temp_tree.h"

namespace fs = std::filesystem;

namespace install_test {

// Wraps text in single quotes so the shell takes a path with blanks as one word.
std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

TEST(Install, PutsTheProgramWhereItFindsItsArchiversAndManual) {
  const fs::path build = BuildDir();
  // Skips instead of failing when the build folder lacks the program or ZOO.EXE, which stands here
  // for all the archivers.
  if (!fs::exists(build / "qim") || !fs::exists(build / "tools" / "bin" / "ZOO.EXE")) {
    GTEST_SKIP() << "the program and its archivers are not built in " << build;
  }
  TempTree tree;
  const std::string prefix = tree.Path("prefix");
  const std::string install = "cmake --install " + Quoted(build.string()) + " --prefix " +
                              Quoted(prefix) + " > " + Quoted(tree.Path("log")) + " 2>&1";
  // The install output goes to the log file, which is printed only when the status is not 0.
  ASSERT_EQ(std::system(install.c_str()), 0) << tree.Read("log");

  const std::string bin = prefix + "/bin";
  ASSERT_TRUE(tree.Exists("prefix/bin/qim"));
  // Given the installed bin folder, the lookup must land on libexec/qim under the same prefix,
  // where the loop below expects all five archivers.
  EXPECT_EQ(ArchiverDirectoryFor(bin), prefix + "/libexec/qim");
  for (const char* archiver : {"PKUNPAK.EXE", "ARJ.EXE", "LHA.EXE", "PKUNZIP.EXE", "ZOO.EXE"}) {
    EXPECT_TRUE(tree.Exists(std::string("prefix/libexec/qim/") + archiver)) << archiver;
  }
  EXPECT_EQ(ManualPathFor(bin, ""), prefix + "/share/qim/QIM.DOC");
  // The installed manual must match doc/QIM.DOC in the source tree byte for byte.
  EXPECT_TRUE(tree.Read("prefix/share/qim/QIM.DOC") == ReadFile(SourceDir() / "doc" / "QIM.DOC"));

  // The installed program runs from its new place.
  const std::string version =
      Quoted(bin + "/qim") + " --version > " + Quoted(tree.Path("version")) + " 2>&1";
  ASSERT_EQ(std::system(version.c_str()), 0);
  // stderr is merged into the file, so anything the program writes besides the one version line
  // makes this fail.
  EXPECT_EQ(tree.Read("version"), std::string("qim ") + QIM_VERSION + "\n");
}

}  // namespace install_test
