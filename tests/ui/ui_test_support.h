#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ref.h"
#include "platform/headless_console.h"
#include "ui/container_pane.h"
#include "ui/region.h"
#include "ui/screen.h"
#include "ui/xy.h"

// A console that passes everything to a headless console and counts how often
// each cell is written, so a test can prove that a repaint writes a cell once.
class CellCountingConsole final : public Console {
 public:
  explicit CellCountingConsole(HeadlessConsole& inner) : inner_(inner) { ResetCounts(); }

  bool Start() override { return inner_.Start(); }
  void Stop() override { inner_.Stop(); }
  bool Started() const override { return inner_.Started(); }
  int Columns() const override { return inner_.Columns(); }
  int Rows() const override { return inner_.Rows(); }
  void WriteBlock(int x, int y, int width, int height, const Cell* cells) override {
    if (counts_.size() != static_cast<size_t>(Columns()) * Rows()) ResetCounts();  // resized
    for (int row = y; row < y + height; ++row) {
      for (int column = x; column < x + width; ++column) {
        if (column >= 0 && column < Columns() && row >= 0 && row < Rows()) {
          ++counts_[static_cast<size_t>(row) * Columns() + column];
        }
      }
    }
    inner_.WriteBlock(x, y, width, height, cells);
  }
  void MoveBlock(int x, int y, int width, int height, int to_x, int to_y) override {
    inner_.MoveBlock(x, y, width, height, to_x, to_y);
  }
  void Clear(uint8_t attr) override { inner_.Clear(attr); }
  void SetCursor(int x, int y, CursorShape shape) override { inner_.SetCursor(x, y, shape); }
  void Flush() override { inner_.Flush(); }
  void Suspend() override { inner_.Suspend(); }
  void Resume() override { inner_.Resume(); }
  uint16_t WaitKey() override { return inner_.WaitKey(); }
  uint16_t PollKey() override { return inner_.PollKey(); }
  bool QuitRequested() const override { return inner_.QuitRequested(); }
  MouseEvent LastMouse() const override { return inner_.LastMouse(); }
  char32_t LastText() const override { return inner_.LastText(); }

  void ResetCounts() { counts_.assign(static_cast<size_t>(Columns()) * Rows(), 0); }
  int WritesAt(int x, int y) const { return counts_[static_cast<size_t>(y) * Columns() + x]; }
  int MostWrites() const {
    int most = 0;
    for (int n : counts_) most = std::max(most, n);
    return most;
  }

 private:
  HeadlessConsole& inner_;
  std::vector<int> counts_;
};

// A container pane for tests: paints its children, then fills the rest with its
// character in its colour; records the keys it is given and hands them to on_key.
class TestPane : public ContainerPane {
 public:
  TestPane(Pane* parent, char fill, ColourPair colour = ColourPair{0, 7})
      : ContainerPane(parent), fill_(fill) {
    SetColourPairV(colour);
  }

  int MHandleJobI() override {
    if (job()->kind() == JobKind::kDisplay) {
      ++paints;
      regions.push_back(RegionBounds(job()->region().get()));
      int result = ContainerPane::MHandleJobI();
      MSetColourV(colour());
      MFillCharV(MGetWholeURect(), fill_, job()->region());
      return result;
    }
    int result = ContainerPane::MHandleJobI();
    if (job()->kind() == JobKind::kKey && job()->pending()) {
      keys.push_back(job()->low());
      if (on_key) result |= on_key(*this);
    }
    return result;
  }

  XY MBestInRangeSizeUXY(XY, XY maximum) override {
    maxima.push_back(maximum);
    if (best_size) return best_size(maxima.size() - 1, maximum);
    return XY(0, 0);
  }

  void MSetActiveV(int flag) override {
    ++activations;
    ContainerPane::MSetActiveV(flag);
  }

  // Takes the current key job: the pane's job becomes a consumed copy.
  void Consume() {
    Ref<Job> taken = Job::WithStateU(ShareRef(job()), Job::kConsumed);
    MSetJobV(taken.get());
  }

  std::function<int(TestPane&)> on_key;
  // The best size for the n-th question, given the maximum.
  std::function<XY(size_t n, XY maximum)> best_size;
  std::vector<int> keys;
  int paints = 0;
  int activations = 0;
  std::vector<std::vector<Bounds>> regions;
  std::vector<XY> maxima;

 private:
  char fill_;
};

// A headless 80 × 25 screen; every pane a test makes must be gone at its end.
class ScreenTest : public testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(ScreenPaneP(), nullptr) << "a pane outlived the test";
    EXPECT_EQ(Screen().live_panes, 0);
    EXPECT_FALSE(console_.Started());
    // Every Rect went back, the screen's spare one too.
    EXPECT_EQ(RectanglePackage::Instance()->pool().live(), 0u);
  }

  // Screen rows as code page 437 bytes.
  std::string Row(int y) { return console_.RowBytes(y); }
  std::string Row(int y, int x, int n) { return console_.RowBytes(y).substr(x, n); }

  HeadlessConsole console_{80, 25};
  CellCountingConsole counting_{console_};
  ScopedConsole scoped_{counting_};
};
