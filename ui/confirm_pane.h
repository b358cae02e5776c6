#pragma once

#include <cstdint>

#include "core/item.h"
#include "core/ref.h"
#include "ui/pane.h"

class BoxPane;
class TextPane;

// How a confirmation is answered: a Y/N question, or a message the user
// acknowledges with Enter ("Continue").
enum class ConfirmMode : std::int16_t { kContinue = 0, kYesNo = 1 };

// What the user made of a confirmation: went on (Yes, Continue), or refused it
// (No, or abandoned).
enum class Reply { kAccepted, kRefused };

// A modal message in a window box, asked in one of the confirmation modes. The
// loop ends with 1 (yes, continue) or 2 (no, abandoned). The prompt has its own
// line below the message, so a message too tall for the screen is cut (with the
// layout's overflow marker) and the prompt still shows.
class ConfirmPane : public Pane {
 public:
  // A null message is none; a null parent makes a top-level pane; a null title
  // is "Confirmation".
  ConfirmPane(Ref<HashItem> message, ConfirmMode mode, Pane* parent, const char* title);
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
  ConfirmMode mode_;
};

// Builds, runs and destroys a top-level ConfirmPane over the message; the
// loop's result.
int RunConfirmI(Ref<HashItem> message, ConfirmMode mode, const char* title);

// The parts joined, a null part ending the text. kRefused when the user abandoned.
Reply ConfirmContinueI(const char* title, const char* part1, const char* part2 = nullptr,
                       const char* part3 = nullptr, const char* part4 = nullptr);
// kRefused when the answer was No or the user abandoned, kAccepted for Yes.
Reply ConfirmYesNoI(const char* part1, const char* part2 = nullptr, const char* part3 = nullptr);
// text + ": " + the number. kRefused when abandoned.
Reply ConfirmNumberI(const char* text, long number);

// Makes the reports of failed operations show as Continue messages. The pane
// package does this when it is built.
void InstallErrorNoticeV();
