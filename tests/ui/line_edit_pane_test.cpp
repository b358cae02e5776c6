#include "ui/line_edit_pane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_window.h"
#include "core/string_item.h"
#include "platform/key_decoder.h"
#include "ui/dialog_pane.h"
#include "ui_test_support.h"

namespace line_edit_pane_test {

class LineEditTest : public WindowScreenTest {
 protected:
  // The field's edit row as the screen shows it, code page 437 bytes.
  std::string EditRow(const LineEditPane* field) {
    int x, y;
    field->AbsoluteOriginV(x, y);
    return console_.RowBytes(y + (field->label() != nullptr ? 1 : 0)).substr(x, field->width());
  }
  // The screen column the cursor of the field should be in.
  static int CursorScreenX(const LineEditPane* field) {
    int x, y;
    field->AbsoluteOriginV(x, y);
    return x + field->cursor_column();
  }

  // A dialog of one field, w columns wide, at the top-left below the window's
  // frame row; runs until a handler ends it.
  static int RunPlaced(DialogPane* dialog, int w, int h) {
    dialog->MSetRectV(0, 1, w - 1, h);
    dialog->MShowV();
    const int result = dialog->MLoopI(1);
    dialog->MHideV();
    return result;
  }
};

TEST_F(LineEditTest, EditsTheTextAsTheKeysSay) {
  struct Case {
    const char* preset;
    std::vector<std::uint16_t> keys;
    std::string text;
    int index;
  };
  const std::vector<Case> cases = {
      // Typing or Del first replaces the preset; moving first keeps it.
      {"*.TXT", {'A'}, "A", 1},
      {"*.TXT", {key::kHome, 'A'}, "A*.TXT", 1},
      {"*.TXT", {key::kRight, 'A'}, "*.TXTA", 6},
      {"*.TXT", {key::kDel}, "", 0},
      {"*.TXT", {key::kLeft, key::kDel}, "*.TX", 4},
      {"*.TXT", {key::kBackspace}, "*.TX", 4},
      {"*.TXT", {key::kHome, key::kEnd, 'S'}, "*.TXTS", 6},
      // Backspace at the start changes nothing; after one step it deletes.
      {"ABC", {key::kHome, key::kBackspace}, "ABC", 0},
      {"ABC", {key::kHome, key::kRight, key::kBackspace}, "BC", 0},
      {"ABC", {key::kHome, key::kRight, key::kRight, 'x'}, "ABxC", 3},
      // Overstrike replaces the character under the cursor, and its Backspace
      // only moves; Ins counts as an edit, so the preset stays.
      {"ABC", {key::kIns, key::kHome, 'X'}, "XBC", 1},
      {"ABC", {key::kIns, key::kBackspace, key::kBackspace}, "ABC", 1},
      {"ABC", {key::kIns, 'X'}, "ABCX", 4},
      {"ABC", {key::kIns, key::kIns, key::kHome, 'X'}, "XABC", 1},
      // Moves and deletions past the ends do nothing.
      {"ABC", {key::kHome, key::kDel, key::kDel, key::kDel, key::kDel, key::kLeft}, "", 0},
      {"ABC", {key::kRight, key::kRight, key::kRight}, "ABC", 3},
      {"", {key::kLeft, key::kBackspace}, "", 0},
      // The blank is text.
      {"*.TXT", {' '}, " ", 1},
  };
  for (const Case& c : cases) {
    auto* dialog = new DialogPane(nullptr, "Edit", nullptr);
    auto* field = new LineEditPane(dialog, c.preset, "Text");
    dialog->MAddFieldV(field);
    KeySteps steps(console_);
    for (std::uint16_t k : c.keys) steps.Then(k);
    std::string shown;
    int cursor_x = -1;
    steps.Then(key::kEsc, [&] {
      shown = EditRow(field);
      cursor_x = console_.CursorX();
    });
    EXPECT_EQ(RunPlaced(dialog, 30, 6), 2);
    EXPECT_EQ(field->edit_text(), c.text) << c.preset << " + " << c.keys.size() << " keys";
    EXPECT_EQ(field->text_length(), static_cast<int>(c.text.size()));
    EXPECT_EQ(field->cursor_index(), c.index) << c.preset;
    EXPECT_EQ(field->edited(), c.keys.empty() ? 0 : 1);
    // The field is 26 wide: the whole text, then blanks; the cursor on its place.
    EXPECT_EQ(shown, c.text + std::string(26 - c.text.size(), ' ')) << c.preset;
    EXPECT_EQ(cursor_x, 2 + c.index);
    // The text the field shows is what the text pane holds.
    EXPECT_EQ(std::string(static_cast<StringItem*>(field->text())->text()), c.text);
    EXPECT_EQ(steps.used(), steps.size());
    delete dialog;
  }
}

TEST_F(LineEditTest, TypesCharactersOfAnyScriptWhole) {
  auto* dialog = new DialogPane(nullptr, "Edit", nullptr);
  auto* field = new LineEditPane(dialog, "a.txt", "Text");
  dialog->MAddFieldV(field);
  KeySteps steps(console_);
  struct Seen {
    std::string text;
    int cursor_column;
    std::string screen;
  };
  std::vector<Seen> seen;
  auto look = [&] {
    std::string screen;
    for (int y = 0; y < console_.Rows(); ++y) screen += console_.RowText(y) + "\n";
    seen.push_back({field->edit_text(), field->cursor_column(), screen});
  };
  // Home, then 中 (two cells), é, e with a combining acute: all before "a.txt".
  steps.Then(key::kHome);
  steps.ThenText(U'\u4e2d');
  steps.ThenText(U'\u00e9');
  steps.Then('e');
  steps.ThenText(U'\u0301');
  // Backspace takes e and its mark as one character; Left steps over é.
  steps.Then(key::kBackspace, look);
  steps.Then(key::kLeft, look);
  // A bidi override is refused with a message, and the text stays.
  steps.ThenText(U'\u202e', look);
  steps.Then(key::kEnter, look);  // the message's Continue
  steps.Then(key::kEsc, look);
  EXPECT_EQ(RunPlaced(dialog, 30, 6), 2);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].text, "\u4e2d\u00e9e\u0301a.txt");
  EXPECT_EQ(seen[0].cursor_column, 4);  // 中 takes two cells, é one, e with its mark one
  EXPECT_NE(seen[0].screen.find("\u4e2d\u00e9e\u0301a.txt"), std::string::npos) << seen[0].screen;
  EXPECT_EQ(seen[1].text, "\u4e2d\u00e9a.txt");
  EXPECT_EQ(seen[1].cursor_column, 3);
  EXPECT_EQ(seen[2].cursor_column, 2);
  EXPECT_EQ(field->cursor_index(), 3);  // the bytes of 中
  EXPECT_NE(seen[3].screen.find("cannot be typed"), std::string::npos) << seen[3].screen;
  EXPECT_EQ(seen[3].text, "\u4e2d\u00e9a.txt");
  EXPECT_EQ(seen[4].text, "\u4e2d\u00e9a.txt");
  EXPECT_EQ(steps.used(), steps.size());
  delete dialog;
}

