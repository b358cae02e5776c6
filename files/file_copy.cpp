#include "files/file_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/hash_package.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/tool.h"
#include "files/archive_type.h"
#include "files/dir_reader.h"
#include "files/file_ops.h"
#include "files/file_tree.h"
#include "files/listed_entries.h"
#include "files/path_services.h"
#include "files/program_runner.h"
#include "listing/exclusions.h"
#include "listing/file_dir_registry.h"
#include "listing/file_entry.h"
#include "paths/path_name.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/dos_tree.h"
#include "platform/end_signals.h"
#include "platform/trash.h"
#include "ui/work_progress.h"

namespace {

constexpr size_t kLargestBuffer = 62464;
constexpr size_t kBufferStep = 4096;
constexpr size_t kSmallestBuffer = 1024;
constexpr uint32_t kPermissionBits = 0777 | S_ISVTX;

// The transfer buffer: the largest of 61 KB, 57 KB, ... 1 KB that can be had.
class TransferBuffer {
 public:
  TransferBuffer() {
    for (size_t size = kLargestBuffer; size >= kSmallestBuffer; size -= kBufferStep) {
      data_ = static_cast<char*>(std::malloc(size));
      if (data_ != nullptr) {
        size_ = size;
        break;
      }
    }
  }
  ~TransferBuffer() { std::free(data_); }
  TransferBuffer(const TransferBuffer&) = delete;
  TransferBuffer& operator=(const TransferBuffer&) = delete;

  char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

// Closes a handle when it goes.
class HandleCloser {
 public:
  explicit HandleCloser(int handle) : handle_(handle) {}
  ~HandleCloser() {
    if (handle_ >= 0) DosClose(handle_);
  }
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;

