/*
 * Builds and compares the two items a listing is made of: FileVersion, one dated and sized version
 * of a name with the list of paths that hold it, and FileEntry, a name with its versions. A
 * FileVersion may carry extras in the same heap block right after itself: a time too wide for the
 * inline field, the host spelling and link target as zero-terminated texts padded to eight bytes,
 * then one EntryIdentity per path. Flag bits record which extras are present, and readers
 * recompute their offsets from those flags. A FileEntry holds a single version directly or a list
 * of several, and keeps its name text after itself. Versions sort newest first, either exactly or
 * to the minute, and entries sort by kind, then by name.
 */
#include "listing/file_entry.h"

#include <cstring>
#include <ostream>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/hash_package.h"
#include "core/heap.h"
#include "listing/version_rules.h"
#include "paths/list_spec.h"
#include "paths/path_name.h"
#include "platform/dos_time.h"

namespace {
// FNV-1a, 64 bits: enough that two names or times of one inode never share a fingerprint.
constexpr std::uint64_t kFnvBasis = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

// Folds each byte into the running hash, so calls chain: the result of one call is the starting
// hash of the next.
std::uint64_t Fnv(std::uint64_t hash, const void* bytes, size_t size) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * kFnvPrime;
  return hash;
}
}  // namespace

EntryIdentity EntryIdentity::Of(std::uint64_t device, std::uint64_t inode,
                                std::string_view host_name, std::int64_t mtime_sec,
                                std::int64_t mtime_nsec, bool is_directory) {
  std::uint64_t fingerprint = Fnv(kFnvBasis, host_name.data(), host_name.size());
  // A directory's fingerprint covers only its host name, so its changing times leave the
  // fingerprint as it was.
  if (!is_directory) {
    // The name's end is marked, so that no name and time run into one another.
    const unsigned char end = 0;
    fingerprint = Fnv(fingerprint, &end, 1);
    fingerprint = Fnv(fingerprint, &mtime_sec, sizeof mtime_sec);
    fingerprint = Fnv(fingerprint, &mtime_nsec, sizeof mtime_nsec);
  }
  return {device, inode, fingerprint};
}

// A null path list is replaced by the shared empty list, so paths_ is never null.
FileVersion::FileVersion(std::uint16_t date, std::uint16_t time, std::int64_t size,
                         std::uint8_t attribute, Ref<List> paths)
    : paths_(paths ? std::move(paths) : Ref<List>(List::EmptyU())),
      date_(date),
      time_(time),
      size_(size),
      attribute_(attribute) {}

FileVersion::~FileVersion() {
  ForgetInternedV(this);
}

// Each stored text counts with its terminating zero, and the sum is rounded up to a multiple of 8
// so the identities placed after the texts start aligned; an own spelling of 10 characters gives
// 11, rounded to 16.
size_t FileVersion::TextBytes(const Tail& tail) {
  size_t bytes = 0;
  if (tail.flags & kOwnSpelling) bytes += tail.spelling.size() + 1;
  if (tail.flags & kLink) bytes += tail.link_target.size() + 1;
  return (bytes + 7) & ~size_t{7};
}

FileVersion::Tail FileVersion::TailOf(const HostSpelling& spelling) {
  Tail tail;
  // Nothing is stored when the host name is empty or equals the DOS name. When it is the DOS name
  // with only A to Z lowered, a flag is enough; any other spelling is kept whole. With DOS name
  // "README.TXT", host "readme.txt" sets kLowerSpelling, while "ReadMe.txt" sets kOwnSpelling.
  if (!spelling.host_name.empty() && spelling.host_name != spelling.dos_name) {
    bool lower = spelling.host_name.size() == spelling.dos_name.size();
    for (size_t i = 0; lower && i < spelling.dos_name.size(); ++i) {
      const char c = spelling.dos_name[i];
      const char l = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      lower = spelling.host_name[i] == l;
    }
    if (lower) {
      tail.flags |= kLowerSpelling;
    } else {
      tail.flags |= kOwnSpelling;
      tail.spelling = spelling.host_name;
    }
  }
  if (spelling.is_link) {
    tail.flags |= kLink;
    tail.link_target = spelling.link_target;
  }
  return tail;
}

// Reads the texts back in the order NewU wrote them: the own spelling first, then the link target,
// each ending at its zero byte.
FileVersion::Tail FileVersion::TailOf() const {
  Tail tail;
  tail.flags = flags_ & kTailFlags;
  const char* text = TextsP();
  if (flags_ & kOwnSpelling) {
    tail.spelling = text;
    text += tail.spelling.size() + 1;
  }
  if (flags_ & kLink) tail.link_target = text;
  return tail;
}

