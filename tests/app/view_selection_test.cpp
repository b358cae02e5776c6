// "View this" and "View with selectable method" from the main window: every
// path moving into a directory or archive and back in step, and files viewed.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/lists_viewer.h"
#include "files/program_paths.h"
#include "platform/dos_drives.h"
#include "platform/key_decoder.h"
#include "support/scoped_env.h"
#include "viewer_screen.h"

namespace view_selection_test {

constexpr char kNoParent[] = "A path has no Parent.";
constexpr char kEndsDiffer[] = "Paths ends are not identical.";
constexpr char kQuitting[] = "Quitting program.";
constexpr std::uint16_t kCtrlU = 21;

std::string ArchiverPath() {
  const std::string build =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
  return ArchiverDirectoryFor(build) + ":/usr/bin:/bin";
}

class ViewSelectionTest : public ViewerScreenTest {
 protected:
  ViewSelectionTest() : path_("PATH", ArchiverPath()) {}

  // The path row of a key, as the path list shows it.
  std::string PathRowOf(char key) {
    for (int y = 3; y < console_.Rows(); ++y) {
      const std::string row = Inside(y);
      if (row.size() > 3 && row.substr(0, 3) == std::string("  ") + key) return row;
      if (row.empty()) break;
    }
    return "";
  }
  // The path texts of the path list, in key order.
  std::vector<std::string> PathTexts() {
    std::vector<std::string> paths;
    for (int y = 3; y < console_.Rows(); ++y) {
      const std::string row = Inside(y);
      if (row.empty()) break;
      // Key, bytes and files, then the path and the mask.
      const size_t start = 22;
      const size_t mask = row.rfind(' ');
      paths.push_back(row.substr(start, mask - start));
    }
    return paths;
  }
  // The text of the file list's current line.
  std::string CurrentLine() {
    const std::vector<int> rows = HighlightedRows();
    if (rows.size() != 1) return "(" + std::to_string(rows.size()) + " current lines)";
    return Inside(rows[0]);
  }
  // Moves the file-list cursor onto the first line that starts with the text:
  // to the top, a new search there, the text typed. The check runs first.
  void GoTo(KeySteps& steps, const std::string& line_start, std::function<void()> check = nullptr) {
    steps.Then(key::kHome, std::move(check));
    steps.Then(kCtrlU);
    for (char ch : line_start) steps.Then(static_cast<std::uint8_t>(ch));
  }
  // Makes a .zip of the named files of a directory with the zip program.
  void Zip(const std::string& archive, const std::string& directory, const std::string& members) {
    const std::string command = "cd '" + tree_.Path(directory) + "' && zip -q -X -r '" +
                                tree_.Path(archive) + "' " + members;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  ScopedEnv path_;
};

// Three trees, DOCS in two: all three go down, the third as a missing path
// that counts nothing; "{ Parent }" brings all three back onto DOCS.
TEST_F(ViewSelectionTest, AllPathsGoDownAndUpInStep) {
  tree_.File("a/docs/guide.txt", "12345");
  tree_.File("b/docs/guide.txt", "12345");
  tree_.File("b/docs/extra.txt", "xyz");
  tree_.File("a/zeta.txt", "z");
  tree_.File("c/other.txt", "o");
  KeySteps steps(console_);
  GoTo(steps, "DOCS");
  steps.Then(key::kEnter, [&] { EXPECT_EQ(CurrentLine().substr(0, 5), "DOCS "); });
  steps.Then(key::kEnter, [&] {
    EXPECT_EQ(PathTexts(), (std::vector<std::string>{"T:\\A\\DOCS", "T:\\B\\DOCS",
                                                     "T:\\C\\DOCS [DOES NOT EXIST]"}));
    EXPECT_EQ(PathRowOf('1'), "  1          5      1 T:\\A\\DOCS *.*");
    EXPECT_EQ(PathRowOf('2'), "  2          8      2 T:\\B\\DOCS *.*");
    EXPECT_EQ(PathRowOf('3'), "  3          0      0 T:\\C\\DOCS [DOES NOT EXIST] *.*");
    EXPECT_NE(RowWith("EXTRA.TXT"), -1);
    EXPECT_NE(RowWith("GUIDE.TXT"), -1);
    EXPECT_EQ(CurrentLine(), "{ Parent }");
  });
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(PathTexts(), (std::vector<std::string>{"T:\\A", "T:\\B", "T:\\C"}));
    EXPECT_EQ(CurrentLine().substr(0, 5), "DOCS ");
    EXPECT_NE(RowWith("ZETA.TXT"), -1);
  });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B", "T:\\C"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// A directory that only a missing path leads to stays missing further down,
// and comes back up the same way.
TEST_F(ViewSelectionTest, MissingPathsStayMissingBelow) {
  tree_.File("a/docs/api/ref.txt", "r");
  tree_.Dir("b/docs");
  KeySteps steps(console_);
  GoTo(steps, "DOCS");
  steps.Then(key::kEnter);
  GoTo(steps, "API");
  steps.Then(key::kEnter, [&] { EXPECT_EQ(CurrentLine().substr(0, 4), "API "); });
  steps.Then(key::kEnter, [&] {
    EXPECT_EQ(PathTexts(),
              (std::vector<std::string>{"T:\\A\\DOCS\\API", "T:\\B\\DOCS\\API [DOES NOT EXIST]"}));
    EXPECT_NE(RowWith("REF.TXT"), -1);
  });
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(PathTexts(), (std::vector<std::string>{"T:\\A\\DOCS", "T:\\B\\DOCS"}));
    EXPECT_EQ(CurrentLine().substr(0, 4), "API ");
  });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// A drive root has no parent: continued, it stays while the other path goes
