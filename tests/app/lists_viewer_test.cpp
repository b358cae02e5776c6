/*
 * These tests drive ListsViewer directly, without the entry routine. A viewer is built in viewer
 * or picker mode, given paths through MAddPathI, and then judged by three things: its menu
 * listing, the current entry of its file browser, and what it draws on the console. MenuEntries
 * and GroupNumber run a menu-listing Job through the pane and read each entry back as text, which
 * is how the tests see which commands are offered. The fixture owns the viewer and TearDown
 * deletes it, so a test that opens several in a loop must delete and clear viewer_ before each new
 * Open.
 */
#include "app/lists_viewer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "browse/list_browser.h"
#include "core/list.h"
#include "listing/file_entry.h"
#include "paths/notices.h"
#include "platform/key_decoder.h"
#include "ui/job.h"
#include "viewer_screen.h"

namespace lists_viewer_test {

// The menu entries a pane offers for the current state: its commands and groups
// outside every group (group 0), or those of one group.
std::vector<std::string> MenuEntries(Pane& pane, int group) {
  // Group 0 asks for the top-level entries. The job collects them only when the pane runs it.
  Ref<Job> job = Job::MakeMenuListingU(group);
  pane.MRunJobI(job);
  std::vector<std::string> entries;
  ListWalk walk(job->entries());
  // NextP returns null after the last entry, which ends the walk. The entries keep the order the
  // job holds them in.
  while (HashItem* entry = walk.NextP()) {
    std::ostringstream text;
    entry->MOutToV(&text);
    entries.push_back(text.str());
  }
  return entries;
}

// The number of the group with the label among the top-level entries, or 0.
int GroupNumber(Pane& pane, const std::string& label) {
  Ref<Job> job = Job::MakeMenuListingU(0);
  pane.MRunJobI(job);
  ListWalk walk(job->entries());
  while (HashItem* entry = walk.NextP()) {
    // Top-level entries are Jobs, so the cast lets a group be told apart from a command by its
    // kind.
    auto* group = static_cast<Job*>(entry);
    if (group->kind() != JobKind::kGroup) continue;
    std::ostringstream text;
    group->MOutToV(&text);
    // Group labels print with "..." added, for example "File Operations...". Since group 0 is the
    // top level, returning 0 can mean "not found".
    if (text.str() == label + "...") return group->number();
  }
  return 0;
}

bool Has(const std::vector<std::string>& entries, const std::string& entry) {
  for (const std::string& e : entries) {
    if (e == entry) return true;
  }
  return false;
}

class ListsViewerTest : public ViewerScreenTest {
 protected:
  void TearDown() override {
    delete viewer_;
    viewer_ = nullptr;
    // Clears any message hook a test installed, so it cannot reach into later tests.
    SetContinueMessage(nullptr);
    ViewerScreenTest::TearDown();
  }

  ListsViewer* Open(ListsViewer::Mode mode) {
    // Stored in viewer_ before returning, so TearDown deletes it even when an assertion ends the
    // test early.
    viewer_ = new ListsViewer(nullptr, mode);
    viewer_->MFillParentV();
    return viewer_;
  }

  std::string CurrentName() {
    // Returns "(none)" when the browser has no current entry.
    auto* e = static_cast<FileEntry*>(viewer_->file_browser()->MGetCurrentPHashItem());
    if (e == nullptr) return "(none)";
    std::ostringstream text;
    e->MOutToV(&text);
    return text.str();
  }

