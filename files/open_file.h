#pragma once

#include <cstddef>
#include <cstdint>

#include "core/item.h"
#include "core/ref.h"
#include "files/local_file.h"
#include "platform/block_reading.h"

class OpenFile;
class PathName;

// Makes the tool a file gets as a collection: the line tool over its text lines with the
// element tool. The browse layer's, installed at start-up; asking an open file for its
// tool before that is fatal.
using FileLineToolFn = NonnullRef<Tool> (*)(OpenFile* file, Ref<Tool> tool);
void SetFileLineTool(FileLineToolFn make);

// An open handle on a LocalFile, with the file's size taken when it was opened. Cached
// per path, so that a file stays open across many reads; destroying it closes the handle.
// As a collection it is the sequence of its text lines.
class OpenFile : public HashItem {
 public:
  ~OpenFile() override;

  // The line tool over this file with the element tool (taken over), as the installed
  // maker (SetFileLineTool) makes it.
  NonnullRef<Tool> MMakeToolUTool(Ref<Tool> tool) override;

  int handle() const { return handle_; }
  std::int64_t size() const { return size_; }
  LocalFile* file() const { return file_.get(); }
  // The file as it was when opened.
  const DosFileStamp& stamp() const { return stamp_; }

  // Writes all the bytes at the handle's position: 0, or an errno.
  int MWriteI(const void* bytes, std::size_t size);

 private:
  friend Ref<OpenFile> OpenLocalUOpenFile(LocalFile* file, int create);
  OpenFile(int handle, std::int64_t size, LocalFile* file, const DosFileStamp& stamp);

  int handle_;
  std::int64_t size_;
  Ref<LocalFile> file_;
  DosFileStamp stamp_;
};

// With refresh 0: the cached open file of the path while the file on disk is unchanged;
// otherwise the path is realised, opened read-only and cached. With refresh 1: the cached
// open file and the cached realised file of the path are forgotten, so that the next
// request realises the path again; the result is then null. Null also after a report
// ("open()", or "open() handle recycling" when no handle can be freed).
Ref<OpenFile> MOpenUOpenFile(PathName* path, int refresh);

// Creates (or empties) the file and opens it for reading and writing; its size is 0.
// Not cached. Null after a report.
Ref<OpenFile> MCreateUOpenFile(LocalFile* file);

// Opens a LocalFile read-only (create 0) or creates it (create 1), recycling cached
// handles when the process has none left. Not cached. Null after a report.
Ref<OpenFile> OpenLocalUOpenFile(LocalFile* file, int create);
