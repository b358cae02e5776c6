#pragma once

#include "ui/pane.h"

// A pane that paints only blanks in its colour.
class BlankPane : public Pane {
 public:
  explicit BlankPane(Pane* parent) : Pane(parent) {}
  int MHandleJobI() override;
};