  ListsViewer* viewer_ = nullptr;
};

TEST_F(ListsViewerTest, StartsWithTheListingOfNoPaths) {
  ListsViewer* v = Open(ListsViewer::Mode::kViewer);
  EXPECT_EQ(v->spec()->paths()->count(), 0);
  EXPECT_EQ(v->spec()->picker(), 0);
  EXPECT_EQ(v->active_dialog(), nullptr);
  EXPECT_EQ(v->active_command(), ListsViewer::DialogCommand::kNone);
  // Every dialog element slot, from 0 to kDialogElements - 1, starts empty.
  for (int slot = 0; slot < ListsViewer::kDialogElements; ++slot) {
    EXPECT_EQ(v->dialog_element(static_cast<ListsViewer::DialogElement>(slot)), nullptr);
  }
  v->MShowV();
  EXPECT_NE(console_.RowBytes(0).find(" File Lists Viewer "), std::string::npos);
  // With no paths, row 3 inside the frame holds only the end-of-data marker.
  EXPECT_EQ(Inside(3), "  *** End of Data ***");
}

// The commands follow the number of paths shown: without one there is nothing
// to substitute, exclude, operate on or exit to.
TEST_F(ListsViewerTest, CommandsOfferedFollowThePathsShown) {
  tree_.File("a/f.txt", "x");
  struct Case {
    std::vector<const char*> paths;
    std::vector<std::string> lists_displayed;
    std::vector<std::string> file_operations;  // empty: no such group
    bool exit_to_directory;
  };
  const std::vector<Case> cases = {
      {{},
       {"<Alt-F> Change File Mask", "<Alt-I> Include Path", "<Alt-L> Leave names out"},
       {},
       false},
      {{"T:\\A"},
       {"<Alt-F> Change File Mask", "<Alt-I> Include Path", "<Alt-S> Substitute Path",
        "<Alt-E> Exclude Path", "<Alt-L> Leave names out"},
       {"<Alt-D> Delete regular or directory files", "<Alt-C> Copy regular or directory files",
        "<Alt-N> reName a file"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paths.size());
    ListsViewer* v = Open(ListsViewer::Mode::kViewer);
    // MAddPathI returns 0 when it refuses a path, and the assert then stops this case.
    for (const char* path : c.paths) ASSERT_NE(v->MAddPathI(path), 0);
    std::vector<std::string> top = MenuEntries(*v, 0);
    EXPECT_TRUE(Has(top, "<Alt-A> About this program"));
    EXPECT_TRUE(Has(top, "<Alt-O> shell to dOs"));
    EXPECT_EQ(Has(top, "<Alt-X> Exit to directory"), c.exit_to_directory);
    const int lists = GroupNumber(*v, "Lists Displayed");
    ASSERT_NE(lists, 0);
    // Compared as a whole vector, so both the order of the entries and their count matter.
    EXPECT_EQ(MenuEntries(*v, lists), c.lists_displayed);
    const int operations = GroupNumber(*v, "File Operations");
    if (c.file_operations.empty()) {
      // With no paths there is no File Operations group, so the lookup gives 0.
      EXPECT_EQ(operations, 0);
    } else {
      ASSERT_NE(operations, 0);
      EXPECT_EQ(MenuEntries(*v, operations), c.file_operations);
    }
    delete viewer_;
    viewer_ = nullptr;
  }
}

// Enter views what the current line is; Alt-V only applies to a file.
TEST_F(ListsViewerTest, EntryCommandsFollowTheCurrentLine) {
  tree_.File("a/f.txt", "x");
  tree_.Dir("a/sub");
  ListsViewer* v = Open(ListsViewer::Mode::kViewer);
  ASSERT_NE(v->MAddPathI("T:\\A"), 0);
  struct Case {
    const char* line;
    bool view_this;
    bool selectable_method;
  };
  for (const Case& c :
       {Case{"{ Parent }", true, false}, Case{"F.TXT", true, true}, Case{"SUB", true, false}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(CurrentName(), c.line);
    std::vector<std::string> top = MenuEntries(*v, 0);
    EXPECT_EQ(Has(top, "<Enter> View this"), c.view_this);
    EXPECT_EQ(Has(top, "<Alt-V> View with selectable method"), c.selectable_method);
    EXPECT_FALSE(Has(top, "<Enter> Pick present path"));
    v->file_browser()->MStepI(1);
  }
}

TEST_F(ListsViewerTest, PickerEndsWithOneOnThePresentPathAndTwoOnEsc) {
  tree_.File("a/f.txt", "x");
  tree_.Dir("a/sub");
  {
    ListsViewer* v = Open(ListsViewer::Mode::kPicker);
    ASSERT_NE(v->MAddPathI("T:\\A"), 0);
    EXPECT_NE(v->spec()->picker(), 0);
    v->MShowV();
    EXPECT_NE(console_.RowBytes(0).find(" Path Picker "), std::string::npos);
    // Directories only, with the present-path line after the parent.
    EXPECT_EQ(Inside(6), "{ Parent }");
    // In picker mode the pick line sits between the parent line and SUB, and F.TXT is not listed
    // at all.
    EXPECT_EQ(Inside(7), "{ Pick-Present-PATH }");
    EXPECT_EQ(Inside(8).substr(0, 4), "SUB ");
    EXPECT_EQ(RowWith("F.TXT"), -1);
    std::vector<std::string> top = MenuEntries(*v, 0);
    EXPECT_TRUE(Has(top, "<Enter> View this"));
    EXPECT_TRUE(Has(top, "<Alt-A> About this program"));
    EXPECT_TRUE(Has(top, "<Alt-O> shell to dOs"));
    EXPECT_FALSE(Has(top, "Lists Displayed..."));
    EXPECT_FALSE(Has(top, "<Alt-X> Exit to directory"));
    KeySteps steps(console_);
    steps.Then(key::kDown);
    steps.Then(key::kEnter, [&] {
      EXPECT_EQ(CurrentName(), "{ Pick-Present-PATH }");
      EXPECT_TRUE(Has(MenuEntries(*v, 0), "<Enter> Pick present path"));
      EXPECT_FALSE(Has(MenuEntries(*v, 0), "<Enter> View this"));
    });
    // Down moves onto the pick line, and Enter on it makes MLoopI return 1.
    EXPECT_EQ(v->MLoopI(1), 1);
    EXPECT_EQ(v->active(), 0);
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
  }
  {
    ListsViewer* v = Open(ListsViewer::Mode::kPicker);
    ASSERT_NE(v->MAddPathI("T:\\A"), 0);
    v->MShowV();
    // Ends at once: no "Quitting program." to answer.
    KeySteps steps(console_);
    steps.Then(key::kEsc);
    // Esc ends the picker with 2 after reading just one key.
    EXPECT_EQ(v->MLoopI(1), 2);
    EXPECT_EQ(steps.used(), 1u);
    EXPECT_FALSE(Shows("Quitting program."));
  }
}

// Reading the shown paths again keeps the cursor on the same name, or on the
// name before it when the name is gone.
TEST_F(ListsViewerTest, InstallingAgainKeepsTheCursorOnItsName) {
  struct Case {
    const char* change;
    const char* expected;
  };
  for (const Case& c :
       {Case{"remove", "A.TXT"}, Case{"add", "M.TXT"}, Case{"remove last", "M.TXT"}}) {
    SCOPED_TRACE(c.change);
    for (const char* name : {"a.txt", "m.txt", "z.txt"}) tree_.File(std::string("d/") + name, "x");
    ListsViewer* v = Open(ListsViewer::Mode::kViewer);
    ASSERT_NE(v->MAddPathI("T:\\D"), 0);
    // In "remove last" the cursor starts on Z.TXT, the name that will be removed. The other cases
    // start on M.TXT.
    const std::string current = std::string(c.change) == "remove last" ? "Z.TXT" : "M.TXT";
    Ref<FileEntry> key = FileEntry::SearchKeyU(current);
    // The search key carries only the name; the browser moves to the line that matches it.
    v->file_browser()->MGoToItemV(key.get(), 1);
    ASSERT_EQ(CurrentName(), current);
    const std::string change = c.change;
    if (change == "remove") std::filesystem::remove(tree_.Path("d/m.txt"));
    if (change == "remove last") std::filesystem::remove(tree_.Path("d/z.txt"));
    if (change == "add") tree_.File("d/n.txt", "new");
    FileDir* before = v->file_dir();
    // A null argument reads the same paths again. Success returns 0 and replaces the FileDir
    // object.
    EXPECT_EQ(v->MInstallFileDirI(nullptr), 0);
    EXPECT_NE(v->file_dir(), before);
    // Removing M.TXT leaves the cursor on A.TXT, the name before it. Adding N.TXT keeps it on
    // M.TXT. Removing Z.TXT moves it back to M.TXT.
    EXPECT_EQ(CurrentName(), c.expected);
    v->MShowV();
    // After a redraw, only the cursor line is highlighted.
    EXPECT_EQ(HighlightedRows(), std::vector<int>{RowWith(c.expected)});
    delete viewer_;
    viewer_ = nullptr;
    std::filesystem::remove_all(tree_.Path("d"));
    // Removing the folder and forgetting the cached FileDirs makes the next case read a fresh
    // tree.
    ForgetAllFileDirsV();
  }
}

TEST_F(ListsViewerTest, InstallingFailsWithoutChangeWhenThePathIsGone) {
  tree_.File("d/a.txt", "x");
  // Static because the hook lambda captures nothing, so a static is the only storage it can reach.
  static std::vector<std::string> messages;
  messages.clear();
  SetContinueMessage([](const char* text) {
    messages.push_back(text);
    // Returning 0 answers the message at once, so the test needs no key.
    return 0;
  });
  ListsViewer* v = Open(ListsViewer::Mode::kViewer);
  ASSERT_NE(v->MAddPathI("T:\\D"), 0);
  FileDir* before = v->file_dir();
  std::filesystem::remove_all(tree_.Path("d"));
  // A failed install returns nonzero and keeps the old FileDir object.
  EXPECT_NE(v->MInstallFileDirI(nullptr), 0);
  EXPECT_EQ(v->file_dir(), before);
  EXPECT_EQ(messages, std::vector<std::string>{"Path T:\\D is unreadable."});
  EXPECT_EQ(CurrentName(), "{ Parent }");
}

}  // namespace lists_viewer_test
