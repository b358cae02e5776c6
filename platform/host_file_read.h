#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Reads a regular file at a host path from start to end in large chunks, handing each
// to `take`, which returns false to stop the reading (ECANCELED). For work off the main
// thread: it touches none of the DOS view's state. Anything but a regular file (a FIFO,
// a device) is refused without waiting on it. 0, or the errno.
int ReadHostFileI(const std::string& host,
                  const std::function<bool(const unsigned char* bytes, std::size_t size)>& take);
