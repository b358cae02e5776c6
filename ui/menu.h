#pragma once

#include <cstdint>

#include "core/list.h"
#include "core/ref.h"
#include "core/tool.h"

class BoxPane;
class Pane;

// The tool of a menu's entry list: lays an entry out as its job prints, and
// offers Enter on the current entry: a command is chosen (it travels out as a
// follow-up through every open menu), a group opens its submenu.
class MenuTool final : public Tool {
 public:
  // The path holds the menu's heading elements (null: none). The content pane is
  // not counted: the menu lives inside one of its handler calls.
  MenuTool(Pane* content, Ref<List> path, int depth);
  ~MenuTool() override;

  UnequalFn MGetUnequalPFI() override;
  // Never a replacement item.
  Ref<HashItem> MItemCommandUHashItem(Pane* pane, HashItem* item) override;
  void MLayOutItemV(LayoutStream* layout, HashItem* element, HashItem* decoration) override;

  Pane* content() const { return content_; }
  List* path() const { return path_.get(); }
  int depth() const { return depth_; }

  static int UnequalI(Item* a, Item* b);

 protected:
  Tool* CloneRawV() override;

 private:
  Pane* content_;
  Ref<List> path_;
  std::int16_t depth_;
};

// Collects the commands of the box's content pane and runs the menu of them. A
// chosen command ends up as the follow-up of the box's job. The menu loop's
// result.
int MOpenMenuI(BoxPane* box);

// Shows a menu over the entries with the tool and the title until it closes; the pane that opened
// it takes the menu's processed job, which carries a chosen command. The loop's result. The browse
// layer's boxed list is the menu; it is installed at start-up, and opening a menu before that is
// fatal.
using MenuRunnerFn = int (*)(Pane* opener, NonnullRef<MenuTool> tool, List* entries, List* title);
void SetMenuRunner(MenuRunnerFn runner);
