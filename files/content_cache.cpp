/*
 * Keeps the results of content checks in one mutex-guarded hash map keyed by file identities, and
 * carries them between runs in a cache file. A single file maps to its 128-bit hash under a key
 * whose second identity is all zero. A pair maps to a same-or-different verdict under a key whose
 * two identities are put in a fixed order. Find calls mark entries used and Put calls mark the map
 * changed; LoadFile reads the file at most once until Clear, and SaveFile writes only after a
 * change, used entries first. Records are little-endian words behind a version heading, ended by a
 * 64-bit XXH3 check.
 */
#include "files/content_cache.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "platform/cache_file.h"

namespace {
// LoadFile and SaveFile both pass this name to CacheFilePath, so they read and write the same
// file.
constexpr char kFileName[] = "content-v1";
// The heading names the format and the program: a file of another version is ignored.
const std::string kHeading = std::string("QIM content cache 1 ") + QIM_VERSION + "\n";
// A record: a tag, then a file's identity and hash, or the identities of a pair whose bytes
// differ or are the same.
constexpr char kHashTag = 'H';
constexpr char kPairTag = 'D';
constexpr char kSameTag = 'S';
// A tag byte, seven 8-byte identity words and two hash words make 1 + 56 + 16 = 73 bytes; a pair
// is 1 + 112 = 113.
constexpr std::size_t kHashRecord = 1 + 56 + 16;
constexpr std::size_t kPairRecord = 1 + 2 * 56;

// Folds one value into the running seed; the shifts of the seed make the result depend on the
// order the values come in.
std::uint64_t Mix(std::uint64_t seed, std::uint64_t value) {
  seed ^= value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
  return seed;
}

// Appends the value as 8 bytes, lowest first: 0x0102 gives 02 01 and six zero bytes.
void PutWord(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// Reads back what PutWord wrote, starting from the last byte so that in[0] ends up lowest.
std::uint64_t Word(const char* in) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[i]);
  return value;
}

// Seven words in a fixed order, 56 bytes, which IdentityAt reads back at the same offsets; the
// signed times travel as their unsigned bit patterns.
void PutIdentity(std::string& out, const HostFileIdentity& id) {
  PutWord(out, id.device);
  PutWord(out, id.inode);
  PutWord(out, id.size);
  PutWord(out, static_cast<std::uint64_t>(id.mtime_sec));
  PutWord(out, static_cast<std::uint64_t>(id.mtime_nsec));
  PutWord(out, static_cast<std::uint64_t>(id.ctime_sec));
  PutWord(out, static_cast<std::uint64_t>(id.ctime_nsec));
}

HostFileIdentity IdentityAt(const char* in) {
  HostFileIdentity id;
  id.device = Word(in);
  id.inode = Word(in + 8);
  id.size = Word(in + 16);
  id.mtime_sec = static_cast<std::int64_t>(Word(in + 24));
  id.mtime_nsec = static_cast<std::int64_t>(Word(in + 32));
  id.ctime_sec = static_cast<std::int64_t>(Word(in + 40));
  id.ctime_nsec = static_cast<std::int64_t>(Word(in + 48));
  return id;
}

// A strict order over all seven fields, compared field by field, so PairKey puts any two distinct
// identities in one fixed order.
bool Less(const HostFileIdentity& a, const HostFileIdentity& b) {
  return std::tie(a.device, a.inode, a.size, a.mtime_sec, a.mtime_nsec, a.ctime_sec, a.ctime_nsec) <
         std::tie(b.device, b.inode, b.size, b.mtime_sec, b.mtime_nsec, b.ctime_sec, b.ctime_nsec);
}
}  // namespace

// A function-local static, built on the first call and the same object for every later caller.
ContentCache& ContentCache::Session() {
  static ContentCache cache;
  return cache;
}

// Only five fields of each identity are mixed, leaving out the seconds of both times: keys that
// differ only there share a hash value, and Key's operator== tells them apart.
std::size_t ContentCache::KeyHash::operator()(const Key& key) const {
  std::uint64_t seed = 0;
  for (const HostFileIdentity* id : {&key.a, &key.b}) {
    seed = Mix(seed, id->device);
    seed = Mix(seed, id->inode);
    seed = Mix(seed, id->size);
    seed = Mix(seed, static_cast<std::uint64_t>(id->mtime_nsec));
    seed = Mix(seed, static_cast<std::uint64_t>(id->ctime_nsec));
  }
  return static_cast<std::size_t>(seed);
}

// (x, y) and (y, x) give the same key, so FindPair finds a verdict put in either order.
ContentCache::Key ContentCache::PairKey(const HostFileIdentity& a, const HostFileIdentity& b) {
  return Less(a, b) ? Key{a, b} : Key{b, a};
}

bool ContentCache::FindHash(const HostFileIdentity& file, Hash& hash) {
  std::lock_guard<std::mutex> hold(lock_);
  // A file's hash is stored under its identity paired with the all-zero identity.
  auto found = entries_.find(Key{file, {}});
  if (found == entries_.end()) return false;
  // Marked used so that Encode writes it ahead of the entries left untouched this session.
  found->second.used = true;
  hash = found->second.hash;
  return true;
}

