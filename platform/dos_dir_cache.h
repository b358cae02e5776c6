#pragma once

#include <string>
#include <string_view>

#include "platform/dos_names.h"

// The DOS names of host directories, kept while each directory is unchanged (same device,
// inode, modification and change times), so that resolving a path never reads a directory
// again per component. Keys are host directory paths without a trailing '/'.

// The names of a host directory, read when not cached or changed. `dir_fd`, when not -1,
// is an open handle of that directory to read through. 0 or the errno why it cannot be read.
// The pointer stays valid until the next call into this cache.
int GetDosNames(const std::string& host_dir, const DosNameMap*& names, int dir_fd = -1);

// Keep a cached directory in step with an entry the program added or removed itself.
void NoteDosEntryAdded(const std::string& host_dir, const std::string& host_name);
void NoteDosEntryRemoved(const std::string& host_dir, const std::string& host_name);

// Forget one directory (removed), or all of them.
void ForgetDosNames(const std::string& host_dir);
void ClearDosNameCache();

// Opens a host directory for reading (close-on-exec, recycling handles); -1 with errno.
int OpenHostDirectory(const std::string& path);

// How many directory reads the cache has made since the start (for tests).
long DosNameReads();
