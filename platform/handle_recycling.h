#pragma once

#include <cerrno>

// When the process runs out of file handles, the cache above the platform layer can close
// handles it keeps open. It installs a recycler that closes one cached handle and returns
// false when it has nothing left to close. Every platform call that needs a handle (open,
// create, reading a directory, duplicating, starting a program) retries through it.
using HandleRecycler = bool (*)();

void SetHandleRecycler(HandleRecycler recycler);

// Closes one cached handle through the installed recycler; false when there is none to close.
bool RecycleHandle();

inline bool IsHandleShortage(int error) {
  return error == EMFILE || error == ENFILE;
}

// Runs `call` (which returns a negative value and sets errno on failure) again for as long as
// it fails for want of handles and the recycler still frees one.
template <typename Call>
auto RetryWithHandleRecycling(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || !IsHandleShortage(errno)) return result;
    int error = errno;
    if (!RecycleHandle()) {
      errno = error;
      return result;
    }
  }
}