 private:
  int handle_;
};

int ReportOpenForWriting(int error, const std::string& destination) {
  MReportErrorPartsI(error, "CopyFileI: couldn't open for writing:", destination.c_str());
  return -1;
}

// An existing destination entry may be replaced unless it is a directory or read-only.
int ReplaceableError(const DosTreeEntry* existing) {
  if (existing == nullptr) return 0;
  if (existing->is_directory) return EISDIR;
  if (!existing->is_link && (existing->data.attributes & kDosReadOnly)) return EACCES;
  return 0;
}

int ReportNotTrashed(int error, const std::string& destination) {
  MReportErrorPartsI(error, "couldn't move to the trash, so not replaced:", destination.c_str());
  return -1;
}

// Gives the finished entry its name, replacing the existing destination, which goes to
// the trash when it is used. 0, or -1 after a report.
int PutInPlaceI(DosPendingEntry& pending, const DosTreeEntry* existing,
                const std::string& host_name, const std::string& destination) {
  int error = pending.Commit(host_name, existing != nullptr ? &existing->data.host_name : nullptr);
  if (error == 0) return 0;
  return pending.trash_failed() ? ReportNotTrashed(error, destination)
                                : ReportOpenForWriting(error, destination);
}

// The size of an open file, or 0 when it cannot be had; the handle stays at its start.
std::int64_t FileSizeI(int handle) {
  std::int64_t size = 0;
  std::int64_t start = 0;
  if (DosSeek(handle, 0, DosSeekFrom::kEnd, size) != 0) size = 0;
  DosSeek(handle, 0, DosSeekFrom::kStart, start);
  return size;
}

// "couldn't open for reading: " and the source. A named pipe, device or socket is never
// opened (EOPNOTSUPP): the system's "Operation not supported" would not say why, so the
// cause is said in words.
int ReportCannotReadI(int error, const std::string& src_text) {
  if (error != EOPNOTSUPP) {
    return MReportErrorPartsI(error, "couldn't open for reading:", src_text.c_str());
  }
  const std::string text = "couldn't open for reading: " + MarkedName(src_text) +
                           ".\n\nIt is no file but a named pipe (FIFO), a device or a socket:"
                           "\nonly files, directories and links are copied.";
  return ShowFileOpsMessageI(text.c_str());
}

// Copies a regular file, or what a link leads to, of an open directory into another.
int CopyFileEntryI(DosDirectory& src_dir, const std::string& src_host, const std::string& src_text,
                   DosDirectory& dst_dir, const std::string& dst_host, const DosTreeEntry* existing,
                   const std::string& dst_text) {
  int in = -1;
  if (int error = src_dir.OpenFile(src_host, in)) {
    ReportCannotReadI(error, src_text);
    return -1;
  }
  HandleCloser close_in(in);
  if (int error = ReplaceableError(existing)) return ReportOpenForWriting(error, dst_text);

  DosPendingEntry pending(dst_dir);
  int out = -1;
  if (int error = pending.CreateFile(out)) return ReportOpenForWriting(error, dst_text);
  HandleCloser close_out(out);

  TransferBuffer buffer;
  if (buffer.data() == nullptr) {
    ShowFileOpsMessageI("CopyFileI: couldn't allocate buffer");
    return -1;
  }
  // A long copy shows how far it got and stops on Esc; the unfinished entry goes
  // with `pending`.
  const std::int64_t total = FileSizeI(in);
  std::int64_t done = 0;
  ProgressNotice progress("Copying " + MarkedName(src_text), false);
  for (;;) {
    // Asked to end (SIGTERM and the like): the half copy goes, quietly, and the
    // program ends once the copy has unwound.
    if (EndSignalled()) return -1;
    size_t got = 0;
    if (int error = DosRead(in, buffer.data(), buffer.size(), got)) {
      MReportErrorI("CopyFileI: read error", error);
      return -1;
    }
    if (got == 0) break;
    size_t written = 0;
    if (int error = DosWrite(out, buffer.data(), got, written)) {
      MReportErrorI("CopyFileI: write error", error);
      return -1;
    }
    done += static_cast<std::int64_t>(got);
    if (WorkStopRequestedI()) return -1;
    if (progress.MDueI()) progress.MShowFiguresV(BytesDoneText(done, total));
  }
  uint32_t mode = 0;
  timespec mtime{};
  int error = DosGetFileMode(in, mode);
  if (error == 0) error = DosGetFileModificationTime(in, mtime);
  if (error == 0) error = DosSetFilePermissions(out, mode & kPermissionBits);
  if (error == 0) error = DosSetFileModificationTime(out, mtime);
  if (error != 0) {
    MReportErrorI("CopyFileI: write error", error);
    return -1;
  }
  return PutInPlaceI(pending, existing, dst_host, dst_text);
}

// Makes a symbolic link again, with the same target text.
int CopyLinkI(DosDirectory& src_dir, const std::string& src_host, const std::string& src_text,
              DosDirectory& dst_dir, const std::string& dst_host, const DosTreeEntry* existing,
              const std::string& dst_text) {
  std::string target;
  if (int error = src_dir.ReadLink(src_host, target)) {
    MReportErrorPartsI(error, "couldn't open for reading:", src_text.c_str());
    return -1;
  }
  if (int error = ReplaceableError(existing)) return ReportOpenForWriting(error, dst_text);
  DosPendingEntry pending(dst_dir);
  if (int error = pending.CreateLink(target)) return ReportOpenForWriting(error, dst_text);
  return PutInPlaceI(pending, existing, dst_host, dst_text);
}

bool Contains(const std::vector<DosIdentity>& chain, const DosIdentity& identity) {
  return std::find(chain.begin(), chain.end(), identity) != chain.end();
}

bool TextAtOrAbove(const std::string& above, const std::string& below) {
  if (below == above) return true;
  std::string prefix = above.back() == '\\' ? above : above + "\\";
  return below.compare(0, prefix.size(), prefix) == 0;
}

// Copies the entries of an open directory that the mask selects into another. Fails at
// the first failure; `copied` counts what was copied before.
int CopyInI(DosDirectory& src_dir, PathName* source, DosDirectory& dst_dir, PathName* destination,
            std::string_view mask, Notices notices, int& copied) {
  std::vector<DosTreeEntry> entries;
  if (int error = src_dir.List(mask, entries)) {
    MReportErrorPartsI(error, "couldn't open for reading:", source->DosText().c_str());
    return 1;
  }
  // Names the listings leave out are not copied either, at any depth.
  std::erase_if(entries, [](const DosTreeEntry& e) { return IsExcludedName(e.data.name); });
  std::sort(entries.begin(), entries.end(), [](const DosTreeEntry& a, const DosTreeEntry& b) {
    return FileEntry::CompareNamesI(a.data.name.c_str(), b.data.name.c_str()) < 0;
  });
  // What lies above each side, by identity: one directory can have several DOS paths.
  std::vector<DosIdentity> src_chain, dst_chain;
  src_dir.IdentityChain(src_chain);
  dst_dir.IdentityChain(dst_chain);
  std::string src_base = source->DosText();
  std::string dst_base = destination->DosText();
  MReserveHandlesI(3);

  std::vector<const DosTreeEntry*> directories;
  for (const DosTreeEntry& entry : entries) {
    if (WorkStopRequestedI()) return 1;
    std::string src_text = JoinDosText(src_base, entry.data.name);
    std::string dst_text = JoinDosText(dst_base, entry.data.name);
    DosTreeEntry existing;
    bool exists = dst_dir.Find(entry.data.name, existing) == 0;
    const char* refusal = nullptr;
    if (TextAtOrAbove(dst_text, src_text) || (exists && (existing.identity == entry.identity ||
                                                         Contains(src_chain, existing.identity)))) {
      refusal = "Destination contains source";
    } else if (TextAtOrAbove(src_text, dst_text) ||
               (entry.is_directory && Contains(dst_chain, entry.identity))) {
      refusal = "Source contains destination";
    }
    if (refusal != nullptr) {
      if (notices == Notices::kShow)
        ShowFileOpsMessageI((std::string(refusal) + ".\n\nCopy aborted.").c_str());
      return 1;
    }
    if (entry.is_directory) {
      directories.push_back(&entry);
      continue;
    }
    const DosTreeEntry* replaced = exists ? &existing : nullptr;
    int result;
    if (entry.is_link) {
      // A link is made again as a link, whatever it leads to.
      result = CopyLinkI(src_dir, entry.data.host_name, src_text, dst_dir, entry.data.host_name,
                         replaced, dst_text);
    } else if (entry.is_regular) {
      result = CopyFileEntryI(src_dir, entry.data.host_name, src_text, dst_dir,
                              entry.data.host_name, replaced, dst_text);
    } else {
      // A fifo, device or socket is never opened: the copy fails there, as at any
      // other source it cannot read.
      ReportCannotReadI(EOPNOTSUPP, src_text);
      return 1;
    }
    if (result != 0) return 1;
    ++copied;
  }

  for (const DosTreeEntry* entry : directories) {
    if (WorkStopRequestedI()) return 1;
    const std::string& name = entry->data.name;
    std::string src_text = JoinDosText(src_base, name);
    std::string dst_text = JoinDosText(dst_base, name);
    std::optional<FileOpsNotice> notice;
    if (notices == Notices::kShow) notice.emplace(("Copying " + MarkedName(src_text)).c_str());
    Ref<PathName> src_path = ChildPath(source, name);
    Ref<PathName> dst_path = ChildPath(destination, name);
    DosDirectory dst_child;
    bool made = false;
    DosTreeEntry existing;
    const bool exists = dst_dir.Find(name, existing) == 0;
    if (exists && existing.is_directory) {
      // A copied directory merges into the one of its name: what only the destination
      // holds stays, and so do its permission bits.
      int error = (existing.data.attributes & kDosReadOnly) ? EACCES : 0;
      if (error == 0) error = dst_child.OpenChild(dst_dir, existing.data.host_name);
      if (error != 0) {
        ReportOpenForWriting(error, dst_text);
        return 1;
      }
    } else {
      if (exists) {
        // A file or link of its name makes way, into the trash when it is used.
        if (int error = ReplaceableError(&existing)) {
          ReportOpenForWriting(error, dst_text);
          return 1;
        }
        if (int error = dst_dir.PutAway(existing.data.host_name)) {
          if (TrashUsed()) {
            ReportNotTrashed(error, dst_text);
          } else {
            ReportOpenForWriting(error, dst_text);
          }
          return 1;
        }
      }
      int error = dst_dir.MakeDirectory(entry->data.host_name);
      if (error == 0) error = dst_child.OpenChild(dst_dir, entry->data.host_name);
      if (error != 0) {
        MReportErrorPartsI(error, "Unable to create destination directory\n", dst_text.c_str());
        return 1;
      }
      made = true;
    }
    DosDirectory src_child;
    if (int error = src_child.OpenChild(src_dir, entry->data.host_name)) {
      MReportErrorPartsI(error, "couldn't open for reading:", src_text.c_str());
      return 1;
    }
    int inner = 0;
    int result =
        CopyInI(src_child, src_path.get(), dst_child, dst_path.get(), "*.*", notices, inner);
    copied += inner;
    if (result != 0 && made) {
      // A failed copy takes back a directory it made and left empty.
      dst_child.Close();
      if (dst_dir.RemoveDirectory(entry->data.host_name) == 0) return 1;
      if (dst_child.OpenChild(dst_dir, entry->data.host_name) != 0) return 1;
    }
    // A new one, private while it was filled, now gets the source's permission bits.
    if (made) dst_child.SetPermissions(entry->data.mode & kPermissionBits);
    if (result != 0) return 1;
    ++copied;
  }
  return 0;
}

// Splits a full DOS text into its directory and its last name; false for a root.
bool SplitDosText(const std::string& text, std::string& directory, std::string& name) {
  size_t slash = text.rfind('\\');
  if (slash == std::string::npos || slash + 1 == text.size()) return false;
  directory = slash == 2 ? text.substr(0, 3) : text.substr(0, slash);
  name = text.substr(slash + 1);
  return true;
}

}  // namespace

int CopyFileI(std::string_view source, std::string_view destination) {
  std::string src_text = MFullPathPChar(source);
  std::string dst_text = MFullPathPChar(destination);
  std::string src_parent, src_name, dst_parent, dst_name;
  DosDirectory src_dir, dst_dir;
  DosTreeEntry entry;
  int error = SplitDosText(src_text, src_parent, src_name) ? 0 : EISDIR;
  if (error == 0) error = src_dir.Open(src_parent);
  if (error == 0) error = src_dir.Find(src_name, entry);
  if (error != 0) {
    MReportErrorPartsI(error, "couldn't open for reading:", src_text.c_str());
    return -1;
  }
  ResolvedPath resolved;
  error = SplitDosText(dst_text, dst_parent, dst_name) ? 0 : EISDIR;
  if (error == 0) error = ResolveDosPath(destination, resolved);
  if (error == 0) error = dst_dir.Open(dst_parent);
  if (error != 0) return ReportOpenForWriting(error, dst_text);
  DosTreeEntry existing;
  bool exists = dst_dir.Find(dst_name, existing) == 0;
  // A new entry of the source's name keeps the source's spelling.
  std::string host_name = exists                        ? existing.data.host_name
                          : dst_name == entry.data.name ? entry.data.host_name
                                                        : resolved.typed_name;
  return CopyFileEntryI(src_dir, entry.data.host_name, src_text, dst_dir, host_name,
                        exists ? &existing : nullptr, dst_text);
}

int MCopyEntriesI(PathName* source, PathName* destination, const char* mask, Notices notices,
                  FileDir* listing) {
  if (IsBlankI(mask)) return 1;
  std::optional<StoppableWork> stoppable;
  if (notices == Notices::kShow) stoppable.emplace("Stop copying?");
  int copied = 0;
  int result = 0;
  if (MFindArchiveI(source, nullptr, nullptr) != 0) {
    result = CopyArchiveEntriesI(source, destination, mask, copied);
  } else {
    DosDirectory src_dir, dst_dir;
    // A source that is not there fails quietly; one that cannot be read is reported.
    if (int error = src_dir.Open(source->DosText())) {
      if (error != ENOENT && error != ENOTDIR) {
        MReportErrorPartsI(error, "couldn't open for reading:", source->DosText().c_str());
      }
      return 1;
    }
    if (int error = dst_dir.Open(destination->DosText())) {
      return ReportOpenForWriting(error, destination->DosText()) != 0 ? 1 : 0;
    }
    if (int changed =
            CheckListedCopyI(listing, source, src_dir, destination, dst_dir, mask, notices)) {
      return changed;
    }
    result = CopyInI(src_dir, source, dst_dir, destination, mask, notices, copied);
  }
  if (FileDirRegistry* registry = FileDirRegistry::ProgramP()) {
    registry->MForgetPathV(destination);
  }
  if (result != 0) {
    if (notices == Notices::kShow && WorkStoppedI()) {
      std::string text = "Copy stopped.\n\n" + GroupedNumberText(copied) +
                         " entries copied. Nothing is left of the one being copied.";
      ShowFileOpsMessageI(text.c_str());
    }
    return 1;
  }
  if (copied == 0 && std::string_view(mask) != "*.*") {
    if (notices == Notices::kShow) {
      std::string text = "No files to copy in " + destination->DosText();
      ShowFileOpsMessageI(text.c_str());
    }
    return 1;
  }
  return 0;
}
