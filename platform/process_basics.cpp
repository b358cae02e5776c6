/*
 * Thin POSIX and glibc wrappers for error output, immediate exit, reading standard input, error
 * texts, environment lookup and stack headroom.
 */
#include "platform/process_basics.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/end_signals.h"

void PlatformWriteError(const char* data, std::size_t size) {
  // write may take fewer bytes than asked, so the loop sends the rest; an error or zero ends it
  // silently.
  while (size > 0) {
    ssize_t n = ::write(2, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void PlatformExitNow(int status) {
  // A fatal error takes the running child with it.
  EndRunningChildGroup();
  ::_exit(status);
}

int PlatformReadStdinChar() {
  unsigned char c;
  return ::read(0, &c, 1) == 1 ? c : -1;
}

const char* PlatformErrorText(int code) {
  return ::strerrordesc_np(code);
}

const char* PlatformEnvironmentValue(const char* name) {
  return ::getenv(name);
}

std::size_t PlatformStackRoom() {
  // The stack's low end is looked up on the first call and kept for all later calls.
  static char* stack_low = nullptr;
  if (stack_low == nullptr) {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* addr = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attr, &addr, &size);
    pthread_attr_destroy(&attr);
    stack_low = static_cast<char*>(addr);
  }
  char here;
  char* frame = &here;
  // The stack grows downwards, so the room is the distance from this local down to the low end: a
  // frame at low + 8192 leaves 8192.
  return frame > stack_low ? static_cast<std::size_t>(frame - stack_low) : 0;
}
