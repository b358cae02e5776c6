/*
 * Makes one LocalFile per path text, interning candidates so that a second request returns the
 * first object, and deletes a temporary file from the run's private directory when its object is
 * destroyed. Paths are realised into files through a replaceable function; the default caches an
 * ordinary file per path in LocalizedFileTable.
 */
#include "files/local_file.h"

#include <ostream>
#include <string>

#include "core/hash_package.h"
#include "paths/path_name.h"
#include "platform/temp_dir.h"

namespace {

Ref<LocalFile> DefaultLocalizeU(PathName* path, int forget) {
  MemoHandle handle(LocalizedFileTable(), ShareRef<HashItem>(path));
  // Forgetting stores null for the path and returns null, so the next request makes the file
  // again.
  if (forget != 0) {
    handle.MStoreV(nullptr);
    return nullptr;
  }
  if (Ref<HashItem> cached = handle.MGetUHashItem())
    return StaticRefCast<LocalFile>(std::move(cached));
  // The default asks for delete flag 0: it never makes a temporary file.
  handle.MStoreV(MMakeULocalFile(path));
  return StaticRefCast<LocalFile>(handle.MGetAndTouchUHashItem());
}

LocalizeFn installed_localizer = DefaultLocalizeU;

}  // namespace

LocalFile::LocalFile(Ref<StringItem> path, int delete_on_release)
    : path_(std::move(path)),
      delete_on_release_(static_cast<std::int16_t>(delete_on_release != 0)) {}

LocalFile::~LocalFile() {
  ForgetInternedV(this);
  if (delete_on_release_ != 0) {
    // Temporary files live only in the run's private directory: remove the entry there by
    // name, never through the DOS path, which may lead elsewhere once the directory is gone.
    std::string_view text(path_->text(), static_cast<size_t>(path_->length()));
    // With no backslash, rfind gives npos and npos + 1 wraps to 0, so the whole text is the name.
    std::string name(text.substr(text.rfind('\\') + 1));
    RemoveRunTempFile(name.c_str());
  }
}

NonnullRef<LocalFile> LocalFile::MakeU(std::string_view path, int delete_on_release) {
  bool made = false;
  return MakeU(path, delete_on_release, made);
}

NonnullRef<LocalFile> LocalFile::MakeU(std::string_view path, int delete_on_release, bool& made) {
  NonnullRef<StringItem> text =
      StringItem::MakeInternedU(path.data(), static_cast<std::int32_t>(path.size()));
  const std::uint32_t key = HashKeyItem(text.get());
  auto* candidate = new LocalFile(std::move(text), delete_on_release);
  // The candidate is destroyed when an equal object exists; it must not delete the file.
  candidate->delete_on_release_ = 0;
  NonnullRef<LocalFile> file = InternU(AdoptNonnullRef(candidate), key);
  made = file.get() == candidate;
  // Only a new object gets the requested flag; an existing one keeps its own, whatever this call
  // asked.
  if (made) file->delete_on_release_ = static_cast<std::int16_t>(delete_on_release != 0);
  return file;
}

UnequalFn LocalFile::MGetUnequalPFI() {
  return UnequalI;
}

int LocalFile::UnequalI(Item* a, Item* b) {
  // Compared by the address of the path strings, not by their text.
  return static_cast<LocalFile*>(a)->path_.get() != static_cast<LocalFile*>(b)->path_.get();
}

void LocalFile::MOutToV(std::ostream* out) {
  *out << path_text();
}

NonnullRef<LocalFile> MMakeULocalFile(PathName* path) {
  return LocalFile::MakeU(path->DosText(), 0);
}

void SetLocalizer(LocalizeFn localize) {
  installed_localizer = localize != nullptr ? localize : DefaultLocalizeU;
}

Ref<LocalFile> MRealizeULocalFile(PathName* path, int forget) {
  return installed_localizer(path, forget);
}

const MemoTable& LocalizedFileTable() {
  static const MemoTable table;
  return table;
}
