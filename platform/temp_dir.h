#pragma once

// The run's private temporary directory. It is made on first need, uniquely named
// (qim-XXXXXX) with mode 0700 under $TMPDIR when that is an absolute directory where
// one can be made, else under /var/tmp (large members must not fill a RAM-backed
// /tmp), else /tmp. So no two runs share it and no other user can plant files in it.
// It belongs to the process that made it: a forked child makes its own.

// Makes the directory unless this process has it already. 0, or the errno of the
// last attempt (a later call tries again).
int MakeRunTempDir();

// Its host path; null while this process has none.
const char* RunTempDirPath();

// Creates an empty file of that name in the directory, exclusively: never through
// an existing entry or link. 0, or EEXIST when the name is taken, EINVAL when the
// name is not one plain component, ENOENT when there is no directory, or another
// errno.
int CreateRunTempFile(const char* name);

// Removes the entry of that name from the directory. 0, or the errno.
int RemoveRunTempFile(const char* name);

// Removes the directory with everything in it, never following a symbolic link out
// of it. Safe on the fatal path: it allocates nothing and uses fixed static state.
// Entries it cannot remove stay; nesting deeper than 64 levels is left.
void RemoveRunTempDir();
