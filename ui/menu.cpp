#include "ui/menu.h"

#include "core/errors.h"
#include "core/string_item.h"
#include "platform/key_decoder.h"
#include "ui/box_pane.h"
#include "ui/job.h"
#include "ui/pane.h"
#include "ui/text_pane.h"

namespace {

MenuRunnerFn menu_runner = nullptr;

int RunMenuI(Pane* opener, MenuTool* tool, List* entries, List* title) {
  if (menu_runner == nullptr) FatalError("Package not ready!\n");
  return menu_runner(opener, tool, entries, title);
}

HashItem* TextU(const char* text) {
  return StringItem::MakeInternedU(text).ReleaseNonnull();
}

}  // namespace

MenuTool::MenuTool(Pane* content, List* path, int depth)
    : content_(content),
      path_(path != nullptr ? AdoptRef(path) : List::EmptyU()),
      depth_(static_cast<std::int16_t>(depth)) {}

MenuTool::~MenuTool() = default;

UnequalFn MenuTool::MGetUnequalPFI() {
  return UnequalI;
}

int MenuTool::UnequalI(Item* a, Item* b) {
  auto* x = static_cast<MenuTool*>(a);
  auto* y = static_cast<MenuTool*>(b);
  return x->content_ != y->content_ || x->path_.get() != y->path_.get() || x->depth_ != y->depth_;
}

Tool* MenuTool::CloneRawV() {
  auto* copy = new MenuTool(content_, path_.NewRef(), depth_);
  copy->CopyToolFieldsV(*this);
  return copy;
}

void MenuTool::MLayOutItemV(LayoutStream* layout, HashItem* element, HashItem*) {
  if (element != nullptr) element->MOutToV(layout);
}

Ref<HashItem> MenuTool::MItemCommandUHashItem(Pane* pane, HashItem* item) {
  auto* entry = dynamic_cast<Job*>(item);
  if (entry == nullptr) return nullptr;
  if (entry->kind() == JobKind::kKey) {
    List* label = List::ConcatenateU(AdoptRef(TextU("Execute->")), path_, ShareRef(entry->name()))
                      .ReleaseNonnull();
    if (pane->MOfferLabelI(key::kEnter, label) != 0) {
      // One more than the menus open outside this one: each loop passes it
      // out one step lower, and the last delivers it like a pressed key.
      Job* chosen = Job::WithStateU(ShareRef(entry).Release(), depth_ + 1);
      Ref<Job> with = AdoptRef(Job::WithFollowUpU(ShareRef(pane->job()).Release(), chosen));
      pane->MSetJobV(with.get());
    }
  } else if (entry->kind() == JobKind::kGroup) {
    List* label = List::ConcatenateU(AdoptRef(TextU("Submenu")), path_, ShareRef(entry->name()))
                      .ReleaseNonnull();
    if (pane->MOfferLabelI(key::kEnter, label) != 0) {
      Ref<Job> listing = AdoptRef(Job::MakeMenuListingU(entry->number()));
      content_->MRunJobI(listing);
      Ref<List> title = List::AppendU(path_, ShareRef(entry->name()));
      auto* tool = new MenuTool(content_, title.NewRef(), depth_ + 1);
      RunMenuI(pane, tool, listing->entries(), title.get());
    }
  }
  return nullptr;
}

int MOpenMenuI(BoxPane* box) {
  box->MSetAnchorV(box->hint_line()->bounds());
  Pane* content = box->content();
  Ref<Job> listing = AdoptRef(Job::MakeMenuListingU(0));
  content->MSetJobV(listing.get());
  content->MDeliverI();
  Ref<Job> collected = ShareRef(content->job());
  auto* tool = new MenuTool(
      content, box->heading() != nullptr ? ShareRef(box->heading()).Release() : nullptr, 0);
  return RunMenuI(box, tool, collected->entries(), box->heading());
}

void SetMenuRunner(MenuRunnerFn runner) {
  menu_runner = runner;
}
