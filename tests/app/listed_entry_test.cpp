// Delete, rename, copy and view act only on the entry the user saw: a name that
// has come to mean another host entry since the listing was read stops the
// operation with a notice, and the listing is read again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dialog_screen.h"

namespace listed_entry_test {

constexpr char kChanged[] = "changed on disk since it was listed.";

class ListedEntryTest : public DialogScreenTest {
 protected:
  ListedEntryTest() { tree_.Dir("kept"); }

  // The three spellings of one DOS name: README, README~1 and README~2.
  void MakeReadmes() {
    tree_.File("r/README", "upper\n");
    tree_.File("r/ReadMe", "mixed case file\n");
    tree_.File("r/readme", "lower\n");
  }

  // What another program might do: puts a new entry where a file was, with the
  // same name, bytes and modification time. The old one is kept elsewhere, so
  // that its inode cannot be handed to the new file.
  void Swap(const std::string& relative) {
    struct stat st;
    ASSERT_EQ(::stat(tree_.Path(relative).c_str(), &st), 0);
    const std::string content = tree_.Read(relative);
    const std::string kept = "kept/" + std::to_string(swaps_++);
    ASSERT_EQ(std::rename(tree_.Path(relative).c_str(), tree_.Path(kept).c_str()), 0);
    tree_.File(relative, content);
    tree_.SetMtime(relative, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  }

  // The size the file list shows on the line of a name, or -1 without one.
  long SizeShown(const std::string& name) {
    for (int y = 0; y < console_.Rows(); ++y) {
      std::istringstream words(Inside(y));
      std::string word;
      if (!(words >> word) || word != name) continue;
      while (words >> word) {
        if (word.find_first_not_of("0123456789") == std::string::npos) return std::stol(word);
      }
    }
    return -1;
  }

  int swaps_ = 0;
};

// Deleting README in a directory that also holds ReadMe and readme gives them
// the names README and README~1 at once: the list shows them so, and deleting
// the line README~1 deletes the file it shows.
TEST_F(ListedEntryTest, DeletingOneSpellingShowsTheOthersUnderTheirNewNames) {
  MakeReadmes();
  Open({"T:\\R"});
  KeySteps steps(console_);
  steps.Then(key::kDown, [&] {
    EXPECT_EQ(SizeShown("README"), 6);
    EXPECT_EQ(SizeShown("README~1"), 16);
    EXPECT_EQ(SizeShown("README~2"), 6);
  });
  steps.Then(key::AltKey('d'));
  steps.Then(key::kEnter, [&] { EXPECT_EQ(LineText(ListsViewer::kMaskEditLine), "README"); });
  steps.Then(key::kDown, [&] {
    EXPECT_FALSE(tree_.Exists("r/README"));
    EXPECT_EQ(SizeShown("README"), 16);
    EXPECT_EQ(SizeShown("README~1"), 6);
    EXPECT_EQ(SizeShown("README~2"), -1);
  });
  steps.Then(key::AltKey('d'), [&] { EXPECT_EQ(CurrentFileName(), "README~1"); });
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    EXPECT_FALSE(Shows(kChanged));
    EXPECT_FALSE(tree_.Exists("r/readme"));
    EXPECT_EQ(tree_.Read("r/ReadMe"), "mixed case file\n");
    EXPECT_EQ(SizeShown("README"), 16);
    EXPECT_EQ(SizeShown("README~1"), -1);
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

// Another program adds or removes a spelling while the list is shown: the
// aliases on screen no longer name what they showed. Deleting such a line
// deletes nothing, says so, and shows the names as they are now.
TEST_F(ListedEntryTest, AliasesMovedByAnotherProgramStopTheDelete) {
  struct Case {
    const char* what;
    std::function<void(TempTree&)> change;
    int downs;                                        // to the line deleted
    const char* line;                                 // its name
    std::vector<std::pair<std::string, long>> after;  // names and sizes shown then
    std::vector<const char*> files;                   // all still there
  };
  const std::vector<Case> cases = {
      {"README removed",
       [](TempTree& t) { std::remove(t.Path("r/README").c_str()); },
       2,
       "README~1",
       {{"README", 16}, {"README~1", 6}, {"README~2", -1}},
       {"r/ReadMe", "r/readme"}},
      {"Readme added",
       [](TempTree& t) { t.File("r/Readme", "another one\n"); },
       3,
       "README~2",
       {{"README", 6}, {"README~1", 16}, {"README~2", 12}, {"README~3", 6}},
       {"r/README", "r/ReadMe", "r/Readme", "r/readme"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(tree_.Path("r/Readme").c_str());
    MakeReadmes();
    Open({"T:\\R"});
    KeySteps steps(console_);
    for (int i = 0; i < c.downs; ++i) steps.Then(key::kDown);
    steps.Then(key::AltKey('d'), [&] { c.change(tree_); });
    steps.Then(key::kEnter);
    steps.Then(key::kEnter, [&] {
      EXPECT_TRUE(Shows(std::string("T:\\R\\") + c.line));
      EXPECT_TRUE(Shows(kChanged));
    });
    steps.Then(key::kEsc, [&] {
      EXPECT_EQ(viewer_->active_dialog(), nullptr);
      for (const auto& [name, size] : c.after) EXPECT_EQ(SizeShown(name), size) << name;
      for (const char* file : c.files) EXPECT_TRUE(tree_.Exists(file)) << file;
    });
    steps.Then(key::kEnter);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
  }
}

// The entry under the cursor is replaced by another of the same name, size and
// time: delete, rename, copy and view each stop with the notice and touch
// nothing.
TEST_F(ListedEntryTest, AnEntrySwappedForAnotherIsLeftAlone) {
  struct Case {
    const char* what;
    std::uint16_t command;
    std::string typed;
  };
  const std::vector<Case> cases = {
      {"delete", key::AltKey('d'), ""},
      {"rename", key::AltKey('n'), "moved.txt"},
      {"copy", key::AltKey('c'), "T:\\B"},
      {"view", key::kEnter, ""},
  };
  tree_.File("a/f.txt", "new\n");
  tree_.File("a/g.txt", "gg\n");
  tree_.Dir("b");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open({"T:\\A"});
    KeySteps steps(console_);
    steps.Then(key::kDown);  // F.TXT
    steps.Then(c.command, [&] { Swap("a/f.txt"); });
    if (c.command != key::kEnter) {
      Type(steps, c.typed);
      steps.Then(key::kEnter);
    }
    steps.Then(key::kEnter, [&] {
      EXPECT_TRUE(Shows("T:\\A\\F.TXT"));
      EXPECT_TRUE(Shows(kChanged));
    });
    steps.Then(key::kEsc, [&] {
      EXPECT_EQ(viewer_->active_dialog(), nullptr);
      EXPECT_FALSE(Shows("File Viewer"));
      EXPECT_EQ(CurrentFileName(), "F.TXT");
      EXPECT_EQ(tree_.Read("a/f.txt"), "new\n");
      EXPECT_FALSE(tree_.Exists("a/moved.txt"));
      EXPECT_FALSE(tree_.Exists("b/f.txt"));
    });
    steps.Then(key::kEnter);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
  }
}

// Read again, the listing knows the new entry: the same command then works.
TEST_F(ListedEntryTest, AfterTheNoticeTheNewEntryCanBeDeleted) {
  tree_.File("a/f.txt", "new\n");
  Open({"T:\\A"});
  KeySteps steps(console_);
  steps.Then(key::kDown);
  steps.Then(key::AltKey('d'), [&] { Swap("a/f.txt"); });
  steps.Then(key::kEnter);
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kChanged)); });
  steps.Then(key::AltKey('d'), [&] { EXPECT_EQ(CurrentFileName(), "F.TXT"); });
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    EXPECT_FALSE(Shows(kChanged));
    EXPECT_FALSE(tree_.Exists("a/f.txt"));
    EXPECT_TRUE(tree_.Exists("kept/0"));
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

// A change while the user answers the question is caught by the operation
// itself, right before it acts: for the entries to delete, and for the
// destination entries a copy would replace.
TEST_F(ListedEntryTest, AChangeWhileTheQuestionIsAnsweredIsCaught) {
  tree_.File("a/f.txt", "new\n");
  tree_.File("a/g.txt", "gg\n");
  tree_.File("b/f.txt", "old\n");
  struct Case {
    const char* what;
    std::vector<const char*> paths;
    std::function<void(KeySteps&)> ask;  // up to the question
    const char* swapped;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"delete *.txt",
       {"T:\\A"},
       [](KeySteps& steps) {
         steps.Then(key::kDown);
         steps.Then(key::AltKey('d'));
         Type(steps, "*.txt");
         steps.Then(key::kEnter);
       },
       "a/g.txt",
       "T:\\A\\G.TXT"},
      {"copy over a shown file",
       {"T:\\A", "T:\\B"},
       [](KeySteps& steps) {
         steps.Then(key::kDown);
         steps.Then(key::AltKey('c'));
         steps.Then(key::kTab);  // to the templates
         steps.Then(key::kDown);
         steps.Then(key::kEnter);  // T:\B into the destination line
         steps.Then(key::kEnter);
       },
       "b/f.txt",
       "T:\\B\\F.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.paths);
    KeySteps steps(console_);
    c.ask(steps);
    steps.Then('y', [&] {
      EXPECT_TRUE(Shows("will be"));
      Swap(c.swapped);
    });
    steps.Then(key::kEnter, [&] {
      EXPECT_TRUE(Shows(c.shown));
      EXPECT_TRUE(Shows(kChanged));
    });
    steps.Then(key::kEsc, [&] {
      EXPECT_EQ(viewer_->active_dialog(), nullptr);
      EXPECT_EQ(tree_.Read("a/f.txt"), "new\n");
      EXPECT_EQ(tree_.Read("a/g.txt"), "gg\n");
      EXPECT_EQ(tree_.Read("b/f.txt"), "old\n");
    });
    steps.Then(key::kEnter);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
  }
}

}  // namespace listed_entry_test
