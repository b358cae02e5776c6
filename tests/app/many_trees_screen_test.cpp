// Many trees on one screen: the path list keeps to its share and scrolls, the file
// list keeps rows, lines fit the width, and every version of an entry held in a
// different version by each tree can be reached.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "dialog_screen.h"
#include "paths/path_row.h"
#include "platform/key_decoder.h"
#include "support/scoped_env.h"
#include "viewer_screen.h"

namespace many_trees_screen_test {

// The file list's heading with its name field at the 80-column width: a wide screen
// widens that field only.
std::string NarrowNameField(const std::string& heading) {
  if (heading.rfind("FILE-NAME", 0) != 0) return heading;
  const size_t end = heading.find(' ');
  if (end == std::string::npos) return heading;
  return "FILE-NAME----" + heading.substr(end);
}

constexpr char kFileHeading[] = "FILE-NAME----";
constexpr char kWillNotFit[] = "!!! TEXT WILL NOT FIT !!!";

// Trees T:\T01 .. T:\Tnn: each holds A.TXT (the same everywhere), B.TXT (the same
// in every tree, new in the last five) and STRICT.PM in a version of its own,
// the last tree's the newest.
std::vector<std::string> MakeTrees(TempTree& tree_, int count) {
  std::vector<std::string> args;
  const time_t noon = LocalTime(2001, 5, 6, 12, 0, 0);
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "T%02d", i);
    const std::string dir = name;
    tree_.File(dir + "/a.txt", "same");
    tree_.SetMtime(dir + "/a.txt", noon);
    tree_.File(dir + "/b.txt", i > count - 5 ? "newer" : "old");
    tree_.SetMtime(dir + "/b.txt", noon + (i > count - 5 ? 600 : 0));
    tree_.File(dir + "/strict.pm", std::string(static_cast<size_t>(i), 's'));
    tree_.SetMtime(dir + "/strict.pm", noon + 60L * i);
    args.push_back("T:\\" + dir);
  }
  return args;
}

class ManyTreesScreenTest : public ViewerScreenTest {
 protected:
  std::vector<std::string> MakeTrees(int count) {
    return many_trees_screen_test::MakeTrees(tree_, count);
  }

  // The first row at or below the row that holds the text, or -1.
  int RowWithFrom(const std::string& text, int from) {
    for (int y = from; y < console_.Rows(); ++y) {
      if (console_.RowBytes(y).find(text) != std::string::npos) return y;
    }
    return -1;
  }
  // The row under the file list, where the column cursor's status goes.
  std::string StatusRow() { return Inside(console_.Rows() - 2); }
  std::string Dump() {
    std::string all;
    for (int y = 0; y < console_.Rows(); ++y) all += console_.RowBytes(y) + "\n";
    return all;
  }
  void QuitWith(KeySteps& steps) {
    steps.Then(key::kEsc);
    steps.Then(key::kEnter);
  }
};

// The path list takes no more than a third of a large screen (ten rows on a small
// one), says how many paths it hides, and the file list keeps its rows; lines are
// shortened to the width instead of wrapping.
TEST_F(ManyTreesScreenTest, FileListKeepsRowsWithManyTrees) {
  struct Case {
    int trees, columns, rows;
    int hidden;  // paths the path list cannot show
  };
  for (Case c :
       {Case{30, 120, 40, 19}, Case{30, 200, 60, 13}, Case{10, 80, 25, 1}, Case{30, 80, 25, 21}}) {
    SCOPED_TRACE(std::to_string(c.trees) + " trees at " + std::to_string(c.columns) + "x" +
                 std::to_string(c.rows));
    ForgetAllFileDirsV();
    std::vector<std::string> args = MakeTrees(c.trees);
    console_.PushResize(c.columns, c.rows);
    KeySteps steps(console_);
    steps.Then(key::kEsc, [&] {
      const int heading = RowWith(kFileHeading);
      ASSERT_GT(heading, 0) << Dump();
      // The path list (its heading at row 2) ends a row above the file list's heading.
      const int interior = c.rows - 4;
      EXPECT_LE(heading - 3, std::max(10, interior / 3)) << Dump();
      const std::string note = Inside(heading - 1);
      EXPECT_EQ(note.rfind("-- " + std::to_string(c.hidden) + " of " + std::to_string(c.trees) +
                               " paths hidden (0 up, " + std::to_string(c.hidden) + " down)",
                           0),
                0u)
          << note;
      // The heading is one row ending in ATTR, and every entry shows below it.
      EXPECT_NE(Inside(heading).find(" ATTR"), std::string::npos) << Inside(heading);
      EXPECT_EQ(Inside(heading + 1).find(kFileHeading), std::string::npos);
      const int a = RowWithFrom("A.TXT", heading);
      const int b = RowWithFrom("B.TXT", heading);
      const int strict = RowWithFrom("STRICT.PM", heading);
      EXPECT_GT(a, heading);
      EXPECT_GT(b, a);
      EXPECT_GT(strict, b) << Dump();
      // Each version line keeps its attributes on its own row.
      EXPECT_NE(Inside(a).find(" A---"), std::string::npos) << Inside(a);
      EXPECT_NE(Inside(b + 1).find(" A---"), std::string::npos) << Inside(b + 1);
      EXPECT_FALSE(Shows(kWillNotFit)) << Dump();
    });
    steps.Then(key::kEnter);
    EXPECT_EQ(RunEntry(args), 0);
    EXPECT_EQ(steps.used(), steps.size());
  }
}

