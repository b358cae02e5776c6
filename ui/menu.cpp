/*
 * Connects the panes' command offers to a menu loop. MOpenMenuI collects the box content pane's
 * commands with a menu-listing job and hands them, with a MenuTool, to the runner installed by
 * SetMenuRunner. The MenuTool then answers Enter on an entry: a key command is wrapped as a
 * follow-up of the menu pane's job, and a group is listed by running a new listing job on the same
 * content pane, then opened as a nested menu one depth deeper. The runner pointer is the only
 * shared state here, and it must be set before any menu opens.
 */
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

// Every menu, top-level or nested, goes through here, so a missing runner stops the program before
// any loop starts.
int RunMenuI(Pane* opener, NonnullRef<MenuTool> tool, List* entries, List* title) {
  if (menu_runner == nullptr) FatalError("Package not ready!\n");
  return menu_runner(opener, std::move(tool), entries, title);
}

}  // namespace

MenuTool::MenuTool(Pane* content, Ref<List> path, int depth)
    : content_(content),
      path_(path ? std::move(path) : List::EmptyU()),
      depth_(static_cast<std::int16_t>(depth)) {}

MenuTool::~MenuTool() = default;

UnequalFn MenuTool::MGetUnequalPFI() {
  return UnequalI;
}

// Two tools are equal only when they share the content pane, the very same path list object and
// the depth; the path is compared by pointer, not by its elements.
int MenuTool::UnequalI(Item* a, Item* b) {
  auto* x = static_cast<MenuTool*>(a);
  auto* y = static_cast<MenuTool*>(b);
  return x->content_ != y->content_ || x->path_.get() != y->path_.get() || x->depth_ != y->depth_;
}

Tool* MenuTool::CloneRawV() {
  auto* copy = new MenuTool(content_, path_, depth_);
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
    Ref<List> label =
        List::ConcatenateU(StringItem::MakeInternedU("Execute->"), path_, ShareRef(entry->name()));
    if (pane->MOfferLabelI(key::kEnter, std::move(label)) != 0) {
      // One more than the menus open outside this one: each loop passes it
      // out one step lower, and the last delivers it like a pressed key.
      Ref<Job> with =
          Job::WithFollowUpU(ShareRef(pane->job()), Job::WithStateU(ShareRef(entry), depth_ + 1));
      pane->MSetJobV(with.get());
    }
  } else if (entry->kind() == JobKind::kGroup) {
    Ref<List> label =
        List::ConcatenateU(StringItem::MakeInternedU("Submenu"), path_, ShareRef(entry->name()));
    if (pane->MOfferLabelI(key::kEnter, std::move(label)) != 0) {
      // The group's number picks which entries the listing collects, and running the job on the
      // content pane replays that pane's offers to fill them.
      Ref<Job> listing = Job::MakeMenuListingU(entry->number());
      content_->MRunJobI(listing);
      // The submenu's title extends this menu's path with the group name, and its tool sits one
      // level deeper, so a command chosen there travels out through one more loop.
      Ref<List> title = List::AppendU(path_, ShareRef(entry->name()));
      RunMenuI(pane, AdoptNonnullRef(new MenuTool(content_, title, depth_ + 1)), listing->entries(),
               title.get());
    }
  }
  return nullptr;
}

int MOpenMenuI(BoxPane* box) {
  // The menu opens next to the box's hint line; MSetAnchorV records it only while an active pane
  // handles a key job.
  box->MSetAnchorV(box->hint_line()->bounds());
  Pane* content = box->content();
  // Group 0 asks for the top-level commands; MDeliverI runs the content pane's handler, whose
  // offers fill the job's entries.
  Ref<Job> listing = Job::MakeMenuListingU(0);
  content->MSetJobV(listing.get());
  content->MDeliverI();
  // The job is read back from the pane because handling offers and groups replaces the pane's job
  // object.
  Ref<Job> collected = ShareRef(content->job());
  return RunMenuI(box, AdoptNonnullRef(new MenuTool(content, ShareRef(box->heading()), 0)),
                  collected->entries(), box->heading());
}

void SetMenuRunner(MenuRunnerFn runner) {
  menu_runner = runner;
}
