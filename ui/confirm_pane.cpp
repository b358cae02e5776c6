/*
 * Shows a modal message with a Y/N or Enter prompt inside a window box and turns the loop's 1 or 2
 * into a Reply. A ConfirmPane owns a BoxPane for the frame and standard commands, plus one
 * TextPane for the message and one for the prompt. MSetRectV places the prompt at the bottom of
 * the interior and the message above it, with one blank row between them when the message has any
 * lines. The free functions join message parts, run a top-level pane and delete it. ErrorNotice
 * sends failure reports to this dialog or, while there is no screen, to the diagnostic stream.
 */
#include "ui/confirm_pane.h"

#include <algorithm>
#include <string>

#include "core/errors.h"
#include "core/string_item.h"
#include "platform/diagnostic.h"
#include "platform/key_decoder.h"
#include "ui/box_pane.h"
#include "ui/notice_pane.h"
#include "ui/rect.h"
#include "ui/screen.h"
#include "ui/text_pane.h"
#include "ui/xy.h"

namespace {

// The prompts follow the message after one empty line.
constexpr char kYesNoPrompt[] = "Are you sure you want to do this (Y/N) ?";
constexpr char kContinuePrompt[] = "Press the <Enter> key to continue.";
constexpr char kAbandon[] = "Disable or abandon operation";
constexpr char kPerform[] = "Enable or perform operation";

// The leading non-null parts, joined.
std::string Joined(std::initializer_list<const char*> parts) {
  std::string text;
  for (const char* part : parts) {
    // A null part ends the text, so the parts after it are ignored: Joined({"a", nullptr, "c"})
    // gives "a".
    if (part == nullptr) break;
    text += part;
  }
  return text;
}

NonnullRef<StringItem> MessageU(const std::string& text) {
  return StringItem::MakeCopyU(text.c_str(), static_cast<std::int32_t>(text.size()));
}

// While the screen is down (before start-up, after shut-down) a report goes to
// the diagnostic stream instead of bringing the screen up for one message.
int ErrorNotice(const char* text, int code) {
  // For example, ("Cannot open", 2) becomes "Cannot open: 2".
  std::string message = std::string(text) + ": " + std::to_string(code);
  if (ScreenPaneP() == nullptr) {
    WriteDiagnostic(PlainMessageText(message) + "\n");
    return 0;
  }
  return RunConfirmI(MessageU(message), ConfirmMode::kContinue, nullptr);
}

}  // namespace

ConfirmPane::ConfirmPane(Ref<HashItem> message, ConfirmMode mode, Pane* parent, const char* title)
    : Pane(parent), mode_(mode) {
  // The content is null, so the box falls back to its parent, this pane, and its F10 menu lists
  // the Y/N or Continue commands.
  box_ = new BoxPane(this, title != nullptr ? title : "Confirmation", nullptr,
                     BoxPane::Style::kWindow);
  // A message string may hold names whose bytes are marked to stay one cell each.
  Ref<Tool> message_tool;
  // Only a string message gets a MessageTool. A List message gets a null tool and keeps the
  // TextPane's own layout.
  if (dynamic_cast<StringItem*>(message.get()) != nullptr) {
    message_tool = AdoptRef<Tool>(new MessageTool);
  }
  text_line_ = new TextPane(this, std::move(message), std::move(message_tool));
  text_line_->SetMarginsV(0, 0);
  prompt_line_ = new TextPane(this, mode_ == ConfirmMode::kYesNo ? kYesNoPrompt : kContinuePrompt);
  prompt_line_->SetMarginsV(0, 0);
}

ConfirmPane::~ConfirmPane() {
  delete box_;
  delete text_line_;
  delete prompt_line_;
}

int ConfirmPane::GapI() const {
  // The message is laid out in a 1000-by-1 range only to learn whether it takes any row. An empty
  // message gives height 0, and so no gap.
  XY laid = text_line_->MBestInRangeSizeUXY(XY(0, 0), XY(1000, 1));
  return laid.y() != 0 ? 1 : 0;
}

