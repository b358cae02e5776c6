/*
 * Stores the one process-wide recycler; with none installed, RecycleHandle returns false.
 */
#include "platform/handle_recycling.h"

namespace {
HandleRecycler installed_recycler = nullptr;
}

void SetHandleRecycler(HandleRecycler recycler) {
  installed_recycler = recycler;
}

bool RecycleHandle() {
  return installed_recycler != nullptr && installed_recycler();
}
