// The browser's incremental search: the search string grows by typed characters,
// and the trail remembers where each of its prefixes matched.
#include <string>
#include <string_view>

#include "browse/list_browser.h"
#include "core/heap.h"
#include "core/string_item.h"
#include "platform/dos_names.h"
#include "platform/key_decoder.h"
#include "platform/screen_text.h"
#include "ui/confirm_pane.h"
#include "ui/keys.h"
#include "ui/work_progress.h"

namespace {

constexpr std::uint16_t kCtrlN = 14;
constexpr std::uint16_t kCtrlP = 16;
constexpr std::uint16_t kCtrlU = 21;

// A Continue message: the user sees why the cursor went back before typing on.
void ShowSearchNotice(const char* message) {
  ConfirmContinueI(nullptr, message);
}

SearchNoticeFn search_notice = ShowSearchNotice;

}  // namespace

void SetSearchNoticeV(SearchNoticeFn notice) {
  search_notice = notice != nullptr ? notice : ShowSearchNotice;
}

void ListBrowser::PushTrailV(Ref<HashItem> key) {
  trail_ = List::PrependU(std::move(key), std::move(trail_));
}

int ListBrowser::SearchStepI(const char* text, int direction) {
  Ref<HashItem> start = ShareRef(TrailTopP());
  Ref<HashItem> found;
  bool interrupted = false;
  {
    // Esc ends a long search where it is; the cursor goes back to where it began.
    InterruptibleWork work;
    found = cursor_->tool()->MSearchPlaceUHashItem(cursor_->whole(), start.get(), text, direction);
    interrupted = WorkInterruptedI();
  }
  if (found && !interrupted) {
    GoToPlaceV(found.get());
    return 1;
  }
  GoToPlaceV(start.get());
  if (interrupted) return 0;
  const std::string message = std::string("Did not find string \"") + text + "\"";
  search_notice(message.c_str());
  return 0;
}

void ListBrowser::AddSearchCharacterV(int ch) {
  if (ch < 0) ch = 'A';  // chosen from a menu
  std::string typed;
  AppendUtf8(typed, static_cast<char32_t>(ch));
  // Names are in upper case: so is what is searched for, in any script.
  const std::string candidate = std::string(search_) + UpperName(typed);
  if (SearchStepI(candidate.c_str(), 1) == 0) return;
  SetSearchTextV(candidate.c_str(), static_cast<int>(candidate.size()));
  PushTrailV(cursor_->MPlaceKeyUHashItem());
}

void ListBrowser::FindAgainV(int direction) {
  if (SearchStepI(search_, direction) == 0) return;
  trail_ = List::DeleteAtU(std::move(trail_), 0);
  PushTrailV(cursor_->MPlaceKeyUHashItem());
}

void ListBrowser::RemoveSearchCharacterV() {
  const std::string_view typed(search_);
  const std::string shorter(typed.substr(0, PreviousCharacterStart(typed, typed.size())));
  trail_ = List::DeleteAtU(std::move(trail_), 0);
  GoToPlaceV(TrailTopP());
  SetSearchTextV(shorter.c_str(), static_cast<int>(shorter.size()));
}

void ListBrowser::OfferSearchCommandsV() {
  const bool typed = search_[0] != '\0';
  Tool* elements = cursor_->MElementToolPTool();
  {
    OfferGroup group(*this, "String Searching");
    if (typed && elements != nullptr && elements->MIsOrderedI() == 0) {
      if (MOfferI(kCtrlN, "Find Next")) FindAgainV(1);
      if (MOfferI(kCtrlP, "Find Previous")) FindAgainV(-1);
    }
    if (typed && MOfferI(key::kBackspace, "Remove String Character")) {
      RemoveSearchCharacterV();
    }
    if (MOfferI(kCtrlU, "Reset Search")) {
      MSetSearchStringV(nullptr);
      MoveV(0, MoveMode::kLine);
    }
    if (int ch = MOfferRangeI(32, 126, StringItem::MakeInternedU("Add String Character"))) {
      AddSearchCharacterV(ch);
    }
    if (IsTextJob(job()) && MOfferI(key::kText, nullptr)) {
      const char32_t ch = TextReport();
      if (IsUsableCharacter(ch)) AddSearchCharacterV(static_cast<int>(ch));
    }
  }
}
