#pragma once

#include <string>

#include "core/ref.h"

// The path picker: a lists viewer in picker mode that starts at the path a dialog
// line holds, lists directories only and lets the user walk the tree to the path
// wanted. Opens next to the anchor its caller set (the line).
//
// 1 with the display text of the picked path in `picked`; 2 when the user left
// it with Esc or Backspace; 0 when the text names no readable directory (the
// message was shown and the picker never opened). Fits PathPickerFn.
int RunPathPickerI(const char* text, std::string& picked);

class PathName;

// The path text a path field's text stands for: "~" and "~/..." (or "~\\...") name the
// home directory and what is below it, as in the shell; any other text is itself.
std::string PathFieldText(const char* typed);

// The path a path field's text names (see PathFieldText), or null when it names a drive
// that maps to no directory, which is reported.
Ref<PathName> PathOfFieldU(const char* typed);