TEST_F(LineEditTest, AFieldGrowsWithAScreenWiderThan80Columns) {
  auto* dialog = new DialogPane(nullptr, "Edit", nullptr);
  auto* field = new LineEditPane(dialog, "C:\\SRC", "Path");
  dialog->MAddFieldV(field);
  const XY room(200, 10);
  EXPECT_EQ(field->MBestInRangeSizeUXY(XY(0, 0), room), XY(7, 2));  // the text and the cursor
  console_.PushResize(132, 40);
  ASSERT_EQ(console_.WaitKey(), key::kResize);
  EXPECT_EQ(field->MBestInRangeSizeUXY(XY(0, 0), room), XY(7 + 52, 2));
  EXPECT_EQ(field->MBestInRangeSizeUXY(XY(0, 0), XY(40, 10)), XY(40, 2));  // within the room
  console_.PushResize(80, 25);
  ASSERT_EQ(console_.WaitKey(), key::kResize);
  delete dialog;
}

TEST_F(LineEditTest, ShowsLabelTextAndCursorInTheirColours) {
  auto* dialog = new DialogPane(nullptr, "Change File Mask", nullptr);
  auto* field = new LineEditPane(dialog, "*.TXT", "New File Mask");
  dialog->MAddFieldV(field);
  KeySteps steps(console_);
  steps.Then(key::kIns, [&] {
    int x, y;
    field->AbsoluteOriginV(x, y);
    EXPECT_EQ(console_.RowBytes(y).substr(x, field->width()), "New File Mask    ");
    EXPECT_EQ(console_.AttrAt(x, y), 0x70);          // label: black on light grey
    EXPECT_EQ(console_.AttrAt(x, y + 1), 0x30);      // text: black on cyan
    EXPECT_EQ(console_.AttrAt(x + 5, y + 1), 0x1F);  // cursor cell: white on blue
    EXPECT_EQ(console_.AttrAt(x + field->width() - 1, y + 1), 0x30);
    EXPECT_EQ(console_.Cursor(), CursorShape::kUnderline);
    EXPECT_EQ(console_.CursorX(), x + 5);
    EXPECT_EQ(console_.CursorY(), y + 1);
  });
  steps.Then(key::kIns, [&] {
    EXPECT_EQ(field->overstrike(), 1);
    EXPECT_EQ(console_.Cursor(), CursorShape::kBlock);
  });
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(field->overstrike(), 0);
    EXPECT_EQ(console_.Cursor(), CursorShape::kUnderline);
  });
  EXPECT_EQ(dialog->MRunI(), 2);
  EXPECT_EQ(steps.used(), steps.size());
  delete dialog;
}

