#pragma once

#include <string>

// The private temporary files an archiver program is writing, removed when a signal
// ends it (QIM stopping a long extraction), so that a stopped run leaves none behind.

// Removes the noted files on SIGTERM, SIGINT, SIGHUP and SIGQUIT, then ends the program
// as that signal does.
void RemoveTempFilesOnSignals();

// Notes a temporary file just made; ForgetTempFile once it was moved into place or
// removed.
void NoteTempFile(const std::string& path);
void ForgetTempFile(const std::string& path);
