#pragma once

#include <algorithm>
#include <sstream>
#include <string>

#include "core/tool.h"

// A layout that records its text, "|" where the end was marked and how often it
// was asked to centre.
class RecordingLayout : public LayoutStream {
 public:
  RecordingLayout() : LayoutStream(&buffer_) {}
  void MMarkEndV() override { buffer_.sputc('|'); }
  void MCentreV() override { ++centred; }
  // A move is recorded as "@column,row"; the position is counted from the text.
  void MMoveToV(int column, int row) override {
    buffer_.sputn("@", 1);
    std::string at = std::to_string(column) + "," + std::to_string(row);
    buffer_.sputn(at.data(), static_cast<std::streamsize>(at.size()));
  }
  int MColumnI() override {
    std::string all = buffer_.str();
    size_t line = all.rfind('\n');
    return static_cast<int>(line == std::string::npos ? all.size() : all.size() - line - 1);
  }
  int MRowI() override {
    std::string all = buffer_.str();
    return static_cast<int>(std::count(all.begin(), all.end(), '\n'));
  }
  std::string text() const { return buffer_.str(); }
  int centred = 0;

 private:
  std::stringbuf buffer_;
};
