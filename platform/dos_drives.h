#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Drive letters of the DOS view. Each letter that exists maps to a host directory, its
// root; by default C: is "/". Each drive keeps its own current directory, as a DOS text
// below its root ("HOME\\USER", empty at the root). Drives are the letters 'A' to 'Z';
// functions accept lower case too.

// The default table: C: is "/", the current drive, and its current directory is the host
// working directory. Forgets the temporary directory.
void ResetDosDrives();

// Adds or replaces mappings given as "D=/srv/data;E=/media/usb" (the form of QIM_DRIVES).
// A mapped drive starts at its root; "D=" removes D:. Entries that are not a letter, '='
// and an absolute path are skipped, and the result is then EINVAL; the others still apply.
int MapDosDrives(std::string_view mappings);

// What is wrong with mappings in that form, one text per entry, for the user: an entry
// that is no letter, '=' and an absolute path ("X: not LETTER=/PATH"), or a root that is
// no directory that can be reached ("C=/nonexistent: No such file or directory"). The
// mappings still apply as MapDosDrives takes them.
std::vector<std::string> DosDriveMappingProblems(std::string_view mappings);

// Maps one drive to a host directory (absolute); an empty root removes the drive.
int MapDosDrive(char drive, std::string_view host_root);

// At start: the view a parent QIM passed in QIM_DOS_VIEW, else the default table with
// QIM_DRIVES applied. The table starts itself this way on first use.
void InitDosDrives();

bool DosDriveExists(char drive);
// The host root of a drive, or empty when it does not exist.
std::string DosDriveRoot(char drive);
// Every drive is fixed.
bool DosDriveIsRemovable(char drive);
// Bytes available to the user on the file system of the drive's root.
int DosFreeSpace(char drive, uint64_t& free_bytes);

char DosCurrentDrive();
// ENODEV when the drive does not exist.
int DosSelectDrive(char drive);

// The drive's current directory below its root ("HOME\\USER"); drive 0 is the current one.
int DosGetCurrentDirectory(char drive, std::string& directory);
// Makes an existing directory the current directory of its drive (the current drive stays).
int DosChangeDirectory(std::string_view path);

// Gives the run's temporary directory a DOS path ("C:\\QIMTMP.$$$") that leads to a
// host directory elsewhere. An empty DOS path removes the mapping.
int SetDosTempDirectory(std::string_view dos_path, std::string_view host_path);
// The DOS path and host directory of the temporary directory (empty when there is none).
std::string DosTempDirectory();
std::string DosTempHostDirectory();

// The view for a child program that links this layer: environment variables (name,
// value) carrying the drive table, the current drive and directories and the temporary
// directory. InitDosDrives in the child takes them up.
std::vector<std::pair<std::string, std::string>> ExportDosView();
// Takes up a view exported by ExportDosView; false (nothing changed) when it is malformed
// or maps a drive or the temporary directory to a relative or empty host directory.
bool ImportDosView(std::string_view value);

inline constexpr const char* kDosViewVariable = "QIM_DOS_VIEW";
