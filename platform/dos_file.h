#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// File services of the DOS view. Paths are DOS path texts (see dos_path.h); handles are
// small integers, opened close-on-exec. Every function returns 0 or an errno.

enum class DosOpenMode { kRead, kWrite, kReadWrite };

// Opens an existing regular file. Anything else is refused without blocking: a directory
// with EISDIR, a fifo, device or socket with EOPNOTSUPP. Writing to an entry with the
// read-only attribute fails with EACCES.
int DosOpen(std::string_view path, DosOpenMode mode, int& handle);

// Keeps a host handle opened with O_NONBLOCK when it is a regular file, made blocking
// again, as `handle`; any other kind is closed. 0, EISDIR, EOPNOTSUPP or an errno.
int KeepRegularHandle(int fd, int& handle);

enum class DosCreateMode {
  kTruncate,   // create, or empty an existing regular file that is not read-only
  kExclusive,  // create a new file; EEXIST when anything, a link too, has the name
};

// Creates a file for reading and writing with the given permission bits (before umask).
int DosCreate(std::string_view path, DosCreateMode mode, unsigned permissions, int& handle);

// Reads at most `size` bytes; `done` is 0 at the end of the file.
int DosRead(int handle, void* buffer, size_t size, size_t& done);
// Writes all `size` bytes unless an error stops it; `done` tells how many were written.
int DosWrite(int handle, const void* buffer, size_t size, size_t& done);

enum class DosSeekFrom { kStart, kCurrent, kEnd };
int DosSeek(int handle, int64_t offset, DosSeekFrom from, int64_t& position);
int DosClose(int handle);
// A second handle on the same open file.
int DosDuplicate(int handle, int& copy);

// The modification time as packed local DOS date and time, or in full.
int DosGetFileTime(int handle, uint16_t& date, uint16_t& time);
int DosSetFileTime(int handle, uint16_t date, uint16_t time);
int DosGetFileModificationTime(int handle, timespec& mtime);
int DosSetFileModificationTime(int handle, const timespec& mtime);
// Gives an open file permission bits; set-user-id and set-group-id are never set.
int DosSetFilePermissions(int handle, uint32_t mode);

// Deletes a file or a link (never what a link points to). Entries with the read-only
// attribute are refused with EACCES, directories with EISDIR.
int DosDelete(std::string_view path);
// Renames or moves an entry within a drive's file system; never replaces an existing
// entry (EEXIST). A new name that differs from the old one only in case renames it.
int DosRename(std::string_view from, std::string_view to);
int DosMakeDirectory(std::string_view path);
// Removes an empty directory; EACCES when it has the read-only attribute.
int DosRemoveDirectory(std::string_view path);

// The system's text for an errno.
std::string DosErrorText(int error);
