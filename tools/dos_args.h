#pragma once

#include <string>
#include <string_view>

// The host path for a path text on an archiver's command line (the archive, an
// @ or ! list file). QIM passes DOS paths (C:\ARC\FOO.ZIP), resolved through the
// DOS view it hands down in the environment (drives, current directories, its
// temporary directory); a text starting with '/' is a host path. Empty when the
// text leads nowhere (a drive that maps nowhere, a missing directory on the way).
std::string HostPathForArgument(std::string_view text);
