#pragma once

// Test-only failure injection for the file services: a chosen call fails with a chosen
// errno, so tests can drive error paths that a real system rarely produces (an unreadable
// directory when running as root, a disk that fills up, running out of handles).

enum class PlatformCall {
  kOpen,
  kRead,
  kWrite,
  kRename,
  kMkdir,
  kRmdir,
  kUnlink,
  kOpendir,
  kSymlink,
  kSetAttributes,  // permission bits and times
  kWatch,          // adding a change watch (inotify)
  kTreeWalk,       // reading a directory of a whole-tree walk
  kTrash,          // moving an entry to the trash
};

// While alive, the `nth` call of `call` from now on (1 = the next one) fails with `error`;
// with `always`, that call and every later one fail. Guards do not nest per call: a new
// guard for the same call replaces the plan, and its destruction clears it.
class ScopedFault {
 public:
  ScopedFault(PlatformCall call, int error, int nth = 1, bool always = false);
  ~ScopedFault();
  ScopedFault(const ScopedFault&) = delete;
  ScopedFault& operator=(const ScopedFault&) = delete;

  // How many calls of this kind the guard has seen so far.
  int calls() const;

 private:
  PlatformCall call_;
};

// For the platform layer: counts one call and gives the errno it must fail with, or 0.
int InjectedFault(PlatformCall call);
