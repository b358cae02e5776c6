#pragma once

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
  std::string text() const { return buffer_.str(); }
  int centred = 0;

 private:
  std::stringbuf buffer_;
};
