#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/arena_ref.h"
#include "core/item.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/tool.h"

class PathName;

// Which host entry a listed version was read from: its device and inode, and a
// fingerprint of its host name bytes and modification time. A directory's time follows
// its contents, so only its name goes into the fingerprint. All zero: not known (archive
// members have no host entry of their own).
struct EntryIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t fingerprint = 0;

  static EntryIdentity Of(std::uint64_t device, std::uint64_t inode, std::string_view host_name,
                          std::int64_t mtime_sec, std::int64_t mtime_nsec, bool is_directory);
  bool known() const { return device != 0 || inode != 0 || fingerprint != 0; }
  bool operator==(const EntryIdentity&) const = default;
};

// How a host entry spells the DOS name of its listing entry, and the target text when it
// is a symbolic link. Empty views: not known (the DOS name stands for the spelling).
struct HostSpelling {
  std::string_view dos_name;
  std::string_view host_name;
  bool is_link = false;
  std::string_view link_target;
};

// One distinct version of a name: DOS date, time, size and attribute byte, with the set
// of paths (in path order) that hold exactly this version. Not interned; compared by value.
// A version read from host directories also carries, per path, the identity of the entry
// read there; the identities sit right behind the object, in path order. A version also
// carries the host spelling of its name and, for a symbolic link, its target text: trees
// that spell a name differently, or links with other targets, hold different versions.
// Kept by the million, so the path set is held by its arena offset and the time in 48 bits;
// a time beyond them, a spelling other than the DOS name in upper or ASCII lower case and a
// link's target go behind the object, ahead of the identities.
class FileVersion final : public HashItem {
 public:
  // The size of the placeholder versions that stand for a deleted file.
  static constexpr std::int64_t kPlaceholderSize = -1;
  // A modification time not read: the packed date and time stand for it.
  static constexpr std::int64_t kUnknownTime = INT64_MIN;

  // The path set is taken over. No identities.
  static NonnullRef<FileVersion> MakeU(std::uint16_t date, std::uint16_t time, std::int64_t size,
                                       std::uint8_t attribute, Ref<List> paths);
  // A version of one path (taken over) read from the host entry with the identity and
  // modification time (seconds).
  static NonnullRef<FileVersion> MakeU(std::uint16_t date, std::uint16_t time, std::int64_t size,
                                       std::uint8_t attribute, Ref<List> paths,
                                       const EntryIdentity& identity,
                                       std::int64_t mtime = kUnknownTime,
                                       const HostSpelling& spelling = {});
  // The same version with another path set (taken over). Each path keeps the identity
  // this version has for it, else the one `other` has.
  NonnullRef<FileVersion> WithPathsU(Ref<List> paths, const FileVersion* other = nullptr) const;

  ~FileVersion() override;
  UnequalFn MGetUnequalPFI() override;

  std::uint16_t date() const { return date_; }
  std::uint16_t time() const { return time_; }
  std::int64_t size() const { return size_; }
  std::uint8_t attribute() const { return attribute_; }
  // The modification time in seconds: as read, else what the packed local date and time
  // stand for. A version of several paths keeps the time of the one it was placed with.
  std::int64_t mtime() const;
  List* paths() const { return paths_.get(); }
  bool IsPlaceholder() const { return size_ == kPlaceholderSize; }
  // The identity of the entry read at the path, or null when it is not known.
  const EntryIdentity* IdentityP(PathName* path) const;
  // The host spelling of the entry's DOS name (`dos_name`): the name itself when none was
  // read.
  std::string HostName(const char* dos_name) const;
  bool IsLink() const { return (flags_ & kLink) != 0; }
  // A link's target text, or null.
  const char* LinkTargetP() const;
  // Whether two versions are spelled alike and are links to the same text (or no links).
  static bool SameHostFacts(const FileVersion* a, const FileVersion* b);

  static int UnequalI(Item* a, Item* b);
  // Version order, newest first, for a version being placed (a) against another (b):
  // negative when a goes first, 0 when they are the same version. By the full modification
  // time in seconds, size (larger first); equal in those but with other attributes, a goes
  // after. A placeholder is the same as any version. The loose order compares the packed
  // date and time to the minute instead and ignores the archive bit. Under the listing rules'
  // tolerance or hour shift, versions equal in size and attributes whose times match are the same
  // as well.
  static int ExactOrderI(Item* a, Item* b);
  static int LooseOrderI(Item* a, Item* b);

 private:
  FileVersion(std::uint16_t date, std::uint16_t time, std::int64_t size, std::uint8_t attribute,
              Ref<List> paths);
  // The spelling and link facts of a version, as they are kept.
  struct Tail {
    std::uint8_t flags = 0;  // kLowerSpelling, kOwnSpelling, kLink
    std::string_view spelling;
    std::string_view link_target;
  };
  static Tail TailOf(const HostSpelling& spelling);
  Tail TailOf() const;
  // A version with one identity per path (or none when `identities` is null).
  static NonnullRef<FileVersion> NewU(std::uint16_t date, std::uint16_t time, std::int64_t size,
                                      std::uint8_t attribute, Ref<List> paths,
                                      const EntryIdentity* identities, std::int64_t mtime,
                                      const Tail& tail);
  static constexpr std::uint8_t kIdentified = 1;     // identities follow
  static constexpr std::uint8_t kTimed = 2;          // the time was read
  static constexpr std::uint8_t kWideTime = 4;       // it follows, in 64 bits
  static constexpr std::uint8_t kLowerSpelling = 8;  // the host name: the DOS name in lower case
  static constexpr std::uint8_t kOwnSpelling = 16;   // the host name follows, as text
  static constexpr std::uint8_t kLink = 32;          // a link: its target text follows
  static constexpr std::uint8_t kTailFlags = kLowerSpelling | kOwnSpelling | kLink;
  static constexpr int kTimeBits = 48;

