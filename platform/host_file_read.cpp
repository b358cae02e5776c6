#include "platform/host_file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {
constexpr std::size_t kChunk = 1024 * 1024;

std::function<void(const std::string&)>& ReadHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

HostFileIdentity IdentityOf(const struct stat& data) {
  HostFileIdentity identity;
  identity.device = data.st_dev;
  identity.inode = data.st_ino;
  identity.size = static_cast<std::uint64_t>(data.st_size);
  identity.mtime_sec = data.st_mtim.tv_sec;
  identity.mtime_nsec = data.st_mtim.tv_nsec;
  identity.ctime_sec = data.st_ctim.tv_sec;
  identity.ctime_nsec = data.st_ctim.tv_nsec;
  return identity;
}
}  // namespace

void SetHostFileReadHookForTest(std::function<void(const std::string& host)> hook) {
  ReadHook() = std::move(hook);
}

int StatHostFileI(const std::string& host, HostFileIdentity& identity) {
  struct stat data {};
  if (stat(host.c_str(), &data) != 0) return errno;
  if (!S_ISREG(data.st_mode)) return EINVAL;
  identity = IdentityOf(data);
  return 0;
}

HostFileStream::~HostFileStream() {
  if (fd_ >= 0) close(fd_);
}

int HostFileStream::OpenI(const std::string& host) {
  // Non-blocking, so that opening a FIFO cannot hang; a regular file reads the same.
  fd_ = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) return errno;
  host_ = host;
  read_ = 0;
  struct stat data {};
  if (fstat(fd_, &data) != 0) return errno;
  if (!S_ISREG(data.st_mode)) return EINVAL;
  identity_ = IdentityOf(data);
  // A file of one read needs no read-ahead advice.
  if (identity_.size > kChunk) posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return 0;
}

int HostFileStream::ReadI(unsigned char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  // All the bytes it had when opened are read: a file grown since has another size, which
  // the check afterwards finds, so no call is spent on the end.
  if (read_ >= identity_.size) return 0;
  for (;;) {
    const ssize_t n = read(fd_, buffer, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      read_ += got;
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int HostFileStream::CheckUnchangedI() {
  // Bytes past the size taken at the start were added meanwhile, whatever the times say.
  const int error = CheckIdentityI();
  return error == 0 && read_ != identity_.size ? kHostFileChanged : error;
}

int HostFileStream::CheckIdentityI() {
  if (ReadHook()) ReadHook()(host_);
  struct stat now {};
  if (fstat(fd_, &now) != 0 || !(IdentityOf(now) == identity_)) return kHostFileChanged;
  struct stat named {};
  if (stat(host_.c_str(), &named) != 0 || named.st_dev != now.st_dev ||
      named.st_ino != now.st_ino) {
    return kHostFileChanged;
  }
  return 0;
}

int ReadHostFileI(const std::string& host,
                  const std::function<bool(const unsigned char* bytes, std::size_t size)>& take,
                  HostFileIdentity* identity) {
  HostFileStream stream;
  if (int error = stream.OpenI(host); error != 0) return error;
  // One buffer per thread, kept: most files are small, and a new one per file costs more
  // than reading them.
  thread_local std::unique_ptr<unsigned char[]> buffer(new unsigned char[kChunk]);
  for (;;) {
    std::size_t got = 0;
    if (int error = stream.ReadI(buffer.get(), kChunk, got); error != 0) return error;
    if (got == 0) break;
    if (!take(buffer.get(), got)) return ECANCELED;
  }
  if (identity != nullptr) *identity = stream.identity();
  return stream.CheckUnchangedI();
}