// up (and the ends of the paths now differ); abandoned, nothing changes.
TEST_F(ViewSelectionTest, ADriveRootStaysWhereItIs) {
  tree_.File("a/sub/f.txt", "x");
  for (bool go_on : {true, false}) {
    SCOPED_TRACE(go_on ? "continued" : "abandoned");
    KeySteps steps(console_);
    // The second path brought "{ Parent }" in, above the line that was current.
    steps.Then(key::kHome);
    steps.Then(key::kEnter, [&] { EXPECT_EQ(CurrentLine(), "{ Parent }"); });
    if (go_on) {
      steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kNoParent)); });
      steps.Then(key::kEnter, [&] {
        EXPECT_FALSE(Shows(kNoParent));
        EXPECT_TRUE(Shows(kEndsDiffer));
      });
      steps.Then(key::kEsc, [&] {
        EXPECT_EQ(PathTexts(), (std::vector<std::string>{"T:", "T:\\A"}));
      });
    } else {
      steps.Then(key::kEsc, [&] { EXPECT_TRUE(Shows(kNoParent)); });
      steps.Then(key::kEsc, [&] {
        EXPECT_FALSE(Shows(kEndsDiffer));
        EXPECT_EQ(PathTexts(), (std::vector<std::string>{"T:", "T:\\A\\SUB"}));
      });
    }
    steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
    EXPECT_EQ(RunEntry({"T:\\", "T:\\A\\SUB"}), 0);
    EXPECT_EQ(steps.used(), steps.size());
  }
}

// Two paths whose last components differ lose their step going up: the user
// is told, and may go on (the cursor follows the first path) or stay.
TEST_F(ViewSelectionTest, PathsWithOtherEndsWarnBeforeGoingUp) {
  tree_.File("a/x/f.txt", "x");
  tree_.File("b/y/g.txt", "y");
  tree_.File("a/w.txt", "w");
  for (bool go_on : {true, false}) {
    SCOPED_TRACE(go_on ? "continued" : "abandoned");
    KeySteps steps(console_);
    steps.Then(key::kEnter);
    steps.Then(go_on ? key::kEnter : key::kEsc, [&] {
      EXPECT_TRUE(Shows(kEndsDiffer));
      EXPECT_TRUE(Shows("Multitree browse synchronization will be lost."));
    });
    steps.Then(key::kEsc, [&] {
      EXPECT_FALSE(Shows(kEndsDiffer));
      if (go_on) {
        EXPECT_EQ(PathTexts(), (std::vector<std::string>{"T:\\A", "T:\\B"}));
        EXPECT_EQ(CurrentLine().substr(0, 2), "X ");
      } else {
        EXPECT_EQ(PathTexts(), (std::vector<std::string>{"T:\\A\\X", "T:\\B\\Y"}));
        EXPECT_EQ(CurrentLine(), "{ Parent }");
      }
    });
    steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
    EXPECT_EQ(RunEntry({"T:\\A\\X", "T:\\B\\Y"}), 0);
    EXPECT_EQ(steps.used(), steps.size());
  }
}

