#pragma once

#include "core/list.h"
#include "core/ref.h"
#include "ui/pane.h"

// A pane that holds child panes, the front (topmost) child first, and owns them.
// It paints nothing itself: cells that no child covers stay as they are.
class ContainerPane : public Pane {
 public:
  explicit ContainerPane(Pane* parent);
  // Destroys every child.
  ~ContainerPane() override;

  // Hands the job to every child, front first; the results are ORed.
  int MHandleJobI() override;

  // Puts the child in front and makes it the active one; the previous front child
  // becomes inactive.
  void MAddChildV(Pane* child);
  // Takes the child (every child when null) out; the new front child becomes
  // active.
  void MRemoveChildV(Pane* child);

  List* children() const { return children_.get(); }
  // The front child, or null.
  Pane* FrontChildP() const;

 private:
  friend class Pane;
  // Takes the child out without changing which child is active.
  void DropChildV(Pane* child);

  Ref<List> children_;
};
