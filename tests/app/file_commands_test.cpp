// Delete, copy and rename from the main window's dialogs: what they ask, what
// they refuse and where the file-list cursor lands afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dialog_screen.h"
#include "files/program_paths.h"
#include "support/scoped_exclusions.h"

namespace file_commands_test {

using Slot = ListsViewer::DialogElement;

constexpr char kInArchive[] = "The contents of dran archive can not be changed.";

class FileCommandTest : public DialogScreenTest {
 protected:
  FileCommandTest() {
    tree_.File("a/f.txt", "new");
    tree_.File("a/g.txt", "gg");
    tree_.Dir("a/sub");
    tree_.File("a/sub/inner.txt", "i");
    tree_.File("b/keep.txt", "k");
  }

  // A .zip of one file made by zip.
  void MakeZip() {
    const std::string command =
        "cd '" + tree_.Path("a") + "' && zip -q '" + tree_.Path("arc.zip") + "' f.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
};

// A single regular file goes at once; the cursor stays near where it was.
TEST_F(FileCommandTest, DeletingOneRegularFileAsksNothing) {
  Open({"T:\\A"});
  KeySteps steps(console_);
  steps.Then(key::kDown);  // F.TXT
  steps.Then(key::AltKey('d'));
  steps.Then(key::kEnter, [&] { EXPECT_EQ(LineText(Slot::kMaskEditLine), "F.TXT"); });
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(viewer_->active_dialog(), nullptr);
    EXPECT_FALSE(tree_.Exists("a/f.txt"));
    EXPECT_EQ(RowWith("F.TXT"), -1);
    EXPECT_EQ(CurrentFileName(), "G.TXT");
    EXPECT_FALSE(Shows("will be destroyed!"));
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

// A directory, or more than one file, asks first; only Yes deletes.
TEST_F(FileCommandTest, DeletingADirectoryOrSeveralFilesAsks) {
  struct Case {
    int downs;         // to the entry whose name fills the mask
    std::string mask;  // typed over it when not empty
    std::uint16_t answer;
    std::vector<const char*> gone, kept;
  };
  const std::vector<Case> cases = {
      {3, "", 'n', {}, {"a/sub/inner.txt"}},
      {1, "*.txt", key::kEsc, {}, {"a/f.txt", "a/g.txt"}},
      {3, "", 'y', {"a/sub"}, {"a/f.txt", "a/g.txt"}},
      {1, "*.txt", 'y', {"a/f.txt", "a/g.txt"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask + " " + std::to_string(c.answer));
    Open({"T:\\A"});
    KeySteps steps(console_);
    for (int i = 0; i < c.downs; ++i) steps.Then(key::kDown);
    steps.Then(key::AltKey('d'));
    Type(steps, c.mask);
    steps.Then(key::kEnter);
    const std::string target = c.mask.empty() ? "T:\\A\\SUB" : "T:\\A\\*.TXT";
    steps.Then(c.answer, [&] {
      EXPECT_TRUE(Shows("Regular AND directory files"));
      EXPECT_TRUE(Shows(target));
      EXPECT_TRUE(Shows("will be destroyed!"));
    });
    steps.Then(key::kEsc, [&] {
      // A refused question leaves the dialog open and everything in place.
      EXPECT_EQ(viewer_->active_dialog() != nullptr, c.gone.empty());
      for (const char* path : c.gone) EXPECT_FALSE(tree_.Exists(path)) << path;
      for (const char* path : c.kept) EXPECT_TRUE(tree_.Exists(path)) << path;
    });
    if (c.gone.empty()) steps.Then(key::kEsc);
    steps.Then(key::kEnter);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
  }
}

// Every refusal shows its message and keeps the dialog with its input.
TEST_F(FileCommandTest, DeleteRefusesWithItsMessages) {
  MakeZip();
  ASSERT_FALSE(HasFatalFailure());
  // The archive is listed by the archivers built with the program.
  const std::string build =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
  EnvSetting path("PATH", (ArchiverDirectoryFor(build) + ":/usr/bin:/bin").c_str());
  struct Case {
    const char* path;
    std::string mask;
    std::vector<std::string> message;
  };
  const std::vector<Case> cases = {
      {"T:\\A", "   ", {"No files specified by file mask."}},
      {"T:\\A", "NOPE*", {"No files match the specification", "T:\\A\\NOPE*"}},
      {"T:\\ARC.ZIP", "*.*", {"T:\\ARC.ZIP is in an archive.", kInArchive}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message[0]);
    Open({c.path});
    KeySteps steps(console_);
    steps.Then(key::AltKey('d'));
    Type(steps, c.mask == "*.*" ? "" : c.mask);
    steps.Then(key::kEnter);
    steps.Then(key::kEnter, [&] {
      for (const std::string& line : c.message) EXPECT_TRUE(Shows(line)) << line;
    });
    steps.Then(key::kEsc, [&] {
      EXPECT_NE(viewer_->active_dialog(), nullptr);
      EXPECT_EQ(LineText(Slot::kMaskEditLine), c.mask);
    });
    Quit(steps);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    EXPECT_TRUE(tree_.Exists("a/f.txt"));
    EXPECT_TRUE(tree_.Exists("arc.zip"));
    delete viewer_;
    viewer_ = nullptr;
  }
}

// What cannot be deleted is reported, then "Delete failed.": Enter keeps the
// dialog, Esc closes it.
TEST_F(FileCommandTest, AFailedDeleteLetsTheUserKeepOrCloseTheDialog) {
  for (std::uint16_t answer : {key::kEnter, key::kEsc}) {
    SCOPED_TRACE(answer);
    tree_.Chmod("a/f.txt", 0444);
    Open({"T:\\A"});
    KeySteps steps(console_);
    steps.Then(key::AltKey('d'));
    Type(steps, "*.txt");
    steps.Then(key::kEnter);
    steps.Then('y');
    steps.Then(key::kEnter);  // the report of F.TXT
    steps.Then(answer, [&] { EXPECT_TRUE(Shows("Delete failed.")); });
    steps.Then(key::kEsc, [&] {
      EXPECT_EQ(viewer_->active_dialog() != nullptr, answer == key::kEnter);
      EXPECT_TRUE(tree_.Exists("a/f.txt"));
      // The list behind shows what is left.
      if (answer == key::kEsc) {
        EXPECT_NE(RowWith("F.TXT"), -1);
        EXPECT_EQ(RowWith("G.TXT") != -1, tree_.Exists("a/g.txt"));
      }
    });
    if (answer == key::kEnter) steps.Then(key::kEsc);
    steps.Then(key::kEnter);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
    tree_.File("a/g.txt", "gg");
  }
}

// A destination that is not shown is created, joins the paths, and the cursor
// stands on the copied name.
TEST_F(FileCommandTest, CopyingIntoANewDirectoryShowsItWithTheCopy) {
  Open({"T:\\A"});
  KeySteps steps(console_);
  steps.Then(key::kDown);
  steps.Then(key::kDown);  // G.TXT
  steps.Then(key::AltKey('c'));
  Type(steps, "T:\\NEW");
  steps.Then(key::kEnter);
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("does not exist.  It must be created.")); });
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(viewer_->active_dialog(), nullptr);
    EXPECT_EQ(tree_.Read("NEW/g.txt"), "gg");
    EXPECT_EQ(Paths(), "T:\\A T:\\NEW");
    EXPECT_EQ(CurrentFileName(), "G.TXT");
    EXPECT_EQ(HighlightedRows(), std::vector<int>{RowWith("G.TXT")});
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

// Names already in the destination are only overwritten after Yes.
TEST_F(FileCommandTest, CopyAsksBeforeOverwriting) {
  tree_.File("b/f.txt", "old");
  for (std::uint16_t answer : {std::uint16_t{'n'}, std::uint16_t{'y'}}) {
    SCOPED_TRACE(answer);
    Open({"T:\\A", "T:\\B"});
    KeySteps steps(console_);
    steps.Then(key::kDown);  // F.TXT
    steps.Then(key::AltKey('c'));
    steps.Then(key::kTab);  // from "Source Path" (T:\A) to the templates
    steps.Then(key::kDown);
    steps.Then(key::kEnter);  // T:\B into the destination line
    steps.Then(key::kEnter);
    steps.Then(answer, [&] {
      EXPECT_TRUE(Shows("Regular or directory files"));
      EXPECT_TRUE(Shows("T:\\B\\F.TXT"));
      EXPECT_TRUE(Shows("will be overwritten!"));
    });
    steps.Then(key::kEsc, [&] {
      EXPECT_EQ(viewer_->active_dialog() != nullptr, answer == 'n');
      EXPECT_EQ(tree_.Read("b/f.txt"), answer == 'y' ? "new" : "old");
    });
    if (answer == 'n') steps.Then(key::kEsc);
    steps.Then(key::kEnter);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
  }
}

// A directory copied over its namesake is merged into it: Yes to "will be overwritten!"
// overwrites the files of the same names, and what only the destination holds stays,
// the names the exclusions leave out with it.
TEST_F(FileCommandTest, CopyingADirectoryOverItsNamesakeKeepsWhatOnlyTheDestinationHolds) {
  ScopedExclusions scoped({".GIT"});
  tree_.File("b/sub/inner.txt", "old");
  tree_.File("b/sub/local-only.txt", "mine");
  tree_.File("b/sub/.git/HEAD", "r");
  Open({"T:\\A", "T:\\B"});
  KeySteps steps(console_);
  for (int i = 0; i < 4; ++i) steps.Then(key::kDown);  // SUB, after F.TXT, G.TXT, KEEP.TXT
  steps.Then(key::AltKey('c'), [&] { EXPECT_EQ(CurrentFileName(), "SUB"); });
  steps.Then(key::kTab);
  steps.Then(key::kDown);
  steps.Then(key::kEnter);  // T:\B into the destination line
  steps.Then(key::kEnter);
  steps.Then('y', [&] { EXPECT_TRUE(Shows("will be overwritten!")); });
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(viewer_->active_dialog(), nullptr);
    EXPECT_EQ(tree_.Read("b/sub/inner.txt"), "i");
    EXPECT_EQ(tree_.Read("b/sub/local-only.txt"), "mine");
    EXPECT_EQ(tree_.Read("b/sub/.git/HEAD"), "r");
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(FileCommandTest, CopyRefusesWithItsMessages) {
  struct Case {
    std::string destination;  // typed over the line
    std::string mask;         // typed over the line when not empty
    std::vector<std::string> message;
  };
  const std::vector<Case> cases = {
      {" ", "", {"No destination path."}},
      {"T:\\ARC.ZIP\\X", "", {"T:\\ARC.ZIP\\X is in an archive.", kInArchive}},
      {"T:\\B", " ", {"No files specified by file mask."}},
      {"T:\\B", "NOPE*", {"No files match the specification", "T:\\A\\NOPE*"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message[0]);
    Open({"T:\\A"});
    KeySteps steps(console_);
    steps.Then(key::AltKey('c'));
    Type(steps, c.destination);
    if (!c.mask.empty()) {
      steps.Then(key::kTab);  // round to the mask line at the top
      Type(steps, c.mask);
    }
    steps.Then(key::kEnter);
    steps.Then(key::kEnter, [&] {
      for (const std::string& line : c.message) EXPECT_TRUE(Shows(line)) << line;
    });
    steps.Then(key::kEsc, [&] {
      EXPECT_NE(viewer_->active_dialog(), nullptr);
      EXPECT_EQ(LineText(Slot::kPathEditLine), c.destination);
    });
    Quit(steps);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    // Nothing made on the way.
    EXPECT_FALSE(tree_.Exists("arc.zip"));
    EXPECT_EQ(tree_.Exists("b/f.txt"), false);
    delete viewer_;
    viewer_ = nullptr;
  }
}

// A copy that fails part-way says so: Enter keeps the dialog, Esc closes it.
TEST_F(FileCommandTest, AFailedCopyLetsTheUserKeepOrCloseTheDialog) {
  tree_.File("b/f.txt", "old", 0444);
  for (std::uint16_t answer : {key::kEnter, key::kEsc}) {
    SCOPED_TRACE(answer);
    Open({"T:\\A"});
    KeySteps steps(console_);
    steps.Then(key::kDown);  // F.TXT
    steps.Then(key::AltKey('c'));
    Type(steps, "T:\\B");
    steps.Then(key::kEnter);
    steps.Then('y');          // overwrite
    steps.Then(key::kEnter);  // the report of the read-only file
    steps.Then(answer, [&] { EXPECT_TRUE(Shows("Copy failed.")); });
    steps.Then(key::kEsc, [&] {
      EXPECT_EQ(viewer_->active_dialog() != nullptr, answer == key::kEnter);
      EXPECT_EQ(tree_.Read("b/f.txt"), "old");
      EXPECT_EQ(Paths(), "T:\\A T:\\B");
    });
    if (answer == key::kEnter) steps.Then(key::kEsc);
    steps.Then(key::kEnter);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
  }
}

// A fifo among the files is reported and ends the copy as a failure; what came
// before it stays copied, nothing after it is.
TEST_F(FileCommandTest, AFifoEndsTheCopyAsFailed) {
  tree_.Fifo("a/h_pipe");
  Open({"T:\\A"});
  KeySteps steps(console_);
  steps.Then(key::AltKey('c'));
  Type(steps, "T:\\B");
  steps.Then(key::kTab);  // round to the mask line at the top
  Type(steps, "*.*");
  steps.Then(key::kEnter);
  steps.Then('y');  // names in the destination match "*.*"
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("T:\\A\\H_PIPE")); });
  steps.Then(key::kEsc, [&] { EXPECT_TRUE(Shows("Copy failed.")); });
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(viewer_->active_dialog(), nullptr);
    EXPECT_EQ(tree_.Read("b/f.txt"), "new");
    EXPECT_EQ(tree_.Read("b/g.txt"), "gg");
    EXPECT_FALSE(tree_.Exists("b/h_pipe"));
    EXPECT_FALSE(tree_.Exists("b/sub"));
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(FileCommandTest, RenameTakesTheNewNameAsTyped) {
  Open({"T:\\A"});
  KeySteps steps(console_);
  steps.Then(key::kDown);  // F.TXT
  steps.Then(key::AltKey('n'));
  Type(steps, "Renamed.txt");
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(viewer_->active_dialog(), nullptr);
    EXPECT_FALSE(tree_.Exists("a/f.txt"));
    EXPECT_EQ(tree_.Read("a/Renamed.txt"), "new");
    EXPECT_NE(RowWith("RENAMED.TXT"), -1);
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(FileCommandTest, RenameCreatesExactlyANameOfAnyScript) {
  Open({"T:\\A"});
  KeySteps steps(console_);
  steps.Then(key::kDown);  // F.TXT
  steps.Then(key::AltKey('n'));
  Type(steps, "\xE4\xB8\xAD\xE6\x96\x87 caf\xC3\xA9.txt");  // 中文 café.txt
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    EXPECT_FALSE(tree_.Exists("a/f.txt"));
    EXPECT_EQ(tree_.Read("a/\xE4\xB8\xAD\xE6\x96\x87 caf\xC3\xA9.txt"), "new");
    EXPECT_FALSE(tree_.Exists("a/.txt"));
    // Listed by its characters, in upper case.
    EXPECT_NE(RowWith("\xE4\xB8\xAD\xE6\x96\x87 CAF\xC3\x89.TXT"), -1);
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(FileCommandTest, RenameRefusesWithItsMessages) {
  struct Case {
    bool on_file;          // the old name filled from F.TXT
    std::string new_name;  // typed
    std::string message;
  };
  const std::vector<Case> cases = {
      {false, "", "No old name."},
      {true, "", "No new name."},
      {true, "G.TXT", "File exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Open({"T:\\A"});
    KeySteps steps(console_);
    if (c.on_file) steps.Then(key::kDown);
    steps.Then(key::AltKey('n'));
    Type(steps, c.new_name);
    steps.Then(key::kEnter);
    steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(c.message)); });
    steps.Then(key::kEsc, [&] { EXPECT_NE(viewer_->active_dialog(), nullptr); });
    Quit(steps);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    EXPECT_EQ(tree_.Read("a/f.txt"), "new");
    EXPECT_EQ(tree_.Read("a/g.txt"), "gg");
    delete viewer_;
    viewer_ = nullptr;
  }
}

}  // namespace file_commands_test

namespace file_commands_test {

// A copy into a shown path is read again at once: the path's row and the
// copied name's line count it.
TEST_F(FileCommandTest, CopyingIntoAShownPathShowsTheCopyThere) {
  Open({"T:\\A", "T:\\B"});
  KeySteps steps(console_);
  steps.Then(key::kDown);  // F.TXT
  steps.Then(key::AltKey('c'));
  steps.Then(key::kTab);
  steps.Then(key::kDown);
  steps.Then(key::kEnter);  // T:\B into the destination line
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(viewer_->active_dialog(), nullptr);
    EXPECT_EQ(tree_.Read("b/f.txt"), "new");
    EXPECT_EQ(Inside(4), "  2          4      2 T:\\B *.*");
    EXPECT_EQ(CurrentFileName(), "F.TXT");
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

// Copying into a tree that lacks the directory makes it with the source
// directory's own spelling, and one typed by the user with the typed one.
TEST_F(FileCommandTest, CreatedDestinationsKeepTheSourceOrTypedSpelling) {
  Open({"T:\\A", "T:\\B"});
  KeySteps steps(console_);
  Type(steps, "SUB");
  steps.Then(key::kEnter);  // into SUB, which B lacks
  steps.Then(key::kDown, [&] { EXPECT_TRUE(Shows("T:\\B\\SUB [DOES NOT EXIST]")); });
  steps.Then(key::AltKey('c'), [&] { EXPECT_EQ(CurrentFileName(), "INNER.TXT"); });
  steps.Then(key::kTab);
  steps.Then(key::kDown);
  steps.Then(key::kEnter, [&] { EXPECT_EQ(LineText(Slot::kPathEditLine), ""); });
  steps.Then(key::kEnter, [&] { EXPECT_EQ(LineText(Slot::kPathEditLine), "T:\\B\\SUB"); });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("does not exist.  It must be created.")); });
  steps.Then(key::AltKey('c'), [&] {
    EXPECT_EQ(viewer_->active_dialog(), nullptr);
    EXPECT_EQ(tree_.Read("b/sub/inner.txt"), "i");
    EXPECT_FALSE(tree_.Exists("b/SUB"));
  });
  // Typed by the user: as typed, parents too, after one question for both.
  steps.Then(key::kTab);
  steps.Then(key::kTab);
  Type(steps, "T:\\B\\New Dir\\Inner");
  steps.Then(key::kEnter);
  steps.Then(key::kEnter, [&] {
    EXPECT_TRUE(Shows("T:\\B\\NEW DIR\\INNER"));
    EXPECT_TRUE(Shows("does not exist.  It must be created."));
  });
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(viewer_->active_dialog(), nullptr);
    EXPECT_EQ(tree_.Read("b/New Dir/Inner/inner.txt"), "i");
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

// A copy into a new chain of directories that fails takes back the directories it made
// and left empty: nothing is left behind but what was copied.
TEST_F(FileCommandTest, AFailedCopyTakesBackTheDirectoriesItMade) {
  tree_.Fifo("a/sub/pipe");
  for (bool with_file : {true, false}) {
    SCOPED_TRACE(with_file);
    if (!with_file) std::filesystem::remove(tree_.Path("a/sub/inner.txt"));
    Open({"T:\\A"});
    KeySteps steps(console_);
    for (int i = 0; i < 3; ++i) steps.Then(key::kDown);  // SUB
    steps.Then(key::AltKey('c'), [&] { EXPECT_EQ(CurrentFileName(), "SUB"); });
    Type(steps, "T:\\NEW\\DEEP\\ER");
    steps.Then(key::kEnter);
    steps.Then(key::kEnter, [&] {
      EXPECT_TRUE(Shows("T:\\NEW\\DEEP\\ER"));
      EXPECT_TRUE(Shows("does not exist.  It must be created."));
    });
    steps.Then(key::kEnter);  // the report of the fifo
    steps.Then(key::kEsc, [&] { EXPECT_TRUE(Shows("Copy failed.")); });
    steps.Then(key::kEsc, [&] {
      EXPECT_EQ(viewer_->active_dialog(), nullptr);
      if (with_file) {
        // Copied before the fifo: it stays, with the directories holding it.
        EXPECT_EQ(tree_.Read("NEW/DEEP/ER/sub/inner.txt"), "i");
      } else {
        EXPECT_FALSE(tree_.Exists("NEW"));
      }
    });
    steps.Then(key::kEnter);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
    std::filesystem::remove_all(tree_.Path("NEW"));
  }
}

}  // namespace file_commands_test
