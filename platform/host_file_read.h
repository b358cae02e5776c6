#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Reading regular files at host paths from start to end, for work off the main thread: it
// touches none of the DOS view's state. Anything but a regular file (a FIFO, a device) is
// refused without waiting on it.

// What tells one state of a file from another: where it lives, its size and its times to
// the nanosecond. A file written to, or replaced by another, has another identity.
struct HostFileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_sec = 0;
  std::int64_t mtime_nsec = 0;
  std::int64_t ctime_sec = 0;
  std::int64_t ctime_nsec = 0;
  bool operator==(const HostFileIdentity&) const = default;
};

// The error of a file whose identity changed while it was read: what was read is not the
// file as it stands.
constexpr int kHostFileChanged = -2;

// The identity of the regular file at a host path (a link's target). 0, EINVAL for
// anything but a regular file, or the errno.
int StatHostFileI(const std::string& host, HostFileIdentity& identity);

// One regular file open for reading from start to end in large sequential reads.
class HostFileStream {
 public:
  HostFileStream() = default;
  ~HostFileStream();
  HostFileStream(const HostFileStream&) = delete;
  HostFileStream& operator=(const HostFileStream&) = delete;

  // Opens the file and takes its identity: 0, EINVAL for anything but a regular file, or
  // the errno.
  int OpenI(const std::string& host);
  // Reads the next bytes into the buffer; `got` is 0 at the end. 0 or the errno.
  int ReadI(unsigned char* buffer, std::size_t size, std::size_t& got);
  // After the reading: 0 when the file read is still the one opened, with the same
  // identity, its bytes all read, and the path still naming it; else kHostFileChanged.
  int CheckUnchangedI();
  // The same for a reading stopped before the end: the bytes are not counted.
  int CheckIdentityI();
  const HostFileIdentity& identity() const { return identity_; }

 private:
  int fd_ = -1;
  std::string host_;
  HostFileIdentity identity_;
  std::uint64_t read_ = 0;
};

// Reads a regular file from start to end in large chunks, handing each to `take`, which
// returns false to stop the reading (ECANCELED). After the last chunk the file's identity
// is checked again: kHostFileChanged when it changed meanwhile. The identity read is
// stored in `identity` when given. 0, or the errno.
int ReadHostFileI(const std::string& host,
                  const std::function<bool(const unsigned char* bytes, std::size_t size)>& take,
                  HostFileIdentity* identity = nullptr);

// For tests: called with the host path after a file was read to its end and before its
// identity is checked again (null: none).
void SetHostFileReadHookForTest(std::function<void(const std::string& host)> hook);
