#include "platform/chdir_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

int WriteChdirFileI(std::string_view host_path) {
  const char* file = ::getenv(kChdirFileVariable);
  if (file == nullptr || file[0] == '\0') return 0;
  // The shell function makes the file private; a link planted in its place
  // must not redirect the write.
  const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int error = 0;
  const char* data = host_path.data();
  std::size_t left = host_path.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}
