#pragma once

#include <cstddef>
#include <string>

// Files QIM keeps between runs to save work, in $XDG_CACHE_HOME/qim/ (else ~/.cache/qim/).
// Losing one costs only time, so every failure here is quiet.

// The path of the named cache file, or empty when there is no place for it (neither
// variable set, or HOME unusable).
std::string CacheFilePath(const std::string& name);

// Reads a whole cache file of at most `limit` bytes: false when it is missing, unreadable
// or larger.
bool ReadCacheFile(const std::string& path, std::size_t limit, std::string& bytes);

// Replaces the cache file at once: written to a private temporary file beside it, then
// renamed over it, so a reader sees the old file or the new one, never a part. Makes the
// file's directory (mode 0700) when its parent exists; never more. False on failure.
bool WriteCacheFile(const std::string& path, const std::string& bytes);
