#pragma once

#include <string>
#include <string_view>
#include <vector>

// Names left out of every listing, total and copy: patterns in the file mask's syntax,
// each matched against whole DOS names by MMatchMaskI's rule. The program-wide list is
// empty until the command line, the environment or the user installs one.

// The patterns of a list text: split at each ";" that "\" does not quote ("\;" stays in
// its pattern, where it matches ";"), blanks around each pattern dropped, empty ones left
// out.
std::vector<std::string> SplitExclusionText(std::string_view text);
// The list text of patterns, joined by ";", with a bare ";" inside a pattern quoted.
std::string ExclusionText(const std::vector<std::string>& patterns);

// The index of the first pattern whose "[" lacks its "]", or -1 when all are complete.
int FindIncompletePatternI(const std::vector<std::string>& patterns);

// Makes the patterns the program-wide list: 0, or nonzero with the list unchanged when
// one is incomplete. An empty vector turns exclusions off.
int InstallExclusionsI(const std::vector<std::string>& patterns);
// The patterns in force, in the order given.
const std::vector<std::string>& InstalledExclusions();
bool ExclusionsInForce();

// True when a name matches a pattern of the program-wide list.
bool IsExcludedName(std::string_view name);
