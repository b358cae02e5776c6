/*
 * Keeps child panes in a shared List with the front child at index 0 and drives them as a group.
 * Adding a child prepends it and moves the active flag to it. Removing a child hands the flag to
 * the next child. Jobs go to each child from front to back. The destructor takes each remaining
 * child off the list, clears its parent, and destroys it.
 */
#include "ui/container_pane.h"

ContainerPane::ContainerPane(Pane* parent) : Pane(parent), children_(List::EmptyU()) {}

ContainerPane::~ContainerPane() {
  while (!children_->empty()) {
    auto* child = static_cast<Pane*>(children_->ElementAtP(0));
    children_ = List::DeleteAtU(std::move(children_), 0);
    child->parent_ = nullptr;
    child->MDestroyV();
  }
}

Pane* ContainerPane::FrontChildP() const {
  return static_cast<Pane*>(children_->ElementAtP(0));
}

int ContainerPane::MHandleJobI() {
  // A snapshot: a handler may add or remove children on the way.
  Ref<List> children = children_;
  int result = 0;
  ListWalk walk(children.get());
  while (HashItem* child = walk.NextP()) result |= MPassToI(static_cast<Pane*>(child));
  return result;
}

void ContainerPane::MAddChildV(Pane* child) {
  if (Pane* front = FrontChildP()) front->MSetActiveV(0);
  ContainerPane* screen_pane = ScreenPaneP();
  // A child taken from the top-level screen pane is removed from it first, so the screen's next
  // child becomes active there.
  if (child->parent_ == screen_pane && screen_pane != nullptr) screen_pane->MRemoveChildV(child);
  children_ = List::PrependU(ShareRef(child), std::move(children_));
  child->parent_ = this;
  child->MSetActiveV(1);
}

void ContainerPane::DropChildV(Pane* child) {
  // Walking from the end keeps the lower indices valid while entries are deleted.
  for (std::int32_t i = children_->count() - 1; i >= 0; --i) {
    auto* at = static_cast<Pane*>(children_->ElementAtP(i));
    if (child != nullptr && at != child) continue;
    at->parent_ = nullptr;
    children_ = List::DeleteAtU(std::move(children_), i);
  }
}

void ContainerPane::MRemoveChildV(Pane* child) {
  DropChildV(child);
  if (Pane* front = FrontChildP()) front->MSetActiveV(1);
}