// Nine trees on 80 × 25 keep the whole path list and the classic heading.
TEST_F(ManyTreesScreenTest, NineTreesShowEveryPath) {
  std::vector<std::string> args = MakeTrees(9);
  KeySteps steps(console_);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(Inside(11), "  9         18      3 T:\\T09 *.*");
    EXPECT_EQ(Inside(12), "");
    EXPECT_EQ(Inside(13), "FILE-NAME---- ********* ------SIZE DATE------ TIME---- ATTR");
  });
  steps.Then(key::kEnter);
  EXPECT_EQ(RunEntry(args), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// Hiding the entries the same everywhere adds a line under nine paths: it shows too.
TEST_F(ManyTreesScreenTest, NineTreesShowTheHiddenLine) {
  std::vector<std::string> args = MakeTrees(9);
  args.insert(args.begin(), "--differences");
  KeySteps steps(console_);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(Inside(11), "  9         18      3 T:\\T09 *.*");
    EXPECT_NE(Inside(12).find("hidden: the same in every path"), std::string::npos) << Dump();
    EXPECT_EQ(Inside(13), "");
    EXPECT_EQ(Inside(14).rfind("FILE-NAME---- *********", 0), 0u) << Dump();
  });
  steps.Then(key::kEnter);
  EXPECT_EQ(RunEntry(args), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// An entry with more versions than the file list has rows is drawn as one matrix row,
// and the column cursor shows the version of each tree on the status row: all of them
// can be reached.
TEST_F(ManyTreesScreenTest, EveryVersionIsReachable) {
  struct Case {
    int columns, rows;
  };
  for (Case c : {Case{120, 40}, Case{200, 60}}) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    ForgetAllFileDirsV();
    std::vector<std::string> args = MakeTrees(30);
    console_.PushResize(c.columns, c.rows);
    std::set<int> seen;
    KeySteps steps(console_);
    steps.Then(key::kEnd);
    steps.Then(key::kRight, [&] {
      const int strict = RowWith("STRICT.PM");
      ASSERT_GT(strict, 0) << Dump();
      if (c.rows - 4 - 18 - 2 >= 30) {
        // Room for a line per version: the newest first, each in the presence map of
        // its own tree, which starts after the name field.
        const std::string heading = Inside(RowWith("FILE-NAME"));
        const size_t map = heading.find(' ') + 1;
        for (int v = 0; v < 30; ++v) {
          const std::string line = Inside(strict + v);
          ASSERT_GT(line.size(), 45u) << Dump();
          const int tree = 29 - v;
          EXPECT_EQ(line[map + static_cast<size_t>(tree)], PathKeyChar(tree)) << line;
          EXPECT_NE(line.find(" " + std::to_string(tree + 1) + " 2001-05-06"), std::string::npos)
              << line;
        }
        return;
      }
      // One matrix row: the oldest version in the first tree, the newest in the last,
      // four columns a cell where they fit, else three.
      const int cell = 14 + 4 * 30 <= c.columns - 4 ? 4 : 3;
      std::string expected = "STRICT.PM --- ";
      for (int v = 30; v >= 1; --v) {
        const std::string text = "v" + std::to_string(v);
        expected += std::string(static_cast<size_t>(cell) - text.size(), ' ') + text;
      }
      EXPECT_EQ(Inside(strict), expected);
      EXPECT_EQ(Inside(strict + 1), "") << Dump();
      EXPECT_EQ(StatusRow(), "");
    });
    for (int tree = 0; tree < 30; ++tree) {
      steps.Then(key::kRight, [&, tree] {
        const std::string status = StatusRow();
        const std::string key(1, PathKeyChar(tree));
        char expected[64];
        std::snprintf(expected, sizeof expected, "KEY %s  v%d of 30  %d  ", key.c_str(), 30 - tree,
                      tree + 1);
        EXPECT_EQ(status.rfind(expected, 0), 0u) << status;
        char path[16];
        std::snprintf(path, sizeof path, "T:\\T%02d", tree + 1);
        EXPECT_NE(status.find(path), std::string::npos) << status;
        int version = 0;
        if (std::sscanf(status.c_str() + 7, "v%d", &version) == 1) seen.insert(version);
      });
    }
    // Past the last tree the cursor stays; Left from the first takes it away.
    steps.Then(key::kLeft, [&] { EXPECT_EQ(StatusRow().rfind("KEY U  v1 of 30", 0), 0u); });
    QuitWith(steps);
    EXPECT_EQ(RunEntry(args), 0);
    EXPECT_EQ(steps.used(), steps.size());
    EXPECT_EQ(seen.size(), 30u);
  }
}

