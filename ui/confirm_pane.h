#pragma once

#include <cstdint>

#include "core/item.h"
#include "ui/pane.h"

class BoxPane;
class TextPane;

// A modal message in a window box: either a Y/N question or a message the user
// acknowledges with Enter ("Continue"). The loop ends with 1 (yes, continue) or
// 2 (no, abandoned). The prompt has its own line below the message, so a message
// too tall for the screen is cut (with the layout's overflow marker) and the
// prompt still shows.
class ConfirmPane : public Pane {
 public:
  // The message (null: none) is taken over; a null parent makes a top-level
  // pane; a null title is "Confirmation".
  ConfirmPane(HashItem* message, int yes_no, Pane* parent, const char* title);
  ~ConfirmPane() override;

  void MSetRectV(int x1, int y1, int x2, int y2) override;
  XY MBestInRangeSizeUXY(XY minimum, XY maximum) override;
  int MHandleJobI() override;

  BoxPane* box() const { return box_; }
  TextPane* text_line() const { return text_line_; }
  TextPane* prompt_line() const { return prompt_line_; }

 private:
  // Rows between the message and the prompt: one blank row unless there is no message.
  int GapI() const;

  BoxPane* box_;
  TextPane* text_line_;
  TextPane* prompt_line_;
  std::int16_t yes_no_;
};

// Builds, runs and destroys a top-level ConfirmPane over the message (taken
// over); the loop's result.
int RunConfirmI(HashItem* message, int yes_no, const char* title);

// The parts joined, a null part ending the text. 1 when the user abandoned.
int ConfirmContinueI(const char* title, const char* part1, const char* part2 = nullptr,
                     const char* part3 = nullptr, const char* part4 = nullptr);
// 1 when the answer was No or the user abandoned, 0 for Yes.
int ConfirmYesNoI(const char* part1, const char* part2 = nullptr, const char* part3 = nullptr);
// text + ": " + the number. 1 when abandoned.
int ConfirmNumberI(const char* text, long number);

// Makes the reports of failed operations show as Continue messages. The pane
// package does this when it is built.
void InstallErrorNoticeV();
