#pragma once

#include <string_view>

// Help: the user manual QIM.DOC in the file viewer, titled "Help (View User Manual)"
// with the manual's path as its heading. F1 shows it once it is installed as the box's
// help viewer.
void MViewHelpV();

// Views the manual found for a program in the host directory `program_dir`: 0 when it
// was shown, 1 when it cannot be opened (reported, then a notice naming the path).
int ViewHelpForI(std::string_view program_dir);
