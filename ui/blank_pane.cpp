/*
 * Paints the pane's background and claims nothing from the job.
 */
#include "ui/blank_pane.h"

int BlankPane::MHandleJobI() {
  MPaintBackgroundV();
  return 0;
}
