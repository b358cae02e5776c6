#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../files/files_fixture.h"
#include "../ui/ui_test_support.h"
#include "core/lru_heap.h"
#include "platform/key_decoder.h"
#include "ui/keys.h"

// What the screen showed when the program waited for a key.
struct Shot {
  std::vector<std::string> rows;   // code page 437 bytes ('?' for other characters)
  std::vector<std::string> texts;  // the same rows as UTF-8 text
  int cursor_x = -1;
  int cursor_y = -1;
  CursorShape cursor = CursorShape::kNone;

  // Where the text first shows, row by row; none when it does not.
  std::optional<std::pair<int, int>> Find(std::string_view text) const {
    for (size_t y = 0; y < rows.size(); ++y) {
      size_t x = rows[y].find(text);
      if (x != std::string::npos) return std::pair<int, int>(static_cast<int>(x), y);
    }
    return std::nullopt;
  }
  bool Shows(std::string_view text) const { return Find(text).has_value(); }
};

// A headless screen with drive T: on a temporary tree and the failure reports recorded.
// Keys come from a script; the screen is captured each time the program waits for one.
class ViewerTest : public ScreenTest {
 protected:
  ViewerTest() : drive_('T', tree_.root()) {}

  void TearDown() override {
    console_.SetFallback([] { return key::kEsc; });
    ClearPendingKeyV();
    LRUHeap::Program().MDiscardAllV();
    ScreenTest::TearDown();
  }

  Shot Capture() const {
    Shot shot;
    for (int y = 0; y < console_.Rows(); ++y) {
      shot.rows.push_back(console_.RowBytes(y));
      shot.texts.push_back(console_.RowText(y));
    }
    shot.cursor_x = console_.CursorX();
    shot.cursor_y = console_.CursorY();
    shot.cursor = console_.Cursor();
    return shot;
  }

  // Every wait for a key captures the screen and answers the next key of the script, then
  // Esc for good.
  // A key::kText in the keys types the next of the characters.
  void Script(std::vector<std::uint16_t> keys, std::vector<char32_t> characters = {}) {
    shots_.clear();
    console_.SetFallback([this, keys = std::move(keys), characters = std::move(characters),
                          next = size_t{0}, typed = size_t{0}]() mutable {
      shots_.push_back(Capture());
      const std::uint16_t k = next < keys.size() ? keys[next++] : key::kEsc;
      if (k != key::kText || typed >= characters.size()) return k;
      console_.PushText(characters[typed++]);
      return console_.WaitKey();
    });
  }

  const Shot& LastShot() const { return shots_.back(); }

  TempTree tree_;
  ScopedDosDrive drive_;
  ReportRecorder reports_;
  std::vector<Shot> shots_;
};
