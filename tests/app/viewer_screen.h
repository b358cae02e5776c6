#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "listing/file_dir.h"
#include "support/dos_test_drive.h"
#include "support/temp_tree.h"
#include "ui/command_window.h"

// A headless 80 × 25 screen with a temporary tree as drive T:, where the program's
// windows run from their entry points and the test reads the screen.
class ViewerScreenTest : public CommandScreenTest {
 protected:
  ViewerScreenTest() : drive_('T', tree_.root()) { ForgetAllFileDirsV(); }
  ~ViewerScreenTest() override { ForgetAllFileDirsV(); }

  // Runs the entry routine with the arguments after the program's name.
  int RunEntry(const std::vector<std::string>& args) {
    std::vector<std::string> words = {"qim"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return MainEntryI(static_cast<int>(words.size()), argv.data());
  }

  // What a window row shows inside the frame and its margin, trailing blanks cut.
  std::string Inside(int y) {
    const int width = console_.Columns();
    std::string row = console_.RowBytes(y).substr(2, width - 4);
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
  }
  std::vector<std::string> InsideRows(int from, int to) {
    std::vector<std::string> rows;
    for (int y = from; y <= to; ++y) rows.push_back(Inside(y));
    return rows;
  }
  // The first row that holds the text, or -1.
  int RowWith(const std::string& text) {
    for (int y = 0; y < console_.Rows(); ++y) {
      // Code page 437 bytes, or UTF-8 for characters beyond the code page.
      if (console_.RowBytes(y).find(text) != std::string::npos ||
          console_.RowText(y).find(text) != std::string::npos) {
        return y;
      }
    }
    return -1;
  }
  bool Shows(const std::string& text) { return RowWith(text) >= 0; }
  // The rows drawn as the current line of an active list (white on blue).
  std::vector<int> HighlightedRows() {
    std::vector<int> rows;
    for (int y = 0; y < console_.Rows(); ++y) {
      if (console_.AttrAt(2, y) == 0x1F) rows.push_back(y);
    }
    return rows;
  }

  TempTree tree_;
  ScopedDosDrive drive_;
};
