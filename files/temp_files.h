#pragma once

#include <cstdint>
#include <string>

#include "core/package.h"
#include "core/ref.h"
#include "files/local_file.h"

// The temporary directory: a DOS name "X:\QIMTMP.$$$" on the fixed drive with the most
// free space, which leads to the run's private host directory. Its package also stands
// for the file services as a whole: while it is built, running out of file handles
// discards cache entries (closing cached files), and its tear-down empties the cache,
// then removes the directory with all that is left in it.
class TempDirPackage : public Package {
 public:
  TempDirPackage();
  ~TempDirPackage();
  static TempDirPackage& Program();

  // The directory's DOS text, chosen on first use and then kept while its drive exists.
  const char* MGetTempDirPChar();
  // Makes the host directory (once) and gives it the DOS name. 0, or non-zero after the
  // report "making subdirectory".
  int MEnsureDirectoryI();

 private:
  std::string dos_text_;
};

// The temporary files "TMP1.$$$", "TMP2.$$$", ... in the temporary directory. The count
// only grows, so no name comes twice in a run.
class TempFilePackage : public Package {
 public:
  TempFilePackage();
  ~TempFilePackage();
  static TempFilePackage& Program();

  // A fresh temporary file name, deleted from disk when its LocalFile goes; null when the
  // directory cannot be made (reported; the next call tries again).
  Ref<LocalFile> MMakeTempULocalFile();

 private:
  std::uint32_t counter_ = 0;
};

const char* MGetTempDirPChar();
Ref<LocalFile> MMakeTempULocalFile();