void ConfirmPane::MSetRectV(int x1, int y1, int x2, int y2) {
  box_->MSetRectV(0, 0, x2 - x1, y2 - y1);
  Pane::MSetRectV(x1, y1, x2, y2);
  // These are the last interior column and row. For a pane 40 wide and 12 high they are 37 and 9.
  const int right = width() - 1 - BoxPane::kInset;
  const int bottom = height() - 1 - BoxPane::kInset;
  XY prompt = prompt_line_->MBestInRangeSizeUXY(
      XY(0, 0),
      XY(std::max(right - BoxPane::kInset + 1, 0), std::max(bottom - BoxPane::kInset + 1, 0)));
  // The prompt takes the bottom rows; the message what is left above them.
  const int prompt_top = std::max(bottom - prompt.y() + 1, static_cast<int>(BoxPane::kInset));
  prompt_line_->MSetRectV(BoxPane::kInset, prompt_top, right, bottom);
  const int message_bottom =
      std::max(prompt_top - 1 - GapI(), static_cast<int>(BoxPane::kInset) - 1);
  text_line_->MSetRectV(BoxPane::kInset, BoxPane::kInset, right, message_bottom);
}

XY ConfirmPane::MBestInRangeSizeUXY(XY, XY maximum) {
  XY interior = BoxPane::InteriorSizeUXY(maximum);
  XY prompt = prompt_line_->MBestInRangeSizeUXY(XY(0, 0), XY(interior.x(), interior.y()));
  // The prompt is sized first, and the message gets only the rows that the prompt and the gap
  // leave. So the message can never squeeze the prompt out.
  const int rows_left = std::max(interior.y() - prompt.y() - GapI(), 0);
  XY message = text_line_->MBestInRangeSizeUXY(XY(0, 0), XY(interior.x(), rows_left));
  // The gap counts only when the message actually got rows in this range.
  const int gap = message.y() != 0 ? GapI() : 0;
  return XY(std::max(message.x(), prompt.x()) + BoxPane::kTotalInset,
            message.y() + gap + prompt.y() + BoxPane::kTotalInset);
}

int ConfirmPane::MHandleJobI() {
  int result = 0;
  const Job* j = job();
  if (j->pending() && (j->kind() == JobKind::kKey || j->kind() == JobKind::kMenuListing)) {
    MSetAnchorV(text_line_->bounds());
    if (mode_ == ConfirmMode::kYesNo) {
      // Both cases of each letter are offered: N and n give 2, Y and y give 1.
      if (MOfferI('N', kAbandon) != 0) result = 2;
      if (MOfferI('Y', kPerform) != 0) result = 1;
      if (MOfferI('n', kAbandon) != 0) result = 2;
      if (MOfferI('y', kPerform) != 0) result = 1;
    } else if (MOfferI(key::kEnter, "Continue") != 0) {
      result = 1;
    }
  }
  MPassToI(text_line_);
  MPassToI(prompt_line_);
  if (j->kind() == JobKind::kDisplay) {
    // The blank row between the message and the prompt.
    MSetColourV(Colours().default_pair);
    MFillCharV(Bounds::Of(BoxPane::kInset, BoxPane::kInset, width() - 1 - BoxPane::kInset,
                          height() - 1 - BoxPane::kInset),
               ' ', job()->region());
  }
  // The box is skipped once an answer is given. Otherwise its Esc and Backspace can end the loop
  // with 2.
  if (result == 0) result |= MPassToI(box_);
  return result;
}

int RunConfirmI(Ref<HashItem> message, ConfirmMode mode, const char* title) {
  auto* pane = new ConfirmPane(std::move(message), mode, nullptr, title);
  const int result = pane->MRunI();
  delete pane;
  return result;
}

Reply ConfirmContinueI(const char* title, const char* part1, const char* part2, const char* part3,
                       const char* part4) {
  const int result =
      RunConfirmI(MessageU(Joined({part1, part2, part3, part4})), ConfirmMode::kContinue, title);
  // Any result other than 2, including Enter's 1, counts as accepted.
  return result == 2 ? Reply::kRefused : Reply::kAccepted;
}

Reply ConfirmYesNoI(const char* part1, const char* part2, const char* part3) {
  const int result =
      RunConfirmI(MessageU(Joined({part1, part2, part3})), ConfirmMode::kYesNo, nullptr);
  // Here only 1 (Y) accepts; 2 or any other result refuses.
  return result == 1 ? Reply::kAccepted : Reply::kRefused;
}

Reply ConfirmNumberI(const char* text, long number) {
  // Joined gives an empty string for a null text, so the message becomes ": " followed by the
  // number.
  std::string message = Joined({text}) + ": " + std::to_string(number);
  const int result = RunConfirmI(MessageU(message), ConfirmMode::kContinue, nullptr);
  return result == 2 ? Reply::kRefused : Reply::kAccepted;
}

void InstallErrorNoticeV() {
  SetErrorNotice(ErrorNotice);
}
