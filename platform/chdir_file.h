#pragma once

#include <string_view>

// Where "Exit to directory" leaves the chosen directory for the shell that
// started QIM: a program cannot change its parent's directory, so a shell
// function names a file in QIM_CHDIR_FILE and changes to what QIM wrote there.

inline constexpr const char* kChdirFileVariable = "QIM_CHDIR_FILE";

// Writes the host path into the file QIM_CHDIR_FILE names, exactly (no newline),
// replacing what it held; the file is never reached through a symbolic link. 0
// when written or when the variable is unset or empty, else the errno.
int WriteChdirFileI(std::string_view host_path);
