#pragma once

#include <cstdint>
#include <string_view>

#include "core/item.h"
#include "core/memo.h"
#include "core/ref.h"
#include "core/string_item.h"

class PathName;

// A file named by its full DOS path, one object per path: two requests for the same
// path give the same object. A temporary file is deleted from disk when its object goes.
class LocalFile : public HashItem {
 public:
  // The interned file of the path. A new object gets the delete flag; an object that
  // already exists for the path is returned as it is.
  static NonnullRef<LocalFile> MakeU(std::string_view path, int delete_on_release);
  // The same, also telling whether the object is new.
  static NonnullRef<LocalFile> MakeU(std::string_view path, int delete_on_release, bool& made);

  ~LocalFile() override;

  UnequalFn MGetUnequalPFI() override;
  // The path.
  void MOutToV(std::ostream* out) override;

  StringItem* path() const { return path_.get(); }
  const char* path_text() const { return path_->text(); }
  int delete_on_release() const { return delete_on_release_; }

  static int UnequalI(Item* a, Item* b);

 private:
  LocalFile(Ref<StringItem> path, int delete_on_release);

  Ref<StringItem> path_;
  std::int16_t delete_on_release_;
};

// The ordinary (not deleted) file of a path's full text.
NonnullRef<LocalFile> MMakeULocalFile(PathName* path);

// Realising a path into the file actually to read: for an ordinary path the path itself,
// for a place inside an archive a temporary file made by running the archiver. The archive
// code installs its realisation here; without one every path is an ordinary file. Either
// way the result (or none) is cached per path in LocalizedFileTable().
// With forget set, the cached file is dropped and none is returned.
using LocalizeFn = Ref<LocalFile> (*)(PathName* path, int forget);
// Null restores the default.
void SetLocalizer(LocalizeFn localize);
// Realises through the installed function; null when there is none.
Ref<LocalFile> MRealizeULocalFile(PathName* path, int forget);
// The cache path -> LocalFile.
const MemoTable& LocalizedFileTable();