const EntryIdentity* FileVersion::identities() const {
  if ((flags_ & kIdentified) == 0) return nullptr;
  // The identities follow the padded texts, so the text size is derived again from the stored
  // texts.
  const size_t texts = (flags_ & (kOwnSpelling | kLink)) ? TextBytes(TailOf()) : 0;
  return reinterpret_cast<const EntryIdentity*>(TextsP() + texts);
}

NonnullRef<FileVersion> FileVersion::NewU(std::uint16_t date, std::uint16_t time, std::int64_t size,
                                          std::uint8_t attribute, Ref<List> paths,
                                          const EntryIdentity* identities, std::int64_t mtime,
                                          const Tail& tail) {
  // A time inside the signed range of kTimeBits fits the inline field; any other known time is
  // wide and goes after the object.
  constexpr std::int64_t kTimeLimit = std::int64_t{1} << (kTimeBits - 1);
  const bool timed = mtime != kUnknownTime;
  const bool wide = timed && (mtime < -kTimeLimit || mtime >= kTimeLimit);
  const size_t text_bytes = TextBytes(tail);
  // With no extras, an ordinary allocation is enough and no block is laid out.
  if (identities == nullptr && !wide && text_bytes == 0) {
    auto* version = new FileVersion(date, time, size, attribute, std::move(paths));
    version->flags_ = tail.flags;
    if (timed) {
      version->flags_ |= kTimed;
      version->mtime_ = mtime;
    }
    return AdoptNonnullRef(version);
  }
  // A wide time, the texts, then the identities (one per path) follow the object in the
  // same block.
  const size_t count = identities != nullptr ? static_cast<size_t>(paths->count()) : 0;
  const size_t time_bytes = wide ? sizeof(std::int64_t) : 0;
  void* block =
      HeapAllocExact(sizeof(FileVersion) + time_bytes + text_bytes + count * sizeof(EntryIdentity));
  char* after = static_cast<char*>(block) + sizeof(FileVersion);
  if (wide) std::memcpy(after, &mtime, sizeof mtime);
  char* text = after + time_bytes;
  // Zeroing the text area supplies each text's terminator and the padding bytes.
  std::memset(text, 0, text_bytes);
  if (tail.flags & kOwnSpelling) {
    std::memcpy(text, tail.spelling.data(), tail.spelling.size());
    text += tail.spelling.size() + 1;
  }
  if (tail.flags & kLink) std::memcpy(text, tail.link_target.data(), tail.link_target.size());
  if (count != 0) {
    std::memcpy(after + time_bytes + text_bytes, identities, count * sizeof(EntryIdentity));
  }
  // The object is constructed at the start of the block, and the extras already written sit right
  // behind it.
  auto* version = new (block) FileVersion(date, time, size, attribute, std::move(paths));
  version->flags_ = static_cast<std::uint8_t>(
      (count != 0 ? kIdentified : 0) | (timed ? kTimed : 0) | (wide ? kWideTime : 0) | tail.flags);
  // A wide time leaves mtime_ unset; ReadTime then reads the time from behind the object.
  if (timed && !wide) version->mtime_ = mtime;
  return AdoptNonnullRef(version);
}

NonnullRef<FileVersion> FileVersion::MakeU(std::uint16_t date, std::uint16_t time,
                                           std::int64_t size, std::uint8_t attribute,
                                           Ref<List> paths) {
  return NewU(date, time, size, attribute, std::move(paths), nullptr, kUnknownTime, Tail());
}

NonnullRef<FileVersion> FileVersion::MakeU(std::uint16_t date, std::uint16_t time,
                                           std::int64_t size, std::uint8_t attribute,
                                           Ref<List> paths, const EntryIdentity& identity,
                                           std::int64_t mtime, const HostSpelling& spelling) {
  // One identity can describe only one path, so any other count is fatal.
  if (paths->count() != 1) FatalError("FileVersion::MakeU(), one identity for several paths");
  return NewU(date, time, size, attribute, std::move(paths), &identity, mtime, TailOf(spelling));
}

