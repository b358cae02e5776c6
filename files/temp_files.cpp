#include "files/temp_files.h"

#include "core/errors.h"
#include "core/lru_heap.h"
#include "files/local_file.h"
#include "platform/dos_drives.h"
#include "platform/handle_recycling.h"
#include "platform/temp_dir.h"

namespace {

TempDirPackage* program_temp_dir = nullptr;
TempFilePackage* program_temp_files = nullptr;

// Out of handles: the least recently used cache entry goes; releasing a cached file or
// block closes a handle once nothing else holds it.
bool DiscardCacheEntry() {
  return LRUHeap::Program().MDiscardOneI() != 0;
}

// The fixed drive with the most free bytes, the earlier letter on a tie; C when none.
char ChooseTempDrive() {
  char best = 0;
  uint64_t best_free = 0;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    if (!DosDriveExists(drive) || DosDriveIsRemovable(drive)) continue;
    uint64_t free_bytes = 0;
    if (DosFreeSpace(drive, free_bytes) != 0) continue;
    if (best == 0 || free_bytes > best_free) {
      best = drive;
      best_free = free_bytes;
    }
  }
  return best != 0 ? best : 'C';
}

}  // namespace

TempDirPackage::TempDirPackage() {
  program_temp_dir = this;
  SetHandleRecycler(DiscardCacheEntry);
  AddFatalHook(RemoveRunTempDir);
}

TempDirPackage::~TempDirPackage() {
  // Every temporary file still held only by the cache goes first.
  LRUHeap::Program().MDiscardAllV();
  SetHandleRecycler(nullptr);
  if (!dos_text_.empty() && DosTempDirectory() == dos_text_) SetDosTempDirectory("", "");
  RemoveRunTempDir();
  RemoveFatalHook(RemoveRunTempDir);
  if (program_temp_dir == this) program_temp_dir = nullptr;
}

TempDirPackage& TempDirPackage::Program() {
  if (program_temp_dir == nullptr) FatalError("Package not ready!\n");
  return *program_temp_dir;
}

const char* TempDirPackage::MGetTempDirPChar() {
  if (dos_text_.empty() || !DosDriveExists(dos_text_[0])) {
    dos_text_ = std::string(1, ChooseTempDrive()) + ":\\QIMTMP.$$$";
  }
  return dos_text_.c_str();
}

int TempDirPackage::MEnsureDirectoryI() {
  const char* dos_text = MGetTempDirPChar();
  // The directory is new and private to this run, so nothing of an earlier run or of
  // another user can be in it: there is nothing to clear first.
  int error = MakeRunTempDir();
  // The mapping may be missing, stale, or a parent process's: it must lead to this run's.
  if (error == 0 &&
      (DosTempDirectory() != dos_text || DosTempHostDirectory() != RunTempDirPath())) {
    error = SetDosTempDirectory(dos_text, RunTempDirPath());
  }
  if (error != 0) {
    MReportErrorPartsI(error, "making subdirectory", dos_text);
    return 1;
  }
  return 0;
}

TempFilePackage::TempFilePackage() {
  TempDirPackage::Program().MCheckReadyV();
  program_temp_files = this;
}

TempFilePackage::~TempFilePackage() {
  if (program_temp_files == this) program_temp_files = nullptr;
}

TempFilePackage& TempFilePackage::Program() {
  if (program_temp_files == nullptr) FatalError("Package not ready!\n");
  return *program_temp_files;
}

Ref<LocalFile> TempFilePackage::MMakeTempULocalFile() {
  TempDirPackage& dir = TempDirPackage::Program();
  if (dir.MEnsureDirectoryI() != 0) return nullptr;
  std::string prefix = std::string(dir.MGetTempDirPChar()) + "\\TMP";
  for (;;) {
    std::string path = prefix + std::to_string(++counter_) + ".$$$";
    bool made = false;
    NonnullRef<LocalFile> file = LocalFile::MakeU(path, 1, made);
    // A file that is not new is still in use: its name is passed over.
    if (made) return file;
  }
}

const char* MGetTempDirPChar() {
  return TempDirPackage::Program().MGetTempDirPChar();
}

Ref<LocalFile> MMakeTempULocalFile() {
  return TempFilePackage::Program().MMakeTempULocalFile();
}
