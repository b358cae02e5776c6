#include "listing/file_entry.h"

#include <cstring>
#include <ostream>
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
  if (!is_directory) {
    // The name's end is marked, so that no name and time run into one another.
    const unsigned char end = 0;
    fingerprint = Fnv(fingerprint, &end, 1);
    fingerprint = Fnv(fingerprint, &mtime_sec, sizeof mtime_sec);
    fingerprint = Fnv(fingerprint, &mtime_nsec, sizeof mtime_nsec);
  }
  return {device, inode, fingerprint};
}

FileVersion::FileVersion(std::uint16_t date, std::uint16_t time, std::int64_t size,
                         std::uint8_t attribute, Ref<List> paths)
    : date_(date), time_(time), attribute_(attribute), size_(size), paths_(std::move(paths)) {}

FileVersion::~FileVersion() {
  ForgetInternedV(this);
}

NonnullRef<FileVersion> FileVersion::NewU(std::uint16_t date, std::uint16_t time, std::int64_t size,
                                          std::uint8_t attribute, Ref<List> paths,
                                          const EntryIdentity* identities, std::int64_t mtime) {
  if (identities == nullptr) {
    auto* version = new FileVersion(date, time, size, attribute, std::move(paths));
    version->mtime_ = mtime;
    return AdoptNonnullRef(version);
  }
  // The identities follow the object in the same block, one per path.
  const size_t count = static_cast<size_t>(paths->count());
  void* block = HeapAllocExact(sizeof(FileVersion) + count * sizeof(EntryIdentity));
  std::memcpy(static_cast<char*>(block) + sizeof(FileVersion), identities,
              count * sizeof(EntryIdentity));
  auto* version = new (block) FileVersion(date, time, size, attribute, std::move(paths));
  version->identified_ = true;
  version->mtime_ = mtime;
  return AdoptNonnullRef(version);
}

NonnullRef<FileVersion> FileVersion::MakeU(std::uint16_t date, std::uint16_t time,
                                           std::int64_t size, std::uint8_t attribute,
                                           Ref<List> paths) {
  return NewU(date, time, size, attribute, std::move(paths), nullptr, kUnknownTime);
}

NonnullRef<FileVersion> FileVersion::MakeU(std::uint16_t date, std::uint16_t time,
                                           std::int64_t size, std::uint8_t attribute,
                                           Ref<List> paths, const EntryIdentity& identity,
                                           std::int64_t mtime) {
  if (paths->count() != 1) FatalError("FileVersion::MakeU(), one identity for several paths");
  return NewU(date, time, size, attribute, std::move(paths), &identity, mtime);
}

NonnullRef<FileVersion> FileVersion::WithPathsU(Ref<List> paths, const FileVersion* other) const {
  if (identities() == nullptr && (other == nullptr || other->identities() == nullptr)) {
    return NewU(date_, time_, size_, attribute_, std::move(paths), nullptr, mtime_);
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
              mtime_);
}

std::int64_t FileVersion::mtime() const {
  if (mtime_ != kUnknownTime) return mtime_;
  return static_cast<std::int64_t>(UnpackDosDateTime(date_, time_));
}

const EntryIdentity* FileVersion::IdentityP(PathName* path) const {
  const EntryIdentity* all = identities();
  if (all == nullptr) return nullptr;
  std::int32_t i = FindPathI(paths_.get(), path);
  if (i < 0 || !all[i].known()) return nullptr;
  return &all[i];
}

UnequalFn FileVersion::MGetUnequalPFI() {
  return UnequalI;
}

int FileVersion::UnequalI(Item* a, Item* b) {
  auto* x = static_cast<FileVersion*>(a);
  auto* y = static_cast<FileVersion*>(b);
  return x->size_ != y->size_ || x->date_ != y->date_ || x->time_ != y->time_ ||
         x->paths_ != y->paths_ || x->attribute_ != y->attribute_;
}

