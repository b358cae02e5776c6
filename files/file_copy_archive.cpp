/*
 * Extracts members of a directory inside an archive into a destination directory by running the
 * archive type's extract command. ExtractMembersI finds the archive and its type, makes a local
 * copy of the archive's DATA, and joins each name to the member directory through UpperName. The
 * members then go to the archiver either all at once in a temporary list file or in batches of
 * command-line arguments kept within a byte budget. Each run starts in the destination directory
 * and writes its output to a temporary file. CopyArchiveEntriesI lists the entries the mask
 * selects and hands their names to ExtractMembersI.
 */
#include <cerrno>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/hash_package.h"
#include "core/list.h"
#include "core/ref.h"
#include "files/archive_type.h"
#include "files/dir_reader.h"
#include "files/file_copy.h"
#include "files/local_file.h"
#include "files/program_runner.h"
#include "files/temp_files.h"
#include "listing/file_entry.h"
#include "paths/path_name.h"
#include "platform/dos_file.h"
#include "platform/dos_names.h"

namespace {

// Splits on single spaces and drops empty words, so "x  -e y" gives "x", "-e", "y".
std::vector<std::string> SplitWords(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = text;; ++p) {
    if (*p == ' ' || *p == '\0') {
      // The clear after the move matters because a moved-from string is not guaranteed to be
      // empty.
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      if (*p == '\0') break;
    } else {
      word += *p;
    }
  }
  return words;
}

// Writes the member paths, one a line, to a new temporary file. 0, or non-zero after the
// report "list file ofstream".
int WriteListFile(LocalFile* file, const std::vector<std::string>& members) {
  std::string text;
  for (const std::string& member : members) text += member + "\n";
  int handle = -1;
  int error = DosCreate(file->path_text(), DosCreateMode::kTruncate, 0600, handle);
  if (error == 0) {
    size_t done = 0;
    error = DosWrite(handle, text.data(), text.size(), done);
    // The handle is closed even when the write failed, and a write error takes precedence over a
    // close error.
    int closed = DosClose(handle);
    if (error == 0) error = closed;
  }
  if (error != 0) {
    MReportErrorI("list file ofstream", error);
    return 1;
  }
  return 0;
}

}  // namespace

int ExtractMembersI(PathName* source, const std::vector<std::string>& names, PathName* destination,
                    int& copied, size_t argument_bytes) {
  PathName* archive = nullptr;
  std::string member_dir;
  if (MFindArchiveI(source, &archive, &member_dir) == 0) return 1;
  ArchiveType* type = MFindPArchiveType(archive->tag_text());
  if (type == nullptr) return 1;
  const ArchiveTypeRow& row = type->row();

  Ref<PathName> data = archive->WithTagU("DATA");
  Ref<LocalFile> local = MRealizeULocalFile(data.get(), 0);
  if (!local) return 1;
  Ref<LocalFile> output = MMakeTempULocalFile();
  if (!output) return 1;

  std::vector<std::string> members;
  members.reserve(names.size());
  for (const std::string& name : names) {
    // With an empty member directory the name is used bare; otherwise "SUB" and "a.txt" give
    // "SUB\\a.txt" before UpperName.
    members.push_back(UpperName(member_dir.empty() ? name : member_dir + "\\" + name));
  }

  std::string working_directory = destination->DosText();
  size_t next = 0;
  std::vector<Ref<LocalFile>> list_files;  // deleted when the copy ends
  for (;;) {
    // The command is rebuilt on each pass because the previous pass appended its members to it.
    std::vector<std::string> command = SplitWords(row.extract_command);
    command.push_back(local->path_text());
    size_t first = next;
    if (row.list_file_prefix != nullptr) {
      // With a list file there is a single run. On the next pass next equals the member count, so
      // the loop ends, and with no names at all it ends before any run.
      if (next == members.size()) break;
      Ref<LocalFile> list = MMakeTempULocalFile();
      if (!list) return 1;
      std::vector<std::string> batch(members.begin() + static_cast<long>(next), members.end());
      if (WriteListFile(list.get(), batch) != 0) return 1;
      std::string prefix = row.list_file_prefix;
      size_t start = prefix.find_first_not_of(' ');
      // Leading spaces are stripped, so " @" becomes "@"; a prefix of only spaces leaves the list
      // path with nothing in front of it.
      prefix = start == std::string::npos ? std::string() : prefix.substr(start);
      command.push_back(prefix + list->path_text());
      list_files.push_back(std::move(list));
      next = members.size();
    } else {
      // As many members as fit; one that does not starts the next batch.
      size_t bytes = 0;
      while (next < members.size()) {
        size_t more = members[next].size() + 1;
        // The first member of a batch always goes in, even when it exceeds the budget. With a
        // budget of 10 and three 4-character names (5 bytes each), two fit and the third starts
        // the next batch.
        if (next > first && bytes + more > argument_bytes) break;
        bytes += more;
        command.push_back(members[next++]);
      }
      // An empty batch means every member has been sent.
      if (next == first) break;
    }
    int code = 0;
    int status = MRunShowI(&command, output.get(), working_directory.c_str(), row.swap, code);
    // An archiver that ran but failed (an unknown member, a damaged archive) copied
    // nothing that can be counted on.
    if (status != kRunStarted || code != 0) return 1;
    // Only members of successful runs are counted; an early return leaves the counts of earlier
    // runs in place.
    copied += static_cast<int>(next - first);
  }
  return 0;
}

int CopyArchiveEntriesI(PathName* source, PathName* destination, const char* mask, int& copied) {
  Ref<HashItem> read = MReadEntriesUList(source, 0, mask);
  // An empty listing counts as failure.
  if (IsEmptyItem(read.get())) return 1;
  // A directory asked for comes out with all it holds.
  std::vector<std::string> names;
  ListWalk walk(static_cast<List*>(read.get()));
  while (HashItem* item = walk.NextP()) {
    auto* entry = static_cast<FileEntry*>(item);
    if (entry->name() != nullptr) names.emplace_back(entry->name());
  }
  // The listing is released before the archiver runs, since only the copied names are needed.
  read.Reset();
  return ExtractMembersI(source, names, destination, copied);
}