TEST_F(LineEditTest, LongTextScrollsWithMarksAtTheCutSides) {
  // A dialog 14 wide: a field of 10 columns.
  auto* dialog = new DialogPane(nullptr, "Long", nullptr);
  auto* field = new LineEditPane(dialog, "ABCDEFGHIJKLMNOPQRST", nullptr);
  dialog->MAddFieldV(field);
  struct Step {
    std::uint16_t key;  // pressed after the check
    std::string row;    // what the field shows before it
    int column;         // and the cursor's column in it
  };
  const std::vector<Step> script = {
      {key::kHome, "...OPQRST ", 9},
      {key::kRight, "ABCDEFG...", 0},
      {key::kRight, "ABCDEFG...", 1},
      {key::kRight, "ABCDEFG...", 2},
      {key::kRight, "ABCDEFG...", 3},
      {key::kRight, "ABCDEFG...", 4},
      {key::kRight, "ABCDEFG...", 5},
      {key::kRight, "ABCDEFG...", 6},
      // Past column 6 the text moves under the cursor, cut on both sides.
      {key::kLeft, "...EFGH...", 6},
      {key::kLeft, "...EFGH...", 5},
      {key::kLeft, "...EFGH...", 4},
      {key::kLeft, "...EFGH...", 3},
      // Back at index 3 nothing is hidden on the left: the mark goes.
      {'x', "ABCDEFG...", 3},
      // A character typed in the middle moves the rest on.
      {key::kEnd, "ABCxDEF...", 4},
      {key::kBackspace, "...OPQRST ", 9},
      {key::kEsc, "...NOPQRS ", 9},
  };
  KeySteps steps(console_);
  for (const Step& s : script) {
    steps.Then(s.key, [&, s] {
      EXPECT_EQ(EditRow(field), s.row) << "before key " << s.key;
      EXPECT_EQ(field->cursor_column(), s.column) << "before key " << s.key;
      EXPECT_EQ(console_.CursorX(), CursorScreenX(field));
    });
  }
  EXPECT_EQ(RunPlaced(dialog, 14, 5), 2);
  EXPECT_EQ(std::string(field->edit_text()), "ABCxDEFGHIJKLMNOPQRS");
  EXPECT_EQ(steps.used(), steps.size());
  delete dialog;
}

TEST_F(LineEditTest, BestSizeFitsTextAndLabelWithinTheMaximum) {
  struct Case {
    const char* text;
    const char* label;
    int max_w, max_h;
    int w, h;
  };
  for (const Case& c :
       {Case{"*.TXT", nullptr, 80, 25, 6, 1}, Case{"*.TXT", "New File Mask", 80, 25, 13, 2},
        Case{"C:\\A\\VERY\\LONG\\PATH\\NAME", "Path", 80, 25, 25, 2},
        Case{"C:\\A\\VERY\\LONG\\PATH\\NAME", "Path", 10, 1, 10, 1},
        Case{nullptr, nullptr, 80, 25, 1, 1}}) {
    auto* field = new LineEditPane(nullptr, c.text, c.label);
    XY best = field->MBestInRangeSizeUXY(XY(0, 0), XY(c.max_w, c.max_h));
    EXPECT_EQ(best.x(), c.w) << (c.text ? c.text : "(null)");
    EXPECT_EQ(best.y(), c.h) << (c.text ? c.text : "(null)");
    delete field;
  }
}

TEST_F(LineEditTest, TextCharacterChosenFromTheMenuTypesA) {
  auto* dialog = new DialogPane(nullptr, "Edit", nullptr);
  auto* field = new LineEditPane(dialog, "*.TXT", "Text");
  dialog->MAddFieldV(field);
  const std::string menu = "Character Editting...";
  // F10, down to the editing group, its submenu, Enter on "Text Character".
  KeySteps steps(console_);
  steps.Then(key::kF10);
  steps.Then(key::kDown);
  steps.Then(key::kEnter);
  steps.Then(key::kEnter, [&] {
    bool listed = false;
    for (int y = 0; y < 25; ++y) {
      if (console_.RowText(y).find("Text Character") != std::string::npos) listed = true;
    }
    EXPECT_TRUE(listed);
  });
  steps.Then(key::kEsc);
  EXPECT_EQ(RunPlaced(dialog, 30, 6), 2);
  EXPECT_EQ(std::string(field->edit_text()), "A");
  EXPECT_EQ(steps.used(), steps.size());
  delete dialog;
}

}  // namespace line_edit_pane_test
