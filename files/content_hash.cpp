#include "files/content_hash.h"

#include <xxhash.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "files/content_cache.h"
#include "platform/host_file_read.h"

namespace {
constexpr std::size_t kStreamChunk = 512 * 1024;

// The 128-bit hash of a file's bytes, through the cache when one is given (`known` is
// then the identity the file was looked up by).
int HashCopyI(const std::string& host, const HostFileIdentity* known, ContentCache* cache,
              ContentCache::Hash& hash, const std::function<bool()>& stop) {
  if (cache != nullptr && cache->FindHash(*known, hash)) return 0;
  std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(),
                                                                 &XXH3_freeState);
  if (!state) return ENOMEM;
  XXH3_128bits_reset(state.get());
  HostFileIdentity identity;
  const int error = ReadHostFileI(
      host,
      [&state, &stop](const unsigned char* bytes, std::size_t size) {
        XXH3_128bits_update(state.get(), bytes, size);
        return !(stop && stop());
      },
      &identity);
  if (error != 0) return error;
  // Opened as another file than the one looked up: not the copy the caller meant.
  if (known != nullptr && !(identity == *known)) return kHostFileChanged;
  const XXH128_hash_t digest = XXH3_128bits_digest(state.get());
  hash = {digest.low64, digest.high64};
  if (cache != nullptr) cache->PutHash(identity, hash);
  return 0;
}

// Reads two files side by side up to their first difference: 0 with `same` set, or the
// error of each (kHostFileChanged for one that changed meanwhile). `known`, when given,
// holds the identities they were looked up by; the identities read go to `read`.
void StreamPair(const std::string& host_a, const std::string& host_b, const HostFileIdentity* known,
                HostFileIdentity (&read)[2], bool& same, int (&errors)[2],
                const std::function<bool()>& stop) {
  same = false;
  HostFileStream streams[2];
  const std::string* hosts[2] = {&host_a, &host_b};
  for (int i = 0; i < 2; ++i) {
    errors[i] = streams[i].OpenI(*hosts[i]);
    read[i] = streams[i].identity();
    if (errors[i] == 0 && known != nullptr && !(read[i] == known[i])) {
      errors[i] = kHostFileChanged;
    }
  }
  if (errors[0] != 0 || errors[1] != 0) return;
  // Files of other sizes differ: nothing to read.
  if (read[0].size != read[1].size) {
    for (int i = 0; i < 2; ++i) errors[i] = streams[i].CheckIdentityI();
    return;
  }
  // One pair of buffers per thread, kept for the next pair.
  thread_local std::unique_ptr<unsigned char[]> buffers(new unsigned char[2 * kStreamChunk]);
  unsigned char* bytes[2] = {buffers.get(), buffers.get() + kStreamChunk};
  bool differ = false;
  for (;;) {
    std::size_t got[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      // A short read is not the end: fill the chunk, so the two stay in step.
      while (got[i] < kStreamChunk) {
        std::size_t more = 0;
        errors[i] = streams[i].ReadI(bytes[i] + got[i], kStreamChunk - got[i], more);
        if (errors[i] != 0) return;
        if (more == 0) break;
        got[i] += more;
      }
    }
    if (got[0] != got[1] || std::memcmp(bytes[0], bytes[1], got[0]) != 0) {
      differ = true;
      break;
    }
    if (got[0] < kStreamChunk) break;
    if (stop && stop()) {
      errors[0] = errors[1] = ECANCELED;
      return;
    }
  }
  for (int i = 0; i < 2; ++i) {
    errors[i] = differ ? streams[i].CheckIdentityI() : streams[i].CheckUnchangedI();
  }
  same = !differ;
}
}  // namespace

int HashHostFileI(const std::string& host, std::uint64_t& hash, const std::function<bool()>& stop) {
  std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(),
                                                                 &XXH3_freeState);
  if (!state) return ENOMEM;
  XXH3_64bits_reset(state.get());
  const int error =
      ReadHostFileI(host, [&state, &stop](const unsigned char* bytes, std::size_t size) {
        XXH3_64bits_update(state.get(), bytes, size);
        return !(stop && stop());
      });
  if (error != 0) return error;
  hash = XXH3_64bits_digest(state.get());
  return 0;
}

ContentGroups GroupByContent(const std::vector<std::string>& hosts, ContentCache* cache,
                             const std::function<bool()>& stop) {
  const std::size_t count = hosts.size();
  ContentGroups result;
  result.group.resize(count);
  result.error.assign(count, 0);
  for (std::size_t i = 0; i < count; ++i) result.group[i] = static_cast<int>(i);
  if (stop && stop()) {
    result.error.assign(count, ECANCELED);
    return result;
  }
  // Looked up by their identities when a cache may know them; else the reading opens them.
  std::vector<HostFileIdentity> identities(count);
  std::vector<std::size_t> readable;
  for (std::size_t i = 0; i < count; ++i) {
    if (cache != nullptr) result.error[i] = StatHostFileI(hosts[i], identities[i]);
    if (result.error[i] == 0) readable.push_back(i);
  }
  if (readable.size() < 2) {
    // A copy alone is not read, unless it was never looked at.
    for (std::size_t i : readable) {
      if (cache == nullptr) result.error[i] = StatHostFileI(hosts[i], identities[i]);
    }
    return result;
  }

  if (readable.size() == 2) {
    const std::size_t a = readable[0], b = readable[1];
    bool same = false;
    ContentCache::Hash hash_a, hash_b;
    if (cache != nullptr && cache->FindHash(identities[a], hash_a) &&
        cache->FindHash(identities[b], hash_b)) {
      same = hash_a == hash_b;
    } else if (cache == nullptr || !cache->FindPair(identities[a], identities[b], same)) {
      int errors[2] = {0, 0};
      HostFileIdentity known[2] = {identities[a], identities[b]};
      HostFileIdentity read[2];
      StreamPair(hosts[a], hosts[b], cache != nullptr ? known : nullptr, read, same, errors, stop);
      result.error[a] = errors[0];
      result.error[b] = errors[1];
      if (errors[0] != 0 || errors[1] != 0) return result;
      if (cache != nullptr) cache->PutPair(read[0], read[1], same);
    }
    if (same) result.group[b] = static_cast<int>(a);
    return result;
  }

  std::vector<ContentCache::Hash> hashes(count);
  for (std::size_t i : readable) {
    result.error[i] =
        HashCopyI(hosts[i], cache != nullptr ? &identities[i] : nullptr, cache, hashes[i], stop);
    if (result.error[i] == ECANCELED) return result;
  }
  for (std::size_t i : readable) {
    if (result.error[i] != 0) continue;
    for (std::size_t j : readable) {
      if (j >= i) break;
      if (result.error[j] == 0 && result.group[j] == static_cast<int>(j) &&
          hashes[j] == hashes[i]) {
        result.group[i] = static_cast<int>(j);
        break;
      }
    }
  }
  return result;
}
