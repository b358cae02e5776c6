#pragma once

#include <cstdint>
#include <string>

#include "ui/container_pane.h"

class BoxPane;
class LineEditPane;

// An input form: a column of fields inside a window box. A field is any pane,
// usually a line editor or a selection list. The fields are the dialog's
// children, front first: the field added last is at the top and gets the
// focus. One field at a time has the focus (is active) and takes the keys; Tab
// and Shift-Tab move the focus down and up, and Enter confirms the dialog.
//
// A caller builds the dialog, adds its fields, runs it (MRunI) and reads the
// fields: 1 when the user confirmed (Enter on a line field, "Okay/Proceed", or
// a list's "Select"), 2 when the user abandoned it (Esc, or Backspace where no
// field takes it).
class DialogPane : public ContainerPane {
 public:
  // The frame shows the title; the F10 menu lists the commands of the content
  // pane (null: of the dialog itself).
  DialogPane(Pane* parent, const char* title, Pane* content);
  // Destroys the box, then the fields.
  ~DialogPane() override;

  // Adds the field at the top of the dialog and gives it the focus.
  void MAddFieldV(Pane* field);
  // Takes the focus from every field and gives it to this one.
  void MFocusV(Pane* field);
  // Gives the focus to the next field down (+1) or up (-1), wrapping around at
  // either end, passing over fields outside the dialog's view.
  void MMoveFocusV(int direction);

  // The frame around the widest field, the fields stacked with a blank row
  // between each two.
  XY MBestInRangeSizeUXY(XY minimum, XY maximum) override;
  // The box over the whole dialog, the fields from the top, each as wide as the
  // inside of the box and as high as it likes; when they do not all fit, the tallest
  // give up rows (down to kLeastFieldRows) so that every field stays in view.
  void MSetRectV(int x1, int y1, int x2, int y2) override;
  // The fields, "Okay/Proceed", focus movement with several fields, the box.
  int MHandleJobI() override;

  // The rows a field keeps when the dialog is short of room: a boxed list with one line.
  static constexpr int kLeastFieldRows = 5;
  // Whether the field lies wholly inside the box's interior.
  bool FieldInViewI(const Pane* field) const;

  // Set when "Okay/Proceed" was taken.
  int okay() const { return okay_; }
  BoxPane* box() const { return box_; }
  // The field with the focus, or null.
  Pane* FocusedFieldP() const;

 private:
  std::int16_t okay_ = 0;
  BoxPane* box_;
};

// Runs the path picker from the text of a path line. Returns 1 with the chosen
// path's text in `picked`, anything else when the user left the picker without
// choosing. The anchor is the line when it runs.
using PathPickerFn = int (*)(const char* text, std::string& picked);

// Offers Alt-P "Path Picker" through the offerer's current job while the line
// is the dialog's focused field; when taken, runs the picker and puts a chosen
// path into the line, which is shown again, and re-fits the dialog, whose
// width may follow the text. Nonzero when the offer was taken.
int OfferPathPickerI(Pane* offerer, DialogPane* dialog, LineEditPane* line, PathPickerFn picker);
