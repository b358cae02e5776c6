#pragma once

#include <string>
#include <string_view>

// The host path for a path text on an archiver's command line (the archive, an
// @ or ! list file). QIM passes DOS paths (C:\ARC\FOO.ZIP) or host paths.
// A text starting with '/' is a host path; "X:\..." or "X:/..." lies on drive
// X, mapped through QIM_DRIVES ("D=/srv/data;E=/media/usb"; C: is "/" unless
// mapped); backslashes become slashes; other texts are relative to the working
// directory. Empty for a drive that maps nowhere.
std::string HostPathForArgument(std::string_view text);
