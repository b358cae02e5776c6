#include "files/archive_localizer.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/hash_package.h"
#include "core/memo.h"
#include "core/ref.h"
#include "files/archive_type.h"
#include "files/local_file.h"
#include "files/program_runner.h"
#include "files/temp_files.h"
#include "paths/path_name.h"
#include "platform/block_reading.h"
#include "platform/dos_file.h"
#include "platform/dos_find.h"

namespace {

// What a listing or an extracted member was made from: the archive file the archiver
// read, and how that file was just before. The result stays good while both hold.
class ArchiveSource : public HashItem {
 public:
  ArchiveSource(LocalFile* file, const DosFileStamp& stamp)
      : file_(ShareRef(file)), stamp_(stamp) {}

  LocalFile* file() const { return file_.get(); }
  const DosFileStamp& stamp() const { return stamp_; }
  // The archiver that listed the archive ended with an error: it could read only part.
  bool failed() const { return failed_; }
  void MarkFailedV() { failed_ = true; }

 private:
  Ref<LocalFile> file_;
  DosFileStamp stamp_;
  bool failed_ = false;
};

// The cache path -> ArchiveSource, beside the cache of realised files.
const MemoTable& SourceTable() {
  static const MemoTable table;
  return table;
}

void RememberSourceV(PathName* path, LocalFile* archive_file, const DosFileStamp& stamp) {
  MemoHandle handle(SourceTable(), ShareRef<HashItem>(path));
  handle.MStoreV(AdoptRef<HashItem>(new ArchiveSource(archive_file, stamp)));
  // Touched, the entry joins the cache.
  (void)handle.MGetAndTouchUHashItem();
}

Ref<ArchiveSource> FindSourceU(PathName* path) {
  MemoHandle handle(SourceTable(), ShareRef<HashItem>(path));
  return StaticRefCast<ArchiveSource>(handle.MGetUHashItem(MemoHandle::Touch::kNoTouch));
}

void ForgetSourceV(PathName* path) {
  MemoHandle handle(SourceTable(), ShareRef<HashItem>(path));
  handle.MStoreV(nullptr);
}

// True while a realised path may be used as it is: an ordinary file always; a result of
// an archiver while its archive file is still the one read, unchanged.
bool StillCurrentI(PathName* path) {
  PathName* archive = nullptr;
  if (MFindArchiveI(path, &archive, nullptr) == 0) return true;
  Ref<HashItem> found;
  {
    MemoHandle handle(SourceTable(), ShareRef<HashItem>(path));
    found = handle.MGetUHashItem();
  }
  if (!found) return false;
  auto* source = static_cast<ArchiveSource*>(found.get());
  if (!source->stamp().settled) return false;
  Ref<PathName> data_path = archive->WithTagU("DATA");
  Ref<LocalFile> archive_file = MLocalizeULocalFile(data_path.get(), 0);
  if (archive_file.get() != source->file()) return false;
  DosFileStamp now;
  return DosGetFileStamp(archive_file->path_text(), now) == 0 && now.SameAs(source->stamp());
}

// The blank-separated words of a command text of the archive table.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t pos = 0;
  for (;;) {
    pos = text.find_first_not_of(' ', pos);
    if (pos == std::string_view::npos) return words;
    size_t end = text.find(' ', pos);
    words.emplace_back(text.substr(pos, end == std::string_view::npos ? end : end - pos));
    pos = end;
  }
}

// Writes the member path and a line feed into a new list file: 0, or 1 after the report.
int WriteListFileI(LocalFile* list, const std::string& member) {
  int handle = -1;
  if (int error = DosCreate(list->path_text(), DosCreateMode::kTruncate, 0600, handle)) {
    MReportErrorI("list file open", error);
    return 1;
  }
  std::string text = member + "\n";
  size_t done = 0;
  int error = DosWrite(handle, text.data(), text.size(), done);
  int close_error = DosClose(handle);
  if (error == 0) error = close_error;
  if (error != 0) {
    MReportErrorI("list file ofstream", error);
    return 1;
  }
  return 0;
}

// Lists the archive into a new temporary file. The listing is the result whatever the
// archiver returned: a failing archiver's output has been shown already, and the source
// remembers that the listing holds only what it read before it failed.
Ref<LocalFile> ListU(const ArchiveTypeRow& row, LocalFile* archive_file, LocalFile* output,
                     PathName* path) {
  std::vector<std::string> command = Words(row.list_command);
  command.emplace_back(archive_file->path_text());
  int code = 0;
  if (MRunShowI(&command, output, nullptr, row.swap, code) != kRunStarted) return nullptr;
  if (code != 0) {
    if (Ref<ArchiveSource> source = FindSourceU(path)) source->MarkFailedV();
  }
  return ShareRef(output);
}

