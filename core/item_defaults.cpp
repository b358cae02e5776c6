/*
 * Item defaults built on Number and Tool: the value is interned Number 0; tools wrap the given or
 * default tool.
 */
#include "core/item.h"
#include "core/number.h"
#include "core/tool.h"

Ref<HashItem> Item::MGetValueUHashItem() {
  return Number::MakeU(0);
}

Tool* Item::MGetPartPTool(HashItem*) {
  return DefaultPTool();
}

NonnullRef<Tool> Item::MMakeToolUTool(Ref<Tool> tool) {
  if (!tool) tool = ShareRef(DefaultPTool());
  return AdoptNonnullRef<Tool>(new ElementWrappingTool(std::move(tool)));
}