NonnullRef<FileVersion> FileVersion::WithPathsU(Ref<List> paths, const FileVersion* other) const {
  // When neither this version nor other has identities, the copy needs none. Otherwise each new
  // path takes its identity from this version, else from other; a path with neither keeps a
  // default entry, and when no path found one, the copy has no identities at all.
  if (identities() == nullptr && (other == nullptr || other->identities() == nullptr)) {
    return NewU(date_, time_, size_, attribute_, std::move(paths), nullptr, ReadTime(), TailOf());
  }
  std::vector<EntryIdentity> kept(static_cast<size_t>(paths->count()));
  bool any = false;
  for (std::int32_t i = 0; i < paths->count(); ++i) {
    auto* path = static_cast<PathName*>(paths->ElementAtP(i));
    const EntryIdentity* identity = IdentityP(path);
    if (identity == nullptr && other != nullptr) identity = other->IdentityP(path);
    if (identity == nullptr) continue;
    kept[static_cast<size_t>(i)] = *identity;
    any = true;
  }
  return NewU(date_, time_, size_, attribute_, std::move(paths), any ? kept.data() : nullptr,
              ReadTime(), TailOf());
}

std::int64_t FileVersion::ReadTime() const {
  if ((flags_ & kTimed) == 0) return kUnknownTime;
  return (flags_ & kWideTime) != 0 ? *WideTimeP() : std::int64_t{mtime_};
}

// Without a stored time, the packed DOS date and time are unpacked instead.
std::int64_t FileVersion::mtime() const {
  const std::int64_t read = ReadTime();
  if (read != kUnknownTime) return read;
  return static_cast<std::int64_t>(UnpackDosDateTime(date_, time_));
}

const EntryIdentity* FileVersion::IdentityP(PathName* path) const {
  const EntryIdentity* all = identities();
  if (all == nullptr) return nullptr;
  std::int32_t i = FindPathI(paths(), path);
  // An entry that is not known counts as no identity for that path.
  if (i < 0 || !all[i].known()) return nullptr;
  return &all[i];
}

