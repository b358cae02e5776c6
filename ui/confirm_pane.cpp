#include "ui/confirm_pane.h"

#include <string>

#include "core/errors.h"
#include "core/string_item.h"
#include "platform/diagnostic.h"
#include "platform/key_decoder.h"
#include "ui/box_pane.h"
#include "ui/screen.h"
#include "ui/text_pane.h"
#include "ui/xy.h"

namespace {

constexpr char kYesNoPrompt[] = "\n\nAre you sure you want to do this (Y/N) ?";
constexpr char kContinuePrompt[] = "\n\nPress the <Enter> key to continue.";
constexpr char kAbandon[] = "Disable or abandon operation";
constexpr char kPerform[] = "Enable or perform operation";

// The leading non-null parts, joined.
std::string Joined(std::initializer_list<const char*> parts) {
  std::string text;
  for (const char* part : parts) {
    if (part == nullptr) break;
    text += part;
  }
  return text;
}

HashItem* MessageU(const std::string& text) {
  return StringItem::MakeCopyU(text.c_str(), static_cast<std::int32_t>(text.size()));
}

// While the screen is down (before start-up, after shut-down) a report goes to
// the diagnostic stream instead of bringing the screen up for one message.
int ErrorNotice(const char* text, int code) {
  std::string message = std::string(text) + ": " + std::to_string(code);
  if (ScreenPaneP() == nullptr) {
    WriteDiagnostic(message + "\n");
    return 0;
  }
  return RunConfirmI(MessageU(message), 0, nullptr);
}

}  // namespace

ConfirmPane::ConfirmPane(HashItem* message, int yes_no, Pane* parent, const char* title)
    : Pane(parent), yes_no_(static_cast<std::int16_t>(yes_no != 0 ? 1 : 0)) {
  box_ = new BoxPane(this, title != nullptr ? title : "Confirmation", nullptr, BoxPane::kWindow);
  HashItem* prompt = StringItem::MakeInternedU(yes_no_ != 0 ? kYesNoPrompt : kContinuePrompt);
  HashItem* shown = message != nullptr ? message : List::EmptyU();
  text_line_ = new TextPane(this, List::ConcatenateU(shown, prompt), nullptr);
}

ConfirmPane::~ConfirmPane() {
  delete box_;
  delete text_line_;
}

void ConfirmPane::MSetRectV(int x1, int y1, int x2, int y2) {
  box_->MSetRectV(0, 0, x2 - x1, y2 - y1);
  Pane::MSetRectV(x1, y1, x2, y2);
  text_line_->MSetRectV(BoxPane::kInset, BoxPane::kInset, width() - 1 - BoxPane::kInset,
                        height() - 1 - BoxPane::kInset);
}

XY* ConfirmPane::MBestInRangeSizeUXY(XY* minimum, XY* maximum) {
  MDropNullV(minimum);
  Ref<XY> max_size = AdoptRef(maximum);
  Ref<XY> best = AdoptRef(
      text_line_->MBestInRangeSizeUXY(XY::MakeU(0, 0), BoxPane::InteriorSizeUXY(max_size.get())));
  return XY::MakeU(best->x() + BoxPane::kTotalInset, best->y() + BoxPane::kTotalInset);
}

int ConfirmPane::MHandleJobI() {
  int result = 0;
  const Job* j = job();
  if (j->pending() && (j->kind() == JobKind::kKey || j->kind() == JobKind::kMenuListing)) {
    MSetAnchorV(text_line_->rect());
    if (yes_no_ != 0) {
      if (MOfferI('N', kAbandon) != 0) result = 2;
      if (MOfferI('Y', kPerform) != 0) result = 1;
      if (MOfferI('n', kAbandon) != 0) result = 2;
      if (MOfferI('y', kPerform) != 0) result = 1;
    } else if (MOfferI(key::kEnter, "Continue") != 0) {
      result = 1;
    }
  }
  MPassToI(text_line_);
  if (result == 0) result |= MPassToI(box_);
  return result;
}

int RunConfirmI(HashItem* message, int yes_no, const char* title) {
  auto* pane = new ConfirmPane(message, yes_no, nullptr, title);
  const int result = pane->MRunI();
  delete pane;
  return result;
}

int ConfirmContinueI(const char* title, const char* part1, const char* part2, const char* part3,
                     const char* part4) {
  return RunConfirmI(MessageU(Joined({part1, part2, part3, part4})), 0, title) == 2 ? 1 : 0;
}

int ConfirmYesNoI(const char* part1, const char* part2, const char* part3) {
  return RunConfirmI(MessageU(Joined({part1, part2, part3})), 1, nullptr) == 1 ? 0 : 1;
}

int ConfirmNumberI(const char* text, long number) {
  std::string message = Joined({text}) + ": " + std::to_string(number);
  return RunConfirmI(MessageU(message), 0, nullptr) == 2 ? 1 : 0;
}

void InstallErrorNoticeV() {
  SetErrorNotice(ErrorNotice);
}
