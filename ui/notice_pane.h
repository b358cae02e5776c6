#pragma once

#include "core/ref.h"
#include "core/string_item.h"
#include "core/tool.h"
#include "ui/pane.h"

class BoxPane;

// A message in a plain box that stays on the screen while the program works or
// while its caller reads keys itself. It is not modal: it shows at construction
// and goes away at destruction.
class NoticePane : public Pane {
 public:
  // With a message the notice is fitted, shown and sent to the terminal at once, so
  // it is there before the work it announces starts; without one it is not shown.
  NoticePane(Pane* parent, const char* message);
  ~NoticePane() override;

  // Replaces the message (progress figures) and shows it at once, refitted.
  void MSetTextV(const char* message);

  void MSetRectV(int x1, int y1, int x2, int y2) override;
  XY MBestInRangeSizeUXY(XY minimum, XY maximum) override;
  int MHandleJobI() override;

  BoxPane* box() const { return box_; }

 private:
  Bounds inner_rect_;
  XY inner_size_;
  BoxPane* box_;
  Ref<StringItem> text_;
  Ref<Tool> tool_;
};

// Writes a message string: the program's line feeds start rows, and the marked
// bytes of names (MarkedName) each take one cell.
class MessageTool : public StringTool {
 public:
  void MLayOutItemV(LayoutStream* layout, HashItem* element, HashItem* decoration) override;
  // Its own, so that its layouts are never taken for a plain string tool's.
  UnequalFn MGetUnequalPFI() override;
  static int UnequalI(Item* a, Item* b);

 protected:
  Tool* CloneRawV() override;
};

// Writes a message string and centres every line of the layout.
class CentredStringTool final : public MessageTool {
 public:
  void MLayOutItemV(LayoutStream* layout, HashItem* element, HashItem* decoration) override;
  // Its own, so that layouts made by this tool are never taken for a plain
  // string tool's.
  UnequalFn MGetUnequalPFI() override;
  static int UnequalI(Item* a, Item* b);

 protected:
  Tool* CloneRawV() override;
};
