#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/host_file_read.h"

// What content checks found, remembered so that the bytes of a file are read once: the
// 128-bit hash of each file hashed, and the verdict of each pair read side by side, each
// keyed by the identities of the copies (device, inode, size, times to the
// nanosecond), so that a file changed since is a new key. Kept in memory for the session
// and, unless switched off, in a cache file between runs. Safe on any thread.
class ContentCache {
 public:
  struct Hash {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const Hash&) const = default;
  };

  // The one cache of the process.
  static ContentCache& Session();

  bool FindHash(const HostFileIdentity& file, Hash& hash);
  void PutHash(const HostFileIdentity& file, const Hash& hash);
  // What was found for a pair read side by side: true when it is known, with `same` set
  // when their bytes are equal.
  bool FindPair(const HostFileIdentity& a, const HostFileIdentity& b, bool& same);
  void PutPair(const HostFileIdentity& a, const HostFileIdentity& b, bool same);
  // Forgets everything (tests).
  void Clear();
  std::size_t size();

  // The cache file: read it in (once; a file from another version, cut short or
  // unreadable is ignored) and write back what is known, at most `limit` entries, the
  // ones found or used in this session first. Nothing happens while it is off.
  void SetFileUse(bool on);
  bool file_use() const { return file_use_; }
  void LoadFile();
  void SaveFile();
  // The entries kept in the file at most: 73 bytes for a hash, 113 for a pair.
  static constexpr std::size_t kFileLimit = 500000;

  // Serialising, for the file and its tests.
  std::string Encode(std::size_t limit);
  bool Decode(const std::string& bytes);

 private:
  struct Key {
    HostFileIdentity a, b;  // b all zero for a file's hash
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  struct Value {
    Hash hash;          // a file's hash
    bool same = false;  // a pair's verdict
    bool used = false;  // found or used in this session
  };
  static Key PairKey(const HostFileIdentity& a, const HostFileIdentity& b);

  std::mutex lock_;
  std::unordered_map<Key, Value, KeyHash> entries_;
  bool file_use_ = true;
  bool loaded_ = false;
  bool changed_ = false;
};
