#pragma once

#include <string>
#include <string_view>

// Where the running program lies on the host.

// The host directory of the program's own file; empty when it cannot be told.
std::string ProgramHostDirectory();

// True when the host path names a directory (a link to one too).
bool IsHostDirectory(std::string_view path);

// True when the host path names a regular file (a link to one too).
bool IsHostFile(std::string_view path);
