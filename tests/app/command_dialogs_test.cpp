// The dialogs of the main window's path, mask and exit commands, the path
// picker they open, and leaving the program into a chosen directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browse/select_browser.h"
#include "dialog_screen.h"
#include "platform/dos_drives.h"

namespace command_dialogs_test {

using Slot = ListsViewer::DialogElement;

constexpr std::uint16_t kAltP = 0x1900;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class CommandDialogTest : public DialogScreenTest {
 protected:
  CommandDialogTest() {
    tree_.File("a/f.txt", "x");
    tree_.File("a/g.c", "yy");
    tree_.Dir("a/sub");
    tree_.File("b/f.txt", "x");
    tree_.Dir("c");
  }

  // The slot of the element with the label.
  static Slot SlotOf(const std::string& label) {
    for (const char* line : {"Path to Include", "Substitute Path", "Destination Path"}) {
      if (label == line) return Slot::kPathEditLine;
    }
    for (const char* line :
         {"New File Mask", "Mask of files to delete", "Mask of Files to Copy", "Old name"}) {
      if (label == line) return Slot::kMaskEditLine;
    }
    if (label == "New name") return Slot::kNewNameEditLine;
    if (label == "Destination Path Templates") return Slot::kSourceTemplateList;
    return Slot::kSelectedPathList;
  }
  // The element's top row on the screen.
  static int Top(Pane* element) {
    int x = 0, y = 0;
    element->AbsoluteOriginV(x, y);
    return y;
  }
};

// Each dialog's elements, their labels from the top down, the first texts of
// its lines and which element has the focus, for one or two paths shown.
TEST_F(CommandDialogTest, EachDialogOpensWithItsElementsAndFocus) {
  struct Case {
    char key;
    std::vector<const char*> paths;
    bool on_file;  // the file-list cursor on F.TXT, else on { Parent }
    std::string title;
    std::vector<std::string> top_down;  // the element labels as shown
    Slot focus;
    std::string path_line, mask_line, new_name_line;  // "(none)" for no such line
  };
  const std::string none = "(none)";
  const std::vector<Case> cases = {
      {'i', {}, false, "Include Path", {"Path to Include"}, Slot::kPathEditLine, "", none, none},
      {'i',
       {"T:\\A"},
       false,
       "Include Path",
       {"Template Paths", "Path to Include"},
       Slot::kPathEditLine,
       "T:\\A",
       none,
       none},
      {'i',
       {"T:\\A", "T:\\B"},
       false,
       "Include Path",
       {"Template Paths", "Path to Include"},
       Slot::kSelectedPathList,
       "",
       none,
       none},
      {'e',
       {"T:\\A"},
       false,
       "Exclude Path",
       {"Path to exclude"},
       Slot::kSelectedPathList,
       none,
       none,
       none},
      {'s',
       {"T:\\A"},
       false,
       "Substitute Path",
       {"Path to Replace", "Substitute Path"},
       Slot::kPathEditLine,
       "T:\\A",
       none,
       none},
      {'s',
       {"T:\\A", "T:\\B"},
       false,
       "Substitute Path",
       {"Path to Replace", "Substitute Path"},
       Slot::kSelectedPathList,
       "",
       none,
       none},
      {'f',
       {"T:\\A"},
       false,
       "Change File Mask",
       {"New File Mask"},
       Slot::kMaskEditLine,
       none,
       "*.*",
       none},
      {'d',
       {"T:\\A"},
       true,
       "Delete regular or directory files",
       {"Path from which to delete", "Mask of files to delete"},
       Slot::kMaskEditLine,
       none,
       "F.TXT",
       none},
      {'d',
       {"T:\\A", "T:\\B"},
       false,
       "Delete regular or directory files",
       {"Path from which to delete", "Mask of files to delete"},
       Slot::kSelectedPathList,
       none,
       "*.*",
       none},
      {'c',
       {"T:\\A"},
       true,
       "Copy regular or directory files",
       {"Mask of Files to Copy", "Source Path", "Destination Path Templates", "Destination Path"},
       Slot::kPathEditLine,
       "T:\\A",
       "F.TXT",
       none},
      {'c',
       {"T:\\A", "T:\\B"},
       false,
       "Copy regular or directory files",
       {"Mask of Files to Copy", "Source Path", "Destination Path Templates", "Destination Path"},
       Slot::kSelectedPathList,
       "",
       "*.*",
       none},
      {'n',
       {"T:\\A"},
       true,
       "reName a file",
       {"Directory", "Old name", "New name"},
       Slot::kNewNameEditLine,
       none,
       "F.TXT",
       ""},
      {'n',
       {"T:\\A"},
       false,
       "reName a file",
       {"Directory", "Old name", "New name"},
       Slot::kMaskEditLine,
       none,
       "",
       ""},
      {'n',
       {"T:\\A", "T:\\B"},
       true,
       "reName a file",
       {"Directory", "Old name", "New name"},
       Slot::kSelectedPathList,
       none,
       "F.TXT",
       ""},
      {'x',
       {"T:\\A"},
       false,
       "Exit to directory",
       {"Directory on exit"},
       Slot::kSelectedPathList,
       none,
       none,
       none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title + " with " + std::to_string(c.paths.size()) + " paths");
    Open(c.paths);
    KeySteps steps(console_);
    // { Parent }, then F.TXT (G.C sorts after it).
    if (c.on_file) steps.Then(key::kDown);
    steps.Then(key::AltKey(c.key));
    steps.Then(key::kEsc, [&] {
      ASSERT_NE(viewer_->active_dialog(), nullptr);
      EXPECT_TRUE(Shows(" " + c.title + " "));
      for (const std::string& label : c.top_down) EXPECT_TRUE(Shows(label)) << label;
      // The element added last stands at the top.
      int last_row = -1;
      for (const std::string& label : c.top_down) {
        Pane* element = viewer_->dialog_element(SlotOf(label));
        ASSERT_NE(element, nullptr) << label;
        EXPECT_GT(Top(element), last_row) << label;
        last_row = Top(element);
      }
      EXPECT_EQ(Focused(), viewer_->dialog_element(c.focus));
      EXPECT_EQ(LineText(Slot::kPathEditLine), c.path_line);
      EXPECT_EQ(LineText(Slot::kMaskEditLine), c.mask_line);
      EXPECT_EQ(LineText(Slot::kNewNameEditLine), c.new_name_line);
      EXPECT_EQ(viewer_->file_browser()->active(), 0);
    });
    Quit(steps);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
  }
}

// Esc (or Backspace on a list) closes any dialog and changes nothing.
TEST_F(CommandDialogTest, AbandoningAnyDialogClosesItWithoutChanges) {
  for (char command : {'i', 'e', 's', 'f', 'd', 'c', 'n', 'x'}) {
    for (std::uint16_t abandon : {key::kEsc, key::kBackspace}) {
      SCOPED_TRACE(std::string(1, command) + (abandon == key::kEsc ? " Esc" : " Backspace"));
      Open({"T:\\A", "T:\\B"});
      KeySteps steps(console_);
      steps.Then(key::kDown);
      steps.Then(key::AltKey(command));
      // With two paths a list has the focus in every dialog but the mask's.
      if (command == 'f' && abandon == key::kBackspace) {
        steps.Then(key::kEsc);
      } else {
        steps.Then(abandon);
      }
      steps.Then(key::kEsc, [&] {
        EXPECT_EQ(viewer_->active_dialog(), nullptr);
        EXPECT_EQ(viewer_->active_command(), ListsViewer::DialogCommand::kNone);
        for (int slot = 0; slot < ListsViewer::kDialogElements; ++slot) {
          EXPECT_EQ(viewer_->dialog_element(static_cast<Slot>(slot)), nullptr);
        }
        EXPECT_EQ(viewer_->file_browser()->active(), 1);
        EXPECT_FALSE(Shows("Path to"));
        EXPECT_EQ(Paths(), "T:\\A T:\\B");
        EXPECT_EQ(CurrentFileName(), "F.TXT");
        EXPECT_TRUE(tree_.Exists("a/f.txt"));
      });
      steps.Then(key::kEnter);
      Run();
      EXPECT_EQ(steps.used(), steps.size());
      delete viewer_;
      viewer_ = nullptr;
    }
  }
}

// With one path the line starts with it, ready to become a neighbour.
TEST_F(CommandDialogTest, IncludeTurnsTheOnlyPathIntoANeighbour) {
  Open({"T:\\A"});
  KeySteps steps(console_);
  steps.Then(key::AltKey('i'));
  steps.Then(key::kEnd, [&] { EXPECT_EQ(LineText(Slot::kPathEditLine), "T:\\A"); });
  steps.Then(key::kBackspace);
  steps.Then('b');
  steps.Then(key::kEnter, [&] { EXPECT_EQ(LineText(Slot::kPathEditLine), "T:\\b"); });
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(viewer_->active_dialog(), nullptr);
    EXPECT_EQ(Paths(), "T:\\A T:\\B");
    EXPECT_EQ(Inside(4), "  2          1      1 T:\\B *.*");
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

// On the template list Enter copies the chosen path into the line and moves
// there; the line's Enter then takes the edited text.
TEST_F(CommandDialogTest, TemplatesFillTheLineInIncludeAndSubstitute) {
  struct Case {
    char key;
    std::string result;
  };
  for (const Case& c : {Case{'i', "T:\\A T:\\B T:\\C"}, Case{'s', "T:\\A T:\\C"}}) {
    SCOPED_TRACE(c.key);
    Open({"T:\\A", "T:\\B"});
    KeySteps steps(console_);
    steps.Then(key::AltKey(c.key));
    steps.Then(key::kDown);
    steps.Then(key::kEnter,
               [&] { EXPECT_EQ(Focused(), viewer_->dialog_element(Slot::kSelectedPathList)); });
    steps.Then(key::kBackspace, [&] {
      EXPECT_EQ(LineText(Slot::kPathEditLine), "T:\\B");
      EXPECT_EQ(Focused(), viewer_->dialog_element(Slot::kPathEditLine));
    });
    steps.Then('C');
    steps.Then(key::kEnter);
    steps.Then(key::kEsc, [&] {
      EXPECT_EQ(viewer_->active_dialog(), nullptr);
      EXPECT_EQ(Paths(), c.result);
    });
    steps.Then(key::kEnter);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
  }
}

// A path that cannot be read, or a duplicate let go of, keeps the dialog open
// with what was typed.
TEST_F(CommandDialogTest, RefusedPathsKeepTheDialogOpen) {
  struct Case {
    std::string typed;
    std::string message;
    std::uint16_t answer;  // to the message
    bool stays;
  };
  const std::vector<Case> cases = {
      {"T:\\NOPE", "Path T:\\NOPE is unreadable.", key::kEnter, true},
      {"T:\\A", "Attempting to create duplicate path.", key::kEsc, true},
      {"T:\\A", "Attempting to create duplicate path.", key::kEnter, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Open({"T:\\A", "T:\\B"});
    KeySteps steps(console_);
    steps.Then(key::AltKey('i'));
    steps.Then(key::kTab);  // from the list down to the line
    Type(steps, c.typed);
    steps.Then(key::kEnter);
    steps.Then(c.answer, [&] { EXPECT_TRUE(Shows(c.message)); });
    steps.Then(key::kEsc, [&] {
      EXPECT_EQ(viewer_->active_dialog() != nullptr, c.stays);
      if (c.stays) {
        EXPECT_EQ(LineText(Slot::kPathEditLine), c.typed);
      }
      EXPECT_EQ(Paths(), "T:\\A T:\\B");
    });
    if (c.stays) steps.Then(key::kEsc);
    steps.Then(key::kEnter);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
  }
}

TEST_F(CommandDialogTest, ExcludeRemovesTheChosenPath) {
  Open({"T:\\A", "T:\\B"});
  KeySteps steps(console_);
  steps.Then(key::AltKey('e'));
  steps.Then(key::kDown);
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(viewer_->active_dialog(), nullptr);
    EXPECT_EQ(Paths(), "T:\\A");
    EXPECT_FALSE(Shows("T:\\B"));
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

// A lower-case mask is taken in upper case; the rows show it and the files
// follow it.
TEST_F(CommandDialogTest, ChangeFileMaskTakesTheMaskInUpperCase) {
  Open({"T:\\A", "T:\\B"});
  KeySteps steps(console_);
  steps.Then(key::AltKey('f'));
  Type(steps, "*.txt");
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(viewer_->active_dialog(), nullptr);
    EXPECT_EQ(viewer_->spec()->mask()->text(), std::string("*.TXT"));
    EXPECT_EQ(Inside(3), "  1          1      1 T:\\A *.TXT");
    EXPECT_EQ(Inside(4), "  2          1      1 T:\\B *.TXT");
    EXPECT_NE(RowWith("F.TXT"), -1);
    EXPECT_EQ(RowWith("G.C"), -1);
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

// Alt-P belongs to the path line only: not offered while a list has the focus.
TEST_F(CommandDialogTest, PathPickerIsOfferedOnThePathLineOnly) {
  auto offers_picker = [this] {
    Ref<Job> job = Job::MakeMenuListingU(0);
    viewer_->MRunJobI(job);
    ListWalk walk(job->entries());
    while (HashItem* entry = walk.NextP()) {
      std::ostringstream text;
      entry->MOutToV(&text);
      if (text.str() == "<Alt-P> Path Picker") return true;
    }
    return false;
  };
  struct Case {
    char key;
    int tabs;  // from the list with the focus down to the path line
  };
  for (const Case& c : {Case{'i', 1}, Case{'s', 1}, Case{'c', 2}}) {
    SCOPED_TRACE(c.key);
    Open({"T:\\A", "T:\\B"});
    KeySteps steps(console_);
    steps.Then(key::AltKey(c.key));
    for (int i = 0; i < c.tabs; ++i) {
      steps.Then(key::kTab, [&] {
        EXPECT_NE(Focused(), viewer_->dialog_element(Slot::kPathEditLine));
        EXPECT_FALSE(offers_picker());
      });
    }
    steps.Then(key::kEsc, [&] {
      EXPECT_EQ(Focused(), viewer_->dialog_element(Slot::kPathEditLine));
      EXPECT_TRUE(offers_picker());
    });
    Quit(steps);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
  }
}

// On an empty line the picker starts at the current drive's root; picked
// there, the line holds the drive alone. Esc leaves the line as it was.
TEST_F(CommandDialogTest, PickerStartsAtTheRootAndPicksTheDrive) {
  ASSERT_EQ(DosCurrentDrive(), 'T');
  Open({});
  KeySteps steps(console_);
  steps.Then(key::AltKey('i'));
  steps.Then(kAltP);
  steps.Then(key::kEsc, [&] {
    EXPECT_TRUE(Shows(" Path Picker "));
    EXPECT_TRUE(Shows("{ Pick-Present-PATH }"));
    EXPECT_FALSE(Shows("{ Parent }"));
    EXPECT_NE(RowWith("T: *.*"), -1);
    // Directories only.
    EXPECT_NE(RowWith("A --"), -1);
    EXPECT_EQ(RowWith("F.TXT"), -1);
  });
  steps.Then(kAltP, [&] {
    EXPECT_FALSE(Shows(" Path Picker "));
    EXPECT_EQ(LineText(Slot::kPathEditLine), "");
  });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("{ Pick-Present-PATH }")); });
  steps.Then(key::kEsc, [&] {
    EXPECT_FALSE(Shows(" Path Picker "));
    EXPECT_EQ(LineText(Slot::kPathEditLine), "T:");
  });
  Quit(steps);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

// An unreadable text is reported and the picker does not open.
TEST_F(CommandDialogTest, PickerOnAnUnreadablePathReportsIt) {
  Open({"T:\\A"});
  KeySteps steps(console_);
  steps.Then(key::AltKey('c'));
  Type(steps, "T:\\NOPE");
  steps.Then(kAltP);
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("Path T:\\NOPE is unreadable.")); });
  steps.Then(key::kEsc, [&] {
    EXPECT_FALSE(Shows(" Path Picker "));
    EXPECT_EQ(LineText(Slot::kPathEditLine), "T:\\NOPE");
  });
  Quit(steps);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

// The program ends through the dialog, without the quitting question, with the
// chosen directory current and its host path written for the shell.
TEST_F(CommandDialogTest, ExitToDirectoryEndsInTheChosenDirectory) {
  const std::string chdir_file = tree_.Path("chdir");
  tree_.File("chdir", "");
  for (bool with_file : {true, false}) {
    SCOPED_TRACE(with_file);
    EnvSetting env("QIM_CHDIR_FILE", with_file ? chdir_file.c_str() : nullptr);
    KeySteps steps(console_);
    steps.Then(key::AltKey('x'));
    steps.Then(key::kDown);
    steps.Then(key::kEnter);
    EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
    EXPECT_EQ(steps.used(), steps.size());
    EXPECT_FALSE(Shows("Quitting program."));
    EXPECT_EQ(DosCurrentDrive(), 'T');
    std::string current;
    EXPECT_EQ(DosGetCurrentDirectory('T', current), 0);
    EXPECT_EQ(current, "B");
    EXPECT_EQ(ReadAll(chdir_file), with_file ? tree_.Path("b") : "");
    ASSERT_EQ(DosChangeDirectory("T:\\"), 0);
    tree_.File("chdir", "");
  }
}

// A directory browsed into shows a tag ("V2.0[]"); exit takes the directory
// itself, not that text.
TEST_F(CommandDialogTest, ExitToADirectoryWithADotInItsName) {
  tree_.File("a/V2.0/readme", "r");
  const std::string chdir_file = tree_.Path("chdir");
  tree_.File("chdir", "");
  EnvSetting env("QIM_CHDIR_FILE", chdir_file.c_str());
  KeySteps steps(console_);
  Type(steps, "V2");
  steps.Then(key::kEnter);
  steps.Then(key::AltKey('x'), [&] { EXPECT_TRUE(Shows("T:\\A\\V2.0[] *.*")); });
  steps.Then(key::kEnter);
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
  EXPECT_FALSE(Shows("Failure"));
  EXPECT_EQ(ReadAll(chdir_file), tree_.Path("a/V2.0"));
  std::string current;
  EXPECT_EQ(DosGetCurrentDirectory('T', current), 0);
  EXPECT_EQ(current, "A\\V2.0");
}

// A directory really named "dir[]" comes out of the picker in a text that the
// dialog reads back as that directory.
TEST_F(CommandDialogTest, PickerAndDialogKeepANameThatLooksTagged) {
  tree_.File("dir[]/inside.txt", "i");
  Open({});
  KeySteps steps(console_);
  steps.Then(key::AltKey('i'));
  steps.Then(kAltP);
  Type(steps, "DIR");
  steps.Then(key::kEnter);
  steps.Then(key::kDown, [&] { EXPECT_TRUE(Shows("T:\\DIR[][] *.*")); });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("{ Pick-Present-PATH }")); });
  steps.Then(key::kEnter, [&] {
    EXPECT_FALSE(Shows(" Path Picker "));
    EXPECT_EQ(LineText(Slot::kPathEditLine), "T:\\DIR[][]");
  });
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(Paths(), "T:\\DIR[][]");
    EXPECT_TRUE(Shows("INSIDE.TXT"));
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

// A directory that went away is reported; the program goes on and, ended
// otherwise, writes nothing.
TEST_F(CommandDialogTest, ExitToAGoneDirectoryFailsAndTheProgramGoesOn) {
  const std::string chdir_file = tree_.Path("chdir");
  tree_.File("chdir", "");
  EnvSetting env("QIM_CHDIR_FILE", chdir_file.c_str());
  KeySteps steps(console_);
  steps.Then(key::AltKey('x'), [&] { std::filesystem::remove(tree_.Path("c")); });
  steps.Then(key::kDown);
  steps.Then(key::kEnter);
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("setting default directory to")); });
  steps.Then(key::kEsc, [&] { EXPECT_TRUE(Shows(" Exit to directory ")); });
  steps.Then(key::kEsc);
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("Quitting program.")); });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\C"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
  std::string current;
  EXPECT_EQ(DosGetCurrentDirectory('T', current), 0);
  EXPECT_EQ(current, "");
  EXPECT_EQ(ReadAll(chdir_file), "");
}

}  // namespace command_dialogs_test