// The matrix display shows every entry as one row under the trees' keys, the column
// cursor marked; the ruler over the presence map marks every fifth tree.
TEST_F(ManyTreesScreenTest, MatrixAndRuler) {
  std::vector<std::string> args = MakeTrees(12);
  console_.PushResize(120, 40);
  KeySteps steps(console_);
  steps.Then(key::kRight, [&] {
    const int heading = RowWith(kFileHeading);
    EXPECT_EQ(NarrowNameField(Inside(heading)),
              "FILE-NAME---- ****+****+** ------SIZE DATE------ TIME---- ATTR");
  });
  steps.Then(key::kRight, [&] {
    EXPECT_EQ(NarrowNameField(Inside(RowWith(kFileHeading))),
              "FILE-NAME---- v***+****+** ------SIZE DATE------ TIME---- ATTR");
  });
  steps.Then(key::AltKey('g'), [&] {
    EXPECT_EQ(NarrowNameField(Inside(RowWith(kFileHeading))),
              "FILE-NAME---- *v**+****+** ------SIZE DATE------ TIME---- ATTR");
  });
  steps.Then(key::AltKey('g'), [&] {
    const int heading = RowWith(kFileHeading);
    EXPECT_EQ(NarrowNameField(Inside(heading)),
              "FILE-NAME----    1  >2   3   4   5   6   7   8   9   A   B   C");
    EXPECT_EQ(Inside(RowWith("A.TXT")),
              "A.TXT -------   v1  v1  v1  v1  v1  v1  v1  v1  v1  v1  v1  v1");
    EXPECT_EQ(Inside(RowWith("B.TXT")),
              "B.TXT -------   v2  v2  v2  v2  v2  v2  v2  v1  v1  v1  v1  v1");
    EXPECT_EQ(Inside(RowWith("STRICT.PM")),
              "STRICT.PM ---  v12 v11 v10  v9  v8  v7  v6  v5  v4  v3  v2  v1");
    // Each version in a colour of its own, on the list's cyan: the cells of one version
    // alike, those of others not.
    const int strict = RowWith("STRICT.PM");
    const int a = RowWith("A.TXT");
    auto cell_attr = [&](int tree, int y) { return console_.AttrAt(2 + 14 + tree * 4 + 3, y); };
    EXPECT_EQ(cell_attr(11, strict), cell_attr(0, a));  // both v1
    EXPECT_NE(cell_attr(11, strict), cell_attr(10, strict));
    EXPECT_NE(cell_attr(10, strict), cell_attr(9, strict));
    EXPECT_EQ(cell_attr(0, a) >> 4, 3);
    EXPECT_NE(cell_attr(0, a), 0x30);
    // The name keeps the list's colours.
    EXPECT_EQ(console_.AttrAt(2, strict), 0x30);
  });
  steps.Then(key::kLeft, [&] {
    // Lines again.
    EXPECT_EQ(NarrowNameField(Inside(RowWith(kFileHeading))),
              "FILE-NAME---- *v**+****+** ------SIZE DATE------ TIME---- ATTR");
  });
  steps.Then(key::kLeft, [&] {
    EXPECT_EQ(NarrowNameField(Inside(RowWith(kFileHeading))),
              "FILE-NAME---- v***+****+** ------SIZE DATE------ TIME---- ATTR");
  });
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(NarrowNameField(Inside(RowWith(kFileHeading))),
              "FILE-NAME---- ****+****+** ------SIZE DATE------ TIME---- ATTR");
    EXPECT_EQ(StatusRow(), "");
  });
  steps.Then(key::kEnter);
  EXPECT_EQ(RunEntry(args), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// Past Z the keys are two letters: the path list keeps its columns, the presence map
// shows a key's last letter, and no key is punctuation.
TEST_F(ManyTreesScreenTest, FortyTreesHaveTwoLetterKeys) {
  std::vector<std::string> args = MakeTrees(40);
  console_.PushResize(200, 60);
  KeySteps steps(console_);
  steps.Then(key::AltKey('k'));
  steps.Then(key::kEsc, [&] {
    EXPECT_TRUE(Shows("  Z         42      3 T:\\T35 *.*")) << Dump();
    EXPECT_TRUE(Shows(" AA         45      3 T:\\T36 *.*")) << Dump();
    EXPECT_TRUE(Shows(" AE         49      3 T:\\T40 *.*")) << Dump();
  });
  steps.Then(key::kEsc, [&] {
    const std::string a = Inside(RowWith("A.TXT"));
    const size_t map = Inside(RowWith(kFileHeading)).find(' ') + 1;
    EXPECT_EQ(a.substr(map, 41), "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE ") << a;
  });
  steps.Then(key::kEnter);
  EXPECT_EQ(RunEntry(args), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// Each tree keeps its key while the set changes: a removed tree's key is not given to
// another, an added path takes a new one, and walking in step carries the keys along.
TEST_F(ManyTreesScreenTest, KeysStayWithTheirTrees) {
  std::vector<std::string> args = MakeTrees(7);
  for (int i = 1; i <= 7; ++i) tree_.File("T0" + std::to_string(i) + "/sub/x.txt", "x");
  args.pop_back();
  // The key and the path of each path row, as "KEY PATH".
  auto keyed_paths = [&] {
    std::vector<std::string> rows;
    for (int y = 3; y < console_.Rows(); ++y) {
      const std::string row = Inside(y);
      const size_t path = row.find(" T:");
      if (row.empty() || path == std::string::npos) break;
      std::string key = row.substr(0, 4);
      key.erase(0, key.find_first_not_of(' '));
      key.erase(key.find_last_not_of(' ') + 1);
      rows.push_back(key + " " + row.substr(path + 1, row.find(" *.*") - path - 1));
    }
    return rows;
  };
  KeySteps steps(console_);
  steps.Then(key::AltKey('e'));
  steps.Then(key::kDown);
  steps.Then(key::kDown);
  steps.Then(key::kEnter);
  steps.Then(key::AltKey('i'), [&] {
    EXPECT_EQ(keyed_paths(), (std::vector<std::string>{"1 T:\\T01", "2 T:\\T02", "4 T:\\T04",
                                                       "5 T:\\T05", "6 T:\\T06"}));
  });
  steps.Then(key::kTab);
  for (char c : std::string("T:\\T03")) steps.Then(static_cast<unsigned char>(c));
  steps.Then(key::kEnter);
  // Into SUB in every tree, and back up.
  for (char c : std::string("SUB"))
    steps.Then(static_cast<unsigned char>(c), [&, c] {
      if (c == 'S') {
        EXPECT_EQ(keyed_paths(), (std::vector<std::string>{"1 T:\\T01", "2 T:\\T02", "7 T:\\T03",
                                                           "4 T:\\T04", "5 T:\\T05", "6 T:\\T06"}));
      }
    });
  steps.Then(key::kEnter);
  steps.Then(key::kHome, [&] {
    EXPECT_EQ(keyed_paths(),
              (std::vector<std::string>{"1 T:\\T01\\SUB", "2 T:\\T02\\SUB", "7 T:\\T03\\SUB",
                                        "4 T:\\T04\\SUB", "5 T:\\T05\\SUB", "6 T:\\T06\\SUB"}));
  });
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(keyed_paths(), (std::vector<std::string>{"1 T:\\T01", "2 T:\\T02", "7 T:\\T03",
                                                       "4 T:\\T04", "5 T:\\T05", "6 T:\\T06"}));
  });
  steps.Then(key::kEnter);
  EXPECT_EQ(RunEntry(args), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// Alt-W's lists show each copy's key and version.
TEST_F(ManyTreesScreenTest, WhatChangedListsShowKeysAndVersions) {
  const char* names[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    const std::string file = std::string(names[i]) + "/notes.txt";
    tree_.File(file, std::string(static_cast<size_t>(i + 1), 'n'));
    tree_.SetMtime(file, LocalTime(2003, 4, 5, 6, 7, 8) + 3600L * i);
  }
  KeySteps steps(console_);
  steps.Then(key::kDown);
  steps.Then(key::AltKey('w'));
  steps.Then(key::kEsc, [&] {
    EXPECT_TRUE(Shows("Compare which copy?"));
    EXPECT_TRUE(Shows("1 v3   2003-04-05 06:07:08          1  T:\\A\\NOTES.TXT")) << Dump();
    EXPECT_TRUE(Shows("3 v1   2003-04-05 08:07:08          3  T:\\C\\NOTES.TXT")) << Dump();
  });
  QuitWith(steps);
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B", "T:\\C"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// Alt-J and Alt-U scroll the path list a row, the wheel three; Alt-P folds it to its
// heading and back; Alt-K lists every path with its key.
TEST_F(ManyTreesScreenTest, PathListScrollsFoldsAndLists) {
  std::vector<std::string> args = MakeTrees(30);
  console_.PushResize(120, 40);
  KeySteps steps(console_);
  steps.Then(key::AltKey('j'), [&] { EXPECT_EQ(Inside(3), "  1          8      3 T:\\T01 *.*"); });
  steps.Then(key::AltKey('j'), [&] {
    EXPECT_EQ(Inside(3), "  2          9      3 T:\\T02 *.*");
    EXPECT_EQ(Inside(14).rfind("-- 19 of 30 paths hidden (1 up, 18 down)", 0), 0u) << Inside(14);
  });
  steps.Then(key::AltKey('u'), [&] { EXPECT_EQ(Inside(3), "  3         10      3 T:\\T03 *.*"); });
  steps.ThenMouse({MouseAction::kWheelDown, 0, 20, 5, 1},
                  [&] { EXPECT_EQ(Inside(3), "  2          9      3 T:\\T02 *.*"); });
  steps.Then(key::AltKey('p'), [&] {
    EXPECT_EQ(Inside(3), "  5         12      3 T:\\T05 *.*");
    EXPECT_EQ(Inside(13), "  F         22      3 T:\\T15 *.*");
  });
  steps.Then(key::AltKey('p'), [&] {
    EXPECT_EQ(Inside(2), "KEY -----BYTES -FILES PATH FILE-MASK");
    EXPECT_EQ(Inside(3).rfind("-- 30 paths folded", 0), 0u) << Inside(3);
    EXPECT_EQ(Inside(4).rfind(kFileHeading, 0), 0u) << Inside(4);
  });
  steps.Then(key::AltKey('k'), [&] {
    // Unfolded again where it was.
    EXPECT_EQ(Inside(3), "  5         12      3 T:\\T05 *.*");
  });
  steps.Then(key::kEsc, [&] {
    EXPECT_TRUE(Shows(" Paths and their keys "));
    EXPECT_TRUE(Shows("  1          8      3 T:\\T01 *.*"));
    EXPECT_TRUE(Shows("  U         39      3 T:\\T30 *.*"));
  });
  QuitWith(steps);
  EXPECT_EQ(RunEntry(args), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// Going up from thirty sibling trees asks once, and says that the paths meet.
TEST_F(ManyTreesScreenTest, ParentOfSiblingsAsksOnce) {
  std::vector<std::string> args;
  for (int i = 1; i <= 30; ++i) {
    const std::string name = "s/d" + std::to_string(i);
    tree_.File(name + "/f.txt", "x");
    args.push_back("T:\\S\\D" + std::to_string(i));
  }
  for (bool go_on : {true, false}) {
    SCOPED_TRACE(go_on ? "continued" : "abandoned");
    ForgetAllFileDirsV();
    KeySteps steps(console_);
    steps.Then(key::kEnter);
    steps.Then(go_on ? key::kEnter : key::kEsc, [&] {
      EXPECT_TRUE(Shows("Paths ends are not identical.")) << Dump();
      EXPECT_TRUE(Shows("30 paths will become 1")) << Dump();
    });
    steps.Then(key::kEsc, [&] {
      EXPECT_FALSE(Shows("Paths ends are not identical."));
      if (go_on) {
        EXPECT_EQ(Inside(3), "  1          0     30 T:\\S *.*");
        EXPECT_EQ(Inside(4), "");
      } else {
        EXPECT_EQ(Inside(3), "  1          1      1 T:\\S\\D1 *.*");
      }
    });
    steps.Then(key::kEnter);
    EXPECT_EQ(RunEntry(args), 0);
    EXPECT_EQ(steps.used(), steps.size());
  }
}

// The copy dialog grows with the paths: its lists give up rows so that every field,
// the destination line at the bottom too, stays on the screen, and the focus never
// goes to a field out of view.
class ManyTreesDialogTest : public DialogScreenTest {
 protected:
  std::string Dump() {
    std::string all;
    for (int y = 0; y < console_.Rows(); ++y) all += console_.RowBytes(y) + "\n";
    return all;
  }
};

TEST_F(ManyTreesDialogTest, CopyDialogKeepsItsDestinationInView) {
  struct Case {
    int trees, columns, rows;
  };
  for (Case c : {Case{5, 80, 25}, Case{12, 120, 40}, Case{30, 120, 40}, Case{30, 80, 25}}) {
    SCOPED_TRACE(std::to_string(c.trees) + " trees at " + std::to_string(c.columns) + "x" +
                 std::to_string(c.rows));
    ForgetAllFileDirsV();
    console_.PushResize(c.columns, c.rows);
    std::vector<std::string> args = MakeTrees(tree_, c.trees);
    std::vector<const char*> paths;
    for (const std::string& arg : args) paths.push_back(arg.c_str());
    Open(paths);
    KeySteps steps(console_);
    auto in_view = [&] {
      DialogPane* dialog = viewer_->active_dialog();
      ASSERT_NE(dialog, nullptr);
      const Bounds d = dialog->bounds();
      EXPECT_GE(d.y1, 0);
      EXPECT_LT(d.y2, c.rows);
      Pane* destination = viewer_->dialog_element(ListsViewer::kPathEditLine);
      ASSERT_NE(destination, nullptr);
      EXPECT_TRUE(dialog->FieldInViewI(destination));
      ASSERT_NE(Focused(), nullptr);
      EXPECT_TRUE(dialog->FieldInViewI(Focused()));
      // On the screen: the line's label above the dialog's bottom frame.
      int label = -1;
      for (int y = 0; y < c.rows; ++y) {
        const std::string row = console_.RowBytes(y);
        if (row.find("Destination Path ") != std::string::npos &&
            row.find("Templates") == std::string::npos) {
          label = y;
        }
      }
      EXPECT_GT(label, d.y1);
      EXPECT_LT(label + 1, d.y2 - 1);
    };
    steps.Then(key::AltKey('c'));
    for (int tab = 0; tab < 5; ++tab) steps.Then(key::kTab, in_view);
    steps.Then(key::kEsc, in_view);
    Quit(steps);
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
  }
}

// Path fields: "~" and "~/x" name the home directory as in the shell; a drive that
// maps to no directory is reported, not shown as an empty tree.
TEST_F(ManyTreesDialogTest, PathFieldsKnowTheHomeAndRefuseUnmappedDrives) {
  tree_.File("a/f.txt", "a");
  tree_.File("b/g.txt", "b");
  tree_.File("home/c/in_c.txt", "c");
  struct Case {
    const char* home;  // below the tree's root
    const char* typed;
    const char* shown;  // a file of the added path, or null when refused
  };
  const Case cases[] = {
      {"/home", "~/c", "IN_C.TXT"},
      {"/home/c", "~", "IN_C.TXT"},
      {"/home", "~\\C", "IN_C.TXT"},
      {"/home", "Q:\\", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScopedEnv home("HOME", tree_.root() + c.home);
    Open({"T:\\A", "T:\\B"});
    KeySteps steps(console_);
    steps.Then(key::AltKey('i'));
    steps.Then(key::kTab);
    Type(steps, c.typed);
    if (c.shown != nullptr) {
      steps.Then(key::kEnter);
      steps.Then(key::kEsc, [&] {
        EXPECT_EQ(viewer_->active_dialog(), nullptr);
        EXPECT_EQ(viewer_->spec()->paths()->count(), 3);
        EXPECT_TRUE(Shows(c.shown)) << Dump();
      });
    } else {
      steps.Then(key::kEnter);
      steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("Drive Q: does not exist.")) << Dump(); });
      steps.Then(key::kEsc, [&] {
        EXPECT_NE(viewer_->active_dialog(), nullptr);
        EXPECT_EQ(Paths(), "T:\\A T:\\B");
      });
      steps.Then(key::kEsc);
    }
    steps.Then(key::kEnter);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
    ForgetAllFileDirsV();
  }
}

// Alt-F refuses a mask that can match nothing, with the message of "Leave names out";
// a usable mask is taken.
TEST_F(ManyTreesDialogTest, ChangeFileMaskRefusesUnusableMasks) {
  tree_.File("a/f.txt", "a");
  tree_.File("a/g.c", "g");
  struct Case {
    const char* typed;
    bool refused;
  };
  for (Case c : {Case{"", true}, Case{"[a-", true}, Case{"*.TXT", false}}) {
    SCOPED_TRACE(c.typed);
    Open({"T:\\A"});
    KeySteps steps(console_);
    steps.Then(key::AltKey('f'));
    steps.Then(key::kEnd);
    for (int i = 0; i < 3; ++i) steps.Then(key::kBackspace);
    Type(steps, c.typed);
    if (c.refused) {
      steps.Then(key::kEnter);
      steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("Pattern lacks its ]:")) << Dump(); });
      steps.Then(key::kEsc, [&] {
        EXPECT_NE(viewer_->active_dialog(), nullptr);
        EXPECT_STREQ(viewer_->spec()->mask()->text(), "*.*");
      });
      steps.Then(key::kEsc);
    } else {
      steps.Then(key::kEnter);
      steps.Then(key::kEsc, [&] {
        EXPECT_EQ(viewer_->active_dialog(), nullptr);
        EXPECT_STREQ(viewer_->spec()->mask()->text(), "*.TXT");
        EXPECT_TRUE(Shows("F.TXT"));
        EXPECT_FALSE(Shows("G.C"));
      });
    }
    steps.Then(key::kEnter);
    Run();
    EXPECT_EQ(steps.used(), steps.size());
    delete viewer_;
    viewer_ = nullptr;
    ForgetAllFileDirsV();
  }
}

// The copy dialog's sources show each tree's key and the version of the entry it holds.
TEST_F(ManyTreesDialogTest, CopySourcesShowKeysAndVersions) {
  tree_.File("a/f.txt", "old");
  tree_.File("b/f.txt", "newer");
  tree_.File("c/other.txt", "o");
  tree_.SetMtime("a/f.txt", LocalTime(2001, 2, 3, 4, 5, 6));
  tree_.SetMtime("b/f.txt", LocalTime(2002, 2, 3, 4, 5, 6));
  Open({"T:\\A", "T:\\B", "T:\\C"});
  KeySteps steps(console_);
  steps.Then(key::kDown);
  steps.Then(key::AltKey('c'));
  steps.Then(key::kEsc, [&] {
    EXPECT_TRUE(Shows("1 v2   2001-02-03 04:05:06          3  T:\\A")) << Dump();
    EXPECT_TRUE(Shows("2 v1   2002-02-03 04:05:06          5  T:\\B")) << Dump();
    EXPECT_TRUE(Shows("3 -" + std::string(36, ' ') + "T:\\C")) << Dump();
  });
  Quit(steps);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

}  // namespace many_trees_screen_test