std::string FileVersion::HostName(const char* dos_name) const {
  if (const char* own = OwnSpellingP()) return own;
  std::string name = dos_name;
  if (flags_ & kLowerSpelling) {
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return name;
}

const char* FileVersion::LinkTargetP() const {
  if ((flags_ & kLink) == 0) return nullptr;
  const char* own = OwnSpellingP();
  // The link target starts right after the own spelling's terminator when there is an own
  // spelling, else at the first text.
  return own != nullptr ? own + std::strlen(own) + 1 : TextsP();
}

bool FileVersion::SameHostFacts(const FileVersion* a, const FileVersion* b) {
  // The flags are compared first, so whenever a has an own spelling or link target, b has one too
  // and its pointers are not null.
  if ((a->flags_ & kTailFlags) != (b->flags_ & kTailFlags)) return false;
  const char* own_a = a->OwnSpellingP();
  if (own_a != nullptr && std::strcmp(own_a, b->OwnSpellingP()) != 0) return false;
  const char* target_a = a->LinkTargetP();
  return target_a == nullptr || std::strcmp(target_a, b->LinkTargetP()) == 0;
}

UnequalFn FileVersion::MGetUnequalPFI() {
  return UnequalI;
}

// The layout the listing's memory figures count on: 48 bytes and the identity behind.
static_assert(sizeof(void*) != 8 || sizeof(FileVersion) == 48);

int FileVersion::UnequalI(Item* a, Item* b) {
  auto* x = static_cast<FileVersion*>(a);
  auto* y = static_cast<FileVersion*>(b);
  // Paths compare by list object, not by contents.
  return x->size_ != y->size_ || x->date_ != y->date_ || x->time_ != y->time_ ||
         x->paths_.get() != y->paths_.get() || x->attribute_ != y->attribute_ ||
         x->ReadTime() != y->ReadTime() || !SameHostFacts(x, y);
}

namespace {
// Newest first. Packed words compare as unsigned numbers: the later date, time or larger
// size goes first. (A 16-bit signed difference would put times from 16:00 on, and dates
// more than 64 years apart, the wrong way round.)
int Placed(unsigned a, unsigned b) {
  // Never returns 0; both callers pass only values already known to differ.
  return a > b ? -1 : 1;
}

VersionFacts FactsOf(const FileVersion* v) {
  return {v->date(), v->time(), v->mtime(), v->size(), v->attribute()};
}

int CompareVersions(const FileVersion* a, const FileVersion* b, unsigned time_shift,
                    std::uint8_t attribute_mask) {
  // A placeholder compares equal to every version.
  if (a->IsPlaceholder() || b->IsPlaceholder()) return 0;
  const bool loose = time_shift != 0;
  // Exact: the full time in seconds. Loose: the packed time to the minute.
  const bool times_differ =
      loose ? a->date() != b->date() || a->time() != b->time() : a->mtime() != b->mtime();
  const VersionRules& rules = ListingRules();
  // Exact: another spelling of the name, or a link to another target, is another version.
  // (Inside archives names are only DOS names.)
  const bool host_facts_differ = !loose && !FileVersion::SameHostFacts(a, b);
  // Only when the times differ and the host facts match are the listing's looser rules asked; if
  // they judge the two the same, the versions merge despite the time difference.
  if (rules.Loosened() && times_differ && !host_facts_differ) {
    VersionRules listing;
    listing.loose = loose;
    listing.tolerance_seconds = rules.tolerance_seconds;
    listing.ignore_hour_shift = rules.ignore_hour_shift;
    if (listing.Compare(FactsOf(a), FactsOf(b)) == VersionRules::Verdict::kSame) return 0;
  }
  if (loose) {
    if (a->date() != b->date()) return Placed(a->date(), b->date());
    unsigned ta = a->time() >> time_shift;
    unsigned tb = b->time() >> time_shift;
    if (ta != tb) return Placed(ta, tb);
  } else if (times_differ) {
    // In exact mode, the newer modification time goes first.
    return a->mtime() > b->mtime() ? -1 : 1;
  }
  if (a->size() != b->size()) return a->size() > b->size() ? -1 : 1;
  // A difference in the masked attribute bits alone still makes two versions distinct.
  if ((a->attribute() & attribute_mask) != (b->attribute() & attribute_mask)) return 1;
  return host_facts_differ ? 1 : 0;
}
}  // namespace

int FileVersion::ExactOrderI(Item* a, Item* b) {
  return CompareVersions(static_cast<FileVersion*>(a), static_cast<FileVersion*>(b), 0, 0xFF);
}

int FileVersion::LooseOrderI(Item* a, Item* b) {
  // Seconds are the low five bits of the time; the archive bit is 0x20.
  return CompareVersions(static_cast<FileVersion*>(a), static_cast<FileVersion*>(b), 5,
                         static_cast<std::uint8_t>(~0x20));
}

// Versions are normalized: a one-element list gives way to its only version and sets single_, an
// empty list to nothing, and a bare version is held directly.
FileEntry::FileEntry(EntryKind kind, std::uint8_t attribute, bool named, Ref<HashItem> versions)
    : kind_(kind), attribute_(attribute), named_(named) {
  Ref<HashItem> held;
  if (List* list = versions ? List::CastP(versions.get()) : nullptr) {
    // A list of one gives way to its version; no versions, to none.
    if (list->count() == 1) {
      held = ShareRef(list->ElementAtP(0));
      single_ = true;
    } else if (list->count() > 1) {
      held = std::move(versions);
    }
  } else if (versions) {
    held = std::move(versions);
    single_ = true;
  }
  // A single version is held directly only if it lies in the arena; otherwise it is wrapped in a
  // list of one, since the arena reference needs an offset.
  if (single_ && !HeapInArena(held.get())) {
    // A version too large for the arena (of very many paths) has no offset: its list does.
    held = List::OneU(std::move(held));
    single_ = false;
  }
  versions_ = ArenaRef<HashItem>(std::move(held));
}

FileEntry::~FileEntry() {
  ForgetInternedV(this);
}

FileEntry* FileEntry::NewP(EntryKind kind, std::uint8_t attribute, const char* name, size_t length,
                           Ref<HashItem> versions) {
  if (name == nullptr) return new FileEntry(kind, attribute, false, std::move(versions));
  // The name is copied, with a terminating zero, into the same block right after the entry.
  void* block = HeapAllocExact(sizeof(FileEntry) + length + 1);
  char* text = static_cast<char*>(block) + sizeof(FileEntry);
  std::memcpy(text, name, length);
  text[length] = '\0';
  return new (block) FileEntry(kind, attribute, true, std::move(versions));
}

NonnullRef<FileEntry> FileEntry::MakeU(std::uint8_t attribute, std::string_view name,
                                       Ref<HashItem> versions) {
  return AdoptNonnullRef(
      NewP(EntryKind::kFound, attribute, name.data(), name.size(), std::move(versions)));
}

NonnullRef<FileEntry> FileEntry::InternU(FileEntry* candidate) {
  const char* name = candidate->name();
  std::uint16_t name_hash = name != nullptr ? HashText(name) : 0;
  // The interning hash mixes the name hash shifted left by 24, the versions' hash shifted left by
  // 10, the kind at bit 8 and the attribute in the low byte.
  std::uint64_t key = (std::uint64_t{name_hash} << 24) ^
                      (std::uint64_t{HashKeyItem(candidate->VersionsU().get())} << 10) ^
                      (static_cast<unsigned>(candidate->kind_) << 8) ^ candidate->attribute_;
  return ::InternU(AdoptNonnullRef(candidate), HashValue(key));
}

NonnullRef<FileEntry> FileEntry::ParentU() {
  return InternU(NewP(EntryKind::kParent, 0, nullptr, 0, nullptr));
}

NonnullRef<FileEntry> FileEntry::PresentPathU() {
  return InternU(NewP(EntryKind::kPresentPath, 0, nullptr, 0, nullptr));
}

NonnullRef<FileEntry> FileEntry::SearchKeyU(std::string_view name) {
  // Attribute 255 with no versions marks an entry used only to look up a name.
  return InternU(NewP(EntryKind::kFound, 255, name.data(), name.size(), nullptr));
}

NonnullRef<FileEntry> FileEntry::WithVersionsU(Ref<HashItem> versions) const {
  const char* text = name();
  return AdoptNonnullRef(
      NewP(kind_, attribute_, text, text != nullptr ? std::strlen(text) : 0, std::move(versions)));
}

List* FileEntry::ListP() const {
  if (single_) return nullptr;
  // An entry with no versions reads as the shared empty list.
  return versions_ ? static_cast<List*>(HeldP()) : List::EmptyP();
}

std::int32_t FileEntry::version_count() const {
  return single_ ? 1 : ListP()->count();
}

FileVersion* FileEntry::VersionAtP(std::int32_t index) const {
  // A single version answers only at index 0; any other index gives null.
  if (single_) return index == 0 ? static_cast<FileVersion*>(HeldP()) : nullptr;
  return static_cast<FileVersion*>(ListP()->ElementAtP(index));
}

NonnullRef<List> FileEntry::VersionsU() const {
  // A single version is wrapped in a new list of one, so callers always receive a list.
  if (single_) return List::OneU(ShareRef(HeldP()));
  return ShareNonnullRef(ListP());
}

VersionWalk::VersionWalk(const FileEntry* entry)
    : single_(entry->single_ ? static_cast<FileVersion*>(entry->HeldP()) : nullptr),
      walk_(entry->single_ ? List::EmptyP() : entry->ListP()) {}

FileVersion* VersionWalk::NextP() {
  // A single version is returned once; after that, the walk of the empty list ends.
  if (single_ != nullptr) return std::exchange(single_, nullptr);
  return static_cast<FileVersion*>(walk_.NextP());
}

UnequalFn FileEntry::MGetUnequalPFI() {
  return UnequalI;
}

OrderFn FileEntry::MGetOrderPFI() {
  return EntryOrderI;
}

void FileEntry::MOutToV(std::ostream* out) {
  if (out == nullptr) return;
  switch (kind_) {
    case EntryKind::kParent:
      *out << "{ Parent }";
      break;
    case EntryKind::kPresentPath:
      *out << "{ Pick-Present-PATH }";
      break;
    case EntryKind::kFound:
      *out << name();
      break;
  }
}

int FileEntry::UnequalI(Item* a, Item* b) {
  auto* x = static_cast<FileEntry*>(a);
  auto* y = static_cast<FileEntry*>(b);
  if (x->kind_ != y->kind_ || x->attribute_ != y->attribute_) return 1;
  if (x->named_ != y->named_) return 1;
  if (x->named_ && std::strcmp(x->name(), y->name()) != 0) return 1;
  // Versions are the same objects in the same order, however they are held.
  if (x->HeldP() == y->HeldP()) return 0;
  const std::int32_t count = x->version_count();
  if (count != y->version_count()) return 1;
  // When both hold lists, the lists are compared; otherwise the versions are compared one by one
  // as objects.
  if (!x->single_ && !y->single_) return List::UnequalI(x->ListP(), y->ListP());
  for (std::int32_t i = 0; i < count; ++i) {
    if (x->VersionAtP(i) != y->VersionAtP(i)) return 1;
  }
  return 0;
}

int FileEntry::EntryOrderI(Item* a, Item* b) {
  auto* x = static_cast<FileEntry*>(a);
  auto* y = static_cast<FileEntry*>(b);
  // Different kinds order by their enum values; two entries of the same non-found kind are equal,
  // and found entries order by name.
  if (x->kind_ != y->kind_) return static_cast<int>(x->kind_) - static_cast<int>(y->kind_);
  if (x->kind_ != EntryKind::kFound) return 0;
  return CompareNamesI(x->name(), y->name());
}

static_assert(sizeof(void*) != 8 || sizeof(FileEntry) == 32);

OrderFn EntryTool::MGetElementOrderPFI() {
  return FileEntry::EntryOrderI;
}

// The copy takes the tool's shared fields from this tool.
Tool* EntryTool::CloneRawV() {
  auto* copy = new EntryTool;
  copy->CopyToolFieldsV(*this);
  return copy;
}
