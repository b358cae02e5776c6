#pragma once

#include <cstddef>

// The few process services the object foundation needs: the error stream, the
// abrupt end of the fatal path, a key from standard input, the system's error
// texts, and the stack headroom.

// Writes bytes to the standard error stream, unbuffered.
void PlatformWriteError(const char* data, std::size_t size);

// Ends the process at once with the status: no destructors, handlers or flushes.
[[noreturn]] void PlatformExitNow(int status);

// Reads one byte from standard input (blocking); -1 at its end.
int PlatformReadStdinChar();

// The system's message for an error number, or null when it has none.
const char* PlatformErrorText(int code);

// The value of an environment variable, or null when it is not set.
const char* PlatformEnvironmentValue(const char* name);

// Bytes of stack left below the caller's frame; 0 when that is unknown.
std::size_t PlatformStackRoom();