// Trees that spell the name differently: each copy says how its tree spells it.
TEST_F(ViewSelectionTest, AlternativeFilesShowHowEachTreeSpellsTheName) {
  tree_.File("a/README", "alpha copy\n");
  tree_.File("b/readme", "bravo copy\n");
  KeySteps steps(console_);
  GoTo(steps, "README");
  steps.Then(key::kEnter);
  steps.Then(key::kDown, [&] {
    EXPECT_TRUE(Shows("Alternative Files"));
    EXPECT_NE(RowWith("T:\\A\\README[TEXT] as README"), -1);
    EXPECT_NE(RowWith("T:\\B\\README[TEXT] as readme"), -1);
  });
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    EXPECT_TRUE(Shows("File Viewer"));
    EXPECT_TRUE(Shows("bravo copy"));
  });
  steps.Then(key::kEsc);
  steps.Then(key::kEsc);
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// A file in two of three trees: the user picks whose copy to view, as often as
// wanted; a file in one tree is viewed at once.
TEST_F(ViewSelectionTest, AFileInSeveralTreesOffersAlternativeFiles) {
  tree_.File("a/notes.txt", "alpha copy\n");
  tree_.File("b/notes.txt", "bravo copy, longer\n");
  tree_.File("c/only.txt", "only in c\n");
  tree_.SetMtime("a/notes.txt", LocalTime(1999, 1, 2, 3, 4, 6));
  tree_.SetMtime("b/notes.txt", LocalTime(2000, 1, 2, 3, 4, 6));
  KeySteps steps(console_);
  GoTo(steps, "NOTES");
  steps.Then(key::kEnter);
  steps.Then(key::kDown, [&] {
    EXPECT_TRUE(Shows("Alternative Files"));
    // Each copy with its tree's key and its version, the newest first.
    const int b = RowWith("2 v1   2000-01-02 03:04:06         19  T:\\B\\NOTES.TXT[TEXT]");
    const int a = RowWith("1 v2   1999-01-02 03:04:06         11  T:\\A\\NOTES.TXT[TEXT]");
    EXPECT_NE(b, -1);
    EXPECT_EQ(a, b + 1);
    EXPECT_EQ(RowWith("T:\\C\\NOTES.TXT"), -1);
  });
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    EXPECT_TRUE(Shows("File Viewer"));
    EXPECT_TRUE(Shows("alpha copy"));
    EXPECT_FALSE(Shows("bravo copy, longer"));
  });
  // Back in the list, still open: the other copy.
  steps.Then(key::kUp, [&] {
    EXPECT_FALSE(Shows("File Viewer"));
    EXPECT_TRUE(Shows("Alternative Files"));
  });
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] { EXPECT_TRUE(Shows("bravo copy, longer")); });
  steps.Then(key::kEsc, [&] { EXPECT_TRUE(Shows("Alternative Files")); });
  GoTo(steps, "ONLY");
  steps.Then(key::kEnter, [&] {
    EXPECT_FALSE(Shows("Alternative Files"));
    EXPECT_EQ(TopLevelPanes(), 1);
  });
  steps.Then(key::kEsc, [&] {
    EXPECT_FALSE(Shows("Alternative Files"));
    EXPECT_TRUE(Shows("File Viewer"));
    EXPECT_TRUE(Shows("only in c"));
  });
  steps.Then(key::kEsc, [&] {
    EXPECT_FALSE(Shows("File Viewer"));
    EXPECT_EQ(PathTexts(), (std::vector<std::string>{"T:\\A", "T:\\B", "T:\\C"}));
  });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B", "T:\\C"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// An archive is entered with Enter like a directory; its members list with their
// dates and one is viewed from the archive.
TEST_F(ViewSelectionTest, AnArchiveIsEnteredAndAMemberViewed) {
  tree_.File("src/readme.txt", "hello from inside the archive\n");
  tree_.SetMtime("src/readme.txt", LocalTime(2024, 3, 1, 10, 20, 30));
  tree_.File("src/docs/guide.txt", "the guide\n");
  tree_.Dir("a");
  Zip("a/pack.zip", "src", "readme.txt docs");
  KeySteps steps(console_);
  GoTo(steps, "PACK");
  steps.Then(key::kEnter);
  GoTo(steps, "README", [&] {
    EXPECT_EQ(PathTexts(), (std::vector<std::string>{"T:\\A\\PACK.ZIP"}));
    const int readme = RowWith("README.TXT");
    ASSERT_NE(readme, -1);
    EXPECT_NE(Inside(readme).find("2024-03-01 10:20"), std::string::npos) << Inside(readme);
    EXPECT_NE(RowWith("DOCS"), -1);
  });
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    EXPECT_TRUE(Shows("File Viewer"));
    EXPECT_TRUE(Shows("hello from inside the archive"));
  });
  // Into the archive's directory and out of the archive again.
  GoTo(steps, "DOCS");
  steps.Then(key::kEnter);
  steps.Then(key::kEnter, [&] {
    EXPECT_EQ(PathTexts(), (std::vector<std::string>{"T:\\A\\PACK.ZIP\\DOCS"}));
    EXPECT_NE(RowWith("GUIDE.TXT"), -1);
    EXPECT_EQ(CurrentLine(), "{ Parent }");
  });
  steps.Then(key::kHome, [&] {
    EXPECT_EQ(PathTexts(), (std::vector<std::string>{"T:\\A\\PACK.ZIP"}));
    EXPECT_EQ(CurrentLine().substr(0, 5), "DOCS ");
  });
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(PathTexts(), (std::vector<std::string>{"T:\\A"}));
    EXPECT_EQ(CurrentLine().substr(0, 9), "PACK.ZIP ");
  });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// A name with several dots takes its tag from the last one: the archive is entered