void ContentCache::PutHash(const HostFileIdentity& file, const Hash& hash) {
  std::lock_guard<std::mutex> hold(lock_);
  // Overwrites any earlier value and counts as used, so it is among the first written.
  entries_[Key{file, {}}] = Value{hash, false, true};
  changed_ = true;
}

bool ContentCache::FindPair(const HostFileIdentity& a, const HostFileIdentity& b, bool& same) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = entries_.find(PairKey(a, b));
  if (found == entries_.end()) return false;
  found->second.used = true;
  same = found->second.same;
  return true;
}

void ContentCache::PutPair(const HostFileIdentity& a, const HostFileIdentity& b, bool same) {
  std::lock_guard<std::mutex> hold(lock_);
  entries_[PairKey(a, b)] = Value{{}, same, true};
  changed_ = true;
}

void ContentCache::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  entries_.clear();
  // With loaded_ reset, the next LoadFile reads the file again.
  loaded_ = false;
  changed_ = false;
}

std::size_t ContentCache::size() {
  std::lock_guard<std::mutex> hold(lock_);
  return entries_.size();
}

void ContentCache::SetFileUse(bool on) {
  file_use_ = on;
}

std::string ContentCache::Encode(std::size_t limit) {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<const std::pair<const Key, Value>*> kept;
  kept.reserve(entries_.size());
  for (const auto& entry : entries_) kept.push_back(&entry);
  // What this session found or used goes first; the rest fills up to the limit.
  std::stable_partition(kept.begin(), kept.end(),
                        [](const auto* entry) { return entry->second.used; });
  // The cut comes after the partition, so when there are more entries than the limit, untouched
  // ones are dropped first.
  if (kept.size() > limit) kept.resize(limit);
  std::string out = kHeading;
  // Sized for the longer record, so the string need not grow while it is filled.
  out.reserve(kHeading.size() + kept.size() * kPairRecord + 8);
  for (const auto* entry : kept) {
    // A hash key has an all-zero second identity; any other key is a pair, tagged S when same and
    // D otherwise.
    const bool pair = !(entry->first.b == HostFileIdentity{});
    out.push_back(!pair ? kHashTag : entry->second.same ? kSameTag : kPairTag);
    PutIdentity(out, entry->first.a);
    if (pair) {
      PutIdentity(out, entry->first.b);
    } else {
      PutWord(out, entry->second.hash.low);
      PutWord(out, entry->second.hash.high);
    }
  }
  // A check of everything before it: a damaged file is ignored as a whole.
  PutWord(out, XXH3_64bits(out.data(), out.size()));
  return out;
}

bool ContentCache::Decode(const std::string& bytes) {
  // A string too short for the heading and the check, or one with another heading, is rejected
  // before any parsing.
  if (bytes.size() < kHeading.size() + 8 || bytes.compare(0, kHeading.size(), kHeading) != 0) {
    return false;
  }
  const std::size_t end = bytes.size() - 8;
  // The last 8 bytes must equal the XXH3 of everything before them.
  if (Word(bytes.data() + end) != XXH3_64bits(bytes.data(), end)) return false;
  // Records are gathered first and merged only once the whole file has parsed, so a bad record
  // leaves the map unchanged.
  std::vector<std::pair<Key, Value>> read;
  for (std::size_t at = kHeading.size(); at < end;) {
    const char tag = bytes[at];
    const bool pair = tag == kPairTag || tag == kSameTag;
    const std::size_t size = pair ? kPairRecord : kHashRecord;
    // An unknown tag, or a record cut off by the check word, rejects the whole file.
    if ((!pair && tag != kHashTag) || end - at < size) return false;
    const char* record = bytes.data() + at + 1;
    if (pair) {
      read.push_back(
          {Key{IdentityAt(record), IdentityAt(record + 56)}, Value{{}, tag == kSameTag, false}});
    } else {
      read.push_back({Key{IdentityAt(record), {}},
                      Value{{Word(record + 56), Word(record + 64)}, false, false}});
    }
    at += size;
  }
  // Loaded entries start unused, so Encode ranks them after what this session touched.
  std::lock_guard<std::mutex> hold(lock_);
  // What this session found stands.
  for (auto& [key, value] : read) entries_.emplace(key, value);
  return true;
}

void ContentCache::LoadFile() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!file_use_ || loaded_) return;
    // loaded_ is set before the read, so a missing or rejected file is not tried again until
    // Clear.
    loaded_ = true;
  }
  const std::string path = CacheFilePath(kFileName);
  std::string bytes;
  // The read is capped at the largest size Encode(kFileLimit) can produce, with every record a
  // pair.
  if (path.empty() || !ReadCacheFile(path, kHeading.size() + kFileLimit * kPairRecord + 8, bytes))
    return;
  // A rejected file is dropped without a report, and the map keeps only this session's entries.
  Decode(bytes);
}

void ContentCache::SaveFile() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!file_use_ || !changed_) return;
    // The lock is released before Encode because Encode takes lock_ itself, and one thread cannot
    // lock a std::mutex twice.
    changed_ = false;
  }
  const std::string path = CacheFilePath(kFileName);
  if (!path.empty()) WriteCacheFile(path, Encode(kFileLimit));
}
