#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The 64-bit XXH3 hash of a regular file's bytes at a host path, for telling whether two
// files hold the same bytes. Runs on any thread; `stop`, when given, is asked between
// chunks and ends the reading with ECANCELED once it says so. 0, or the errno.
int HashHostFileI(const std::string& host, std::uint64_t& hash,
                  const std::function<bool()>& stop = nullptr);
