#include "ui/dialog_pane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/select_browser.h"
#include "command_window.h"
#include "core/list_cursor.h"
#include "core/string_item.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "ui/line_edit_pane.h"
#include "ui_test_support.h"

namespace dialog_pane_test {

constexpr std::uint16_t kAltP = 0x1900;

class DialogTest : public WindowScreenTest {
 protected:
  // Columns x .. x + n - 1 of row y as the screen shows them.
  std::string Cells(int x, int y, int n) {
    return Cp437GlyphsToUtf8(console_.RowBytes(y).substr(x, n));
  }
  bool Shows(const std::string& text) {
    for (int y = 0; y < 25; ++y) {
      if (console_.RowText(y).find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The attribute of a field's cell on its edit row.
  int EditAttr(const LineEditPane* field, int column) {
    int x, y;
    field->AbsoluteOriginV(x, y);
    return console_.AttrAt(x + column, y + (field->label() != nullptr ? 1 : 0));
  }

  // A selection list of the names, framed plainly as lists inside dialogs are.
  static SelectBrowser* MakeList(Pane* parent, const char* title,
                                 std::initializer_list<const char*> names) {
    Ref<List> list = List::EmptyU();
    for (const char* name : names) {
      list = List::AppendU(std::move(list), StringItem::MakeInternedU(name));
    }
    return new SelectBrowser(parent, std::make_unique<ListCursor>(list, nullptr, 1), title,
                             BoxPane::Style::kPlain);
  }
};

// A dialog row: the frame, the margin, the 17 columns of the fields, the margin
// and the frame.
std::string Framed(const std::string& inside) {
  return "│ " + inside + std::string(17 - inside.size(), ' ') + " │";
}

TEST_F(DialogTest, StacksTheFieldsLastAddedOnTopAndTabWalksDownWrapping) {
  auto* dialog = new DialogPane(nullptr, "Three Fields", nullptr);
  auto* a = new LineEditPane(dialog, "a", "Added first");
  auto* b = new LineEditPane(dialog, "b", "Added second");
  auto* c = new LineEditPane(dialog, "c", "Added third");
  for (LineEditPane* field : {a, b, c}) dialog->MAddFieldV(field);
  const std::vector<std::string> rows = {
      "┌ Three Fields ─────┐",  //
      Framed(""),
      Framed("Added third"),
      Framed("c"),
      Framed(""),
      Framed("Added second"),
      Framed("b"),
      Framed(""),
      Framed("Added first"),
      Framed("a"),
      Framed(""),
      "└ Esc-Quit F10-Menu ┘",
  };
  // Each check: the one field with the focus, in the active colours.
  auto focus_on = [&](LineEditPane* focused) {
    return [&, focused] {
      for (LineEditPane* field : {a, b, c}) {
        EXPECT_EQ(field->active(), field == focused ? 1 : 0);
        // The cursor cell, and the edit row beyond it.
        EXPECT_EQ(EditAttr(field, 1), field == focused ? 0x1F : 0x30);
        EXPECT_EQ(EditAttr(field, 2), field == focused ? 0x30 : 0x17);
      }
      EXPECT_EQ(dialog->FocusedFieldP(), focused);
    };
  };
  KeySteps steps(console_);
  steps.Then(key::kTab, [&] {
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(Cells(0, 1 + i, 21), rows[i]) << i;
    focus_on(c)();
  });
  steps.Then(key::kTab, focus_on(b));
  // From the bottom field Tab goes back to the top one, Shift-Tab the other way.
  steps.Then(key::kTab, focus_on(a));
  steps.Then(key::kShiftTab, focus_on(c));
  steps.Then(key::kShiftTab, focus_on(a));
  steps.Then(key::kEsc, focus_on(b));
  EXPECT_EQ(dialog->MRunI(), 2);
  EXPECT_EQ(steps.used(), steps.size());
  delete dialog;
}

TEST_F(DialogTest, FocusMovementIsOfferedOnlyWithSeveralFields) {
  for (int fields : {1, 3}) {
    auto* dialog = new DialogPane(nullptr, "Fields", nullptr);
    std::vector<LineEditPane*> added;
    for (int i = 0; i < fields; ++i) {
      added.push_back(new LineEditPane(dialog, "", "Field"));
      dialog->MAddFieldV(added.back());
    }
    KeySteps steps(console_);
    steps.Then(key::kF10);
    steps.Then(key::kEsc, [&] {
      EXPECT_TRUE(Shows("<Enter> Okay/Proceed"));
      EXPECT_EQ(Shows("Dialog gadjet cursor movement..."), fields > 1);
    });
    steps.Then(key::kTab);
    if (fields == 1) {
      // Tab is no command here: the box reports it.
      steps.Then(key::kEsc, [&] { EXPECT_TRUE(Shows("Command = <Tab> key.")); });
    }
    // With three fields Tab went from the top one to the middle one.
    steps.Then(key::kEsc,
               [&] { EXPECT_EQ(dialog->FocusedFieldP(), fields > 1 ? added[1] : added[0]); });
    EXPECT_EQ(dialog->MRunI(), 2) << fields;
    EXPECT_EQ(steps.used(), steps.size()) << fields;
    delete dialog;
  }
}

TEST_F(DialogTest, FocusMovesByTheMenuToo) {
  auto* dialog = new DialogPane(nullptr, "Fields", nullptr);
  auto* lower = new LineEditPane(dialog, "", "Lower");
  auto* upper = new LineEditPane(dialog, "", "Upper");
  dialog->MAddFieldV(lower);
  dialog->MAddFieldV(upper);
  KeySteps steps(console_);
  // The entries: the line's two groups, Ins, Okay/Proceed, then the dialog's group.
  for (std::uint16_t k : {key::kF10, key::kDown, key::kDown, key::kDown, key::kDown}) {
    steps.Then(k);
  }
  steps.Then(key::kEnter);
  steps.Then(key::kEnter, [&] {
    EXPECT_TRUE(Shows("<Tab> Dialog cursor forward"));
    EXPECT_TRUE(Shows("<Shift-Tab> Dialog cursor backward"));
    EXPECT_EQ(upper->active(), 1);
  });
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(TopLevelPanes(), 2);
    EXPECT_EQ(upper->active(), 0);
    EXPECT_EQ(lower->active(), 1);
  });
  EXPECT_EQ(dialog->MRunI(), 2);
  EXPECT_EQ(steps.used(), steps.size());
  delete dialog;
}

TEST_F(DialogTest, EnterConfirmsEscAndUntakenBackspaceAbandon) {
  struct Case {
    bool on_list;
    std::vector<std::uint16_t> keys;
    int result;
    int okay;
    int selected;
    const char* line;
    const char* current;
  };
  const std::vector<Case> cases = {
      {false, {key::kEnter}, 1, 1, 0, "*.TXT", "A"},
      {false, {key::kEsc}, 2, 0, 0, "*.TXT", "A"},
      // The line takes Backspace; the dialog goes on.
      {false, {key::kBackspace, key::kEsc}, 2, 0, 0, "*.TX", "A"},
      {false, {key::kBackspace, key::kEnter}, 1, 1, 0, "*.TX", "A"},
      // A list selects with Enter; Backspace reaches a box and abandons.
      {true, {key::kDown, key::kEnter}, 1, 0, 1, "*.TXT", "B"},
      {true, {key::kBackspace}, 2, 0, 0, "*.TXT", "A"},
      {true, {key::kEsc}, 2, 0, 0, "*.TXT", "A"},
  };
  for (const Case& c : cases) {
    auto* dialog = new DialogPane(nullptr, "Delete", nullptr);
    SelectBrowser* list = MakeList(dialog, "Path from which to delete", {"A", "B"});
    auto* line = new LineEditPane(dialog, "*.TXT", "Mask of files to delete");
    dialog->MAddFieldV(line);
    dialog->MAddFieldV(list);
    if (!c.on_list) dialog->MFocusV(line);
    EXPECT_EQ(dialog->FocusedFieldP(), c.on_list ? static_cast<Pane*>(list) : line);
    for (std::uint16_t k : c.keys) console_.PushKey(k);
    EXPECT_EQ(dialog->MRunI(), c.result) << c.keys.size() << (c.on_list ? " on list" : "");
    EXPECT_EQ(dialog->okay(), c.okay);
    EXPECT_EQ(list->selected(), c.selected);
    EXPECT_EQ(std::string(line->edit_text()), c.line);
    ASSERT_NE(list->MGetCurrentPHashItem(), nullptr);
    EXPECT_EQ(std::string(static_cast<StringItem*>(list->MGetCurrentPHashItem())->text()),
              c.current);
    EXPECT_EQ(console_.PendingKeys(), 0u);
    delete dialog;
  }
}

// What the test picker was asked and answers.
struct PickerScript {
  std::vector<std::string> asked;
  int answer = 2;
  std::string path;
};
PickerScript picker_script;

int ScriptedPicker(const char* text, std::string& picked) {
  picker_script.asked.push_back(text);
  if (picker_script.answer == 1) picked = picker_script.path;
  return picker_script.answer;
}

// A dialog whose own handling offers the picker on its path line, as a command
// dialog's does.
class PathDialog : public DialogPane {
 public:
  PathDialog() : DialogPane(nullptr, "Copy regular or directory files", nullptr) {}
  int MHandleJobI() override {
    OfferPathPickerI(this, this, path_line, ScriptedPicker);
    return DialogPane::MHandleJobI();
  }
  LineEditPane* path_line = nullptr;
};

TEST_F(DialogTest, PathPickerIsOfferedOnTheFocusedPathLineOnly) {
  picker_script = PickerScript{};
  auto* dialog = new PathDialog;
  SelectBrowser* list = MakeList(dialog, "Source Path", {"C:\\"});
  dialog->path_line = new LineEditPane(dialog, "C:\\", "Destination Path");
  dialog->MAddFieldV(list);
  dialog->MAddFieldV(dialog->path_line);
  const std::string chosen = "C:\\A\\MUCH\\LONGER\\DESTINATION\\PATH";  // 32 characters
  int narrow = 0;
  KeySteps steps(console_);
  steps.Then(kAltP, [&] {
    narrow = dialog->width();
    picker_script.answer = 1;
    picker_script.path = chosen;
  });
  steps.Then(kAltP, [&] {
    EXPECT_EQ(picker_script.asked, std::vector<std::string>{"C:\\"});
    EXPECT_EQ(std::string(dialog->path_line->edit_text()), chosen);
    // The dialog grew to the new text and its cursor cell.
    EXPECT_LT(narrow, dialog->width());
    EXPECT_EQ(dialog->width(), static_cast<int>(chosen.size()) + 1 + 4);
    EXPECT_TRUE(Shows(chosen));
    picker_script.answer = 2;
  });
  // Left without a choice, the line keeps its text.
  steps.Then(key::kTab, [&] {
    EXPECT_EQ(picker_script.asked.size(), 2u);
    EXPECT_EQ(std::string(dialog->path_line->edit_text()), chosen);
  });
  // On the list, Alt-P is no command: the box reports it.
  steps.Then(kAltP);
  steps.Then(key::kEsc, [&] {
    EXPECT_TRUE(Shows("Command = <Alt-P> key."));
    EXPECT_EQ(picker_script.asked.size(), 2u);
  });
  steps.Then(key::kEsc);
  EXPECT_EQ(dialog->MRunI(), 2);
  EXPECT_EQ(steps.used(), steps.size());
  delete dialog;
}

}  // namespace dialog_pane_test