// The file an archiver wrote for a member into its own empty directory: the member's
// name, or, when the archiver gave it the member's real name that the listing spells
// differently (an .ARC name with blanks), the one file there.
std::string ExtractedPath(const std::string& directory, std::string_view name) {
  std::string expected = directory + "\\" + std::string(name);
  DosFindData data;
  if (DosLookUp(expected, data) != ENOENT) return expected;
  DosFind find;
  if (find.Start(directory, "*", 0) != 0 || !find.Next(data)) return expected;
  DosFindData another;
  return find.Next(another) ? expected : directory + "\\" + data.name;
}

// Extracts one member into a new temporary file.
Ref<LocalFile> ExtractU(const ArchiveTypeRow& row, LocalFile* archive_file, LocalFile* output,
                        PathName* path, const std::string& member) {
  std::vector<std::string> command = Words(row.extract_command);
  command.emplace_back(archive_file->path_text());
  Ref<LocalFile> list;
  if (row.list_file_prefix != nullptr) {
    list = MMakeTempULocalFile();
    if (!list || WriteListFileI(list.get(), member) != 0) return nullptr;
    command.push_back(Words(row.list_file_prefix).at(0) + list->path_text());
  } else {
    command.push_back(member);
  }
  Ref<LocalFile> result = MMakeTempULocalFile();
  if (!result) return nullptr;
  // Each member is extracted into an empty directory of its own: the archive names the
  // file written there, and no name may reach the other temporary files.
  std::string result_path = result->path_text();
  std::string directory = result_path.substr(0, result_path.rfind('.')) + ".DIR";
  if (int error = DosMakeDirectory(directory)) {
    MReportErrorPartsI(error, "making subdirectory", directory.c_str());
    return nullptr;
  }
  Ref<LocalFile> realised;
  if (MRunShowI(&command, output, directory.c_str(), row.swap) == kRunStarted) {
    std::string extracted = ExtractedPath(directory, path->name_text());
    DosFindData data;
    // A member that is a link was made as one: its target is no member's bytes to show.
    if (DosLookUp(extracted, data) == 0 && data.is_symlink) {
      (void)DosDelete(extracted);
      MReportErrorPartsI(EOPNOTSUPP, "couldn't open for reading:", path->DisplayText().c_str());
    } else if (int error = DosRename(extracted, result_path)) {
      MReportErrorPartsI(error, "rename(),\n", extracted.c_str(), result_path.c_str());
    } else {
      realised = std::move(result);
    }
  }
  // Anything else the archiver left goes with the temporary directory at the end.
  DosRemoveDirectory(directory);
  return realised;
}

Ref<LocalFile> RealiseU(PathName* path) {
  PathName* archive = nullptr;
  std::string member;
  // Tags that are no archive extension ("DATA", ".TXT") never make a component an
  // archive, so the path's own tag needs no clearing for this search.
  if (MFindArchiveI(path, &archive, &member) == 0) return MMakeULocalFile(path);
  const ArchiveTypeRow& row = MFindPArchiveType(archive->tag_text())->row();
  Ref<LocalFile> output = MMakeTempULocalFile();
  Ref<PathName> data_path = archive->WithTagU("DATA");
  Ref<LocalFile> archive_file = MLocalizeULocalFile(data_path.get(), 0);
  if (!output || !archive_file) return nullptr;
  // Taken before the archiver runs, so that a change while it reads shows as a later one.
  DosFileStamp stamp;
  if (DosGetFileStamp(archive_file->path_text(), stamp) != 0) stamp.settled = false;
  RememberSourceV(path, archive_file.get(), stamp);
  // The archive itself is listed. Every path below it is a member, one without an
  // extension too: it is extracted, since whoever opens it wants its bytes.
  if (member.empty()) return ListU(row, archive_file.get(), output.get(), path);
  return ExtractU(row, archive_file.get(), output.get(), path, member);
}

}  // namespace

int MListingFailedI(PathName* archive) {
  Ref<ArchiveSource> source = FindSourceU(archive);
  return source && source->failed() ? 1 : 0;
}

Ref<LocalFile> MLocalizeULocalFile(PathName* path, int forget) {
  MemoHandle handle(LocalizedFileTable(), ShareRef<HashItem>(path));
  if (forget != 0) {
    handle.MStoreV(nullptr);
    ForgetSourceV(path);
    return nullptr;
  }
  if (Ref<HashItem> cached = handle.MGetUHashItem()) {
    if (StillCurrentI(path)) {
      if (IsEmptyItem(cached.get())) return nullptr;
      return StaticRefCast<LocalFile>(std::move(cached));
    }
    // The archive changed since: list or extract again.
    handle.MStoreV(nullptr);
  }
  Ref<HashItem> realised = RealiseU(path);
  // None is remembered too: the archiver is not asked again until the entry goes.
  handle.MStoreV(realised ? std::move(realised) : Ref<HashItem>(EmptyUHashItem()));
  Ref<HashItem> stored = handle.MGetAndTouchUHashItem();
  if (IsEmptyItem(stored.get())) return nullptr;
  return StaticRefCast<LocalFile>(std::move(stored));
}
