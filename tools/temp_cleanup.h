#pragma once

#include <string>

// The private temporary files an archiver program is writing, removed when a signal
// ends it (QIM stopping a long extraction), so that a stopped run leaves none behind.

// Removes the noted files on SIGTERM, SIGINT, SIGHUP and SIGQUIT, then ends the program
// as that signal does.
void RemoveTempFilesOnSignals();

// Makes a private new file from a mkostemp template (its name filled in) and notes it,
// with those signals held back meanwhile, so that no signal finds it made but not
// noted: its descriptor, or -1 with errno set.
int CreateNotedTempFile(std::string* name_template);
// Once the file was moved into place or removed.
void ForgetTempFile(const std::string& path);
