#include "files/open_file.h"

#include "core/errors.h"
#include "core/memo.h"
#include "paths/path_name.h"
#include "platform/dos_file.h"
#include "platform/handle_recycling.h"

namespace {

FileLineToolFn file_line_tool = nullptr;

// The cache path -> OpenFile.
const MemoTable& OpenFileTable() {
  static const MemoTable table;
  return table;
}

// True while the file on disk is the one opened, with the size and times it had. A file
// stamped within a clock tick of a change may change again unseen: it counts as changed.
bool StillCurrent(OpenFile* open) {
  if (!open->stamp().settled) return false;
  DosFileStamp now;
  if (DosGetFileStamp(open->file()->path_text(), now) != 0) return false;
  return now.SameAs(open->stamp());
}

}  // namespace

OpenFile::OpenFile(int handle, std::int64_t size, LocalFile* file, const DosFileStamp& stamp)
    : handle_(handle), size_(size), file_(ShareRef(file)), stamp_(stamp) {}

OpenFile::~OpenFile() {
  DosClose(handle_);
}

NonnullRef<Tool> OpenFile::MMakeToolUTool(Ref<Tool> tool) {
  if (file_line_tool == nullptr) FatalError("Package not ready!\n");
  return file_line_tool(this, std::move(tool));
}

void SetFileLineTool(FileLineToolFn make) {
  file_line_tool = make;
}

int OpenFile::MWriteI(const void* bytes, std::size_t size) {
  std::size_t done = 0;
  return DosWrite(handle_, bytes, size, done);
}

Ref<OpenFile> OpenLocalUOpenFile(LocalFile* file, int create) {
  const char* path = file->path_text();
  // The stamp comes first, so that a change while the file is opened shows as a later one.
  DosFileStamp stamp;
  if (create != 0 || DosGetFileStamp(path, stamp) != 0) stamp.settled = false;
  int handle = -1;
  // The platform recycles cached handles (discarding cache entries) for as long as that
  // frees one; a shortage left over means the cache has nothing more to give.
  int error = create != 0 ? DosCreate(path, DosCreateMode::kTruncate, 0666, handle)
                          : DosOpen(path, DosOpenMode::kRead, handle);
  if (error != 0) {
    MReportErrorI(IsHandleShortage(error) ? "open() handle recycling" : "open()", error);
    return nullptr;
  }
  std::int64_t size = 0;
  if (create == 0 && DosSeek(handle, 0, DosSeekFrom::kEnd, size) != 0) size = 0;
  return AdoptRef(new OpenFile(handle, size, file, stamp));
}

Ref<OpenFile> MOpenUOpenFile(PathName* path, int refresh) {
  MemoHandle handle(OpenFileTable(), ShareRef<HashItem>(path));
  if (refresh != 0) {
    handle.MStoreV(nullptr);
    (void)MRealizeULocalFile(path, 1);
    return nullptr;
  }
  Ref<OpenFile> cached = StaticRefCast<OpenFile>(handle.MGetUHashItem());
  // The path may now be realised as another file (an archive changed: a new listing).
  Ref<LocalFile> local = MRealizeULocalFile(path, 0);
  if (cached) {
    if (cached->file() == local.get() && StillCurrent(cached.get())) return cached;
    // Changed on disk: its blocks are stale too. They stay with the old OpenFile, which
    // nothing will ask for again.
    handle.MStoreV(nullptr);
  }
  if (!local) return nullptr;
  Ref<OpenFile> opened = OpenLocalUOpenFile(local.get(), 0);
  if (!opened) return nullptr;
  handle.MStoreV(std::move(opened));
  return StaticRefCast<OpenFile>(handle.MGetAndTouchUHashItem());
}

Ref<OpenFile> MCreateUOpenFile(LocalFile* file) {
  return OpenLocalUOpenFile(file, 1);
}