// as an archive, and its path needs no brackets.
TEST_F(ViewSelectionTest, AnArchiveNamedWithSeveralDotsIsEntered) {
  tree_.File("src/inner.txt", "several dots\n");
  tree_.Dir("a");
  Zip("a/project-1.2.3.zip", "src", "inner.txt");
  KeySteps steps(console_);
  GoTo(steps, "PROJECT");
  steps.Then(key::kEnter);
  GoTo(steps, "INNER", [&] {
    EXPECT_EQ(PathTexts(), (std::vector<std::string>{"T:\\A\\PROJECT-1.2.3.ZIP"}));
    EXPECT_NE(RowWith("INNER.TXT"), -1);
  });
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] { EXPECT_TRUE(Shows("several dots")); });
  steps.Then(key::kEsc);
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// The modern formats are entered like the DOS ones: a .tar.gz by its two-part
// extension, its dates past 2079 shown as they are, and a single compressed file
// as a directory holding the one file.
TEST_F(ViewSelectionTest, ModernArchivesAreEntered) {
  tree_.File("src/future.txt", "from the future\n");
  tree_.SetMtime("src/future.txt", LocalTime(2093, 5, 6, 7, 8, 9));
  tree_.File("a/notes.txt", "plain notes\n");
  const std::string command = "cd '" + tree_.Path("src") + "' && tar -czf '" +
                              tree_.Path("a/release-1.0.tar.gz") + "' future.txt && gzip '" +
                              tree_.Path("a/notes.txt") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  KeySteps steps(console_);
  GoTo(steps, "RELEASE");
  steps.Then(key::kEnter);
  GoTo(steps, "FUTURE", [&] {
    EXPECT_EQ(PathTexts(), (std::vector<std::string>{"T:\\A\\RELEASE-1.0.TAR.GZ"}));
    const int future = RowWith("FUTURE.TXT");
    ASSERT_NE(future, -1);
    EXPECT_NE(Inside(future).find("2093-05-06 07:08"), std::string::npos) << Inside(future);
  });
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] { EXPECT_TRUE(Shows("from the future")); });
  steps.Then(key::kHome);
  steps.Then(key::kEnter);  // "{ Parent }": back out of the archive
  GoTo(steps, "NOTES");
  steps.Then(key::kEnter);
  GoTo(steps, "NOTES.TXT",
       [&] { EXPECT_EQ(PathTexts(), (std::vector<std::string>{"T:\\A\\NOTES.TXT.GZ"})); });
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] { EXPECT_TRUE(Shows("plain notes")); });
  steps.Then(key::kEsc);
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// A file named like an archive that is none: the archiver's complaint, then the
// path is reported unreadable and the listing stays as it was.
TEST_F(ViewSelectionTest, AnArchiveThatCannotBeListedLeavesTheListing) {
  tree_.File("a/bad.zip", "not an archive at all\n");
  KeySteps steps(console_);
  GoTo(steps, "BAD");
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] { EXPECT_TRUE(Shows("Error returned from program.")); });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("Path T:\\A\\BAD.ZIP is unreadable.")); });
  steps.Then(key::kEsc, [&] {
    EXPECT_FALSE(Shows("unreadable"));
    EXPECT_EQ(PathTexts(), std::vector<std::string>{"T:\\A"});
    EXPECT_EQ(CurrentLine().substr(0, 8), "BAD.ZIP ");
  });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// "View with selectable method" lists the text method and the archive types; the
