/*
 * Checks the user manual QIM.DOC in the source tree: every line is printable ASCII and at most 79
 * characters, and each main command key appears on a line together with its menu label. It also
 * checks that the build tree holds a byte-identical copy. Lines splits the text and HasKey matches
 * a key as a whole word; both read the file through ReadFile and SourceDir.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "project_files.h"

// The user manual QIM.DOC, which F1 shows in QIM's own text viewer.

namespace fs = std::filesystem;

namespace user_manual_test {

// getline splits on '\n', so a final newline adds no empty line and a '\r' stays at the end of its
// line, where the byte check reports it.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether `key` stands in `line` as a key name of its own ("F1" is not in "F10").
bool HasKey(const std::string& line, const std::string& key) {
  // Every occurrence is tried, not just the first: in "F10 Menu, F1 Help" the hit at 0 fails
  // because '0' follows it, while the hit at 10 passes.
  for (size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + 1)) {
    // Only a space or the line start may come before the key, so "F1" inside "Alt-F1" is rejected.
    bool starts = at == 0 || line[at - 1] == ' ';
    size_t end = at + key.size();
    // The cast to unsigned char keeps isalnum defined for bytes above 0x7F.
    bool ends = end == line.size() || !std::isalnum(static_cast<unsigned char>(line[end]));
    if (starts && ends) return true;
  }
  return false;
}

TEST(UserManual, IsPlainAsciiInLinesTheViewerShowsWhole) {
  std::string text = ReadFile(SourceDir() / "doc" / "QIM.DOC");
  // The test stops here, so text.back() below never runs on an empty string.
  ASSERT_GT(text.size(), 10000u) << "the manual is missing or nearly empty";
  EXPECT_EQ(text.back(), '\n');
  int number = 0;
  for (const std::string& line : Lines(text)) {
    ++number;
    EXPECT_LE(line.size(), 79u) << "line " << number << ": " << line;
    for (char c : line) {
      // No tabs, carriage returns or bytes outside ASCII: the viewer's junk filter
      // would hide them, and code page 437 would show other bytes as other glyphs.
      if (c < 0x20 || c > 0x7E) {
        ADD_FAILURE() << "line " << number << " holds byte "
                      << static_cast<int>(static_cast<unsigned char>(c)) << ": " << line;
        // Only the first bad byte of each line is reported.
        break;
      }
    }
  }
}

TEST(UserManual, ListsEveryMainCommandKeyWithItsMenuLabel) {
  struct Command {
    const char* key;
    const char* label;  // as the F10 menu shows it
  };
  const Command commands[] = {
      {"Alt-A", "About this program"},
      {"Alt-V", "View with selectable method"},
      {"Alt-F", "Change File Mask"},
      {"Alt-I", "Include Path"},
      {"Alt-S", "Substitute Path"},
      {"Alt-E", "Exclude Path"},
      {"Alt-D", "Delete regular or directory files"},
      {"Alt-C", "Copy regular or directory files"},
      {"Alt-N", "reName a file"},
      {"Alt-X", "Exit to directory"},
      {"Alt-L", "Leave names out"},
      {"Alt-O", "shell to dOs"},
      {"Alt-H", "toggle Hiding of entries the same in every path"},
      {"Alt-T", "compare Trees below directories"},
      {"Alt-B", "compare Bytes where only times differ"},
      {"F6", "Next difference"},
      {"F5", "Previous difference"},
      {"Alt-W", "What changed between two copies"},
      {"Alt-P", "fold or unfold the Path list"},
      {"Alt-K", "Key legend of all paths"},
      {"Alt-U", "scroll the path list Up a row"},
      {"Alt-J", "Jump the path list a row down"},
      {"Alt-G", "toggle the Grid of versions by tree"},
      {"Right", "column cursor Right, to the next tree"},
      {"F1", "Help"},
      {"F10", "Menu"},
  };
  std::vector<std::string> lines = Lines(ReadFile(SourceDir() / "doc" / "QIM.DOC"));
  for (const Command& command : commands) {
    bool found = false;
    for (const std::string& line : lines) {
      // The key and its label must share one line, and the label must match case for case.
      if (HasKey(line, command.key) && line.find(command.label) != std::string::npos) {
        found = true;
        break;
      }
    }
    EXPECT_TRUE(found) << "no line names " << command.key << " with \"" << command.label << "\"";
  }
}

TEST(UserManual, BuildTreeHoldsTheCopyHelpFinds) {
  fs::path copy = BuildDir() / "QIM.DOC";
  ASSERT_TRUE(fs::exists(copy)) << copy;
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole texts; the message
  // names only the copy.
  EXPECT_TRUE(ReadFile(copy) == ReadFile(SourceDir() / "doc" / "QIM.DOC"))
      << copy << " differs from doc/QIM.DOC";
}

}  // namespace user_manual_test
