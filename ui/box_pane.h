#pragma once

#include <cstdint>

#include "core/list.h"
#include "core/ref.h"
#include "ui/pane.h"

class TextPane;

// The frame around a window, menu, dialog or notice: a single-line border with
// the heading in its top edge and the key hints in its bottom edge. It is a
// child of the pane it frames (the content pane), which paints first and then
// passes every job to its box, so the box offers the standard commands after
// the content's own: Esc and Backspace abandon, F10 opens the menu of the
// content's commands, F1 shows help, and a key nobody took is reported.
class BoxPane : public Pane {
 public:
  enum class Style : std::int16_t {
    kWindow = 0,  // Esc-Quit F10-Menu
    kPlain = 1,   // Esc-Quit only; no menu, help or invalid-key report
    kMenu = 2,    // as a window, with "Menu" after the title
  };

  // The title item is a string item or a List (null: none). The content pane
  // defaults to the parent, else the box itself.
  BoxPane(Pane* parent, Ref<HashItem> title, Pane* content, Style style);
  BoxPane(Pane* parent, const char* title, Pane* content, Style style);
  ~BoxPane() override;

  void MSetRectV(int x1, int y1, int x2, int y2) override;
  // 2 when Esc or Backspace was taken, else 0.
  int MHandleJobI() override;

  // The frame and the blank margin inside it: (2, 2) on every side.
  static constexpr int kInset = 2;
  static constexpr int kTotalInset = 2 * kInset;
  // The outer size less the insets, neither component below 0.
  static XY InteriorSizeUXY(XY outer);
  // The wider of the title and hint lines within the size, less 2 (not below
  // 0), as a size of height 0.
  XY MinimumInteriorWidthUXY(XY size) const;

  Pane* content() const { return content_; }
  Style style() const { return style_; }
  List* title() const { return title_.get(); }
  List* heading() const { return heading_.get(); }
  TextPane* title_line() const { return title_line_; }
  TextPane* hint_line() const { return hint_line_; }

 private:
  void ConstructV(Pane* content, Style style);
  void PaintFrameV();
  void ReportInvalidKeyV();

  TextPane* title_line_ = nullptr;
  TextPane* hint_line_ = nullptr;
  std::int16_t right_column_ = -1;
  std::int16_t bottom_row_ = -1;
  Pane* content_ = nullptr;
  Style style_ = Style::kWindow;
  Ref<List> title_;
  Ref<List> heading_;
};

// What F1 shows: the user manual once the viewer exists. Null restores the
// default, a notice that help cannot be shown.
using HelpFn = void (*)();
void SetHelpViewer(HelpFn show);

// Whether an invalid-key notice is open now (keys in it are ignored silently).
int InvalidKeyNoticeOpenI();
