#include "files/content_hash.h"

#include <xxhash.h>

#include <cerrno>
#include <memory>

#include "platform/host_file_read.h"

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
