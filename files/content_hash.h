#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ContentCache;

// The 64-bit XXH3 hash of a regular file's bytes at a host path, for telling whether two
// files hold the same bytes. Runs on any thread; `stop`, when given, is asked between
// chunks and ends the reading with ECANCELED once it says so. A file that changed while
// it was read gives kHostFileChanged. 0, or the errno.
int HashHostFileI(const std::string& host, std::uint64_t& hash,
                  const std::function<bool()>& stop = nullptr);

// How copies of one file, all of one size, compare by their bytes. Per copy: the index
// of the first copy whose bytes are equal to its own (its own index for the first of its
// kind), and the error that kept it out (0 none; kHostFileChanged when the file changed
// while it was read, which counts as a difference; else an errno), whose group is its
// own index.
struct ContentGroups {
  std::vector<int> group;
  std::vector<int> error;
};

// Compares the copies at the host paths: two are read side by side and the reading stops
// at the first difference, as cmp does; more are hashed (XXH3, 128 bits). Every reading
// checks afterwards that the file is still the one it read. With a cache, what it holds
// for files of unchanged identity is taken instead of reading, and what is found goes
// into it. Runs on any thread; once `stop` says so the reading ends with ECANCELED.
ContentGroups GroupByContent(const std::vector<std::string>& hosts, ContentCache* cache,
                             const std::function<bool()>& stop = nullptr);
