#pragma once

#include <string>
#include <string_view>
#include <vector>

// Path texts as the user types and sees them: "C:\\DIR\\FOO.ZIP", "..\\X", "D:X", or a host
// path starting with '/'. These work on plain text; PathName builds on them.

// Joins a onto b: b, a backslash when both are non-empty and b does not end with one,
// then a without its leading backslash.
std::string JoinPathText(std::string_view b, std::string_view a);

// Applies "\\.." and "\\." as whole components ("C:\\HOME\\.CACHE" keeps its ".CACHE"),
// never climbing into the drive (the first two characters), then puts ASCII letters in
// upper case.
std::string NormalisePathText(std::string_view text);

// The DOS-text join: JoinPathText, then NormalisePathText.
std::string JoinPathTextNormalised(std::string_view b, std::string_view a);

// The absolute, normalised, upper-case text a typed path stands for: the drive (given or
// the current one), its current directory unless the text starts with a backslash, the
// text joined on and normalised. '/' separates like '\\'; a text starting with '/' is a
// host path. The empty text names the root of the current drive.
std::string AbsolutePathText(std::string_view text);

// The names of the components after the drive of the path a typed text names, in the
// spelling the user typed (letters keep their case; host names that do not exist yet
// keep theirs), one for each component of the PathName the text gives.
std::vector<std::string> TypedComponentNames(std::string_view text);

// The default tag of a name: the part from its last '.' on (or from the one before, when
// that makes a known two-part archive extension such as .TAR.GZ), or empty.
std::string_view DefaultTag(std::string_view name);

// A tag QIM knows: an archive extension, "TEXT", "DATA", or the empty tag.
bool IsKnownTag(std::string_view tag);

// One path component split into its name and, when it carries one, its bracketed tag.
// A bracketed part is a tag only when it holds a known tag and ends the component (or
// lacks its ']'); otherwise the brackets belong to the name ("ALBUM [LIVE]").
struct ComponentParts {
  std::string_view name;
  std::string_view tag;
  bool has_tag = false;
};
ComponentParts SplitComponent(std::string_view component);
