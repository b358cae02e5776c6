#include "core/errors.h"
#include "core/item.h"

// FIXME: the interned Number 0 and the default and element-wrapping tools arrive
// with the value items and tools; until then these defaults are unavailable.
HashItem* Item::MGetValueUHashItem() {
  UndefinedVirtual();
}

Tool* Item::MGetPartPTool(HashItem*) {
  UndefinedVirtual();
}

Tool* Item::MMakeToolUTool(Tool*) {
  UndefinedVirtual();
}
