#pragma once

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/lists_viewer.h"
#include "browse/list_browser.h"
#include "listing/file_entry.h"
#include "paths/list_spec.h"
#include "paths/path_name.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "ui/dialog_pane.h"
#include "ui/line_edit_pane.h"
#include "viewer_screen.h"

// A main window over paths of the temporary drive T:, driven by key steps, for
// the command dialogs.
class DialogScreenTest : public ViewerScreenTest {
 protected:
  void TearDown() override {
    delete viewer_;
    viewer_ = nullptr;
    ViewerScreenTest::TearDown();
  }

  ListsViewer* Open(const std::vector<const char*>& paths) {
    viewer_ = new ListsViewer(nullptr, ListsViewer::Mode::kViewer);
    viewer_->MFillParentV();
    for (const char* path : paths) EXPECT_NE(viewer_->MAddPathI(path), 0) << path;
    return viewer_;
  }
  // Shows the window and runs its loop until the scripted keys end it.
  int Run() {
    viewer_->MShowV();
    return viewer_->MLoopI(1);
  }

  // Types the UTF-8 text as a terminal sends it: characters beyond ASCII as text keys.
  static void Type(KeySteps& steps, const std::string& text) {
    for (size_t pos = 0; pos < text.size();) {
      const auto byte = static_cast<unsigned char>(text[pos]);
      if (byte < 0x80) {
        steps.Then(byte);
        ++pos;
        continue;
      }
      const long ch = DecodeUtf8(text, pos);
      ASSERT_GE(ch, 0) << "typed text is not UTF-8";
      steps.ThenText(static_cast<char32_t>(ch));
    }
  }
  // Esc, then Enter in the "Quitting program." message.
  static void Quit(KeySteps& steps) {
    steps.Then(key::kEsc);
    steps.Then(key::kEnter);
  }

  LineEditPane* Line(ListsViewer::DialogElement slot) {
    return static_cast<LineEditPane*>(viewer_->dialog_element(slot));
  }
  std::string LineText(ListsViewer::DialogElement slot) {
    LineEditPane* line = Line(slot);
    return line != nullptr ? line->edit_text() : "(none)";
  }
  Pane* Focused() {
    DialogPane* dialog = viewer_->active_dialog();
    return dialog != nullptr ? dialog->FocusedFieldP() : nullptr;
  }
  // The shown paths' display texts, joined with blanks.
  std::string Paths() {
    std::string out;
    ListWalk walk(viewer_->spec()->paths());
    while (HashItem* p = walk.NextP()) {
      if (!out.empty()) out += ' ';
      out += static_cast<PathName*>(p)->DisplayText();
    }
    return out;
  }
  std::string CurrentName() {
    auto* e = static_cast<FileEntry*>(viewer_->file_browser()->MGetCurrentPHashItem());
    if (e == nullptr) return "(none)";
    std::ostringstream text;
    e->MOutToV(&text);
    return text.str();
  }
  // The name of the file-list entry the cursor stands on, or its kind.
  std::string CurrentFileName() {
    auto* e = static_cast<FileEntry*>(viewer_->file_browser()->MGetCurrentPHashItem());
    if (e == nullptr) return "(none)";
    return e->name() != nullptr ? e->name() : "(pseudo)";
  }

  ListsViewer* viewer_ = nullptr;
};

// Sets or removes an environment variable for a scope.
class EnvSetting {
 public:
  EnvSetting(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvSetting() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvSetting(const EnvSetting&) = delete;
  EnvSetting& operator=(const EnvSetting&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};
