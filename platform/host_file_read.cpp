#include "platform/host_file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {
constexpr std::size_t kChunk = 256 * 1024;
}  // namespace

int ReadHostFileI(const std::string& host,
                  const std::function<bool(const unsigned char* bytes, std::size_t size)>& take) {
  // Non-blocking, so that opening a FIFO cannot hang; a regular file reads the same.
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat data {};
  int error = fstat(fd, &data) != 0 ? errno : S_ISREG(data.st_mode) ? 0 : EINVAL;
  if (error != 0) {
    close(fd);
    return error;
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<unsigned char> buffer(kChunk);
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (got == 0) break;
    if (!take(buffer.data(), static_cast<std::size_t>(got))) {
      error = ECANCELED;
      break;
    }
  }
  close(fd);
  return error;
}