  const std::int64_t* WideTimeP() const { return reinterpret_cast<const std::int64_t*>(this + 1); }
  // The texts behind the wide time: the own spelling, then the link's target, each ended
  // by a zero.
  const char* TextsP() const {
    return reinterpret_cast<const char*>(WideTimeP() + ((flags_ & kWideTime) ? 1 : 0));
  }
  const char* OwnSpellingP() const { return (flags_ & kOwnSpelling) ? TextsP() : nullptr; }
  // The bytes of the texts, padded so that the identities are aligned.
  static size_t TextBytes(const Tail& tail);
  const EntryIdentity* identities() const;
  // The time as given when made: read, or kUnknownTime.
  std::int64_t ReadTime() const;

  ArenaRef<List> paths_;
  std::uint16_t date_;
  std::uint16_t time_;
  std::int64_t size_;
  std::uint8_t attribute_;
  std::uint8_t flags_ = 0;
  std::int64_t mtime_ : kTimeBits = 0;  // the time read, unless kWideTime
};

// The three kinds of entries of a listing.
enum class EntryKind : std::uint8_t {
  kParent = 0,       // "{ Parent }", standing for ".."
  kPresentPath = 1,  // "{ Pick-Present-PATH }", in the path picker
  kFound = 2,        // a file or directory found on disk
};

// One distinct name of a listing with its versions in version order. The pseudo entries
// have no name and no versions. Compared by value; only search keys and the pseudo
// entries are interned. A single version is held by itself, not in a list of one.
class FileEntry : public HashItem {
 public:
  // A found entry; the name is copied, the versions (a list, or one FileVersion) are
  // taken over.
  static NonnullRef<FileEntry> MakeU(std::uint8_t attribute, std::string_view name,
                                     Ref<HashItem> versions);
  // The interned pseudo entries.
  static NonnullRef<FileEntry> ParentU();
  static NonnullRef<FileEntry> PresentPathU();
  // The interned search key for a name: attribute 255, no versions; in FileEntry order it
  // stands just before the first entry whose name is the name or sorts after it.
  static NonnullRef<FileEntry> SearchKeyU(std::string_view name);
  // The same name and attribute with other versions (a list, or one; taken over).
  NonnullRef<FileEntry> WithVersionsU(Ref<HashItem> versions) const;

  ~FileEntry() override;
  UnequalFn MGetUnequalPFI() override;
  OrderFn MGetOrderPFI() override;
  // The name, or the pseudo entry's text.
  void MOutToV(std::ostream* out) override;

  EntryKind kind() const { return kind_; }
  std::uint8_t attribute() const { return attribute_; }
  // The name, or null for a pseudo entry.
  const char* name() const { return named_ ? reinterpret_cast<const char*>(this + 1) : nullptr; }
  bool IsDirectory() const { return (attribute_ & 0x10) != 0; }

  std::int32_t version_count() const;
  // Version number index (0 the first), borrowed; null outside 0 to count - 1.
  FileVersion* VersionAtP(std::int32_t index) const;
  // The versions as a list, in version order.
  NonnullRef<List> VersionsU() const;

  static int UnequalI(Item* a, Item* b);
  // FileEntry order: by kind, then found entries by name, byte by byte as signed
  // characters, a name that ends first sorting first.
  static int EntryOrderI(Item* a, Item* b);
  // The name comparison of that order.
  static int CompareNamesI(const char* a, const char* b) {
    for (;; ++a, ++b) {
      if (*a == '\0' || *b == '\0') return (*a != '\0') - (*b != '\0');
      if (*a != *b) return static_cast<signed char>(*a) - static_cast<signed char>(*b);
    }
  }

 private:
  friend class VersionWalk;
  FileEntry(EntryKind kind, std::uint8_t attribute, bool named, Ref<HashItem> versions);
  // A new entry with the name (null: none) in the same block, right behind the object.
  static FileEntry* NewP(EntryKind kind, std::uint8_t attribute, const char* name, size_t length,
                         Ref<HashItem> versions);
  static NonnullRef<FileEntry> InternU(FileEntry* candidate);
  // The list of the versions, or null when one version is held by itself.
  List* ListP() const;
  // The versions (one FileVersion, or a list of them); null when there are none.
  HashItem* HeldP() const { return versions_.get(); }

  // Kept by the million: the versions are held by their arena offset, so that the object
  // is 32 bytes and an 8.3 name behind it still fits a block of 48.
  ArenaRef<HashItem> versions_;
  EntryKind kind_;
  std::uint8_t attribute_;
  bool single_ = false;  // the versions are one FileVersion, not a list
  bool named_;
};

// Walks an entry's versions in version order.
class VersionWalk {
 public:
  explicit VersionWalk(const FileEntry* entry);
  VersionWalk(const VersionWalk&) = delete;
  VersionWalk& operator=(const VersionWalk&) = delete;
  // The next version (borrowed), or null after the last.
  FileVersion* NextP();

 private:
  FileVersion* single_;
  ListWalk walk_;
};

// A tool that orders FileEntries in FileEntry order.
class EntryTool : public Tool {
 public:
  OrderFn MGetElementOrderPFI() override;

 protected:
  Tool* CloneRawV() override;
};
