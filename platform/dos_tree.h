#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_find.h"

// Walking and changing directory trees of the DOS view through directory handles. A
// subdirectory is opened below its parent's handle without following a link, and entries
// are removed, made and renamed relative to the handle, so a directory swapped for a
// symbolic link in the middle of a walk is never followed and a walk never leaves its tree.

// What a file-system object is, whatever path leads to it.
struct DosIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const DosIdentity&) const = default;
};

// One entry of an open directory.
struct DosTreeEntry {
  DosFindData data;      // as find shows it: a link that resolves shows its target
  DosIdentity identity;  // the entry's own, a link's and not its target's
  bool is_link = false;
  bool is_directory = false;  // a directory itself, never a link to one
  bool is_regular = false;    // a regular file, or a link that leads to one
};

class DosDirectory {
 public:
  DosDirectory() = default;
  ~DosDirectory();
  DosDirectory(DosDirectory&& other) noexcept;
  DosDirectory& operator=(DosDirectory&& other) noexcept;
  DosDirectory(const DosDirectory&) = delete;
  DosDirectory& operator=(const DosDirectory&) = delete;

  // Opens the directory a DOS path names. A link the path itself names is followed: the
  // user chose it. 0 or errno (ENOTDIR for anything but a directory).
  int Open(std::string_view dos_path);
  // Opens a subdirectory of an open directory by its host name, never through a link
  // (a link gives ENOTDIR or ELOOP).
  int OpenChild(const DosDirectory& parent, const std::string& host_name);
  void Close();

  bool is_open() const { return fd_ >= 0; }
  // The host path it was opened by.
  const std::string& host_path() const { return host_path_; }
  int Identity(DosIdentity& identity) const;
  // The identities of the directory and of every directory above it, found through "..",
  // so that the chain is the same by whatever path the directory was reached.
  int IdentityChain(std::vector<DosIdentity>& chain) const;

  // The entries whose DOS names the mask selects, "." and ".." never, in DOS name order.
  int List(std::string_view mask, std::vector<DosTreeEntry>& entries) const;
  // The entry with a DOS name: 0, ENOENT, or another errno.
  int Find(std::string_view dos_name, DosTreeEntry& entry) const;
  // True when host names of the directory share DOS names, so that some go by aliases.
  bool NamesCollide() const;

  // Removes a file or a link, never what a link points to. EISDIR for a directory,
  // EACCES for an entry with the read-only attribute.
  int RemoveFile(const std::string& host_name);
  // Removes an empty subdirectory (not a link); EACCES when it has the read-only attribute.
  int RemoveDirectory(const std::string& host_name);
  // Moves an entry that a copy replaces out of the way: into the trash when it is used
  // (platform/trash.h), otherwise removed (a directory only when empty). EACCES for an
  // entry with the read-only attribute.
  int PutAway(const std::string& host_name);
  // Makes a subdirectory, private (0700) until it is given its permissions.
  int MakeDirectory(const std::string& host_name);
  // Gives the directory itself permission bits; set-id bits are never set.
  int SetPermissions(uint32_t mode);

  // Opens a regular file, or what a link leads to when that is one, for reading, without
  // blocking on anything else: a directory gives EISDIR, a fifo, device or socket
  // EOPNOTSUPP. The handle is for the DosRead family.
  int OpenFile(const std::string& host_name, int& handle) const;
  // The text a symbolic link holds.
  int ReadLink(const std::string& host_name, std::string& target) const;

 private:
  friend class DosPendingEntry;
  int fd_ = -1;
  std::string host_path_;
};

// A new entry made under a private temporary name in its directory and given its final
// name only when complete, without replacing anything there; dropped unless committed,
// so a failure leaves no partial entry behind.
class DosPendingEntry {
 public:
  explicit DosPendingEntry(DosDirectory& directory) : directory_(directory) {}
  ~DosPendingEntry();
  DosPendingEntry(const DosPendingEntry&) = delete;
  DosPendingEntry& operator=(const DosPendingEntry&) = delete;

  // A new empty file, created exclusively, never through a link, readable and writable
  // only by the user until it is given its permissions. The handle is the caller's.
  int CreateFile(int& handle);
  // A new symbolic link holding the target text.
  int CreateLink(const std::string& target);
  // Moves the entry to its final host name; EEXIST when anything but the entry it
  // replaces (none: null) has that name. The replaced entry goes to the trash when it is
  // used, else it is removed. A failure leaves the replaced entry in place.
  int Commit(const std::string& host_name, const std::string* replaced);
  // Whether the last Commit failed because the replaced entry could not go to the trash.
  bool trash_failed() const { return trash_failed_; }
  // Removes the entry (also done by the destructor unless committed).
  void Discard();

 private:
  int Reserve(const char* kind);
  // Noted while it is there, so that a process killed by a signal removes it.
  void NoteTemporary();
  void ForgetTemporary();
  int PutAsideAway(const std::string& aside, const std::string& original);
  DosDirectory& directory_;
  bool trash_failed_ = false;
  std::string temp_name_;
  int note_ = -1;
};

// The permission bits and type of an open file (fstat's st_mode).
int DosGetFileMode(int handle, uint32_t& mode);
