#pragma once

#include <string>

// The FreeDesktop trash: what a copy replaces is moved there instead of being removed, so
// that a desktop's trash or `gio trash --restore` can give it back. An entry goes to the
// trash of its own file system, never copied across: the home trash ($XDG_DATA_HOME/Trash,
// else ~/.local/share/Trash) when it is on the same file system, otherwise
// $topdir/.Trash/$uid (an administrator's sticky .Trash) or $topdir/.Trash-$uid of the
// file system's top directory. Each entry gets a unique name under files/ and an
// info/<name>.trashinfo with its original path (URL-escaped) and the deletion time.

// Whether replaced entries go to the trash; off until the program turns it on.
void SetTrashUsed(bool used);
bool TrashUsed();

// Moves the entry `name` of the open directory `dir_fd` (reached by `dir_path`) into the
// trash, recording the directory's real path and `original_name` as where it came from
// (an entry set aside under a temporary name keeps its own). Never follows a link: a link
// goes as a link. 0, or errno (EXDEV when no trash of that file system can be used); on
// failure the entry stays where it was.
int MoveToTrashAt(int dir_fd, const std::string& dir_path, const std::string& name,
                  const std::string& original_name);

// The host path of the home trash, whether it exists or not; empty without a home.
std::string HomeTrashPath();
