#pragma once

#include <string>

#include "listing/version_rules.h"

class List;

// "sYnchronize the trees by a plan": the user picks a rule, QIM plans for the trees
// below the shown directories (under the file mask, the exclusions and the rules in
// force) and shows the plan as a list, one line per action with its direction and size
// and a line per tree with its totals. Space marks lines; F7 leaves the action (or the
// marked ones) out, F8 copies the name from another tree instead (which also settles a
// conflict), F9 shows only conflicts, only deletes, or all. Enter runs the plan, after a
// question, with progress; Esc stops it between files, and a summary says what was
// done. 0 when the plan ran, nonzero when nothing was done.
int MSyncTreesI(List* paths, const std::string& mask, const VersionRules& rules);