namespace {
// Newest first. Packed words compare as unsigned numbers: the later date, time or larger
// size goes first. (A 16-bit signed difference would put times from 16:00 on, and dates
// more than 64 years apart, the wrong way round.)
int Placed(unsigned a, unsigned b) {
  return a > b ? -1 : 1;
}

VersionFacts FactsOf(const FileVersion* v) {
  return {v->date(), v->time(), v->mtime(), v->size(), v->attribute()};
}

int CompareVersions(const FileVersion* a, const FileVersion* b, unsigned time_shift,
                    std::uint8_t attribute_mask) {
  if (a->IsPlaceholder() || b->IsPlaceholder()) return 0;
  const VersionRules& rules = ListingRules();
  if (rules.Loosened() && (a->date() != b->date() || a->time() != b->time())) {
    VersionRules listing;
    listing.loose = time_shift != 0;
    listing.tolerance_seconds = rules.tolerance_seconds;
    listing.ignore_hour_shift = rules.ignore_hour_shift;
    if (listing.Compare(FactsOf(a), FactsOf(b)) == VersionRules::Verdict::kSame) return 0;
  }
  if (a->date() != b->date()) return Placed(a->date(), b->date());
  unsigned ta = a->time() >> time_shift;
  unsigned tb = b->time() >> time_shift;
  if (ta != tb) return Placed(ta, tb);
  if (a->size() != b->size()) return a->size() > b->size() ? -1 : 1;
  if ((a->attribute() & attribute_mask) != (b->attribute() & attribute_mask)) return 1;
  return 0;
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

FileEntry::FileEntry(EntryKind kind, std::uint8_t attribute, const char* name, size_t length,
                     Ref<List> versions)
    : kind_(kind), attribute_(attribute), name_(nullptr), versions_(std::move(versions)) {
  if (name != nullptr) {
    name_ = static_cast<char*>(HeapAllocRounded(length + 1));
    std::memcpy(name_, name, length);
    name_[length] = '\0';
  }
}

FileEntry::~FileEntry() {
  ForgetInternedV(this);
  HeapFreeNull(name_);
}

NonnullRef<FileEntry> FileEntry::MakeU(std::uint8_t attribute, std::string_view name,
                                       Ref<List> versions) {
  return AdoptNonnullRef(
      new FileEntry(EntryKind::kFound, attribute, name.data(), name.size(), std::move(versions)));
}

NonnullRef<FileEntry> FileEntry::InternU(FileEntry* candidate) {
  std::uint16_t name_hash = candidate->name_ != nullptr ? HashText(candidate->name_) : 0;
  std::uint64_t key = (std::uint64_t{name_hash} << 24) ^
                      (std::uint64_t{HashKeyItem(candidate->versions())} << 10) ^
                      (static_cast<unsigned>(candidate->kind_) << 8) ^ candidate->attribute_;
  return ::InternU(AdoptNonnullRef(candidate), HashValue(key));
}

NonnullRef<FileEntry> FileEntry::ParentU() {
  return InternU(new FileEntry(EntryKind::kParent, 0, nullptr, 0, List::EmptyU()));
}

NonnullRef<FileEntry> FileEntry::PresentPathU() {
  return InternU(new FileEntry(EntryKind::kPresentPath, 0, nullptr, 0, List::EmptyU()));
}

NonnullRef<FileEntry> FileEntry::SearchKeyU(std::string_view name) {
  return InternU(new FileEntry(EntryKind::kFound, 255, name.data(), name.size(), List::EmptyU()));
}

NonnullRef<FileEntry> FileEntry::WithVersionsU(Ref<List> versions) const {
  return AdoptNonnullRef(new FileEntry(
      kind_, attribute_, name_, name_ != nullptr ? std::strlen(name_) : 0, std::move(versions)));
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
      *out << name_;
      break;
  }
}

int FileEntry::UnequalI(Item* a, Item* b) {
  auto* x = static_cast<FileEntry*>(a);
  auto* y = static_cast<FileEntry*>(b);
  if (x->kind_ != y->kind_ || x->attribute_ != y->attribute_) return 1;
  if ((x->name_ == nullptr) != (y->name_ == nullptr)) return 1;
  if (x->name_ != nullptr && std::strcmp(x->name_, y->name_) != 0) return 1;
  return x->versions_ != y->versions_ && List::UnequalI(x->versions(), y->versions()) != 0;
}

int FileEntry::EntryOrderI(Item* a, Item* b) {
  auto* x = static_cast<FileEntry*>(a);
  auto* y = static_cast<FileEntry*>(b);
  if (x->kind_ != y->kind_) return static_cast<int>(x->kind_) - static_cast<int>(y->kind_);
  if (x->kind_ != EntryKind::kFound) return 0;
  return CompareNamesI(x->name_, y->name_);
}

OrderFn EntryTool::MGetElementOrderPFI() {
  return FileEntry::EntryOrderI;
}

Tool* EntryTool::CloneRawV() {
  auto* copy = new EntryTool;
  copy->CopyToolFieldsV(*this);
  return copy;
}
