/*
 * Creates a unique directory under TMPDIR, or /tmp when TMPDIR is unset, and stores its canonical
 * path as root_. The builders each make parent directories, create the entry, then set its mode.
 * Any failing call goes through Fail, which records a test failure and throws. The destructor
 * restores owner rights throughout the tree before removing it, so directories a test made
 * unreadable still get emptied.
 */
#include "temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {
// Reads errno, so it has to be called right after the call that failed.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  std::string text = what + " " + path + ": " + std::strerror(errno);
  ADD_FAILURE() << text;
  throw std::runtime_error(text);
}

// Gives every directory below `path` its owner's full rights, so it can be emptied.
void OpenUp(const fs::path& path) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
}
}  // namespace

TempTree::TempTree() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/qim-test-XXXXXX";
  // mkdtemp replaces the X's in place and creates the directory with mode 0700.
  if (::mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp", pattern);
  root_ = fs::canonical(pattern).string();
  ::chmod(root_.c_str(), 0755);
}

TempTree::~TempTree() {
  std::error_code ec;
  // The root is opened up first, otherwise the iterator cannot open it at all.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  OpenUp(root_);
  fs::remove_all(root_, ec);
}

std::string TempTree::Path(std::string_view relative) const {
  return relative.empty() ? root_ : root_ + "/" + std::string(relative);
}

void TempTree::MakeParents(std::string_view relative) {
  fs::path parent = fs::path(Path(relative)).parent_path();
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) Fail("create_directories", parent.string());
}

void TempTree::Dir(std::string_view relative, mode_t mode) {
  MakeParents(relative);
  std::string path = Path(relative);
  // Creating with 0700 and then calling Chmod sets the exact mode regardless of umask; for an
  // existing directory, Dir only changes its mode.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) Fail("mkdir", path);
  Chmod(relative, mode);
}

void TempTree::File(std::string_view relative, std::string_view content, mode_t mode) {
  MakeParents(relative);
  std::string path = Path(relative);
  // O_TRUNC empties an existing file, and the final Chmod overrides both the creation mode and
  // umask.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Fail("open", path);
  if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
    ::close(fd);
    Fail("write", path);
  }
  ::close(fd);
  Chmod(relative, mode);
}

void TempTree::SparseFile(std::string_view relative, uint64_t size) {
  MakeParents(relative);
  std::string path = Path(relative);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("open", path);
  // Writing one byte at size-1 sets the length; 4096 writes at offset 4095. A size of 0 leaves an
  // empty file.
  bool ok = size == 0 || ::pwrite(fd, "x", 1, static_cast<off_t>(size - 1)) == 1;
  ::close(fd);
  if (!ok) Fail("pwrite", path);
}

void TempTree::Symlink(std::string_view relative, std::string_view target) {
  MakeParents(relative);
  std::string path = Path(relative);
  if (::symlink(std::string(target).c_str(), path.c_str()) != 0) Fail("symlink", path);
}

void TempTree::Fifo(std::string_view relative) {
  MakeParents(relative);
  std::string path = Path(relative);
  if (::mkfifo(path.c_str(), 0644) != 0) Fail("mkfifo", path);
}

void TempTree::Chmod(std::string_view relative, mode_t mode) {
  std::string path = Path(relative);
  if (::chmod(path.c_str(), mode) != 0) Fail("chmod", path);
}

void TempTree::SetMtime(std::string_view relative, time_t seconds, long nanoseconds) {
  std::string path = Path(relative);
  // UTIME_OMIT leaves the access time unchanged.
  timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    Fail("utimensat", path);
  }
}

bool TempTree::Exists(std::string_view relative) const {
  struct stat st;
  return ::lstat(Path(relative).c_str(), &st) == 0;
}

std::string TempTree::Read(std::string_view relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  std::ostringstream out;
  // A file that cannot be opened reads as an empty string.
  out << in.rdbuf();
  return out.str();
}

time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 lets mktime decide whether daylight saving applies; out-of-range fields are normalised.
  local.tm_isdst = -1;
  return mktime(&local);
}