// text method shows an archive's raw bytes, an archive type reads any file as
// that kind of archive, and leaving the list does nothing.
TEST_F(ViewSelectionTest, AChosenMethodDecidesHowAFileIsRead) {
  tree_.File("src/inner.txt", "inner text\n");
  tree_.Dir("a");
  Zip("a/pack.zip", "src", "inner.txt");
  std::filesystem::copy_file(tree_.Path("a/pack.zip"), tree_.Path("a/pack.bin"));
  struct Case {
    const char* file;
    int row;  // the method's row in the list, 0 being "TEXT"
    bool leave;
    std::vector<std::string> paths;  // after the choice
    const char* shown;               // in the viewer, or null when none opens
  };
  const std::vector<Case> cases = {
      {"PACK.ZIP", 0, false, {"T:\\A"}, "PK"},
      {"PACK.BIN", 4, false, {"T:\\A\\PACK.BIN[.ZIP]"}, nullptr},
      {"PACK.ZIP", 4, true, {"T:\\A"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " row " + std::to_string(c.row));
    KeySteps steps(console_);
    GoTo(steps, c.file);
    steps.Then(key::AltKey('v'));
    steps.Then(key::kHome, [&] {
      EXPECT_TRUE(Shows("Select view mode:"));
      const int first = RowWith("TEXT");
      ASSERT_NE(first, -1);
      const std::vector<std::string> methods = {".ARC", ".ARJ", ".LZH", ".ZIP", ".ZOO"};
      for (size_t i = 0; i < methods.size(); ++i) {
        EXPECT_NE(console_.RowBytes(first + 1 + static_cast<int>(i)).find(methods[i]),
                  std::string::npos)
            << methods[i];
      }
    });
    for (int i = 0; i < c.row; ++i) steps.Then(key::kDown);
    steps.Then(c.leave ? key::kEsc : key::kEnter);
    steps.Then(key::kEsc, [&] {
      EXPECT_FALSE(Shows("Select view mode:"));
      if (c.shown != nullptr) {
        EXPECT_TRUE(Shows("File Viewer"));
        EXPECT_TRUE(Shows("T:\\A\\PACK.ZIP[TEXT]"));
        EXPECT_TRUE(Shows(c.shown));
        EXPECT_FALSE(Shows("INNER.TXT"));
      } else {
        EXPECT_FALSE(Shows("File Viewer"));
        EXPECT_EQ(PathTexts(), c.paths);
        EXPECT_EQ(RowWith("INNER.TXT") != -1, c.paths[0] != "T:\\A");
      }
    });
    if (c.shown != nullptr) {
      steps.Then(key::kEsc, [&] { EXPECT_EQ(PathTexts(), c.paths); });
    }
    steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
    EXPECT_EQ(RunEntry({"T:\\A"}), 0);
    EXPECT_EQ(steps.used(), steps.size());
  }
}

// A directory is browsed as a directory whatever its name: its path shows the
// empty tag in brackets when the name looks like it has another.
TEST_F(ViewSelectionTest, ADirectoryNamedWithAnExtensionIsBrowsedAsADirectory) {
  struct Case {
    const char* dir;
    const char* shown;
  };
  for (const Case& c : {Case{"build.zip", "T:\\A\\BUILD.ZIP[]"}, Case{"v1.0", "T:\\A\\V1.0[]"},
                        Case{"plain", "T:\\A\\PLAIN"}}) {
    SCOPED_TRACE(c.dir);
    tree_.File(std::string("a/") + c.dir + "/inside.txt", "i");
    KeySteps steps(console_);
    std::string name = c.dir;
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    GoTo(steps, name);
    steps.Then(key::kEnter);
    steps.Then(key::kEsc, [&] {
      EXPECT_EQ(PathTexts(), std::vector<std::string>{c.shown});
      EXPECT_NE(RowWith("INSIDE.TXT"), -1);
    });
    steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
    EXPECT_EQ(RunEntry({"T:\\A"}), 0);
    EXPECT_EQ(steps.used(), steps.size());
  }
}

// The path picker is sized by its contents: after a step it fits again.
TEST_F(ViewSelectionTest, ThePickerFitsItsNewContentsAfterAStep) {
  for (const char* dir : {"a/sub/d1", "a/sub/d2", "a/sub/d3", "a/sub/d4", "a/sub/d5"}) {
    tree_.Dir(dir);
  }
  auto* picker = new ListsViewer(nullptr, ListsViewer::Mode::kPicker);
  ASSERT_NE(picker->MAddPathI("T:\\A"), 0);
  int before = 0;
  KeySteps steps(console_);
  GoTo(steps, "SUB", [&] { before = picker->height(); });
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(picker->height(), before + 4);
    EXPECT_NE(RowWith("T:\\A\\SUB *.*"), -1);
    EXPECT_NE(RowWith("D5 "), -1);
  });
  EXPECT_EQ(picker->MRunI(), 2);
  EXPECT_EQ(steps.used(), steps.size());
  delete picker;
}

}  // namespace view_selection_test
