#include "core/item.h"
#include "core/number.h"
#include "core/tool.h"

HashItem* Item::MGetValueUHashItem() {
  return Number::MakeU(0).ReleaseNonnull();
}

Tool* Item::MGetPartPTool(HashItem*) {
  return DefaultPTool();
}

Tool* Item::MMakeToolUTool(Tool* tool) {
  if (tool == nullptr) {
    tool = DefaultPTool();
    tool->MAddRefV();
  }
  return new ElementWrappingTool(tool);
}
